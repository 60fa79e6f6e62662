#pragma once
// Firmware packages: zip archives "*.fwz" holding the firmware files of one model and their
// description "fwz.xml". TModuleModels::ScanFirmwarePackages and ReadFirmwarePackage
// (declared with the catalogue in ModuleModels.h) are built on these.
#include <cstdint>
#include <string>
#include <vector>

// The password of encrypted package entries.
inline constexpr char kFirmwarePackagePassword[] = "RZ4M";
// A description larger than this is refused rather than read into memory.
inline constexpr size_t kMaxFirmwareDescriptionSize = 1u << 20;
// Bounds of what a firmware package can hold; the scan runs before the window shows, so a crafted
// package or a flooded folder must not stall it. A module's firmware is a few hundred kilobytes:
// a file declared larger than this is refused unread.
inline constexpr uint64_t kMaxFirmwareFileSize = 16u << 20;
inline constexpr uint64_t kMaxFirmwarePackageEntries = 4096;
inline constexpr size_t kMaxFirmwarePackages = 256;

// The "*.fwz" files of a folder (extension without regard to case; hidden files left out), as
// full paths in sorted order; empty when the folder cannot be read.
std::vector<std::string> ListFirmwarePackages(const std::string& folder);

// "%02hu%02hu%2hu" of a version text made of exactly six digits: major << 16 | minor << 8 | build;
// 0 for any other text.
uint32_t ParseFirmwareVersionText(const char* text);

// What became of copying one entry of a package into a file; the values other than Done are the
// firmware dialog's error indexes.
enum class TEntryCopy : int {
    Done = -1,
    ArchiveNotOpened = 4,  // the package is no zip that can be opened
    EntryNotFound = 5,     // no entry of that name, compared without regard to case
    EntryNotOpened = 6,    // the entry cannot be opened (unknown method, another password)
    EntryNotRead = 7,      // a read failed, or the data's CRC or length differ from the header
    FileNotWritten = 8,    // the target file cannot be created or written
};

// Reads the entry of the package whole into memory as the description is read (an encrypted entry
// deciphered and inflated, the CRC checked); throws std::runtime_error with the description's
// messages on failure or when the entry is larger than the limit.
std::string ReadPackageEntry(const std::string& package, const std::string& entry,
                             size_t limit = kMaxFirmwareDescriptionSize);

// Copies the entry of the package into the file (replaced when present) in 4096-byte pieces;
// an encrypted entry is deciphered with the package password and inflated as a stream. The entry's
// CRC and length are checked; on any failure the file is removed. Written gets the bytes copied;
// Produced the bytes the entry gave before it ended or was refused. An entry declared larger than
// kMaxFirmwareFileSize is not opened, and one that inflates past its declared size is refused as
// soon as it does.
TEntryCopy ExtractPackageEntry(const std::string& package, const std::string& entry, const std::string& file,
                               uint64_t* written = nullptr, uint64_t* produced = nullptr);
