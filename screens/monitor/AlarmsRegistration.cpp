// Registers the alarms page (ScreenRegistry.h). The page is built (AlarmsForm.h) but not yet
// registered: once shown over a read log the program keeps repainting it without end, so its slot
// creates no form and the menu entry stays disabled until that is found.
#include "Screens.h"

void RegisterAlarmsScreen() {}
