#pragma once
// The installation as read from the field: the Interface first, then its modules in the order of
// their identification codes, with multi-channel devices and pairs recognised. The module-list page
// owns a structure; the validation, addressing, versions and clock jobs update it.
#include <cstdint>
#include <string>
#include <vector>

class TModuleModel;

// One firmware of a device. Versions are 24 bits: major << 16 | minor << 8 | build.
struct TFieldFirmware {
    uint8_t Kind = 0;
    uint32_t VersionA = 0;
    uint32_t ApplicationVersion = 0;
    uint32_t BootLoaderVersion = 0;
    uint32_t Flags = 0;  // set by the page's firmware check (kFirmware* below)
};

constexpr uint32_t kFirmwarePresent = 0x01;
constexpr uint32_t kFirmwareUpToDate = 0x02;
constexpr uint32_t kFirmwareObsolete = 0x04;
constexpr uint32_t kFirmwareIncompatible = 0x08;
constexpr uint32_t kFirmwareFileKnown = 0x10;
constexpr uint32_t kFirmwareUpgradable = 0x20;
constexpr uint32_t kFirmwareUsbOnly = 0x40;
constexpr uint32_t kFirmwareAssistance = 0x80;

// Below 5 a warning, from 5 on an error. Named by the text keys the module-list page shows.
enum TFieldStatus : int32_t {
    fsOk = 0,
    InvalidRtc = 1,
    DesyncRtc = 2,
    NotConfigured = 3,
    ObsoleteFw = 4,
    InvalidAddress = 5,
    InvalidModel = 6,
    DuplicatedFunction = 7,
    DuplicatedAddress = 8,
    InvalidFw = 9,
    IncompatibleFw = 10,
    UnmatchInMemory = 11,
    UnmatchInField = 12,
    RotarySet = 13,
    SameAddressAsIntf = 14,
};
constexpr int32_t kFirstErrorStatus = 5;

constexpr uint32_t kMaxFieldFirmware = 3;

// A group address that names no group: 254, or 0 (the broadcast address), which a module waiting for
// software addressing may report as well. Such a module is given an address, never imported at it.
constexpr bool IsNoAddress(uint8_t address)
{
    return address == 0 || address == 254;
}

// One detected device.
struct TFieldModule {
    uint8_t Configuration = 0;
    uint8_t Rotary = 0;        // 0: the switch is at 0, the address is given by software
    uint8_t GroupAddress = 0;  // entry 0: the Interface's Modbus address
    uint32_t ObjectCode = 0;
    uint64_t IdCode = 0;
    uint8_t DesiredConfiguration = 0;
    uint8_t DesiredGroupAddress = 0;
    uint32_t DesiredObjectCode = 0;
    std::string ModelText;  // at most 15 characters
    TModuleModel* Model = nullptr;
    TModuleModel* DesiredModel = nullptr;
    int32_t Channel = 0;  // 1, 2, 3 for the channels of one multi-channel device
    int32_t PairedNext = -1;
    int32_t PairedPrevious = -1;
    uint32_t FirmwareCount = 0;
    TFieldFirmware Firmware[kMaxFieldFirmware];
    bool Unconfigured = false;
    TFieldStatus Status = fsOk;
    bool Selected = true;
    int32_t RowIndex = 0;
};

struct TFieldStructure {
    std::vector<TFieldModule> Entries;  // entry 0 is the Interface
    int32_t ClockOffset = -1;           // minutes, -1 when not read
    uint32_t ValidCount = 0;
    uint32_t GroupCount = 0;

    uint32_t Count() const { return static_cast<uint32_t>(Entries.size()); }
    // Count 0, no entries, clock offset -1, counts 0.
    void Reset();
};

// Fills the firmware records of an entry from version values, three per firmware; at most three.
void FillFirmware(TFieldModule& entry, const uint32_t* values, uint32_t count);

// The model text of a record's text field: its last two characters, "-", then the earlier ones
// without zero bytes ("ABCD\0\0SL" gives "SL-ABCD"). Empty for a field of no or more than 7 words.
std::string ModelTextOf(const uint8_t* field, uint32_t words);

// Parses a configuration table into structure (reset first) with its entries sorted, unpaired
// halves dropped and channels and pairs marked. False, with the structure untouched and error
// naming the fault, when the table is empty or a record runs past its end.
bool ParseConfigurationTable(const uint8_t* data, uint32_t length, TFieldStructure& structure, std::string* error);
