#pragma once
// TvgVisualObject: the node with a place, a size and a look. Geometry (local and absolute
// matrices, the rects it reports), opacity, enabled and visible states, the area it asks the scene
// to redraw, hit testing, layout of its children by Align, focus and input hooks, and painting of
// its subtree with effects into the scene's canvas or another one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InputTypes.h"
#include "vg_bounds.h"
#include "vg_object.h"

class TvgCanvas;
class TvgBitmap;
class TvgPopup;
class TvgEffect;
struct TvgDragObject;

enum TvgAlign {
    vaNone,
    vaTopLeft,
    vaTopRight,
    vaBottomLeft,
    vaBottomRight,
    vaTop,
    vaLeft,
    vaRight,
    vaBottom,
    vaMostTop,
    vaMostBottom,
    vaMostLeft,
    vaMostRight,
    vaClient,
    vaContents,
    vaCenter,
    vaVertCenter,
    vaHorzCenter,
    vaHorizontal,
    vaVertical,
    vaScale,
    vaFit,
    vaFitLeft,
    vaFitRight
};
enum TvgDragMode { vgDragManual, vgDragAutomatic };
using TCursor = int16_t;
using TTabOrder = int16_t;

// What a drag carries (filled by the scene window).
struct TvgDragObject {
    TComponent* Source = nullptr;
    std::vector<std::string> Files;
    TVariant Data;
};

