/*
 * Works out what the link editor offers and what Save and DeleteLink change, as table lookups and
 * list building that write to no module themselves. A module's type picks a row of rules, and the
 * row picks the entity list, the panel and the writes for the trigger or action side.
 * TriggerWrites, ActionWrites and ResetWrites return ordered lists for a caller to carry out. The
 * eligibility tests walk a module's links and except the link being edited, so its present choices
 * stay selectable. The last part deals with measure events: the measures by pole count, the groups
 * that share one threshold, and the scaling between shown and stored values.
 */
#include "LinkConfigLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleSets.h"
#include "PageHelpers.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "Variable.h"

namespace {
constexpr const char* kSection = "Link config";
using E = TEntities;
using P = TPanel;
using W = TWrites;
using R = TResets;
// Bit flags: a row may join several with |, and EntityList tests each with & to decide which event
// lists to append.
constexpr uint8_t kMeasure = kMeasureEvent, kProtection = kProtectionEvents, kEarthLeakage = kEarthLeakageEvents;

// The link editor's rules by model type, a row a group of types: the alarms a trigger module may
// carry, the event-list parts, and per side (trigger, then action) the entities listed, the panel an
// entity shows, whether the alarm section shows, what Save writes and what DeleteLink undoes.
// Sides that the type's flags do not let a module take (a command module as trigger, a state or
// measure module as action) are filled all the same: a link read from the field makes its second
// module the trigger whenever the first cannot trigger it (TModuleSets::RebuildLinks), so a field
// record of two command modules, or of two state modules, puts a module on such a side, and the
// editor lists and undoes that side by its row.
// clang-format off
constexpr TLinkTypeRule kRules[] = {
    // types                                                     limit  events
    //                 entities              panel               alarm  Save writes          DeleteLink resets
    {{kModelTypeInputs},                                          3,     0,
        /*trigger*/   {E::Inputs,            P::Input,           true,  W::InputTrigger,     R::InputBits},
        /*action*/    {E::InputMappings,     P::Input,           false, W::InputAction,      R::InputMaps}},
    {{kModelTypeBreakerState, kModelTypeBreakerStateFast},        1,     0,
                      {E::BreakerStates},
                      {E::BreakerStates}},
    {{kModelTypeDrawOutPosition},                                 1,     0,
                      {E::Positions},
                      {E::Positions}},
    {{kModelTypeSpringCharge},                                    1,     0,
                      {E::Springs},
                      {E::Springs}},
    {{kModelTypeGenericCommand},                                  1,     0,
                      {E::Outputs,           P::GenericCommand,  false, W::None,             R::OutputMaps},
                      {E::Outputs,           P::GenericCommand,  false, W::GenericCommand,   R::OutputMaps}},
    {{kModelTypeBreakerCommand},                                  1,     0,
                      {E::BreakerCommands,   P::BreakerCommand,  false, W::None,             R::HalfMaps},
                      {E::BreakerCommands,   P::BreakerCommand,  false, W::BreakerCommand,   R::HalfMaps}},
    {{kModelTypeContactorCommand, kModelTypeContactsContactor},   1,     0,
                      {E::Contacts,          P::None,            false, W::UnmapHalves,      R::HalfMaps},
                      {E::ContactorCommands, P::Contactor,       false, W::ContactorCommand, R::HalfMaps}},
    {{kModelTypeContacts},                                        1,     0,
                      {E::Contacts},
                      {E::ContactorCommands, P::Contactor}},
    {{kModelTypeMeasure1P, kModelTypeMeasure3PN, kModelTypeMeasureCt, kModelTypeThreeChannel, kModelTypeMeasure3P,
      kModelTypeMeasureCompact3PN, kModelTypeMeasureDin3P, kModelTypeMeasureDin3PN,
      kModelTypeMeasurePanel},                                    10,    kMeasure,
                      {E::Events,            P::Measure,         true,  W::MeasureEvent,     R::EventBits},
                      {E::Events,            P::Measure,         true,  W::None,             R::EventBits}},
    {{kModelTypeTripState},                                       1,     0,
                      {E::TripState},
                      {E::TripState}},
    {{kModelTypeBreakerA, kModelTypeBreakerAM, kModelTypeBreakerB}, 1,   kProtection,
                      {E::Events},
                      {E::Events}},
    {{kModelTypeBreakerAE, kModelTypeBreakerAME},                 1,     kProtection | kEarthLeakage,
                      {E::Events},
                      {E::Events}},
    // The measure event (codes 1 to 11) shows the measure panel, a protection event none.
    {{kModelTypeBreakerBM},                                       1,     kMeasure | kProtection,
                      {E::Events,            P::Measure,         true,  W::MeasureEvent,     R::EventBits},
                      {E::Events,            P::Measure,         true,  W::None,             R::EventBits}},
};
// clang-format on
constexpr TLinkTypeRule kNoRule{};

struct TFixedEntity {
    // Unique across the three event lists too, because EntityList can append them to one result.
    // PanelOf also tells a measure event from a protection event by the range of this code.
    int32_t Code;
    const char* Variable;  // the register's source; none for a command
    const char* Key;
    const char* Default;
};
constexpr TFixedEntity kBreakerStates[] = {{1, "Opened", "BreakerOpened", "Open"},
                                           {2, "Closed", "BreakerClosed", "Closed"},
                                           {3, "Tripped", "BreakerTripped", "Tripped"}};
constexpr TFixedEntity kPositions[] = {{1, "Draw-out", "BreakerDrawOut", "Draw out"},
                                       {2, "Inserted", "BreakerInserted", "Inserted"},
                                       {3, "Test", "BreakerTest", "Test"}};
constexpr TFixedEntity kSprings[] = {{1, "Discharged", "SpringDischarged", "Discharged"},
                                     {2, "Charged", "SpringCharged", "Charged"},
                                     {3, "Ready to close", "SpringReadyToClose", "Ready to close"}};
constexpr TFixedEntity kTripState[] = {{1, "Tripped", "GeneralTripped", "Tripped"}};
// The codes index the rows of HalfValue and BreakerHalfControls, so a new or renumbered command
// needs matching rows in both tables.
constexpr TFixedEntity kBreakerCommands[] = {{1, nullptr, "BreakerActionOpen", "Open command"},
                                             {2, nullptr, "BreakerActionClose", "Close command"},
                                             {3, nullptr, "BreakerActionOpenClose", "Open + close command"},
                                             {4, nullptr, "BreakerActionCloseOpen", "Close + open command"}};
// Shares its numbering with the breaker commands, since HalfLinks puts both through HalfValue.
// Changing a code here alone would map the wrong halves.
constexpr TFixedEntity kContactorCommands[] = {{1, nullptr, "ContactorActionOpen", "Open command"},
                                               {2, nullptr, "ContactorActionClose", "Close command"},
                                               {3, nullptr, "ContactorActionOpenClose", "Open + close command"},
                                               {4, nullptr, "ContactorActionCloseOpen", "Close + open command"}};
// Kept apart from the lists because EntityList offers it on its own condition and SettingOnPage
// borrows its text for variables that end in "Ev1".
constexpr TFixedEntity kMeasureEventEntity{1, "Event 1", "MeasureEvent", "Event"};
constexpr TFixedEntity kProtectionEventList[] = {
    {20, "Opened", "BreakerOpened", "Open"},
    {21, "Closed", "BreakerClosed", "Closed"},
    {22, "Tripped", "BreakerTripped", "Tripped"},
    {23, "pAlarm OvLoad", "ProtPAlarmOverload", "Overload prealarm"},
    {24, "Alarm OvLoad", "ProtAlarmOverload", "Overload alarm"},
    {25, "Alarm OvTemp", "ProtAlarmOvertemp", "Over temperature"},
    {26, "Tripped OvLoad", "ProtTrippedOverload", "Tripped overload"},
    {27, "Tripped ShCi", "ProtTrippedShortCircuit", "Tripped short-circuit"},
    {28, "Tripped DevPr", "ProtTrippedDeviceProt", "Tripped device protection"},
    {29, "Tripped EaFlt", "ProtTrippedEarthFault", "Tripped earth fault"},
    {30, "Tripped OvTemp", "ProtTrippedOvertemp", "Tripped over temperature"},
};
constexpr TFixedEntity kEarthLeakageEventList[] = {
    {31, "pAlarm EaLk", "ProtPAlarmEarthLeakage", "Earth leakage prealarm"},
    {32, "Alarm EaLk", "ProtAlarmEarthLeakage", "Earth leakage alarm"},
    {33, "Tripped EaLk", "ProtTrippedEarthLeakage", "Tripped earth leakage"},
};
// The last code of a measure event; the protection events follow from 20 on.
constexpr int32_t kLastMeasureEvent = 11;

// A variable the module does not have gives 0, the same value a fixed command without a source
// gets, so 0 reads as "no register".
uint16_t RegisterOf(const TModule& M, const std::string& Name)
{
    const TVariable* v = M.FindVariable(Name);
    return v ? v->Descriptor->Register : 0;
}

// Common base of the builders below. The default mask covers the whole variable; what a builder
// does not set keeps the default of TLinkWrite.
TLinkWrite Write(TLinkWrite::TKind Kind, std::string Variable, uint32_t Value = 0, uint32_t Mask = 0xFFFFFFFFu)
{
    TLinkWrite w;
    w.Kind = Kind;
    w.Variable = std::move(Variable);
    w.Value = Value;
    w.Mask = Mask;
    return w;
}
// Mask names the bits to change and Value what they become, so Value 0 clears the masked bits and
// leaves the others as they are.
TLinkWrite Bits(std::string Variable, uint32_t Value, uint32_t Mask)
{
    return Write(TLinkWrite::Bits, std::move(Variable), Value, Mask);
}
TLinkWrite Map(std::string Variable, uint32_t Value) { return Write(TLinkWrite::Map, std::move(Variable), Value); }
// Carries the same value as Map with kNotAvailable but under its own kind. The Save lists clear a
// mapping with Map, ResetWrites with Unmap, so whoever carries out the list can tell the two
// apart.
TLinkWrite Unmap(std::string Variable) { return Write(TLinkWrite::Unmap, std::move(Variable), kNotAvailable); }
// The number travels in Real, not in Value. FieldToo false marks a value that, online, is kept in
// the project and not sent to the module.
TLinkWrite Real(std::string Variable, double Value, bool FieldToo = true)
{
    TLinkWrite w = Write(TLinkWrite::Float, std::move(Variable));
    w.Real = Value;
    w.FieldToo = FieldToo;
    return w;
}
// The label's key takes the place of the variable name.
TLinkWrite Label(std::string Key, std::string Text)
{
    TLinkWrite w = Write(TLinkWrite::Label, std::move(Key));
    w.Text = std::move(Text);
    return w;
}

// "Map position " and "Automation " of a command half by the sub-command table.
void HalfLinks(std::vector<TLinkWrite>& Out, int32_t Code, int Half, uint16_t R)
{
    // 1 or 0 when the half takes part in the command, -1 when it does not. Code 3 gives 1 for Open
    // and 0 for Close, so both halves are mapped to R and differ in Automation; code 1 gives Close
    // -1, which unmaps that half.
    const int a = HalfValue(Code, Half);
    Out.push_back(Map(std::string("Map position ") + kHalfNames[Half], a < 0 ? kNotAvailable : R));
    // An idle half's -1 becomes 1 here, so Automation is written for both halves, whatever the
    // command.
    Out.push_back(Bits(std::string("Automation ") + kHalfNames[Half], uint32_t(std::abs(a)), 0xFFFFFFFFu));
}
}  // namespace

