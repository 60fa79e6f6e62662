#pragma once
// Locale-free text forms of numbers, points and rectangles as forms and styles store them:
// "." as decimal separator, three decimals only when there is a fraction, "(266,265)", "(2,2,2,2)".
#include <string>
#include <string_view>

#include "vg_types.h"

std::string vgFloatToStr(float value);
// Throws EvgConvertError when the text is not a number.
float vgStrToFloat(std::string_view text);
std::string vgPointToString(TvgPoint p);
std::string vgRectToString(const TvgRect& r);
// Malformed text gives the zero point or rectangle.
TvgPoint vgStringToPoint(std::string_view text);
TvgRect vgStringToRect(std::string_view text);
