#pragma once
// Texts read into values: numbers, separated parts, UTF-16.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The text as a signed decimal 32-bit number (an optional sign, then digits only); 0 for anything
// else, an empty text included.
int32_t DecimalOrZero(std::string_view text);

// Splits text at separator into the given slots in order, stopping at the first null slot; parts left
// when the slots run out are dropped and slots beyond the last part keep their contents.
// Returns the number of parts stored.
int SplitText(std::string_view text, char separator, std::initializer_list<std::string*> slots);

// UTF-8 to UTF-16 for the boundaries whose format fixes UTF-16; an invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
