/*
 * Fits one cubic spline to the X and another to the Y coordinates of a polygon and evaluates both
 * at the same parameter. The constructor solves for the slopes at the points and stores four
 * coefficients per segment; SplineXY then only picks a segment and computes two polynomials.
 */
#include "vg_spline.h"

#include <cmath>

namespace {

// Coefficients per segment, expanded to the global parameter t, of the spline through V.
TvgSplineMatrix Coefficients(const std::vector<float>& V) {
    const int n = int(V.size());
    TvgSplineMatrix m;
    // Fewer than two points make no segment; Evaluate gives 0 for the empty matrix.
    if (n < 2) return m;
    std::vector<float> B(n), D(n), r(n), l(n), y(n);
    B[0] = 3 * (V[1] - V[0]);
    for (int i = 1; i < n - 1; ++i) B[i] = 3 * (V[i + 1] - V[i - 1]);
    B[n - 1] = 3 * (V[n - 1] - V[n - 2]);

    // Cholesky factors of the tridiagonal system 2, 4, ..., 4, 2 with off-diagonals 1.
    r[0] = std::sqrt(2.0f);
    for (int j = 1; j <= n - 2; ++j) {
        l[j - 1] = 1 / r[j - 1];
        r[j] = std::sqrt(4 - l[j - 1] * l[j - 1]);
    }
    l[n - 2] = 1 / r[n - 2];
    r[n - 1] = std::sqrt(2 - l[n - 2] * l[n - 2]);
    y[0] = B[0] / r[0];
    for (int k = 1; k < n; ++k) y[k] = (B[k] - y[k - 1] * l[k - 1]) / r[k];
    D[n - 1] = y[n - 1] / r[n - 1];
    for (int i = n - 2; i >= 0; --i) D[i] = (y[i] - D[i + 1] * l[i]) / r[i];

    m.resize(size_t(n - 1));
    for (int j = 0; j < n - 1; ++j) {
        const float d = V[j + 1] - V[j], f = D[j], g = D[j + 1];
        // D holds the slopes at the points. For V = {0, 1} both slopes are 1, so c2 = 3 - 2 - 1 =
        // 0 and c3 = 0: a straight line.
        const float c2 = 3 * d - 2 * f - g, c3 = f + g - 2 * d;
        const float J = float(j);
        m[size_t(j)] = {c3, c2 - 3 * J * c3, f + J * (3 * J * c3 - 2 * c2), V[j] + J * (J * (c2 - J * c3) - f)};
    }
    return m;
}

float Evaluate(const TvgSplineMatrix& m, int n, float t) {
    if (m.empty()) return 0;
    int c;
    if (t <= 0 || std::isnan(t))
        c = 0;
    else if (t > float(n - 1))
        c = n - 1;
    else
        c = int(std::trunc(t));
    // The last point closes segment n - 2, so t = n - 1 uses that one too.
    if (c >= n - 1) c = n - 2;
    const TvgSplineVector& k = m[size_t(c)];
    return ((k[0] * t + k[1]) * t + k[2]) * t + k[3];
}

}  // namespace

TvgSpline::TvgSpline(const TvgPolygon& Polygon) : len(int(Polygon.size())) {
    std::vector<float> xs, ys;
    for (const TvgPoint& p : Polygon) {
        xs.push_back(p.X);
        ys.push_back(p.Y);
    }
    matX = Coefficients(xs);
    matY = Coefficients(ys);
}

void TvgSpline::SplineXY(float t, float& X, float& Y) const {
    X = Evaluate(matX, len, t);
    Y = Evaluate(matY, len, t);
}
