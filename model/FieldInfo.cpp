// The Interface's identity and clock, the firmware versions of the field, and the group names
// kept by the group-name holder.
#include "FieldInfo.h"
#include "Clock.h"
#include "CommLog.h"
#include "CommThread.h"
#include "Config.h"
#include "FieldJob.h"
#include "FieldStructure.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "NameText.h"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr uint16_t kClockRegister = 0x0090;
constexpr uint32_t kGroupNameUnits = 17;  // 16 characters and the terminator
// Counted in characters, not UTF-16 units: a character above U+FFFF counts once but takes two
// units.
constexpr size_t kGroupNameCharacters = 16;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is made to begin in March, so that the leap day falls at its end and does not shift
    // the months before it.
    y -= m <= 2;
    // Eras are blocks of 400 years; the 399 makes the division round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, 0 for 1 March. The -3 is added in unsigned arithmetic, where
    // the wrap-around still gives the right month index.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2000-03-01 the era is 5 and doe is 0, so the result is 730485 - 719468 = 11017.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Milliseconds on the local wall clock with no time zone applied, so only the difference of two
// such values has a meaning. The 64-bit day count keeps the whole product in 64 bits.
int64_t LocalMs(const TLocalTime& t)
{
    return ((DaysFromCivil(t.Year, t.Month, t.Day) * 24 + t.Hour) * 60 + t.Minute) * 60000 +
           static_cast<int64_t>(t.Second) * 1000 + t.Millisecond;
}

bool IsLeap(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; DecodeClockRegisters checks that before it
// calls.
unsigned DaysInMonth(unsigned year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The holder's service session: the Interface's (holder 0) or the holding module's.
uint16_t HolderServiceSession(TModbusClient& client, uint8_t holder, int32_t objectCode, bool enter)
{
    if (holder == 0)
        return client.ServiceSession(kServiceAddress, enter);
    return client.ModuleServiceSession(kServiceAddress, holder, static_cast<uint16_t>(objectCode), enter);
}

// Only enters. The jobs have no counterpart for leaving it: LeaveHolder leaves the service session
// alone.
uint16_t HolderConfigurationSession(TModbusClient& client, uint8_t holder, int32_t objectCode)
{
    if (holder == 0)
        return client.ConfigurationSession(kServiceAddress, true);
    return client.ModuleConfigurationSession(kServiceAddress, holder, static_cast<uint16_t>(objectCode), true);
}

// Steps 1 and 2 of the group-name jobs: the holder's service and configuration sessions.
bool EnterHolderSessions(TJobSteps& job, uint8_t holder, int32_t objectCode)
{
    // The code for a session already entered depends on who holds the names: 0x0310 from the
    // Interface, 0x0510 for a module. It counts as success in both steps.
    const uint16_t alreadyOpen = holder == 0 ? kMbInterfaceSessionOpen : kMbModuleSessionOpen;
    TModbusClient& client = job.Client;
    return job.Step(
               1, [&] { return HolderServiceSession(client, holder, objectCode, true); }, alreadyOpen) &&
           job.Step(
               2, [&] { return HolderConfigurationSession(client, holder, objectCode); }, alreadyOpen);
}

// The group-name jobs call this even when entering failed, and it does not change the job's
// result.
void LeaveHolder(TModbusClient& client, uint8_t holder, int32_t objectCode)
{
    TJobSteps::Leave([&] { return HolderServiceSession(client, holder, objectCode, false); });
}

}  // namespace

bool DecodeClockRegisters(const uint16_t registers[3], TLocalTime& time)
{
    // Fields that the registers do not carry, such as the milliseconds, keep their defaults.
    time = TLocalTime{};
    time.Year = static_cast<uint16_t>(2000 + (registers[0] >> 8));
    time.Month = registers[0] & 0xFF;
    time.Day = registers[1] >> 8;
    time.Hour = registers[1] & 0xFF;
    time.Minute = registers[2] >> 8;
    time.Second = registers[2] & 0xFF;
    // The month is tested before DaysInMonth uses it. Registers 0x1802, 0x1D0E, 0x1E00 give
    // 2024-02-29 14:30:00, which passes; with 0x1702 the year is 2023 and day 29 fails. The time
    // stays filled in even when the answer is false.
    return time.Month >= 1 && time.Month <= 12 && time.Day >= 1 && time.Day <= DaysInMonth(time.Year, time.Month) &&
           time.Hour < 24 && time.Minute < 60 && time.Second < 60;
}

void EncodeClockRegisters(const TLocalTime& time, uint16_t registers[3])
{
    // The year has one byte, so only 2000 to 2255 survive the round trip: 1999 is stored as 0xFF
    // and reads back as 2255.
    registers[0] = static_cast<uint16_t>(((time.Year - 2000) & 0xFF) << 8 | (time.Month & 0xFF));
    registers[1] = static_cast<uint16_t>((time.Day & 0xFF) << 8 | (time.Hour & 0xFF));
    registers[2] = static_cast<uint16_t>((time.Minute & 0xFF) << 8 | (time.Second & 0xFF));
}

int32_t ClockOffsetMinutes(const TLocalTime& interfaceTime, const TLocalTime& now)
{
    // A difference of 59999 ms gives 0 and one of 90000 ms gives 1, whichever clock is ahead.
    return static_cast<int32_t>(std::llabs(LocalMs(interfaceTime) - LocalMs(now)) / 60000);
}

std::u16string GroupNameToWire(const std::string& name)
{
    std::u16string units;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kGroupNameCharacters; ++characters) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The top bits of the first byte tell the length of the UTF-8 sequence. A byte that cannot
        // start one is taken alone and becomes U+FFFD.
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 1;
        // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. For C3 A9 that leaves 3, and the loop below makes it 3 << 6 | 0x29 = 0xE9.
        char32_t c = length == 1 ? (lead < 0x80 ? lead : 0xFFFD) : static_cast<char32_t>(lead & (0x7F >> length));
        size_t used = 1;
        for (; used < length; ++used) {
            // Past the end of the name a 0 is used, which is no continuation byte, so a cut-off
            // sequence ends as U+FFFD without reading further.
            const auto next = i + used < name.size() ? static_cast<unsigned char>(name[i + used]) : 0;
            if ((next & 0xC0) != 0x80) {
                c = 0xFFFD;  // the byte that broke the sequence starts the next character
                break;
            }
            c = c << 6 | (next & 0x3F);
        }
        // Only the bytes consumed are skipped, at least one, so the loop always moves on.
        i += used;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;  // no UTF-16 unit can carry it
        if (c >= 0x10000) {
            // Splits the character into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten
            // bits give 0xD83D and lower ten 0xDE00.
            c -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (c >> 10));
            units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    return units;
}

