#pragma once
// Steps of chart scales.

// The scale step for a chart: 1, 2, 5 or 10 times a power of ten, at or above x (1 for x <= 0).
double NiceStep(double x);
