/*
 * Answers a request for the alternative canvas with a fixed refusal.
 */
#include "vg_canvas_select.h"

bool SelectD2DCanvas() { return false; }
