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
#include "MainForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ModulesForm.h"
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

class ModulesFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure()) return;
        if (ProductModels()) {
            // The start adds the bundle's models to those loaded before: a suite on the test
            // catalogue earlier in the process would leave its models (other object codes) first.
            ModuleModels.Clear();
            const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
            testfiles::WriteZip(dir + "/bin/jekcfgR.res", {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                                           {"modeltable.txt", testfiles::ReadFile(src + "modeltable.txt")},
                                                           {"style.txt", testfiles::ReadFile(src + "style.txt")}});
        }
        RegisterPages();
        Start({"-nosplash"});
        WaitForMenu();
        page = ModulesFormInstance();
        ASSERT_NE(page, nullptr);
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
        for (auto registration : registrations) registration();
        InstallScreenSlots();
    }
    void TearDown() override
    {
        if (ModuleSets.LoopRunning()) ModuleSets.StopVariablesLoop();
        ShellFixture::TearDown();
        ResetScreenSlots();
        OfflineEditing = false;
    }

    void Open(TModuleSet* set, bool online = false)
    {
        // The page is loaded when it is shown; shown already, it would keep what it had.
        if (MainForm->CurrentPage == page) MainForm->ShowMenu();
        PageCalls.ShowModules(set, online);
        gui::Settle();
        freshlyFilled = true;
    }
    int IndexOf(const TModule* m) const
    {
        for (int i = 0; i < page->ListBox->Count(); ++i)
            if (TagModule(page->ListBox->GetItem(i)) == m) return i;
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
            for (int i = 0; i < page->ListBox->Count(); ++i) {
                const TModule* o = TagModule(page->ListBox->GetItem(i));
                if (o == m) continue;
                if (!other || (TModulesForm::AdvancedTabOf(o->Model) > 0) == advanced) other = o;
                if ((TModulesForm::AdvancedTabOf(o->Model) > 0) == advanced) break;
            }
            if (other) {
                ASSERT_TRUE(ClickRow(*page->vgScene, *page->ListBox, ShownName(other)));
            } else {
                ASSERT_TRUE(freshlyFilled) << "the only module, changed since its fill: show the page again to fill it anew";
                freshlyFilled = false;
                return;
            }
        }
        ASSERT_TRUE(ClickRow(*page->vgScene, *page->ListBox, ShownName(m)));
        ASSERT_EQ(page->SelectedModule(), m);
        freshlyFilled = false;
    }
    // The list's row brought into view with the wheel over the list, as a person does.
    static testing::AssertionResult BringIntoView(TvgCustomScene& scene, TvgVisualObject& list, TvgVisualObject& row)
    {
        int x = 0, y = 0;
        if (!gui::CentreOf(scene, list, x, y)) return testing::AssertionFailure() << "the list is not on screen";
        TWindowSystem& ws = *TEventLoop::Instance().Windows();
        ws.InjectMouseMove(*scene.Window(), x, y);
        for (int notches = 0; notches <= 64; ++notches) {
            const TvgRect r = row.AbsoluteRect(), view = list.AbsoluteRect();
            if (r.Top >= view.Top - 0.5f && r.Bottom <= view.Bottom + 0.5f) return testing::AssertionSuccess();
            ws.InjectWheel(*scene.Window(), r.Top < view.Top ? 1 : -1);
            gui::Settle();
            WaitForRest();
        }
        return testing::AssertionFailure() << "the row did not come into view";
    }
    // A row of a list chosen as a person does: by the name it shows, brought into view, clicked.
    static testing::AssertionResult ClickRow(TvgCustomScene& scene, TvgListBox& list, const std::string& name)
    {
        WaitForRest();
        TvgVisualObject* row = nullptr;
        for (int i = 0; i < list.Count(); ++i) {
            TvgVisualObject* item = list.GetItem(i);
            if (item->GetBinding("name").ToString() != name) continue;
            if (row) return testing::AssertionFailure() << "two rows show " << name;
            row = item;
        }
        if (!row) return testing::AssertionFailure() << "no row shows " << name;
        if (auto r = BringIntoView(scene, list, *row); !r) return r << " (" << name << ")";
        auto* text = dynamic_cast<TvgVisualObject*>(row->FindBinding("name"));
        int x = 0, y = 0;
        if (!gui::CentreOf(scene, text ? *text : *row, x, y)) return testing::AssertionFailure() << name << " not shown";
        gui::Click(*scene.Window(), x, y);
        gui::Settle();
        return testing::AssertionSuccess();
    }
    // Until the animations that end (fades, state changes) have ended; looping ones (the busy and
    // online indicators) never do.
    static void WaitForRest()
    {
        gui::WaitFor([] {
            if (!AniThread) return true;
            const auto& running = AniThread->Animations();
            return std::all_of(running.begin(), running.end(), [](const TvgAnimation* a) { return a->Loop(); });
        });
    }
    // A click on the page as a user makes it, once the tab fade has come to rest.
    void Click(const std::string& name)
    {
        freshlyFilled = false;
        WaitForRest();
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, name)) << name;
    }
    // An entry of a combo box chosen as a person does: a click opens the list, the wheel over it
    // brings a row below or above its view into view, a click on the row takes it.
    testing::AssertionResult Pick(const std::string& name, int index)
    {
        freshlyFilled = false;
        WaitForRest();
        auto* combo = gui::Find<TvgComboBox>(*page->vgScene, name);
        if (!combo || index < 0 || index >= combo->ListBox()->Count())
            return testing::AssertionFailure() << name << ": no such box or entry " << index;
        if (!gui::ClickObject(*page->vgScene, name)) return testing::AssertionFailure() << name << " not clickable";
        TvgPopup* drop = combo->DropDownPopup();
        if (!gui::WaitFor([&] { return drop && drop->IsOpen() && drop->PopupScene(); }))
            return testing::AssertionFailure() << name << ": the list did not open";
        WaitForRest();
        TvgCustomScene& scene = *drop->PopupScene();
        TvgComboListBox* list = combo->ListBox();
        TvgVisualObject* row = list->ItemByIndex(index);
        if (!row) return testing::AssertionFailure() << name << ": no list";
        if (auto r = BringIntoView(scene, *list, *row); !r) return r << " (" << name << ")";
        int x = 0, y = 0;
        if (!gui::CentreOf(scene, *row, x, y))
            return testing::AssertionFailure() << name << ": row " << index << " not in view";
        gui::Click(*scene.Window(), x, y);
        gui::WaitFor([&] { return !drop->IsOpen(); });
        if (combo->ItemIndex() != index || drop->IsOpen())
            return testing::AssertionFailure() << name << " at " << combo->ItemIndex() << ", not " << index;
        return testing::AssertionSuccess();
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
        return page->ModelComboBox->Items().IndexOfObject(ModuleModels.FindByType(type));
    }
    // Add in its popup, the model picked, Save: the new module is selected and its editor filled.
    void AddThroughPopup(int32_t type)
    {
        // A hint timer still running from the save before would not be restarted.
        page->ShowHint("", false);
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, "AddButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return page->AddPopup->IsOpen() && page->AddPopup->PopupScene(); }));
        ASSERT_TRUE(gui::ClickObject(*page->AddPopup->PopupScene(), "AddListBoxItem"));
        EXPECT_FALSE(page->AddPopup->IsOpen()) << "the popup closes";
        EXPECT_FALSE(page->ModuleSetsButton->Enabled());
        EXPECT_TRUE(page->ModelComboBox->Enabled());
        EXPECT_TRUE(page->SaveButton->Enabled());
        ASSERT_TRUE(Pick("ModelComboBox", ModelIndex(type)));
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, "SaveButton"));
        gui::Settle();
        EXPECT_EQ(page->HintLabel->Text(), "Module saved");
        ASSERT_NE(page->SelectedModule(), nullptr);
        EXPECT_EQ(page->SelectedModule()->ModelType(), type);
        freshlyFilled = true;
    }
    // Save as the user presses it: the edits must have enabled it.
    void ClickSave()
    {
        ASSERT_TRUE(page->SaveButton->Enabled()) << "no edit enabled Save";
        Click("SaveButton");
        EXPECT_EQ(page->HintLabel->Text(), "Module saved");
        // A hint timer still running would not be restarted by the next save.
        page->ShowHint("", false);
    }
    static TVariable& V(TModule* m, const std::string& name)
    {
        TVariable* v = m->FindVariable(name);
        if (!v) throw std::runtime_error("no variable " + name);
        return *v;
    }

    TModulesForm* page = nullptr;
    // The editor was filled from the selected module (the page shown, a new module saved) and
    // nothing was clicked, typed or read by the loop since.
    bool freshlyFilled = false;
};
