#pragma once
// Messages built from printf-style formats, and error texts fit for one log line.
#include <cstdarg>
#include <stdexcept>
#include <string>
#include <string_view>

#define JEK_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// The format filled with the arguments; empty when it cannot be formatted.
std::string VFormat(const char* format, va_list args);

// An exception whose message is a printf-style format filled with arguments.
class FmtException : public std::runtime_error {
public:
    explicit FmtException(const char* format, ...) JEK_PRINTF(2, 3);
};

// Line feeds become " | ", carriage returns go: a multi-line message on one log line.
std::string FlattenLines(std::string_view text);

// The system's text for the calling thread's last error (errno).
std::string LastErrorText();
