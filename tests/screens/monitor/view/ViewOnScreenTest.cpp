// The live view in the program's main window over the field simulator (scenario monitor.json): the
// menu's View, the sets in address order, leaf tabs clicked with their fast-poll masks and what the
// simulator was asked, the breaker, contactor and output commands, live values moving, the return
// from another page, a silent field and a vanishing port, and pictures of every leaf, of a bar's
// callout and of the gauges on a scenario held still, compared with their reference pictures (the
// command, silent-field and filter pictures too, their field held still as well).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "../../../model/LiveLoopSupport.h"
#include "../../../model/ProjectModels.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "GuiDriver.h"
#include "Hands.h"
#include "LiveValueText.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PageForms.h"
#include "PageTables.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "VariablesLoop.h"
#include "ViewForm.h"
#include "ViewHarmonics.h"
#include "ViewValues.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_combos.h"
#include "vg_indicators.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

namespace {

// The sets of monitor.json, in a project order that is not the address order.
void MonitorProject()
{
    AddSetOf(ModuleSets, 14, "Pulses", {34});
    AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    AddSetOf(ModuleSets, 12, "Contactor", {33});
    AddSetOf(ModuleSets, 11, "Meter", {35});
    AddSetOf(ModuleSets, 13, "Generic", {22, 30});
}

// A page standing in for the grid view: its OnHide gives every module mask 0, as the grid view's does.
class TStandInPage : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TStandInPage(TComponent* AOwner) : TPageForm(AOwner, kViewGridPageTable)
    {
        BindHandler("FormHide", &TStandInPage::FormHide);
    }
    void FormHide(TPersistent*) { ModuleSets.SetPollFocus(nullptr, 0); }
};

const TClassInfo& TStandInPage::StaticClassInfo()
{
    static const TClassInfo info("TStandInPage", &TPageForm::StaticClassInfo(), TComponent::Factory<TStandInPage>());
    return info;
}

const char* kStandInLayout = R"(object StandInPage: TStandInPage
  ClientWidth = 890
  ClientHeight = 640
  BorderStyle = bsNone
  OnHide = FormHide
  object vgScene: TvgScene
    Width = 892
    Height = 642
    object Root: TvgBackground
      Width = 892
      Height = 642
      object BackButton: TvgPathButton
        Position.Point = '(13,5)'
        Width = 83
        Height = 34
      end
      object HomeButton: TvgPathButton
        Position.Point = '(100,5)'
        Width = 83
        Height = 34
      end
      object HeaderTitleLabel: TvgLabel
        Width = 100
        Height = 20
      end
      object TopIconsLayout: TvgGridLayout
        Position.Point = '(788,12)'
        Width = 40
        Height = 20
        object AppUpdateButton: TvgPathButton
          Width = 20
          Height = 20
        end
      end
    end
  end
end
)";

struct Leaf {
    const char* top;
    const char* leaf;
    uint32_t mask;
};
const Leaf kLeaves[] = {
    {"StateTabItem", "StateBreakerTabItem", 0x1},          {"StateTabItem", "StatePositionTabItem", 0x1},
    {"StateTabItem", "StateContactorTabItem", 0x1},        {"StateTabItem", "StateGenericTabItem", 0x1},
    {"MeasureTabItem", "MeasureEnergyTabItem", 0x4},       {"MeasureTabItem", "MeasurePowerTabItem", 0x2},
    {"MeasureTabItem", "MeasureVifTabItem", 0x2},          {"MeasureTabItem", "MeasureThdTabItem", 0x8},
    {"MeasureTabItem", "MeasureHarmonicsTabItem", 0x10},   {"MeasureTabItem", "MeasurePulseEnergyTabItem", 0x1},
    {"ProtectionTabItem", "ProtectionStateTabItem", 0x22}, {"ProtectionTabItem", "ProtectionRegulationTabItem", 0x20},
    {"ProtectionTabItem", "ProtectionAlarmTabItem", 0x20}, {"ProtectionTabItem", "ProtectionTripsTabItem", 0x20},
};

