#pragma once
// The registration of every page and dialog of the configuration, monitoring and link screens;
// the entry point calls RegisterScreens() before WinMain, tests after they reset ShellPages.
// Each page's registration function is defined in that page's folder (ScreenRegistry.h says what
// it does); RegisterScreens is inline here so that the program's own object file names them all
// and the linker takes every page out of the static library.
#include "PageCalls.h"
#include "ScreenRegistry.h"

void RegisterModuleListScreen();       // slot 5
void RegisterUnivModuleDialogs();      // slots 6 to 9
void RegisterFirmwareUpgradeDialog();  // slot 10
void RegisterLinksScreen();            // slot 11
void RegisterLinkConfigScreen();       // slot 12
void RegisterModuleSetsScreen();       // slot 13
void RegisterModulesScreen();          // slot 14
void RegisterViewScreen();             // slot 15
void RegisterViewGridScreen();         // slot 16
void RegisterAlarmsScreen();           // slot 17

inline void RegisterScreens()
{
    ResetScreenSlots();
    PageCalls = {};
    RegisterModuleListScreen();
    RegisterUnivModuleDialogs();
    RegisterFirmwareUpgradeDialog();
    RegisterLinksScreen();
    RegisterLinkConfigScreen();
    RegisterModuleSetsScreen();
    RegisterModulesScreen();
    RegisterViewScreen();
    RegisterViewGridScreen();
    RegisterAlarmsScreen();
    InstallScreenSlots();
}
