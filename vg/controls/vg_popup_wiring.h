#pragma once
// Fills the controls' popup seams with the scene's popups: the popup button's menu, the popup
// box's menu, the text box's context menu and the message popup's modal run. Installed by the
// controls' registration, so a program gets it by registering the controls.
#include <functional>
#include <string>
#include <vector>

#include "vg_types.h"

class TvgPopup;
class TvgVisualObject;

// One row of a menu shown in a popup of its own.
struct TvgMenuRow {
    std::string Caption;
    bool Enabled = true;
    bool Checked = false;
    std::function<void()> OnClick;
};

// Shows Rows as a menu whose top-left corner sits at ScreenPosition, modally like a native menu:
// a click on an enabled row closes it and then runs the row's handler; Esc, a click outside or
// another window activated closes it with nothing run. Context gives the style and owner form.
// Without a window layer nothing is shown. The index of the row chosen, -1 when none.
int vgShowMenu(TvgVisualObject* Context, const std::vector<TvgMenuRow>& Rows, TvgPoint ScreenPosition);

// The popup whose window carries the message popup running modally now; nullptr when none runs.
TvgPopup* vgRunningMessageCarrier();

void vgInstallPopupWiring();
