#pragma once
// A popup of text rows next to a control: the memo's context menu and the combo text box's
// drop-down list. A click on an enabled row closes the popup, then runs the row's action.
#include <vector>

#include "vg_popup.h"
#include "vg_textbox.h"

// Opens Slot (created on first use, owned by Target, shown in Target's scene) with one row per
// item; Selected is highlighted. Returns the popup.
TvgPopup* vgShowRowsPopup(TvgVisualObject* Target, TvgPopup*& Slot, const std::vector<TvgTextMenuItem>& Items,
                          TvgPlacement Placement, float Width, float RowHeight, int Selected = -1, float Height = 0);
// Opens Slot holding Content (reparented into it).
TvgPopup* vgShowContentPopup(TvgVisualObject* Target, TvgPopup*& Slot, TvgVisualObject* Content, TvgPlacement Placement,
                             float Width, float Height);
