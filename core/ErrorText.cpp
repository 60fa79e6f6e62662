/*
 * Formats printf-style messages in two passes, measuring and then writing, and prepares error
 * texts for logging.
 */
#include "ErrorText.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

std::string VFormat(const char* format, va_list args)
{
    // Measuring uses up an argument list, so it works on a copy and args is left for the writing.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return {};
    // One byte more for the terminating zero vsnprintf writes; the resize drops it again.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

FmtException::FmtException(const char* format, ...) : std::runtime_error(std::string())
{
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    // The base is constructed before the arguments can be read, so the message is assigned
    // afterwards.
    static_cast<std::runtime_error&>(*this) = std::runtime_error(text);
}

std::string FlattenLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            out += " | ";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string LastErrorText()
{
    return std::system_category().message(errno);
}
