/*
 * Reads and appends the version block at the end of a file, and builds the running program's own
 * block from compiled-in numbers. Reading works backwards: the fixed-size tail gives the magic and
 * the text length, the length gives where the text starts, and the text is then parsed line by
 * line. Appending writes the same three pieces in file order, so the layout and the size limit
 * must stay the same on both sides.
 */
#include "VersionInfo.h"

#include "Folders.h"

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#ifndef JEK_VERSION_MAJOR
// Only the major number is tested: a build that defines it must define the minor and patch numbers
// too.
#define JEK_VERSION_MAJOR 0
#define JEK_VERSION_MINOR 0
#define JEK_VERSION_PATCH 0
#endif
#ifndef JEK_VERSION_TWEAK
#define JEK_VERSION_TWEAK 0
#endif
#ifndef JEK_REVISION
#define JEK_REVISION 1
#endif

namespace {

constexpr char kMagic[] = "JEKVER01";
// Leaves out the closing zero of the array above, which is not stored in the file.
constexpr size_t kMagicSize = 8;
// Limits the text in both directions; for the reader it also bounds the memory a length field can
// ask for.
constexpr size_t kMaxBlock = 64 * 1024;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

std::string FormatParts(const std::array<uint16_t, 4>& v)
{
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

// Lines without "=" or without a name are skipped, and the last of several equal names wins. A
// malformed version number leaves its field empty without rejecting the block.
std::optional<TVersionBlock> ParseBlock(std::string_view text)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::nullopt;
    TVersionBlock block;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The first "=" splits the line, so a value may itself contain more of them.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        const std::string name(line.substr(0, eq));
        const std::string value(line.substr(eq + 1));
        if (name == "FileVersion")
            block.FileVersion = ParseVersionParts(value);
        else if (name == "ProductVersion")
            block.ProductVersion = ParseVersionParts(value);
        else
            block.Strings[name] = value;
    }
    return block;
}

bool SameFile(const std::string& a, const std::string& b)
{
    // With an error code the comparison does not throw; a path that cannot be examined counts as a
    // different file.
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::optional<std::array<uint16_t, 4>> ParseVersionParts(const std::string& text)
{
    std::array<uint16_t, 4> parts{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
        // Parsing into 16 bits makes 65536 fail as out of range, and signs and blanks are not
        // accepted. "1.2.3" fails at the missing third dot, "1.2.3.4.5" at the check for leftover
        // text.
        const auto [next, ec] = std::from_chars(p, end, parts[i]);
        if (ec != std::errc() || next == p)
            return std::nullopt;
        p = next;
    }
    if (p != end)
        return std::nullopt;
    return parts;
}

TVersionBlock ProgramVersionBlock()
{
    TVersionBlock block;
    const std::array<uint16_t, 4> v{JEK_VERSION_MAJOR, JEK_VERSION_MINOR, JEK_VERSION_PATCH, JEK_VERSION_TWEAK};
    block.FileVersion = v;
    block.ProductVersion = v;
    block.Strings["ProductRevision"] = std::to_string(JEK_REVISION);
    return block;
}

std::optional<TVersionBlock> ReadVersionBlock(const std::string& path)
{
    // The running program is recognised also under another path to the same file, and is answered
    // without opening it.
    const std::string program = KnownFolder(FolderKind::ProgramFile);
    if (path == program || SameFile(path, program))
        return ProgramVersionBlock();
    // Only a regular file: a FIFO of that name would keep the reader waiting.
    const int fd = OpenRegularFile(path);
    FilePtr file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!file) {
        // When fdopen fails it has not taken over the descriptor, which must then be closed here.
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long size = std::ftell(file.get());
    // Covers files too short for a tail as well as a failed ftell, which returns -1.
    if (size < static_cast<long>(kMagicSize + 4))
        return std::nullopt;
    // The last 12 bytes: 4 of length, then 8 of magic. In a 1000-byte file with a length of 40,
    // the tail starts at 988 and the text at 948.
    unsigned char tail[kMagicSize + 4];
    if (std::fseek(file.get(), size - static_cast<long>(sizeof tail), SEEK_SET) != 0 ||
        std::fread(tail, 1, sizeof tail, file.get()) != sizeof tail)
        return std::nullopt;
    if (std::memcmp(tail + 4, kMagic, kMagicSize) != 0)
        return std::nullopt;
    // Least significant byte first: 2C 01 00 00 gives 44 + 256 = 300. The top byte is widened to
    // unsigned first, as shifting it as an int could reach the sign bit.
    const uint32_t length = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<uint32_t>(tail[3]) << 24);
    // Checked before the text is allocated and before the seek, which would otherwise go to a
    // position ahead of the file's start.
    if (length > kMaxBlock || static_cast<long>(length) > size - static_cast<long>(sizeof tail))
        return std::nullopt;
    std::string text(length, '\0');
    if (std::fseek(file.get(), size - static_cast<long>(sizeof tail) - static_cast<long>(length), SEEK_SET) != 0 ||
        std::fread(text.data(), 1, length, file.get()) != length)
        return std::nullopt;
    return ParseBlock(text);
}

// Builds and checks the whole text before opening the file, so a refused block leaves the file
// untouched. On a file that already ends in a block, the new one goes after it and is the one read
// from then on.
bool AppendVersionBlock(const std::string& path, const TVersionBlock& block)
{
    std::string text;
    if (block.FileVersion)
        text += "FileVersion=" + FormatParts(*block.FileVersion) + "\n";
    if (block.ProductVersion)
        text += "ProductVersion=" + FormatParts(*block.ProductVersion) + "\n";
    for (const auto& [name, value] : block.Strings) {
        // A "=" in a name would move the split between name and value, and a line feed in either
        // would start a new line when read back.
        if (name.empty() || name.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos)
            return false;
        text += name + "=" + value + "\n";
    }
    if (text.size() > kMaxBlock)
        return false;
    FilePtr file(std::fopen(path.c_str(), "ab"));
    if (!file)
        return false;
    const uint32_t n = static_cast<uint32_t>(text.size());
    const unsigned char length[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    // The pieces go out in layout order, and the first failure stops the chain. The flush brings
    // out errors of buffered data, which closing the file would not report.
    return std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
           std::fwrite(length, 1, 4, file.get()) == 4 && std::fwrite(kMagic, 1, kMagicSize, file.get()) == kMagicSize &&
           std::fflush(file.get()) == 0;
}
