// The module-sets page as a new user meets it in the program's window: a project imported through
// the menu and edited offline in the list and the grid (add with the name following the address,
// rename, readdress, duplicate, delete), exported and imported again; the save's refusals and the
// limit of 32 sets; and online, after an import from the field simulator, the rename written to the
// field, the LEDs, the communication icons and a field gone silent.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "../../fixtures/TestFiles.h"
#include "../../model/ProjectModels.h"
#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "Hands.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModuleSetsForm.h"
#include "ModulesForm.h"
#include "PageFrame.h"
#include "PageHelpers.h"
#include "ProjectFile.h"
#include "ProjectTags.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "SettingsForm.h"
#include "ShellFixture.h"
#include "ViewForm.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_indicators.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_timer.h"

namespace fs = std::filesystem;

namespace {

class ModuleSetsPage : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterScreens();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        ResetScreenSlots();
        PageCalls = {};
        OfflineEditing = false;
    }
    int WatchdogSeconds() const override { return 600; }

    void StartProgram()
    {
        Start({"-nosplash"});
        WaitForMenu();
        page = ModuleSetsFormInstance();
        ASSERT_NE(page, nullptr);
        // The hint's 5 s are the frame's, tested there on the fake clock; here a loaded machine
        // must not empty a hint before the test reads it.
        page->HintTimer->SetInterval(3600000);
        // Found while closed: open, the menu stands on a scene of its own.
        addMenu = Named<TvgPopup>("AddPopup");
        ASSERT_NE(addMenu, nullptr);
    }
    TvgCustomScene& Scene() { return *page->vgScene; }
    TWindow& Window() { return *MainForm->Window(); }
    // The page's control of that name on its scene.
    template <class T = TvgVisualObject>
    T* Named(const std::string& name)
    {
        return hands::Named<T>(Scene(), name);
    }
    TvgListBox* List() { return Named<TvgListBox>("ListBox"); }
    TvgListBox* Grid() { return Named<TvgListBox>("GridBox"); }
    TvgTextBox* NameBox() { return Named<TvgTextBox>("NameTextBox"); }
    TvgSpinBox* AddressBox() { return Named<TvgSpinBox>("SetAddressSpinBox"); }
    bool Enabled(const std::string& name) { return Named(name)->Enabled(); }
    // 0: the list view shows, 1: the grid.
    int ViewShown() { return Named<TvgTabControl>("TabControl")->ItemIndex(); }
    // The menu's sheet of the configuration entries, then the entry.
    void Menu(const std::string& entry)
    {
        MainForm->ShowMenu();  // the menu on its first sheet
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
        // The sheet slides in: click once it rests, not after a guessed pause.
        ASSERT_TRUE(gui::WaitFor([] { return !AniThread || !AniThread->Enabled(); }, 10000));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, entry)) << entry;
    }
    void OpenOffline()
    {
        Menu("EditOfflineButton");
        ASSERT_TRUE(gui::WaitFor([this] { return MainForm->CurrentPage == page; }));
        gui::Settle();
    }
    void Click(TvgVisualObject* object)
    {
        ASSERT_NE(object, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(Scene(), *object, x, y)) << object->Name();
        gui::Click(Window(), x, y);
        gui::Settle();
    }
    void Click(const std::string& name) { Click(Named(name)); }
    // The list's row of that index, brought into view and clicked.
    void Select(int index)
    {
        const TModuleSet* set = TagSet(List()->GetItem(index));
        ASSERT_NE(set, nullptr) << "no set at " << index;
        ASSERT_TRUE(hands::ClickRow(Scene(), *List(), set->Name));
    }
    TvgVisualObject* Part(TvgListBox* box, int index, const char* name)
    {
        TvgVisualObject* item = box->GetItem(index);
        return item ? dynamic_cast<TvgVisualObject*>(item->FindBinding(name)) : nullptr;
    }
    // A tile's shown buttons and icons keep clear of its border (as far in as the communication
    // icon's 10 px, less a little) and of each other: the pencil once sat on the right border.
    void ExpectTileLaidOut(int index)
    {
        TvgVisualObject* back = Part(Grid(), index, "background");
        ASSERT_NE(back, nullptr);
        const TvgRect frame = back->AbsoluteRect();
        std::vector<std::pair<std::string, TvgRect>> shown;
        for (const char* name : {"editbutton", "deletebutton", "lightbutton", "commstatus"})
            if (TvgVisualObject* v = Part(Grid(), index, name); v && gui::IsShown(*v))
                shown.emplace_back(name, v->AbsoluteRect());
        if (TvgVisualObject* strip = Part(Grid(), index, "functions"))
            for (int i = 0; i < strip->ChildrenCount(); ++i)
                if (auto* icon = dynamic_cast<TvgVisualObject*>(strip->GetChild(i)); icon && gui::IsShown(*icon))
                    shown.emplace_back(icon->BindingName(), icon->AbsoluteRect());
        ASSERT_GE(shown.size(), 3u) << "tile " << index;
        // A button's glyph is drawn inside the button.
        for (const auto& [name, r] : shown) {
            if (name != "editbutton" && name != "deletebutton")
                continue;
            std::vector<TvgObject*> all;
            Part(Grid(), index, name.c_str())->AddObjectsToList(all);
            int glyphs = 0;
            for (TvgObject* o : all)
                if (auto* path = dynamic_cast<TvgPath*>(o)) {
                    const TvgRect g = path->AbsoluteRect();
                    EXPECT_TRUE(g.Left >= r.Left + 2 && g.Right <= r.Right - 2 && g.Top >= r.Top + 2 &&
                                g.Bottom <= r.Bottom - 2)
                        << name << "'s glyph " << g.Left << ".." << g.Right << " x " << g.Top << ".." << g.Bottom
                        << " in " << r.Left << ".." << r.Right << " x " << r.Top << ".." << r.Bottom;
                    ++glyphs;
                }
            EXPECT_EQ(glyphs, 1) << name;
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            const auto& [name, r] = shown[i];
            EXPECT_GE(r.Left - frame.Left, 6.0f) << name;
            EXPECT_GE(r.Top - frame.Top, 6.0f) << name;
            EXPECT_GE(frame.Right - r.Right, 6.0f) << name << " against the tile's right border";
            EXPECT_GE(frame.Bottom - r.Bottom, 6.0f) << name << " against the tile's bottom border";
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const TvgRect& o = shown[j].second;
                EXPECT_TRUE(r.Right <= o.Left || o.Right <= r.Left || r.Bottom <= o.Top || o.Bottom <= r.Top)
                    << name << " overlaps " << shown[j].first << ": " << r.Left << ".." << r.Right << " against "
                    << o.Left << ".." << o.Right;
            }
        }
    }
    std::vector<std::string> Names(TvgListBox* box)
    {
        std::vector<std::string> names;
        for (int i = 0; i < box->Count(); ++i)
            if (TModuleSet* s = TagSet(box->GetItem(i)))
                names.push_back(s->Name + "@" + std::to_string(s->Address));
        return names;
    }
    static std::vector<std::string> ProjectSets()
    {
        std::map<int, std::string> byAddress;
        for (const auto& s : ModuleSets.Sets)
            byAddress[s->Address] =
                s->Name + "@" + std::to_string(s->Address) + "/" + std::to_string(s->Modules.size());
        std::vector<std::string> out;
        for (const auto& [a, text] : byAddress)
            out.push_back(text);
        return out;
    }
    // Replaces a box's text as a person does: focus, select all, type.
    void Retype(TvgVisualObject* box, const std::string& text)
    {
        Click(box);
        gui::PressKey(Window(), 'A', ssCtrl);
        gui::TypeText(Window(), text);
        gui::Settle();
    }
    void TypeName(const std::string& name) { Retype(NameBox(), name); }
    void TypeAddress(const std::string& address) { Retype(AddressBox(), address); }
    void Arrow(bool up)
    {
        TvgCustomButton* b = up ? AddressBox()->PlusButton() : AddressBox()->MinusButton();
        ASSERT_NE(b, nullptr);
        Click(b);
    }
    // An entry of the add menu clicked once the menu is drawn and at rest.
    void ClickInAddMenu(const std::string& entry)
    {
        ASSERT_TRUE(gui::WaitFor(
            [this] { return addMenu->IsOpen() && addMenu->PopupScene() && addMenu->PopupScene()->PassCount() > 0; }));
        gui::WaitFor(gui::AnimationsAtRest);
        ASSERT_TRUE(gui::ClickObject(*addMenu->PopupScene(), entry)) << entry;
        gui::Settle();
    }
    void AddThroughPopup()
    {
        Click("AddButton");
        ClickInAddMenu("AddListBoxItem");
    }
    // Answers the next message with the button and keeps its text.
    void Answer(const char* button, std::string* message = nullptr)
    {
        OnDialog([button, message](TvgMessagePopup* popup) {
            if (message)
                *message = MessageOf(popup);
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), button));
        });
    }
    // The animation clock asleep: nothing moves any more. Looping runs nobody sees (the hidden
    // firmware page's wait bars) stay listed but keep it asleep.
    void Rest()
    {
        gui::WaitFor([] { return !AniThread || !AniThread->Enabled(); }, 3000);
        gui::WaitFor([this] { return page->vgScene->UpdateRects().empty(); }, 2000);
    }
    gui::TPicture Picture(const std::string& name)
    {
        Rest();
        gui::TPicture p = gui::Composed(Window());
        EXPECT_TRUE(gui::SavePng(p, gui::ArtefactDir() / ("modulesets-" + name + ".png")));
        return p;
    }

    TModuleSetsForm* page = nullptr;
    // The menu "+" opens.
    TvgPopup* addMenu = nullptr;
};

