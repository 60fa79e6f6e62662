#pragma once
// The classes of the range and scrolling family (thumb, tracks, scroll bars, scroll boxes, progress
// bar, activity indicator, angle buttons, splitter), for the controls' registration table.
#include <vector>

#include "vg_persistent.h"

const std::vector<const TClassInfo*>& vgScrollControlClasses();

// Makes every class of the family known to streams (the built-in style names them); run it before
// the default style is first read. Any number of times.
void vgRegisterScrollControlClasses();
