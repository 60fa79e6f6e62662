#pragma once
// Whether the mouse press being handled closed a popup (a press outside it): a control that
// toggles its popup on a press must then leave it closed, or the second click on an open drop-down
// would open it again.
class TvgPopup;

bool vgPopupClosedByThisPress(const TvgPopup* Popup);
