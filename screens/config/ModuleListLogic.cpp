/*
 * Decides what the module-list page shows and does, without touching a widget. The functions work
 * on a TFieldStructure whose entry 0 is the Interface and whose modules start at index 1, which is
 * why the loops over modules begin at 1 and why a single entry means that no module was found.
 * ComputeFirmwareFlags has to run before FirmwareCellOf and FirmwareRequests, since both read the
 * flags it stores. WriteConfigurations leads the dip-switch write: it notes the old state, runs
 * the caller's write and read-back, then reconciles or restores the entries. Texts come from one
 * section of the translations, and the status texts are cached per language.
 */
#include "ModuleListLogic.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AppUpdaterThread.h"
#include "FieldJob.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "ModuleModels.h"
#include "PageHelpers.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"

namespace {

constexpr const char* kSection = "USB import";

// Bound to the section once, so that a call gives just the key and the English text. The texts
// with placeholders go through UiFormat instead, which takes the section as an argument.
constexpr TSectionText Text{kSection};

// One status before translation. A null key leaves that text empty in the filled table, as for
// status 0.
struct TStatusKeys {
    const char* TextKey;
    const char* Text;
    const char* HintKey;
    const char* Hint;
};
// The position in this array is the status code: StatusTable copies row i to entry i, and
// StatusIcon counts rows 1 to 4 as warnings and the later ones as errors. A row inserted or moved
// here shifts the meaning of the codes, so the enumeration and StatusIcon must change with it.
constexpr TStatusKeys kStatusKeys[kStatusCount] = {
    {nullptr, "", nullptr, ""},
    {"InvalidRtc", "Invalid RTC", "InvalidRtcHint", "Internal clock is invalid."},
    {"DesyncRtc", "Desynchronized RTC", "DesyncRtcHint", "Internal clock is not synchronized with PC."},
    {"NotConfigured", "Configurable function", "NotConfiguredHint", "Configurable Universal module."},
    {"ObsoleteFw", "Firmware is obsolete", "ObsoleteFwHint", "Firmware of the module is obsolete, please upgrade it."},
    {"InvalidAddress", "Invalid address", "InvalidAddressHint",
     "Module has not address. Set rotary switch to a position different from \u201c0\u201d."},
    {"InvalidModel", "Invalid model", "InvalidModelHint", "Model not recognized."},
    {"DuplicatedFunction", "Duplicated function", "DuplicatedFunctionHint",
     "Modules have the same address. Change position of the rotary switch."},
    {"DuplicatedAddress", "Duplicated address", "DuplicatedAddressHint",
     "Modules have the same address. Change position of the rotary switch."},
    {"InvalidFw", "Firmware is invalid", "InvalidFwHint", "Firmware of the module is invalid. Please restore it."},
    {"IncompatibleFw", "Firmware has to be updated", "IncompatibleFwHint",
     "Firmware of the module is incompatible. Please upgrade it."},
    {"UnmatchInMemory", "Unmatched module", "UnmatchInMemoryHint",
     "Module has not correspondence with project modules."},
    {"UnmatchInField", "Unmatched module", "UnmatchInFieldHint",
     "Project module has not correspondence in field structure."},
    {"RotarySet", "Rotary switch is set", "RotarySetHint",
     "Module has static address. Set rotary switch to position \u201c0\u201d."},
    {"SameAddressAsIntf", "Same address as interface", "SameAddressAsIntfHint",
     "Module has the same address of interface. Change address."},
};

// Empty until the first StatusTable call, so no text is looked up before one is needed.
std::optional<std::array<TStatusEntry, kStatusCount>> gStatusTable;
// The texts the table was filled from: a language chosen later fills it again, so a table read
// after the switch is not left in the first language.
const void* gStatusTexts = nullptr;
// Compared as well as the pointer, because a newly loaded text object may sit at the address of
// the one it replaced.
std::string gStatusLanguage;

// Stands for a combination that has no object code; who asks for a code must test for it before
// using the result.
constexpr int32_t kNoCode = 0;
// Columns: no mode, then 0 to 15.
constexpr int32_t kUniversalCodes[3][17] = {
    {0x4201, 0x4201, 0x4201, 0x4201, 0x4203, 0x4202, 0x4204, 0x4208, 0x420C, kNoCode, kNoCode, kNoCode, 0x4206, 0x4205,
     kNoCode, 0x4209, 0x420D},
    {0x420A, 0x420A, 0x420A, 0x420A, 0x420E, 0x420E, 0x420A, 0x420A, 0x420A, 0x420A, 0x420A, 0x420A, 0x420A, 0x420B,
     0x420B, 0x420B, 0x420B},
    // No contactor module has 1 or 3 (hold relay without front handle): its dialog does not offer
    // them, and the page refuses them with a word rather than send what the module ignores.
    {0x420F, 0x420F, kNoCode, 0x420F, kNoCode, kNoCode, kNoCode, kNoCode, kNoCode, 0x420F, 0x420F, 0x420F, 0x420F,
     kNoCode, 0x420F, kNoCode, 0x420F},
};

}  // namespace