std::string GroupNameFromWire(const char16_t* units)
{
    std::string text;
    size_t characters = 0;
    // The terminator is required: dropped characters do not count toward the 16, so the count
    // alone does not bound the reading.
    for (size_t i = 0; units[i] != 0 && characters < kGroupNameCharacters; ++i) {
        char32_t c = units[i];
        // Looking one unit ahead stays within the text, because the current unit is not the
        // terminator. At worst the next one is, and it fails the range test.
        if (c >= 0xD800 && c <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a surrogate pair has no valid UTF-8 form, so it is replaced.
            c = 0xFFFD;
        }
        // Dropped as the name box drops them: the project's file would refuse the name.
        if (IsNameBreakingCharacter(c))
            continue;
        ++characters;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

uint32_t TModuleSets::ReadInterfaceInfo(TFieldStructure& structure, const std::string& port)
{
    return RunThreadedJob(*this, "GET INTERFACE INFO", port, [&structure](TModbusClient& client) {
        TJobSteps job(client);
        uint16_t objectCode = 0;
        uint32_t values[3] = {};
        uint32_t count = 0;
        // The && chain stops at the first failed step; its value is not needed, since job.Result
        // holds the outcome.
        job.Step(
            1, [&] { return client.ServiceSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
            job.Step(
                2, [&] { return client.DiagnosticSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
            job.Step(3, [&] { return client.ReadInterfaceObjectCode(kServiceAddress, objectCode); }) &&
            job.Step(4, [&] {
                // Set again on each try, because the call before may have changed it.
                count = 3;
                return client.ReadInterfaceVersions(kServiceAddress, values, count);
            });
        // Runs before the result is examined, so the session is left after a failure too.
        TJobSteps::Leave([&] { return client.ServiceSession(kServiceAddress, false); });
        if (job.Result != 0)
            return job.Result;
        TFieldModule entry{};
        entry.GroupAddress = kServiceAddress;
        entry.ObjectCode = objectCode;
        entry.Model = ModuleModels.FindByObjectCode(objectCode);
        // One firmware record whatever the answer held: values not sent stay 0, which the page's
        // recovery check reads as a firmware without application.
        FillFirmware(entry, values, 3);
        entry.FirmwareCount = 1;
        entry.RowIndex = 0;
        // Replaces the whole list, so only the Interface remains in the structure. A failed job
        // returns earlier and leaves the list as it was.
        structure.Entries.assign(1, entry);
        return uint32_t{0};
    });
}

uint32_t TModuleSets::ReadInterfaceRtc(TFieldStructure& structure, const std::string& port)
{
    return RunThreadedJob(*this, "GET INTERFACE RTC", port, [&structure](TModbusClient& client) {
        TJobSteps job(client);
        uint16_t registers[3] = {};
        // Needs no session. Function 3 reads the three clock registers in one request, so date and
        // time come from the same answer.
        if (!job.Step(1, [&] { return client.ReadRegisters(kServiceAddress, 3, kClockRegister, 3, registers); })) {
            structure.ClockOffset = -1;
            return job.Result;
        }
        TLocalTime time;
        // Registers that form no valid time give -1 although the job succeeds. Real offsets are
        // absolute values, so -1 cannot be mistaken for one.
        structure.ClockOffset =
            DecodeClockRegisters(registers, time) ? ClockOffsetMinutes(time, DefaultClock().LocalNow()) : -1;
        return uint32_t{0};
    });
}

uint32_t TModuleSets::SetInterfaceRtc(const TLocalTime& time, const std::string& port)
{
    const uint32_t result = RunShortJob("SET INTERFACE RTC", port, [&time](TModbusClient& client) {
        uint16_t registers[3];
        EncodeClockRegisters(time, registers);
        // Written once, without the three tries of TJobSteps.
        const uint16_t code = client.WriteRegisters(kServiceAddress, 16, kClockRegister, 3, registers);
        return code == kMbOk ? uint32_t{0} : FieldResult(1, code);
    });
    // The step number is dropped and callers get the bare code: a job refused because the program
    // is ending returns 0x0109.
    return result & 0xFFFF;
}

uint32_t TModuleSets::ReadFieldVersions(TFieldStructure& structure, const std::string& port)
{
    return RunThreadedJob(*this, "GET FIELD VERSIONS", port, [this, &structure](TModbusClient& client) {
        auto& entries = structure.Entries;
        if (entries.empty())
            return uint32_t{0};
        // Until its versions are read, a device has one empty record: a device this job could not
        // read (refused, silent, or the port gone) then shows as one without valid firmware.
        for (size_t i = 0; i < entries.size(); ++i)
            if (i == 0 || entries[i].Selected) {
                // The Interface at index 0 is always reset and read; other entries only when
                // selected, so the rest keep the versions they had.
                entries[i].FirmwareCount = 1;
                entries[i].Firmware[0] = TFieldFirmware{};
            }
        TJobSteps job(client);
        uint32_t values[9] = {};
        uint32_t count = 0;
        if (job.Step(
                1, [&] { return client.ServiceSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
            job.Step(
                2, [&] { return client.DiagnosticSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
            job.Step(3, [&] {
                count = 9;
                return client.ReadInterfaceVersions(kServiceAddress, values, count);
            }))
            FillFirmware(entries[0], values, count);
        TJobSteps::Leave([&] { return client.ServiceSession(kServiceAddress, false); });
        // Saved here because the next successful step clears job.Result.
        const uint32_t interfaceResult = job.Result;
        // Only a lost port or a field without modules ends the job here; after another failure of
        // the Interface the modules are still read.
        if (job.PortLost() || entries.size() < 2)
            return interfaceResult;

        // The module sessions are entered once, with address 0 and object code 0, and not again
        // for each module in the loop below.
        if (job.Step(
                1, [&] { return client.ModuleServiceSession(kServiceAddress, 0, 0, true); }, kMbModuleSessionOpen) &&
            job.Step(
                2, [&] { return client.ModuleDiagnosticSession(kServiceAddress, 0, 0, true); }, kMbModuleSessionOpen)) {
            uint32_t total = 0, done = 0;
            for (size_t i = 1; i < entries.size(); ++i)
                total += entries[i].Selected ? 1 : 0;
            for (size_t i = 1; i < entries.size(); ++i) {
                TFieldModule& entry = entries[i];
                if (!entry.Selected)
                    continue;
                // A silent module costs its three tries: a field of them takes long.
                if (JobProgress)
                    JobProgress(++done, total, false);
                // A module that does not answer keeps its empty record and leaves the result
                // alone; only a port error is recorded and ends the loop.
                if (job.Quiet(3, [&] {
                        count = 9;
                        return client.ReadModuleVersions(kServiceAddress, entry.GroupAddress,
                                                         static_cast<uint16_t>(entry.ObjectCode), values, count);
                    }))
                    FillFirmware(entry, values, count);
                else if (job.PortLost())
                    break;
            }
        }
        TJobSteps::Leave([&] { return client.ModuleServiceSession(kServiceAddress, 0, 0, false); });
        // The Interface's failure stays the job's result even when the modules went well.
        return interfaceResult != 0 ? interfaceResult : job.Result;
    });
}

bool TModuleSets::FindGroupNameHolder()
{
    // 255 means that nobody keeps names; the group-name jobs test for it and return 0 without
    // sending anything.
    HolderAddress = 255;
    HolderObjectCode = 0;
    // The Interface goes before any module. It is found without locking; the search through the
    // modules takes the project lock, so the caller must not hold it already.
    if (InterfaceModel && (InterfaceModel->TypeFlags() & kTypeFlagGroupNames)) {
        HolderAddress = 0;
        return true;
    }
    std::shared_lock lock(Lock);
    for (const auto& set : Sets) {
        std::shared_lock setLock(set->Lock);
        for (const auto& module : set->Modules) {
            if (module->Model && (module->Model->TypeFlags() & kTypeFlagGroupNames)) {
                // The first module in project order whose model has the flag becomes the holder,
                // addressed by its set's address.
                HolderAddress = set->Address;
                HolderObjectCode = module->ObjectCode();
                return true;
            }
        }
    }
    return false;
}

// Uses the holder found by the last FindGroupNameHolder call and does not search for it.
uint32_t TModuleSets::ReadHolderGroupNames()
{
    if (HolderAddress == 255)
        return 0;
    return ReadGroupNames(Preferences.ComPort);
}

uint32_t TModuleSets::ReadGroupNames(const std::string& port)
{
    if (HolderAddress == 255)
        return 0;  // nobody keeps names
    return RunThreadedJob(*this, "GET FIELD GROUP NAMES", port, [this](TModbusClient& client) {
        // Copied once, so that the sessions left at the end are those of the holder they were
        // entered on.
        const uint8_t holder = HolderAddress;
        const int32_t objectCode = HolderObjectCode;
        TJobSteps job(client);
        if (EnterHolderSessions(job, holder, objectCode)) {
            for (const auto& set : Sets) {
                // Cleared for each set, so that no name of an earlier set can remain in it.
                char16_t name[kGroupNameUnits] = {};
                const bool read = job.Quiet(3, [&] {
                    return holder == 0
                               ? client.ReadInterfaceGroupName(kServiceAddress, set->Address, name, kGroupNameUnits)
                               : client.ReadDisplayGroupName(kServiceAddress, holder, static_cast<uint16_t>(objectCode),
                                                             set->Address, name, kGroupNameUnits);
                });
                // A name of nothing but dropped characters is no name: the set keeps its own.
                if (std::string text = read ? GroupNameFromWire(name) : std::string(); !text.empty())
                    set->Name = std::move(text);
                // A name that could not be read is passed over and the next set is tried; only a
                // lost port ends the loop.
                if (job.PortLost())
                    break;
            }
        }
        LeaveHolder(client, holder, objectCode);
        return job.Result;
    });
}

// Writes the name of one set, or of all sets when given null. It works on the client of the thread
// already running, since RunThreadedJob refuses a second job while CommThread is set.
uint32_t TModuleSets::WriteGroupNames(TModuleSet* set)
{
    if (HolderAddress == 255)
        return 0;
    if (!CommThread)
        return FieldResult(1, kMbNotOpen);  // no thread, no client to write with
    TModbusClient& client = CommThread->Client();
    const uint8_t holder = HolderAddress;
    const int32_t objectCode = HolderObjectCode;
    TJobSteps job(client);
    if (EnterHolderSessions(job, holder, objectCode)) {
        for (const auto& each : Sets) {
            if (set && each.get() != set)
                continue;
            const std::u16string name = GroupNameToWire(each->Name);
            const bool written = job.Step(3, [&] {
                return holder == 0
                           ? client.WriteInterfaceGroupName(kServiceAddress, each->Address, name)
                           : client.WriteDisplayGroupName(kServiceAddress, holder, static_cast<uint16_t>(objectCode),
                                                          each->Address, name);
            });
            // The loop must end here: a later name written successfully would clear job.Result and
            // hide this failure.
            if (!written)
                break;
        }
    }
    LeaveHolder(client, holder, objectCode);
    return job.Result;
}
