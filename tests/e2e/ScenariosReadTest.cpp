// Every ready scenario of the field simulator as a new user meets it: the menu's "Read configuration
// from USB", the table it shows, and Continue into the module sets, with nothing refused on the way
// (no invalid firmware, no module the read or the pass after the import left unread).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Config.h"
#include "FieldBench.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleListForm.h"
#include "ModuleListShell.h"
#include "ModuleSets.h"
#include "PageCalls.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellControls.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"

namespace fs = std::filesystem;

namespace {

// Collects the bare file names, extension kept, of the .json files directly in the scenarios
// folder; subfolders are not searched.
std::vector<std::string> ScenarioNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(std::string(JEK_SOURCE_DIR) + "/tools/fieldsim/scenarios"))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting keeps the order of the scenarios the
    // same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

class ScenariosRead : public ModuleListShell {
protected:
    void SetUp() override
    {
        ModuleListShell::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before going on here.
        if (HasFatalFailure())
            return;
        PageCalls = {};
        // Continue ends in this recorder instead of the real page, so the test sees that the
        // switch was asked for and whether it was online.
        ShellPages.ShowModuleSets = [this](bool online) {
            moduleSetsShown = true;
            moduleSetsOnline = online;
        };
    }
    void TearDown() override
    {
        // The polling loop is stopped before the base fixture takes down what it runs on.
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ModuleListShell::TearDown();
        PageCalls = {};
    }
    int WatchdogSeconds() const override { return 600; }
    static TvgCustomScene& Scene() { return *Page()->vgScene; }

    bool moduleSetsShown = false;
    bool moduleSetsOnline = false;
};

TEST_F(ScenariosRead, EveryScenarioIsReadAndContinuedFromTheMenu)
{
    const std::vector<std::string> names = ScenarioNames();
    // Without a minimum count, an empty folder would let the loop below run zero times and pass.
    ASSERT_GE(names.size(), 6u);
    Start({"-nosplash"});
    WaitForMenu();
    std::vector<std::string> messages;
    // Return answers each popup so that it cannot hold the loop; the collected texts are judged
    // per scenario below.
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        messages.clear();
        moduleSetsShown = false;
        // The bench lives for one pass of the loop, so the port has to be set again for each
        // scenario.
        FieldBench bench(name);
        Preferences.ComPort = bench.SlavePath();
        if (MainForm->CurrentPage != MenuForm)
            MainForm->ShowMenu();
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
        // The sheet must have stopped moving before a button on it is clicked by position.
        ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem") && gui::AnimationsAtRest(); }));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "UsbImportButton"));
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == Page(); }, 60000));
        TModuleListForm* page = Page();
        // The table holds the Interface besides the modules: 5 modules give 6 entries.
        EXPECT_EQ(page->FieldStructure().Count(), bench.Simulator().ModuleCount() + 1);
        const std::string prefix = page->TabPrefix();
        // The prefix names the table in use, as in "UsbImport" + "ContinueButton".
        auto* cont = gui::Find<TvgVisualObject>(Scene(), prefix + "ContinueButton");
        ASSERT_NE(cont, nullptr) << prefix;
        ASSERT_TRUE(gui::SaveWindowPng(
            Scene(), gui::ArtefactDir() / ("scenario-read-" + fs::path(name).stem().string() + ".png")));
        EXPECT_TRUE(cont->Enabled()) << prefix << ": Continue is off";
        // A module without firmware records reads as "Firmware is invalid" and keeps Continue off.
        for (size_t i = 0; i < page->FieldStructure().Count(); ++i)
            EXPECT_GT(page->FieldStructure().Entries[i].FirmwareCount, 0u) << "entry " << i;
        // The failure is already recorded; going on to the next scenario keeps one bad scenario
        // from ending the whole test.
        if (!cont->Enabled())
            continue;
        ASSERT_TRUE(gui::ClickObject(Scene(), prefix + "ContinueButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000)) << (messages.empty() ? "" : messages.front());
        EXPECT_TRUE(moduleSetsOnline);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(messages.empty()) << messages.front();
        // Every module of the field with a group is in the project, in the set of its group.
        size_t grouped = 0;
        for (size_t i = 0; i < bench.Simulator().ModuleCount(); ++i) {
            const auto& m = bench.Simulator().Module(i);
            if (m.group == 0)
                continue;
            ++grouped;
            const TModuleSet* set = ModuleSets.FindSetByAddress(m.group);
            ASSERT_NE(set, nullptr) << "group " << int(m.group);
        }
        // The lookup above proves only that a set exists; the totals also catch a lost or surplus
        // module. Groups 1, 1 and 0 must give 2 imported modules.
        size_t imported = 0;
        for (const auto& set : ModuleSets.Sets)
            imported += set->Modules.size();
        EXPECT_EQ(imported, grouped);
    }
}

}  // namespace
