/*
 * Turns the configuration table read from the Interface into a list of devices with their
 * relations marked. ReadFieldStructure fetches the bytes in a service session and hands them to
 * ParseConfigurationTable, which decodes the records into a local list, then sorts it, drops stray
 * paired halves, numbers channels and links pairs. That order matters: channels and pairs are
 * found by position and consecutive id codes, and pairs are stored as indices. The caller's
 * structure is replaced only once the whole table has been accepted.
 */
#include "FieldStructure.h"

#include "CommLog.h"
#include "FieldJob.h"
#include "ModuleModels.h"
#include "ModuleSets.h"

#include <algorithm>
#include <string>
#include <vector>

void TFieldStructure::Reset()
{
    Entries.clear();
    ClockOffset = -1;
    ValidCount = 0;
    GroupCount = 0;
}

void FillFirmware(TFieldModule& entry, const uint32_t* values, uint32_t count)
{
    // Values left over after the last full group of three are ignored: 7 values give 2 firmwares,
    // and 12 give 3 because of the limit.
    entry.FirmwareCount = std::min(count / 3, kMaxFieldFirmware);
    for (uint32_t f = 0; f < entry.FirmwareCount; ++f) {
        TFieldFirmware& firmware = entry.Firmware[f];
        const uint32_t* v = values + 3 * f;
        // The first value carries two things: the kind in its top byte and a 24-bit version below.
        // 0x01020304 gives kind 1 and version 2.3.4.
        firmware.Kind = static_cast<uint8_t>(v[0] >> 24);
        firmware.VersionA = v[0] & 0xFFFFFF;
        firmware.ApplicationVersion = v[1] & 0xFFFFFF;
        firmware.BootLoaderVersion = v[2] & 0xFFFFFF;
    }
}

std::string ModelTextOf(const uint8_t* field, uint32_t words)
{
    // Seven words make 14 characters, 15 with the dash, which is the most that ModelText is meant
    // to hold.
    if (words < 1 || words > 7)
        return {};
    const uint32_t size = 2 * words;
    // The field ends with the two-letter family ("ABCD\0\0SL" is SL-ABCD); the text ends at a zero.
    std::string text;
    text += static_cast<char>(field[size - 2]);
    text += static_cast<char>(field[size - 1]);
    text += '-';
    // i + 2 < size stops before the family letters already taken; a field of one word therefore
    // gives just the family and the dash.
    for (uint32_t i = 0; i + 2 < size; ++i)
        if (field[i] != 0)
            text += static_cast<char>(field[i]);
    // The loop has skipped its zeros, so only a zero among the two family characters can shorten
    // the text here.
    return text.substr(0, text.find('\0'));
}

namespace {

// Reads `words` big-endian words into a value that keeps the last 32 or 64 bits.
template <typename T>
T Words(const uint8_t* bytes, uint32_t words)
{
    T value = 0;
    // Earlier words are shifted out at the top: the words 1, 2, 3 read into 32 bits give
    // 0x00020003. No words give 0.
    for (uint32_t w = 0; w < words; ++w)
        value = static_cast<T>(value << 16) | static_cast<T>(bytes[2 * w] << 8 | bytes[2 * w + 1]);
    return value;
}

bool IsPaired(const TFieldModule& entry)
{
    // An entry whose object code matched no model is neither paired nor pairing.
    return entry.Model && entry.Model->IsPairedModule(0);
}

bool IsPairing(const TFieldModule& entry)
{
    return entry.Model && entry.Model->IsPairingModule(0);
}

}  // namespace