class View : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        pageforms::Use(dir, {{"TStandInPage.vgform", kStandInLayout}});
        RegisterScreens();
        ClearScreenSlot(TScreenSlot::ViewGrid);
        RegisterScreenForm<TStandInPage>(TScreenSlot::ViewGrid);
    }
    int WatchdogSeconds() const override { return 600; }

    // Starts the program, builds the project and opens the page through the menu's View button.
    void Open(FieldBench& bench, const std::function<void()>& project = MonitorProject)
    {
        Start({"-nosplash"});
        WaitForMenu();
        Preferences.ComPort = bench.SlavePath();
        project();
        MenuForm->UpdateMenuState();
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "ViewButton"));
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
        ASSERT_TRUE(ModuleSets.LoopRunning());
        setList = hands::Named<TvgListBox>(Scene(), "ListBox");
        ASSERT_NE(setList, nullptr);
    }
    TvgCustomScene& Scene() { return *ViewForm->vgScene; }
    // The page's control of that name, found on its scene.
    template <class T>
    T* Named(const std::string& name)
    {
        return hands::Named<T>(Scene(), name);
    }
    // The set list, found once the page is open (the rows are read while waiting).
    static inline TvgListBox* setList = nullptr;
    static TvgListBox& SetList() { return *setList; }
    std::string Text(const std::string& name)
    {
        TvgObject* o = gui::FindObject(Scene(), name);
        return o ? gui::TextOf(*o) : "<" + name + " missing>";
    }
    // The page compared with its reference picture (tests/fixtures/pictures/view-NAME.png). A cell
    // the field has not filled yet may still change: the page gets a few more drawing passes to
    // match, and the last difference is reported.
    void Matches(const std::string& name)
    {
        std::string diff;
        for (int pass = 0; pass < 6; ++pass) {
            gui::WaitFor([] { return !AniThread || AniThread->Animations().empty(); });
            gui::Settle();
            diff = gui::MatchReference(gui::Composed(*Scene().Window()->TopLevel()), "view-" + name);
            if (diff.empty())
                return;
            const uint64_t drawn = Scene().PassCount();
            gui::WaitFor([&] { return Scene().PassCount() != drawn; }, 1500);
        }
        ADD_FAILURE() << name << ": " << diff;
    }
    void SelectSet(const std::string& name)
    {
        for (int i = 0; i < SetList().Count(); ++i)
            if (gui::TextOf(*SetList().ItemByIndex(i)) == name) {
                SetList().SetItemIndex(i);
                return;
            }
        std::string rows;
        for (int i = 0; i < SetList().Count(); ++i)
            rows += " '" + gui::TextOf(*SetList().ItemByIndex(i)) + "'";
        ADD_FAILURE() << "no row " << name << "; rows:" << rows;
    }
    // Clicks the leaf's tabs as a user does.
    void ClickLeaf(const Leaf& leaf)
    {
        ASSERT_TRUE(gui::ClickObject(Scene(), leaf.top)) << leaf.top;
        ASSERT_TRUE(gui::ClickObject(Scene(), leaf.leaf)) << leaf.leaf;
        ASSERT_TRUE(
            gui::WaitFor([&] { return ViewForm->ActiveLeafTab() && ViewForm->ActiveLeafTab()->Name() == leaf.leaf; }));
    }
    static uint32_t MaskOf(const std::string& setName)
    {
        uint32_t mask = 0;
        for (const auto& s : ModuleSets.Sets)
            if (s->Name == setName)
                for (const auto& m : s->Modules)
                    mask |= m->FastPollMask.load();
        return mask;
    }
    static bool OthersAtZero(const std::string& setName)
    {
        for (const auto& s : ModuleSets.Sets)
            if (s->Name != setName)
                for (const auto& m : s->Modules)
                    if (m->FastPollMask.load() != 0)
                        return false;
        return true;
    }
    // Waits until the simulator was asked for the block at that slave.
    static bool AskedFor(FieldBench& bench, uint8_t slave, uint16_t block, int64_t boundMs = 10000)
    {
        return gui::WaitFor(
            [&] {
                for (const auto& [function, start, count] : liveloop::BlockReads(bench.Simulator().Log(), slave))
                    if (start == block)
                        return true;
                return false;
            },
            boundMs);
    }
    static TModuleSet* SetNamed(const std::string& name)
    {
        for (const auto& s : ModuleSets.Sets)
            if (s->Name == name)
                return s.get();
        return nullptr;
    }
    static std::string RowStyle(int row, const char* part)
    {
        auto* item = SetList().ItemByIndex(row);
        auto* c = item ? dynamic_cast<TvgControl*>(item->FindBinding(part)) : nullptr;
        if (!c)
            return "<none>";
        return c->Visible() ? c->Resource() : "<hidden>";
    }
    // Every set is heard from each poll period: before a picture of a held field, every row shows
    // that its set answered (the sets not selected are asked at their own pace), and the first row,
    // the breaker's, its contacts (read at a pace of their own).
    static bool EveryRowHeard()
    {
        return gui::WaitFor(
            [] {
                for (int i = 0; i < SetList().Count(); ++i)
                    if (RowStyle(i, "commstatus") != "IconCommunicationOk")
                        return false;
                return RowStyle(0, "breakerstate").starts_with("IconBreaker");
            },
            15000);
    }
};

// The suite runs as three CTest entries (one per fixture name) so they can run side by side: the
// set list and tabs, the live values and commands, the pictures.
class ViewLive : public View {};
class ViewPictures : public View {};

// Every leaf of every set is chosen without a display (ViewPage.EveryLeafOfEverySetSetsItsMask);
// here a user clicks one leaf of each poll group through the tabs on screen.
TEST_F(View, MenuOpensTheSetsInAddressOrderAndClickedLeavesSetTheirMasks)
{
    FieldBench bench("monitor.json");
    Open(bench);
    std::vector<std::string> rows;
    for (int i = 0; i < SetList().Count(); ++i)
        rows.push_back(gui::TextOf(*SetList().ItemByIndex(i)));
    EXPECT_EQ(rows, (std::vector<std::string>{"Breaker", "Meter", "Contactor", "Generic", "Pulses"}));
    EXPECT_FALSE(OfflineEditing);
    EXPECT_TRUE(gui::WaitFor([] { return RowStyle(0, "breakerstate") == "IconBreakerClosed"; }, 10000));

    struct Click {
        const char* set;
        const Leaf& leaf;
    };
    const Click clicks[] = {
        {"Breaker", kLeaves[0]},   // 0x1, the first top tab
        {"Breaker", kLeaves[10]},  // 0x22, another top tab
        {"Breaker", kLeaves[13]},  // 0x20, a sub-tab of the same top tab
        {"Meter", kLeaves[4]},     // 0x4
        {"Meter", kLeaves[7]},     // 0x8
        {"Meter", kLeaves[8]},     // 0x10
        {"Meter", kLeaves[5]},     // 0x2
        {"Pulses", kLeaves[9]},    // 0x1 on a measure leaf
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::string(c.set) + " " + c.leaf.leaf);
        if (ViewForm->SelectedSet()->Name != c.set)
            SelectSet(c.set);
        ClickLeaf(c.leaf);
        EXPECT_TRUE(gui::WaitFor([&] { return MaskOf(c.set) == c.leaf.mask; })) << MaskOf(c.set);
        EXPECT_TRUE(OthersAtZero(c.set));
    }
}

