/*
 * Decides from a set's function words which tabs of the live view show, and from a layout's name
 * which variables need fast polling. Both answers come from constant tables: TabShown evaluates
 * one row of kViewTabRules against a set, and LeafPollMask finds the row of kViewLeafData and asks
 * the model for its groups.
 */
#include "ViewTabs.h"

#include "ModelTypes.h"
#include "ModuleSets.h"

// A parent tab uses kFunctionAny, so it shows whenever one of its words has a function. A set with
// only the breaker command still gets StateBreakerTabItem and StateTabItem.
const TViewTabRule kViewTabRules[13] = {
    {"StateBreakerTabItem", {kMaskState, kStateBreaker}, {kMaskCommand, kCommandBreaker}},
    {"StatePositionTabItem", {kMaskState, kStateDrawOut}, {kMaskState, kStateSpringCharge}},
    {"StateContactorTabItem", {kMaskState, kStateContacts}, {kMaskCommand, kCommandContactor}},
    {"StateGenericTabItem", {kMaskState, kStateInputs}, {kMaskCommand, kCommandGeneric}},
    {"StateTabItem", {kMaskState, kFunctionAny}, {kMaskCommand, kFunctionAny}},
    {"MeasureEnergyTabItem", {kMaskMeasure, kMeasureEnergy}, kNoFunction},
    {"MeasurePowerTabItem", {kMaskMeasure, kMeasurePower}, kNoFunction},
    {"MeasureVifTabItem", {kMaskMeasure, kMeasureVif}, kNoFunction},
    {"MeasureThdTabItem", {kMaskMeasure, kMeasureThd}, kNoFunction},
    {"MeasureHarmonicsTabItem", {kMaskMeasure, kMeasureHarmonics}, kNoFunction},
    {"MeasurePulseEnergyTabItem", {kMaskPulseEnergy, kPulseEnergyCounters}, kNoFunction},
    {"MeasureTabItem", {kMaskPulseEnergy, kFunctionAny}, {kMaskMeasure, kFunctionAny}},
    {"ProtectionTabItem", {kMaskProtection, kFunctionAny}, kNoFunction},
};

// The row count must match the array size: a missing row would leave a null Layout, which the
// comparison in LeafPollMask cannot take.
const TViewLeafData kViewLeafData[14] = {
    {"StateBreakerLayout", TLiveData::BreakerState},
    {"StatePositionLayout", TLiveData::Position},
    {"StateContactorLayout", TLiveData::Contactor},
    {"StateGenericLayout", TLiveData::GenericStates},
    {"MeasureEnergyLayout", TLiveData::Energy},
    {"MeasurePowerLayout", TLiveData::Power},
    {"MeasureVifLayout", TLiveData::VoltageCurrentFrequency},
    {"MeasureThdLayout", TLiveData::Thd},
    {"MeasureHarmonicsLayout", TLiveData::Harmonics},
    {"MeasurePulseEnergyLayout", TLiveData::PulseEnergy},
    {"ProtectionStateLayout", TLiveData::ProtectionState},
    {"ProtectionRegulationLayout", TLiveData::ProtectionSettings},
    {"ProtectionAlarmLayout", TLiveData::ProtectionAlarms},
    {"ProtectionTripsLayout", TLiveData::ProtectionTrips},
};

uint32_t LeafPollMask(const std::string& Layout)
{
    for (const TViewLeafData& leaf : kViewLeafData)
        if (Layout == leaf.Layout) return FastPollGroups(leaf.Shows);
    return 0;
}

bool TabShown(const TModuleSet& Set, const TViewTabRule& Rule)
{
    // The test for a negative word keeps kNoFunction from reaching HasFunction.
    auto has = [&](const TFunctionBits& f) { return f.Word >= 0 && Set.HasFunction(f.Word, f.Bits); };
    if (Rule.Either.Word < 0 && Rule.Or.Word < 0) return true;
    return has(Rule.Either) || has(Rule.Or);
}