TEST_F(ModuleSetsPage, ImportedProjectIsEditedInBothViewsAndExportsAsShown)
{
    std::string chosen = (Fixtures() / "project-small.xml").string();
    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = chosen;
        return true;
    };
    StartProgram();
    Menu("FileImportButton");
    ASSERT_TRUE(gui::WaitFor([] { return ModuleSets.Sets.size() == 4; }));
    // A broken file: the message, and the sets as they were.
    testfiles::WriteFile(dir + "/broken.xml", "<devices><item>");
    chosen = dir + "/broken.xml";
    std::string message;
    Answer("OkButton", &message);
    EXPECT_TRUE(MainForm->ImportXmlDialog());
    EXPECT_FALSE(message.empty());
    ASSERT_EQ(ModuleSets.Sets.size(), 4u);

    OpenOffline();
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"Lights@3", "Énergie@11", "Contacts@12", "Spare@20"}));
    EXPECT_EQ(Names(Grid()), Names(List()));
    EXPECT_EQ(Grid()->Count(), 5) << "the add tile last";
    // A set's row and tile show its function icons in one order: the first set's, with every
    // function shown as a set holding them all would, then as it is again.
    auto icons = [&](TvgListBox* box) {
        TvgVisualObject* strip = Part(box, 0, "functions");
        std::vector<std::pair<float, std::string>> shown;
        for (int i = 0; strip && i < strip->ChildrenCount(); ++i)
            if (auto* icon = dynamic_cast<TvgVisualObject*>(strip->GetChild(i)); icon && icon->Visible())
                shown.emplace_back(icon->Position()->X(), icon->BindingName());
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> names;
        for (const auto& [x, name] : shown)
            names.push_back(name);
        return names;
    };
    for (TvgListBox* box : {List(), Grid()}) {
        ShowSetIcons(*box->GetItem(0), TSetIcons{true, true, true, true});
        Part(box, 0, "functions")->Realign();
    }
    EXPECT_EQ(icons(List()).size(), 4u);
    EXPECT_EQ(icons(Grid()), icons(List()));
    for (TvgListBox* box : {List(), Grid()})
        ShowSetIcons(*box->GetItem(0), ModuleSets.Sets.front()->Icons());
    EXPECT_EQ(List()->ItemIndex(), 0);
    EXPECT_EQ(Grid()->ItemIndex(), 0);
    EXPECT_EQ(NameBox()->Text(), "Lights");
    EXPECT_EQ(AddressBox()->Text(), "3");
    EXPECT_EQ(Named<TvgSpinBox>("InterfaceAddressSpinBox")->Text(), "5");
    EXPECT_FALSE(Enabled("InterfaceAddressSpinBox"));
    EXPECT_FALSE(Enabled("SaveButton"));
    EXPECT_TRUE(Enabled("DeleteButton"));
    EXPECT_TRUE(Enabled("AddButton"));
    EXPECT_TRUE(Enabled("ModulesButton"));
    EXPECT_FALSE(Enabled("ViewButton")) << "offline";
    EXPECT_FALSE(Enabled("LinksButton"));
    EXPECT_FALSE(pageframe::Part<TvgPathPanel>(*page, "OnlineIconPanel")->Visible());
    EXPECT_FALSE(ModuleSets.LoopRunning());
    EXPECT_EQ(pageframe::Part<TvgBackground>(*page, "Root")->Resource(), "RootSystemConfigStyle");
    EXPECT_EQ(pageframe::Title(*page), "Module groups");
    EXPECT_TRUE(gui::IsShown(*Part(List(), 0, "arrow")));
    EXPECT_FALSE(gui::IsShown(*Part(List(), 0, "lightbutton")));
    EXPECT_FALSE(gui::IsShown(*Part(List(), 0, "commstatus")));
    EXPECT_TRUE(gui::WaitFor([this] { return page->UpdateTimer->Interval() == 1000; })) << "1 ms, then every second";
    page->ShowHint("", true);
    gui::ExpectMatchesReference(Picture("list-offline"), "modulesets-list-offline");

    // Add: the name follows the address arrows until the user types one.
    AddThroughPopup();
    EXPECT_EQ(List()->ItemIndex(), -1);
    EXPECT_EQ(AddressBox()->Text(), "21");
    EXPECT_EQ(NameBox()->Text(), "Group 21");
    EXPECT_TRUE(Enabled("SaveButton"));
    EXPECT_FALSE(Enabled("ModulesButton"));
    EXPECT_FALSE(Enabled("DeleteButton"));
    EXPECT_TRUE(page->NameFollowsAddress());
    Arrow(true);
    EXPECT_EQ(NameBox()->Text(), "Group 22");
    Arrow(true);
    Arrow(false);
    EXPECT_EQ(AddressBox()->Text(), "22");
    EXPECT_EQ(NameBox()->Text(), "Group 22");
    // The caret blinks in the focused address box: its number is checked above and shows in the name.
    const TvgRect box = AddressBox()->AbsoluteRect();
    gui::ExpectMatchesReference(Picture("editor-after-add"), "modulesets-editor-after-add",
                                {{int(box.Left), int(box.Top), int(std::ceil(box.Right)), int(std::ceil(box.Bottom))}});
    TypeName("  Pumps  ");
    EXPECT_FALSE(page->NameFollowsAddress()) << "typing ends the following";
    Arrow(true);
    EXPECT_EQ(NameBox()->Text(), "  Pumps  ");
    Click("SaveButton");
    EXPECT_EQ(NameBox()->Text(), "Pumps") << "trimmed";
    EXPECT_EQ(Names(List()),
              (std::vector<std::string>{"Lights@3", "Énergie@11", "Contacts@12", "Spare@20", "Pumps@23"}));
    EXPECT_EQ(page->SelectedSet()->Name, "Pumps");
    EXPECT_EQ(Grid()->ItemIndex(), 4);
    EXPECT_EQ(Names(Grid()), Names(List()));
    EXPECT_EQ(pageframe::Hint(*page), "Module set saved");
    EXPECT_FALSE(Enabled("SaveButton"));
    EXPECT_TRUE(Enabled("DeleteButton"));
    EXPECT_TRUE(ModuleSets.Modified);

    // Rename and readdress: the list and the grid sort again.
    Select(0);
    TypeName("Lighting");
    TypeAddress("30");
    Click("SaveButton");
    EXPECT_EQ(Names(List()),
              (std::vector<std::string>{"Énergie@11", "Contacts@12", "Spare@20", "Pumps@23", "Lighting@30"}));
    EXPECT_EQ(Names(Grid()), Names(List()));
    EXPECT_EQ(List()->ItemIndex(), 4);
    EXPECT_EQ(Grid()->ItemIndex(), 4);

    // Saved by the keyboard: the ring goes on to the editor's name, not up to "grid view".
    TypeName("Lighting ");
    for (int tabs = 0; tabs < 30 && Scene().GetFocused() != Named("SaveButton"); ++tabs)
        gui::PressKey(Window(), vk::Tab);
    ASSERT_EQ(Scene().GetFocused(), Named("SaveButton"));
    gui::PressKey(Window(), vk::Space);
    gui::Settle();
    EXPECT_FALSE(Enabled("SaveButton")) << "Space did not save";
    EXPECT_EQ(page->SelectedSet()->Name, "Lighting");
    EXPECT_EQ(Scene().GetFocused(), NameBox())
        << "the ring went to " << (Scene().GetFocused() ? Scene().GetFocused()->Name() : "nowhere");

    // Selecting another set drops an edit without a question.
    TypeName("Dropped");
    EXPECT_TRUE(Enabled("SaveButton"));
    Select(1);
    EXPECT_EQ(NameBox()->Text(), "Contacts");
    EXPECT_FALSE(Enabled("SaveButton"));

    // Duplicate: the copy's modules, the next free address and its default name.
    const size_t contactsModules = page->SelectedSet()->Modules.size();
    page->ShowHint("", false);  // a running hint timer would not be restarted
    Click("AddButton");
    ClickInAddMenu("DuplicateListBoxItem");
    ASSERT_NE(page->SelectedSet(), nullptr);
    EXPECT_EQ(page->SelectedSet()->Name, "Group 31");
    EXPECT_EQ(page->SelectedSet()->Address, 31);
    EXPECT_EQ(page->SelectedSet()->Modules.size(), contactsModules);
    EXPECT_EQ(NameBox()->Text(), "Group 31");
    EXPECT_EQ(pageframe::Hint(*page), "Module set duplicated");
    EXPECT_EQ(List()->ItemIndex(), 5);
    EXPECT_EQ(Grid()->ItemIndex(), 5);

    // Delete in the list: No keeps it, Yes removes it and selects the new last set.
    Answer("NoButton", &message);
    Click("DeleteButton");
    EXPECT_EQ(message, "Are you sure you want to delete this module set?");
    EXPECT_EQ(ModuleSets.Sets.size(), 6u);
    Answer("YesButton");
    page->ShowHint("", false);
    Click("DeleteButton");
    EXPECT_EQ(ModuleSets.Sets.size(), 5u);
    EXPECT_EQ(List()->ItemIndex(), 4);
    EXPECT_EQ(NameBox()->Text(), "Lighting");
    EXPECT_EQ(pageframe::Hint(*page), "Module set deleted");

    // The modules page and back: the selection stays.
    Click("ModulesButton");
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ModulesFormInstance(); }));
    EXPECT_EQ(ModulesFormInstance()->ModuleSet()->Name, "Lighting");
    ASSERT_TRUE(gui::ClickObject(*ModulesFormInstance()->vgScene, "BackButton"));
    ASSERT_TRUE(gui::WaitFor([this] { return MainForm->CurrentPage == page; }));
    EXPECT_EQ(List()->ItemIndex(), 4);

    // The grid: the same sets and selection; edit a tile, delete one, add through the add tile.
    Click("GridViewButton");
    EXPECT_EQ(ViewShown(), 1);
    EXPECT_EQ(pageframe::Part<TvgBackground>(*page, "Root")->Resource(), "RootDefaultStyle");
    EXPECT_EQ(Grid()->ItemIndex(), 4);
    EXPECT_EQ(Part(Grid(), 0, "functions")->Width(), 30.0f * 1) << "Énergie measures only";
    EXPECT_TRUE(gui::IsShown(*Part(Grid(), 0, "deletebutton")));
    EXPECT_FALSE(gui::IsShown(*Part(Grid(), 0, "lightbutton")));
    Click(Part(Grid(), 1, "editbutton"));
    EXPECT_EQ(ViewShown(), 0);
    EXPECT_EQ(List()->ItemIndex(), 1);
    EXPECT_EQ(NameBox()->Text(), "Contacts");
    Click("GridViewButton");
    Answer("YesButton");
    Click(Part(Grid(), 4, "deletebutton"));
    gui::Settle();
    EXPECT_EQ(Names(Grid()), (std::vector<std::string>{"Énergie@11", "Contacts@12", "Spare@20", "Pumps@23"}));
    EXPECT_EQ(Grid()->ItemIndex(), 3) << "the set tile before the removed last one";
    EXPECT_EQ(List()->ItemIndex(), 3);
    gui::Settle();
    Click(page->AddTile());
    EXPECT_EQ(ViewShown(), 0);
    EXPECT_TRUE(page->NameFollowsAddress());
    EXPECT_EQ(NameBox()->Text(), "Group 24");
    Click("SaveButton");
    const std::vector<std::string> shown = ProjectSets();
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Énergie@11/2", "Contacts@12/1", "Spare@20/0", "Pumps@23/0", "Group 24@24/0"}));

    // Exported and imported again: the same project.
    chosen = dir + "/edited.xml";
    ASSERT_TRUE(MainForm->ExportXml());
    MainForm->ShowMenu();
    ModuleSets.Sets.clear();
    ASSERT_TRUE(MainForm->ImportXmlDialog());
    EXPECT_EQ(ProjectSets(), shown);
}