TEST_F(View, OnlyTheSelectedSetIsPolledFastInTheLeafsGroups)
{
    FieldBench bench("monitor.json");
    Open(bench);
    struct Case {
        const char* set;
        Leaf leaf;
        uint8_t slave;
        uint16_t block;  // a block only that leaf's groups read
    };
    const Case cases[] = {
        {"Breaker", kLeaves[10], 10, 0x4003},  // Inom, protection data
        {"Meter", kLeaves[8], 11, 0x507B},     // harmonics
        {"Pulses", kLeaves[9], 14, 0x7400},    // pulse energy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        SelectSet(c.set);
        ClickLeaf(c.leaf);
        bench.Simulator().ClearLog();
        ASSERT_TRUE(gui::WaitFor(
            [&] {
                for (const auto& [function, start, count] : liveloop::BlockReads(bench.Simulator().Log(), c.slave))
                    if (start == c.block)
                        return true;
                return false;
            },
            10000));
        gui::RunFor(2200);  // longer than the periods of the other sets' reads
        const auto log = bench.Simulator().Log();
        // Every other set is asked only for its breaker contacts, which have a period of their own,
        // and, each period, for one block of each module that nothing else reads (the scale factors
        // when it has them): what shows the module answering.
        const std::set<std::tuple<int, int, int>> heard = {{10, 1, 0x4800}, {10, 3, 0x5008}, {11, 3, 0x5007},
                                                           {12, 2, 0x4100}, {13, 2, 0x1000}, {13, 1, 0x1100},
                                                           {14, 3, 0x7400}};
        for (uint8_t other : {10, 11, 12, 13, 14}) {
            if (other == c.slave)
                continue;
            std::map<std::pair<int, int>, int> count;
            for (const auto& [function, start, n] : liveloop::BlockReads(log, other)) {
                EXPECT_TRUE((function == 2 && start >= 0x4000 && start <= 0x4002) ||
                            heard.count({other, function, start}))
                    << "slave " << int(other) << " function " << function << " block 0x" << std::hex << start;
                ++count[{function, start}];
            }
            for (const auto& [block, times] : count)
                EXPECT_LE(times, 4) << "slave " << int(other) << " block 0x" << std::hex << block.second
                                    << ": once a period";
        }
    }
}

// The field is held still (a fake clock) so that the pictures can be compared with references.
TEST_F(ViewLive, CommandsFlipTheBreakerContactorAndOutputs)
{
    FakeClock still;
    FieldBench bench("monitor.json", still);
    Open(bench);
    SelectSet("Breaker");
    ClickLeaf(kLeaves[0]);
    ASSERT_TRUE(
        gui::WaitFor([&] { return Text("BreakerStateValueLabel") == "Circuit state: CLOSED (I - ON)"; }, 10000));
    EXPECT_TRUE(gui::IsShown(*gui::FindObject(Scene(), "BreakerCommandOpenButton")));
    EXPECT_FALSE(gui::IsShown(*gui::FindObject(Scene(), "BreakerCommandCloseButton")));
    ASSERT_TRUE(gui::ClickObject(Scene(), "BreakerCommandOpenButton"));
    EXPECT_TRUE(gui::WaitFor([&] { return Text("BreakerStateValueLabel") == "Circuit state: OPEN (O - OFF)"; }, 10000));
    EXPECT_TRUE(gui::WaitFor([] { return RowStyle(0, "breakerstate") == "IconBreakerOpened"; }, 5000));
    ASSERT_TRUE(gui::WaitFor([&] { return gui::IsShown(*gui::FindObject(Scene(), "BreakerCommandCloseButton")); }));
    ASSERT_TRUE(EveryRowHeard());
    Matches("breaker-opened");
    ASSERT_TRUE(gui::ClickObject(Scene(), "BreakerCommandCloseButton"));
    EXPECT_TRUE(
        gui::WaitFor([&] { return Text("BreakerStateValueLabel") == "Circuit state: CLOSED (I - ON)"; }, 10000));
    EXPECT_TRUE(gui::WaitFor([] { return RowStyle(0, "breakerstate") == "IconBreakerClosed"; }, 5000));

    SelectSet("Contactor");
    auto* energize = gui::Find<TvgCheckBox>(Scene(), "ContactorCommandCheckBox");
    ASSERT_TRUE(gui::WaitFor([&] { return energize->Enabled(); }, 10000));
    EXPECT_FALSE(energize->IsChecked());
    EXPECT_EQ(Text("ContactorState3ValueLabel"), "ON");
    EXPECT_FALSE(gui::IsShown(*gui::FindObject(Scene(), "ContactorState4ValueLabel"))) << "three contacts";
    ASSERT_TRUE(gui::ClickObject(Scene(), "ContactorCommandCheckBox"));
    EXPECT_TRUE(gui::WaitFor([&] { return energize->IsChecked(); }, 10000));
    EXPECT_TRUE(ModuleSets.Sets[2]->FindVariable("Energize")->AsBool());

    SelectSet("Generic");
    auto* output1 = gui::Find<TvgCheckBox>(Scene(), "GenericCommand1CheckBox");
    auto* output2 = gui::Find<TvgCheckBox>(Scene(), "GenericCommand2CheckBox");
    ASSERT_TRUE(gui::WaitFor([&] { return output1->Enabled() && output2->IsChecked(); }, 10000));
    ASSERT_TRUE(gui::ClickObject(Scene(), "GenericCommand2CheckBox"));
    EXPECT_TRUE(gui::WaitFor([&] { return !output2->IsChecked(); }, 10000));
    ASSERT_TRUE(gui::ClickObject(Scene(), "GenericCommand1CheckBox"));
    EXPECT_TRUE(gui::WaitFor([&] { return output1->IsChecked(); }, 10000));
    Matches("generic-outputs-toggled");
}

