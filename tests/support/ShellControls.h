#pragma once
// The menu's and the settings page's controls, found by name on their scenes as on the other pages:
// the forms keep their widgets to themselves.
#include <string>

#include "Hands.h"
#include "MenuForm.h"
#include "SceneDriver.h"
#include "SettingsForm.h"
#include "vg_scene.h"
#include "vg_tabs.h"

// The menu's control of that name; a missing one fails the test that looked for it.
template <class T = TvgVisualObject>
T* MenuControl(const std::string& name)
{
    return hands::Named<T>(*MenuForm->Scene, name);
}

// The settings page's control of that name; a missing one fails the test that looked for it.
template <class T = TvgVisualObject>
T* SettingsControl(const std::string& name)
{
    return hands::Named<T>(*SettingsForm->Scene, name);
}

// Whether the menu shows its sheet of that name ("MainTabItem", "SystemCfgTabItem").
inline bool MenuShowsSheet(const std::string& sheet)
{
    auto* tabs = gui::Find<TvgTabControl>(*MenuForm->Scene, "TabControl");
    TvgTabItem* active = tabs ? tabs->ActiveTabItem() : nullptr;
    return active && active == gui::Find<TvgTabItem>(*MenuForm->Scene, sheet);
}
