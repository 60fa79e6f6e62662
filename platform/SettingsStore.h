#pragma once
// Settings in two scopes, each a key addressed by a path such as "JEK/Configurator".
// A key is one GLib key file: <root>/<path>.conf with its values in the group [Values].
// The machine scope is read-only: the key is read from the first of the folders listed in
// $XDG_CONFIG_DIRS (/etc/xdg when unset) that holds it. The user scope (root $XDG_CONFIG_HOME) is
// readable and writable. Both roots can be replaced, which tests do.
// Values are text; a typed read of a value that does not have that type reads as absent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class SettingsScope { Machine, User };

// Replaces the root folder of a scope; an empty text puts the default back.
void SetSettingsRoot(SettingsScope scope, const std::string& root);
// The root of a scope; of the machine's default roots, the first.
std::string SettingsRoot(SettingsScope scope);

class SettingsKey {
public:
    // Opens an existing key for reading; nullptr when it does not exist or cannot be read.
    static std::unique_ptr<SettingsKey> OpenRead(SettingsScope scope, const std::string& path);
    // Opens the key of the user scope for writing, creating it when missing; nullptr when it cannot
    // be made writable. A file that exists but does not parse is kept beside as "<file>.bad".
    static std::unique_ptr<SettingsKey> OpenWrite(const std::string& path);

    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    std::optional<std::string> ReadString(const std::string& name) const;
    // A decimal number that fits 32 bits; anything else is absent.
    std::optional<int32_t> ReadInteger(const std::string& name) const;
    // An integer (non-zero is on) or true/false; anything else is absent.
    std::optional<bool> ReadBool(const std::string& name) const;

    // Each write replaces the file at once (write a temporary, rename). False on failure or when
    // the key was opened for reading.
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteInteger(const std::string& name, int32_t value);

    const std::string& FilePath() const { return path_; }

private:
    struct Impl;
    SettingsKey(std::unique_ptr<Impl> impl, std::string path, bool writable);
    bool Save();

    std::unique_ptr<Impl> impl_;
    std::string path_;
    bool writable_;
};
