/*
 * Checks how a TModuleSets project validates a list of modules read from the field and rebuilds
 * itself from it. Field() puts an Interface entry in front of a test's modules, so these start at
 * index 1. A pre-check or validation writes a status, and in the basic case a selection, into the
 * entries and returns a count or a verdict. The later tests import the entries as the project's
 * new sets, or take the old content aside and put it back.
 */
#include "FieldStructure.h"

#include "ProjectModels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The desired values start equal to the read ones, so the basic and the advanced checks see the
// same module until a test changes one side.
TFieldModule Entry(uint32_t objectCode, uint8_t group, uint8_t rotary, uint64_t id = 0)
{
    TFieldModule e;
    e.ObjectCode = e.DesiredObjectCode = objectCode;
    e.Model = e.DesiredModel = ModuleModels.FindByObjectCode(static_cast<int32_t>(objectCode));
    e.GroupAddress = e.DesiredGroupAddress = group;
    e.Rotary = rotary;
    e.IdCode = id;
    return e;
}

struct FieldValidation : ProjectTest {
    // The Interface at 1 with a clock in step, then the given modules.
    TFieldStructure Field(std::initializer_list<TFieldModule> modules)
    {
        TFieldStructure s;
        s.Entries.push_back(Entry(0x2100, 1, 1));
        s.Entries.insert(s.Entries.end(), modules);
        // Offsets such as 5 or -1 would give the Interface a status of its own and spoil the
        // expected lists.
        s.ClockOffset = 0;
        return s;
    }
    std::vector<int32_t> Statuses(const TFieldStructure& s)
    {
        std::vector<int32_t> v;
        for (const auto& e : s.Entries)
            v.push_back(e.Status);
        return v;
    }
    std::vector<bool> Selected(const TFieldStructure& s)
    {
        std::vector<bool> v;
        for (const auto& e : s.Entries)
            v.push_back(e.Selected);
        return v;
    }
    TModuleSets project;
};

}  // namespace

TEST_F(FieldValidation, BasicPreCheckFlagsUnknownModelsAndSwitchesAtZeroAndDeselectsTwins)
{
    TFieldStructure s = Field({Entry(0x2200, 12, 12), Entry(0x2200, 12, 12), Entry(0x7777, 3, 3), Entry(0x2300, 4, 0),
                               Entry(0x2300, 12, 12)});
    s.Entries[1].Status = DuplicatedAddress;  // left over from an earlier check
    s.Entries[2].RowIndex = 9;
    // The count is of the entries that get a status, here the unknown model and the switch at 0.
    // The twins at 12 lose their selection but get no status and are not counted.
    EXPECT_EQ(project.PreCheckBasic(s), 2u);
    EXPECT_EQ(Statuses(s), (std::vector<int32_t>{0, 0, 0, InvalidModel, InvalidAddress, 0}));
    // The last entry stays selected although its switch is also at 12, since twins must share the
    // model too.
    EXPECT_EQ(Selected(s), (std::vector<bool>{true, false, false, false, false, true}));
    EXPECT_EQ(s.Entries[2].RowIndex, 2);
}

TEST_F(FieldValidation, AdvancedPreCheckWantsEverySwitchAtZeroAndDeselectsNothing)
{
    TFieldStructure s = Field({Entry(0x2200, 12, 0), Entry(0x2200, 12, 0), Entry(0x7777, 3, 0), Entry(0x2300, 4, 4)});
    s.Entries[0].Rotary = 0;
    EXPECT_EQ(project.PreCheckAdvanced(s), 2u);
    EXPECT_EQ(Statuses(s), (std::vector<int32_t>{0, 0, 0, InvalidModel, RotarySet}));
    EXPECT_EQ(Selected(s), (std::vector<bool>(5, true)));
}

