// The client's vendor functions against the field simulator on a pseudo-terminal, with sessions
// enforced: what the simulator received is read back from its request log, and the pauses the
// client keeps are judged by the simulator's own check. Client and simulator share one fake clock,
// so the pauses cost no real time; only the client's read time-out is real.
#include "ModbusClient.h"

#include "Clock.h"
#include "FieldSimulator.h"
#include "PtyServer.h"
#include "RequestLog.h"
#include "peers/LogSandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using fieldsim::Bytes;
using ::testing::ElementsAre;

namespace {

// Requests keep going to this address even after the first test assigns the Interface address
// 0x21, so the scenario's own address (1) and the assigned one never have to match it. Answers are
// framed with it too.
constexpr uint8_t kService = 248;
constexpr uint16_t kInterfaceCode = 0x2101;
constexpr uint16_t kInputsCode = 0x2201;  // type 22 at group 5: LED, dip switches, address by id
// In a request an id travels as eight bytes, most significant first: this one ends a frame as 10
// 00 00 00 00 00 01 01.
constexpr uint64_t kInputsId = 0x1000000000000101;
constexpr uint16_t kCommandCode = 0x3201;  // type 32, also at group 5
constexpr uint64_t kCommandId = 0x1000000000000102;
constexpr uint16_t kDisplayCode = 0x4801;  // type 48 at group 9, holds group names

// The values are tied to expectations further down, so change both together. Module order matters:
// sim->Module(0) is the inputs module and Module(1) the command module. The names of groups 8 and
// 6 have 16 and 17 characters, just inside and just outside a 17-unit buffer that also holds the
// terminator. The command module carries no firmware on purpose, and the link names the inputs
// module first.
nlohmann::json Installation()
{
    return nlohmann::json::parse(R"({
      "interface": {
        "type": 48, "object_code": "0x2101", "address": 1, "model_text": "SL-IF01",
        "clock": "2026-03-01T08:00:00",
        "firmware": [{"kind": "0x11", "version_a": "1.2.3", "application": "2.4.1", "boot_loader": "1.0.7"}],
        "holds_group_names": true,
        "group_names": {"5": "Main", "6": "ABCDEFGHIJKLMNOPQ", "8": "ABCDEFGHIJKLMNOP"}
      },
      "modules": [
        {"type": 22, "object_code": "0x2201", "id": "0x1000000000000101", "group": 5, "model_text": "IN-3I",
         "configuration": 255, "dip_switches": [18, 0], "configurations": [{"configuration": 3, "type": 22, "object_code": "0x2201"}],
         "firmware": [{"kind": "0x21", "version_a": "1.0.0", "application": "1.3.0", "boot_loader": "1.0.0"}]},
        {"type": 32, "object_code": "0x3201", "id": "0x1000000000000102", "group": 5, "model_text": "CC-1"},
        {"type": 48, "object_code": "0x4801", "id": "0x1000000000000103", "group": 9, "model_text": "DS-GN",
         "holds_group_names": true, "group_names": {"5": "Panel"}}
      ],
      "links": [["0x1000000000000101", "0x1000000000000102"]]
    })");
}

