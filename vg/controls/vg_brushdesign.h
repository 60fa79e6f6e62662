#pragma once
// The brush designer: a borderless form that edits one brush in place (none, solid colour,
// gradient, bitmap or a named brush resource of a scene), lists the brush properties of a
// component and turns the edited brush into a named resource. One shared designer runs modeless
// (ShowBrushDesigner); the dialog component runs a fresh one modally (TvgBrushDialog::Execute), and
// EditBrush, EditGradient and EditColor wrap the dialog for one brush, gradient or colour text.
#include <optional>
#include <string>

#include "vg_brush.h"
#include "vg_form.h"

class IvgScene;
class TvgAngleButton;
class TvgBackground;
class TvgBitmap;
class TvgButton;
class TvgColorBox;
class TvgColorPicker;
class TvgColorQuad;
class TvgGradientEdit;
class TvgHudWindow;
class TvgImage;
class TvgLabel;
class TvgLayout;
class TvgListBox;
class TvgNumberBox;
class TvgObject;
class TvgPopupBox;
class TvgRectangle;
class TvgScene;
class TvgTabControl;
class TvgTabItem;
class TvgTextBox;
class TvgVisualObject;

// A set of brush styles, one bit per TvgBrushStyle.
using TvgBrushStyles = uint32_t;
constexpr TvgBrushStyles vgBrushStyleBit(TvgBrushStyle S) { return TvgBrushStyles(1) << unsigned(S); }
constexpr TvgBrushStyles vgAllEditableBrushStyles = vgBrushStyleBit(vgBrushNone) | vgBrushStyleBit(vgBrushSolid) |
                                                    vgBrushStyleBit(vgBrushGradient) | vgBrushStyleBit(vgBrushBitmap) |
                                                    vgBrushStyleBit(vgBrushResource);

class TvgBrushDesign : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TvgBrushDesign(TComponent* AOwner);
    ~TvgBrushDesign() override;

    // The brush edited in place (not owned); nullptr edits nothing.
    TvgBrush* Brush() const { return FBrush; }
    void SetBrush(TvgBrush* Value);
    // The component whose brush properties are listed (not owned).
    TPersistent* Comp() const { return FComp; }
    void SetComp(TPersistent* Value);
    // The scene that holds the named brush resources.
    IvgScene* ResourceScene() const { return FScene; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

    void FillResourceList();
    // A running form designer's unique name for Base; else Base followed by a number this form has
    // not handed out yet (Brush1, Brush2 ...).
    std::string MakeUniqueName(const std::string& Base);
    // Why Name cannot name a new brush resource of the scene (not an identifier, or taken); empty
    // when it can.
    std::string CheckResourceName(const std::string& Name) const;

    // Handlers, as the controls run them.
    void FormClose(TPersistent* Sender, TCloseAction& Action);
    void FormCreate(TPersistent* Sender);
    void brushListChange(TPersistent* Sender);
    void brushTabControlChange(TPersistent* Sender);
    void solidQuadChange(TPersistent* Sender);
    void textSolidRChange(TPersistent* Sender);
    void textSolidHexChange(TPersistent* Sender);
    void gradQuadChange(TPersistent* Sender);
    void gradEditorChange(TPersistent* Sender);
    void textGradRChange(TPersistent* Sender);
    void textGradHexChange(TPersistent* Sender);
    void gradKindChange(TPersistent* Sender);
    void gradAngleChange(TPersistent* Sender);
    void btnSelectBitmapClick(TPersistent* Sender);
    void tileModeListChange(TPersistent* Sender);
    void resListChange(TPersistent* Sender);
    void btnMakeResClick(TPersistent* Sender);
    void btnOKClick(TPersistent* Sender);
    void btnCancelClick(TPersistent* Sender);

    TvgScene* vgBrushDesigner;
    TvgBackground* dsgnRoot;
    TvgHudWindow* HudWindow1;
    TvgListBox* brushList;
    TvgTabControl* brushTabControl;
    TvgTabItem *tabNone, *tabSolid, *tabGradient, *tabBitmap, *tabRes;
    TvgLayout* Layout6;
    TvgButton *btnCancel, *btnOK;
    TvgLayout* makeResLayout;
    TvgButton* btnMakeRes;

    TvgRectangle* panelSolid;
    TvgColorQuad* solidQuad;
    TvgColorPicker* solidPicker;
    TvgLayout* solidCont;
    TvgNumberBox *textSolidR, *textSolidG, *textSolidB, *textSolidA;
    TvgTextBox* textSolidHex;
    TvgColorBox* solidColorRect;

    TvgRectangle* panelGradient;
    TvgColorQuad* gradQuad;
    TvgColorPicker* gradPicker;
    TvgLayout* gradCont;
    TvgNumberBox *textGradR, *textGradG, *textGradB, *textGradA;
    TvgTextBox* textGradHex;
    TvgColorBox* gradColorRect;
    TvgGradientEdit* gradEditor;
    TvgPopupBox* gradKind;
    TvgAngleButton* gradAngle;
    TvgLabel* gradAngleLabel;

    TvgLayout* panelBitmap;
    TvgRectangle* Rectangle1;
    TvgImage* bitmapImage;
    TvgButton* btnSelectBitmap;
    TvgPopupBox* tileModeList;

    TvgLayout* panerRes;
    TvgListBox* resList;

private:
    TvgGradientPoint* CurrentStop() const;
    void RepaintComp();
    TvgObject* SceneRoot() const;

    TvgBrush* FBrush = nullptr;
    bool FShowing = false;  // SetBrush fills the editors: their handlers write nothing
    TPersistent* FComp = nullptr;
    IvgScene* FScene = nullptr;
};

