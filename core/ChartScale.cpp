/*
 * Rounds a chart step up to a round number: for 30, p is 10 and the ratio 3, so the result is 50.
 */
#include "ChartScale.h"

#include <cmath>
#include <initializer_list>

double NiceStep(double x)
{
    if (!(x > 0))  // also NaN
        return 1;
    if (std::isinf(x))
        return x;
    const int e = static_cast<int>(std::log10(x));  // truncated toward zero
    const double p = std::pow(10.0, e);
    double m = 10;
    for (double s : {1.0, 2.0, 5.0, 10.0}) {
        if (x / p <= s) {
            m = s;
            break;
        }
    }
    return m * p;
}
