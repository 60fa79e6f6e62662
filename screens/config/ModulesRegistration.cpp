// Registers the modules page (ScreenRegistry.h) and offers its Load to the module-sets page.
#include "ModulesForm.h"
#include "Screens.h"

void RegisterModulesScreen()
{
    RegisterScreenForm<TModulesForm>(TScreenSlot::Modules);
    PageCalls.ShowModules = [](TModuleSet* set, bool online) {
        TModulesForm* page = ModulesFormInstance();
        if (!page) return;
        page->Load(set, online);
        ShowScreen(TScreenSlot::Modules);
    };
}
