// The live view's form without a display: its layout and the program's style read, the sets in the
// project, values put into the variables as the live loop leaves them, and its timers on a fake
// clock and timer queue. The tab choice and the masks, the State tab's breaker and contactor cells,
// the alarm and trip cells, the gauges, the harmonics scale's 5 s rule, the 500 ms callout, the texts
// of a translation that lacks keys and the user's decimal comma, none of them waited out.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "../../../model/ProjectModels.h"
#include "../../../support/LocaleFolder.h"
#include "Clock.h"
#include "FakeTimerQueue.h"
#include "Hands.h"
#include "LiveValueText.h"
#include "MainForm.h"
#include "PageForm.h"
#include "ProjectTags.h"
#include "SceneDriver.h"
#include "ShellApp.h"
#include "UiTextHandler.h"
#include "ViewForm.h"
#include "ViewGridForm.h"
#include "ViewHarmonics.h"
#include "ViewStates.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_indicators.h"
#include "vg_lists.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The clock and queue live as long as the process: the animation clock, once made, keeps its queue.
// A key on the control as the focus hands it over.
void Press(TvgVisualObject* Control, uint16_t Key)
{
    char32_t ch = 0;
    Control->KeyDown(Key, ch, 0);
}

FakeClock& Clock()
{
    static auto* clock = new FakeClock(1'000'000);
    return *clock;
}
FakeTimerQueue& Queue()
{
    static auto* queue = new FakeTimerQueue(Clock());
    return *queue;
}

class ViewPage : public ProjectTest {
public:
    void SetUp() override
    {
        ProjectTest::SetUp();
        SetDefaultClock(&Clock());
        SetDefaultTimerQueue(&Queue());
        SetFormsFolder(JEK_SOURCE_DIR "/resources/forms");
        RegisterShellClasses();
        RegisterClass(TViewForm::StaticClassInfo());
        RegisterFormClass<TViewForm>();
        NotAvailableText = "-";
        std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/style.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        style = std::make_unique<TvgResources>(nullptr);
        style->Resource().SetTextStr(text.str());
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        page = CreateForm<TViewForm>(nullptr);
        ASSERT_NE(page, nullptr);
        page->vgScene->SetStyle(style.get());
    }
    void TearDown() override
    {
        delete page;
        while (!ModuleSets.Sets.empty())
            ModuleSets.RemoveSet(ModuleSets.Sets.back().get());
        TextHandler.Texts.reset();
        Queue().Advance(10000);  // animations started here end
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
        SetFormsFolder("");
        ProjectTest::TearDown();
    }

