// Binary "Path" data: bad data is refused with EReadError and never read past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vg_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TvgPathData path;
    try {
        path.LoadPathBinary(TBytes(data, data + size));
    } catch (const EReadError&) {
        if (!path.IsEmpty())
            std::abort();  // a refused read keeps what the path had
        return 0;
    }
    TvgPolygon polygon;
    path.FlattenToPolygon(polygon, 0.25f);
    path.GetData();
    TvgPathData copy;
    copy.LoadPathBinary(path.SavePathBinary());
    if (copy.PathData.size() != path.PathData.size())
        std::abort();
    return 0;
}
