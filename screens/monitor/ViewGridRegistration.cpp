// Registers the grid view (ScreenRegistry.h); the live view's grid view button leads there.
#include "Screens.h"
#include "ViewGridForm.h"

void RegisterViewGridScreen() { RegisterScreenForm<TViewGridForm>(TScreenSlot::ViewGrid); }
