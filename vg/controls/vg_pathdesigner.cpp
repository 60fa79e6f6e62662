/*
 * Builds the designer's controls in code and runs the form modally over a copy of a path's text.
 * The constructor creates the scene, its root and the aligned controls, then connects the
 * handlers. From there a change in the memo flows into the preview's path data, while OK and
 * Cancel only set the modal result. The path being edited stays untouched until the modal run has
 * ended.
 */
#include "vg_pathdesigner.h"

#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_memo.h"
#include "vg_path.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"

namespace {

// Owner and Parent differ on purpose: the form owns each control, while Parent places it in the
// scene's tree.
template <class T>
T* Put(TComponent* Owner, TvgObject* Parent, const char* Name) {
    auto* t = new T(Owner);
    t->SetName(Name);
    Parent->AddObject(t);
    return t;
}

// The fixed top of 8 and height of 26 end at 34, leaving 10 of the 44-high bottom layout free.
// Only X and W vary, so a wider caption means moving the buttons to its right by hand.
TvgButton* BottomButton(TComponent* Owner, TvgObject* Parent, const char* Name, const char* Text, float X, float W) {
    auto* b = Put<TvgButton>(Owner, Parent, Name);
    b->SetText(Text);
    b->SetBounds(X, 8, W, 26);
    return b;
}

}  // namespace

const TClassInfo& TvgPathDataDesigner::StaticClassInfo() {
    static const TClassInfo info("TvgPathDataDesigner", &TvgForm::StaticClassInfo());
    return info;
}

TvgPathDataDesigner::TvgPathDataDesigner(TComponent* AOwner) : TvgForm(AOwner) {
    SetCaption("Path Designer");
    SetBounds(0, 0, 682, 493);
    SetPosition(poScreenCenter);
    vgScene1 = new TvgScene(this);
    vgScene1->SetName("vgScene1");
    vgScene1->SetAlign(alClient);
    Root1 = new TvgBackground(this);
    Root1->SetName("Root1");
    Root1->SetHitTest(false);
    vgScene1->AddObject(Root1);

    labelMemo = Put<TvgLabel>(this, Root1, "labelMemo");
    labelMemo->SetAlign(vaTop);
    labelMemo->SetHeight(23);
    labelMemo->Padding()->SetLeft(9);
    labelMemo->Font().SetSize(11);
    labelMemo->SetTextAlign(vgTextAlignNear);
    labelMemo->SetText("Type path Data (like SVG or XAML):");

    previewLayout = Put<TvgLayout>(this, Root1, "previewLayout");
    previewLayout->SetAlign(vaMostRight);
    previewLayout->SetWidth(183);
    Label3 = Put<TvgLabel>(this, previewLayout, "Label3");
    Label3->SetAlign(vaTop);
    Label3->SetHeight(23);
    Label3->Padding()->SetLeft(9);
    Label3->SetTextAlign(vgTextAlignNear);
    Label3->SetText("Preview:");
    previewPath = Put<TvgPath>(this, previewLayout, "previewPath");
    previewPath->SetAlign(vaTop);
    previewPath->SetHeight(210);
    // Kept off the form's edge at the right, as the label is at the left.
    previewPath->Padding()->SetRect(vgRect(9, 70, 9, 0));

    Layout2 = Put<TvgLayout>(this, Root1, "Layout2");
    Layout2->SetAlign(vaBottom);
    Layout2->SetHeight(44);
    Button2 = BottomButton(this, Layout2, "Button2", "OK", 10, 73);
    Button3 = BottomButton(this, Layout2, "Button3", "Cancel", 98, 78);
    Button1 = BottomButton(this, Layout2, "Button1", "Paste", 190, 77);

    PathData = Put<TvgMemo>(this, Root1, "PathData");
    // Takes what the top label, the right-hand preview and the bottom bar leave over.
    PathData->SetAlign(vaClient);
    PathData->Padding()->SetRect(vgRect(9, 0, 9, 0));
    PathData->SetDisableFocusEffect(true);
    PathData->SetAutoSelect(false);
    PathData->SetWordWrap(false);
    PathData->Font()->SetSize(11);

    // Connected after all controls exist, since PathDataChange uses previewLayout and previewPath
    // without a null check.
    PathData->OnChange = [this](TPersistent* S) { PathDataChange(S); };
    Button2->OnClick = [this](TPersistent* S) { Button2Click(S); };
    Button3->OnClick = [this](TPersistent* S) { Button3Click(S); };
    Button1->OnClick = [this](TPersistent* S) { Button1Click(S); };
    vgScene1->SetActiveControl(PathData);
}

void TvgPathDataDesigner::PathDataChange(TPersistent*) {
    // A hidden preview is not updated; the result does not suffer, as it is read from the memo.
    if (previewLayout->Visible()) previewPath->Data().SetData(PathData->Text());
}

void TvgPathDataDesigner::Button2Click(TPersistent*) { SetModalResult(mrOk); }

void TvgPathDataDesigner::Button3Click(TPersistent*) { SetModalResult(mrCancel); }

void TvgPathDataDesigner::Button1Click(TPersistent*) {
    // Selecting and clearing everything first makes the paste replace the text instead of
    // inserting at the caret.
    PathData->SelectAll();
    PathData->ClearSelection();
    PathData->PasteFromClipboard();
}

bool vgEditPathData(TvgPathData& Path, TComponent* Owner) {
    TvgPathDataDesigner designer(Owner);
    designer.PathData->SetText(Path.GetData());
    // Any result but mrOk counts as cancelled.
    if (designer.ShowModal() != mrOk) return false;
    // Read while the designer still lives; it is a local and goes, with its memo, on return.
    Path.SetData(designer.PathData->Text());
    return true;
}
