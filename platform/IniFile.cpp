/*
 * Keeps sections, keys and values in a GLib key file in memory. Load empties it first, then reads
 * the whole file into a string and parses that; edits touch memory alone until Save turns
 * everything back into text and replaces the file. WriteString checks names and values before
 * storing them, as the format is made of lines.
 */
#include "IniFile.h"

#include "Folders.h"

#include <glib.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

struct IniFile::Impl {
    GKeyFile* file = g_key_file_new();
    ~Impl() { g_key_file_free(file); }
    void Reset()
    {
        g_key_file_free(file);
        file = g_key_file_new();
    }
};

IniFile::IniFile() : impl_(std::make_unique<Impl>()) {}
IniFile::~IniFile() = default;

bool IniFile::Load(const std::string& path)
{
    impl_->Reset();
    // Read here, not by the key-file loader: that one would wait for good on a FIFO of this name.
    const int fd = OpenRegularFile(path);
    // Nothing may come between the open and this test of errno: a file that does not exist counts
    // as success, other failures do not.
    if (fd < 0)
        return errno == ENOENT;
    std::string text;
    char block[16384];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    if (got < 0)
        return false;
    GError* error = nullptr;
    if (g_key_file_load_from_data(impl_->file, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, &error))
        return true;
    g_error_free(error);
    // Groups read before the bad line may remain in the key file; a fresh one keeps a failed load
    // empty.
    impl_->Reset();
    return false;
}

bool IniFile::Save(const std::string& path) const
{
    gsize length = 0;
    gchar* data = g_key_file_to_data(impl_->file, &length, nullptr);
    if (!data)
        return false;
    // g_file_set_contents writes a temporary and renames it over the file.
    const bool ok = g_file_set_contents(path.c_str(), data, static_cast<gssize>(length), nullptr);
    g_free(data);
    return ok;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    // Null means the section or key is missing. A key with an empty value gives the empty string,
    // not the fallback.
    gchar* value = g_key_file_get_value(impl_->file, section.c_str(), key.c_str(), nullptr);
    if (!value)
        return fallback;
    std::string result(value);
    g_free(value);
    return result;
}

bool IniFile::ValidSectionName(const std::string& section)
{
    if (section.empty())
        return false;
    // Unsigned, so UTF-8 bytes pass: 0xC3 is 195 here, while a signed char would make it -61,
    // below 0x20.
    for (const unsigned char c : section)
        if (c == '[' || c == ']' || c < 0x20)
            return false;
    return true;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    if (!ValidSectionName(section) || key.empty() || key.find_first_of("=[]\n\r") != std::string::npos ||
        value.find_first_of("\n\r") != std::string::npos || key.front() == ' ' || key.back() == ' ')
        return false;
    g_key_file_set_value(impl_->file, section.c_str(), key.c_str(), value.c_str());
    return true;
}

bool IniFile::SectionExists(const std::string& section) const
{
    return g_key_file_has_group(impl_->file, section.c_str());
}

void IniFile::EraseSection(const std::string& section)
{
    g_key_file_remove_group(impl_->file, section.c_str(), nullptr);
}

std::vector<std::string> IniFile::Sections() const
{
    std::vector<std::string> result;
    gsize count = 0;
    gchar** groups = g_key_file_get_groups(impl_->file, &count);
    for (gsize i = 0; i < count; ++i)
        result.emplace_back(groups[i]);
    g_strfreev(groups);
    return result;
}