// The simulator runs on a fake clock: its ramps move only when the test moves them, and the page's
// 5 s shrink rule is met by ageing the chart's last rescale instead of waiting it out.
TEST_F(ViewLive, RampedValuesMoveAndTheHarmonicsScaleGrowsAndShrinks)
{
    FakeClock field;
    FieldBench bench("monitor.json", field);
    Open(bench);
    SelectSet("Meter");
    ClickLeaf(kLeaves[5]);
    ASSERT_TRUE(gui::WaitFor([&] { return Text("PInstLabel") != "-"; }, 10000));
    const std::string first = Text("PInstLabel");
    field.Advance(2000);  // P ramps from 700 to 900 and back over 7 s
    EXPECT_TRUE(gui::WaitFor([&] { return Text("PInstLabel") != first; }, 10000)) << first;

    ClickLeaf(kLeaves[8]);
    // The current chart's rank 3 of phase 1 ramps from 2 to 130 % and back over 12 s; the other
    // ranks stay at 31 % at most.
    field.Advance(6000 - 2000);
    EXPECT_TRUE(gui::WaitFor([&] { return Text("IChartYLabel") == "200 %"; }, 10000)) << Text("IChartYLabel");
    field.Advance(6000);
    const TModuleSet* meter = ViewForm->SelectedSet();
    ASSERT_TRUE(meter && meter->Name == "Meter");
    ASSERT_TRUE(gui::WaitFor(
        [&] {
            const auto value = LiveFloat(*meter, HarmonicsVariableName("I1", 3));
            return value && *value < 5;
        },
        10000))
        << "the ramp's low end never read";
    gui::RunFor(1100);  // a refresh with the low value: within 5 s the scale stays
    EXPECT_EQ(Text("IChartYLabel"), "200 %");
    // Once 5 s have passed since the scale grew, a refresh shrinks it.
    EXPECT_TRUE(gui::WaitFor([&] { return Text("IChartYLabel") == "50 %"; }, 15000)) << Text("IChartYLabel");
    EXPECT_TRUE(gui::IsShown(*gui::FindObject(Scene(), "UChartNaLabel")))
        << "the module has no chained-voltage harmonics";
    EXPECT_EQ(Text("UChartYLabel"), "1 %");
    EXPECT_FALSE(gui::IsShown(*gui::FindObject(Scene(), "VChartNaLabel")));

    // The meter lacks the optional rank-15 blocks of I2, I3 and IN: read without error but not
    // available, their bars stay empty and without a hint, while I1's rank 15 and the chart show.
    for (const char* phase : {"I2", "I3", "IN"}) {
        const TVariable* v = meter->FindVariable(HarmonicsVariableName(phase, 15));
        ASSERT_NE(v, nullptr) << phase;
        const TVariableSnapshot s = v->Snapshot();
        EXPECT_EQ(s.ReadStatus, 1) << phase;
        EXPECT_FALSE(s.Valid) << phase;
    }
    const auto& bars = ViewForm->HarmonicsBars[2];
    ASSERT_EQ(bars.size(), 48u);
    ASSERT_TRUE(gui::WaitFor([&] { return !bars[24]->Hint().empty(); }, 5000)) << "I1 rank 15";
    for (int b : {25, 26, 27}) {
        EXPECT_EQ(bars[b]->Hint(), "") << b;
        EXPECT_EQ(bars[b]->Value(), 0.f) << b;
    }
    EXPECT_FALSE(gui::IsShown(*gui::FindObject(Scene(), "IChartNaLabel")));
    EXPECT_EQ(meter->CommStatus(), 1);
}

TEST_F(ViewLive, ReturningFromAnotherPageSetsTheLeafsMaskAgain)
{
    FieldBench bench("monitor.json");
    Open(bench);
    SelectSet("Meter");
    ClickLeaf(kLeaves[8]);
    ASSERT_TRUE(gui::WaitFor([] { return MaskOf("Meter") == 0x10; }));
    ASSERT_TRUE(gui::ClickObject(Scene(), "GridViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ScreenForm(TScreenSlot::ViewGrid); }));
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Meter") == 0; }));
    EXPECT_TRUE(ModuleSets.LoopRunning());
    ASSERT_TRUE(gui::ClickObject(*SceneOf(ScreenForm(TScreenSlot::ViewGrid)), "BackButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Meter") == 0x10; })) << MaskOf("Meter");
    EXPECT_TRUE(OthersAtZero("Meter"));
    EXPECT_TRUE(ViewForm->UpdateTimer->Enabled());
    // The field is asked for the harmonics again.
    bench.Simulator().ClearLog();
    EXPECT_TRUE(AskedFor(bench, 11, 0x507B));
}

TEST_F(ViewLive, ASilentFieldShowsKoAndDashesAndHomeStopsTheLoop)
{
    FakeClock still;
    FieldBench bench("monitor.json", still);
    Open(bench);
    SelectSet("Meter");
    ClickLeaf(kLeaves[5]);
    ASSERT_TRUE(gui::WaitFor([&] { return Text("PInstLabel") != "-"; }, 10000));
    ASSERT_TRUE(gui::WaitFor([] { return RowStyle(1, "commstatus") == "IconCommunicationOk"; }, 5000));
    bench.Silence();
    EXPECT_TRUE(gui::WaitFor([] { return RowStyle(1, "commstatus") == "IconCommunicationKo"; }, 15000));
    EXPECT_TRUE(gui::WaitFor([&] { return Text("PInstLabel") == "-"; }, 15000)) << Text("PInstLabel");
    // The model keeps the value valid after the failed read; its read status makes it "-".
    const auto p = SetNamed("Meter")->FindVariable("P")->Snapshot();
    EXPECT_TRUE(p.Valid);
    EXPECT_EQ(p.ReadStatus, 2);
    // The loop goes on asking the silent module.
    bench.Simulator().ClearLog();
    EXPECT_TRUE(gui::WaitFor(
        [&] {
            for (const auto& r : bench.Simulator().Log())
                if (r.slave == 11)
                    return true;
            return false;
        },
        10000))
        << "no probe of the silent module";
    // No row shows Ok before the picture: every set is heard from each period and fails too. The
    // breaker's contacts, read at their own pace, go unknown as well: the row's breaker icon goes.
    EXPECT_TRUE(gui::WaitFor(
        [] {
            for (int i = 0; i < SetList().Count(); ++i)
                if (RowStyle(i, "commstatus") != "IconCommunicationKo")
                    return false;
            return RowStyle(0, "breakerstate") == "<hidden>";
        },
        15000))
        << RowStyle(0, "breakerstate");
    Matches("silent-field");
    ASSERT_TRUE(gui::ClickObject(Scene(), "HomeButton"));
    EXPECT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm && !ModuleSets.LoopRunning(); }, 15000));
}

