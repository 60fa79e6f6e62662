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
        if (HasFatalFailure()) return;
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
        gui::When([form] { return form->Modal() && form->Window() && form->vgScene->PassCount() > 0; }, [form, steps] {
            steps();
            if (form->ModalResult() == mrNone) form->CloseButtonClick(nullptr);
        });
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