// Index 0 is Open and 1 is Close, the same order as the Half argument and the table columns of
// HalfValue. The words are the endings of variable names, so they must not be translated;
// SettingOnPage looks up the display texts separately.
const char* const kHalfNames[2] = {"Open", "Close"};

// Guards reads whose result would decide something. Null never counts; offline the stored value is
// taken as it is, while online it counts once its snapshot is valid.
bool VariableCounts(const TVariable* V) { return V && (OfflineEditing || V->Snapshot().Valid); }

std::span<const TLinkTypeRule> LinkRules() { return kRules; }

// The result refers to static data, so callers may hold on to the reference.
const TLinkTypeRule& LinkRule(int32_t Type)
{
    // Type 0 is refused even if a row holds a 0, so a slot left empty in a shorter type list
    // cannot pass for a model.
    for (const TLinkTypeRule& r : kRules)
        for (int32_t t : r.Types)
            if (t == Type && t != 0) return r;
    // An unknown type gets an empty rule instead of a null, which lets the callers read its sides
    // without a check.
    return kNoRule;
}

const TLinkSideRule& LinkSideRule(int32_t Type, bool TriggerSide)
{
    const TLinkTypeRule& r = LinkRule(Type);
    return TriggerSide ? r.Trigger : r.Action;
}