TEST_F(FieldValidation, BasicValidationTellsDuplicateAddressesFromSharedFunctions)
{
    struct Case {
        const char* name;
        uint32_t a, b;
        int32_t status;
        bool selected;
        int verdict;
    } cases[] = {
        {"same model", 0x2200, 0x2200, DuplicatedAddress, false, 1},
        {"models sharing a function", 0x3500, 0x3600, DuplicatedFunction, true, 1},
        {"no function in common", 0x2200, 0x3500, fsOk, true, 0},
    };
    for (const Case& c : cases) {
        TFieldStructure s = Field({Entry(c.a, 12, 12), Entry(c.b, 12, 12), Entry(c.a, 13, 13)});
        // Without a list for missing modules the project is not compared, which is why an empty
        // project gives no UnmatchInMemory here.
        EXPECT_EQ(project.ValidateBasic(s, nullptr), c.verdict) << c.name;
        EXPECT_EQ(Statuses(s), (std::vector<int32_t>{0, c.status, c.status, 0})) << c.name;
        EXPECT_EQ(Selected(s), (std::vector<bool>{true, c.selected, c.selected, true})) << c.name;
        // The Interface counts as valid: 4 clean entries, or the Interface and the module at 13
        // when the pair at 12 clashes.
        const uint32_t valid = c.status == fsOk ? 4 : 2;
        EXPECT_EQ(s.ValidCount, valid) << c.name;
        // Groups are the addresses of clean modules without the Interface's: 12 and 13 give 2, 13
        // alone gives 1.
        EXPECT_EQ(s.GroupCount, c.status == fsOk ? 2u : 1u) << c.name;
    }
}

// Firmware trouble gives verdict 1, while a bad clock or a missing configuration gives 2. A clock
// offset of 4 still passes and 5 does not.
TEST_F(FieldValidation, FirmwareClockAndConfigurationGiveTheirStatuses)
{
    struct Case {
        const char* name;
        int32_t clockOffset;
        std::vector<uint32_t> firmwareFlags;
        bool unconfigured;
        uint8_t desiredConfiguration;
        int32_t interfaceStatus, moduleStatus;
        int verdict;
    } cases[] = {
        {"clean", 4, {0x03}, false, 0, fsOk, fsOk, 0},
        {"clock 5 minutes off", 5, {}, false, 0, DesyncRtc, fsOk, 2},
        {"clock not read", -1, {}, false, 0, InvalidRtc, fsOk, 2},
        {"incompatible firmware", 0, {0x09}, false, 0, fsOk, IncompatibleFw, 1},
        {"no firmware present", 0, {0x00}, false, 0, fsOk, InvalidFw, 1},
        {"a later record overrides", 0, {0x00, 0x09}, false, 0, fsOk, IncompatibleFw, 1},
        {"unconfigured universal module", 0, {}, true, 255, fsOk, NotConfigured, 2},
        {"unconfigured with a configuration chosen", 0, {}, true, 3, fsOk, fsOk, 0},
    };
    for (const Case& c : cases) {
        TFieldStructure s = Field({Entry(0x2200, 12, 12)});
        s.ClockOffset = c.clockOffset;
        TFieldModule& m = s.Entries[1];
        // The count says how many Firmware records are in use. No record at all gives no status,
        // whereas one record with flags 0 gives InvalidFw.
        m.FirmwareCount = static_cast<uint32_t>(c.firmwareFlags.size());
        for (size_t f = 0; f < c.firmwareFlags.size(); ++f)
            m.Firmware[f].Flags = c.firmwareFlags[f];
        m.Unconfigured = c.unconfigured;
        m.DesiredConfiguration = c.desiredConfiguration;
        EXPECT_EQ(project.ValidateBasic(s, nullptr), c.verdict) << c.name;
        EXPECT_EQ(Statuses(s), (std::vector<int32_t>{c.interfaceStatus, c.moduleStatus})) << c.name;
    }
}

