#pragma once
// Shared by the control tests: a windowless scene with a style of the test's own, a component (the
// form side of the owner chain) and a design-time switch; and a style container read from text.
#include <memory>
#include <string>

#include "../scene/TestScene.h"
#include "vg_control.h"
#include "vg_registry.h"
#include "vg_resources.h"

class ControlScene : public TestScene {
public:
    explicit ControlScene(TvgResources* AStyle = nullptr, int AWidth = 0, int AHeight = 0)
        : TestScene(AWidth, AHeight),
          style(AStyle)
    {}
    TvgResources* GetStyle() override { return style; }
    TComponent* GetComponent() override { return component; }
    TComponent* GetOwner() override { return component ? component->Owner() : nullptr; }
    TvgPoint LocalToScreen(const TvgPoint& P) override { return {P.X + 1000, P.Y + 2000}; }

    TvgResources* style;
    TComponent* component = nullptr;
};

// A style container whose tree is read from Text (the object text form).
inline std::unique_ptr<TvgResources> StyleFromText(const std::string& Text)
{
    auto r = std::make_unique<TvgResources>(nullptr);
    r->Resource().SetTextStr(Text);
    return r;
}
