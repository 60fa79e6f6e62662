/*
 * Looks up a chart's variables by constructed name, reads them into a scan and derives the axis
 * scale from the scan's maximum. HarmonicsVariables sets the order, rank by rank and phase by
 * phase, which the scan's Variables and Snapshots keep by index. Nothing is remembered here
 * between refreshes: the caller carries the scale and RescaleMs from one RescaleHarmonics call to
 * the next.
 */
#include "ViewHarmonics.h"

#include "ChartScale.h"
#include "ModuleSets.h"
#include "ViewValues.h"

const THarmonicsChart kHarmonicsCharts[3] = {
    {'U', 3, {"U12", "U23", "U31", ""}},
    {'V', 3, {"V1", "V2", "V3", ""}},
    {'I', 4, {"I1", "I2", "I3", "IN"}},
};

std::string HarmonicsVariableName(const char* Phase, int Rank)
{
    return std::string("H ") + Phase + " r" + std::to_string(Rank);
}

std::vector<const TVariable*> HarmonicsVariables(const TModuleSet& Set, const THarmonicsChart& Chart)
{
    std::vector<const TVariable*> variables;
    for (int k = 0; k < kHarmonicsRanks; ++k)
        for (int p = 0; p < Chart.BarsPerRank; ++p)
            variables.push_back(Set.FindVariable(HarmonicsVariableName(Chart.Phases[p], HarmonicsRank(k))));
    return variables;
}

THarmonicsScan ScanHarmonics(const std::vector<const TVariable*>& Variables)
{
    THarmonicsScan scan;
    scan.Variables.reserve(Variables.size());
    scan.Snapshots.reserve(Variables.size());
    for (size_t b = 0; b < Variables.size() && !scan.Invalid; ++b) {
        const TVariable* v = Variables[b];
        scan.Variables.push_back(v);
        // A missing variable keeps its place with an empty snapshot, so indexes still match the
        // bars; it does not end the scan.
        if (!v) {
            scan.Snapshots.emplace_back();
            continue;
        }
        // One look: the value counts when available, and a read that did not succeed (or none
        // yet) ends the scan after it.
        const auto& snapshot = scan.Snapshots.emplace_back(v->Snapshot());
        if (const auto value = LiveFloat(snapshot, v->ValueType())) {
            ++scan.Count;
            if (*value > scan.Max) scan.Max = *value;
        }
        if (snapshot.ReadStatus != 1) scan.Invalid = true;
    }
    if (scan.Max < 1) scan.Max = 1;
    if (scan.Count == 0) scan.Invalid = true;
    return scan;
}

THarmonicsScan ScanHarmonics(const TModuleSet& Set, const THarmonicsChart& Chart)
{
    return ScanHarmonics(HarmonicsVariables(Set, Chart));
}

double RescaleHarmonics(const THarmonicsScan& Scan, double CurrentScale, int64_t& RescaleMs, int64_t NowMs)
{
    if (Scan.Invalid) {
        // Dated 10 s back, beyond the 5 s shrink wait, so the next valid data can lower the scale
        // at once.
        RescaleMs = NowMs - 10000;
        return Scan.Max;
    }
    const bool grow = Scan.Max > CurrentScale;
    // The wait runs from the last rescale, and RescaleMs restarts even if rounding yields the same
    // scale.
    const bool shrink = Scan.Max < CurrentScale && NowMs - RescaleMs > kHarmonicsShrinkMs;
    // An invalid refresh leaves the scanned maximum as the scale; valid data equal to it would
    // otherwise keep that unrounded scale for good.
    const bool unrounded = NiceStep(CurrentScale) != CurrentScale;
    if (!grow && !shrink && !unrounded) return CurrentScale;
    RescaleMs = NowMs;
    return NiceStep(Scan.Max);
}
