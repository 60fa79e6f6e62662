// Registers the links page (ScreenRegistry.h) and the shell's hook that opens it.
#include "LinksForm.h"
#include "MainForm.h"
#include "Screens.h"

void RegisterLinksScreen()
{
    RegisterScreenForm<TLinksForm>(TScreenSlot::Links);
    ShellPages.ShowLinks = [](bool online) {
        if (!LinksForm) return;
        LinksForm->SetOnline(online);
        ShowScreen(TScreenSlot::Links);
    };
}
