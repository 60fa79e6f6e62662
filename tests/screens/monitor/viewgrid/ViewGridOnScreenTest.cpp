// The grid view in the program's main window over the field simulator (monitor.json, held still on
// a fake clock): reached from the live view, tiles in address order with none selected, a tile's
// callout with its live lines, place and command cells, mask 7 on its set only, a command through
// the contactor box, the close button, and Back and return.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "../../../fixtures/TestFiles.h"
#include "../../../model/ProjectModels.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "GuiDriver.h"
#include "Hands.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellFixture.h"
#include "ViewForm.h"
#include "ViewGridForm.h"
#include "Window.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

namespace {

// The sets of monitor.json in a project order that is not the address order, and a set without
// functions of the words 0 to 3.
void GridProject()
{
    AddSetOf(ModuleSets, 14, "Pulses", {34});
    AddSetOf(ModuleSets, 12, "Contactor", {33});
    AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    AddSetOf(ModuleSets, 20, "Nothing", {});
    AddSetOf(ModuleSets, 13, "Generic", {22, 30});
    AddSetOf(ModuleSets, 11, "Meter", {35});
    for (uint8_t a = 16; a <= 19; ++a)
        AddSetOf(ModuleSets, a, "Meter " + std::to_string(a), {35});
}

// monitor.json with four more meters at 16 to 19: nine tiles, the ninth on the third row.
fieldsim::Scenario GridField()
{
    fieldsim::Scenario s = FieldBench::Load("monitor.json");
    fieldsim::ModuleDescription meter;
    for (const auto& m : s.modules)
        if (m.type == 35)
            meter = m;
    for (uint8_t a = 16; a <= 19; ++a) {
        meter.group = meter.rotary = a;
        meter.id = 0x2000000000000700 + a;
        s.modules.push_back(meter);
    }
    return s;
}

// A set whose only function is one of word 4 (protection): no tile. No model type has that alone,
// so its module carries such masks of its own.
constexpr uint32_t kProtectionOnly[5] = {0, 0, 0, 0, 0x1};

// Sets given in the order 9, 2, 5, ...: a breaker (9), a feeder with a breaker command and two
// outputs but no state function (2), inputs and outputs (5), the protection-only set (7), two
// meters, a contactor and pulses: seven tiles, the sixth (index 5) the contactor's.
void MustShowProject()
{
    AddSetOf(ModuleSets, 9, "Breaker", {1010, 31});
    AddSetOf(ModuleSets, 2, "Feeder", {31, 30});
    AddSetOf(ModuleSets, 5, "Generic", {22, 30});
    TModuleSet* protection = AddSetOf(ModuleSets, 7, "Protection", {24});
    protection->Modules.front()->FunctionMasks = kProtectionOnly;
    AddSetOf(ModuleSets, 10, "Meter", {35});
    AddSetOf(ModuleSets, 11, "Meter 11", {35});
    AddSetOf(ModuleSets, 12, "Contactor", {33});
    AddSetOf(ModuleSets, 14, "Pulses", {34});
}

// monitor.json's modules moved to those sets, and a second breaker command, outputs and meter; the
// feeder's outputs the other way round from the generic set's.
fieldsim::Scenario MustShowField()
{
    fieldsim::Scenario s = FieldBench::Load("monitor.json");
    std::vector<fieldsim::ModuleDescription> added;
    for (auto& m : s.modules) {
        const uint8_t group = m.type == 1010 || m.type == 31 ? 9
                              : m.type == 22 || m.type == 30 ? 5
                              : m.type == 24 || m.type == 25 ? 7
                              : m.type == 35                 ? 10
                                                             : m.group;
        m.group = m.rotary = group;
        if (m.type == 31 || m.type == 30 || m.type == 35) {
            fieldsim::ModuleDescription copy = m;
            copy.group = copy.rotary = m.type == 35 ? 11 : 2;
            copy.id = m.id + 0x1000;
            added.push_back(copy);
        }
    }
    for (auto& m : added) {
        if (m.type == 30) {
            m.registers[fieldsim::Table::Coils][0x1100] = 1;
            m.registers[fieldsim::Table::Coils][0x1101] = 0;
        }
        s.modules.push_back(m);
    }
    return s;
}

class ViewGrid : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterScreens();
    }
    int WatchdogSeconds() const override { return 300; }

    // The product's model table in the bundle: the test catalogue has no position or spring module.
    void UseProductModels()
    {
        const std::string src = std::string(JEK_SOURCE_DIR) + "/resources/bundle/";
        testfiles::WriteZip(dir + "/bin/jekcfgR.res", {{"strings.txt", testfiles::ReadFile(src + "strings.txt")},
                                                       {"modeltable.txt", testfiles::ReadFile(src + "modeltable.txt")},
                                                       {"style.txt", testfiles::ReadFile(src + "style.txt")}});
    }

    // The live view through the menu, then its grid view button.
    void Open(FieldBench& bench)
    {
        Start({"-nosplash"});
        WaitForMenu();
        Preferences.ComPort = bench.SlavePath();
        GridProject();
        MenuForm->UpdateMenuState();
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "ViewButton"));
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
        ASSERT_TRUE(hands::Named<TvgPathButton>(*ViewForm->vgScene, "GridViewButton")->Enabled());
        ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, "GridViewButton"));
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewGridForm; }));
    }
    TvgCustomScene& Scene() { return *ViewGridForm->vgScene; }
    // The page's control of that name, found on its scene.
    template <class T>
    T* Named(const std::string& name)
    {
        return hands::Named<T>(Scene(), name);
    }
    // The tiles, found once (they are read while waiting).
    TvgListBox& Grid()
    {
        if (!gridBox)
            gridBox = Named<TvgListBox>("GridBox");
        return *gridBox;
    }
    TvgListBox* gridBox = nullptr;
    std::vector<std::string> Tiles()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Grid().Count(); ++i)
            names.push_back(gui::TextOf(*Grid().ItemByIndex(i)));
        return names;
    }
    // Clicks inside a style part of the page as a user does.
    void ClickPart(TvgObject* part)
    {
        auto* visual = dynamic_cast<TvgVisualObject*>(part);
        ASSERT_NE(visual, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(Scene(), *visual, x, y));
        // The click reaches the part, not something standing over it.
        TvgObject* hit = Scene().ObjectAtPoint(float(x), float(y));
        EXPECT_EQ(hit, part) << (hit ? hit->ClassName() + " " + hit->Name() : std::string("nothing")) << " at " << x
                             << "," << y;
        TEventLoop::Instance().Windows()->InjectMouseMove(*Scene().Window(), x, y);
        gui::Settle();
        gui::Click(*Scene().Window(), x, y);
    }
    // The list box takes the press on a tile and selects it; the tile's own click handler sees
    // the same press.
    void ClickTile(int index)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(Scene(), *Grid().ItemByIndex(index), x, y));
        gui::Click(*Scene().Window(), x, y);
    }
    std::string Line(int column, int row)
    {
        auto* l = gui::Find<TvgLabel>(Scene(), "StateMeasure" + std::to_string(column) + std::to_string(row) + "Label");
        return l && l->Visible() ? l->Text() : "<hidden>";
    }
    void Picture(const std::string& name)
    {
        gui::WaitFor(gui::AnimationsAtRest);
        gui::Settle();
        gui::SaveWindowPng(Scene(), gui::ArtefactDir() / ("viewgrid-" + name + ".png"));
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
    // The module reads (slave, function, first register) of the field's log over two seconds of its
    // arrivals, the log cleared first; the Interface's own left out.
    using ReadKey = std::tuple<int, int, int>;
    static std::set<ReadKey> Reads(FieldBench& bench)
    {
        auto& sim = bench.Simulator();
        sim.ClearLog();
        std::set<ReadKey> keys;
        gui::WaitFor(
            [&] {
                const auto log = sim.Log();
                return !log.empty() && log.back().timeMs - log.front().timeMs >= 2100;
            },
            10000);
        for (const auto& r : sim.Log())
            if (r.function >= 1 && r.function <= 4 && r.slave != sim.InterfaceAddress() && r.request.size() >= 4)
                keys.insert({r.slave, r.function, r.request[2] << 8 | r.request[3]});
        return keys;
    }
    std::vector<std::string> VisibleCells()
    {
        std::vector<std::string> cells;
        if (!Named<TvgLayout>("CommandLayout")->Visible())
            return cells;
        for (int i = 0; TvgObject* c = Named<TvgGridLayout>("CommandGridLayout")->GetChild(i); ++i)
            if (auto* v = dynamic_cast<TvgVisualObject*>(c); v && v->Visible())
                cells.push_back(c->Name());
        return cells;
    }
};