TEST_F(ModuleSetsPage, SavesAreRefusedWithTheirMessagesAndThirtyTwoSetsCloseAdd)
{
    StartProgram();
    // The firmware page, made at start and hidden, has two looping wait bars: held, they wake no
    // animation clock and do not move, even when a second passes on the clock.
    {
        TvgCustomScene* firmware = SceneOf(ScreenForm(TScreenSlot::FirmwareUpgrade));
        ASSERT_NE(firmware, nullptr);
        std::vector<TvgAnimation*> loops;
        for (const char* bar : {"DeviceProgressBar", "OverallProgressBar"}) {
            std::vector<TvgObject*> all;
            ASSERT_NE(gui::FindObject(*firmware, bar), nullptr) << bar;
            // A bar at 0 shows no indicator and so runs no loop: halfway, its indicator's loop starts.
            if (auto* progress = dynamic_cast<TvgProgressBar*>(gui::FindObject(*firmware, bar)))
                progress->SetValue(50);
            gui::FindObject(*firmware, bar)->AddObjectsToList(all);
            for (TvgObject* o : all)
                if (auto* a = dynamic_cast<TvgAnimation*>(o); a && a->Loop() && a->Running())
                    loops.push_back(a);
        }
        ASSERT_EQ(loops.size(), 2u) << "the bars' loops started with their style";
        EXPECT_TRUE(gui::WaitFor([] { return !AniThread->Enabled(); })) << "the hidden bars keep the clock awake";
        auto places = [&] {
            std::vector<float> x;
            for (TvgAnimation* a : loops)
                x.push_back(dynamic_cast<TvgVisualObject*>(a->Parent())->Position()->X());
            return x;
        };
        const std::vector<float> before = places();
        FakeClock later(DefaultClock().MonotonicMs());
        SetDefaultClock(&later);
        later.Advance(1000);
        AniThread->Tick();
        const std::vector<float> after = places();
        const bool awake = AniThread->Enabled();
        SetDefaultClock(nullptr);
        EXPECT_EQ(after, before);
        EXPECT_FALSE(awake);
    }
    // An empty project: no selection, the editor empty and closed, Add open, only the add tile.
    OpenOffline();
    EXPECT_EQ(List()->ItemIndex(), -1);
    EXPECT_EQ(NameBox()->Text(), "");
    EXPECT_EQ(AddressBox()->Text(), "1");
    EXPECT_FALSE(Enabled("NameTextBox"));
    EXPECT_FALSE(Enabled("SetAddressSpinBox"));
    EXPECT_FALSE(Enabled("DeleteButton"));
    EXPECT_FALSE(Enabled("ModulesButton"));
    EXPECT_TRUE(Enabled("AddButton"));
    EXPECT_EQ(Grid()->Count(), 1);
    EXPECT_EQ(Grid()->GetItem(0), page->AddTile());
    MainForm->ShowMenu();

    AddSetOf(ModuleSets, 5, "Hall", {22, 30, 35}, true);
    AddSetOf(ModuleSets, 7, "Yard");
    ModuleSets.InterfaceAddress = 247;
    OpenOffline();
    struct Case {
        const char* what;
        const char* name;  // typed
        const char* address;
        const char* message;
    } cases[] = {
        {"spaces only", "   ", "5", "Specified name is invalid.\nPlease insert a different name."},
        {"address typed over the range", "Hall", "300",
         "Specified address is invalid.\nPlease insert a different address."},
        {"own name in capitals", "HALL", "5",
         "A module set with the same name is already present.\nPlease insert a different name."},
        {"another set's name", "yard", "5",
         "A module set with the same name is already present.\nPlease insert a different name."},
        {"another set's address", "Hall", "7",
         "A module set with the same address is already present.\nPlease insert a different address."},
        // A project file refuses a set there, so the page does not make one.
        {"the interface's address", "Hall", "247",
         "The interface has the same address.\nPlease insert a different address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(1);
        Select(0);
        TypeName(c.name);
        if (std::atoi(c.address) <= 247) {
            TypeAddress(c.address);
        } else {
            // Typed, the box would take its maximum as the click on Save takes its focus: the text is
            // put in as typing leaves it, for the page's own check to see.
            AddressBox()->SetText(c.address);
            AddressBox()->OnChange(AddressBox());
        }
        // An earlier save's hint is still up: the refusal takes it down with the error.
        page->ShowHint("Module set saved", true);
        std::string message, hint = "<no box>";
        OnDialog([&](TvgMessagePopup* popup) {
            message = MessageOf(popup);
            hint = pageframe::Hint(*page);
            if (std::string(c.address) == "247")
                gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "modulesets-refused-interface-address.png");
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
        });
        Click("SaveButton");
        EXPECT_EQ(message, std::string("An error occurred saving module set configuration.\n") + c.message);
        EXPECT_EQ(hint, "") << "the hint line beside the error";
        EXPECT_EQ(pageframe::Hint(*page), "");
        EXPECT_FALSE(page->HintTimer->Enabled());
        EXPECT_TRUE(Enabled("SaveButton")) << "a refused save leaves Save on";
        EXPECT_EQ(ModuleSets.Sets[0]->Name, "Hall");
        EXPECT_EQ(ModuleSets.Sets[0]->Address, 5);
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->MessagePopup() == nullptr; }));
    }
    EXPECT_EQ(NameBox()->Text(), "Hall") << "the name is trimmed before the checks";
    // Own address, name of 20 characters typed: the box keeps 16.
    Select(1);
    Select(0);
    TypeName("Main switchboard 123");
    EXPECT_EQ(NameBox()->Text(), "Main switchboard");
    Click("SaveButton");
    EXPECT_EQ(ModuleSets.Sets[0]->Name, "Main switchboard");

    // 32 sets: no Add, no Duplicate, and the add tile does nothing; one fewer opens them again.
    MainForm->ShowMenu();
    ModuleSets.Sets.clear();
    AddSetOf(ModuleSets, 1, "All four", {22, 30, 35, 23}, true);
    for (int a = 2; a <= 32; ++a)
        AddSetOf(ModuleSets, uint8_t(a * 7 % 240 + 1), "Set " + std::to_string(a));
    auto link = std::make_unique<TModulesLink>();
    link->Trigger = ModuleSets.Sets[0]->Modules[0].get();
    link->Action = ModuleSets.Sets[0]->Modules[1].get();
    ModuleSets.AddLink(std::move(link));
    OpenOffline();
    EXPECT_FALSE(Enabled("AddButton"));
    EXPECT_FALSE(Enabled("AddListBoxItem"));
    EXPECT_FALSE(Enabled("DuplicateListBoxItem"));
    EXPECT_FALSE(page->AddTile()->Enabled());
    Click("GridViewButton");
    EXPECT_EQ(Part(Grid(), 0, "functions")->Width(), 120.0f);
    EXPECT_EQ(Part(Grid(), 1, "functions")->Width(), 0.0f);
    page->ShowHint("", true);
    ExpectTileLaidOut(0);  // all four function icons and the delete button
    gui::ExpectMatchesReference(Picture("grid-32-sets"), "modulesets-grid-32-sets");
    // A click on the disabled add tile prepares no set and stays on the grid.
    ASSERT_TRUE(hands::BringIntoView(Scene(), *Grid(), *page->AddTile()));
    Click(page->AddTile());
    EXPECT_EQ(List()->ItemIndex(), 0) << "no set is prepared";
    EXPECT_FALSE(Enabled("SaveButton"));
    EXPECT_EQ(ViewShown(), 1) << "still the grid";
    ASSERT_TRUE(hands::BringIntoView(Scene(), *Grid(), *Grid()->GetItem(0)));
    Answer("YesButton");
    Click(Part(Grid(), 0, "deletebutton"));
    gui::Settle();
    EXPECT_EQ(ModuleSets.Sets.size(), 31u);
    EXPECT_TRUE(ModuleSets.Links.empty()) << "the set's links went with it";
    EXPECT_TRUE(page->AddTile()->Enabled());
    EXPECT_TRUE(Enabled("AddButton"));
    EXPECT_EQ(Grid()->ItemIndex(), 0);
}

