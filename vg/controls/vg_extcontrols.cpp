#include "vg_extcontrols.h"

#include <cmath>

#include "vg_canvas.h"
#include "vg_compound.h"
#include "vg_registry.h"

const TClassInfo& TvgPlotGrid::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPlotGrid;
        TClassInfo c("TvgPlotGrid", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>("Marks", TPropKind::Float, [](const C& o) { return double(o.FMarks); },
                         [](C& o, const TVariant& v) { o.SetMarks(float(v.ToFloat())); }, 25.0);
        c.AddProperty<C>("Frequency", TPropKind::Float, [](const C& o) { return double(o.FFrequency); },
                         [](C& o, const TVariant& v) { o.SetFrequency(float(v.ToFloat())); }, 5.0);
        c.AddObject<C>("LineFill", [](C& o) -> TPersistent* { return o.FLineFill.get(); });
        return c;
    }();
    return info;
}

TvgPlotGrid::TvgPlotGrid(TComponent* AOwner)
    : TvgVisualObject(AOwner), FLineFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF505050)) {
    FLineFill->OnChanged = [this](TPersistent*) { Repaint(); };
}

TvgPlotGrid::~TvgPlotGrid() { FLineFill->OnChanged = nullptr; }

void TvgPlotGrid::SetMarks(float Value) {
    if (Value == FMarks) return;
    FMarks = Value;
    Repaint();
}

void TvgPlotGrid::SetFrequency(float Value) {
    if (Value == FFrequency) return;
    FFrequency = Value < 0.001f ? 0.001f : Value;
    Repaint();
}

void TvgPlotGrid::Paint() {
    TvgCanvas* c = Canvas();
    // Zero marks leave no line to count marks by: nothing is drawn rather than dividing by zero.
    if (!c || FMarks == 0) return;
    c->Stroke().Assign(*FLineFill);
    const uint32_t full = FLineFill->GetSolidColor();
    const float op = AbsoluteOpacity();
    auto colourOf = [&](float v) {
        const bool mark = v == std::trunc(v) && std::trunc(v / FFrequency / FMarks) == v / FFrequency / FMarks;
        return mark ? full : vgApplyOpacity(full, 0.4f);
    };
    const float w = Width(), h = Height();
    const float cx = std::nearbyint(w / 2), cy = std::nearbyint(h / 2);
    for (int i = 0;; ++i) {
        const float x = i * FFrequency;
        if (!(x < w / 2)) break;
        const float t = x == 0 ? 2 : 1;
        c->StrokeThickness = t;
        c->Stroke().SetSolidColor(x == 0 ? full : colourOf(x));
        c->DrawLine(vgPoint(cx + x + t / 2, 0), vgPoint(cx + x + t / 2, h), op);
        if (x != 0) c->DrawLine(vgPoint(cx - x + t / 2, 0), vgPoint(cx - x + t / 2, h), op);
    }
    for (int i = 0;; ++i) {
        const float y = i * FFrequency;
        if (!(y < h / 2)) break;
        const float t = y == 0 ? 2 : 1;
        c->StrokeThickness = t;
        c->Stroke().SetSolidColor(y == 0 ? full : colourOf(y));
        c->DrawLine(vgPoint(0, cy + y + t / 2), vgPoint(w, cy + y + t / 2), op);
        if (y != 0) c->DrawLine(vgPoint(0, cy - y + t / 2), vgPoint(w, cy - y + t / 2), op);
    }
    c->StrokeThickness = 1;
}

const std::vector<const TClassInfo*>& vgExtControlClasses() {
    static const std::vector<const TClassInfo*> classes = [] {
        std::vector<const TClassInfo*> v{&TvgPlotGrid::StaticClassInfo()};
        for (const TClassInfo* c : vgCompoundControlClasses()) v.push_back(c);
        return v;
    }();
    return classes;
}

void vgRegisterExtControlClasses() {
    static bool done = false;  // the palette lists would otherwise grow with every call
    if (done) return;
    done = true;
    RegisterObjectClasses("Math", {&TvgPlotGrid::StaticClassInfo()});
    RegisterObjectClasses("Compound", vgCompoundControlClasses());
}
