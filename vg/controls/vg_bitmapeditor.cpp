/*
 * Builds and runs a dialog that edits its own copy of a picture: load, save, clear, zoom, crop and
 * resize. A caller puts a picture in with AssignFromBitmap and takes the result with
 * AssignToBitmap, so the source stays untouched until then. The track bar's value is the zoom, and
 * the preview is laid out and painted from it. The crop selection lives in zoomed preview
 * coordinates, so each zoom change rescales it and taking the result divides by the zoom. Whoever
 * changes the bitmap must also renew FSourceRect and call SizePreview.
 */
#include "vg_bitmapeditor.h"

#include <cmath>
#include <filesystem>

#include "vg_bitmap.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_effects.h"
#include "vg_filedialog.h"
#include "vg_imagecontrol.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_selection.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_track.h"

TvgBitmapEditor* vgBitmapEditor = nullptr;

namespace {

// The library's own file dialog, asked for a name to save under, starting at the last file.
TvgSaveDialogResult LibrarySaveDialog(const std::string& FileName, const std::string& Filter,
                                      const std::string& DefaultExt) {
    TvgFileDialogOptions o;
    o.Kind = vgFileSave;
    o.Filter = Filter;
    o.DefaultExt = DefaultExt;
    // The last file is split so that the dialog opens in its folder with its name filled in. An
    // empty name gives no folder and an empty field.
    const std::filesystem::path given(FileName);
    if (given.has_parent_path()) o.Folder = given.parent_path().string();
    o.FileName = given.filename().string();
    const TvgOpenDialogResult r = vgExecuteFileDialog(o);
    if (!r.Confirmed || r.FileName.empty()) return {};
    return {true, r.FileName};
}

// The static inside the function is made on first use, so vgSetSaveDialogProc works even when
// called while other files' globals are still being set up.
TvgSaveDialogProc& SaveProc() {
    static TvgSaveDialogProc proc = LibrarySaveDialog;
    return proc;
}

// nearbyint follows the current rounding mode, by default halves to the even neighbour: 2.5 gives
// 2 and 3.5 gives 4.
int RoundEven(double V) { return int(std::nearbyint(V)); }

// Makes a control, names it and hangs it into the tree under Parent. A null or empty Name leaves
// it unnamed, as with the labels of the resize panel, which would otherwise share one name.
template <class T>
T* Put(TComponent* Owner, TvgObject* Parent, const char* Name) {
    auto* t = new T(Owner);
    if (Name && *Name) t->SetName(Name);
    Parent->AddObject(t);
    return t;
}

TvgButton* TopButton(TComponent* Owner, TvgObject* Parent, const char* Name, const char* Text, float H, float PadTop,
                     float PadBottom) {
    auto* b = Put<TvgButton>(Owner, Parent, Name);
    b->SetText(Text);
    b->SetAlign(vaTop);
    b->SetHeight(H);
    b->SetWidth(98);
    b->Padding()->SetRect(vgRect(0, PadTop, 0, PadBottom));
    return b;
}

// The crop picture on the crop button: two interlocking corners, our own mark, drawn at twice the
// size it is shown at.
void DrawCropMark(TvgBitmap& B) {
    TvgCanvas* c = B.GetCanvas();
    if (!c || !c->BeginScene()) return;
    c->Clear(0);
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(0xFF1C2733);
    c->StrokeThickness = 4;
    c->StrokeCap = vgCapRound;
    // The points are given on a 24-unit grid. For the 48-pixel bitmap k is 2, so the first line
    // runs from (12, 4) to (12, 36). The stroke thickness is in bitmap pixels and does not follow
    // k.
    const float k = float(B.Width()) / 24;
    const TvgPoint lines[][2] = {{{6, 2}, {6, 18}}, {{6, 18}, {22, 18}}, {{2, 6}, {18, 6}}, {{18, 6}, {18, 22}}};
    for (const auto& l : lines) c->DrawLine(vgPoint(l[0].X * k, l[0].Y * k), vgPoint(l[1].X * k, l[1].Y * k), 1);
    c->EndScene();
    B.BitmapChanged();
}

// Aligned children are laid out in the order of their positions, as a form file gives them; made
// in code they all start at 0, so each top-aligned one gets the place it has in the stack.
void StackInOrder(TvgObject* Parent) {
    float y = 0;
    // Other children, such as effects or controls aligned differently, are passed over. The four
    // buttons of 25 with 9 below land at 0, 34, 68 and 102.
    for (int i = 0; i < Parent->ChildrenCount(); ++i)
        if (auto* v = dynamic_cast<TvgVisualObject*>(Parent->GetChild(i)); v && v->Align() == vaTop) {
            y += v->Padding()->Top();
            v->Position()->SetY(y);
            y += v->Height() + v->Padding()->Bottom();
        }
}

}  // namespace

