/*
 * Checks how links between modules get from the field into a project: raw bytes become link
 * records, records become project links, and each link takes its entities, address and alarm from
 * the variables of its two modules. A test fills the fixture's project with a module set, gives
 * chosen variables a value and a validity mark, runs DecodeLink or RebuildLinks, and reads the
 * link back. Addresses meant to hit a variable are computed from the register its descriptor
 * holds.
 */
#include "FieldLinks.h"

#include "ProjectModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the bytes ParseLinkTable reads: two 8-byte ids per record, high byte first, so
// 0x1000000000000101 starts with 0x10 and ends with 0x01, 0x01. The shift is signed because the
// loop ends when it drops from 0 to -8.
std::vector<uint8_t> Records(std::initializer_list<std::pair<uint64_t, uint64_t>> links)
{
    std::vector<uint8_t> table;
    for (const auto& [a, b] : links)
        for (uint64_t id : {a, b})
            for (int shift = 56; shift >= 0; shift -= 8)
                table.push_back(static_cast<uint8_t>(id >> shift));
    return table;
}

// Uses EXPECT rather than ASSERT because it returns a value. A missing name fails the test, and
// the 0 returned lets the caller go on without touching a null pointer.
int32_t RegisterOf(const TModule* module, const char* name)
{
    const TVariable* v = module->FindVariable(name);
    EXPECT_NE(v, nullptr) << name;
    return v ? v->Descriptor->Register : 0;
}

// ASSERT_NE leaves only this helper, not the test that called it: with a missing name nothing is
// written, the test is marked failed and its next lines still run.
void Set(TModule* module, const char* name, uint32_t value)
{
    TVariable* v = module->FindVariable(name);
    ASSERT_NE(v, nullptr) << name;
    v->SetUInt(value);
}

struct FieldLinksTest : ProjectTest {
    TModuleSets project;
};

}  // namespace

TEST(LinkTable, GivesOneItemPerRecordAndMarksUnusedOnes)
{
    const auto table = Records({{0x1000000000000101, 0x1000000000000102}, {kNoIdCode, 0x1000000000000103}});
    TFieldLinks links;
    // Starts with more items than the table has records, so a count of 2 proves that the old items
    // are replaced and not added to.
    links.Items.resize(5);
    std::string error;
    ASSERT_TRUE(ParseLinkTable(table.data(), static_cast<uint32_t>(table.size()), links, &error)) << error;
    ASSERT_EQ(links.Count(), 2u);
    EXPECT_EQ(links.Items[0].IdCode1, 0x1000000000000101u);
    EXPECT_EQ(links.Items[0].IdCode2, 0x1000000000000102u);
    EXPECT_FALSE(links.Items[0].Empty);
    EXPECT_TRUE(links.Items[1].Empty);

    TFieldLinks kept;
    kept.Items.resize(1);
    // 20 bytes are one whole 16-byte record and 4 bytes of the next. The parse must fail as a
    // whole: the one item already there stays, and the complete first record is not taken either.
    EXPECT_FALSE(ParseLinkTable(table.data(), 20, kept, &error)) << "a record cut short";
    EXPECT_EQ(kept.Count(), 1u);
    EXPECT_TRUE(ParseLinkTable(table.data(), 0, kept, &error)) << "no links at all";
    EXPECT_EQ(kept.Count(), 0u);
}

