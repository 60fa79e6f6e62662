/*
 * Builds the brush designer form in code and runs it either as one shared window or as a modal
 * dialog. SetComp lists the brushes of a component and SetBrush shows one of them on the page of
 * its style; from then on the page handlers write edits straight into that brush. FShowing is set
 * while SetBrush fills the editors, so that handlers can tell filling from editing. TvgBrushDialog
 * runs the same form on a brush of its own and puts the old value back on Cancel. EditBrush,
 * EditGradient and EditColor wrap that dialog and hand a result back only after OK.
 */
#include "vg_brushdesign.h"

#include <cmath>
#include <cstdio>

#include "vg_bitmap.h"
#include "vg_bitmapeditor.h"
#include "vg_buttons.h"
#include "vg_colorcontrols.h"
#include "vg_colortext.h"
#include "vg_designer.h"
#include "vg_indicators.h"
#include "vg_inputdialog.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_popupbox.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_textbox.h"
#include "vg_windows.h"

// The shared designer that ShowBrushDesigner creates and reuses. Closing or deleting that form
// sets it back to null, so the next call makes a new one.
TvgBrushDesign* vgBrushDesignerForm = nullptr;

namespace {

// Owner and Parent differ on purpose: the form owns each control, while Parent is where it sits in
// the visual tree. An empty name leaves the control unnamed, as with the channel letters. The
// control joins its parent before the caller sets alignment and size.
template <class T>
T* Put(TComponent* Owner, TvgObject* Parent, const char* Name) {
    auto* t = new T(Owner);
    if (Name && *Name) t->SetName(Name);
    Parent->AddObject(t);
    return t;
}

// A page of the tab control: no fill, no stroke.
TvgRectangle* PlainRect(TComponent* Owner, TvgObject* Parent, const char* Name) {
    auto* r = Put<TvgRectangle>(Owner, Parent, Name);
    r->Fill().SetStyle(vgBrushNone);
    r->Stroke().SetStyle(vgBrushNone);
    r->Margins()->SetRect(vgRect(8, 8, 8, 8));
    return r;
}

// Packs the boxes as alpha, red, green, blue from the top byte down. R 255, G 128, B 0 and A 255
// give 0xFFFF8000.
TvgColor ColorOfBoxes(TvgNumberBox* R, TvgNumberBox* G, TvgNumberBox* B, TvgNumberBox* A) {
    // The fraction is cut off and the mask keeps each channel within its own byte, so one box
    // cannot spill into its neighbour.
    auto byte = [](TvgNumberBox* n) { return uint32_t(std::trunc(n->Value())) & 0xFFu; };
    return (byte(A) << 24) | (byte(R) << 16) | (byte(G) << 8) | byte(B);
}

// The reverse of ColorOfBoxes. The boxes are set one after another, so between two calls they hold
// a mix of the old and the new colour.
void ShowBytes(TvgColor C, TvgNumberBox* R, TvgNumberBox* G, TvgNumberBox* B, TvgNumberBox* A) {
    R->SetValue(float((C >> 16) & 0xFF));
    G->SetValue(float((C >> 8) & 0xFF));
    B->SetValue(float(C & 0xFF));
    A->SetValue(float(C >> 24));
}

// Cuts toward zero and does not round: -89.6 becomes "-89".
std::string IntText(float V) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", int(std::trunc(V)));
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- designer form

const TClassInfo& TvgBrushDesign::StaticClassInfo() {
    // No factory is given, unlike for TvgBrushDialog below: the form is built by its constructor,
    // not created by class name from a stream.
    static const TClassInfo info("TvgBrushDesign", &TvgForm::StaticClassInfo());
    return info;
}

// The order matters: form and scene first, then the pages, then the tabs that refer to the pages,
// and the handlers last, so that setting initial values calls none of them.
TvgBrushDesign::TvgBrushDesign(TComponent* AOwner) : TvgForm(AOwner) {
    SetCaption("Brush Designer");
    SetBorderStyle(bsNone);
    SetBounds(0, 0, 335, 461);
    MinWidth = 350;
    MinHeight = 420;
    SetPosition(poOwnerFormCenter);
    SetLayered(true);
    OnClose = [this](TPersistent* S, TCloseAction& A) { FormClose(S, A); };
    OnCreate = [this](TPersistent* S) { FormCreate(S); };

    vgBrushDesigner = new TvgScene(this);
    vgBrushDesigner->SetName("vgBrushDesigner");
    vgBrushDesigner->SetAlign(alClient);
    vgBrushDesigner->SetTransparency(true);
    dsgnRoot = new TvgBackground(this);
    dsgnRoot->SetName("dsgnRoot");
    dsgnRoot->SetAlign(vaClient);
    dsgnRoot->Margins()->SetRect(vgRect(4, 4, 4, 4));
    dsgnRoot->SetHitTest(false);
    dsgnRoot->Fill()->SetStyle(vgBrushNone);
    vgBrushDesigner->AddObject(dsgnRoot);
    dsgnRoot->SetBounds(0, 0, 335, 461);

    HudWindow1 = Put<TvgHudWindow>(this, dsgnRoot, "HudWindow1");
    HudWindow1->SetAlign(vaContents);
    HudWindow1->Margins()->SetRect(vgRect(20, 40, 20, 13));
    HudWindow1->SetText("Brush Designer");
    HudWindow1->Font().SetSize(11);
    HudWindow1->Font().SetStyle(vgFontBold);
    HudWindow1->SetTextAlign(vgTextAlignNear);
    HudWindow1->Fill().SetColor("#F5333333");

    brushList = Put<TvgListBox>(this, HudWindow1, "brushList");
    brushList->SetAlign(vaTop);
    brushList->SetHeight(100);
    brushList->Padding()->SetRect(vgRect(0, 0, 0, 4));
    brushList->SetResource("hudlistboxstyle");
    brushList->SetHideSelectionUnfocused(false);

    // Top-aligned siblings keep the order of their positions: each is placed below the last first.
    brushTabControl = Put<TvgTabControl>(this, HudWindow1, "brushTabControl");
    brushTabControl->Position()->SetY(200);
    brushTabControl->SetAlign(vaTop);
    brushTabControl->SetHeight(259);
    brushTabControl->Padding()->SetRect(vgRect(0, 3, 0, 0));
    brushTabControl->SetResource("hudtabcontrolstyle");

    Layout6 = Put<TvgLayout>(this, HudWindow1, "Layout6");
    // 500 lies past the tab control's 200 + 259 = 459, so the button row sorts below it.
    Layout6->Position()->SetY(500);
    Layout6->SetAlign(vaTop);
    Layout6->SetHeight(33);
    Layout6->Margins()->SetRect(vgRect(5, 5, 5, 5));
    btnCancel = Put<TvgButton>(this, Layout6, "btnCancel");
    btnCancel->SetText("Cancel");
    btnCancel->SetAlign(vaRight);
    btnCancel->SetBounds(200, 0, 64, 23);
    // OK and Cancel stay hidden in the shared designer, which edits the brush directly.
    // TvgBrushDialog::Prepare shows them.
    btnCancel->SetVisible(false);
    btnCancel->SetResource("hudbuttonstyle");
    btnCancel->SetCancel(true);
    btnOK = Put<TvgButton>(this, Layout6, "btnOK");
    btnOK->SetText("OK");
    btnOK->SetAlign(vaRight);
    btnOK->SetBounds(100, 0, 72, 23);
    btnOK->Padding()->SetRect(vgRect(0, 0, 8, 0));
    btnOK->SetVisible(false);
    btnOK->SetResource("defaultbuttonstyle");
    btnOK->SetDefault(true);
    // The button has a layout of its own so that two settings do not overwrite each other: Prepare
    // hides the layout when the dialog does not offer resources, while brushTabControlChange
    // switches the button with the chosen tab.
    makeResLayout = Put<TvgLayout>(this, Layout6, "makeResLayout");
    makeResLayout->SetAlign(vaLeft);
    makeResLayout->SetWidth(115);
    btnMakeRes = Put<TvgButton>(this, makeResLayout, "btnMakeRes");
    btnMakeRes->SetText("Make a Resource");
    btnMakeRes->SetAlign(vaLeft);
    btnMakeRes->SetWidth(108);
    btnMakeRes->SetResource("hudbuttonstyle");

    // ---- the solid page
    panelSolid = PlainRect(this, brushTabControl, "panelSolid");
    // Builds the column of channel boxes that the solid and gradient pages share. Boxes holds the
    // addresses of the form's fields, so the new controls land in those members; the layout and
    // the hex box come back as the result.
    auto colorColumn = [this](TvgObject* Parent, const char* Cont, TvgNumberBox** Boxes[4], const char* const Names[4],
                              const char* Hex) -> std::pair<TvgLayout*, TvgTextBox*> {
        auto* cont = Put<TvgLayout>(this, Parent, Cont);
        cont->SetAlign(vaRight);
        cont->SetWidth(94);
        cont->Margins()->SetRect(vgRect(4, 4, 0, 0));
        static const char* const kLetters[4] = {"R", "G", "B", "A"};
        static const float kTops[4] = {0, 25, 50, 77};
        // Letters, tops, names and field addresses are read with the same index, so they must stay
        // in the order R, G, B, A.
        for (int i = 0; i < 4; ++i) {
            auto* l = Put<TvgLabel>(this, cont, "");
            l->SetText(kLetters[i]);
            l->SetBounds(4, kTops[i], 12, 19);
            l->SetResource("hudlabelstyle");
            auto* n = Put<TvgNumberBox>(this, cont, Names[i]);
            n->SetBounds(20, kTops[i], 70, 19);
            n->SetResource("hudnumberboxstyle");
            n->SetValueType(vgValueInteger);
            // The range is that of one colour byte; a larger value would be wrapped by the mask in
            // ColorOfBoxes.
            n->SetMin(0);
            n->SetMax(255);
            n->SetHorzIncrement(1);
            n->SetVertIncrement(5);
            *Boxes[i] = n;
        }
        auto* hex = Put<TvgTextBox>(this, cont, Hex);
        hex->SetBounds(1, 112, 89, 22);
        hex->SetResource("hudtextboxstyle");
        return {cont, hex};
    };

    solidQuad = Put<TvgColorQuad>(this, panelSolid, "solidQuad");
    solidQuad->SetAlign(vaClient);
    solidQuad->SetHue(0.5f);
    solidQuad->SetAlpha(1);
    solidPicker = Put<TvgColorPicker>(this, panelSolid, "solidPicker");
    solidPicker->SetAlign(vaRight);
    solidPicker->SetWidth(22);
    solidPicker->Padding()->SetRect(vgRect(1, 0, 0, 0));
    solidPicker->SetHue(0.5f);
    // Picker, quad and colour box are linked in a chain. The page is therefore filled by giving
    // the picker a colour, and solidQuadChange reads hue, saturation and luminance back from the
    // quad.
    solidPicker->SetColorQuad(solidQuad);
    {
        TvgNumberBox** boxes[4] = {&textSolidR, &textSolidG, &textSolidB, &textSolidA};
        const char* const names[4] = {"textSolidR", "textSolidG", "textSolidB", "textSolidA"};
        auto [cont, hex] = colorColumn(panelSolid, "solidCont", boxes, names, "textSolidHex");
        solidCont = cont;
        textSolidHex = hex;
    }
    auto* layout1 = Put<TvgLayout>(this, panelSolid, "Layout1");
    layout1->SetAlign(vaBottom);
    layout1->SetHeight(24);
    solidColorRect = Put<TvgColorBox>(this, layout1, "solidColorRect");
    solidColorRect->SetAlign(vaLeft);
    solidColorRect->SetWidth(161);
    solidQuad->SetColorBox(solidColorRect);
    auto* layout2 = Put<TvgLayout>(this, panelSolid, "Layout2");
    layout2->SetAlign(vaBottom);
    layout2->SetHeight(50);

    // ---- the gradient page
    panelGradient = PlainRect(this, brushTabControl, "panelGradient");
    gradQuad = Put<TvgColorQuad>(this, panelGradient, "gradQuad");
    gradQuad->SetAlign(vaClient);
    gradQuad->SetAlpha(1);
    gradPicker = Put<TvgColorPicker>(this, panelGradient, "gradPicker");
    gradPicker->SetAlign(vaRight);
    gradPicker->SetWidth(22);
    gradPicker->SetColorQuad(gradQuad);
    {
        TvgNumberBox** boxes[4] = {&textGradR, &textGradG, &textGradB, &textGradA};
        const char* const names[4] = {"textGradR", "textGradG", "textGradB", "textGradA"};
        auto [cont, hex] = colorColumn(panelGradient, "gradCont", boxes, names, "textGradHex");
        gradCont = cont;
        textGradHex = hex;
    }
    // The swatch row also carries the kind and the angle dial, so it is as tall as the dial.
    auto* layout3 = Put<TvgLayout>(this, panelGradient, "Layout3");
    layout3->SetAlign(vaBottom);
    layout3->SetHeight(38);
    gradColorRect = Put<TvgColorBox>(this, layout3, "gradColorRect");
    gradColorRect->SetAlign(vaLeft);
    gradColorRect->SetWidth(136);
    gradColorRect->Padding()->SetRect(vgRect(0, 7, 0, 7));
    gradQuad->SetColorBox(gradColorRect);
    auto* layout4 = Put<TvgLayout>(this, panelGradient, "Layout4");
    layout4->SetAlign(vaBottom);
    layout4->SetHeight(50);
    layout4->Margins()->SetRect(vgRect(0, 6, 0, 0));
    gradEditor = Put<TvgGradientEdit>(this, layout4, "gradEditor");
    gradEditor->SetAlign(vaTop);
    gradEditor->SetHeight(26);
    gradEditor->Padding()->SetRect(vgRect(-8, 10, -8, -4));
    // Links the stops to the picker. The quad's colour then goes to the stop the editor has
    // current, see gradQuadChange.
    gradEditor->SetColorPicker(gradPicker);
    gradAngle = Put<TvgAngleButton>(this, layout3, "gradAngle");
    gradKind = Put<TvgPopupBox>(this, layout3, "gradKind");
    gradKind->SetAlign(vaRight);
    gradKind->SetWidth(89);
    gradKind->Padding()->SetRect(vgRect(0, 8, 6, 8));
    gradKind->SetResource("hudpopupboxstyle");
    // The order has to match the gradient style values: SetBrush uses the style as the index, and
    // gradKindChange takes index 1 as radial.
    gradKind->Items().Add("Linear");
    gradKind->Items().Add("Radial");
    gradKind->SetItemIndex(0);
    gradAngle->SetAlign(vaRight);
    gradAngle->SetWidth(39);
    gradAngle->SetResource("hudanglebuttonstyle");
    // The dial works in steps of 5, so a gradient at 33 degrees cannot be shown exactly. SetBrush
    // must not let the dial write such a value back.
    gradAngle->SetFrequency(5);
    gradAngle->SetValue(-90);
    gradAngleLabel = Put<TvgLabel>(this, gradAngle, "gradAngleLabel");
    gradAngleLabel->SetAlign(vaCenter);
    gradAngleLabel->SetResource("hudlabelstyle");
    gradAngleLabel->Font().SetSize(8);
    gradAngleLabel->SetTextAlign(vgTextAlignCenter);
    // The label lies over the dial; without hit testing, presses on the number go to the dial
    // beneath.
    gradAngleLabel->SetHitTest(false);
    gradAngleLabel->SetBounds(0, 0, 30, 14);

    // ---- the bitmap page
    panelBitmap = Put<TvgLayout>(this, brushTabControl, "panelBitmap");
    Rectangle1 = Put<TvgRectangle>(this, panelBitmap, "Rectangle1");
    Rectangle1->SetAlign(vaClient);
    Rectangle1->Padding()->SetRect(vgRect(4, 2, 4, 4));
    Rectangle1->SetClipChildren(true);
    Rectangle1->Fill().SetColor("#FF282828");
    Rectangle1->Stroke().SetColor("#80FFFFFF");
    bitmapImage = Put<TvgImage>(this, Rectangle1, "bitmapImage");
    bitmapImage->SetAlign(vaClient);
    bitmapImage->Padding()->SetRect(vgRect(4, 4, 4, 4));
    bitmapImage->SetWrapMode(vgImageFit);
    {
        // A small checker stands in until a bitmap is chosen.
        TvgBitmap sample(16, 16);
        // Squares of 4 by 4 pixels: at x = 5, y = 0 the sum is 1 + 0, odd, so the lighter colour;
        // at x = 5, y = 5 it is 2, even, so the darker one.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) sample.GetScanline(y)[x] = ((x / 4 + y / 4) % 2) ? 0xFFC9D1DAu : 0xFF8A97A6u;
        bitmapImage->SetBitmap(sample);
    }
    auto* layout5 = Put<TvgLayout>(this, panelBitmap, "Layout5");
    layout5->SetAlign(vaTop);
    layout5->SetHeight(26);
    layout5->Padding()->SetRect(vgRect(8, 8, 8, 0));
    btnSelectBitmap = Put<TvgButton>(this, layout5, "btnSelectBitmap");
    btnSelectBitmap->SetText("Select...");
    btnSelectBitmap->SetBounds(0, 2, 80, 22);
    btnSelectBitmap->SetResource("hudbuttonstyle");
    auto* tileLabel = Put<TvgLabel>(this, layout5, "tileModeLabel");
    tileLabel->SetText("TileMode");
    tileLabel->SetBounds(96, 2, 60, 22);
    tileLabel->SetResource("hudlabelstyle");
    tileModeList = Put<TvgPopupBox>(this, layout5, "tileModeList");
    tileModeList->SetBounds(158, 2, 112, 22);
    tileModeList->SetResource("hudpopupboxstyle");
    // The entries must follow the order of TvgWrapMode, because the index is cast to that type and
    // back without a table.
    for (const char* s : {"vgWrapTile", "vgWrapTileOriginal", "vgWrapTileStretch"}) tileModeList->Items().Add(s);
    tileModeList->SetItemIndex(0);

    // ---- the resource page
    panerRes = Put<TvgLayout>(this, brushTabControl, "panerRes");
    resList = Put<TvgListBox>(this, panerRes, "resList");
    resList->SetAlign(vaClient);
    resList->Padding()->SetRect(vgRect(8, 8, 8, 8));
    resList->SetResource("hudlistboxstyle");
    resList->SetHideSelectionUnfocused(false);

    // ---- the tabs, in their order
    auto tab = [this](const char* Name, const char* Text, TvgVisualObject* Page) {
        // A null page, as for the tab "None", gives a tab with nothing to edit.
        auto* t = Put<TvgTabItem>(this, brushTabControl, Name);
        t->SetText(Text);
        t->SetWidth(54);
        t->SetResource("hudtabitemstyle");
        t->SetLayout(Page);
        return t;
    };
    tabNone = tab("tabNone", "None", nullptr);
    tabSolid = tab("tabSolid", "Solid", panelSolid);
    tabGradient = tab("tabGradient", "Gradient", panelGradient);
    tabBitmap = tab("tabBitmap", "Bitmap", panelBitmap);
    tabRes = tab("tabRes", "Resource", panerRes);
    // Opens on the solid page. No brush is set and no handler is connected yet, so this changes no
    // style.
    brushTabControl->SetItemIndex(1);

    // ---- handlers
    brushList->OnChange = [this](TPersistent* S) { brushListChange(S); };
    brushTabControl->OnChange = [this](TPersistent* S) { brushTabControlChange(S); };
    solidQuad->OnChange = [this](TPersistent* S) { solidQuadChange(S); };
    // One handler serves the four boxes, since it reads the whole colour from them whichever one
    // changed.
    for (TvgNumberBox* n : {textSolidR, textSolidG, textSolidB, textSolidA})
        n->OnChange = [this](TPersistent* S) { textSolidRChange(S); };
    textSolidHex->OnChange = [this](TPersistent* S) { textSolidHexChange(S); };
    gradQuad->OnChange = [this](TPersistent* S) { gradQuadChange(S); };
    gradEditor->OnChange = [this](TPersistent* S) { gradEditorChange(S); };
    for (TvgNumberBox* n : {textGradR, textGradG, textGradB, textGradA})
        n->OnChange = [this](TPersistent* S) { textGradRChange(S); };
    textGradHex->OnChange = [this](TPersistent* S) { textGradHexChange(S); };
    gradKind->OnChange = [this](TPersistent* S) { gradKindChange(S); };
    gradAngle->OnChange = [this](TPersistent* S) { gradAngleChange(S); };
    btnSelectBitmap->OnClick = [this](TPersistent* S) { btnSelectBitmapClick(S); };
    tileModeList->OnChange = [this](TPersistent* S) { tileModeListChange(S); };
    resList->OnChange = [this](TPersistent* S) { resListChange(S); };
    btnMakeRes->OnClick = [this](TPersistent* S) { btnMakeResClick(S); };
    btnOK->OnClick = [this](TPersistent* S) { btnOKClick(S); };
    btnCancel->OnClick = [this](TPersistent* S) { btnCancelClick(S); };
    HudWindow1->OnCloseClick = [this](TPersistent*) { Close(); };
    // One layout pass once everything is in place.
    dsgnRoot->Realign();
}

TvgBrushDesign::~TvgBrushDesign() {
    // The component may live longer than the form, so its notice is taken back; otherwise it would
    // later call a form that is gone.
    if (auto* c = dynamic_cast<TComponent*>(FComp)) c->RemoveFreeNotification(this);
    if (vgBrushDesignerForm == this) vgBrushDesignerForm = nullptr;
    // The controls outlive this part of the form: nothing they fire on the way out may reach the
    // handlers of a form that is half gone.
    FBrush = nullptr;
    FComp = nullptr;
    FScene = nullptr;
    OnClose = nullptr;
    OnCreate = nullptr;
    brushList->OnChange = nullptr;
    brushTabControl->OnChange = nullptr;
    solidQuad->OnChange = nullptr;
    gradQuad->OnChange = nullptr;
    gradEditor->OnChange = nullptr;
    gradKind->OnChange = nullptr;
    gradAngle->OnChange = nullptr;
    tileModeList->OnChange = nullptr;
    resList->OnChange = nullptr;
    for (TvgNumberBox* n : {textSolidR, textSolidG, textSolidB, textSolidA, textGradR, textGradG, textGradB, textGradA})
        n->OnChange = nullptr;
    textSolidHex->OnChange = nullptr;
    textGradHex->OnChange = nullptr;
    for (TvgButton* b : {btnSelectBitmap, btnMakeRes, btnOK, btnCancel}) b->OnClick = nullptr;
    HudWindow1->OnCloseClick = nullptr;
}

void TvgBrushDesign::FormClose(TPersistent*, TCloseAction& Action) {
    // A modal run frees its designer itself once the run is over; only the shared one frees itself.
    // Only the shared designer forgets the shared reference: a dialog closing must not orphan it.
    if (!Modal()) Action = caFree;
    if (vgBrushDesignerForm == this) vgBrushDesignerForm = nullptr;
}

void TvgBrushDesign::FormCreate(TPersistent*) {}

void TvgBrushDesign::Notification(TComponent* AComponent, TOperation Operation) {
    TvgForm::Notification(AComponent, Operation);
    // The component is going away and its brushes with it. SetBrush(nullptr) stops the handlers
    // from writing to a dead brush, and SetComp(nullptr) empties the list, whose rows still point
    // at those brushes.
    if (Operation == TOperation::opRemove && FComp && AComponent == dynamic_cast<TComponent*>(FComp)) {
        FComp = nullptr;  // gone: no free notice to take back
        SetBrush(nullptr);
        SetComp(nullptr);
    }
}

TvgObject* TvgBrushDesign::SceneRoot() const { return FScene ? FScene->GetRoot() : nullptr; }

// Gives the stop the gradient editor has current, or null when none is. It points into the
// editor's own gradient, not the brush's, so after changing it a caller has to pass the gradient
// on with UpdateGradient or SetGradient.
TvgGradientPoint* TvgBrushDesign::CurrentStop() const {
    return gradEditor->CurrentPoint() < 0 ? nullptr
                                          : gradEditor->Gradient().Points().GetPoint(gradEditor->CurrentPoint());
}

void TvgBrushDesign::RepaintComp() {
    // The component need not be visual, a scene for example; then there is nothing to repaint
    // here.
    if (auto* v = dynamic_cast<TvgVisualObject*>(FComp)) v->Repaint();
}

// ---- listing a component's brushes

void TvgBrushDesign::SetComp(TPersistent* Value) {
    // The notice is taken back from the former component before it is replaced. Setting the same
    // component again keeps its registration.
    if (auto* old = dynamic_cast<TComponent*>(FComp); old && old != Value) old->RemoveFreeNotification(this);
    FComp = Value;
    // Asks to be told when the component is deleted; Notification relies on it to drop the
    // pointers in time.
    if (auto* c = dynamic_cast<TComponent*>(FComp)) c->FreeNotification(this);
    // A scene counts as its own scene, while an object gives the one it sits in. The resource
    // functions search from that scene's root.
    if (auto* s = dynamic_cast<TvgCustomScene*>(Value))
        FScene = s;
    else if (auto* o = dynamic_cast<TvgObject*>(Value))
        FScene = o->Scene();

    // Dropped before the list is cleared, so a change event from the list finds no brush to work
    // on. It also lets the loop below pick the first brush it meets.
    SetBrush(nullptr);
    brushList->Clear();
    // Starts at 4 and grows by the height of each row: three brushes give 4 + 3 * 23 = 73.
    brushList->SetHeight(4);
    if (!Value) return;
    for (const TPropInfo* p : Value->ClassInfo().Properties()) {
        // Skips plain values and object properties that have no getter.
        if (p->Kind != TPropKind::Class || !p->GetObject) continue;
        TPersistent* obj = p->GetObject(*Value);
        // Exactly brushes: descendants are not listed.
        if (!obj || obj->ClassInfo().Name() != "TvgBrush") continue;
        auto* brush = static_cast<TvgBrush*>(obj);
        auto* item = new TvgListBoxItem(this);
        item->SetHeight(23);
        // The row points at the component's brush without owning it. The name test above is what
        // makes the plain cast in brushListChange correct.
        item->TagObject = brush;
        brushList->AddObject(item);
        auto* label = new TvgLabel(this);
        label->SetAlign(vaClient);
        // Lets a click on the text reach the row, which is what gets selected.
        label->SetHitTest(false);
        label->SetText(p->Name);
        label->SetResource("hudlabelstyle");
        label->SetTextAlign(vgTextAlignNear);
        label->Padding()->SetRect(vgRect(6, 0, 0, 0));
        item->AddObject(label);
        brushList->SetHeight(brushList->Height() + item->Height());
        // The first brush is shown once its row is in the list, because SetBrush looks for that
        // row to select it.
        if (!FBrush) SetBrush(brush);
    }
    brushList->SetItemIndex(0);
}

void TvgBrushDesign::brushListChange(TPersistent*) {
    TvgListBoxItem* item = brushList->Selected();
    if (!item || !item->TagObject) return;
    auto* brush = static_cast<TvgBrush*>(item->TagObject);
    // SetBrush selects the matching row, which may bring the change event back here. The
    // comparison ends that circle.
    if (brush != FBrush) SetBrush(brush);
}

// ---- showing a brush

void TvgBrushDesign::SetBrush(TvgBrush* Value) {
    FBrush = Value;
    // Without a brush the editors keep what they show; their handlers return early because FBrush
    // is null.
    if (!FBrush) return;
    // Showing a brush fills the editors, whose change handlers would write their rounded values
    // (the angle dial snaps to its steps) back into a brush nobody touched.
    const bool wasShowing = FShowing;
    FShowing = true;
    // Puts the flag back on every way out, an exception included. It restores the former value
    // instead of false, so a nested call does not end the showing of the outer one.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{FShowing, wasShowing};
    switch (FBrush->Style()) {
    // Changing the tab may call brushTabControlChange, which does not test FShowing and writes the
    // style of that tab. The tab chosen here therefore has to be the one that stands for the
    // brush's own style.
    case vgBrushNone: brushTabControl->SetActiveTabItem(tabNone); break;
    case vgBrushSolid:
        solidPicker->SetColor(FBrush->GetSolidColor());
        // The gradient is loaded for a solid brush too. When the user then picks the gradient tab,
        // brushTabControlChange writes the editor's gradient into the brush, and it must not be
        // one left from another brush.
        gradEditor->SetGradient(FBrush->Gradient());
        brushTabControl->SetActiveTabItem(tabSolid);
        // Shown also when the quad had nothing to change.
        if (FBrush) {
            ShowBytes(FBrush->GetSolidColor(), textSolidR, textSolidG, textSolidB, textSolidA);
            textSolidHex->SetText(vgColorToStr(FBrush->GetSolidColor()));
        }
        break;
    case vgBrushGradient: {
        solidPicker->SetColor(FBrush->GetSolidColor());
        gradEditor->SetGradient(FBrush->Gradient());
        // The style value doubles as the index in the list: linear first, radial second.
        gradKind->SetItemIndex(int(gradEditor->Gradient().Style()));
        const TvgGradient& g = FBrush->Gradient();
        const float dx = g.StopPosition().X() - g.StartPosition().X();
        if (dx != 0) {
            // The sign is turned because y grows downward while the dial counts upward. From (0,
            // 1) to (1, 0) the slope is -1, its arc tangent -45, and the angle 45.
            float angle = -float(std::atan((g.StopPosition().Y() - g.StartPosition().Y()) / dx) * 180 / M_PI);
            // The arc tangent covers just half a turn, so a gradient running left needs the other
            // half. From (1, 0.5) to (0, 0.5) the slope is 0 and the angle becomes -180, which
            // gradAngleChange turns back into the same two points.
            if (dx < 0) angle -= 180;
            gradAngle->SetValue(angle);
        }
        // A radial gradient is not turned by the dial, so the dial is shown for linear ones.
        gradAngle->SetVisible(gradEditor->Gradient().Style() == vgLinearGradient);
        // Called directly so that the boxes are filled even if the quad reported no change. While
        // FShowing is set it reads the current stop and writes nothing to the brush; it does not
        // use its sender, so null will do.
        gradQuadChange(nullptr);
        brushTabControl->SetActiveTabItem(tabGradient);
        break;
    }
    case vgBrushBitmap:
        brushTabControl->SetActiveTabItem(tabBitmap);
        bitmapImage->SetBitmap(FBrush->Bitmap().Bitmap());
        // The wrap mode is used as the index, which is why tileModeList is filled in the order of
        // the type.
        tileModeList->SetItemIndex(int(FBrush->Bitmap().WrapMode()));
        break;
    case vgBrushResource:
        brushTabControl->SetActiveTabItem(tabRes);
        // FBrush is already the new brush here, so the filling can mark the resource it uses.
        FillResourceList();
        break;
    // This style has no page; the tab stays as it was.
    case vgBrushVisual: break;
    }
    // Selects the row of this brush when the list has one. The dialog's own brush belongs to no
    // component, so it matches no row and the selection stays.
    for (int i = 0; i < brushList->Count(); ++i)
        if (auto* item = dynamic_cast<TvgListBoxItem*>(brushList->ItemByIndex(i)); item && item->TagObject == FBrush) {
            brushList->SetItemIndex(i);
            break;
        }
}

// ---- solid colour

void TvgBrushDesign::solidQuadChange(TPersistent*) {
    if (!FBrush) return;
    // The quad does not choose the alpha; it is taken from the brush and scaled to 0..1, so 0x80
    // gives 128 / 255, about 0.5.
    solidQuad->SetAlpha(float(FBrush->GetSolidColor() >> 24) / 255);
    // Colour bytes from the quad, alpha from the brush: a brush of 0x80FF0000 with pure green
    // picked becomes 0x8000FF00.
    const TvgColor c = (vgHSLtoRGB(solidQuad->Hue(), solidQuad->Sat(), solidQuad->Lum()) & 0x00FFFFFFu) |
                       (FBrush->GetSolidColor() & 0xFF000000u);
    FBrush->SetSolidColor(c);
    ShowBytes(c, textSolidR, textSolidG, textSolidB, textSolidA);
    textSolidHex->SetText(vgColorToStr(c));
}

void TvgBrushDesign::textSolidRChange(TPersistent*) {
    // While SetBrush fills the boxes one by one they hold a mix of two colours, which must not
    // reach the brush.
    if (!FBrush || FShowing) return;
    const TvgColor c = ColorOfBoxes(textSolidR, textSolidG, textSolidB, textSolidA);
    // The brush takes the colour before the picker does. The picker can lead to solidQuadChange,
    // which reads the alpha from the brush and would otherwise keep the old one.
    FBrush->SetSolidColor(c);
    solidPicker->SetColor(c);
}

void TvgBrushDesign::textSolidHexChange(TPersistent*) {
    if (!FBrush || FShowing) return;
    // Text that is no colour leaves the colour as it was; the box keeps what was typed.
    const std::optional<TvgColor> c = vgTryStrToColor(textSolidHex->Text());
    if (!c) return;
    // Brush first, then picker, for the same reason as in textSolidRChange: the alpha typed here
    // has to be in the brush already.
    FBrush->SetSolidColor(*c);
    solidPicker->SetColor(*c);
}

// ---- gradient

void TvgBrushDesign::gradQuadChange(TPersistent*) {
    if (!FBrush) return;
    if (FShowing) {
        // Only the boxes follow: the stop keeps its exact colour.
        if (TvgGradientPoint* p = CurrentStop()) {
            ShowBytes(p->IntColor, textGradR, textGradG, textGradB, textGradA);
            textGradHex->SetText(vgColorToStr(p->IntColor));
        }
        return;
    }
    // The stop takes the quad's colour bytes and keeps its own alpha. With no current stop nothing
    // is recoloured, but the gradient is still passed to the brush below.
    if (TvgGradientPoint* p = CurrentStop())
        p->IntColor =
            (vgHSLtoRGB(gradQuad->Hue(), gradQuad->Sat(), gradQuad->Lum()) & 0x00FFFFFFu) | (p->IntColor & 0xFF000000u);
    FBrush->SetGradient(gradEditor->Gradient());
    // The boxes follow the colour box linked to the quad, so they are filled even when no stop is
    // current.
    ShowBytes(gradColorRect->Color(), textGradR, textGradG, textGradB, textGradA);
    textGradHex->SetText(vgColorToStr(gradColorRect->Color()));
    gradEditor->Repaint();
}

void TvgBrushDesign::gradEditorChange(TPersistent*) {
    if (!FBrush || FShowing) return;
    // The gradient handlers below change the editor's gradient and call UpdateGradient without
    // writing the brush themselves; the copy into the brush is made here.
    FBrush->SetGradient(gradEditor->Gradient());
}

void TvgBrushDesign::textGradRChange(TPersistent*) {
    if (!FBrush || FShowing) return;
    // The stop's alpha comes from the boxes here, unlike in gradQuadChange, where the stop keeps
    // it.
    if (TvgGradientPoint* p = CurrentStop()) p->IntColor = ColorOfBoxes(textGradR, textGradG, textGradB, textGradA);
    gradEditor->UpdateGradient();
}

void TvgBrushDesign::textGradHexChange(TPersistent*) {
    if (!FBrush || FShowing) return;
    const std::optional<TvgColor> c = vgTryStrToColor(textGradHex->Text());
    // As on the solid page, text that gives no colour leaves the stop alone.
    if (!c) return;
    // Copied out first: GCC 12 warns the optional may dangle when read through the stop's store.
    const TvgColor color = *c;
    if (TvgGradientPoint* p = CurrentStop()) p->IntColor = color;
    gradEditor->UpdateGradient();
}

void TvgBrushDesign::gradKindChange(TPersistent*) {
    if (!FBrush) return;
    if (FShowing) {
        // While a brush is shown its style is already in the editor's gradient; what is left is to
        // show or hide the dial.
        gradAngle->SetVisible(gradEditor->Gradient().Style() == vgLinearGradient);
        return;
    }
    // Index 1 is radial. Other values, including -1 for no choice, count as linear.
    gradEditor->Gradient().SetStyle(gradKind->ItemIndex() == 1 ? vgRadialGradient : vgLinearGradient);
    gradEditor->UpdateGradient();
    gradAngle->SetVisible(gradEditor->Gradient().Style() == vgLinearGradient);
}

void TvgBrushDesign::gradAngleChange(TPersistent*) {
    if (!FBrush) return;
    if (FShowing) {
        // While a brush is shown only the number under the dial follows; the end points stay exact
        // and are not rebuilt from the snapped angle.
        gradAngleLabel->SetText(IntText(gradAngle->Value()));
        return;
    }
    const double a = vgDegToRad(gradAngle->Value());
    // Gives the factor that stretches a direction until this component reaches the edge of the
    // unit square. Useful factors run from 1 to the square root of 2, about 1.414, hence the limit
    // of 1.42. Zero is caught before the division, and a component too small to decide the length
    // gives 1.
    auto span = [](double v) {
        if (v == 0) return 1.0;
        const double k = std::fabs(1 / v);
        return k >= 1 && k <= 1.42 ? k : 1.0;
    };
    // At 45 degrees both factors are 1.414, so r is 0.707 and the line runs from (0, 1) to (1, 0),
    // corner to corner. At 30 degrees the cosine gives 1.155 and the sine's 2 is rejected, so r is
    // 0.577 and x again runs from 0 to 1.
    const double r = std::max(span(std::cos(a)), span(std::sin(a))) * 0.5;
    TvgGradient& g = gradEditor->Gradient();
    // The sine is added at the start and subtracted at the stop because y grows downward. At -90
    // degrees the gradient runs from (0.5, 0) to (0.5, 1), top to bottom.
    g.StartPosition().SetPoint(vgPoint(float(0.5 - std::cos(a) * r), float(0.5 + std::sin(a) * r)));
    g.StopPosition().SetPoint(vgPoint(float(0.5 + std::cos(a) * r), float(0.5 - std::sin(a) * r)));
    gradEditor->UpdateGradient();
    gradAngleLabel->SetText(IntText(gradAngle->Value()));
}

// ---- bitmap

void TvgBrushDesign::btnSelectBitmapClick(TPersistent*) {
    if (!FBrush) return;
    // Made for this one run and freed when the function returns, with either answer.
    auto editor = std::make_unique<TvgBitmapEditor>(nullptr);
    vgBitmapEditor = editor.get();
    editor->AssignFromBitmap(&bitmapImage->Bitmap());
    // With another result than OK neither the picture on the page nor the brush is touched.
    if (editor->ShowModal() == mrOk) {
        TvgBitmap b;
        editor->AssignToBitmap(&b);
        // The page's image is set first, because the brush then takes its bitmap from it.
        bitmapImage->SetBitmap(b);
        FBrush->Bitmap().SetBitmap(&bitmapImage->Bitmap());
        RepaintComp();
        bitmapImage->Repaint();
    }
}

void TvgBrushDesign::tileModeListChange(TPersistent*) {
    if (!FBrush || FShowing) return;
    // No selection is -1 and is raised to 0, the first mode, before the cast.
    FBrush->Bitmap().SetWrapMode(TvgWrapMode(std::max(0, tileModeList->ItemIndex())));
    RepaintComp();
}

// ---- style tabs

void TvgBrushDesign::brushTabControlChange(TPersistent*) {
    if (!FBrush) return;
    const int index = brushTabControl->ItemIndex();
    TvgTabItem* chosen = nullptr;
    // Tabs are matched by their index in the control and hidden ones are passed over. With the
    // index -1, which Prepare sets, no tab matches and the brush keeps its style.
    for (TvgTabItem* t : {tabNone, tabSolid, tabGradient, tabBitmap, tabRes})
        if (t->Visible() && t->Index() == index) chosen = t;
    if (chosen == tabNone)
        FBrush->SetStyle(vgBrushNone);
    else if (chosen == tabSolid)
        FBrush->SetStyle(vgBrushSolid);
    else if (chosen == tabGradient) {
        FBrush->SetStyle(vgBrushGradient);
        // Outside SetBrush this puts the editor's gradient into the brush, so what the page shows
        // is also what is painted.
        gradQuadChange(nullptr);
        // Written here too, since the dial's handler may not have run when the dial kept its
        // value.
        gradAngleLabel->SetText(IntText(gradAngle->Value()));
    } else if (chosen == tabBitmap)
        FBrush->SetStyle(vgBrushBitmap);
    else if (chosen == tabRes)
        FBrush->SetStyle(vgBrushResource);
    // A resource is made from a brush with content of its own; on the Resource and None tabs there
    // is none to store.
    btnMakeRes->SetVisible(chosen != tabRes && chosen != tabNone);
    if (!btnMakeRes->Visible()) FillResourceList();
}

// ---- resources

void TvgBrushDesign::FillResourceList() {
    TvgObject* root = SceneRoot();
    if (!root || !FBrush) return;
    // Cleared after the checks, so a call without a scene or brush leaves the list as it was.
    resList->Clear();
    std::vector<TvgObject*> all;
    // Gathers the objects below the root; the cast in the loop keeps the brush resources.
    root->AddObjectsToList(all);
    for (TvgObject* o : all) {
        auto* res = dynamic_cast<TvgBrushObject*>(o);
        if (!res) continue;
        auto* item = new TvgListBoxItem(this);
        // A plain pointer to the resource; resListChange casts it back to the same type.
        item->TagObject = res;
        resList->AddObject(item);
        auto* label = new TvgLabel(this);
        label->SetAlign(vaClient);
        label->SetHitTest(false);
        label->SetText(res->ResourceName());
        label->SetResource("hudlabelstyle");
        label->SetTextAlign(vgTextAlignNear);
        label->Padding()->SetRect(vgRect(6, 0, 0, 0));
        item->AddObject(label);
        auto* swatch = new TvgRectangle(this);
        swatch->SetAlign(vaLeft);
        swatch->SetHitTest(false);
        swatch->Padding()->SetRect(vgRect(2, 2, 2, 2));
        swatch->Fill().SetStyle(vgBrushResource);
        // The swatch paints with the resource itself, so it shows what choosing this row would
        // give.
        swatch->Fill().Resource().SetResource(res);
        swatch->Stroke().SetColor("#80FFFFFF");
        item->AddObject(swatch);
        // The link holds an IvgBrushSource pointer, so the resource is converted to that type
        // before the two are compared. The row just added is the last one, Count() - 1.
        if (FBrush->Resource().Resource() == static_cast<IvgBrushSource*>(res))
            resList->SetItemIndex(resList->Count() - 1);
    }
}

void TvgBrushDesign::resListChange(TPersistent*) {
    if (!SceneRoot() || !FBrush) return;
    TvgListBoxItem* item = resList->Selected();
    if (!item || !item->TagObject) return;
    auto* res = static_cast<TvgBrushObject*>(item->TagObject);
    // The copy comes first: it brings in the resource brush's own style and settings, and the link
    // and the resource style have to be set on top of them.
    if (res->Brush()) FBrush->Assign(*res->Brush());
    FBrush->Resource().SetResource(res);
    FBrush->SetStyle(vgBrushResource);
}

std::string TvgBrushDesign::MakeUniqueName(const std::string& Base) {
    // A form designer, when one runs, knows the names of the form the component lives on.
    if (GlobalDesigner) {
        auto* c = dynamic_cast<TComponent*>(FComp);
        // Names must be unique among the components of the owner's form, so the designer is asked
        // with that owner. If the component has no owner on a form, this form stands in for it.
        if (TComponent* owner = c ? c->Owner() : nullptr; owner && TvgForm::FormOf(owner))
            return GlobalDesigner->UniqueName(owner, Base);
        return GlobalDesigner->UniqueName(this, Base);
    }
    // Without a designer a counter makes the name: with Tag at 0 the first call gives "Brush1".
    // The counter does not look at names already in use; CheckResourceName does that.
    ++Tag;
    return Base + std::to_string(Tag);
}

// Returns the message to show, or an empty text when the name can be used. It changes nothing, so
// the input dialog can call it as often as it likes.
std::string TvgBrushDesign::CheckResourceName(const std::string& Name) const {
    if (!vgIsValidIdent(Name))
        return "\"" + Name + "\" is not a valid name: use letters, digits and \"_\", not starting with a digit.";
    // btnMakeResClick gives the resource to the scene's owner under this name, so the owner must
    // not have a component of that name yet.
    if (FScene)
        if (TComponent* owner = FScene->GetOwner(); owner && owner->FindComponent(Name))
            return "A component named \"" + Name + "\" already exists.";
    if (TvgObject* root = SceneRoot()) {
        std::vector<TvgObject*> all;
        // Both names are compared, as the new object gets the same text as its component name and
        // its resource name.
        root->AddObjectsToList(all);
        for (TvgObject* o : all)
            if (vgSameText(o->Name(), Name) ||
                (dynamic_cast<TvgBrushObject*>(o) && vgSameText(o->ResourceName(), Name)))
                return "A resource named \"" + Name + "\" already exists.";
    }
    return {};
}

void TvgBrushDesign::btnMakeResClick(TPersistent*) {
    TvgObject* root = SceneRoot();
    if (!FBrush || !root) return;
    std::string name = MakeUniqueName("Brush");
    // The name is checked before anything is made: a refused name leaves the style untouched.
    const auto check = [this](const std::string& Text) { return CheckResourceName(Text); };
    if (!vgInputQuery("New TvgBrushObject", "Enter resource name:", name, check)) return;
    if (!CheckResourceName(name).empty()) return;  // a stand-in dialog handed back a refused name
    // Owned by the scene's owner and not by the designer, so the resource stays when the designer
    // closes.
    auto* res = new TvgBrushObject(FScene->GetOwner());
    res->SetResourceName(name);
    res->SetName(name);
    res->SetResourceName(name);
    // The brush is in place before the resource joins the tree, so it is never found there without
    // its content.
    res->SetBrush(*FBrush);
    root->AddObject(res);
    // Lists the new resource at once. The edited brush itself is not linked to it here.
    FillResourceList();
}

// The two buttons just set the result that Execute compares with mrOk; putting the brush back
// after Cancel is done there.
void TvgBrushDesign::btnOKClick(TPersistent*) { SetModalResult(mrOk); }
void TvgBrushDesign::btnCancelClick(TPersistent*) { SetModalResult(mrCancel); }

// ---------------------------------------------------------------- shared designer

void ShowBrushDesigner(TPersistent* Value, TComponent* Comp) {
    // Created without an owner: the form frees itself when closed, see FormClose.
    if (!vgBrushDesignerForm) vgBrushDesignerForm = new TvgBrushDesign(nullptr);
    TvgBrushDesign* d = vgBrushDesignerForm;
    if (!Value) {
        // With no value both the list and the brush are emptied, but the window is still shown.
        d->SetComp(nullptr);
        d->SetBrush(nullptr);
    } else if (auto* b = dynamic_cast<TvgBrush*>(Value)) {
        // The component comes first, because SetComp resets the brush and shows the first one it
        // finds; the brush asked for then replaces it.
        d->SetComp(Comp);
        d->SetBrush(b);
    } else if (dynamic_cast<TvgObject*>(Value)) {
        d->SetComp(Value);
        d->SetBrush(nullptr);
    }
    d->Show();
}

// ---------------------------------------------------------------- dialog

const TClassInfo& TvgBrushDialog::StaticClassInfo() {
    static const TClassInfo info = [] {
        using D = TvgBrushDialog;
        TClassInfo c("TvgBrushDialog", &TComponent::StaticClassInfo(), TComponent::Factory<D>());
        // The set of styles is stored as one integer with a bit per style, and Enum supplies the
        // names for those bits.
        TPropInfo& styles = c.AddProperty<D>(
            "ShowStyles", TPropKind::Set, [](const D& d) { return int64_t(d.FShowStyles); },
            [](D& d, const TVariant& v) { d.FShowStyles = TvgBrushStyles(v.ToInt()); },
            int64_t(vgAllEditableBrushStyles));
        styles.Enum = &vgBrushStyleInfo();
        c.AddProperty<D>(
            "ShowBrushList", TPropKind::Boolean, [](const D& d) { return d.FShowBrushList; },
            [](D& d, const TVariant& v) { d.FShowBrushList = v.ToBool(); }, true);
        c.AddProperty<D>(
            "ShowMakeResource", TPropKind::Boolean, [](const D& d) { return d.FShowMakeResource; },
            [](D& d, const TVariant& v) { d.FShowMakeResource = v.ToBool(); }, false);
        c.AddProperty<D>(
            "Title", TPropKind::String, [](const D& d) { return d.FTitle; },
            [](D& d, const TVariant& v) { d.FTitle = v.ToString(); }, std::string("Brush"));
        return c;
    }();
    return info;
}

// Starts with an opaque grey solid brush, so the dialog can run before a caller has set one.
TvgBrushDialog::TvgBrushDialog(TComponent* AOwner)
    : TComponent(AOwner),
      FBrush(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF808080)) {}

