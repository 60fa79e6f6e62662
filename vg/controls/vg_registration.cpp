/*
 * Collects the class lists of the control families into one table keyed by class name, and
 * registers those classes with the streaming system and the palette. The category tables hold
 * names alone; Present turns them into classes through that table, so a name that no family offers
 * drops out without an error. vgRegisterControls drives the whole sequence, and the order of its
 * calls is the order in which categories and classes are filed. The tables are function-local
 * statics, built at first use and handed out by reference afterwards.
 */
#include "vg_registration.h"

#include <map>

#include "vg_boxes.h"
#include "vg_brushdesign.h"
#include "vg_buttons.h"
#include "vg_colorbutton.h"
#include "vg_colorcontrols.h"
#include "vg_colordialog.h"
#include "vg_combo.h"
#include "vg_compound.h"
#include "vg_control.h"
#include "vg_designmenu.h"
#include "vg_expander.h"
#include "vg_extcontrols.h"
#include "vg_filedialog.h"
#include "vg_fontdialog.h"
#include "vg_imagecontrol.h"
#include "vg_inspector.h"
#include "vg_layouts.h"
#include "vg_listclasses.h"
#include "vg_memo.h"
#include "vg_messagepopup.h"
#include "vg_popup_wiring.h"
#include "vg_popupbox.h"
#include "vg_registry.h"
#include "vg_scrollclasses.h"
#include "vg_spinbox.h"
#include "vg_statebutton.h"
#include "vg_strings.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_treeview.h"
#include "vg_windows.h"

namespace {

using TFamily = const std::vector<const TClassInfo*>& (*)();

// Gives the scene's background class the same shape as the family functions, so that the palette
// entry "TvgBackground" can be resolved by name like the others.
const std::vector<const TClassInfo*>& SceneFamily() {
    static const std::vector<const TClassInfo*> classes{&TvgBackground::StaticClassInfo()};
    return classes;
}

// One line per family of controls.
const TFamily kFamilies[] = {
    SceneFamily,
    vgTextControlClasses,
    vgButtonClasses,
    vgBoxClasses,
    vgScrollControlClasses,
    vgExpanderClasses,
    vgPopupBoxClasses,
    vgBitmapStateButtonClasses,
    vgImageControlClasses,
    vgWindowClasses,
    vgLayoutClasses,
    vgMessagePopupClasses,
    vgTabControlClasses,
    vgTextBoxClasses,
    vgListControlClasses,
    vgTreeCalendarGridClasses,
    vgMemoClasses,
    vgComboClasses,
    vgFileDialogClasses,
    vgColorControlClasses,
    vgCompoundControlClasses,
    vgExtControlClasses,
    vgInspectorClasses,
    vgFontDialogClasses,
    vgBrushDesignClasses,
    vgColorButtonClasses,
    vgColorDialogClasses,
};

// The table is filled once, at the first lookup, so a class added to a family's list after that is
// not found here.
const std::map<std::string, const TClassInfo*>& ClassesByName() {
    static const std::map<std::string, const TClassInfo*> map = [] {
        std::map<std::string, const TClassInfo*> m;
        // emplace keeps the entry already there: if two families list the same name, the one
        // earlier in kFamilies wins.
        for (TFamily f : kFamilies)
            for (const TClassInfo* c : f()) m.emplace(c->Name(), c);
        return m;
    }();
    return map;
}

// Keeps the order of Names and leaves no gap for an unknown one: of three names whose second has
// no class, the first and third come back as two entries.
std::vector<const TClassInfo*> Present(const std::vector<std::string>& Names) {
    std::vector<const TClassInfo*> out;
    for (const std::string& n : Names)
        if (const TClassInfo* c = vgControlClass(n)) out.push_back(c);
    return out;
}

}  // namespace