// A project of 35 sets, as a field read saves it, opened through the menu: the page's limit of 32 is
// for adding, so every set is listed and tiled, none is dropped, Add stays closed until fewer than
// 32 remain, and the 35th set edits as any other. A name typed or pasted with a direction override
// or a control character is taken without them.
TEST_F(ModuleSetsPage, ThirtyFiveImportedSetsAreAllShownAndNamesTakeNoDirectionMarks)
{
    {
        TModuleSets field;
        for (int a = 1; a <= 35; ++a) {
            auto set = std::make_unique<TModuleSet>();
            set->Address = uint8_t(a);
            set->Name = "Group " + std::to_string(a);
            field.AddSet(std::move(set));
        }
        field.InterfaceAddress = 247;
        SaveProjectFile(field, dir + "/thirty-five.xml");
    }
    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = dir + "/thirty-five.xml";
        return true;
    };
    StartProgram();
    std::string message;
    Answer("OkButton", &message);
    Menu("FileImportButton");
    ASSERT_TRUE(gui::WaitFor([] { return ModuleSets.Sets.size() == 35; })) << message;
    OpenOffline();
    ASSERT_EQ(List()->Count(), 35);
    EXPECT_EQ(Grid()->Count(), 36) << "every set a tile, the add tile last";
    EXPECT_EQ(Names(Grid()), Names(List()));
    EXPECT_EQ(Names(List()).back(), "Group 35@35");
    EXPECT_FALSE(Enabled("AddButton"));
    EXPECT_FALSE(page->AddTile()->Enabled());
    Select(34);
    gui::Settle();
    EXPECT_EQ(NameBox()->Text(), "Group 35");

    // Typed with an override and its end ("Li" then "ghts" drawn back to front), then pasted with a
    // bell, an isolate and a line separator: the box keeps the letters only, and so does the saved set.
    TypeName("Li\u202Eghts\u202C");
    EXPECT_EQ(NameBox()->Text(), "Lights");
    gui::PressKey(Window(), 'A', ssCtrl);
    TEventLoop::Instance().Windows()->SetClipboardText("\u2067Pum\u2028ps\a\u2069");
    gui::PressKey(Window(), 'V', ssCtrl);
    gui::Settle();
    EXPECT_EQ(NameBox()->Text(), "Pumps");
    Click("SaveButton");
    EXPECT_EQ(ModuleSets.Sets.back()->Name, "Pumps");
    page->ShowHint("", true);
    Picture("list-35-sets");

    // One of them deleted: 34 still close Add.
    Answer("YesButton");
    Click("DeleteButton");
    EXPECT_EQ(ModuleSets.Sets.size(), 34u);
    EXPECT_EQ(List()->Count(), 34);
    EXPECT_FALSE(Enabled("AddButton"));
    EXPECT_TRUE(message.empty()) << message;
}

