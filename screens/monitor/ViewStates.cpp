/*
 * Turns a set's live variables into small indexes, and those indexes into translated texts, icon
 * styles and callout lines for the monitoring pages. Readers such as ReadThreeWayState give -1
 * when there is nothing usable, and the text functions turn a -1 into the not-available text, so
 * an index can be passed straight on. GridStateLines chains both steps for the functions a set has
 * and places the results through TGridLineWriter. Between calls nothing is kept here but the
 * constant tables.
 */
#include "ViewStates.h"

#include "LiveValueText.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleSets.h"
#include "PageHelpers.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "ViewValues.h"

// The arrays are read with one shared index, so a position must mean the same state in each of
// them. The order also ranks the variables: with "Opened" and "Tripped" both true the result is 2,
// tripped. SetBreakerIcon, BreakerIconStyle and GridBreakerButton depend on this order too.
const TThreeWayState kBreakerState{
    {"Opened", "Closed", "Tripped"},
    {"BreakerOpen", "BreakerClosed", "BreakerTripped"},
    {"OPEN (O - OFF)", "CLOSED (I - ON)", "TRIPPED"},
    {"GridBreakerOpen", "GridBreakerClosed", "GridBreakerTripped"},
    {"OPEN", "CLOSED", "TRIPPED"},
};
const TThreeWayState kPositionState{
    {"Draw-out", "Inserted", "Test"},
    {"PositionBreakerDrawOut", "PositionBreakerInserted", "PositionBreakerTest"},
    {"DRAW OUT", "INSERTED", "TEST"},
    {"GridPositionBreakerDrawOut", "GridPositionBreakerInserted", "GridPositionBreakerTest"},
    {"DRAW OUT", "INSERTED", "TEST"},
};
// "Ready to close" stands last and so wins while "Charged" is true as well.
const TThreeWayState kSpringState{
    {"Discharged", "Charged", "Ready to close"},
    {"PositionSpringDischarged", "PositionSpringCharged", "PositionSpringReadyToClose"},
    {"DISCHARGED", "CHARGED", "READY TO CLOSE"},
    {"GridPositionSpringDischarged", "GridPositionSpringCharged", "GridPositionSpringReadyToClose"},
    {"DISCHARGED", "CHARGED", "READY TO CLOSE"},
};

// Bits holds 1 << word for the function words an item accepts: 0xC is 0x4 | 0x8, so Measure takes
// sets with word 2 or word 3.
const TViewFilter kViewFilters[4] = {
    {"AllFunctions", "(all functions)", 0xF},
    {"FunctionState", "State", 0x1},
    {"FunctionCommand", "Command", 0x2},
    {"FunctionMeasure", "Measure", 0xC},
};

std::string ViewFormat(const char* Key, const char* English, const std::vector<TFormatArg>& Args)
{
    return TSectionText{"View"}.Format(Key, English, Args);
}

namespace {}  // namespace

int ReadThreeWayState(const TModuleSet& Set, const TThreeWayState& State)
{
    int index = -1;
    // An unavailable variable counts as false. The loop must run to the end, without a break, for
    // a later true variable to replace an earlier one.
    for (int i = 0; i < 3; ++i)
        if (LiveBool(Set, State.Variables[i]).value_or(false)) index = i;
    return index;
}

std::string ThreeWayText(const TThreeWayState& State, int Index, bool Grid)
{
    // Guards the array accesses below, as each array holds three entries.
    if (Index < 0 || Index > 2) return NotAvailable();
    return Grid ? TextHandler.GetText("View", State.GridKeys[Index], State.GridDefaults[Index])
                : TextHandler.GetText("View", State.Keys[Index], State.Defaults[Index]);
}

int ReadTwoWay(const TModuleSet& Set, const std::string& Variable)
{
    const auto v = LiveBool(Set, Variable);
    return v ? (*v ? 1 : 0) : -1;
}

// Both kinds share the English ON and OFF but have keys of their own, so a translation can word
// them differently.
std::string TwoWayText(TTwoWayKind Kind, int Value, bool Grid)
{
    if (Value < 0) return NotAvailable();
    const bool on = Value != 0;
    if (Kind == TTwoWayKind::Contactor)
        return Grid ? TextHandler.GetText("View", on ? "GridContactorOn" : "GridContactorOff", on ? "ON" : "OFF")
                    : TextHandler.GetText("View", on ? "ContactorOn" : "ContactorOff", on ? "ON" : "OFF");
    return Grid ? TextHandler.GetText("View", on ? "GridGenericOn" : "GridGenericOff", on ? "ON" : "OFF")
                : TextHandler.GetText("View", on ? "GenericOn" : "GenericOff", on ? "ON" : "OFF");
}

// Missing, 0 and 1 all give 1, 3 gives 3, and 0xFFFFFFFF, which reads as -1, gives 1. A caller can
// therefore loop from 1 to the result.
int ContactCount(const TModuleSet& Set)
{
    const auto v = LiveUInt(Set, "Contacts");
    // Taken over all bits as a signed count: a value that reads negative is no count.
    if (v && static_cast<int32_t>(*v) > 1) return static_cast<int32_t>(*v);
    return 1;
}