// Fills the table again when it is empty, the text object is another one or the language code
// changed, and otherwise returns the cached one. The reference points into gStatusTable: a refill
// changes the texts behind it and ResetStatusTable ends its life, so fetch it anew instead of
// keeping it.
const std::array<TStatusEntry, kStatusCount>& StatusTable()
{
    if (!gStatusTable || gStatusTexts != TextHandler.Texts.get() || gStatusLanguage != TextHandler.LanguageCode) {
        std::array<TStatusEntry, kStatusCount> table;
        for (int i = 0; i < kStatusCount; ++i) {
            const TStatusKeys& k = kStatusKeys[i];
            if (k.TextKey) table[size_t(i)].Text = Text(k.TextKey, k.Text);
            if (k.HintKey) table[size_t(i)].Hint = Text(k.HintKey, k.Hint);
        }
        gStatusTable = std::move(table);
        gStatusTexts = TextHandler.Texts.get();
        gStatusLanguage = TextHandler.LanguageCode;
    }
    return *gStatusTable;
}

void ResetStatusTable() { gStatusTable.reset(); }

// Relies on the order of kStatusKeys: 2 (clock not synchronized) gives a warning, 5 (invalid
// address) an error. Zero and negative values count as Ok.
TStatusIcon StatusIcon(int32_t status)
{
    if (status >= 1 && status <= 4) return TStatusIcon::Warning;
    return status > 4 ? TStatusIcon::Error : TStatusIcon::Ok;
}

// Rebuilds the flags of each firmware from zero and returns how many firmwares, not modules, can
// be upgraded: a module with two upgradable firmwares adds 2. Without a model there is nothing to
// compare with, so just the present flag can be set. The flags depend on the addresses and on
// forceUpgrade, so a change of either calls for another run.
int32_t ComputeFirmwareFlags(TFieldStructure& structure, bool forceUpgrade)
{
    int32_t upgradable = 0;
    for (size_t i = 0; i < structure.Entries.size(); ++i) {
        TFieldModule& entry = structure.Entries[i];
        const TModuleModel* model = entry.Model;
        const uint32_t typeFlags = model ? model->TypeFlags() : 0;
        // FirmwareCount comes with the entry and may exceed the array, hence the second bound.
        for (uint32_t f = 0; f < entry.FirmwareCount && f < kMaxFieldFirmware; ++f) {
            TFieldFirmware& fw = entry.Firmware[f];
            uint32_t flags = fw.ApplicationVersion != 0 ? kFirmwarePresent : 0;
            if (model) {
                // The answer has three outcomes: 1 for up to date, 0 for obsolete, and any other
                // value sets neither flag. In that last case no file counts as known, and the
                // firmware is not wanted even when the upgrade is forced.
                const int upToDate = model->IsUpToDate(fw.Kind, fw.ApplicationVersion);
                if (upToDate == 1) flags |= kFirmwareUpToDate | kFirmwareFileKnown;
                if (upToDate == 0) flags |= kFirmwareObsolete | kFirmwareFileKnown;
                if (!model->IsCompatible(fw.Kind, fw.ApplicationVersion)) flags |= kFirmwareIncompatible;
                // Forcing makes an up-to-date firmware wanted too, but never one without a known
                // file.
                const bool wanted = (flags & kFirmwareFileKnown) && ((flags & kFirmwareObsolete) || forceUpgrade);
                // The Interface reaches a module by its address: one without address cannot be upgraded.
                if (wanted && ((i == 0 && (typeFlags & kTypeFlagUsbUpgrade)) ||
                               (i > 0 && !IsNoAddress(entry.GroupAddress) && (typeFlags & kTypeFlagInterfaceUpgrade))))
                    flags |= kFirmwareUpgradable;
                // Independent of the flag above: a module whose type allows both ways can be
                // upgradable through the Interface and carry this flag as well.
                if (wanted && i > 0 && (typeFlags & kTypeFlagUsbUpgrade)) flags |= kFirmwareUsbOnly;
                if (typeFlags & kTypeFlagAssistedUpgrade) flags |= kFirmwareAssistance;
            }
            fw.Flags = flags;
            if (flags & kFirmwareUpgradable) ++upgradable;
        }
    }
    return upgradable;
}

