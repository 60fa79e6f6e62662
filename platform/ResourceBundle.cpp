/*
 * Reads named entries out of a zip archive through minizip and turns one of them into a table of
 * numbered strings. Data passes through layers: ReadEntry unpacks and checks the bytes, ReadText
 * cuts and validates them as UTF-8, and ReadStrings hands the text to ParseStringTable, which
 * needs no archive. Open must succeed before a read. An absent entry is an ordinary result, while
 * a damaged one throws.
 */
#include "ResourceBundle.h"

#include <glib.h>
#include <unzip.h>

#include <charconv>

struct ResourceBundle::Impl {
    unzFile zip = nullptr;
    std::string path;
};

ResourceBundle::ResourceBundle() : impl_(std::make_unique<Impl>()) {}

// Defined here because the unique_ptr can delete Impl only where that type is complete.
ResourceBundle::~ResourceBundle()
{
    Close();
}

void ResourceBundle::Open(const std::string& path)
{
    // Closing first means a failed Open leaves the bundle closed, not on the former archive.
    Close();
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        throw ResourceBundleError("cannot open the resource bundle " + path);
    impl_->zip = zip;
    impl_->path = path;
}

bool ResourceBundle::IsOpen() const
{
    return impl_->zip != nullptr;
}

void ResourceBundle::Close()
{
    if (impl_->zip) {
        unzClose(impl_->zip);
        impl_->zip = nullptr;
    }
}

// Though const, this moves the handle's current entry, so calls on one bundle must not overlap.
std::optional<std::string> ResourceBundle::ReadEntry(std::string_view name) const
{
    if (!impl_->zip)
        throw ResourceBundleError("the resource bundle is not open");
    const std::string entry(name);
    // Case-sensitive, as the entries are written by our own build.
    const int located = unzLocateFile(impl_->zip, entry.c_str(), 1);
    if (located == UNZ_END_OF_LIST_OF_FILE)
        return std::nullopt;
    const std::string where = impl_->path + ": " + entry;
    if (located != UNZ_OK)
        throw ResourceBundleError("damaged resource bundle entry " + where);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(impl_->zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw ResourceBundleError("damaged resource bundle entry " + where);
    if (info.flag & 1)
        throw ResourceBundleError("encrypted resource bundle entry " + where);
    if (info.uncompressed_size > kMaxEntrySize)
        throw ResourceBundleError("oversized resource bundle entry " + where);
    if (unzOpenCurrentFile(impl_->zip) != UNZ_OK)
        throw ResourceBundleError("cannot open resource bundle entry " + where);
    std::string data;
    data.reserve(static_cast<size_t>(info.uncompressed_size));
    char block[16384];
    int got = 0;
    while ((got = unzReadCurrentFile(impl_->zip, block, sizeof block)) > 0) {
        data.append(block, static_cast<size_t>(got));
        // The size in the header may be false, so the limit is applied again to the bytes
        // unpacked; stopping here leaves a size mismatch that throws below.
        if (data.size() > kMaxEntrySize)
            break;
    }
    // Closing checks the CRC once the whole entry was read.
    const int closed = unzCloseCurrentFile(impl_->zip);
    if (got < 0 || closed != UNZ_OK || data.size() != info.uncompressed_size)
        throw ResourceBundleError("damaged resource bundle entry " + where);
    return data;
}

std::optional<std::string> ResourceBundle::ReadText(std::string_view name) const
{
    auto data = ReadEntry(name);
    if (!data)
        return std::nullopt;
    // Cut before validating: g_utf8_validate with a given length rejects zero bytes.
    const size_t zero = data->find('\0');
    if (zero != std::string::npos)
        data->resize(zero);
    if (!g_utf8_validate(data->data(), static_cast<gssize>(data->size()), nullptr))
        throw ResourceBundleError("resource bundle entry " + std::string(name) + " is not UTF-8 text");
    // A byte-order mark from an editor is not part of the text.
    if (data->starts_with("\xEF\xBB\xBF"))
        data->erase(0, 3);
    return data;
}

std::map<int, std::string> ResourceBundle::ReadStrings() const
{
    auto text = ReadText(kStringTableEntry);
    return text ? ParseStringTable(*text) : std::map<int, std::string>{};
}

std::map<int, std::string> ParseStringTable(std::string_view text)
{
    std::map<int, std::string> table;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        int id = 0;
        // The number must fill everything before the first "=": "12=a=b" gives 12 and "a=b", while
        // "12 =a" and a number too large for int are skipped.
        const auto [end, ec] = std::from_chars(line.data(), line.data() + eq, id);
        if (ec != std::errc() || end != line.data() + eq)
            continue;
        // A repeated number keeps its last text.
        table.insert_or_assign(id, std::string(line.substr(eq + 1)));
    }
    return table;
}
