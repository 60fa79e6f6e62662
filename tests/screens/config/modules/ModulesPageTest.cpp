// The modules page offline in the program's window: the list sorted by model type, adding up to six
// modules (a model already in the set refused), deleting, the tabs, and the pictures of every
// editor as a person sees them.
#include <gtest/gtest.h>

#include <algorithm>

#include "Config.h"
#include "FieldBench.h"
#include "LocaleFolder.h"
#include "ModulesSupport.h"
#include "PageFrame.h"
#include "ProjectFile.h"
#include "SceneDriver.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_textbox.h"
#include "vg_timer.h"

namespace {

class ModulesPage : public ModulesFixture {
protected:
    int WatchdogSeconds() const override { return 600; }
    void Picture(const std::string& name)
    {
        gui::WaitFor(gui::AnimationsAtRest);
        gui::ExpectMatchesReference(gui::Composed(*MainForm->Window()), "modules-" + name);
    }
    std::vector<int32_t> ListedTypes() const
    {
        std::vector<int32_t> types;
        const TvgListBox* list = List();
        for (int i = 0; i < list->Count(); ++i)
            types.push_back(TagModule(list->GetItem(i))->ModelType());
        return types;
    }
    // The selected row lies whole inside the list's view and is the only one drawn selected.
    testing::AssertionResult SelectedInView() const
    {
        gui::Settle();
        TvgListBox* list = List();
        const int selected = list->ItemIndex();
        if (selected < 0)
            return testing::AssertionFailure() << "nothing selected";
        const TvgRect view = list->AbsoluteRect();
        const TvgRect row = list->GetItem(selected)->AbsoluteRect();
        if (row.Top < view.Top - 0.5f || row.Bottom > view.Bottom + 0.5f)
            return testing::AssertionFailure() << "row " << selected << " at " << row.Top << "-" << row.Bottom
                                               << ", the view " << view.Top << "-" << view.Bottom;
        for (int i = 0; i < list->Count(); ++i)
            if (dynamic_cast<TvgListBoxItem*>(list->GetItem(i))->IsSelected() != (i == selected))
                return testing::AssertionFailure()
                       << "row " << i << " drawn " << (i == selected ? "plain" : "selected");
        return testing::AssertionSuccess();
    }
    // No gap under the last row while rows lie above the view.
    testing::AssertionResult ListFilled() const
    {
        TvgListBox* list = List();
        const TvgRect view = list->AbsoluteRect();
        const TvgRect first = list->GetItem(0)->AbsoluteRect();
        const TvgRect last = list->GetItem(list->Count() - 1)->AbsoluteRect();
        if (first.Top < view.Top - 0.5f && last.Bottom < view.Bottom - 2)
            return testing::AssertionFailure() << "first row at " << first.Top << " above the view at " << view.Top
                                               << ", last ends at " << last.Bottom << " of " << view.Bottom;
        return testing::AssertionSuccess();
    }
};

TEST_F(ModulesPage, ListsByTypeAddsUpToSixAndDeletes)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Hall");
    Open(set);
    Open(set);
    int offered = 0;
    for (int i = 0; i < ModuleModels.Count(); ++i)
        offered += ModuleModels.GetAt(i)->PickerOrder >= 0;
    EXPECT_EQ(Named<TvgStringComboBox>("ModelComboBox")->Count(), offered)
        << "the models once, however often the page is shown";
    EXPECT_EQ(List()->Count(), 0);
    EXPECT_EQ(Named<TvgStringComboBox>("ModelComboBox")->ItemIndex(), -1);
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 0);
    EXPECT_FALSE(Named<TvgPathButton>("DeleteButton")->Enabled());
    EXPECT_TRUE(Named<TvgPathButton>("AddButton")->Enabled());
    EXPECT_FALSE(Named<TvgButton>("AdvancedButton")->Visible());
    EXPECT_EQ(Named<TvgLabel>("LeftTitleLabel")->Text(), "Modules of group\nHall");

    // Add through the popup, a model at a time; the list keeps the order of model types.
    for (int32_t type : {34, 22, 31})
        AddThroughPopup(type);
    EXPECT_EQ(ListedTypes(), (std::vector<int32_t>{22, 31, 34}));
    EXPECT_TRUE(Named<TvgButton>("ModuleSetsButton")->Enabled());
    EXPECT_EQ(page->SelectedModule()->ModelType(), 31) << "the new module is shown";
    Picture("after-add");

    // A model already in the set is refused; nothing is added.
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    Click("AddButton");
    ASSERT_TRUE(gui::WaitFor([&] { return addList->IsOpen() && addList->PopupScene(); }));
    ASSERT_TRUE(gui::ClickObject(*addList->PopupScene(), "AddListBoxItem"));
    ASSERT_TRUE(Pick("ModelComboBox", ModelIndex(31)));
    Click("SaveButton");
    EXPECT_NE(message.find("A module of the same model is already present."), std::string::npos) << message;
    EXPECT_NE(message.find("An error occurred saving device configuration."), std::string::npos) << message;
    EXPECT_EQ(set->Modules.size(), 3u);
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled()) << "a failed save leaves Save on";
    // Selecting a module drops the new one without a question, and keeps the way back closed.
    ASSERT_TRUE(hands::ClickRow(*page->vgScene, *List(), ShownName(set->FindByType(22))));
    EXPECT_EQ(List()->ItemIndex(), 0);
    EXPECT_FALSE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_FALSE(Named<TvgButton>("ModuleSetsButton")->Enabled()) << "until a save succeeds";

    for (int32_t type : {30, 35, 44})
        AddThroughPopup(type);
    EXPECT_EQ(set->Modules.size(), 6u);
    // Five rows fit: the sixth, new and sorted last, is scrolled to where the user sees it.
    ASSERT_EQ(List()->ItemIndex(), 5);
    gui::Settle();
    const TvgRect list = List()->AbsoluteRect();
    const TvgRect shown = List()->GetItem(5)->AbsoluteRect();
    EXPECT_GE(shown.Top, list.Top);
    EXPECT_LE(shown.Bottom, list.Bottom + 0.5f) << "the selected sixth module is below the list's view";
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(dynamic_cast<TvgListBoxItem*>(List()->GetItem(i))->IsSelected()) << i;
    Picture("sixth-module");
    EXPECT_FALSE(Named<TvgListBoxItem>("AddListBoxItem")->Enabled());
    EXPECT_FALSE(Named<TvgPathButton>("AddButton")->Enabled()) << "six modules at most";

    // Deleting the last of the list selects the new last one.
    ASSERT_TRUE(hands::ClickRow(*page->vgScene, *List(), ShownName(set->FindByType(44))));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->MessagePopup() == nullptr; })) << "the error closed";
    OnDialog([&](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton")); });
    Click("DeleteButton");
    EXPECT_EQ(set->Modules.size(), 5u);
    EXPECT_EQ(List()->ItemIndex(), 4);
    EXPECT_EQ(page->SelectedModule()->ModelType(), 35);
    EXPECT_EQ(pageframe::Hint(*page), "Device deleted");
    EXPECT_TRUE(Named<TvgPathButton>("AddButton")->Enabled());

    // The only module of another set: No keeps it; Yes leaves the empty list's page.
    TModuleSet* porch = AddSetOf(ModuleSets, 2, "Porch", {35}, true);
    Open(porch);
    Click("AdvancedButton");
    ASSERT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 6);
    std::string question;
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton"));
    });
    Click("DeleteButton");
    EXPECT_EQ(question, "Are you sure you want to delete this module?");
    EXPECT_EQ(porch->Modules.size(), 1u);
    EXPECT_EQ(List()->ItemIndex(), 0);
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 6) << "No leaves the editor as it was";
    OnDialog([&](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton")); });
    Click("DeleteButton");
    EXPECT_TRUE(porch->Modules.empty());
    EXPECT_EQ(List()->Count(), 0);
    EXPECT_EQ(List()->ItemIndex(), -1);
    EXPECT_EQ(Named<TvgStringComboBox>("ModelComboBox")->ItemIndex(), -1);
    EXPECT_FALSE(Named<TvgButton>("AdvancedButton")->Visible());
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 0);
    EXPECT_FALSE(Named<TvgPathButton>("DeleteButton")->Enabled());
    EXPECT_TRUE(Named<TvgPathButton>("AddButton")->Enabled());
}