// ---- entities

std::vector<TEntityItem> EntityList(const TModule& M, bool TriggerSide, const std::function<bool(int32_t)>& IsFree)
{
    // The side's rule picks one of three sources: a fixed table, numbered entities with the
    // module's own labels, or the contacts the module has. IsFree is called for the inputs of a
    // trigger and for the measure event, so it must hold a callable there: an empty std::function
    // would throw.
    std::vector<TEntityItem> out;
    auto text = [](const TFixedEntity& e) { return TextHandler.GetText(kSection, e.Key, e.Default); };
    auto fixed = [&](std::span<const TFixedEntity> list) {
        for (const TFixedEntity& e : list)
            out.push_back({e.Code, text(e), e.Variable ? RegisterOf(M, e.Variable) : uint16_t(0)});
    };
    // The label and the register may come from different variables: an input on the action side
    // shows its input tag but carries the register of its "Map position".
    auto numbered = [&](int count, const char* stem, const char* source) {
        for (int k = 1; k <= count; ++k) {
            const std::string ks = std::to_string(k);
            out.push_back({k, M.GetLabel(stem + ks + " Tag"), RegisterOf(M, source + ks)});
        }
    };
    const TLinkTypeRule& rule = LinkRule(M.ModelType());
    switch (TriggerSide ? rule.Trigger.Entities : rule.Action.Entities) {
    case E::None: break;
    case E::Inputs:
        // Codes stay with their items when taken inputs drop out. With input 2 taken the list
        // holds codes 1 and 3, so a position in the list is not an entity code.
        numbered(3, "Input ", "Input ");
        // An input that drives another link's action is taken.
        std::erase_if(out, [&](const TEntityItem& e) { return !IsFree(e.Code); });
        break;
    case E::InputMappings: numbered(3, "Input ", "Map position "); break;
    case E::Outputs: numbered(2, "Output ", "Map position "); break;
    case E::BreakerStates: fixed(kBreakerStates); break;
    case E::Positions: fixed(kPositions); break;
    case E::Springs: fixed(kSprings); break;
    case E::TripState: fixed(kTripState); break;
    case E::BreakerCommands: fixed(kBreakerCommands); break;
    case E::ContactorCommands: fixed(kContactorCommands); break;
    case E::Contacts: {
        // At most four contacts, and only those the module has.
        const int count = std::clamp(int(StoredUInt(M.FindVariable("Contacts"))), 0, 4);
        // k is the contact's own number, not a position: a count of 3 on a module without "Contact
        // 2" gives codes 1 and 3.
        for (int k = 1; k <= count; ++k) {
            const std::string ks = std::to_string(k);
            if (M.FindVariable("Contact " + ks))
                out.push_back({k, M.GetLabel("Contact " + ks + " Tag"), RegisterOf(M, "Contact " + ks)});
        }
        break;
    }
    case E::Events:
        // The measure event asks IsFree, while protection and earth leakage events stay listed
        // even if another link uses them. A row with the measure and protection flags gives code
        // 1, if free, and then 20 to 30.
        if ((rule.Events & kMeasure) && IsFree(kMeasureEventEntity.Code)) fixed({&kMeasureEventEntity, 1});
        if (rule.Events & kProtection) fixed(kProtectionEventList);
        if (rule.Events & kEarthLeakage) fixed(kEarthLeakageEventList);
        break;
    }
    return out;
}

TPanel PanelOf(int32_t Type, bool TriggerSide, int32_t Code)
{
    // The row's panel holds for the whole side; the test below takes it back for single codes. On
    // a breaker whose row has the measure panel, code 1 keeps it and code 22 gets none, while a
    // measure type keeps it for any code.
    const TPanel panel = LinkSideRule(Type, TriggerSide).Panel;
    // A breaker's protection events have no settings; a command outside the four has none either.
    if (panel == P::Measure && (Code < 1 || Code > kLastMeasureEvent) && !IsMeasureType(Type)) return P::None;
    return panel;
}

