/*
 * Maps a settings path to a key file below a root folder, loads that file into a GLib key file in
 * memory, and answers typed reads from memory. Reading walks the roots in order and stops at the
 * first that holds the key; writing uses the user root alone. Typed reads and writes all pass
 * through the string form, and each accepted write saves the whole file again. The root overrides
 * are shared by the process under a mutex, while an opened key keeps the file path it was opened
 * with.
 */
#include "SettingsStore.h"

#include "Folders.h"

#include <glib.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kGroup = "Values";

// Guards both override strings below; an empty string means that no override is set for that
// scope.
std::mutex g_rootMutex;
std::string g_machineRoot;
std::string g_userRoot;

// The machine's configuration folders in order of preference, as XDG_CONFIG_DIRS lists them (read
// each time, where GLib keeps its first answer); /etc/xdg when it lists none.
std::vector<std::string> SystemConfigDirs()
{
    std::vector<std::string> dirs;
    const char* list = std::getenv("XDG_CONFIG_DIRS");
    std::string_view rest = list ? list : "";
    // "/a::rel:/b" gives "/a" and "/b": the empty entry and the relative one are dropped. The last
    // entry has no colon, so the rest becomes empty and the loop ends.
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (!dir.empty() && dir.front() == '/')  // relative entries are invalid by the XDG rules
            dirs.emplace_back(dir);
    }
    if (dirs.empty())
        dirs.emplace_back("/etc/xdg");
    return dirs;
}

// The roots a key is looked for in, in order: the override, else the user's configuration folder
// or every machine configuration folder.
std::vector<std::string> Roots(SettingsScope scope)
{
    {
        // The lock covers only the look at the override and the copy made of it; the default
        // folders are worked out after it is released.
        std::lock_guard lock(g_rootMutex);
        const std::string& root = scope == SettingsScope::User ? g_userRoot : g_machineRoot;
        if (!root.empty())
            return {root};
    }
    if (scope == SettingsScope::User)
        return {KnownFolder(FolderKind::Config)};
    return SystemConfigDirs();
}

// The key's file below a root: "JEK\Configurator" and "JEK/Configurator" both give
// "JEK/Configurator.conf"; no part may climb out of the root.
std::optional<std::string> KeyFile(const std::string& path)
{
    std::string rel;
    std::string part;
    // Ends the part collected so far and appends it to the result. An empty part is skipped, so
    // leading, trailing and doubled separators do not matter: "/JEK//Configurator/" gives the same
    // file as "JEK/Configurator".
    auto flush = [&]() -> bool {
        if (part.empty())
            return true;
        if (part == "." || part == "..")
            return false;
        rel += rel.empty() ? part : "/" + part;
        part.clear();
        return true;
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!flush())
                return std::nullopt;
        } else if (c == '\0') {
            // A NUL would end the file name early once it is passed on as a C string, and so name
            // another file.
            return std::nullopt;
        } else {
            part += c;
        }
    }
    // The last part has no separator after it and is flushed here. A path that is empty or only
    // separators names no key.
    if (!flush() || rel.empty())
        return std::nullopt;
    return rel + ".conf";
}

// GLib refuses such names without telling the caller, and one beginning with "#" reads back as a
// comment: either way the write would pass for done and the value be lost.
bool IsValueName(const std::string& name)
{
    return !name.empty() && name.front() != ' ' && name.front() != '#' && name.back() != ' ' &&
           name.find_first_of("=[]\n\r") == std::string::npos;
}

struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};

}  // namespace

// Keeps GLib out of the header. The key file starts out empty rather than null, so a key without a
// file yet can take values at once.
struct SettingsKey::Impl {
    std::unique_ptr<GKeyFile, KeyFileDeleter> file{g_key_file_new()};
};

// Affects keys opened from now on; those already open go on saving to their old path.
void SetSettingsRoot(SettingsScope scope, const std::string& root)
{
    std::lock_guard lock(g_rootMutex);
    (scope == SettingsScope::User ? g_userRoot : g_machineRoot) = root;
}

std::string SettingsRoot(SettingsScope scope)
{
    const auto roots = Roots(scope);
    return roots.empty() ? std::string() : roots.front();
}

SettingsKey::SettingsKey(std::unique_ptr<Impl> impl, std::string path, bool writable)
    : impl_(std::move(impl)),
      path_(std::move(path)),
      writable_(writable)
{}

// Defined here, where Impl is complete, because the unique_ptr needs the whole type to delete it.
SettingsKey::~SettingsKey() = default;