// An "Add" left unsaved belongs to that visit: the page shown again, on any set, is back to its
// ordinary state, with the way back to the groups open.
TEST_F(ModulesPage, AnAddLeftUnsavedIsForgottenOnTheNextVisit)
{
    TModuleSet* hall = AddSetOf(ModuleSets, 1, "Hall");
    TModuleSet* porch = AddSetOf(ModuleSets, 2, "Porch", {35}, true);
    Open(hall);
    Click("AddButton");
    ASSERT_TRUE(gui::WaitFor([&] { return addList->IsOpen() && addList->PopupScene(); }));
    ASSERT_TRUE(gui::ClickObject(*addList->PopupScene(), "AddListBoxItem"));
    ASSERT_EQ(Named<TvgLabel>("RightTitleLabel")->Text(), "New module");
    ASSERT_FALSE(Named<TvgButton>("ModuleSetsButton")->Enabled());
    OnDialog([&](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton")); });
    Click("BackButton");
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage != page; })) << "Yes leaves the page";
    for (TModuleSet* set : {porch, hall}) {
        SCOPED_TRACE(set->Name);
        Open(set);
        EXPECT_TRUE(Named<TvgButton>("ModuleSetsButton")->Enabled());
        EXPECT_EQ(Named<TvgLabel>("RightTitleLabel")->Text(), "Module settings");
        EXPECT_EQ(pageframe::Hint(*page), "");
        EXPECT_FALSE(Named<TvgStringComboBox>("ModelComboBox")->Enabled());
        EXPECT_EQ(Named<TvgStringComboBox>("ModelComboBox")->ItemIndex(), set->Modules.empty() ? -1 : ModelIndex(35));
        EXPECT_TRUE(Named<TvgPathButton>("DeleteButton")->Enabled() == !set->Modules.empty());
    }
}