// A deselected entry gets -1. A selected one with a channel its model has gets its own position,
// as the search starts at the entry itself: selected, deselected, selected gives 0, -1, 2. A
// selected entry with no model, no channel or a channel beyond the model's count keeps the
// RowIndex it had, so a caller must not expect a fresh value there.
void AssignRowIndexes(TFieldStructure& structure)
{
    auto& entries = structure.Entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        TFieldModule& entry = entries[i];
        if (!entry.Selected) {
            entry.RowIndex = -1;
            continue;
        }
        if (entry.Channel > 0 && entry.Model && entry.Model->ChannelCount() >= entry.Channel) {
            for (size_t j = i; j < entries.size(); ++j)
                if (entries[j].Selected) {
                    entry.RowIndex = static_cast<int32_t>(j);
                    break;
                }
        }
    }
}

// The order of the tests sets the priority: a mark or a missing firmware gives the Ko style even
// when something can be upgraded. An upgradable cell without either gets no style name, like an
// empty one.
std::string TFirmwareCell::Style() const
{
    if (Empty) return {};
    if (Mark != TFirmwareMark::None || Missing) return "LabelTableCellKoStyle";
    if (!Upgradable) return "LabelTableCellOkStyle";
    return {};
}

// Builds the cell from the flags ComputeFirmwareFlags left in the entry, with one hint line per
// firmware. An entry without firmware returns the cell as constructed, without a hint.
TFirmwareCell FirmwareCellOf(const TFieldModule& entry)
{
    TFirmwareCell cell;
    const uint32_t count = std::min(entry.FirmwareCount, kMaxFieldFirmware);
    if (count == 0) return cell;
    cell.Empty = false;
    cell.Hint = Text("FirmwareList1", "Module firmware");
    bool useUsb = false, assistance = false;
    for (uint32_t f = 0; f < count; ++f) {
        const TFieldFirmware& fw = entry.Firmware[f];
        if (!(fw.Flags & kFirmwarePresent)) cell.Missing = true;
        cell.Hint += "\n";
        cell.Hint += FormatText(UiFormat(kSection, "FirmwareList2", "\u2022 [<b>FW%d</b>] current version: <b>%s</b>"),
                                {int(f + 1), FormatFirmwareVersion(fw.ApplicationVersion)});
        cell.Hint += " ";
        // Tested before the assistance flag, so a firmware that can be upgraded from here or by
        // USB does not ask for assistance.
        if (fw.Flags & (kFirmwareUpgradable | kFirmwareUsbOnly)) {
            const TModuleModel::TFirmware* file = entry.Model ? entry.Model->FindFirmware(fw.Kind) : nullptr;
            cell.Hint += FormatText(UiFormat(kSection, "FirmwareList2Outdated", "<c=red>upgradable to: <b>%s</b></c>"),
                                    {FormatFirmwareVersion(file ? file->Version : 0)});
            if (fw.Flags & kFirmwareUsbOnly) useUsb = true;
            if (fw.Flags & kFirmwareUpgradable) cell.Upgradable = true;
        } else if (fw.Flags & kFirmwareAssistance) {
            assistance = true;
        } else if (fw.Flags & kFirmwareUpToDate) {
            cell.Hint += Text("FirmwareList2Updated", "<c=green>updated</c>");
        }
    }
    // The cell has room for one mark. When one firmware needs assistance and another the USB
    // cable, assistance wins and the USB advice is left out.
    if (assistance) {
        cell.Mark = TFirmwareMark::Assistance;
        // Two appends, not "\n" + text: GCC 12 warns falsely of an overlapping copy in that insert.
        cell.Hint += '\n';
        cell.Hint += Text("FirmwareList2CallTa", "<c=blue>To upgrade this device please call technical assistance</c>");
    } else if (useUsb) {
        cell.Mark = TFirmwareMark::UseUsb;
        cell.Hint += '\n';
        cell.Hint +=
            Text("FirmwareList2UseUsb", "<c=blue>To upgrade this device please connect it using USB cable</c>");
    }
    return cell;
}

