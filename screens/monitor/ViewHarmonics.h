#pragma once
// The numbers behind the harmonics charts: the three charts, the scan of a chart's values and the
// rescaling of its vertical axis (at once upwards, after 5 s of smaller values downwards).
#include <cstdint>
#include <string>
#include <vector>

#include "Variable.h"

class TModuleSet;

inline constexpr int kHarmonicsRanks = 12;  // ranks 3, 5, ... 25
inline constexpr double kHarmonicsStartScale = 10;
inline constexpr int64_t kHarmonicsShrinkMs = 5000;

struct THarmonicsChart {
    char Letter;  // 'U', 'V', 'I': the prefix of the chart's widgets
    int BarsPerRank;
    const char* Phases[4];  // bar order within a rank
};
extern const THarmonicsChart kHarmonicsCharts[3];

inline int HarmonicsRank(int k) { return 2 * k + 3; }
// "H <phase> r<rank>".
std::string HarmonicsVariableName(const char* Phase, int Rank);

// A chart's scan: stops at the first variable whose last read did not succeed.
struct THarmonicsScan {
    bool Invalid = false;
    int Count = 0;
    double Max = 0;  // at least 1
    // The variables looked at, in bar order (none for a rank or phase the set lacks); all of the
    // chart's when the scan is valid, so the refresh does not look them up again.
    std::vector<const TVariable*> Variables;
    // What was read of each of them (a default snapshot for a missing one): the bars show the values
    // the scale was worked out from.
    std::vector<TVariableSnapshot> Snapshots;
};
THarmonicsScan ScanHarmonics(const TModuleSet& Set, const THarmonicsChart& Chart);
// The chart's variables of the set in bar order (null where the set lacks one), and the same scan
// over them: a page that refreshes every second looks them up once per set.
std::vector<const TVariable*> HarmonicsVariables(const TModuleSet& Set, const THarmonicsChart& Chart);
THarmonicsScan ScanHarmonics(const std::vector<const TVariable*>& Variables);

// The scale after a refresh. RescaleMs is the time of the chart's last change and is updated; an
// invalid chart takes the scanned maximum and rescales at the next valid data.
double RescaleHarmonics(const THarmonicsScan& Scan, double CurrentScale, int64_t& RescaleMs, int64_t NowMs);
