// The helpers every page shares: a control set quietly gets its change event back whatever happens,
// a snapshot's value reads by its value type, and a job run with the live loop paused finds the port
// free and leaves the loop running again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "../../model/peers/LogSandbox.h"
#include "ModuleSets.h"
#include "PageHelpers.h"
#include "Variable.h"
#include "vg_boxes.h"

namespace {

TEST(PageHelpers, QuietlySetsWithoutTheChangeEventAndGivesItBack)
{
    auto box = std::make_unique<TvgCheckBox>(nullptr);
    int changes = 0;
    box->OnChange = [&changes](TPersistent*) { ++changes; };
    // The check mark does change here, so a handler left in place would have counted 1.
    Quietly(box.get(), [&] { box->SetIsChecked(true); });
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(changes, 0);
    EXPECT_THROW(Quietly(box.get(),
                         [&] {
                             // Changes the box before it throws, so both the silence and the
                             // handler's return are tested on the way out of a failed job.
                             box->SetIsChecked(false);
                             throw std::runtime_error("fill failed");
                         }),
                 std::runtime_error);
    EXPECT_EQ(changes, 0);
    // The failed job left the box unchecked, so this is a real change and counts once.
    box->SetIsChecked(true);
    EXPECT_EQ(changes, 1) << "the event is back after a set that threw";
}

// A failed job's message says which of the three things happened, naming the device it can.
TEST(PageHelpers, AFailureCauseSaysTheLineWentOrWhoKeptSilentOrRefused)
{
    struct TCase {
        uint32_t Result;
        // Empty when no device can be named; the cause, if there is one, then speaks in general
        // terms, as in "A device of the field refused the request."
        const char* Who;
        // Empty when the result gives no cause to tell; the message must then come back unchanged,
        // without a trailing blank line.
        const char* Cause;
    } cases[] = {
        {0x00010101, "", "The connection to the field was lost."},
        {0x00030103, "Inputs at address 5", "The connection to the field was lost."},
        {0x00010201, "The interface", "The interface does not answer."},
        {0x00020202, "", "The field does not answer."},
        {0x00030302, "Inputs at address 5", "Inputs at address 5 refused the request."},
        {0x00030504, "", "A device of the field refused the request."},
        {0x00030402, "Inputs at address 5", ""},
        {0x00000108, "Inputs at address 5", ""},
        {0x00010105, "", ""},
        {0, "Inputs at address 5", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Result);
        EXPECT_EQ(FieldFailureCause(c.Result, c.Who), c.Cause);
        const std::string message = WithFailureCause("Unable to read.\nError: x", c.Result, c.Who);
        EXPECT_EQ(message,
                  *c.Cause ? std::string("Unable to read.\nError: x\n\n") + c.Cause : "Unable to read.\nError: x");
    }
}

TEST(PageHelpers, SnapshotValuesByValueType)
{
    struct TCase {
        int32_t Type;
        TVariableValue Value;
        double Float;
        uint32_t UInt;
    };
    TVariableValue u{}, s{}, r{}, nr{}, b{};
    u.UInt = 0xFFFFFFF0u;
    s.Int = -2;
    r.Real = 3.75;
    nr.Real = -1.5;
    b.Bool = 1;
    // 3.75 is cut to 3; -1.5 is cut to -1, which as an unsigned number is 0xFFFFFFFF. The filler
    // row carries the first row's value, so its zeros come from the type alone.
    const TCase cases[] = {
        {kValueUnsigned, u, 4294967280.0, 0xFFFFFFF0u},
        {kValueSigned, s, -2.0, 0xFFFFFFFEu},
        {kValueReal, r, 3.75, 3u},
        {kValueReal, nr, -1.5, 0xFFFFFFFFu},  // through a signed integer, as the model's writes do
        {kValueBool, b, 1.0, 1u},
        {kValueFiller, u, 0.0, 0u},
    };
    for (const TCase& c : cases) {
        TVariableSnapshot snapshot;
        snapshot.Value = c.Value;
        EXPECT_EQ(SnapshotFloat(snapshot, c.Type), c.Float) << "type " << c.Type;
        EXPECT_EQ(SnapshotUInt(snapshot, c.Type), c.UInt) << "type " << c.Type;
    }
    // A null variable reads as zero, so a caller needs no check of its own.
    EXPECT_EQ(StoredFloat(nullptr), 0.0);
    EXPECT_EQ(StoredUInt(nullptr), 0u);
}

TEST(PageHelpers, PauseLoopForFreesThePortForTheJobAndStartsTheLoopAgain)
{
    peer::LogSandbox log;
    const std::string port = (log.Dir() / "no-such-port").string();
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = port}));
    // ReadOnce is set here and not in the first start, so finding it set afterwards shows which
    // options the restart used.
    const TVariablesLoopOptions restart{.Start = true, .ReadOnce = true, .Port = port};

    // The job's own result comes back through the call: it is the loop state seen from inside the
    // job.
    EXPECT_FALSE(PauseLoopFor(restart, [] { return ModuleSets.LoopRunning(); })) << "the job ran with the loop stopped";
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_TRUE(ModuleSets.ReadOnce) << "started again with the caller's options";

    EXPECT_THROW(PauseLoopFor(restart, []() -> int { throw std::runtime_error("job failed"); }), std::runtime_error);
    EXPECT_TRUE(ModuleSets.LoopRunning()) << "started again after a job that threw";
    // Stops the loop while the log sandbox it was started under still exists.
    EXPECT_TRUE(ModuleSets.StopVariablesLoop());
}

}  // namespace