// Turns "0C 22" into the bytes 0x0C and 0x22. Spaces are skipped one at a time and each byte takes
// two characters, so write every byte with two digits. Text that is not hexadecimal makes
// std::stoi throw, which fails the test.
Bytes Hex(const std::string& text)
{
    Bytes out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Members are destroyed in reverse order of declaration, so the client goes first, then the
// server, the simulator and the clock they run on. Keep the clock above the simulator and the
// simulator above the server.
class VendorAgainstSimulator : public ::testing::Test {
protected:
    VendorAgainstSimulator() { SetDefaultClock(&clock); }
    ~VendorAgainstSimulator() override
    {
        // The client and server are shut down while the fake clock is still installed. Only then
        // is the default clock cleared, so that no pointer to this fixture's member outlives it.
        Stop();
        SetDefaultClock(nullptr);
    }

    // May be called again within a test: the old simulator is dropped and a new one begins with an
    // empty log, no open session and no faults.
    void Start(const nlohmann::json& scenario = Installation())
    {
        Stop();
        sim = std::make_unique<fieldsim::FieldSimulator>(fieldsim::ParseScenario(scenario.dump(), "test"), clock);
        server = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{});
        server->Start();
        client.SetPort(server->SlavePath());
        // A fatal assertion in a helper leaves only the helper, not the test that called it, so
        // after a failed open the test body still runs on and reports further failures.
        ASSERT_TRUE(client.Open());
    }

    // Takes things down in the reverse order of Start(): first the side that sends, then the
    // server that works on the simulator, then the simulator itself. It also runs before the first
    // Start(), when both pointers are still empty and reset() does nothing.
    void Stop()
    {
        client.Close();
        server.reset();
        sim.reset();
    }

    // Needs a started simulator, since the fault is stored there. A later Start() loses it.
    void Fault(const std::string& json) { sim->AddFault(fieldsim::ParseFault(json)); }

    // The request PDUs the simulator received from log record `from` on.
    std::vector<Bytes> RequestPdus(size_t from = 0) const
    {
        std::vector<Bytes> pdus;
        const auto log = sim->Log();
        for (size_t i = from; i < log.size(); ++i) {
            const Bytes& frame = log[i].request;
            // A frame is one address byte, the PDU and two checksum bytes, so F8 64 00 plus
            // checksum yields 64 00. A frame too short for that still adds an empty entry, which
            // keeps the index of a PDU equal to its log record's index minus `from`.
            pdus.emplace_back(frame.size() >= 3 ? Bytes(frame.begin() + 1, frame.end() - 2) : Bytes{});
        }
        return pdus;
    }

    // Every request kept the pause the one before it asked for (no slack: the clock is fake).
    void ExpectNoGaps() const
    {
        // The check covers the whole log since Start(), so one call at the end of a test judges
        // all its requests. Each violation is reported as a failure of its own.
        for (const fieldsim::GapViolation& v : fieldsim::CheckGaps(sim->Log(), 0))
            ADD_FAILURE() << fieldsim::FormatViolation(v);
    }

    // The other sessions and the vendor reads are answered only once this session is open, so
    // tests call it right after Start().
    void EnterService() { ASSERT_EQ(client.ServiceSession(kService, true), kMbOk); }

    peer::LogSandbox log;
    FakeClock clock{100'000};
    std::unique_ptr<fieldsim::FieldSimulator> sim;
    std::unique_ptr<fieldsim::PtyServer> server;
    TModbusClient client;
};

}  // namespace

