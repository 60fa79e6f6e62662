#pragma once
// Characters no name or label may hold: control characters (C0, DEL, C1; an embedded NUL cuts a
// name short wherever it travels as a C string) and the marks that turn the direction of the text
// after them (embeddings, overrides, isolates: "Lights" drawn as "sthgiL"), and the line and
// paragraph separators (a name drawn on two clipped lines). Neither the field, a file nor a name box
// brings them in.
#include <string>
#include <string_view>

constexpr bool IsNameBreakingCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The character at text[i] and its length in bytes; a byte that starts no whole UTF-8 sequence is
// taken alone, with no value (false).
inline bool NameCharacterAt(std::string_view text, size_t i, char32_t& value, size_t& length)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    bool whole = i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) {
        const unsigned char n = static_cast<unsigned char>(text[i + k]);
        whole = (n & 0xC0) == 0x80;
        value = (value << 6) | (n & 0x3F);
    }
    if (!whole || (length == 1 && c >= 0x80)) {
        length = 1;
        return false;
    }
    return true;
}

// UTF-8 text without those characters; bytes that are not UTF-8 are kept as they are.
inline std::string WithoutNameBreakingCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char32_t value = 0;
    size_t length = 0;
    for (size_t i = 0; i < text.size(); i += length)
        if (!NameCharacterAt(text, i, value, length) || !IsNameBreakingCharacter(value))
            out.append(text.substr(i, length));
    return out;
}

// Stops at the first one: a long name is not copied to be looked at.
inline bool HasNameBreakingCharacters(std::string_view text)
{
    char32_t value = 0;
    size_t length = 0;
    for (size_t i = 0; i < text.size(); i += length)
        if (NameCharacterAt(text, i, value, length) && IsNameBreakingCharacter(value))
            return true;
    return false;
}
