#pragma once
// Calls from one page into another that the shell's hooks (ShellPages, MainForm.h) do not carry.
// The page that offers a call fills its entry in its registration function (ScreenRegistry.h);
// the caller tests the entry, so a page that is not built yet leaves its callers' buttons disabled.
// A page that needs a further call adds an entry here, with the comment of who fills it.
#include <functional>

class TModuleSet;

struct TPageCalls {
    // The modules page: loads the set's modules, online or offline, and shows the page
    // (TModulesForm::Load, then ShowPage). Filled by the modules page.
    std::function<void(TModuleSet* set, bool online)> ShowModules;
};
extern TPageCalls PageCalls;