namespace {
// Takes the target version, package, entry and size from the file and the rest from what was read
// in the field. The index and count are left to the caller, who knows how many records the module
// gets.
TFirmwareRecord RequestOf(const TFieldModule& entry, const TFieldFirmware& fw, const TModuleModel::TFirmware& file)
{
    TFirmwareRecord r;
    r.objectCode = static_cast<uint16_t>(entry.ObjectCode);
    r.modelName = entry.Model ? entry.Model->DisplayName() : std::string();
    r.address = entry.GroupAddress;
    r.kind = fw.Kind;
    r.bootLoaderVersion = fw.BootLoaderVersion;
    r.applicationVersion = fw.ApplicationVersion;
    r.targetVersion = file.Version;
    r.package = file.Package;
    r.entry = file.Entry;
    r.size = file.Size;
    return r;
}
}  // namespace

// Lists the firmwares to send for the given rows, in the order of the rows. Rows out of range,
// entries without a model and firmwares without a file are passed over silently, so the result may
// be empty. The up-to-date test uses the stored flags, while forceUpgrade lets those firmwares
// through as well.
std::vector<TFirmwareRecord> FirmwareRequests(const TFieldStructure& structure, const std::vector<int>& entries,
                                              bool forceUpgrade)
{
    std::vector<TFirmwareRecord> list;
    for (int index : entries) {
        if (index < 0 || size_t(index) >= structure.Entries.size()) continue;
        const TFieldModule& entry = structure.Entries[size_t(index)];
        if (!entry.Model) continue;
        // Marks where this module's records begin, as index and count are numbered per module and
        // not over the whole list.
        const size_t first = list.size();
        for (uint32_t f = 0; f < std::min(entry.FirmwareCount, kMaxFieldFirmware); ++f) {
            const TFieldFirmware& fw = entry.Firmware[f];
            if ((fw.Flags & kFirmwareUpToDate) && !forceUpgrade) continue;
            const TModuleModel::TFirmware* file = entry.Model->FindFirmware(fw.Kind);
            if (!file) continue;
            list.push_back(RequestOf(entry, fw, *file));
            list.back().index = static_cast<int32_t>(list.size() - first - 1);
        }
        // The count is known once the skipped firmwares are out. Of three firmwares with the
        // middle one up to date and no force, two records remain, with index 0 and 1 and count 2
        // in both.
        for (size_t k = first; k < list.size(); ++k) list[k].count = static_cast<int32_t>(list.size() - first);
    }
    return list;
}

// Returns the first reason against a recovery, or 0 when it may go on. The order matters: the
// model is tested before it is used below, and the firmware count before Firmware[0] is relied on.
uint32_t RecoveryCheck(const TFieldModule& e)
{
    if (!e.Model) return kRecoveryNoModel;
    if (e.FirmwareCount != 1 || e.Firmware[0].Kind != 0x11) return kRecoveryNotOneFirmware;
    // Passes when the application version reads 0 and the model has a file that makes version 0
    // obsolete. IsUpToDate answering neither 0 nor 1 means no usable file, so that is refused too.
    if (e.Firmware[0].ApplicationVersion != 0 || e.Model->IsUpToDate(0x11, 0) != 0) return kRecoveryNothingNewer;
    return 0;
}

// Builds the single record of a recovery, and an empty list when there is no model, no matching
// file or no firmware entry. It does not repeat the conditions of RecoveryCheck, so call that
// first; after it has passed, the count here is 1.
std::vector<TFirmwareRecord> RecoveryRequest(const TFieldModule& e)
{
    const TModuleModel::TFirmware* file = e.Model ? e.Model->FindFirmware(0x11) : nullptr;
    if (!file || e.FirmwareCount == 0) return {};
    std::vector<TFirmwareRecord> list{RequestOf(e, e.Firmware[0], *file)};
    list[0].kind = 0x11;
    list[0].index = 0;
    list[0].count = static_cast<int32_t>(e.FirmwareCount);
    return list;
}