bool ParseConfigurationTable(const uint8_t* data, uint32_t length, TFieldStructure& structure, std::string* error)
{
    auto fail = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    // Records are collected here and not in structure, so an error in a late record leaves the
    // caller's data as it was.
    std::vector<TFieldModule> entries;
    uint32_t pos = 0;
    while (pos < length) {
        const uint32_t start = pos;
        // Subtracting keeps this free of overflow; pos never passes length, because each advance
        // was checked first.
        auto need = [&](uint32_t bytes) { return length - pos >= bytes; };
        const std::string where = "record " + std::to_string(entries.size()) + " at byte " + std::to_string(start);
        if (!need(4))
            return fail(where + ": runs past the end of the table");
        TFieldModule entry;
        entry.Configuration = data[pos];
        entry.Rotary = data[pos + 1];
        entry.GroupAddress = data[pos + 2];
        const uint32_t n = data[pos + 3];
        pos += 4;
        // The extra byte is the word count of the next field, read right after this one. The id
        // code is the last field, so its check has no such byte.
        if (!need(2 * n + 1))
            return fail(where + ": object code of " + std::to_string(n) + " words runs past the end of the table");
        entry.ObjectCode = Words<uint32_t>(data + pos, n);
        pos += 2 * n;
        const uint32_t m = data[pos++];
        if (!need(2 * m + 1))
            return fail(where + ": model text of " + std::to_string(m) + " words runs past the end of the table");
        entry.ModelText = ModelTextOf(data + pos, m);
        pos += 2 * m;
        const uint32_t k = data[pos++];
        if (!need(2 * k))
            return fail(where + ": id code of " + std::to_string(k) + " words runs past the end of the table");
        entry.IdCode = Words<uint64_t>(data + pos, k);
        pos += 2 * k;

        // The desired values start equal to those read, so an entry nobody edits asks for no
        // change.
        entry.DesiredConfiguration = entry.Configuration;
        entry.DesiredGroupAddress = entry.GroupAddress;
        entry.DesiredObjectCode = entry.ObjectCode;
        entry.Model = ModuleModels.FindByObjectCode(static_cast<int32_t>(entry.ObjectCode));
        entry.DesiredModel = entry.Model;
        // The position in the table as read, set before the sort below moves the entries.
        entry.RowIndex = static_cast<int32_t>(entries.size());
        entries.push_back(std::move(entry));
    }
    // An empty table is a read that found nothing, not a broken one: the caller says so (0000-0000).
    if (entries.empty()) {
        structure.Reset();
        return true;
    }

    // The Interface stays first; the modules go by the low half of their id codes.
    std::stable_sort(entries.begin() + 1, entries.end(), [](const TFieldModule& a, const TFieldModule& b) {
        return static_cast<uint32_t>(a.IdCode) < static_cast<uint32_t>(b.IdCode);
    });

    // A paired half counts only right after a pairing module.
    for (size_t i = 1; i < entries.size();) {
        if (IsPaired(entries[i]) && !(i != 1 && IsPairing(entries[i - 1])))
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    // Channels x + 1, x + 2 of a multi-channel device whose first channel has id x. The scan moves on
    // past the channels found only, so the entries after a short group are examined too, and so are
    // those that the sort put between channels (equal low halves of two id codes).
    for (size_t i = 1; i < entries.size();) {
        const int channels = entries[i].Model ? entries[i].Model->ChannelCount() : 1;
        // With three channels and a first id of 0x10, ids 0x11 and 0x12 become channels 2 and 3.
        // The object code must match too, and an entry that already has a channel is not taken
        // again. The first entry gets channel 1 only once another channel is found.
        for (int j = 1; j < channels; ++j) {
            const uint64_t id = entries[i].IdCode + static_cast<uint64_t>(j);
            for (size_t k = i + 1; k < entries.size(); ++k) {
                if (entries[k].ObjectCode == entries[i].ObjectCode && entries[k].IdCode == id &&
                    entries[k].Channel == 0) {
                    entries[k].Channel = j + 1;
                    entries[i].Channel = 1;
                    break;
                }
            }
        }
        // Steps at least once, then over entries already numbered, so that a second or third
        // channel is not taken for the first of another device.
        do
            ++i;
        while (i < entries.size() && entries[i].Channel != 0);
    }

    // Runs last because the links are indices into Entries: sorting or erasing afterwards would
    // make them point at other entries. The two halves must be neighbours with consecutive id
    // codes, and both are stepped over together.
    for (size_t i = 1; i < entries.size();) {
        if (IsPairing(entries[i]) && i + 1 < entries.size() && entries[i + 1].IdCode == entries[i].IdCode + 1) {
            entries[i].PairedNext = static_cast<int32_t>(i + 1);
            entries[i + 1].PairedPrevious = static_cast<int32_t>(i);
            i += 2;
        } else {
            ++i;
        }
    }

    // Also clears the clock offset and the counts, which belonged to the previous structure.
    structure.Reset();
    structure.Entries = std::move(entries);
    return true;
}

// Returns 0 or the failing step with its code. A table that can't be parsed is reported as step 3,
// the step that read it. An empty table counts as success and leaves structure without entries.
uint32_t TModuleSets::ReadFieldStructure(TFieldStructure& structure, const std::string& port)
{
    return RunThreadedJob(*this, "GET FIELD STRUCTURE", port, [&structure](TModbusClient& client) {
        TJobSteps job(client);
        std::vector<uint8_t> table(kMbTableCapacity);
        uint32_t length = 0;
        job.Step(
            1, [&] { return client.ServiceSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
            job.Step(
                2, [&] { return client.DiagnosticSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
            job.Step(3, [&] { return client.ReadConfiguration(kServiceAddress, table.data(), length); });
        // Runs whatever the steps gave, before the result is looked at, so that a failed read
        // still leaves the service session.
        TJobSteps::Leave([&] { return client.ServiceSession(kServiceAddress, false); });
        if (job.Result != 0)
            return job.Result;
        std::string error;
        if (!ParseConfigurationTable(table.data(), length, structure, &error)) {
            CommLog("- Configuration table refused: %s", error.c_str());
            return FieldResult(3, kMbBadTable);
        }
        return uint32_t{0};
    });
}
