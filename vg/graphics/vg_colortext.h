#pragma once
// Colours typed by a user, read so that an editor can tell text that is no colour and keep the
// colour it had (vgStrToColor reads any text, as stored files need).
#include <optional>
#include <string_view>

#include "vg_colors.h"

// "#RRGGBB" (opaque) or "#AARRGGBB" (also after "$" or "0x", or bare), a colour name or "Transparent";
// nothing for any other text.
std::optional<TvgColor> vgTryStrToColor(std::string_view text);