// An empty Proc brings the library's own dialog back, so SaveProc always holds something callable.
void vgSetSaveDialogProc(TvgSaveDialogProc Proc) { SaveProc() = Proc ? std::move(Proc) : LibrarySaveDialog; }

const TClassInfo& TvgBitmapEditor::StaticClassInfo() {
    static const TClassInfo info("TvgBitmapEditor", &TvgForm::StaticClassInfo());
    return info;
}

// Builds the control tree in code, then attaches the handlers. The handlers come last on purpose:
// the first SetValue calls on the track bar and number boxes then run none of them while the form
// is half made. The 1 x 1 bitmap stands for "no picture", so FBitmap is never null.
TvgBitmapEditor::TvgBitmapEditor(TComponent* AOwner) : TvgForm(AOwner), FBitmap(std::make_unique<TvgBitmap>(1, 1)) {
    SetCaption("Bitmap Editor");
    SetBounds(0, 0, 600, 508);
    SetPosition(poScreenCenter);
    vgScene1 = new TvgScene(this);
    vgScene1->SetName("vgScene1");
    vgScene1->SetAlign(alClient);
    Root1 = new TvgBackground(this);
    Root1->SetName("Root1");
    Root1->SetHitTest(false);
    vgScene1->AddObject(Root1);

    auto* layout1 = Put<TvgLayout>(this, Root1, "Layout1");
    layout1->SetAlign(vaRight);
    layout1->SetWidth(116);
    layout1->Margins()->SetRect(vgRect(9, 9, 9, 9));
    Button1 = TopButton(this, layout1, "Button1", "Load...", 25, 0, 9);
    btnSave = TopButton(this, layout1, "btnSave", "Save...", 25, 0, 9);
    btnOk = TopButton(this, layout1, "btnOk", "OK", 25, 0, 9);
    Button2 = TopButton(this, layout1, "Button2", "Cancel", 25, 0, 9);
    editControl = Put<TvgControl>(this, layout1, "editControl");
    editControl->SetAlign(vaTop);
    editControl->SetHeight(141);
    // Zoom, crop, resize and clear all sit in this group, so disabling it switches them off
    // together until a picture is there.
    editControl->SetEnabled(false);
    btnPaste = TopButton(this, layout1, "btnPaste", "Paste", 26, 9, 0);
    btnPaste->SetVisible(false);  // the clipboard carries text only

    Button3 = TopButton(this, editControl, "Button3", "Clear", 26, 0, 0);
    cropButton = TopButton(this, editControl, "cropButton", "Crop", 34, 9, 0);
    Image1 = Put<TvgImage>(this, cropButton, "Image1");
    Image1->SetAlign(vaLeft);
    Image1->SetBounds(0, 0, 25, 26);
    Image1->Padding()->SetRect(vgRect(4, 4, 4, 4));
    Image1->SetHitTest(false);
    Image1->Bitmap().SetSize(48, 48);
    DrawCropMark(Image1->Bitmap());
    labelScale = Put<TvgLabel>(this, editControl, "labelScale");
    labelScale->SetAlign(vaTop);
    labelScale->SetHeight(26);
    labelScale->SetText("Scale: 100%");
    labelScale->SetTextAlign(vgTextAlignNear);
    trackScale = Put<TvgTrack>(this, editControl, "trackScale");
    trackScale->SetAlign(vaTop);
    trackScale->SetHeight(15);
    trackScale->SetResource("trackbarstyle");
    trackScale->SetMin(0.1f);
    trackScale->SetMax(4);
    trackScale->SetViewportSize(1);
    trackScale->SetValue(1);
    trackScale->SetTracking(true);
    auto* layout2 = Put<TvgLayout>(this, editControl, "Layout2");
    layout2->SetAlign(vaTop);
    layout2->SetHeight(27);
    layout2->Padding()->SetRect(vgRect(0, 8, 0, 0));
    btnFit = Put<TvgButton>(this, layout2, "btnFit");
    btnFit->SetText("Fit");
    btnFit->SetAlign(vaLeft);
    btnFit->SetWidth(43);
    btnOriginal = Put<TvgButton>(this, layout2, "btnOriginal");
    btnOriginal->SetText("1:1");
    btnOriginal->SetAlign(vaLeft);
    btnOriginal->SetWidth(43);
    btnOriginal->Padding()->SetRect(vgRect(9, 0, 0, 0));
    btnResize = TopButton(this, editControl, "btnResize", "Resize...", 26, 8, 0);

    Rectangle1 = Put<TvgPanel>(this, Root1, "Rectangle1");
    Rectangle1->SetAlign(vaClient);
    Rectangle1->Padding()->SetRect(vgRect(9, 9, 9, 9));
    ScrollBox1 = Put<TvgScrollBox>(this, Rectangle1, "ScrollBox1");
    ScrollBox1->SetAlign(vaClient);
    ScrollBox1->Padding()->SetRect(vgRect(4, 4, 4, 4));
    ScrollBox1->SetClipChildren(true);
    Preview = Put<TvgPaintBox>(this, ScrollBox1, "Preview");
    Preview->SetBounds(0, 0, 10, 10);
    // The paint box holds no picture of its own; what it shows is drawn from FBitmap at each
    // paint.
    Preview->OnPaint = [this](TPersistent* S, TvgCanvas* C) { PreviewPaint(S, C); };

    // This panel has no alignment, so it floats over the rest and its Y position is free to be
    // animated when it slides in and out.
    resizeLayout = Put<TvgBackground>(this, Root1, "resizeLayout");
    resizeLayout->SetBounds(149, 0, 319, 176);
    auto* shadow = new TvgShadowEffect(this);
    shadow->SetDistance(3);
    shadow->SetDirection(45);
    shadow->SetSoftness(1);
    shadow->SetOpacity(0.6f);
    shadow->SetShadowColor(0xFF000000);
    resizeLayout->AddObject(shadow);
    auto* group = Put<TvgGroupBox>(this, resizeLayout, "GroupBox1");
    group->SetText("Resize Bitmap:");
    group->SetBounds(13, 12, 172, 117);
    group->Margins()->SetRect(vgRect(16, 26, 56, 4));
    auto label = [&](const char* Text, float PadTop) {
        auto* l = Put<TvgLabel>(this, group, "");
        l->SetText(Text);
        l->SetAlign(vaTop);
        l->SetHeight(19);
        l->SetTextAlign(vgTextAlignNear);
        l->Padding()->SetRect(vgRect(0, PadTop, 0, 0));
    };
    auto number = [&](const char* Name) {
        auto* n = Put<TvgNumberBox>(this, group, Name);
        n->SetAlign(vaTop);
        n->SetBounds(0, 0, 100, 21);
        n->SetValueType(vgValueInteger);
        n->SetMin(1);
        // The limits keep a resize between 1 and 4000 pixels a side; the lower one rules out an
        // empty bitmap.
        n->SetMax(4000);
        n->SetValue(1);
        return n;
    };
    label("Width:", 0);
    newWidth = number("newWidth");
    label("Height:", 7);
    newHeight = number("newHeight");
    Button4 = Put<TvgButton>(this, resizeLayout, "Button4");
    Button4->SetText("OK");
    Button4->SetBounds(87, 139, 71, 26);
    Button5 = Put<TvgButton>(this, resizeLayout, "Button5");
    Button5->SetText("Cancel");
    Button5->SetBounds(166, 139, 79, 26);

    // Fn is captured by value because the stored handler outlives this helper and the constructor.
    auto on = [this](TvgButton* B, void (TvgBitmapEditor::*Fn)(TPersistent*)) {
        B->OnClick = [this, Fn](TPersistent* S) { (this->*Fn)(S); };
    };
    on(Button1, &TvgBitmapEditor::Button1Click);
    on(btnSave, &TvgBitmapEditor::btnSaveClick);
    on(btnOk, &TvgBitmapEditor::btnOkClick);
    on(Button2, &TvgBitmapEditor::Button2Click);
    on(Button3, &TvgBitmapEditor::Button3Click);
    on(cropButton, &TvgBitmapEditor::cropButtonClick);
    on(btnFit, &TvgBitmapEditor::btnFitClick);
    on(btnOriginal, &TvgBitmapEditor::btnOriginalClick);
    on(btnResize, &TvgBitmapEditor::btnResizeClick);
    on(Button4, &TvgBitmapEditor::Button4Click);
    on(Button5, &TvgBitmapEditor::Button5Click);
    trackScale->OnChange = [this](TPersistent* S) { trackScaleChange(S); };
    // A double click anywhere on the track bar goes back to 100%.
    trackScale->OnMouseDown = [this](TPersistent*, TMouseButton, TShiftState Shift, float, float) {
        if (Shift & ssDouble) trackScale->SetValue(1);
    };
    newWidth->OnChange = [this](TPersistent* S) { newWidthChange(S); };
    newHeight->OnChange = [this](TPersistent* S) { newHeightChange(S); };

    // Done after the last child is added, since each place depends on the heights and paddings of
    // those before it.
    for (TvgObject* stack : std::initializer_list<TvgObject*>{layout1, editControl, group}) StackInOrder(stack);
    // Both buttons are left-aligned and start at X 0; 43 + 9 = 52 puts "1:1" after "Fit".
    btnOriginal->Position()->SetX(btnFit->Width() + 9);

    // Form creation: the resize panel starts hidden, the bitmap is 1 x 1.
    resizeLayout->SetVisible(false);
    FSourceRect = vgRect(0, 0, 1, 1);
    // Must match the track bar's starting value of 1, as the first zoom change divides by it.
    FOldScale = 1;
}

