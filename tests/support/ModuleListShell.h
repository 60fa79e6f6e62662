#pragma once
// The module-list page under the shell fixture, as its on-screen tests and its benchmark run it: the
// program's own resource bundle (the simulator scenarios carry the product's object codes) and the
// page alone in its slot.
#include <string>

#include "../fixtures/TestFiles.h"
#include "ModuleListForm.h"
#include "Screens.h"
#include "ShellFixture.h"

class ModuleListShell : public ShellFixture {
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
        ResetScreenSlots();
        RegisterModuleListScreen();
        InstallScreenSlots();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        ResetScreenSlots();
    }

    static TModuleListForm* Page() { return dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList)); }
};
