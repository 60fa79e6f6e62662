// Registers the modules page (ScreenRegistry.h). While it is not built nothing is
// registered: its slot creates no form and what leads there stays disabled.
#include "Screens.h"

void RegisterModulesScreen() {}
