// Registers the alarms page (ScreenRegistry.h) and the menu's Alarms: the page reads the log
// itself when it is shown.
#include "AlarmsForm.h"
#include "MainForm.h"
#include "Screens.h"

void RegisterAlarmsScreen()
{
    RegisterScreenForm<TAlarmsForm>(TScreenSlot::Alarms);
    ShellPages.ShowAlarms = [] { ShowScreen(TScreenSlot::Alarms); };
}
