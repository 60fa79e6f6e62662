// The program as a new user meets it, in one journey through the menu against the field simulator's
// large installation (32 sets, the Interface at 100, three links), its moving values held still on
// a fake clock: read from USB, a universal module's dialog closed and then a choice made in it,
// Refresh, Continue to the module sets in both views, the modules page, the live view on its leaves
// and a silent field, the grid view on its tiles, the links page and a link saved in the link
// editor, the alarms, the settings page, closing with the export question (cancelled), the export,
// a broken project file refused and the exported one imported, and closing. It checks what only the
// whole program can break: the page order, the field loop handed from page to page, the masks across
// the switches, and nothing left running at the end. Each state is pictured (test-tmp/gui/e2e-*.png)
// and compared with its reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../fixtures/TestFiles.h"
#include "AlarmsForm.h"
#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "FirmwareUpdaterFactory.h"
#include "FirmwareUpgradeForm.h"
#include "LinkConfigForm.h"
#include "LinksForm.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleListForm.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModuleSetsForm.h"
#include "ModulesForm.h"
#include "ProjectTags.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "SettingsForm.h"
#include "ShellControls.h"
#include "ShellFixture.h"
#include "UiTextHandler.h"
#include "UnivCommandModuleConfigForm.h"
#include "UnivConfigTiles.h"
#include "UnivContactorModuleConfigForm.h"
#include "UnivModuleAboutForm.h"
#include "UnivStateModuleConfigForm.h"
#include "ViewForm.h"
#include "ViewGridForm.h"
#include "tests/screens/links/LinkConfigDriver.h"
#include "tests/screens/links/LinksDriver.h"
#include "tests/support/Hands.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_control.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

#include "tools/fwsim/FirmwareSimulator.h"

namespace {

// large.json with every rotary switch at its device's address: the read shows the basic table.
fieldsim::Scenario LargeField()
{
    fieldsim::Scenario s = FieldBench::Load("large.json");
    s.interface.rotary = s.interface.address;
    for (auto& m : s.modules)
        m.rotary = m.group;
    return s;
}

// A translation file: each text in English and in Italian.
std::string LanguageFile(const std::string& section, const std::vector<std::array<std::string, 3>>& texts)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LST_TRANSLATIONS lst_translations_name=\"" + section + "\">\n";
    for (const auto& [id, en, it] : texts)
        xml += "<TRANSLATION translation_ids=\"IDS_" + id +
               "\"><LST_VALUES><VALUE value_language=\"en-EN\" value_string=\"" + en +
               "\"/><VALUE value_language=\"it-IT\" value_string=\"" + it + "\"/></LST_VALUES></TRANSLATION>\n";
    return xml + "</LST_TRANSLATIONS>\n";
}

struct Leaf {
    const char* top;
    const char* leaf;
};
const Leaf kLeaves[] = {
    {"StateTabItem", "StateBreakerTabItem"},         {"StateTabItem", "StatePositionTabItem"},
    {"StateTabItem", "StateContactorTabItem"},       {"StateTabItem", "StateGenericTabItem"},
    {"MeasureTabItem", "MeasureEnergyTabItem"},      {"MeasureTabItem", "MeasurePowerTabItem"},
    {"MeasureTabItem", "MeasureVifTabItem"},         {"MeasureTabItem", "MeasureThdTabItem"},
    {"MeasureTabItem", "MeasureHarmonicsTabItem"},   {"MeasureTabItem", "MeasurePulseEnergyTabItem"},
    {"ProtectionTabItem", "ProtectionStateTabItem"}, {"ProtectionTabItem", "ProtectionRegulationTabItem"},
    {"ProtectionTabItem", "ProtectionAlarmTabItem"}, {"ProtectionTabItem", "ProtectionTripsTabItem"},
};

