// The program as a new user meets it without a mouse, against the field simulator's large
// installation: every key goes through the X server (xdotool) to the window that has the keyboard,
// and each stop of the Tab order is looked at for its focus ring (test-tmp/gui/keys-*.png).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "../fixtures/TestFiles.h"
#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "FieldBench.h"
#include "LinkConfigForm.h"
#include "LinksForm.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleListForm.h"
#include "ModuleListLogic.h"
#include "ModuleSets.h"
#include "ModuleSetsForm.h"
#include "ModulesForm.h"
#include "ProjectTags.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellControls.h"
#include "ShellFixture.h"
#include "UiTextHandler.h"
#include "UnivConfigTiles.h"
#include "UnivStateModuleConfigForm.h"
#include "Variable.h"
#include "ViewForm.h"
#include "tests/screens/links/LinkConfigDriver.h"
#include "tests/screens/links/LinksDriver.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_textdrawn.h"

namespace {

fieldsim::Scenario LargeField()
{
    fieldsim::Scenario s = FieldBench::Load("large.json");
    s.interface.rotary = s.interface.address;
    for (auto& m : s.modules)
        m.rotary = m.group;
    return s;
}

void XKey(const std::string& key)
{
    ASSERT_EQ(gui::Run("xdotool key " + key), 0) << key;
}

TWindow* WindowOf(TvgCustomScene& scene)
{
    TvgForm* form = TvgForm::FormOf(&scene);
    return form ? form->Window() : nullptr;
}

// The window that holds the scene, as its top-level window shows it, once nothing moves.
gui::TPicture Settled(TvgCustomScene& scene)
{
    gui::Settle();
    gui::WaitFor([&] { return gui::AnimationsAtRest() && scene.UpdateRects().empty(); }, 3000);
    return gui::Composed(*WindowOf(scene)->TopLevel());
}

// The ring's accent on the pages, or white on the dialogs' coloured tiles and title bar.
bool Accent(uint32_t c)
{
    const int red = (c >> 16) & 0xFF, blue = c & 0xFF;
    return blue > 150 && blue - red > 60;
}
bool White(uint32_t c)
{
    return ((c >> 16) & 0xFF) > 235 && ((c >> 8) & 0xFF) > 235 && (c & 0xFF) > 235;
}

// Where every visual object of the tree stands, to tell whether the one that takes the focus was
// scrolled into view.
void Places(TvgObject* o, std::map<TvgObject*, TvgRect>& out)
{
    if (!o)
        return;
    if (auto* v = dynamic_cast<TvgVisualObject*>(o))
        out[o] = v->AbsoluteRect();
    for (int i = 0; i < o->ChildrenCount(); ++i)
        Places(o->GetChild(i), out);
}

// Cells of the ring's colour in the band just outside the object that `before` did not have: the
// ring is what the focus added there. An object that moved (scrolled into view) is compared with
// nothing: every such cell counts.
int NewRingCells(const gui::TPicture& before, const gui::TPicture& after, TvgCustomScene& scene, TvgVisualObject& o,
                 bool moved = false)
{
    TWindow* w = WindowOf(scene);
    int wx = 0, wy = 0, tx = 0, ty = 0;
    w->ClientToScreen(wx, wy);
    w->TopLevel()->ClientToScreen(tx, ty);
    const TvgRect r = o.AbsoluteRect();
    const int left = int(r.Left) + wx - tx, top = int(r.Top) + wy - ty;
    const int right = int(r.Right) + wx - tx, bottom = int(r.Bottom) + wy - ty;
    int n = 0;
    for (int y = top - 4; y < bottom + 4; ++y)
        for (int x = left - 4; x < right + 4; ++x) {
            if (x < 0 || y < 0 || x >= after.Width || y >= after.Height ||
                (x >= left && x < right && y >= top && y < bottom))
                continue;
            const uint32_t a = after.At(x, y), b = before.At(x, y);
            if (moved ? Accent(a)
                      : ((Accent(a) && !Accent(b)) || (White(a) && !White(b))) && gui::ChannelDistance(a, b) > 40)
                ++n;
        }
    return n;
}

std::string NameOf(TvgObject* o)
{
    std::string name;
    for (TvgObject* p = o; p && name.size() < 120; p = p->Parent()) {
        if (!p->Name().empty())
            return name + p->Name();
        name += p->ClassName() + "<";
    }
    return name;
}

struct TStop {
    TvgVisualObject* Object;
    std::string Name;
    int Ring;
};

class KeyboardOnly : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
        testfiles::WriteZip(dir + "/bin/jekcfgR.res", {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                                       {"modeltable.txt", testfiles::ReadFile(src + "modeltable.txt")},
                                                       {"style.txt", testfiles::ReadFile(src + "style.txt")}});
        RegisterScreens();
    }
    void TearDown() override
    {
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ShellFixture::TearDown();
        ResetScreenSlots();
        PageCalls = {};
    }
    int WatchdogSeconds() const override { return 600; }

    static TvgCustomScene& Page() { return *SceneOf(MainForm->CurrentPage); }

    // Tab once; the stop it reached with the ring it added. Up to `stops` presses.
    std::vector<TStop> Tabs(TvgCustomScene& scene, int stops)
    {
        std::vector<TStop> seen;
        gui::TPicture before = Settled(scene);
        for (int i = 0; i < stops; ++i) {
            TvgVisualObject* had = scene.GetFocused();
            std::map<TvgObject*, TvgRect> places;
            Places(scene.Root(), places);
            XKey("Tab");
            gui::WaitFor([&] { return scene.GetFocused() != had; }, 3000);
            const gui::TPicture after = Settled(scene);
            TvgVisualObject* now = scene.GetFocused();
            if (!now)
                break;
            const auto was = places.find(now);
            const TvgRect r = now->AbsoluteRect();
            const bool moved = was == places.end() || std::abs(was->second.Top - r.Top) > 0.5f ||
                               std::abs(was->second.Left - r.Left) > 0.5f;
            seen.push_back({now, NameOf(now), NewRingCells(before, after, scene, *now, moved)});
            if (seen.back().Ring < kRingCells)
                gui::SavePng(after,
                             gui::ArtefactDir() / ("keys-unringed-" + std::to_string(++unringedPictures) + ".png"));
            before = after;
        }
        return seen;
    }
    // Tab until the object has the focus; false when it never came within the bound.
    bool TabTo(TvgCustomScene& scene, const std::function<bool(TvgVisualObject*)>& wanted, int bound = 120)
    {
        for (int i = 0; i < bound; ++i) {
            if (scene.GetFocused() && wanted(scene.GetFocused()))
                return true;
            TvgVisualObject* had = scene.GetFocused();
            XKey("Tab");
            gui::WaitFor([&] { return scene.GetFocused() != had; }, 3000);
        }
        return scene.GetFocused() && wanted(scene.GetFocused());
    }
    bool TabTo(TvgCustomScene& scene, const std::string& name, int bound = 120)
    {
        return TabTo(
            scene, [&](TvgVisualObject* o) { return o->Name() == name; }, bound);
    }
    bool TabTo(TvgCustomScene& scene, TvgVisualObject* object, int bound = 120)
    {
        return TabTo(
            scene, [&](TvgVisualObject* o) { return o == object; }, bound);
    }
    // The stops whose ring did not show.
    static std::vector<std::string> Unringed(const std::vector<TStop>& stops)
    {
        std::vector<std::string> names;
        for (const auto& st : stops)
            if (st.Ring < kRingCells)
                names.push_back(st.Name);
        return names;
    }
    static constexpr int kRingCells = 20;
    int unringedPictures = 0;
    static std::string Listing(const std::vector<TStop>& stops)
    {
        std::ostringstream s;
        for (const auto& st : stops)
            s << "  " << st.Name << " ring " << st.Ring << "\n";
        return s.str();
    }
    static void Keep(TvgCustomScene& scene, const std::string& name)
    {
        EXPECT_TRUE(gui::SavePng(Settled(scene), gui::ArtefactDir() / ("keys-" + name + ".png")));
    }
};

