// Registers the universal-module dialogs and their about box (ScreenRegistry.h). The mode dialogs
// are not built yet: their slots create no form and what leads there stays disabled.
#include "Screens.h"
#include "UnivModuleAboutForm.h"

void RegisterUnivModuleDialogs()
{
    RegisterScreenForm<TUnivModuleAboutForm>(TScreenSlot::UnivModuleAbout);
}