TEST_F(FieldValidation, WithAListTheProjectIsComparedBothWays)
{
    AddSetOf(project, 3, "Three", {35});
    AddSetOf(project, 12, "Twelve", {22});
    // Address and model must both match: 0x2300 at 12 meets a set that holds only type 22, and the
    // project has no set at 14.
    TFieldStructure s = Field({Entry(0x2200, 12, 12), Entry(0x2300, 12, 12), Entry(0x2200, 14, 14)});
    std::vector<TModule*> missing;
    EXPECT_EQ(project.ValidateBasic(s, &missing), 1);
    EXPECT_EQ(Statuses(s), (std::vector<int32_t>{0, 0, UnmatchInMemory, UnmatchInMemory}));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], project.Sets[0]->Modules[0].get()) << "the set at 3 has nothing in the field";

    // Every entry clean, and still the verdict is 1 while a project module is missing.
    TFieldStructure clean = Field({Entry(0x2200, 12, 12)});
    missing.clear();
    EXPECT_EQ(project.ValidateBasic(clean, &missing), 1);
    EXPECT_EQ(Statuses(clean), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(missing.size(), 1u);

    // A device the catalogue does not know matches no project module, not even one of unknown model.
    AddSetOf(project, 9, "Nine", {})->AddModule(std::make_unique<TModule>());
    TFieldStructure unknown = Field({Entry(0x7777, 9, 9)});
    // Neither side has a known model here, so comparing just address and model would wrongly pair
    // them.
    project.ValidateBasic(unknown, &missing);
    EXPECT_EQ(unknown.Entries[1].Status, UnmatchInMemory);
}

TEST_F(FieldValidation, AdvancedValidationLooksAtDesiredAddresses)
{
    TFieldStructure s = Field({Entry(0x2200, 0, 0), Entry(0x2200, 0, 0), Entry(0x2300, 0, 0)});
    // The modules' read addresses stay 0 throughout, so the clashes below can come only from the
    // desired ones.
    s.Entries[0].DesiredGroupAddress = 20;
    s.Entries[1].DesiredGroupAddress = 20;  // the Interface's own
    s.Entries[2].DesiredGroupAddress = 7;
    s.Entries[3].DesiredGroupAddress = 7;
    EXPECT_EQ(project.ValidateAdvanced(s, nullptr), 1);
    EXPECT_EQ(Statuses(s), (std::vector<int32_t>{0, SameAddressAsIntf, 0, 0}));

    // DesiredModel is left as it was, so the clash at 7 is found through the desired object code.
    s.Entries[3].DesiredObjectCode = 0x2200;  // now two of one model at 7
    project.ValidateAdvanced(s, nullptr);
    EXPECT_EQ(Statuses(s), (std::vector<int32_t>{0, SameAddressAsIntf, DuplicatedAddress, DuplicatedAddress}));
    EXPECT_EQ(Selected(s), (std::vector<bool>(4, true))) << "the advanced check leaves the selection alone";
}

TEST_F(FieldValidation, BasicImportBuildsOneSetPerAddressFromTheCleanEntries)
{
    AddSetOf(project, 9, "Old", {22, 23});
    Link(project, project.Sets[0]->Modules[0].get(), project.Sets[0]->Modules[1].get());
    project.LoadedFromFile = true;
    project.Modified = false;
    TFieldStructure s = Field(
        {Entry(0x2300, 6, 6, 0x61), Entry(0x2200, 5, 5, 0x51), Entry(0x3200, 5, 5, 0x52), Entry(0x2200, 8, 8, 0x81)});
    s.Entries[1].Configuration = 0x21;
    // An entry with a status is left out of the basic import, so no set arises at 8.
    s.Entries[4].Status = DuplicatedAddress;
    project.ImportFieldStructure(s, true);

    EXPECT_TRUE(project.Links.empty()) << "links to the old modules are gone";
    EXPECT_EQ(project.InterfaceAddress, 1);
    EXPECT_EQ(project.InterfaceModel, ModelOfType(21));
    EXPECT_TRUE(project.Modified);
    EXPECT_FALSE(project.LoadedFromFile);
    ASSERT_EQ(project.Sets.size(), 2u);
    // Sets follow the order in which their addresses first occur in the list, 6 before 5, not the
    // numeric order.
    EXPECT_EQ(project.Sets[0]->Address, 6);
    EXPECT_EQ(project.Sets[0]->Name, "Group 6");
    const TModuleSet& five = *project.Sets[1];
    EXPECT_EQ(five.Name, "Group 5");
    ASSERT_EQ(five.Modules.size(), 2u);
    EXPECT_EQ(five.Modules[0]->Model, ModelOfType(22));
    EXPECT_EQ(five.Modules[0]->IdLow, 0x51u);
    EXPECT_EQ(five.Modules[0]->RotaryAddress, 5);
    EXPECT_EQ(five.Modules[1]->Model, ModelOfType(32));
    EXPECT_EQ(project.Sets[0]->Modules[0]->DipSwitches, 0x21);
}