TEST_F(KeyboardOnly, ANewUserReadsTheFieldChoosesAFunctionAndWatchesEveryTab)
{
    FakeClock still;
    FieldBench bench(LargeField(), still);
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    Preferences.ComPort = bench.SlavePath();
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);

    // The menu: System configuration, then Read configuration from USB.
    TvgCustomScene& menu = *MenuForm->Scene;
    ASSERT_TRUE(TabTo(menu, "SystemCfgButton"));
    XKey("space");
    ASSERT_TRUE(TabTo(menu, "UsbImportButton"));
    XKey("Return");
    auto* list = dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList));
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == list && BusyDepth() == 0; }, 60000));
    Keep(*list->vgScene, "read");
    const auto listStops = Tabs(*list->vgScene, 24);
    EXPECT_TRUE(Unringed(listStops).empty()) << "module list:\n" << Listing(listStops);
    // The help by its icon, closed with Escape.
    auto* help = gui::Find<TvgVisualObject>(*list->vgScene, "UsbImportHelpPanel");
    ASSERT_TRUE(TabTo(*list->vgScene, help));
    XKey("space");
    EXPECT_TRUE(gui::WaitFor([&] { return list->HelpShown(); }, 3000)) << "Space did not open the help";
    Keep(*list->vgScene, "help");
    XKey("Escape");
    EXPECT_TRUE(gui::WaitFor([&] { return !list->HelpShown(); }, 3000)) << "Escape did not close the help";

    // The universal state module's dialog: Escape leaves it as Back does, the entry as read.
    auto* univ = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    ASSERT_NE(univ, nullptr);
    const int configuration = list->FieldStructure().Entries[2].DesiredConfiguration;
    auto shown = [univ] { return univ->Modal() && univ->Window() && univ->vgScene->PassCount() > 0; };
    bool escaped = false;
    gui::When(shown, [&] {
        Settled(*univ->vgScene);
        XKey("Escape");
        escaped = gui::WaitFor([univ] { return univ->ModalResult() != mrNone; }, 3000);
        if (!escaped)
            univ->SetModalResult(mrCancel);
    });
    ASSERT_TRUE(TabTo(*list->vgScene, "UsbImportActionButton2"));
    XKey("Return");
    EXPECT_TRUE(gui::WaitFor([&] { return escaped && !univ->Visible(); }, 15000)) << "Escape did not close the dialog";
    EXPECT_EQ(list->FieldStructure().Entries[2].DesiredConfiguration, configuration);

    // Again: its tiles by Tab, each with its ring; general tripped chosen with Space, OK with Enter.
    std::vector<TStop> tileStops;
    bool chosen = false;
    gui::When(shown, [&] {
        TvgCustomScene& scene = *univ->vgScene;
        tileStops = Tabs(scene, 9);
        TvgVisualObject* radio = univcfg::ConfigRadio(univ->Tile("GtConfigPanel"));
        if (radio && TabTo(scene, radio, 40)) {
            XKey("space");
            if (gui::WaitFor([univ] { return gui::Find<TvgPathButton>(*univ->vgScene, "OkButton")->Enabled(); },
                             3000)) {
                Keep(scene, "universal-chosen");
                if (TabTo(scene, gui::Find<TvgPathButton>(*univ->vgScene, "OkButton"), 40)) {
                    XKey("Return");
                    chosen = gui::WaitFor([univ] { return univ->ModalResult() == mrOk; }, 3000);
                }
            }
        }
        // A failed step leaves the dialog open: closed here, not by the watchdog.
        if (univ->ModalResult() == mrNone)
            univ->SetModalResult(mrCancel);
    });
    ASSERT_TRUE(TabTo(*list->vgScene, "UsbImportActionButton2"));
    XKey("space");
    EXPECT_TRUE(gui::WaitFor([&] { return !tileStops.empty() && !univ->Visible(); }, 15000));
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(Unringed(tileStops).empty()) << "universal dialog:\n" << Listing(tileStops);
    EXPECT_EQ(list->FieldStructure().Entries[2].DesiredConfiguration, 5) << "general tripped";

    // Continue: the breaker state module has no general tripped function and does not take it. The
    // page names it and stays, its row says so; Continue again takes the module as it is.
    std::string refused;
    OnDialog([&refused](TvgMessagePopup* popup) {
        refused = MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    ASSERT_TRUE(TabTo(*list->vgScene, "UsbImportContinueButton"));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([&] { return !refused.empty() && BusyDepth() == 0; }, 60000));
    EXPECT_NE(refused.find("did not take the chosen configuration"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Universal module, general tripped"), std::string::npos) << refused;
    EXPECT_EQ(MainForm->CurrentPage, list);
    EXPECT_EQ(list->FieldStructure().Entries[2].DesiredConfiguration, 255) << "as the field has it";
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    gui::RunFor(300);
    ASSERT_TRUE(TabTo(*list->vgScene, "UsbImportContinueButton"));
    XKey("Return");
    TModuleSetsForm* sets = ModuleSetsFormInstance();
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == sets && BusyDepth() == 0; }, 60000));
    Keep(*sets->vgScene, "module-sets");
    const auto setStops = Tabs(*sets->vgScene, 10);
    EXPECT_TRUE(Unringed(setStops).empty()) << "module sets:\n" << Listing(setStops);

    // Tab into the list keeps its selection; Down moves it.
    TvgCustomScene& setScene = *sets->vgScene;
    auto* setList = hands::Named<TvgListBox>(setScene, "ListBox");
    ASSERT_NE(setList, nullptr);
    for (int round = 0; round < 2; ++round) {
        XKey("Tab");
        ASSERT_TRUE(gui::WaitFor([&] { return setScene.GetFocused() != setList; }, 3000));
        const int selected = setList->ItemIndex();
        ASSERT_TRUE(TabTo(setScene, setList, 40));
        gui::Settle();
        EXPECT_EQ(setList->ItemIndex(), selected) << "round " << round;
    }
    const int before = setList->ItemIndex();
    XKey("Down");
    EXPECT_TRUE(gui::WaitFor([&] { return setList->ItemIndex() == before + 1; }, 2000))
        << before << " -> " << setList->ItemIndex() << ", focus on " << NameOf(setScene.GetFocused());

    // The grid view and back.
    ASSERT_TRUE(TabTo(setScene, "GridViewButton"));
    XKey("space");
    ASSERT_TRUE(gui::WaitFor([&] { return gui::IsShown(*hands::Named<TvgListBox>(setScene, "GridBox")); }, 3000));
    Keep(setScene, "module-sets-grid");
    const auto gridStops = Tabs(setScene, 8);
    EXPECT_TRUE(Unringed(gridStops).empty()) << "grid view:\n" << Listing(gridStops);
    ASSERT_TRUE(TabTo(setScene, "ListViewButton"));
    XKey("space");
    ASSERT_TRUE(gui::WaitFor([&] { return gui::IsShown(*setList); }, 3000));

    // The live view: every tab reached by keys, its page shown and the ring on it.
    ASSERT_TRUE(TabTo(setScene, "ViewButton"));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == ViewForm && BusyDepth() == 0; }, 60000));
    TvgCustomScene& view = *ViewForm->vgScene;
    auto* viewTabs = hands::Named<TvgTabControl>(view, "TabControl");
    ASSERT_NE(viewTabs, nullptr);
    ASSERT_TRUE(gui::WaitFor([&] { return viewTabs->Visible(); }, 5000));
    std::vector<TvgTabItem*> tops;
    for (int i = 0; i < viewTabs->ChildrenCount(); ++i)
        if (auto* t = dynamic_cast<TvgTabItem*>(viewTabs->GetChild(i)); t && t->Visible())
            tops.push_back(t);
    ASSERT_GE(tops.size(), 2u);
    // Ctrl+Tab from outside the tabs walks the top row; Ctrl+PageUp goes back.
    for (size_t k = 1; k <= tops.size(); ++k) {
        XKey("ctrl+Tab");
        TvgTabItem* want = tops[k % tops.size()];
        EXPECT_TRUE(gui::WaitFor([&] { return viewTabs->ActiveTabItem() == want; }, 2000)) << want->Name();
        EXPECT_TRUE(gui::IsShown(*want->Layout())) << want->Name();
    }
    XKey("ctrl+Prior");
    EXPECT_TRUE(gui::WaitFor([&] { return viewTabs->ActiveTabItem() == tops.back(); }, 2000));
    XKey("ctrl+Next");
    EXPECT_TRUE(gui::WaitFor([&] { return viewTabs->ActiveTabItem() == tops[0]; }, 2000));
    // Each top tab by Tab and Space, then each of its own tabs by Ctrl+Tab, the ring on the tab.
    std::vector<std::string> reached;
    for (TvgTabItem* top : tops) {
        ASSERT_TRUE(TabTo(view, top, 80)) << top->Name();
        XKey("space");
        ASSERT_TRUE(gui::WaitFor([&] { return viewTabs->ActiveTabItem() == top; }, 2000)) << top->Name();
        reached.push_back(top->Name());
        auto* sub = dynamic_cast<TvgTabControl*>(top->Layout()->GetChild(0));
        ASSERT_NE(sub, nullptr);
        std::vector<TvgTabItem*> leaves;
        for (int i = 0; i < sub->ChildrenCount(); ++i)
            if (auto* t = dynamic_cast<TvgTabItem*>(sub->GetChild(i)); t && t->Visible())
                leaves.push_back(t);
        if (leaves.empty())
            continue;
        ASSERT_TRUE(TabTo(
            view, [&](TvgVisualObject* o) { return o->Parent() == sub; }, 40))
            << top->Name();
        for (size_t k = 0; k < leaves.size(); ++k) {
            const gui::TPicture before = Settled(view);
            if (k > 0) {
                XKey("ctrl+Tab");
                ASSERT_TRUE(gui::WaitFor([&] { return sub->ActiveTabItem() == leaves[k]; }, 2000)) << leaves[k]->Name();
            } else {
                XKey("Return");
                ASSERT_TRUE(gui::WaitFor([&] { return sub->ActiveTabItem() == leaves[0]; }, 2000)) << leaves[0]->Name();
            }
            const gui::TPicture after = Settled(view);
            EXPECT_EQ(view.GetFocused(), leaves[k]);
            EXPECT_TRUE(gui::IsShown(*leaves[k]->Layout())) << leaves[k]->Name();
            if (k > 0) {
                EXPECT_GE(NewRingCells(before, after, view, *leaves[k]), kRingCells) << leaves[k]->Name();
            }
            reached.push_back(leaves[k]->Name());
            if (k == 0 || k + 1 == leaves.size())
                Keep(view, "view-" + leaves[k]->Name());
        }
    }
    std::cerr << "tabs reached:";
    for (const auto& r : reached)
        std::cerr << " " << r;
    std::cerr << "\n";
    const auto viewStops = Tabs(view, 10);
    EXPECT_TRUE(Unringed(viewStops).empty()) << "live view:\n" << Listing(viewStops);

    // Home: the menu.
    ASSERT_TRUE(TabTo(view, "HomeButton"));
    XKey("Return");
    EXPECT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm && BusyDepth() == 0; }, 30000));
    EXPECT_FALSE(ModuleSets.LoopRunning());
    Keep(*MenuForm->Scene, "menu-again");
}

