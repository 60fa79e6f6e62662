#pragma once
// TvgFrame: a visual object that shows another scene window's content inside its own scene by
// borrowing that scene's root object. A scene already shown in a frame is shown in a second one
// through a new instance of its form.
#include <memory>

#include "vg_bitmap.h"
#include "vg_visual.h"

class TvgCustomScene;

class TvgFrame : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgFrame(TComponent* AOwner);
    ~TvgFrame() override;

    TvgCustomScene* SceneObject() const { return FSceneObject; }
    void SetSceneObject(TvgCustomScene* Value);
    // The image of the borrowed root (nullptr before the first paint).
    TvgBitmap* Buffer() const { return FBuffer.get(); }

    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* ARoot) override;

    // The scene shown is being destroyed.
    void SceneDestroying(TvgCustomScene* Scene);

private:
    void Borrow();
    void GiveBack();

    bool FNeedClone = false;
    TvgCustomScene* FSceneObject = nullptr;
    std::unique_ptr<TvgBitmap> FBuffer;
};

// Registers TvgFrame under the palette category "Layout".
void vgRegisterFrameClass();