TEST_F(ViewGrid, TilesCalloutMasksCommandsCloseAndReturn)
{
    FakeClock still;
    FieldBench bench(GridField(), still);
    Open(bench);
    auto* form = ViewGridForm;
    auto* callout = Named<TvgCalloutPanel>("DetailsCalloutPanel");
    auto* calloutLayout = Named<TvgLayout>("CalloutLayout");
    auto* commandGrid = Named<TvgGridLayout>("CommandGridLayout");
    auto* breaker = Named<TvgPathButton>("CommandBreakerButton");
    ASSERT_TRUE(callout && calloutLayout && commandGrid && breaker);

    // Address order, the set without functions left out, nothing selected, every mask 0.
    EXPECT_EQ(Tiles(), (std::vector<std::string>{"Breaker", "Meter", "Contactor", "Generic", "Pulses", "Meter 16",
                                                 "Meter 17", "Meter 18", "Meter 19"}));
    EXPECT_EQ(Grid().ItemIndex(), -1);
    EXPECT_FALSE(callout->Visible());
    EXPECT_TRUE(form->UpdateTimer->Enabled());
    EXPECT_TRUE(gui::WaitFor([] { return OthersAtZero(""); }));
    EXPECT_TRUE(ModuleSets.LoopRunning());
    Picture("tiles");

    // The breaker's tile: pointer at the top near its left end, the callout below the tile.
    ClickTile(0);
    ASSERT_TRUE(callout->Visible());
    EXPECT_EQ(Grid().ItemIndex(), 0);
    EXPECT_EQ(callout->Resource(), "CalloutPanelGridViewTopStyle");
    EXPECT_EQ(callout->CalloutPosition(), vgCalloutTop);
    EXPECT_EQ(callout->CalloutOffset(), 10);
    EXPECT_EQ(calloutLayout->Padding()->Top(), 40);
    EXPECT_EQ(calloutLayout->Padding()->Bottom(), 0);
    auto* tile = Grid().ItemByIndex(0);
    const TvgPoint at = tile->LocalToAbsolute(vgPoint(0, 0));
    const TvgPoint placed = callout->LocalToAbsolute(vgPoint(0, 0));
    EXPECT_FLOAT_EQ(placed.X, at.X);
    EXPECT_FLOAT_EQ(placed.Y, at.Y + tile->Height() - 10);
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Breaker") == 7 && OthersAtZero("Breaker"); }));
    ASSERT_TRUE(gui::WaitFor([&] { return Line(1, 1) == "Circuit state : CLOSED"; }, 10000)) << Line(1, 1);
    EXPECT_EQ(VisibleCells(), (std::vector<std::string>{"CommandBreakerLayout"}));
    EXPECT_FLOAT_EQ(commandGrid->ItemWidth(), 360);
    EXPECT_EQ(gui::TextOf(*breaker), "Open");
    Picture("breaker");
    // Its button opens the breaker in the field, then reads "Close" and closes it again.
    ClickPart(breaker);
    ASSERT_TRUE(gui::WaitFor([&] { return Line(1, 1) == "Circuit state : OPEN"; }, 10000)) << Line(1, 1);
    EXPECT_TRUE(gui::WaitFor([&] { return gui::TextOf(*breaker) == "Close"; }));
    Picture("breaker-opened");
    ClickPart(breaker);
    ASSERT_TRUE(gui::WaitFor([&] { return Line(1, 1) == "Circuit state : CLOSED"; }, 10000)) << Line(1, 1);
    EXPECT_TRUE(gui::WaitFor([&] { return gui::TextOf(*breaker) == "Open"; }));

    // The generic set's tile, column 3: pointer near the right end; outputs without a contactor.
    ClickTile(3);
    EXPECT_EQ(callout->CalloutOffset(), -10);
    EXPECT_FLOAT_EQ(callout->LocalToAbsolute(vgPoint(0, 0)).X,
                    Grid().ItemByIndex(3)->LocalToAbsolute(vgPoint(0, 0)).X - (callout->Width() - tile->Width()) - 20);
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Generic") == 7 && OthersAtZero("Generic"); }));
    EXPECT_EQ(VisibleCells(), (std::vector<std::string>{"CommandGeneric1Layout", "CommandGeneric2Layout"}));
    EXPECT_FLOAT_EQ(commandGrid->ItemWidth(), 180);
    ASSERT_TRUE(gui::WaitFor([&] { return Line(2, 1).rfind("Input state 1 : ", 0) == 0; }, 10000)) << Line(2, 1);
    Picture("generic");

    // The contactor: its box writes "Energize" and shows it once read back.
    ClickTile(2);
    EXPECT_EQ(VisibleCells(), (std::vector<std::string>{"CommandContactorLayout"}));
    auto* energize = Named<TvgCheckBox>("CommandContactorCheckBox");
    ASSERT_TRUE(gui::WaitFor([&] { return energize->Enabled(); }, 10000));
    EXPECT_FALSE(energize->IsChecked());
    ClickPart(energize);
    EXPECT_TRUE(gui::WaitFor([&] { return energize->IsChecked(); }, 10000));
    EXPECT_TRUE(ModuleSets.Sets[1]->FindVariable("Energize")->AsBool());
    Picture("contactor-energized");

    // The ninth tile, on the third row: the pointer at the bottom, the callout above the tile.
    ClickTile(8);
    EXPECT_EQ(callout->Resource(), "CalloutPanelGridViewBottomStyle");
    EXPECT_EQ(callout->CalloutPosition(), vgCalloutBottom);
    EXPECT_EQ(callout->CalloutOffset(), 10);
    EXPECT_EQ(calloutLayout->Padding()->Top(), 30);
    EXPECT_EQ(calloutLayout->Padding()->Bottom(), 10);
    const TvgPoint ninth = Grid().ItemByIndex(8)->LocalToAbsolute(vgPoint(0, 0));
    EXPECT_FLOAT_EQ(callout->LocalToAbsolute(vgPoint(0, 0)).X, ninth.X);
    EXPECT_FLOAT_EQ(callout->LocalToAbsolute(vgPoint(0, 0)).Y, ninth.Y - 210);
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Meter 19") == 7 && OthersAtZero("Meter 19"); }));
    ASSERT_TRUE(gui::WaitFor([&] { return Line(1, 1) != "<hidden>"; }, 10000));
    Picture("bottom");
    // This style's close button is bound too (the callout covers the tiles above it).
    TvgObject* close = callout->FindBinding("closebutton");
    ClickPart(close ? close : callout->FindResource("closebutton"));
    EXPECT_FALSE(callout->Visible());
    EXPECT_EQ(Grid().ItemIndex(), -1);

    // The meter: measures only, over both columns, no command cells.
    ClickTile(1);
    EXPECT_TRUE(VisibleCells().empty());
    ASSERT_TRUE(gui::WaitFor([&] { return Line(2, 1) != "<hidden>" && Line(1, 1) != "<hidden>"; }, 10000));
    Picture("meter");
    // Another tile on the same side keeps the panel's style as it is (applied anew, its parts and
    // shadow were made anew at each opening); its close button still closes the callout.
    auto closePart = [&] {
        TvgObject* c = callout->FindBinding("closebutton");
        return c ? c : callout->FindResource("closebutton");
    };
    ASSERT_NE(closePart(), nullptr);
    closePart()->TagString = "kept";
    ClickTile(2);
    EXPECT_EQ(callout->Resource(), "CalloutPanelGridViewTopStyle");
    ASSERT_NE(closePart(), nullptr);
    EXPECT_EQ(closePart()->TagString, "kept") << "the style was applied again";
    ClickPart(closePart());
    EXPECT_FALSE(callout->Visible());
    EXPECT_EQ(Grid().ItemIndex(), -1);
    ClickTile(1);

    // A click on the selected tile closes and reopens its callout: it is put back beside the tile
    // (here moved off by hand, as a scrolled grid leaves it) and refreshed at once.
    std::vector<int> changes;
    const TNotifyEvent change = Grid().OnChange;
    Grid().OnChange = [&](TPersistent* s) {
        changes.push_back(Grid().ItemIndex());
        change(s);
    };
    const TvgPoint beside = callout->Position()->GetPoint();
    callout->SetPosition(vgPoint(beside.X + 40, beside.Y + 100));
    ClickTile(1);
    Grid().OnChange = change;
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), -1) << "through -1";
    EXPECT_EQ(changes.back(), 1);
    EXPECT_TRUE(callout->Visible());
    EXPECT_EQ(Grid().ItemIndex(), 1);
    EXPECT_FLOAT_EQ(callout->Position()->X(), beside.X);
    EXPECT_FLOAT_EQ(callout->Position()->Y(), beside.Y);
    // A click on another tile selects it, the callout going with it.
    ClickTile(4);
    EXPECT_EQ(Grid().ItemIndex(), 4);
    EXPECT_EQ(callout->CalloutPosition(), vgCalloutTop);
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Pulses") == 7 && OthersAtZero("Pulses"); }));

    // The close button: no selection, every mask 0, the tiles go on refreshing.
    ClickPart(callout->FindResource("closebutton"));
    EXPECT_FALSE(callout->Visible());
    EXPECT_EQ(Grid().ItemIndex(), -1);
    EXPECT_TRUE(gui::WaitFor([] { return OthersAtZero(""); }));
    EXPECT_TRUE(form->UpdateTimer->Enabled());

    // Back keeps the loop; coming again rebuilds the tiles with none selected.
    ClickTile(0);
    ASSERT_TRUE(gui::ClickObject(Scene(), "BackButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_EQ(Grid().Count(), 0);
    ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, "GridViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewGridForm; }));
    EXPECT_EQ(Grid().Count(), 9);
    EXPECT_EQ(Grid().ItemIndex(), -1);
    EXPECT_FALSE(callout->Visible());
    ASSERT_TRUE(gui::ClickObject(Scene(), "ListViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
}

// The points a new user sees: tiles in address order whatever the project's order, no tile for a
// protection-only set, the sixth tile's callout place, three command cells of 120, commands of a set
// without state lines following that set, and in the field's own log polling of the selected set only.
// The simulator killed and started again on the same link: every tile, the selected one's lines
// included, is current again without leaving the page; a set that goes silent shows the error icon
// though it is not selected.
TEST_F(ViewGrid, ThePortComingBackMakesEveryTileCurrent)
{
    FieldBench bench(GridField());
    Open(bench);
    auto allTiles = [this](const char* style) {
        return [this, style] {
            for (int i = 0; i < Grid().Count(); ++i) {
                auto* c = dynamic_cast<TvgControl*>(Grid().ItemByIndex(i)->FindBinding("commstatus"));
                if (!c || !c->Visible() || c->Resource() != style)
                    return false;
            }
            return true;
        };
    };
    // Index 1 is the meter at 11 (tiles in address order 10, 11, 12, ...).
    ClickTile(1);
    ASSERT_TRUE(gui::WaitFor(allTiles("IconCommunicationOk"), 10000)) << "every tile heard without being selected";
    ASSERT_TRUE(
        gui::WaitFor([&] { return Line(1, 2).find(": -") == std::string::npos && Line(1, 2) != "<hidden>"; }, 10000))
        << Line(1, 2);
    bench.Restart();
    ASSERT_TRUE(gui::WaitFor([] { return ModuleSets.PortLosses.load() > 0; }, 15000));
    EXPECT_TRUE(gui::WaitFor(allTiles("IconCommunicationOk"), 15000));
    EXPECT_TRUE(gui::WaitFor([&] { return Line(1, 2).find(": -") == std::string::npos; }, 15000)) << Line(1, 2);
    EXPECT_TRUE(Named<TvgCalloutPanel>("DetailsCalloutPanel")->Visible());
    Picture("port-back");
    // The contactor at 12 (index 2) goes silent while the meter stays selected.
    fieldsim::FaultRule silent;
    silent.kind = fieldsim::FaultKind::Silence;
    silent.slave = 12;
    silent.times = 0;
    bench.AddFault(silent);
    EXPECT_TRUE(gui::WaitFor(
        [this] {
            auto* c = dynamic_cast<TvgControl*>(Grid().ItemByIndex(2)->FindBinding("commstatus"));
            return c && c->Visible() && c->Resource() == "IconCommunicationKo";
        },
        15000));
    ASSERT_TRUE(gui::ClickObject(Scene(), "HomeButton"));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.LoopRunning(); }, 15000));
}

