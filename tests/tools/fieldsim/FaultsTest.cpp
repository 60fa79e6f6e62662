// Fault injection, the request log and the check of the client's pauses.
#include "FieldSimTestSupport.h"

#include <vector>

using namespace fieldsim;
using namespace fieldsim::testing;

using FieldSimFaults = FieldTest;

namespace {

// Lays the chunks of a reply end to end and ignores their delays, so one comparison serves an
// answer sent whole, one sent in pieces and silence, which comes out empty.
Bytes Joined(const Reply& reply)
{
    Bytes all;
    for (const auto& c : reply.chunks)
        all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

}  // namespace

// These requests go to Handle directly, since Ask drops the slave address and CRC and expects both
// to be right, which some of these faults break on purpose.
TEST_F(FieldSimFaults, EachKindChangesTheAnswerAsNamed)
{
    const Bytes request = MakeFrame(248, {0x68, 0x03});
    const Bytes good = MakeFrame(248, {0x68, 0x03, 0x01, 0x0A, 0x01});
    // The altered answers are framed by MakeFrame like the good one, so what differs is the slave,
    // function, status or length and not the checksum. The exception's 0xE8 is 0x68 with its top
    // bit set. The good frame is 8 bytes (slave, five of PDU, two of CRC), so chunks of 3 come as
    // 3, 3 and 2.
    struct Case {
        const char* fault;
        Bytes frame;  // the whole answer; empty: silence
        size_t chunks;
        int64_t firstDelayMs;
    } cases[] = {
        {R"({"kind": "silence"})", {}, 0, 0},
        {R"({"kind": "exception", "code": 6})", MakeFrame(248, {0xE8, 0x06}), 1, 0},
        {R"({"kind": "wrong_slave"})", MakeFrame(249, {0x68, 0x03, 0x01, 0x0A, 0x01}), 1, 0},
        {R"({"kind": "wrong_function"})", MakeFrame(248, {0x48, 0x03, 0x01, 0x0A, 0x01}), 1, 0},
        {R"({"kind": "short", "bytes": 2})", MakeFrame(248, {0x68, 0x03, 0x01}), 1, 0},
        {R"({"kind": "status", "status": 2})", MakeFrame(248, {0x68, 0x03, 0x02, 0x0A, 0x01}), 1, 0},
        {R"({"kind": "late", "delay_ms": 450})", good, 1, 450},
        {R"({"kind": "chunked", "chunk": 3, "gap_ms": 20})", good, 3, 0},
    };
    EnterSessions();
    for (const Case& c : cases) {
        // Ask would keep the pause by itself; with Handle it has to be done by hand, or the
        // request after the exception case could come within the 600 ms a failure asks for.
        KeepPause();
        sim->ClearFaults();
        sim->AddFault(ParseFault(c.fault));
        const Reply reply = sim->Handle(request);
        EXPECT_EQ(Joined(reply), c.frame) << c.fault;
        // Stops here on a wrong count, as the checks below index into the chunks.
        ASSERT_EQ(reply.chunks.size(), c.chunks) << c.fault;
        if (c.chunks) {
            EXPECT_EQ(reply.chunks[0].delayMs, c.firstDelayMs) << c.fault;
        }
        if (c.chunks > 1) {
            EXPECT_EQ(reply.chunks[1].delayMs, 20);
        }
    }

    KeepPause();
    sim->ClearFaults();
    sim->AddFault(ParseFault(R"({"kind": "bad_crc"})"));
    const Bytes corrupt = Joined(sim->Handle(request));
    ASSERT_EQ(corrupt.size(), good.size());
    EXPECT_EQ(Bytes(corrupt.begin(), corrupt.end() - 2), Bytes(good.begin(), good.end() - 2));
    // The CRC taken over a whole frame, its own two CRC bytes included, is 0 when the frame is
    // intact.
    EXPECT_NE(Crc16(corrupt), 0);

    KeepPause();
    sim->ClearFaults();
    sim->AddFault(ParseFault(R"({"kind": "disappear"})"));
    const Reply gone = sim->Handle(request);
    EXPECT_TRUE(gone.disappear);
    EXPECT_TRUE(gone.chunks.empty());
}

// Occurrences count only requests that match the filter: the 0x03 request is passed over, the
// first 0x05 is occurrence 1, and the fault then covers occurrences 2 and 3.
TEST_F(FieldSimFaults, MatchesSlaveFunctionSubFunctionAndOccurrence)
{
    EnterSessions();
    sim->AddFault(ParseFault(R"({"kind": "silence", "slave": 248, "function": "0x68", "sub": "0x05",
                                 "occurrence": 2, "times": 2})"));
    EXPECT_FALSE(Ask(248, {0x68, 0x03}).empty()) << "another sub-function";
    EXPECT_FALSE(Ask(248, {0x68, 0x05}).empty()) << "first occurrence";
    EXPECT_TRUE(Ask(248, {0x68, 0x05}).empty());
    EXPECT_TRUE(Ask(248, {0x68, 0x05}).empty());
    EXPECT_FALSE(Ask(248, {0x68, 0x05}).empty()) << "after its two times";
    // The log marks the requests it fired on, which a test checks its fault against.
    const auto log = sim->Log();
    // EnterSessions has logged its own requests first, so only the last five records belong to
    // this test; the size is checked because the unsigned subtraction below would wrap on a
    // shorter log.
    ASSERT_GE(log.size(), 5u);
    std::vector<bool> faulted;
    for (size_t i = log.size() - 5; i < log.size(); ++i)
        faulted.push_back(log[i].faulted);
    EXPECT_EQ(faulted, (std::vector<bool>{false, false, true, true, false}));

    sim->ClearFaults();
    sim->AddFault(ParseFault(
        R"({"kind": "module_exception", "inner_function": "0x68", "inner_sub": "0x15", "code": 4, "times": 0})"));
    // The module's exception is two bytes where three are expected.
    EXPECT_EQ(Ask(1, Forwarded(5, 0x0B16, {0x68, 0x15, 0x01})), Forwarded(5, 0x0B16, {0xE8, 0x04}));
    // With times 0 the fault does not run out: the same request is refused again.
    EXPECT_EQ(Ask(1, Forwarded(5, 0x0B16, {0x68, 0x15, 0x01})), Forwarded(5, 0x0B16, {0xE8, 0x04}));
    EXPECT_FALSE(sim->Module(0).led) << "the refused request changed nothing";
    // The forwarding header takes 8 bytes, so byte 8 is the module's own function code; 0x68
    // rather than 0xE8 shows that another sub-function is not refused.
    EXPECT_EQ(ByteAt(Ask(1, Forwarded(5, 0x0B16, {0x68, 0x05})), 8), 0x68);
}

// In these answers byte 2 is the status, byte 3 the page, byte 4 the number of pages and byte 5
// the number of words in the page.
TEST_F(FieldSimFaults, PagedTableFaults)
{
    auto scenario = BaseScenario();
    scenario["page_words"] = 20;
    scenario["faults"] = nlohmann::json::parse(R"([
        {"kind": "page_mismatch", "sub": "0x29", "occurrence": 2},
        {"kind": "status", "sub": "0x29", "occurrence": 3, "status": 0}
    ])");
    Load(scenario);
    // Load builds a new simulator, so sessions entered on the one before are gone and must be
    // entered again.
    EnterSessions();
    EXPECT_EQ(ByteAt(Ask(248, {0x68, 0x29, 0x00, 0x01}), 3), 1);
    EXPECT_EQ(ByteAt(Ask(248, {0x68, 0x29, 0x00, 0x02}), 3), 3) << "answers page 2 as page 3";
    EXPECT_EQ(ByteAt(Ask(248, {0x68, 0x29, 0x00, 0x02}), 2), 0) << "status not 1";

