#pragma once
// The scene window: the component that carries a tree of vector objects on a form, owns the canvas
// they draw into, collects the areas to redraw and redraws them in one pass.
//
// A scene shows its picture in one of three modes:
//  - ordinary: requests invalidate the window; the window's paint requests draw and present;
//  - layered: Transparency on a form; requests are queued and drawn on a coalesced posted event,
//    and the whole picture is pushed to the (per-pixel alpha) window;
//  - embedded: made with CreateEmbedded; queued and drawn as in layered mode, then OnFlush tells the
//    host, which reads the picture from Canvas.
// The window is the form's: a scene owned by a form becomes its content (TvgForm::SetContent).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_canvas.h"
#include "vg_form.h"
#include "vg_size_grip.h"
#include "vg_visual.h"

class TvgTimer;
class TvgSceneWindowClient;
class TvgFrame;

// An editor with a text caret answers where it is, in its local coordinates, so that the input
// method shows its composition there (a text box: its content rect's left plus the caret's X).
class IvgCaretOwner {
public:
    virtual ~IvgCaretOwner() = default;
    virtual TvgRect CaretRect() = 0;
};

// The grips of the design frame, in the order a press tests them.
enum class TvgDesignGrip : uint8_t {
    None,
    Rotate,
    LeftTop,
    RightTop,
    LeftBottom,
    RightBottom,
    Top,
    Bottom,
    Left,
    Right
};
// A grip's 6 x 6 area in the local coordinates of an object of that size.
TvgRect vgDesignGripRect(TvgDesignGrip G, float Width, float Height);

