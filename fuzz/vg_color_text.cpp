// Colour, number, point and rectangle texts: colours and shapes never throw; numbers throw only
// their conversion error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vg_colors.h"
#include "vg_textforms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint32_t color = vgStrToColor(text);
    if (vgStrToColor(vgColorToStr(color)) != color)
        std::abort();
    vgStringToPoint(text);
    vgStringToRect(text);
    try {
        const float f = vgStrToFloat(text);
        vgFloatToStr(f);
    } catch (const EvgConvertError&) {
    }
    return 0;
}
