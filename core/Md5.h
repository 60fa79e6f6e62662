#pragma once
// MD5 digests of files and texts (the updaters' checks and the firmware catalogue).
#include <istream>
#include <string>
#include <string_view>

// MD5 digests as 32 lower-case hexadecimal digits.
std::string Md5OfStream(std::istream& stream);    // from the current position to the end
std::string Md5OfString(std::string_view bytes);  // empty on failure
std::string Md5OfFile(const std::string& path);   // empty when it cannot be read
