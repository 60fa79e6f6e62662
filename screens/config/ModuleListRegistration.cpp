// Registers the module-list page (ScreenRegistry.h) and the menu's hooks into it.
#include "MainForm.h"
#include "ModuleListForm.h"
#include "Screens.h"

namespace {
TModuleListForm* Page() { return dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList)); }
}  // namespace

void RegisterModuleListScreen()
{
    RegisterScreenForm<TModuleListForm>(TScreenSlot::ModuleList);
    ShellPages.ReadFieldStructure = [] {
        TModuleListForm* page = Page();
        return int(page ? page->ReadFieldStructure() : TReadResult::Failed);
    };
    ShellPages.StartModuleList = [](int mode, bool autoContinue) {
        TModuleListForm* page = Page();
        if (!page) return 0;
        page->ShowFirstTab();
        return int(page->BeginSession(TSessionMode(mode), autoContinue));
    };
    ShellPages.ShowModuleList = [] {
        ShowScreen(TScreenSlot::ModuleList);
    };
}