// Enter on the question before leaving unsaved edits keeps them: its default is No, as for every
// question whose Yes throws work away.
TEST_F(ModulesPage, EnterOnTheLeaveQuestionKeepsTheEdits)
{
    TModuleSet* hall = AddSetOf(ModuleSets, 1, "Hall", {22}, true);
    Open(hall);
    Click("AdvancedButton");
    Type("Gi1NameTextBox", "Door");
    ASSERT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    std::string question;
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        // The ring on the default button shows what Enter does before it is pressed.
        EXPECT_TRUE(gui::WaitFor([&] {
            auto* no = gui::Find<TvgButton>(*PopupScene(popup), "NoButton");
            return no && no->IsFocused();
        }));
        gui::PressKey(*PopupScene(popup)->Window(), vkReturn);
    });
    Click("BackButton");
    EXPECT_EQ(question, "You have unsaved changes.\n\nAre you sure you want to leave this page?");
    gui::Settle();
    EXPECT_EQ(MainForm->CurrentPage, page) << "Enter left the page";
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_EQ(Named<TvgTextBox>("Gi1NameTextBox")->Text(), "Door");

    // The same for deleting: Enter keeps the module.
    OnDialog([&](TvgMessagePopup* popup) { gui::PressKey(*PopupScene(popup)->Window(), vkReturn); });
    Click("DeleteButton");
    gui::Settle();
    EXPECT_EQ(hall->Modules.size(), 1u);
}

// Save pressed by the keyboard disables itself: the keyboard goes on to the editor, not back to
// "+", where the next Space would open the Add list.
TEST_F(ModulesPage, SaveByTheKeyboardLeavesTheRingInTheEditor)
{
    TModuleSet* hall = AddSetOf(ModuleSets, 1, "Hall", {22}, true);
    Open(hall);
    Click("AdvancedButton");
    Type("Gi1NameTextBox", "Door");
    auto* save = Named<TvgPathButton>("SaveButton");
    ASSERT_TRUE(save->Enabled());
    TvgCustomScene& scene = *page->vgScene;
    for (int tabs = 0; tabs < 40 && scene.GetFocused() != save; ++tabs)
        gui::PressKey(*MainForm->Window(), vk::Tab);
    ASSERT_EQ(scene.GetFocused(), save);
    gui::PressKey(*MainForm->Window(), vk::Space);
    EXPECT_FALSE(save->Enabled()) << "Space did not save";
    EXPECT_EQ(pageframe::Hint(*page), "Module saved");
    TvgVisualObject* focused = scene.GetFocused();
    ASSERT_NE(focused, nullptr) << "the keyboard is nowhere after the save";
    EXPECT_NE(focused, Named<TvgPathButton>("AddButton"));
    bool inEditor = false;
    const auto* editor = Named<TvgTabControl>("TabControl");
    for (TvgObject* o = focused; o; o = o->Parent())
        inEditor |= o == editor;
    EXPECT_TRUE(inEditor) << "the ring went to " << focused->Name();
    gui::PressKey(*MainForm->Window(), vk::Space);
    EXPECT_FALSE(addList->IsOpen()) << "Space opened the Add list";
}