    scenario["page_words"] = 123;
    scenario["faults"] = nlohmann::json::parse(R"([{"kind": "oversize", "sub": "0x30"}])");
    Load(scenario);
    EnterSessions();
    size_t total = 0;
    // Reads pages until the page number reaches the count in byte 4. That count is a single byte,
    // so the loop ends by page 255 at the latest; a short answer or an exception ends the test
    // through the asserts. At 123 words, or 246 bytes, a page, passing 8192 bytes takes at least
    // 34 pages.
    for (int page = 1;; ++page) {
        const Bytes a = Ask(248, {0x68, 0x30, 0x00, static_cast<uint8_t>(page)});
        ASSERT_GE(a.size(), 6u);
        ASSERT_EQ(a[0], 0x68);
        total += 2u * a[5];
        if (a[4] <= page)
            break;
    }
    EXPECT_GT(total, 8192u) << "a link table larger than the client's buffer";
    EXPECT_EQ(ByteAt(Ask(248, {0x68, 0x29, 0x00, 0x01}), 4), 1) << "the other table keeps its size";

    // An empty table: page 1 of 1 without words, once; the next read has the records again.
    scenario["faults"] = nlohmann::json::parse(R"([{"kind": "empty", "sub": "0x29"}])");
    Load(scenario);
    EnterSessions();
    EXPECT_EQ(Ask(248, {0x68, 0x29, 0x00, 0x01}), (Bytes{0x68, 0x29, 0x01, 0x01, 0x01, 0x00}));
    EXPECT_GT(ByteAt(Ask(248, {0x68, 0x29, 0x00, 0x01}), 5), 0);
}

TEST_F(FieldSimFaults, GroupNameWithoutTerminator)
{
    EnterSessions();
    sim->AddFault(ParseFault(R"({"kind": "no_terminator", "function": "0x67", "sub": "0x08"})"));
    const Bytes a = Ask(248, {0x67, 0x08, 0x00, 0x05});
    ASSERT_EQ(a.size(), 15u);
    // Bytes 13 and 14 are the last word of the 15-byte answer, high byte first; a zero there would
    // end the name.
    EXPECT_NE(a[13] << 8 | a[14], 0);
}

