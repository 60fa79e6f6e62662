/*
 * Appends time-stamped text lines to a file through one fixed buffer, held in a single state for
 * the whole process. The public functions that touch that state take its mutex and then call the
 * Locked helpers, which neither lock nor may run without it. CommLog formats its text before any
 * locking and hands it to WriteCommLog. A write opens the file on demand, so a line after
 * CloseCommLog reopens the file under the same name. Without NoBufLog, bytes reach the file only
 * when the buffer is full or the log is closed.
 */
#include "CommLog.h"

#include "Clock.h"
#include "Config.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

constexpr size_t kBufferSize = 1024;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// One log per process. Its writers normally take turns, but a lock costs nothing beside a disk
// write and keeps lines whole should two threads ever meet.
struct CommLogState {
    std::mutex Mutex;
    std::string FileName;
    FILE* File = nullptr;
    char Buffer[kBufferSize];
    size_t Fill = 0;
};

CommLogState& State()
{
    static CommLogState state;
    return state;
}

void OpenLocked(CommLogState& s)
{
    if (s.File)
        return;
    // The name is built only while it is empty, so a reopened log keeps the minute of its first
    // opening and appends to the same file.
    if (s.FileName.empty()) {
        // Without an application-data folder there is nowhere to keep it: never the root folder.
        if (Config.AppDataDir.empty())
            return;
        const TLocalTime t = DefaultClock().LocalNow();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u", t.Year, t.Month, t.Day, t.Hour, t.Minute);
        s.FileName = Config.AppDataDir + "/JekCfg_comm_" + stamp + ".log";
    }
    // Binary append: the line ends are written as CR LF by hand.
    s.File = std::fopen(s.FileName.c_str(), "ab");
    if (!s.File)
        return;
    // The position of a stream just opened for appending is not reliably the end, so it is moved
    // there before ftell gives the size; only an empty file gets the byte order mark.
    std::fseek(s.File, 0, SEEK_END);
    if (std::ftell(s.File) == 0)
        std::fwrite(kByteOrderMark, 1, 3, s.File);
    std::fflush(s.File);
}

void WriteOut(CommLogState& s, const char* bytes, size_t count)
{
    std::fwrite(bytes, 1, count, s.File);
    std::fflush(s.File);
}

void WriteLineLocked(CommLogState& s, std::string_view text)
{
    // Tried for each line: when the file cannot be opened this line is lost, but the next one
    // tries again.
    OpenLocked(s);
    if (!s.File)
        return;
    const TLocalTime t = DefaultClock().LocalNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02hu:%02hu:%02hu.%03hu  ", t.Hour, t.Minute, t.Second, t.Millisecond);
    std::string line;
    line.reserve(text.size() + 20);
    line += stamp;
    // The file is text: every line feed of the text ends a line with CR LF, as the final one does.
    for (const char c : text) {
        if (c == '\n')
            line += '\r';
        line += c;
    }
    line += "\r\n";

    if (CmdLineSwitches.NoBufLog) {
        WriteOut(s, line.data(), line.size());
        return;
    }
    // A line may straddle two writes: with Fill at 1000 and a line of 100 bytes, 24 fill the
    // buffer and go out, and the other 76 start it anew.
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t take = std::min(kBufferSize - s.Fill, line.size() - pos);
        std::copy_n(line.data() + pos, take, s.Buffer + s.Fill);
        s.Fill += take;
        pos += take;
        if (s.Fill == kBufferSize) {
            WriteOut(s, s.Buffer, kBufferSize);
            s.Fill = 0;
        }
    }
}

void CloseLocked(CommLogState& s)
{
    if (!s.File)
        return;
    if (s.Fill > 0)
        std::fwrite(s.Buffer, 1, s.Fill, s.File);
    s.Fill = 0;
    std::fclose(s.File);
    s.File = nullptr;
}

}  // namespace

void OpenCommLog()
{
    CommLogState& s = State();
    std::lock_guard lock(s.Mutex);
    OpenLocked(s);
}

void CommLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // A format error (negative size) or an empty result leaves the text empty, and a line with
    // only its stamp is still written.
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    WriteCommLog(text);
}

void WriteCommLog(std::string_view text)
{
    CommLogState& s = State();
    std::lock_guard lock(s.Mutex);
    WriteLineLocked(s, text);
}

void CloseCommLog()
{
    CommLogState& s = State();
    std::lock_guard lock(s.Mutex);
    CloseLocked(s);
}

std::string HexDump(const uint8_t* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    if (count == 0)
        return text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string CommLogFileName()
{
    CommLogState& s = State();
    std::lock_guard lock(s.Mutex);
    return s.FileName;
}

void ResetCommLog()
{
    CommLogState& s = State();
    std::lock_guard lock(s.Mutex);
    CloseLocked(s);
    s.FileName.clear();
}