// Five rows fit in the list. A sixth module, wherever it sorts and wherever the list was scrolled,
// is shown in view and alone drawn selected; a list back to five rows shows all of them; the page
// shown again starts at its first module.
TEST_F(ModulesPage, TheSixthModuleIsShownWhereverItSorts)
{
    TModuleSet* set = AddSetOf(ModuleSets, 2, "Plant", {22, 30, 31, 33, 34, 44}, true);
    Open(set);
    auto clickRow = [&](int32_t type) {
        ASSERT_TRUE(hands::ClickRow(*page->vgScene, *List(), ShownName(set->FindByType(type))));
        ASSERT_EQ(page->SelectedModule(), set->FindByType(type));
    };
    auto remove = [&](int32_t type) {
        clickRow(type);
        OnDialog([&](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton")); });
        Click("DeleteButton");
        ASSERT_EQ(set->FindByType(type), nullptr);
    };
    clickRow(44);
    ASSERT_TRUE(SelectedInView());
    // The list scrolled to its end; one row above the view.
    ASSERT_LT(List()->GetItem(0)->AbsoluteRect().Top, List()->AbsoluteRect().Top);

    // Each case: the list scrolled to its top or end by a click on a row there, a module deleted,
    // another added (the list at five rows, then six).
    struct Case {
        int32_t end, removed, added, row;  // a row clicked first, the deleted type, the new type, its row
        const char* where;
    };
    const Case cases[] = {
        {44, 30, 23, 1, "second, the list was at its end"},          {44, 31, 1000, 5, "last, the list was at its end"},
        {1000, 33, 32, 2, "in the middle, the list was at its end"}, {22, 22, 22, 0, "first, the list was at its top"},
        {23, 44, 35, 4, "fifth, the list was at its top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        clickRow(c.end);
        remove(c.removed);
        ASSERT_EQ(List()->Count(), 5);
        EXPECT_TRUE(ListFilled()) << "five rows fit";
        EXPECT_TRUE(SelectedInView());
        AddThroughPopup(c.added);
        ASSERT_EQ(List()->Count(), 6);
        EXPECT_EQ(List()->ItemIndex(), c.row);
        EXPECT_EQ(page->SelectedModule(), set->FindByType(c.added));
        EXPECT_TRUE(SelectedInView());
        EXPECT_TRUE(ListFilled());
        EXPECT_FALSE(Named<TvgPathButton>("AddButton")->Enabled());
    }
    Picture("sixth-module-sorted");

    // Shown again with the last row selected and the list at its end: the first module, in view.
    clickRow(1000);
    Open(set);
    EXPECT_EQ(List()->ItemIndex(), 0);
    EXPECT_TRUE(SelectedInView());
    EXPECT_TRUE(ListFilled());
}

// A row's model name, however long in either language, stays inside its box, clear of the module's
// id below and of the status icon and LED box beside it.
TEST_F(ModulesPage, EveryModelNameFitsItsRowBesideTheIcons)
{
    TModuleSet* set = AddSetOf(ModuleSets, 3, "Workshop", {22, 30, 31}, true);
    Open(set);
    auto* row = List()->GetItem(0);
    ASSERT_NE(row, nullptr);
    auto* name = dynamic_cast<TvgText*>(row->FindBinding("name"));
    auto* id = dynamic_cast<TvgVisualObject*>(row->FindBinding("id"));
    auto* status = dynamic_cast<TvgVisualObject*>(row->FindBinding("commstatus"));
    auto* led = dynamic_cast<TvgVisualObject*>(row->FindBinding("lightbutton"));
    ASSERT_TRUE(name && id && status && led);
    const TvgRect box = name->AbsoluteRect(), below = id->AbsoluteRect();
    const float icons = std::min(status->AbsoluteRect().Left, led->AbsoluteRect().Left);
    const std::vector<std::string> names = gui::ShippedModelNames();
    ASSERT_NE(std::find(names.begin(), names.end(), "Modulo universale, posizione interr., replica"), names.end());
    for (const std::string& n : names) {
        name->SetText(n);
        const TvgRect t = gui::InkOf(*name);
        ASSERT_GT(t.Right, t.Left) << n;
        EXPECT_TRUE(t.Left >= box.Left && t.Right <= box.Right && t.Top >= box.Top && t.Bottom <= box.Bottom)
            << n << " runs out of its box: text " << t.Left << "," << t.Top << "-" << t.Right << "," << t.Bottom
            << ", box " << box.Left << "," << box.Top << "-" << box.Right << "," << box.Bottom;
        EXPECT_LE(t.Right, icons) << n << " runs under the status icon";
        EXPECT_LE(t.Bottom, below.Top) << n << " runs into the id";
    }
    // The longest of each language in the first two rows, as the picture shows them.
    const char* longest[] = {"Universal module, breaker position, replica",
                             "Modulo universale, posizione interr., replica"};
    for (int i = 0; i < 2; ++i)
        dynamic_cast<TvgText*>(List()->GetItem(i)->FindBinding("name"))->SetText(longest[i]);
    Picture("long-model-names");
}

TEST_F(ModulesPage, AdvancedTabFollowsTheModule)
{
    TModuleSet* set = AddSetOf(ModuleSets, 1, "Set", {34, 35, 23, 33}, true);
    V(set->FindByType(33), "Contacts").SetInt(9);
    Open(set);
    Select(set->FindByType(34));
    Click("AdvancedButton");
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 5);
    Select(set->FindByType(35));
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 6) << "the advanced tab stays on";
    EXPECT_TRUE(Named<TvgButton>("AdvancedButton")->IsPressed());
    Select(set->FindByType(23));
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), 0);
    EXPECT_FALSE(Named<TvgButton>("AdvancedButton")->Visible());
    EXPECT_TRUE(Named<TvgButton>("SettingsButton")->IsPressed());

    // F1 where the keyboard stands in the amber frame of a kept value (a count of nine contacts) shows
    // why it is there, as the mouse resting on the frame's control does.
    Select(set->FindByType(33));
    if (Named<TvgButton>("AdvancedButton")->Visible() && !Named<TvgButton>("AdvancedButton")->IsPressed())
        Click("AdvancedButton");
    auto* marked = Named<TvgTabControl>("ContactorStateTabControl");
    ASSERT_TRUE(marked->ShowHint()) << "the count is not marked";
    EXPECT_EQ(gui::HintOnF1(*page->vgScene, *Named<TvgTabItem>("CcsContact2TabItem")), marked->Hint());

    // Tab on to a contact's tab that is not the one shown: its ring shows whole, on both sides, not
    // cut by the next tab.
    TvgCustomScene& scene = *page->vgScene;
    auto* ringed = [&]() -> TvgTabItem* {
        auto* t = dynamic_cast<TvgTabItem*>(scene.GetFocused());
        return t && !t->IsSelected() ? t : nullptr;
    }();
    for (int tabs = 0; tabs < 40 && !ringed; ++tabs) {
        gui::PressKey(*MainForm->Window(), vk::Tab);
        auto* t = dynamic_cast<TvgTabItem*>(scene.GetFocused());
        ringed = t && !t->IsSelected() && t->Parent() == marked ? t : nullptr;
    }
    ASSERT_NE(ringed, nullptr) << "Tab reached no contact tab beside the one shown";
    WaitForRest();
    const gui::TPicture shown = gui::Composed(*MainForm->Window());
    gui::SavePng(shown, gui::ArtefactDir() / "modules-ring-on-a-tab-not-shown.png");
    const TvgRect r = ringed->AbsoluteRect();
    auto ringCells = [&](int from, int to) {
        int n = 0;
        for (int y = int(r.Top) + 4; y < int(r.Bottom) - 4; ++y)
            for (int x = from; x <= to; ++x) {
                const uint32_t c = shown.At(x, y);
                n += (c & 0xFF) > 150 && int(c & 0xFF) - int((c >> 16) & 0xFF) > 60;
            }
        return n;
    };
    const int rows = int(r.Bottom - r.Top) - 8;
    EXPECT_GE(ringCells(int(r.Left) - 3, int(r.Left)), rows) << "the ring's left side";
    EXPECT_GE(ringCells(int(r.Right) - 1, int(r.Right) + 2), rows) << "the ring's right side";
}

