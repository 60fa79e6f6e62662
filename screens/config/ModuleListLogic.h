#pragma once
// What the module-list page decides without a screen: the status table of the result cells, the
// firmware flags and hints, the cell spans of channels and pairs, the addresses given to modules
// without one, the universal-module table, the summary and advice texts, the help page's path and
// the firmware button's hint. The form (ModuleListForm.h) draws what these give.
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FieldStructure.h"
#include "ModelTypes.h"
#include "ModuleListSession.h"
#include "PageCalls.h"

class TModule;
class TModuleModel;

// The record the firmware dialog takes, as its entry in PageCalls names it.
template <class F>
struct TListElement;
template <class R, class T>
struct TListElement<std::function<R(const std::vector<T>&)>> {
    using type = T;
};
using TFirmwareRecord = TListElement<decltype(TPageCalls::UpgradeFirmware)>::type;

// ---- the session (its mode, read and result: ModuleListSession.h)
// The validation's verdict on a table (ValidateBasic, ValidateAdvanced).
enum class TVerdict { Clean = 0, Errors = 1, WarningsOnly = 2 };

// ---- result cells
struct TStatusEntry {
    std::string Text;
    std::string Hint;
};
inline constexpr int kStatusCount = 15;
// The status table, its texts looked up at the first use in the run and kept afterwards.
const std::array<TStatusEntry, kStatusCount>& StatusTable();
// Forgets the kept texts (tests of the first use).
void ResetStatusTable();
// The icon of a result cell by status: codes 1 to 4 warn, above 4 are errors.
enum class TStatusIcon { Ok, Warning, Error };
TStatusIcon StatusIcon(int32_t status);

// ---- firmware
// Clears and sets the flags of every firmware record of every entry; returns the number of records
// flagged upgradable.
int32_t ComputeFirmwareFlags(TFieldStructure& structure, bool forceUpgrade);
// Row indexes after the firmware check: -1 for entries not selected; a channel entry takes the index
// of the first selected entry from itself on, when the model has that many channels.
void AssignRowIndexes(TFieldStructure& structure);

enum class TFirmwareMark { None, UseUsb, Assistance };
struct TFirmwareCell {
    bool Empty = true;  // no firmware records: the cell keeps "-"
    std::string Hint;   // mark-up
    TFirmwareMark Mark = TFirmwareMark::None;
    bool Upgradable = false;  // some record carries the upgradable flag
    bool Missing = false;     // some record has no valid firmware (or could not be read)
    // The style the cell takes; empty when it gets a check box (upgradable, not marked).
    std::string Style() const;
};
TFirmwareCell FirmwareCellOf(const TFieldModule& entry);

// The firmware of the checked entries (indexes in row order) for the upgrade dialog.
std::vector<TFirmwareRecord> FirmwareRequests(const TFieldStructure& structure, const std::vector<int>& entries,
                                              bool forceUpgrade);
// The one firmware of a broken Interface for the recovery: empty when the entry has no model or no
// file of kind 0x11.
std::vector<TFirmwareRecord> RecoveryRequest(const TFieldModule& interfaceEntry);
// The recovery check of an Interface that refused its configuration table: 0 when it may be
// recovered, else kRecoveryNoModel, kRecoveryNotOneFirmware or kRecoveryNothingNewer (FieldJob.h).
uint32_t RecoveryCheck(const TFieldModule& interfaceEntry);

// ---- table layout
struct TCellSpans {
    int Light = 1;     // rows of column 0; 0: no cell
    int Address = 1;   // rows of column 4
    int Firmware = 1;  // rows of column 6
};
TCellSpans CellSpansOf(const TFieldStructure& structure, size_t index);

// ---- addressing
enum class TAddressGift { None, Given, NoneFree };
// Gives the Interface 247 when it has no address and every module without one the lowest free
// address; none above 247: with one missing and none free nothing is given.
TAddressGift GiveMissingAddresses(TFieldStructure& structure);
// Whether a module (not the Interface) is still to keep no address (0 or 254).
bool HasUnaddressedModule(const TFieldStructure& structure);
// The status a row of the addressing table shows: a module left without address is an error
// (InvalidAddress) whatever the validation, which compares only addresses it has.
int32_t AddressingRowStatus(const TFieldStructure& structure, size_t index);
// A box's text as the whole number typed, whatever its range; 0 when it is none.
int TypedNumber(const std::string& text);
// A spin box's text as an address: 0 when it is no decimal number in 1..247.
int AddressOfText(const std::string& text);

