#pragma once
// The push buttons: TvgCustomButton holds the pressed state and look, toggle buttons, repeated
// clicking while held and the modal result a click hands to the owner form; the others add the
// default and cancel keys, a bitmap or vector glyph, a popup menu or shaped corners. The Hud
// classes differ only by the style they look up.
#include <functional>
#include <memory>
#include <vector>

#include "vg_bitmap.h"
#include "vg_text_controls.h"

class TvgTimer;
class TvgAction;
class TvgImage;

enum TvgButtonLayout { vgGlyphLeft, vgGlyphTop, vgGlyphRight, vgGlyphBottom, vgGlyphCenter };
const TEnumInfo& vgButtonLayoutInfo();

class TvgCustomButton : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCustomButton(TComponent* AOwner);
    ~TvgCustomButton() override;

    bool IsPressed() const { return FIsPressed; }
    // The pressed look of a toggle button; ignored unless StaysPressed.
    void SetIsPressed(bool Value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    bool StaysPressed() const { return FStaysPressed; }
    void SetStaysPressed(bool Value) { FStaysPressed = Value; }
    bool RepeatClick() const { return FRepeat; }
    void SetRepeatClick(bool Value) { FRepeat = Value; }
    bool Pressing() const { return FPressing; }
    // The repeat timer once a repeating press made it; nullptr before.
    TvgTimer* RepeatTimer() const { return FRepeatTimer; }

    // Hands ModalResult to the owner form, then fires OnClick.
    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    // Focused, a button answers Enter itself, before a default button elsewhere can.
    bool TakesEnter() const override { return true; }
    // A method reference becomes OnClick; any other value is ignored.
    void SetData(const TVariant& Value) override;

protected:
    void ApplyStyleParts() override;
    void FirePressed();

private:
    void RepeatFirst(TPersistent*);
    void RepeatNext(TPersistent*);

    bool FPressing = false;
    bool FIsPressed = false;
    int FModalResult = 0;
    bool FStaysPressed = false;
    TvgTimer* FRepeatTimer = nullptr;  // owned as a component
    bool FRepeat = false;
};

class TvgButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    using TvgCustomButton::TvgCustomButton;
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // Enter clicks a Default button, Esc a Cancel button; each consumes the key.
    void DialogKey(uint16_t& Key, TShiftState Shift) override;

private:
    bool FDefault = false;
    bool FCancel = false;
};

class TvgRoundButton : public TvgButton {
    VG_DECLARE_CLASS
public:
    using TvgButton::TvgButton;
};

class TvgCircleButton : public TvgButton {
    VG_DECLARE_CLASS
public:
    explicit TvgCircleButton(TComponent* AOwner);
};

// No platform menu exists: what a popup button pops up is a component (a vector popup) shown by
// the procedure the popup unit installs; until one is installed a click pops up nothing.
using TvgPopupMenuProc = std::function<void(TComponent* Menu, TvgPoint ScreenPosition)>;
void vgSetPopupMenuProc(TvgPopupMenuProc Proc);

class TvgPopupButton : public TvgButton {
    VG_DECLARE_CLASS
public:
    explicit TvgPopupButton(TComponent* AOwner);
    ~TvgPopupButton() override;
    TComponent* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent* Value);
    // Clicks, then pops the menu up below the button's bottom-left corner.
    void Click() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FPopupMenu = nullptr;
};

class TvgBitmapButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    explicit TvgBitmapButton(TComponent* AOwner);
    ~TvgBitmapButton() override;
    TvgBitmap& Bitmap() const { return *FBitmap; }
    void SetBitmap(const TvgBitmap& Value) { FBitmap->Assign(Value); }
    TvgButtonLayout BitmapLayout() const { return FBitmapLayout; }
    void SetBitmapLayout(TvgButtonLayout Value);
    float BitmapSpacing() const { return FBitmapSpacing; }
    void SetBitmapSpacing(float Value);
    float BitmapSize() const { return FBitmapSize; }
    void SetBitmapSize(float Value);
    float BitmapPadding() const { return FBitmapPadding; }
    void SetBitmapPadding(float Value);
    void ActionChanged(TvgAction* Sender, bool CheckDefaults) override;

protected:
    void ApplyStyleParts() override;

private:
    void UpdateImage();

    std::unique_ptr<TvgBitmap> FBitmap;
    TvgButtonLayout FBitmapLayout = vgGlyphLeft;
    float FBitmapSpacing = 0, FBitmapSize = 32, FBitmapPadding = 2;
};