// Every editor as a person sees it, as its reference shows it.
TEST_F(ModulesPage, Pictures)
{
    TModuleSet* set = AddSetOf(ModuleSets, 3, "Workshop", {22, 30, 31, 33, 34, 44}, true);
    TModule* outputs = set->FindByType(30);
    V(outputs, "Options 1").SetUInt(0x0B);
    V(outputs, "Options 2").SetUInt(0x0B);
    outputs->Labels["Output 1 Tag"] = "Pump";
    TModule* contacts = set->FindByType(33);
    V(contacts, "Contacts").SetInt(3);
    TModule* meter = set->FindByType(44);
    V(meter, "Options").SetUInt(0x3401);
    V(meter, "CT Ratio").SetUInt(200);
    V(meter, "Measure Ev1").SetUInt(0x502A);
    V(outputs, "Map position 1").SetUInt(0x5000);
    V(meter, "Threshold Ev1").SetFloat(1234);
    V(meter, "3P factor").SetInt(10);
    Open(set);
    const struct {
        int32_t type;
        const char* name;
    } editors[] = {{22, "inputs"},        {30, "outputs-interlocked"},
                   {31, "breaker"},       {33, "contactor-three-contacts"},
                   {34, "pulse-counter"}, {44, "measure-44"}};
    for (const auto& e : editors) {
        Select(set->FindByType(e.type));
        if (Named<TvgButton>("AdvancedButton")->Visible())
            Click("AdvancedButton");
        Picture(e.name);
    }
    // The pulse counter's open unit list: 25 units in eight rows, its thumb a third of its track
    // and lower once the list is scrolled.
    Select(set->FindByType(34));
    Click("AdvancedButton");
    TvgStringComboBox* units = Named<TvgStringComboBox>("Pc1UnitComboBox");
    ASSERT_TRUE(Pick("Pc1UnitComboBox", 20));
    ASSERT_TRUE(gui::ClickObject(*page->vgScene, "Pc1UnitComboBox"));
    TvgPopup* drop = units->DropDownPopup();
    ASSERT_TRUE(gui::WaitFor([&] { return drop->IsOpen() && drop->PopupScene(); }));
    WaitForRest();
    gui::Settle();
    gui::ExpectMatchesReference(gui::Composed(*drop->PopupScene()->Window()), "modules-units-open");
    auto* bar = dynamic_cast<TvgControl*>(units->ListBox()->FindResource("vsmallscrollbar"));
    ASSERT_NE(bar, nullptr);
    auto* track = dynamic_cast<TvgControl*>(bar->FindResource("vtrack"));
    ASSERT_NE(track, nullptr) << "a track that moves its thumb";
    auto* thumb = dynamic_cast<TvgVisualObject*>(track->FindResource("thumb"));
    ASSERT_NE(thumb, nullptr);
    const TvgRect t = thumb->AbsoluteRect(), whole = track->AbsoluteRect();
    EXPECT_LT(t.Bottom - t.Top, 0.5f * (whole.Bottom - whole.Top)) << "eight rows of 25";
    EXPECT_GT(t.Top, whole.Top + 0.3f * (whole.Bottom - whole.Top)) << "the list shows its end";
    gui::PressKey(*drop->PopupScene()->Window(), vkEscape);
    ASSERT_TRUE(gui::WaitFor([&] { return !drop->IsOpen(); }));
    Select(meter);
    Click("SettingsButton");
    EXPECT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
    Picture("load-shedding-on");
}

}  // namespace

