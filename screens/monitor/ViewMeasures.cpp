/*
 * Reads a set's variables by name and turns them into text for the monitoring pages. A pulse
 * energy combines three variables of one input, and a gap in any of them gives the not-available
 * text instead of a partial value. The grid lines prefer measures and fall back to pulse energies,
 * with TGridLineWriter collecting them. The value tables only pair variable names with label
 * names; no value is read while they are built.
 */
#include "ViewMeasures.h"

#include "LiveValueText.h"
#include "ModelTypes.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "ViewValues.h"

// The value of a Unit variable indexes this list directly, so entries must keep their positions:
// inserting one in the middle would relabel the energies of every unit after it.
const std::array<const char*, 25> kPulseEnergyUnits = {
    "Wh",   "kWh",  "MWh", "varh", "kvarh", "Mvarh", "VAh",  "kVAh", "MVAh", "m³", "km³", "Mm³", "Nm³",
    "kNm³", "MNm³", "J",   "kJ",   "MJ",    "cal",   "kcal", "g",    "kg",   "T",  "L",   "dm³",
};

// Each call builds fresh tables with every Label null. A label cached in one copy is unknown to
// another, so a caller that wants to look labels up once has to keep its copy.
std::array<TMeasureValueTable, 4> MakeMeasureValueTables()
{
    return {{
        {"MeasureEnergyTabItem",
         {{"Ea+", "EapLabel"},   {"Ea-", "EamLabel"},   {"Ea1+", "Ea1pLabel"}, {"Ea1-", "Ea1mLabel"},
          {"Ea2+", "Ea2pLabel"}, {"Ea2-", "Ea2mLabel"}, {"Ea3+", "Ea3pLabel"}, {"Ea3-", "Ea3mLabel"},
          {"Er+", "ErpLabel"},   {"Er-", "ErmLabel"},   {"Er1+", "Er1pLabel"}, {"Er1-", "Er1mLabel"},
          {"Er2+", "Er2pLabel"}, {"Er2-", "Er2mLabel"}, {"Er3+", "Er3pLabel"}, {"Er3-", "Er3mLabel"},
          {"Es", "EsLabel"},     {"Es1", "Es1Label"},   {"Es2", "Es2Label"},   {"Es3", "Es3Label"}}},
        {"MeasurePowerTabItem",
         {{"P", "PInstLabel"},      {"P1", "P1InstLabel"},    {"P2", "P2InstLabel"},    {"P3", "P3InstLabel"},
          {"avg P+", "PpAvgLabel"}, {"avg P-", "PmAvgLabel"}, {"max P+", "PpMaxLabel"}, {"max P-", "PmMaxLabel"},
          {"Q", "QInstLabel"},      {"Q1", "Q1InstLabel"},    {"Q2", "Q2InstLabel"},    {"Q3", "Q3InstLabel"},
          {"avg Q+", "QpAvgLabel"}, {"avg Q-", "QmAvgLabel"}, {"max Q+", "QpMaxLabel"}, {"max Q-", "QmMaxLabel"},
          {"S", "SInstLabel"},      {"S1", "S1InstLabel"},    {"S2", "S2InstLabel"},    {"S3", "S3InstLabel"},
          {"avg S", "SAvgLabel"},   {"max S", "SMaxLabel"},   {"PF", "PfLabel"},        {"PF1", "Pf1Label"},
          {"PF2", "Pf2Label"},      {"PF3", "Pf3Label"}}},
        {"MeasureVifTabItem", {{"U12", "U12InstLabel"},    {"U23", "U23InstLabel"},    {"U31", "U31InstLabel"},
                               {"avg U12", "U12AvgLabel"}, {"avg U23", "U23AvgLabel"}, {"avg U31", "U31AvgLabel"},
                               {"max U12", "U12MaxLabel"}, {"max U23", "U23MaxLabel"}, {"max U31", "U31MaxLabel"},
                               {"V1", "V1InstLabel"},      {"V2", "V2InstLabel"},      {"V3", "V3InstLabel"},
                               {"avg V1", "V1AvgLabel"},   {"avg V2", "V2AvgLabel"},   {"avg V3", "V3AvgLabel"},
                               {"max V1", "V1MaxLabel"},   {"max V2", "V2MaxLabel"},   {"max V3", "V3MaxLabel"},
                               {"I1", "I1InstLabel"},      {"I2", "I2InstLabel"},      {"I3", "I3InstLabel"},
                               {"IN", "INInstLabel"},      {"Ig", "IgInstLabel"},      {"avg I1", "I1AvgLabel"},
                               {"avg I2", "I2AvgLabel"},   {"avg I3", "I3AvgLabel"},   {"avg IN", "INAvgLabel"},
                               {"avg Ig", "IgAvgLabel"},   {"max I1", "I1MaxLabel"},   {"max I2", "I2MaxLabel"},
                               {"max I3", "I3MaxLabel"},   {"max IN", "INMaxLabel"},   {"max Ig", "IgMaxLabel"},
                               {"f", "FInstLabel"},        {"avg f", "FAvgLabel"},     {"max f", "FMaxLabel"},
                               {"Id", "IdInstLabel"}}},
        {"MeasureThdTabItem",
         {{"THD U12", "ThdU12InstLabel"},
          {"THD U23", "ThdU23InstLabel"},
          {"THD U31", "ThdU31InstLabel"},
          {"THDmin U", "ThdUMinLabel"},
          {"THDmax U", "ThdUMaxLabel"},
          {"THD V1", "ThdV1Label"},
          {"THD V2", "ThdV2Label"},
          {"THD V3", "ThdV3Label"},
          {"THD I1", "ThdI1InstLabel"},
          {"THD I2", "ThdI2InstLabel"},
          {"THD I3", "ThdI3InstLabel"},
          {"THD IN", "ThdINInstLabel"},
          {"THDmin I", "ThdIMinLabel"},
          {"THDmin IN", "ThdINMinLabel"},
          {"THDmax I", "ThdIMaxLabel"},
          {"THDmax IN", "ThdINMaxLabel"}}},
    }};
}

