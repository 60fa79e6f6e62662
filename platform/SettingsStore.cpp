#include "SettingsStore.h"

#include "Folders.h"

#include <glib.h>

#include <charconv>
#include <filesystem>
#include <mutex>

namespace {

constexpr const char* kGroup = "Values";

std::mutex g_rootMutex;
std::string g_machineRoot;
std::string g_userRoot;

std::string DefaultRoot(SettingsScope scope)
{
    if (scope == SettingsScope::User)
        return KnownFolder(FolderKind::Config);
    const gchar* const* dirs = g_get_system_config_dirs();
    return dirs && dirs[0] ? dirs[0] : "/etc/xdg";
}

// "JEK\Configurator" and "JEK/Configurator" name the same key; no part may
// climb out of the root.
std::optional<std::string> KeyFile(SettingsScope scope, const std::string& path)
{
    std::string rel;
    std::string part;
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
            return std::nullopt;
        } else {
            part += c;
        }
    }
    if (!flush() || rel.empty())
        return std::nullopt;
    const std::string root = SettingsRoot(scope);
    if (root.empty())
        return std::nullopt;
    return CombinePath(root, rel + ".conf");
}

struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};

}  // namespace

struct SettingsKey::Impl {
    std::unique_ptr<GKeyFile, KeyFileDeleter> file{g_key_file_new()};
};

void SetSettingsRoot(SettingsScope scope, const std::string& root)
{
    std::lock_guard lock(g_rootMutex);
    (scope == SettingsScope::User ? g_userRoot : g_machineRoot) = root;
}

std::string SettingsRoot(SettingsScope scope)
{
    {
        std::lock_guard lock(g_rootMutex);
        const std::string& root = scope == SettingsScope::User ? g_userRoot : g_machineRoot;
        if (!root.empty())
            return root;
    }
    return DefaultRoot(scope);
}

SettingsKey::SettingsKey(std::unique_ptr<Impl> impl, std::string path, bool writable)
    : impl_(std::move(impl)), path_(std::move(path)), writable_(writable)
{
}

SettingsKey::~SettingsKey() = default;

std::unique_ptr<SettingsKey> SettingsKey::OpenRead(SettingsScope scope, const std::string& path)
{
    const auto file = KeyFile(scope, path);
    if (!file || !FileExists(*file))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(impl->file.get(), file->c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        g_clear_error(&error);
        return nullptr;
    }
    return std::unique_ptr<SettingsKey>(new SettingsKey(std::move(impl), *file, false));
}

std::unique_ptr<SettingsKey> SettingsKey::OpenWrite(const std::string& path)
{
    const auto file = KeyFile(SettingsScope::User, path);
    if (!file)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    if (FileExists(*file)) {
        GError* error = nullptr;
        if (!g_key_file_load_from_file(impl->file.get(), file->c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
            g_clear_error(&error);
            // Keep the unreadable file for the user rather than overwrite it.
            std::error_code ec;
            std::filesystem::rename(*file, *file + ".bad", ec);
            if (ec)
                return nullptr;
            impl = std::make_unique<Impl>();
        }
    }
    if (!CreateFolders(std::filesystem::path(*file).parent_path().string()))
        return nullptr;
    return std::unique_ptr<SettingsKey>(new SettingsKey(std::move(impl), *file, true));
}

std::optional<std::string> SettingsKey::ReadString(const std::string& name) const
{
    GError* error = nullptr;
    gchar* value = g_key_file_get_string(impl_->file.get(), kGroup, name.c_str(), &error);
    if (!value) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::string text(value);
    g_free(value);
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::nullopt;
    return text;
}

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
    g_clear_error(&error);
    return ok;
}

bool SettingsKey::WriteString(const std::string& name, const std::string& value)
{
    if (!writable_ || name.empty() || !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)
        || value.find('\0') != std::string::npos)
        return false;
    g_key_file_set_string(impl_->file.get(), kGroup, name.c_str(), value.c_str());
    return Save();
}

bool SettingsKey::WriteInteger(const std::string& name, int32_t value)
{
    return WriteString(name, std::to_string(value));
}
