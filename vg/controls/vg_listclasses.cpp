/*
 * Gathers the list family's class descriptions for registration: one table of the descriptions and
 * one of palette categories that names the same classes. Registering the family also registers the
 * families whose controls the lists and their item styles are built from.
 */
#include "vg_listclasses.h"

#include "vg_boxes.h"
#include "vg_combos.h"
#include "vg_imagelists.h"
#include "vg_lists.h"
#include "vg_scrollclasses.h"
#include "vg_text_controls.h"

// The combo box's inner list is left out: the box makes it and it is never stored.
const std::vector<const TClassInfo*>& vgListControlClasses() {
    static const std::vector<const TClassInfo*> classes = {
        // "Lists"
        &TvgListBox::StaticClassInfo(),
        &TvgComboBox::StaticClassInfo(),
        &TvgStringListBox::StaticClassInfo(),
        &TvgStringComboBox::StaticClassInfo(),
        &TvgHorzListBox::StaticClassInfo(),
        &TvgImageListBox::StaticClassInfo(),
        &TvgHorzImageListBox::StaticClassInfo(),
        // "Items"
        &TvgListBoxItem::StaticClassInfo(),
        &TvgImageListBoxItem::StaticClassInfo(),
        // "HUD"
        &TvgHudListBox::StaticClassInfo(),
        &TvgHudHorzListBox::StaticClassInfo(),
        &TvgHudComboBox::StaticClassInfo(),
        &TvgHudStringListBox::StaticClassInfo(),
        &TvgHudStringComboBox::StaticClassInfo(),
        &TvgHudImageListBox::StaticClassInfo(),
        &TvgHudHorzImageListBox::StaticClassInfo(),
    };
    return classes;
}

void vgRegisterListControlClasses() {
    // The scroll family comes first, as TvgListBox derives from TvgScrollBox.
    vgRegisterScrollControlClasses();
    // The item styles hold check boxes and texts.
    for (const TClassInfo* c : vgTextControlClasses()) RegisterClass(*c);
    for (const TClassInfo* c : vgBoxClasses()) RegisterClass(*c);
    // The family itself comes last, after the classes its looks are made of.
    for (const TClassInfo* c : vgListControlClasses()) RegisterClass(*c);
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& vgListControlCategories() {
    // Written by hand as text: each name must match the one its class gives in StaticClassInfo,
    // and the order follows vgListControlClasses. A class added there needs its name here too,
    // under one of the three categories.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table{
        {"Lists",
         {"TvgListBox", "TvgComboBox", "TvgStringListBox", "TvgStringComboBox", "TvgHorzListBox", "TvgImageListBox",
          "TvgHorzImageListBox"}},
        {"Items", {"TvgListBoxItem", "TvgImageListBoxItem"}},
        {"HUD",
         {"TvgHudListBox", "TvgHudHorzListBox", "TvgHudComboBox", "TvgHudStringListBox", "TvgHudStringComboBox",
          "TvgHudImageListBox", "TvgHudHorzImageListBox"}},
    };
    return table;
}
