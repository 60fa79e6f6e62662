#pragma once
// Characters no name or label may hold: control characters (C0, DEL, C1; an embedded NUL cuts a
// name short wherever it travels as a C string) and the marks that turn the direction of the text
// after them (embeddings, overrides, isolates: "Lights" drawn as "sthgiL"). Neither a file nor a
// name box brings them in.
#include <string>
#include <string_view>

constexpr bool IsNameBreakingCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// UTF-8 text without those characters; bytes that are not UTF-8 are kept as they are.
inline std::string WithoutNameBreakingCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        char32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool whole = i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            const unsigned char n = static_cast<unsigned char>(text[i + k]);
            whole = (n & 0xC0) == 0x80;
            value = (value << 6) | (n & 0x3F);
        }
        if (!whole || (length == 1 && c >= 0x80)) {
            out += text[i++];
            continue;
        }
        if (!IsNameBreakingCharacter(value))
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

inline bool HasNameBreakingCharacters(std::string_view text)
{
    return WithoutNameBreakingCharacters(text).size() != text.size();
}
