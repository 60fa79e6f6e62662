#pragma once
// The forms of the configuration, monitoring and link screens, by their fixed place in the order in
// which the entry point creates the program's forms, and the calls between pages.
//
// How a page plugs in (read this before adding one):
//  1. Its form class lives in screens/config, screens/monitor or screens/links and never includes
//     another page's form header. Its slot is a new enumerator of TScreenSlot just above End.
//  2. Its registration function, declared in Screens.h and defined in the page's own folder, calls
//     RegisterScreenForm<TItsForm>(its slot) and fills what it offers: the ShellPages hooks the menu
//     calls (MainForm.h) and the PageCalls entries other pages call (PageCalls.h).
//  3. RegisterScreens() (Screens.h) calls every registration function by name. No static
//     initialisers: a registration that lives in an object file of the static library nobody
//     references would be dropped by the linker without a word.
// A slot that nothing registered creates no form; ShowScreen of it does nothing and returns false,
// so a button that leads there is disabled (ScreenBuilt). A registration for a slot outside the
// pages' range (below ModuleList, or End and after), or for a slot that already has a page, throws:
// the program does not start, saying so.
#include <functional>
#include <string>

#include "vg_form.h"

class TvgCustomScene;

// The forms' places in the order of creation; the shell's own are 1 to 4, the menu being 3. The
// pages' numbers follow from their order: a number written by hand is one a copied line repeats.
enum class TScreenSlot : int {
    Menu = 3,
    ModuleList = 5,
    UnivCommandModuleConfig,
    UnivStateModuleConfig,
    UnivContactorModuleConfig,
    UnivModuleAbout,
    FirmwareUpgrade,
    Links,
    LinkConfig,
    ModuleSets,
    Modules,
    View,
    ViewGrid,
    Alarms,
    // A new page's slot goes above this line: the range below follows from it.
    End
};
inline constexpr int kFirstScreenSlot = int(TScreenSlot::ModuleList), kLastScreenSlot = int(TScreenSlot::End) - 1;

using TScreenFactory = std::function<TvgForm*(TComponent* AOwner)>;

// Gives the slot its form, Name (its class) saying which in messages. A slot outside
// kFirstScreenSlot to kLastScreenSlot throws std::out_of_range naming it; a slot that has a form
// already throws std::logic_error naming both, as one of the two would never be shown and the
// other's Back might lead to itself.
void SetScreenFactory(TScreenSlot Slot, const std::string& Name, TScreenFactory Factory);
// Registers the form class for streaming and for CreateForm, and gives the slot its form.
template <class T>
void RegisterScreenForm(TScreenSlot Slot)
{
    RegisterClass(T::StaticClassInfo());
    RegisterFormClass<T>();
    SetScreenFactory(Slot, T::StaticClassInfo().Name(),
                     [](TComponent* AOwner) -> TvgForm* { return CreateForm<T>(AOwner); });
}
// Forgets the slot's form, so that a test puts a stand-in page of its own there.
void ClearScreenSlot(TScreenSlot Slot);

// Forgets every slot's factory and the forms made (tests register again).
void ResetScreenSlots();
// Hands every slot of the range, in its order, to the shell's form creation (ShellPages.CreateForms).
void InstallScreenSlots();

// A form was registered for the slot (the menu entry or button that leads there can work).
bool ScreenBuilt(TScreenSlot Slot);
// The slot's form once the shell has created it; nullptr before, after it was freed, and when
// nothing was registered. The menu's slot gives the menu page.
TvgForm* ScreenForm(TScreenSlot Slot);
// The first scene the form owns (a page's vgScene); nullptr when none.
TvgCustomScene* SceneOf(TvgForm* Form);
// TMainForm::ShowPage with the slot's page; false when it has none.
bool ShowScreen(TScreenSlot Slot);
