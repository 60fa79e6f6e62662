#pragma once
// Shared by the timer and animation tests: a fake clock and timer queue installed as the library's
// defaults, a scene that only answers what animations ask, and a small visual-looking object whose
// published properties the animations write.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Clock.h"
#include "FakeTimerQueue.h"
#include "vg_animation.h"
#include "vg_bitmap.h"
#include "vg_bounds.h"
#include "vg_brush.h"

class AniTestScene : public TComponent, public IvgScene {
public:
    AniTestScene() : TComponent(nullptr) {}
    bool DesignTime = false;

    void AddObject(TvgObject* o) override { o->SetScene(this); }
    void RemoveObject(TvgObject* o) override { o->SetScene(nullptr); }
    void Notification(TComponent*, TOperation) override {}
    void UpdateResource() override {}
    TComponent* GetComponent() override { return this; }
    void BeginDrag() override {}
    void BeginResize() override {}
    void AddUpdateRect(const TvgRect&) override {}
    void InsertObject(const std::string&) override {}
    TvgControl* GetActiveControl() override { return nullptr; }
    bool GetDisableUpdate() override { return false; }
    void SetDisableUpdate(bool) override {}
    bool GetDesignTime() override { return DesignTime; }
    TvgCanvas* GetCanvas() override { return nullptr; }
    TvgObject* GetRoot() override { return nullptr; }
    TComponent* GetOwner() override { return nullptr; }
    TvgResources* GetStyle() override { return nullptr; }
    void SetStyle(TvgResources*) override {}
    bool GetTransparency() override { return false; }
    TvgVisualObject* GetSelected() override { return nullptr; }
    TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
    int GetUpdateRectsCount() override { return 0; }
    TvgRect GetUpdateRectItem(int) override { return {}; }
    void SetCaptured(TvgVisualObject*) override {}
    TvgVisualObject* GetCaptured() override { return nullptr; }
    void SetFocused(TvgVisualObject*) override {}
    TvgVisualObject* GetFocused() override { return nullptr; }
    void SetDesignRoot(TvgVisualObject*) override {}
    TvgPoint GetMousePos() override { return {}; }
    TvgPoint LocalToScreen(const TvgPoint& p) override { return p; }
    void BeginVCLDrag(TPersistent*, TvgBitmap*) override {}
    void DesignSelect(TvgObject*) override {}
    bool GetAnimatedCaret() override { return true; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}
};

enum TTestKind { tkPlain, tkFancy };

// Stands in for a shape: the state and value properties that styles animate.
class TestShape : public TvgObject {
    VG_DECLARE_CLASS
public:
    using TvgObject::TvgObject;
    float Opacity = 1;
    float RotateAngle = 0;
    bool Visible = true;
    bool IsMouseOver = false;
    bool IsPressed = false;
    TTestKind Kind = tkPlain;
    int64_t Tint = 0;  // a colour held as a number
    TvgBrush Fill{vgBrushSolid, 0xFF000000};
    TvgPosition Position;
    TvgBounds Margins;
    TvgBitmap Bitmap{0, 0};
};

inline const TClassInfo& TestShape::StaticClassInfo()
{
    static const TEnumInfo kinds{"TTestKind", {"tkPlain", "tkFancy"}};
    // Named like the visual base, so that the tree and the animations treat the shape as visual.
    static const TClassInfo visual("TvgVisualObject", &TvgObject::StaticClassInfo());
    static const TClassInfo info = [] {
        using S = TestShape;
        TClassInfo c("TTestShape", &visual, TComponent::Factory<S>());
        c.AddProperty<S>(
            "Opacity", TPropKind::Float, [](const S& s) { return s.Opacity; },
            [](S& s, const TVariant& v) { s.Opacity = float(v.ToFloat()); });
        c.AddProperty<S>(
            "RotateAngle", TPropKind::Float, [](const S& s) { return s.RotateAngle; },
            [](S& s, const TVariant& v) { s.RotateAngle = float(v.ToFloat()); });
        c.AddProperty<S>(
            "Visible", TPropKind::Boolean, [](const S& s) { return s.Visible; },
            [](S& s, const TVariant& v) { s.Visible = v.ToBool(); });
        c.AddProperty<S>(
            "IsMouseOver", TPropKind::Boolean, [](const S& s) { return s.IsMouseOver; },
            [](S& s, const TVariant& v) { s.IsMouseOver = v.ToBool(); });
        c.AddProperty<S>(
            "IsPressed", TPropKind::Boolean, [](const S& s) { return s.IsPressed; },
            [](S& s, const TVariant& v) { s.IsPressed = v.ToBool(); });
        c.AddEnum<S>(
            "Kind", kinds, [](const S& s) { return int(s.Kind); },
            [](S& s, const TVariant& v) { s.Kind = TTestKind(v.ToInt()); });
        c.AddProperty<S>(
            "Tint", TPropKind::Integer, [](const S& s) { return s.Tint; },
            [](S& s, const TVariant& v) { s.Tint = v.ToInt(); });
        c.AddObject<S>("Fill", [](S& s) { return &s.Fill; });
        c.AddObject<S>("Position", [](S& s) { return &s.Position; });
        c.AddObject<S>("Margins", [](S& s) { return &s.Margins; });
        c.AddObject<S>("Bitmap", [](S& s) { return &s.Bitmap; });
        return c;
    }();
    return info;
}

// A fake clock and queue as the defaults, a scene, and a shape in it; the clock is freed afterwards.
class AnimationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        scene.AddObject(&shape);
    }
    void TearDown() override
    {
        vgFreeAniThread();
        scene.RemoveObject(&shape);
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
    }

    // An animation of class A under the shape (or another parent).
    template <class A>
    A* Make(TvgObject* parent = nullptr)
    {
        auto* a = new A(nullptr);
        (parent ? parent : &shape)->AddObject(a);
        return a;
    }
    // Lets ms of time pass in the loop.
    int Run(int64_t ms) { return queue.Advance(ms); }

    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
    AniTestScene scene;
    TestShape shape{nullptr};
};
