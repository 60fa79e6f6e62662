// Registers the module-sets page (ScreenRegistry.h) and the shell's way in: the menu's "Edit
// configuration" (offline) and the module-list page's Continue (online) load it, then show it.
#include "MainForm.h"
#include "ModuleSetsForm.h"
#include "Screens.h"

void RegisterModuleSetsScreen()
{
    RegisterScreenForm<TModuleSetsForm>(TScreenSlot::ModuleSets);
    ShellPages.ShowModuleSets = [](bool online) {
        TModuleSetsForm* page = ModuleSetsFormInstance();
        if (!page) return;
        page->Load(online);
        ShowScreen(TScreenSlot::ModuleSets);
    };
}
