// The rules a client must keep, as the field keeps them: the sessions a request needs, the pauses
// after a broadcast and after a failed request, and what comes back for a module that is not there.
// A request that breaks a rule gets no answer, as from a device that does not take it.
#include "FieldSimTestSupport.h"

#include <vector>

using namespace fieldsim;
using namespace fieldsim::testing;

using FieldSimRules = FieldTest;

namespace rules {

constexpr uint64_t kInputsId = 0x1000000000000101;
constexpr uint64_t kMeasureId = 0x1000000000000102;
constexpr uint64_t kContactorId = 0x1000000000000103;
const Bytes kAck = {0x42, 0x00, 0x01, 0x00};
const Bytes kSilence = {};

struct Step {
    uint8_t slave;
    Bytes pdu;
};

// A forwarded request (group 0 and object code 0: every module); its answer has the same frame.
Bytes Fwd(uint8_t group, uint16_t objectCode, const Bytes& inner)
{
    const size_t length = inner.size() + 5;
    Bytes pdu{0x42,  static_cast<uint8_t>(length >> 8),     static_cast<uint8_t>(length),     0x00,
              group, static_cast<uint8_t>(objectCode >> 8), static_cast<uint8_t>(objectCode), 0x00};
    pdu.insert(pdu.end(), inner.begin(), inner.end());
    return pdu;
}
Bytes ToInputs(const Bytes& inner)
{
    return Fwd(5, 0x0B16, inner);
}
Bytes ToAll(const Bytes& inner)
{
    return Fwd(0, 0, inner);
}

const Bytes kEnterService = {0x64, 0x00}, kLeaveService = {0x64, 0x01}, kEnterDiagnostic = {0x68, 0x00},
            kEnterConfiguration = {0x67, 0x00}, kEnterPrivate = {0x69, 0x00, 'K', 'Q', '7', '1'},
            kEnterFactory = {0x66, 0x00, 'Z', 'W', '3', '8'}, kEnterPowerbus = {0x6B, 0x00};
const Bytes kObjectCode = {0x68, 0x03}, kObjectCodeAnswer = {0x68, 0x03, 0x01, 0x0A, 0x01};
const Bytes kLedOn = {0x68, 0x15, 0x01};
const Bytes kPrepare = {0x66, 0x12, 0x13, 0x00, 0x02, 0x00, 0x00}, kTest = {0x66, 0x12, 0x12, 0x00, 0x02, 0x10, 0x02};
const Bytes kClock = {0x03, 0x00, 0x90, 0x00, 0x03};

}  // namespace rules

using namespace rules;

