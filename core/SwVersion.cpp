/*
 * Parses version texts into one packed number and a sort key, and reads version data from programs
 * and Debian packages. GetVersionInfo supplies the texts, Parse turns them into Version, Revision
 * and SortKey, and the text methods format the packed parts. Comparisons look at SortKey alone, so
 * code that changes Version or Revision outside Parse must rebuild the key.
 */
#include "SwVersion.h"

#include "DebPackage.h"
#include "ErrorText.h"
#include "TextCase.h"
#include "TextParse.h"
#include "VersionInfo.h"

// Has to precede the include: it maps the generic pcre2_ names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

Code Compile(const char* pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr));
    if (!code)
        throw FmtException("bad version expression at %zu: %s", static_cast<size_t>(offset), pattern);
    return code;
}

const pcre2_code* DottedForm()
{
    // Compiled on the first use and kept for the life of the program. Both anchors matter:
    // "1.2.300" is refused, not read as 1.2.30.
    static const Code code = Compile(R"(^(\d{1,2})\.(\d{1,2})\.(\d{1,2})(?:\.(\d{1,2}))?$)");
    return code.get();
}

// The digits at the end of the text; a longer run of digits would carry a part above 99, which the
// form cannot hold, so the run must start where the match starts.
const pcre2_code* CompactForm()
{
    // "1020304" first tries "10" as the major part, which leaves a lone 4 over, and backtracks to
    // 1, 02, 03, 04. Nine digits in a row do not match at all.
    static const Code code = Compile(R"((?<!\d)(\d{1,2})(\d\d)(\d\d)(\d\d)?$)");
    return code.get();
}

}  // namespace

TSwVersion::TSwVersion(std::string text, const std::string& versionText, const std::string& revisionText)
{
    Parse(std::move(text), versionText, revisionText);
}

TSwVersion::TSwVersion(const std::string& exePath)
{
    // The second text is the compact form, such as "01020300", and is read through CompactForm;
    // the dotted first one is just kept as Text.
    Parse(GetVersionInfo(exePath, "FixedProductVersion", 1), GetVersionInfo(exePath, "FixedProductVersion", 2),
          GetVersionInfo(exePath, "ProductRevision", 0));
}

void TSwVersion::Parse(std::string text, const std::string& versionText, const std::string& revisionText)
{
    Text = std::move(text);
    Version = 0;

    // Five pairs: the whole match and the four parts.
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(pcre2_match_data_create(5, nullptr),
                                                                              &pcre2_match_data_free);
    const auto subject = reinterpret_cast<PCRE2_SPTR>(versionText.data());
    int groups = pcre2_match(DottedForm(), subject, versionText.size(), 0, 0, match.get(), nullptr);
    if (groups <= 0)
        groups = pcre2_match(CompactForm(), subject, versionText.size(), 0, 0, match.get(), nullptr);
    if (groups > 0) {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
        for (int i = 1; i <= 4 && i < groups; ++i) {
            if (ov[2 * i] == PCRE2_UNSET)
                continue;
            const std::string_view part(versionText.data() + ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
            Version |= static_cast<uint32_t>(DecimalOrZero(part)) << ((4 - i) * 8);
        }
    }
    Revision = DecimalOrZero(revisionText);
    // A release (pre-release 0) becomes 255 so that it follows its pre-releases. The revision is
    // biased so that negative revisions sort below the non-negative ones.
    const uint64_t high = (Version & 0xFFFFFF00u) | ((Version - 1) & 0xFFu);
    // Flipping the top bit maps -1 to 0x7FFFFFFF and 0 to 0x80000000. In the high half, 1.2.3 has
    // 0x010203FF and its pre-release 4 has 0x01020303.
    const uint64_t low = static_cast<uint32_t>(Revision) ^ 0x80000000u;
    SortKey = high << 32 | low;
}

std::string TSwVersion::FullText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%u.%02u.%02u.%02u-%d", Major(), Minor(), Release(), PreRelease(), Revision);
    return text;
}

std::string TSwVersion::DisplayText(bool shortForm) const
{
    char text[64];
    if (PreRelease() == 0)
        std::snprintf(text, sizeof text, "%u.%02u.%02u", Major(), Minor(), Release());
    else if (shortForm)
        std::snprintf(text, sizeof text, "%u.%02u.%02u-PR%u", Major(), Minor(), Release(), PreRelease());
    else
        std::snprintf(text, sizeof text, "%u.%02u.%02u Pre-release %u", Major(), Minor(), Release(), PreRelease());
    return text;
}

std::string GetVersionInfo(const std::string& path, std::string_view name, int formatIndex)
{
    std::optional<TVersionBlock> block;
    if (IsDebPackagePath(path)) {
        if (const auto fields = ReadDebControl(path))
            block = DebVersionBlock(*fields);
    } else {
        block = ReadVersionBlock(path);
    }
    if (!block)
        return {};
    const bool file = EqualsNoCase(name, "FixedFileVersion");
    if (file || EqualsNoCase(name, "FixedProductVersion")) {
        const auto& parts = file ? block->FileVersion : block->ProductVersion;
        if (!parts)
            return {};
        const unsigned a = (*parts)[0], b = (*parts)[1], c = (*parts)[2], d = (*parts)[3];
        char text[64];
        switch (formatIndex) {
        case 0:
            if (d != 0)
                std::snprintf(text, sizeof text, "%u.%02u.%02u Pre-release %u", a, b, c, d);
            else
                std::snprintf(text, sizeof text, "%u.%02u.%02u", a, b, c);
            return text;
        case 1: std::snprintf(text, sizeof text, "%u.%02u.%02u.%02u", a, b, c, d); return text;
        case 2: std::snprintf(text, sizeof text, "%02u%02u%02u%02u", a, b, c, d); return text;
        default: return {};
        }
    }
    // Here the format index has no effect, and the first key that matches wins.
    for (const auto& [key, value] : block->Strings)
        if (EqualsNoCase(key, name))
            return value;
    return {};
}