// A set of a draw-out position and a spring only writes its lines into the second column, the
// first staying empty: the lines take the room the empty column leaves and none is cut.
// More tiles than the grid shows: the wheel scrolls the grid under an open callout, which keeps
// pointing at its own tile, goes out of sight with it and comes back with it.
TEST_F(ViewGrid, TheCalloutFollowsItsTileWhenTheGridScrolls)
{
    FakeClock still;
    FieldBench bench(GridField(), still);
    Start({"-nosplash"});
    WaitForMenu();
    Preferences.ComPort = bench.SlavePath();
    for (uint8_t a = 10; a < 46; ++a)
        AddSetOf(ModuleSets, a, "Meter " + std::to_string(a), {35});
    MenuForm->UpdateMenuState();
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "ViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
    ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, "GridViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewGridForm; }));
    ASSERT_EQ(Grid().Count(), 36);
    auto* callout = Named<TvgCalloutPanel>("DetailsCalloutPanel");
    // Pointer at the top, the callout hanging below the tile, as on selection.
    auto pointsAtTile = [&](int index) -> testing::AssertionResult {
        gui::Settle();
        const TvgPoint at = Grid().ItemByIndex(index)->LocalToAbsolute(vgPoint(0, 0));
        const TvgPoint placed = callout->LocalToAbsolute(vgPoint(0, 0));
        const float y = callout->CalloutPosition() == vgCalloutTop ? at.Y + Grid().ItemByIndex(index)->Height() - 10
                                                                   : at.Y - callout->Height() + 10;
        if (std::abs(placed.X - at.X) > 0.5f || std::abs(placed.Y - y) > 0.5f)
            return testing::AssertionFailure()
                   << "callout at " << placed.X << "," << placed.Y << ", its tile at " << at.X << "," << at.Y;
        return testing::AssertionSuccess();
    };
    ClickTile(12);
    ASSERT_TRUE(callout->Visible());
    ASSERT_TRUE(pointsAtTile(12));
    const float before = Grid().ItemByIndex(12)->LocalToAbsolute(vgPoint(0, 0)).Y;

    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(Scene(), Grid(), x, y));
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectMouseMove(*Scene().Window(), x, y);
    ws.InjectWheel(*Scene().Window(), -1);
    ASSERT_TRUE(gui::WaitFor([&] {
        gui::Settle();
        return gui::AnimationsAtRest() && Grid().ItemByIndex(12)->LocalToAbsolute(vgPoint(0, 0)).Y < before - 1;
    })) << "the wheel did not scroll the grid";
    EXPECT_TRUE(callout->Visible());
    EXPECT_TRUE(pointsAtTile(12));
    Picture("scrolled-callout");

    // Scrolled on until the tile has left the view: the callout is out of sight too.
    for (int n = 0; n < 20 && Grid().ItemByIndex(12)->AbsoluteRect().Bottom > Grid().AbsoluteRect().Top; ++n) {
        ws.InjectWheel(*Scene().Window(), -1);
        gui::WaitFor([] {
            gui::Settle();
            return gui::AnimationsAtRest();
        });
    }
    ASSERT_LE(Grid().ItemByIndex(12)->AbsoluteRect().Bottom, Grid().AbsoluteRect().Top);
    EXPECT_FALSE(callout->Visible()) << "a callout pointing at a tile out of view";
    EXPECT_EQ(Grid().ItemIndex(), 12) << "the tile stays selected";
    // And back.
    for (int n = 0; n < 20 && Grid().ItemByIndex(12)->AbsoluteRect().Top < Grid().AbsoluteRect().Top; ++n) {
        ws.InjectWheel(*Scene().Window(), 1);
        gui::WaitFor([] {
            gui::Settle();
            return gui::AnimationsAtRest();
        });
    }
    EXPECT_TRUE(callout->Visible());
    EXPECT_TRUE(pointsAtTile(12));
}

