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
#include <memory>
#include <string>
#include <vector>

#include "vg_canvas.h"
#include "vg_form.h"
#include "vg_visual.h"

class TvgTimer;
class TvgSceneWindowClient;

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
    bool DesignSnapGridShow() const { return FSnapGridShow; }
    bool DesignSnapToGrid() const { return FSnapToGrid; }
    bool DesignSnapToLines() const { return FSnapToLines; }
    float DesignSnapGridSize() const { return FSnapGridSize; }
    TNotifyEvent DesignChangeSelection;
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
    virtual void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
    void EmbeddedMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseDown(Button, Shift, X, Y); }
    void EmbeddedMouseMove(TShiftState Shift, int X, int Y) { MouseMove(Shift, X, Y); }
    void EmbeddedMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseUp(Button, Shift, X, Y); }
    bool EmbeddedMouseWheel(TShiftState Shift, int WheelDelta) { return DoMouseWheel(Shift, WheelDelta, FMousePos); }
    void EmbeddedKeyDown(uint16_t& Key, char32_t& Char, TShiftState Shift) { KeyDown(Key, Char, Shift); }
    void EmbeddedKeyUp(uint16_t& Key, char32_t& Char, TShiftState Shift) { KeyUp(Key, Char, Shift); }

    // ---- IvgScene
    void BeginDrag() override {}
    void BeginResize() override {}
    void InsertObject(const std::string& ClassName) override { (void)ClassName; }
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
    void BeginVCLDrag(TPersistent* Source, TvgBitmap* ABitmap) override { (void)Source, (void)ABitmap; }
    void DesignSelect(TvgObject* AObject) override { (void)AObject; }
    bool GetAnimatedCaret() override { return FAnimatedCaret; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}

    // ---- component
    void Loaded() override;
    void GetChildren(const TGetChildProc& Proc, TComponent* ARoot) override;

    // ---- the window: what a form hands its window's requests to (SetContent)
    IvgFormContent* WindowClient() const { return FClient.get(); }
    void WindowCreated(TWindow* AWindow);
    void WindowDestroying();
    void ShowingChanged();

    // The number of drawing passes run so far (for tests and benchmarks).
    uint64_t PassCount() const { return FPassCount; }

private:
    friend class TvgSceneWindowClient;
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

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    TWindow* FWindow = nullptr;
    bool FEmbedded = false;
    bool FHandle = false;  // a window exists, or the scene is embedded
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

// Registers the scene classes with the stream reader (once).
void vgRegisterSceneWindowClasses();