// Breaker commands are split by how many halves they move: codes 1 and 2 go to tab 2, codes 3 and
// 4 to tab 3. A panel without an action tab, such as the measure panel, gives -1.
int ActionTabOf(TPanel Panel, int32_t Code)
{
    switch (Panel) {
    case P::Input: return 0;
    case P::Contactor: return 1;
    case P::BreakerCommand: return Code <= 2 ? 2 : 3;
    case P::GenericCommand: return 4;
    default: return -1;
    }
}

// Tells whether and how a half takes part in a command: -1 not at all, 1 as the only or first
// half, 0 as the second. Open + close (code 3) gives 1 for Open and 0 for Close, and code 4 the
// reverse. Anything out of range gives -1, so callers read it as a half that takes no part.
int HalfValue(int32_t Code, int Half)
{
    // Row 0 is filler that lets the code index the table directly.
    static constexpr int kTable[5][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 0}, {0, 1}};
    return Code >= 1 && Code <= 4 && (Half == 0 || Half == 1) ? kTable[Code][Half] : -1;
}

// Picks the set of controls that serves a half. Single commands share set 0; double commands use 1
// for Open and 2 for Close whichever moves first, so rows 3 and 4 are equal here though they
// differ in HalfValue. The -1 cells must match those of HalfValue, or a half would be saved
// without controls or shown without being saved.
int BreakerHalfControls(int32_t Code, int Half)
{
    static constexpr int kTable[5][2] = {{-1, -1}, {0, -1}, {-1, 0}, {1, 2}, {1, 2}};
    return Code >= 1 && Code <= 4 && (Half == 0 || Half == 1) ? kTable[Code][Half] : -1;
}

// ---- eligibility

bool CanBeTrigger(const TModule* Module, bool Strict, const TModulesLink* Editing)
{
    if (!Module) return false;
    // The edited link's own trigger passes before any counting; otherwise a module at its limit
    // could not be kept when its link is opened again.
    if (Editing && Module == Editing->Trigger) return true;
    // The limit counts alarms, not links: a link without an alarm uses up none of it.
    const int limit = LinkRule(Module->ModelType()).TriggerLimit;
    int alarms = 0, actions = 0;
    for (const TModulesLink* l : Module->Links) {
        alarms += l->Alarm;
        if (l->HasAction) ++actions;
    }
    // With a limit of 10, nine alarms still leave room for one more link and the tenth closes the
    // module. Strict also refuses a module that has a link with an action, however few alarms it
    // carries.
    return !(alarms >= limit || (Strict && actions > 0));
}

// A module takes part in one link with an action at most, on whichever side it stands.
// ActionWrites and ResetWrites build on this when they clear every mapping of a module without
// asking whose it is.
bool CanBeAction(const TModule* Module, const TModulesLink* Editing)
{
    if (!Module) return false;
    if (Editing && Module == Editing->Action) return true;
    return std::none_of(Module->Links.begin(), Module->Links.end(),
                        [](const TModulesLink* l) { return l->HasAction != 0; });
}

// Strict makes this test milder, unlike in CanBeTrigger: an entity used by a link that has an
// alarm but no action is taken normally and free under Strict. Without a module there is nothing
// to collide with, so any code is free.
bool IsEntityFree(const TModule* Module, int32_t Code, bool Strict, const TModulesLink* Editing)
{
    if (Editing && Code == Editing->TriggerEntity) return true;
    if (!Module) return true;
    for (const TModulesLink* l : Module->Links)
        if (l->TriggerEntity == Code && (!Strict || l->HasAction)) return false;
    return true;
}

// ---- Save and DeleteLink

std::vector<TLinkWrite> TriggerWrites(int32_t Type, int32_t C, const TLinkControls& K)
{
    std::vector<TLinkWrite> out;
    switch (LinkSideRule(Type, true).Writes) {
    case W::InputTrigger:
        // Goes through all three inputs, because the link may have moved. If it opened on input 1
        // with an alarm and is saved on input 2, input 1 loses its linked and alarm bits and input
        // 3 its linked bit alone.
        for (int k = 1; k <= 3; ++k) {
            const std::string ks = std::to_string(k);
            if (k != C) {
                // Moved off this input: its alarm goes with the link.
                const bool oldAlarm = k == K.OpeningTriggerEntity && K.OpeningAlarm;
                // The alarm bit enters the mask just for the input this link had before, so an
                // alarm on another input is left as it is.
                out.push_back(Bits("Options " + ks, 0, kInputOptionLinked | (oldAlarm ? kInputOptionAlarm : 0)));
                continue;
            }
            // The ActiveOff and AlarmOff bits are inverted: they are set when the user's choice is
            // not "on". AlarmOff is set just together with an alarm.
            const uint32_t value = (K.ActiveOn ? 0 : kInputOptionActiveOff) | kInputOptionSaved |
                                   (K.Alarm ? kInputOptionAlarm : 0) |
                                   (K.Alarm && !K.AlarmStateOn ? kInputOptionAlarmOff : 0) | kInputOptionLinked;
            uint32_t mask = kInputOptionActiveOff | kInputOptionAlarm | kInputOptionAlarmOff | kInputOptionSaved |
                            kInputOptionLinked;
            // Settings never read from the module stay as the module has them, unless the user set them.
            if (!K.ActiveKnown) mask &= ~kInputOptionActiveOff;
            // Taking the bit out of the mask is enough; whatever value holds at that place no
            // longer matters.
            if (!K.AlarmStateKnown) mask &= ~kInputOptionAlarmOff;
            out.push_back(Bits("Options " + ks, value, mask));
            if (K.Alarm) {
                if (K.AlarmTime.Known) out.push_back(Real("Alarm time " + ks, K.AlarmTime.Value));
                out.push_back(Label("Event " + ks + " Tag", K.AlarmMessage));
            }
            // An input that now triggers must not keep following a register from an earlier role
            // as action.
            out.push_back(Map("Map position " + ks, kNotAvailable));
        }
        break;
    case W::UnmapHalves:
        // The trigger side of a contactor has no settings to save, but mappings left from a role
        // as action would keep its halves following another register.
        out.push_back(Map("Map position Open", kNotAvailable));
        out.push_back(Map("Map position Close", kNotAvailable));
        break;
    case W::MeasureEvent:
        if (C == 1) {
            // The variable holds the number of the register to watch, so it is replaced whole
            // instead of by bits.
            if (K.HasMeasureVariable) out.push_back(Bits("Measure Ev1", K.MeasureRegister, 0xFFFFFFFFu));
            // What the event shows is what it gets, a new event's proposals too.
            if (K.HasMeasure) out.push_back(Real("Threshold Ev1", K.Threshold));
            out.push_back(Real("Delay Ev1", K.Delay));
            out.push_back(Real("Hysteresis Ev1", K.Hysteresis));
            if (K.Alarm) out.push_back(Label("Event 1 Tag", K.AlarmMessage));
            // Comes last on purpose: if an earlier write fails and the rest is not carried out,
            // the event is not marked as linked with half its settings. The mask always includes
            // the under bit, so an event without a measure has it cleared.
            out.push_back(Bits("Options Ev1",
                               (K.Alarm ? kEventOptionAlarm : 0) | kEventOptionLinked |
                                   (K.HasMeasure && K.Under ? kEventOptionUnder : 0),
                               kEventOptionAlarm | kEventOptionLinked | kEventOptionUnder));
        } else {
            // A protection event of a breaker: the measure event's link bit goes, and its alarm too
            // when the link was on it before.
            const bool oldAlarm = K.OpeningTriggerEntity == 1 && K.OpeningAlarm;
            out.push_back(Bits("Options Ev1", 0, kEventOptionLinked | (oldAlarm ? kEventOptionAlarm : 0)));
        }
        break;
    // Sides with W::None, and kinds that belong to the action side, give an empty list: nothing to
    // save.
    default: break;
    }
    return out;
}