// Every vendor operation in an order that satisfies the sessions, each request as the simulator
// received it, and what the simulator did with it.
TEST_F(VendorAgainstSimulator, EveryOperationArrivesByteForByte)
{
    Start();
    // Taken before the first request, because later calls move and reconfigure a module. The
    // client reads its table ahead of those calls, and the two are compared only at the end.
    const Bytes tableAtStart = sim->ConfigurationTable();
    uint16_t objectCode = 0;
    uint32_t versions[9] = {}, moduleVersions[3] = {};
    // The counts go in as the capacity of the arrays and come back as the number of values filled
    // in: 9 goes in and 3 comes out for one firmware record.
    uint32_t count = 9, moduleCount = 3;
    uint8_t table[kMbTableCapacity], links[kMbTableCapacity];
    uint32_t tableLength = 0, linksLength = 0;
    char16_t name[17] = {}, displayName[17] = {};
    uint8_t state = 0, second = 0;
    // The inputs module is at group 12 once its address is assigned.
    const TLinkModule inputs{12, kInputsCode, kInputsId}, command{5, kCommandCode, kCommandId};
    // The rows are one script, not independent cases: each relies on the sessions and addresses
    // left by those before it, so a row can't be moved or removed alone. The lambdas write into
    // the locals above, which are checked after the loop. In a module request the two bytes after
    // 42 count what follows: in 42 00 07 00 05 22 01 00 68 00 these are seven bytes, with group 5,
    // code 0x2201 and the forwarded request 68 00.
    struct Case {
        const char* name;
        std::function<uint16_t()> call;
        const char* request;
    } cases[] = {
        {"service", [&] { return client.ServiceSession(kService, true); }, "64 00"},
        {"diagnostic", [&] { return client.DiagnosticSession(kService, true); }, "68 00"},
        {"configuration", [&] { return client.ConfigurationSession(kService, true); }, "67 00"},
        {"private", [&] { return client.PrivateSession(kService, true); }, "69 00 4B 51 37 31"},
        {"object code", [&] { return client.ReadInterfaceObjectCode(kService, objectCode); }, "68 03"},
        {"versions", [&] { return client.ReadInterfaceVersions(kService, versions, count); }, "68 05"},
        {"configuration table", [&] { return client.ReadConfiguration(kService, table, tableLength); }, "68 29 00 01"},
        {"links table", [&] { return client.ReadLinks(kService, links, linksLength); }, "68 30 00 01"},
        {"group name", [&] { return client.ReadInterfaceGroupName(kService, 5, name, 17); }, "67 08 00 05"},
        {"write group name", [&] { return client.WriteInterfaceGroupName(kService, 7, u"K\u00FCche"); },
         "67 07 07 00 07 00 4B 00 FC 00 63 00 68 00 65 00 00"},
        {"Interface address", [&] { return client.AssignInterfaceAddress(kService, 0x21); },
         "69 10 00 00 00 01 02 00 21"},
        {"leave private", [&] { return client.PrivateSession(kService, false); }, "69 01"},
        {"leave configuration", [&] { return client.ConfigurationSession(kService, false); }, "67 01"},
        {"leave diagnostic", [&] { return client.DiagnosticSession(kService, false); }, "68 01"},
        {"module service, all", [&] { return client.ModuleServiceSession(kService, 0, 0, true); },
         "42 00 07 00 00 00 00 00 64 00"},
        {"module diagnostic", [&] { return client.ModuleDiagnosticSession(kService, 5, kInputsCode, true); },
         "42 00 07 00 05 22 01 00 68 00"},
        {"module versions",
         [&] { return client.ReadModuleVersions(kService, 5, kInputsCode, moduleVersions, moduleCount); },
         "42 00 07 00 05 22 01 00 68 05"},
        {"LED on", [&] { return client.SetModuleDiagnosticLed(kService, 5, kInputsCode, true); },
         "42 00 08 00 05 22 01 00 68 15 01"},
        {"LED off", [&] { return client.SetModuleDiagnosticLed(kService, 5, kInputsCode, false); },
         "42 00 08 00 05 22 01 00 68 15 00"},
        {"leave module diagnostic", [&] { return client.ModuleDiagnosticSession(kService, 5, kInputsCode, false); },
         "42 00 07 00 05 22 01 00 68 01"},
        {"module configuration, all", [&] { return client.ModuleConfigurationSession(kService, 0, 0, true); },
         "42 00 07 00 00 00 00 00 67 00"},
        {"module address", [&] { return client.AssignModuleAddress(kService, kInputsId, 12); },
         "42 00 12 00 00 00 00 00 67 24 05 00 0C 10 00 00 00 00 00 01 01"},
        {"dip-switch configuration", [&] { return client.AssignModuleDipSwitchConfig(kService, kInputsId, 3); },
         "42 00 12 00 00 00 00 00 67 28 05 00 03 10 00 00 00 00 00 01 01"},
        {"module powerbus", [&] { return client.ModulePowerbusSession(kService, 12, kInputsCode, true); },
         "42 00 07 00 0C 22 01 00 6B 00"},
        {"dip-switch state",
         [&] { return client.ReadDipSwitchState(kService, 12, kInputsCode, kInputsId, state, second); },
         "42 00 10 00 0C 22 01 00 6B 22 04 10 00 00 00 00 00 01 01"},
        {"leave module powerbus", [&] { return client.ModulePowerbusSession(kService, 12, kInputsCode, false); },
         "42 00 07 00 0C 22 01 00 6B 01"},
        {"module factory", [&] { return client.ModuleFactorySession(kService, 12, kInputsCode, true); },
         "42 00 0B 00 0C 22 01 00 66 00 5A 57 33 38"},
        {"prepare link test", [&] { return client.TestLink(kService, 12, kInputsCode, 0); },
         "42 00 0C 00 0C 22 01 00 66 12 13 00 02 00 00"},
        {"test link", [&] { return client.TestLink(kService, 12, kInputsCode, 0x0A0B); },
         "42 00 0C 00 0C 22 01 00 66 12 12 00 02 0A 0B"},
        {"leave module factory", [&] { return client.ModuleFactorySession(kService, 12, kInputsCode, false); },
         "42 00 07 00 0C 22 01 00 66 01"},
        {"start programming", [&] { return client.StartLinkProgramming(kService); }, "42 00 07 00 00 00 00 00 67 30"},
        {"unlink", [&] { return client.LinkModules(kService, inputs, command, false); },
         "42 00 1E 00 00 00 00 00 67 34 11 0C 22 01 10 00 00 00 00 00 01 01 05 32 01 10 00 00 00 00 00 01 02"},
        {"link", [&] { return client.LinkModules(kService, command, inputs, true); },
         "42 00 1E 00 00 00 00 00 67 34 10 05 32 01 10 00 00 00 00 00 01 02 0C 22 01 10 00 00 00 00 00 01 01"},
        {"display group name",
         [&] { return client.ReadDisplayGroupName(kService, 9, kDisplayCode, 5, displayName, 17); },
         "42 00 09 00 09 48 01 00 67 08 00 05"},
        {"write display group name",
         [&] { return client.WriteDisplayGroupName(kService, 9, kDisplayCode, 6, u"Hall"); },
         "42 00 14 00 09 48 01 00 67 07 06 00 06 00 48 00 61 00 6C 00 6C 00 00"},
        {"module service, leave all", [&] { return client.ModuleServiceSession(kService, 0, 0, false); },
         "42 00 07 00 00 00 00 00 64 01"},
        {"leave service", [&] { return client.ServiceSession(kService, false); }, "64 01"},
    };
    for (const Case& c : cases) {
        const size_t before = sim->Log().size();
        EXPECT_EQ(c.call(), kMbOk) << c.name;
        const auto pdus = RequestPdus(before);
        // Exactly one request per call also rules out silent repeats. The assertion is fatal
        // because pdus[0] must exist and the later rows depend on this one having gone through.
        ASSERT_EQ(pdus.size(), 1u) << c.name;
        EXPECT_EQ(pdus[0], Hex(c.request)) << c.name;
    }
    for (const fieldsim::RequestRecord& r : sim->Log())
        EXPECT_FALSE(r.sessionViolation) << fieldsim::FormatRecord(r);
    ExpectNoGaps();

    EXPECT_EQ(objectCode, kInterfaceCode);
    EXPECT_EQ(count, 3u);
    // Three values per record: the kind in the top byte with the first version below it, then the
    // application and the boot loader. Kind 0x11 with 1.2.3 gives 0x11010203, and 2.4.1 gives
    // 0x00020401.
    EXPECT_THAT(std::vector<uint32_t>(versions, versions + 3), ElementsAre(0x11010203, 0x00020401, 0x00010007));
    EXPECT_EQ(moduleCount, 3u);
    EXPECT_THAT(moduleVersions, ElementsAre(0x21010000, 0x00010300, 0x00010000));
    EXPECT_EQ(Bytes(table, table + tableLength), tableAtStart);
    // The links were read before the unlink row, so this is the scenario's link: the two ids back
    // to back, inputs module first.
    EXPECT_EQ(Bytes(links, links + linksLength), Hex("10 00 00 00 00 00 01 01 10 00 00 00 00 00 01 02"));
    EXPECT_EQ(std::u16string(name), u"Main");
    EXPECT_EQ(std::u16string(displayName), u"Panel");
    EXPECT_EQ(sim->GroupName(7), "K\u00FCche");
    EXPECT_EQ(sim->InterfaceAddress(), 0x21);
    EXPECT_EQ(sim->Module(0).group, 12);
    EXPECT_EQ(sim->Module(0).configuration, 3);
    EXPECT_EQ(state, 3) << "s2 after the configuration was assigned";
    // The first of the scenario's two dip-switch values, 18, whereas the state above follows the
    // assigned configuration.
    EXPECT_EQ(second, 18);
    // The trigger of the second TestLink() call. The call with 0 before it goes out under another
    // code, 13 in place of 12, and only prepares the test.
    EXPECT_EQ(sim->Module(0).lastTestTrigger, 0x0A0B);
    EXPECT_FALSE(sim->Module(0).led);
    ASSERT_EQ(sim->Links().size(), 1u) << "unlinked, then linked again";
    // The scenario's link had the inputs module first and the new one was made with the command
    // module first, so this id shows that the old link really went and is not just still there.
    EXPECT_EQ(sim->Links()[0].id1, kCommandId);
    EXPECT_EQ(sim->InterfaceSessions(), 0u);
}

