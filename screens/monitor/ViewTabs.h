#pragma once
// Which tabs of the live view a set shows, by its function words; the tab tree itself is the page's
// form.
#include <cstdint>
#include <string>

#include "Variable.h"

class TModuleSet;

// A function the set may have: word and bits (kFunctionAny: any bit).
struct TFunctionBits {
    int Word;
    uint32_t Bits;
};
constexpr TFunctionBits kNoFunction{-1, 0};
// A tab of the tree and when it shows: for either of two functions (kNoFunction: unused; both unused:
// always).
struct TViewTabRule {
    const char* TabItem;
    TFunctionBits Either;
    TFunctionBits Or;
};
// In the order the page shows or hides them: Breaker, Position, Contactor, Generic, State, Energy,
// Power, V / A / Hz, THD, Harmonics, pulse Energy, Measure, Protection.
extern const TViewTabRule kViewTabRules[13];
bool TabShown(const TModuleSet& Set, const TViewTabRule& Rule);

// What each leaf tab's layout shows; its fast-poll mask is what the model says that data needs.
struct TViewLeafData {
    const char* Layout;
    TLiveData Shows;
};
extern const TViewLeafData kViewLeafData[14];
// The fast-poll mask of a leaf layout, by its name; 0 for a layout that is no leaf.
uint32_t LeafPollMask(const std::string& Layout);