std::vector<TLinkWrite> ActionWrites(int32_t Type, int32_t C, uint16_t R, const TLinkControls& K)
{
    // C is the chosen entity and R the register it is to follow. Entities not chosen are mapped to
    // kNotAvailable in the same pass, so a change of entity leaves no old mapping behind.
    std::vector<TLinkWrite> out;
    switch (LinkSideRule(Type, false).Writes) {
    case W::InputAction:
        for (int k = 1; k <= 3; ++k) {
            const std::string ks = std::to_string(k);
            if (k == C) {
                // The linked bit is in the mask but not in the value, so the chosen input loses
                // it: TriggerWrites sets that bit for an input that triggers, and this one is
                // driven.
                uint32_t mask = kInputOptionActiveOff | kInputOptionSaved | kInputOptionLinked;
                if (!K.ActionActiveKnown) mask &= ~kInputOptionActiveOff;
                out.push_back(
                    Bits("Options " + ks, kInputOptionSaved | (K.ActionActiveOn ? 0 : kInputOptionActiveOff), mask));
            } else {
                out.push_back(Bits("Options " + ks, 0, kInputOptionLinked));
            }
            out.push_back(Map("Map position " + ks, k == C ? R : kNotAvailable));
        }
        break;
    case W::GenericCommand: {
        const std::string c = std::to_string(C);
        // Options never loaded are left out as a whole, since the write would otherwise replace
        // the module's bits with the editor's defaults. Activation sits one bit up, hence the
        // factor 2: a choice of 2 adds 4, and a negative one counts as 0.
        if (K.OptionsKnown)
            out.push_back(Bits("Options " + c,
                               (K.NormalClosed ? kOutputOptionNormallyClosed : 0) |
                                   (K.Interlocked ? kOutputOptionInterlocked : 0) |
                                   uint32_t(2 * std::max(0, K.Activation)),
                               kOutputOptionNormallyClosed | kOutputOptionActivation | kOutputOptionInterlocked));
        // A disabled time is not written at all, unlike the delay below, which still reaches the
        // project.
        if (K.Time.Enabled && K.Time.Known) out.push_back(Real("Time " + c, K.Time.Value));
        // Online, a delay whose box is disabled is kept in the project only.
        if (K.OutputDelay.Known) out.push_back(Real("Delay " + c, K.OutputDelay.Value, K.OutputDelay.Enabled));
        // The output not chosen is unmapped, so the link drives a single output.
        for (int k = 1; k <= 2; ++k)
            out.push_back(Map("Map position " + std::to_string(k), k == C ? R : kNotAvailable));
        break;
    }
    case W::BreakerCommand:
        // Each half whole before the next: a write that fails leaves the other half untouched.
        for (int h = 0; h < 2; ++h) {
            // A half that takes no part gets no time or delay but still passes through HalfLinks,
            // which unmaps it. Code 1 thus gives the time and delay of Open, its mapping to R and
            // Automation 1, then for Close the mapping kNotAvailable and Automation 1.
            if (HalfValue(C, h) >= 0) {
                if (K.HalfTime[h].Enabled && K.HalfTime[h].Known)
                    out.push_back(Real(std::string("Time ") + kHalfNames[h], K.HalfTime[h].Value));
                // Written whether its box is enabled or not (a box never loaded is not known and stays out).
                if (K.HalfDelay[h].Known)
                    out.push_back(Real(std::string("Delay ") + kHalfNames[h], K.HalfDelay[h].Value));
            }
            HalfLinks(out, C, h, R);
        }
        break;
    case W::ContactorCommand:
        // A contactor has one time and one delay for both halves, so they are written once, ahead
        // of the halves.
        if (K.ContactorTime.Enabled && K.ContactorTime.Known) out.push_back(Real("Time", K.ContactorTime.Value));
        if (K.ContactorDelay.Known) out.push_back(Real("Delay", K.ContactorDelay.Value, K.ContactorDelay.Enabled));
        HalfLinks(out, C, 0, R);
        HalfLinks(out, C, 1, R);
        break;
    default: break;
    }
    return out;
}