// Takes back the free notice through SetComponent, so the component does not call a dialog that is
// gone.
TvgBrushDialog::~TvgBrushDialog() { SetComponent(nullptr); }

// Leaves the old component before joining the new one. An equal value returns early, so the notice
// is not registered twice.
void TvgBrushDialog::SetComponent(TComponent* Value) {
    if (Value == FComponent) return;
    if (FComponent) FComponent->RemoveFreeNotification(this);
    FComponent = Value;
    if (FComponent) FComponent->FreeNotification(this);
}

void TvgBrushDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The pointer is just dropped: the component is already going, so there is no notice to take
    // back.
    if (Operation == TOperation::opRemove && AComponent == FComponent) FComponent = nullptr;
}

// Builds a form set up for one run and gives it to the caller, who has to free it; Execute does
// so.
TvgBrushDesign* TvgBrushDialog::Prepare() {
    auto* d = new TvgBrushDesign(nullptr);
    d->brushList->SetVisible(FShowBrushList);
    // The list is filled from the component. Without one it is hidden whatever FShowBrushList
    // says, as it would have no rows.
    if (FComponent)
        d->SetComp(FComponent);
    else
        d->brushList->SetVisible(false);
    d->HudWindow1->SetText(FTitle);
    // No tab is active while tabs are hidden. SetComp may have left one of the component's brushes
    // current, and a tab change would write a style into it.
    d->brushTabControl->SetItemIndex(-1);
    // In the order of the brush styles, because the loop uses the style value as the index.
    // vgBrushVisual has no tab and lies outside the loop.
    const TvgTabItem* tabs[] = {d->tabNone, d->tabSolid, d->tabGradient, d->tabBitmap, d->tabRes};
    for (int s = vgBrushNone; s <= vgBrushResource; ++s)
        const_cast<TvgTabItem*>(tabs[s])->SetVisible((FShowStyles & vgBrushStyleBit(TvgBrushStyle(s))) != 0);
    d->brushTabControl->Realign();
    d->btnOK->SetVisible(true);
    d->btnCancel->SetVisible(true);
    // Comes after SetComp and the tabs: the dialog's own brush replaces the component's as the one
    // being edited, and its style opens the matching tab.
    d->SetBrush(FBrush.get());
    d->makeResLayout->SetVisible(FShowMakeResource);
    // A layout pass, then the form ends under the buttons whatever was hidden.
    d->dsgnRoot->SetHeight(d->dsgnRoot->Height() - 1);
    d->dsgnRoot->Realign();
    // Layout6's top already lies below the window's top margin; only the bottom one is added.
    const TvgBounds& m = *d->HudWindow1->Margins();
    // With the button row at y = 370 this gives 370 + 33 + 13 = 416: its top, its height and the
    // window's bottom margin.
    const int h = int(std::trunc(d->Layout6->Position()->Y() + d->Layout6->Height() + m.Bottom()));
    d->SetClientHeight(h);
    // Scene and root get the new size along with the form, so the window drawn in them fits the
    // client area.
    d->vgBrushDesigner->SetBounds(0, 0, d->ClientWidth(), h);
    d->dsgnRoot->SetBounds(0, 0, float(d->ClientWidth()), float(h));
    return d;
}