class Walk : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The program's own model table: the scenario's object codes are the product's.
        const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
        testfiles::WriteZip(dir + "/bin/jekcfgR.res", {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                                       {"modeltable.txt", testfiles::ReadFile(src + "modeltable.txt")},
                                                       {"style.txt", testfiles::ReadFile(src + "style.txt")}});
        RegisterScreens();
        // Only this run's pictures.
        static bool cleared = false;
        std::error_code ec;
        if (!std::exchange(cleared, true))
            for (const auto& f : std::filesystem::directory_iterator(gui::ArtefactDir(), ec))
                if (f.path().filename().string().rfind("e2e-", 0) == 0)
                    std::filesystem::remove(f.path(), ec);
    }
    void TearDown() override
    {
        SetBusyProbe(nullptr);
        SetFirmwareUpdaterFactory(nullptr);
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ShellFixture::TearDown();
        ResetScreenSlots();
        PageCalls = {};
        OfflineEditing = false;
    }
    int WatchdogSeconds() const override { return 900; }

    static TWindow& Window() { return *MainForm->Window(); }
    static TvgCustomScene& SceneOfPage() { return *SceneOf(MainForm->CurrentPage); }
    static bool On(TvgForm* page) { return MainForm->CurrentPage == page; }
    // A page switch: the new page shown and no job running.
    static testing::AssertionResult Reached(TvgForm* page, int64_t boundMs = 60000)
    {
        if (gui::WaitFor([&] { return On(page) && BusyDepth() == 0; }, boundMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "still on " << (MainForm->CurrentPage ? MainForm->CurrentPage->Name() : "nothing");
    }
    void Menu(const char* sheet, const char* entry)
    {
        MainForm->ShowMenu();
        ASSERT_TRUE(gui::WaitFor([] { return MenuForm->Scene->PassCount() > 0; }));
        if (sheet) {
            ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, sheet)) << sheet;
            gui::WaitFor(gui::AnimationsAtRest, 3000);
        }
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, entry)) << entry;
    }
    void Click(TvgCustomScene& scene, TvgVisualObject* object)
    {
        ASSERT_NE(object, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(scene, *object, x, y)) << object->Name();
        gui::Click(*scene.Window(), x, y);
        gui::Settle();
    }
    // A dialog's own close button (the cross of its frame), clicked.
    void ClickClose(TvgCustomScene& scene, TvgObject* background)
    {
        ASSERT_NE(background, nullptr);
        Click(scene, dynamic_cast<TvgVisualObject*>(background->FindBinding("closebutton")));
    }
    // An item of a list box (a row, a tile) clicked as a person does: the wheel over the box brings
    // it into view, and the click lands on a part of it that `covering` (an open callout) leaves free.
    void ClickItem(TvgCustomScene& scene, TvgListBox* box, int index, TvgVisualObject* covering = nullptr)
    {
        TvgVisualObject* item = box->ItemByIndex(index);
        ASSERT_NE(item, nullptr) << index;
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(scene, *box, x, y));
        TWindowSystem& ws = *TEventLoop::Instance().Windows();
        ws.InjectMouseMove(*scene.Window(), x, y);
        auto inView = [&] {
            const TvgRect r = item->AbsoluteRect(), view = box->AbsoluteRect();
            return r.Top >= view.Top - 0.5f && r.Bottom <= view.Bottom + 0.5f;
        };
        for (int notches = 0; notches <= box->Count() && !inView(); ++notches) {
            ws.InjectWheel(*scene.Window(), item->AbsoluteRect().Top < box->AbsoluteRect().Top ? 1 : -1);
            gui::Settle();
            gui::WaitFor([] { return !AniThread || AniThread->Animations().empty(); }, 3000);
        }
        ASSERT_TRUE(inView()) << "item " << index << " not in view";
        const TvgRect r = item->AbsoluteRect();
        const bool covered = covering && covering->Visible();
        const TvgRect c = covered ? covering->AbsoluteRect() : TvgRect{};
        for (float fy : {0.5f, 0.15f, 0.85f})
            for (float fx : {0.5f, 0.12f, 0.88f}) {
                const float px = r.Left + (r.Right - r.Left) * fx, py = r.Top + (r.Bottom - r.Top) * fy;
                if (covered && px >= c.Left && px < c.Right && py >= c.Top && py < c.Bottom)
                    continue;
                gui::Click(*scene.Window(), scene.Left() + int(px), scene.Top() + int(py));
                gui::Settle();
                return;
            }
        FAIL() << "item " << index << " lies wholly under " << covering->Name();
    }
    // The window as it is once animations and repaints rest, compared with its reference
    // (e2e-<name>.png; JEK_UPDATE_REFERENCES=1 writes them anew). A state whose pixels depend on
    // timing (`compare` false) is only kept as an artefact.
    gui::TPicture Picture(const std::string& name, const std::string& state, bool compare = true,
                          const std::vector<TWinRect>& moving = {})
    {
        gui::WaitFor(gui::AnimationsAtRest, 3000);
        gui::WaitFor([] { return SceneOf(MainForm->CurrentPage)->UpdateRects().empty(); }, 2000);
        // A page's scene asks its window for the areas it changed, and the loop's next turn paints
        // them: the window holds the last picture until then (a refresh just run is not in it yet).
        gui::Settle();
        const gui::TPicture picture = gui::Composed(Window());
        Keep(picture, name, MainForm->CurrentPage->Name() + " | " + state, compare, moving);
        if (sweepBlank)
            ExpectBlankReachesNothing(SceneOfPage(), name);
        return picture;
    }
    // A click anywhere on the state's scene reaches a control a person sees and may use, or the
    // empty background: the scene's own hit test over a 16 px grid (about a third of a CPU second a
    // state, so once a state: the walk in Italian pictures every page, the main road the dialogs
    // that walk lacks).
    bool sweepBlank = false;
    static void ExpectBlankReachesNothing(TvgCustomScene& scene, const std::string& name)
    {
        EXPECT_EQ(gui::HitsOnNothingVisible(scene), std::vector<std::string>{}) << name;
    }
    // The cells of the named labels as the reference shows them, strictly: a value not drawn (still
    // the "-" of before) differs in far more cells than the whole picture's tolerance notices in a
    // table of them.
    static void ExpectCellsAsReferenced(const gui::TPicture& picture, const std::string& name, TvgCustomScene& scene,
                                        const std::vector<TvgVisualObject*>& cells)
    {
        gui::TPicture reference;
        ASSERT_TRUE(
            gui::LoadPng(std::filesystem::path(JEK_FIXTURES) / "pictures" / ("e2e-" + name + ".png"), reference));
        ASSERT_EQ(reference.Width, picture.Width);
        ASSERT_EQ(reference.Height, picture.Height);
        for (TvgVisualObject* cell : cells) {
            const TvgRect r = cell->AbsoluteRect();
            const int left = std::max(0, scene.Left() + int(r.Left)), top = std::max(0, scene.Top() + int(r.Top));
            const int right = std::min(picture.Width, scene.Left() + int(std::ceil(r.Right)));
            const int bottom = std::min(picture.Height, scene.Top() + int(std::ceil(r.Bottom)));
            gui::TPicture shown, expected;
            shown.Width = expected.Width = right - left;
            shown.Height = expected.Height = bottom - top;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    shown.Cells.push_back(picture.At(x, y));
                    expected.Cells.push_back(reference.At(x, y));
                }
            EXPECT_EQ(gui::Compare(shown, expected, gui::kPictureTolerance, shown.Cells.size() / 100), "")
                << name << ", " << cell->Name() << " at (" << left << ", " << top << ")";
        }
    }
    void Keep(const gui::TPicture& picture, const std::string& name, const std::string& row, bool compare = true,
              const std::vector<TWinRect>& moving = {})
    {
        const std::string file = "e2e-" + name + ".png";
        // Square by square: a table row that carries what the walk chose must not hide in the whole
        // picture's tolerance.
        if (compare)
            gui::ExpectMatchesReference(picture, file, moving);
        else
            EXPECT_TRUE(gui::SavePng(picture, gui::ArtefactDir() / file));
        pictures.push_back(row + " | " + file + (compare ? "" : " (not compared)"));
    }
    static uint32_t MaskOf(const TModuleSet* set)
    {
        uint32_t mask = 0;
        for (const auto& m : set->Modules)
            mask |= m->FastPollMask.load();
        return mask;
    }
    // Every set's modules at the mask, except `except`'s.
    static bool MasksAre(uint32_t mask, const TModuleSet* except = nullptr)
    {
        for (const auto& s : ModuleSets.Sets)
            if (s.get() != except)
                for (const auto& m : s->Modules)
                    if (m->FastPollMask.load() != mask)
                        return false;
        return true;
    }
    // The page's picture shows values, not whether the loop had come round yet: the set's modules
    // are read again after the selection, then the page refreshes as its timer would within a second.
    static void ReadAgainAndRefresh(FieldBench& bench, const TModuleSet& set, const std::function<void()>& refresh)
    {
        // Every block the set's masks make due, asked for again since now: a count of requests is
        // reached by the presence checks and the first blocks of a round, before the blocks the
        // leaf shows.
        bench.Simulator().ClearLog();
        size_t seen = 0;
        EXPECT_TRUE(gui::WaitFor(
            [&] {
                const auto log = bench.Simulator().Log();
                seen = log.size();
                for (const auto& m : set.Modules) {
                    const uint32_t mask = m->FastPollMask.load();
                    for (const auto& v : m->Variables) {
                        const TVariableDescriptor& d = *v->Descriptor;
                        if (d.BlockLength <= 0 || d.FastPeriod <= 0 || (d.PollGroups & mask) == 0)
                            continue;
                        const bool asked = std::any_of(log.begin(), log.end(), [&](const auto& r) {
                            return r.slave == set.Address && r.function == v->ReadFunction && r.request.size() >= 4 &&
                                   ((r.request[2] << 8) | r.request[3]) == d.Register;
                        });
                        if (!asked)
                            return false;
                    }
                }
                return true;
            },
            10000))
            << set.Name;
        // The loop sends its next request only once it has taken in the last answer.
        gui::WaitFor([&] { return bench.Simulator().Log().size() > seen; }, 3000);
        refresh();
    }
    std::vector<std::string> pictures;
    // The busy waits in which the window turned: the probe each wait posts ran inside it.
    std::set<int> probed;
    void ProbeEveryWait()
    {
        SetBusyProbe([this](int wait) { probed.insert(wait); });
    }
    // Every wait begun after `since` up to now: each ran its probe.
    void ExpectEveryWaitProbed(int since)
    {
        EXPECT_GT(BusyWaitsBegun(), since);
        for (int w = since + 1; w <= BusyWaitsBegun(); ++w)
            EXPECT_TRUE(probed.count(w)) << "busy wait " << w;
    }
};