TvgBitmapEditor::~TvgBitmapEditor() {
    // Clears the global only if it points at this form, so destroying a second editor does not
    // disturb the first.
    if (vgBitmapEditor == this) vgBitmapEditor = nullptr;
}

float TvgBitmapEditor::Zoom() const { return trackScale->Value(); }

void TvgBitmapEditor::SizePreview() {
    // Keeps the position and sets the size to the bitmap times the zoom: 200 x 100 at 1.5 gives
    // 300 x 150. The scroll box is then realigned to fit its new content.
    Preview->SetBounds(Preview->Position()->X(), Preview->Position()->Y(), FBitmap->Width() * Zoom(),
                       FBitmap->Height() * Zoom());
    ScrollBox1->Realign();
}

// Takes a copy, so the caller keeps its own bitmap. A null B leaves the picture as it is but still
// forgets the file name. A width of 1 counts as the empty placeholder and does not enable the
// editing controls.
void TvgBitmapEditor::AssignFromBitmap(const TvgBitmap* B) {
    FFileName.clear();
    if (B) FBitmap->Assign(*B);
    FSourceRect = vgRect(0, 0, FBitmap->Width(), FBitmap->Height());
    SizePreview();
    if (FBitmap->Width() > 1) {
        editControl->SetEnabled(true);
        btnOk->SetEnabled(true);
    }
}