TEST_F(ViewGrid, LongStateLinesFitTheCallout)
{
    UseProductModels();
    FieldBench bench("monitor.json");
    Start({"-nosplash"});
    WaitForMenu();
    Preferences.ComPort = bench.SlavePath();
    AddSetOf(ModuleSets, 10, "Breaker", {1010, 31});
    AddSetOf(ModuleSets, 15, "Position", {24, 25});
    MenuForm->UpdateMenuState();
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "ViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
    ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, "GridViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewGridForm; }));
    ASSERT_EQ(Tiles(), (std::vector<std::string>{"Breaker", "Position"}));
    ClickTile(1);
    ASSERT_TRUE(gui::WaitFor([&] { return Line(2, 2) == "Spring state : READY TO CLOSE"; }, 10000)) << Line(2, 2);
    EXPECT_EQ(Line(2, 1), "Breaker position : TEST");
    EXPECT_EQ(Line(1, 1), "<hidden>");
    TvgCanvas* canvas = Scene().GetCanvas();
    ASSERT_NE(canvas, nullptr);
    TvgScrollBox* box = Named<TvgScrollBox>("StateMeasureScrollBox");
    ASSERT_NE(box, nullptr);
    const TvgRect inside = box->AbsoluteRect();
    for (int row : {1, 2}) {
        auto* label = gui::Find<TvgLabel>(Scene(), "StateMeasure2" + std::to_string(row) + "Label");
        canvas->Font().Assign(label->Font());
        EXPECT_GE(label->Width(), canvas->TextWidth(label->Text())) << label->Text();
        EXPECT_LE(label->AbsoluteRect().Right, inside.Right + 0.5f) << label->Text();
        EXPECT_GE(label->AbsoluteRect().Left, inside.Left - 0.5f) << label->Text();
    }
    Picture("long-state-lines");
    // The breaker's set puts its line back into the first column, and the second starts where the
    // form has it.
    ClickTile(0);
    ASSERT_TRUE(gui::WaitFor([&] { return Line(1, 1).rfind("Circuit state : ", 0) == 0; }, 10000)) << Line(1, 1);
    EXPECT_FLOAT_EQ(gui::Find<TvgLabel>(Scene(), "StateMeasure21Label")->Position()->X(), 180);
    EXPECT_FLOAT_EQ(gui::Find<TvgLabel>(Scene(), "StateMeasure11Label")->Width(), 180);
    // More lines than the box holds: the vertical bar comes, and no horizontal one over the last line.
    ASSERT_TRUE(gui::WaitFor([&] { return Line(2, 7) != "<hidden>"; }, 10000)) << Line(2, 7);
    gui::Settle();
    ASSERT_NE(box->VScrollBar(), nullptr);
    EXPECT_TRUE(box->VScrollBar()->Visible() && box->VScrollBar()->Enabled());
    EXPECT_FALSE(box->HScrollBar() && box->HScrollBar()->Visible() && box->HScrollBar()->Enabled())
        << "a horizontal bar over the last line";
    Picture("callout-all-lines");
    ASSERT_TRUE(gui::ClickObject(Scene(), "HomeButton"));
    EXPECT_TRUE(gui::WaitFor([] { return !ModuleSets.LoopRunning(); }, 15000));
}