// No sessions are entered first, so a module's session flags show whether this one broadcast
// reached it. The Interface's answer is the usual one, and only the modules' state tells them
// apart.
TEST_F(FieldSimFaults, ModuleThatIgnoresBroadcasts)
{
    sim->AddFault(ParseFault(R"({"kind": "ignore_broadcast", "module": "0x1000000000000102"})"));
    EXPECT_EQ(Ask(248, Forwarded(0, 0, {0x64, 0x00})), (Bytes{0x42, 0x00, 0x01, 0x00}));
    EXPECT_EQ(sim->Module(0).sessions, kService);
    EXPECT_EQ(sim->Module(1).sessions, 0u);
}

TEST_F(FieldSimFaults, LogRecordsEachRequestWithItsTimeAndOutcome)
{
    Ask(248, {0x64, 0x00});
    clock.Advance(40);
    Ask(248, Forwarded(0, 0, {0x67, 0x24, 0x05, 0x00, 0x09, 0, 0, 0, 0, 0, 0, 0, 1}));
    clock.Advance(40);
    // Refused because the first request already opened this session. Ask first waits until 150 ms
    // after the broadcast, so it goes out at 100190 and not at 100080.
    Ask(248, {0x64, 0x00});
    // Nothing in the scenario answers at address 17, hence the silence.
    Ask(17, {0x03, 0x00, 0x00, 0x00, 0x01});
    sim->Handle({0xF8, 0x64, 0x00, 0x00, 0x00});  // CRC wrong

    const auto log = sim->Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].timeMs, 100'000);
    EXPECT_EQ(log[0].outcome, "answer");
    EXPECT_FALSE(log[0].failed);
    EXPECT_EQ(log[1].timeMs, 100'040);
    EXPECT_EQ(log[1].function, 0x42);
    EXPECT_EQ(log[1].innerFunction, 0x67);
    EXPECT_EQ(log[1].innerSub, 0x24);
    EXPECT_TRUE(log[1].broadcast);
    EXPECT_EQ(log[2].outcome, "exception 0x10");
    EXPECT_TRUE(log[2].failed);
    EXPECT_EQ(log[3].outcome, "silent");
    EXPECT_EQ(log[4].outcome, "corrupt request");
    const std::string line = FormatRecord(log[1]);
    EXPECT_NE(line.find("100040 ms  slave 248  fc 0x42 sub 0x00  inner 0x67 0x24  broadcast  answer"),
              std::string::npos)
        << line;
}

// The check of a log, on a lenient simulator that answers what came too soon as if it had not.
TEST_F(FieldSimFaults, GapCheckFindsRequestsThatCameTooSoon)
{
    sim->SetLenient(true);
    struct Step {
        int64_t atMs;
        Bytes pdu;
    } steps[] = {
        {0, Forwarded(0, 0, {0x64, 0x00})},    // broadcast
        {100, Forwarded(0, 0, {0x67, 0x00})},  // 100 ms later: too soon
        {260, {0x68, 0x03}},                   // 160 ms after a broadcast: fine
        {270, {0x64, 0x00}},
        {280, {0x64, 0x00}},   // fails (already entered)
        {700, {0x68, 0x03}},   // 420 ms after a failure: too soon
        {710, {0x64, 0x00}},   // fails again
        {1310, {0x68, 0x03}},  // 600 ms: fine
    };
    // The time is passed in, so the fake clock and KeepPause play no part and requests can come
    // too soon.
    for (const Step& s : steps)
        sim->Handle(MakeFrame(248, s.pdu), 500'000 + s.atMs);
    const auto violations = CheckGaps(sim->Log(), 0);
    // Indexes count from 0. The last step comes exactly 600 ms after the failure at 710, which is
    // enough, and the 10 ms gaps after ordinary successful requests need no pause.
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(violations[0].index, 1u);
    EXPECT_EQ(violations[0].gapMs, 100);
    EXPECT_EQ(violations[0].requiredMs, 150);
    EXPECT_EQ(violations[1].index, 5u);
    EXPECT_EQ(violations[1].gapMs, 420);
    EXPECT_EQ(violations[1].requiredMs, 600);
    EXPECT_EQ(FormatViolation(violations[1]), "GAP request 5 came 420 ms after a failed request (600 ms required)");

    std::vector<std::string> lines;
    sim->SetLogSink([&](const std::string& line) { lines.push_back(line); });
    sim->Handle(MakeFrame(248, Forwarded(0, 0, {0x64, 0x01})), 502'000);
    sim->Handle(MakeFrame(248, {0x68, 0x03}), 502'010);
    // One line for each of the two requests plus the GAP line. The log already holds requests 0 to
    // 7, so these are 8 and 9.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "GAP request 9 came 10 ms after a broadcast (150 ms required)");
}