// Works out how many rows the light, address and firmware cells of a row cover, 0 being for a row
// covered by an earlier one. A four-channel module gives 4 for light and firmware on channel 1 and
// 0 on channels 2 to 4. The index must be valid, as it is not checked.
TCellSpans CellSpansOf(const TFieldStructure& structure, size_t index)
{
    TCellSpans s;
    const TFieldModule& e = structure.Entries[index];
    if (e.Channel == 1) {
        const int channels = e.Model ? e.Model->ChannelCount() : 1;
        s.Light = s.Firmware = std::max(channels, 1);
    } else if (e.Channel >= 2) {
        s.Light = s.Firmware = 0;
    }
    // The first of a pair covers both rows with its address and light cells. A light cell already
    // at 0 stays there, since the row of its first channel covers it.
    if (e.PairedNext >= 0) {
        s.Address = 2;
        if (s.Light > 0) s.Light = 2;
    }
    // Comes last so that it overrides the lines above: an entry paired on both sides still gets 0.
    if (e.PairedPrevious >= 0) s.Light = s.Address = 0;
    return s;
}

// Looks at the desired address, so a module that was just given one no longer counts, even before
// it is written to the field.
bool HasUnaddressedModule(const TFieldStructure& structure)
{
    for (size_t i = 1; i < structure.Entries.size(); ++i)
        if (IsNoAddress(structure.Entries[i].DesiredGroupAddress)) return true;
    return false;
}

// Shows a missing address as an error over any lesser status, while a status at or beyond
// InvalidAddress is kept because it says more. The Interface at index 0 is exempt. An index out of
// range throws, through at().
int32_t AddressingRowStatus(const TFieldStructure& structure, size_t index)
{
    const TFieldModule& e = structure.Entries.at(index);
    if (index > 0 && IsNoAddress(e.DesiredGroupAddress) && e.Status < InvalidAddress) return InvalidAddress;
    return e.Status;
}

// Gives each module read without an address the lowest free one from 1 up, in the desired
// addresses alone; writing them is the caller's job. It is all or nothing: when the numbers run
// out, the desired addresses return to what they were, the Interface's included.
TAddressGift GiveMissingAddresses(TFieldStructure& structure)
{
    auto& entries = structure.Entries;
    if (entries.empty()) return TAddressGift::None;
    std::vector<uint8_t> before;
    before.reserve(entries.size());
    for (const auto& e : entries) before.push_back(e.DesiredGroupAddress);
    bool given = false;
    // The Interface takes 247, the top of the range, while the modules are filled from 1 upwards.
    if (IsNoAddress(entries[0].GroupAddress)) {
        entries[0].DesiredGroupAddress = 247;
        given = true;
    }
    // Kept across the modules, as the numbers below it have already been found taken. It is an int
    // so that 248 can be seen as too high before the narrowing cast.
    int candidate = 1;
    for (size_t i = 1; i < entries.size(); ++i) {
        if (!IsNoAddress(entries[i].GroupAddress)) continue;
        for (size_t j = 1; j < entries.size();) {
            // Checks both the address in the field and the desired one, so a number given a moment
            // ago is taken too. With modules at 1, none, 3, none and desired addresses equal to
            // these, the second gets 2 and the fourth 4.
            if (candidate == entries[j].GroupAddress || candidate == entries[j].DesiredGroupAddress) {
                ++candidate;
                // A higher candidate may clash with an entry already passed, so the comparison
                // starts over.
                j = 1;
            } else {
                ++j;
            }
        }
        if (candidate > 247) {
            // No free address left: give none rather than an address the bus cannot carry.
            for (size_t k = 0; k < entries.size(); ++k) entries[k].DesiredGroupAddress = before[k];
            return TAddressGift::NoneFree;
        }
        entries[i].DesiredGroupAddress = static_cast<uint8_t>(candidate);
        given = true;
    }
    return given ? TAddressGift::Given : TAddressGift::None;
}

// Returns 0 for text that is not entirely a number, so 0 typed and nothing typed look alike.
// Blanks around are dropped: " 250 " gives 250, while "12a", "+5", an empty text and a number too
// large for int give 0. A minus sign is accepted, so the result can be negative.
int TypedNumber(const std::string& text)
{
    int v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    const auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && b != e ? v : 0;
}

// Narrows TypedNumber to the addresses 1 to 247, with 0 for anything else: "247" gives 247, "248"
// gives 0. A caller that must tell a number too high from no number needs TypedNumber itself.
int AddressOfText(const std::string& text)
{
    const int v = TypedNumber(text);
    return v >= 1 && v <= 247 ? v : 0;
}