TEST_F(FieldLinksTest, DecodesEntitiesAndTriggerAddressFromTheModulesVariables)
{
    TModuleSet* set = AddSetOf(project, 5, "Five", {22, 32, 35, 1000, 33});
    TModule* inputs = set->Modules[0].get();
    TModule* contactor = set->Modules[1].get();
    TModule* meter = set->Modules[2].get();
    TModule* breaker = set->Modules[3].get();
    TModule* contacts = set->Modules[4].get();
    const int32_t input1 = RegisterOf(inputs, "Input 1");
    const int32_t event1 = RegisterOf(meter, "Event 1");
    const int32_t opened = RegisterOf(breaker, "Opened");
    const int32_t overload = RegisterOf(breaker, "pAlarm OvLoad");

    // Each case puts addresses into the action's variables and expects DecodeLink to find from
    // them which entity of the trigger is meant and which entity of the action reacts.
    struct Case {
        const char* name;
        TModule* trigger;
        TModule* action;
        std::vector<std::pair<const char*, uint32_t>> values;  // set on the action (valid)
        // The trigger entity counts from a variable's register: input1 + 2 is the third input, so
        // 3. A breaker's groups have their own starts: one past "Opened" gives 21, one past
        // "pAlarm OvLoad" gives 24. For the contactor, an open position gives action entity 1, or
        // 3 when Automation Close is 0, and a close position gives 2.
        int32_t triggerEntity, actionEntity;
        uint32_t triggerAddress;
    } cases[] = {
        {"input to contactor",
         inputs,
         contactor,
         {{"Map position Open", static_cast<uint32_t>(input1 + 2)}, {"Automation Open", 1}, {"Automation Close", 1}},
         3,
         1,
         static_cast<uint32_t>(input1 + 2)},
        {"automation close at 0",
         inputs,
         contactor,
         {{"Map position Open", static_cast<uint32_t>(input1 + 2)}, {"Automation Open", 1}, {"Automation Close", 0}},
         3,
         3,
         static_cast<uint32_t>(input1 + 2)},
        {"close position when open is 0",
         inputs,
         contactor,
         {{"Map position Open", 0}, {"Map position Close", static_cast<uint32_t>(input1)}},
         1,
         2,
         static_cast<uint32_t>(input1)},
        {"no map position read", inputs, contactor, {}, 0, 0, 0},
        {"measure event to inputs",
         meter,
         inputs,
         {{"Map position 2", static_cast<uint32_t>(event1 + 4)}},
         5,
         2,
         static_cast<uint32_t>(event1 + 4)},
        {"breaker opened",
         breaker,
         inputs,
         {{"Map position 1", static_cast<uint32_t>(opened + 1)}},
         21,
         1,
         static_cast<uint32_t>(opened + 1)},
        {"breaker overload alarm",
         breaker,
         inputs,
         {{"Map position 1", static_cast<uint32_t>(overload + 1)}},
         24,
         1,
         static_cast<uint32_t>(overload + 1)},
        // A trigger address below the register: the difference is negative, not a huge number.
        {"address below the register", inputs, contacts, {{"Map position Open", 1}}, 1 - input1 + 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The modules are shared by all cases, so values set by an earlier case are still in them.
        // Clearing Valid on the three that serve as actions keeps those values out of the next
        // decoding.
        for (TModule* m : {inputs, contactor, contacts})
            for (auto& v : m->Variables)
                v->Valid = false;
        for (const auto& [name, value] : c.values)
            Set(c.action, name, value);
        TModulesLink link;
        link.Trigger = c.trigger;
        link.Action = c.action;
        // A value no case expects, so the case without a map position passes only if DecodeLink
        // writes the 0 itself.
        link.TriggerEntity = 99;
        project.DecodeLink(&link);
        EXPECT_EQ(link.TriggerEntity, c.triggerEntity) << c.name;
        EXPECT_EQ(link.ActionEntity, c.actionEntity) << c.name;
        EXPECT_EQ(link.TriggerAddress, c.triggerAddress) << c.name;
    }
}

TEST_F(FieldLinksTest, OfflineEveryVariableCountsAndAMissingVariableGivesZero)
{
    TModuleSet* set = AddSetOf(project, 5, "Five", {22, 34, 32});
    TModulesLink link;
    link.Trigger = set->Modules[1].get();  // type 34 has no rule and no such variables
    link.Action = set->Modules[2].get();
    OfflineEditing = true;
    Set(link.Action, "Map position Open", 0x1234);
    Set(link.Action, "Automation Close", 1);
    // Set here after the values are written, so the decoding below can use them only because of
    // OfflineEditing. Online, as the table of cases above shows, a map position that is not valid
    // gives address 0.
    link.Action->FindVariable("Map position Open")->Valid = false;
    link.Action->FindVariable("Automation Close")->Valid = false;
    project.DecodeLink(&link);
    EXPECT_EQ(link.TriggerAddress, 0x1234);
    EXPECT_EQ(link.ActionEntity, 4) << "offline, Automation Open counts and holds 0";
    EXPECT_EQ(link.TriggerEntity, 0);

    // Triggers whose rule names variables the module does not have.
    for (int32_t type : {23, 1000, 1011}) {
        TModule bare;
        bare.Model = ModelOfType(type);
        link.Trigger = &bare;
        project.DecodeLink(&link);
        EXPECT_EQ(link.TriggerAddress, 0x1234) << type;
        EXPECT_EQ(link.TriggerEntity, 0) << type;
    }
    OfflineEditing = false;
}

TEST_F(FieldLinksTest, RebuildingOrientsEachLinkAndSkipsUnusedRecords)
{
    TModuleSet* set = AddSetOf(project, 5, "Five", {22, 32});
    TModule* inputs = set->Modules[0].get();
    TModule* contactor = set->Modules[1].get();
    inputs->IdLow = 1;
    contactor->IdLow = 2;
    // The id is made of two halves: IdHigh 0x10 and IdLow 2 give 0x0000001000000002, the first id
    // of the first record below. Matching by the low half alone would not be enough to tell such
    // modules apart.
    contactor->IdHigh = 0x10;
    Link(project, inputs, contactor);  // an old link that must go
    // Cleared after the setup, so that the last check shows RebuildLinks itself marking the
    // project.
    project.Modified = false;
    TFieldLinks field;
    // Three records give two links: the unused one is skipped, while the one with an unknown id is
    // kept with a null Action. Code that walks project.Links must therefore expect a side without
    // a module.
    field.Items = {{0x0000001000000002, 0x1, false},  // the action first: turned round
                   {kNoIdCode, 0x1, true},
                   {0x99, 0x1, false}};  // module 1 unknown
    EXPECT_EQ(project.RebuildLinks(field), 2u);
    ASSERT_EQ(project.Links.size(), 2u);
    EXPECT_EQ(project.Links[0]->Trigger, inputs);
    EXPECT_EQ(project.Links[0]->Action, contactor);
    EXPECT_EQ(project.Links[0]->HasAction, 1);
    EXPECT_EQ(project.Links[0]->Alarm, 0);
    EXPECT_EQ(project.Links[1]->Trigger, inputs);
    EXPECT_EQ(project.Links[1]->Action, nullptr);
    EXPECT_EQ(inputs->Links.size(), 2u);
    EXPECT_EQ(contactor->Links.size(), 1u);
    EXPECT_TRUE(project.Modified);
}

// The rebuilt link keeps the ids the field names its sides by (a side the project lacks is unlinked
// by them) and the trigger's alarm as its options hold it.
TEST_F(FieldLinksTest, RebuildingKeepsTheFieldsIdsAndTheTriggersAlarm)
{
    TModuleSet* set = AddSetOf(project, 5, "Five", {22, 30, 35, 22});
    TModule* inputs = set->Modules[0].get();
    TModule* outputs = set->Modules[1].get();
    TModule* meter = set->Modules[2].get();
    TModule* actionInputs = set->Modules[3].get();
    // Gives the ids 0x100 to 0x103 in the order of the modules, which the records and the expected
    // values below refer to.
    for (uint32_t i = 0; i < 4; ++i)
        set->Modules[i]->IdLow = 0x100 + i;
    for (const auto& m : set->Modules)
        for (auto& v : m->Variables)
            v->Valid = true;
    Set(outputs, "Map position 1", static_cast<uint32_t>(RegisterOf(inputs, "Input 2")));
    Set(inputs, "Options 2", 0x32);
    Set(actionInputs, "Map position 1", static_cast<uint32_t>(RegisterOf(meter, "Event 1")));
    Set(meter, "Options Ev1", 0x03);
    TFieldLinks field;
    // The first record names its action first, the second its trigger first. Type 22 is the
    // trigger towards the outputs but the action towards the meter, so the direction depends on
    // the pair and not on one module's type.
    field.Items = {{0x101, 0x100, false}, {0x102, 0x103, false}, {0x100, 0x77, false}};
    ASSERT_EQ(project.RebuildLinks(field), 3u);
    struct Expected {
        TModule* trigger;
        int32_t entity;
        uint8_t alarm;
        // The ids follow the roles after turning, not the record's order: 0x101, 0x100 becomes
        // trigger 0x100 and action 0x101. The last link has no action module to read a map
        // position from, so its entity and alarm are 0, yet it keeps the id 0x77.
        uint64_t triggerId, actionId;
    } expected[] = {{inputs, 2, 1, 0x100, 0x101}, {meter, 1, 1, 0x102, 0x103}, {inputs, 0, 0, 0x100, 0x77}};
    for (size_t i = 0; i < 3; ++i) {
        const TModulesLink& l = *project.Links[i];
        EXPECT_EQ(l.Trigger, expected[i].trigger) << i;
        EXPECT_EQ(l.TriggerEntity, expected[i].entity) << i;
        EXPECT_EQ(l.Alarm, expected[i].alarm) << i;
        EXPECT_EQ(l.TriggerIdCode, expected[i].triggerId) << i;
        EXPECT_EQ(l.ActionIdCode, expected[i].actionId) << i;
    }
    // An alarm bit not read does not count.
    inputs->FindVariable("Options 2")->Valid = false;
    // A rebuild replaces the links, so the link is looked up again afterwards and no reference
    // from the loop above is reused.
    project.RebuildLinks(field);
    EXPECT_EQ(project.Links[0]->Alarm, 0);
}