// The private session's code goes only with the entry; the answer echoes 69 00 or 69 01, and the
// Interface's address is assigned only inside the session: outside it nothing answers, and the
// client reports no answer. Entering an open session is exception 0x10, from the Interface and from
// a module alike.
TEST_F(VendorAgainstSimulator, SessionsAsTheSimulatorEnforcesThem)
{
    Start();
    EXPECT_EQ(client.PrivateSession(kService, true), kMbNoAnswer) << "outside the service session";
    EnterService();
    EXPECT_EQ(client.AssignInterfaceAddress(kService, 7), kMbNoAnswer) << "outside the private session";
    EXPECT_EQ(client.PrivateSession(kService, true), kMbOk);
    // The high byte of a result tells who refused and the low byte is the exception code: 0x0310
    // is exception 0x10 from the Interface, 0x0510 further down is the same exception from a
    // module.
    EXPECT_EQ(client.PrivateSession(kService, true), 0x0310);
    EXPECT_EQ(client.AssignInterfaceAddress(kService, 7), kMbOk);
    EXPECT_EQ(client.PrivateSession(kService, false), kMbOk);
    EXPECT_EQ(client.AssignInterfaceAddress(kService, 8), kMbNoAnswer) << "the session was left";
    EXPECT_EQ(client.ServiceSession(kService, true), 0x0310);

    EXPECT_EQ(client.ModuleServiceSession(kService, 5, kInputsCode, true), kMbOk);
    EXPECT_EQ(client.ModuleServiceSession(kService, 5, kInputsCode, true), 0x0510);
    EXPECT_EQ(client.ModuleFactorySession(kService, 5, kInputsCode, true), kMbOk);
    EXPECT_EQ(client.ModuleFactorySession(kService, 5, kInputsCode, false), kMbOk);

    const auto pdus = RequestPdus();
    // The indices count one log record per call since Start(), and unanswered requests are logged
    // as well: 0 is the attempt outside the service session, 3 and 4 the two entries inside it, 6
    // the leaving. An added call above shifts them, also 11 and 12 below.
    const std::vector<Bytes> privateRequests = {pdus[0], pdus[3], pdus[4], pdus[6]};
    EXPECT_THAT(privateRequests, ElementsAre(Hex("69 00 4B 51 37 31"), Hex("69 00 4B 51 37 31"),
                                             Hex("69 00 4B 51 37 31"), Hex("69 01")));
    EXPECT_EQ(pdus[11], Hex("42 00 0B 00 05 22 01 00 66 00 5A 57 33 38"));
    EXPECT_EQ(pdus[12], Hex("42 00 07 00 05 22 01 00 66 01"));
    // Still 7: the attempt to assign 8 after leaving the session changed nothing.
    EXPECT_EQ(sim->InterfaceAddress(), 7);
    // No module there: nothing comes back, neither from a module nor from the Interface.
    EXPECT_EQ(client.ModuleServiceSession(kService, 5, 0x7777, true), kMbNoAnswer);
    ExpectNoGaps();
}

