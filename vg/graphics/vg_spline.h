#pragma once
// TvgSpline: a natural cubic spline through the points of a polygon, evaluated at a parameter t
// that runs from 0 at the first point to Count - 1 at the last (path animations).
#include <array>
#include <vector>

#include "vg_types.h"

using TvgSplineVector = std::array<float, 4>;  // coefficients of t^3, t^2, t and 1
using TvgSplineMatrix = std::vector<TvgSplineVector>;

class TvgSpline {
public:
    explicit TvgSpline(const TvgPolygon& Polygon);

    void SplineXY(float t, float& X, float& Y) const;

private:
    TvgSplineMatrix matX, matY;
    int len = 0;
};