TEST_F(Walk, MainRoadThroughEveryPageAgainstTheLargeField)
{
    FakeClock still;
    fieldsim::Scenario scenario = LargeField();
    const size_t modules = scenario.modules.size();
    FieldBench bench(scenario, still);
    // A second language for a few texts of the menu and the module-sets page.
    testfiles::WriteFile(
        dir + "/bin/Language/walk-main-menu.xml",
        LanguageFile("Main menu", {{"SOFTWARECFGBUTTON", "Software configuration", "Configurazione software"}}));
    testfiles::WriteFile(dir + "/bin/Language/walk-module-sets.xml",
                         LanguageFile("Module sets", {{"MODULESBUTTON", "Modules", "Moduli"}}));
    Start({"-nosplash"});
    WaitForMenu();
    Preferences.ComPort = bench.SlavePath();
    // A message nobody expected fails the walk instead of holding its loop.
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Picture("menu", "the menu, nothing read yet");
    const int waitsAtStart = BusyWaitsBegun();
    ProbeEveryWait();

    // Read from USB: every module and the Interface in the table.
    Menu("SystemCfgButton", "UsbImportButton");
    auto* list = dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList));
    ASSERT_TRUE(Reached(list));
    EXPECT_EQ(list->FieldStructure().Count(), modules + 1);
    EXPECT_FALSE(ModuleSets.LoopRunning());
    Picture("read-from-usb", "read from USB, the found modules");
    // A universal module's button opens its dialog over the page; closed, the table stays as read.
    auto* univ = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    ASSERT_NE(univ, nullptr);
    ASSERT_EQ(list->FieldStructure().Entries[2].Model ? list->FieldStructure().Entries[2].Model->Type : 0, 23);
    const int configuration = list->FieldStructure().Entries[2].DesiredConfiguration;
    bool dialogShown = false;
    gui::When([univ] { return univ->Modal() && univ->Window() && univ->vgScene->PassCount() > 0; },
              [&] {
                  dialogShown = true;
                  gui::WaitFor(gui::AnimationsAtRest, 3000);
                  gui::Settle();
                  Keep(gui::Composed(*univ->vgScene->Window()->TopLevel()), "universal-dialog",
                       "UnivStateModuleConfigForm | the state module's dialog over the read table");
                  ExpectBlankReachesNothing(*univ->vgScene, "universal-dialog");
                  ClickClose(*univ->vgScene, gui::Find<TvgBackground>(*univ->vgScene, "Background"));
              });
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportActionButton2"));
    EXPECT_TRUE(gui::WaitFor([&] { return dialogShown && !univ->Visible(); }, 15000));
    EXPECT_EQ(list->FieldStructure().Entries[2].DesiredConfiguration, configuration);
    EXPECT_TRUE(On(list));
    // Opened again, a choice made by the mouse and OK: the entry takes the chosen mode.
    bool chosen = false;
    gui::When([univ] { return univ->Modal() && univ->Window() && univ->vgScene->PassCount() > 0; },
              [&] {
                  TvgRadioButton* radio = univcfg::ConfigRadio(univ->Tile("GtConfigPanel"));
                  int x = 0, y = 0;
                  if (radio && gui::CentreOf(*univ->vgScene, *radio, x, y)) {
                      gui::Click(*univ->Window(), x, y);
                      chosen = gui::WaitFor(
                                   [univ] { return gui::Find<TvgPathButton>(*univ->vgScene, "OkButton")->Enabled(); },
                                   3000) &&
                               gui::ClickObject(*univ->vgScene, "OkButton");
                  }
                  if (univ->ModalResult() == mrNone)
                      ClickClose(*univ->vgScene, gui::Find<TvgBackground>(*univ->vgScene, "Background"));
              });
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportActionButton2"));
    EXPECT_TRUE(gui::WaitFor([&] { return !univ->Visible(); }, 15000));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(list->FieldStructure().Entries[2].DesiredConfiguration, 5) << "general tripped";
    // The row names the function its tile names.
    EXPECT_TRUE(gui::WaitFor([&] {
        auto* button = gui::FindObject(*list->vgScene, "UsbImportActionButton2");
        return button && gui::TextOf(*button->Parent()) == "Universal module, general tripped";
    }));
    Picture("universal-chosen", "read table, the state module set to general tripped");

    // A newer firmware for the Interface in the program's firmware folder: Refresh offers it, "FW
    // upgrade" runs the program's dialog over the simulated component, OK closes it, and the field
    // read again shows the Interface up to date.
    {
        std::filesystem::create_directories(dir + "/firmware");
        testfiles::WriteZip(dir + "/firmware/intf.fwz",
                            {{"fwz.xml",
                              "<?xml version=\"1.0\"?>\n<FWZ><HW ID=\"0x2101\"><FW ID=\"11\" FW_VER=\"010300\" "
                              "NAME=\"intf.bin\"/></HW></FWZ>\n"},
                             {"intf.bin", std::string(3000, 'i')}});
        const auto problems = ModuleModels.ScanFirmwarePackages(dir + "/firmware");
        EXPECT_TRUE(problems.empty()) << problems.front();
        Config.AppDataDir = dir + "/data";
        auto firmware = std::make_shared<fwsim::Bench>();
        firmware->Plan.Actions.assign(1, fwsim::ActionScript{0, 2, 10});
        firmware->OnSuccess = [&bench](const fwsim::ActionArgs& a) {
            EXPECT_TRUE(bench.Simulator().SetFirmware(0, a.ObjectCode, a.Kind, 0x010300));
        };
        SetFirmwareUpdaterFactory(fwsim::FactoryOf(firmware));
        ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportRefreshButton"));
        ASSERT_TRUE(Reached(list));
        ASSERT_EQ(list->UpgradableFirmwareCount(), 1);
        bool closed = false;
        gui::When(
            [] {
                auto* form = dynamic_cast<TFirmwareUpgradeForm*>(ScreenForm(TScreenSlot::FirmwareUpgrade));
                if (!form || !form->Visible())
                    return false;
                auto* ok = gui::Find<TvgPathButton>(*form->vgScene, "OkButton");
                return ok && ok->Visible();
            },
            [&] {
                auto* form = dynamic_cast<TFirmwareUpgradeForm*>(ScreenForm(TScreenSlot::FirmwareUpgrade));
                gui::WaitFor(gui::AnimationsAtRest, 3000);
                gui::Settle();
                // Not compared: the dialog shows the run's elapsed time.
                Keep(gui::Composed(*form->vgScene->Window()->TopLevel()), "firmware-done",
                     "FirmwareUpgradeForm | the Interface upgraded, over the read table", false);
                ExpectBlankReachesNothing(*form->vgScene, "firmware-done");
                EXPECT_EQ(form->OkResult(), mrOk) << hands::Named<TvgLabel>(*form->vgScene, "OverallLabel2")->Text();
                EXPECT_TRUE(gui::ClickObject(*form->vgScene, "OkButton"));
                closed = true;
            });
        ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportFirmwareButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return closed; }, 60000));
        ASSERT_EQ(firmware->Actions.size(), 1u);
        EXPECT_EQ(firmware->Actions[0].ObjectCode, 0x2101);
        EXPECT_EQ(firmware->InitPort, bench.SlavePath());
        ASSERT_TRUE(gui::WaitFor([&] { return list->UpgradableFirmwareCount() == 0 && BusyDepth() == 0; }, 60000));
        EXPECT_EQ(list->FieldStructure().Count(), modules + 1);
        EXPECT_TRUE(On(list));
        SetFirmwareUpdaterFactory(nullptr);
        // The package goes with the road: the walk's later pictures and the next test know none.
        ModuleModels.FindByObjectCode(0x2101)->AvailableFirmware.clear();
    }
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportRefreshButton"));
    ASSERT_TRUE(Reached(list));
    EXPECT_EQ(list->FieldStructure().Count(), modules + 1);

    // Continue: the module sets online, every set read once (mask 256) by the page's loop.
    ASSERT_TRUE(gui::Find<TvgVisualObject>(*list->vgScene, "UsbImportContinueButton")->Enabled());
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportContinueButton"));
    TModuleSetsForm* sets = ModuleSetsFormInstance();
    ASSERT_TRUE(Reached(sets));
    auto* setsList = hands::Named<TvgListBox>(*sets->vgScene, "ListBox");
    ASSERT_NE(setsList, nullptr);
    ASSERT_EQ(ModuleSets.Sets.size(), 32u);
    EXPECT_TRUE(sets->Online());
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_TRUE(MasksAre(256));
    EXPECT_EQ(setsList->Count(), 32);
    Picture("module-sets-list", "module sets online, list view");
    ASSERT_TRUE(hands::Click(*sets->vgScene, "GridViewButton"));
    EXPECT_EQ(hands::Named<TvgListBox>(*sets->vgScene, "GridBox")->Count(), 33) << "the 32 sets and the add tile";
    Picture("module-sets-grid", "module sets online, grid view");
    ASSERT_TRUE(hands::Click(*sets->vgScene, "ListViewButton"));

    // The modules page of the first set and back: the selection and the loop stay.
    ClickItem(*sets->vgScene, setsList, 0);
    ASSERT_EQ(setsList->ItemIndex(), 0);
    TModuleSet* first = TagSet(setsList->GetItem(0));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(hands::Click(*sets->vgScene, "ModulesButton"));
    ASSERT_TRUE(Reached(ModulesFormInstance()));
    EXPECT_EQ(ModulesFormInstance()->ModuleSet(), first);
    Picture("modules", "the modules page of " + first->Name);
    // Each module of the set: its advanced editor, where its model has one, shown on its tab.
    TModulesForm* modulesPage = ModulesFormInstance();
    auto* modulesList = hands::Named<TvgListBox>(*modulesPage->vgScene, "ListBox");
    auto* advancedButton = hands::Named<TvgButton>(*modulesPage->vgScene, "AdvancedButton");
    ASSERT_TRUE(modulesList && advancedButton);
    std::set<int32_t> editorsSeen;
    for (int i = 0; i < modulesList->Count(); ++i) {
        ClickItem(*modulesPage->vgScene, modulesList, i);
        ASSERT_EQ(modulesList->ItemIndex(), i);
        const TModule* m = modulesPage->SelectedModule();
        ASSERT_NE(m, nullptr);
        const int tab = TModulesForm::AdvancedTabOf(m->Model);
        EXPECT_EQ(advancedButton->Visible(), tab != 0) << m->DisplayName();
        if (tab == 0)
            continue;
        Click(*modulesPage->vgScene, advancedButton);
        EXPECT_TRUE(advancedButton->IsPressed()) << m->DisplayName();
        EXPECT_NE(hands::Named<TvgTabControl>(*modulesPage->vgScene, "TabControl")->ItemIndex(), 0) << m->DisplayName();
        if (tab == 6) {
            // The meter's network as the module holds it, never an empty box.
            int shown = 0;
            for (const char* name : {"MsNetwork1PhComboBox", "MsNetwork3PhComboBox", "MsNetwork1Ph3PhComboBox"})
                if (auto* network = hands::Named<TvgStringComboBox>(*modulesPage->vgScene, name); network->Visible()) {
                    ++shown;
                    EXPECT_GE(network->ItemIndex(), 0) << m->DisplayName();
                }
            EXPECT_EQ(shown, 1) << m->DisplayName();
        }
        if (editorsSeen.insert(m->ModelType()).second)
            Picture("modules-editor-" + std::to_string(m->ModelType()),
                    "the modules page, advanced editor of " + m->DisplayName());
    }
    EXPECT_FALSE(editorsSeen.empty());
    ASSERT_TRUE(gui::ClickObject(*ModulesFormInstance()->vgScene, "BackButton"));
    ASSERT_TRUE(Reached(sets));
    EXPECT_EQ(setsList->ItemIndex(), 0);

    // The second set's inputs module: its editor, input 2's active state turned, Save writes it
    // to the field through the running loop; back to the first set.
    {
        ClickItem(*sets->vgScene, setsList, 1);
        TModuleSet* second = TagSet(setsList->GetItem(1));
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second->FindByType(22), nullptr);
        ASSERT_TRUE(hands::Click(*sets->vgScene, "ModulesButton"));
        ASSERT_TRUE(Reached(modulesPage));
        int row = -1;
        for (int i = 0; i < modulesList->Count(); ++i)
            if (TagModule(modulesList->GetItem(i)) == second->FindByType(22))
                row = i;
        ASSERT_GE(row, 0);
        ClickItem(*modulesPage->vgScene, modulesList, row);
        Click(*modulesPage->vgScene, advancedButton);
        ASSERT_TRUE(gui::ClickObject(*modulesPage->vgScene, "GiInput2TabItem"));
        const bool wasOn =
            hands::Named<TvgRadioButton>(*modulesPage->vgScene, "Gi2ActiveStateOnRadioButton")->IsChecked();
        ASSERT_TRUE(gui::ClickObject(*modulesPage->vgScene,
                                     wasOn ? "Gi2ActiveStateOffRadioButton" : "Gi2ActiveStateOnRadioButton"));
        ASSERT_TRUE(hands::Named<TvgPathButton>(*modulesPage->vgScene, "SaveButton")->Enabled());
        bench.Simulator().ClearLog();
        ASSERT_TRUE(gui::ClickObject(*modulesPage->vgScene, "SaveButton"));
        ASSERT_TRUE(gui::WaitFor(
            [&] {
                return BusyDepth() == 0 && !hands::Named<TvgPathButton>(*modulesPage->vgScene, "SaveButton")->Enabled();
            },
            30000));
        size_t writes = 0;
        for (const auto& r : bench.Simulator().Log())
            writes += r.slave == second->Address && r.function == 16;
        EXPECT_GT(writes, 0u) << "the save reached the field";
        EXPECT_EQ(hands::Named<TvgRadioButton>(*modulesPage->vgScene, "Gi2ActiveStateOnRadioButton")->IsChecked(),
                  !wasOn);
        Picture("modules-editor-22-saved", "the modules page, the inputs editor of " + second->Name + " saved");
        ASSERT_TRUE(gui::ClickObject(*modulesPage->vgScene, "BackButton"));
        ASSERT_TRUE(Reached(sets));
        ClickItem(*sets->vgScene, setsList, 0);
        EXPECT_EQ(setsList->ItemIndex(), 0);
        EXPECT_TRUE(ModuleSets.LoopRunning());
    }

    // The live view: the page's loop takes over; only the selected set is polled fast, on every
    // leaf it shows.
    ASSERT_TRUE(hands::Click(*sets->vgScene, "ViewButton"));
    ASSERT_TRUE(Reached(ViewForm));
    EXPECT_TRUE(ModuleSets.LoopRunning());
    auto* viewList = hands::Named<TvgListBox>(*ViewForm->vgScene, "ListBox");
    ASSERT_NE(viewList, nullptr);
    ASSERT_GT(viewList->Count(), 0);
    std::set<std::string> leavesSeen;
    for (int row = 0; row < viewList->Count() && row < 8; ++row) {
        ClickItem(*ViewForm->vgScene, viewList, row);
        ASSERT_EQ(viewList->ItemIndex(), row);
        TModuleSet* set = TagSet(viewList->ItemByIndex(row));
        ASSERT_NE(set, nullptr);
        SCOPED_TRACE(set->Name);
        for (const Leaf& leaf : kLeaves) {
            auto* top = gui::Find<TvgTabItem>(*ViewForm->vgScene, leaf.top);
            auto* item = gui::Find<TvgTabItem>(*ViewForm->vgScene, leaf.leaf);
            if (!top || !item || !top->Visible() || !item->Visible())
                continue;
            ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, leaf.top));
            ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, leaf.leaf));
            ASSERT_TRUE(gui::WaitFor(
                [&] { return ViewForm->ActiveLeafTab() && ViewForm->ActiveLeafTab()->Name() == leaf.leaf; }));
            EXPECT_NE(MaskOf(set), 0u) << leaf.leaf;
            EXPECT_TRUE(MasksAre(0, set)) << leaf.leaf;
            if (leavesSeen.insert(leaf.leaf).second) {
                ReadAgainAndRefresh(bench, *set, [] { ViewForm->UpdateTimerTimer(nullptr); });
                // The first set's meter, scaled by its factors (held still: each ramp at its start).
                const std::map<std::string, std::map<std::string, std::string>> shown = {
                    {"MeasureEnergyTabItem", {{"EapLabel", "100000"}, {"Ea1pLabel", "33000"}, {"ErpLabel", "35000"}}},
                    {"MeasurePowerTabItem", {{"PInstLabel", "3.00"}, {"P1InstLabel", "1.00"}, {"PfLabel", "0.92"}}},
                    {"MeasureVifTabItem",
                     {{"V1InstLabel", "230.0"}, {"I1InstLabel", "8.000"}, {"FInstLabel", "50.00"}}},
                };
                std::vector<TvgVisualObject*> cells;
                if (row == 0 && shown.count(leaf.leaf))
                    for (const auto& [label, text] : shown.at(leaf.leaf)) {
                        auto* l = gui::Find<TvgLabel>(*ViewForm->vgScene, label);
                        ASSERT_NE(l, nullptr) << label;
                        EXPECT_EQ(l->Text(), text) << label;
                        cells.push_back(l);
                    }
                const std::string name = "view-" + std::string(leaf.leaf);
                const gui::TPicture shot = Picture(name, "live view, " + set->Name + ", leaf " + leaf.leaf);
                // What the labels hold is what is drawn.
                if (!cells.empty())
                    ExpectCellsAsReferenced(shot, name, *ViewForm->vgScene, cells);
            }
        }
    }
    // The sets beyond the first eight (large.json repeats its eight kinds): each row clicked, found
    // by scrolling, polls its own set only, on the leaf it opens with.
    for (int row = 8; row < viewList->Count(); ++row) {
        ClickItem(*ViewForm->vgScene, viewList, row);
        ASSERT_EQ(viewList->ItemIndex(), row);
        TModuleSet* set = TagSet(viewList->ItemByIndex(row));
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(gui::WaitFor([&] { return MaskOf(set) != 0 && MasksAre(0, set); }, 5000)) << set->Name;
    }
    EXPECT_EQ(viewList->Count(), 32);
    Picture("view-last-set", "live view, the last set selected, the list scrolled");
    // Every leaf of the live view but the breaker position's: large.json holds no position module
    // (types 24 and 25); that leaf is the live view's own tests'.
    std::set<std::string> everyLeaf;
    for (const Leaf& leaf : kLeaves)
        if (std::string(leaf.leaf) != "StatePositionTabItem")
            everyLeaf.insert(leaf.leaf);
    EXPECT_EQ(leavesSeen, everyLeaf);

    // The field goes silent for a while: the selected set's row turns to the failed icon without a
    // message, and back once the field answers again.
    auto commIcon = [viewList] {
        auto* item = viewList->ItemByIndex(viewList->ItemIndex());
        auto* c = item ? dynamic_cast<TvgControl*>(item->FindBinding("commstatus")) : nullptr;
        return c && c->Visible() ? c->Resource() : std::string("<hidden>");
    };
    EXPECT_TRUE(gui::WaitFor([&] { return commIcon() == "IconCommunicationOk"; }, 15000)) << commIcon();
    bench.Silence();
    EXPECT_TRUE(gui::WaitFor([&] { return commIcon() == "IconCommunicationKo"; }, 60000)) << commIcon();
    // Which other rows failed meanwhile depends on the polling's timing.
    Picture("view-silent", "live view, the field silent", false);
    bench.Simulator().ClearFaults();
    EXPECT_TRUE(gui::WaitFor([&] { return commIcon() == "IconCommunicationOk"; }, 60000)) << commIcon();
    EXPECT_TRUE(ModuleSets.LoopRunning());

    // The grid view: none selected and every mask 0; each tile's callout polls its set only; the
    // close button clears it; the list view again.
    Click(*ViewForm->vgScene, hands::Named<TvgPathButton>(*ViewForm->vgScene, "GridViewButton"));
    ASSERT_TRUE(Reached(ViewGridForm));
    EXPECT_TRUE(ModuleSets.LoopRunning());
    auto* gridBox = hands::Named<TvgListBox>(*ViewGridForm->vgScene, "GridBox");
    auto* gridCallout = hands::Named<TvgCalloutPanel>(*ViewGridForm->vgScene, "DetailsCalloutPanel");
    ASSERT_TRUE(gridBox && gridCallout);
    EXPECT_EQ(gridBox->ItemIndex(), -1);
    EXPECT_TRUE(MasksAre(0));
    const int tiles = gridBox->Count();
    EXPECT_GT(tiles, 0);
    // The field answers again: every set, polled or not, is heard from again (a module silent before
    // is asked every few seconds), and the page shows it at its next refresh.
    EXPECT_TRUE(gui::WaitFor(
        [] {
            for (const auto& set : ModuleSets.Sets)
                if (set->CommStatus() != 1)
                    return false;
            return true;
        },
        30000))
        << "a set still not heard from";
    gui::RunFor(1500);  // the page's next refresh shows it
    Picture("grid-view", "grid view, no tile selected");
    for (int i = 0; i < tiles; ++i) {
        ClickItem(*ViewGridForm->vgScene, gridBox, i, gridCallout);
        ASSERT_EQ(gridBox->ItemIndex(), i);
        TModuleSet* set = TagSet(gridBox->ItemByIndex(i));
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(gridCallout->Visible()) << set->Name;
        EXPECT_EQ(MaskOf(set), 7u) << set->Name;
        EXPECT_TRUE(MasksAre(0, set)) << set->Name;
        if (i >= 16) {
            // From the fifth row on, the side follows the tile's place in the visible grid.
            const float top =
                gridBox->ItemByIndex(i)->LocalToAbsolute(vgPoint(0, 0)).Y - gridBox->LocalToAbsolute(vgPoint(0, 0)).Y;
            const float middle = top + gridBox->ItemByIndex(i)->Height() / 2;
            EXPECT_EQ(gridCallout->CalloutPosition(), middle < gridBox->Height() / 2 ? vgCalloutTop : vgCalloutBottom)
                << set->Name << " at " << top;
        }
        if (i == 5) {
            // The sixth tile: its callout below it, its pointer in the middle.
            const TvgPoint at = gridBox->ItemByIndex(i)->LocalToAbsolute(vgPoint(0, 0));
            const TvgPoint placed = gridCallout->LocalToAbsolute(vgPoint(0, 0));
            EXPECT_FLOAT_EQ(placed.X, at.X - 82.5f);
            EXPECT_FLOAT_EQ(placed.Y, at.Y + 113);
        }
        if (i == 0 || i == 5 || i == tiles - 1) {
            ReadAgainAndRefresh(bench, *set, [] { ViewGridForm->UpdateTimer->OnTimer()(ViewGridForm->UpdateTimer); });
            Picture("grid-callout-" + std::to_string(i),
                    "grid view, tile " + std::to_string(i) + " (" + set->Name + ")");
        }
    }
    {
        // The callout's own close button, clicked.
        auto* callout = gridCallout;
        TvgObject* close = callout->FindBinding("closebutton");
        if (!close)
            close = callout->FindResource("closebutton");
        Click(*ViewGridForm->vgScene, dynamic_cast<TvgVisualObject*>(close));
    }
    EXPECT_FALSE(gridCallout->Visible());
    EXPECT_TRUE(MasksAre(0));
    Click(*ViewGridForm->vgScene, hands::Named<TvgPathButton>(*ViewGridForm->vgScene, "ListViewButton"));
    ASSERT_TRUE(Reached(ViewForm));
    EXPECT_EQ(gridBox->Count(), 0) << "the tiles are cleared when the page hides";

    // Home: the live loop stops with the page.
    ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.LoopRunning(); }, 15000));

    // The links page with the field's three links, and the link editor's save.
    Menu("SystemCfgButton", "LinksConfigButton");
    ASSERT_TRUE(Reached(LinksForm));
    ASSERT_TRUE(gui::WaitFor([] { return TLinksDriver(LinksForm).ListBox->Count() == 3 && BusyDepth() == 0; }, 30000))
        << TLinksDriver(LinksForm).ListBox->Count();
    Picture("links", "links page, the field's three links");
    Click(*LinksForm->vgScene, TLinksDriver(LinksForm).AddButton);
    ASSERT_TRUE(Reached(LinkConfigForm));
    Picture("link-editor", "link editor, a new link");
    // A new link saved: the first module with an action, and the first other module that can
    // trigger it (not yet a trigger, an entity of its own).
    TLinkConfigDriver editor(LinkConfigForm);
    auto chooseFrom = [](TvgStringComboBox* modules, TvgStringComboBox* entities, int i) {
        TvgCustomScene& scene = *LinkConfigForm->vgScene;
        // A set's header or a module the page refuses: the box goes back.
        if (!hands::Pick(scene, modules->Name(), i) || entities->Items().Count() == 0)
            return false;
        return bool(hands::Pick(scene, entities->Name(), 0));
    };
    int action = 0;
    while (action < editor.ActionModuleComboBox->Items().Count() &&
           !chooseFrom(editor.ActionModuleComboBox, editor.ActionEntityComboBox, action))
        ++action;
    ASSERT_LT(action, editor.ActionModuleComboBox->Items().Count());
    const void* actionModule = editor.ActionModuleComboBox->Items().GetObject(action);
    for (int i = 0; i < editor.TriggerModuleComboBox->Items().Count() && !editor.SaveButton->Enabled(); ++i)
        if (editor.TriggerModuleComboBox->Items().GetObject(i) != actionModule)
            chooseFrom(editor.TriggerModuleComboBox, editor.TriggerEntityComboBox, i);
    ASSERT_TRUE(editor.SaveButton->Enabled());
    Picture("link-editor-filled", "link editor, a trigger and an action chosen");
    ASSERT_TRUE(gui::ClickObject(*LinkConfigForm->vgScene, "SaveButton"));
    ASSERT_TRUE(gui::WaitFor([] { return BusyDepth() == 0; }, 60000));
    EXPECT_EQ(ModuleSets.Links.size(), 4u);
    EXPECT_EQ(bench.Simulator().Links().size(), 4u);
    EXPECT_TRUE(ModuleSets.LoopRunning()) << "started again after the link job";
    ASSERT_TRUE(gui::ClickObject(*LinkConfigForm->vgScene, "BackButton"));
    ASSERT_TRUE(Reached(LinksForm));
    ASSERT_TRUE(gui::WaitFor([] { return TLinksDriver(LinksForm).ListBox->Count() == 4 && BusyDepth() == 0; }, 30000))
        << TLinksDriver(LinksForm).ListBox->Count();
    ASSERT_TRUE(gui::ClickObject(*LinksForm->vgScene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.LoopRunning(); }, 15000));

    // The alarms read from the Interface.
    Menu(nullptr, "AlarmsButton");
    ASSERT_TRUE(Reached(AlarmsForm));
    Picture("alarms", "alarms page, the Interface's log");
    ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));

    // The settings page.
    Menu(nullptr, "SoftwareCfgButton");
    ASSERT_TRUE(Reached(SettingsForm));
    {
        // The port box names the simulator's line, a new temporary path each run: read, not pictured.
        TvgStringComboBox* box = SettingsControl<TvgStringComboBox>("ComPortComboBox");
        ASSERT_GE(box->ItemIndex(), 0);
        EXPECT_EQ(box->Items().Get(box->ItemIndex()), bench.SlavePath());
        TvgCustomScene& scene = *SettingsForm->Scene;
        const TvgRect port = box->AbsoluteRect();
        Picture("settings", "settings page", true,
                {{scene.Left() + int(port.Left), scene.Top() + int(port.Top), scene.Left() + int(std::ceil(port.Right)),
                  scene.Top() + int(std::ceil(port.Bottom))}});
    }
    // Another language saved: the pages made long ago take their texts in it, the menu and the
    // module-sets page among them; English again afterwards.
    {
        auto choose = [&](int item, const char* title, const char* modules) {
            ASSERT_TRUE(hands::Pick(*SettingsForm->Scene, "LanguageComboBox", item));
            ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "SwInfoSaveButton"));
            ASSERT_TRUE(gui::WaitFor([] { return !SettingsControl("SwInfoSaveButton")->Enabled(); }));
            EXPECT_EQ(MenuControl<TvgPathButton>("SoftwareCfgButton")->Text(), title);
            EXPECT_EQ(hands::Named<TvgButton>(*sets->vgScene, "ModulesButton")->Text(), modules);
        };
        ASSERT_EQ(SettingsControl<TvgStringComboBox>("LanguageComboBox")->Items().Count(), 2);
        choose(1, "Configurazione software", "Moduli");
        ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "HomeButton"));
        ASSERT_TRUE(Reached(MenuForm));
        Picture("menu-italian", "the menu after the language change");
        Menu(nullptr, "SoftwareCfgButton");
        ASSERT_TRUE(Reached(SettingsForm));
        choose(0, "Software configuration", "Modules");
    }
    ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));

    // Closing a project read from the field offers an export; Cancel keeps the program open.
    std::string question;
    gui::TPicture asked;
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        asked = WithPopup(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "CancelButton"));
    });
    MainForm->Close();
    ASSERT_TRUE(gui::WaitFor([&] { return !question.empty(); }, 10000));
    gui::Settle();
    EXPECT_EQ(question, "Do you want to export project to a file?");
    EXPECT_FALSE(TEventLoop::Instance().Quitting());
    EXPECT_TRUE(MainForm->Visible());
    if (asked.Width > 0)
        Keep(asked, "close-question", "MenuForm | closing, the export question");

    // Export to a file: the whole project is written; an import cancelled in its dialog changes
    // nothing; a broken file is refused with its reason and the project kept, links too; the
    // exported file imported gives the same sets back.
    const std::string exported = dir + "/walk-project";
    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = exported;
        return true;
    };
    Menu("SystemCfgButton", "FileExportButton");
    EXPECT_TRUE(gui::WaitFor([&] { return std::filesystem::exists(exported + ".xml"); }));
    EXPECT_EQ(ProjectData.ProjectFile, exported + ".xml");
    std::vector<std::string> names;
    for (const auto& s : ModuleSets.Sets)
        names.push_back(s->Name);
    const size_t links = ModuleSets.Links.size();
    EXPECT_EQ(links, 4u);
    FileDialogHook = [](TFileDialogRequest&) { return false; };
    Menu("SystemCfgButton", "FileImportButton");
    gui::Settle();
    EXPECT_EQ(ModuleSets.Sets.size(), 32u);

    testfiles::WriteFile(dir + "/broken.xml", testfiles::ReadFile(exported + ".xml").substr(0, 400));
    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = dir + "/broken.xml";
        return true;
    };
    std::string refusal;
    OnDialog([&](TvgMessagePopup* popup) {
        refusal = MessageOf(popup);
        // Not compared: the message names the file's absolute path, which differs between machines.
        Keep(WithPopup(popup), "import-broken", "MenuForm | a broken project file imported: refused", false);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("SystemCfgButton", "FileImportButton");
    EXPECT_TRUE(gui::WaitFor([&] { return !refusal.empty(); }, 10000));
    gui::Settle();
    EXPECT_EQ(refusal.rfind("An error occurred importing XML file.\n", 0), 0u) << refusal;
    EXPECT_GT(refusal.size(), std::string("An error occurred importing XML file.\n").size()) << "the reason is told";
    EXPECT_EQ(ModuleSets.Sets.size(), 32u);
    EXPECT_EQ(ModuleSets.Links.size(), links);
    EXPECT_EQ(ProjectData.ProjectFile, exported + ".xml");

    FileDialogHook = [&](TFileDialogRequest& r) {
        r.Path = exported + ".xml";
        return true;
    };
    Menu("SystemCfgButton", "FileImportButton");
    gui::Settle();
    std::vector<std::string> imported;
    for (const auto& s : ModuleSets.Sets)
        imported.push_back(s->Name);
    EXPECT_EQ(imported, names);
    // A project file carries no links: they are the field's, read again by the links page.
    EXPECT_TRUE(ModuleSets.Links.empty());
    EXPECT_FALSE(ModuleSets.LinksRead);
    EXPECT_TRUE(ModuleSets.LoadedFromFile);
    EXPECT_EQ(ProjectData.ProjectFile, exported + ".xml");
    FileDialogHook = nullptr;
    MainForm->ShowMenu();

    // Online editing of the imported project exports it to the field once the user agrees; the port
    // vanishes at the export's first module write. The failure is told in a message, the project stays whole,
    // and the window turns in every wait (asserted below with the walk's other waits).
    {
        fieldsim::FaultRule vanish;
        vanish.kind = fieldsim::FaultKind::Disappear;
        vanish.function = 16;
        vanish.times = 0;
        bench.AddFault(vanish);
        std::vector<std::string> messages;
        bool asked = false;
        std::function<void(TvgMessagePopup*)> answer = [&](TvgMessagePopup* popup) {
            const std::string message = MessageOf(popup);
            OnDialog(answer);
            // A project from a file goes to the field once the user says so.
            if (message.find("will be written to the field") != std::string::npos) {
                asked = true;
                EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
                return;
            }
            messages.push_back(message);
            if (messages.size() == 1)
                Keep(WithPopup(popup), "export-port-gone", "ModuleListForm | the port gone during the export", false);
            gui::PressKey(*PopupWindow(popup), vk::Return);
        };
        OnDialog(answer);
        Menu("SystemCfgButton", "EditOnlineButton");
        ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() || (On(list) && BusyDepth() == 0); }, 120000));
        if (messages.empty()) {
            // The read differs from the project: the table and its advice wait for the user's Continue.
            std::printf("edit online stopped at the table: %s\n",
                        gui::Find<TvgLabel>(*list->vgScene, "UsbImportResultLabel2")->Text().c_str());
            auto* proceed = gui::Find<TvgVisualObject>(*list->vgScene, "UsbImportContinueButton");
            ASSERT_TRUE(proceed->Visible() && proceed->Enabled());
            ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportContinueButton"));
        }
        EXPECT_TRUE(
            gui::WaitFor([&] { return !messages.empty() && BusyDepth() == 0 && !MainForm->MessagePopup(); }, 120000));
        for (const std::string& m : messages) {
            std::printf("export, port gone: %s\n", m.c_str());
            EXPECT_EQ(m.rfind("Unable to write the configuration to the modules.", 0), 0u) << m;
            EXPECT_EQ(m.find("marked in the table"), std::string::npos) << "the table marks none of them";
        }
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(asked);
        std::vector<std::string> kept;
        for (const auto& st : ModuleSets.Sets)
            kept.push_back(st->Name);
        EXPECT_EQ(kept, names);
        EXPECT_FALSE(ModuleSets.LoopRunning());
        OnDialog([](TvgMessagePopup* popup) {
            ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
        MainForm->ShowMenu();
        ASSERT_TRUE(Reached(MenuForm));
    }

    // The window turned in every wait of the walk so far (closing quits the loop, after which a
    // wait turns it no more).
    ExpectEveryWaitProbed(waitsAtStart);
    std::printf("busy waits during the walk before closing: %d, each with its probe run inside it\n",
                BusyWaitsBegun() - waitsAtStart);

    // Closing once exported asks nothing; the program ends with nothing left running.
    question.clear();
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton"));
    });
    MainForm->Close();
    gui::WaitFor([] { return TEventLoop::Instance().Quitting(); }, 5000);
    EXPECT_TRUE(TEventLoop::Instance().Quitting());
    EXPECT_EQ(question, "");
    EXPECT_FALSE(ModuleSets.LoopRunning());
    EXPECT_EQ(BusyDepth(), 0);
    TEventLoop::Instance().ResetQuit();

    std::string table;
    for (const std::string& p : pictures)
        table += "| " + p + " |\n";
    RecordProperty("pictures", table);
    std::printf("page | state | picture\n%s", table.c_str());
}

