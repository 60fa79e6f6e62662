#pragma once
// Shared by the control tests: a windowless scene with a style container, an active control and
// a transparency switch; a scope that swaps the built-in default style; and small controls that
// record what the style machinery does to them.
#include <functional>
#include <string>
#include <vector>

#include "TestScene.h"
#include "vg_action.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_colors.h"
#include "vg_control.h"
#include "vg_resources.h"

class StyledScene : public TestScene {
public:
    explicit StyledScene(TvgResources* AStyle, int AWidth = 0, int AHeight = 0)
        : TestScene(AWidth, AHeight),
          style(AStyle)
    {}
    TvgResources* GetStyle() override { return style; }
    TvgControl* GetActiveControl() override { return active; }
    bool GetTransparency() override { return transparent; }
    void UpdateResource() override { ++updates; }
    bool GetAnimatedCaret() override { return animatedCaret; }
    TvgPoint LocalToScreen(const TvgPoint& P) override { return {P.X + 1000, P.Y + 2000}; }
    TvgPoint GetMousePos() override { return mouse; }
    void SetDesignRoot(TvgVisualObject* Value) override { designRoot = Value; }
    void BeginVCLDrag(TPersistent* Source, TvgBitmap* ABitmap) override
    {
        dragSource = Source;
        dragWidth = ABitmap ? ABitmap->Width() : -1;
        dragHeight = ABitmap ? ABitmap->Height() : -1;
    }

    TvgResources* style;
    TvgControl* active = nullptr;
    bool transparent = false;
    bool animatedCaret = false;
    int updates = 0;
    TvgPoint mouse{};
    TvgVisualObject* designRoot = nullptr;
    TPersistent* dragSource = nullptr;
    int dragWidth = 0, dragHeight = 0;
};

// Replaces the built-in default style while it lives (nullptr: the program carries none).
class DefaultStyleScope {
public:
    explicit DefaultStyleScope(const char* Text)
    {
        if (Text)
            vgSetDefaultStyleSource([t = std::string(Text)] { return t; });
        else
            vgSetDefaultStyleSource(nullptr);
    }
    ~DefaultStyleScope()
    {
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    }
    DefaultStyleScope(const DefaultStyleScope&) = delete;
    DefaultStyleScope& operator=(const DefaultStyleScope&) = delete;
};

// A control that counts its style hooks and records the triggers it fires.
class TvgButton : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgButton(TComponent* AOwner) : TvgControl(AOwner) {}
    void StartTriggerAnimation(TvgObject* AInstance, const std::string& ATrigger) override
    {
        triggers.push_back(ATrigger);
        TvgControl::StartTriggerAnimation(AInstance, ATrigger);
    }
    int boundParts = 0, freedParts = 0;
    bool updatesOffInParts = false;
    std::vector<std::string> triggers;

protected:
    void ApplyStyleParts() override
    {
        TvgControl::ApplyStyleParts();
        boundParts += FindResource("text") != nullptr;
        updatesOffInParts = Scene() && Scene()->GetDisableUpdate();
    }
    void FreeStyleParts() override { ++freedParts; }
};

inline const TClassInfo& TvgButton::StaticClassInfo()
{
    static const TClassInfo info("TvgButton", &TvgControl::StaticClassInfo(), TComponent::Factory<TvgButton>());
    return info;
}

// Derived from a styled class without a style of its own.
class TvgSpecialButton : public TvgButton {
    VG_DECLARE_CLASS
public:
    using TvgButton::TvgButton;
};

inline const TClassInfo& TvgSpecialButton::StaticClassInfo()
{
    static const TClassInfo info("TvgSpecialButton", &TvgButton::StaticClassInfo(),
                                 TComponent::Factory<TvgSpecialButton>());
    return info;
}

// A control with a number as its value, and a text when asked to be a text control.
class TvgValueControl : public TvgControl {
public:
    explicit TvgValueControl(TComponent* AOwner) : TvgControl(AOwner) {}
    TVariant GetData() override { return TVariant(int64_t(value)); }
    void SetData(const TVariant& V) override { value = int(V.ToInt()); }
    bool IsTextControl() const override { return hasText; }
    std::string GetText() const override { return text; }
    void SetText(const std::string& V) override { text = V; }
    int value = 0;
    bool hasText = true;
    std::string text;
};

// A visual object that fills its rect with one colour (stands in for a shape in the styles here).
class TvgSwatch : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgSwatch(TComponent* AOwner) : TvgVisualObject(AOwner) {}
    void Paint() override
    {
        TvgCanvas* c = Canvas();
        if (!c)
            return;
        c->Fill().SetStyle(vgBrushSolid);
        c->Fill().SetSolidColor(color);
        c->FillRect(GetLocalRect(), 0, 0, AllCorners, AbsoluteOpacity());
    }
    uint32_t color = 0xFF808080;
};

inline const TClassInfo& TvgSwatch::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo c("TvgSwatch", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<TvgSwatch>());
        c.AddProperty<TvgSwatch>(
            "Color", TPropKind::String, [](const TvgSwatch& o) { return vgColorToStr(o.color); },
            [](TvgSwatch& o, const TVariant& v) { o.color = vgStrToColor(v.ToString()); });
        return c;
    }();
    return info;
}

// Counts the layout passes it is asked for.
class TvgCountingBox : public TvgControl {
public:
    explicit TvgCountingBox(TComponent* AOwner) : TvgControl(AOwner) {}
    void Realign() override
    {
        ++realigns;
        TvgControl::Realign();
    }
    int realigns = 0;
};

inline void RegisterTestControls()
{
    RegisterClass(TvgButton::StaticClassInfo());
    RegisterClass(TvgSpecialButton::StaticClassInfo());
    RegisterClass(TvgSwatch::StaticClassInfo());
}
