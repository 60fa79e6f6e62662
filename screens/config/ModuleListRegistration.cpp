// Registers the module-list page (ScreenRegistry.h) and the menu's hooks into it.
#include "MainForm.h"
#include "ModuleListForm.h"
#include "Screens.h"

namespace {
// Null when the slot holds no form or one of another class; the two hooks below that use the page
// test for it.
TModuleListForm* Page() { return dynamic_cast<TModuleListForm*>(ScreenForm(TScreenSlot::ModuleList)); }
}  // namespace

void RegisterModuleListScreen()
{
    RegisterScreenForm<TModuleListForm>(TScreenSlot::ModuleList);
    ShellPages.ReadFieldStructure = [] {
        TModuleListForm* page = Page();
        // Without a page the read counts as failed, not as an empty field.
        return page ? page->ReadFieldStructure() : TReadResult::Failed;
    };
    ShellPages.StartModuleList = [](TSessionMode mode, bool autoContinue) {
        TModuleListForm* page = Page();
        // With no page there is no table to wait on, so the caller is told the session went on.
        if (!page) return TSessionResult::WentOn;
        page->ShowFirstTab();
        return page->BeginSession(mode, autoContinue);
    };
    ShellPages.ShowModuleList = [] { ShowScreen(TScreenSlot::ModuleList); };
}