// The contactor needs both masks to match and is tested first, because the next test takes any
// command mask that is not zero.
TUnivKind UniversalKindOf(const TModuleModel& model)
{
    const uint32_t state = model.FunctionMask(kMaskState);
    const uint32_t command = model.FunctionMask(kMaskCommand);
    if (state == kStateContacts && command == kCommandContactor) return TUnivKind::Contactor;
    if (command != 0) return TUnivKind::Command;
    return TUnivKind::State;
}

// Shifts the value by one, as column 0 belongs to kUnivNoMode: value 3 reads column 4, which is
// 0x4203 in the first row. Values outside 0 to 15 give kNoCode, as do the empty places of the
// table. The kind is used directly as the row, so TUnivKind must keep the order of the rows.
int32_t UniversalObjectCode(TUnivKind kind, int value)
{
    int column = -1;
    if (value == kUnivNoMode)
        column = 0;
    else if (value >= 0 && value <= 15)
        column = value + 1;
    if (column < 0) return kNoCode;
    return kUniversalCodes[int(kind)][column];
}

// Notes the present configuration, object code and model of the modules whose choice differs. It
// must run before the write, which changes the very fields compared here.
std::vector<TConfigurationBefore> ConfigurationsToWrite(const TFieldStructure& structure)
{
    std::vector<TConfigurationBefore> changed;
    for (size_t i = 1; i < structure.Entries.size(); ++i) {
        const TFieldModule& e = structure.Entries[i];
        if (e.DesiredConfiguration != e.Configuration) changed.push_back({i, e.Configuration, e.ObjectCode, e.Model});
    }
    return changed;
}

// The listed entries differed from their choice when noted, so one that now equals it was sent by
// the write. An empty list gives false.
bool AnyConfigurationSent(const TFieldStructure& structure, const std::vector<TConfigurationBefore>& before)
{
    return std::any_of(before.begin(), before.end(), [&](const TConfigurationBefore& b) {
        const TFieldModule& e = structure.Entries[b.Index];
        return e.Configuration == e.DesiredConfiguration;
    });
}

// Leaves the desired fields alone, so the choices differ from the configuration again and the next
// ConfigurationsToWrite lists them once more.
void RestoreConfigurations(TFieldStructure& structure, const std::vector<TConfigurationBefore>& before)
{
    for (const TConfigurationBefore& b : before) {
        TFieldModule& e = structure.Entries[b.Index];
        e.Configuration = b.Configuration;
        e.ObjectCode = b.ObjectCode;
        e.Model = b.Model;
    }
}

// Brings the noted entries in line with the structure read back and returns those that were sent
// but not taken. Say a module had 2 and 5 was sent: reading 5 with the same object code leaves it
// as it is, reading 2 sets both its configuration and its choice to 2 and reports it. A module
// absent from the read-back returns to its noted state and, if sent, is reported too.
std::vector<TRefusedConfiguration> TakeConfigurationsOfField(TFieldStructure& structure,
                                                             const std::vector<TConfigurationBefore>& before,
                                                             const TFieldStructure& back)
{
    std::vector<TRefusedConfiguration> refused;
    for (const TConfigurationBefore& b : before) {
        TFieldModule& e = structure.Entries[b.Index];
        const bool sent = e.Configuration == e.DesiredConfiguration;
        // The configuration goes by broadcast, which only the Interface answers: what each module
        // took shows in the structure read again.
        const auto found =
            std::find_if(back.Entries.begin() + (back.Entries.empty() ? 0 : 1), back.Entries.end(),
                         [&](const TFieldModule& f) { return f.IdCode == e.IdCode && f.Channel == e.Channel; });
        const bool there = found != back.Entries.end();
        if (sent && there && found->Configuration == e.Configuration && found->ObjectCode == e.ObjectCode) continue;
        e.Configuration = there ? found->Configuration : b.Configuration;
        e.ObjectCode = there ? found->ObjectCode : b.ObjectCode;
        e.Model = there ? found->Model : b.Model;
        if (!sent) continue;  // still to be written: the choice stays
        // Must come before the desired fields are overwritten below, as it keeps the model the
        // user had chosen.
        refused.push_back({b.Index, e.DesiredModel});
        e.DesiredConfiguration = e.Configuration;
        e.DesiredObjectCode = e.ObjectCode;
        e.DesiredModel = e.Model;
    }
    return refused;
}

