#pragma once
// The classes of the list family (list boxes, combo boxes, image list boxes and their items), for
// the controls' registration table.
#include <string>
#include <utility>
#include <vector>

#include "vg_persistent.h"

// In the registration table's order: the lists, then the items, then the Hud variants.
const std::vector<const TClassInfo*>& vgListControlClasses();

// The palette categories of the family with their class names, in registration order.
const std::vector<std::pair<std::string, std::vector<std::string>>>& vgListControlCategories();

// Makes every class of the family known to streams (the built-in style names some of them); run it
// before the default style is first read. Any number of times.
void vgRegisterListControlClasses();