std::vector<TLinkWrite> ResetWrites(int32_t Type, bool TriggerSide, int32_t Code, bool HasAction)
{
    std::vector<TLinkWrite> out;
    switch (LinkSideRule(Type, TriggerSide).Resets) {
    case R::InputBits:
        // The alarm bit is cleared on the link's own input, the linked bit on all three if the
        // link had an action. For input 2 with an alarm and no action, inputs 1 and 3 end up with
        // an empty mask and are dropped below.
        for (int k = 1; k <= 3; ++k)
            out.push_back(Bits("Options " + std::to_string(k), 0,
                               (k == Code ? kInputOptionAlarm : 0) | (HasAction ? kInputOptionLinked : 0)));
        break;
    case R::InputMaps:
        // Every mapping goes, not just that of Code, since a module is the action of one link at a
        // time.
        for (int k = 1; k <= 3; ++k) out.push_back(Unmap("Map position " + std::to_string(k)));
        break;
    case R::OutputMaps:
        for (int k = 1; k <= 2; ++k) out.push_back(Unmap("Map position " + std::to_string(k)));
        break;
    case R::HalfMaps:
        for (const char* half : kHalfNames) out.push_back(Unmap(std::string("Map position ") + half));
        break;
    case R::EventBits:
        // Event 1 is the one whose alarm bit lies here. A link on a protection event clears at
        // most the linked bit, and without an action it leaves the list empty.
        out.push_back(
            Bits("Options Ev1", 0, (Code == 1 ? kEventOptionAlarm : 0) | (HasAction ? kEventOptionLinked : 0)));
        break;
    case R::None: break;
    }
    // A bit write under no mask changes nothing.
    std::erase_if(out, [](const TLinkWrite& w) { return w.Kind == TLinkWrite::Bits && w.Mask == 0; });
    return out;
}

// ---- failure texts

std::string ModuleOnPage(const TModule& Module)
{
    // The arguments follow the order of the placeholders, so a translated format has to keep name,
    // set and address in that order. A module outside any set shows an empty set name.
    return FormatText(
        UiFormat(kSection, "ModuleOnPage", "%s (%s, address %d)"),
        {Module.DisplayName(), Module.Set ? Module.Set->Name : std::string(), int(Module.GroupAddress())});
}

namespace {
// A label as beside its control, without its colon.
std::string LabelText(const char* Key, const char* Default)
{
    // The texts are written to stand beside a control: "Delay [s] :" becomes "Delay [s]", fit for
    // the middle of a sentence.
    std::string t = TextHandler.GetText(kSection, Key, Default);
    while (!t.empty() && (t.back() == ':' || t.back() == ' ')) t.pop_back();
    return t;
}
}  // namespace

// Turns a variable name into the wording the editor shows. With the default texts, "Delay 2" on a
// generic command module without a label for output 2 reads "Delay [s] of Output 2". Whatever
// cannot be named comes back as the plain variable name, so the caller always has something to
// show.
std::string SettingOnPage(const TModule& Module, const std::string& Variable)
{
    // The variable as stem and entity: "Delay 1", "Map position Open", "Threshold Ev1", "Time".
    const size_t space = Variable.rfind(' ');
    std::string stem = Variable, part;
    if (space != std::string::npos) {
        part = Variable.substr(space + 1);
        // The last word counts as an entity if it is a number, a half or "Ev1". In "Alarm time 2"
        // it is split off, while the last word of a plain "Alarm time" belongs to the setting and
        // is put back.
        const bool number =
            !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (number || part == "Open" || part == "Close" || part == "Ev1")
            stem = Variable.substr(0, space);
        else
            part.clear();
    }
    const TLinkTypeRule& rule = LinkRule(Module.ModelType());
    std::string entity;
    if (part == "Open")
        entity = LabelText("BreakerOpen", "Open");
    else if (part == "Close")
        entity = LabelText("BreakerClose", "Close");
    else if (part == "Ev1")
        entity = LabelText(kMeasureEventEntity.Key, kMeasureEventEntity.Default);
    else if (!part.empty()) {
        // Numbered entities by the names the lists show, the module's own labels.
        const auto lists = [&](TEntities e) { return rule.Trigger.Entities == e || rule.Action.Entities == e; };
        const char* noun = lists(E::Inputs) || lists(E::InputMappings) ? "Input "
                           : lists(E::Outputs)                         ? "Output "
                                                                       : nullptr;
        // A number can be named for inputs and outputs alone; a type that lists neither keeps the
        // variable name.
        if (!noun) return Variable;
        entity = Module.GetLabel(noun + part + " Tag");
        if (entity.empty()) entity = noun + part;
    }
    // The settings row's texts by the panel the module's action shows.
    const char* rows = rule.Action.Panel == P::BreakerCommand ? "Breaker"
                       : rule.Action.Panel == P::Contactor    ? "Contactor"
                                                              : "Output";
    std::string setting;
    if (stem == "Options" || stem == "Map position" || stem == "Automation") {
        // Options, mapping and automation are the entity's settings as a whole: no one label.
        if (entity.empty()) return Variable;
        return FormatText(UiFormat(kSection, "EntitySettings", "settings of %s"), {entity});
    }
    if (stem == "Alarm time")
        setting = LabelText("InputAlarmTime", "Time for alarm activation [s] :");
    else if (stem == "Time")
        setting = LabelText((std::string(rows) + "Time").c_str(), "Activation time [s] :");
    else if (stem == "Delay")
        setting = part == "Ev1" ? LabelText("MeasureDelay", "Delay [s] :")
                                : LabelText((std::string(rows) + "Delay").c_str(), "Delay [s] :");
    else if (stem == "Hysteresis")
        setting = LabelText("MeasureHysteresis", "Hysteresis [%] :");
    else if (stem == "Measure")
        setting = LabelText("MeasureMeasure", "Measure :");
    else if (stem == "Threshold") {
        // This text has a placeholder inside, filled with nothing here. "Threshold %s:" becomes
        // "Threshold :", and the loop strips it down to "Threshold".
        setting = FormatText(UiFormat(kSection, "MeasureThreshold", "Threshold %s:"), {std::string()});
        while (!setting.empty() && (setting.back() == ':' || setting.back() == ' ')) setting.pop_back();
    } else
        return Variable;
    // A variable without an entity, such as a contactor's "Time", is named by its setting alone.
    if (entity.empty()) return setting;
    return FormatText(UiFormat(kSection, "SettingOf", "%s of %s"), {setting, entity});
}