TEST_F(ViewGrid, MustShowPointsOfANewUser)
{
    UseProductModels();
    FakeClock still;
    FieldBench bench(MustShowField(), still);
    Start({"-nosplash"});
    WaitForMenu();
    Preferences.ComPort = bench.SlavePath();
    MustShowProject();
    MenuForm->UpdateMenuState();
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "ViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
    ASSERT_TRUE(gui::ClickObject(*ViewForm->vgScene, "GridViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewGridForm; }));
    auto* callout = Named<TvgCalloutPanel>("DetailsCalloutPanel");
    auto* commandGrid = Named<TvgGridLayout>("CommandGridLayout");
    auto* breaker = Named<TvgPathButton>("CommandBreakerButton");
    auto* output1 = Named<TvgCheckBox>("CommandGeneric1CheckBox");
    auto* output2 = Named<TvgCheckBox>("CommandGeneric2CheckBox");
    ASSERT_TRUE(callout && commandGrid && breaker && output1 && output2);
    EXPECT_EQ(Tiles(),
              (std::vector<std::string>{"Feeder", "Generic", "Breaker", "Meter", "Meter 11", "Contactor", "Pulses"}));
    Picture("must-show-tiles");
    const std::set<ReadKey> baseline = Reads(bench);  // no tile selected

    // The sixth tile (second row, second column): pointer in the middle, the callout below it.
    ClickTile(5);
    ASSERT_TRUE(callout->Visible());
    const TvgPoint sixth = Grid().ItemByIndex(5)->LocalToAbsolute(vgPoint(0, 0));
    const TvgPoint placed = callout->LocalToAbsolute(vgPoint(0, 0));
    EXPECT_FLOAT_EQ(placed.X, sixth.X - 82.5f);
    EXPECT_FLOAT_EQ(placed.Y, sixth.Y + 113);
    EXPECT_EQ(callout->CalloutPosition(), vgCalloutTop);
    EXPECT_EQ(callout->CalloutOffset(), 0);
    // In the field's log: once the masks settle, the reads the selection adds go to the selected set
    // only; every other read is one the loop makes with no tile selected as well (slow periods).
    ASSERT_TRUE(gui::WaitFor([] { return MaskOf("Contactor") == 7 && OthersAtZero("Contactor"); }));
    const auto withSelection = Reads(bench);
    std::set<ReadKey> added;
    for (const ReadKey& k : withSelection)
        if (!baseline.count(k))
            added.insert(k);
    ASSERT_FALSE(added.empty());
    for (const ReadKey& k : added)
        EXPECT_EQ(std::get<0>(k), 12) << std::get<0>(k) << " fn " << std::get<1>(k);
    Picture("must-show-sixth");

    // The breaker opened, then the feeder: breaker, output 1 and output 2 at 120 each, and with no
    // state lines its button offers "Open" (tag 0) rather than what the breaker's set left.
    ClickTile(2);
    ASSERT_TRUE(gui::WaitFor([&] { return Line(1, 1) == "Circuit state : CLOSED"; }, 10000)) << Line(1, 1);
    ClickPart(breaker);
    ASSERT_TRUE(gui::WaitFor([&] { return gui::TextOf(*breaker) == "Close"; }, 10000));
    ClickTile(0);
    EXPECT_EQ(VisibleCells(),
              (std::vector<std::string>{"CommandBreakerLayout", "CommandGeneric1Layout", "CommandGeneric2Layout"}));
    EXPECT_FLOAT_EQ(commandGrid->ItemWidth(), 120);
    for (const char* name : {"CommandBreakerLayout", "CommandGeneric1Layout", "CommandGeneric2Layout"})
        EXPECT_FLOAT_EQ(Named<TvgLayout>(name)->Width(), 120) << name;
    EXPECT_TRUE(gui::WaitFor([&] { return gui::TextOf(*breaker) == "Open"; }));
    EXPECT_EQ(breaker->Tag, 0);
    EXPECT_TRUE(gui::WaitFor([] { return MaskOf("Feeder") == 7 && OthersAtZero("Feeder"); }));

    // The generic set's outputs (off, on), then the feeder's (on, off): the boxes follow each set.
    ClickTile(1);
    ASSERT_TRUE(
        gui::WaitFor([&] { return output1->Enabled() && !output1->IsChecked() && output2->IsChecked(); }, 10000));
    ClickTile(0);
    EXPECT_TRUE(gui::WaitFor([&] { return output1->IsChecked() && !output2->IsChecked(); }, 10000))
        << "the feeder's outputs are on, off";
    Picture("must-show-feeder");
    ASSERT_TRUE(gui::ClickObject(Scene(), "ListViewButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == ViewForm; }));
}

}  // namespace
