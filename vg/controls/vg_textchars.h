#pragma once
// Editors count positions in Unicode characters: a character outside the Basic Multilingual Plane
// is one caret step and a combining mark is a character of its own. They keep their text as
// UTF-8 for everyone else and as code points for the position arithmetic.
#include <string>
#include <string_view>

// Malformed UTF-8 becomes U+FFFD, one per bad byte, so no input is lost silently or crashes.
std::u32string vgToChars(std::string_view Utf8);
std::string vgFromChars(std::u32string_view Chars);