// Writes the result into B: the whole picture without a usable selection, otherwise the selected
// part at the picture's own resolution. It reads the track bar and the selection, so it must be
// called while the form still exists.
void TvgBitmapEditor::AssignToBitmap(TvgBitmap* B) {
    if (!B) return;
    if (!FCropRect || FCropRect->Width() <= 0 || FCropRect->Height() <= 0) {
        B->Assign(*FBitmap);
        return;
    }
    const float z = Zoom();
    const float x = FCropRect->Position()->X(), y = FCropRect->Position()->Y();
    // Dividing by the zoom turns preview coordinates into bitmap pixels. At zoom 2 a selection at
    // (20, 10) of 100 x 60 becomes (10, 5) to (60, 35), hence a result of 50 x 30. Fractions are
    // cut off, not rounded.
    const TvgRect r = vgRect(x / z, y / z, (x + FCropRect->Width()) / z, (y + FCropRect->Height()) / z);
    const int w = int(vgRectWidth(r)), h = int(vgRectHeight(r));
    B->SetSize(w, h);
    const int left = int(r.Left), top = int(r.Top);
    // Rows and columns outside the source stay clear instead of reading past it.
    for (int i = 0; i < h; ++i) {
        const int sy = i + top;
        if (sy < 0 || sy >= FBitmap->Height()) continue;
        const uint32_t* src = FBitmap->GetScanline(sy);
        uint32_t* dst = B->GetScanline(i);
        for (int j = 0; j < w; ++j) {
            const int sx = j + left;
            if (sx >= 0 && sx < FBitmap->Width()) dst[j] = src[sx];
        }
    }
    // The pixels were written straight into the scanlines, so the bitmap has to be told that its
    // content changed.
    B->BitmapChanged();
}