// Of the texts drawn, those that are the English text of one of the program's translation tables
// where its Italian differs (and that are no Italian text of another).
std::vector<std::string> EnglishOfTheTables(const std::set<std::string>& drawn)
{
    TUiTextHandler english, italian;
    for (const auto& f : std::filesystem::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/Language")) {
        if (f.path().extension() != ".xml")
            continue;
        english.LoadTextFile(f.path().string(), "en-EN");
        italian.LoadTextFile(f.path().string(), "it-IT");
    }
    std::set<std::string> onlyEnglish, anyItalian;
    for (const auto& [section, keys] : *italian.Texts)
        for (const auto& [key, text] : keys)
            anyItalian.insert(text);
    for (const auto& [section, keys] : *english.Texts)
        for (const auto& [key, text] : keys) {
            const auto& other = (*italian.Texts)[section];
            const auto it = other.find(key);
            if (it != other.end() && it->second != text && !anyItalian.count(text))
                onlyEnglish.insert(text);
        }
    std::vector<std::string> found;
    for (const std::string& text : drawn)
        if (onlyEnglish.count(text))
            found.push_back(text);
    return found;
}

// The language a journey is made in: the locale the program finds in the environment and the code
// it takes from it.
struct TLanguage {
    const char* Locale;
    const char* Code;
};
std::ostream& operator<<(std::ostream& o, const TLanguage& l)
{
    return o << l.Code;
}