namespace {

struct TGridMeasureRow {
    const char* Variable;
    const char* Caption;
    const char* Unit;
    // Moves on to the next column before this row is written, if the caller allows more than one.
    bool NewColumn;
};
// Rows are written in this order. With two columns the first five stay in the first, and Er+ and Q
// go to the second; with one column all seven follow each other.
constexpr TGridMeasureRow kGridMeasureRows[] = {
    {"Ea+", "Ea+", "kWh", false}, {"P", "P", "kW", false},       {"I1", "I1", "A", false},  {"I2", "I2", "A", false},
    {"I3", "I3", "A", false},     {"Er+", "Er+", "kvarh", true}, {"Q", "Q", "kvar", false},
};

}  // namespace

// Unit 1, Weight 0.5 and Counter 25 give 12.5, shown as 12.50 kWh when Sep is a point.
std::string PulseEnergyText(const TModuleSet& Set, int Input, std::string_view Sep)
{
    const std::string n = std::to_string(Input);
    const auto unit = LiveUInt(Set, "Unit " + n);
    const auto weight = LiveFloat(Set, "Weight " + n);
    const auto counter = LiveUInt(Set, "Counter " + n);
    // The presence of the unit is tested before its range, because the range test dereferences it;
    // the range test in turn guards the array access below.
    if (!unit || !weight || !counter || *unit >= kPulseEnergyUnits.size()) return NotAvailable();
    const double energy = *weight * static_cast<double>(*counter);
    return FormatFixed(energy, 2, Sep) + " " + kPulseEnergyUnits[*unit];
}

std::string PulseEnergyText(const TModuleSet& Set, int Input)
{
    return PulseEnergyText(Set, Input, UserDecimalSeparator());
}

// A set with both functions gets its measures only, and a set with neither gets an empty list.
std::vector<TGridLine> GridMeasureLines(const TModuleSet& Set, int FirstColumn, int Columns)
{
    TGridLineWriter out(FirstColumn);
    if (Set.HasFunction(kMaskMeasure, kFunctionAny)) {
        for (const auto& row : kGridMeasureRows) {
            if (Columns > 1 && row.NewColumn) out.NextColumn();
            const TVariable* v = Set.FindVariable(row.Variable);
            // A variable the set lacks still gets its line, so a measure set always shows the same
            // seven captions.
            const std::string value = v ? LiveValueText(v, row.Unit) : NotAvailable();
            out.Write(std::string(row.Caption) + " : " + value);
        }
    } else if (Set.HasFunction(kMaskPulseEnergy, kFunctionAny)) {
        // Inputs count from 1, as in the variable names Unit 1 to Unit 3. Columns plays no part
        // here.
        for (int i = 1; i <= 3; ++i)
            out.Write(ViewFormat("GridPulseEnergy", "Energy Input %d : %s", {i, PulseEnergyText(Set, i)}));
    }
    // Lines is a member of a local object, which a plain return would copy; the move hands its
    // storage over.
    return std::move(out.Lines);
}
