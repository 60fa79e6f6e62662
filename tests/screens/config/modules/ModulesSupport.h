#pragma once
// The modules page in the program's shell for its tests: a set built in the project, the page
// opened on it through the call the module-sets page uses, modules selected as a click would.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../../fixtures/TestFiles.h"
#include "../../../model/ProjectModels.h"
#include "EventLoop.h"
#include "Hands.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModulesForm.h"
#include "PageFrame.h"
#include "ProjectTags.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "Variable.h"
#include "Window.h"
#include "vg_animation.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

using hands::V;

class ModulesFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (ProductModels()) {
            // The start adds the bundle's models to those loaded before: a suite on the test
            // catalogue earlier in the process would leave its models (other object codes) first.
            ModuleModels.Clear();
            const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
            testfiles::WriteZip(dir + "/bin/jekcfgR.res",
                                {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                 {"modeltable.txt", testfiles::ReadFile(src + "modeltable.txt")},
                                 {"style.txt", testfiles::ReadFile(src + "style.txt")}});
        }
        RegisterPages();
        Start({"-nosplash"});
        WaitForMenu();
        page = ModulesFormInstance();
        ASSERT_NE(page, nullptr);
        // Found while closed: open, the list stands on a scene of its own.
        addList = Named<TvgPopup>("AddPopup");
        ASSERT_NE(addList, nullptr);
    }
    // The program's own model table instead of the test catalogue: the object codes of the field
    // simulator's scenarios are the product's.
    virtual bool ProductModels() const { return false; }
    // The pages the suite goes to: making every page of the program is most of a shell's start.
    // The modules page and the module-sets page it comes from and goes back to, unless a suite
    // never leaves the page.
    virtual void RegisterPages() { RegisterOnly({RegisterModuleSetsScreen, RegisterModulesScreen}); }
    static void RegisterOnly(std::initializer_list<void (*)()> registrations)
    {
        ResetScreenSlots();
        PageCalls = {};
        for (auto registration : registrations)
            registration();
        InstallScreenSlots();
    }
    void TearDown() override
    {
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ShellFixture::TearDown();
        ResetScreenSlots();
        OfflineEditing = false;
    }

    void Open(TModuleSet* set, bool online = false)
    {
        // The page is loaded when it is shown; shown already, it would keep what it had.
        if (MainForm->CurrentPage == page)
            MainForm->ShowMenu();
        PageCalls.ShowModules(set, online);
        gui::Settle();
        freshlyFilled = true;
    }
    // The page's control of that name on its scene.
    template <class T>
    T* Named(const std::string& name) const
    {
        return hands::Named<T>(*page->vgScene, name);
    }
    TvgListBox* List() const { return Named<TvgListBox>("ListBox"); }
    int IndexOf(const TModule* m) const
    {
        for (int i = 0; i < List()->Count(); ++i)
            if (TagModule(List()->GetItem(i)) == m)
                return i;
        return -1;
    }
    // What the module's row shows as its name.
    static std::string ShownName(const TModule* m) { return m->Model ? m->Model->DisplayName() : m->DisplayName(); }
    // Selects the module anew by clicking its row, so its editor is filled from what it holds now:
    // shown already, another module of the same kind of editor is clicked first (the advanced tab
    // stays as it is). The only module of a set is filled anew only by showing the page again, as a
    // person would: right after that nothing is left to do.
    void Select(const TModule* m)
    {
        if (page->SelectedModule() == m) {
            const bool advanced = TModulesForm::AdvancedTabOf(m->Model) > 0;
            const TModule* other = nullptr;
            for (int i = 0; i < List()->Count(); ++i) {
                const TModule* o = TagModule(List()->GetItem(i));
                if (o == m)
                    continue;
                if (!other || (TModulesForm::AdvancedTabOf(o->Model) > 0) == advanced)
                    other = o;
                if ((TModulesForm::AdvancedTabOf(o->Model) > 0) == advanced)
                    break;
            }
            if (other) {
                ASSERT_TRUE(hands::ClickRow(*page->vgScene, *List(), ShownName(other)));
            } else {
                ASSERT_TRUE(freshlyFilled)
                    << "the only module, changed since its fill: show the page again to fill it anew";
                freshlyFilled = false;
                return;
            }
        }
        ASSERT_TRUE(hands::ClickRow(*page->vgScene, *List(), ShownName(m)));
        ASSERT_EQ(page->SelectedModule(), m);
        freshlyFilled = false;
    }
    static void WaitForRest() { hands::WaitForRest(); }
    // A click on the page as a user makes it, once the tab fade has come to rest.
    void Click(const std::string& name)
    {
        freshlyFilled = false;
        WaitForRest();
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, name)) << name;
    }
    // An entry of a combo box chosen with the mouse (hands::PickWithMouse).
    testing::AssertionResult Pick(const std::string& name, int index)
    {
        freshlyFilled = false;
        return hands::PickWithMouse(*page->vgScene, name, index);
    }
    // The box emptied, then typed into as a user does and committed with Enter.
    void Type(const std::string& name, const std::string& text)
    {
        freshlyFilled = false;
        WaitForRest();
        auto* box = gui::Find<TvgCustomTextBox>(*page->vgScene, name);
        ASSERT_NE(box, nullptr) << name;
        box->SetText("");
        ASSERT_TRUE(gui::TypeInto(*page->vgScene, name, text)) << name;
        gui::PressKey(*MainForm->Window(), vkReturn);
    }
    int ModelIndex(int32_t type) const
    {
        return Named<TvgStringComboBox>("ModelComboBox")->Items().IndexOfObject(ModuleModels.FindByType(type));
    }
    // Add in its popup, the model picked, Save: the new module is selected and its editor filled.
    void AddThroughPopup(int32_t type)
    {
        // A hint timer still running from the save before would not be restarted.
        page->ShowHint("", false);
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, "AddButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return addList->IsOpen() && addList->PopupScene(); }));
        ASSERT_TRUE(gui::ClickObject(*addList->PopupScene(), "AddListBoxItem"));
        EXPECT_FALSE(addList->IsOpen()) << "the popup closes";
        EXPECT_FALSE(Named<TvgButton>("ModuleSetsButton")->Enabled());
        EXPECT_TRUE(Named<TvgStringComboBox>("ModelComboBox")->Enabled());
        EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
        ASSERT_TRUE(Pick("ModelComboBox", ModelIndex(type)));
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, "SaveButton"));
        gui::Settle();
        EXPECT_EQ(pageframe::Hint(*page), "Module saved");
        ASSERT_NE(page->SelectedModule(), nullptr);
        EXPECT_EQ(page->SelectedModule()->ModelType(), type);
        freshlyFilled = true;
    }
    // Save as the user presses it: the edits must have enabled it.
    void ClickSave()
    {
        ASSERT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled()) << "no edit enabled Save";
        Click("SaveButton");
        EXPECT_EQ(pageframe::Hint(*page), "Module saved");
        // A hint timer still running would not be restarted by the next save.
        page->ShowHint("", false);
    }

    TModulesForm* page = nullptr;
    // The list "+" opens.
    TvgPopup* addList = nullptr;
    // The editor was filled from the selected module (the page shown, a new module saved) and
    // nothing was clicked, typed or read by the loop since.
    bool freshlyFilled = false;
};