TEST_F(VendorAgainstSimulator, GroupNames)
{
    Start();
    EnterService();
    char16_t name[17];
    EXPECT_EQ(client.ReadInterfaceGroupName(kService, 5, name, 17), kMbNoAnswer) << "outside the configuration session";
    ASSERT_EQ(client.ConfigurationSession(kService, true), kMbOk);

    // All reads use the same 17-unit buffer, which holds 16 characters and the terminator. Group 4
    // has no name in the scenario and so reads as empty. The stored text is compared only where
    // the result is kMbOk.
    struct Case {
        const char* name;
        uint8_t group;
        const char* fault;
        uint16_t result;
        std::u16string stored;
    } cases[] = {
        {"empty: the terminator alone", 4, nullptr, kMbOk, u""},
        {"16 characters fit", 8, nullptr, kMbOk, u"ABCDEFGHIJKLMNOP"},
        {"17 characters do not", 6, nullptr, kMbNameTooLong, u""},
        {"no terminator", 5, R"({"kind": "no_terminator"})", kMbNameUnterminated, u""},
    };
    for (const Case& c : cases) {
        if (c.fault)
            Fault(c.fault);
        // Without the refill, text left by the previous row could pass for a fresh answer.
        std::fill(std::begin(name), std::end(name), u'?');
        EXPECT_EQ(client.ReadInterfaceGroupName(kService, c.group, name, 17), c.result) << c.name;
        // After a failed read the buffer may hold no terminator, and building a string from it
        // would then run past its end.
        if (c.result == kMbOk) {
            EXPECT_EQ(std::u16string(name), c.stored) << c.name;
        }
    }
    // The empty name came as 67 08 02 00 04 00 00.
    const auto log = sim->Log();
    // Record 3 is the first row's read, after the service entry, the refused read and the
    // configuration entry. The 02 counts 16-bit words: the group number and the terminator.
    EXPECT_EQ(log[3].answer, fieldsim::MakeFrame(kService, Hex("67 08 02 00 04 00 00")));

    // Beyond ASCII and beyond the basic plane, written and read back.
    const std::u16string text = u"Z\u00E4hler \u2192 \U0001F50C";
    // The plug symbol takes two UTF-16 units, so the text is 11 units long and fits the buffer
    // with its terminator.
    ASSERT_EQ(client.WriteInterfaceGroupName(kService, 10, text), kMbOk);
    EXPECT_EQ(sim->GroupName(10), "Z\u00E4hler \u2192 \U0001F50C");
    EXPECT_EQ(client.ReadInterfaceGroupName(kService, 10, name, 17), kMbOk);
    EXPECT_EQ(std::u16string(name), text);
    ExpectNoGaps();
}