// Each request after the sessions entered before it: its answer, or silence.
TEST_F(FieldSimRules, RequestsAnswerOnlyInsideTheirSessions)
{
    const Bytes dipState = Cat({0x6B, 0x22, 0x04}, Id(kInputsId));
    const Bytes address7 = {0x69, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07};
    struct Case {
        const char* what;
        std::vector<Step> before;
        Step request;
        Bytes answer;
    } cases[] = {
        // The Interface at 248.
        {"object code, no session", {}, {248, kObjectCode}, kSilence},
        {"diagnostic session before the service session", {}, {248, kEnterDiagnostic}, kSilence},
        {"object code in the service session alone", {{248, kEnterService}}, {248, kObjectCode}, kSilence},
        {"object code in the diagnostic session",
         {{248, kEnterService}, {248, kEnterDiagnostic}},
         {248, kObjectCode},
         kObjectCodeAnswer},
        {"configuration table in the configuration session",
         {{248, kEnterService}, {248, kEnterConfiguration}},
         {248, {0x68, 0x29, 0x00, 0x01}},
         kSilence},
        {"group name in the diagnostic session",
         {{248, kEnterService}, {248, kEnterDiagnostic}},
         {248, {0x67, 0x08, 0x00, 0x05}},
         kSilence},
        {"group name in the configuration session",
         {{248, kEnterService}, {248, kEnterConfiguration}},
         {248, {0x67, 0x08, 0x00, 0x05}},
         {0x67, 0x08, 0x06, 0x00, 0x05, 0x00, 'M', 0x00, 'a', 0x00, 'i', 0x00, 'n', 0x00, 0x00}},
        {"Interface address in the configuration session",
         {{248, kEnterService}, {248, kEnterConfiguration}},
         {248, address7},
         kSilence},
        {"Interface address in the private session",
         {{248, kEnterService}, {248, kEnterPrivate}},
         {248, address7},
         {0x69, 0x10, 0x00, 0x00, 0x00, 0x01}},
        {"leaving the service session leaves the others",
         {{248, kEnterService}, {248, kEnterDiagnostic}, {248, kLeaveService}},
         {248, kObjectCode},
         kSilence},
        {"the service session again does not bring them back",
         {{248, kEnterService}, {248, kEnterDiagnostic}, {248, kLeaveService}, {248, kEnterService}},
         {248, kObjectCode},
         kSilence},
        {"a session entered twice", {{248, kEnterService}}, {248, kEnterService}, {0xE4, 0x10}},
        {"leaving a session not entered", {}, {248, {0x68, 0x01}}, {0x68, 0x01}},
        {"the clock needs no session", {}, {248, kClock}, {0x03, 0x06, 0x1A, 0x01, 0x1F, 0x0C, 0x2D, 0x00}},
        {"the alarm log needs no session", {}, {1, {0x04, 0x25, 0x00, 0x00, 0x01}}, {0x04, 0x02, 0x00, 0x07}},
        {"group registers need no session", {}, {5, {0x03, 0x10, 0x00, 0x00, 0x01}}, {0x03, 0x02, 0x00, 0x0B}},
        // A module through forwarding.
        {"module versions, no session", {}, {248, ToInputs({0x68, 0x05})}, kSilence},
        {"module diagnostic session before its service session", {}, {248, ToInputs(kEnterDiagnostic)}, kSilence},
        {"LED in the module's service session alone",
         {{248, ToInputs(kEnterService)}},
         {248, ToInputs(kLedOn)},
         kSilence},
        {"LED in the module's diagnostic session",
         {{248, ToInputs(kEnterService)}, {248, ToInputs(kEnterDiagnostic)}},
         {248, ToInputs(kLedOn)},
         ToInputs(kLedOn)},
        {"LED after the module's service session was left",
         {{248, ToInputs(kEnterService)}, {248, ToInputs(kEnterDiagnostic)}, {248, ToInputs(kLeaveService)}},
         {248, ToInputs(kLedOn)},
         kSilence},
        {"LED in the sessions entered by broadcast",
         {{248, ToAll(kEnterService)}, {248, ToAll(kEnterDiagnostic)}},
         {248, ToInputs(kLedOn)},
         ToInputs(kLedOn)},
        {"dip-switch state in the diagnostic session",
         {{248, ToInputs(kEnterService)}, {248, ToInputs(kEnterDiagnostic)}},
         {248, ToInputs(dipState)},
         kSilence},
        {"dip-switch state in the powerbus session",
         {{248, ToInputs(kEnterService)}, {248, ToInputs(kEnterPowerbus)}},
         {248, ToInputs(dipState)},
         ToInputs({0x6B, 0x22, 0x01, 18, 0})},
        {"link test outside the factory session",
         {{248, ToInputs(kEnterService)}},
         {248, ToInputs(kPrepare)},
         kSilence},
        {"link test of a trigger not prepared",
         {{248, ToInputs(kEnterService)}, {248, ToInputs(kEnterFactory)}},
         {248, ToInputs(kTest)},
         kSilence},
        {"link test of a prepared trigger",
         {{248, ToInputs(kEnterService)}, {248, ToInputs(kEnterFactory)}, {248, ToInputs(kPrepare)}},
         {248, ToInputs(kTest)},
         ToInputs(kTest)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(BaseScenario());
        for (const Step& s : c.before)
            ASSERT_FALSE(Ask(s.slave, s.pdu).empty());
        EXPECT_EQ(Ask(c.request.slave, c.request.pdu), c.answer);
        EXPECT_EQ(sim->Log().back().sessionViolation, c.answer.empty()) << FormatRecord(sim->Log().back());
    }
}

// A module that is not there: nothing comes back, from the module or from the Interface, which has
// no answer of its own for it. A forwarding frame the Interface cannot read it refuses itself.
TEST_F(FieldSimRules, AModuleThatIsNotThereLeavesTheLineSilent)
{
    EnterSessions();
    struct Case {
        const char* what;
        uint8_t slave;
        Bytes request, answer;
    } cases[] = {
        {"another object code at the group", 248, Fwd(5, 0x0B99, kEnterService), kSilence},
        {"a group without modules", 248, Fwd(9, 0x0B16, {0x68, 0x05}), kSilence},
        {"at the Interface's address too", 1, Fwd(9, 0x0B16, kLedOn), kSilence},
        {"a length that disagrees with the frame",
         248,
         {0x42, 0x00, 0x09, 0x00, 0x05, 0x0B, 0x16, 0x00, 0x68, 0x05},
         {0xC2, 0x03}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.slave, c.request), c.answer) << c.what;
}

// Broadcasts are acknowledged by the Interface whatever the modules make of them; a module outside
// the session a broadcast needs does nothing.
TEST_F(FieldSimRules, ModulesActOnBroadcastsOnlyInsideTheirSessions)
{
    const Bytes address = Cat({0x67, 0x24, 0x05, 0x00, 0x09}, Id(kMeasureId));
    const Bytes configuration = Cat({0x67, 0x28, 0x05, 0x00, 0x03}, Id(kInputsId));
    const Bytes link =
        Cat(Cat(Cat({0x67, 0x34, 0x10, 0x05, 0x0B, 0x16}, Id(kInputsId)), {0x05, 0x0B, 0x20}), Id(kContactorId));
    struct Case {
        const char* what;
        std::vector<Bytes> before;  // broadcast
        Bytes request;              // broadcast
        bool acted;
    } cases[] = {
        {"address, no session", {}, address, false},
        {"address in the service session alone", {kEnterService}, address, false},
        {"address in the configuration session", {kEnterService, kEnterConfiguration}, address, true},
        {"configuration in the diagnostic session", {kEnterService, kEnterDiagnostic}, configuration, false},
        {"configuration in the configuration session", {kEnterService, kEnterConfiguration}, configuration, true},
        {"link without programming started", {kEnterService, kEnterConfiguration}, link, false},
        {"link with programming started", {kEnterService, kEnterConfiguration, {0x67, 0x30}}, link, true},
        {"programming started outside the configuration session", {kEnterService, {0x67, 0x30}}, link, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(BaseScenario());
        for (const Bytes& pdu : c.before)
            ASSERT_EQ(Ask(248, ToAll(pdu)), kAck);
        EXPECT_EQ(Ask(248, ToAll(c.request)), kAck);
        const bool acted = sim->Module(1).group == 9 || sim->Module(0).configuration == 3 || !sim->Links().empty();
        EXPECT_EQ(acted, c.acted);
    }
}

// A request that comes before the pause the last one asks for is over (150 ms after a broadcast, 600
// ms after a failed one, counted between the starts of the two, from the earliest the first can have
// come) gets no answer, as from a device still busy; the pause then counts from it.
TEST_F(FieldSimRules, RequestsThatComeTooSoonAreNotAnswered)
{
    // The earliest a request is taken, the slack for late time stamps allowed.
    constexpr int64_t kBroadcastEnd = kBroadcastGapMs - kGapToleranceMs, kFailureEnd = kFailureGapMs - kGapToleranceMs;
    struct Timed {
        int64_t atMs;
        Step step;
        int64_t stampedLateMs = 0;  // the arrival stamped this much after the first byte came
    };
    struct Case {
        const char* what;
        std::vector<Timed> before;
        int64_t probeAtMs;
        bool answered;
    } cases[] = {
        {"at once after an answer", {{0, {248, kClock}}}, 0, true},
        {"at once after a broadcast", {{0, {248, ToAll(kEnterService)}}}, 0, false},
        {"just before the pause after a broadcast ends", {{0, {248, ToAll(kEnterService)}}}, kBroadcastEnd - 10, false},
        {"when the pause after a broadcast ends", {{0, {248, ToAll(kEnterService)}}}, kBroadcastEnd, true},
        {"just before the pause after an exception ends",
         {{0, {248, kEnterService}}, {0, {248, kEnterService}}},
         kFailureEnd - 10,
         false},
        {"600 ms after an exception", {{0, {248, kEnterService}}, {0, {248, kEnterService}}}, 600, true},
        {"just before the pause after silence ends", {{0, {77, kClock}}}, kFailureEnd - 10, false},
        {"when the pause after silence ends", {{0, {77, kClock}}}, kFailureEnd, true},
        {"after a request outside its session", {{0, {248, kObjectCode}}}, 200, false},
        {"the pause counts from a request that came too soon",
         {{0, {77, kClock}}, {100, {248, kClock}}},
         100 + kFailureEnd - 10,
         false},
        {"and ends 600 ms after it", {{0, {77, kClock}}, {100, {248, kClock}}}, 700, true},
        // A loaded machine wakes the simulator late to a request: its stamp shortens no pause kept.
        {"600 ms after a failed request stamped late", {{0, {77, kClock}, 150}}, 600, true},
        {"before the pause after a failed request stamped late", {{0, {77, kClock}, 150}}, kFailureEnd - 10, false},
        {"150 ms after a broadcast stamped late", {{0, {248, ToAll(kEnterService)}, 150}}, 150, true},
    };
    const int64_t start = clock.MonotonicMs();
    int64_t base = start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(BaseScenario());
        base += 10'000;
        for (const Timed& t : c.before)
            sim->Handle(MakeFrame(t.step.slave, t.step.pdu), base + t.atMs + t.stampedLateMs, base + t.atMs);
        const Reply reply = sim->Handle(MakeFrame(248, kClock), base + c.probeAtMs);
        EXPECT_EQ(!reply.chunks.empty(), c.answered);
        const RequestRecord r = sim->Log().back();
        EXPECT_EQ(r.tooSoon, !c.answered) << FormatRecord(r);
        EXPECT_EQ(r.outcome, c.answered ? "answer" : "busy");
        sim->ClearLog();
        const auto kept = sim->Violations();
        EXPECT_EQ(!kept.empty() && kept.back().timeMs == base + c.probeAtMs, !c.answered)
            << "kept when the log is cleared";
    }

    // A write that comes too soon changes nothing; a corrupt frame counts as a failed request.
    Load(BaseScenario());
    sim->NoteCorruptFrame(base + 20'000);
    EXPECT_TRUE(sim->Handle(MakeFrame(5, {0x06, 0x10, 0x00, 0x00, 0x63}), base + 20'010).chunks.empty());
    EXPECT_FALSE(sim->Handle(MakeFrame(5, {0x03, 0x10, 0x00, 0x00, 0x01}), base + 20'800).chunks.empty());
    EXPECT_EQ(sim->Log().back().answer, MakeFrame(5, {0x03, 0x02, 0x00, 0x0B}));
}

// The lenient mode, for trying a client by hand, answers what the rules would leave unanswered and
// still marks it in the log.
TEST_F(FieldSimRules, LenientModeAnswersButStillMarks)
{
    sim->SetLenient(true);
    EXPECT_EQ(Ask(248, kObjectCode), kObjectCodeAnswer);
    EXPECT_TRUE(sim->Log().back().sessionViolation);
    sim->Handle(MakeFrame(248, kEnterService), clock.MonotonicMs());
    sim->Handle(MakeFrame(248, kEnterService), clock.MonotonicMs());  // exception 0x10: failed
    EXPECT_FALSE(sim->Handle(MakeFrame(248, kClock), clock.MonotonicMs() + 10).chunks.empty());
    EXPECT_TRUE(sim->Log().back().tooSoon);
}
