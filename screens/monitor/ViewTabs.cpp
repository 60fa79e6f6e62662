#include "ViewTabs.h"

#include "ModuleSets.h"

const TViewTabRule kViewTabRules[13] = {
    {"StateBreakerTabItem", {0, 0x1}, {1, 0x1}},
    {"StatePositionTabItem", {0, 0x2}, {0, 0x4}},
    {"StateContactorTabItem", {0, 0x8}, {1, 0x2}},
    {"StateGenericTabItem", {0, 0x10}, {1, 0x4}},
    {"StateTabItem", {0, 0xFFFF}, {1, 0xFFFF}},
    {"MeasureEnergyTabItem", {3, 0x1}, {-1, 0}},
    {"MeasurePowerTabItem", {3, 0x2}, {-1, 0}},
    {"MeasureVifTabItem", {3, 0x4}, {-1, 0}},
    {"MeasureThdTabItem", {3, 0x8}, {-1, 0}},
    {"MeasureHarmonicsTabItem", {3, 0x10}, {-1, 0}},
    {"MeasurePulseEnergyTabItem", {2, 0x1}, {-1, 0}},
    {"MeasureTabItem", {2, 0xFFFF}, {3, 0xFFFF}},
    {"ProtectionTabItem", {4, 0xFFFF}, {-1, 0}},
};

bool TabShown(const TModuleSet& Set, const TViewTabRule& Rule)
{
    auto has = [&](const TFunctionBits& f) { return f.Word >= 0 && Set.HasFunction(f.Word, f.Bits); };
    if (Rule.Either.Word < 0 && Rule.Or.Word < 0) return true;
    return has(Rule.Either) || has(Rule.Or);
}