// The drag carrier of the in-process drag: what is dragged, held so that a source freed during
// the drag is noticed.
struct TvgDragCarrier {
    TWeakRef<TComponent> Source;
    bool Active = false;
};

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TvgCustomScene : public TComponent, public IvgScene, private IvgBufferPresenter {
    VG_DECLARE_CLASS
public:
    explicit TvgCustomScene(TComponent* AOwner);
    ~TvgCustomScene() override;

    // An off-screen scene: no window; each pass ends with OnFlush(this).
    void CreateEmbedded(int AWidth, int AHeight, TNotifyEvent AOnFlush);

    // ---- geometry (in the form's client area)
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // Placed along the sides of the form's client area, or filling it (alClient).
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    // ---- published
    bool AnimatedCaret() const { return FAnimatedCaret; }
    void SetAnimatedCaret(bool Value) { FAnimatedCaret = Value; }
    TvgBrush* Fill() const { return FFill.get(); }
    void SetFill(const TvgBrush& Value) { FFill->Assign(Value); }
    bool Transparency() const { return FTransparency; }
    void SetTransparency(bool Value);
    TvgResources* Style() const { return FStyle; }
    virtual void SetStyle(TvgResources* Value) override;
    bool TabStop = false;
    TvgControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TvgControl* Value);

    // ---- public
    TvgCanvas* Canvas() const { return FCanvas.get(); }
    bool DesignTime() const { return FDesignTime; }
    bool ShowUpdateRects = false;
    int Count() const { return FChildren ? int(FChildren->size()) : 0; }
    TvgObject* Root() const { return FChildren && !FChildren->empty() ? FChildren->front() : nullptr; }
    TvgObject* Children(int Index) const;
    TvgVisualObject* Selected() const { return FSelected; }
    TvgVisualObject* Captured() const { return FCaptured; }
    TvgVisualObject* Hovered() const { return FHovered; }
    TvgVisualObject* Focused() const { return FFocused; }
    bool DisableUpdate() const { return FDisableUpdate; }
    bool IsDrawing() const { return FDrawing; }
    TNotifyEvent OnFlush;
    bool DesignPopupEnabled() const { return FDesignPopupEnabled; }
    void SetDesignPopupEnabled(bool Value) { FDesignPopupEnabled = Value; }
    bool DesignSnapGridShow() const { return FSnapGridShow; }
    void SetDesignSnapGridShow(bool Value);
    bool DesignSnapToGrid() const { return FSnapToGrid; }
    void SetDesignSnapToGrid(bool Value) { FSnapToGrid = Value; }
    bool DesignSnapToLines() const { return FSnapToLines; }
    void SetDesignSnapToLines(bool Value) { FSnapToLines = Value; }
    float DesignSnapGridSize() const { return FSnapGridSize; }
    void SetDesignSnapGridSize(float Value);
    TNotifyEvent DesignChangeSelection;
    void SetSelected(TvgVisualObject* Value);
    const std::vector<TvgVisualObject*>& Selection() const { return FSelection; }
    const std::vector<TvgVisualObject*>& DesignGridLines() const { return FDesignGridLines; }
    TvgVisualObject* DesignPlaceObject() const { return FDesignPlaceObject; }
    // The class name last asked for that is registered but no scene object (for the design tools).
    const std::string& PendingInsertClass() const { return FInsertObject; }
    // The design menu: built by the design tools, which plug in here (this scene's own handler,
    // else the one installed for every scene, vgSetDesignPopupProc); the scene only opens it.
    std::function<void(TvgCustomScene& Scene, TvgPoint ScreenPos)> OnDesignPopup;
    void OpenDesignPopup();
    // The selection written by the design menu: no DesignChangeSelection and no repaint.
    void SetSelectedDirect(TvgVisualObject* Value) { FSelected = Value; }
    // Drops the queued rects and queues the whole scene instead.
    void InvalidateWhole();
    // Where the design menu was opened (screen), (-1, -1) once an insert used it.
    TvgPoint PopupPos() const { return FPopupPos; }
    void SetPopupPos(TvgPoint Value) { FPopupPos = Value; }
    // Whether the scene handles a press at this point itself rather than the form designer.
    bool DesignHitTest(int X, int Y);
    void SnapSelectionToLines(bool Apply);
    TvgPoint SnapPointToLines(TvgPoint P);
    void InvalidateGridLines();
    // Design drag modes and grip hover (for the overlays and tests).
    bool DesignMoving() const { return FMoving; }
    bool DesignRotating() const { return FGrip == TvgDesignGrip::Rotate; }
    bool DesignResizing() const { return FGrip > TvgDesignGrip::Rotate; }
    TvgDesignGrip DesignGrip() const { return FGrip; }
    bool GripHot(TvgDesignGrip G) const { return FHot[int(G)]; }
    bool Dragging() const { return FDragging; }
    bool Resizing() const { return FResizing; }
    // The frame this scene's root is shown in, and the copy of its form made for a second frame.
    TvgFrame* OpenInFrame() const;
    TvgForm* CloneForm() const { return FCloneFrame; }
    // The window the scene draws into (the form's), nullptr before it exists.
    TWindow* Window() const { return FWindow; }

    // ---- update rects and drawing
    void AddUpdateRect(const TvgRect& R) override;
    virtual void DrawUpdateRects();
    // Redraws the whole area now (and presents it when there is a window).
    void UpdateBuffer();
    // The queued rects (also for tests).
    const std::vector<TvgRect>& UpdateRects() const { return FUpdateRects; }

    // ---- roots
    void AddObject(TvgObject* AObject) override;
    void RemoveObject(TvgObject* AObject) override;
    void DeleteChildren();
    void RealignRoot();
    void UpdateResource() override;
    void InitiateAction();

    // ---- input (routing filled in by the input work; these are its entry points)
    TvgVisualObject* ObjectAtPoint(float X, float Y);
    float SnapValue(float V) const;
    // Scene coordinates.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseLeave();
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TvgPoint MousePos);
    // Moves the focus as Tab (Shift+Tab) does; with nothing focused, to the first (last) control.
    void MoveFocus(bool Backward);
    // Focuses the first entry of the Tab order that Tab could reach and Accept takes (any, without
    // Accept); false when there is none.
    bool FocusFirst(const std::function<bool(TvgVisualObject*)>& Accept = nullptr);
    virtual void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
    // A repeat of a held key: routed as a press, except that a key that acts once reaches only a
    // focused object that takes its repeats (an editor), never a button, a box or a default button.
    void KeyRepeat(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
    // A typed character from the window: the control characters of Ctrl+A, C, V, X and Z come
    // back as their letters (a key-down and a key-up with key 0); Enter already came as a key.
    void CharTyped(char32_t Ch, TShiftState Shift);
    void EmbeddedMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseDown(Button, Shift, X, Y); }
    void EmbeddedMouseMove(TShiftState Shift, int X, int Y) { MouseMove(Shift, X, Y); }
    void EmbeddedMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseUp(Button, Shift, X, Y); }
    bool EmbeddedMouseWheel(TShiftState Shift, int WheelDelta) { return DoMouseWheel(Shift, WheelDelta, FMousePos); }
    void EmbeddedKeyDown(uint16_t& Key, char32_t& Char, TShiftState Shift) { KeyDown(Key, Char, Shift); }
    void EmbeddedKeyUp(uint16_t& Key, char32_t& Char, TShiftState Shift) { KeyUp(Key, Char, Shift); }

    // Files or text dropped at a scene point (the desktop's drop): the drag enters, passes and
    // drops there at once.
    void DropFiles(const std::vector<std::string>& Files, const std::string& Text, TvgPoint P);
    // The in-process drag now running, if any.
    const TvgDragCarrier& DragCarrier() const { return FCarrier; }
    // The hint for a scene point; false when none (the hint's rect is the object's absolute rect).
    bool HintAt(float X, float Y, std::string& Hint, TvgRect& CursorRect);
    // Tells the window where the focused editor's caret is, for the input method.
    void UpdateTextInputRect();

    // ---- IvgScene
    void BeginDrag() override;
    void BeginResize() override;
    void InsertObject(const std::string& ClassName) override;
    TvgControl* GetActiveControl() override { return FActiveControl; }
    bool GetDisableUpdate() override { return FDisableUpdate; }
    void SetDisableUpdate(bool Value) override { FDisableUpdate = Value; }
    bool GetDesignTime() override { return FDesignTime; }
    TvgCanvas* GetCanvas() override { return FCanvas.get(); }
    TvgObject* GetRoot() override { return Root(); }
    TComponent* GetOwner() override { return Owner(); }
    TComponent* GetComponent() override { return this; }
    TvgResources* GetStyle() override { return FStyle; }
    bool GetTransparency() override { return FTransparency; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TvgVisualObject* GetSelected() override { return FSelected; }
    TvgVisualObject* GetDesignPlaceObject() override { return FDesignPlaceObject; }
    int GetUpdateRectsCount() override { return int(FUpdateRects.size()); }
    TvgRect GetUpdateRectItem(int Index) override { return FUpdateRects[size_t(Index)]; }
    void SetCaptured(TvgVisualObject* Value) override;
    TvgVisualObject* GetCaptured() override { return FCaptured; }
    void SetFocused(TvgVisualObject* Value) override;
    TvgVisualObject* GetFocused() override { return FFocused; }
    void SetDesignRoot(TvgVisualObject* Value) override { FDesignRoot = Value; }
    TvgPoint GetMousePos() override { return FMousePos; }
    TvgPoint LocalToScreen(const TvgPoint& P) override;
    void BeginVCLDrag(TPersistent* Source, TvgBitmap* ABitmap) override;
    void DesignSelect(TvgObject* AObject) override;
    bool GetAnimatedCaret() override { return FAnimatedCaret; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}

    // ---- component
    void Loaded() override;
    void GetChildren(const TGetChildProc& Proc, TComponent* ARoot) override;
    void DefineProperties(TFiler& Filer) override;

    // ---- the window: what a form hands its window's requests to (SetContent)
    IvgFormContent* WindowClient() const { return FClient.get(); }
    void WindowCreated(TWindow* AWindow);
    void WindowDestroying();
    void ShowingChanged();

    // The number of drawing passes run so far (for tests and benchmarks).
    uint64_t PassCount() const { return FPassCount; }

    // The design overlays (frame, grips, guides, place-into hint), drawn after the roots.
    void PaintDesignOverlays(TvgCanvas& C);

private:
    friend class TvgSceneWindowClient;
    void LendBuffer();
    friend class TvgFrame;
    void DesignMouseDown(TMouseButton Button, TShiftState Shift);
    void DesignMouseMove(TShiftState Shift);
    void DesignMouseUp();
    void DragOverAt(TvgPoint P);
    void DragDropAt(TvgPoint P);
    void EndVCLDrag();
    void HoverTo(TvgVisualObject* O);
    TvgPoint CursorInOwner() const;
    void ClearDesignModes();
    void PaintWindow(const TWinRect& R);
    void Present(const uint32_t* Bits, int Stride, int SrcX, int SrcY, int W, int H, int DstX, int DstY) override;
    void FillChanged(TPersistent* Sender);
    bool LayeredMode() const;
    TvgForm* ParentForm() const;
    void PostDraw();
    void LayeredPush();
    void ResizeBuffer();
    void AlignToWindow();

    IvgBufferPresenter* FDC = nullptr;
    std::unique_ptr<TvgCanvas> FCanvas;
    bool FDisableUpdate = false;
    std::unique_ptr<std::vector<TvgObject*>> FChildren;
    TvgVisualObject* FDesignRoot = nullptr;
    TvgVisualObject* FSelected = nullptr;
    TvgVisualObject* FCaptured = nullptr;
    TvgVisualObject* FHovered = nullptr;
    TvgVisualObject* FFocused = nullptr;
    TvgVisualObject* FDesignPlaceObject = nullptr;
    TvgPoint FUnsnapMousePos{}, FMousePos{}, FDownPos{};
    bool FDesignTime = false;
    std::unique_ptr<TvgBrush> FFill;
    bool FTransparency = false;
    bool FSnapToGrid = false, FSnapToLines = false, FSnapGridShow = false;
    float FSnapGridSize = 1.0f;
    bool FAlignRoot = false;
    bool FDesignPopupEnabled = false;
    TvgObject* FOpenInFrame = nullptr;
    bool FDrawing = false;
    TvgTimer* FShowTimer = nullptr;
    TvgResources* FStyle = nullptr;
    int FLoadCursor = 0;
    TvgControl* FActiveControl = nullptr;
    bool FAnimatedCaret = false;
    std::vector<TvgRect> FUpdateRects;
    // input
    bool FDragging = false, FResizing = false;
    bool FKeyRepeat = false;  // the key routed now is a held key's repeat
    TvgPoint FResizeSize{};
    TvgPoint FResizeFloor{};  // the smallest size this resize may reach
    TvgDragCarrier FCarrier;
    // design
    std::vector<TvgVisualObject*> FSelection, FDesignGridLines;
    bool FMoving = false;
    TvgDesignGrip FGrip = TvgDesignGrip::None;  // the design drag mode by a grip
    bool FHot[10] = {};                         // grip hover, by TvgDesignGrip
    std::string FInsertObject;
    TvgPoint FPopupPos{-1, -1};
    TvgForm* FCloneFrame = nullptr;

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    TWindow* FWindow = nullptr;
    bool FEmbedded = false;
    bool FHandle = false;  // a window exists, or the scene is embedded
    bool FLent = false;    // the window shows the canvas's buffer in place (LendBuffer)
    uint64_t FPassCount = 0;
    std::string FPostKey;
    std::unique_ptr<IvgFormContent> FClient;
};

// The same class as forms stream it.
class TvgScene : public TvgCustomScene {
    VG_DECLARE_CLASS
public:
    explicit TvgScene(TComponent* AOwner) : TvgCustomScene(AOwner) {}
};

// The library's hint window: the hint's text in Tahoma on a plain surface with a thin border.
class TvgHintWindow : public THintWindow {
public:
    void CalcHintSize(const std::string& hint, int& width, int& height) override;
    void PaintHint(const std::string& hint, uint32_t* bits, int stride, int width, int height) override;
};
// Makes the window layer show hints in TvgHintWindow (the main window also sets the pauses).
void vgInstallHintWindow(TWindowSystem& Windows);
// What every design-time scene opens on a right press unless it has an OnDesignPopup of its own;
// an empty one opens nothing.
using TvgDesignPopupProc = std::function<void(TvgCustomScene& Scene, TvgPoint ScreenPos)>;
void vgSetDesignPopupProc(TvgDesignPopupProc Proc);

// Registers the scene classes with the stream reader (once).
void vgRegisterSceneWindowClasses();
