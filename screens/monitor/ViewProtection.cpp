/*
 * Derives protection values from a set's live variables and stores them in other variables of the
 * same set. ComputeProtectionThresholds depends on its order: the stems come first, then the
 * neutral thresholds, which read the stems' results back. A threshold whose inputs are not live,
 * or whose protection is switched off, is invalidated so that no old number stays. The gauge,
 * marker and alarm functions store nothing and only return what a page is to draw.
 */
#include "ViewProtection.h"

#include <cmath>
#include <optional>

#include "ModelTypes.h"
#include "ModuleSets.h"
#include "UiTextHandler.h"
#include "ViewValues.h"

namespace {

// OvLoad must stay ahead of DShCi, which takes the overload threshold stored in the earlier pass
// as its base.
constexpr const char* kProtectionStems[] = {"OvLoad", "DShCi", "IShCi", "DevPr", "EaFlt"};
// Entry i belongs to trip type i + 1. The masks share no bit, so their order matters only for a
// word with several causes: 0x18 meets 0x8 first and gives type 4.
constexpr uint32_t kTripCauseMasks[6] = {0x1E1, 0x1FE02, 0x1E0004, 0x8, 0x10, 0x10000000};

void SetInvalid(TVariable* v)
{
    if (v) Invalidate(*v);
}

void ComputeStem(TModuleSet& Set, const std::string& stem)
{
    TVariable* th = Set.FindVariable(stem + " Th");
    TVariable* t = Set.FindVariable(stem + " T");
    // The delayable short circuit is set relative to the overload threshold just computed.
    std::optional<double> base;
    if (stem == "DShCi") base = LiveFloat(Set, "OvLoad Th");
    if (!base) base = LiveFloat(Set, "Inom");
    const auto setting = LiveFloat(Set, "*" + stem + " Th");
    const TVariable* timeSetting = Set.FindVariable("*" + stem + " T");
    if (!base || !setting || !LiveFloat(timeSetting)) {
        SetInvalid(th);
        SetInvalid(t);
        return;
    }
    const auto options = LiveUInt(Set, stem + " Opt");
    if (!options || (*options & kProtectionOptionOff)) {
        SetInvalid(th);
        SetInvalid(t);
        return;
    }
    // A setting is either amperes or a percentage of the base. With Inom 250, an overload setting
    // of 80 gives 200; a DShCi setting of 400 then gives 200 * 400 * 0.01 = 800.
    const double threshold = (*options & kProtectionOptionAmperes) ? *setting : *base * *setting * 0.01;
    if (th) StoreFloat(*th, threshold);
    if (t) StoreCopy(*t, timeSetting);
}

void ComputeNeutral(TModuleSet& Set, const char* name, std::optional<double> base)
{
    TVariable* v = Set.FindVariable(name);
    if (!v) return;
    const auto options = LiveUInt(Set, "NePr Opt");
    const auto setting = LiveFloat(Set, "*NePr Th");
    if (!options || (*options & kProtectionOptionOff) || !setting || !base) {
        Invalidate(*v);
        return;
    }
    StoreFloat(*v, *setting * *base * 0.01);
}

}  // namespace

int TripTypeOf(uint32_t CauseWord)
{
    for (int i = 0; i < 6; ++i)
        if (CauseWord & kTripCauseMasks[i]) return i + 1;
    return 0;
}

std::string TripTypeText(int Type)
{
    static const char* const kKeys[7] = {
        "NoLastTripType",         "LastTripTypeOverload", "LastTripTypeShortCircuit", "LastTripTypeDeviceProt",
        "LastTripTypeEarthFault", "LastTripTypeOvertemp", "LastTripTypeEarthLeakage"};
    static const char* const kDefaults[7] = {"-",           "Overload",        "Short circuit", "Device protection",
                                             "Earth fault", "Overtemperature", "Earth leakage"};
    // An unknown type falls back to entry 0, which keeps both array accesses in range.
    if (Type < 0 || Type > 6) Type = 0;
    return TextHandler.GetText("View", kKeys[Type], kDefaults[Type]);
}

const char* TripValueUnit(int Type)
{
    switch (Type) {
    case 1:
    case 2:
    case 3:
    case 4: return "A";
    case 5: return "°C";
    case 6: return "mA";
    default: return "";
    }
}

void ComputeProtectionThresholds(TModuleSet& Set)
{
    for (const char* stem : kProtectionStems) ComputeStem(Set, stem);

    const auto inom = LiveFloat(Set, "Inom");
    // Read only after the stem loop has stored them; Inom steps in for a threshold that is not
    // live.
    auto b = LiveFloat(Set, "OvLoad Th");
    if (!b) b = inom;
    auto d = LiveFloat(Set, "DShCi Th");
    if (!d) d = inom;
    ComputeNeutral(Set, "NePrOvLoad Th", b);
    ComputeNeutral(Set, "NePrDShCi Th", d);

    TVariable* tripType = Set.FindVariable("Trip Type");
    const auto cause = LiveUInt(Set, "*Trip D1");
    if (!cause) {
        SetInvalid(tripType);
        return;
    }
    const int type = TripTypeOf(*cause);
    if (tripType) StoreUInt(*tripType, static_cast<uint32_t>(type));
    if (TVariable* value = Set.FindVariable("Trip Value")) {
        const TVariable* raw = Set.FindVariable("*Trip D2");
        // Types 5 and 6 keep the raw value; the others are scaled by 0.001, so a raw 1500000
        // becomes 1500.
        if (type == 5 || type == 6) {
            StoreCopy(*value, raw);
        } else if (const auto r = LiveFloat(raw)) {
            StoreFloat(*value, *r * 0.001);
        } else {
            Invalidate(*value);
        }
    }
}

// Current 95, In 160, Reference 100 and InnerWidth 200 give width 118 (118.75 cut off) and ratio
// 0.95, a prealarm. Current is capped at In first, so the bar cannot outgrow InnerWidth. NaN
// inputs or a zero divisor leave the affected field at its default.
TGauge GaugeOf(double Current, double In, double Reference, double InnerWidth)
{
    TGauge g;
    double v = Current;
    if (v > In) v = In;
    if (!std::isnan(In) && In != 0 && !std::isnan(v)) g.Width = static_cast<int>(InnerWidth * v / In);
    if (std::isnan(v) || std::isnan(Reference) || Reference == 0) return g;
    const double ratio = v / Reference;
    g.Bar = ratio <= 0.9 ? TGaugeBar::Ok : ratio < 1.0 ? TGaugeBar::Prealarm : TGaugeBar::Alarm;
    return g;
}

bool IrMarkerShown(double In, double Ir) { return !std::isnan(In) && !std::isnan(Ir) && Ir < In; }

// In must be neither zero nor NaN here. In 250, Ir 200, width 100 and X 10 give 90.
int IrMarkerX(double In, double Ir, double GaugeWidth, double GaugeX)
{
    return static_cast<int>(GaugeWidth * Ir / In + GaugeX);
}

int AlarmLevel(const TModuleSet& Set, const std::string& Stem)
{
    int level = -1;
    // An alarm value counts double, so alarm 1 gives 2 and outranks prealarm 1. The prealarm is
    // used only when the alarm is 0 or not live; -1 means neither could be read.
    if (const auto alarm = LiveUInt(Set, "Alarm " + Stem)) level = static_cast<int>(*alarm) * 2;
    if (const auto prealarm = LiveUInt(Set, "pAlarm " + Stem); prealarm && level <= 0)
        level = static_cast<int>(*prealarm);
    return level;
}