TEST_F(VendorAgainstSimulator, PagedTables)
{
    // Page size chosen so that the configuration table takes three pages.
    Start();
    // The first start only measures the table. It is counted in 16-bit words, as the page size is,
    // hence the division by two.
    const size_t words = sim->ConfigurationTable().size() / 2;
    nlohmann::json scenario = Installation();
    // Rounds up, so that the remainder still fits on the third page: 100 words would give pages of
    // 34, 34 and 32. Rounding down would need a fourth page.
    scenario["page_words"] = (words + 2) / 3;
    Start(scenario);
    const Bytes expected = sim->ConfigurationTable();
    EnterService();
    ASSERT_EQ(client.DiagnosticSession(kService, true), kMbOk);

    // The 16 extra bytes behind the capacity act as a guard: the first of them must still be 0xEE
    // after each read.
    std::vector<uint8_t> table(kMbTableCapacity + 16, 0xEE);
    uint32_t length = 0;
    size_t from = sim->Log().size();
    EXPECT_EQ(client.ReadConfiguration(kService, table.data(), length), kMbOk);
    EXPECT_THAT(RequestPdus(from), ElementsAre(Hex("68 29 00 01"), Hex("68 29 00 02"), Hex("68 29 00 03")));
    EXPECT_EQ(Bytes(table.begin(), table.begin() + length), expected);
    EXPECT_EQ(sim->Log().back().answer[5], 3) << "the last answer's page count";

    // An occurrence is counted from the moment the fault is added, not from the start of the log:
    // although the table was already read once above, occurrence 2 hits page 2 of the new read.
    // That is why the expected number of requests equals the faulty page's number.
    struct Case {
        const char* name;
        const char* fault;
        bool links;
        uint16_t result;
        size_t requests;
    } cases[] = {
        {"page 2 answered as page 3", R"({"kind": "page_mismatch", "sub": "0x29", "occurrence": 2})", false,
         kMbPageNumber, 2},
        {"status not 1", R"({"kind": "status", "status": 0, "sub": "0x30"})", true, kMbPageStatus, 1},
        {"status not 1 on a later page", R"({"kind": "status", "status": 2, "sub": "0x29", "occurrence": 3})", false,
         kMbPageStatus, 3},
    };
    for (const Case& c : cases) {
        // Removes the previous row's fault, so that it can't also act on this row's read.
        sim->ClearFaults();
        Fault(c.fault);
        from = sim->Log().size();
        // Each read overwrites the buffer, so the guard bytes are set again before the next one.
        std::fill(table.begin(), table.end(), 0xEE);
        const uint16_t result = c.links ? client.ReadLinks(kService, table.data(), length)
                                        : client.ReadConfiguration(kService, table.data(), length);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(RequestPdus(from).size(), c.requests) << c.name << ": the read ends at the faulty page";
        EXPECT_LE(length, kMbTableCapacity) << c.name;
        EXPECT_EQ(table[kMbTableCapacity], 0xEE) << c.name << ": nothing written past the buffer";
    }
    ExpectNoGaps();
}

