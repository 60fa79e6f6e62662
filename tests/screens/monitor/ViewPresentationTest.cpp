// The live view's presentation rules on sets built from the model catalogue: states and filters,
// contact counts and row tags, grid lines, pulse energies, protection thresholds, trips and gauges,
// harmonics scans and rescaling, and which tabs a set shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../model/ProjectModels.h"
#include "../../support/LocaleFolder.h"
#include "LiveValueText.h"
#include "ViewHarmonics.h"
#include "ViewMeasures.h"
#include "ViewProtection.h"
#include "ViewStates.h"
#include "ViewTabs.h"
#include "ViewValues.h"

namespace {

// These tests check the rules that turn a set's variables into texts, state indexes, bars and tab
// lists. They build a set from catalogue numbers, use Put to give values as read, call a rule and
// compare its result; where a table builds a set per case, the set is removed at the end so the
// next case starts with nothing read. ComputeProtectionThresholds writes its results into
// variables of the same set, so it has to run after the Puts and before Text reads them. NaN marks
// a table value to be left unread, and std::isnan must test for it because NaN is not equal even
// to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value as the live loop leaves it after a successful read.
void Put(TModuleSet& set, const char* name, double value)
{
    TVariable* v = set.FindVariable(name);
    ASSERT_NE(v, nullptr) << name;
    v->SetFloat(value);
    v->ReadStatus = 1;
}

// Changes the status alone, so a value put earlier stays in the variable. Call it after Put, which
// would set the status back to 1.
void FailRead(TModuleSet& set, const char* name)
{
    TVariable* v = set.FindVariable(name);
    ASSERT_NE(v, nullptr) << name;
    v->ReadStatus = 2;  // the model keeps Valid after a failed read
}

// The last argument comes back for a variable without a valid value, so an expected "-" below
// means that no result was available.
std::string Text(const TModuleSet& set, const char* name)
{
    return LiveValueText(set.FindVariable(name), "", "-");
}

// The test framework builds a new fixture for each test, so sets left in project do not reach the
// next test.
class ViewPresentation : public ProjectTest {
protected:
    TModuleSets project;
};

TEST_F(ViewPresentation, ThreeWayStatesLetTheLaterTrueVariableWin)
{
    struct Case {
        const char* what;
        double opened, closed, tripped;  // NaN: left unread
        bool failLastRead;               // "Tripped" valid but its last read failed
        int index;
        const char* text;
        const char* icon;
        const char* hint;
    };
    const Case cases[] = {
        {"nothing read yet", kNaN, kNaN, kNaN, false, -1, "-", "", ""},
        {"all false", 0, 0, 0, false, -1, "-", "", ""},
        {"open", 1, 0, 0, false, 0, "OPEN (O - OFF)", "IconBreakerOpened", "Breaker is open"},
        {"open and closed", 1, 1, 0, false, 1, "CLOSED (I - ON)", "IconBreakerClosed", "Breaker is closed"},
        {"closed and tripped", 0, 1, 1, false, 2, "TRIPPED", "IconBreakerTripped", "Breaker is tripped"},
        {"tripped, its last read failed", 0, 1, 1, true, 1, "CLOSED (I - ON)", "IconBreakerClosed",
         "Breaker is closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleSet* set = AddSetOf(project, 1, "b", {23});
        if (!std::isnan(c.opened))
            Put(*set, "Opened", c.opened);
        if (!std::isnan(c.closed))
            Put(*set, "Closed", c.closed);
        if (!std::isnan(c.tripped))
            Put(*set, "Tripped", c.tripped);
        if (c.failLastRead)
            FailRead(*set, "Tripped");
        // The indexes 0, 1 and 2 stand for "Opened", "Closed" and "Tripped", and the highest one
        // that is true and was read without failure wins. With Closed 1 and Tripped 1 the result
        // is 2; once the last read of "Tripped" fails it is passed over and the result falls back
        // to 1, although its stored value is still 1.
        const int index = ReadThreeWayState(*set, kBreakerState);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(ThreeWayText(kBreakerState, index, false), c.text);
        const TBreakerIcon icon = SetBreakerIcon(*set);
        EXPECT_EQ(icon.Style, c.icon);
        EXPECT_EQ(icon.Hint, c.hint);
        // The next case adds a set with the same number 1, so this one is taken out first; the
        // pointer is not used after this call.
        project.RemoveSet(set);
    }
}

TEST_F(ViewPresentation, BreakerIconNeedsTheBreakerStateFunction)
{
    // A breaker command module has "Open" and "Close" but no state function: no icon whatever.
    TModuleSet* set = AddSetOf(project, 1, "cmd", {31});
    EXPECT_FALSE(set->HasFunction(0, 0x1));
    EXPECT_EQ(SetBreakerIcon(*set).Style, "");
    // For index -1 this function gives a style name, while SetBreakerIcon gives an empty Style for
    // a breaker with no known state, so the two results are not interchangeable.
    EXPECT_STREQ(BreakerIconStyle(-1), "PanelTransparentStyle");
}

TEST_F(ViewPresentation, FiltersListSetsByTheirFunctionWords)
{
    TModuleSet* inputs = AddSetOf(project, 1, "inputs", {22});    // word 0
    TModuleSet* outputs = AddSetOf(project, 2, "outputs", {30});  // word 1
    TModuleSet* pulses = AddSetOf(project, 3, "pulses", {34});    // word 2
    TModuleSet* meter = AddSetOf(project, 4, "meter", {35});      // word 3
    TModuleSet* empty = AddSetOf(project, 5, "interface", {21});  // no word
    struct Case {
        int filter;
        bool inputs, outputs, pulses, meter;
    };
    const Case cases[] = {
        {0, true, true, true, true},
        {1, true, false, false, false},
        {2, false, true, false, false},
        {3, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kViewFilters[c.filter].Default);
        // Filters 1 and 2 take one function word each, while filter 3 takes words 2 and 3 together
        // and so lists both the pulses and the meter.
        const uint32_t bits = kViewFilters[c.filter].Bits;
        EXPECT_EQ(SetMatchesFilter(*inputs, bits), c.inputs);
        EXPECT_EQ(SetMatchesFilter(*outputs, bits), c.outputs);
        EXPECT_EQ(SetMatchesFilter(*pulses, bits), c.pulses);
        EXPECT_EQ(SetMatchesFilter(*meter, bits), c.meter);
        // Without a function word a set fails even filter 0, which accepts the other four.
        EXPECT_FALSE(SetMatchesFilter(*empty, bits));
    }
}

TEST_F(ViewPresentation, ContactCountAndRowTags)
{
    struct Case {
        const char* what;
        double contacts;  // NaN: not read
        int count;
    };
    const Case cases[] = {{"three", 3, 3}, {"zero", 0, 1}, {"not read", kNaN, 1}, {"six", 6, 6}, {"one", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleSet* set = AddSetOf(project, 1, "c", {37});
        if (!std::isnan(c.contacts))
            Put(*set, "Contacts", c.contacts);
        // The count does not fall below 1: both a read 0 and an unread "Contacts" still give one
        // row.
        EXPECT_EQ(ContactCount(*set), c.count);
        project.RemoveSet(set);
    }
    TModuleSet* inputs = AddSetOf(project, 2, "i", {22});
    // The label key is the variable's name followed by " Tag", so the row for "Input 2" takes its
    // text from "Input 2 Tag".
    inputs->Modules[0]->Labels["Input 2 Tag"] = "Pump";
    EXPECT_EQ(RowTag(*inputs, "Input 2", 2), "Pump");
    inputs->Modules[0]->Labels["Input 1 Tag"] = "";
    EXPECT_EQ(RowTag(*inputs, "Input 1", 1), "1") << "an empty label: the row number";
    EXPECT_EQ(RowTag(*inputs, "Output 1", 1), "1") << "a variable the set lacks: the row number";
}

TEST_F(ViewPresentation, TwoWayRowsAndCheckBoxes)
{
    TModuleSet* set = AddSetOf(project, 1, "c", {33, 30});
    // -1 means no usable value, as opposed to 0 for off and 1 for on; the text function shows it
    // as "-".
    EXPECT_EQ(ReadTwoWay(*set, "Contact 1"), -1);
    EXPECT_EQ(TwoWayText(TTwoWayKind::Contactor, -1, false), "-");
    Put(*set, "Contact 1", 1);
    EXPECT_EQ(TwoWayText(TTwoWayKind::Contactor, ReadTwoWay(*set, "Contact 1"), false), "ON");
    Put(*set, "Contact 1", 0);
    EXPECT_EQ(TwoWayText(TTwoWayKind::Generic, ReadTwoWay(*set, "Contact 1"), true), "OFF");
    EXPECT_EQ(CheckBoxValue(*set, "Energize"), -1);
    Put(*set, "Energize", 1);
    EXPECT_EQ(CheckBoxValue(*set, "Energize"), 1);
    FailRead(*set, "Energize");
    EXPECT_EQ(CheckBoxValue(*set, "Energize"), -1) << "a failed read disables the box";
    // "Output 3" gets no value in this test, so it gives -1 just as the failed read does.
    EXPECT_EQ(CheckBoxValue(*set, "Output 3"), -1);
}

// Keeps the lines of one column in their given order and puts the row number before the text, so
// one comparison checks rows, order and wording. Row 2 with "Q : -" becomes "2 Q : -".
std::vector<std::string> Column(const std::vector<TGridLine>& lines, int column)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.Column == column)
            out.push_back(std::to_string(l.Row) + " " + l.Text);
    return out;
}

TEST_F(ViewPresentation, GridStateLinesFillOneOrTwoColumns)
{
    TModuleSet* set = AddSetOf(project, 1, "s", {23, 33, 22});
    Put(*set, "Closed", 1);
    Put(*set, "Tripped", 1);
    Put(*set, "Contacts", 2);
    Put(*set, "Contact 2", 1);
    Put(*set, "Input 3", 0);
    int breaker = 0;
    // The last argument receives the breaker's state index. It starts at 0, so the 2 expected next
    // shows that it was written. "Contacts" is 2, which gives two contactor rows after the circuit
    // state, and the inputs start again at row 1 of column 2.
    const auto two = GridStateLines(*set, 1, 2, &breaker);
    EXPECT_EQ(breaker, 2);
    EXPECT_EQ(Column(two, 1), (std::vector<std::string>{"1 Circuit state : TRIPPED", "2 Contactor state 1 : -",
                                                        "3 Contactor state 2 : ON"}));
    EXPECT_EQ(Column(two, 2),
              (std::vector<std::string>{"1 Input state 1 : -", "2 Input state 2 : -", "3 Input state 3 : OFF"}));
    const auto one = GridStateLines(*set, 1, 1);
    // With a single column the same lines follow one another: one circuit state, two contacts and
    // three inputs.
    EXPECT_EQ(Column(one, 1).size(), 6u);
    EXPECT_TRUE(Column(one, 2).empty());

    // A tripped breaker is offered "Close" with Tag 1, and a closed one gets Tag 0. An unknown
    // state, -1, falls back to "Open".
    const TGridBreakerButton tripped = GridBreakerButton(2);
    EXPECT_EQ(tripped.Text, "Close");
    EXPECT_EQ(tripped.Tag, 1);
    EXPECT_EQ(GridBreakerButton(-1).Text, "Open");
    EXPECT_EQ(GridBreakerButton(1).Tag, 0);
}

TEST_F(ViewPresentation, GridLinesBeyondEightInAColumnAreDropped)
{
    TModuleSet* set = AddSetOf(project, 1, "s", {37, 22});
    Put(*set, "Contacts", 6);
    const auto lines = GridStateLines(*set, 1, 1);  // six contacts and three inputs: nine lines
    // Contacts take rows 1 to 6 and inputs 1 and 2 take rows 7 and 8. Input 3 would be the ninth
    // line; it is dropped and does not spill into column 2.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back().Row, 8);
    EXPECT_EQ(lines.back().Text, "Input state 2 : -");
    for (const auto& l : lines)
        EXPECT_EQ(l.Column, 1);
}

TEST_F(ViewPresentation, PulseEnergyTexts)
{
    struct Case {
        const char* what;
        double unit, weight, counter;
        const char* dot;
        const char* comma;
    };
    const Case cases[] = {
        {"kWh", 1, 0.25, 1000, "250.00 kWh", "250,00 kWh"},
        {"unit 22 is T", 22, 1, 3, "3.00 T", "3,00 T"},
        {"unit 24 is the last", 24, 0.5, 5, "2.50 dm³", "2,50 dm³"},
        {"unit 25 is beyond the list", 25, 1, 1, "-", "-"},
        {"counter from 2^31 on is unsigned", 0, 1, 2147483648.0, "2147483648.00 Wh", "2147483648,00 Wh"},
        {"weight not read", 1, kNaN, 1, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleSet* set = AddSetOf(project, 1, "p", {34});
        Put(*set, "Unit 1", c.unit);
        if (!std::isnan(c.weight))
            Put(*set, "Weight 1", c.weight);
        Put(*set, "Counter 1", c.counter);
        // The energy is counter times weight with two decimals: 1000 * 0.25 gives 250.00, followed
        // by the text for the unit number. A missing weight or a unit number past the list gives
        // "-" for the whole text, not a number without its unit. The counter 2147483648 must stay
        // positive, which a signed 32-bit conversion would not keep.
        EXPECT_EQ(PulseEnergyText(*set, 1, "."), c.dot);
        EXPECT_EQ(PulseEnergyText(*set, 1, ","), c.comma);
        project.RemoveSet(set);
    }
}

TEST_F(ViewPresentation, GridMeasureLinesByColumnsAndPulses)
{
    TModuleSet* meter = AddSetOf(project, 1, "m", {35});
    const auto two = GridMeasureLines(*meter, 1, 2);
    EXPECT_EQ(Column(two, 1), (std::vector<std::string>{"1 Ea+ : -", "2 P : -", "3 I1 : -", "4 I2 : -", "5 I3 : -"}));
    EXPECT_EQ(Column(two, 2), (std::vector<std::string>{"1 Er+ : -", "2 Q : -"}));
    EXPECT_EQ(Column(GridMeasureLines(*meter, 1, 1), 1).size(), 7u);

    TModuleSet* both = AddSetOf(project, 2, "mp", {35, 34});
    EXPECT_EQ(GridMeasureLines(*both, 1, 2).size(), 7u) << "measures win over pulse lines";

    TModuleSet* pulses = AddSetOf(project, 3, "p", {34});
    Put(*pulses, "Unit 2", 22);
    Put(*pulses, "Weight 2", 2);
    Put(*pulses, "Counter 2", 10);
    const auto lines = GridMeasureLines(*pulses, 1, 2);
    // All three pulse inputs get a line although only the second has values, so lines[1] is input
    // 2.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].Column, 1);
    // 17 is the length of the expected prefix. The number after it, 10 * 2, is not compared; the
    // call that made the lines names no decimal separator.
    EXPECT_EQ(lines[1].Text.substr(0, 17), "Energy Input 2 : ");
    EXPECT_EQ(lines[1].Text.substr(lines[1].Text.size() - 2), " T") << "a valid energy in T shows on the grid too";
}

// The table rows fill these fields by position, so changing their order changes the meaning of
// every row. The two Th values and nePr are percentages unless an option says otherwise.
struct ProtectionInput {
    double inom, ovTh, ovT, ovOpt, dsTh, dsT, dsOpt, nePr, neOpt;
};

// Names with a leading asterisk take the raw readings; the results appear later under names
// without it, such as "OvLoad Th" from "*OvLoad Th". NaN fields are skipped, which leaves their
// variables unread.
void PutProtection(TModuleSet& set, const ProtectionInput& in)
{
    const std::pair<const char*, double> values[] = {
        {"Inom", in.inom},        {"*OvLoad Th", in.ovTh}, {"*OvLoad T", in.ovT},
        {"OvLoad Opt", in.ovOpt}, {"*DShCi Th", in.dsTh},  {"*DShCi T", in.dsT},
        {"DShCi Opt", in.dsOpt},  {"*NePr Th", in.nePr},   {"NePr Opt", in.neOpt},
    };
    for (const auto& [name, value] : values)
        if (!std::isnan(value))
            Put(set, name, value);
}

TEST_F(ViewPresentation, ProtectionThresholds)
{
    struct Case {
        const char* what;
        ProtectionInput in;
        const char* ovTh;
        const char* ovT;
        const char* dsTh;
        const char* neOv;
        const char* neDs;
    };
    const Case cases[] = {
        {"relative to In and Ir", {400, 90, 200, 0, 300, 50, 0, 50, 0}, "360.00", "200", "1080.00", "180.00", "540.00"},
        {"amperes with option 0x2", {400, 90, 200, 2, 300, 50, 0, kNaN, 0}, "90.00", "200", "270.00", "-", "-"},
        {"overload off: Isd from In", {400, 90, 200, 1, 300, 50, 0, 50, 0}, "-", "-", "1200.00", "200.00", "600.00"},
        {"options not read", {400, 90, 200, kNaN, 300, 50, kNaN, 50, 0}, "-", "-", "-", "200.00", "200.00"},
        {"neutral off", {400, 90, 200, 0, 300, 50, 0, 50, 1}, "360.00", "200", "1080.00", "-", "-"},
        {"no In", {kNaN, 90, 200, 0, 300, 50, 0, 50, 0}, "-", "-", "-", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleSet* set = AddSetOf(project, 1, "b", {1011});
        PutProtection(*set, c.in);
        ComputeProtectionThresholds(*set);
        // With option 0 the overload threshold is a percentage of In: 400 * 90 / 100 = 360. Option
        // 2 takes the 90 as amperes, and option 1 switches the overload off. An option that was
        // not read gives no threshold, since the meaning of the raw number is then unknown.
        EXPECT_EQ(Text(*set, "OvLoad Th"), c.ovTh);
        // The delay is passed on unscaled, but disappears together with its threshold.
        EXPECT_EQ(Text(*set, "OvLoad T"), c.ovT);
        // This one builds on the overload result: 300 % of 360 is 1080, and 300 % of 90 is 270.
        // With the overload off it falls back to In, 300 % of 400 = 1200.
        EXPECT_EQ(Text(*set, "DShCi Th"), c.dsTh);
        // The neutral takes its percentage of the phase threshold, 50 % of 360 = 180, and of In
        // when that threshold is absent, 50 % of 400 = 200. The next value works the same way from
        // the "DShCi Th" result: 50 % of 1080 is 540.
        EXPECT_EQ(Text(*set, "NePrOvLoad Th"), c.neOv);
        EXPECT_EQ(Text(*set, "NePrDShCi Th"), c.neDs);
        project.RemoveSet(set);
    }
}

TEST_F(ViewPresentation, LastTripTypeAndValue)
{
    struct Case {
        double cause;  // NaN: not read
        double raw;
        int type;
        const char* text;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        {0x2, 12345, 2, "Short circuit", "12", "A"}, {0x10, 85, 5, "Overtemperature", "85", "°C"},
        {0x18, 4000, 4, "Earth fault", "4", "A"},    {0x10000000, 30, 6, "Earth leakage", "30", "mA"},
        {0x1, 1500, 1, "Overload", "2", "A"},        {0, 0, 0, "-", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cause is a bit mask and more than one bit may be set: 0x18 holds both 0x10, which
        // alone gives type 5, and 0x8, which gives type 4, and the result is 4.
        EXPECT_EQ(TripTypeOf(static_cast<uint32_t>(c.cause)), c.type);
        TModuleSet* set = AddSetOf(project, 1, "b", {1011});
        Put(*set, "*Trip D1", c.cause);
        Put(*set, "*Trip D2", c.raw);
        ComputeProtectionThresholds(*set);
        EXPECT_EQ(Text(*set, "Trip Type"), std::to_string(c.type));
        EXPECT_EQ(TripTypeText(c.type), c.text);
        // For types 1, 2 and 4 the raw value is divided by 1000 and rounded to a whole number:
        // 12345 becomes 12 and 1500 becomes 2. Types 5 and 6 keep the raw number, as with 85 and
        // 30.
        EXPECT_EQ(Text(*set, "Trip Value"), c.value);
        EXPECT_STREQ(TripValueUnit(c.type), c.unit);
        project.RemoveSet(set);
    }
    // A cause not read leaves the type not valid; a model without "Trip Value" still gets its type.
    TModuleSet* set = AddSetOf(project, 1, "b", {1000});
    EXPECT_EQ(set->FindVariable("Trip Value"), nullptr);
    ComputeProtectionThresholds(*set);
    EXPECT_EQ(Text(*set, "Trip Type"), "-");
    Put(*set, "*Trip D1", 0x8);
    // Runs a second time on the same set: the type that was not valid before must become valid
    // once the cause has been read.
    ComputeProtectionThresholds(*set);
    EXPECT_EQ(Text(*set, "Trip Type"), "4");
}

TEST_F(ViewPresentation, CurrentGauges)
{
    struct Case {
        double current, in, reference;
        TGaugeBar bar;
        int width;
    };
    const Case cases[] = {
        {300, 400, 360, TGaugeBar::Ok, 150},        // 0.83
        {340, 400, 360, TGaugeBar::Prealarm, 170},  // 0.94
        {380, 400, 360, TGaugeBar::Alarm, 190},     // 1.06
        {500, 400, 360, TGaugeBar::Alarm, 200},     // clamped to In: 1.11
        {324, 400, 360, TGaugeBar::Ok, 162},        // exactly 0.9
        {360, 400, 360, TGaugeBar::Alarm, 180},     // exactly 1
        {300, kNaN, kNaN, TGaugeBar::None, 0},      // no In: no bar
        {kNaN, 400, 360, TGaugeBar::None, 0},       // no current
        {100, 0, 0, TGaugeBar::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Two ratios are at work. The width follows current / In, 300 / 400 * 200 = 150, while the
        // bar kind follows current / reference, 300 / 360 = 0.83. Exactly 0.9 is still Ok and
        // exactly 1 is already Alarm. A current above In is cut to In first, so 500 fills the 200
        // and no more. An In of 0 gives no bar, just like an unread one.
        const TGauge g = GaugeOf(c.current, c.in, c.reference, 200);
        EXPECT_EQ(g.Bar, c.bar);
        EXPECT_EQ(g.Width, c.width);
    }
    EXPECT_TRUE(IrMarkerShown(400, 360));
    // The marker is left out when Ir equals In, and also when In is unknown.
    EXPECT_FALSE(IrMarkerShown(400, 400));
    EXPECT_FALSE(IrMarkerShown(kNaN, 360));
    // 360 / 400 of 300 is 270, and the last argument adds 10.
    EXPECT_EQ(IrMarkerX(400, 360, 300, 10), 280);
}

TEST_F(ViewPresentation, HarmonicsRescale)
{
    struct Case {
        const char* what;
        bool invalid;
        double max;
        double scale;
        int64_t sinceChange;
        double newScale;
        bool tickMoved;
    };
    const Case cases[] = {
        {"smaller within 5 s stays", false, 3.2, 10, 5000, 10, false},
        {"smaller after 5 s shrinks", false, 3.2, 10, 5001, 5, true},
        {"larger grows at once", false, 130, 10, 100, 200, true},
        {"all below 1 settles at 1", false, 1, 10, 6000, 1, true},
        {"equal stays", false, 10, 10, 60000, 10, false},
        {"invalid takes the scan", true, 1, 10, 0, 1, true},
        {"invalid keeps the scan unrounded", true, 31, 10, 0, 31, true},
        {"valid data equal to an unrounded scale rounds it", false, 31, 31, 100, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t now = 1'000'000;
        int64_t tick = now - c.sinceChange;
        THarmonicsScan scan;
        scan.Invalid = c.invalid;
        scan.Count = c.invalid ? 0 : 1;
        scan.Max = c.max;
        // A valid maximum is rounded up to a step, as 3.2 to 5, 31 to 50 and 130 to 200. Growth
        // applies at once, but shrinking waits until more than 5000 ms have passed since the last
        // change, so 5000 keeps the scale and 5001 lowers it. An invalid scan sets its maximum
        // directly, without rounding or waiting.
        EXPECT_EQ(RescaleHarmonics(scan, c.scale, tick, now), c.newScale);
        // tick is changed by the call. In the invalid rows it starts equal to now and must still
        // move, so an invalid scan sets it to something other than now.
        EXPECT_EQ(tick != now - c.sinceChange, c.tickMoved);
    }
}

TEST_F(ViewPresentation, HarmonicsScanStopsAtTheFirstFailedRead)
{
    TModuleSet* set = AddSetOf(project, 1, "m", {35});
    const THarmonicsChart& current = kHarmonicsCharts[2];
    THarmonicsScan scan = ScanHarmonics(*set, current);
    // With no value read the maximum is 1, not 0, which leaves a usable scale.
    EXPECT_TRUE(scan.Invalid) << "nothing read yet";
    EXPECT_EQ(scan.Max, 1);

    // Gives each harmonic of this chart that the set has a value below the floor of 1, so that the
    // 42 put next decides the maximum. Names the set lacks are skipped, not reported as failures.
    for (int k = 0; k < kHarmonicsRanks; ++k)
        for (int p = 0; p < current.BarsPerRank; ++p)
            if (TVariable* v = set->FindVariable(HarmonicsVariableName(current.Phases[p], HarmonicsRank(k)))) {
                v->SetFloat(0.5);
                v->ReadStatus = 1;
            }
    Put(*set, "H I2 r5", 42);
    scan = ScanHarmonics(*set, current);
    EXPECT_FALSE(scan.Invalid);
    EXPECT_EQ(scan.Max, 42);

    Put(*set, "H I3 r3", 7);
    FailRead(*set, "H I1 r5");
    // The scan goes rank by rank and through the phases within a rank. It meets the 7 of I3 at
    // rank 3, then fails at I1 of rank 5, and so does not count the 42 still stored in I2 of rank
    // 5.
    scan = ScanHarmonics(*set, current);
    EXPECT_TRUE(scan.Invalid);
    EXPECT_EQ(scan.Max, 7) << "the maximum of the values before the failed one";
    EXPECT_EQ(scan.Count, 4);
}

TEST_F(ViewPresentation, TabsShownBySetFunctions)
{
    // Joins the names in the order of the rule table, so the expected strings check that order as
    // well as the choice of tabs.
    auto shown = [](const TModuleSet& set) {
        std::string out;
        for (const auto& rule : kViewTabRules)
            if (TabShown(set, rule))
                out += std::string(out.empty() ? "" : " ") + rule.TabItem;
        return out;
    };
    EXPECT_EQ(shown(*AddSetOf(project, 1, "contactor", {37})), "StateContactorTabItem StateTabItem");
    EXPECT_EQ(shown(*AddSetOf(project, 2, "pulses", {34})), "MeasurePulseEnergyTabItem MeasureTabItem");
    EXPECT_EQ(shown(*AddSetOf(project, 3, "breaker", {1000})),
              "StateBreakerTabItem StateTabItem MeasureVifTabItem MeasureTabItem ProtectionTabItem");
    // The command module shows the breaker state tab although it lacks the breaker state function
    // and gets no breaker icon, so the tab rule must accept more than that function.
    EXPECT_EQ(shown(*AddSetOf(project, 4, "command", {31})), "StateBreakerTabItem StateTabItem");
    EXPECT_EQ(shown(*AddSetOf(project, 5, "interface", {21})), "");
}

}  // namespace