void TvgBitmapEditor::Button1Click(TPersistent*) {
    std::string types;
    // The filter's list of types comes from the codec class, the same one that does the saving in
    // btnSaveClick.
    if (DefaultFilterClass)
        if (auto f = DefaultFilterClass()) types = f->GetFileTypes();
    const TvgOpenDialogResult r = vgOpenFileDialog("Images|" + types);
    if (!r.Confirmed) return;
    // A file that is no readable image leaves the bitmap as it was.
    TvgBitmap loaded(0, 0);
    bool read = false;
    // Success is recognised by the change notice: read stays false if loading ends without one,
    // and an exception sets it back. Loading into a separate bitmap is what keeps FBitmap intact
    // on failure.
    loaded.OnChange = [&](TPersistent*) { read = true; };
    try {
        loaded.LoadFromFile(r.FileName, 0);
    } catch (const std::exception&) {
        read = false;
    }
    // The handler refers to the local variable read, so it is taken off once the load is over.
    loaded.OnChange = nullptr;
    if (!read || loaded.IsEmpty()) {
        ShowMessagePopup("Bitmap Editor", "\"" + r.FileName + "\" is not an image that can be read.", vgMessageError,
                         vgMessageButtons({vgButtonOK}), vgScene1);
        return;
    }
    FFileName = r.FileName;
    // The order matters from here: SizePreview takes its size from FBitmap, and painting uses
    // FSourceRect, so both are renewed before the layout.
    FBitmap->Assign(loaded);
    Preview->Repaint();
    FSourceRect = vgRect(0, 0, FBitmap->Width(), FBitmap->Height());
    SizePreview();
    editControl->SetEnabled(true);
    btnOk->SetEnabled(true);
}

