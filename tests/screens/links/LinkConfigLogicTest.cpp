// The link editor's rules without a screen: the table by model type against the type flags, what
// Save writes and DeleteLink undoes per type and entity, the panels, tabs and limits, and the
// breaker commands' sub-command table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LinkConfigLogic.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "Variable.h"

namespace {

// Base of the expected-write builders below. A field the caller doesn't pass keeps the struct's
// own default, so an expected entry differs from a fresh one only in what its kind carries. The
// default mask has all 32 bits set and so stands for a whole value, not a bit field.
TLinkWrite Write(TLinkWrite::TKind kind, const std::string& v, uint32_t value = 0, uint32_t mask = 0xFFFFFFFFu)
{
    TLinkWrite w;
    w.Kind = kind;
    w.Variable = v;
    w.Value = value;
    w.Mask = mask;
    return w;
}
// The mask names the bits the write may touch and the value what they become. 0x36 under mask 0x37
// sets bits 1, 2, 4 and 5, clears bit 0 and leaves bit 3 and those above bit 5 as the module has
// them. Without a mask the whole variable is replaced.
TLinkWrite WriteBits(const std::string& v, uint32_t value, uint32_t mask = 0xFFFFFFFFu)
{
    return Write(TLinkWrite::Bits, v, value, mask);
}
TLinkWrite WriteMap(const std::string& v, uint32_t value)
{
    return Write(TLinkWrite::Map, v, value);
}
// An unmapping is a kind of its own, apart from a Map write of 0x8000: Save is expected to give
// Map entries for the positions it leaves free, DeleteLink's resets Unmap entries.
TLinkWrite WriteUnmap(const std::string& v)
{
    return Write(TLinkWrite::Unmap, v, kNotAvailable);
}
// The number travels in Real, and Value stays 0. With fieldToo false the write is meant for the
// project alone, which DescribeWrites marks "(project)".
TLinkWrite WriteReal(const std::string& v, double value, bool fieldToo = true)
{
    TLinkWrite w = Write(TLinkWrite::Float, v);
    w.Real = value;
    w.FieldToo = fieldToo;
    return w;
}
// For a label, Variable holds the label's key and Text its content; the numeric fields play no
// part.
TLinkWrite WriteLabel(const std::string& key, const std::string& text)
{
    TLinkWrite w = Write(TLinkWrite::Label, key);
    w.Text = text;
    return w;
}

// Prints one line per write, with the kind as its enum number and then value/mask, so that a
// failed comparison shows the whole list that was produced. Bit values and masks come out in
// decimal: 0x36/0x37 reads 54/55.
std::string DescribeWrites(const std::vector<TLinkWrite>& writes)
{
    std::string s;
    for (const TLinkWrite& w : writes)
        s += "\n  " + std::to_string(int(w.Kind)) + " " + w.Variable + " " + std::to_string(w.Value) + "/" +
             std::to_string(w.Mask) + " " + std::to_string(w.Real) + (w.FieldToo ? "" : " (project)") + " " + w.Text;
    return s;
}

// Every type a flag lets take a side has a row that gives that side something; no type has two rows.
TEST(LinkConfigLogic, TheRulesTableCoversEveryTypeTheFlagsAdmitOnce)
{
    // Counts how many rows name each type. A zero in Types is an empty slot and is skipped, or the
    // padding of short rows would count as a type named many times.
    std::map<int32_t, int> rows;
    for (const TLinkTypeRule& r : LinkRules())
        for (int32_t t : r.Types)
            if (t != 0)
                ++rows[t];
    for (const auto& [type, count] : rows)
        EXPECT_EQ(count, 1) << type;
    // Walks the plain numbers instead of a list of known types, so a type that gets a link flag
    // but no rule row is caught. The range must reach past the highest type in use: 1011 is inside
    // it, and a type above 1100 would need a higher bound.
    for (int32_t t = 0; t <= 1100; ++t) {
        const uint32_t flags = ModelTypeFlags(t);
        if (flags & kTypeFlagLinkTrigger) {
            EXPECT_NE(LinkSideRule(t, true).Entities, TEntities::None) << t << " triggers";
        }
        // An action type needs all three: entities to choose, writes for Save and resets for
        // DeleteLink. Missing resets would leave a mapping in the module after its link is gone.
        if (flags & kTypeFlagLinkAction) {
            EXPECT_NE(LinkSideRule(t, false).Entities, TEntities::None) << t << " acts";
            EXPECT_NE(LinkSideRule(t, false).Writes, TWrites::None) << t << " acts";
            EXPECT_NE(LinkSideRule(t, false).Resets, TResets::None) << t << " acts";
        }
    }
    // The measure modules are the measure types of the model, and only they carry ten alarms.
    for (int32_t t : kMeasureModelTypes) {
        EXPECT_TRUE(IsMeasureType(t)) << t;
        EXPECT_EQ(LinkRule(t).TriggerLimit, 10) << t;
    }
    // The limit counts links per trigger module: with 3, the inputs module can still take a link
    // after two alarm links but not after three.
    EXPECT_EQ(LinkRule(kModelTypeInputs).TriggerLimit, 3);
    EXPECT_EQ(LinkRule(kModelTypeBreakerBM).TriggerLimit, 1) << "a breaker with a measure event counts as any other";
    // 4242 has no row, so this pins the fallback: a limit of 1 and no entities on the trigger
    // side, rather than a failed lookup.
    EXPECT_EQ(LinkRule(4242).TriggerLimit, 1) << "a type without a row";
    EXPECT_EQ(LinkRule(4242).Trigger.Entities, TEntities::None);
}

TEST(LinkConfigLogic, PanelsTabsAndTheSubCommandTable)
{
    struct Case {
        int32_t type;
        bool trigger;
        int32_t code;
        TPanel panel;
        int actionTab;
    };
    // An action tab of -1 means the panel has none. The tab follows from panel and code alone, so
    // the first row expects 0 although it is a trigger: both sides of the inputs share the Input
    // panel. Breaker commands split by code, with 1 and 2 on tab 2 and the combined command 4 on
    // tab 3.
    const Case cases[] = {
        {kModelTypeInputs, true, 2, TPanel::Input, 0},
        {kModelTypeInputs, false, 3, TPanel::Input, 0},
        {kModelTypeGenericCommand, false, 2, TPanel::GenericCommand, 4},
        {kModelTypeBreakerCommand, false, 1, TPanel::BreakerCommand, 2},
        {kModelTypeBreakerCommand, false, 2, TPanel::BreakerCommand, 2},
        {kModelTypeBreakerCommand, false, 4, TPanel::BreakerCommand, 3},
        {kModelTypeContactsContactor, false, 3, TPanel::Contactor, 1},
        {kModelTypeContactsContactor, true, 1, TPanel::None, -1},  // contacts as a trigger: no settings
        {kModelTypeMeasureCt, true, 1, TPanel::Measure, -1},
        {kModelTypeBreakerBM, true, 1, TPanel::Measure, -1},
        {kModelTypeBreakerBM, true, 22, TPanel::None, -1},  // a protection event
        {kModelTypeBreakerAE, true, 31, TPanel::None, -1},
        {kModelTypeBreakerState, true, 2, TPanel::None, -1},
        {kModelTypeTripState, true, 1, TPanel::None, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.trigger ? " trigger " : " action ") + std::to_string(c.code));
        EXPECT_EQ(PanelOf(c.type, c.trigger, c.code), c.panel);
        EXPECT_EQ(ActionTabOf(c.panel, c.code), c.actionTab);
    }
    // The alarm section shows with an input's and a measure event's settings only.
    EXPECT_TRUE(LinkSideRule(kModelTypeInputs, true).Alarm);
    EXPECT_TRUE(LinkSideRule(kModelTypeMeasure3PN, true).Alarm);
    EXPECT_FALSE(LinkSideRule(kModelTypeBreakerState, true).Alarm);