// small.json with every rotary switch at its device's address: an import in rotary addressing.
fieldsim::Scenario RotaryField()
{
    fieldsim::Scenario s = FieldBench::Load("small.json");
    s.interface.rotary = s.interface.address;
    for (auto& m : s.modules)
        m.rotary = m.group;
    // The product keeps group names in a display module, not in the Interface.
    fieldsim::ModuleDescription display;
    display.type = 48;
    display.objectCode = 0x4801;
    display.id = 0x1000000000000104;
    display.group = display.rotary = 5;
    display.modelText = "JK-48";
    display.firmware = {{0x11, 0x010000, 0x010003, 0x010000}};
    display.holdsGroupNames = true;
    display.groupNames = {{5, "Main board"}, {6, "Feeder"}};
    s.modules.push_back(display);
    return s;
}

// The online waits for the field are bounded by how many requests it has heard, not by time: a
// loaded machine only makes them later. (The port's time-outs run on the bench's line clock.)
class FieldPace {
public:
    explicit FieldPace(FieldBench& bench) : bench_(bench)
    {
        bench_.Simulator().SetLogSink([this](const std::string& line) {
            if (line.find(" ms  slave ") != std::string::npos)
                ++heard_;  // a request, not a gap note
        });
    }
    ~FieldPace() { bench_.Simulator().SetLogSink(nullptr); }
    FieldPace(const FieldPace&) = delete;
    FieldPace& operator=(const FieldPace&) = delete;

    // Waits until done() holds or the field has heard `requests` more requests; then, if it does not
    // hold yet, runs one status tick of `page` (its timer's work) and looks again, so the bound needs
    // no timer to have run. The real-time bound only ends a hang (a field that hears nothing).
    bool Until(TModuleSetsForm* page, const std::function<bool()>& done, size_t requests = 60)
    {
        const size_t until = heard_ + requests;
        if (gui::WaitFor([&] { return done() || heard_ >= until; }, 90000) && done())
            return true;
        page->UpdateTimer->OnTimer()(page);
        gui::Settle();
        return done();
    }

private:
    FieldBench& bench_;
    std::atomic<size_t> heard_{0};
};

