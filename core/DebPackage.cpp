/*
 * Reads a Debian package's control fields and derives version data from them. A file or a block of
 * bytes is opened as an ar archive, ReadFromArchive finds the control member in it, ControlFromTar
 * opens that as an archive of its own, and ParseDebControl turns the text into a map, which
 * DebVersionBlock evaluates. Both entry points start with NewArReader, because the library's
 * functions can be called through Ar() only once loading has succeeded. A step that refuses its
 * input returns std::nullopt, and the readers pass the reason up through error.
 */
#include "DebPackage.h"

#include "DynLib.h"
#include "Folders.h"

#include <archive.h>
#include <archive_entry.h>

#include <strings.h>
#include <unistd.h>
#include <cctype>
#include <fstream>
#include <memory>
#include <type_traits>

namespace {

// The first limit applies to the control member as stored in the package, normally still
// compressed; the second to the control text after unpacking, so a small member cannot expand into
// an unbounded string.
constexpr size_t kMaxControlTar = 4 * 1024 * 1024;
constexpr size_t kMaxControl = 256 * 1024;

// The archive library is loaded when a package is first read, not with the program: it brings the
// Unicode and XML libraries along, which a start never needs.
struct ArchiveApi {
    archive* (*read_new)();
    int (*read_free)(archive*);
    int (*read_support_format_tar)(archive*);
    int (*read_support_format_ar)(archive*);
    int (*read_support_filter_all)(archive*);
    int (*read_open_memory)(archive*, const void*, size_t);
    int (*read_open_fd)(archive*, int, size_t);
    int (*read_next_header)(archive*, archive_entry**);
    la_ssize_t (*read_data)(archive*, void*, size_t);
    const char* (*entry_pathname)(archive_entry*);
    mode_t (*entry_filetype)(archive_entry*);
    const char* (*entry_hardlink)(archive_entry*);
    const char* (*entry_symlink)(archive_entry*);
    int (*entry_size_is_set)(archive_entry*);
    la_int64_t (*entry_size)(archive_entry*);
};

// nullptr when the library or one of its functions is missing; loaded once and kept.
const ArchiveApi* LoadArchive()
{
    // The initialiser runs once, even with several threads calling. A failure is kept as well:
    // after a nullptr no later call tries again.
    static const ArchiveApi* api = []() -> const ArchiveApi* {
        static DynLib* lib = new DynLib;  // never unloaded: its state outlives every user
        if (!lib->Load("libarchive.so.13"))
            return nullptr;
        static ArchiveApi a;
        bool whole = true;
        // Bind comes before whole in the expression, so the remaining functions are still looked
        // up after one was missing.
        auto get = [&](auto& fn, const char* name) { whole = lib->Bind(fn, name) && whole; };
        get(a.read_new, "archive_read_new");
        get(a.read_free, "archive_read_free");
        get(a.read_support_format_tar, "archive_read_support_format_tar");
        get(a.read_support_format_ar, "archive_read_support_format_ar");
        get(a.read_support_filter_all, "archive_read_support_filter_all");
        get(a.read_open_memory, "archive_read_open_memory");
        get(a.read_open_fd, "archive_read_open_fd");
        get(a.read_next_header, "archive_read_next_header");
        get(a.read_data, "archive_read_data");
        get(a.entry_pathname, "archive_entry_pathname");
        get(a.entry_filetype, "archive_entry_filetype");
        get(a.entry_hardlink, "archive_entry_hardlink");
        get(a.entry_symlink, "archive_entry_symlink");
        get(a.entry_size_is_set, "archive_entry_size_is_set");
        get(a.entry_size, "archive_entry_size");
        return whole ? &a : nullptr;
    }();
    return api;
}

// Dereferences without a check, so LoadArchive must have returned non-null before. Code past
// NewArReader's null test may rely on that.
const ArchiveApi& Ar()
{
    return *LoadArchive();
}

// unique_ptr does not call its deleter for a null pointer, so an empty ArchivePtr is harmless even
// when the library could not be loaded.
struct ArchiveFree {
    void operator()(archive* a) const { Ar().read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// Reads the current entry whole, refusing more than limit bytes.
bool ReadEntry(archive* a, archive_entry* entry, size_t limit, std::string& out)
{
    // A declared size over the limit is refused before anything is read. The size may be unset, so
    // the loop below counts the bytes as well.
    if (Ar().entry_size_is_set(entry) && Ar().entry_size(entry) > static_cast<la_int64_t>(limit))
        return false;
    out.clear();
    char buffer[16384];
    for (;;) {
        const la_ssize_t n = Ar().read_data(a, buffer, sizeof buffer);
        // Negative values include the library's warnings, so an entry read with a warning is
        // refused too.
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Tested before appending, so out never grows past limit; an entry of exactly limit bytes
        // is accepted.
        if (out.size() + static_cast<size_t>(n) > limit)
            return false;
        out.append(buffer, static_cast<size_t>(n));
    }
}

std::string Trimmed(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    // A carriage return is dropped at the end only, for lines ending in CR LF. A line holding
    // nothing else therefore counts as blank.
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return std::string(s.substr(a, b - a));
}

// A member's path as the package tools extract it: "." parts and repeated or leading slashes
// dropped, so "/./control" and ".//./control" both name "control". std::nullopt for a path with a
// ".." part, which no package needs and whose target the extractors disagree about.
std::optional<std::string> MemberPath(std::string_view path)
{
    std::string out;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // For "a//b/./c" the empty part and the "." are skipped and the result is "a/b/c". The
        // folder's own entry "./" gives an empty string, which is a valid result and matches no
        // file name.
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        if (!out.empty())
            out += '/';
        out += part;
    }
    return out;
}

std::optional<std::map<std::string, std::string>> ControlFromTar(const std::string& tar, std::string* error)
{
    // The reader works directly on tar's bytes without copying them, so tar must stay unchanged
    // until this function returns.
    ArchivePtr a(Ar().read_new());
    if (!a) {
        SetError(error, "control archive unreadable");
        return std::nullopt;
    }
    Ar().read_support_format_tar(a.get());
    // The compression is recognised from the data itself; the member's suffix is not consulted.
    Ar().read_support_filter_all(a.get());
    if (Ar().read_open_memory(a.get(), tar.data(), tar.size()) != ARCHIVE_OK) {
        SetError(error, "control archive unreadable");
        return std::nullopt;
    }
    // Every member is looked at: two "control" entries, or one that is a link, would let this reader
    // and the installer see different identities.
    std::optional<std::map<std::string, std::string>> fields;
    bool found = false;
    archive_entry* entry = nullptr;
    int r;
    while ((r = Ar().read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        // An entry without a readable path counts as an empty name and is passed over below.
        const auto name = MemberPath(Ar().entry_pathname(entry) ? Ar().entry_pathname(entry) : "");
        if (!name) {
            SetError(error, "control archive has a member outside its folder");
            return std::nullopt;
        }
        if (*name != "control")
            continue;
        // The names are compared after MemberPath, so "control" and "./control" count as two of
        // the same.
        if (found) {
            SetError(error, "more than one control file");
            return std::nullopt;
        }
        found = true;
        if (Ar().entry_filetype(entry) != AE_IFREG || Ar().entry_hardlink(entry) || Ar().entry_symlink(entry)) {
            SetError(error, "control file is a link");
            return std::nullopt;
        }
        std::string text;
        if (!ReadEntry(a.get(), entry, kMaxControl, text)) {
            SetError(error, "control file unreadable");
            return std::nullopt;
        }
        fields = ParseDebControl(text);
        if (!fields) {
            SetError(error, "control file malformed");
            return std::nullopt;
        }
    }
    // The loop also ends on a warning or an error. Only a proper end of the archive is accepted,
    // even if the control file has already been parsed.
    if (r != ARCHIVE_EOF) {
        SetError(error, "control archive unreadable");
        return std::nullopt;
    }
    // fields is still empty in this case, so the return below reports the failure.
    if (!found)
        SetError(error, "no control file");
    return fields;
}

// Expects a reader already opened on the package. Walks the members in order: the format marker
// first, then exactly one control member.
std::optional<std::map<std::string, std::string>> ReadFromArchive(archive* a, std::string* error)
{
    archive_entry* entry = nullptr;
    bool first = true;
    std::optional<std::map<std::string, std::string>> control;
    int r;
    while ((r = Ar().read_next_header(a, &entry)) == ARCHIVE_OK) {
        const std::string_view name = Ar().entry_pathname(entry) ? Ar().entry_pathname(entry) : "";
        if (first) {
            std::string version;
            // The name is tested before the content is read. The marker is a short text such as
            // "2.0" with a line feed; any 2.x passes, and 64 bytes are ample for it.
            if (name != "debian-binary" || !ReadEntry(a, entry, 64, version) || version.rfind("2.", 0) != 0) {
                SetError(error, "not a Debian package");
                return std::nullopt;
            }
            first = false;
            continue;
        }
        // "control.tar" has 11 characters, so comparing the prefix accepts the plain name and each
        // compressed form.
        if (name.substr(0, 11) != "control.tar")
            continue;
        if (control) {
            SetError(error, "more than one control member");
            return std::nullopt;
        }
        std::string tar;
        if (!ReadEntry(a, entry, kMaxControlTar, tar)) {
            SetError(error, "control member unreadable");
            return std::nullopt;
        }
        control = ControlFromTar(tar, error);
        if (!control)
            return std::nullopt;
        // The members after it are read too, for a second control member; the data member is skipped.
    }
    // first is still true when not even one member could be read; such input is no package at all
    // rather than a damaged one.
    if (r != ARCHIVE_EOF) {
        SetError(error, first ? "not a Debian package" : "package unreadable");
        return std::nullopt;
    }
    // Here first means an archive that ended without any member.
    if (!control)
        SetError(error, first ? "not a Debian package" : "no control member");
    return control;
}

// Field names of control files are not case-sensitive.
const std::string* Field(const std::map<std::string, std::string>& fields, std::string_view name)
{
    // The map orders its keys by exact spelling, so a lookup regardless of case has to go through
    // the entries. The pointer returned points into the map and is valid only while the map lives.
    for (const auto& [key, value] : fields)
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0)
            return &value;
    return nullptr;
}

ArchivePtr NewArReader()
{
    // This test is what makes Ar() usable for the callers. A null result stands for a missing
    // library as well as a reader that could not be created.
    if (!LoadArchive())
        return nullptr;
    ArchivePtr a(Ar().read_new());
    // Only the ar format is enabled and no filter, so members come out as stored and
    // ControlFromTar does the unpacking.
    if (a)
        Ar().read_support_format_ar(a.get());
    return a;
}

}  // namespace

std::optional<std::map<std::string, std::string>> ParseDebControl(std::string_view text)
{
    std::map<std::string, std::string> fields;
    // The value that a continuation line extends. Adding entries to a std::map does not move the
    // existing ones, so the pointer stays valid.
    std::string* last = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // After a last line without a line feed this is past the end, which ends the loop.
        pos = end + 1;
        if (Trimmed(line).empty()) {
            // Blank lines before the first field are skipped; the first one after a field ends the
            // paragraph.
            if (!fields.empty())
                break;  // only the first paragraph
            continue;
        }
        // A comment line leaves last alone, so a continuation after it still belongs to the field
        // before it.
        if (line[0] == '#')
            continue;
        if (line[0] == ' ' || line[0] == '\t') {
            // A continuation with no field before it makes the text malformed.
            if (!last)
                return std::nullopt;
            // Appended piece by piece: GCC 12 warns falsely on "\n" + string here.
            last->push_back('\n');
            last->append(Trimmed(line));
            continue;
        }
        // The first colon separates, so the value may contain more: "Version: 1:2.3" gives
        // "Version" and "1:2.3".
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return std::nullopt;
        const std::string name = Trimmed(line.substr(0, colon));
        for (const char c : name)
            if (std::isspace(static_cast<unsigned char>(c)))
                return std::nullopt;
        last = &(fields[name] = Trimmed(line.substr(colon + 1)));
    }
    // Text of nothing but blank lines and comments is not a control paragraph.
    if (fields.empty())
        return std::nullopt;
    return fields;
}