// Checks whether the link would meet a load shedding setup, which shows as output 1 of a generic
// command module mapped to the page of the register that event 1 measures. If the link brings just
// one of the two modules, the partner is looked for in that module's set. EditingOwned switches
// off the exception made for the edited link's own mapping.
bool LoadSheddingConflict(TModule* Trigger, TModule* Action, const TModulesLink* Editing, bool EditingOwned)
{
    // The trigger qualifies by its measure function mask, not by its type, so a breaker that
    // measures counts too.
    TModule* measure =
        Trigger && Trigger->FunctionMasks && Trigger->FunctionMasks[kMaskMeasure] != 0 ? Trigger : nullptr;
    TModule* command = Action && Action->ModelType() == kModelTypeGenericCommand ? Action : nullptr;
    if (!measure && command && command->Set) {
        // The first type in the list that the set contains wins. If none is found, measure ends up
        // null and the check below answers no conflict.
        for (int32_t t : kMeasureModelTypes)
            if ((measure = command->Set->FindByType(t))) break;
    } else if (measure && !command && measure->Set) {
        // The walk over the set's modules stays between BeginRead and EndRead; the loop is left
        // with break, not return, so that EndRead is reached.
        measure->Set->BeginRead();
        for (const auto& m : measure->Set->Modules)
            if (m->ModelType() == kModelTypeGenericCommand) {
                command = m.get();
                break;
            }
        measure->Set->EndRead();
    }
    if (!measure || !command) return false;
    const TVariable* m = measure->FindVariable("Measure Ev1");
    const TVariable* p = command->FindVariable("Map position 1");
    // The mapping holds the page, the measure a single register, so the low byte is cut before
    // comparing: a measured 0x1234 matches a mapping of 0x1200.
    if (!VariableCounts(m) || !VariableCounts(p) || StoredUInt(p) != (StoredUInt(m) & 0xFF00)) return false;
    // Shedding is set up only where output 1 maps a measure page; nothing mapped (or nothing
    // measured) is no configuration to conflict with.
    const uint32_t mapped = StoredUInt(p), measured = StoredUInt(m);
    // Unset values can pass the comparison above: a mapping of 0 equals the page of any measured
    // register below 0x100.
    if (mapped == 0 || mapped == kNotAvailable || measured == kNotAvailable) return false;
    // Output 1 mapped by this very link is its own doing, not shedding.
    if (!EditingOwned && Editing && Editing->Action == command && Editing->ActionEntity == 1 &&
        Editing->TriggerAddress == mapped)
        return false;
    return true;
}

// ---- measure events