namespace {

TEST_F(ModulesPage, OnlineLedMirrorsOnItsPartnerAndLeavingKeepsOrStopsTheLoop)
{
    FieldBench bench("small.json");
    TModuleSet* set = AddSetOf(ModuleSets, 4, "Pair", {1000, 22, 55}, true);
    TModuleSet* other = AddSetOf(ModuleSets, 5, "Other", {35}, true);
    TModule* pairing = set->FindByType(55);
    TModule* breaker = set->FindByType(1000);
    Open(set, true);
    EXPECT_EQ(ListedTypes(), (std::vector<int32_t>{22, 55, 1000}));
    EXPECT_TRUE(page->UpdateTimer->Enabled());
    EXPECT_FALSE(Named<TvgPathButton>("AddButton")->Enabled());
    EXPECT_FALSE(Named<TvgPathButton>("DeleteButton")->Enabled());
    auto part = [&](TModule* m, const char* name) {
        return dynamic_cast<TvgVisualObject*>(List()->GetItem(IndexOf(m))->FindBinding(name));
    };
    auto* pairingLed = dynamic_cast<TvgCheckBox*>(part(pairing, "lightbutton"));
    auto* breakerLed = dynamic_cast<TvgCheckBox*>(part(breaker, "lightbutton"));
    ASSERT_NE(pairingLed, nullptr);
    ASSERT_NE(breakerLed, nullptr);
    EXPECT_TRUE(pairingLed->Visible());
    EXPECT_FALSE(part(pairing, "arrow")->Visible());
    EXPECT_EQ(pairing->FastPollMask.load(), 256u);
    EXPECT_EQ(other->Modules[0]->FastPollMask.load(), 0u);

    pairing->Requests.Clear();
    breaker->Requests.Clear();
    int x = 0, y = 0;
    WaitForRest();
    ASSERT_TRUE(gui::CentreOf(*page->vgScene, *pairingLed, x, y));
    gui::Click(*MainForm->Window(), x, y);
    EXPECT_TRUE(pairingLed->IsChecked()) << "the click on the LED button";
    EXPECT_TRUE(breakerLed->IsChecked()) << "the partner shares the LED";
    EXPECT_EQ(pairing->Requests.Size(), 1u);
    EXPECT_EQ(breaker->Requests.Size(), 0u) << "no request for the partner";

    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = Preferences.ComPort}));
    // Groups keeps the loop and gives the shown set the mask again.
    other->Modules[0]->FastPollMask = 256;
    set->Modules[0]->FastPollMask = 0;
    Click("ModuleSetsButton");
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage != page; }));
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_EQ(set->Modules[0]->FastPollMask.load(), 256u);
    EXPECT_EQ(other->Modules[0]->FastPollMask.load(), 0u);
    // The status timer's first tick after the page is left switches it off (on a loaded machine it
    // may come before the page change is seen here).
    ASSERT_NE(MainForm->CurrentPage, page);
    EXPECT_TRUE(gui::WaitFor([&] { return !page->UpdateTimer->Enabled(); })) << "the status timer still runs";
    // Home stops it, pressed on the page shown again (online) as a user comes back to it.
    Open(set, true);
    ASSERT_EQ(MainForm->CurrentPage, page);
    ASSERT_TRUE(ModuleSets.LoopRunning());
    Click("HomeButton");
    EXPECT_FALSE(ModuleSets.LoopRunning());
}

