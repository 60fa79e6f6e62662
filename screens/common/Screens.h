#pragma once
// The registration of every page and dialog of the configuration, monitoring and link screens;
// the entry point calls RegisterScreens() before WinMain, tests after they reset ShellPages.
// Each page's registration function is defined in that page's folder (ScreenRegistry.h says what
// it does); RegisterScreens is inline here so that the program's own object file names them all
// and the linker takes every page out of the static library.
#include "PageCalls.h"
#include "ScreenRegistry.h"

void RegisterModuleListScreen();
void RegisterUnivModuleDialogs();
void RegisterFirmwareUpgradeDialog();
void RegisterLinksScreen();
void RegisterLinkConfigScreen();
void RegisterModuleSetsScreen();
void RegisterModulesScreen();
void RegisterViewScreen();
void RegisterViewGridScreen();
void RegisterAlarmsScreen();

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