// The shared modeless designer; nullptr when none is open.
extern TvgBrushDesign* vgBrushDesignerForm;

// Value nullptr: nothing edited or listed; a brush: Comp listed, the brush edited; an object: its
// brushes listed, nothing edited until one is picked. Then the shared designer is shown.
void ShowBrushDesigner(TPersistent* Value, TComponent* Comp);

class TvgBrushDialog : public TComponent {
    VG_DECLARE_CLASS
public:
    explicit TvgBrushDialog(TComponent* AOwner);
    ~TvgBrushDialog() override;

    TvgBrushStyles ShowStyles() const { return FShowStyles; }
    void SetShowStyles(TvgBrushStyles Value) { FShowStyles = Value; }
    bool ShowBrushList() const { return FShowBrushList; }
    void SetShowBrushList(bool Value) { FShowBrushList = Value; }
    bool ShowMakeResource() const { return FShowMakeResource; }
    void SetShowMakeResource(bool Value) { FShowMakeResource = Value; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    TvgBrush& Brush() const { return *FBrush; }
    void SetBrush(const TvgBrush& Value) { FBrush->Assign(Value); }
    TComponent* Component() const { return FComponent; }
    void SetComponent(TComponent* Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Shows a fresh designer modally on the dialog's own brush; true when it closed with OK. After
    // Cancel the brush is as it was before.
    bool Execute();
    // The designer as Execute sets it up, before the modal run (the caller frees it).
    TvgBrushDesign* Prepare();

private:
    TvgBrushStyles FShowStyles = vgAllEditableBrushStyles;
    bool FShowBrushList = true;
    bool FShowMakeResource = false;
    std::unique_ptr<TvgBrush> FBrush;
    TComponent* FComponent = nullptr;
    std::string FTitle = "Brush";
};

// After OK Brush becomes the edited copy; true then.
bool EditBrush(TvgBrush& Brush, TvgBrushStyles ShowStyles = vgAllEditableBrushStyles, bool ShowBrushList = true);
// After OK Gradient becomes the edited copy; true then.
bool EditGradient(TvgGradient& Gradient);
// The colour text ("#" and eight hexadecimal digits) chosen with OK; nothing after Cancel.
std::optional<std::string> EditColor(const std::string& Color);

const std::vector<const TClassInfo*>& vgBrushDesignClasses();