void TvgBitmapEditor::btnSaveClick(TPersistent*) {
    const TvgSaveDialogResult r = SaveProc()(FFileName, "PNG Image|*.png|JPEG Image|*.jpeg|BMP Image|*.bmp", "png");
    if (!r.Confirmed || r.FileName.empty()) return;
    // The codec picks the format by the extension; one it cannot write, or a file that cannot be
    // made, is said so instead of passing for saved.
    std::string why;
    bool saved = false;
    try {
        // With no codec class set, codec is null and saved stays false, so the user gets the
        // general message. An exception's text, if there is one, takes its place.
        std::unique_ptr<TvgFilter> codec = DefaultFilterClass ? DefaultFilterClass() : nullptr;
        saved = codec && codec->SaveToFile(r.FileName, *FBitmap, "");
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (saved) return;
    ShowMessagePopup(
        "Bitmap Editor",
        "The picture could not be saved to \"" + r.FileName + "\"." +
            (why.empty() ? " Choose a .png, .jpeg or .bmp name in a folder you may write to." : "\n" + why),
        vgMessageError, vgMessageButtons({vgButtonOK}), vgScene1);
}

// OK copies nothing by itself; it only ends the dialog with a result that the caller can test
// before calling AssignToBitmap.
void TvgBitmapEditor::btnOkClick(TPersistent*) { SetModalResult(mrOk); }
void TvgBitmapEditor::Button2Click(TPersistent*) { SetModalResult(mrCancel); }

void TvgBitmapEditor::PreviewPaint(TPersistent*, TvgCanvas* Canvas) {
    if (!Canvas || FBitmap->IsEmpty()) return;
    const float z = Zoom();
    // Draws from the paint box's own origin at full opacity; scrolling is left to the scroll box.
    // The target size follows FSourceRect, which therefore has to match the bitmap.
    Canvas->DrawBitmap(*FBitmap, FSourceRect, vgRect(0, 0, vgRectWidth(FSourceRect) * z, vgRectHeight(FSourceRect) * z),
                       1, false);
}

void TvgBitmapEditor::trackScaleChange(TPersistent*) {
    const float z = Zoom();
    SizePreview();
    if (FCropRect) {
        // Rescales the selection by the change in zoom so that it covers the same pixels. From 1
        // to 2, k is 2 and a selection at (10, 10) of 80 x 80 becomes (20, 20) of 160 x 160.
        const float k = z / FOldScale;
        FCropRect->SetBounds(FCropRect->Position()->X() * k, FCropRect->Position()->Y() * k, FCropRect->Width() * k,
                             FCropRect->Height() * k);
    }
    // Stored only after the selection has been rescaled; set earlier, k would always be 1 and the
    // selection would drift off its pixels.
    FOldScale = z;
    labelScale->SetText("Scale: " + std::to_string(RoundEven(z * 100.0)) + "%");
}

void TvgBitmapEditor::btnFitClick(TPersistent*) {
    TvgRect r = vgRect(0, 0, FBitmap->Width(), FBitmap->Height());
    const float ratio = vgFitRect(r, ScrollBox1->GetLocalRect());
    // The ratio is how many times the picture exceeds the box, so its inverse is the zoom: 2 gives
    // 0.5. Setting the track bar does the rest through trackScaleChange.
    if (ratio > 0) trackScale->SetValue(1 / ratio);
}

void TvgBitmapEditor::btnOriginalClick(TPersistent*) { trackScale->SetValue(1); }

// A toggle: with a selection present it removes it and goes back to the full picture, otherwise it
// makes one. Button3Click relies on the first branch.
void TvgBitmapEditor::cropButtonClick(TPersistent*) {
    if (FCropRect) {
        delete FCropRect;
        FCropRect = nullptr;
        Preview->Repaint();
        cropButton->SetText("Crop");
        return;
    }
    // Fitted before the selection exists, so the whole picture is in view and the zoom change has
    // no selection to rescale.
    btnFitClick(nullptr);
    FCropRect = new TvgSelection(this);
    FCropRect->SetParentBounds(true);
    Preview->AddObject(FCropRect);
    cropButton->SetText("Full");
    const float w = FBitmap->Width(), h = FBitmap->Height(), z = Zoom();
    // The selection starts as the middle 80%: for 500 x 300 at zoom 0.5 it is at (25, 15) with a
    // size of 200 x 120.
    FCropRect->SetBounds(int(w * 0.1f * z), int(h * 0.1f * z), w * 0.8f * z, int(h * 0.8f * z));
    // The bounds above were worked out for this zoom, so the next change must scale from it.
    FOldScale = z;
}

void TvgBitmapEditor::Button3Click(TPersistent*) {
    editControl->SetEnabled(false);
    // OK stays available so that an emptied picture can be confirmed as the result.
    btnOk->SetEnabled(true);
    // Called only with a selection present; without one the toggle would create it instead.
    if (FCropRect) cropButtonClick(nullptr);
    trackScale->SetValue(1);
    FBitmap->SetSize(1, 1);
    FSourceRect = vgRect(0, 0, 1, 1);
    SizePreview();
}

void TvgBitmapEditor::btnResizeClick(TPersistent*) {
    // Each SetValue can run the change handler that adjusts the other box. Both start from the
    // bitmap's own size, so the pair agrees with its proportions.
    newWidth->SetValue(FBitmap->Width());
    newHeight->SetValue(FBitmap->Height());
    resizeLayout->SetVisible(true);
    // Moved just above the top edge before the animation, which brings it down to Y 0 in 0.3
    // seconds.
    resizeLayout->Position()->SetY(-resizeLayout->Height());
    resizeLayout->AnimateFloat("Position.Y", 0, 0.3f, vgAnimationIn, vgInterpolationLinear);
}

void TvgBitmapEditor::newWidthChange(TPersistent*) {
    if (FBitmap->Width() <= 0) return;
    // Keeps the proportions: for a 640 x 480 picture a width of 320 gives 480 / 640 * 320 = 240.
    // newHeightChange does the reverse and gets 320 back from 240.
    newHeight->SetValue(RoundEven(double(FBitmap->Height()) / FBitmap->Width() * newWidth->Value()));
}

void TvgBitmapEditor::newHeightChange(TPersistent*) {
    if (FBitmap->Height() <= 0) return;
    newWidth->SetValue(RoundEven(double(FBitmap->Width()) / FBitmap->Height() * newHeight->Value()));
}

void TvgBitmapEditor::SlideOut() {
    // The waiting form of the animation is used because the panel is hidden on the next line;
    // hiding it earlier would cut the slide short.
    resizeLayout->AnimateFloatWait("Position.Y", -resizeLayout->Height(), 0.3f, vgAnimationIn, vgInterpolationLinear);
    resizeLayout->SetVisible(false);
}

void TvgBitmapEditor::Button4Click(TPersistent*) {
    // AssignFromBitmap forgets the file name, so it is kept here and put back; a later save then
    // still starts from the loaded file.
    const std::string name = FFileName;
    const int w = int(newWidth->Value()), h = int(newHeight->Value());
    TvgBitmap resized(w, h);
    if (TvgCanvas* c = resized.GetCanvas(); c && c->BeginScene()) {
        c->Clear(0);
        // Stretches the whole old picture over the new size. The clear before it gives transparent
        // pixels to blend onto, so the picture's own transparency is kept.
        c->DrawBitmap(*FBitmap, vgRect(0, 0, FBitmap->Width(), FBitmap->Height()), vgRect(0, 0, w, h), 1, false);
        c->EndScene();
    }
    AssignFromBitmap(&resized);
    FFileName = name;
    SlideOut();
}

// Leaves the bitmap alone. The numbers typed in need no reset, since btnResizeClick fills both
// boxes afresh.
void TvgBitmapEditor::Button5Click(TPersistent*) { SlideOut(); }
