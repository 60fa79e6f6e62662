#pragma once
// Version data of program files.
//
// The running program answers from the version compiled into it (the CMake project version and
// the JEK_REVISION cache value). Any other file may carry a version block of our own at its very end:
//
//   <block text> <length of the block text: 4 bytes, little-endian> "JEKVER01"
//
// The block text is UTF-8, one "Name=Value" per line, at most 64 KiB. The names FileVersion and
// ProductVersion hold four dotted numbers 0..65535 ("1.2.3.0"); every other line is a string value
// (for example "ProductRevision=1234"). A file without the block has no version data.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct TVersionBlock {
    std::optional<std::array<uint16_t, 4>> FileVersion;
    std::optional<std::array<uint16_t, 4>> ProductVersion;
    std::map<std::string, std::string> Strings;  // exact names as written
};

// The version data of the file; std::nullopt when it has none or cannot be read.
std::optional<TVersionBlock> ReadVersionBlock(const std::string& path);

// The version data compiled into the running program.
TVersionBlock ProgramVersionBlock();

// Appends a version block to the file (build tools and tests). False when it cannot be written or
// the block would not fit.
bool AppendVersionBlock(const std::string& path, const TVersionBlock& block);

// "1.2.3.4" -> four parts; std::nullopt unless exactly four numbers 0..65535.
std::optional<std::array<uint16_t, 4>> ParseVersionParts(const std::string& text);
