#pragma once
// The protection data of a set: absolute thresholds and times from the modules' settings, the type
// and value of the last trip, and the numbers of the current gauges.
#include <cstdint>
#include <string>

class TModuleSet;

// Computes "<stem> Th", "<stem> T" of the five protections, the neutral thresholds, "Trip Type" and
// "Trip Value" into the set's display variables (those the set has). GUI thread only.
void ComputeProtectionThresholds(TModuleSet& Set);

// The last trip's type from its cause word: the position (1..6) of the first cause mask sharing a
// bit with it, 0 when none does.
int TripTypeOf(uint32_t CauseWord);
// Text (section "View") and unit of a trip type 0..6.
std::string TripTypeText(int Type);
const char* TripValueUnit(int Type);

// One current gauge: which bar shows and how wide, from the current v, In and the colour reference
// (Ir when known, else In); NaN stands for a value that is not available.
enum class TGaugeBar : uint8_t { None, Ok, Prealarm, Alarm };
struct TGauge {
    TGaugeBar Bar = TGaugeBar::None;
    int Width = 0;
};
TGauge GaugeOf(double Current, double In, double Reference, double InnerWidth);
// The Ir marker: shown when both are numbers and Ir < In; X of the line on a gauge of GaugeWidth at
// GaugeX.
bool IrMarkerShown(double In, double Ir);
int IrMarkerX(double In, double Ir, double GaugeWidth, double GaugeX);

// The level of an alarm stem ("OvTemp", "OvLoad", "EaLk"): 2 x "Alarm <stem>", else the prealarm's
// value when the alarm is 0 or not available; -1 when neither is available.
int AlarmLevel(const TModuleSet& Set, const std::string& Stem);