std::unique_ptr<SettingsKey> SettingsKey::OpenRead(SettingsScope scope, const std::string& path)
{
    const auto rel = KeyFile(path);
    if (!rel)
        return nullptr;
    // The first root that holds the key decides, even when its file does not parse.
    for (const auto& root : Roots(scope)) {
        const std::string file = CombinePath(root, *rel);
        if (root.empty() || !FileExists(file))
            continue;
        auto impl = std::make_unique<Impl>();
        GError* error = nullptr;
        if (!g_key_file_load_from_file(impl->file.get(), file.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
            g_clear_error(&error);
            return nullptr;
        }
        // The constructor is private, so make_unique cannot reach it.
        return std::unique_ptr<SettingsKey>(new SettingsKey(std::move(impl), file, false));
    }
    return nullptr;
}

// Loads what the file already holds, since a save writes the whole key file: without this, the
// first write would lose all other values and the comments. The file itself is not created until a
// value is written.
std::unique_ptr<SettingsKey> SettingsKey::OpenWrite(const std::string& path)
{
    const auto rel = KeyFile(path);
    const std::string root = SettingsRoot(SettingsScope::User);
    if (!rel || root.empty())
        return nullptr;
    const std::string file = CombinePath(root, *rel);
    auto impl = std::make_unique<Impl>();
    if (FileExists(file)) {
        GError* error = nullptr;
        if (!g_key_file_load_from_file(impl->file.get(), file.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
            g_clear_error(&error);
            // Keep the unreadable file for the user rather than overwrite it.
            std::error_code ec;
            // If the file cannot be moved aside, opening fails, as the next save would replace it.
            std::filesystem::rename(file, file + ".bad", ec);
            if (ec)
                return nullptr;
            // Starts again from an empty key file, so nothing of the failed load is carried into
            // the new one.
            impl = std::make_unique<Impl>();
        }
    }
    // The save does not create folders, so the parent must exist before the first write.
    if (!CreateFolders(std::filesystem::path(file).parent_path().string()))
        return nullptr;
    return std::unique_ptr<SettingsKey>(new SettingsKey(std::move(impl), file, true));
}

std::optional<std::string> SettingsKey::ReadString(const std::string& name) const
{
    GError* error = nullptr;
    gchar* value = g_key_file_get_string(impl_->file.get(), kGroup, name.c_str(), &error);
    if (!value) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // Copied so that GLib's buffer can be freed before the checks that may return early.
    std::string text(value);
    g_free(value);
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::nullopt;
    return text;
}

// Trims blanks and tabs, then requires that the number uses up all remaining text: " +42 " gives
// 42, while "42x", "4 2" and 3000000000, which exceeds 32 bits, are absent.
std::optional<int32_t> SettingsKey::ReadInteger(const std::string& name) const
{
    auto text = ReadString(name);
    if (!text)
        return std::nullopt;
    std::string_view v = *text;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    // from_chars does not accept a plus sign.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        return std::nullopt;
    return number;
}

std::optional<bool> SettingsKey::ReadBool(const std::string& name) const
{
    // Numbers are tried first: "2" is on and "0" is off. Text that is no 32-bit number falls
    // through to the words, compared without regard to ASCII case.
    if (auto number = ReadInteger(name))
        return *number != 0;
    auto text = ReadString(name);
    if (!text)
        return std::nullopt;
    if (g_ascii_strcasecmp(text->c_str(), "true") == 0)
        return true;
    if (g_ascii_strcasecmp(text->c_str(), "false") == 0)
        return false;
    return std::nullopt;
}

bool SettingsKey::Save()
{
    GError* error = nullptr;
    const bool ok = g_key_file_save_to_file(impl_->file.get(), path_.c_str(), &error);
    // Does nothing when the save succeeded and error is still null.
    g_clear_error(&error);
    return ok;
}

bool SettingsKey::WriteString(const std::string& name, const std::string& value)
{
    // Everything is checked before the key file in memory is touched. A NUL is refused because the
    // value is handed over as a C string and would be cut there.
    if (!writable_ || !IsValueName(name) ||
        !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) ||
        value.find('\0') != std::string::npos)
        return false;
    g_key_file_set_string(impl_->file.get(), kGroup, name.c_str(), value.c_str());
    return Save();
}

bool SettingsKey::WriteInteger(const std::string& name, int32_t value)
{
    return WriteString(name, std::to_string(value));
}
