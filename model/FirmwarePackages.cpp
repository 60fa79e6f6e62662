#include "FirmwarePackages.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <minizip/unzip.h>
#include <unistd.h>
#include <zlib.h>
#include <pugixml.hpp>

#include "ModuleModels.h"

namespace {

struct TZipCloser {
    void operator()(void* zip) const { unzClose(static_cast<unzFile>(zip)); }
};
using TZip = std::unique_ptr<void, TZipCloser>;

// Closes the open entry on every way out; Close() reports the CRC check of a completed read.
class TOpenEntry {
public:
    explicit TOpenEntry(unzFile zip) : zip_(zip) {}
    ~TOpenEntry()
    {
        if (zip_)
            unzCloseCurrentFile(zip_);
    }
    int Close()
    {
        const int rc = unzCloseCurrentFile(zip_);
        zip_ = nullptr;
        return rc;
    }

private:
    unzFile zip_;
};

[[noreturn]] void Fail(const std::string& message)
{
    throw std::runtime_error(message);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The object code of HW's ID: decimal, or hexadecimal after "0x" or "$".
bool ReadObjectCode(std::string_view text, uint32_t& code)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.size() > 1 && text[0] == '$') {
        text.remove_prefix(1);
        base = 16;
    }
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// The firmware kind: FW's ID read as hexadecimal, low 8 bits; 0 when it does not convert.
uint8_t ReadKind(const char* text)
{
    std::string_view s(text);
    if (s.empty() || !std::all_of(s.begin(), s.end(), IsHexDigit))
        return 0;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc() || end != s.data() + s.size())
        return 0;
    return static_cast<uint8_t>(value & 0xFF);
}

// The zip format's traditional encryption. Debian's minizip is built without it, so encrypted
// entries are read raw and deciphered here.
class TZipCipher {
public:
    explicit TZipCipher(const char* password)
    {
        for (const char* p = password; *p; ++p)
            Update(static_cast<uint8_t>(*p));
    }
    void Decrypt(unsigned char* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            data[i] = Decrypt(data[i]);
    }
    uint8_t Decrypt(uint8_t c)
    {
        const uint32_t t = (keys_[2] & 0xFFFF) | 2;
        const uint8_t plain = c ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8);
        Update(plain);
        return plain;
    }

private:
    static uint32_t Crc(uint32_t crc, uint8_t b) { return table_[(crc ^ b) & 0xFF] ^ (crc >> 8); }
    void Update(uint8_t c)
    {
        keys_[0] = Crc(keys_[0], c);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
    }
    static inline const z_crc_t* table_ = get_crc_table();
    uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

constexpr size_t kCipherHeaderSize = 12;

// Reads the current entry as it lies in the archive; false on a read error.
bool ReadRaw(unzFile zip, std::string& out, size_t limit)
{
    char piece[4096];
    for (;;) {
        const int n = unzReadCurrentFile(zip, piece, sizeof piece);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.size() + static_cast<size_t>(n) > limit)
            return false;
        out.append(piece, static_cast<size_t>(n));
    }
}

