/*
 * Each call walks the Owner chain from Start itself outward to the nearest TvgForm. Only pointers
 * that passed the dynamic_cast come back, which the static_casts below rely on.
 */
#include "vg_owner_form.h"

#include "vg_form.h"

TComponent* vgOwnerForm(TComponent* Start) {
    for (TComponent* c = Start; c; c = c->Owner())
        if (dynamic_cast<TvgForm*>(c)) return c;
    return nullptr;
}

bool vgSetOwnerModalResult(TComponent* Start, int ModalResult) {
    auto* form = static_cast<TvgForm*>(vgOwnerForm(Start));
    if (!form) return false;
    form->SetModalResult(ModalResult);
    return true;
}

bool vgCloseOwnerForm(TComponent* Start) {
    auto* form = static_cast<TvgForm*>(vgOwnerForm(Start));
    if (!form) return false;
    form->Close();
    return true;
}