// A journey with the keys alone through what a user edits: the help over the read table, a module's
// LED, input 3 of an inputs module, a new link; each edit read back from the field.
class KeyboardJourney : public KeyboardOnly, public ::testing::WithParamInterface<TLanguage> {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("LC_ALL");
        hadLocale = old != nullptr;
        if (old)
            oldLocale = old;
        setenv("LC_ALL", GetParam().Locale, 1);
        KeyboardOnly::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto& f : std::filesystem::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/Language"))
            std::filesystem::copy_file(f.path(), dir + "/bin/Language/" + f.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy(
            std::string(JEK_SOURCE_DIR) + "/resources/help", dir + "/bin",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // A program run of its own: the texts a run looks up once are looked up in this language.
        ResetStatusTable();
        // What the pages draw in words, to look for English among it.
        vgOnTextDrawn = [this](const std::string& text) { drawn.insert(text); };
    }
    void TearDown() override
    {
        vgOnTextDrawn = nullptr;
        KeyboardOnly::TearDown();
        if (hadLocale)
            setenv("LC_ALL", oldLocale.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    void Keep(TvgCustomScene& scene, const std::string& name)
    {
        KeyboardOnly::Keep(scene, std::string(GetParam().Code) + "-" + name);
    }
    // Presses the key until the condition holds, at most `bound` times.
    static bool PressUntil(const std::string& key, const std::function<bool()>& done, int bound = 40)
    {
        for (int i = 0; i < bound && !done(); ++i) {
            XKey(key);
            gui::WaitFor(done, 300);
        }
        return done();
    }
    bool hadLocale = false;
    std::string oldLocale;
    std::set<std::string> drawn;
};

TEST_P(KeyboardJourney, TheHelpHoldsTheKeysAndAnInputAndALinkAreEditedByKeys)
{
    FakeClock still;
    FieldBench bench(LargeField(), still);
    Start({"-nosplash", "-noswupdate", "-noexupdate"});
    WaitForMenu();
    ASSERT_EQ(TextHandler.LanguageCode, GetParam().Code);
    Preferences.ComPort = bench.SlavePath();
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(MainForm->Window()->NativeId())), 0);

    // System configuration opens with the keyboard on its first entry.
    TvgCustomScene& menu = *MenuForm->Scene;
    ASSERT_TRUE(TabTo(menu, "SystemCfgButton"));
    XKey("space");
    EXPECT_TRUE(gui::WaitFor([&] { return menu.GetFocused() == MenuControl("UsbImportButton"); }, 3000))
        << "focus on " << NameOf(menu.GetFocused());
    Keep(menu, "menu-system");
    ASSERT_TRUE(TabTo(menu, "UsbImportButton"));
    XKey("Return");
    auto* list = dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList));
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == list && BusyDepth() == 0; }, 60000));
    TvgCustomScene& listScene = *list->vgScene;

    // The open help holds the keys: Tab, Shift+Tab, the arrows and Space change nothing under it,
    // the page keys scroll it, Escape closes it.
    auto litModules = [&] {
        int n = 0;
        for (size_t i = 0; i < bench.Simulator().ModuleCount(); ++i)
            n += bench.Simulator().Module(i).led;
        return n;
    };
    auto* help = gui::Find<TvgVisualObject>(listScene, "UsbImportHelpPanel");
    ASSERT_TRUE(TabTo(listScene, help));
    XKey("space");
    ASSERT_TRUE(gui::WaitFor([&] { return list->HelpShown(); }, 3000));
    auto addresses = [&] {
        std::vector<int> a;
        for (const auto& e : list->FieldStructure().Entries)
            a.push_back(e.DesiredGroupAddress * 256 + e.DesiredConfiguration);
        return a;
    };
    const std::vector<int> before = addresses();
    for (const char* key : {"Tab", "Up", "Tab", "Tab", "Up", "Up", "shift+Tab", "Down", "space", "Right"}) {
        XKey(key);
        gui::Settle();
    }
    EXPECT_EQ(addresses(), before) << "a value under the help changed";
    EXPECT_EQ(litModules(), 0) << "an LED under the help was switched";
    EXPECT_EQ(listScene.GetFocused(), help) << "focus on " << NameOf(listScene.GetFocused());
    EXPECT_TRUE(list->HelpShown());
    // PageDown moves what the help shows.
    auto* calloutPanel = gui::Find<TvgVisualObject>(listScene, "HelpCalloutPanel");
    ASSERT_NE(calloutPanel, nullptr);
    const TvgRect callout = calloutPanel->AbsoluteRect();
    int wx = 0, wy = 0, tx = 0, ty = 0;
    WindowOf(listScene)->ClientToScreen(wx, wy);
    WindowOf(listScene)->TopLevel()->ClientToScreen(tx, ty);
    auto helpChanged = [&](const gui::TPicture& a, const gui::TPicture& b) {
        int n = 0;
        for (int y = int(callout.Top) + 40 + wy - ty; y < int(callout.Bottom) - 10 + wy - ty; ++y)
            for (int x = int(callout.Left) + 10 + wx - tx; x < int(callout.Right) - 10 + wx - tx; ++x)
                n += a.At(x, y) != b.At(x, y);
        return n;
    };
    const gui::TPicture unscrolled = Settled(listScene);
    XKey("Next");
    EXPECT_GT(helpChanged(unscrolled, Settled(listScene)), 500) << "PageDown did not scroll the help";
    Keep(listScene, "help-scrolled");
    XKey("Escape");
    EXPECT_TRUE(gui::WaitFor([&] { return !list->HelpShown(); }, 3000)) << "Escape did not close the help";
    XKey("Tab");
    EXPECT_TRUE(gui::WaitFor([&] { return listScene.GetFocused() && listScene.GetFocused() != help; }, 3000));
    EXPECT_EQ(addresses(), before);

    // A module's LED by Space on its switch: the field's module lights it.
    auto isLed = [](TvgVisualObject* o) {
        auto* b = dynamic_cast<TvgCheckBox*>(o);
        return b && !b->Automatic() && b->Name().empty();
    };
    ASSERT_EQ(litModules(), 0);
    ASSERT_TRUE(TabTo(listScene, isLed));
    TWeakRef<TvgCheckBox> led(dynamic_cast<TvgCheckBox*>(listScene.GetFocused()));
    XKey("space");
    EXPECT_TRUE(gui::WaitFor([&] { return BusyDepth() == 0 && litModules() == 1; }, 15000))
        << "Space did not light the LED";
    EXPECT_TRUE(led && led.Get()->IsChecked());
    Keep(listScene, "led-on");
    if (led && TabTo(listScene, led.Get(), 5)) {
        XKey("Return");
        EXPECT_TRUE(gui::WaitFor([&] { return BusyDepth() == 0 && litModules() == 0; }, 15000))
            << "Enter did not put it out";
    }

    // The module sets: the first set with an inputs module, by the arrows.
    ASSERT_TRUE(TabTo(listScene, "UsbImportContinueButton"));
    XKey("Return");
    TModuleSetsForm* sets = ModuleSetsFormInstance();
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == sets && BusyDepth() == 0; }, 60000));
    TvgCustomScene& setScene = *sets->vgScene;
    auto* setList = hands::Named<TvgListBox>(setScene, "ListBox");
    ASSERT_NE(setList, nullptr);
    int row = -1;
    for (int i = 0; i < setList->Count() && row < 0; ++i)
        if (TModuleSet* set = TagSet(setList->GetItem(i)); set && set->FindByType(22))
            row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(TabTo(setScene, setList, 40));
    XKey("Home");
    ASSERT_TRUE(PressUntil("Down", [&] { return setList->ItemIndex() == row; }));
    TModuleSet* set = TagSet(setList->GetItem(row));
    TModule* inputs = set->FindByType(22);
    ASSERT_TRUE(TabTo(setScene, hands::Named<TvgButton>(setScene, "ModulesButton"), 40));
    XKey("Return");
    TModulesForm* modules = ModulesFormInstance();
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == modules && BusyDepth() == 0; }, 60000));
    TvgCustomScene& moduleScene = *modules->vgScene;
    Keep(moduleScene, "modules");
    const auto moduleStops = Tabs(moduleScene, 12);
    EXPECT_TRUE(Unringed(moduleStops).empty()) << "modules page:\n" << Listing(moduleStops);
    auto* groups = hands::Named<TvgButton>(moduleScene, "ModuleSetsButton");
    auto* add = hands::Named<TvgPathButton>(moduleScene, "AddButton");
    bool groupsReached = false, addReached = false;
    for (const auto& st : moduleStops) {
        groupsReached |= st.Object == groups;
        addReached |= st.Object == add;
    }
    EXPECT_TRUE(groupsReached) << "Groups never reached:\n" << Listing(moduleStops);
    // Adding a module is for the manual mode: online "+" is disabled and passed over.
    EXPECT_EQ(addReached, add->Enabled()) << "+:\n" << Listing(moduleStops);

    // Its inputs module, the advanced editor, input 3 by its tab; Ctrl+Tab walks the inputs.
    ASSERT_TRUE(TabTo(moduleScene, hands::Named<TvgListBox>(moduleScene, "ListBox"), 40));
    XKey("Home");
    ASSERT_TRUE(PressUntil("Down", [&] { return modules->SelectedModule() == inputs; }));
    ASSERT_TRUE(TabTo(moduleScene, hands::Named<TvgButton>(moduleScene, "AdvancedButton"), 40));
    XKey("space");
    ASSERT_TRUE(gui::WaitFor(
        [&] { return gui::IsShown(*hands::Named<TvgTabControl>(moduleScene, "GenericInputTabControl")); }, 3000));
    TvgTabControl& inputTabs = *hands::Named<TvgTabControl>(moduleScene, "GenericInputTabControl");
    auto* input1 = hands::Named<TvgTabItem>(moduleScene, "GiInput1TabItem");
    auto* input3 = hands::Named<TvgTabItem>(moduleScene, "GiInput3TabItem");
    const bool third = TabTo(moduleScene, input3, 40);
    ASSERT_TRUE(third) << "input 3 never reached";
    XKey("space");
    ASSERT_TRUE(gui::WaitFor([&] { return inputTabs.ActiveTabItem() == input3; }, 3000));
    XKey("ctrl+Tab");
    EXPECT_TRUE(gui::WaitFor([&] { return inputTabs.ActiveTabItem() == input1; }, 3000)) << "Ctrl+Tab";
    XKey("ctrl+Prior");
    EXPECT_TRUE(gui::WaitFor([&] { return inputTabs.ActiveTabItem() == input3; }, 3000)) << "Ctrl+PageUp";
    ASSERT_EQ(inputTabs.ActiveTabItem(), input3);
    // Its active state turned with an arrow: the other radio button takes the focus and the check.
    auto* on = hands::Named<TvgRadioButton>(moduleScene, "Gi3ActiveStateOnRadioButton");
    auto* off = hands::Named<TvgRadioButton>(moduleScene, "Gi3ActiveStateOffRadioButton");
    const bool wasOff = off->IsChecked();
    TvgRadioButton* from = wasOff ? off : on;
    TvgRadioButton* to = wasOff ? on : off;
    ASSERT_TRUE(TabTo(moduleScene, from, 20));
    XKey("Right");
    EXPECT_TRUE(gui::WaitFor([&] { return to->IsChecked() && moduleScene.GetFocused() == to; }, 3000)) << "the arrow";
    Keep(moduleScene, "input3-edited");
    auto* save = hands::Named<TvgPathButton>(moduleScene, "SaveButton");
    ASSERT_TRUE(TabTo(moduleScene, save, 40));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([&] { return BusyDepth() == 0 && !save->Enabled(); }, 30000));
    const TVariable* options = inputs->FindVariable("Options 3");
    ASSERT_NE(options, nullptr);
    const auto field = bench.Simulator().HoldingRegisters(set->Address, options->Descriptor->Register, 1);
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(field[0] & 1, wasOff ? 0 : 1) << "input 3's active state as the field holds it";
    // The save took the button that had the keyboard: the page's first control has it now.
    TvgVisualObject* after = moduleScene.GetFocused();
    EXPECT_TRUE(after && after->GetAbsoluteEnabled() && after->CheckParentVisible()) << NameOf(after);
    Keep(moduleScene, "input3-saved");

    // Home, the links page, a new link made of the lists' first choices that go together.
    ASSERT_TRUE(TabTo(moduleScene, "HomeButton"));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm && BusyDepth() == 0; }, 30000));
    ASSERT_TRUE(TabTo(menu, "SystemCfgButton"));
    XKey("space");
    ASSERT_TRUE(TabTo(menu, "LinksConfigButton"));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor(
        [] {
            return MainForm->CurrentPage == LinksForm && BusyDepth() == 0 &&
                   TLinksDriver(LinksForm).ListBox->Count() == 3;
        },
        60000));
    TvgCustomScene& linksScene = *LinksForm->vgScene;
    Keep(linksScene, "links");
    const auto linkStops = Tabs(linksScene, 12);
    EXPECT_TRUE(Unringed(linkStops).empty()) << "links page:\n" << Listing(linkStops);
    std::cerr << "links page:\n" << Listing(linkStops);
    ASSERT_TRUE(TabTo(linksScene, TLinksDriver(LinksForm).AddButton));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == LinkConfigForm && BusyDepth() == 0; }, 30000));
    TvgCustomScene& editorScene = *LinkConfigForm->vgScene;
    TLinkConfigDriver editor(LinkConfigForm);
    auto chosen = [](TvgStringComboBox* c) {
        const int i = c->ItemIndex();
        return i >= 0 && i < c->Items().Count() && c->Items().GetObject(i) != nullptr;
    };
    // The action in the open list: Space opens it, Down passes the set's heading, Enter chooses.
    ASSERT_TRUE(TabTo(editorScene, editor.ActionModuleComboBox, 40));
    XKey("space");
    ASSERT_TRUE(gui::WaitFor([&] { return editor.ActionModuleComboBox->DropDownShown(); }, 3000))
        << "Space did not open it";
    gui::Settle();
    Keep(editorScene, "link-action-list");
    XKey("Down");
    XKey("Return");
    EXPECT_TRUE(gui::WaitFor([&] { return !editor.ActionModuleComboBox->DropDownShown(); }, 3000));
    EXPECT_TRUE(chosen(editor.ActionModuleComboBox)) << "Enter chose " << editor.ActionModuleComboBox->ItemIndex();
    // The trigger by Down on the closed box, the heading passed over, and on down the list until the
    // pair goes together.
    ASSERT_TRUE(TabTo(editorScene, editor.TriggerModuleComboBox, 40));
    XKey("Down");
    EXPECT_TRUE(gui::WaitFor([&] { return chosen(editor.TriggerModuleComboBox); }, 3000))
        << "Down chose " << editor.TriggerModuleComboBox->ItemIndex();
    EXPECT_TRUE(PressUntil(
        "Down", [&] { return editor.SaveButton->Enabled(); }, 80));
    Keep(editorScene, "link-filled");
    ASSERT_TRUE(TabTo(editorScene, editor.SaveButton, 60));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor([&] { return BusyDepth() == 0 && ModuleSets.Links.size() == 4u; }, 60000));
    EXPECT_EQ(bench.Simulator().Links().size(), 4u) << "the link in the field";
    Keep(editorScene, "link-saved");
    ASSERT_TRUE(TabTo(editorScene, "BackButton"));
    XKey("Return");
    ASSERT_TRUE(gui::WaitFor(
        [] {
            return MainForm->CurrentPage == LinksForm && BusyDepth() == 0 &&
                   TLinksDriver(LinksForm).ListBox->Count() == 4;
        },
        30000));

    // In Italian no text of the program's own tables showed in English on the pages walked.
    EXPECT_GT(drawn.size(), 100u) << "the pages' texts were not seen";
    if (std::string(GetParam().Code) == "it-IT") {
        std::string listing;
        for (const std::string& text : EnglishOfTheTables(drawn))
            listing += "\n  \"" + text + "\"";
        EXPECT_TRUE(listing.empty()) << "drawn in English:" << listing;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyboardJourney,
                         ::testing::Values(TLanguage{"en_US.UTF-8", "en-EN"}, TLanguage{"it_IT.UTF-8", "it-IT"}),
                         [](const auto& info) { return std::string(info.param.Locale).substr(0, 2); });

}  // namespace
