#pragma once
// Popups: a styled control that stays hidden in its scene until it is opened, and then shows next
// to a placement target, either in a borderless stay-on-top window of its own that never takes the
// desktop's focus (TvgPopupForm with a transparent scene) or as an overlay over the target's scene.
// It closes on Esc, on a click outside, when another window is activated, or by code, and can run
// modally in a nested loop. TvgPopupItem is a menu item that opens its own popup (a submenu) when
// the mouse enters it.
#include <cstdint>
#include <memory>
#include <vector>

#include "Window.h"
#include "vg_control.h"
#include "vg_form.h"

class TvgBounds;
class TvgTimer;
class TvgCustomScene;
class TvgResources;
class TvgPopupForm;

enum TvgPlacement {
    vgPlacementBottom,
    vgPlacementTop,
    vgPlacementLeft,
    vgPlacementRight,
    vgPlacementCenter,
    vgPlacementBottomCenter,
    vgPlacementTopCenter,
    vgPlacementLeftCenter,
    vgPlacementRightCenter,
    vgPlacementAbsolute,
    vgPlacementMouse,
    vgPlacementMouseCenter
};
enum TvgPlacementScene { vgPlacementSceneNew, vgPlacementSceneTarget };

class TvgPopup : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgPopup(TComponent* AOwner);
    ~TvgPopup() override;

    // ---- published
    bool IsOpen() const { return FIsOpen; }
    void SetIsOpen(bool Value);
    float HorizontalOffset() const { return FHorizontalOffset; }
    void SetHorizontalOffset(float Value) { FHorizontalOffset = Value; }
    float VerticalOffset() const { return FVerticalOffset; }
    void SetVerticalOffset(float Value) { FVerticalOffset = Value; }
    TvgPlacement Placement() const { return FPlacement; }
    void SetPlacement(TvgPlacement Value) { FPlacement = Value; }
    TvgVisualObject* PlacementTarget() const { return FPlacementTarget; }
    void SetPlacementTarget(TvgVisualObject* Value);
    // Changed through the object itself (and by streaming).
    TvgBounds* PlacementRectangle() const { return FPlacementRectangle.get(); }
    bool StaysOpen() const { return FStaysOpen; }
    void SetStaysOpen(bool Value) { FStaysOpen = Value; }
    TvgResources* Style() const { return FStyle; }
    void SetStyle(TvgResources* Value);
    bool DragWithParent() const { return FDragWithParent; }
    void SetDragWithParent(bool Value) { FDragWithParent = Value; }
    TNotifyEvent OnClosePopup;

    // ---- public
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value);
    TvgPlacementScene PlacementScene() const { return FPlacementScene; }
    void SetPlacementScene(TvgPlacementScene Value) { FPlacementScene = Value; }
    // While open in a window of its own: that window's form and scene.
    TvgPopupForm* PopupForm() const { return FPopupForm; }
    TvgCustomScene* PopupScene() const { return FPopupScene; }
    bool Animating() const { return FAnimating; }
    bool Modal() const { return FModal; }
    TvgTimer* DragTimer() const { return FDragTimer; }

    virtual void ApplyPlacement();
    virtual int PopupModal();
    virtual void Popup();
    virtual void ClosePopup();

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DialogKey(uint16_t& Key, TShiftState Shift) override;
    void Paint() override;

