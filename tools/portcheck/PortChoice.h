#pragma once
// Whether the configurator would find an Interface with the user's settings as they are, and the
// settings of a demo profile that point it at another port instead.
#include <string>
#include <vector>

enum class PortVerdict {
    Interface,    // an Interface is attached
    StoredPort,   // none is, but the stored port names a port that is present
    NoInterface,  // none is, and the stored port is "auto" or names no present port
};

struct PortChoice {
    PortVerdict Verdict = PortVerdict::NoInterface;
    std::string Port;  // the Interface's or the stored port; for NoInterface the stored text
};

// `ports` as EnumerateComPorts lists them ("Name=Description"). A stored port that is a path
// counts as present when that path exists.
PortChoice ChoosePort(const std::string& stored, const std::vector<std::string>& ports);

// The line portcheck prints: "interface <port>", "port <port>", "none auto" or "none gone <port>".
std::string VerdictLine(const PortChoice& choice);

// The settings key path ("JEK/Configurator") from a resource bundle's string table; empty with
// `error` set when the bundle cannot be read or lacks the strings.
std::string KeyPathFromBundle(const std::string& bundlePath, std::string& error);

// The user's stored port under the current user settings root; "auto" when none is stored.
std::string StoredPort(const std::string& keyPath);

// Copies the user's settings key (current user root) into `demoConfigHome` and sets ComPort there
// to `port`; the user's own file is only read. False with `error` set on failure.
bool WriteDemoSettings(const std::string& keyPath, const std::string& demoConfigHome, const std::string& port,
                       std::string& error);