    // a of Open and Close by code, and the controls each half is shown in ("" 0, "O" 1, "C" 2).
    const int a[5][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 0}, {0, 1}};
    // Here -1 marks a half the command doesn't use. A single command (code 1 or 2) shows its one
    // half in set 0, while the combined codes 3 and 4 show Open in set 1 and Close in set 2.
    const int controls[5][2] = {{-1, -1}, {0, -1}, {-1, 0}, {1, 2}, {1, 2}};
    for (int code = 0; code <= 4; ++code)
        for (int h = 0; h < 2; ++h) {
            // Codes 3 and 4 use both halves and differ only in which one carries 1: code 3 gives
            // Open 1 and Close 0, code 4 the reverse. The same numbers come back as the
            // "Automation" writes in the save test.
            EXPECT_EQ(HalfValue(code, h), a[code][h]) << code << " " << h;
            EXPECT_EQ(BreakerHalfControls(code, h), controls[code][h]) << code << " " << h;
        }
    // A code past the table must give the "unused" value, not read beyond the end.
    EXPECT_EQ(HalfValue(5, 0), -1);
}

// Save's writes in order, per side, type and entity: the cases of the write tables.
TEST(LinkConfigLogic, SaveWritesEachSideByTypeAndEntity)
{
    TLinkControls input;  // input 2: ON, an alarm in state OFF with its message, the time never read
    input.ActiveOn = true;
    input.ActiveKnown = true;
    input.Alarm = true;
    input.AlarmStateOn = false;
    input.AlarmStateKnown = true;
    // The middle flag says the value is known, from the module or from the user. It is false here,
    // so no "Alarm time 2" write is expected, and the module keeps its own time instead of taking
    // the box's 1.0.
    input.AlarmTime = {1.0, false, true};
    input.AlarmMessage = "Pump fault";
    // Copies input and then adds what the link was when opened. With entity 1 and its alarm, the
    // write to "Options 1" clears 0x22 (alarm and link bits), where input 2, not the old entity,
    // loses only 0x20.
    TLinkControls moved = input;  // an alarm link moved from input 1
    moved.OpeningTriggerEntity = 1;
    moved.OpeningAlarm = true;
    moved.AlarmTime = {2.5, true, true};
    // With nothing known, the mask must leave the state bits out: input 1 gets 0x30 under mask
    // 0x32, so bits 0 and 2 stay as the module has them. Output 1 gets no options write at all,
    // only its mappings.
    TLinkControls unknown;  // nothing read from the module, nothing set by the user
    // Expected as 0x0B under mask 0x0F: maintained 0x01, N.C. 0x02 and interlocked 0x08. The
    // disabled time is not written, while the disabled but known delay goes to the project only.
    TLinkControls output;   // N.C., interlocked, maintained; time disabled, delay disabled but known
    output.NormalClosed = true;
    output.Interlocked = true;
    output.Activation = 1;
    output.OptionsKnown = true;
    output.Time = {3, true, false};
    output.OutputDelay = {4, true, false};
    // Index 0 is Open and 1 is Close. The disabled Open time yields no "Time Open" write, but
    // "Delay Open" is written although its last flag is false too: unlike an output's delay, a
    // half's delay goes to the module as well.
    TLinkControls halves;  // the shown halves' boxes; the Open time disabled
    halves.HalfTime[0] = {1, true, false};
    halves.HalfTime[1] = {2, true, true};
    halves.HalfDelay[0] = {3, true, false};
    halves.HalfDelay[1] = {4, true, true};
    // The options come out as 7 under mask 7: bit 1 for the event in use, bit 2 for under the
    // threshold and bit 0 for the alarm.
    TLinkControls event;  // a measure event under its threshold with an alarm
    event.Alarm = true;
    event.AlarmMessage = "Over voltage";
    event.HasMeasure = event.HasMeasureVariable = true;
    event.MeasureRegister = 0x502A;
    event.Threshold = 1250;
    event.Delay = 2;
    event.Hysteresis = 5;
    event.Under = true;
    // Event 22 has no settings of its own, so the one expected write clears bits 0 and 1 of
    // "Options Ev1", releasing the measure event that the link leaves behind.
    TLinkControls protection;  // a protection event after the measure event with an alarm
    protection.OpeningTriggerEntity = 1;
    protection.OpeningAlarm = true;

    struct Case {
        const char* what;
        int32_t type;
        bool trigger;
        int32_t code;
        // A reference, so the controls above must outlive the table. Several rows share one
        // object, which shows that the type and code, not the controls, make the difference.
        const TLinkControls& controls;
        std::vector<TLinkWrite> writes;
    };
    // Stands for the trigger's register. On the action side it must appear in the chosen entity's
    // map position, while positions not chosen get 0x8000, which maps nothing.
    const uint16_t r = 0x1001;
    // The lists are compared in order, so moving a write fails a row even when the same writes
    // remain. An input used as an action gets 0x10 under mask 0x30: its link bit is cleared, since
    // that bit belongs to a trigger. For a single breaker command the unused half is mapped to
    // 0x8000 and still gets "Automation" 1.
    const Case cases[] = {
        {"inputs trigger, input 2",
         kModelTypeInputs,
         true,
         2,
         input,
         {WriteBits("Options 1", 0, 0x20), WriteBits("Options 2", 0x36, 0x37), WriteLabel("Event 2 Tag", "Pump fault"),
          WriteMap("Map position 2", 0x8000), WriteBits("Options 3", 0, 0x20)}},
        {"alarm moved from input 1 to 3",
         kModelTypeInputs,
         true,
         3,
         moved,
         {WriteBits("Options 1", 0, 0x22), WriteBits("Options 2", 0, 0x20), WriteBits("Options 3", 0x36, 0x37),
          WriteReal("Alarm time 3", 2.5), WriteLabel("Event 3 Tag", "Pump fault"), WriteMap("Map position 3", 0x8000)}},
        {"inputs trigger, states never read",
         kModelTypeInputs,
         true,
         1,
         unknown,
         {WriteBits("Options 1", 0x30, 0x32), WriteMap("Map position 1", 0x8000), WriteBits("Options 2", 0, 0x20),
          WriteBits("Options 3", 0, 0x20)}},
        {"contactor as trigger",
         kModelTypeContactsContactor,
         true,
         2,
         unknown,
         {WriteMap("Map position Open", 0x8000), WriteMap("Map position Close", 0x8000)}},
        {"contacts module as trigger", kModelTypeContacts, true, 2, unknown, {}},
        {"breaker state", kModelTypeBreakerState, true, 1, unknown, {}},
        {"measure event",
         kModelTypeMeasure3PN,
         true,
         1,
         event,
         {WriteBits("Measure Ev1", 0x502A), WriteReal("Threshold Ev1", 1250), WriteReal("Delay Ev1", 2),
          WriteReal("Hysteresis Ev1", 5), WriteLabel("Event 1 Tag", "Over voltage"), WriteBits("Options Ev1", 7, 7)}},
        {"protection event of a breaker", kModelTypeBreakerBM, true, 22, protection, {WriteBits("Options Ev1", 0, 3)}},
        {"inputs action, input 2",
         kModelTypeInputs,
         false,
         2,
         input,
         {WriteBits("Options 1", 0, 0x20), WriteMap("Map position 1", 0x8000), WriteBits("Options 2", 0x10, 0x30),
          WriteMap("Map position 2", r), WriteBits("Options 3", 0, 0x20), WriteMap("Map position 3", 0x8000)}},
        {"output 2",
         kModelTypeGenericCommand,
         false,
         2,
         output,
         {WriteBits("Options 2", 0x0B, 0x0F), WriteReal("Delay 2", 4, false), WriteMap("Map position 1", 0x8000),
          WriteMap("Map position 2", r)}},
        {"output 1, nothing known",
         kModelTypeGenericCommand,
         false,
         1,
         unknown,
         {WriteMap("Map position 1", r), WriteMap("Map position 2", 0x8000)}},
        {"breaker open command",
         kModelTypeBreakerCommand,
         false,
         1,
         halves,
         {WriteReal("Delay Open", 3), WriteMap("Map position Open", r), WriteBits("Automation Open", 1),
          WriteMap("Map position Close", 0x8000), WriteBits("Automation Close", 1)}},
        {"breaker close command",
         kModelTypeBreakerCommand,
         false,
         2,
         halves,
         {WriteMap("Map position Open", 0x8000), WriteBits("Automation Open", 1), WriteReal("Time Close", 2),
          WriteReal("Delay Close", 4), WriteMap("Map position Close", r), WriteBits("Automation Close", 1)}},
        {"breaker open + close",
         kModelTypeBreakerCommand,
         false,
         3,
         halves,
         {WriteReal("Delay Open", 3), WriteMap("Map position Open", r), WriteBits("Automation Open", 1),
          WriteReal("Time Close", 2), WriteReal("Delay Close", 4), WriteMap("Map position Close", r),
          WriteBits("Automation Close", 0)}},
        {"breaker close + open",
         kModelTypeBreakerCommand,
         false,
         4,
         halves,
         {WriteReal("Delay Open", 3), WriteMap("Map position Open", r), WriteBits("Automation Open", 0),
          WriteReal("Time Close", 2), WriteReal("Delay Close", 4), WriteMap("Map position Close", r),
          WriteBits("Automation Close", 1)}},
        {"contactor close + open",
         kModelTypeContactorCommand,
         false,
         4,
         unknown,
         {WriteMap("Map position Open", r), WriteBits("Automation Open", 0), WriteMap("Map position Close", r),
          WriteBits("Automation Close", 1)}},
    };
    for (const Case& c : cases) {
        // Only the action side takes the register, because it is the action module that stores
        // where its trigger is found.
        const std::vector<TLinkWrite> writes =
            c.trigger ? TriggerWrites(c.type, c.code, c.controls) : ActionWrites(c.type, c.code, r, c.controls);
        EXPECT_EQ(writes, c.writes) << c.what << DescribeWrites(writes);
    }
}

