#pragma once
// The companion resource bundle: a zip archive <stem>R.res beside the program. It holds data only.
// Its string table is the entry "strings.txt": UTF-8 lines "<number>=<text>"; blank lines and
// lines beginning with "#" are skipped.
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class ResourceBundleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ResourceBundle {
public:
    static constexpr const char* kStringTableEntry = "strings.txt";
    // No entry of ours is near this; a larger one is taken as damage, not read into memory.
    static constexpr size_t kMaxEntrySize = 64u << 20;

    ResourceBundle();
    ~ResourceBundle();
    ResourceBundle(const ResourceBundle&) = delete;
    ResourceBundle& operator=(const ResourceBundle&) = delete;

    // Opens the archive; throws ResourceBundleError when it is missing or not a zip archive.
    void Open(const std::string& path);
    bool IsOpen() const;
    void Close();

    // The bytes of an entry; std::nullopt when there is no such entry. Throws ResourceBundleError
    // when the entry cannot be read whole (damaged, encrypted, too large, checksum wrong).
    std::optional<std::string> ReadEntry(std::string_view name) const;
    // As ReadEntry, and the bytes must be UTF-8 text; the text ends at its first zero byte.
    std::optional<std::string> ReadText(std::string_view name) const;
    // The string table; empty when the bundle has none. Throws like ReadText.
    std::map<int, std::string> ReadStrings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Parses the text of a string table (see above); lines that are not "<number>=<text>" are skipped.
std::map<int, std::string> ParseStringTable(std::string_view text);