// The page's own row of the frame table, driven on the page itself: Back, Home and the update button,
// with Save disabled and after an edit (answered Yes and No), offline and online: the question, the
// live loop stopped when online and leaving (and only then), the page shown next, the edit kept by No.
TEST_F(ModuleSetsPage, HeaderButtonsLeaveAsTheFrameRowOfThePageSays)
{
    StartProgram();
    FieldBench bench("small.json");  // after the start, which reads the user's preferred port
    MainForm->ImportXml((Fixtures() / "project-small.xml").string());
    ASSERT_EQ(ModuleSets.Sets.size(), 4u);
    TvgMessage notice;
    notice.Msg = UM_UPDATE_NOTIFY;
    notice.WParam = 1;
    notice.LParam = 1;
    BroadcastToForms(notice);  // the update button shows
    enum Reply { Saved, Yes, No };
    const struct {
        const char* button;
        TvgForm* next;
    } buttons[] = {{"BackButton", MenuForm}, {"HomeButton", MenuForm}, {"AppUpdateButton", SettingsForm}};
    for (const auto& b : buttons)
        for (bool online : {false, true})
            for (Reply answer : {Saved, Yes, No}) {
                SCOPED_TRACE(std::string(b.button) + (online ? ", online" : ", offline") +
                             (answer == Saved ? ", saved"
                              : answer == Yes ? ", unsaved, Yes"
                                              : ", unsaved, No"));
                if (!online && ModuleSets.LoopRunning())
                    ModuleSets.StopVariablesLoop();
                if (MainForm->CurrentPage == page)
                    MainForm->ShowMenu();  // Load is how the page is entered
                page->Load(online);
                MainForm->ShowPage(page->vgScene);
                ASSERT_TRUE(gui::WaitFor([this] { return MainForm->CurrentPage == page; }));
                ASSERT_EQ(ModuleSets.LoopRunning(), online);
                if (answer != Saved)
                    TypeName("Edited");
                ASSERT_EQ(Enabled("SaveButton"), answer != Saved);
                std::string question;
                if (answer != Saved)
                    Answer(answer == Yes ? "YesButton" : "NoButton", &question);
                ASSERT_TRUE(gui::ClickObject(Scene(), b.button));
                ASSERT_TRUE(gui::WaitFor([&] { return answer == Saved || !question.empty(); }));
                const bool leaves = answer != No;
                EXPECT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == (leaves ? b.next : page); }));
                if (answer != Saved) {
                    EXPECT_EQ(question, "You have unsaved changes.\n\nAre you sure you want to leave this page?");
                }
                EXPECT_EQ(ModuleSets.LoopRunning(), online && !leaves);
                if (!leaves) {
                    EXPECT_TRUE(Enabled("SaveButton"));
                    EXPECT_EQ(NameBox()->Text(), "Edited");
                }
            }
    for (const auto& set : ModuleSets.Sets)
        EXPECT_NE(set->Name, "Edited") << "leaving saved an edit";
}

// Closing the program is a way out of the online page too: once the save question is answered the
// loop is stopped before the window goes, and the field hears nothing more.
// Load again keeps the rows and tiles it has and binds them to the new project's sets: the old
// sets are gone (a stale binding reads freed memory), the counts change both ways, the mode's parts
// follow, and sets of one address keep the order a single add gives (the later first). A status
// icon turns in place: one icon shown, where the first one was, the other look kept hidden.
TEST_F(ModuleSetsPage, LoadAgainBindsRowsAndTilesToTheNewSetsAndIconsTurnInPlace)
{
    StartProgram();
    auto project = [](std::initializer_list<std::pair<int, const char*>> sets) {
        while (!ModuleSets.Sets.empty())
            ModuleSets.RemoveSet(ModuleSets.Sets.back().get());
        for (const auto& [address, name] : sets)
            AddSetOf(ModuleSets, uint8_t(address), name, {22}, true);
    };
    auto shown = [this](TvgListBox* box, int index, const char* name) {
        TvgVisualObject* v = Part(box, index, name);
        return v && v->Visible();
    };
    struct Case {
        std::initializer_list<std::pair<int, const char*>> sets;
        bool online;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{{5, "B"}, {3, "A"}, {9, "C"}}, false, {"A@3", "B@5", "C@9"}},
        {{{7, "D"}, {1, "E"}}, true, {"E@1", "D@7"}},
        {{{4, "X"}, {2, "F"}, {4, "Y"}, {8, "G"}}, false, {"F@2", "Y@4", "X@4", "G@8"}},
        {{{6, "H"}}, true, {"H@6"}},
    };
    Preferences.ComPort = "/nonexistent/jek-test-port";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        project(c.sets);
        page->Load(c.online);
        MainForm->ShowPage(page->vgScene);
        gui::Settle();
        EXPECT_EQ(Names(List()), c.names);
        EXPECT_EQ(Names(Grid()), c.names);
        EXPECT_EQ(List()->Count(), int(c.names.size()));
        ASSERT_EQ(Grid()->Count(), int(c.names.size()) + 1);
        EXPECT_EQ(Grid()->GetItem(Grid()->Count() - 1), page->AddTile()) << "the add tile last";
        EXPECT_EQ(page->AddTile()->Visible(), !c.online);
        EXPECT_EQ(List()->ItemIndex(), 0);
        for (int i = 0; i < List()->Count(); ++i) {
            for (TvgListBox* box : {List(), Grid()})
                EXPECT_EQ(dynamic_cast<TvgListBoxItem*>(box->GetItem(i))->Text(), TagSet(box->GetItem(i))->Name) << i;
            EXPECT_EQ(shown(List(), i, "lightbutton"), c.online) << i;
            EXPECT_EQ(shown(List(), i, "arrow"), !c.online) << i;
            EXPECT_EQ(shown(Grid(), i, "lightbutton"), c.online) << i;
            EXPECT_EQ(shown(Grid(), i, "deletebutton"), !c.online) << i;
            for (TvgListBox* box : {List(), Grid()})
                if (auto* led = dynamic_cast<TvgCheckBox*>(Part(box, i, "lightbutton"))) {
                    EXPECT_FALSE(led->IsChecked()) << "an LED left lit by the last load";
                }
            // Lit (the tile follows the row) for the next load to put out.
            if (auto* led = dynamic_cast<TvgCheckBox*>(Part(List(), i, "lightbutton")); led && c.online)
                led->SetIsChecked(true);
        }
    }

    // Online with one set: its icon turns Ok, Ko, Ok, Ko; each time one icon is shown, the one the
    // item names, in the first icon's place.
    ModuleSets.StopVariablesLoop();
    TModuleSet* set = ModuleSets.Sets.front().get();
    TvgVisualObject* first = Part(List(), 0, "commstatus");
    ASSERT_NE(first, nullptr);
    const TvgRect place = first->AbsoluteRect();
    for (int status : {1, 2, 1, 2}) {
        for (const auto& m : set->Modules)
            m->CommStatus = status;
        page->UpdateTimer->OnTimer()(page);
        gui::Settle();
        auto* icon = dynamic_cast<TvgControl*>(Part(List(), 0, "commstatus"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->Resource(), status == 1 ? "IconCommunicationOk" : "IconCommunicationKo");
        EXPECT_TRUE(icon->Visible());
        EXPECT_EQ(icon->AbsoluteRect(), place);
        int icons = 0;
        std::vector<TvgObject*> all;
        List()->GetItem(0)->AddObjectsToList(all);
        for (TvgObject* o : all)
            if (auto* c = dynamic_cast<TvgControl*>(o);
                c && c->Visible() && c->Resource().rfind("IconCommunication", 0) == 0)
                ++icons;
        EXPECT_EQ(icons, 1) << "status " << status;
    }
}