using TvgMouseEvent =
    std::function<void(TPersistent* Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;
using TvgMouseMoveEvent =
    std::function<void(TPersistent* Sender, TShiftState Shift, float X, float Y, float Dx, float Dy)>;
using TvgMouseWheelEvent =
    std::function<void(TPersistent* Sender, TShiftState Shift, int WheelDelta, TvgPoint MousePos, bool& Handled)>;
using TvgCanFocusedEvent = std::function<void(TPersistent* Sender, bool& ACanFocused)>;
using TOnPaintEvent = std::function<void(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect)>;
using TvgDragEnterEvent = std::function<void(TPersistent* Sender, const TvgDragObject& Data, TvgPoint Point)>;
using TvgDragDropEvent = TvgDragEnterEvent;
using TvgDragOverEvent =
    std::function<void(TPersistent* Sender, const TvgDragObject& Data, TvgPoint Point, bool& Accept)>;
using TvgKeyEvent = std::function<void(TPersistent* Sender, uint16_t& Key, char32_t& KeyChar, TShiftState Shift)>;

// The library-wide switch that silences every focus trigger (nothing in the library sets it).
extern bool vgDisableFocusEffects;
// True while Tab or Shift+Tab moves the focus (a list keeps its selection then).
bool vgFocusMovingByTab();
// The keys that act (Enter, Space, Esc: a click, a check, an answer): held down, they act once, not
// on their repeats.
bool vgKeyActsOnce(uint16_t Key);

// How a context popup is shown: the procedure clears the popup's StaysOpen and runs it modally at
// the screen point. The popup unit installs it; without it a context popup shows nothing.
using TvgPopupModalProc = std::function<void(TvgPopup* APopup, TvgPoint AScreenPosition)>;
void vgSetPopupModalProc(TvgPopupModalProc Proc);

class TvgVisualObject : public TvgObject {
    VG_DECLARE_CLASS
public:
    explicit TvgVisualObject(TComponent* AOwner);
    ~TvgVisualObject() override;

    // ---- geometry
    TvgMatrix AbsoluteMatrix() { return GetAbsoluteMatrix(); }
    TvgMatrix InvertAbsoluteMatrix();
    TvgMatrix LocalMatrix() const { return FLocalMatrix; }
    virtual TvgMatrix GetAbsoluteMatrix();
    virtual TvgMatrix GetChildrenMatrix();
    virtual TvgPoint GetAbsoluteScale();
    virtual TvgRect GetAbsoluteRect();
    virtual TvgRect GetLocalRect();
    virtual TvgRect GetUpdateRect();
    virtual TvgRect GetBoundsRect();
    virtual void SetBoundsRect(const TvgRect& R);
    virtual TvgRect GetParentedRect();
    virtual TvgRect GetClipRect();
    virtual TvgRect GetEffectsRect();
    // What the object paints outside its own rect, in its own coordinates; empty when nothing (text
    // that does not fit its box reaches out). The update rect covers it, so a change leaves nothing.
    virtual TvgRect GetOverflowRect() { return {}; }
    TvgRect AbsoluteRect() { return GetAbsoluteRect(); }
    TvgRect LocalRect() { return GetLocalRect(); }
    TvgRect UpdateRect() { return GetUpdateRect(); }
    // The absolute rect united with that of every visible visual descendant, not below objects
    // that clip their children: what the subtree covers before any clipping ancestor cuts it.
    TvgRect FullExtent();
    TvgRect BoundsRect() { return GetBoundsRect(); }
    TvgRect ParentedRect() { return GetParentedRect(); }
    TvgRect ClipRect() { return GetClipRect(); }
    float AbsoluteWidth();
    float AbsoluteHeight();
    TvgPoint AbsoluteScale() { return GetAbsoluteScale(); }
    virtual TvgPoint AbsoluteToLocal(TvgPoint P);
    virtual TvgPoint LocalToAbsolute(TvgPoint P);
    virtual TvgVector AbsoluteToLocalVector(TvgVector P);
    virtual TvgVector LocalToAbsoluteVector(TvgVector P);
    virtual void RecalcAbsolute();
    virtual void RecalcOpacity();
    void RecalcEnabled();
    void RecalcUpdateRect();  // this object, its subtree and, when it reaches out, its parent
    virtual void MatrixChanged(TPersistent* Sender);

    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    virtual void SetWidth(float Value);
    virtual void SetHeight(float Value);
    virtual void SetBounds(float X, float Y, float AWidth, float AHeight);
    void SetSizeWithoutChange(float AWidth, float AHeight);
    float LastWidth() const { return FLastWidth; }
    float LastHeight() const { return FLastHeight; }
    void SetLastSize(float AWidth, float AHeight) {
        FLastWidth = AWidth;
        FLastHeight = AHeight;
    }
    TvgPosition* Position() const { return &FPosition; }
    void SetPosition(TvgPoint Value) { FPosition.SetPoint(Value); }
    TvgPosition* Scale() const { return &FScale; }
    TvgPosition* Skew() const { return &FSkew; }
    TvgPosition* RotateCenter() const { return &FRotateCenter; }
    float RotateAngle() const { return FRotateAngle; }
    void SetRotateAngle(float Value);
    TvgBounds* Margins() const { return &FMargins; }
    TvgBounds* Padding() const { return &FPadding; }

    // ---- state
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value);
    virtual float GetAbsoluteOpacity();
    float AbsoluteOpacity() { return GetAbsoluteOpacity(); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    virtual bool GetAbsoluteEnabled();
    bool AbsoluteEnabled() { return GetAbsoluteEnabled(); }
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    virtual bool CheckParentVisible();
    bool ClipChildren() const { return FClipChildren; }
    void SetClipChildren(bool Value);
    bool ClipParent() const { return FClipParent; }
    void SetClipParent(bool Value);
    // How many objects of this thread cut their parent: a paint skips looking for one among the
    // children (ten thousand rows of a list) while there is none.
    static int ClipParentCount();
    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool Value) { FHitTest = Value; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    void Lock();
    bool CanClipped() const { return FCanClipped; }
    void SetCanClipped(bool Value) { FCanClipped = Value; }
    bool DesignHide() const { return FDesignHide; }
    void SetDesignHide(bool Value);
    void SetDesignHideSubtree(bool Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    TvgDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TvgDragMode Value) { FDragMode = Value; }
    bool DragDisableHighlight() const { return FDragDisableHighlight; }
    void SetDragDisableHighlight(bool Value) { FDragDisableHighlight = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    TvgPopup* Popup() const { return FPopup; }
    void SetPopup(TvgPopup* Value);
    bool AutoCapture() const { return FAutoCapture; }
    void SetAutoCapture(bool Value) { FAutoCapture = Value; }
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value) { FCanFocused = Value; }
    bool DisableFocusEffect() const { return FDisableFocusEffect; }
    void SetDisableFocusEffect(bool Value) { FDisableFocusEffect = Value; }
    bool DisableDefaultAlign() const { return FDisableDefaultAlign; }
    void SetDisableDefaultAlign(bool Value) { FDisableDefaultAlign = Value; }
    bool IsMouseOver() const { return FIsMouseOver; }
    bool IsFocused() const { return FIsFocused; }
    bool IsDragOver() const { return FIsDragOver; }
    bool HasEffect() const { return FHasEffect; }
    bool DisableEffect() const { return FDisableEffect; }
    void SetDisableEffect(bool Value);
    TvgPosition* Velocity = nullptr;  // kept for callers; the object neither owns nor uses it
    bool DisableDesignResize = false;

    // ---- layout
    TvgAlign Align() const { return FAlign; }
    virtual void SetAlign(TvgAlign Value);
    virtual void Realign();
    virtual void MarginsChanged(TPersistent* Sender);
    virtual void PaddingChanged(TPersistent* Sender);
    bool NeedAlign() const { return FNeedAlign; }
    // Asked by the layout: whether an unaligned child's size is an extent this object tracks (a
    // scroll box's content answers true).
    virtual bool IsScrollContent() const { return false; }

    // ---- updates
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCounter() const { return FUpdating; }
    void Repaint();
    void InvalidateRect(TvgRect ARect);
    void UpdateEffects();

    // ---- hit tests
    virtual bool PointInObject(float X, float Y);
    virtual TvgVisualObject* ObjectByPoint(float X, float Y);
    TvgVisualObject* FindTarget(TvgPoint APoint, const TvgDragObject& Data);
    bool EffectiveHitTest() const;

    // ---- focus, keys, mouse, drag
    void SetFocus();
    virtual void EnterFocus();
    virtual void KillFocus();
    virtual bool ChildFocused(TvgVisualObject* AObject);
    TTabOrder GetTabOrder() const;
    void SetTabOrder(TTabOrder Value);
    void GetTabOrderList(std::vector<TvgVisualObject*>& List, bool Children);
    virtual void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
    virtual void DialogKey(uint16_t& Key, TShiftState Shift);
    // Focused, it sees Enter before the dialog keys do (an editor commits or breaks a line).
    virtual bool TakesEnter() const { return false; }
    // Focused, it takes a held key's repeats of a key that acts once (an editor types spaces, a memo
    // breaks lines); the repeats of other keys (arrows, Backspace) reach every object.
    virtual bool TakesKeyRepeat(uint16_t Key) const { return !vgKeyActsOnce(Key); }
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
    virtual void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);
    virtual void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled);
    virtual void Click();
    virtual void DblClick();
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void ContextMenu(TvgPoint ScreenPosition);
    virtual void DragEnter(const TvgDragObject& Data, TvgPoint Point);
    virtual void DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept);
    virtual void DragDrop(const TvgDragObject& Data, TvgPoint Point);
    virtual void DragLeave();
    virtual void DragEnd();
    virtual void BeginAutoDrag();
    virtual void DesignSelect() {}
    virtual TvgVisualObject* DesignClick() { return this; }
    virtual void DesignInsert() {}
    virtual void ApplyResource() {}

    // ---- the editing caret (a child rectangle, made on first use)
    void ShowCaretProc();
    void HideCaret();
    void SetCaretPos(TvgPoint APoint);
    void SetCaretSize(TvgPoint ASize);
    void SetCaretColor(uint32_t AColor);
    TvgVisualObject* Caret() const { return FCaret; }

    // ---- painting
    TvgCanvas* Canvas();
    TvgCanvas* TempCanvas() const { return FTempCanvas; }
    void SetTempCanvas(TvgCanvas* Value);  // on the whole subtree
    virtual void BeforePaint() {}
    virtual void Paint() {}
    virtual void AfterPaint() {}
    virtual void PaintChildren();
    // Whether PaintChildren paints this child at all (a filled background leaves out its style).
    virtual bool PaintsChild(TvgVisualObject*) { return true; }
    void ApplyEffect();
    void PaintTo(TvgCanvas* ACanvas, const TvgRect& ARect, TvgObject* AParent = nullptr);
    TvgBitmap* MakeScreenshot();  // the caller owns it; nullptr when the object has no area
    bool InPaintTo() const { return FInPaintTo; }

    // ---- events
    TvgMouseEvent OnMouseDown, OnMouseUp;
    TvgMouseMoveEvent OnMouseMove;
    TvgMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnClick, OnDblClick;
    TvgCanFocusedEvent OnCanFocused;
    TNotifyEvent OnEnterFocus, OnKillFocus;
    TNotifyEvent OnMouseLeave, OnMouseEnter;
    TOnPaintEvent OnPaint, OnBeforePaint;
    TvgDragEnterEvent OnDragEnter;
    TvgDragDropEvent OnDragDrop;
    TNotifyEvent OnDragLeave;
    TvgDragOverEvent OnDragOver;
    TNotifyEvent OnDragEnd;
    TvgKeyEvent OnKeyDown, OnKeyUp;
    TNotifyEvent OnApplyResource;

    // ---- tree and streams
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetScene(IvgScene* Value) override;
    void DeleteChildren() override;