bool TvgBrushDialog::Execute() {
    // The designer edits the dialog's own brush as the user works; Cancel must not leave those
    // edits behind for the caller or for the next run.
    TvgBrush before;
    before.Assign(*FBrush);
    // Prepare hands over the form, and the pointer frees it even if the run throws.
    std::unique_ptr<TvgBrushDesign> d(Prepare());
    // The keyboard starts on the first control, as Tab would take it there.
    d->OnShow = [scene = d->vgBrushDesigner](TPersistent*) {
        // Moves the focus only if nothing has it yet, so a focus already set is kept.
        if (!scene->GetFocused()) scene->MoveFocus(false);
    };
    const bool ok = d->ShowModal() == mrOk;
    // The designer goes before the brush is restored, so none of its handlers can react to that
    // change.
    d.reset();
    if (!ok) FBrush->Assign(before);
    return ok;
}

// Works on a copy held by the dialog. The caller's brush changes once, after OK, and stays as it
// was when the result is false.
bool EditBrush(TvgBrush& Brush, TvgBrushStyles ShowStyles, bool ShowBrushList) {
    TvgBrushDialog dialog(nullptr);
    dialog.SetBrush(Brush);
    dialog.SetShowStyles(ShowStyles);
    dialog.SetShowBrushList(ShowBrushList);
    if (!dialog.Execute()) return false;
    Brush.Assign(dialog.Brush());
    return true;
}

