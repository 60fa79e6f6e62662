#pragma once
// An INI file held in memory: loaded whole, changed, written back whole. Sections and keys keep
// their case; a missing file loads as an empty index.
#include <memory>
#include <string>
#include <vector>

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Replaces the contents with the file's. A missing file gives an empty index (true); a file that
    // cannot be read or parsed gives an empty index and false.
    bool Load(const std::string& path);
    // Writes everything to the file at once (a temporary beside it, then a rename). False on failure.
    bool Save(const std::string& path) const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback = {}) const;
    // False (and nothing written) for a section or key the format cannot hold: empty, with a
    // bracket, "=" in a key, or a control character.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    static bool ValidSectionName(const std::string& section);
    bool SectionExists(const std::string& section) const;
    void EraseSection(const std::string& section);
    std::vector<std::string> Sections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