// Runs the write, and the read-back whenever something was sent, even if the write then failed,
// because some modules may already have changed. If the read-back fails, the entries return to
// their noted state and the choices stay pending. Refused is then empty, so the caller has to look
// at Write and ReadBack before taking an empty list as success.
TConfigurationWrite WriteConfigurations(TFieldStructure& structure, const std::function<uint32_t()>& write,
                                        const std::function<uint32_t(TFieldStructure&)>& readBack)
{
    const std::vector<TConfigurationBefore> changed = ConfigurationsToWrite(structure);
    TConfigurationWrite w;
    w.Write = write();
    w.Sent = AnyConfigurationSent(structure, changed);
    if (!w.Sent) return w;
    TFieldStructure back;
    w.ReadBack = readBack(back);
    if (w.ReadBack != 0)
        RestoreConfigurations(structure, changed);
    else
        w.Refused = TakeConfigurationsOfField(structure, changed, back);
    return w;
}

// Returns row positions in table order, not in the order of the ids. An id shared by several
// entries gives each of their rows, and an unknown id gives none.
std::vector<size_t> EntriesOfIds(const TFieldStructure& structure, const std::vector<uint64_t>& ids)
{
    std::vector<size_t> rows;
    for (size_t i = 1; i < structure.Entries.size(); ++i)
        if (std::count(ids.begin(), ids.end(), structure.Entries[i].IdCode) > 0) rows.push_back(i);
    return rows;
}

// The tests go from strongest to weakest: a complete read wins, then a lost port, which says
// nothing about single modules. Modules are left out when the user was told of each of them: with
// 7 told, unread 7 gives LeaveOut, but unread 7 and 9 gives Unread.
TSettingsOutcome SettingsOutcome(bool complete, bool portLost, const std::vector<uint64_t>& unread,
                                 const std::set<uint64_t>& told)
{
    if (complete) return TSettingsOutcome::Read;
    if (portLost) return TSettingsOutcome::PortLost;
    // A pass that read nothing names nobody: nothing is left out on its word.
    if (unread.empty()) return TSettingsOutcome::Unread;
    const bool allTold = std::all_of(unread.begin(), unread.end(), [&](uint64_t id) { return told.count(id) > 0; });
    return allTold ? TSettingsOutcome::LeaveOut : TSettingsOutcome::Unread;
}

// Takes the Interface off the count, and guards the subtraction because an empty structure would
// wrap round to a huge number. Two entries and one group read as 1 module and 1 group; zero takes
// the plural.
std::string FoundModulesText(uint32_t entries, uint32_t groups)
{
    const uint32_t modules = entries > 0 ? entries - 1 : 0;
    return FormatText(UiFormat(kSection, "FoundModules", "Found:\n%d %s - %d %s"),
                      {modules, modules == 1 ? Text("OneModule", "module") : Text("MoreModules", "modules"), groups,
                       groups == 1 ? Text("OneSet", "group") : Text("MoreSets", "groups")});
}

std::string FoundErrorsText(uint32_t errors)
{
    return FormatText(UiFormat(kSection, "FoundErrors", "Found:\n%d %s with error"),
                      {errors, errors == 1 ? Text("OneModule", "module") : Text("MoreModules", "modules")});
}

std::string RefusedConfigurationsText(size_t count)
{
    return FormatText(
        UiFormat(kSection, count == 1 ? "RefusedModulesOne" : "RefusedModules",
                 count == 1 ? "1 module did not take the chosen configuration and keeps the one it has:"
                            : "%u modules did not take the chosen configuration and keep the ones they have:"),
        {unsigned(count)});
}

// The English is the same for import and the other modes, but the keys differ, so a translation
// may tell them apart. Modes other than Import use the Export keys.
std::string ErrorAdviceText(bool basic, TSessionMode mode)
{
    const bool import = mode == TSessionMode::Import;
    if (basic) {
        const char* en =
            "One or more modules have not been recognized or have rotary switch set to position \u201c0\u201d. Please "
            "disconnect unrecognized modules, change rotary switch position and press \u201cRefresh\u201d.";
        return Text(import ? "ImportResultBasicErr" : "ExportResultBasicErr", en);
    }
    const char* en =
        "One or more modules have not been recognized or have rotary switch set to a position different from "
        "\u201c0\u201d. Please disconnect unrecognized modules, change rotary switch position and press "
        "\u201cRefresh\u201d.";
    return Text(import ? "ImportResultAdvancedErr" : "ExportResultAdvancedErr", en);
}