// 8438 bytes in full pages of 123 words: page 34 would overflow the 8192-byte buffer and ends the
// read with an error, never with a shortened table.
TEST_F(VendorAgainstSimulator, PagedTableLongerThanTheBuffer)
{
    Start();
    EnterService();
    ASSERT_EQ(client.DiagnosticSession(kService, true), kMbOk);
    Fault(R"({"kind": "oversize", "bytes": 8438, "sub": "0x29"})");
    std::vector<uint8_t> table(kMbTableCapacity + 16, 0xEE);
    uint32_t length = 0;
    const size_t from = sim->Log().size();
    EXPECT_EQ(client.ReadConfiguration(kService, table.data(), length), kMbAnswerTooLong);
    const auto pdus = RequestPdus(from);
    // A page is 246 bytes. After 33 pages 8118 bytes are in the buffer, and the 34th would bring
    // them to 8364, above 8192. The client learns this only from the answer, so page 34 (0x22) is
    // still requested, but page 35 is not.
    ASSERT_EQ(pdus.size(), 34u);
    EXPECT_EQ(pdus.back(), Hex("68 29 00 22"));
    EXPECT_LE(length, kMbTableCapacity);
    EXPECT_EQ(table[kMbTableCapacity], 0xEE) << "nothing written past the buffer";
    ExpectNoGaps();
}

// A broadcast is answered by the Interface alone with 42 00 01 00; the modules act on it while the
// client waits 150 ms before its next request.
TEST_F(VendorAgainstSimulator, WaitsAfterABroadcastAsTheSimulatorSeesIt)
{
    Start();
    EnterService();
    // Group 0 with object code 0 addresses all modules. Both sessions are opened that way because
    // the address request is itself a broadcast, in which the module is picked by its id.
    ASSERT_EQ(client.ModuleServiceSession(kService, 0, 0, true), kMbOk);
    ASSERT_EQ(client.ModuleConfigurationSession(kService, 0, 0, true), kMbOk);
    EXPECT_EQ(client.AssignModuleAddress(kService, kCommandId, 14), kMbOk);
    // Has to be read before the next call, as the pause belongs to the request just made.
    EXPECT_EQ(client.Delay(), 150u);
    // The request goes to group 14, where nothing would answer unless the module had already taken
    // over its new address.
    EXPECT_EQ(client.ModuleServiceSession(kService, 14, kCommandCode, false), kMbOk) << "found at its new address";
    EXPECT_EQ(sim->Module(1).group, 14);
    EXPECT_EQ(sim->Module(0).group, 5) << "another id: unchanged";

    const auto log = sim->Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[3].answer, fieldsim::MakeFrame(kService, Hex("42 00 01 00")));
    // Starts at 1 because each request is measured against the one before it. Three of the five
    // are broadcasts: the two session entries and the address assignment.
    for (size_t i = 1; i < log.size(); ++i) {
        if (log[i - 1].broadcast) {
            EXPECT_GE(log[i].timeMs - log[i - 1].timeMs, 150) << fieldsim::FormatRecord(log[i]);
        }
    }
    ExpectNoGaps();
}