// ---- universal modules
TUnivKind UniversalKindOf(const TModuleModel& model);
// The object code for a chosen mode (kUnivNoMode or 0..15); 0 when the choice is not taken.
int32_t UniversalObjectCode(TUnivKind kind, int value);

// ---- configurations written at Continue
// An entry whose chosen configuration differs from its own, with what it had before the write.
struct TConfigurationBefore {
    size_t Index = 0;
    uint8_t Configuration = 0;
    uint32_t ObjectCode = 0;
    TModuleModel* Model = nullptr;
};
std::vector<TConfigurationBefore> ConfigurationsToWrite(const TFieldStructure& structure);
// Whether the write reached one of them: the job takes a configuration it sent as the entry's own.
bool AnyConfigurationSent(const TFieldStructure& structure, const std::vector<TConfigurationBefore>& before);
// Gives the entries back what they had: a configuration not known to be taken is written again.
void RestoreConfigurations(TFieldStructure& structure, const std::vector<TConfigurationBefore>& before);
// A configuration sent that the module did not take, and the model it was to give.
struct TRefusedConfiguration {
    size_t Index = 0;
    const TModuleModel* Chosen = nullptr;
};
// Gives every entry of before what the structure read back holds: one that was sent and not taken
// also takes it as its choice (and is returned); one the write never reached keeps its choice.
std::vector<TRefusedConfiguration> TakeConfigurationsOfField(TFieldStructure& structure,
                                                             const std::vector<TConfigurationBefore>& before,
                                                             const TFieldStructure& back);
// The chosen configurations written at Continue and read back: Write and ReadBack are the two jobs'
// field results (ReadBack 0 when the write reached no module, so that nothing was read); Refused the
// modules that did not take theirs.
struct TConfigurationWrite {
    uint32_t Write = 0;
    bool Sent = false;
    uint32_t ReadBack = 0;
    std::vector<TRefusedConfiguration> Refused;
};
// Writes with write and, when it reached a module (also a write that failed part-way: those entries
// took the chosen configuration as their own unseen), reads the field back with readBack. A read
// that fails gives the entries back what they had (not known to be taken: written again next time);
// one that goes through gives them what the field holds.
TConfigurationWrite WriteConfigurations(TFieldStructure& structure, const std::function<uint32_t()>& write,
                                        const std::function<uint32_t(TFieldStructure&)>& readBack);

// ---- the settings read of an import
// Read: every module read. LeaveOut: only modules the user was told of (and chose to leave out) are
// still unread. PortLost: the connection went, which says nothing of the modules. Unread: modules
// not read that the user has not yet been told of.
enum class TSettingsOutcome { Read, LeaveOut, PortLost, Unread };
TSettingsOutcome SettingsOutcome(bool complete, bool portLost, const std::vector<uint64_t>& unread,
                                 const std::set<uint64_t>& told);

// The entries past the Interface of the modules with these identifiers, in row order.
std::vector<size_t> EntriesOfIds(const TFieldStructure& structure, const std::vector<uint64_t>& ids);

// Whether a table goes on to Continue by itself: asked to, more than the Interface found, and a
// clean verdict (warnings too when editing online without export).
bool ContinuesByItself(bool autoContinue, uint32_t entries, TVerdict verdict, TSessionMode mode);

// ---- texts
// "Found:\n%d %s - %d %s" with the plurals, or the error summary.
std::string FoundModulesText(uint32_t entries, uint32_t groups);
std::string FoundErrorsText(uint32_t errors);
// "n modules did not take the chosen configuration...", singular for one.
std::string RefusedConfigurationsText(size_t count);
// Advice keys: addressing, mode, verdict, entry count and the firmware note.
std::string AdviceText(bool basic, TSessionMode mode, TVerdict verdict, uint32_t entries, int32_t upgradable);
std::string ErrorAdviceText(bool basic, TSessionMode mode);

// The help page beside the program: "<program>.<code>.help/addressingprocedure.htm", else the
// English one, else empty.
std::string HelpPagePath(const std::string& programPath, const std::string& code);
// The firmware buttons' hint: the plain hint, with the red warning unless the firmware-file updater
// exists, is enabled and its state is 1.
std::string FirmwareButtonHint(bool warn);
bool FirmwareFilesMayBeStale();
