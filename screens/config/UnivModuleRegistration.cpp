// Registers the universal-module dialogs and their about box (ScreenRegistry.h) and offers the
// module list their Execute.
#include "Screens.h"
#include "UnivCommandModuleConfigForm.h"
#include "UnivContactorModuleConfigForm.h"
#include "UnivModuleAboutForm.h"
#include "UnivStateModuleConfigForm.h"

// The function stored in PageCalls captures nothing and finds its form by slot at each call, so no
// form pointer is kept that could go stale.
void RegisterUnivModuleDialogs()
{
    RegisterScreenForm<TUnivCommandModuleConfigForm>(TScreenSlot::UnivCommandModuleConfig);
    RegisterScreenForm<TUnivStateModuleConfigForm>(TScreenSlot::UnivStateModuleConfig);
    RegisterScreenForm<TUnivContactorModuleConfigForm>(TScreenSlot::UnivContactorModuleConfig);
    RegisterScreenForm<TUnivModuleAboutForm>(TScreenSlot::UnivModuleAbout);
    // -1 (nothing chosen) for a kind without a dialog.
    PageCalls.ConfigureUniversal = [](TUnivKind kind, int mode) -> int {
        // A slot with no form, or one of another type, makes the cast null; control then passes
        // the other kind tests, which cannot match, and reaches -1.
        if (kind == TUnivKind::State)
            if (auto* f = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig)))
                return f->Execute(mode);
        if (kind == TUnivKind::Command)
            if (auto* f = dynamic_cast<TUnivCommandModuleConfigForm*>(ScreenForm(TScreenSlot::UnivCommandModuleConfig)))
                return f->Execute(mode);
        // For this kind, mode carries the 4-bit value of the four choices, not a row of a mode
        // table.
        if (kind == TUnivKind::Contactor)
            if (auto* f =
                    dynamic_cast<TUnivContactorModuleConfigForm*>(ScreenForm(TScreenSlot::UnivContactorModuleConfig)))
                return f->Execute(mode);
        return -1;
    };
}
