#pragma once
// Colours as 32-bit $AARRGGBB values: channel maths, premultiplication for pixels, HSL, the
// colour-name table and the stored text form ("#AARRGGBB").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vg_types.h"

using TvgColor = uint32_t;

// The 147 SVG colour keywords, alphabetical, each opaque.
extern const std::array<TvgColorIdent, 147> ColorIdents;

TvgColor vgMakeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
TvgColor vgSwapRedBlue(TvgColor color);
TvgColor vgColorToPixel(TvgColor color);
TvgColor vgPremultiplyAlpha(TvgColor color);
TvgColor vgUnpremultiplyAlpha(TvgColor color);
TvgColor vgApplyOpacity(TvgColor color, float opacity);
TvgColor vgInterpolateColor(TvgColor start, TvgColor stop, float t);
TvgColor vgAddColor(TvgColor c1, TvgColor c2);
TvgColor vgSubtractColor(TvgColor c1, TvgColor c2);
float vgHueToRGB(float m1, float m2, float h);
TvgColor vgHSLtoRGB(float h, float s, float l);
void vgRGBtoHSL(TvgColor color, float& h, float& s, float& l);
TvgColor vgChangeHSL(TvgColor color, float dH, float dS, float dL);

std::string vgColorToStr(TvgColor color);
// Bad text gives 0 (transparent black); never throws.
TvgColor vgStrToColor(std::string_view text);