// Every set is heard from each poll period, whatever the page polls: a set that is not selected
// and has no breaker contacts (read by their own period) shows its status, and the error icon once
// it goes silent.
TEST_F(ViewLive, ASetThatGoesSilentWhileNotSelectedShowsKo)
{
    FieldBench bench("monitor.json");
    Open(bench);
    SelectSet("Meter");
    ClickLeaf(kLeaves[5]);
    // Rows in address order: Breaker 10, Meter 11, Contactor 12, Generic 13, Pulses 14.
    ASSERT_TRUE(gui::WaitFor(
        [] {
            for (int i = 0; i < SetList().Count(); ++i)
                if (RowStyle(i, "commstatus") != "IconCommunicationOk")
                    return false;
            return true;
        },
        10000))
        << "Generic: " << RowStyle(3, "commstatus") << ", Pulses: " << RowStyle(4, "commstatus");
    fieldsim::FaultRule silent;
    silent.kind = fieldsim::FaultKind::Silence;
    silent.slave = 13;
    silent.times = 0;
    bench.AddFault(silent);
    EXPECT_TRUE(gui::WaitFor([] { return RowStyle(3, "commstatus") == "IconCommunicationKo"; }, 15000));
    EXPECT_EQ(RowStyle(1, "commstatus"), "IconCommunicationOk") << "the selected set still answers";
    EXPECT_EQ(RowStyle(4, "commstatus"), "IconCommunicationOk");
    EXPECT_EQ(MaskOf("Generic"), 0u) << "heard without being polled fast";
    bench.Simulator().ClearFaults();
    EXPECT_TRUE(gui::WaitFor([] { return RowStyle(3, "commstatus") == "IconCommunicationOk"; }, 15000));
}

// The simulator killed and started again on the same link: once it answers again every row is green
// and the values are read again, without leaving the page.
TEST_F(ViewLive, ThePortComingBackMakesEveryRowAndValueCurrent)
{
    FieldBench bench("monitor.json");
    Open(bench);
    SelectSet("Meter");
    ClickLeaf(kLeaves[5]);
    auto allRows = [](const char* style) {
        return [style] {
            for (int i = 0; i < SetList().Count(); ++i)
                if (RowStyle(i, "commstatus") != style)
                    return false;
            return true;
        };
    };
    ASSERT_TRUE(gui::WaitFor(allRows("IconCommunicationOk"), 10000));
    ASSERT_TRUE(gui::WaitFor([&] { return Text("PInstLabel") != "-"; }, 10000));
    bench.Restart();
    ASSERT_TRUE(gui::WaitFor([] { return ModuleSets.PortLosses.load() > 0; }, 15000));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.PortLost.load(); }, 15000)) << "the port was not opened again";
    EXPECT_TRUE(gui::WaitFor(allRows("IconCommunicationOk"), 15000))
        << RowStyle(0, "commstatus") << " " << RowStyle(2, "commstatus") << " " << RowStyle(3, "commstatus") << " "
        << RowStyle(4, "commstatus");
    EXPECT_TRUE(gui::WaitFor([&] { return Text("PInstLabel") != "-"; }, 15000));
    // Every module's own status comes from a read after the return.
    EXPECT_TRUE(gui::WaitFor(
        [] {
            for (const auto& set : ModuleSets.Sets)
                for (const auto& m : set->Modules)
                    if (!m->Variables.empty() && m->CommStatus.load() != 1)
                        return false;
            return true;
        },
        15000));
    gui::Settle();
    ASSERT_TRUE(gui::SaveWindowPng(Scene(), gui::ArtefactDir() / "view-port-back.png"));
    ASSERT_TRUE(gui::ClickObject(Scene(), "HomeButton"));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.LoopRunning(); }, 15000));
}

TEST_F(ViewLive, APortVanishingDuringACommandKeepsThePage)
{
    FieldBench bench("monitor.json");
    Open(bench);
    SelectSet("Breaker");
    ClickLeaf(kLeaves[0]);
    ASSERT_TRUE(
        gui::WaitFor([&] { return gui::IsShown(*gui::FindObject(Scene(), "BreakerCommandOpenButton")); }, 10000));
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.function = 5;
    bench.AddFault(vanish);
    // The write's bound counts on the program's clock: a fake one for the click, started where the
    // real one stands, moved only by the waits of the writer and the loop (the loop's thread keeps
    // the clock it started with for its own pacing).
    FakeClock clock{DefaultClock().MonotonicMs()};
    SetDefaultClock(&clock);
    const bool clicked = gui::ClickObject(Scene(), "BreakerCommandOpenButton");
    // The click returns once its busy wait has: the write has ended one way or the other.
    const bool ended = !ModuleSets.PendingWrite.load();
    const int64_t waited = clock.Elapsed();
    SetDefaultClock(nullptr);
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(ended);
    // The write fails within its bound, reported by the loop meeting the lost port and not by the
    // bound; the page stays and keeps refreshing.
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.PendingWrite.load(); }, 30000));
    const auto open = SetNamed("Breaker")->FindVariable("Open")->Snapshot();
    EXPECT_EQ(open.WriteStatus, 2) << "the write failed, result " << open.WriteResult;
    EXPECT_NE(open.WriteResult, kMbLoopTimeout) << "the bound ended the write, not the lost port";
    EXPECT_LT(waited, kSlotWriteTimeoutMs) << "the failure came after the write's bound";
    EXPECT_EQ(MainForm->CurrentPage, ViewForm);
    ASSERT_TRUE(gui::ClickObject(Scene(), "HomeButton"));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.LoopRunning(); }, 15000));
}

