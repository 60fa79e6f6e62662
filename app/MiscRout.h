#pragma once
// Small helpers shared by the whole program: the size-limited log file, formatted exceptions,
// version values of program files, MD5 digests, chart steps, text splitting and debug output.
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#define JEK_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// A UTF-8 log that stays below a size: every entry is stamped with the local month, day and time,
// its further lines are indented to the stamp, and once the file has grown past MaxSize it is cut
// to the entries within its last KeepSize bytes. The file is opened for each write only.
class TLogFile {
public:
    static constexpr size_t kStampSize = 16;
    // The updaters' logs: trimmed once past 5 MiB, to the entries of their last 1 MiB.
    static constexpr uint32_t kUpdaterMaxSize = 5'242'880;
    static constexpr uint32_t kUpdaterKeepSize = 1'048'576;

    // Creates the folder of the path; throws std::invalid_argument for a path that cannot be a file.
    TLogFile(std::string path, uint32_t maxSize, uint32_t keepSize, bool autoTrim);

    // Appends one printf-formatted entry. Failures leave the log as it was and are not reported.
    void Write(const char* format, ...) JEK_PRINTF(2, 3);
    void WriteText(std::string_view entry);
    // Cuts the file to its last entries when it is larger than MaxSize; never reports a failure.
    void Trim();

    // The entry as it goes into the file: stamped and indented, without the final line feed.
    static std::string FormatEntry(std::string_view entry, std::string_view stamp);

    std::string Path;
    uint32_t MaxSize;
    uint32_t KeepSize;
    bool AutoTrim;
};

// An exception whose message is a printf-style format filled with arguments.
class FmtException : public std::runtime_error {
public:
    explicit FmtException(const char* format, ...) JEK_PRINTF(2, 3);
};

// Line feeds become " | ", carriage returns go: a multi-line message on one log line.
std::string FlattenLines(std::string_view text);

// The system's text for the calling thread's last error (errno).
std::string LastErrorText();

// One value of a file's version data. For "FixedFileVersion" and "FixedProductVersion" (any case)
// the format index picks "%u.%02u.%02u" (plus " Pre-release %u" when the fourth part is not 0),
// "%u.%02u.%02u.%02u" or "%02u%02u%02u%02u"; other names give the string value of that name.
// Empty when the file, its version data or the value is missing, or the index is not 0..2.
std::string GetVersionInfo(const std::string& path, std::string_view name, int formatIndex);

// MD5 digests as 32 lower-case hexadecimal digits.
std::string Md5OfStream(std::istream& stream);         // from the current position to the end
std::string Md5OfString(std::string_view bytes);        // empty on failure
std::string Md5OfFile(const std::string& path);         // empty when it cannot be read

// The scale step for a chart: 1, 2, 5 or 10 times a power of ten, at or above x (1 for x <= 0).
double NiceStep(double x);

// The text as a signed decimal 32-bit number (an optional sign, then digits only); 0 for anything
// else, an empty text included.
int32_t DecimalOrZero(std::string_view text);

// Splits text at separator into the given slots in order, stopping at the first null slot; parts left
// when the slots run out are dropped and slots beyond the last part keep their contents.
// Returns the number of parts stored.
int SplitText(std::string_view text, char separator, std::initializer_list<std::string*> slots);

// Debug output, prefixed "JekCfg: ": on stderr when the environment sets JEK_DEBUG=1, else into the
// debug log of the application-data folder (nothing while that folder is not known).
void DebugPrint(const char* format, ...) JEK_PRINTF(1, 2);
inline constexpr const char* kDebugLogName = "debug.log";
inline constexpr uint32_t kDebugLogMaxSize = 1'048'576;
inline constexpr uint32_t kDebugLogKeepSize = 262'144;

// UTF-8 to UTF-16 for the boundaries whose format fixes UTF-16; an invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
