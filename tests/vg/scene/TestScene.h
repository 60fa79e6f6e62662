/*
 * Stands in for a window: a tree of visual objects paints into a bitmap, and the tests read the
 * pixels back. Stale areas arrive through AddUpdateRect and stay queued until Paint has drawn them
 * and emptied the queue. Painting needs a size first, from the constructor or Resize, because
 * bitmap and canvas are null until then. The object pointers are borrowed, and Notification clears
 * root, focus and capture when their object is removed. Overrides with empty bodies or fixed
 * answers leave the scene's state alone.
 */
#pragma once
// A scene without a window: a bitmap and its canvas, a queue of update rects, focus and capture
// slots, and the switches the tests flip (updates off, design time).
#include <memory>
#include <vector>

#include "../graphics/CanvasSupport.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_visual.h"

class TestScene : public IvgScene {
public:
    explicit TestScene(int AWidth = 0, int AHeight = 0)
    {
        // Without a positive size no bitmap is made, which is enough for tests that look only at
        // geometry, focus or queued rects.
        if (AWidth > 0 && AHeight > 0)
            Resize(AWidth, AHeight);
    }
    ~TestScene() override
    {
        // The root is not owned, so one that outlives the scene has to let go of its pointer to
        // it.
        if (root)
            root->SetScene(nullptr);
    }

    void Resize(int AWidth, int AHeight)
    {
        // The old bitmap is freed here, so the canvas is fetched again and a canvas pointer kept
        // from before must not be used.
        bitmap = std::make_unique<TvgBitmap>(AWidth, AHeight);
        canvas = bitmap->GetCanvas();
    }
    // Makes O the root object: it takes the scene and its subtree with it.
    void SetRoot(TvgVisualObject* O)
    {
        root = O;
        O->SetScene(this);
    }
    // Paints the root for the queued rects (all of the picture when none), as the window will.
    void Paint(uint32_t Background = 0xFFFFFFFF)
    {
        // An empty queue becomes one rect over the whole bitmap, for example (0, 0, 300, 200).
        if (rects.empty())
            rects.push_back(vgRect(0, 0, float(bitmap->Width()), float(bitmap->Height())));
        canvas->BeginScene();
        canvas->SetMatrix(IdentityMatrix);
        canvas->Clear(Background);
        if (root && root->Visible()) {
            // The root has no parent to paint it, so its matrix and paint steps are run by hand;
            // its children come last and so lie over it.
            canvas->SetMatrix(root->AbsoluteMatrix());
            root->BeforePaint();
            root->Paint();
            root->AfterPaint();
            root->PaintChildren();
        }
        canvas->EndScene();
        // Cleared only after painting, since objects can read the queue while they paint.
        rects.clear();
    }
    void PaintAll(uint32_t Background = 0xFFFFFFFF)
    {
        rects.clear();
        Paint(Background);
    }
    uint32_t Pixel(int x, int y) const { return bitmap->GetPixels(x, y); }

    std::unique_ptr<TvgBitmap> bitmap;
    TvgCanvas* canvas = nullptr;
    TvgVisualObject* root = nullptr;
    std::vector<TvgRect> rects;
    bool disableUpdate = false;
    bool designTime = false;
    TvgVisualObject* focused = nullptr;
    TvgVisualObject* captured = nullptr;
    TvgVisualObject* selected = nullptr;

    void AddObject(TvgObject*) override {}
    void RemoveObject(TvgObject*) override {}
    void BeginDrag() override {}
    void BeginResize() override {}
    void AddUpdateRect(const TvgRect& R) override
    {
        // Rects that come while updates are off are dropped, not kept for later.
        if (!disableUpdate)
            rects.push_back(R);
    }
    void InsertObject(const std::string&) override {}
    TvgControl* GetActiveControl() override { return nullptr; }
    bool GetDisableUpdate() override { return disableUpdate; }
    void SetDisableUpdate(bool Value) override { disableUpdate = Value; }
    bool GetDesignTime() override { return designTime; }
    TvgCanvas* GetCanvas() override { return canvas; }
    TvgObject* GetRoot() override { return root; }
    TComponent* GetOwner() override { return nullptr; }
    TComponent* GetComponent() override { return nullptr; }
    TvgResources* GetStyle() override { return nullptr; }
    void SetStyle(TvgResources*) override {}
    bool GetTransparency() override { return false; }
    void UpdateResource() override {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        if (Operation != TOperation::opRemove)
            return;
        // One object may hold several of these slots, so each is checked on its own.
        if (AComponent == root)
            root = nullptr;
        if (AComponent == focused)
            focused = nullptr;
        if (AComponent == captured)
            captured = nullptr;
    }
    TvgVisualObject* GetSelected() override { return selected; }
    TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
    int GetUpdateRectsCount() override { return int(rects.size()); }
    TvgRect GetUpdateRectItem(int Index) override { return rects[size_t(Index)]; }
    void SetCaptured(TvgVisualObject* Value) override { captured = Value; }
    TvgVisualObject* GetCaptured() override { return captured; }
    void SetFocused(TvgVisualObject* Value) override
    {
        if (Value == focused)
            return;
        TvgVisualObject* old = focused;
        // The slot changes before the old object hears of it, so a handler that asks for the
        // focused object already gets the new one, or null.
        focused = Value;
        if (old)
            old->KillFocus();
        if (Value)
            Value->EnterFocus();
    }
    TvgVisualObject* GetFocused() override { return focused; }
    void SetDesignRoot(TvgVisualObject*) override {}
    TvgPoint GetMousePos() override { return {}; }
    TvgPoint LocalToScreen(const TvgPoint& P) override { return P; }
    void BeginVCLDrag(TPersistent*, TvgBitmap* ABitmap) override
    {
        // Only the size of the drag picture is kept, as (0, 0) when there is none.
        dragImage = ABitmap ? vgPoint(float(ABitmap->Width()), float(ABitmap->Height())) : vgPoint(0, 0);
    }
    TvgPoint dragImage;
    void DesignSelect(TvgObject*) override {}
    bool GetAnimatedCaret() override { return false; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}
};

// Runs the drawing back-end for tests that paint.
class SceneFixture : public CanvasFixture {};
