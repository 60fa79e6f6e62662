/*
 * Does the file-bound and text-bound chores of the program, and mostly answers failure with an
 * empty or neutral value instead of an exception. The log is the largest part: a printf-style call
 * is formatted, stamped and indented, appended, and the file may then be cut through a temporary
 * copy. That cut finds entry starts by the indentation the formatting step writes, so the two must
 * change together. Debug output ends in the same log code, under a lock shared by its callers.
 */
#include "MiscRout.h"

#include "DebPackage.h"
#include "TextCase.h"

#include "Clock.h"
#include "Config.h"
#include "Folders.h"
#include "VersionInfo.h"

#include <openssl/evp.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

namespace {

// Formats in two passes: the first only measures, the second writes. Measuring uses up a va_list,
// hence the copy. An encoding error and an empty result both give an empty string.
std::string VFormat(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return {};
    // One byte more than the text, because vsnprintf also writes a terminating null; the resize
    // drops it again.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

// Closes the file on every early return. unique_ptr skips the deleter for a null pointer, so a
// failed fopen needs no special case.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The array holds a fourth byte, the terminating null, so writers pass a length of 3.
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr size_t kBlock = 4096;


}  // namespace

// ---- TLogFile -------------------------------------------------------------------------------

TLogFile::TLogFile(std::string path, uint32_t maxSize, uint32_t keepSize, bool autoTrim)
    : Path(std::move(path)), MaxSize(maxSize), KeepSize(keepSize), AutoTrim(autoTrim)
{
    // Rejects an empty path, one with an embedded null, one of 4096 bytes or more and one ending
    // in a slash; the loop then rejects any component over 255 bytes.
    const std::filesystem::path p(Path);
    if (Path.empty() || Path.find('\0') != std::string::npos || Path.size() >= 4096 || !p.has_filename())
        throw std::invalid_argument("Invalid log file path: " + Path);
    for (const auto& part : p)
        if (part.string().size() > 255)
            throw std::invalid_argument("Invalid log file path: " + Path);
    // A folder that cannot be created is not reported here; the fopen in WriteText then fails and
    // the entry is dropped.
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
    // Indents each further line to the stamp's width, so "ab\ncd" with a 16-character stamp gets
    // 16 spaces before "cd". A line feed at the very end gets none. Trim relies on this: a line
    // that starts with a space continues an entry.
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
    // Gives 16 characters, as in "03-07 09:05:02  ", the two closing spaces included.
    std::snprintf(stamp, sizeof stamp, "%02hu-%02hu %02hu:%02hu:%02hu  ", now.Month, now.Day, now.Hour, now.Minute,
                  now.Second);
    const std::string text = FormatEntry(entry, stamp) + "\n";

    long sizeBefore = 0;
    {
        FilePtr file(std::fopen(Path.c_str(), "ab"));
        if (!file)
            return;
        // The position of a freshly opened append stream is not fixed by the standard, so seek
        // before asking for the size. Size 0 means a new file, which gets the byte order mark
        // first.
        if (std::fseek(file.get(), 0, SEEK_END) != 0)
            return;
        sizeBefore = std::ftell(file.get());
        if (sizeBefore < 0)
            return;
        if (sizeBefore == 0)
            std::fwrite(kBom, 1, 3, file.get());
        std::fwrite(text.data(), 1, text.size(), file.get());
    }
    // Tests the size before this entry, so the entry that crosses the limit stays and the next
    // write trims. The block above has closed the file by now, so Trim sees everything written.
    if (AutoTrim && static_cast<unsigned long>(sizeBefore) > MaxSize)
        Trim();
}

void TLogFile::Trim()
{
    // A MaxSize of 0 switches trimming off, even for a direct call.
    if (MaxSize == 0)
        return;
    const std::string temp = Path + ".tmp";
    std::error_code ec;
    {
        FilePtr log(std::fopen(Path.c_str(), "rb"));
        if (!log || std::fseek(log.get(), 0, SEEK_END) != 0)
            return;
        const long size = std::ftell(log.get());
        if (size < 0 || static_cast<unsigned long>(size) <= MaxSize)
            return;
        // For example, 6,000,000 bytes with a KeepSize of 1,048,576 start at offset 4,951,424,
        // usually in the middle of an entry.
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
            // Looks for a line feed not followed by a space. If the first block has none, the log
            // stays uncut.
            for (size_t i = 0; i + 1 < got; ++i) {
                if (block[i] == '\n' && block[i + 1] != ' ') {
                    start = i + 1;
                    break;
                }
            }
            if (start == std::string::npos)
                return;
            // Holds the rest of the first block. The read position is already behind that block,
            // so the copy loop continues without a gap or an overlap.
            head.assign(block + start, got - start);
        } else {
            // With nothing to keep, the copy loop starts at the end and the new log holds only the
            // byte order mark.
            std::fseek(log.get(), 0, SEEK_END);
        }

        bool ok = false;
        {
            FilePtr out(std::fopen(temp.c_str(), "wb"));
            if (out) {
                ok = std::fwrite(kBom, 1, 3, out.get()) == 3
                    && std::fwrite(head.data(), 1, head.size(), out.get()) == head.size();
                char block[kBlock];
                size_t got = 0;
                while (ok && (got = std::fread(block, 1, sizeof block, log.get())) > 0)
                    ok = std::fwrite(block, 1, got, out.get()) == got;
                ok = ok && !std::ferror(log.get());
                // Flushing brings out write errors still hidden in the buffer, before the rename
                // can replace a good log with a short one.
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

// ---- small helpers --------------------------------------------------------------------------

FmtException::FmtException(const char* format, ...) : std::runtime_error(std::string())
{
    // The arguments are not reachable in the initializer list, so the base starts empty and is
    // assigned the finished message here.
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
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
    // Call this straight after the failure, since any library call in between may change errno.
    return std::system_category().message(errno);
}

std::string GetVersionInfo(const std::string& path, std::string_view name, int formatIndex)
{
    std::optional<TVersionBlock> block;
    // Both branches fill the same kind of block, so the lookups below need not know where the
    // values came from.
    if (IsDebPackagePath(path)) {
        if (const auto fields = ReadDebControl(path))
            block = DebVersionBlock(*fields);
    } else {
        block = ReadVersionBlock(path);
    }
    if (!block)
        return {};
    const bool file = EqualsNoCase(name, "FixedFileVersion");
    if (file || EqualsNoCase(name, "FixedProductVersion")) {
        const auto& parts = file ? block->FileVersion : block->ProductVersion;
        if (!parts)
            return {};
        const unsigned a = (*parts)[0], b = (*parts)[1], c = (*parts)[2], d = (*parts)[3];
        char text[64];
        switch (formatIndex) {
        case 0:
            if (d != 0)
                std::snprintf(text, sizeof text, "%u.%02u.%02u Pre-release %u", a, b, c, d);
            else
                std::snprintf(text, sizeof text, "%u.%02u.%02u", a, b, c);
            return text;
        case 1:
            std::snprintf(text, sizeof text, "%u.%02u.%02u.%02u", a, b, c, d);
            return text;
        case 2:
            std::snprintf(text, sizeof text, "%02u%02u%02u%02u", a, b, c, d);
            return text;
        default:
            return {};
        }
    }
    for (const auto& [key, value] : block->Strings)
        if (EqualsNoCase(key, name))
            return value;
    return {};
}

std::string Md5OfStream(std::istream& stream)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return {};
    char block[kBlock];
    while (stream) {
        stream.read(block, sizeof block);
        // The last read usually falls short and sets the fail state, yet gcount still tells how
        // many bytes must be hashed.
        const std::streamsize got = stream.gcount();
        if (got <= 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(got)) != 1)
            return {};
    }
    // A read error gives an empty result, not the digest of the part read so far.
    if (stream.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string Md5OfString(std::string_view bytes)
{
    std::istringstream stream{std::string(bytes)};
    return Md5OfStream(stream);
}

std::string Md5OfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return Md5OfStream(file);
}

double NiceStep(double x)
{
    if (!(x > 0))  // also NaN
        return 1;
    if (std::isinf(x))
        return x;
    // For 30 the exponent is 1 and the ratio 3, so the step is 50. Below 1 truncation rounds the
    // exponent up, so the ratio stays at or under 1: 0.03 gives 0.1.
    const int e = static_cast<int>(std::log10(x));  // truncated toward zero
    const double p = std::pow(10.0, e);
    double m = 10;
    for (double s : {1.0, 2.0, 5.0, 10.0}) {
        if (x / p <= s) {
            m = s;
            break;
        }
    }
    return m * p;
}

int32_t DecimalOrZero(std::string_view text)
{
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the whole text to be used turns "12a" into 0; a number outside 32 bits also gives
    // 0.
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
        // Empty parts in the middle count, but an empty rest ends the loop: "a;;b" split at ';'
        // stores three parts, "a;" only one.
        text = pos == std::string_view::npos ? std::string_view{} : text.substr(pos + 1);
        ++stored;
    }
    return stored;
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
    // WriteText adds its own line feed, so trailing ones would leave blank lines in the log.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Each call opens, appends to and perhaps replaces the same file; without the lock, one
    // thread's entry could be lost in another's trim.
    static std::mutex lock;
    std::lock_guard guard(lock);
    try {
        TLogFile(CombinePath(Config.AppDataDir, kDebugLogName), kDebugLogMaxSize, kDebugLogKeepSize, true).WriteText(text);
    } catch (const std::exception&) {
        // No data folder to write to: the line is dropped, as a debugger that is not attached would.
    }
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, as no UTF-8 byte yields more than one UTF-16 unit.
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
            // The mask keeps the lead byte's payload: five bits for length 2, four for 3, three
            // for 4. E2 82 AC thus builds 2, 0x82, then 0x20AC.
            char32_t value = c & (0x3F >> (length - 1));
            bool ok = i + length <= text.size();
            for (size_t k = 1; ok && k < length; ++k) {
                const auto d = static_cast<unsigned char>(text[i + k]);
                ok = (d & 0xC0) == 0x80;
                value = value << 6 | (d & 0x3F);
            }
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            // Refuses overlong forms, surrogates and values past 0x10FFFF. Falling back to length
            // 1 replaces just the lead byte and resumes at the next, so a valid character after a
            // broken sequence survives.
            if (ok && value >= kMin[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                code = value;
            else
                length = 1;
        }
        i += length;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}