TEST_F(ModuleSetsPage, ClosingTheProgramOnlineStopsTheLoop)
{
    StartProgram();
    FieldBench bench("small.json");
    MainForm->ImportXml((Fixtures() / "project-small.xml").string());
    page->Load(true);
    MainForm->ShowPage(page->vgScene);
    ASSERT_TRUE(gui::WaitFor([this] { return MainForm->CurrentPage == page; }));
    ASSERT_TRUE(ModuleSets.LoopRunning());
    ASSERT_TRUE(gui::WaitFor([&] { return !bench.Simulator().Log().empty(); }, 15000)) << "the loop polls the field";
    ModuleSets.Modified = true;
    std::string question;
    Answer("NoButton", &question);
    MainForm->Close();
    EXPECT_NE(question.find("Do you want to save project to"), std::string::npos) << question;
    ASSERT_TRUE(gui::WaitFor([] { return TEventLoop::Instance().Quitting(); }));
    EXPECT_FALSE(MainForm->Visible());
    EXPECT_FALSE(ModuleSets.LoopRunning()) << "the loop outlived the window";
    const size_t heard = bench.Simulator().Log().size();
    EXPECT_FALSE(gui::WaitFor([&] { return bench.Simulator().Log().size() > heard; }, 300))
        << "the field was polled after the close";
    TEventLoop::Instance().ResetQuit();
}

TEST_F(ModuleSetsPage, OnlineRenamesInTheFieldLightsLedsAndShowsASilentField)
{
    // The program's own model table: the scenario's object codes are the product's.
    const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
    testfiles::WriteZip(dir + "/bin/jekcfgR.res", {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                                   {"modeltable.txt", testfiles::ReadFile(src + "modeltable.txt")},
                                                   {"style.txt", testfiles::ReadFile(src + "style.txt")}});
    FieldBench bench(RotaryField());
    bench.CountTimeOutsOnTheLine();
    FieldPace pace(bench);
    StartProgram();
    Preferences.ComPort = bench.SlavePath();
    Menu("UsbImportButton");
    TvgForm* list = ScreenForm(TScreenSlot::ModuleList);
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == list; }, 60000));
    ASSERT_TRUE(gui::ClickObject(*SceneOf(list), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([this] { return MainForm->CurrentPage == page; }, 60000));

    EXPECT_TRUE(page->Online());
    EXPECT_TRUE(pageframe::Part<TvgPathPanel>(*page, "OnlineIconPanel")->Visible());
    {
        // The icon is drawn: light strokes on the dark header band, where the panel stands.
        ASSERT_TRUE(gui::WaitFor([this] { return Scene().PassCount() > 0 && Scene().UpdateRects().empty(); }));
        const gui::TPicture scene = gui::ScenePicture(Scene());
        const TvgRect r = pageframe::Part<TvgPathPanel>(*page, "OnlineIconPanel")->AbsoluteRect();
        gui::TPicture header;
        header.Width = 120;
        header.Height = 44;
        int strokes = 0;
        for (int y = 0; y < header.Height; ++y)
            for (int x = 0; x < header.Width; ++x) {
                const uint32_t c = scene.At(int(r.Right) - header.Width + x, y) | 0xFF000000u;
                header.Cells.push_back(c);
                const bool inIcon =
                    x + int(r.Right) - header.Width >= int(r.Left) && y >= int(r.Top) && y < int(r.Bottom);
                strokes += inIcon && (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3 > 160;
            }
        gui::SavePng(header, gui::ArtefactDir() / "modulesets-online-icon.png");
        EXPECT_GT(strokes, 15) << "the online icon shows no stroke";
    }
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_TRUE(ModuleSets.ReadOnce);
    for (const auto& s : ModuleSets.Sets)
        for (const auto& m : s->Modules)
            EXPECT_EQ(m->FastPollMask.load(), 256u);
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"Main board@5", "Feeder@6"}));
    EXPECT_FALSE(Enabled("AddButton"));
    EXPECT_FALSE(Enabled("DeleteButton"));
    EXPECT_FALSE(Enabled("SetAddressSpinBox"));
    EXPECT_TRUE(Enabled("NameTextBox"));
    EXPECT_TRUE(Enabled("ViewButton"));
    EXPECT_TRUE(Enabled("LinksButton")) << "online, with the links page built";
    EXPECT_TRUE(gui::IsShown(*Part(List(), 0, "lightbutton")));
    EXPECT_FALSE(gui::IsShown(*Part(List(), 0, "arrow")));
    EXPECT_FALSE(page->AddTile()->Visible());
    auto icon = [this](TvgListBox* box, int i) {
        auto* c = dynamic_cast<TvgControl*>(Part(box, i, "commstatus"));
        return c && c->Visible() ? c->Resource() : std::string("<hidden>");
    };
    EXPECT_TRUE(pace.Until(
        page, [&] { return icon(List(), 0) == "IconCommunicationOk" && icon(List(), 1) == "IconCommunicationOk"; }))
        << icon(List(), 0) << " " << icon(List(), 1);
    // A tick that turns no icon asks for no paint. The loop is paused meanwhile: on a loaded machine
    // a read may time out and turn an icon between the settle and the tick.
    ASSERT_TRUE(ModuleSets.StopVariablesLoop());
    gui::Settle();
    page->UpdateTimer->OnTimer()(page);
    EXPECT_TRUE(Scene().UpdateRects().empty() && !TEventLoop::Instance().Windows()->RepaintPending())
        << "a status tick without a change repainted";
    // One set turns: the tick repaints its icon in the list, and the hidden grid's tile follows only
    // when the grid shows (the ticks restyle the view in sight).
    TModuleSet* feeder = ModuleSets.FindSetByAddress(6);
    for (const auto& m : feeder->Modules)
        m->CommStatus = 2;
    page->UpdateTimer->OnTimer()(page);
    EXPECT_EQ(icon(List(), 1), "IconCommunicationKo");
    EXPECT_EQ(icon(Grid(), 1), "IconCommunicationOk") << "restyled out of sight";
    gui::Settle();
    for (const auto& m : feeder->Modules)
        m->CommStatus = 1;
    page->UpdateTimer->OnTimer()(page);
    gui::Settle();
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = bench.SlavePath()}));

    // The rename goes to the Interface, which keeps the group names; meanwhile a posted probe runs
    // and a click reaches nothing.
    TypeName("Switchboard");
    page->ShowHint("", false);
    bool probeRan = false, clicked = false;
    gui::When([] { return BusyDepth() > 0; },
              [&] {
                  TEventLoop::Instance().Post([&] { probeRan = BusyDepth() > 0; });
                  clicked = gui::ClickObject(Scene(), "GridViewButton");
              });
    Click("SaveButton");
    EXPECT_TRUE(probeRan);
    EXPECT_TRUE(clicked);
    gui::Settle();
    EXPECT_EQ(ViewShown(), 0) << "the click during the write reached the page";
    // The display now holds the new name: read back from the field with the loop paused.
    ModuleSets.StopVariablesLoop();
    ModuleSets.FindSetByAddress(5)->Name = "-";
    EXPECT_EQ(ModuleSets.ReadGroupNames(bench.SlavePath()), 0u);
    EXPECT_EQ(ModuleSets.FindSetByAddress(5)->Name, "Switchboard");
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = bench.SlavePath()}));
    EXPECT_EQ(pageframe::Hint(*page), "Module set saved");
    EXPECT_FALSE(Enabled("DeleteButton")) << "online, after a save";

    // The LED button toggles every module of the set in the field, from either view.
    auto leds = [&](uint8_t group, bool on) {
        for (size_t i = 0; i < bench.Simulator().ModuleCount(); ++i)
            if (bench.Simulator().Module(i).group == group && bench.Simulator().Module(i).led != on)
                return false;
        return true;
    };
    Click(Part(List(), 0, "lightbutton"));
    EXPECT_TRUE(pace.Until(page, [&] { return leds(5, true); }));
    EXPECT_TRUE(leds(6, false));
    Picture("list-online");
    Click("GridViewButton");
    EXPECT_TRUE(dynamic_cast<TvgCheckBox*>(Part(Grid(), 0, "lightbutton"))->IsChecked()) << "the tile shows it too";
    EXPECT_FALSE(gui::IsShown(*Part(Grid(), 0, "deletebutton")));
    // A read timed out on a loaded machine shows Ko until the next tick asks again.
    EXPECT_TRUE(pace.Until(page, [&] { return icon(Grid(), 0) == "IconCommunicationOk"; })) << icon(Grid(), 0);
    Picture("grid-online");
    ExpectTileLaidOut(0);  // the LED button instead of delete
    Click(Part(Grid(), 0, "lightbutton"));
    EXPECT_TRUE(pace.Until(page, [&] { return leds(5, false); }));
    Click("ListViewButton");

    // Silence: the next rename fails, keeps the old name and Save. Though the read-once loop has read
    // everything, the page's ticks have it ask the modules again: both sets turn Ko without a request.
    // The write's wait runs to the model's bound: the window keeps turning and takes no click.
    bench.Silence();
    std::string message;
    Answer("OkButton", &message);
    TypeName("Lost");
    probeRan = clicked = false;
    gui::When([] { return BusyDepth() > 0; },
              [&] {
                  TEventLoop::Instance().Post([&] { probeRan = BusyDepth() > 0; });
                  clicked = gui::ClickObject(Scene(), "GridViewButton");
              });
    Click("SaveButton");
    EXPECT_TRUE(probeRan);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ViewShown(), 0) << "the click during the failing write reached the page";
    EXPECT_EQ(message,
              "An error occurred saving module set configuration.\nUnable to transfer set name to display module.");
    EXPECT_EQ(ModuleSets.FindSetByAddress(5)->Name, "Switchboard");
    EXPECT_TRUE(Enabled("SaveButton"));
    EXPECT_EQ(pageframe::Hint(*page), "") << "the last save's \"saved\" outlived the failed one";
    EXPECT_TRUE(pace.Until(
        page, [&] { return icon(List(), 0) == "IconCommunicationKo" && icon(List(), 1) == "IconCommunicationKo"; }))
        << icon(List(), 0) << " " << icon(List(), 1);
    Picture("list-online-silent");
    // The grid, out of sight meanwhile, catches up as it shows (the failed rename's edit is kept).
    Answer("YesButton");
    Click("GridViewButton");
    EXPECT_EQ(icon(Grid(), 0), "IconCommunicationKo");
    EXPECT_EQ(icon(Grid(), 1), "IconCommunicationKo");
    Answer("YesButton");
    Click("ListViewButton");
    bench.Simulator().ClearFaults();
    EXPECT_TRUE(pace.Until(
        page, [&] { return icon(List(), 0) == "IconCommunicationOk" && icon(List(), 1) == "IconCommunicationOk"; }))
        << "the field is back: " << icon(List(), 0) << " " << icon(List(), 1);

    // The line pulled: the rename fails and says why.
    fieldsim::FaultRule pulled;
    pulled.kind = fieldsim::FaultKind::Disappear;
    pulled.times = 0;
    bench.AddFault(pulled);
    message.clear();
    Answer("OkButton", &message);
    TypeName("Pulled");
    Click("SaveButton");
    EXPECT_EQ(message,
              "An error occurred saving module set configuration.\nUnable to transfer set name to display "
              "module.\n\nThe connection to the field was lost.");
    EXPECT_EQ(ModuleSets.FindSetByAddress(5)->Name, "Switchboard");

    // View leaves with the question, then stops this page's loop for the live view's.
    Answer("YesButton");
    Click("ViewButton");
    EXPECT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }, 15000));
}