// A module whose model the chooser does not offer (a "universal" model, as the program's table has
// them) is edited with its own model's editor and saved.
TEST_F(ModulesPage, AModuleWhoseModelIsNotOfferedIsEditedByItsOwn)
{
    ASSERT_TRUE(
        ModuleModels.Load("Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n30;3010;Universal outputs;3010;-1;\n")
            .empty());
    TModuleModel* universal = nullptr;
    for (int i = 0; i < ModuleModels.Count(); ++i)
        if (ModuleModels.GetAt(i)->Type == 30 && ModuleModels.GetAt(i)->PickerOrder < 0)
            universal = ModuleModels.GetAt(i);
    ASSERT_NE(universal, nullptr);
    TModuleSet* set = AddSetOf(ModuleSets, 5, "Universal");
    auto module = std::make_unique<TModule>();
    ASSERT_TRUE(module->InitFromModel(universal, true));
    TModule* m = set->AddModule(std::move(module));
    Open(set);
    Select(m);
    EXPECT_EQ(Named<TvgStringComboBox>("ModelComboBox")->ItemIndex(), -1) << "not offered";
    ASSERT_TRUE(Named<TvgButton>("AdvancedButton")->Visible());
    Click("AdvancedButton");
    EXPECT_EQ(Named<TvgTabControl>("TabControl")->ItemIndex(), TModulesForm::AdvancedTabOf(universal));
    Click("Gc1InterlockedCheckBox");
    Type("Gc1DelaySpinBox", "2.5");
    ClickSave();
    EXPECT_EQ(m->Model, universal);
    EXPECT_DOUBLE_EQ(V(m, "Delay 1").AsFloat(), 2.5);
    EXPECT_EQ(V(m, "Options 2").AsUInt() & 0x08u, 0x08u) << "the interlock mirrored on output 2";
}

