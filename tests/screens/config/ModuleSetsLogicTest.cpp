// The module-sets page's decisions without a screen: the editor's enable table, the save's refusals
// in their order, and the limits of names and typed addresses.
#include <gtest/gtest.h>

#include <memory>

#include "ModuleSets.h"
#include "ModuleSetsLogic.h"

namespace {

// Each row feeds a selection, a mode and a set count to SetEditorState and compares the returned
// flags with the row's columns. Without a selection only the ways to add can be open.
TEST(ModuleSetsLogic, EditorStateFollowsSelectionModeAndCount)
{
    struct Case {
        bool selected, online;
        // The limit sits between 31 and 32: at 31 the add flags are still open offline, at 32 and
        // at 40 they are closed, so the test must be "at least 32", not "equal to 32".
        int count;
        // SetAddress, Name, Delete, Modules, View/Links, AddItem, DuplicateItem, Add (and the add tile = AddItem)
        bool setAddress, name, del, modules, view, addItem, duplicate, add;
    } cases[] = {
        {false, false, 0, false, false, false, false, false, true, false, true},  // empty project
        {true, false, 3, true, true, true, true, false, true, true, true},
        {false, false, 3, false, false, false, false, false, true, false, true},  // a new set prepared
        {true, true, 3, false, true, false, true, true, true, true, false},       // online: names only
        {false, true, 0, false, false, false, false, false, true, false, false},
        {true, false, 31, true, true, true, true, false, true, true, true},
        {true, false, 32, true, true, true, true, false, false, false, false},  // the 32nd set closes Add
        {false, false, 32, false, false, false, false, false, false, false, false},
        {true, false, 40, true, true, true, true, false, false, false, false},  // an import may bring more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << ", online " << c.online << ", " << c.count
                                        << " sets");
        const TSetEditorState s = SetEditorState(c.selected, c.online, c.count);
        EXPECT_EQ(s.SetAddress, c.setAddress);
        EXPECT_EQ(s.Name, c.name);
        EXPECT_EQ(s.Delete, c.del);
        // Save has no column because it starts closed in every row; the table covers the state
        // before an edit.
        EXPECT_FALSE(s.Save);
        EXPECT_EQ(s.Modules, c.modules);
        EXPECT_EQ(s.View, c.view);
        // Links shares View's column: both need a selected set and the online mode.
        EXPECT_EQ(s.Links, c.view);
        EXPECT_EQ(s.AddItem, c.addItem);
        EXPECT_EQ(s.DuplicateItem, c.duplicate);
        EXPECT_EQ(s.Add, c.add);
        // The tile shares AddItem's column, not Add's. The two differ online: with 3 sets AddItem
        // is true while Add is false.
        EXPECT_EQ(s.AddTile, c.addItem);
    }
}

// Rows that break two rules at once pin the order: the name's validity comes before the address
// range, and a duplicated name before both the interface's address and a duplicated one.
TEST(ModuleSetsLogic, SaveRefusesInTheOrderOfItsChecks)
{
    TModuleSets project;
    // The project takes ownership of the set; the returned pointer only refers to it and serves as
    // the selected set below.
    auto add = [&](const char* name, uint8_t address) {
        auto set = std::make_unique<TModuleSet>();
        set->Name = name;
        set->Address = address;
        return project.AddSet(std::move(set));
    };
    TModuleSet* hall = add("Hall", 5);
    add("Yard", 7);
    // 247 is still within the address range, as 248 is the first refused above it, so a set placed
    // there meets the interface check and not the range check.
    project.InterfaceAddress = 247;
    using R = TSetSaveRefusal;
    struct Case {
        const char* what;
        bool rename;  // Hall selected; otherwise a new set
        const char* name;
        int address;
        R expected;
    } cases[] = {
        {"empty name before a bad address", true, "", 0, R::InvalidName},
        {"address 0", true, "Hall", 0, R::InvalidAddress},
        {"address 248", false, "Shed", 248, R::InvalidAddress},
        {"address 246", false, "Shed", 246, R::None},
        {"new set at the interface's address", false, "Shed", 247, R::InterfaceAddress},
        {"readdressed to the interface's address", true, "Hall", 247, R::InterfaceAddress},
        {"a duplicated name before the interface's address", true, "Yard", 247, R::DuplicatedName},
        {"own name and address", true, "Hall", 5, R::None},
        {"own name in other letter case", true, "HALL", 5, R::DuplicatedName},
        {"another set's name in other letter case", true, "yard", 5, R::DuplicatedName},
        {"another set's address", true, "Hall", 7, R::DuplicatedAddress},
        {"a duplicated name before a duplicated address", true, "Yard", 7, R::DuplicatedName},
        {"new name and address", true, "Hall 2", 9, R::None},
        {"new set with a taken name", false, "hall", 9, R::DuplicatedName},
        {"new set with a taken address", false, "Shed", 5, R::DuplicatedAddress},
        {"new set", false, "Shed", 1, R::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null set means a new one, so Hall's own values count as taken: address 5 passes for
        // Hall but is DuplicatedAddress for "Shed". All rows share one project, so a check must
        // not change it.
        EXPECT_EQ(CheckSetSave(project, c.rename ? hall : nullptr, c.name, c.address), c.expected);
    }
    EXPECT_STREQ(RefusalKey(R::DuplicatedAddress), "DuplicatedAddress");
    EXPECT_STREQ(RefusalDefault(R::InvalidName), "Specified name is invalid.\nPlease insert a different name.");
}

TEST(ModuleSetsLogic, NamesKeepSixteenCharactersAndTypedAddressesStayAsTyped)
{
    // The limit counts characters, not UTF-8 bytes: these 16 characters take 18 bytes, and a cut
    // at 16 bytes would end at "Énergie über a".
    EXPECT_EQ(FirstChars("Énergie über alles, Ölwerk", kMaxSetNameChars), "Énergie über all");
    EXPECT_EQ(FirstChars("Hall", kMaxSetNameChars), "Hall");
    EXPECT_EQ(FirstChars("", kMaxSetNameChars), "");
    EXPECT_EQ(TrimSpaces("  Hall 2  "), "Hall 2");
    // Spaces alone trim to an empty name, which the save check refuses as InvalidName.
    EXPECT_EQ(TrimSpaces("    "), "");
    struct {
        const char* text;
        int expected;
    } typed[] = {{"12", 12}, {" 300", 300}, {"0", 0}, {"", -1}, {"1x", -1}};
    // The second argument comes back when the text is empty or not wholly a number. 300 is
    // returned unclamped, leaving the range check to refuse it.
    for (const auto& t : typed)
        EXPECT_EQ(TypedAddress(t.text, -1), t.expected) << t.text;
    EXPECT_EQ(FunctionStripWidth(0), 0.0f);
    // Each function icon takes 30, so four need 120.
    EXPECT_EQ(FunctionStripWidth(4), 120.0f);
}

}  // namespace