std::optional<std::map<std::string, std::string>> ReadDebControl(const std::string& path, std::string* error)
{
    ArchivePtr a = NewArReader();
    if (!a) {
        SetError(error, "the archive library cannot be loaded");
        return std::nullopt;
    }
    // Only a regular file, opened without waiting: a FIFO of that name would block the reader.
    const int fd = OpenRegularFile(path);
    if (fd < 0 || Ar().read_open_fd(a.get(), fd, 16384) != ARCHIVE_OK) {
        // The library does not close a descriptor it was handed; it stays this function's to close
        // on both paths.
        if (fd >= 0)
            ::close(fd);
        SetError(error, "cannot open the file");
        return std::nullopt;
    }
    auto fields = ReadFromArchive(a.get(), error);
    a.reset();  // the archive is done with the descriptor before it is closed
    ::close(fd);
    return fields;
}

std::optional<std::map<std::string, std::string>> ReadDebControlBytes(std::string_view bytes, std::string* error)
{
    ArchivePtr a = NewArReader();
    if (!a) {
        SetError(error, "the archive library cannot be loaded");
        return std::nullopt;
    }
    // As with the inner archive, the bytes are not copied and must stay in place until the reader
    // is done.
    if (Ar().read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        SetError(error, "not a Debian package");
        return std::nullopt;
    }
    return ReadFromArchive(a.get(), error);
}