// Offline: a module of each editor type added on the page (Add, "Add" in its popup, the model chosen,
// Save), edited and saved as a user does it (clicks, typing, the Save button); then the project
// exported to a file and imported from it as the menu does holds the same settings.
TEST_F(ModulesPage, EditedSettingsSurviveTheProjectFile)
{
    testlocale::UserLocale locale("C");
    // The test catalogue lacks types 51 to 53; the program's own table has them.
    ASSERT_TRUE(ModuleModels
                    .Load("Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n51;5100;Meter 51;5100;15;\n"
                          "52;5200;Meter 52;5200;16;\n53;5300;Meter 53;5300;17;\n")
                    .empty());
    TModuleSet* set = AddSetOf(ModuleSets, 2, "Plant");
    TModuleSet* annex = AddSetOf(ModuleSets, 3, "Annex");
    TModuleSet* meters = AddSetOf(ModuleSets, 4, "Meters");
    auto addOnPage = [this](int32_t type) { AddThroughPopup(type); };
    Open(annex);
    for (int32_t type : {32, 37, 35, 36, 49})
        addOnPage(type);
    Open(set);
    for (int32_t type : {22, 30, 31, 33, 34, 44})
        addOnPage(type);
    ASSERT_EQ(set->Modules.size(), 6u);
    ASSERT_EQ(annex->Modules.size(), 5u);
    set->FindByType(30)->DipSwitches = 255;  // as the field reports it: load shedding offered beside it
    Select(set->FindByType(22));
    Click("AdvancedButton");
    Click("Gi1ActiveStateOffRadioButton");
    Type("Gi1NameTextBox", "Door");
    ClickSave();
    Select(set->FindByType(30));
    Click("GcOutput2TabItem");
    Click("Gc2InterlockedCheckBox");
    Type("Gc2DelaySpinBox", "2.5");
    ClickSave();
    Select(set->FindByType(31));
    Click("BcCloseTabItem");
    Type("BcCDelaySpinBox", "4");
    ClickSave();
    Select(set->FindByType(33));
    Click("CcsContactAddButton");
    Click("CcsContact1TabItem");
    Type("Ccs1NameTextBox", "Fan");
    Click("Ccs1NormalStateClosedRadioButton");
    ClickSave();
    Select(set->FindByType(34));
    Click("PcInput3TabItem");
    Type("Pc3WeightTextBox", "2.5");
    EXPECT_TRUE(Pick("Pc3UnitComboBox", 9));
    ClickSave();
    Select(set->FindByType(44));
    Type("MsCtRatioTextBox", "300");
    Click("SettingsButton");
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingLayout")->Visible());
    Click("LoadSheddingEnableButton");
    Type("LsThresholdTextBox", "40.5");
    Type("LsDelaySpinBox", "7");
    ClickSave();
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "41.00") << "the whole number the module holds";

    auto chooseNetwork = [this] {
        auto* network = Named<TvgStringComboBox>("MsNetwork1Ph3PhComboBox");
        for (const char* name : {"MsNetwork1PhComboBox", "MsNetwork3PhComboBox"})
            if (auto* shown = Named<TvgStringComboBox>(name); shown->Visible()) {
                network = shown;
                break;
            }
        EXPECT_TRUE(Pick(network->Name(), network->Items().Count() - 1));
        EXPECT_TRUE(Pick("MsSupplyComboBox", 1));
    };
    Open(annex);
    Select(annex->FindByType(32));
    Click("AdvancedButton");
    Type("CcsDelaySpinBox", "3");
    ClickSave();
    Select(annex->FindByType(37));
    Click("CcsContactAddButton");
    Click("CcsContact1TabItem");
    Type("Ccs1NameTextBox", "Pump");
    ClickSave();
    for (int32_t type : {35, 36, 49}) {
        Select(annex->FindByType(type));
        chooseNetwork();
        ClickSave();
    }

    // The meters added on the page, then given their network and supply.
    Open(meters);
    for (int32_t type : {50, 51, 52, 53, 54}) {
        addOnPage(type);
        Click("AdvancedButton");
        chooseNetwork();
        ClickSave();
        Click("SettingsButton");
    }
    ASSERT_EQ(meters->Modules.size(), 5u);

    // Through a file, as the menu's export and import go.
    const std::string file = dir + "/plant.xml";
    SaveProjectFile(ModuleSets, file);
    TModuleSets copy;
    LoadProjectFile(copy, file);
    ASSERT_EQ(copy.Sets.size(), 3u);
    for (size_t s = 0; s < copy.Sets.size(); ++s) {
        const TModuleSet& read = *copy.Sets[s];
        const TModuleSet& written = *ModuleSets.Sets[s];
        ASSERT_EQ(read.Modules.size(), written.Modules.size());
        for (size_t i = 0; i < read.Modules.size(); ++i) {
            const TModule& a = *written.Modules[i];
            const TModule& b = *read.Modules[i];
            SCOPED_TRACE(a.ModelType());
            EXPECT_EQ(a.ModelType(), b.ModelType());
            EXPECT_EQ(a.Labels, b.Labels);
            for (const auto& v : a.Variables) {
                if (!(v->Descriptor->Flags & kFlagPersistent) || !a.IsVariableUsed(v.get()))
                    continue;
                const TVariable* w = b.FindVariable(v->Name());
                ASSERT_NE(w, nullptr) << v->Name();
                EXPECT_DOUBLE_EQ(v->AsFloat(), w->AsFloat()) << v->Name();
            }
        }
    }
    EXPECT_EQ(set->FindByType(22)->GetLabel("Input 1 Tag"), "Door");
    EXPECT_EQ(V(set->FindByType(22), "Options 1").AsUInt() & 0x11u, 0x11u);
    EXPECT_EQ(V(set->FindByType(30), "Options 1").AsUInt() & 0x08u, 0x08u);
    EXPECT_DOUBLE_EQ(V(set->FindByType(34), "Weight 3").AsFloat(), 2.5);
    EXPECT_EQ(V(set->FindByType(44), "CT Ratio").AsUInt(), 300u);
    EXPECT_EQ(V(set->FindByType(44), "Measure Ev1").AsUInt(), 0x502Au);
    EXPECT_EQ(V(set->FindByType(30), "Map position 1").AsUInt(), 0x5000u);
    EXPECT_DOUBLE_EQ(V(set->FindByType(44), "Delay Ev1").AsFloat(), 7);
    EXPECT_DOUBLE_EQ(V(annex->FindByType(32), "Delay").AsFloat(), 3);
    EXPECT_EQ(annex->FindByType(37)->GetLabel("Contact 1 Tag"), "Pump");
    EXPECT_EQ(V(annex->FindByType(35), "Options").AsUInt() & 0xFFu, 1u) << "upstream";
    EXPECT_DOUBLE_EQ(V(set->FindByType(44), "Threshold Ev1").AsFloat(), 41);
    EXPECT_DOUBLE_EQ(V(set->FindByType(31), "Delay Close").AsFloat(), 4);
    EXPECT_EQ(set->FindByType(33)->GetLabel("Contact 1 Tag"), "Fan");
    for (int32_t type : {50, 51, 52, 53, 54})
        EXPECT_EQ(V(meters->FindByType(type), "Options").AsUInt(), 0x3401u) << type << ": 3P + N, upstream";
}

}  // namespace
