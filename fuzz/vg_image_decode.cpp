// Image data from styles, forms and files decoded into a bitmap: any bytes give a picture or a
// refusal, never a fault.
#include <cstddef>
#include <cstdint>

#include "vg_filter_pixbuf.h"

extern "C" const char* __lsan_default_suppressions()
{
    // The image loaders gdk-pixbuf opens once and keeps for the process.
    return "leak:libgdk_pixbuf\nleak:libgmodule\nleak:libgobject\nleak:libglib\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(TBytes(data, data + size));
    TvgBitmap bitmap(2, 2);
    bitmap.Clear(0xFF00FF00);
    TvgFilterPixbuf filter;
    if (filter.LoadFromStream(stream, bitmap)) {
        // Whatever was decoded is a whole picture of premultiplied cells.
        const uint32_t* cells = bitmap.StartLine();
        for (int i = 0, n = bitmap.Width() * bitmap.Height(); i < n; ++i) {
            const uint32_t a = cells[i] >> 24;
            if (((cells[i] >> 16) & 0xFF) > a || ((cells[i] >> 8) & 0xFF) > a || (cells[i] & 0xFF) > a)
                __builtin_trap();
        }
    } else if (bitmap.Width() != 2 || bitmap.GetPixels(1, 1) != 0xFF00FF00) {
        __builtin_trap();  // a refusal leaves the bitmap as it was
    }
    return 0;
}
