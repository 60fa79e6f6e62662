/*
 * Turns texts into numbers, parts and UTF-16; input that does not fit yields a fixed result such
 * as 0 or U+FFFD instead of an error.
 */
#include "TextParse.h"

#include <charconv>

int32_t DecimalOrZero(std::string_view text)
{
    // from_chars refuses a leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" gives 0, not 12. "2147483648" overflows and
    // gives 0 too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

int SplitText(std::string_view text, char separator, std::initializer_list<std::string*> slots)
{
    int stored = 0;
    for (std::string* slot : slots) {
        if (!slot || text.empty())
            break;
        const size_t pos = text.find(separator);
        *slot = std::string(text.substr(0, pos));
        // A trailing separator adds no empty part: "a;" stores one, while "a;;b" stores "a", ""
        // and "b".
        text = pos == std::string_view::npos ? std::string_view{} : text.substr(pos + 1);
        ++stored;
    }
    return stored;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if (c >= 0xC2 && c <= 0xF4) {
            length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t value = c & (0x3F >> (length - 1));
            bool ok = i + length <= text.size();
            for (size_t k = 1; ok && k < length; ++k) {
                const auto d = static_cast<unsigned char>(text[i + k]);
                ok = (d & 0xC0) == 0x80;
                value = value << 6 | (d & 0x3F);
            }
            // Indexed by length, these minimums refuse overlong forms. A refused sequence moves on
            // by one byte, so E0 80 80 becomes three U+FFFD.
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && value >= kMin[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                code = value;
            else
                length = 1;
        }
        i += length;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}
