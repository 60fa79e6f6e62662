// Registers the live view (ScreenRegistry.h) and the menu's View: ShowView, then the page.
#include "MainForm.h"
#include "Screens.h"
#include "ViewForm.h"

void RegisterViewScreen()
{
    RegisterScreenForm<TViewForm>(TScreenSlot::View);
    ShellPages.ShowView = [] {
        if (!ViewForm) return;
        ViewForm->ShowView();
        ShowScreen(TScreenSlot::View);
    };
}