// The side road of a field whose rotary switches all stand at 0 (large.json as it is): the read
// shows the addressing table, Basic shows the switches as errors on the structure already read,
// Advanced reads the field again, and Continue gives the addresses in software and opens the module
// sets of all 32 groups; closing then offers the export, answered No.
// Every page in Italian, with the program's own translation files, as an Italian user meets it:
// each text a page looks up has a text of its own in the files and is one the list of looked-up
// texts (tests/fixtures/ui-texts.txt) holds, whose Italian the translation coverage test checks.
// The pages are pictured for a person to judge (e2e-it-*.png, not compared: a change of wording
// would otherwise renew pictures in every language). The line is paced as the real one.
TEST_F(Walk, EveryPageInItalian)
{
    FakeClock still;
    fieldsim::Scenario scenario = LargeField();
    // On a line paced as the real one (38400 baud): a page that floods the line or waits too little
    // for an answer shows here.
    FieldBench bench(scenario, still, FieldBench::Paced{});
    for (const auto& f : std::filesystem::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/Language"))
        std::filesystem::copy_file(f.path(), dir + "/bin/Language/" + f.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    // Every lookup of the walk: (section, key) as the caller wrote them.
    std::set<std::pair<std::string, std::string>> looked;
    TextHandler.OnLookup = [&looked](std::string_view section, std::string_view key, std::string_view) {
        looked.emplace(section, key);
    };
    struct Unhook {
        ~Unhook() { TextHandler.OnLookup = nullptr; }
    } unhook;
    Start({"-nosplash"});
    WaitForMenu();
    Preferences.ComPort = bench.SlavePath();
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    auto shot = [&](const std::string& name, const std::string& state) { Picture("it-" + name, state, false); };
    sweepBlank = true;

    // Italiano chosen on the settings page, as a user does.
    Menu(nullptr, "SoftwareCfgButton");
    ASSERT_TRUE(Reached(SettingsForm));
    int italian = -1;
    const TvgWideStringList& languages = SettingsControl<TvgStringComboBox>("LanguageComboBox")->Items();
    for (int i = 0; i < languages.Count(); ++i)
        if (languages.Get(i) == "Italiano")
            italian = i;
    ASSERT_GE(italian, 0);
    ASSERT_TRUE(hands::Pick(*SettingsForm->Scene, "LanguageComboBox", italian));
    ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "SwInfoSaveButton"));
    ASSERT_TRUE(gui::WaitFor([] { return !SettingsControl("SwInfoSaveButton")->Enabled(); }));
    ASSERT_EQ(TextHandler.LanguageCode, "it-IT");
    shot("settings", "settings page");
    ASSERT_TRUE(gui::ClickObject(*SettingsForm->Scene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));
    shot("menu", "the menu");
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
    gui::WaitFor(gui::AnimationsAtRest, 3000);
    shot("menu-system", "the menu, system configuration");

    // Read from USB, its help, and the universal modules' dialogs over the table.
    Menu("SystemCfgButton", "UsbImportButton");
    auto* list = dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList));
    ASSERT_TRUE(Reached(list));
    shot("read-from-usb", "read from USB");
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportHelpPanel"));
    gui::WaitFor(gui::AnimationsAtRest, 3000);
    shot("read-from-usb-help", "read from USB, the addressing help");
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportHelpPanel"));
    auto dialog = [&](TvgForm* form, TvgCustomScene* scene, TvgObject* background, const std::string& name,
                      const std::function<void()>& run) {
        bool shown = false;
        gui::When([form, scene] { return form->Modal() && form->Window() && scene->PassCount() > 0; },
                  [&] {
                      shown = true;
                      gui::WaitFor(gui::AnimationsAtRest, 3000);
                      gui::WaitFor([scene] { return scene->UpdateRects().empty(); }, 3000);
                      Keep(gui::Composed(*scene->Window()->TopLevel()), "it-" + name, form->Name() + " | the dialog",
                           false);
                      ExpectBlankReachesNothing(*scene, "it-" + name);
                      ClickClose(*scene, background);
                  });
        run();
        EXPECT_TRUE(shown) << name;
    };
    auto* state = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    ASSERT_NE(state, nullptr);
    dialog(state, state->vgScene, gui::Find<TvgBackground>(*state->vgScene, "Background"), "universal-state",
           [&] { state->Execute(1); });
    auto* command = dynamic_cast<TUnivCommandModuleConfigForm*>(ScreenForm(TScreenSlot::UnivCommandModuleConfig));
    ASSERT_NE(command, nullptr);
    dialog(command, command->vgScene, gui::Find<TvgBackground>(*command->vgScene, "Background"), "universal-command",
           [&] { command->Execute(1); });
    auto* contactor = dynamic_cast<TUnivContactorModuleConfigForm*>(ScreenForm(TScreenSlot::UnivContactorModuleConfig));
    ASSERT_NE(contactor, nullptr);
    dialog(contactor, contactor->vgScene, gui::Find<TvgBackground>(*contactor->vgScene, "Background"),
           "universal-contactor", [&] { contactor->Execute(2); });
    auto* about = dynamic_cast<TUnivModuleAboutForm*>(ScreenForm(TScreenSlot::UnivModuleAbout));
    ASSERT_NE(about, nullptr);
    dialog(about, about->vgScene, gui::Find<TvgBackground>(*about->vgScene, "Background"), "universal-about",
           [&] { about->ShowMode(TUnivKind::State, 1); });
    ASSERT_TRUE(Reached(list));

    // The module sets in both views, a message box, the modules page and every advanced editor.
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportContinueButton"));
    TModuleSetsForm* sets = ModuleSetsFormInstance();
    ASSERT_TRUE(Reached(sets));
    auto* setsList = hands::Named<TvgListBox>(*sets->vgScene, "ListBox");
    ASSERT_NE(setsList, nullptr);
    ClickItem(*sets->vgScene, setsList, 0);
    shot("module-sets-list", "module sets, list view");
    ASSERT_TRUE(hands::Click(*sets->vgScene, "GridViewButton"));
    shot("module-sets-grid", "module sets, grid view");
    ASSERT_TRUE(hands::Click(*sets->vgScene, "ListViewButton"));
    ASSERT_TRUE(hands::Click(*sets->vgScene, "ModulesButton"));
    TModulesForm* modulesPage = ModulesFormInstance();
    ASSERT_TRUE(Reached(modulesPage));
    auto* modulesList = hands::Named<TvgListBox>(*modulesPage->vgScene, "ListBox");
    auto* advancedButton = hands::Named<TvgButton>(*modulesPage->vgScene, "AdvancedButton");
    ASSERT_TRUE(modulesList && advancedButton);
    shot("modules", "the modules page");
    std::set<int32_t> editorsSeen;
    for (int s = 0; s < 8 && s < int(ModuleSets.Sets.size()); ++s) {
        if (s > 0) {
            ASSERT_TRUE(gui::ClickObject(*modulesPage->vgScene, "BackButton"));
            ASSERT_TRUE(Reached(sets));
            ClickItem(*sets->vgScene, setsList, s);
            ASSERT_TRUE(hands::Click(*sets->vgScene, "ModulesButton"));
            ASSERT_TRUE(Reached(modulesPage));
        }
        for (int i = 0; i < modulesList->Count(); ++i) {
            ClickItem(*modulesPage->vgScene, modulesList, i);
            const TModule* m = modulesPage->SelectedModule();
            ASSERT_NE(m, nullptr);
            if (TModulesForm::AdvancedTabOf(m->Model) == 0 || !editorsSeen.insert(m->ModelType()).second)
                continue;
            Click(*modulesPage->vgScene, advancedButton);
            shot("modules-editor-" + std::to_string(m->ModelType()),
                 "the modules page, advanced editor of " + m->DisplayName());
        }
    }
    ASSERT_TRUE(gui::ClickObject(*modulesPage->vgScene, "BackButton"));
    ASSERT_TRUE(Reached(sets));
    ClickItem(*sets->vgScene, setsList, 0);

    // The live view on every leaf, the grid view with a callout.
    ASSERT_TRUE(hands::Click(*sets->vgScene, "ViewButton"));
    ASSERT_TRUE(Reached(ViewForm));
    auto* viewList = hands::Named<TvgListBox>(*ViewForm->vgScene, "ListBox");
    ASSERT_NE(viewList, nullptr);
    std::set<std::string> leavesSeen;
    for (int row = 0; row < viewList->Count() && row < 8; ++row) {
        ClickItem(*ViewForm->vgScene, viewList, row);
        TModuleSet* set = TagSet(viewList->ItemByIndex(row));
        ASSERT_NE(set, nullptr);
        for (const Leaf& leaf : kLeaves) {
            auto* top = gui::Find<TvgTabItem>(*ViewForm->vgScene, leaf.top);
            auto* item = gui::Find<TvgTabItem>(*ViewForm->vgScene, leaf.leaf);
            if (!top || !item || !top->Visible() || !item->Visible() || leavesSeen.count(leaf.leaf))
                continue;
            ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, leaf.top));
            ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, leaf.leaf));
            ASSERT_TRUE(gui::WaitFor(
                [&] { return ViewForm->ActiveLeafTab() && ViewForm->ActiveLeafTab()->Name() == leaf.leaf; }));
            leavesSeen.insert(leaf.leaf);
            ReadAgainAndRefresh(bench, *set, [] { ViewForm->UpdateTimerTimer(nullptr); });
            shot("view-" + std::string(leaf.leaf), "live view, " + set->Name + ", leaf " + leaf.leaf);
        }
    }
    Click(*ViewForm->vgScene, hands::Named<TvgPathButton>(*ViewForm->vgScene, "GridViewButton"));
    ASSERT_TRUE(Reached(ViewGridForm));
    auto* gridBox = hands::Named<TvgListBox>(*ViewGridForm->vgScene, "GridBox");
    ASSERT_NE(gridBox, nullptr);
    ClickItem(*ViewGridForm->vgScene, gridBox, 0,
              hands::Named<TvgCalloutPanel>(*ViewGridForm->vgScene, "DetailsCalloutPanel"));
    ReadAgainAndRefresh(bench, *TagSet(gridBox->ItemByIndex(0)),
                        [] { ViewGridForm->UpdateTimer->OnTimer()(ViewGridForm->UpdateTimer); });
    shot("grid-view", "grid view, the first tile's callout");
    ASSERT_TRUE(gui::ClickObject(*ViewGridForm->vgScene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.LoopRunning(); }, 15000));

    // The links, the link editor with a link chosen, the alarms.
    Menu("SystemCfgButton", "LinksConfigButton");
    ASSERT_TRUE(Reached(LinksForm));
    ASSERT_TRUE(gui::WaitFor([] { return TLinksDriver(LinksForm).ListBox->Count() == 3 && BusyDepth() == 0; }, 30000));
    shot("links", "links page");
    Click(*LinksForm->vgScene, TLinksDriver(LinksForm).AddButton);
    ASSERT_TRUE(Reached(LinkConfigForm));
    shot("link-editor", "link editor, a new link");
    TLinkConfigDriver editor(LinkConfigForm);
    // Picked from the lists on screen; a set's header or a refused module puts the box back.
    TvgCustomScene& editorScene = *LinkConfigForm->vgScene;
    for (int i = 0; i < editor.TriggerModuleComboBox->Items().Count(); ++i)
        if (hands::Pick(editorScene, "TriggerModuleComboBox", i) && editor.TriggerEntityComboBox->Items().Count() > 0) {
            EXPECT_TRUE(hands::Pick(editorScene, "TriggerEntityComboBox", 0));
            break;
        }
    for (int i = editor.ActionModuleComboBox->Items().Count() - 1; i >= 0; --i)
        if (hands::Pick(editorScene, "ActionModuleComboBox", i) && editor.ActionEntityComboBox->Items().Count() > 0) {
            EXPECT_TRUE(hands::Pick(editorScene, "ActionEntityComboBox", 0));
            break;
        }
    shot("link-editor-filled", "link editor, a trigger and an action chosen");
    std::string question;
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        Keep(WithPopup(popup), "it-leave-question", "LinkConfigForm | leaving with unsaved changes", false);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
    });
    ASSERT_TRUE(gui::ClickObject(*LinkConfigForm->vgScene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));
    EXPECT_EQ(question, "Ci sono modifiche non salvate.\n\nUscire comunque da questa pagina?");
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu(nullptr, "AlarmsButton");
    ASSERT_TRUE(Reached(AlarmsForm));
    shot("alarms", "alarms page");
    ASSERT_TRUE(gui::ClickObject(*AlarmsForm->vgScene, "HomeButton"));
    ASSERT_TRUE(Reached(MenuForm));

    // Every lookup: a text of the chosen language exists, and the list of looked-up texts has it.
    std::set<std::pair<std::string, std::string>> listed;
    std::istringstream in(testfiles::ReadFile(std::string(JEK_SOURCE_DIR) + "/tests/fixtures/ui-texts.txt"));
    auto norm = [](std::string_view name) {
        std::string out = TUiTextHandler::NormalizeName(name);
        for (char& c : out)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.find('\t') != std::string::npos)
            listed.emplace(norm(line.substr(0, line.find('\t'))), norm(line.substr(line.find('\t') + 1)));
    EXPECT_GT(looked.size(), 300u);
    for (const auto& [section, key] : looked) {
        if (section == "Model names")
            continue;  // a name per model and brand; the catalogue's own test
        EXPECT_NE(TextHandler.GetText(section, key, "\x01"), "\x01") << "no text at all: " << section << " / " << key;
        EXPECT_TRUE(listed.count({norm(section), norm(key)}))
            << "not in tests/fixtures/ui-texts.txt: " << section << "\t" << key;
    }
    std::printf("texts looked up on the walk in Italian: %zu\n", looked.size());
    std::string table;
    for (const std::string& p : pictures)
        table += "| " + p + " |\n";
    std::printf("page | state | picture\n%s", table.c_str());
}

