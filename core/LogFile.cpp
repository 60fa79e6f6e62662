#include "LogFile.h"

#include "Clock.h"
#include "Config.h"
#include "Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr size_t kBlock = 4096;

}  // namespace

TLogFile::TLogFile(std::string path, uint32_t maxSize, uint32_t keepSize, bool autoTrim)
    : Path(std::move(path)),
      MaxSize(maxSize),
      KeepSize(keepSize),
      AutoTrim(autoTrim)
{
    const std::filesystem::path p(Path);
    if (Path.empty() || Path.find('\0') != std::string::npos || Path.size() >= 4096 || !p.has_filename())
        throw std::invalid_argument("Invalid log file path: " + Path);
    for (const auto& part : p)
        if (part.string().size() > 255)
            throw std::invalid_argument("Invalid log file path: " + Path);
    std::error_code ec;
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
}

std::string TLogFile::FormatEntry(std::string_view entry, std::string_view stamp)
{
    std::string text(entry);
    // Leading line feeds stay before the stamp, but the last character is never skipped.
    size_t at = 0;
    while (at + 1 < text.size() && text[at] == '\n')
        ++at;
    text.insert(at, stamp);
    const std::string indent(stamp.size(), ' ');
    for (size_t i = at + stamp.size(); i < text.size(); ++i) {
        if (text[i] == '\n' && i + 1 < text.size()) {
            text.insert(i + 1, indent);
            i += indent.size();
        }
    }
    return text;
}

void TLogFile::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string entry = VFormat(format, args);
    va_end(args);
    WriteText(entry);
}

void TLogFile::WriteText(std::string_view entry)
{
    const TLocalTime now = DefaultClock().LocalNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02hu-%02hu %02hu:%02hu:%02hu  ", now.Month, now.Day, now.Hour, now.Minute,
                  now.Second);
    const std::string text = FormatEntry(entry, stamp) + "\n";

    long sizeBefore = 0;
    {
        // Appended to a regular file only, opened without waiting: a FIFO of that name would hold
        // the writer until someone reads it.
        const int fd = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            return;
        }
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        FilePtr file(fd >= 0 ? ::fdopen(fd, "ab") : nullptr);
        if (!file) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (std::fseek(file.get(), 0, SEEK_END) != 0)
            return;
        sizeBefore = std::ftell(file.get());
        if (sizeBefore < 0)
            return;
        if (sizeBefore == 0)
            std::fwrite(kBom, 1, 3, file.get());
        std::fwrite(text.data(), 1, text.size(), file.get());
    }
    if (AutoTrim && static_cast<unsigned long>(sizeBefore) > MaxSize)
        Trim();
}

void TLogFile::Trim()
{
    if (MaxSize == 0)
        return;
    const std::string temp = Path + ".tmp";
    std::error_code ec;
    {
        const int fd = OpenRegularFile(Path);
        FilePtr log(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
        if (!log && fd >= 0)
            ::close(fd);
        if (!log || std::fseek(log.get(), 0, SEEK_END) != 0)
            return;
        const long size = std::ftell(log.get());
        if (size < 0 || static_cast<unsigned long>(size) <= MaxSize)
            return;
        const long keepFrom = size > static_cast<long>(KeepSize) ? size - static_cast<long>(KeepSize) : 0;
        if (std::fseek(log.get(), keepFrom, SEEK_SET) != 0)
            return;

        std::string head;
        if (KeepSize != 0) {
            char block[kBlock];
            const size_t got = std::fread(block, 1, sizeof block, log.get());
            if (got == 0)
                return;
            // The kept part starts at the first entry that begins inside the block.
            size_t start = std::string::npos;
            for (size_t i = 0; i + 1 < got; ++i) {
                if (block[i] == '\n' && block[i + 1] != ' ') {
                    start = i + 1;
                    break;
                }
            }
            if (start == std::string::npos)
                return;
            head.assign(block + start, got - start);
        } else {
            std::fseek(log.get(), 0, SEEK_END);
        }

        bool ok = false;
        {
            FilePtr out(std::fopen(temp.c_str(), "wb"));
            if (out) {
                ok = std::fwrite(kBom, 1, 3, out.get()) == 3 &&
                     std::fwrite(head.data(), 1, head.size(), out.get()) == head.size();
                char block[kBlock];
                size_t got = 0;
                while (ok && (got = std::fread(block, 1, sizeof block, log.get())) > 0)
                    ok = std::fwrite(block, 1, got, out.get()) == got;
                ok = ok && !std::ferror(log.get());
                ok = std::fflush(out.get()) == 0 && ok;
            }
        }
        if (!ok) {
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    // Renaming replaces the log in one step, so a crash leaves either the old or the new file.
    std::filesystem::rename(temp, Path, ec);
    if (ec)
        std::filesystem::remove(temp, ec);
}

void DebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = "JekCfg: " + VFormat(format, args);
    va_end(args);
    // On a terminal only when asked for: a user who starts the program there sees no chatter.
    if (const char* debug = std::getenv("JEK_DEBUG"); debug && std::string_view(debug) == "1") {
        // One line per message on a terminal.
        if (text.back() != '\n')
            text += '\n';
        std::fputs(text.c_str(), stderr);
        return;
    }
    // Else where one looks for it on this platform: a log file in the program's data folder.
    if (Config.AppDataDir.empty())
        return;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    static std::mutex lock;
    std::lock_guard guard(lock);
    try {
        TLogFile(CombinePath(Config.AppDataDir, kDebugLogName), kDebugLogMaxSize, kDebugLogKeepSize, true)
            .WriteText(text);
    } catch (const std::exception&) {
        // No data folder to write to: the line is dropped, as a debugger that is not attached would.
    }
}
