#pragma once
// The measures of a set as the monitoring pages show them: the live view's value tables, the pulse
// energies and the grid view's measure lines.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ViewStates.h"

class TModuleSet;
class TvgLabel;

// A row of a value table: the variable, the label that shows it and the label once found (kept
// for the rest of the run).
struct TMeasureValueRow {
    const char* Variable;
    const char* LabelName;
    TvgLabel* Label = nullptr;
};
// The four tables of the Measure tab, in the order Energy, Power, V / A / Hz, THD, each with the
// name of its leaf tab item.
struct TMeasureValueTable {
    const char* LeafTab;
    std::vector<TMeasureValueRow> Rows;
};
std::array<TMeasureValueTable, 4> MakeMeasureValueTables();

// The units a pulse input counts in, by the unit index: the 25 choices of the pulse-counter editor.
// Both monitoring pages use all of them (a 20-name list would show a valid energy in "g" ... "dm³"
// as not available).
extern const std::array<const char*, 25> kPulseEnergyUnits;

// "%.2f %s" of weight x counter (the counter unsigned 32-bit) and the unit's name, in the decimal
// separator Sep; the not-available text when a variable is missing or not available or the unit
// index is beyond the list.
std::string PulseEnergyText(const TModuleSet& Set, int Input, std::string_view Sep);
std::string PulseEnergyText(const TModuleSet& Set, int Input);

// The measure lines of the grid callout: the seven headline measures of a measure set ("Er+" opens
// the second column when there are two), else the three pulse energies in the first column.
std::vector<TGridLine> GridMeasureLines(const TModuleSet& Set, int FirstColumn, int Columns);
