// The library's hint window: the hint's text on a plain surface with a thin border.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vg_backend.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_scene.h"

namespace {

constexpr uint32_t kSurface = 0xFFFFFFFFu, kBorder = 0xFFC9D1DAu, kText = 0xFF1C2733u;
constexpr int kPadX = 8, kPadY = 5;  // the fields' inner padding, and room for the ascent

// Measuring and painting both set the font here, so the size worked out for a hint fits the text
// drawn later.
void SetHintFont(TvgCanvas& c) {
    c.Font().SetFamily("Tahoma");
    c.Font().SetStyle(vgFontRegular);
    c.Font().SetSize(11);
}

}  // namespace

// A throwaway 1 by 1 canvas is enough, as it only measures; MeasureText shrinks r in place.
void TvgHintWindow::CalcHintSize(const std::string& hint, int& width, int& height) {
    if (!DefaultCanvasClass) vgStartBackend();
    auto c = DefaultCanvasClass->Create(1, 1);
    SetHintFont(*c);
    TvgRect r = vgRect(0, 0, 400, 10000);
    c->MeasureText(r, r, hint, false, vgTextAlignNear, vgTextAlignNear);
    // Rounded up so no fraction of the text is lost, then padded on both sides: 100.2 by 13.1
    // gives 101 + 16 = 117 by 14 + 10 = 24.
    width = int(std::ceil(r.Right - r.Left)) + 2 * kPadX;
    height = int(std::ceil(r.Bottom - r.Top)) + 2 * kPadY;
}

void TvgHintWindow::PaintHint(const std::string& hint, uint32_t* bits, int stride, int width, int height) {
    if (!bits || width <= 0 || height <= 0) return;
    auto c = DefaultCanvasClass->Create(width, height);
    if (!c->BeginScene()) return;
    c->SetMatrix(IdentityMatrix);
    c->Clear(kSurface);
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(kBorder);
    c->StrokeThickness = 1;
    // Half a pixel in, so the stroke covers whole edge pixels: 0.5 to 116.5 at width 117.
    c->DrawRect(vgRect(0.5f, 0.5f, float(width) - 0.5f, float(height) - 0.5f), 0, 0, AllCorners, 1);
    SetHintFont(*c);
    c->Fill().SetStyle(vgBrushSolid);
    c->Fill().SetSolidColor(kText);
    const TvgRect tr = vgRect(kPadX, kPadY, float(width - kPadX), float(height - kPadY));
    c->FillText(tr, tr, hint, false, 1, vgTextAlignNear, vgTextAlignCenter);
    c->EndScene();
    // Row by row, because the canvas packs its rows at width while the target's rows start stride
    // pixels (not bytes) apart.
    if (const uint32_t* src = c->BufferBits())
        for (int y = 0; y < height; ++y)
            std::memcpy(bits + size_t(y) * size_t(stride), src + size_t(y) * size_t(width), size_t(width) * 4);
}

void vgInstallHintWindow(TWindowSystem& Windows) {
    Windows.SetHintWindowClass([] { return std::make_unique<TvgHintWindow>(); });
}
