#pragma once
// The scene the drawing benchmarks paint into: no window, a bitmap and its canvas, and the pending
// rects of the one pass that runs, so that they time the scene's own walk and nothing else.
#include <string>
#include <vector>

#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_visual.h"

class BenchScene : public IvgScene {
public:
    BenchScene(int width, int height)
        : bitmap(width, height),
          canvas(bitmap.GetCanvas()),
          width_(width),
          height_(height)
    {}

    TvgBitmap bitmap;
    TvgCanvas* canvas;
    TvgVisualObject* root = nullptr;
    std::vector<TvgRect> rects;
    bool disable = false;

    // One pass over the dirty rect R, as a window's paint runs it. The one function a profile
    // collects for a paint (callgrind --toggle-collect='*Scene*Paint*'): kept out of line, and the
    // whole-picture paint below goes into its callers so that it is not collected twice.
    [[gnu::noinline]] void Paint(const TvgRect& R)
    {
        rects = {R};
        canvas->BeginScene();
        canvas->SetMatrix(IdentityMatrix);
        canvas->ResetClipRect();
        canvas->IntersectClipRect(R);
        canvas->SetMatrix(root->AbsoluteMatrix());
        root->BeforePaint();
        root->Paint();
        root->AfterPaint();
        root->PaintChildren();
        canvas->EndScene();
        rects.clear();
    }
    // The whole picture as the one dirty rect.
    [[gnu::always_inline]] void Paint() { Paint(vgRect(0, 0, float(width_), float(height_))); }

    void AddObject(TvgObject*) override {}
    void RemoveObject(TvgObject*) override {}
    void BeginDrag() override {}
    void BeginResize() override {}
    void AddUpdateRect(const TvgRect&) override {}
    void InsertObject(const std::string&) override {}
    TvgControl* GetActiveControl() override { return nullptr; }
    bool GetDisableUpdate() override { return disable; }
    void SetDisableUpdate(bool Value) override { disable = Value; }
    bool GetDesignTime() override { return false; }
    TvgCanvas* GetCanvas() override { return canvas; }
    TvgObject* GetRoot() override { return root; }
    TComponent* GetOwner() override { return nullptr; }
    TComponent* GetComponent() override { return nullptr; }
    TvgResources* GetStyle() override { return nullptr; }
    void SetStyle(TvgResources*) override {}
    bool GetTransparency() override { return false; }
    void UpdateResource() override {}
    void Notification(TComponent*, TOperation) override {}
    TvgVisualObject* GetSelected() override { return nullptr; }
    TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
    int GetUpdateRectsCount() override { return int(rects.size()); }
    TvgRect GetUpdateRectItem(int Index) override { return rects[size_t(Index)]; }
    void SetCaptured(TvgVisualObject*) override {}
    TvgVisualObject* GetCaptured() override { return nullptr; }
    void SetFocused(TvgVisualObject*) override {}
    TvgVisualObject* GetFocused() override { return nullptr; }
    void SetDesignRoot(TvgVisualObject*) override {}
    TvgPoint GetMousePos() override { return {}; }
    TvgPoint LocalToScreen(const TvgPoint& P) override { return P; }
    void BeginVCLDrag(TPersistent*, TvgBitmap*) override {}
    void DesignSelect(TvgObject*) override {}
    bool GetAnimatedCaret() override { return false; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}

private:
    int width_, height_;
};
