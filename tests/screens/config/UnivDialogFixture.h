#pragma once
// What the tests of the universal-module dialogs share: the program with the dialogs registered,
// a modal run driven by steps, and a change of language.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MainForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "UiTextHandler.h"
#include "vg_scene.h"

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

    // A click on the title bar's close element of a dialog (or box), where a user clicks it: it ends
    // the modal run with Cancel. Whether the click ended it.
    template <class Form>
    static bool ClickCloseElement(Form* form)
    {
        return ClickToEnd(form, form->Background->FindBinding("closebutton"), mrCancel);
    }
    // A click on the dialog's OK button, where a user clicks it: it ends the modal run with OK.
    template <class Form>
    static bool ClickOk(Form* form)
    {
        return ClickToEnd(form, form->OkButton, mrOk);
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

    // Loads a language file and sends the form the notice every form gets.
    static void ChangeLanguage(TvgForm* form, const std::string& file, const std::string& language)
    {
        ASSERT_TRUE(TextHandler.LoadTextFile(file, language));
        TvgMessage notice;
        notice.Msg = UM_TEXTS_CHANGED;
        form->Dispatch(notice);
    }
};
