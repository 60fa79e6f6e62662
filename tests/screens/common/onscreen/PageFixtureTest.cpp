// The page tests' fixture when a test goes wrong: a box nobody answers holds the test's wait until
// the watchdog ends it, and the failure then names the box and what it says.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "EventLoop.h"
#include "PageFixture.h"
#include "vg_messagepopup.h"

namespace {

using PageFixtureWatchdog = PageFixture;

TEST_F(PageFixtureWatchdog, AHangNamesTheBoxLeftOpen)
{
    OpenProject("project-small.xml", FieldBench::Load("small.json"));
    if (HasFatalFailure())
        return;
    // The shared scenario's Interface at its own address, not the project's: the alarms page asks
    // nobody, and its box waits for an answer the test never gives.
    bench.reset();
    bench.emplace(FieldBench::Load("small.json"));
    ASSERT_NE(FieldBench::Load("small.json").interface.address, ModuleSets.InterfaceAddress);
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "BackButton"));
    ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("MainTabItem"); }));
    OnDialog([this](TvgMessagePopup*) { ArmWatchdog(1); });
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            gui::ClickObject(*MenuForm->Scene, "AlarmsButton");
            gui::WaitFor([] { return TEventLoop::Instance().Quitting(); }, 600000);
        },
        "the box \"Configurator\" stood open, saying \"Unable to read alarms from interface.");
}

}  // namespace
