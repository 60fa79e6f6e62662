#pragma once
// The extended controls: the plot grid of axis and grid lines, and the unit's registration of the
// extended and compound controls.
#include <memory>
#include <vector>

#include "vg_brush.h"
#include "vg_visual.h"

class TvgPlotGrid : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgPlotGrid(TComponent* AOwner);
    ~TvgPlotGrid() override;

    float Marks() const { return FMarks; }
    void SetMarks(float Value);
    float Frequency() const { return FFrequency; }
    void SetFrequency(float Value);
    TvgBrush& LineFill() const { return *FLineFill; }
    void SetLineFill(const TvgBrush& Value) { FLineFill->Assign(Value); }

    void Paint() override;

private:
    float FMarks = 25, FFrequency = 5;
    std::unique_ptr<TvgBrush> FLineFill;
};

const std::vector<const TClassInfo*>& vgExtControlClasses();
// Registers the extended and compound controls under their palette categories; once.
void vgRegisterExtControlClasses();