// Deciphers and, for deflate, inflates an encrypted entry read raw; checks its CRC.
std::string DecodeEncrypted(std::string raw, const unz_file_info64& info, size_t limit)
{
    if (raw.size() < kCipherHeaderSize)
        Fail("Error reading XML file");
    TZipCipher cipher(kFirmwarePackagePassword);
    uint8_t last = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<char>(cipher.Decrypt(static_cast<uint8_t>(raw[i])));
        if (i == kCipherHeaderSize - 1)
            last = static_cast<uint8_t>(raw[i]);
    }
    // The header's last byte repeats the CRC's high byte, or the time's when a data descriptor
    // follows the entry: a mismatch means another password.
    const uint8_t check =
        (info.flag & 8) ? static_cast<uint8_t>(info.dosDate >> 8) : static_cast<uint8_t>(info.crc >> 24);
    if (last != check)
        Fail("Unable to open file FWZ.XML");
    const std::string_view body(raw.data() + kCipherHeaderSize, raw.size() - kCipherHeaderSize);

    std::string text;
    if (info.compression_method == 0) {
        text.assign(body);
    } else if (info.compression_method == Z_DEFLATED) {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            Fail("Error reading XML file");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        z.avail_in = static_cast<uInt>(body.size());
        char piece[4096];
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(piece);
            z.avail_out = sizeof piece;
            rc = inflate(&z, Z_NO_FLUSH);
            const size_t produced = sizeof piece - z.avail_out;
            if (text.size() + produced > limit) {
                rc = Z_MEM_ERROR;
                break;
            }
            text.append(piece, produced);
            if (rc == Z_OK && produced == 0 && z.avail_in == 0)
                rc = Z_DATA_ERROR;  // input ended before the stream did
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END)
            Fail("Error reading XML file");
    } else {
        Fail("Unable to open file FWZ.XML");
    }
    if (text.size() > limit ||
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())) != info.crc)
        Fail("Error reading XML file");
    return text;
}

// Reads the current entry whole into memory, refused when larger than the limit.
std::string ReadCurrentEntry(unzFile zip, size_t limit)
{
    unz_file_info64 info{};
    const bool haveInfo = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    const bool encrypted = haveInfo && (info.flag & 1) != 0;
    int method = 0, level = 0;
    const int rc =
        encrypted ? unzOpenCurrentFile3(zip, &method, &level, 1 /* raw */, nullptr) : unzOpenCurrentFile(zip);
    if (rc != UNZ_OK)
        Fail("Unable to open file FWZ.XML");
    TOpenEntry entry(zip);

    std::string buffer;
    if (!ReadRaw(zip, buffer, limit + kCipherHeaderSize + 64))
        Fail("Error reading XML file");
    if (encrypted) {
        entry.Close();
        return DecodeEncrypted(std::move(buffer), info, limit);
    }
    if (buffer.size() > limit)
        Fail("Error reading XML file");
    // Damaged data shows only in the CRC check at the end.
    if (entry.Close() != UNZ_OK)
        Fail("Error reading XML file");
    return buffer;
}

// Reads the named entry whole into memory, refused when larger than the limit.
std::string ReadEntry(unzFile zip, const char* name, size_t limit)
{
    if (unzLocateFile(zip, name, 2 /* without regard to case */) != UNZ_OK)
        Fail("Unable to locate file FWZ.XML");
    return ReadCurrentEntry(zip, limit);
}

std::string LowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

struct TPackageEntry {
    unz64_file_pos Position;
    uint64_t Size;
};

// The package's entries by their names in lower case (the first of equal names, as a search
// without regard to case finds it), from one walk of its directory: a search per name walks the
// whole directory each time, and a crafted description can name thousands.
std::unordered_map<std::string, TPackageEntry> ListEntries(unzFile zip)
{
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        Fail("Unable to open .FWZ file");
    if (global.number_entry > kMaxFirmwarePackageEntries)
        Fail("The package holds " + std::to_string(global.number_entry) + " files, more than a firmware package has");
    std::unordered_map<std::string, TPackageEntry> entries;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unz64_file_pos position{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name || unzGetFilePos64(zip, &position) != UNZ_OK)
            continue;
        entries.try_emplace(LowerAscii(std::string(name, info.size_filename)),
                            TPackageEntry{position, info.uncompressed_size});
    }
    return entries;
}

}  // namespace

