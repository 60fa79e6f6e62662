#pragma once
// Shared by the tests of the scrolling family: the family's classes registered before the default
// style is read anew, a windowless scene with a background root, and a fake clock under the
// animations.
#include <gtest/gtest.h>

#include "../scene/TestScene.h"
#include "Clock.h"
#include "FakeTimerQueue.h"
#include "vg_animation.h"
#include "vg_control.h"
#include "vg_resources.h"
#include "vg_scrollclasses.h"

// The built-in default style read anew while it lives (the family's classes known by then).
class FreshDefaultStyle {
public:
    FreshDefaultStyle()
    {
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    }
    ~FreshDefaultStyle()
    {
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    }
    FreshDefaultStyle(const FreshDefaultStyle&) = delete;
    FreshDefaultStyle& operator=(const FreshDefaultStyle&) = delete;
};

class ScrollFixture : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgFreeAniThread();  // a clock another test started runs on another queue
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        vgRegisterScrollControlClasses();
        style = std::make_unique<FreshDefaultStyle>();
        scene.Resize(400, 300);  // the canvas needs the running back-end
        root.SetBounds(0, 0, 400, 300);
        scene.SetRoot(&root);
    }
    void TearDown() override
    {
        root.DeleteChildren();
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
        style.reset();
        SceneFixture::TearDown();
    }

    // A new control of class T on the root, styled at once.
    template <class T>
    T* Make(float X, float Y, float W, float H)
    {
        auto* c = new T(nullptr);
        c->SetBounds(X, Y, W, H);
        root.AddObject(c);
        c->ApplyResource();
        return c;
    }

    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
    std::unique_ptr<FreshDefaultStyle> style;
    TvgBackground root{nullptr};
    TestScene scene;
};