    // The filter's items and item 0 chosen, as opening the page does (without the live loop), and
    // the first refresh that follows 1 ms later.
    void Open()
    {
        auto* filter = Named<TvgStringComboBox>("FilterComboBox");
        ASSERT_NE(filter, nullptr);
        auto& items = filter->Items();
        for (const TViewFilter& f : kViewFilters)
            items.AddObject(f.Default, reinterpret_cast<void*>(static_cast<uintptr_t>(f.Bits)));
        filter->RebuildItems();
        filter->SetItemIndex(0);
        ASSERT_TRUE(page->UpdateTimer->Enabled());
        Queue().Advance(1);
        ASSERT_EQ(page->UpdateTimer->Interval(), 1000u);
    }
    void Select(const std::string& name)
    {
        TvgListBox* list = Named<TvgListBox>("ListBox");
        for (int i = 0; list && i < list->Count(); ++i)
            if (TagSet(list->ItemByIndex(i))->Name == name) {
                list->SetItemIndex(i);
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    void Refresh() { Queue().Advance(1000); }
    // A click on a tab: its control takes the tab's index (the ordinal among the visible tabs).
    static void Click(TvgTabItem* tab)
    {
        auto* control = dynamic_cast<TvgTabControl*>(tab->Parent());
        ASSERT_NE(control, nullptr);
        control->SetItemIndex(tab->Index());
    }
    // Every harmonic of the chart the meter has, read successfully.
    static void PutHarmonics(TModuleSet& meter, const THarmonicsChart& chart, double value)
    {
        for (int k = 0; k < kHarmonicsRanks; ++k)
            for (int p = 0; p < chart.BarsPerRank; ++p) {
                const std::string name = HarmonicsVariableName(chart.Phases[p], HarmonicsRank(k));
                if (meter.FindVariable(name))
                    Put(meter, name.c_str(), value);
            }
    }
    // A value as the live loop leaves it after a successful read; NaN: never read.
    static void Put(TModuleSet& set, const char* name, double value)
    {
        TVariable* v = set.FindVariable(name);
        ASSERT_NE(v, nullptr) << name;
        if (std::isnan(value)) {
            v->Valid = false;
            v->ReadStatus = 0;
            return;
        }
        v->SetFloat(value);
        v->ReadStatus = 1;
    }
    // The page's control of that name, found on its scene.
    template <class T>
    T* Named(const std::string& name)
    {
        return hands::Named<T>(*page->vgScene, name);
    }
    std::string Text(const std::string& name)
    {
        TvgObject* o = gui::FindObject(*page->vgScene, name);
        return o ? gui::TextOf(*o) : "<" + name + " missing>";
    }
    template <class T = TvgVisualObject>
    T* Object(const std::string& name)
    {
        return dynamic_cast<T*>(gui::FindObject(*page->vgScene, name));
    }
    bool Visible(const std::string& name)
    {
        auto* o = Object(name);
        return o && o->Visible();
    }
    // A style part of a control; "<none>" when missing, "<hidden>" when hidden.
    static std::string Part(TvgControl* c, const char* part, bool byBinding = false)
    {
        auto* o = dynamic_cast<TvgVisualObject*>(byBinding ? c->FindBinding(part) : c->FindResource(part));
        if (!o)
            return "<none>";
        return o->Visible() ? "shown" : "<hidden>";
    }
    static uint32_t MaskOf(const std::string& name)
    {
        uint32_t mask = 0;
        for (const auto& s : ModuleSets.Sets)
            if (s->Name == name)
                for (const auto& m : s->Modules)
                    mask |= m->FastPollMask.load();
        return mask;
    }
    static bool OthersAtZero(const std::string& name)
    {
        for (const auto& s : ModuleSets.Sets)
            if (s->Name != name)
                for (const auto& m : s->Modules)
                    if (m->FastPollMask.load() != 0)
                        return false;
        return true;
    }
    std::string Leaf()
    {
        TvgTabItem* leaf = page->ActiveLeafTab();
        return leaf ? leaf->Name() : "<none>";
    }

    std::unique_ptr<TvgResources> style;
    TViewForm* page = nullptr;
};

// The leaf on screen across set changes and user tab changes, with the selected set's mask; the two
// choices the page makes where the steps would leave no mask: another top tab's sub-tabs start again
// at their first visible one, and a leaf under a hidden top tab counts as hidden.
TEST_F(ViewPage, TheLeafAndItsMaskFollowSetsAndTabs)
{
    AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    AddSetOf(ModuleSets, 11, "Meter", {35});
    AddSetOf(ModuleSets, 12, "Contactor", {37});
    AddSetOf(ModuleSets, 13, "Contactor and meter", {33, 35});
    AddSetOf(ModuleSets, 14, "Meter 2", {36});
    Open();
    struct Step {
        const char* what;
        std::function<void(ViewPage&)> act;
        const char* set;
        const char* leaf;
        uint32_t mask;
    };
    const Step steps[] = {
        {"the first row's first leaf", [](ViewPage&) {}, "Breaker", "StateBreakerTabItem", 0x1},
        {"Power chosen",
         [](ViewPage& t) {
             t.Select("Meter");
             Click(t.Named<TvgTabItem>("MeasurePowerTabItem"));
         },
         "Meter", "MeasurePowerTabItem", 0x2},
        {"another set with power keeps Power", [](ViewPage& t) { t.Select("Meter 2"); }, "Meter 2",
         "MeasurePowerTabItem", 0x2},
        {"a set without a breaker keeps Power", [](ViewPage& t) { t.Select("Contactor and meter"); },
         "Contactor and meter", "MeasurePowerTabItem", 0x2},
        {"its State tab opens at the first visible sub-tab",
         [](ViewPage& t) { Click(t.Named<TvgTabItem>("StateTabItem")); }, "Contactor and meter",
         "StateContactorTabItem", 0x1},
        {"Alarm chosen",
         [](ViewPage& t) {
             t.Select("Breaker");
             Click(t.Named<TvgTabItem>("ProtectionTabItem"));
             Click(t.Named<TvgTabItem>("ProtectionAlarmTabItem"));
         },
         "Breaker", "ProtectionAlarmTabItem", 0x20},
        {"a set without protection leaves the Alarm leaf", [](ViewPage& t) { t.Select("Contactor"); }, "Contactor",
         "StateContactorTabItem", 0x1},
        {"a set without that leaf: the first visible one", [](ViewPage& t) { t.Select("Breaker"); }, "Breaker",
         "StateBreakerTabItem", 0x1},
        {"protection State",
         [](ViewPage& t) {
             Click(t.Named<TvgTabItem>("ProtectionTabItem"));
             Click(t.Named<TvgTabItem>("ProtectionStateTabItem"));
         },
         "Breaker", "ProtectionStateTabItem", 0x22},
        {"Harmonics",
         [](ViewPage& t) {
             t.Select("Meter");
             Click(t.Named<TvgTabItem>("MeasureTabItem"));
             Click(t.Named<TvgTabItem>("MeasureHarmonicsTabItem"));
         },
         "Meter", "MeasureHarmonicsTabItem", 0x10},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(*this);

        EXPECT_EQ(page->SelectedSet()->Name, s.set);
        EXPECT_EQ(Leaf(), s.leaf);
        EXPECT_EQ(MaskOf(s.set), s.mask);
        EXPECT_TRUE(OthersAtZero(s.set));
    }
}

// Every set of the monitoring scenario shows exactly its leaves, and each of them, chosen, gives the
// set the mask of its layout and every other module 0 (the on-screen walk clicks a few of them).
TEST_F(ViewPage, EveryLeafOfEverySetSetsItsMask)
{
    // The test model table has no draw-out or spring module.
    if (!ModuleModels.FindByType(24))
        ModuleModels.Load(
            "Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n"
            "24;2401;Draw-out position module;2401;30;11:1.0.0\n"
            "25;2501;Spring charge module;2501;40;11:1.0.0\n");
    AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    AddSetOf(ModuleSets, 11, "Meter", {35});
    AddSetOf(ModuleSets, 12, "Contactor", {33});
    AddSetOf(ModuleSets, 13, "Generic", {22, 30});
    AddSetOf(ModuleSets, 14, "Pulses", {34});
    AddSetOf(ModuleSets, 15, "Position", {24, 25});
    Open();
    const std::map<std::string, uint32_t> masks = {
        {"StateBreakerTabItem", 0x1},       {"StatePositionTabItem", 0x1},    {"StateContactorTabItem", 0x1},
        {"StateGenericTabItem", 0x1},       {"MeasureEnergyTabItem", 0x4},    {"MeasurePowerTabItem", 0x2},
        {"MeasureVifTabItem", 0x2},         {"MeasureThdTabItem", 0x8},       {"MeasureHarmonicsTabItem", 0x10},
        {"MeasurePulseEnergyTabItem", 0x1}, {"ProtectionStateTabItem", 0x22}, {"ProtectionRegulationTabItem", 0x20},
        {"ProtectionAlarmTabItem", 0x20},   {"ProtectionTripsTabItem", 0x20},
    };
    const std::pair<const char*, std::set<std::string>> sets[] = {
        {"Breaker",
         {"StateBreakerTabItem", "ProtectionStateTabItem", "ProtectionRegulationTabItem", "ProtectionAlarmTabItem",
          "ProtectionTripsTabItem", "MeasureVifTabItem"}},
        {"Meter",
         {"MeasureEnergyTabItem", "MeasurePowerTabItem", "MeasureVifTabItem", "MeasureThdTabItem",
          "MeasureHarmonicsTabItem"}},
        {"Contactor", {"StateContactorTabItem"}},
        {"Generic", {"StateGenericTabItem"}},
        {"Pulses", {"MeasurePulseEnergyTabItem"}},
        {"Position", {"StatePositionTabItem"}},
    };
    for (const auto& [set, leaves] : sets) {
        SCOPED_TRACE(set);
        Select(set);
        for (const auto& [leafName, mask] : masks) {
            auto* leaf = Object<TvgTabItem>(leafName);
            ASSERT_NE(leaf, nullptr) << leafName;
            TvgTabItem* top = page->OwnerTopTab(leaf);
            ASSERT_NE(top, nullptr) << leafName;
            const bool shown = leaves.count(leafName) > 0;
            EXPECT_EQ(leaf->Visible() && top->Visible(), shown) << leafName;
            if (!shown)
                continue;
            Click(top);
            Click(leaf);
            EXPECT_EQ(Leaf(), leafName);
            EXPECT_EQ(MaskOf(set), mask) << leafName;
            EXPECT_TRUE(OthersAtZero(set)) << leafName;
        }
    }
}

// After the first refresh a tab change fills the new leaf at once, without waiting for the tick.
TEST_F(ViewPage, ATabChangeRefreshesAtOnce)
{
    TModuleSet* meter = AddSetOf(ModuleSets, 11, "Meter", {35});
    Open();
    Put(*meter, "P", 712);
    Click(Named<TvgTabItem>("MeasurePowerTabItem"));
    EXPECT_NE(Text("PInstLabel"), "-");
    EXPECT_EQ(MaskOf("Meter"), 0x2u);
}

TEST_F(ViewPage, BreakerCellsIconsAndButtons)
{
    TModuleSet* breaker = AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    AddSetOf(ModuleSets, 11, "Command only", {31});
    Open();
    struct Case {
        const char* what;
        double opened, closed, tripped;
        const char* text;
        const char* icon;  // of the cell and the row; "" none
        const char* hint;
        bool open, close;  // the command layouts shown
    };
    const Case cases[] = {
        {"closed and tripped", 0, 1, 1, "Circuit state: TRIPPED", "IconBreakerTripped", "Breaker is tripped", false,
         true},
        {"closed", 0, 1, 0, "Circuit state: CLOSED (I - ON)", "IconBreakerClosed", "Breaker is closed", true, false},
        {"open", 1, 0, 0, "Circuit state: OPEN (O - OFF)", "IconBreakerOpened", "Breaker is open", false, true},
        {"none true", 0, 0, 0, "Circuit state: -", "", "", true, true},
        {"not read", kNaN, kNaN, kNaN, "Circuit state: -", "", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(*breaker, "Opened", c.opened);
        Put(*breaker, "Closed", c.closed);
        Put(*breaker, "Tripped", c.tripped);
        Refresh();
        EXPECT_EQ(Text("BreakerStateValueLabel"), c.text);
        auto* cell = Object<TvgControl>("BreakerStateValuePanel");
        EXPECT_EQ(cell->Visible() ? cell->Resource() : "", c.icon);
        auto* row =
            dynamic_cast<TvgVisualObject*>(Named<TvgListBox>("ListBox")->ItemByIndex(0)->FindBinding("breakerstate"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Visible() ? dynamic_cast<TvgControl*>(row)->Resource() : "", c.icon);
        EXPECT_EQ(row->Hint(), c.hint);
        EXPECT_EQ(row->ShowHint(), *c.hint != 0);
        EXPECT_EQ(Visible("BreakerCommandOpenLayout"), c.open);
        EXPECT_EQ(Visible("BreakerCommandCloseLayout"), c.close);
    }
    // A breaker command without a breaker state: no state cell, both buttons.
    Select("Command only");
    EXPECT_FALSE(Visible("BreakerStateLayout"));
    EXPECT_TRUE(Visible("BreakerCommandOpenLayout"));
    EXPECT_TRUE(Visible("BreakerCommandCloseLayout"));
}

TEST_F(ViewPage, ContactorTableGrowsWithTheContactsAndTheBoxFollowsEnergize)
{
    TModuleSet* set = AddSetOf(ModuleSets, 12, "Contactor", {33});
    Open();
    struct Case {
        double contacts;
        int rows;
        float panel;
    };
    const Case cases[] = {{1, 1, 57}, {2, 2, 84}, {3, 3, 111}, {4, 4, 138}, {6, 4, 138}, {0, 1, 57}, {kNaN, 1, 57}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contacts);
        Put(*set, "Contacts", c.contacts);
        Refresh();
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(Visible("ContactorState" + std::to_string(i) + "TagLabel"), i <= c.rows) << i;
            EXPECT_EQ(Visible("ContactorState" + std::to_string(i) + "ValueLabel"), i <= c.rows) << i;
        }
        EXPECT_FLOAT_EQ(Object("ContactorStateTablePanel")->Height(), c.panel);
        EXPECT_FLOAT_EQ(Object("ContactorStateLayout")->Height(), c.panel - 10);
    }

    // The box: disabled while "Energize" is not read; once read it is enabled and its "IsChecked"
    // animation starts, once.
    auto* box = Named<TvgCheckBox>("ContactorCommandCheckBox");
    auto boxAnimations = [box] {
        int n = 0;
        if (AniThread)
            for (TvgAnimation* a : AniThread->Animations())
                for (TvgObject* o = a; o; o = o->Parent())
                    if (o == box) {
                        ++n;
                        break;
                    }
        return n;
    };
    EXPECT_FALSE(box->Enabled());
    EXPECT_EQ(boxAnimations(), 0);
    Put(*set, "Energize", 1);
    Refresh();
    EXPECT_TRUE(box->Enabled());
    EXPECT_TRUE(box->IsChecked());
    EXPECT_GT(boxAnimations(), 0);
    Queue().Advance(0);
    while (boxAnimations() > 0 && Queue().NextDue() >= 0 && Queue().NextDue() < Clock().MonotonicMs() + 900)
        Queue().Advance(33);
    EXPECT_EQ(boxAnimations(), 0) << "the animation ended";
    Refresh();
    EXPECT_EQ(boxAnimations(), 0) << "an enabled box does not start it again";
}

TEST_F(ViewPage, AlarmCellsAndTheLastTrip)
{
    TModuleSet* set = AddSetOf(ModuleSets, 10, "Breaker", {1011});
    Open();
    Click(Named<TvgTabItem>("ProtectionTabItem"));
    Click(Named<TvgTabItem>("ProtectionAlarmTabItem"));
    struct Alarm {
        double alarm, prealarm;
        const char* text;
        const char* on;
        const char* off;
    };
    const Alarm alarms[] = {
        {1, 0, "Overload alarm", "shown", "<hidden>"},
        {0, 1, "Overload prealarm", "shown", "<hidden>"},
        {0, 0, "-", "<hidden>", "shown"},
        {kNaN, kNaN, "-", "<hidden>", "<hidden>"},
    };
    for (const Alarm& a : alarms) {
        SCOPED_TRACE(a.text);
        Put(*set, "Alarm OvLoad", a.alarm);
        Put(*set, "pAlarm OvLoad", a.prealarm);
        Refresh();
        auto* cell = Object<TvgControl>("OverloadAlarmLabel");
        EXPECT_EQ(Text("OverloadAlarmLabel"), a.text);
        EXPECT_EQ(Part(cell, "ledon", true), a.on);
        EXPECT_EQ(Part(cell, "ledoff", true), a.off);
    }
    struct Trip {
        double cause, raw;
        const char* type;
        const char* info;
    };
    const Trip trips[] = {
        {0x2, 12345, "Short circuit", "12.35 A"},
        {0x10, 85, "Overtemperature", "85 °C"},
        {0x18, 4000, "Earth fault", "4.00 A"},
        {0, 0, "-", "-"},
        {kNaN, 0, "-", "-"},
    };
    for (const Trip& t : trips) {
        SCOPED_TRACE(t.type);
        Put(*set, "*Trip D1", t.cause);
        Put(*set, "*Trip D2", t.raw);
        Refresh();
        EXPECT_EQ(Text("LastTripTypeLabel"), t.type);
        EXPECT_EQ(Text("LastTripInfoLabel"), t.info);
    }
    // The cause stands clear of its panel's border, in line with the counters' tags below it.
    auto textLeft = [&](const char* name) {
        auto* label = Object<TvgControl>(name);
        auto* text = dynamic_cast<TvgVisualObject*>(label->FindResource("text"));
        return text ? label->Position()->X() + text->Padding()->Left() : -1.0f;
    };
    EXPECT_FLOAT_EQ(textLeft("LastTripTypeLabel"), textLeft("OverloadTripsTagLabel"));
}

TEST_F(ViewPage, GaugesMarkInAndIrAndColourTheBars)
{
    TModuleSet* set = AddSetOf(ModuleSets, 10, "Breaker", {1011});
    Open();
    Click(Named<TvgTabItem>("ProtectionTabItem"));
    Click(Named<TvgTabItem>("ProtectionStateTabItem"));
    Put(*set, "Inom", 400);
    Put(*set, "*OvLoad Th", 90);  // Ir 360
    Put(*set, "*OvLoad T", 100);
    Put(*set, "OvLoad Opt", 0);
    struct Gauge {
        const char* phase;
        double current;
        const char* bar;  // the one shown
    };
    const Gauge gauges[] = {
        {"I1", 300, "okbar"}, {"I2", 340, "prealarmbar"}, {"I3", 380, "alarmbar"}, {"IN", 500, "alarmbar"}};
    for (const Gauge& g : gauges)
        Put(*set, g.phase, g.current);
    Refresh();
    auto* container = Object<TvgControl>("CurrentsGaugePanel");
    EXPECT_EQ(Part(container, "inomtext"), "shown");
    EXPECT_EQ(Part(container, "irtext"), "shown");
    EXPECT_EQ(Part(container, "irline"), "shown");
    auto* i1 = Object("I1GaugePanel");
    const float rowX = static_cast<TvgVisualObject*>(i1->Parent())->Position()->X();
    auto* line = dynamic_cast<TvgVisualObject*>(container->FindResource("irline"));
    EXPECT_FLOAT_EQ(line->Position()->X(), std::trunc(i1->Width() * 360 / 400 + i1->Position()->X() + rowX));
    // Ir near In: its text keeps out of the In text's box.
    auto* irText = dynamic_cast<TvgVisualObject*>(container->FindResource("irtext"));
    auto* inText = dynamic_cast<TvgVisualObject*>(container->FindResource("inomtext"));
    EXPECT_LE(irText->Position()->X() + irText->Width(), inText->Position()->X());
    for (const Gauge& g : gauges) {
        SCOPED_TRACE(g.phase);
        auto* gauge = Object<TvgControl>(std::string(g.phase) + "GaugePanel");
        const float inner = gauge->Width() - gauge->Margins()->Left() - gauge->Margins()->Right();
        for (const char* bar : {"okbar", "prealarmbar", "alarmbar"}) {
            EXPECT_EQ(Part(gauge, bar), std::string(bar) == g.bar ? "shown" : "<hidden>") << bar;
            if (std::string(bar) == g.bar) {
                EXPECT_FLOAT_EQ(dynamic_cast<TvgVisualObject*>(gauge->FindResource(bar))->Width(),
                                std::trunc(inner * std::min(g.current, 400.0) / 400));
            }
        }
        EXPECT_EQ(gui::TextOf(*gauge->FindResource("text")), std::to_string(static_cast<int>(g.current)) + " A");
    }
    // Ir at In hides the marker; In not read hides In, the marker and every bar, not the currents.
    Put(*set, "*OvLoad Th", 100);
    Refresh();
    EXPECT_EQ(Part(container, "irline"), "<hidden>");
    EXPECT_EQ(Part(container, "irtext"), "<hidden>");
    Put(*set, "Inom", kNaN);
    Refresh();
    EXPECT_EQ(Part(container, "inomtext"), "<hidden>");
    for (const Gauge& g : gauges) {
        auto* gauge = Object<TvgControl>(std::string(g.phase) + "GaugePanel");
        for (const char* bar : {"okbar", "prealarmbar", "alarmbar"})
            EXPECT_EQ(Part(gauge, bar), "<hidden>") << g.phase << bar;
        EXPECT_EQ(Part(gauge, "text"), "shown") << g.phase;
    }
}

// The Regulation cells from the computed thresholds, and a measure table: a variable the module has
// shows its value, one it lacks the not-available text.
TEST_F(ViewPage, RegulationCellsAndMeasureTables)
{
    TModuleSet* breaker = AddSetOf(ModuleSets, 10, "Breaker", {1011});
    TModuleSet* meter = AddSetOf(ModuleSets, 11, "Meter", {35});
    Open();
    Click(Named<TvgTabItem>("ProtectionTabItem"));
    Click(Named<TvgTabItem>("ProtectionRegulationTabItem"));
    const std::pair<const char*, double> inputs[] = {
        {"Inom", 400},    {"*OvLoad Th", 90}, {"*OvLoad T", 200}, {"OvLoad Opt", 0}, {"*DShCi Th", 300},
        {"*DShCi T", 50}, {"DShCi Opt", 0},   {"*NePr Th", 50},   {"NePr Opt", 0},
    };
    for (const auto& [name, value] : inputs)
        Put(*breaker, name, value);
    Refresh();
    EXPECT_EQ(Text("OverloadThresholdLabel"), "360.00 A");
    EXPECT_EQ(Text("OverloadTimeLabel"), "200 ms");
    EXPECT_EQ(Text("DShortCircuitThresholdLabel"), "1080.00 A");
    EXPECT_EQ(Text("NeutralProtectionOLThresholdLabel"), "180.00 A");
    EXPECT_EQ(Text("NeutralProtectionSCThresholdLabel"), "540.00 A");
    Put(*breaker, "OvLoad Opt", 1);  // overload off: its cells "-", Isd from In
    Refresh();
    EXPECT_EQ(Text("OverloadThresholdLabel"), "-");
    EXPECT_EQ(Text("OverloadTimeLabel"), "-");
    EXPECT_EQ(Text("DShortCircuitThresholdLabel"), "1200.00 A");

    Select("Meter");
    Click(Named<TvgTabItem>("MeasureEnergyTabItem"));
    Put(*meter, "Ea+", 1234);
    Put(*meter, "Ea-", kNaN);
    Refresh();
    EXPECT_EQ(Text("EapLabel"), "1234");
    EXPECT_EQ(Text("EamLabel"), "-") << "not read";
    EXPECT_EQ(Text("EsLabel"), "-") << "the meter has no apparent energy";
}

// The 5 s rule on the page's own clock: the scale grows at once and shrinks only at the first
// refresh more than 5000 ms after its last change.
TEST_F(ViewPage, HarmonicsScaleShrinksOnlyAfterFiveSeconds)
{
    TModuleSet* meter = AddSetOf(ModuleSets, 11, "Meter", {35});
    Open();
    Click(Named<TvgTabItem>("MeasureTabItem"));
    Click(Named<TvgTabItem>("MeasureHarmonicsTabItem"));
    PutHarmonics(*meter, kHarmonicsCharts[2], 0.5);
    Put(*meter, "H I1 r3", 130);
    Refresh();
    EXPECT_EQ(Text("IChartYLabel"), "200 %");
    EXPECT_FALSE(Visible("IChartNaLabel"));
    EXPECT_TRUE(Visible("UChartNaLabel")) << "no chained-voltage harmonics";
    EXPECT_EQ(Text("UChartYLabel"), "1 %");
    Put(*meter, "H I1 r3", 3.2);
    for (int second = 1; second <= 5; ++second) {
        Refresh();
        EXPECT_EQ(Text("IChartYLabel"), "200 %") << second << " s after the change";
    }
    Refresh();
    EXPECT_EQ(Text("IChartYLabel"), "5 %");
    // A value whose last read failed: N/A, empty bars, the scan's maximum; the next good data at once.
    meter->FindVariable("H I2 r3")->ReadStatus = 2;
    Refresh();
    EXPECT_TRUE(Visible("IChartNaLabel"));
    EXPECT_EQ(Text("IChartYLabel"), "3 %");
    EXPECT_EQ(page->HarmonicsBars[2][0]->Value(), 0);
    EXPECT_EQ(page->HarmonicsBars[2][0]->Hint(), "");
    Put(*meter, "H I2 r3", 0.5);
    Refresh();
    EXPECT_EQ(Text("IChartYLabel"), "5 %");
}

// The callout shows after the mouse has rested 500 ms on one bar; leaving earlier shows nothing, and
// entering another bar starts the wait again.
TEST_F(ViewPage, TheCalloutWaitsHalfASecondOnOneBar)
{
    TModuleSet* meter = AddSetOf(ModuleSets, 11, "Meter", {35});
    Open();
    Click(Named<TvgTabItem>("MeasureTabItem"));
    Click(Named<TvgTabItem>("MeasureHarmonicsTabItem"));
    PutHarmonics(*meter, kHarmonicsCharts[2], 0.5);
    Put(*meter, "H I1 r3", 12.5);
    Put(*meter, "H I2 r3", 7);
    Refresh();
    page->UpdateTimer->SetEnabled(false);  // the refresh would show the hovered bar's callout itself
    TvgProgressBar* a = page->HarmonicsBars[2][0];
    TvgProgressBar* b = page->HarmonicsBars[2][1];
    ASSERT_FALSE(a->Hint().empty());
    auto* callout = Named<TvgCalloutPanel>("ChartCalloutPanel");

    // The mouse moves through the scene as the window hands it on: onto a bar, and off the bars
    // onto the chart's scale label.
    auto moveTo = [this](TvgVisualObject* o) {
        const TvgPoint p = o->LocalToAbsolute({o->Width() / 2, o->Height() / 2});
        page->vgScene->MouseMove(0, static_cast<int>(p.X), static_cast<int>(p.Y));
    };
    auto* offBars = Object("IChartYLabel");
    ASSERT_NE(offBars, nullptr);

    moveTo(a);
    Queue().Advance(499);
    EXPECT_FALSE(callout->Visible());
    Queue().Advance(1);
    EXPECT_TRUE(callout->Visible());
    EXPECT_EQ(gui::TextOf(*Named<TvgLabel>("ChartCalloutLabel")), a->Hint());
    EXPECT_EQ(callout->CalloutOffset(), 10);
    // The pointer's tip at the top of the bar's filled part.
    const TvgPoint tip = a->LocalToAbsolute({a->Width() / 2, a->Height() * (a->Max() - a->Value()) / a->Max()});
    EXPECT_FLOAT_EQ(callout->Position()->Y() + callout->Height(), tip.Y);
    moveTo(offBars);
    EXPECT_FALSE(callout->Visible());

    moveTo(a);
    Queue().Advance(300);
    moveTo(offBars);
    Queue().Advance(1000);
    EXPECT_FALSE(callout->Visible()) << "left before 500 ms";

    moveTo(a);
    Queue().Advance(300);
    moveTo(b);
    Queue().Advance(300);
    EXPECT_FALSE(callout->Visible()) << "another bar starts the wait again";
    Queue().Advance(200);
    EXPECT_TRUE(callout->Visible());
    EXPECT_EQ(gui::TextOf(*Named<TvgLabel>("ChartCalloutLabel")), b->Hint());
    moveTo(offBars);
    EXPECT_FALSE(callout->Visible());
}

// A translation that lacks keys gives the English defaults for them; the alarm and trip texts kept
// for the run follow a language change.
TEST_F(ViewPage, TextsOfATranslationThatLacksKeysFollowALanguageChange)
{
    TModuleSet* set = AddSetOf(ModuleSets, 10, "Breaker", {1011});
    Open();
    Click(Named<TvgTabItem>("ProtectionTabItem"));
    auto language = [this](std::map<std::string, std::map<std::string, std::string>> texts) {
        TextHandler.Texts = std::make_unique<TUiTextHandler::TTextStore>();
        for (const auto& [section, keys] : texts)
            for (const auto& [key, text] : keys)
                (*TextHandler.Texts)[TUiTextHandler::NormalizeName(section)][TUiTextHandler::NormalizeName(key)] = text;
        TvgMessage m;
        m.Msg = UM_TEXTS_CHANGED;
        page->Dispatch(m);
    };
    // Keys stored in lower case, as the handler reads them.
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    language({{lower("View"),
               {{lower("StateTab"), "Zustand"},
                {lower("OverloadAlarm"), "Überlastalarm"},
                {lower("LastTripTypeShortCircuit"), "Kurzschluss"}}},
              {lower("Common"), {{lower("MeasureNotAvailable"), "k. A."}}}});
    EXPECT_EQ(Text("StateTabItem"), "Zustand");
    EXPECT_EQ(Text("MeasureTabItem"), "Measure") << "a key the translation lacks";
    EXPECT_EQ(Text("StatePositionTabItem"), "Position");
    EXPECT_EQ(NotAvailableText, "k. A.");
    Put(*set, "Alarm OvLoad", 1);
    Put(*set, "*Trip D1", 0x2);
    Put(*set, "*Trip D2", 1000);
    Refresh();
    EXPECT_EQ(Text("OverloadAlarmLabel"), "Überlastalarm");
    EXPECT_EQ(Text("LastTripTypeLabel"), "Kurzschluss");
    EXPECT_EQ(Text("TemperatureLabel"), "k. A.");
    language({});
    Refresh();
    EXPECT_EQ(Text("StateTabItem"), "State");
    EXPECT_EQ(Text("OverloadAlarmLabel"), "Overload alarm");
    EXPECT_EQ(Text("LastTripTypeLabel"), "Short circuit");
    EXPECT_EQ(Text("TemperatureLabel"), "-");
}

// Values read with the user's decimal comma: pulse energies, table cells and bar hints.
TEST_F(ViewPage, ADecimalCommaLocaleShowsCommas)
{
    testlocale::UserLocale comma("de_DE.UTF-8");
    if (!comma.Active())
        GTEST_SKIP() << comma.Why();
    TModuleSet* pulses = AddSetOf(ModuleSets, 14, "Pulses", {34});
    TModuleSet* meter = AddSetOf(ModuleSets, 11, "Meter", {35});
    Open();
    Put(*pulses, "Unit 1", 1);
    Put(*pulses, "Weight 1", 0.25);
    Put(*pulses, "Counter 1", 1000);
    Select("Pulses");
    EXPECT_EQ(Leaf(), "MeasurePulseEnergyTabItem");
    Refresh();
    EXPECT_EQ(Text("En1Label"), "250,00 kWh");
    Select("Meter");
    Click(Named<TvgTabItem>("MeasureHarmonicsTabItem"));
    PutHarmonics(*meter, kHarmonicsCharts[2], 0.5);
    Put(*meter, "H I1 r3", 12.5);
    Refresh();
    EXPECT_NE(page->HarmonicsBars[2][0]->Hint().find("12,5"), std::string::npos) << page->HarmonicsBars[2][0]->Hint();
}

// The set list keeps small bars of its own style, shown whether or not the rows overflow: the
// vertical one enabled once they do, its thumb the visible share of the list.
TEST_F(ViewPage, TheSetListShowsSmallScrollBars)
{
    AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    Open();
    TvgListBox* list = Named<TvgListBox>("ListBox");
    ASSERT_NE(list, nullptr);
    TvgScrollBar* v = list->VScrollBar();
    TvgScrollBar* h = list->HScrollBar();
    ASSERT_NE(v, nullptr) << "the list's style has no small scroll bars";
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(v->ResourceName(), "vsmallscrollbar");
    EXPECT_TRUE(v->Visible());
    EXPECT_TRUE(h->Visible());
    EXPECT_FALSE(v->Enabled()) << "one row fits";
    EXPECT_LE(v->Width(), 8);
    for (int i = 0; i < 6; ++i)
        AddSetOf(ModuleSets, static_cast<uint8_t>(20 + i), "Set " + std::to_string(i), {35});
    auto* filter = Named<TvgStringComboBox>("FilterComboBox");
    filter->SetItemIndex(1);
    filter->SetItemIndex(0);
    ASSERT_EQ(list->Count(), 7);
    EXPECT_TRUE(v->Visible());
    EXPECT_TRUE(v->Enabled()) << "seven rows of 78 overflow a list 394 high";
    EXPECT_FALSE(h->Enabled());
}

// Rows in address order whatever the project's order; a row placed again after its set moved to
// another address goes to its new place.
TEST_F(ViewPage, RowsStayInAddressOrder)
{
    AddSetOf(ModuleSets, 5, "Five", {35});
    TModuleSet* two = AddSetOf(ModuleSets, 2, "Two", {35});
    AddSetOf(ModuleSets, 9, "Nine", {35});
    Open();
    TvgListBox* list = Named<TvgListBox>("ListBox");
    ASSERT_NE(list, nullptr);
    auto rows = [list] {
        std::string out;
        for (int i = 0; i < list->Count(); ++i)
            out += TagSet(list->ItemByIndex(i))->Name + " ";
        return out;
    };
    EXPECT_EQ(rows(), "Two Five Nine ");
    auto* row = dynamic_cast<TvgListBoxItem*>(list->ItemByIndex(0));
    two->Address = 7;
    page->AddSetItem(two, row);
    EXPECT_EQ(rows(), "Five Two Nine ");
    two->Address = 12;
    page->AddSetItem(two, row);
    EXPECT_EQ(rows(), "Five Nine Two ");
    two->Address = 1;
    page->AddSetItem(two, row);
    EXPECT_EQ(rows(), "Two Five Nine ");
}

// One look per value in the harmonics scan: a value read before the read flags were cleared (valid,
// status 0) still counts for the maximum, then ends the scan.
TEST_F(ViewPage, TheHarmonicsScanCountsTheValueThatEndsIt)
{
    TModuleSet* meter = AddSetOf(ModuleSets, 11, "Meter", {35});
    Put(*meter, "H I1 r3", 2);
    Put(*meter, "H I2 r3", 9);
    meter->FindVariable("H I2 r3")->ReadStatus = 0;
    const THarmonicsScan scan = ScanHarmonics(*meter, kHarmonicsCharts[2]);
    EXPECT_TRUE(scan.Invalid);
    EXPECT_EQ(scan.Count, 2);
    EXPECT_EQ(scan.Max, 9);
}

// The filter box shows the chosen item's text on the face's own colour: the drop-down's highlight
// of the chosen row stays in the drop-down (the box paints that row on its face).
TEST_F(ViewPage, TheFilterBoxFaceShowsNoHighlight)
{
    AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    Open();
    page->vgScene->CreateEmbedded(892, 642, [](TPersistent*) {});
    // Drawn once (the box's first paint styles its chosen row), then again once every animation
    // has come to rest, as when a later repaint of the page covers the box.
    page->vgScene->UpdateBuffer();
    Queue().Advance(10000);
    page->vgScene->UpdateBuffer();
    gui::SaveScenePng(*page->vgScene, gui::ArtefactDir() / "view-filter-face.png");
    const gui::TPicture picture = gui::ScenePicture(*page->vgScene);
    const TvgRect box = Named<TvgStringComboBox>("FilterComboBox")->GetAbsoluteRect();
    const int y = int((box.Top + box.Bottom) / 2);
    // Left of the text.
    for (int x : {int(box.Left) + 12, int(box.Left) + 40})
        EXPECT_EQ(picture.At(x, y), 0xFFFFFFFFu) << "at " << x << "," << y;
}

// A refresh of the harmonics repaints only what moved: the picture it leaves is the picture a
// whole repaint draws, whether bars grow, shrink, hide at 0, come back, reach the top of the scale
// or the scale changes.
TEST_F(ViewPage, AHarmonicsRefreshLeavesThePictureOfAWholeRepaint)
{
    TModuleSet* meter = AddSetOf(ModuleSets, 11, "Meter", {35});
    Open();
    Click(Object<TvgTabItem>("MeasureTabItem"));
    Click(Object<TvgTabItem>("MeasureHarmonicsTabItem"));
    ASSERT_EQ(Leaf(), "MeasureHarmonicsTabItem");
    page->vgScene->CreateEmbedded(892, 642, [](TPersistent*) {});
    struct Step {
        const char* what;
        std::function<double(int bar)> value;
    };
    const Step steps[] = {
        {"first values", [](int b) { return 1 + b % 9; }},
        {"some up, some down", [](int b) { return 1 + (b + 3) % 9; }},
        {"some to 0, some from 0", [](int b) { return b % 3 == 0 ? 0.0 : 2 + b % 7; }},
        {"one at the top of the scale", [](int b) { return b == 5 ? 10.0 : 1 + b % 8; }},
        {"back from the top", [](int b) { return 1 + b % 8; }},
        {"a larger scale", [](int b) { return b == 0 ? 30.0 : 1 + b % 8; }},
        {"small moves", [](int b) { return b == 0 ? 30.0 : 1.5 + b % 8; }},
    };
    Refresh();
    page->vgScene->UpdateBuffer();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (const THarmonicsChart& chart : kHarmonicsCharts) {
            int b = 0;
            for (const TVariable* v : HarmonicsVariables(*meter, chart)) {
                if (v)
                    Put(*meter, std::string(v->Name()).c_str(), step.value(b));
                ++b;
            }
        }
        Refresh();
        page->vgScene->DrawUpdateRects();
        const gui::TPicture refreshed = gui::ScenePicture(*page->vgScene);
        page->vgScene->UpdateBuffer();
        const gui::TPicture whole = gui::ScenePicture(*page->vgScene);
        ASSERT_EQ(refreshed.Cells.size(), whole.Cells.size());
        int differ = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < whole.Height; ++y)
            for (int x = 0; x < whole.Width; ++x)
                if (refreshed.At(x, y) != whole.At(x, y) && differ++ == 0)
                    firstX = x, firstY = y;
        EXPECT_EQ(differ, 0) << "pixels left stale, the first at " << firstX << "," << firstY;
    }
    gui::SaveScenePng(*page->vgScene, gui::ArtefactDir() / "view-harmonics-refreshed.png");
    EXPECT_EQ(Text("IChartYLabel"), "50 %");
    // A bar paints its style's indicator colour from the bottom up to its value (30 of 50), and the
    // mouse finds it there (its callout waits for the mouse to rest on it).
    THarmonicsBar* bar = page->HarmonicsBars[2][0];
    const gui::TPicture picture = gui::ScenePicture(*page->vgScene);
    const TvgRect r = bar->GetAbsoluteRect();
    const int x = int((r.Left + r.Right) / 2);
    EXPECT_EQ(picture.At(x, int(r.Bottom) - 3), 0xFFD46007u);
    EXPECT_EQ(picture.At(x, int(r.Bottom - (r.Bottom - r.Top) * 30 / 50) + 2), 0xFFD46007u)
        << "just under the top of its fill";
    EXPECT_NE(picture.At(x, int(r.Bottom - (r.Bottom - r.Top) * 30 / 50) - 2), 0xFFD46007u) << "just above it";
    EXPECT_EQ(page->vgScene->ObjectAtPoint(float(x), (r.Top + r.Bottom) / 2), bar);
}