// The "+" menu, then "Add a new group", by the mouse through the X server: the name box has the
// keyboard once the menu's window has gone, so a name typed there is the one Save keeps. Runs once
// without a window manager and once under one.
class KeyboardAfterTheAddMenu : public ModuleSetsPage {
protected:
    void XClick(TvgVisualObject* o, TvgCustomScene& scene)
    {
        ASSERT_NE(o, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(scene, *o, x, y));
        TvgForm::FormOf(&scene)->Window()->ClientToScreen(x, y);
        ASSERT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
    }
};

TEST_F(KeyboardAfterTheAddMenu, ANameTypedAfterAddANewGroupIsTheOneSaved)
{
    StartProgram();
    OpenOffline();
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);
    XClick(Named("AddButton"), Scene());
    ASSERT_TRUE(gui::WaitFor(
        [this] { return addMenu->IsOpen() && addMenu->PopupScene() && addMenu->PopupScene()->PassCount() > 0; }));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ScreenStill();
    XClick(hands::Named<TvgVisualObject>(*addMenu->PopupScene(), "AddListBoxItem"), *addMenu->PopupScene());
    ASSERT_TRUE(gui::WaitFor([this] { return !addMenu->IsOpen() && Enabled("SaveButton"); }));
    gui::WaitFor([this] { return Scene().GetFocused() == NameBox(); });
    EXPECT_EQ(Scene().GetFocused(), NameBox());
    // The name proposed is selected: typing replaces it.
    ASSERT_EQ(gui::Run("xdotool type --delay 30 Garage"), 0);
    ASSERT_TRUE(gui::WaitFor([this] { return NameBox()->Text() == "Garage"; }, 5000))
        << "typed keys went nowhere: " << NameBox()->Text();
    gui::WaitFor([] { return gui::AnimationsAtRest(); });
    gui::SavePng(gui::Composed(Window()), gui::ArtefactDir() / "modulesets-add-typed-name.png");
    XClick(Named("SaveButton"), Scene());
    ASSERT_TRUE(gui::WaitFor(
        [] {
            return std::any_of(ModuleSets.Sets.begin(), ModuleSets.Sets.end(),
                               [](const auto& s) { return s->Name == "Garage"; });
        },
        5000));
    const std::vector<std::string> names = Names(List());
    EXPECT_TRUE(
        std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("Garage@", 0) == 0; }));
}

}  // namespace