std::vector<std::string> ListFirmwarePackages(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (name.size() < 5 || name[0] == '.')
            continue;
        std::string ext = name.substr(name.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        std::error_code typeError;
        if (ext != ".fwz" || !it->is_regular_file(typeError))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back((fs::path(folder) / name).string());
    return paths;
}

uint32_t ParseFirmwareVersionText(const char* text)
{
    if (!text || std::strlen(text) != 6 || !std::all_of(text, text + 6, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    auto pair = [&](int i) { return static_cast<uint32_t>((text[i] - '0') * 10 + (text[i + 1] - '0')); };
    return pair(0) << 16 | pair(2) << 8 | pair(4);
}

std::string ReadPackageEntry(const std::string& package, const std::string& entry, size_t limit)
{
    TZip zip(unzOpen64(package.c_str()));
    if (!zip)
        Fail("Unable to open .FWZ file");
    return ReadEntry(static_cast<unzFile>(zip.get()), entry.c_str(), limit);
}

void TModuleModels::ReadFirmwarePackage(const std::string& path)
{
    TZip zip(unzOpen64(path.c_str()));
    if (!zip)
        Fail("Unable to open .FWZ file");
    const unzFile uf = static_cast<unzFile>(zip.get());

    const std::unordered_map<std::string, TPackageEntry> entries = ListEntries(uf);
    const auto description = entries.find("fwz.xml");
    if (description == entries.end())
        Fail("Unable to locate file FWZ.XML");
    unz64_file_pos position = description->second.Position;
    if (unzGoToFilePos64(uf, &position) != UNZ_OK)
        Fail("Unable to locate file FWZ.XML");
    const std::string xml = ReadCurrentEntry(uf, kMaxFirmwareDescriptionSize);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed)
        Fail(std::string("fwz.xml is not well-formed XML: ") + parsed.description());
    const pugi::xml_node fwz = doc.child("FWZ");
    if (!fwz)
        Fail("<fwz> node not found");
    const pugi::xml_node hw = fwz.child("HW");
    if (!hw)
        Fail("<hw> node not found");

    uint32_t number = 0;
    if (!ReadObjectCode(hw.attribute("ID").value(), number))
        Fail("Object code \"" + std::string(hw.attribute("ID").value()) + "\" is not a number");
    const uint16_t code = static_cast<uint16_t>(number);
    TModuleModel* model = FindByObjectCode(code);
    if (!model) {
        char message[64];
        std::snprintf(message, sizeof message, "Object code %04X is unsupported", code);
        Fail(message);
    }

    for (pugi::xml_node fw = hw.child("FW"); fw; fw = fw.next_sibling("FW")) {
        const uint8_t kind = ReadKind(fw.attribute("ID").value());
        const uint32_t version = ParseFirmwareVersionText(fw.attribute("FW_VER").value());
        const std::string name = fw.attribute("NAME").value();
        if (kind == 0 || version == 0 || name.empty())
            continue;
        const auto entry = entries.find(LowerAscii(name));
        // A size no firmware has is refused here already: the dialog would not extract it.
        if (entry == entries.end() || entry->second.Size > kMaxFirmwareFileSize)
            continue;
        const int32_t size = static_cast<int32_t>(entry->second.Size);
        model->AddFirmwareFile(kind, version, path, name, size);
    }
}

std::vector<std::string> TModuleModels::ScanFirmwarePackages(const std::string& folder)
{
    std::vector<std::string> problems;
    const std::vector<std::string> packages = ListFirmwarePackages(folder);
    for (size_t i = 0; i < packages.size(); ++i) {
        const std::string& path = packages[i];
        // The scan runs before the window shows: a folder flooded with packages must not hold it.
        if (i == kMaxFirmwarePackages) {
            problems.push_back(folder + ": more than " + std::to_string(kMaxFirmwarePackages) +
                               " packages; the rest skipped");
            if (Log)
                Log(problems.back());
            break;
        }
        try {
            ReadFirmwarePackage(path);
        } catch (const std::exception& e) {
            problems.push_back(path + ": " + e.what() + "; package skipped");
            if (Log)
                Log(problems.back());
        }
    }
    return problems;
}

// ---- copying one entry into a file

namespace {

// Large pieces of output: inflate keeps its window copies small and the file sees few writes.
constexpr size_t kOutputBuffer = 256u << 10;
// Reads of the entry's data, as it lies in the archive.
constexpr size_t kReadPiece = 64u << 10;

// The entry's data as it lies in the archive, read from its own descriptor of the package: minizip
// would copy and sum it once more on the way.
class TRawEntry {
public:
    TRawEntry(const std::string& package, uint64_t offset, uint64_t size)
        : fd_(::open(package.c_str(), O_RDONLY | O_CLOEXEC)),
          offset_(offset),
          rest_(size)
    {}
    ~TRawEntry()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Opened() const { return fd_ >= 0; }
    // Up to Size bytes; 0 at the end of the entry, -1 on a failed or short read.
    ssize_t Read(unsigned char* data, size_t size)
    {
        size = size_t(std::min<uint64_t>(size, rest_));
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd_, data + done, size - done, off_t(offset_ + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return -1;  // the archive ends inside the entry
            done += size_t(n);
        }
        offset_ += done;
        rest_ -= done;
        return ssize_t(done);
    }

private:
    int fd_;
    uint64_t offset_;
    uint64_t rest_;
};

// Gathers the entry's output and writes it to the target in large pieces, counting and summing it;
// the file goes when not kept.
class TEntryTarget {
public:
    explicit TEntryTarget(const std::string& path)
        : path_(path),
          fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)),
          buffer_(fd_ >= 0 ? std::make_unique_for_overwrite<unsigned char[]>(kOutputBuffer) : nullptr)
    {}
    ~TEntryTarget()
    {
        if (!kept_) {
            if (fd_ >= 0)
                ::close(fd_);
            ::unlink(path_.c_str());
        }
    }
    bool Opened() const { return fd_ >= 0; }
    // Free room of the buffer, filled by the caller and taken with Commit; flushed when full.
    unsigned char* Room() { return buffer_.get() + used_; }
    size_t RoomSize() const { return kOutputBuffer - used_; }
    bool Commit(size_t n)
    {
        used_ += n;
        return used_ < kOutputBuffer || Flush();
    }
    bool Flush()
    {
        crc_ = crc32_z(crc_, buffer_.get(), used_);
        count_ += used_;
        for (size_t done = 0; done < used_;) {
            const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        used_ = 0;
        return true;
    }
    bool Keep()
    {
        if (!Flush())
            return false;
        const int fd = std::exchange(fd_, -1);
        kept_ = ::close(fd) == 0;
        return kept_;
    }
    uint64_t Count() const { return count_ + used_; }
    uLong Crc() const { return crc_; }

private:
    std::string path_;
    int fd_;
    std::unique_ptr<unsigned char[]> buffer_;
    size_t used_ = 0;
    bool kept_ = false;
    uint64_t count_ = 0;
    uLong crc_ = 0;
};

// Reads the entry raw and streams it to the target: deciphered when encrypted, inflated when
// deflated. Length and CRC are left to the caller.
TEntryCopy CopyEntry(TRawEntry& raw, const unz_file_info64& info, bool encrypted, TEntryTarget& target)
{
    const bool deflated = info.compression_method == Z_DEFLATED;
    TZipCipher cipher(kFirmwarePackagePassword);
    if (encrypted) {
        unsigned char header[kCipherHeaderSize];
        if (raw.Read(header, sizeof header) != ssize_t(sizeof header))
            return TEntryCopy::EntryNotRead;
        cipher.Decrypt(header, sizeof header);
        // The header's last byte repeats the CRC's high byte, or the time's when a data
        // descriptor follows the entry: a mismatch means another password.
        const uint8_t check =
            (info.flag & 8) ? static_cast<uint8_t>(info.dosDate >> 8) : static_cast<uint8_t>(info.crc >> 24);
        if (header[kCipherHeaderSize - 1] != check)
            return TEntryCopy::EntryNotOpened;
    }

    // The output may pass the declared size by one byte, which tells it is longer: nothing beyond.
    const uint64_t declared = info.uncompressed_size;
    auto room = [&target, declared](size_t piece) {
        return size_t(std::min<uint64_t>(std::min(piece, target.RoomSize()), declared + 1 - target.Count()));
    };
    auto passed = [&target, declared] { return target.Count() > declared; };

    if (!deflated) {
        // Stored: read straight into the target's buffer.
        for (;;) {
            const ssize_t n = raw.Read(target.Room(), room(kReadPiece));
            if (n < 0)
                return TEntryCopy::EntryNotRead;
            if (n == 0)
                return TEntryCopy::Done;
            if (encrypted)
                cipher.Decrypt(target.Room(), size_t(n));
            if (!target.Commit(size_t(n)))
                return TEntryCopy::FileNotWritten;
            if (passed())
                return TEntryCopy::EntryNotRead;
        }
    }

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return TEntryCopy::EntryNotRead;
    struct TInflateEnd {
        z_stream* z;
        ~TInflateEnd() { inflateEnd(z); }
    } end{&z};
    const auto in = std::make_unique_for_overwrite<unsigned char[]>(kReadPiece);
    bool streamEnded = false;
    for (;;) {
        const ssize_t n = raw.Read(in.get(), kReadPiece);
        if (n < 0)
            return TEntryCopy::EntryNotRead;
        if (n == 0)
            break;
        if (streamEnded)
            return TEntryCopy::EntryNotRead;  // data after the end of the stream
        if (encrypted)
            cipher.Decrypt(in.get(), size_t(n));
        z.next_in = in.get();
        z.avail_in = unsigned(n);
        do {
            const size_t free = room(kOutputBuffer);
            z.next_out = target.Room();
            z.avail_out = static_cast<uInt>(free);
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return TEntryCopy::EntryNotRead;
            if (!target.Commit(free - z.avail_out))
                return TEntryCopy::FileNotWritten;
            // A stream that inflates past its declared size is refused at once, not at its end.
            if (passed())
                return TEntryCopy::EntryNotRead;
            streamEnded = rc == Z_STREAM_END;
        } while (!streamEnded && z.avail_in > 0);
        if (streamEnded && z.avail_in > 0)
            return TEntryCopy::EntryNotRead;  // data after the end of the stream
    }
    return streamEnded ? TEntryCopy::Done : TEntryCopy::EntryNotRead;
}

}  // namespace

TEntryCopy ExtractPackageEntry(const std::string& package, const std::string& entry, const std::string& file,
                               uint64_t* written, uint64_t* produced)
{
    if (written)
        *written = 0;
    if (produced)
        *produced = 0;
    TZip zip(unzOpen64(package.c_str()));
    if (!zip)
        return TEntryCopy::ArchiveNotOpened;
    const unzFile uf = static_cast<unzFile>(zip.get());
    if (entry.empty() || unzLocateFile(uf, entry.c_str(), 2 /* without regard to case */) != UNZ_OK)
        return TEntryCopy::EntryNotFound;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        (info.compression_method != 0 && info.compression_method != Z_DEFLATED) ||
        info.uncompressed_size > kMaxFirmwareFileSize)
        return TEntryCopy::EntryNotOpened;
    // Minizip checks the local header and finds the data; reading, deciphering and inflating are
    // done here: in large pieces, and with the cipher Debian's minizip lacks.
    int method = 0, level = 0;
    if (unzOpenCurrentFile3(uf, &method, &level, 1 /* raw */, nullptr) != UNZ_OK)
        return TEntryCopy::EntryNotOpened;
    TRawEntry raw(package, unzGetCurrentFileZStreamPos64(uf), info.compressed_size);
    unzCloseCurrentFile(uf);
    if (!raw.Opened())
        return TEntryCopy::ArchiveNotOpened;

    TEntryTarget target(file);
    if (!target.Opened())
        return TEntryCopy::FileNotWritten;
    const TEntryCopy copied = CopyEntry(raw, info, (info.flag & 1) != 0, target);
    if (produced)
        *produced = target.Count();
    if (copied != TEntryCopy::Done)
        return copied;
    if (!target.Flush())
        return TEntryCopy::FileNotWritten;
    if (target.Count() != info.uncompressed_size || target.Crc() != info.crc)
        return TEntryCopy::EntryNotRead;
    if (!target.Keep())
        return TEntryCopy::FileNotWritten;
    if (written)
        *written = target.Count();
    return TEntryCopy::Done;
}
