#pragma once
// What the tests of the universal-module dialogs share: the program with the dialogs registered,
// a modal run driven by steps, and a change of language.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Hands.h"
#include "MainForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "UiTextHandler.h"
#include "UnivConfigTiles.h"
#include "UnivModuleAboutForm.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

class UnivDialogFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        ResetScreenSlots();
        RegisterUnivModuleDialogs();
        InstallScreenSlots();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        ResetScreenSlots();
    }

    // The dialog's control of that name, found on its scene as the other pages' tests find theirs.
    template <class T, class Form>
    static T* Named(Form* form, const std::string& name)
    {
        return hands::Named<T>(*form->vgScene, name);
    }

    template <class Form>
    static TvgPathButton* Ok(Form* form)
    {
        return Named<TvgPathButton>(form, "OkButton");
    }
    template <class Form>
    static TvgPathButton* Back(Form* form)
    {
        return Named<TvgPathButton>(form, "BackButton");
    }
    template <class Form>
    static TvgTabControl* Pages(Form* form)
    {
        return Named<TvgTabControl>(form, "TabControl");
    }

    // Runs steps once the modal form has painted; a step that failed leaves the dialog open, so it is
    // closed here rather than by the watchdog.
    template <class Form>
    static void WhenShown(Form* form, const std::function<void()>& steps)
    {
        gui::When([form] { return form->Modal() && form->Window() && form->vgScene->PassCount() > 0; },
                  [form, steps] {
                      steps();
                      if (form->ModalResult() == mrNone)
                          form->SetModalResult(mrCancel);
                  });
    }

    // How far the middle of the title's line stands from the middle of its bar (down is positive).
    template <class Form>
    static float TitleOffCentre(Form* form)
    {
        auto* background = Named<TvgControl>(form, "Background");
        auto* caption = background ? dynamic_cast<TvgText*>(background->FindBinding("caption")) : nullptr;
        auto* bar = caption ? dynamic_cast<TvgVisualObject*>(caption->Parent()) : nullptr;
        if (!bar)
            return 1000;
        const TvgRect ink = gui::InkOf(*caption);
        const float top = bar->LocalToAbsolute(vgPoint(0, 0)).Y;
        return (ink.Top + ink.Bottom) / 2 - (top + bar->Height() / 2);
    }

    // A click on the title bar's close element of a dialog (or box), where a user clicks it: it ends
    // the modal run with Cancel. Whether the click ended it.
    template <class Form>
    static bool ClickCloseElement(Form* form)
    {
        return ClickToEnd(form, Named<TvgBackground>(form, "Background")->FindBinding("closebutton"), mrCancel);
    }
    // A click on the dialog's OK button, where a user clicks it: it ends the modal run with OK.
    template <class Form>
    static bool ClickOk(Form* form)
    {
        return ClickToEnd(form, Ok(form), mrOk);
    }
    // A click on a part that ends the modal run with result; one that did not is a failure, and the
    // dialog is closed anyway rather than by the watchdog.
    template <class Form>
    static bool ClickToEnd(Form* form, TvgObject* part, int result)
    {
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, part)) << "nothing shown to click";
        const bool ended = form->ModalResult() == result;
        EXPECT_TRUE(ended) << "the click did not end the dialog with " << result;
        if (form->ModalResult() == mrNone)
            form->SetModalResult(mrCancel);
        return ended;
    }
    // The box has a window and has drawn it: its parts can be clicked.
    template <class Form>
    static bool Painted(Form* form)
    {
        return form->Modal() && form->Window() && form->vgScene->PassCount() > 0;
    }

    // A click on the shown dialog where a user clicks it, once nothing moves: on an object, on the
    // object of that name, on a part of a tile.
    template <class Form>
    static void ClickOn(Form* form, TvgObject* object, const std::string& what)
    {
        gui::WaitFor(gui::AnimationsAtRest);
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, object)) << what << " is not on screen";
        gui::WaitFor(gui::AnimationsAtRest);
    }
    template <class Form>
    static void ClickOn(Form* form, const std::string& name)
    {
        ClickOn(form, gui::FindObject(*form->vgScene, name), name);
    }
    template <class Form>
    static void ClickPart(Form* form, const std::string& tile, const char* part)
    {
        TvgPanel* panel = form->Tile(tile);
        ASSERT_NE(panel, nullptr) << tile;
        ClickOn(form, panel->FindResource(part), tile + "'s " + part);
    }
    // The about button of a tile of the shown dialog clicked: the about box opens with the title, the
    // check looks at it, and its close element closes it.
    template <class Form>
    static void ClickAbout(Form* form, const std::string& tile, const std::string& title,
                           const std::function<void(TUnivModuleAboutForm&)>& check = {})
    {
        TUnivModuleAboutForm* about = UnivModuleAboutForm;
        ASSERT_NE(about, nullptr);
        // Held by the step too: a box that never opens leaves it waiting after this returns.
        auto opened = std::make_shared<bool>(false);
        gui::When([about] { return Painted(about); },
                  [about, opened, title, check] {
                      *opened = true;
                      EXPECT_EQ(Named<TvgLabel>(about, "Title1Label")->Text(), title);
                      if (check)
                          check(*about);
                      ClickCloseElement(about);
                  });
        ClickPart(form, tile, "aboutbutton");
        EXPECT_TRUE(gui::WaitFor([&] { return *opened && !about->Modal(); }, 5000)) << "no about box from " << tile;
    }

    // Loads a language file and sends the form the notice every form gets.
    static void ChangeLanguage(TvgForm* form, const std::string& file, const std::string& language)
    {
        ASSERT_TRUE(TextHandler.LoadTextFile(file, language));
        TvgMessage notice;
        notice.Msg = UM_TEXTS_CHANGED;
        form->Dispatch(notice);
    }
};