// A category may be filed in several steps: "HUD" here gets more classes from the text edits in
// vgRegisterControls, and "Controls" appears again in vgLayoutCategories.
const std::vector<TvgControlCategory>& vgControlCategories() {
    static const std::vector<TvgControlCategory> table{
        {"Windows", {"TvgBackground", "TvgSizeGrip", "TvgCloseButton"}},
        {"Boxes", {"TvgCheckBox", "TvgPathCheckBox", "TvgRadioButton", "TvgGroupBox", "TvgPopupBox"}},
        {"Controls",
         {"TvgPanel", "TvgPathPanel", "TvgCalloutPanel", "TvgLabel", "TvgValueLabel", "TvgImageControl",
          "TvgProgressBar", "TvgTrack", "TvgScrollBar", "TvgSmallScrollBar", "TvgAniIndicator", "TvgExpander",
          "TvgTrackBar", "TvgSplitter"}},
        {"Tool and Status", {"TvgStatusBar", "TvgToolBar", "TvgToolButton", "TvgToolPathButton"}},
        {"Buttons",
         {"TvgButton", "TvgRoundButton", "TvgCircleButton", "TvgBitmapButton", "TvgPathButton", "TvgSpeedButton",
          "TvgCornerButton", "TvgColorButton", "TvgAngleButton", "TvgBitmapStateButton", "TvgPopupButton"}},
        {"HUD",
         {"TvgHudPanel", "TvgHudWindow", "TvgHudButton", "TvgHudSpeedButton", "TvgHudAngleButton", "TvgHudTrack",
          "TvgHudTrackBar", "TvgHudScrollBar", "TvgHudPopupBox", "TvgHudLabel", "TvgHudCheckBox", "TvgHudRadioButton",
          "TvgHudGroupBox", "TvgHudCloseButton", "TvgHudStatusBar", "TvgHudSizeGrip", "TvgHudRoundButton",
          "TvgHudCornerButton", "TvgHudCircleButton"}},
    };
    return table;
}

// These go through RegisterClass without a category, unlike the names in the two palette tables.
const std::vector<std::string>& vgControlStreamOnlyClasses() {
    static const std::vector<std::string> names{"TvgSelectionItem", "TvgThumb", "TvgExpanderButton"};
    return names;
}

const std::vector<TvgControlCategory>& vgLayoutCategories() {
    static const std::vector<TvgControlCategory> table{
        {"Layout", {"TvgLayout", "TvgScaledLayout", "TvgGridLayout", "TvgSplitLayout", "TvgNonVGLayout"}},
        {"Controls", {"TvgScrollBox", "TvgVertScrollBox", "TvgFramedScrollBox", "TvgFramedVertScrollBox"}},
    };
    return table;
}

// The match is exact, including upper and lower case. Callers must test for nullptr, as Present
// does.
const TClassInfo* vgControlClass(const std::string& Name) {
    auto it = ClassesByName().find(Name);
    return it == ClassesByName().end() ? nullptr : it->second;
}

void vgRegisterControls() {
    static bool done = false;  // the palette lists would otherwise grow with every call
    if (done) return;
    // Set before the work starts, so a call made from within the registration returns at once
    // instead of starting it again.
    done = true;
    vgRegisterSceneClasses();
    vgRegisterControlClasses();
    for (const TClassInfo* c : Present(vgControlStreamOnlyClasses())) RegisterClass(*c);
    for (const auto& cat : vgControlCategories()) RegisterObjectClasses(cat.Name, Present(cat.Classes));
    for (const auto& cat : vgLayoutCategories()) RegisterObjectClasses(cat.Name, Present(cat.Classes));
    // Families whose units file their own categories.
    vgRegisterTabControlClasses();
    vgRegisterTextBoxClasses();
    vgRegisterComboClasses();
    vgRegisterMemoClasses();
    // Text edits: the boxes, the combo boxes after the spin box, the clear button, the memo last.
    const auto& edits = vgTextBoxClasses();
    const auto& combos = vgComboClasses();
    const auto& memos = vgMemoClasses();
    // The indices rest on the order in which the families list their classes, and operator[] does
    // not check them: the text boxes must give at least five classes, the combos four and the
    // memos two. Reordering a family's list changes what is filed here.
    RegisterObjectClasses("Text Edits",
                          {edits[0], edits[1], edits[2], edits[3], combos[0], combos[1], edits[4], memos[0]});
    // Everything from the sixth text box class on counts as HUD, so a plain class appended to that
    // list would land in this category.
    RegisterObjectClasses("HUD", {edits.begin() + 5, edits.end()});
    RegisterObjectClasses("HUD", {combos[2], combos[3], memos[1]});
    for (const TClassInfo* c : vgFileDialogClasses()) RegisterClass(*c);
    vgInstallFileDialog();
    vgRegisterListControlClasses();
    // The list controls bring their own category table, but its names still pass through Present
    // and so through the shared name table.
    for (const auto& [category, names] : vgListControlCategories()) RegisterObjectClasses(category, Present(names));
    RegisterClass(TvgMessagePopup::StaticClassInfo());  // the scene library's own, for streams
    vgInstallPopupWiring();
    vgInstallDesignMenu();
    vgRegisterTreeCalendarGridClasses();
    vgRegisterColorControlClasses();
    vgRegisterExtControlClasses();
    vgRegisterInspectorClasses();
    // The dialog and brush design classes get no palette category here; they are registered by
    // class alone.
    for (const TClassInfo* c : vgFontDialogClasses()) RegisterClass(*c);
    for (const TClassInfo* c : vgBrushDesignClasses()) RegisterClass(*c);
    for (const TClassInfo* c : vgColorDialogClasses()) RegisterClass(*c);
}