// Where an action's image comes from: the image list of its action list (that unit installs it).
// Gives the bitmap at the action's image index and the list's width, or nullptr.
using TvgActionImageProc = std::function<const TvgBitmap*(TvgAction* Action, float& ListWidth)>;
void vgSetActionImageProc(TvgActionImageProc Proc);

class TvgToolButton : public TvgBitmapButton {
    VG_DECLARE_CLASS
public:
    explicit TvgToolButton(TComponent* AOwner);
};

class TvgPathButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    explicit TvgPathButton(TComponent* AOwner);
    ~TvgPathButton() override;

    TvgPathData& Path() const { return *FGlyph.Path; }
    void SetPath(const TvgPathData& Value) { FGlyph.Path->Assign(Value); }
    TvgButtonLayout PathLayout() const { return FPathLayout; }
    void SetPathLayout(TvgButtonLayout Value);
    float PathSize() const { return FPathSize; }
    void SetPathSize(float Value);
    float PathSpacing() const { return FPathSpacing; }
    void SetPathSpacing(float Value);
    float PathPadding() const { return FPathPadding; }
    void SetPathPadding(float Value);
    TvgBrush& PathFill() const { return *FGlyph.Fill; }
    void SetPathFill(const TvgBrush& Value) { FGlyph.Fill->Assign(Value); }
    TvgBrush& PathStroke() const { return *FGlyph.Stroke; }
    void SetPathStroke(const TvgBrush& Value) { FGlyph.Stroke->Assign(Value); }
    TvgStrokeCap PathStrokeCap() const { return FGlyph.StrokeCap; }
    void SetPathStrokeCap(TvgStrokeCap Value);
    TvgStrokeDash PathStrokeDash() const { return FGlyph.StrokeDash; }
    void SetPathStrokeDash(TvgStrokeDash Value);
    TvgStrokeJoin PathStrokeJoin() const { return FGlyph.StrokeJoin; }
    void SetPathStrokeJoin(TvgStrokeJoin Value);
    float PathStrokeThickness() const { return FGlyph.StrokeThickness; }
    void SetPathStrokeThickness(float Value);
    bool StyledPath() const { return FGlyph.StyledPath; }
    void SetStyledPath(bool Value);

protected:
    void ApplyStyleParts() override;

private:
    void GlyphChanged(TPersistent*);
    void StrokeSettingChanged();

    TvgPathGlyph FGlyph;
    TvgButtonLayout FPathLayout = vgGlyphLeft;
    float FPathSize = 32, FPathSpacing = 0, FPathPadding = 2;
};

class TvgToolPathButton : public TvgPathButton {
    VG_DECLARE_CLASS
public:
    explicit TvgToolPathButton(TComponent* AOwner);
};

class TvgSpeedButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    explicit TvgSpeedButton(TComponent* AOwner);
};

class TvgCornerButton : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    using TvgCustomButton::TvgCustomButton;
    float xRadius() const { return FxRadius; }
    void SetxRadius(float Value);
    float yRadius() const { return FyRadius; }
    void SetyRadius(float Value);
    TvgCorners Corners() const { return FCorners; }
    void SetCorners(TvgCorners Value);
    TvgCornerType CornerType() const { return FCornerType; }
    void SetCornerType(TvgCornerType Value);
    TvgSides Sides() const { return FSides; }
    void SetSides(TvgSides Value);

protected:
    void ApplyStyleParts() override;

private:
    float FyRadius = 3, FxRadius = 3;
    TvgCorners FCorners = AllCorners;
    TvgCornerType FCornerType = vgCornerRound;
    TvgSides FSides = AllSides;
};

class TvgHudButton : public TvgButton {
    VG_DECLARE_CLASS
public:
    using TvgButton::TvgButton;
};

class TvgHudRoundButton : public TvgButton {
    VG_DECLARE_CLASS
public:
    using TvgButton::TvgButton;
};

class TvgHudCircleButton : public TvgCircleButton {
    VG_DECLARE_CLASS
public:
    using TvgCircleButton::TvgCircleButton;
};

class TvgHudCornerButton : public TvgCornerButton {
    VG_DECLARE_CLASS
public:
    using TvgCornerButton::TvgCornerButton;
};

class TvgHudSpeedButton : public TvgSpeedButton {
    VG_DECLARE_CLASS
public:
    using TvgSpeedButton::TvgSpeedButton;
};

// The streamable classes of this family.
const std::vector<const TClassInfo*>& vgButtonClasses();
