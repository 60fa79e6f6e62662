/*
 * Works out which port a run of the configurator would end up with, and builds the settings of a
 * demo profile that names another one. An attached Interface wins over the stored port, which is
 * read from a settings key whose path KeyPathFromBundle can take from a resource bundle.
 * StoredPort feeds ChoosePort, and VerdictLine turns the answer into text. WriteDemoSettings moves
 * the user settings root for a moment, so nothing else may use the settings while it runs.
 */
#include "PortChoice.h"

#include "PortEnum.h"
#include "ResourceBundle.h"
#include "SettingsStore.h"
#include "TextCase.h"

#include <filesystem>

namespace fs = std::filesystem;

PortChoice ChoosePort(const std::string& stored, const std::vector<std::string>& ports)
{
    PortChoice choice;
    FindInterfacePort(&ports, choice.Port);
    if (!choice.Port.empty()) {
        choice.Verdict = PortVerdict::Interface;
        return choice;
    }
    choice.Port = stored;
    // The verdict keeps its NoInterface default here, and "AUTO" or an empty text becomes "auto",
    // the exact spelling VerdictLine compares with.
    if (stored.empty() || EqualsNoCase(stored, "auto")) {
        choice.Port = "auto";
        return choice;
    }
    bool present = false;
    if (stored.find('/') != std::string::npos) {
        std::error_code ec;
        present = fs::exists(stored, ec);
    } else {
        // The name is the part before '=': "ttyS0=Serial" is compared as "ttyS0", and a line
        // without '=' as a whole.
        for (const std::string& line : ports)
            present = present || line.substr(0, line.find('=')) == stored;
    }
    choice.Verdict = present ? PortVerdict::StoredPort : PortVerdict::NoInterface;
    return choice;
}

std::string VerdictLine(const PortChoice& choice)
{
    switch (choice.Verdict) {
    case PortVerdict::Interface: return "interface " + choice.Port;
    case PortVerdict::StoredPort: return "port " + choice.Port;
    case PortVerdict::NoInterface: break;
    }
    return choice.Port == "auto" ? "none auto" : "none gone " + choice.Port;
}

std::string KeyPathFromBundle(const std::string& bundlePath, std::string& error)
{
    try {
        ResourceBundle bundle;
        bundle.Open(bundlePath);
        auto strings = bundle.ReadStrings();
        const std::string vendor = strings[100].substr(0, strings[100].find(';'));
        if (vendor.empty() || strings[102].empty()) {
            error = "the string table of " + bundlePath + " lacks the settings key";
            return {};
        }
        return vendor + "/" + strings[102];
    } catch (const std::exception& e) {
        error = e.what();
        return {};
    }
}

std::string StoredPort(const std::string& keyPath)
{
    if (const auto key = SettingsKey::OpenRead(SettingsScope::User, keyPath))
        if (auto port = key->ReadString("ComPort"))
            return *port;
    return "auto";
}

bool WriteDemoSettings(const std::string& keyPath, const std::string& demoConfigHome, const std::string& port,
                       std::string& error)
{
    // Looked up before the root moves to the demo profile, since the same key would then lead to
    // the demo's file.
    std::string source;
    if (const auto key = SettingsKey::OpenRead(SettingsScope::User, keyPath))
        source = key->FilePath();
    const fs::path target = fs::path(demoConfigHome) / (keyPath + ".conf");
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // The test is false while the target does not exist yet, so a first run copies too; when both
    // are one file the copy is left out.
    if (!source.empty() && !fs::equivalent(source, target, ec)) {
        // A fresh copy each time: the demo starts from the user's settings as they are now.
        if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) {
            error = "cannot copy " + source + " to " + target.string() + ": " + ec.message();
            return false;
        }
    } else if (source.empty()) {
        // Without user settings, a demo file left from an earlier run must not lend its values.
        fs::remove(target, ec);
    }
    const std::string userRoot = SettingsRoot(SettingsScope::User);
    SetSettingsRoot(SettingsScope::User, demoConfigHome);
    const auto key = SettingsKey::OpenWrite(keyPath);
    const bool written = key && key->WriteString("ComPort", port);
    SetSettingsRoot(SettingsScope::User, userRoot);
    if (!written)
        error = "cannot write the port to " + target.string();
    return written;
}
