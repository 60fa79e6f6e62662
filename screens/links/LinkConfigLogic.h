#pragma once
// What the link editor decides without a screen: per module type the entities a side offers, the
// settings panel and alarm section an entity shows, what Save writes into the module and what
// DeleteLink undoes (the rules table, LinkConfigLogic.cpp); the writes as {variable, value, mask};
// the eligibility of modules and entities; the measure lists, their shared-threshold groups and the
// threshold's scaling; the load-shedding check. The form (LinkConfigForm.h) reads its controls into
// TLinkControls, asks these and applies what they give.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TModule;
class TVariable;
struct TModulesLink;

// ---- variables as the page reads them
// A variable counts offline, or once the field was read.
bool VariableCounts(const TVariable* V);

// ---- the rules table
// The entities a side lists.
enum class TEntities : uint8_t {
    None,
    Inputs,             // "Input " + k, k = 1..3, only those free (trigger side)
    InputMappings,      // the inputs by their "Map position " + k (action side)
    Outputs,            // "Output " + k, k = 1, 2, by their "Map position " + k
    BreakerStates,      // Open, Closed, Tripped
    Positions,          // Draw out, Inserted, Test
    Springs,            // Discharged, Charged, Ready to close
    TripState,          // Tripped
    BreakerCommands,    // open, close, open + close, close + open (no register)
    Contacts,           // "Contact " + k, k = 1 .. "Contacts" (at most 4)
    ContactorCommands,  // as the breaker commands
    Events,             // the event list of the row's event flags
};
// Event-list parts.
constexpr uint8_t kMeasureEvent = 0x1;        // code 1, "Event 1", when free
constexpr uint8_t kProtectionEvents = 0x2;    // codes 20 to 30
constexpr uint8_t kEarthLeakageEvents = 0x4;  // codes 31 to 33

// The settings an entity shows; the action panels are the tabs of the action tab control.
enum class TPanel : uint8_t {
    None,
    Input,           // active state (trigger: tab 0 with the input's alarm state and time)
    Measure,         // the measure event (trigger tab 1), for event codes 1 to 11
    Contactor,       // action tab 1, shown only
    BreakerCommand,  // action tab 2 (one half) or 3 (both)
    GenericCommand,  // action tab 4
};
// What Save writes for a side.
enum class TWrites : uint8_t {
    None,
    InputTrigger,      // "Options " + k bits, alarm time and message, "Map position " + C unmapped
    InputAction,       // "Options " + k bits, "Map position " + k
    UnmapHalves,       // "Map position Open" / "Close" unmapped
    MeasureEvent,      // "Measure Ev1", threshold, delay, hysteresis, message, "Options Ev1" bits
    GenericCommand,    // "Options " + C, "Time " + C, "Delay " + C, "Map position " + k
    BreakerCommand,    // per half: time, delay, "Map position ", "Automation "
    ContactorCommand,  // time, delay, then per half "Map position ", "Automation "
};
// What DeleteLink undoes for a side.
enum class TResets : uint8_t {
    None,
    InputBits,   // clears the alarm bit of the link's input and every input's link bit
    InputMaps,   // "Map position 1" to "3"
    OutputMaps,  // "Map position 1", "2"
    HalfMaps,    // "Map position Open", "Close"
    EventBits,   // clears the alarm and link bits of "Options Ev1"
};
struct TLinkSideRule {
    TEntities Entities = TEntities::None;
    TPanel Panel = TPanel::None;
    bool Alarm = false;  // the alarm section is shown (trigger side)
    TWrites Writes = TWrites::None;
    TResets Resets = TResets::None;
};
struct TLinkTypeRule {
    int32_t Types[9] = {};  // the model types of the row (0 ends the list)
    int TriggerLimit = 1;   // a module whose links' alarm bytes reach it is no trigger
    uint8_t Events = 0;     // the event-list parts
    TLinkSideRule Trigger, Action;
};
// The row of a model type; a type without one offers nothing and writes nothing.
const TLinkTypeRule& LinkRule(int32_t Type);
std::span<const TLinkTypeRule> LinkRules();
const TLinkSideRule& LinkSideRule(int32_t Type, bool TriggerSide);

// ---- entities
// An entity item's object: the register of the variable that carries it (high 16 bits) and the
// entity code (low 16 bits).
struct TEntityItem {
    int32_t Code = 0;
    std::string Text;
    uint16_t Register = 0;
    uint32_t Packed() const { return uint32_t(Register) << 16 | uint16_t(Code); }
};
inline int32_t EntityCode(uint32_t Packed) { return int32_t(Packed & 0xFFFF); }
inline uint16_t EntityRegister(uint32_t Packed) { return uint16_t(Packed >> 16); }
// The side's entity list of the module; IsFree says whether a trigger entity code may still be taken.
std::vector<TEntityItem> EntityList(const TModule& Module, bool TriggerSide,
                                    const std::function<bool(int32_t)>& IsFree);
// The panel an entity of the module shows on a side.
TPanel PanelOf(int32_t Type, bool TriggerSide, int32_t Code);
// The action tab of a panel (2 or 3 for a breaker command by its code); -1 for none.
int ActionTabOf(TPanel Panel, int32_t Code);
// Breaker and contactor commands by code (1 to 4): the value a of a half (Open 0, Close 1); < 0 not used.
int HalfValue(int32_t Code, int Half);
// The breaker command's control set of a half by code: 0 the single command's, 1 "BcO", 2 "BcC";
// -1 when the half is not shown.
int BreakerHalfControls(int32_t Code, int Half);
extern const char* const kHalfNames[2];  // "Open", "Close"

