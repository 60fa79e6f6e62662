#pragma once
// A page test's fixture: the program's pages registered, a project of the fixtures imported through
// the menu as a person does, the field simulator on the program's port with its Interface where the
// project says it is, the page opened from its menu entry, and the page's controls found by name.
// A new page's first test starts here (the alarms page's tests are the model).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FieldBench.h"
#include "Hands.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "ModuleSets.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellControls.h"
#include "ShellFixture.h"

class PageFixture : public ShellFixture {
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
    }

    // Starts the program and imports the project file of the fixtures ("project-small.xml") with the
    // menu's file import, then puts the simulator with the scenario on the program's port.
    void OpenProject(const std::string& projectFile, fieldsim::Scenario scenario)
    {
        Start({"-nosplash"});
        WaitForMenu();
        const std::string project = (Fixtures() / projectFile).string();
        FileDialogHook = [project](TFileDialogRequest& r) {
            r.Path = project;
            return true;
        };
        if (!MenuShowsSheet("SystemCfgTabItem"))
            ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "FileImportButton"));
        ASSERT_TRUE(ModuleSets.LoadedFromFile) << projectFile << " was not imported";
        UseField(std::move(scenario));
    }

    // The simulator with the scenario on the program's port (a new one in place of the one before),
    // its Interface at the project's address: the shared scenarios have theirs at 1, the fixtures'
    // projects elsewhere, and a page would ask nobody there and open a box nobody answers.
    void UseField(fieldsim::Scenario scenario)
    {
        if (ModuleSets.InterfaceAddress != 0)
            scenario.interface.address = scenario.interface.rotary = ModuleSets.InterfaceAddress;
        bench.reset();
        bench.emplace(std::move(scenario));
    }

    // Presses the menu entry of that name ("AlarmsButton", "LinksConfigButton"), on whichever sheet
    // it stands, and waits until the page it opens is shown.
    void OpenFromMenu(const std::string& entry)
    {
        if (MainForm->CurrentPage != MenuForm) {
            ASSERT_TRUE(gui::ClickObject(*MainForm->CurrentScene, "HomeButton")) << "no way back to the menu";
            ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
        }
        TvgVisualObject* button = MenuControl(entry);
        ASSERT_NE(button, nullptr);
        if (!gui::IsShown(*button)) {
            // The other sheet's: the system sheet from the main one, Back from the system one.
            const bool onMain = MenuShowsSheet("MainTabItem");
            ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, onMain ? "SystemCfgButton" : "BackButton"));
            ASSERT_TRUE(gui::WaitFor([&] { return gui::IsShown(*button); })) << entry << " is on neither sheet";
        }
        ASSERT_TRUE(button->Enabled()) << entry << " is disabled: the menu enables it for a project it has";
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, entry));
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage != MenuForm; })) << entry << " opened no page";
        page = MainForm->CurrentScene;
    }

    // The opened page's control of that name; a missing one fails the test that looked for it.
    template <class T = TvgVisualObject>
    T* Named(const std::string& name) const
    {
        if (!page) {
            ADD_FAILURE() << "no page opened to find " << name << " on";
            return nullptr;
        }
        return hands::Named<T>(*page, name);
    }

    std::optional<FieldBench> bench;
    TvgCustomScene* page = nullptr;
};