// Resets touch only what belongs to the link: bits are cleared under a mask and mappings released,
// while times, thresholds and labels stay in the module.
TEST(LinkConfigLogic, DeleteUndoesWhatSaveWrote)
{
    struct Case {
        const char* what;
        int32_t type;
        bool trigger;
        int32_t code;
        // Tells a link with an action from an alarm alone. On input 2 the first clears 0x22 there
        // and 0x20 on the other two inputs, the second only the alarm bit 0x02, so the link bits
        // of a link that does have an action survive.
        bool hasAction;
        std::vector<TLinkWrite> writes;
    };
    // With entity 0 it isn't known which input's alarm was the link's own, so only the link bits
    // are cleared and the alarm bits stay. An action side releases every map position whatever the
    // code, and the measure event's mask of 3 leaves its over/under bit alone.
    const Case cases[] = {
        {"alarm link of input 2 with an action",
         kModelTypeInputs,
         true,
         2,
         true,
         {WriteBits("Options 1", 0, 0x20), WriteBits("Options 2", 0, 0x22), WriteBits("Options 3", 0, 0x20)}},
        {"alarm only, input 2", kModelTypeInputs, true, 2, false, {WriteBits("Options 2", 0, 0x02)}},
        {"entity not decoded",
         kModelTypeInputs,
         true,
         0,
         true,
         {WriteBits("Options 1", 0, 0x20), WriteBits("Options 2", 0, 0x20), WriteBits("Options 3", 0, 0x20)}},
        {"inputs action",
         kModelTypeInputs,
         false,
         1,
         true,
         {WriteUnmap("Map position 1"), WriteUnmap("Map position 2"), WriteUnmap("Map position 3")}},
        {"outputs",
         kModelTypeGenericCommand,
         false,
         2,
         true,
         {WriteUnmap("Map position 1"), WriteUnmap("Map position 2")}},
        {"breaker command",
         kModelTypeBreakerCommand,
         false,
         3,
         true,
         {WriteUnmap("Map position Open"), WriteUnmap("Map position Close")}},
        {"contactor as trigger",
         kModelTypeContactsContactor,
         true,
         1,
         true,
         {WriteUnmap("Map position Open"), WriteUnmap("Map position Close")}},
        {"measure event", kModelTypeMeasureCt, true, 1, true, {WriteBits("Options Ev1", 0, 3)}},
        {"breaker protection event, alarm only", kModelTypeBreakerBM, true, 22, false, {}},
        {"contacts module", kModelTypeContacts, true, 1, true, {}},
        {"breaker state", kModelTypeBreakerStateFast, true, 1, true, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TLinkWrite> writes = ResetWrites(c.type, c.trigger, c.code, c.hasAction);
        EXPECT_EQ(writes, c.writes) << c.what << DescribeWrites(writes);
    }
}

}  // namespace