std::optional<TVersionBlock> DebVersionBlock(const std::map<std::string, std::string>& fields)
{
    // Each field is optional: a missing one leaves its part of the block unset, and the function
    // still returns a block.
    TVersionBlock block;
    if (const std::string* field = Field(fields, "Version")) {
        std::string version = *field;
        if (const auto colon = version.find(':'); colon != std::string::npos)
            version.erase(0, colon + 1);
        const auto dash = version.rfind('-');
        if (dash != std::string::npos) {
            const std::string revision = version.substr(dash + 1);
            // Version and revision are set together or not at all. The revision must be digits
            // only, at most nine of them, so its value fits a signed 32-bit integer.
            if (const auto parts = ParseVersionParts(version.substr(0, dash));
                parts && !revision.empty() && revision.find_first_not_of("0123456789") == std::string::npos &&
                revision.size() <= 9) {
                block.ProductVersion = block.FileVersion = parts;
                block.Strings["ProductRevision"] = revision;
            }
        }
    }
    if (const std::string* field = Field(fields, kDebInternalNameField))
        block.Strings["InternalName"] = *field;
    if (const std::string* field = Field(fields, "Package"))
        block.Strings["Package"] = *field;
    return block;
}

bool IsDebPackagePath(std::string_view path)
{
    // Without this test the subtraction below would wrap around for shorter paths.
    if (path.size() < 4)
        return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".deb";
}
