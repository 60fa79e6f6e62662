#pragma once
// The eleven easing curves of animations. T is the elapsed time, B the start value, C the change
// and D the duration; results outside B .. B + C are returned as they are (Back, Elastic overshoot).
#include "vg_types.h"

double vgInterpolateLinear(double t, double b, double c, double d);
double vgInterpolateQuadratic(TvgAnimationType type, double t, double b, double c, double d);
double vgInterpolateCubic(TvgAnimationType type, double t, double b, double c, double d);
double vgInterpolateQuartic(TvgAnimationType type, double t, double b, double c, double d);
double vgInterpolateQuintic(TvgAnimationType type, double t, double b, double c, double d);
double vgInterpolateSinusoidal(TvgAnimationType type, double t, double b, double c, double d);
double vgInterpolateExponential(TvgAnimationType type, double t, double b, double c, double d);
double vgInterpolateCircular(TvgAnimationType type, double t, double b, double c, double d);
double vgInterpolateElastic(TvgAnimationType type, double t, double b, double c, double d, double amplitude,
                            double period);
double vgInterpolateBack(TvgAnimationType type, double t, double b, double c, double d, double overshoot);
double vgInterpolateBounce(TvgAnimationType type, double t, double b, double c, double d);
double vgBounceOut(double t, double b, double c, double d);
double vgBounceIn(double t, double b, double c, double d);
