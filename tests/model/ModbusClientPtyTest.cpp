#include "ModbusClient.h"

#include "Clock.h"
#include "peers/LogSandbox.h"
#include "peers/PtyPeer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using peer::Bytes;
using peer::Step;
using peer::WithCrc;

namespace {

// A client on the slave side of a pseudo-terminal whose master a scripted peer answers. The fake
// clock takes the pause after a failure; the line's own time-outs stay real.
struct ModbusClientOnPty : ::testing::Test {
    ModbusClientOnPty() { SetDefaultClock(&clock); }
    ~ModbusClientOnPty() override { SetDefaultClock(nullptr); }
    peer::LogSandbox log;
    FakeClock clock{50'000};
};

Bytes Slice(const Bytes& bytes, size_t from, size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

}  // namespace

TEST_F(ModbusClientOnPty, ReportsEachKindOfAnswerWithItsCode)
{
    // Register values a cooked terminal would mangle: CR, LF, XON, XOFF, NUL, 0xFF.
    const Bytes good = WithCrc({1, 3, 6, 0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF});
    Bytes badCrc = good;
    badCrc.back() ^= 0x01;
    struct Case {
        const char* name;
        Step answer;
        uint16_t result;
    } cases[] = {
        {"whole", {{good}}, kMbOk},
        {"silence", {}, kMbNoAnswer},
        {"exception", {{WithCrc({1, 0x83, 2})}}, 0x0302},
        {"other function", {{WithCrc({1, 4, 6, 0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF})}}, kMbWrongFunction},
        {"bad CRC", {{badCrc}}, kMbCrcError},
        {"other slave", {{WithCrc({2, 3, 6, 0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF})}}, kMbWrongSlave},
        {"chunks 20 ms apart", {{Slice(good, 0, 2), Slice(good, 2, 7), Slice(good, 7, 11)}, 20}, kMbOk},
        {"one byte at a time", {{{1}, {3}, {6}, {0x0D}, {0x0A}, Slice(good, 5, 11)}, 20}, kMbOk},
        {"short", {{WithCrc({1, 3, 6, 0x0D, 0x0A, 0x11, 0x13})}}, kMbBadLength},
        {"wrong count", {{WithCrc({1, 3, 7, 0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF})}}, kMbBadContent},
    };
    for (const Case& c : cases) {
        peer::PtyPeer line;
        line.Run({c.answer});
        TModbusClient client;
        client.SetPort(line.Path());
        // A rare failure to open a fresh pseudo-terminal under load: the log says which step and why.
        ASSERT_TRUE(client.Open()) << c.name << ": " << ::testing::PrintToString(log.Lines());
        uint16_t values[3] = {};
        EXPECT_EQ(client.ReadRegisters(1, 3, 0x0000, 3, values), c.result) << c.name;
        ASSERT_TRUE(line.WaitRequests(1)) << c.name;
        EXPECT_EQ(line.Requests()[0].Frame, WithCrc({1, 3, 0, 0, 0, 3})) << c.name;
        if (c.result == kMbOk) {
            EXPECT_THAT(values, ::testing::ElementsAre(0x0D0A, 0x1113, 0x00FF)) << c.name;
        }
        client.Close();
    }
    // The silent case logs an empty dump of what came back.
    EXPECT_THAT(log.Lines(), ::testing::Contains("   <- "));
}

TEST_F(ModbusClientOnPty, SendsRequestBytesUnchanged)
{
    peer::PtyPeer line;
    line.Run({{{WithCrc({0x0D, 0x10, 0x0A, 0x11, 0x00, 0x03})}}});
    TModbusClient client;
    client.SetPort(line.Path());
    ASSERT_TRUE(client.Open());
    const uint16_t values[] = {0x1300, 0xFF0D, 0x0A11};
    EXPECT_EQ(client.WriteRegisters(0x0D, 16, 0x0A11, 3, values), kMbOk);
    ASSERT_TRUE(line.WaitRequests(1));
    EXPECT_EQ(line.Requests()[0].Frame,
              WithCrc({0x0D, 0x10, 0x0A, 0x11, 0x00, 0x03, 0x06, 0x13, 0x00, 0xFF, 0x0D, 0x0A, 0x11}));
}

// Seen from the line: after a failure the next request starts no sooner than 600 ms after the
// failed one did, and with a fake clock that wait costs no real time.
TEST_F(ModbusClientOnPty, PausesAfterAFailureAsSeenByThePeer)
{
    for (const bool realClock : {true, false}) {
        if (realClock)
            SetDefaultClock(nullptr);
        peer::PtyPeer line;
        line.Run({{{WithCrc({1, 0x83, 2})}}, {{WithCrc({1, 3, 2, 0, 5})}}});
        TModbusClient client;
        client.SetPort(line.Path());
        ASSERT_TRUE(client.Open());
        uint16_t value = 0;
        const int64_t before = clock.Elapsed();
        const auto firstSent = std::chrono::steady_clock::now();  // no later than the first request went
        EXPECT_EQ(client.ReadRegisters(1, 3, 0, 1, &value), 0x0302);
        EXPECT_EQ(client.ReadRegisters(1, 3, 0, 1, &value), kMbOk);
        ASSERT_TRUE(line.WaitRequests(2));
        if (realClock) {
            // The peer stamps the second request when it has arrived, so a busy machine can only
            // make the measured gap longer, never shorter.
            const auto gap =
                std::chrono::duration_cast<std::chrono::milliseconds>(line.Requests()[1].At - firstSent).count();
            EXPECT_GE(gap, 599) << "the second request came too soon";
            SetDefaultClock(&clock);
        } else {
            EXPECT_EQ(clock.Elapsed() - before, 600);
        }
        client.Close();
    }
}

TEST_F(ModbusClientOnPty, SecondClientCannotOpenAHeldPort)
{
    peer::PtyPeer line;
    TModbusClient first, second;
    first.SetPort(line.Path());
    second.SetPort(line.Path());
    ASSERT_TRUE(first.Open());
    // Opening again fails the same way and leaves the held port open and usable.
    EXPECT_FALSE(first.Open());
    EXPECT_TRUE(first.IsOpen());
    EXPECT_FALSE(second.Open());
    EXPECT_FALSE(second.IsOpen());
    uint8_t status;
    EXPECT_EQ(second.ReadExceptionStatus(1, status), kMbNotOpen);
    first.Close();
    EXPECT_TRUE(second.Open());
    second.Close();
    const auto lines = log.Lines();
    EXPECT_THAT(lines,
                ::testing::Contains("- Open COM port " + line.Path() + ": ERROR 0x0100: Device or resource busy"));
}
