// The live view's fixed texts, read again at every change of language.
#include "LiveValueText.h"
#include "MainForm.h"
#include "UiTextHandler.h"
#include "ViewForm.h"
#include "ViewFormParts.h"
#include "vg_tabs.h"

using namespace viewform;

// Puts the translated captions on the live view's controls and renews the texts that the refresh
// methods keep between calls. Dispatch sees the language change as a message and renews
// NotAvailableText, which the phase gauges use directly. ApplyPageTexts empties the alarm and trip
// lists, which UpdateProtectionTab fills again when it next needs them, and then writes the
// captions, mostly from two tables that pair a control's name with a text key and a default.
void TViewForm::Dispatch(TvgMessage& Message)
{
    // Renewed before the base class handles the message, so anything that refreshes during that
    // call already finds the new text.
    if (Message.Msg == UM_TEXTS_CHANGED) NotAvailableText = NotAvailable();
    // Every message goes on to the base class, the language change included; returning early above
    // would keep it from the page.
    TPageForm::Dispatch(Message);
}

// Only overwrites captions and clears lists, so it can run any number of times. Values read from
// the device are not written here; they follow with the next refresh of their tab.
void TViewForm::ApplyPageTexts()
{
    // The texts kept for the run are looked up again in the new language.
    FAlarmTexts.clear();
    // UpdateProtectionTab refills this list only when it is empty, so a list left full would go on
    // showing trip types in the former language.
    FTripTypeTexts.clear();
    // Finds the control by name and passes the default along with section and key. A name that
    // matches no TvgControl is skipped without a message, so a misspelt one shows only as a
    // caption that never changes.
    auto set = [this](const char* name, const char* section, const char* key, const char* def) {
        if (auto* c = Find<TvgControl>(name)) c->SetText(TextHandler.GetText(section, key, def));
    };
    set("GridViewButton", "Common", "GridViewButton", "grid view");
    set("HeaderTitleLabel", "View", "HeaderTitle", "Devices");
    set("LeftTitleLabel", "View", "LeftTitle", "Devices");
    // Has no field for the section, because both tables read from "View". A text from another
    // section needs its own call to set, as the "Common" ones have.
    struct T {
        const char* name;
        // Can't be derived from the control's name: MeasureVifTabItem reads MeasureVIFTab, and
        // ProtectionTripsTabItem reads ProtectionTrips.
        const char* key;
        const char* def;
    };
    // One key may serve several controls: ValueInst labels rows and column heads in several
    // tables, and MeasureEnergyTab names both energy tabs. Changing such a text changes it in all
    // those places, and its default has to be the same in each row. Units stand inside the titles,
    // as in "Active energy [kWh]", so a translation must carry them too.
    static const T kView[] = {
        {"StateTabItem", "StateTab", "State"},
        {"MeasureTabItem", "MeasureTab", "Measure"},
        {"ProtectionTabItem", "ProtectionTab", "Protection"},
        {"StateBreakerTabItem", "StateBreakerTab", "Breaker"},
        {"StatePositionTabItem", "StatePositionTab", "Position"},
        {"StateContactorTabItem", "StateContactorTab", "Contactor"},
        {"StateGenericTabItem", "StateGenericTab", "Generic"},
        {"MeasureEnergyTabItem", "MeasureEnergyTab", "Energy"},
        {"MeasurePowerTabItem", "MeasurePowerTab", "Power"},
        {"MeasureVifTabItem", "MeasureVIFTab", "V / A / Hz"},
        {"MeasureThdTabItem", "MeasureThdTab", "THD"},
        {"MeasureHarmonicsTabItem", "MeasureHarmonicsTab", "Harmonics"},
        {"MeasurePulseEnergyTabItem", "MeasureEnergyTab", "Energy"},
        {"ProtectionStateTabItem", "ProtectionStateTab", "State"},
        {"ProtectionRegulationTabItem", "ProtectionRegulationTab", "Regulation"},
        {"ProtectionAlarmTabItem", "ProtectionAlarmTab", "Alarm"},
        {"ProtectionTripsTabItem", "ProtectionTrips", "Trips"},
        {"BreakerCommandOpenLabel", "BreakerCommandOpenTag", "Click to open (O - OFF)"},
        {"BreakerCommandOpenButton", "BreakerCommandOpen", "Open"},
        {"BreakerCommandCloseLabel", "BreakerCommandCloseTag", "Click to close (I - ON)"},
        {"BreakerCommandCloseButton", "BreakerCommandClose", "Close"},
        {"PositionBreakerTableTitleLabel", "PositionBreaker", "Breaker position"},
        {"PositionSpringStateTableTitleLabel", "PositionSpringState", "Spring state"},
        {"ContactorStateTableTitleLabel", "ContactorState", "State"},
        {"ContactorCommandTableTitleLabel", "ContactorCommand", "Command"},
        {"GenericStateTableTitleLabel", "GenericState", "State"},
        {"GenericCommandTableTitleLabel", "GenericCommand", "Command"},
        {"ActiveEnergyTableTitleLabel", "ActiveEnergy", "Active energy [kWh]"},
        {"EaPositiveLabel", "PositiveEnergy", "Positive"},
        {"ErPositiveLabel", "PositiveEnergy", "Positive"},
        {"EaNegativeLabel", "NegativeEnergy", "Negative"},
        {"ErNegativeLabel", "NegativeEnergy", "Negative"},
        {"ReactiveEnergyTableTitleLabel", "ReactiveEnergy", "Reactive energy [kvarh]"},
        {"ApparentEnergyTableTitleLabel", "ApparentEnergy", "Apparent energy [kVAh]"},
        {"ActivePowerTableTitleLabel", "ActivePower", "Active power [kW]"},
        {"ReactivePowerTableTitleLabel", "ReactivePower", "Reactive power [kvar]"},
        {"ApparentPowerTableTitleLabel", "ApparentPower", "Apparent power [kVA]"},
        {"PowerFactorTableTitleLabel", "PowerFactor", "Power factor"},
        {"P2pVoltageTableTitleLabel", "P2PVoltage", "Phase to phase voltage [V]"},
        {"VoltageTableTitleLabel", "Voltage", "Voltage [V]"},
        {"CurrentTableTitleLabel", "Current", "Current [A]"},
        {"FrequencyTableTitleLabel", "Frequency", "Frequency [Hz]"},
        {"ResidualCurrentTableTitleLabel", "ResidualCurrent", "Residual current [mA]"},
        {"ThdP2pVoltageTableTitleLabel", "ThdP2PVoltage", "Chained voltage THD [%]"},
        {"ThdVoltageTableTitleLabel", "ThdVoltage", "Voltage THD [%]"},
        {"ThdCurrentTableTitleLabel", "ThdCurrent", "Current THD [%]"},
        {"ContactorCommandCheckBox", "ContactorEnergize", "Energize"},
        {"ActivePowerTableRow1TagLabel", "ValueInst", "inst."},
        {"ActivePowerTableRow2TagLabel", "ValueAvgRange", "avg +/-"},
        {"ActivePowerTableRow3TagLabel", "ValueMaxRange", "max +/-"},
        {"ReactivePowerTableRow1TagLabel", "ValueInst", "inst."},
        {"ReactivePowerTableRow2TagLabel", "ValueAvgRange", "avg +/-"},
        {"ReactivePowerTableRow3TagLabel", "ValueMaxRange", "max +/-"},
        {"ApparentPowerTableRow1TagLabel", "ValueInst", "inst."},
        {"ApparentPowerTableRow2TagLabel", "ValueAvgMax", "avg / max"},
        {"PowerFactorTableRow1TagLabel", "ValueInst", "inst."},
        {"UInstHead", "ValueInst", "inst."},
        {"UAvgHead", "ValueAvg", "avg"},
        {"UMaxHead", "ValueMax", "max"},
        {"VInstHead", "ValueInst", "inst."},
        {"VAvgHead", "ValueAvg", "avg"},
        {"VMaxHead", "ValueMax", "max"},
        {"IInstHead", "ValueInst", "inst."},
        {"IAvgHead", "ValueAvg", "avg"},
        {"IMaxHead", "ValueMax", "max"},
    };
    // No control is named twice in the table, so the order of its rows has no effect on the
    // result.
    for (const T& t : kView) set(t.name, "View", t.key, t.def);
    // The three chart labels share one text from "Common", which is why they are not rows of the
    // table above.
    for (const char* na : {"UChartNaLabel", "VChartNaLabel", "IChartNaLabel"})
        set(na, "Common", "DataNotAvailable", "Data not available");
    set("PulseEnergyTableTitleLabel", "View", "PulseEnergy", "Energy");
    // Holds the block titles first, then the tags of the trip counters. Some defaults appear twice
    // under different keys, such as "Earth fault" for EarthFaultTable and TripCounterEarthFault,
    // so a title and its counter can be translated differently.
    static const T kProtection[] = {
        {"StateTitleLabel", "StateTable", "State"},
        {"TemperatureTitleLabel", "TemperatureTable", "Temperature"},
        {"OverloadTitleLabel", "OverloadTable", "Overload"},
        {"DShortCircuitTitleLabel", "DShortCircuitTable", "Delayable short circuit"},
        {"NeutralProtectionTitleLabel", "NeutralProtectionTable", "Neutral protection"},
        {"EarthFaultTitleLabel", "EarthFaultTable", "Earth fault"},
        {"EarthLeakageTitleLabel", "EarthLeakageTable", "Earth leakage"},
        {"IShortCircuitTitleLabel", "IShortCircuitTable", "Instantaneous short circuit"},
        {"AlarmTitleLabel", "AlarmTable", "Alarm"},
        {"LastTripTitleLabel", "LastTripTable", "Last trip value"},
        {"TripCountersTitleLabel", "TripCountersTable", "Trip counters"},
        {"OverloadTripsTagLabel", "TripCounterOverload", "Overload"},
        {"DShortCircuitTripsTagLabel", "TripCounterDShortCircuit", "Delayable short circuit"},
        {"IShortCircuitTripsTagLabel", "TripCounterIShortCircuit", "Instantaneous short circuit"},
        {"DeviceProtectionTripsTagLabel", "TripCounterDeviceProt", "Device protection"},
        {"EarthFaultTripsTagLabel", "TripCounterEarthFault", "Earth fault"},
        {"EarthLeakageTripsTagLabel", "TripCounterEarthLeakage", "Earth leakage"},
        {"OvertemperatureTripsTagLabel", "TripCounterOvertemp", "Overtemperature"},
    };
    // Uses the same section as the first table, so a key added to both would give the same text.
    for (const T& t : kProtection) set(t.name, "View", t.key, t.def);
}