TEST_F(ViewPictures, PicturesOfAScenarioHeldStill)
{
    FakeClock still;
    FieldBench bench("monitor.json", still);
    auto state = [](const char* name) {
        const TVariable* v = ModuleSets.Sets[0]->FindVariable(name);
        if (!v)
            return std::string(name) + " missing";
        const auto s = v->Snapshot();
        return std::string(name) + " valid " + std::to_string(s.Valid) + " status " + std::to_string(s.ReadStatus) +
               " result " + std::to_string(s.ReadResult) + " value " + std::to_string(s.Value.UInt);
    };
    Open(bench, [] {
        MonitorProject();
        // The test model table has no draw-out or spring module.
        if (!ModuleModels.FindByType(24))
            ModuleModels.Load(
                "Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n"
                "24;2401;Draw-out position module;2401;30;11:1.0.0\n"
                "25;2501;Spring charge module;2501;40;11:1.0.0\n");
        AddSetOf(ModuleSets, 15, "Position", {24, 25});
    });
    SelectSet("Breaker");
    ClickLeaf(kLeaves[10]);
    ASSERT_TRUE(gui::WaitFor([&] { return Text("TemperatureLabel") != "-" && Text("StateLabel") != "-"; }, 10000));
    // Before a picture, a cell of the leaf that the field fills (no assertion: the picture shows it).
    auto filled = [&](const char* label) { gui::WaitFor([&] { return Text(label) != "-"; }, 5000); };
    auto partShown = [&](const char* control, const char* part, bool byBinding) {
        gui::WaitFor(
            [&] {
                auto* c = gui::Find<TvgControl>(Scene(), control);
                auto* o = c ? dynamic_cast<TvgVisualObject*>(byBinding ? c->FindBinding(part) : c->FindResource(part))
                            : nullptr;
                return o && o->Visible();
            },
            5000);
    };
    partShown("I3GaugePanel", "text", false);
    ASSERT_TRUE(EveryRowHeard());
    Matches("held-protection-state-gauges");
    ClickLeaf(kLeaves[11]);
    filled("OverloadThresholdLabel");
    Matches(std::string("held-") + kLeaves[11].leaf);
    ClickLeaf(kLeaves[12]);
    partShown("OverloadAlarmLabel", "ledoff", true);
    Matches(std::string("held-") + kLeaves[12].leaf);
    ClickLeaf(kLeaves[13]);
    filled("OverloadTripsLabel");
    Matches(std::string("held-") + kLeaves[13].leaf);
    SelectSet("Meter");
    const std::pair<int, const char*> measures[] = {
        {4, "EapLabel"}, {5, "PInstLabel"}, {6, "I1InstLabel"}, {7, "ThdI1InstLabel"}, {8, nullptr}};
    for (const auto& [i, label] : measures) {
        ClickLeaf(kLeaves[i]);
        if (label)
            filled(label);
        else
            gui::WaitFor([&] { return !gui::IsShown(*gui::FindObject(Scene(), "IChartNaLabel")); }, 5000);
        Matches(std::string("held-") + kLeaves[i].leaf);
    }
    // Rest on the last bar of the current chart: the callout stands above it, its pointer at the right.
    auto& bars = ViewForm->HarmonicsBars[2];
    ASSERT_FALSE(bars.empty());
    // The mouse rests on a bar, moved there through the window as a user moves it; the callout
    // comes once its timer has fired (the 500 ms rest itself is tested on the fake timer queue,
    // ViewPage).
    auto moveOnto = [&](TvgVisualObject& o) {
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(Scene(), o, x, y));
        TEventLoop::Instance().Windows()->InjectMouseMove(*Scene().Window(), x, y);
        gui::Settle();
    };
    auto* harmonicsTab = gui::Find<TvgVisualObject>(Scene(), "MeasureHarmonicsTabItem");
    ASSERT_NE(harmonicsTab, nullptr);
    auto* chartCallout = Named<TvgCalloutPanel>("ChartCalloutPanel");
    ASSERT_NE(chartCallout, nullptr);
    auto calloutShown = [chartCallout] { return chartCallout->Visible(); };
    moveOnto(*bars[1]);
    ASSERT_TRUE(gui::WaitFor(calloutShown));
    EXPECT_EQ(chartCallout->CalloutOffset(), 10);
    Matches("held-callout-left");
    // Back onto the tab it came from: the callout goes, and the later pictures have the mouse
    // where they had it.
    moveOnto(*harmonicsTab);
    EXPECT_TRUE(gui::WaitFor([&] { return !calloutShown(); }));
    // The modules measure ranks up to 15: the last rank's bar gets a hint of its own here, to show
    // where the callout goes near the chart's right edge.
    TvgProgressBar* last = bars.back();
    ViewForm->UpdateTimer->SetEnabled(false);
    last->SetHint("H25/IN: 1.0 %");
    moveOnto(*last);
    ASSERT_TRUE(gui::WaitFor(calloutShown));
    EXPECT_EQ(chartCallout->CalloutOffset(), -10);
    Matches("held-callout-right");
    moveOnto(*harmonicsTab);
    EXPECT_TRUE(gui::WaitFor([&] { return !calloutShown(); }));
    ViewForm->UpdateTimer->SetEnabled(true);
    SelectSet("Pulses");
    ASSERT_TRUE(gui::WaitFor([&] { return Text("En1Label") != "-" && Text("En3Label") != "-"; }, 10000))
        << state("Unit 3") << "; " << state("Weight 3") << "; " << state("Counter 3");
    EXPECT_EQ(Text("En1Label"), "250.00 kWh");
    EXPECT_EQ(Text("En2Label"), "3.00 T");
    // A counter from 2^31 on counts unsigned (2^31 itself is the field's not-available marker).
    EXPECT_EQ(Text("En3Label"), "2147483649.00 Wh");
    Matches("held-pulse-energy");
    SelectSet("Contactor");
    // The contacts' count and the command come with the set's later reads: the whole state first.
    filled("ContactorState3ValueLabel");
    gui::WaitFor([&] { return gui::Find<TvgCheckBox>(Scene(), "ContactorCommandCheckBox")->Enabled(); }, 5000);
    Matches("held-contactor");
    SelectSet("Generic");
    filled("GenericState3ValueLabel");
    gui::WaitFor([&] { return gui::Find<TvgCheckBox>(Scene(), "GenericCommand1CheckBox")->Enabled(); }, 5000);
    Matches("held-generic");
    // Draw-out and spring: the Position leaf alone, both tables, the later true input winning.
    SelectSet("Position");
    EXPECT_TRUE(EveryRowHeard());
    ASSERT_NE(ViewForm->ActiveLeafTab(), nullptr);
    EXPECT_EQ(ViewForm->ActiveLeafTab()->Name(), "StatePositionTabItem");
    EXPECT_FALSE(gui::Find<TvgTabItem>(Scene(), "StateBreakerTabItem")->Visible());
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Position") == 0x1; })) << MaskOf("Position");
    EXPECT_TRUE(OthersAtZero("Position"));
    EXPECT_TRUE(gui::WaitFor([&] { return Text("PositionBreakerValueLabel") == "TEST"; }, 10000))
        << Text("PositionBreakerValueLabel");
    EXPECT_TRUE(gui::WaitFor([&] { return Text("PositionSpringStateValueLabel") == "READY TO CLOSE"; }, 10000))
        << Text("PositionSpringStateValueLabel");
    Matches("held-position");
}

}  // namespace

