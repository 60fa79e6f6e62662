/*
 * Pins down how a TModule behaves on its own: how it is built from a model, which defaults and
 * labels it starts with, which settings count as in use, what range a measure has, who may trigger
 * whom and what a copy keeps. Most tests walk a table of cases, build a fresh module by type for
 * each row, apply the row's settings and compare one answer, so rows do not influence each other.
 * The link and copy tests also depend on the global OfflineEditing, which they set themselves
 * before asking. Where a module needs a set, the set is added to a project first and takes
 * ownership of the module.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ModelTypes.h"
#include "Module.h"
#include "ProjectModels.h"

namespace {

using ModuleTest = ProjectTest;

// Picks the setter from the variable's own value type, so one double serves both kinds. For a
// variable that is not real, the value must be a whole number from 0 up, since the cast drops a
// fraction and cannot carry a negative. An unknown name fails the test, but the ASSERT leaves only
// this helper and the caller runs on.
void Set(TModule& module, const std::string& name, double value)
{
    TVariable* variable = module.FindVariable(name);
    ASSERT_NE(variable, nullptr) << name;
    if (variable->ValueType() == kValueReal)
        variable->SetFloat(value);
    else
        variable->SetUInt(static_cast<uint32_t>(value));
}

}  // namespace

// With neither a model nor a set behind it, each accessor has to fall back to an empty or zero
// answer instead of following a null pointer.
TEST_F(ModuleTest, NewModuleIsEmpty)
{
    TModule module;
    EXPECT_EQ(module.Model, nullptr);
    EXPECT_EQ(module.FunctionMasks, nullptr);
    EXPECT_EQ(module.DipSwitches, 255);
    EXPECT_EQ(module.RotaryAddress, 0);
    EXPECT_EQ(module.CommStatus, 0);
    EXPECT_TRUE(module.Variables.empty());
    EXPECT_TRUE(module.Labels.empty());
    EXPECT_EQ(module.GroupAddress(), 0);  // outside a set
    EXPECT_EQ(module.ObjectCode(), 0);
    EXPECT_EQ(module.DisplayName(), "");
    // The missing model decides here, not the null partner: a module of type 22 asked about a null
    // partner answers true in LinkRoles.
    EXPECT_FALSE(module.CanTrigger(nullptr, false));
}

// One module is initialised again and again, and every step relies on the labels the previous one
// left, so the order of the blocks matters.
TEST_F(ModuleTest, InitFromModelBuildsVariablesDependenciesAndLabels)
{
    TModule module;
    module.InitFromModel(ModelOfType(1000), false);
    const auto table = ModelVariables(1000);
    ASSERT_EQ(module.Variables.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        // Addresses are compared, not contents: the variable must point into the model's own
        // table, in table order. A descriptor copied into the module would fail here even with
        // equal fields.
        EXPECT_EQ(module.Variables[i]->Descriptor, &table[i]);
        EXPECT_EQ(module.Variables[i]->Owner, &module);
        EXPECT_FALSE(module.Variables[i]->Valid);
    }
    // The fillers share one name: the map keeps the first.
    const auto firstFiller =
        std::find_if(module.Variables.begin(), module.Variables.end(), [](const auto& v) { return v->Name() == "-"; });
    ASSERT_NE(firstFiller, module.Variables.end());
    EXPECT_EQ(module.FindVariable("-"), firstFiller->get());
    ASSERT_NE(module.FindVariable("I1"), nullptr);
    // The dependency is resolved to the variable object of this same module, so it has to be
    // linked anew whenever the variables are rebuilt.
    EXPECT_EQ(module.FindVariable("I1")->Dependency, module.FindVariable("I factor"));
    EXPECT_EQ(module.FindVariable("i1"), nullptr);  // names are exact
    EXPECT_EQ(module.FunctionMasks, ModelFunctionMasks(1000));
    EXPECT_TRUE(module.Labels.empty());

    // A key that no model defines, added by hand to see whether it outlives the change of type
    // below.
    module.Labels["Own note"] = "kept";
    module.InitFromModel(ModelOfType(22), false);
    EXPECT_EQ(module.Variables.size(), ModelVariables(22).size());
    // Variables are replaced as a whole, unlike labels, which are merged: nothing of type 1000
    // remains.
    EXPECT_EQ(module.FindVariable("I1"), nullptr);
    EXPECT_EQ(module.GetLabel("Input 1 Tag"), "Input 1");
    EXPECT_EQ(module.GetLabel("Event 3 Tag"), "Alarm on Input 3");
    EXPECT_EQ(module.GetLabel("Own note"), "kept");  // keys the type does not define stay
    EXPECT_EQ(module.GetLabel("No such"), "");

    module.Labels["Input 1 Tag"] = "Door";
    module.InitFromModel(ModelOfType(22), false);
    EXPECT_EQ(module.GetLabel("Input 1 Tag"), "Input 1");  // the type's keys start over

    module.InitFromModel(ModelOfType(21), false);  // the Interface: no variables, no labels
    EXPECT_TRUE(module.Variables.empty());
    // Seven is the six labels type 22 defines plus "Own note". A type without labels of its own
    // removes none.
    EXPECT_EQ(module.Labels.size(), 7u);  // only the earlier ones
}

// Each type is built twice, with and without defaults. The plain twin must hold the same variable
// as not valid, which shows that the value comes from the defaults and not from building the
// module.
TEST_F(ModuleTest, DefaultsByModelType)
{
    struct Case {
        int32_t type;
        // Doubles hold whole-number options and real settings alike, because AsFloat is what reads
        // both back below.
        std::vector<std::pair<const char*, double>> values;
    };
    const Case cases[] = {
        {22, {{"Options 1", 0}, {"Options 3", 0}, {"Alarm time 1", 1.0}, {"Alarm time 3", 1.0}}},
        {30, {{"Map position 1", 0}, {"Options 2", 0}, {"Time 1", 1.0}, {"Time 2", 1.0}, {"Delay 2", 0}}},
        {31, {{"Options Open", 0}, {"Time Open", 1.0}, {"Delay Close", 0}, {"Time Close", 1.0}}},
        {32, {{"Options", 0}, {"Time", 1.0}, {"Delay", 0}}},
        {33, {{"Contacts", 1}, {"Options 1", 0}, {"Options 4", 0}}},
        {37, {{"Contacts", 1}, {"Options 4", 0}}},
        {34, {{"Unit 1", 1}, {"Unit 3", 1}, {"Weight 1", 1.0}, {"Weight 3", 1.0}}},
        {35,
         {{"Options", 0x1100},
          {"Measure Ev1", 0},
          {"Threshold Ev1", 1.0},
          {"Hysteresis Ev1", 5.0},
          {"Delay Ev1", 1.0},
          {"Options Ev1", 2}}},
        {49, {{"Options", 0x1100}, {"Hysteresis Ev1", 5.0}}},
        {36, {{"Options", 0x3300}, {"Options Ev1", 2}}},
        {50, {{"Options", 0x3300}, {"Threshold Ev1", 1.0}}},
        {44, {{"Options", 0x3300}, {"CT Ratio", 50}, {"Delay Ev1", 1.0}}},
    };
    for (const Case& c : cases) {
        auto plain = NewModule(c.type, false);
        auto module = NewModule(c.type, true);
        for (const auto& [name, value] : c.values) {
            const TVariable* v = module->FindVariable(name);
            // Stops before the pointer is used. It covers the lookup in the plain twin too, as
            // both modules have the same type and so the same variable names.
            ASSERT_NE(v, nullptr) << c.type << " " << name;
            EXPECT_TRUE(v->Valid) << c.type << " " << name;
            EXPECT_DOUBLE_EQ(v->AsFloat(), value) << c.type << " " << name;
            EXPECT_FALSE(plain->FindVariable(name)->Valid) << c.type << " " << name;
        }
    }
    // No defaults for these; 1010 has no event settings to take them.
    for (int32_t type : {23, 46, 1000, 1010, 1011}) {
        auto module = NewModule(type, true);
        for (const auto& v : module->Variables)
            EXPECT_FALSE(v->Valid) << type << " " << v->Name();
    }
}

// The user's name replaces the model's text in DisplayName only; the object code stays that of the
// model.
TEST_F(ModuleTest, NamesAndCodes)
{
    auto module = NewModule(22);
    EXPECT_EQ(module->DisplayName(), "Device 0x2200");
    module->Name = "Hall";
    EXPECT_EQ(module->DisplayName(), "Hall");
    EXPECT_EQ(module->ObjectCode(), 0x2200);

    TModuleSets project;
    TModuleSet* set = AddSetOf(project, 12, "G", {});
    // The set now owns the module and the local pointer is empty, so the test goes on through the
    // returned one, which stays good as long as the project lives.
    TModule* inSet = set->AddModule(std::move(module));
    EXPECT_EQ(inSet->Set, set);
    // The module stores no address of its own: 12 is the address of the set, and the same call
    // gives 0 outside one.
    EXPECT_EQ(inSet->GroupAddress(), 12);

    struct Case {
        uint32_t low, high;
        const char* text;
    };
    // The high word is printed first, each word as two groups of four digits with leading zeros
    // kept. In the last row, high 0x000B0000 gives 000B-0000 and low 0x0000000A gives 0000-000A,
    // so swapped words or swapped halves would both show.
    const Case ids[] = {
        {0, 0, "0000-0000-0000-0000"},
        {0x89ABCDEF, 0x01234567, "0123-4567-89AB-CDEF"},
        {0xFFFFFFFF, 0xFFFFFFFF, "FFFF-FFFF-FFFF-FFFF"},
        {0x0000000A, 0x000B0000, "000B-0000-0000-000A"},
    };
    for (const Case& c : ids)
        EXPECT_EQ(FormatIdCode(c.low, c.high), c.text);
}

TEST_F(ModuleTest, VariableUseFollowsTheOptions)
{
    struct Case {
        int32_t type;
        std::vector<std::pair<const char*, double>> setup;
        const char* variable;
        bool used;
    };
    // The rows come in pairs around a limit. For type 33 the number in the name is held against
    // "Contacts": "Options 3" is used with 3 or 4 contacts and not with 2. For type 35, 0x8000 in
    // "Measure Ev1" switches off the other settings of that event, while "Options", which belongs
    // to no event, stays in use.
    const Case cases[] = {
        {22, {{"Options 1", 2}}, "Alarm time 1", true},
        {22, {{"Options 1", 1}}, "Alarm time 1", false},  // only bit 2 enables the alarm time
        {22, {{"Options 2", 2}}, "Alarm time 1", false},  // the digit picks the input
        {22, {{"Options 1", 0}}, "Options 1", true},
        {30, {{"Options 1", 0}}, "Time 1", true},
        {30, {{"Options 1", 1}}, "Time 1", true},
        {30, {{"Options 1", 4}}, "Time 1", false},
        {30, {{"Options 2", 2}}, "Time 2", false},
        {31, {{"Options Open", 6}}, "Time Open", false},
        {31, {{"Options Close", 0}}, "Time Close", true},
        {33, {{"Contacts", 3}}, "Options 3", true},
        {33, {{"Contacts", 4}}, "Options 3", true},
        {33, {{"Contacts", 2}}, "Options 3", false},
        {33, {{"Contacts", 0}}, "Options", true},  // no number: not a contact's options
        {37, {{"Contacts", 3}}, "Options 4", false},
        {35, {{"Measure Ev1", 0x8000}}, "Threshold Ev1", false},
        {35, {{"Measure Ev1", 0x8000}}, "Options Ev1", false},
        {35, {{"Measure Ev1", 0x8000}}, "Options", true},
        {35, {{"Measure Ev1", 1}}, "Threshold Ev1", true},
        {54, {{"Measure Ev1", 0x8000}}, "Hysteresis Ev1", false},
        {1011, {{"Measure Ev1", 0x8000}}, "Threshold Ev1", true},  // not a measure module type
        {34, {}, "Weight 1", true},
    };
    for (const Case& c : cases) {
        auto module = NewModule(c.type);
        for (const auto& [name, value] : c.setup)
            Set(*module, name, value);
        EXPECT_EQ(module->IsVariableUsed(module->FindVariable(c.variable)), c.used) << c.type << " " << c.variable;
    }
    // A null variable counts as not used, so the result of a failed FindVariable can be passed
    // straight in.
    EXPECT_FALSE(NewModule(22)->IsVariableUsed(nullptr));
}

TEST_F(ModuleTest, MeasureRanges)
{
    struct Case {
        int32_t type;
        const char* name;
        bool found;
        double min, max;
    };
    // Whether a range exists depends on both the name and the type: type 22 knows the voltage U12
    // but no current, and names such as I12 or U1 match nothing even on a type that measures.
    const Case cases[] = {
        {50, "I", true, 0, 450},   {44, "P2", true, -2200, 2200}, {35, "P", true, -66, 66}, {36, "S1", true, 0, 22},
        {22, "U12", true, 0, 500}, {35, "V3", true, 0, 289},      {35, "f", true, 45, 65},  {35, "PF", true, -1, 1},
        {35, "Q1", false, 0, 0},   {22, "I", false, 0, 0},        {35, "I12", false, 0, 0}, {35, "U1", false, 0, 0},
    };
    for (const Case& c : cases) {
        auto module = NewModule(c.type);
        // Both limits start at 7, a number no row expects, so a name that is not found must leave
        // the caller's variables untouched as well as return false.
        double min = 7, max = 7;
        EXPECT_EQ(module->MeasureRange(c.name, min, max), c.found) << c.type << " " << c.name;
        EXPECT_DOUBLE_EQ(min, c.found ? c.min : 7) << c.type << " " << c.name;
        EXPECT_DOUBLE_EQ(max, c.found ? c.max : 7) << c.type << " " << c.name;
    }
}

// A measure module without a row in the current-and-power table (the breaker with measures) gives its
// currents and powers the range their registers carry in the units of their scale factor; a factor
// not read leaves the registers' own units.
TEST_F(ModuleTest, MeasureRangesOfATypeWithoutARowComeFromItsRegisters)
{
    struct Case {
        const char* name;
        const char* factor;  // set to 100 when given; the other factors stay unread
        bool found;
        double min, max;
    };
    // A register reaches 32767, and a factor of 100 makes that 32767 / 100 = 327.67; an unread
    // factor leaves 32767. Only P also runs below zero. "P" and "S" follow "3P factor" while "P2"
    // follows "P factor", so "P2" with only "3P factor" set keeps the full -32767 to 32767. The 7s
    // in the rows not found are the starting values left alone.
    const Case cases[] = {
        {"I1", "I factor", true, 0, 327.67},
        {"IN", "I factor", false, 7, 7},
        {"I3", nullptr, true, 0, 32767},
        {"P", "3P factor", true, -327.67, 327.67},
        {"P2", "P factor", true, -327.67, 327.67},
        {"P2", "3P factor", true, -32767, 32767},
        {"S", "3P factor", true, 0, 327.67},
        {"S3", nullptr, true, 0, 32767},
        {"I", "I factor", false, 7, 7},
        {"Q1", "P factor", false, 7, 7},
        {"U12", nullptr, true, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.factor ? std::string(" with ") + c.factor : std::string()));
        auto module = NewModule(1011);
        if (c.factor)
            Set(*module, c.factor, 100);
        double min = 7, max = 7;
        EXPECT_EQ(module->MeasureRange(c.name, min, max), c.found);
        EXPECT_DOUBLE_EQ(min, c.min);
        EXPECT_DOUBLE_EQ(max, c.max);
    }
    // A type with a row keeps the table's range whatever its factor.
    auto meter = NewModule(35);
    // Taken from the registers, 1000 would give an upper limit of 32.767; the 75 expected below
    // shows that the table wins.
    Set(*meter, "I factor", 1000);
    double min = 7, max = 7;
    ASSERT_TRUE(meter->MeasureRange("I1", min, max));
    EXPECT_EQ(std::make_pair(min, max), std::make_pair(0.0, 75.0));
}

// Both directions are asked of the same pair, since one does not follow from the other: 22 and 34
// are linked neither way, while 22 without a partner may do both.
TEST_F(ModuleTest, LinkRoles)
{
    struct Case {
        int32_t self, other;  // other 0: no other module
        bool offline, mapped, skip;
        bool trigger, action;
    };
    // Two modules of type 33 are the delicate case. Their roles turn on whether self's contacts
    // are known: unknown, it may only trigger; known, or offline, it may only act; with the check
    // skipped, it may do both.
    const Case cases[] = {
        {22, 30, false, false, false, true, false},
        {22, 33, false, false, false, true, false},
        {22, 35, false, false, false, false, true},
        {22, 1011, false, false, false, false, true},
        {22, 34, false, false, false, false, false},
        {22, 0, false, false, false, true, true},  // the type flags alone
        {33, 30, false, false, false, true, false},
        {33, 33, false, false, false, true, false},  // contacts unknown: may trigger another 33
        {33, 33, false, true, false, false, true},   // contacts read: may act
        {33, 33, true, false, false, false, true},   // offline counts as known
        {33, 33, true, false, true, true, true},     // skipping the check allows both
        {33, 22, false, false, false, false, true},
        {33, 46, false, false, false, false, true},
        {33, 1000, false, false, false, false, true},
        {33, 34, false, false, false, false, false},
        {33, 0, false, false, false, true, true},
        {35, 22, false, false, false, true, false},
        {30, 22, false, false, false, false, true},
        {34, 0, false, false, false, false, false},
        {46, 33, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        // Set on every row, so that an offline row cannot colour the ones after it.
        OfflineEditing = c.offline;
        auto self = NewModule(c.self);
        // Having a value is what counts, not which one: writing 0 is enough to turn the answers
        // round from those of the row before.
        if (c.mapped)
            Set(*self, "Map position Close", 0);
        auto other = c.other ? NewModule(c.other) : nullptr;
        EXPECT_EQ(self->CanTrigger(other.get(), c.skip), c.trigger) << c.self << " -> " << c.other;
        EXPECT_EQ(self->CanBeActionOf(other.get(), c.skip), c.action) << c.self << " <- " << c.other;
    }
    // Another module without a model counts as none.
    OfflineEditing = false;
    // A partner that exists but has no type leaves only the flags of type 30 to decide, and those
    // let it act but not trigger.
    TModule bare;
    EXPECT_TRUE(NewModule(30)->CanBeActionOf(&bare, false));
    EXPECT_FALSE(NewModule(30)->CanTrigger(&bare, false));
}

// The source gets a value different from a new module's in each identity and status field, so that
// any of them carried over by the copy would be noticed.
TEST_F(ModuleTest, CopyTakesKnownValuesAndLabelsButNoIdentity)
{
    TModuleSets project;
    TModuleSet* set = AddSetOf(project, 4, "G", {});
    TModule* source = set->AddModule(NewModule(35, true));
    source->Name = "Main meter";
    source->IdLow = 0x1234;
    source->IdHigh = 0x5678;
    source->DipSwitches = 3;
    source->RotaryAddress = 4;
    source->CommStatus = 1;
    source->FastPollMask = 256;
    source->Labels["Event 1 Tag"] = "Overload";
    source->FindVariable("Threshold Ev1")->SetFloat(7);
    // Leaves a variable that still holds 7 but is not marked valid, the one case in which the two
    // modes below differ.
    source->FindVariable("Threshold Ev1")->Valid = false;

    // Online, a value that is not valid stays unknown in the copy. Offline, the copy takes the 7
    // and marks it valid, as there is no field reading to wait for.
    for (bool offline : {false, true}) {
        OfflineEditing = offline;
        TModule copy(*source);
        EXPECT_EQ(copy.Name, "Main meter");
        EXPECT_EQ(copy.Model, source->Model);
        EXPECT_EQ(copy.IdLow, 0u);
        EXPECT_EQ(copy.IdHigh, 0u);
        EXPECT_EQ(copy.Set, nullptr);
        EXPECT_EQ(copy.DipSwitches, 255);
        EXPECT_EQ(copy.RotaryAddress, 0);
        EXPECT_EQ(copy.CommStatus, 0);
        EXPECT_EQ(copy.FastPollMask, 0u);
        EXPECT_EQ(copy.GetLabel("Event 1 Tag"), "Overload");
        // The source never changed this label, so the text is the one type 35 starts with, beside
        // the edited "Overload".
        EXPECT_EQ(copy.GetLabel("Event 2 Tag"), "Alarm 2");
        EXPECT_TRUE(copy.FindVariable("Options")->Valid);
        EXPECT_EQ(copy.FindVariable("Options")->AsUInt(), 0x1100u);
        EXPECT_EQ(copy.FindVariable("Threshold Ev1")->Valid, offline) << offline;
        if (offline) {
            EXPECT_DOUBLE_EQ(copy.FindVariable("Threshold Ev1")->AsFloat(), 7);
        }
        // Fillers carry no setting, so they must stay not valid even offline, where other values
        // are taken over regardless of their mark.
        for (const auto& v : copy.Variables) {
            if (v->ValueType() == kValueFiller) {
                EXPECT_FALSE(v->Valid);
            }
        }
    }
}
