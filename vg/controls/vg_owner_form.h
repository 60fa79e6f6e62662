#pragma once
// What controls do to the form they sit on, reached through the owner chain of their scene's
// component. Kept apart from the form header, whose input names differ from the scene's.
#include "vg_component.h"

// The first form on the owner chain that starts at Start; nullptr when there is none.
TComponent* vgOwnerForm(TComponent* Start);
// Sets the modal result of the first form on the chain; false when there is none.
bool vgSetOwnerModalResult(TComponent* Start, int ModalResult);
// Closes the first form on the chain as its close handling decides; false when there is none.
bool vgCloseOwnerForm(TComponent* Start);
