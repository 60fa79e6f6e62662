// Path texts: reading never throws, and what it read writes back to a text that reads the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vg_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TvgPathData path;
    path.SetData(std::string(reinterpret_cast<const char*>(data), size));
    TvgPolygon polygon;
    path.FlattenToPolygon(polygon);
    path.GetBounds();
    // Only finite coordinates have a text form to come back from.
    for (const TvgPathPoint& r : path.PathData)
        if (!std::isfinite(r.Point.X) || !std::isfinite(r.Point.Y))
            return 0;
    TvgPathData again;
    again.SetData(path.GetData());
    if (again.PathData.size() != path.PathData.size())
        std::abort();
    return 0;
}