TEST_F(Walk, AdvancedAddressingOfTheFieldWithEverySwitchAtZero)
{
    FakeClock still;
    FieldBench bench(FieldBench::Load("large.json"), still);
    Start({"-nosplash"});
    WaitForMenu();
    Preferences.ComPort = bench.SlavePath();
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("SystemCfgButton", "UsbImportButton");
    auto* list = dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList));
    ASSERT_TRUE(Reached(list));
    EXPECT_FALSE(list->BasicAddressing());
    EXPECT_EQ(list->TabPrefix(), "UsbAddressing");
    EXPECT_EQ(list->FieldStructure().Count(), bench.Simulator().ModuleCount() + 1);
    Picture("advanced-addressing", "read from USB, every switch at 0: the addressing table");
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbAddressingBasicButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return list->TabPrefix() == "UsbImport" && BusyDepth() == 0; }));
    EXPECT_TRUE(list->BasicAddressing());
    EXPECT_TRUE(bench.Simulator().Log().empty()) << "Basic shows the structure already read";
    EXPECT_FALSE(gui::Find<TvgVisualObject>(*list->vgScene, "UsbImportContinueButton")->Enabled());
    Picture("advanced-basic-errors", "Basic on a field with every switch at 0: the switches as errors");
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbImportAdvancedButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return list->TabPrefix() == "UsbAddressing" && BusyDepth() == 0; }, 60000));
    EXPECT_FALSE(bench.Simulator().Log().empty()) << "Advanced reads the field again";
    ASSERT_TRUE(gui::Find<TvgVisualObject>(*list->vgScene, "UsbAddressingContinueButton")->Enabled());
    ASSERT_TRUE(gui::ClickObject(*list->vgScene, "UsbAddressingContinueButton"));
    TModuleSetsForm* sets = ModuleSetsFormInstance();
    ASSERT_TRUE(Reached(sets, 120000));
    EXPECT_TRUE(ModuleSets.SoftwareAddressing);
    EXPECT_EQ(ModuleSets.Sets.size(), 32u);
    EXPECT_TRUE(sets->Online());

    std::string question;
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton"));
    });
    MainForm->Close();
    EXPECT_TRUE(gui::WaitFor([] { return TEventLoop::Instance().Quitting(); }, 30000));
    EXPECT_EQ(question, "Do you want to export project to a file?");
    EXPECT_EQ(BusyDepth(), 0);
    TEventLoop::Instance().ResetQuit();
}

}  // namespace