// Skips the stop at the page when there is at least one module and nothing to report. Warnings
// alone are passed over in Online mode; in the other modes the user gets to see them first.
bool ContinuesByItself(bool autoContinue, uint32_t entries, TVerdict verdict, TSessionMode mode)
{
    return autoContinue && entries > 1 &&
           (verdict == TVerdict::Clean || (verdict == TVerdict::WarningsOnly && mode == TSessionMode::Online));
}

// Picks the text by the first case that fits: no modules, then rotary-switch addressing, then
// addressing by software, the last two split by whether the verdict is Errors. Warnings thus read
// like a clean result.
std::string AdviceText(bool basic, TSessionMode mode, TVerdict verdict, uint32_t entries, int32_t upgradable)
{
    const bool import = mode == TSessionMode::Import;
    std::string text;
    if (entries <= 1) {
        text = Text(import ? "ImportResultNoModules" : "ExportResultNoModules",
                    "No modules found. Press \u201cRefresh\u201d to retry.");
    } else if (basic) {
        if (verdict == TVerdict::Errors)
            text = import ? Text("ImportResultBasicKo",
                                 "Press \u201cContinue\u201d to import structure ignoring faulty modules or press "
                                 "\u201cRefresh\u201d to retry.")
                          : Text("ExportResultBasicKo", "Press \u201cRefresh\u201d to retry.");
        else
            text =
                import
                    ? Text("ImportResultBasicOk",
                           "Press \u201cContinue\u201d to import structure or press \u201cRefresh\u201d to retry.")
                    : Text("ExportResultBasicOk",
                           "Press \u201cContinue\u201d to export project data or press \u201cRefresh\u201d to retry.");
    } else {
        if (verdict == TVerdict::Errors)
            text = Text(import ? "ImportResultAdvancedKo" : "ExportResultAdvancedKo",
                        "Group modules in sets assigning the same address.\nPress \u201cRefresh\u201d to retry.");
        else
            text = import
                       ? Text("ImportResultAdvancedOk",
                              "Group modules in sets assigning the same address.\nPress \u201cContinue\u201d to save "
                              "address in modules and import structure.")
                       : Text("ExportResultAdvancedOk",
                              "Group modules in sets assigning the same address.\nPress \u201cContinue\u201d to save "
                              "address in modules and export project data.");
    }
    // Added to whichever text was chosen, even the one for no modules, as the Interface's own
    // firmware is in the count.
    if (upgradable != 0)
        text += "\n\n" + Text(import ? "ImportResultFwUpgrade" : "ExportResultFwUpgrade",
                              "One or more modules run obsolete firmware, press \u201cUpdate FW\u201d to up to date to "
                              "the latest version.");
    return text;
}

// Looks beside the program, in the folder of the given language and then in the English one. For
// "/opt/app/Tool.exe" and "ita" it tries "/opt/app/Tool.ita.help/addressingprocedure.htm", then
// the same under "Tool.eng.help". An empty result means that neither exists.
std::string HelpPagePath(const std::string& programPath, const std::string& code)
{
    namespace fs = std::filesystem;
    fs::path stem(programPath);
    stem.replace_extension();
    for (const std::string& c : {code, std::string("eng")}) {
        const fs::path page = stem.string() + "." + c + ".help/addressingprocedure.htm";
        // Passing an error code keeps is_regular_file from throwing; an unreadable path simply
        // counts as not found.
        std::error_code ec;
        if (fs::is_regular_file(page, ec)) return page.string();
    }
    return {};
}

// Answers true unless the updater exists, is enabled and has reached state 1, so a doubtful case
// gives the warning in the button's hint.
bool FirmwareFilesMayBeStale()
{
    if (!AppUpdaterThread) return true;
    TExtraCompUpdater& updater = AppUpdaterThread->ExtraCompUpdater();
    return !(updater.Enabled && updater.State.load() == 1);
}

std::string FirmwareButtonHint(bool warn)
{
    std::string hint = Text("FirmwareButtonHint", "Update firmware of the selected modules");
    if (warn) {
        hint += '\n';
        hint += Text("FirmwareButtonHintErr", "<c=red>Firmware files may be not updated</c>");
    }
    return hint;
}