namespace {
// A row's position is the item index that ThresholdGroupOf and ThresholdConflict take, so the
// order is part of the meaning.
struct TMeasureRow {
    const char* Name;
    const char* Unit;
    // Tells apart two rows of the same measure, such as V1 at index 0 and at index 3 of the
    // four-pole list. Both read the same variable and fall into the same threshold group.
    bool Under;
};
// Rows that share a threshold must stay next to each other, and a row added or moved here shifts
// the index ranges in kGroups4P.
constexpr TMeasureRow k4P[] = {
    {"V1", "V", false},  {"V2", "V", false},   {"V3", "V", false},   {"V1", "V", true},    {"V2", "V", true},
    {"V3", "V", true},   {"U12", "V", false},  {"U13", "V", false},  {"U23", "V", false},  {"U12", "V", true},
    {"U13", "V", true},  {"U23", "V", true},   {"I1", "A", false},   {"I2", "A", false},   {"I3", "A", false},
    {"IN", "A", false},  {"P", "kW", false},   {"P1", "kW", false},  {"P2", "kW", false},  {"P3", "kW", false},
    {"S", "kVA", false}, {"S1", "kVA", false}, {"S2", "kVA", false}, {"S3", "kVA", false}, {"f", "Hz", false},
    {"f", "Hz", true},   {"PF", "", true},
};
constexpr TMeasureRow k2P[] = {
    {"V1", "V", false},  {"V1", "V", true},  {"I1", "A", false}, {"P", "kW", false},
    {"S", "kVA", false}, {"f", "Hz", false}, {"f", "Hz", true},  {"PF", "", true},
};
// The shared-threshold groups as first and last item index: voltages, currents, active powers,
// apparent powers, frequency, power factor.
constexpr TThresholdGroup kGroups4P[] = {{0, 11}, {12, 15}, {16, 19}, {20, 23}, {24, 25}, {26, 26}};
// The ranges follow the rows of k2P without gaps, so each of its items has a group: V1 over and
// under are 0 and 1, the two frequency rows 5 and 6.
constexpr TThresholdGroup kGroups2P[] = {{0, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {7, 7}};
}  // namespace

// Keeps the table's order, so an item's index can be passed on to the group functions as long as
// the same FourPole value goes with it.
std::vector<TMeasureSpec> MeasureList(bool FourPole)
{
    std::vector<TMeasureSpec> out;
    // The tables differ in length and so in type; the spans give both branches of the choice one
    // type.
    for (const TMeasureRow& r : FourPole ? std::span<const TMeasureRow>(k4P) : std::span<const TMeasureRow>(k2P))
        out.push_back({r.Name, 0, 0, r.Unit, r.Under});
    return out;
}

bool TwoPoleMeasures(const TModule& M, int32_t Type)
{
    const TVariable* options = M.FindVariable("Options");
    // The shift binds tighter than the comparison: the network constant is moved up to the second
    // byte, where the options keep it. While the options do not count, a kModelTypeMeasureCt
    // module is treated as four-pole.
    return Type == kModelTypeMeasure1P || Type == kModelTypeThreeChannel ||
           (Type == kModelTypeMeasureCt && VariableCounts(options) &&
            (StoredUInt(options) & kMeasureOptionNetwork) == kNetwork2V2I << 8);
}

TThresholdGroup ThresholdGroupOf(int Index, bool FourPole)
{
    // Index 9 of the four-pole list falls into 0 to 11, the voltages. An index outside every range
    // gives a default group, which ThresholdConflict expects to recognise by First being greater
    // than Last.
    for (const TThresholdGroup& g :
         FourPole ? std::span<const TThresholdGroup>(kGroups4P) : std::span<const TThresholdGroup>(kGroups2P))
        if (Index >= g.First && Index <= g.Last) return g;
    return {};
}

// The list says U13 but the module's variable is U31. Item names go through here before
// FindVariable; other names pass unchanged.
std::string MeasureVariable(const std::string& Name) { return Name == "U13" ? "U31" : Name; }

// Finds out whether another link of this trigger already measures something from the same
// threshold group, as the group has one threshold for its members. Choosing V1 while another event
// measures U12 is a conflict, since both lie in 0 to 11.
bool ThresholdConflict(const TModule* Trigger, int Index, bool FourPole, const TModulesLink* Editing)
{
    const TThresholdGroup group = ThresholdGroupOf(Index, FourPole);
    if (!Trigger || group.First > group.Last) return false;
    const std::span<const TMeasureRow> rows =
        FourPole ? std::span<const TMeasureRow>(k4P) : std::span<const TMeasureRow>(k2P);
    for (const TModulesLink* other : Trigger->Links) {
        // A module's links include those where it is the action; they say nothing about its events
        // and are passed over, like the edited link itself.
        if (other == Editing || other->Trigger != Trigger) continue;
        const TVariable* measure = Trigger->FindVariable("Measure Ev" + std::to_string(other->TriggerEntity));
        if (!VariableCounts(measure)) continue;
        // The register number is in the low 16 bits; the upper ones must go before it is compared
        // with a descriptor's register.
        const uint32_t reg = StoredUInt(measure) & 0xFFFF;
        for (int i = group.First; i <= group.Last; ++i) {
            const TVariable* v = Trigger->FindVariable(MeasureVariable(rows[size_t(i)].Name));
            if (v && v->Descriptor->Register == reg) return true;
        }
    }
    return false;
}

// The factor comes from the variable that the measure depends on. A missing, not counting or zero
// one gives 1, so the result is never 0 and ShownThreshold can divide by it.
double ThresholdFactor(const TModule* M, const std::string& Name)
{
    const TVariable* v = M ? M->FindVariable(MeasureVariable(Name)) : nullptr;
    if (!v) return 1;
    const TVariable* d = v->Dependency;
    if (VariableCounts(d)) {
        const int32_t f = int32_t(StoredUInt(d));
        if (f != 0) return f;
    }
    return 1;
}

double StoredThreshold(const TModule* M, const TMeasureSpec& Spec, double Shown)
{
    const TVariable* v = M ? M->FindVariable(MeasureVariable(Spec.name)) : nullptr;
    // A missing variable or a scale of 0 counts as 1, which keeps the division below defined. With
    // a scale of 0.1 and a factor of 10, a shown 230 is stored as 23000.
    const double scale = v && v->Descriptor->Scale != 0 ? v->Descriptor->Scale : 1.0;
    // The module keeps whole units: a shown value between two of them would be cut on the way.
    return std::round(Shown / scale * ThresholdFactor(M, Spec.name));
}

// The way back from StoredThreshold: a stored 23000 with a scale of 0.1 and a factor of 10 shows
// as 230.
double ShownThreshold(const TModule* M, const TMeasureSpec& Spec, double Stored)
{
    const TVariable* v = M ? M->FindVariable(MeasureVariable(Spec.name)) : nullptr;
    return Stored * (v ? v->Descriptor->Scale : 1.0) / ThresholdFactor(M, Spec.name);
}

// Gives the value the module would hold after a write, the nearest multiple of the variable's
// scale. With a scale of 0.5, 1.3 becomes round(2.6) = 3 steps, which is 1.5.
double HeldValue(const TModule& M, const std::string& Name, double Value)
{
    const TVariable* v = M.FindVariable(Name);
    const double scale = v && v->Descriptor->Scale != 0 ? v->Descriptor->Scale : 1.0;
    return std::round(Value / scale) * scale;
}