// ---- eligibility (Editing: the link on the page, always allowed its own modules and entity)
bool CanBeTrigger(const TModule* Module, bool Strict, const TModulesLink* Editing);
bool CanBeAction(const TModule* Module, const TModulesLink* Editing);
bool IsEntityFree(const TModule* Module, int32_t Code, bool Strict, const TModulesLink* Editing);

// ---- Save and DeleteLink
// One change of a module variable (or label).
struct TLinkWrite {
    enum TKind : uint8_t {
        Bits,   // Value under Mask
        Float,  // Real; online only to the field when FieldToo, else kept in the project
        Map,    // a mapping: Value whole, valid exactly when it maps something
        Unmap,  // a mapping reset to none, its valid flag cleared whatever the write did
        Label,  // the module's label Variable := Text
    };
    TKind Kind = Bits;
    std::string Variable;
    uint32_t Value = 0;
    uint32_t Mask = 0xFFFFFFFFu;
    double Real = 0;
    bool FieldToo = true;
    std::string Text;
    bool operator==(const TLinkWrite&) const = default;
};
// A spin box as Save sees it: written when it is known (loaded from a variable that counted, or set
// by the user since), times only while enabled too.
struct TSpinSetting {
    double Value = 0;
    bool Known = false;
    bool Enabled = true;
};
// What the editor's controls hold, as Save needs it.
struct TLinkControls {
    // trigger: inputs
    bool ActiveOn = true, ActiveKnown = false;
    bool Alarm = false;
    bool AlarmStateOn = true, AlarmStateKnown = false;
    TSpinSetting AlarmTime;
    std::string AlarmMessage;
    // trigger: measure event, as the module holds it
    bool HasMeasure = false;          // a measure entry is chosen
    bool HasMeasureVariable = false;  // and the module has its variable
    uint16_t MeasureRegister = 0;
    double Threshold = 0, Delay = 0, Hysteresis = 0;
    bool Under = false;
    // action: inputs
    bool ActionActiveOn = true, ActionActiveKnown = false;
    // action: generic command output
    bool NormalClosed = false, Interlocked = false, OptionsKnown = false;
    int Activation = 0;
    TSpinSetting Time, OutputDelay;
    // action: breaker command halves (Open, Close), the controls the code shows; contactor command
    TSpinSetting HalfTime[2], HalfDelay[2];
    TSpinSetting ContactorTime, ContactorDelay;
    // the link as the page was opened
    int32_t OpeningTriggerEntity = 0;
    bool OpeningAlarm = false;
};
std::vector<TLinkWrite> TriggerWrites(int32_t Type, int32_t Code, const TLinkControls& Controls);
std::vector<TLinkWrite> ActionWrites(int32_t Type, int32_t Code, uint16_t TriggerRegister,
                                     const TLinkControls& Controls);
// What DeleteLink undoes in a side's module (a link without an action keeps the link bits).
std::vector<TLinkWrite> ResetWrites(int32_t Type, bool TriggerSide, int32_t Code, bool HasAction);

// What a failure text names: a module as the editor lists it, with its set and address, and what a
// variable of it carries as the editor shows it: the entity as its list names it, with the setting
// as labelled beside its control ("Delay [s] of Output 1"); the variable's own name for one the
// editor does not show.
std::string ModuleOnPage(const TModule& Module);
std::string SettingOnPage(const TModule& Module, const std::string& Variable);

// Whether saving a link of these modules may conflict with a load shedding (a measure module and
// an output of type 30 in one set, the output's "Map position 1" on the measure's register page).
// Editing: the link on the page; EditingOwned: not yet the project's.
bool LoadSheddingConflict(TModule* Trigger, TModule* Action, const TModulesLink* Editing, bool EditingOwned);

// ---- measure events
// One entry of a measure list: the measure's variable name, its unit and the crossing direction.
// Min and max are set on every choice of the entry.
struct TMeasureSpec {
    std::string name;
    double min = 0;
    double max = 0;
    std::string unit;
    bool under = false;
};
std::vector<TMeasureSpec> MeasureList(bool FourPole);
// The two-pole list applies: types 35 and 49, and a type 44 on a single-phase network.
bool TwoPoleMeasures(const TModule& Module, int32_t Type);
// The item indexes of the shared-threshold group holding Index (First > Last when none).
struct TThresholdGroup {
    int First = 1, Last = 0;
};
TThresholdGroup ThresholdGroupOf(int Index, bool FourPole);
// The module's variable that an entry of the measure lists names: the lists' "U13" is the
// modules' "U31".
std::string MeasureVariable(const std::string& Name);
// Another link of the trigger module (not Editing) watches a measure of the item's shared-threshold group.
bool ThresholdConflict(const TModule* Trigger, int Index, bool FourPole, const TModulesLink* Editing);
// Stored threshold <-> shown threshold for a module's measure variable of that name.
double ThresholdFactor(const TModule* Module, const std::string& Name);
// A shown threshold as the module stores it, in its own whole units, and back.
double StoredThreshold(const TModule* Module, const TMeasureSpec& Spec, double Shown);
double ShownThreshold(const TModule* Module, const TMeasureSpec& Spec, double Stored);
// A delay or hysteresis as the module's variable of that name holds it (whole steps of its scale).
double HeldValue(const TModule& Module, const std::string& Name, double Value);
