#pragma once
// A program version major.minor.release.pre-release (pre-release 0 is a release) with a revision.
// A release sorts after its own pre-releases; the revision decides only between equal parts.
#include <cstdint>
#include <string>
#include <string_view>

class TSwVersion {
public:
    TSwVersion() = default;
    // text is kept as given; the numbers come from versionText and revisionText.
    TSwVersion(std::string text, const std::string& versionText, const std::string& revisionText);
    // From a program file's version data (no version data gives version 0).
    explicit TSwVersion(const std::string& exePath);

    // Dotted "1.2.3" or "1.2.3.4" (one or two digits a part), else compact digits at the end of the
    // text ("01020304", "1020304", "010203"). Anything else gives version 0. Never fails.
    void Parse(std::string text, const std::string& versionText, const std::string& revisionText);

    uint32_t Major() const { return Version >> 24; }
    uint32_t Minor() const { return (Version >> 16) & 0xFF; }
    uint32_t Release() const { return (Version >> 8) & 0xFF; }
    uint32_t PreRelease() const { return Version & 0xFF; }

    // "1.02.03.00-1234"
    std::string FullText() const;
    // "1.02.03"; a pre-release adds "-PR4" (short form) or " Pre-release 4".
    std::string DisplayText(bool shortForm) const;

    bool operator<=(const TSwVersion& other) const { return SortKey <= other.SortKey; }
    bool operator>(const TSwVersion& other) const { return SortKey > other.SortKey; }

    uint32_t Version = 0;  // major << 24 | minor << 16 | release << 8 | pre-release
    int32_t Revision = 0;
    std::string Text;
    uint64_t SortKey = 0;
};

// One value of a file's version data. For "FixedFileVersion" and "FixedProductVersion" (any case)
// the format index picks "%u.%02u.%02u" (plus " Pre-release %u" when the fourth part is not 0),
// "%u.%02u.%02u.%02u" or "%02u%02u%02u%02u"; other names give the string value of that name.
// Empty when the file, its version data or the value is missing, or the index is not 0..2.
std::string GetVersionInfo(const std::string& path, std::string_view name, int formatIndex);