// For "Contact 2" in row 2 this asks the owning module for "Contact 2 Tag" and falls back to "2";
// a variable without an owner takes the fallback too.
std::string RowTag(const TModuleSet& Set, const std::string& Variable, int Row)
{
    if (const TVariable* v = Set.FindVariable(Variable); v && v->Owner) {
        std::string tag = v->Owner->GetLabel(Variable + " Tag");
        if (!tag.empty()) return tag;
    }
    return std::to_string(Row);
}

TBreakerIcon SetBreakerIcon(const TModuleSet& Set)
{
    static const char* const kHintKeys[3] = {"BreakerStateOpenHint", "BreakerStateClosedHint",
                                             "BreakerStateTrippedHint"};
    static const char* const kHintDefaults[3] = {"Breaker is open", "Breaker is closed", "Breaker is tripped"};
    if (!Set.HasFunction(kMaskState, kStateBreaker)) return {};
    const int index = ReadThreeWayState(Set, kBreakerState);
    // An empty Style is what makes ShowSetRowIcons hide the icon. Going on with -1 would read
    // outside the hint arrays.
    if (index < 0) return {};
    return {BreakerIconStyle(index), TextHandler.GetText("View", kHintKeys[index], kHintDefaults[index])};
}

const char* BreakerIconStyle(int Index)
{
    switch (Index) {
    case 0: return "IconBreakerOpened";
    case 1: return "IconBreakerClosed";
    case 2: return "IconBreakerTripped";
    default: return "PanelTransparentStyle";
    }
}

// One matching word is enough. Bits of 0 match no set, and even 0xF fails a set that has none of
// the four words.
bool SetMatchesFilter(const TModuleSet& Set, uint32_t Bits)
{
    // Filter bit 1 << word stands for the function word; protection has no filter bit.
    for (int word : {kMaskState, kMaskCommand, kMaskPulseEnergy, kMaskMeasure})
        if ((Bits & (1u << word)) && Set.HasFunction(word, kFunctionAny)) return true;
    return false;
}

// The row advances even when a line is dropped, so a ninth line does not spill into the next
// column; only NextColumn moves there.
void TGridLineWriter::Write(std::string Text)
{
    if (FColumn >= 1 && FColumn <= 2 && FRow <= 8) Lines.push_back({FColumn, FRow, std::move(Text)});
    ++FRow;
}

void TGridLineWriter::NextColumn()
{
    ++FColumn;
    FRow = 1;
}

std::vector<TGridLine> GridStateLines(const TModuleSet& Set, int FirstColumn, int Columns, int* BreakerIndex)
{
    TGridLineWriter out(FirstColumn);
    int breaker = -1;
    if (Set.HasFunction(kMaskState, kStateBreaker)) {
        breaker = ReadThreeWayState(Set, kBreakerState);
        out.Write(ViewFormat("GridBreakerState", "Circuit state : %s", {ThreeWayText(kBreakerState, breaker, true)}));
    }
    if (Set.HasFunction(kMaskState, kStateContacts)) {
        const int n = ContactCount(Set);
        for (int i = 1; i <= n; ++i)
            out.Write(ViewFormat(
                "GridContactorState", "Contactor state %d : %s",
                {i, TwoWayText(TTwoWayKind::Contactor, ReadTwoWay(Set, "Contact " + std::to_string(i)), true)}));
    }
    // With one column the inputs follow below the contacts. A breaker line and three contacts then
    // fill rows 1 to 4, the inputs 5 to 7 and the position row 8, so a spring line is dropped.
    // With two columns the inputs start again at row 1.
    if (Columns > 1) out.NextColumn();
    if (Set.HasFunction(kMaskState, kStateInputs)) {
        for (int i = 1; i <= 3; ++i)
            out.Write(
                ViewFormat("GridGenericState", "Input state %d : %s",
                           {i, TwoWayText(TTwoWayKind::Generic, ReadTwoWay(Set, "Input " + std::to_string(i)), true)}));
    }
    if (Set.HasFunction(kMaskState, kStateDrawOut))
        out.Write(ViewFormat("GridPositionBreaker", "Breaker position : %s",
                             {ThreeWayText(kPositionState, ReadThreeWayState(Set, kPositionState), true)}));
    if (Set.HasFunction(kMaskState, kStateSpringCharge))
        out.Write(ViewFormat("GridPositionSpringState", "Spring state : %s",
                             {ThreeWayText(kSpringState, ReadThreeWayState(Set, kSpringState), true)}));
    if (BreakerIndex) *BreakerIndex = breaker;
    // Lines is a member of a local object, so without the explicit move it would be copied.
    return std::move(out.Lines);
}

// Open (0) and tripped (2) both give "Close" with Tag 1.
TGridBreakerButton GridBreakerButton(int BreakerIndex)
{
    if (BreakerIndex == 1 || BreakerIndex == -1)
        return {TextHandler.GetText("View", "GridCommandBreakerOpen", "Open"), 0};
    return {TextHandler.GetText("View", "GridCommandBreakerClose", "Close"), 1};
}

int CheckBoxValue(const TModuleSet& Set, const std::string& Variable)
{
    const auto v = LiveBool(Set, Variable);
    return v ? (*v ? 1 : 0) : -1;
}