namespace {

TEST_F(View, TheLeafStaysWhenTheNextSetShowsItAndMovesOtherwise)
{
    FieldBench bench("monitor.json");
    Open(bench, [] {
        MonitorProject();
        AddSetOf(ModuleSets, 15, "Meter 2", {36});  // not in the field: the tabs follow the set's functions alone
    });
    SelectSet("Meter");
    ClickLeaf(kLeaves[5]);  // Power
    struct Case {
        const char* set;
        const char* leaf;
        uint32_t mask;
    };
    const Case cases[] = {
        {"Meter 2", "MeasurePowerTabItem", 0x2},      // has power: Power stays
        {"Breaker", "MeasureVifTabItem", 0x2},        // no power, other measures: the first visible measure leaf
        {"Contactor", "StateContactorTabItem", 0x1},  // no measure: the first visible top tab's first leaf
        {"Generic", "StateGenericTabItem", 0x1},      // the contactor leaf is hidden now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        SelectSet(c.set);
        ASSERT_NE(ViewForm->ActiveLeafTab(), nullptr);
        EXPECT_EQ(ViewForm->ActiveLeafTab()->Name(), c.leaf);
        EXPECT_TRUE(gui::WaitFor([&] { return MaskOf(c.set) == c.mask; })) << MaskOf(c.set);
        EXPECT_TRUE(OthersAtZero(c.set));
    }
}

TEST_F(View, FiltersListTheSetsOfTheirFunctions)
{
    FakeClock still;
    FieldBench bench("monitor.json", still);
    Open(bench);
    auto rows = [] {
        std::vector<std::string> out;
        for (int i = 0; i < SetList().Count(); ++i)
            out.push_back(gui::TextOf(*SetList().ItemByIndex(i)));
        return out;
    };
    // "State" chosen as a person does: a click opens the list, Down walks to the row and Enter
    // takes it. The open list highlights the row walked to; the box's face, which paints the
    // chosen row, shows none, even once a repaint of the whole page covers it.
    auto* filter = Named<TvgStringComboBox>("FilterComboBox");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(gui::ClickObject(Scene(), "FilterComboBox"));
    TvgPopup* drop = filter->DropDownPopup();
    ASSERT_TRUE(gui::WaitFor([&] { return drop && drop->IsOpen(); }));
    TWindow* w = drop->PopupForm() && drop->PopupForm()->Window() ? drop->PopupForm()->Window() : Scene().Window();
    gui::PressKey(*w, vk::Down);
    ASSERT_TRUE(gui::WaitFor([&] { return filter->ListBox()->ItemIndex() == 1; }));
    gui::WaitFor(gui::AnimationsAtRest);
    gui::Settle();
    const gui::TPicture open = gui::Composed(*w);
    gui::ExpectMatchesReference(open, "view-filter-open");
    {
        TvgVisualObject* row0 = filter->ListBox()->ItemByIndex(0);
        TvgVisualObject* row1 = filter->ListBox()->ItemByIndex(1);
        TvgCustomScene* listScene = dynamic_cast<TvgCustomScene*>(filter->ListBox()->Scene());
        ASSERT_TRUE(row0 && row1 && listScene);
        int x0, y0, x1, y1;
        ASSERT_TRUE(gui::CentreOf(*listScene, *row0, x0, y0));
        ASSERT_TRUE(gui::CentreOf(*listScene, *row1, x1, y1));
        const int x = x0 - int(row0->Width() / 2) + 3;  // left of the row's text
        EXPECT_EQ(open.At(x, y0), 0xFFFFFFFFu) << "row 0 not highlighted";
        EXPECT_NE(open.At(x, y1), 0xFFFFFFFFu) << "row 1 highlighted";
    }
    gui::PressKey(*w, vk::Return);
    ASSERT_TRUE(gui::WaitFor([&] { return !drop->IsOpen() && filter->ItemIndex() == 1; }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Breaker", "Contactor", "Generic"}));
    ASSERT_TRUE(gui::MoveTo(Scene(), "TabControl"));  // the face without the pointer's tint
    gui::WaitFor(gui::AnimationsAtRest);
    TvgVisualObject* root = filter;
    while (auto* up = dynamic_cast<TvgVisualObject*>(root->Parent()))
        root = up;
    ASSERT_TRUE(EveryRowHeard());
    root->Repaint();
    Matches("filter-chosen");
    {
        const gui::TPicture page = gui::Composed(*Scene().Window());
        int x, y;
        ASSERT_TRUE(gui::CentreOf(Scene(), *filter, x, y));
        x -= int(filter->Width() / 2) - 12;
        EXPECT_EQ(page.At(x, y), 0xFFFFFFFFu) << "the face left of the text at " << x << "," << y;
    }
    ASSERT_TRUE(hands::Pick(Scene(), "FilterComboBox", 2));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Breaker", "Contactor", "Generic"}));
    ASSERT_TRUE(hands::Pick(Scene(), "FilterComboBox", 3));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Breaker", "Meter", "Pulses"}));
    EXPECT_EQ(SetList().ItemIndex(), 0);
    EXPECT_TRUE(Named<TvgTabControl>("TabControl")->Visible());
    ASSERT_TRUE(hands::Pick(Scene(), "FilterComboBox", 0));
    EXPECT_EQ(rows().size(), 5u);
    EXPECT_EQ(SetList().ItemIndex(), 0);
    // Opened again with the same filter item: the list is rebuilt and its first row selected.
    SelectSet("Generic");
    ASSERT_TRUE(gui::ClickObject(Scene(), "HomeButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm && !ModuleSets.LoopRunning(); }, 15000));
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "ViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
    EXPECT_EQ(filter->ItemIndex(), 0);
    EXPECT_EQ(rows().size(), 5u);
    EXPECT_EQ(SetList().ItemIndex(), 0);
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Breaker") == 0x1 && OthersAtZero("Breaker"); }));
}

TEST_F(View, AnEmptyListHidesTheTabsAndZeroesEveryMask)
{
    FieldBench bench("monitor.json");
    Open(bench, [] {
        AddSetOf(ModuleSets, 20, "Pairing only", {55});
        AddSetOf(ModuleSets, 12, "Contactor", {33});
    });
    ASSERT_TRUE(hands::Pick(Scene(), "FilterComboBox", 3));  // "Measure": none
    EXPECT_EQ(SetList().Count(), 0);
    auto* tabs = Named<TvgTabControl>("TabControl");
    EXPECT_FALSE(tabs->Visible());
    EXPECT_FALSE(ViewForm->UpdateTimer->Enabled());
    EXPECT_EQ(MaskOf("Contactor"), 0u);
    ASSERT_TRUE(hands::Pick(Scene(), "FilterComboBox", 0));
    EXPECT_EQ(SetList().Count(), 1) << "a set without any function word is listed under no filter";
    EXPECT_TRUE(tabs->Visible());
    EXPECT_TRUE(ViewForm->UpdateTimer->Enabled());
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Contactor") == 0x1; }));
}

}  // namespace

namespace {

TEST_F(View, TextsWithoutATranslationAreTheEnglishDefaults)
{
    FieldBench bench("monitor.json");
    Open(bench);
    NotAvailableText = "stale";
    TvgMessage m;
    m.Msg = UM_TEXTS_CHANGED;
    BroadcastToForms(m);
    EXPECT_EQ(NotAvailableText, "-");
    EXPECT_EQ(Text("GridViewButton"), "grid view");
    EXPECT_EQ(Text("HeaderTitleLabel"), "Devices");
    EXPECT_EQ(Text("MeasureEnergyTabItem"), "Energy");
    EXPECT_EQ(Text("MeasurePulseEnergyTabItem"), "Energy");
    EXPECT_EQ(Text("StatePositionTabItem"), "Position");
    EXPECT_EQ(Text("MeasureVifTabItem"), "V / A / Hz");
    EXPECT_EQ(Text("ProtectionTripsTabItem"), "Trips");
    EXPECT_EQ(Text("IChartNaLabel"), "Data not available");
    EXPECT_EQ(Text("BreakerCommandOpenLabel"), "Click to open (O - OFF)");
}

}  // namespace

// The demo's field (small.json, what the run command starts without an Interface) reads as a real
// low-voltage board: every value shown lies within its physical range (a scale factor of 0 or an unset
// register shows 3990.0 V or 0.00 Hz). The pictures are saved for a person to look at.
TEST_F(ViewLive, TheDemoFieldShowsTheValuesOfARealBoard)
{
    FieldBench bench("small.json");
    Open(bench, [] {
        AddSetOf(ModuleSets, 5, "Main board", {22, 32, 35});
        // The display (type 48) is no model of the program's: the feeder holds a module without one.
        AddSetOf(ModuleSets, 6, "Feeder", {1010})->AddModule(std::make_unique<TModule>());
    });
    SelectSet("Main board");
    struct Range {
        int leaf;
        const char* label;
        double low, high;
    };
    const Range ranges[] = {
        {6, "V1InstLabel", 207, 253},  {6, "V2InstLabel", 207, 253},  {6, "V3InstLabel", 207, 253},
        {6, "U12InstLabel", 360, 440}, {6, "U23InstLabel", 360, 440}, {6, "U31InstLabel", 360, 440},
        {6, "I1InstLabel", 1, 400},    {6, "I2InstLabel", 1, 400},    {6, "I3InstLabel", 1, 400},
        {6, "FInstLabel", 49.5, 50.5}, {5, "PInstLabel", 0.5, 250},   {5, "SInstLabel", 0.5, 250},
        {5, "PfLabel", 0.7, 1.0},      {4, "EapLabel", 1000, 1e7},
    };
    int shown = -1;
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.label);
        if (r.leaf != shown) {
            if (shown >= 0)
                gui::SavePng(gui::Composed(*Scene().Window()->TopLevel()),
                             gui::ArtefactDir() / (std::string("demo-") + kLeaves[shown].leaf + ".png"));
            ClickLeaf(kLeaves[r.leaf]);
            shown = r.leaf;
        }
        ASSERT_TRUE(gui::WaitFor([&] { return Text(r.label) != "-"; }, 10000));
        const std::string text = Text(r.label);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        ASSERT_NE(end, text.c_str()) << text;
        EXPECT_GE(value, r.low) << text;
        EXPECT_LE(value, r.high) << text;
    }
    gui::SavePng(gui::Composed(*Scene().Window()->TopLevel()),
                 gui::ArtefactDir() / (std::string("demo-") + kLeaves[shown].leaf + ".png"));
}