// A module's exception to the diagnostic LED request comes back one byte shorter than the echo the
// client waits for: the client waits out its read time-out and reports a wrong length, not 0x05nn.
TEST_F(VendorAgainstSimulator, ForwardedLedExceptionIsAShortAnswer)
{
    Start();
    EnterService();
    ASSERT_EQ(client.ModuleServiceSession(kService, 5, kInputsCode, true), kMbOk);
    ASSERT_EQ(client.ModuleDiagnosticSession(kService, 5, kInputsCode, true), kMbOk);
    // The exception comes back as 42 00 07 00 05 22 01 00 E8 04, ten bytes, where E8 is 68 with
    // the top bit set. The expected echo ends in 68 15 01 and has eleven.
    Fault(R"({"kind": "module_exception", "inner_function": "0x68", "inner_sub": "0x15", "code": 4})");
    EXPECT_EQ(client.SetModuleDiagnosticLed(kService, 5, kInputsCode, true), kMbBadLength);
    EXPECT_EQ(client.Delay(), 600u);
    const fieldsim::RequestRecord refused = sim->Log().back();
    EXPECT_EQ(refused.answer, fieldsim::MakeFrame(kService, Hex("42 00 07 00 05 22 01 00 E8 04")));
    EXPECT_FALSE(sim->Module(0).led);

    // The fault acted on one request only, so the same call now succeeds without ClearFaults(),
    // which also shows that the client recovers from the short answer.
    EXPECT_EQ(client.SetModuleDiagnosticLed(kService, 5, kInputsCode, true), kMbOk);
    EXPECT_TRUE(sim->Module(0).led);
    // The request after the failed one came no sooner than 600 ms after it.
    ExpectNoGaps();
}

// A device that carries no firmware records still answers one record with application version 0,
// which the client takes at the first try; the request log shows a single exchange.
TEST_F(VendorAgainstSimulator, VersionsOfADeviceWithoutRecordsInOneTry)
{
    nlohmann::json scenario = Installation();
    // Only the Interface needs this. The command module used below has no firmware entry in the
    // scenario to begin with.
    scenario["interface"].erase("firmware");
    Start(scenario);
    EnterService();
    ASSERT_EQ(client.DiagnosticSession(kService, true), kMbOk);
    // Filled with 1 so that a 0 found afterwards must come from the answer and not from the
    // initial value.
    uint32_t values[9] = {1, 1, 1};
    uint32_t count = 9;
    EXPECT_EQ(client.ReadInterfaceVersions(kService, values, count), kMbOk);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(values[1], 0u) << "application version 0";

    uint32_t moduleValues[3] = {1, 1, 1};
    uint32_t moduleCount = 3;
    ASSERT_EQ(client.ModuleServiceSession(kService, 5, kCommandCode, true), kMbOk);
    ASSERT_EQ(client.ModuleDiagnosticSession(kService, 5, kCommandCode, true), kMbOk);
    const size_t before = sim->Log().size();
    EXPECT_EQ(client.ReadModuleVersions(kService, 5, kCommandCode, moduleValues, moduleCount), kMbOk);
    EXPECT_EQ(moduleCount, 3u);
    EXPECT_EQ(moduleValues[1], 0u);
    // A version of 0 must not be taken for a failed read and asked for again, which would add a
    // second record here.
    EXPECT_EQ(sim->Log().size(), before + 1);
}