// Stands in for the live loop on its own thread: stores a value into the command variables under
// the module's lock over and over, as reads do, and serves the pending-write slot, keeping what was
// written. The pages must read the stored value under that lock too (ThreadSanitizer reports a read
// without it); the relaxed counter lets the test wait for a store without ordering the two threads.
class StandInLoop {
public:
    explicit StandInLoop(std::vector<TVariable*> variables) : variables_(std::move(variables))
    {
        ModuleSets.CommThread = {reinterpret_cast<TCommThread*>(&marker_), [](TCommThread*) {}};
        thread_ = std::thread([this] { Run(); });
    }
    ~StandInLoop()
    {
        stop_ = true;
        thread_.join();
        ModuleSets.CommThread.reset();
    }
    // The value stored from now on; returns once the loop has stored it.
    void Store(bool value)
    {
        stored_.store(value, std::memory_order_relaxed);
        const int seen = epoch_.fetch_add(1, std::memory_order_relaxed) + 1;
        while (storedEpoch_.load(std::memory_order_relaxed) < seen)
            std::this_thread::yield();
    }
    // The last value written through the slot, and to which variable.
    std::pair<TVariable*, bool> Written()
    {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    void Run()
    {
        while (!stop_) {
            const int epoch = epoch_.load(std::memory_order_relaxed);
            const bool value = stored_.load(std::memory_order_relaxed);
            for (TVariable* v : variables_) {
                std::lock_guard lock(v->Owner->ValuesLock);
                v->SetBool(value);
                v->ReadStatus = 1;
            }
            storedEpoch_.store(epoch, std::memory_order_relaxed);
            if (TVariable* v = ModuleSets.PendingWrite.load()) {
                TVariable written = *v;
                written.Value = v->ValueToWrite;
                {
                    std::lock_guard lock(mutex_);
                    written_ = {v, written.AsBool()};
                }
                v->WriteStatus = 1;
                ModuleSets.PendingWrite.store(nullptr);
            }
            std::this_thread::yield();
        }
    }

    std::vector<TVariable*> variables_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stored_{false};
    std::atomic<int> epoch_{0}, storedEpoch_{0};
    std::mutex mutex_;
    std::pair<TVariable*, bool> written_{nullptr, false};
    int marker_ = 0;
    std::thread thread_;
};

// A clock whose pauses take real time (the slot's writer waits for the stand-in thread), its
// reading the test's fake clock.
class PausingClock final : public ::Clock {
public:
    explicit PausingClock(FakeClock& fake) : fake_(fake) {}
    int64_t MonotonicMs() const override { return fake_.MonotonicMs(); }
    TLocalTime LocalNow() const override { return fake_.LocalNow(); }
    int64_t UnixSeconds() const override { return fake_.UnixSeconds(); }
    void SleepMs(int64_t ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fake_.Advance(ms);
    }

private:
    FakeClock& fake_;
};

// The commands of both views on a set without a breaker state: each writes the negation of the
// value stored last, read once under the module's lock while the loop keeps storing it.
TEST_F(ViewPage, CommandsOfBothViewsNegateTheValueTheLoopStores)
{
    TModuleSet* set = AddSetOf(ModuleSets, 10, "Commands", {31, 33, 30});
    ASSERT_FALSE(set->HasFunction(0, 0x1));
    Open();
    RegisterClass(TViewGridForm::StaticClassInfo());
    RegisterFormClass<TViewGridForm>();
    std::unique_ptr<TViewGridForm> grid(CreateForm<TViewGridForm>(nullptr));
    ASSERT_NE(grid, nullptr);
    grid->vgScene->SetStyle(style.get());
    grid->OnShow(grid.get());
    TvgCustomScene& gridScene = *grid->vgScene;
    hands::Named<TvgListBox>(gridScene, "GridBox")->SetItemIndex(0);
    ASSERT_EQ(grid->SelectedSet(), set);

    std::vector<TVariable*> variables;
    for (const char* name : {"Open", "Close", "Energize", "Output 1", "Output 2"}) {
        variables.push_back(set->FindVariable(name));
        ASSERT_NE(variables.back(), nullptr) << name;
    }
    auto* gridBreaker = hands::Named<TvgPathButton>(gridScene, "CommandBreakerButton");
    auto* gridEnergize = hands::Named<TvgCheckBox>(gridScene, "CommandContactorCheckBox");
    auto* gridOutput1 = hands::Named<TvgCheckBox>(gridScene, "CommandGeneric1CheckBox");
    auto* gridOutput2 = hands::Named<TvgCheckBox>(gridScene, "CommandGeneric2CheckBox");
    ASSERT_TRUE(gridBreaker && gridEnergize && gridOutput1 && gridOutput2);
    struct Command {
        const char* what;
        const char* variable;
        std::function<void()> click;
    };
    const Command commands[] = {
        {"live Open", "Open", [&] { Named<TvgButton>("BreakerCommandOpenButton")->Click(); }},
        {"live Close", "Close", [&] { Named<TvgButton>("BreakerCommandCloseButton")->Click(); }},
        {"live Energize", "Energize", [&] { Named<TvgCheckBox>("ContactorCommandCheckBox")->Click(); }},
        {"live Output 1", "Output 1", [&] { Named<TvgCheckBox>("GenericCommand1CheckBox")->Click(); }},
        {"live Output 2", "Output 2", [&] { Named<TvgCheckBox>("GenericCommand2CheckBox")->Click(); }},
        // The grid's one breaker button says what it does next (its tag, set from the state).
        {"grid Open", "Open",
         [&] {
             gridBreaker->Tag = 0;
             gridBreaker->Click();
         }},
        {"grid Close", "Close",
         [&] {
             gridBreaker->Tag = 1;
             gridBreaker->Click();
         }},
        {"grid Energize", "Energize", [&] { gridEnergize->Click(); }},
        {"grid Output 1", "Output 1", [&] { gridOutput1->Click(); }},
        {"grid Output 2", "Output 2", [&] { gridOutput2->Click(); }},
        // Space and Enter on a box command as a click does, not the box alone.
        {"live Energize by Space", "Energize",
         [&] { Press(Named<TvgCheckBox>("ContactorCommandCheckBox"), vk::Space); }},
        {"grid Output 1 by Enter", "Output 1", [&] { Press(gridOutput1, vk::Return); }},
    };
    PausingClock pausing(Clock());
    SetDefaultClock(&pausing);
    {
        StandInLoop loop(variables);
        for (const Command& c : commands)
            for (bool stored : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (stored ? ", stored true" : ", stored false"));
                loop.Store(stored);
                c.click();
                const auto [variable, value] = loop.Written();
                EXPECT_EQ(variable, set->FindVariable(c.variable));
                EXPECT_EQ(value, !stored);
            }
    }
    SetDefaultClock(&Clock());
    grid->OnHide(grid.get());
}

}  // namespace