bool EditGradient(TvgGradient& Gradient) {
    TvgBrushDialog dialog(nullptr);
    // The style is set before the run because it decides which page SetBrush opens, and the
    // gradient page is the only tab left visible below.
    dialog.Brush().SetStyle(vgBrushGradient);
    dialog.Brush().SetGradient(Gradient);
    dialog.SetShowStyles(vgBrushStyleBit(vgBrushGradient));
    dialog.SetShowBrushList(false);
    if (!dialog.Execute()) return false;
    Gradient.Assign(dialog.Brush().Gradient());
    return true;
}

// The result is empty after Cancel, which keeps it apart from any colour text. After OK the text
// comes from the brush, so its form may differ from the text passed in.
std::optional<std::string> EditColor(const std::string& Color) {
    TvgBrushDialog dialog(nullptr);
    dialog.Brush().SetStyle(vgBrushSolid);
    dialog.Brush().SetColor(Color);
    // Leaves just the solid tab, so the user cannot turn the brush into one without a single
    // colour.
    dialog.SetShowStyles(vgBrushStyleBit(vgBrushSolid));
    dialog.SetShowBrushList(false);
    if (!dialog.Execute()) return std::nullopt;
    return dialog.Brush().GetColor();
}

const std::vector<const TClassInfo*>& vgBrushDesignClasses() {
    // Lists the dialog alone: the designer form has no factory and is not meant to be streamed.
    static const std::vector<const TClassInfo*> classes{&TvgBrushDialog::StaticClassInfo()};
    return classes;
}
