#pragma once
// The path designer: a modal form in which the text of a vector path is typed or pasted into a
// memo and shown live in a preview. The text goes to the path as it is (UTF-8), so no character
// typed is lost on the way.
#include <string>

#include "vg_form.h"

class TvgBackground;
class TvgButton;
class TvgLabel;
class TvgLayout;
class TvgMemo;
class TvgPath;
class TvgPathData;
class TvgScene;

class TvgPathDataDesigner : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TvgPathDataDesigner(TComponent* AOwner);

    // Handlers, as the form's controls run them.
    void PathDataChange(TPersistent* Sender);  // the memo's OnChange: the preview follows
    void Button2Click(TPersistent* Sender);    // OK
    void Button3Click(TPersistent* Sender);    // Cancel
    void Button1Click(TPersistent* Sender);    // Paste: the clipboard replaces the whole text

    TvgScene* vgScene1;
    TvgBackground* Root1;
    TvgLabel* labelMemo;
    TvgLayout* previewLayout;
    TvgLabel* Label3;
    TvgPath* previewPath;
    TvgLayout* Layout2;
    TvgButton *Button2, *Button3, *Button1;
    TvgMemo* PathData;
};

// How a caller edits a path with it: the path's text goes into the memo, the form runs modally,
// and only after OK does the memo's text become the path's. True when confirmed.
bool vgEditPathData(TvgPathData& Path, TComponent* Owner = nullptr);
