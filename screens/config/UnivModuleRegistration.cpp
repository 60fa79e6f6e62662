// Registers the universal-module dialogs and their about box (ScreenRegistry.h). The state and
// command dialogs are not built yet: their slots create no form and what leads there stays disabled.
#include "Screens.h"
#include "UnivContactorModuleConfigForm.h"
#include "UnivModuleAboutForm.h"

void RegisterUnivModuleDialogs()
{
    RegisterScreenForm<TUnivContactorModuleConfigForm>(TScreenSlot::UnivContactorModuleConfig);
    RegisterScreenForm<TUnivModuleAboutForm>(TScreenSlot::UnivModuleAbout);
}