TEST_F(FieldValidation, AdvancedImportTakesEveryEntryWithAModel)
{
    TFieldStructure s = Field({Entry(0x2200, 5, 0, 1), Entry(0x7777, 5, 0, 2), Entry(0x2300, 5, 0, 3)});
    s.Entries[1].Status = RotarySet;
    // With false the status does not matter: the RotarySet entry is taken and just the unknown
    // 0x7777 is dropped, which leaves 2 of the 3 modules.
    project.ImportFieldStructure(s, false);
    ASSERT_EQ(project.Sets.size(), 1u);
    EXPECT_EQ(project.Sets[0]->Modules.size(), 2u);
}

// A module without address (0, as one waiting for software addressing may report it, or 254) is an
// error in either validation and is never imported: a set at 0 would be the broadcast address.
TEST_F(FieldValidation, ModuleWithoutAddressIsAnErrorAndNeverImported)
{
    for (const uint8_t none : {uint8_t(0), uint8_t(254)}) {
        TFieldStructure s = Field({Entry(0x2200, 5, 5, 1), Entry(0x2300, none, 5, 2)});
        EXPECT_EQ(project.ValidateBasic(s, nullptr), 1) << int(none);
        EXPECT_EQ(Statuses(s), (std::vector<int32_t>{0, 0, InvalidAddress})) << int(none);
        s.Entries[2].Rotary = 0;
        EXPECT_EQ(project.ValidateAdvanced(s, nullptr), 1) << int(none);
        EXPECT_EQ(s.Entries[2].Status, InvalidAddress) << int(none);
        // The advanced import takes entries that have a status, so the missing address itself must
        // keep this one out. The project is not reset between the rounds; each import replaces the
        // sets of the last.
        project.ImportFieldStructure(s, false);
        ASSERT_EQ(project.Sets.size(), 1u) << int(none);
        EXPECT_EQ(project.Sets[0]->Address, 5);
        EXPECT_EQ(project.Sets[0]->Modules.size(), 1u);
    }
}

// What an import replaces can be kept aside and put back whole, links included.
TEST_F(FieldValidation, ContentTakenAsideComesBackWhole)
{
    AddSetOf(project, 9, "Old", {22, 23});
    Link(project, project.Sets[0]->Modules[0].get(), project.Sets[0]->Modules[1].get());
    project.InterfaceAddress = 3;
    project.LoadedFromFile = true;
    project.Modified = false;
    // Kept only to compare identity: the same address afterwards shows that the set was moved
    // aside and back, not copied.
    const TModuleSet* old = project.Sets[0].get();
    TProjectContent kept = project.TakeContent();
    EXPECT_TRUE(project.Sets.empty());
    EXPECT_TRUE(project.Links.empty());
    project.ImportFieldStructure(Field({Entry(0x2200, 5, 5, 1)}), true);
    ASSERT_EQ(project.Sets.size(), 1u);
    // Replaces the imported set at 5. The modules kept their place in memory, so the link's
    // pointer still names one of the project's modules.
    project.PutBackContent(std::move(kept));
    ASSERT_EQ(project.Sets.size(), 1u);
    EXPECT_EQ(project.Sets[0].get(), old);
    EXPECT_EQ(project.Sets[0]->Name, "Old");
    ASSERT_EQ(project.Links.size(), 1u);
    EXPECT_EQ(project.Links[0]->Trigger, project.Sets[0]->Modules[0].get());
    EXPECT_EQ(project.Sets[0]->Modules[0]->Links.size(), 1u);
    // The import took address 1 from the field's Interface and changed both flags, so these three
    // values must come from the kept content.
    EXPECT_EQ(project.InterfaceAddress, 3);
    EXPECT_TRUE(project.LoadedFromFile);
    EXPECT_FALSE(project.Modified);
}