// A failure text names the module as the editor lists it, and what a variable carries as the editor
// shows it (the entity by its list's name, the setting by the label beside its control), so that
// the two modules' "Options 1" or "Map position 1" are told apart; never a register's name.
TEST(LinkConfigLogic, FailureTextsNameTheModuleAndTheSettingAsTheEditorShowsThem)
{
    struct Case {
        int32_t type;
        const char* variable;
        const char* shown;
    };
    // An input's name comes from its label, so "Options 2" and "Map position 2" both read
    // "Doorbell", and without a label the numbered name stands in. Halves and events have fixed
    // names, and the contactor's plain "Time" belongs to no half, so its text is the setting's
    // label alone.
    const Case cases[] = {
        {kModelTypeInputs, "Options 2", "settings of Doorbell"},  // the input's own name
        {kModelTypeInputs, "Map position 2", "settings of Doorbell"},
        {kModelTypeInputs, "Alarm time 1", "Time for alarm activation [s] of Input 1"},
        {kModelTypeInputs, "Map position 3", "settings of Input 3"},  // no name given
        {kModelTypeGenericCommand, "Options 1", "settings of Output 1"},
        {kModelTypeGenericCommand, "Time 2", "Activation time [s] of Output 2"},
        {kModelTypeGenericCommand, "Delay 1", "Delay [s] of Output 1"},
        {kModelTypeBreakerCommand, "Map position Close", "settings of Close"},
        {kModelTypeBreakerCommand, "Delay Open", "Delay [s] of Open"},
        {kModelTypeContactorCommand, "Time", "Activation time [s]"},
        {kModelTypeMeasure3PN, "Threshold Ev1", "Threshold of Event"},
        {kModelTypeMeasure3PN, "Hysteresis Ev1", "Hysteresis [%] of Event"},
        {kModelTypeMeasure3PN, "Options Ev1", "settings of Event"},
        {kModelTypeInputs, "Firmware", "Firmware"},  // not on the editor: its own name
    };
    TModuleSet set;
    set.Name = "Pumps";
    set.Address = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " of type " + std::to_string(c.type));
        // A model table line built for each type, with the type also as the object code. The
        // module keeps a bare pointer to the model, which is why the model is declared before it
        // and outlives it.
        TModuleModel model(std::to_string(c.type) + ";1;Unit;" + std::to_string(c.type) + ";1");
        TModule m;
        m.Model = &model;
        m.Set = &set;
        m.Name = "North board";
        // All rows get the same labels, whatever their type. "Input 3 Tag" is left out on purpose:
        // the row for "Map position 3" relies on its absence.
        m.Labels["Input 1 Tag"] = "Input 1";
        m.Labels["Input 2 Tag"] = "Doorbell";
        m.Labels["Output 1 Tag"] = "Output 1";
        m.Labels["Output 2 Tag"] = "Output 2";
        EXPECT_EQ(SettingOnPage(m, c.variable), c.shown);
        // Checked for every type, since the module's text depends on its name and its set and not
        // on its model.
        EXPECT_EQ(ModuleOnPage(m), "North board (Pumps, address 9)");
    }
}