private:
    friend class TvgPopupForm;
    void CloseFromForm();  // the form closes itself: the popup must not release it
    void FormGoing();
    void LeavePopupScene();
    void SetSaveParent(TvgObject* Value);
    void SetSaveFocused(TvgVisualObject* Value);
    std::vector<TWinRect> OpenDisplays();

    // The screens, asked once while the popup is open in a window of its own.
    std::vector<TWinRect> FKeptDisplays;
    bool FDisplaysKept = false;

    TvgObject* FSaveParent = nullptr;
    TvgVisualObject* FSaveFocused = nullptr;
    TvgPoint FSaveScale{1, 1};
    TvgPopupForm* FPopupForm = nullptr;
    TvgCustomScene* FPopupScene = nullptr;
    TvgTimer* FDragTimer = nullptr;
    TvgVisualObject* FPopupLayout = nullptr;
    bool FIsOpen = false;
    bool FShown = false;  // the opening steps have run and no close has begun
    bool FStaysOpen = false;
    TvgPlacement FPlacement = vgPlacementBottom;
    TvgVisualObject* FPlacementTarget = nullptr;
    std::unique_ptr<TvgBounds> FPlacementRectangle;
    float FHorizontalOffset = 0, FVerticalOffset = 0;
    bool FDragWithParent = false;
    bool FAnimating = false;
    TvgResources* FStyle = nullptr;
    TvgPlacementScene FPlacementScene = vgPlacementSceneNew;
    int FModalResult = mrNone;
    bool FModal = false;
};

// The popup's own window: borderless, stay-on-top, never activated, never dragged by its scene
// (Tag $FFFF).
class TvgPopupForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TvgPopupForm(TComponent* AOwner);
    ~TvgPopupForm() override;

    TvgForm* OwnerForm() const { return FOwnerForm; }
    void SetOwnerForm(TvgForm* Value);
    TvgPopup* PopupObject() const { return FPopup; }
    void SetPopupObject(TvgPopup* Value) { FPopup = Value; }
    bool NoFree() const { return FNoFree; }
    void SetNoFree(bool Value) { FNoFree = Value; }

    // The popup's window lost the focus to the window of Activated (nullptr: another program): a
    // nested popup closes when its older popup's window is activated; anything else closes them all.
    void Deactivated(TvgForm* Activated);

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void DoClose(TCloseAction& Action) override;

private:
    TvgForm* FOwnerForm = nullptr;
    TvgPopup* FPopup = nullptr;
    bool FNoFree = false;
};

// A menu item: entering it with the mouse opens its own popup; objects put on the item become
// the popup's content.
class TvgPopupItem : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgPopupItem(TComponent* AOwner);
    ~TvgPopupItem() override;

    TvgPopup* PopupObject() const { return FPopup; }
    TvgPlacement Placement() const { return FPlacement; }
    void SetPlacement(TvgPlacement Value);
    float HorizontalOffset() const { return FHorizontalOffset; }
    void SetHorizontalOffset(float Value);
    float VerticalOffset() const { return FVerticalOffset; }
    void SetVerticalOffset(float Value);
    void SyncPopup();

    void AddObject(TvgObject* AObject) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    void DefineProperties(TFiler& Filer) override;
    void Realign() override;
    void MouseEnter() override;
    void MouseLeave() override;
    TvgVisualObject* DesignClick() override;

private:
    void PopupClosed(TPersistent* Sender);

    TvgPopup* FPopup = nullptr;
    TvgPlacement FPlacement = vgPlacementBottom;
    float FHorizontalOffset = 0, FVerticalOffset = 0;
};

// The open popups that do not stay open, oldest first.
const std::vector<TvgPopup*>& OpenPopups();
// Closes every popup of OpenPopups, newest first.
void CloseAllPopups();

// The screen as popups see it: the displays (kept on by the placement) and the cursor. Without a
// window layer there is none unless a host (or a test) hands one in; nullptr returns to the layer's.
struct TvgPopupScreen {
    std::vector<TWinRect> Displays;
    int CursorX = 0, CursorY = 0;
};
void vgSetPopupScreen(const TvgPopupScreen* Screen);
// The cursor's screen position as popups see it: the host's when one was handed in, else the
// window layer's ((0, 0) without one).
void vgPopupCursorPos(int& X, int& Y);
// Keeps a window's rect on the display it lies on most: moved left and up when it sticks out to
// the right or bottom, then right and down when it sticks out to the left or top.
TWinRect vgKeepOnDisplay(const TWinRect& R, const std::vector<TWinRect>& Displays);

// Registers the popup classes and installs the procedure that shows context popups.
void vgRegisterPopupClasses();
