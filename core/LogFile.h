#pragma once
// The size-limited log files of the program, and its debug output.
#include "ErrorText.h"

#include <cstdint>
#include <string>
#include <string_view>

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

// Debug output, prefixed "JekCfg: ": on stderr when the environment sets JEK_DEBUG=1, else into the
// debug log of the application-data folder (nothing while that folder is not known).
void DebugPrint(const char* format, ...) JEK_PRINTF(1, 2);
inline constexpr const char* kDebugLogName = "debug.log";
inline constexpr uint32_t kDebugLogMaxSize = 1'048'576;
inline constexpr uint32_t kDebugLogKeepSize = 262'144;
