// The live view in the program's main window over the field simulator: opening from the menu, the
// sets and their rows, each leaf tab with its fast-poll mask, the commands, the return from another
// page, and pictures of what a person sees.
#include <gtest/gtest.h>

#include <filesystem>

#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "GuiDriver.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "ViewForm.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

namespace fs = std::filesystem;

namespace {

TModuleSet* AddSet(uint8_t address, const std::string& name, std::initializer_list<int32_t> types)
{
    auto set = std::make_unique<TModuleSet>();
    set->Address = address;
    set->Name = name;
    TModuleSet* added = ModuleSets.AddSet(std::move(set));
    for (int32_t type : types) {
        auto module = std::make_unique<TModule>();
        module->InitFromModel(ModuleModels.FindByType(type), false);
        added->AddModule(std::move(module));
    }
    return added;
}

class View : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure()) return;
        RegisterScreens();
    }
    int WatchdogSeconds() const override { return 300; }
    // The project is built once the program has read its model table.
    void Open(FieldBench& bench, const std::function<void()>& project)
    {
        Start({"-nosplash"});
        WaitForMenu();
        Preferences.ComPort = bench.SlavePath();
        project();
        ASSERT_TRUE(ShellPages.ShowView);
        ShellPages.ShowView();
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
    }
    TvgCustomScene& Scene() { return *ViewForm->vgScene; }
    std::string TextOf(const std::string& name)
    {
        TvgObject* o = gui::FindObject(Scene(), name);
        return o ? gui::TextOf(*o) : "<" + name + " missing>";
    }
    void Picture(const std::string& name)
    {
        gui::Settle();
        gui::SaveWindowPng(Scene(), gui::ArtefactDir() / ("view-" + name + ".png"));
    }
};

TEST_F(View, OpensListsTheSetsAndShowsLiveValues)
{
    FieldBench bench("small.json");
    Open(bench, [] {
        AddSet(6, "Feeder", {1010});
        AddSet(5, "Main board", {22, 32, 35});
    });
    ASSERT_EQ(ViewForm->ListBox->Count(), 2);
    EXPECT_EQ(gui::TextOf(*ViewForm->ListBox->ItemByIndex(0)), "Main board") << "sorted by address";
    EXPECT_TRUE(gui::WaitFor([&] { return TextOf("GenericState1ValueLabel") != "-"; }, 10000));
    Picture("state-generic");
}

}  // namespace
