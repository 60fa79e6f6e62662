#pragma once
// A bar of the live view's harmonics charts: a progress bar that paints its own fill. A bar styled
// the usual way is four objects (the style's root, its track and indicator), laid out again at
// every new value; 120 of them move every second. The fill takes the style's indicator brush, so
// the chart keeps the look its style gives it.
#include <memory>

#include "vg_indicators.h"

class TvgBrush;

class THarmonicsBar : public TvgProgressBar {
public:
    explicit THarmonicsBar(TComponent* AOwner);
    ~THarmonicsBar() override;

    // The filled part in the bar's own coordinates, growing from the bottom; empty while nothing
    // shows (a fill of 2 px or less is not drawn, as the styled bar hides its indicator then).
    TvgRect FillRect() const;

    void ApplyResource() override;
    void UpdateResource() override;
    void Paint() override;

private:
    std::unique_ptr<TvgBrush> FFill;        // the style's indicator brush; none without the style
    const TvgObject* FStyleRoot = nullptr;  // the style container it was looked up in
    bool FLooked = false;
};