protected:
    void ChildAdded(TvgObject* AObject) override;
    void ChildRemoving(TvgObject* AObject) override;
    void ChildRemoved(TvgObject* AObject) override;
    void ChildrenReordered() override;
    void BroughtToFront() override;
    void ChildrenAdopted(TvgObject* Read) override;
    bool CanRepaint();  // the conditions of the matrix step's repaints
    // A place given in a constructor, before the object has a parent, a scene or children: only its
    // own matrix follows (nothing has read its place or area yet).
    void SetFirstPosition(TvgPoint Value);
    // Stores the place without its change handler: the caller rebuilds the matrix once after.
    void StorePosition(TvgPoint Value);
    void SetUpdating(int Value);
    bool DesignTime() const;
    TvgVisualObject* VisualParent() const;
    void RecalcHasEffect();
    void RecalcNeedAlign();
    void PaintEffectsAndSelf(TvgCanvas* C);  // the paint steps of one object into C

    float FWidth = 50, FHeight = 50, FLastWidth = 50, FLastHeight = 50;

private:
    void RebuildLocalMatrix();
    void PlaceChild(TvgVisualObject* C, TvgAlign K, TvgRect& R);
    bool TestHit(float X, float Y);

    bool FMouseInObject = false;
    bool FHitTest = true;
    bool FClipChildren = false;
    bool FAutoCapture = false;
    // Held in the object, not apart: a long list builds thousands of objects in one update.
    mutable TvgBounds FMargins{vgRect(0, 0, 0, 0)};
    TvgAlign FAlign = vaNone;
    bool FDisableDefaultAlign = false;
    mutable TvgBounds FPadding{vgRect(0, 0, 0, 0)};
    TvgCanvas* FTempCanvas = nullptr;
    float FRotateAngle = 0;
    mutable TvgPosition FPosition{vgPoint(0, 0)}, FScale{vgPoint(1, 1)}, FSkew{vgPoint(0, 0)},
        FRotateCenter{vgPoint(0.5f, 0.5f)};
    bool FCanFocused = false;
    bool FIsMouseOver = false;
    bool FIsFocused = false;
    bool FDisableFocusEffect = false;
    bool FClipParent = false;
    bool FDesignHide = false;
    bool FCanClipped = true;
    TCursor FCursor = 0;
    TvgDragMode FDragMode = vgDragManual;
    bool FDragDisableHighlight = false;
    bool FIsDragOver = false;
    std::string FHint;
    bool FShowHint = false;
    TvgPopup* FPopup = nullptr;
    bool FRecalcEnabled = true;
    bool FEnabled = true;
    bool FAbsoluteEnabled = true;
    TTabOrder FTabOrder = -1;
    std::unique_ptr<std::vector<TvgVisualObject*>> FTabList;
    bool FNeedAlign = false;
    bool FVisible = true;
    TvgMatrix FLocalMatrix = IdentityMatrix;
    TvgMatrix FAbsoluteMatrix = IdentityMatrix;
    bool FRecalcAbsolute = true;
    bool FUpdateEffects = true;
    std::unique_ptr<TvgBitmap> FEffectBitmap;
    bool FLocked = false;
    float FOpacity = 1;
    float FAbsoluteOpacity = 1;
    bool FRecalcOpacity = true;
    bool FInPaintTo = false;
    TvgRect FUpdateRect;
    bool FRecalcUpdateRect = true;
    // FullExtent worked out with the update rect (same subtree, same staleness): valid while the
    // update rect is, when that was computed with updates on.
    TvgRect FFullExtent;
    bool FFullExtentKnown = false;
    bool FPressed = false, FDoubleClick = false;
    TvgVisualObject* FCaret = nullptr;  // owned as a child
    TvgVisualObject* MakeCaret();
    int FUpdating = 0;
    bool FDisableAlign = false;
    bool FDisableEffect = false;
    bool FHasEffect = false;
    bool FPaintParentSet = false;  // PaintTo: FPaintParent stands for the parent
    TvgObject* FPaintParent = nullptr;

    friend class TvgEffect;
    friend class TvgCustomScene;  // keeps FMouseInObject while routing the mouse
};

// The object as a visual object, or nullptr: the flag the object keeps, not a cast by type (every
// child of every layout, paint and change is asked).
inline TvgVisualObject* vgAsVisual(TvgObject* o) {
    return o && o->IsVisualObject() ? static_cast<TvgVisualObject*>(o) : nullptr;
}

void vgRegisterVisualClasses();
