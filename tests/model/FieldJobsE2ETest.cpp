// The field jobs end to end: the client on a pseudo-terminal, the field simulator behind it (sessions
// enforced).
#include "CommLog.h"
#include "Config.h"
#include "FieldJob.h"
#include "FieldJobsSupport.h"
#include "FieldLinks.h"
#include "FieldStructure.h"
#include "ProjectFile.h"
#include "peers/PtyPeer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The file is parsed anew at each call and returned by value, so a test may change its scenario
// without touching another's. A file that is missing or malformed makes the parser throw, which
// fails the test.
json ImportScenario()
{
    std::ifstream in(JEK_FIXTURES "/fieldjobs/import.json");
    return json::parse(in);
}

// The Interface and three universal modules, all switches at 0, the modules without addresses.
json SoftwareScenario()
{
    std::ifstream in(JEK_FIXTURES "/fieldjobs/addressing.json");
    return json::parse(in);
}

struct Seen {
    uint64_t id;
    int channel;
    // Indexes into the structure's entries, -1 for none. A pair points at each other: in the
    // import scenario entry 2 has next 3, and entry 3 has previous 2.
    int pairedNext, pairedPrevious;
    uint8_t group;
    int32_t type;
};

// Turns the simulator's log into short texts that a test can compare as a list. The slave is
// decimal and the codes are hex: function 16 sent to 248 becomes "248:10". A request wrapped in
// function 0x42 shows its inner function and sub instead, as in "42:64 00 all", and its slave is
// not shown, so these texts cannot prove which module was addressed.
std::vector<std::string> RequestKinds(const std::vector<fieldsim::RequestRecord>& log)
{
    std::vector<std::string> kinds;
    for (const auto& r : log) {
        char text[32];
        // A negative sub means that the request has none, as with register reads, and is left out
        // of the text. The longest 0x42 text, "42:67 30 all", has 12 characters, well within the
        // buffer.
        if (r.function == 0x42)
            std::snprintf(text, sizeof text, "42:%02X %02X%s", r.innerFunction & 0xFF, r.innerSub & 0xFF,
                          r.broadcast ? " all" : "");
        else if (r.sub < 0)
            std::snprintf(text, sizeof text, "%u:%02X", r.slave, r.function);
        else
            std::snprintf(text, sizeof text, "%u:%02X %02X", r.slave, r.function, r.sub & 0xFF);
        kinds.push_back(text);
    }
    return kinds;
}

}  // namespace

// Follows the whole path of an import: the structure is read first, the clock and the dip switches
// are added to it, the checks mark its entries, and only then is the project filled from it.
TEST_F(FieldJobsTest, ReadsValidatesAndImportsAnInstallation)
{
    Start(ImportScenario());
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    const Seen expected[] = {
        {0xAA, 0, -1, -1, 1, 21},
        {0x3000000000000001, 0, -1, -1, 7, 32},
        {0x2000000000000020, 0, 3, -1, 8, 55},
        {0x2000000000000021, 0, -1, 2, 8, 1000},
        {0x2000000000000030, 0, -1, -1, 12, 22},
        {0x2000000000000040, 1, -1, -1, 7, 49},
        {0x2000000000000041, 2, -1, -1, 13, 49},
        {0x2000000000000042, 3, -1, -1, 14, 49},
        {0x0000000190000000, 0, -1, -1, 10, 35},
    };
    // Fatal on purpose: the loop below indexes the expected rows by the structure's count.
    ASSERT_EQ(s.Count(), std::size(expected)) << "the unpaired half is left out";
    for (size_t i = 0; i < s.Count(); ++i) {
        const TFieldModule& e = s.Entries[i];
        EXPECT_EQ(e.IdCode, expected[i].id) << i;
        EXPECT_EQ(e.Channel, expected[i].channel) << i;
        EXPECT_EQ(e.PairedNext, expected[i].pairedNext) << i;
        EXPECT_EQ(e.PairedPrevious, expected[i].pairedPrevious) << i;
        EXPECT_EQ(e.GroupAddress, expected[i].group) << i;
        // Also fatal, because the next line reads through the pointer.
        ASSERT_NE(e.Model, nullptr) << i;
        EXPECT_EQ(e.Model->Type, expected[i].type) << i;
    }
    EXPECT_EQ(s.Entries[0].ModelText, "IF-USB");
    EXPECT_EQ(s.Entries[8].ModelText, "ME-3P");
    EXPECT_EQ(s.Entries[8].Configuration, 1);

    ASSERT_EQ(project.ReadInterfaceRtc(s, port), 0u);
    EXPECT_EQ(s.ClockOffset, 0);
    ASSERT_EQ(project.ReadFieldDipSwitches(s, port), 0u);
    EXPECT_FALSE(s.Entries[1].Unconfigured);

    // The pre-check returns how many entries it found fault with, here one. That does not bar the
    // import: entry 4 still counts among the nine valid entries and becomes set 12 below.
    EXPECT_EQ(project.PreCheckBasic(s), 1u);
    EXPECT_EQ(s.Entries[4].Status, InvalidAddress) << "the module at rotary 0";
    EXPECT_EQ(project.ValidateBasic(s, nullptr), 0);
    EXPECT_EQ(s.ValidCount, 9u);
    // The nine entries are the Interface and eight modules; the modules spread over groups 7, 8,
    // 12, 13, 14 and 10. The Interface at address 1 is not counted as a group.
    EXPECT_EQ(s.GroupCount, 6u);
    project.ImportFieldStructure(s, true);

    // Sets come in the order in which their groups first appear in the table, which is why 10
    // stands last. The module at index 5, of group 7, joins the first set instead of opening a new
    // one.
    struct Set {
        uint8_t address;
        std::vector<uint64_t> ids;
    } sets[] = {{7, {0x3000000000000001, 0x2000000000000040}},
                {8, {0x2000000000000020, 0x2000000000000021}},
                {12, {0x2000000000000030}},
                {13, {0x2000000000000041}},
                {14, {0x2000000000000042}},
                {10, {0x0000000190000000}}};
    ASSERT_EQ(project.Sets.size(), std::size(sets));
    for (size_t i = 0; i < project.Sets.size(); ++i) {
        const TModuleSet& set = *project.Sets[i];
        EXPECT_EQ(set.Address, sets[i].address);
        EXPECT_EQ(set.Name, "Group " + std::to_string(sets[i].address));
        std::vector<uint64_t> ids;
        // The id is kept in two halves. The high one is widened before the shift, since shifting a
        // 32-bit value by 32 is undefined: 0x30000000 and 0x00000001 give 0x3000000000000001.
        for (const auto& m : set.Modules)
            ids.push_back(static_cast<uint64_t>(m->IdHigh) << 32 | m->IdLow);
        EXPECT_EQ(ids, sets[i].ids) << "set " << int(set.Address);
    }
    EXPECT_EQ(project.InterfaceAddress, 1);
    EXPECT_EQ(project.InterfaceModel, ModuleModels.FindByObjectCode(0x2101));
    // The switches were read into the structure before the import, and the import carries them
    // over to the module.
    EXPECT_EQ(project.Sets[0]->Modules[0]->DipSwitches, 4);
    EXPECT_EQ(project.Sets[2]->Modules[0]->RotaryAddress, 0);
    ExpectCleanLine();
}

// The whole conversation of an import, as the communication log keeps it, against a reviewed copy.
TEST_F(FieldJobsTest, TheLogOfAnImportMatchesItsTranscript)
{
    json scenario = ImportScenario();
    scenario["interface"]["clock"] = json::parse(R"(["0x1A01", "0x1F0C", "0x2D00"])");  // a clock that stands
    Start(scenario);
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    ASSERT_EQ(project.ReadInterfaceRtc(s, port), 0u);
    ASSERT_EQ(project.ReadFieldVersions(s, port), 0u);
    ASSERT_EQ(project.ReadFieldDipSwitches(s, port), 0u);
    project.PreCheckBasic(s);
    project.ValidateBasic(s, nullptr);
    ASSERT_EQ(project.AssignDipSwitches(s, port), 0u);
    project.ImportFieldStructure(s, true);
    TFieldLinks links;
    ASSERT_EQ(project.ReadFieldLinks(links, port), 0u);
    project.RebuildLinks(links);

    std::string transcript;
    // The pseudo-terminal's path can differ from run to run, so it is replaced by a fixed word.
    // Only the first occurrence in a line is replaced.
    for (std::string line : log.Lines()) {
        const size_t at = line.find(port);
        if (at != std::string::npos)
            line.replace(at, port.size(), "<port>");
        transcript += line + "\n";
    }
    const std::string golden = JEK_FIXTURES "/fieldjobs/import-transcript.txt";
    // With this variable set, even to an empty value, the transcript is written over the stored
    // copy and the test counts as skipped, not passed. Read the difference before keeping the new
    // copy, since nothing was compared in that run.
    if (std::getenv("JEK_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << transcript;
        GTEST_SKIP() << "transcript written";
    }
    // Binary mode keeps the bytes as they are. If the copy is missing, the expected text is empty
    // and the comparison fails.
    std::ifstream in(golden, std::ios::binary);
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(transcript, expected);
}

TEST_F(FieldJobsTest, AutoWithoutAnInterfaceFailsInStepOneAfterTheFailedOpening)
{
    Start(ImportScenario());
    TFieldStructure s;
    // One entry is put in beforehand, so that its survival shows that the failed job did not clear
    // the structure.
    s.Entries.resize(1);
    // A field result carries the step in its upper half and the code in its lower half: 0x00010101
    // is step 1 with code 0x0101, which the log writes as 0x01-0101.
    EXPECT_EQ(project.ReadFieldStructure(s, "auto"), 0x00010101u);
    EXPECT_EQ(s.Count(), 1u);
    EXPECT_EQ(project.CommThread, nullptr) << "the thread field is free again";
    const auto lines = log.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GET FIELD STRUCTURE (COM port: auto)");
    EXPECT_THAT(lines[1], ::testing::StartsWith("- Open COM port : ERROR 0x0100"));
    EXPECT_EQ(lines[2], "- Enter service session");
    EXPECT_THAT(lines, ::testing::Contains("RESULT: 0x01-0101"));
    // The simulator is running on its own port all the while; an empty log shows that the search
    // sent it nothing.
    EXPECT_TRUE(sim->Log().empty());
}

// The step rules seen from the field: which answers end a step, which count as success, and that
// the service session is left whatever happened.
TEST_F(FieldJobsTest, StepsFollowTheirRulesAgainstFaultsOfTheField)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> open;  // sessions another client entered before the job
        const char* fault;
        uint32_t result;
        // An undisturbed read takes four requests: enter the service session, enter the second
        // session, read the table, leave the service session. Each failed try adds one, so two bad
        // checksums on the table make six.
        size_t requests;  // what the simulator saw of the job
    } cases[] = {
        {"service session already entered", {0x64}, nullptr, 0, 4},
        {"both sessions already entered", {0x64, 0x68}, nullptr, 0, 4},
        {"second try of step 2", {}, R"({"kind": "exception", "function": "0x68", "sub": 0, "code": 4})", 0, 5},
        {"third try of the table", {}, R"({"kind": "bad_crc", "function": "0x68", "sub": "0x29", "times": 2})", 0, 6},
        {"exception 2 three times",
         {},
         R"({"kind": "exception", "function": "0x68", "sub": "0x29", "code": 2, "times": 0})",
         0x00030302,
         6},
        {"no configuration table once",
         {},
         R"({"kind": "exception", "function": "0x68", "sub": "0x29", "code": 1})",
         0,
         5},
        {"leave refused three times",
         {},
         R"({"kind": "exception", "function": "0x64", "sub": 1, "code": 4, "times": 0})",
         0,
         6},
    };
    // A fault without "times" strikes once, and 0 keeps it in force. So the lasting exception 2
    // uses up three tries of the table and ends the job with 0x0302 in step 3, while a lasting
    // refusal to leave also costs three tries but does not spoil the result.
    for (const Case& c : cases) {
        Start(ImportScenario());
        {
            // The block ends this client's life before the job opens the port. The sessions it
            // entered remain in the simulator, and the job has to take the refusal to enter them
            // again as success.
            TModbusClient other;
            other.SetPort(port);
            ASSERT_TRUE(other.Open());
            for (uint8_t session : c.open)
                ASSERT_EQ(other.InterfaceSession(kServiceAddress, session, true), 0) << c.name;
        }
        // Cleared after the other client is done, so that its requests are not counted, and the
        // fault is set only now, so that it cannot be used up by that client.
        sim->ClearLog();
        if (c.fault)
            Fault(c.fault);
        TFieldStructure s;
        EXPECT_EQ(project.ReadFieldStructure(s, port), c.result) << c.name;
        EXPECT_EQ(s.Count(), c.result == 0 ? 9u : 0u) << c.name;
        const auto log = sim->Log();
        EXPECT_EQ(log.size(), c.requests) << c.name;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().function, 0x64) << c.name << ": the service session is left last";
        EXPECT_EQ(log.back().sub, 1) << c.name;
        // Where leaving is refused, the simulator rightly still has the session open, so this
        // check is left out for the case whose name begins with "leave".
        if (std::string(c.name).rfind("leave", 0) != 0) {
            EXPECT_EQ(sim->InterfaceSessions(), 0u) << c.name << ": no session stays open";
        }
    }
}

TEST_F(FieldJobsTest, BadTablesFromTheFieldFailTheJobAndLeaveTheStructure)
{
    struct Case {
        const char* name;
        const char* fault;
        uint32_t result;
    } cases[] = {
        {"larger than the buffer", R"({"kind": "oversize", "sub": "0x29", "bytes": 9000})", 0x00030204},
        {"wrong page", R"({"kind": "page_mismatch", "sub": "0x29", "times": 0})", 0x00030404},
        {"page status", R"({"kind": "status", "sub": "0x29", "status": 0, "times": 0})", 0x00030403},
    };
    for (const Case& c : cases) {
        json scenario = ImportScenario();
        // With 20 words, or 40 bytes, to a page, the table cannot fit on one: its nine ids of 8
        // bytes alone take 72.
        scenario["page_words"] = 20;
        Start(scenario);
        Fault(c.fault);
        TFieldStructure s;
        // These values stand for an earlier reading. The job must not touch them until a whole
        // table has been read and understood, so they have to be found unchanged after each
        // failure.
        s.Entries.resize(2);
        s.Entries[1].IdCode = 77;
        s.ClockOffset = 2;
        EXPECT_EQ(project.ReadFieldStructure(s, port), c.result) << c.name;
        EXPECT_EQ(s.Count(), 2u) << c.name;
        EXPECT_EQ(s.Entries[1].IdCode, 77u) << c.name;
        EXPECT_EQ(s.ClockOffset, 2) << c.name;
    }
    EXPECT_TRUE(project.Sets.empty());
}

TEST_F(FieldJobsTest, AssignedAddressesAndConfigurationsReachTheFieldAndReadBack)
{
    Start(SoftwareScenario());
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    ASSERT_EQ(s.Count(), 4u);
    EXPECT_EQ(project.PreCheckAdvanced(s), 0u);
    s.Entries[0].DesiredGroupAddress = 30;
    s.Entries[1].DesiredGroupAddress = 5;  // id ..01
    s.Entries[2].DesiredGroupAddress = 6;  // id ..02
    s.Entries[3].DesiredGroupAddress = 5;  // id ..03, turned into a contacts module below
    TFieldModule& universal = s.Entries[3];
    // Configuration, object code and model describe one choice and are set together. Once the
    // module has accepted it, the job copies all three into the current fields, as checked further
    // down.
    universal.DesiredConfiguration = 3;
    universal.DesiredObjectCode = 0x3301;
    universal.DesiredModel = ModuleModels.FindByObjectCode(0x3301);
    s.ClockOffset = 0;
    EXPECT_EQ(project.ValidateAdvanced(s, nullptr), 0);

    // Writes the group addresses only; the new configuration of the universal module goes out with
    // AssignDipSwitches below. The structure is updated along with the field, so it can be
    // imported without another reading.
    ASSERT_EQ(project.AssignAddresses(s, port), 0u);
    EXPECT_EQ(sim->InterfaceAddress(), 30);
    EXPECT_EQ(s.Entries[0].GroupAddress, 30);
    const int64_t before = clock.Elapsed();
    sim->ClearLog();
    ASSERT_EQ(project.AssignDipSwitches(s, port), 0u);
    // The time is the fake clock's. Three modules at 500 ms make 1500 ms, although only one of
    // them is sent a new configuration.
    EXPECT_GE(clock.Elapsed() - before, 3 * 500) << "a pause after every module";
    EXPECT_THAT(RequestKinds(sim->Log()), ElementsAre("42:64 00 all", "42:67 00 all", "42:67 28 all", "42:64 01 all"))
        << "one module to change, one request";
    EXPECT_EQ(universal.ObjectCode, 0x3301u);
    EXPECT_EQ(universal.Model, universal.DesiredModel);
    EXPECT_EQ(universal.Configuration, 3);

    // The simulator lists its modules in its own order, with id ..03 first, whereas the structure
    // has that module as entry 3. That is why universal is Module(0) here.
    std::vector<std::pair<uint64_t, uint8_t>> field;
    for (size_t i = 0; i < sim->ModuleCount(); ++i)
        field.emplace_back(sim->Module(i).id, sim->Module(i).group);
    EXPECT_THAT(field, ElementsAre(std::pair<uint64_t, uint8_t>{0x4000000000000003, 5},
                                   std::pair<uint64_t, uint8_t>{0x4000000000000001, 5},
                                   std::pair<uint64_t, uint8_t>{0x4000000000000002, 6}));
    EXPECT_EQ(sim->Module(0).objectCode, 0x3301);
    EXPECT_EQ(sim->Module(0).configuration, 3);

    // Read into a fresh structure, so the values can only come from the field and not from what
    // the assignment noted in s.
    TFieldStructure again;
    ASSERT_EQ(project.ReadFieldStructure(again, port), 0u);
    ASSERT_EQ(again.Count(), 4u);
    EXPECT_EQ(again.Entries[0].GroupAddress, 30);
    EXPECT_EQ(again.Entries[1].GroupAddress, 5);
    EXPECT_EQ(again.Entries[2].GroupAddress, 6);
    EXPECT_EQ(again.Entries[3].GroupAddress, 5);
    EXPECT_EQ(again.Entries[3].ObjectCode, 0x3301u);
    EXPECT_EQ(again.Entries[3].Configuration, 3);

    // Imports the structure that was assigned, not the one read again, which shows that it was
    // kept up to date.
    project.ImportFieldStructure(s, false);
    ASSERT_EQ(project.Sets.size(), 2u);
    EXPECT_EQ(project.Sets[0]->Address, 5);
    // Set 5 takes entries 1 and 3, and the second of them has the type of its new function.
    ASSERT_EQ(project.Sets[0]->Modules.size(), 2u);
    EXPECT_EQ(project.Sets[0]->Modules[1]->Model->Type, 33);
    EXPECT_EQ(project.InterfaceAddress, 30);
    ExpectCleanLine();
}

TEST_F(FieldJobsTest, AddressingStopsAtARefusedModuleAndKeepsAnInterfaceFailure)
{
    struct Case {
        const char* name;
        const char* fault;
        uint32_t result;
        uint8_t interfaceAddress;
        // A module that has not been given an address shows 254.
        std::vector<uint8_t> groups;  // the field's modules afterwards, in table order
    } cases[] = {
        {"second module refused",
         R"({"kind": "exception", "function": "0x42", "inner_function": "0x67", "inner_sub": "0x24", "occurrence": 2, "code": 4, "times": 0})",
         0x00030304,
         30,
         {254, 5, 254}},
        {"Interface refused",
         R"({"kind": "exception", "function": "0x69", "sub": "0x10", "code": 4, "times": 0})",
         0x00030304,
         1,
         {5, 5, 6}},
        {"Interface already in its sessions", nullptr, 0, 30, {5, 5, 6}},
    };
    // Entries are assigned in their order, but the groups are listed in the simulator's, ids ..03,
    // ..01, ..02. When the second module refuses, only ..01 has its address and ..03 is never
    // reached, hence 254, 5, 254. A refusal by the Interface does not stop the modules: they get
    // 5, 5, 6, and the failure is still returned.
    for (const Case& c : cases) {
        Start(SoftwareScenario());
        TFieldStructure s;
        ASSERT_EQ(project.ReadFieldStructure(s, port), 0u) << c.name;
        if (c.fault) {
            Fault(c.fault);
        } else {
            // Another client enters both sessions and does not leave them, so the job is refused
            // on entering and has to go on all the same.
            TModbusClient other;
            other.SetPort(port);
            ASSERT_TRUE(other.Open());
            ASSERT_EQ(other.ServiceSession(kServiceAddress, true), 0);
            ASSERT_EQ(other.PrivateSession(kServiceAddress, true), 0);
        }
        const uint8_t desired[] = {30, 5, 6, 5};
        for (size_t i = 0; i < 4; ++i)
            s.Entries[i].DesiredGroupAddress = desired[i];
        EXPECT_EQ(project.AssignAddresses(s, port), c.result) << c.name;
        EXPECT_EQ(sim->InterfaceAddress(), c.interfaceAddress) << c.name;
        std::vector<uint8_t> groups;
        for (size_t i = 0; i < sim->ModuleCount(); ++i)
            groups.push_back(sim->Module(i).group);
        EXPECT_EQ(groups, c.groups) << c.name;
        // The structure follows the field and not the wish: where the Interface refused, it still
        // says 1 and not 30.
        EXPECT_EQ(s.Entries[0].GroupAddress, c.interfaceAddress) << c.name;
        EXPECT_EQ(sim->Module(0).sessions, 0u) << c.name << ": the modules' sessions are left";
    }
}

TEST_F(FieldJobsTest, OnlyTheInterfaceChangesAddressAndTheModulesAreLeftAlone)
{
    Start(ImportScenario());
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    sim->ClearLog();
    // Only the Interface gets a desired address. The modules keep the value they had after
    // reading, which asks for no change, so no request wrapped in 0x42 may appear.
    s.Entries[0].DesiredGroupAddress = 40;
    EXPECT_EQ(project.AssignAddresses(s, port), 0u);
    EXPECT_EQ(sim->InterfaceAddress(), 40);
    EXPECT_THAT(RequestKinds(sim->Log()), ElementsAre("248:64 00", "248:69 00", "248:69 10", "248:64 01"));
    sim->ClearLog();
    // With no configuration to change, the job succeeds without even opening a session.
    EXPECT_EQ(project.AssignDipSwitches(s, port), 0u) << "nothing to change";
    EXPECT_TRUE(sim->Log().empty());
}

TEST_F(FieldJobsTest, DipSwitchStatesMarkUnconfiguredModulesAndSkipDeselectedOnes)
{
    Start(SoftwareScenario());
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    s.Entries[2].Selected = false;  // a deselected duplicate
    // Set to the opposite of what is expected, so that false afterwards proves that the reading
    // wrote it.
    s.Entries[1].Unconfigured = true;
    sim->ClearLog();
    ASSERT_EQ(project.ReadFieldDipSwitches(s, port), 0u);
    EXPECT_FALSE(s.Entries[1].Unconfigured);
    EXPECT_FALSE(s.Entries[2].Unconfigured);
    EXPECT_TRUE(s.Entries[3].Unconfigured) << "its dip switches report 0";
    // Two requests with sub 22 for three modules: entry 2 is deselected and is not asked. They
    // lack "all" because each goes to a single module, while the sessions are entered and left for
    // all at once.
    EXPECT_THAT(RequestKinds(sim->Log()),
                ElementsAre("42:64 00 all", "42:6B 00 all", "42:6B 22", "42:6B 22", "42:64 01 all"));
    ExpectCleanLine();

    // A state that cannot be read is reported; only a universal model (0x42..) is then taken for one
    // that may still be given a function, and this one is not universal.
    Fault(
        R"({"kind": "module_exception", "function": "0x42", "inner_function": "0x6B", "inner_sub": "0x22", "code": 4, "times": 3})");
    // Three faults use up the three tries for entry 1, and entry 3 then gets an ordinary answer.
    // The failure of the first is returned although the job went on.
    s.Entries[1].Unconfigured = false;
    EXPECT_EQ(project.ReadFieldDipSwitches(s, port), 0x00030401u);
    EXPECT_FALSE(s.Entries[1].Unconfigured);
    EXPECT_TRUE(s.Entries[3].Unconfigured) << "the next module is still read";
}

TEST_F(FieldJobsTest, DipSwitchReadWithoutDipSwitchModelsSendsAndLogsNothing)
{
    Start(ImportScenario());
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    s.Entries.resize(2);
    // Gives the only module left a model without dip switches, so the job has nobody to ask.
    s.Entries[1].Model = ModuleModels.FindByObjectCode(0x3501);
    CloseCommLog();
    // Counted after the log is closed, so that a line written by the closing itself is not laid to
    // the job.
    const size_t lines = log.Lines().size();
    sim->ClearLog();
    EXPECT_EQ(project.ReadFieldDipSwitches(s, port), 0u);
    EXPECT_TRUE(sim->Log().empty());
    EXPECT_EQ(log.Lines().size(), lines);
}

TEST_F(FieldJobsTest, InterfaceInfoGivesAOneEntryStructure)
{
    json scenario = ImportScenario();
    scenario["interface"]["configuration_table"] = false;
    scenario["interface"]["firmware"] = json::parse(
        R"([{"kind": "0x11", "version_a": "1.0.0", "application": "0.0.0", "boot_loader": "1.2.0"},
            {"kind": "0x12", "version_a": "1.0.0", "application": "1.0.0", "boot_loader": "1.0.0"}])");
    Start(scenario);
    TFieldStructure s;
    // The table is refused with exception 1 at every try, so step 3 ends with 0x0301.
    // ReadInterfaceInfo is the way to learn about such an Interface, without its table and without
    // its modules.
    EXPECT_EQ(project.ReadFieldStructure(s, port), 0x00030301u) << "an Interface without its table";
    ASSERT_EQ(project.ReadInterfaceInfo(s, port), 0u);
    ASSERT_EQ(s.Count(), 1u);
    const TFieldModule& e = s.Entries[0];
    // The entry carries 248, the service address it was asked at, because the Interface's own
    // address is not learnt this way.
    EXPECT_EQ(e.GroupAddress, 248);
    EXPECT_EQ(e.ObjectCode, 0x2101u);
    EXPECT_EQ(e.Model, ModuleModels.FindByObjectCode(0x2101));
    ASSERT_EQ(e.FirmwareCount, 1u);
    EXPECT_EQ(e.Firmware[0].Kind, 0x11);
    EXPECT_EQ(e.Firmware[0].ApplicationVersion, 0u);
    // A version is packed with one byte to a part, so 1.2.0 becomes 0x010200.
    EXPECT_EQ(e.Firmware[0].BootLoaderVersion, 0x010200u);
    EXPECT_TRUE(e.Selected);
    EXPECT_EQ(e.PairedNext, -1);
    ExpectCleanLine();
}

TEST_F(FieldJobsTest, ClockOffsetsAndTheClockWrite)
{
    const TLocalTime now = clock.LocalNow();
    char behind[32];
    char ahead[32];
    // Whole seconds: the simulator's clock starts from the given second.
    auto text = [&](char* out, int deltaSeconds) {
        // Works on the seconds of the day and copies the date unchanged, so the shifted time must
        // fall on the same day. The check below makes sure that going back 90 s does not pass
        // midnight.
        const int64_t t = (now.Hour * 3600 + now.Minute * 60 + now.Second) + deltaSeconds;
        std::snprintf(out, 32, "%04u-%02u-%02uT%02d:%02d:%02d", now.Year, now.Month, now.Day, int(t / 3600 % 24),
                      int(t / 60 % 60), int(t % 60));
    };
    ASSERT_GE(now.Hour * 3600 + now.Minute * 60 + now.Second, 200) << "the fake clock starts after 00:03:20";
    text(behind, -90);
    // One second more than behind, because the fake clock may stand within a second. With a
    // fraction f, the distances are 90 + f and 91 - f seconds, and both give one whole minute.
    text(ahead, 91);
    struct Case {
        const char* name;
        json clock;
        int32_t offset;
    } cases[] = {
        {"90 s behind", behind, 1},
        {"90 s ahead", ahead, 1},
        {"in step", "now", 0},
        {"month 13", json::parse(R"(["0x1A0D", "0x1F0C", "0x2D00"])"), -1},
    };
    for (const Case& c : cases) {
        json scenario = ImportScenario();
        scenario["interface"]["clock"] = c.clock;
        Start(scenario);
        TFieldStructure s;
        // Neither 0 nor -1, so each expected offset must have been written by the job.
        s.ClockOffset = 77;
        // A clock with an impossible date is no failure of the job: the registers were read, so
        // the result is 0 and only the offset of -1 tells that the time is of no use.
        EXPECT_EQ(project.ReadInterfaceRtc(s, port), 0u) << c.name;
        EXPECT_EQ(s.ClockOffset, c.offset) << c.name;
        EXPECT_THAT(RequestKinds(sim->Log()), ElementsAre("248:03")) << c.name << ": no session";
    }

    Fault(R"({"kind": "exception", "function": 3, "code": 2, "times": 0})");
    TFieldStructure s;
    s.ClockOffset = 0;
    EXPECT_EQ(project.ReadInterfaceRtc(s, port), 0x00010302u);
    // A failed reading also gives -1, so an offset from earlier cannot pass for a new one.
    EXPECT_EQ(s.ClockOffset, -1);

    sim->ClearLog();
    EXPECT_EQ(project.SetInterfaceRtc(TLocalTime{2026, 1, 31, 12, 45, 7}, port), 0u);
    EXPECT_THAT(sim->ClockRegisters(), ElementsAre(0x1A01, 0x1F0C, 0x2D07));
    EXPECT_THAT(RequestKinds(sim->Log()), ElementsAre("248:10"));
    // The fault strikes once and is enough: the write is not tried again after it. The returned
    // value has no step, though the log still names step 1.
    Fault(R"({"kind": "exception", "function": 16, "code": 3})");
    EXPECT_EQ(project.SetInterfaceRtc(TLocalTime{2026, 1, 31, 12, 45, 7}, port), 0x0303u) << "the code alone";
    EXPECT_THAT(log.Lines(), ::testing::Contains("RESULT: 0x01-0303"));
}

TEST_F(FieldJobsTest, VersionsFillTwoOrThreeRecordsAndOnlySelectedModulesAreAsked)
{
    const char* four = R"([
        {"kind": "0x11", "version_a": "1.0.0", "application": "1.2.4", "boot_loader": "1.2.0"},
        {"kind": "0x12", "version_a": "1.0.0", "application": "2.0.0", "boot_loader": "1.0.0"},
        {"kind": "0x13", "version_a": "1.0.0", "application": "3.0.0", "boot_loader": "1.0.0"},
        {"kind": "0x14", "version_a": "1.0.0", "application": "4.0.0", "boot_loader": "1.0.0"}])";
    struct Case {
        size_t firmwares;  // 6 words each
        uint32_t records;
    } cases[] = {{2, 2}, {4, 3}};
    // With two firmwares both are kept; with four only the first three are, as a module's entry
    // has room for no more.
    for (const Case& c : cases) {
        json scenario = ImportScenario();
        json firmware = json::parse(four);
        // Cuts the list to its first entries, so the kinds and versions that remain are the same
        // in both cases.
        firmware.erase(firmware.begin() + static_cast<long>(c.firmwares), firmware.end());
        scenario["interface"]["firmware"] = firmware;
        for (json& module : scenario["modules"])
            module["firmware"] = firmware;
        Start(scenario);
        TFieldStructure s;
        ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
        s.Entries[2].Selected = false;
        s.Entries[2].FirmwareCount = 1;
        // A mark that no device of this scenario reports, to show whether the deselected entry was
        // written to.
        s.Entries[2].Firmware[0].Kind = 0x77;
        ASSERT_EQ(project.ReadFieldVersions(s, port), 0u);
        EXPECT_EQ(s.Entries[0].FirmwareCount, c.records);
        EXPECT_EQ(s.Entries[1].FirmwareCount, c.records);
        // The application versions are chosen to match their place in the list: the second is
        // 2.0.0, or 0x020000, which is 2 shifted left by 16 bits.
        EXPECT_EQ(s.Entries[0].Firmware[c.records - 1].ApplicationVersion, c.records << 16);
        EXPECT_EQ(s.Entries[2].Firmware[0].Kind, 0x77) << "not selected, not asked";
        size_t moduleReads = 0;
        for (const auto& r : sim->Log())
            moduleReads += r.innerFunction == 0x68 && r.innerSub == 0x05;
        // Two of the nine entries are missing from the count: the deselected one, and the
        // Interface, which is asked directly and not through function 0x42.
        EXPECT_EQ(moduleReads, s.Count() - 2);
        ExpectCleanLine();
    }

    // The Interface phase's failure is reported although the modules then went well.
    Fault(R"({"kind": "exception", "function": "0x68", "sub": 5, "code": 4, "times": 3})");
    // The fault matches the direct request to the Interface, not the wrapped ones to the modules,
    // and its three times use up the tries. The simulator still runs the case with four firmwares,
    // hence three records for the module below.
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    EXPECT_EQ(project.ReadFieldVersions(s, port), 0x00030304u);
    EXPECT_EQ(s.Entries[1].FirmwareCount, 3u);
    // The device left unread keeps one empty record: no valid firmware, not none to check.
    EXPECT_EQ(s.Entries[0].FirmwareCount, 1u);
    EXPECT_EQ(s.Entries[0].Firmware[0].ApplicationVersion, 0u);
}

TEST_F(FieldJobsTest, GroupNamesAreReadFromAndWrittenToTheHolder)
{
    json scenario = ImportScenario();
    // Turns the Interface into a model that keeps group names, so it becomes the holder itself and
    // has address 0.
    scenario["interface"]["type"] = 48;
    scenario["interface"]["object_code"] = "0x4801";
    scenario["interface"]["holds_group_names"] = true;
    scenario["interface"]["group_names"] = json::parse(R"({"7": "Main board", "8": "", "13": "Schaltschrank Süd"})");
    Start(scenario);
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    project.PreCheckBasic(s);
    project.ImportFieldStructure(s, false);
    ASSERT_TRUE(project.FindGroupNameHolder());
    EXPECT_EQ(project.HolderAddress, 0);
    ASSERT_EQ(project.ReadGroupNames(port), 0u);
    std::vector<std::string> names;
    for (const auto& set : project.Sets)
        names.push_back(set->Name);
    // An empty name, and one of 17 characters that does not fit the 16 a name may have, keep the set's own.
    EXPECT_THAT(names, ElementsAre("Main board", "Group 8", "Group 12", "Group 13", "Group 14", "Group 10"));

    project.Sets[1]->Name = "ABCDEFGHIJKLMNOPQRST";
    project.Sets[2]->Name = "Küche";
    // WriteGroupNames opens no port of its own; it runs as the body of a threaded job, which does.
    // With nullptr one call writes the names of several sets, here those of groups 8 and 12.
    const uint32_t written = RunThreadedJob(project, "EXPORT TO FIELD", port,
                                            [&](TModbusClient&) { return project.WriteGroupNames(nullptr); });
    EXPECT_EQ(written, 0u);
    // The set has a name of 20 characters; the holder receives the first 16.
    EXPECT_EQ(sim->GroupName(8), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(sim->GroupName(12), "Küche");
    EXPECT_EQ(sim->GroupName(7), "Main board");
    ExpectCleanLine();

    Fault(R"({"kind": "exception", "function": "0x67", "sub": 7, "code": 4, "times": 0})");
    // Here a single set is passed, group 13. The refusal lasts, so the tries run out and step 3 is
    // reported.
    const uint32_t refused = RunThreadedJob(project, "EXPORT TO FIELD", port, [&](TModbusClient&) {
        return project.WriteGroupNames(project.Sets[3].get());
    });
    EXPECT_EQ(refused, 0x00030304u);
}

TEST_F(FieldJobsTest, GroupNamesTravelThroughADisplayThatHoldsThem)
{
    json scenario = ImportScenario();
    // Adds a display to group 8. The Interface of this scenario keeps no names, so the search goes
    // on to the modules and finds the display by its group address.
    scenario["modules"].push_back(json::parse(R"({"type": 48, "object_code": "0x4801", "id": "0x5000000000000001",
        "group": 8, "rotary": 8, "holds_group_names": true, "group_names": {"10": "Meters"}})"));
    Start(scenario);
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    project.ImportFieldStructure(s, false);
    ASSERT_TRUE(project.FindGroupNameHolder());
    EXPECT_EQ(project.HolderAddress, 8);
    EXPECT_EQ(project.HolderObjectCode, 0x4801);
    const std::string preferred = Preferences.ComPort;
    Preferences.ComPort = port;
    // Takes no port and uses the one in the preferences. A failure here must not end the test, or
    // the shared preference would not be put back for the tests that follow.
    EXPECT_EQ(project.ReadHolderGroupNames(), 0u) << "on the port of the preferences";
    Preferences.ComPort = preferred;
    TModuleSet* meters = project.FindSetByAddress(10);
    EXPECT_EQ(meters->Name, "Meters");
    meters->Name = "Zähler";
    ASSERT_EQ(RunThreadedJob(project, "EXPORT TO FIELD", port,
                             [&](TModbusClient&) { return project.WriteGroupNames(meters); }),
              0u);
    // Overwrites the name in memory, so that only a reading from the field can bring back what was
    // written.
    meters->Name = "x";
    ASSERT_EQ(project.ReadGroupNames(port), 0u);
    EXPECT_EQ(meters->Name, "Zähler");
    ExpectCleanLine();
}

TEST_F(FieldJobsTest, LinksAreReadAndRebuiltAndATableMissingIsAskedOnce)
{
    json scenario = ImportScenario();
    scenario["links"] = json::parse(R"([["0x2000000000000030", "0x3000000000000001"],
                                          ["0xFFFFFFFFFFFFFFFF", "0x2000000000000030"]])");
    Start(scenario);
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    project.ImportFieldStructure(s, false);
    TFieldLinks links;
    ASSERT_EQ(project.ReadFieldLinks(links, port), 0u);
    EXPECT_TRUE(project.LinksRead);
    ASSERT_EQ(links.Count(), 2u);
    // The second link has an id of all ones and is marked empty. It stays in the list but is not
    // rebuilt, so two links read make one link in the project.
    EXPECT_FALSE(links.Items[0].Empty);
    EXPECT_TRUE(links.Items[1].Empty);
    EXPECT_EQ(project.RebuildLinks(links), 1u);
    ASSERT_EQ(project.Links.size(), 1u);
    // The first id of a pair is the trigger and the second the action: the input module
    // 0x2000000000000030 sets off 0x3000000000000001.
    const TModule* trigger = project.Links[0]->Trigger;
    const TModule* action = project.Links[0]->Action;
    ASSERT_TRUE(trigger && trigger->Model && action && action->Model) << "both ends of the link are modules";
    EXPECT_EQ(trigger->Model->Type, 22);
    EXPECT_EQ(action->Model->Type, 32);

    scenario["interface"]["link_table"] = false;
    Start(scenario);
    // The same list is passed in again, so its two links show that a refused reading does not
    // clear it. A missing links table has a result of its own and is not asked for a second time,
    // unlike the configuration table.
    EXPECT_EQ(project.ReadFieldLinks(links, port), kResultNoLinksTable);
    EXPECT_FALSE(project.LinksRead);
    EXPECT_EQ(links.Count(), 2u) << "the list stays as it was";
    EXPECT_EQ(project.Links.size(), 1u);
    EXPECT_THAT(RequestKinds(sim->Log()), ElementsAre("248:64 00", "248:68 00", "248:68 30", "248:64 01"));
}

TEST_F(FieldJobsTest, LinkModesProgramTheModulesAndLeaveAfterASecond)
{
    Start(ImportScenario());
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    project.ImportFieldStructure(s, false);
    // The low half of the id comes first, then the high half.
    TModule* inputs = project.FindModuleById(0x30, 0x20000000);
    TModule* contactor = project.FindModuleById(0x01, 0x30000000);
    ASSERT_TRUE(inputs && contactor);

    struct Case {
        const char* name;
        int mode;
        std::vector<std::string> requests;
        size_t links;
        bool waited;
    } cases[] = {
        {"link", kLinkMode, {"42:64 00 all", "42:67 00 all", "42:67 30 all", "42:67 34 all", "42:64 01 all"}, 1, true},
        {"unlink",
         kUnlinkMode,
         {"42:64 00 all", "42:67 00 all", "42:67 30 all", "42:67 34 all", "42:64 01 all"},
         0,
         true},
        {"start", kStartProgrammingMode, {"42:64 00 all", "42:67 00 all", "42:67 30 all"}, 0, false},
        {"stop", kStopProgrammingMode, {"42:64 01 all"}, 0, true},
    };
    // The cases share one simulator and depend on their order: unlink removes the link that the
    // first made, and stop leaves the programming that start left open. So start alone neither
    // leaves the session nor waits.
    for (const Case& c : cases) {
        sim->ClearLog();
        const int64_t before = clock.Elapsed();
        EXPECT_EQ(project.LinkModules(inputs, contactor, c.mode, port), 0u) << c.name;
        EXPECT_EQ(RequestKinds(sim->Log()), c.requests) << c.name;
        EXPECT_EQ(sim->Links().size(), c.links) << c.name;
        // Compares two truths: a wait of a second on the fake clock must happen where expected and
        // must not happen for start.
        EXPECT_EQ(clock.Elapsed() - before >= 1000, c.waited) << c.name;
        if (c.mode == kStartProgrammingMode) {
            EXPECT_TRUE(sim->Module(0).programming) << "left in programming";
        }
    }
    ASSERT_EQ(project.LinkModules(inputs, contactor, kLinkMode, port), 0u);
    ASSERT_EQ(sim->Links().size(), 1u);
    EXPECT_EQ(sim->Links()[0].id1, 0x2000000000000030u);
    EXPECT_EQ(sim->Links()[0].id2, 0x3000000000000001u);

    Fault(
        R"({"kind": "exception", "function": "0x42", "inner_function": "0x67", "inner_sub": "0x30", "code": 4, "times": 0})");
    EXPECT_EQ(project.LinkModules(inputs, contactor, kLinkMode, port), 0x00020304u) << "starting reports step 2";
    EXPECT_THAT(log.Lines(), ::testing::Contains("- Step 2 failed: start P&L programming"));
    // The first fault stays in force until it is cleared and could hide the second. Both belong to
    // step 2 and return the same result, so only the log line tells which request was refused.
    sim->ClearFaults();
    Fault(
        R"({"kind": "exception", "function": "0x42", "inner_function": "0x67", "inner_sub": 0, "code": 4, "times": 0})");
    EXPECT_EQ(project.LinkModules(inputs, contactor, kLinkMode, port), 0x00020304u);
    EXPECT_THAT(log.Lines(), ::testing::Contains("- Step 2 failed: enter the modules' configuration session"));
}

TEST_F(FieldJobsTest, ATestedLinkFiresTheTriggerWithItsAddress)
{
    Start(ImportScenario());
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    project.ImportFieldStructure(s, true);
    TModule* inputs = project.FindModuleById(0x30, 0x20000000);
    TModule* contactor = project.FindModuleById(0x01, 0x30000000);
    sim->ClearLog();
    // Steps 1 to 3 deal with the trigger, and step 4 begins with the action. The service session
    // is left for all at the end.
    EXPECT_EQ(project.TestLink(inputs, contactor, 0x1002, port), 0u);
    size_t index = 0;
    // Finds the input module in the simulator's own order. The loop has no other end, so the
    // scenario must contain this id.
    while (sim->Module(index).id != 0x2000000000000030)
        ++index;
    EXPECT_EQ(sim->Module(index).lastTestTrigger, 0x1002);
    EXPECT_EQ(RequestKinds(sim->Log()), (std::vector<std::string>{"42:64 00", "42:66 00", "42:66 12", "42:64 00",
                                                                  "42:66 00", "42:66 12", "42:66 12", "42:64 01 all"}));
    ExpectCleanLine();

    // A link with a side missing: group 0 would reach every module, so nothing is sent.
    sim->ClearLog();
    // The step tells which side is missing: 4 for the action, 1 for the trigger. Both are checked
    // before the first request, otherwise the trigger's steps would show in the log here.
    EXPECT_EQ(project.TestLink(inputs, nullptr, 0x1002, port), FieldResult(4, kMbBadAddress));
    EXPECT_EQ(project.TestLink(nullptr, contactor, 0x1002, port), FieldResult(1, kMbBadAddress));
    EXPECT_TRUE(sim->Log().empty());

    Fault(
        R"({"kind": "module_exception", "function": "0x42", "inner_function": "0x66", "inner_sub": 0, "occurrence": 2, "code": 3, "times": 0})");
    // The second request 66 00 of a test is the action's, which makes it step 5.
    EXPECT_EQ(project.TestLink(inputs, contactor, 0x1002, port), 0x00050503u) << "the action's factory session";
}

TEST_F(FieldJobsTest, AlarmsAreReadAtTheInterfaceAddress)
{
    json scenario = ImportScenario();
    scenario["interface"]["address"] = 17;
    scenario["interface"]["alarm_log"] = json::parse("[6657, 7948, 11520, 1283, 3]");
    Start(scenario);
    uint16_t alarms[100];
    // A pattern that the scenario does not contain, so that an untouched buffer can be told from
    // one that was filled.
    std::fill(std::begin(alarms), std::end(alarms), 0xEEEE);
    project.InterfaceAddress = 0;
    EXPECT_EQ(project.ReadAlarms(alarms, port), FieldResult(1, kMbBadAddress)) << "0 would be a broadcast";
    EXPECT_TRUE(sim->Log().empty());
    EXPECT_EQ(alarms[0], 0xEEEE);

    project.InterfaceAddress = 17;
    ASSERT_EQ(project.ReadAlarms(alarms, port), 0u);
    // An entry takes five words, so the sixth is the start of the second entry, and 0x8000 there
    // marks it as empty. The buffer of 100 words has room for 20 entries.
    EXPECT_THAT(std::vector<uint16_t>(alarms, alarms + 6), ElementsAre(6657, 7948, 11520, 1283, 3, 0x8000))
        << "the second entry empty";
    EXPECT_THAT(RequestKinds(sim->Log()), ElementsAre("17:04"));

    Fault(R"({"kind": "bad_crc", "function": 4})");
    // A single bad checksum fails the job: the alarms are not asked for again.
    EXPECT_EQ(project.ReadAlarms(alarms, port), 0x00010202u);
    EXPECT_THAT(log.Lines(), ::testing::Contains("GET FIELD ALARMS (COM port: " + port + ")"));
}

// Tables no simulator would send: a peer that answers the sessions and then one malformed page.
TEST_F(FieldJobsTest, MalformedTablesFailTheirJobAndChangeNothing)
{
    using peer::WithCrc;
    // Builds an answer with a correct checksum and a correct length in words, so the job can only
    // fail on what the records say, not on the transport.
    auto page = [](uint8_t sub, peer::Bytes data) {
        peer::Bytes pdu{0xF8, 0x68, sub, 0x01, 0x01, 0x01, static_cast<uint8_t>(data.size() / 2)};
        pdu.insert(pdu.end(), data.begin(), data.end());
        return WithCrc(pdu);
    };
    // Scripts one answer for each of the four requests of a reading. The caller must hold the
    // returned peer for as long as the job runs, since the job talks to it.
    auto run = [&](peer::Bytes table) {
        auto line = std::make_unique<peer::PtyPeer>();
        line->Run({{{WithCrc({0xF8, 0x64, 0x00})}},
                   {{WithCrc({0xF8, 0x68, 0x00})}},
                   {{table}},
                   {{WithCrc({0xF8, 0x64, 0x01})}}});
        return line;
    };
    // The Interface's record claims 200 object-code words; then a record cut inside its id.
    const peer::Bytes impossible{0x00, 0x01, 0x01, 200, 0x21, 0x01, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0xAA};
    // Ends after six of the eight bytes of the id.
    const peer::Bytes cut{0x00, 0x01, 0x01, 0x01, 0x21, 0x01, 0x00, 0x04, 0, 0, 0, 0, 0, 0};
    for (const peer::Bytes& records : {impossible, cut}) {
        auto line = run(page(0x29, records));
        TFieldStructure s;
        // Again values from before the job, which a malformed table must leave as they are.
        s.Entries.resize(3);
        s.ClockOffset = 4;
        EXPECT_EQ(project.ReadFieldStructure(s, line->Path()), FieldResult(3, kMbBadTable));
        EXPECT_EQ(s.Count(), 3u);
        EXPECT_EQ(s.ClockOffset, 4);
        ASSERT_TRUE(line->WaitRequests(4)) << "the service session is left";
    }

    AddSetOf(project, 5, {0x2201, 0x3201});
    TModule* a = project.Sets[0]->Modules[0].get();
    auto link = std::make_unique<TModulesLink>();
    link->Trigger = a;
    project.AddLink(std::move(link));
    // Set to true first, so that false afterwards is the job's doing. The link with a trigger
    // alone is only there to be found again.
    project.LinksRead = true;
    TFieldLinks links;
    links.Items.resize(1);
    // One pair of 8-byte ids takes 16 bytes, so twenty leave four over.
    peer::Bytes twenty(20, 0x11);
    auto line = run(page(0x30, twenty));
    EXPECT_EQ(project.ReadFieldLinks(links, line->Path()), FieldResult(3, kMbBadTable));
    EXPECT_FALSE(project.LinksRead);
    EXPECT_EQ(links.Count(), 1u);
    EXPECT_EQ(project.Links.size(), 1u);
    EXPECT_EQ(project.Links[0]->Trigger, a);
}

// An answer the simulator gives late in real time (here on purpose, on a loaded machine by chance) is
// waited for. Cut short, the retry took it for its own, and the simulator's refusal of the retry
// (already in the session) went unseen with the next request right behind it: a pause that looked missed.
TEST_F(FieldJobsTest, AnAnswerLateInRealTimeIsNotTakenForSilence)
{
    Start(ImportScenario());
    Fault(R"({"kind": "late", "function": "0x64", "sub": 0, "delay_ms": 700, "times": 1})");
    TFieldStructure s;
    EXPECT_EQ(project.ReadFieldStructure(s, port), 0u);
    // A retry of the late request would show here as a second "248:64 00".
    EXPECT_THAT(RequestKinds(sim->Log()), ElementsAre("248:64 00", "248:68 00", "248:68 29", "248:64 01"));
}

namespace {

// What a set holds, as the pages show it: name, address, and per module its model, its labels and its
// persistent settings.
std::vector<std::string> SetByLine(const TModuleSets& project)
{
    std::vector<std::string> lines;
    for (const auto& set : project.Sets) {
        // One text for a whole set, so that a failed comparison prints both sets in full.
        std::string line = set->Name + " @" + std::to_string(set->GroupAddress()) + ":";
        for (const auto& module : set->Modules) {
            // A module without a model is written as -1, so it can be compared too.
            line += " [" + std::to_string(module->Model ? module->Model->ModelId : -1);
            for (const auto& [key, text] : module->Labels)
                line += " " + key + "=" + text;
            // Only variables with the persistent flag go into the text, so a difference in the
            // others does not count.
            for (const auto& v : module->Variables)
                if (v->Descriptor->Flags & kFlagPersistent) {
                    char value[48];
                    // Six significant digits, so a value may differ beyond them and still count as
                    // the same: 0.1234567 and 0.1234568 both give 0.123457.
                    std::snprintf(value, sizeof value, "=%.6g", v->AsFloat());
                    line += " " + std::string(v->Name()) + value;
                }
            line += "]";
        }
        lines.push_back(line);
    }
    return lines;
}

// A field of 128 groups and 276 modules: inputs, outputs, pulse counters and meters.
fieldsim::Scenario WideField()
{
    fieldsim::Scenario s;
    s.interface.type = 21;
    s.interface.objectCode = 0x2101;
    // Lies beyond the groups, which take 1 to 128.
    s.interface.address = 247;
    const std::pair<int, uint16_t> kinds[] = {{22, 0x2201}, {30, 0x3001}, {34, 0x3401}, {35, 0x3501}};
    for (int i = 0; i < 276; ++i) {
        fieldsim::ModuleDescription m;
        m.type = kinds[i % 4].first;
        m.objectCode = kinds[i % 4].second;
        m.id = 0x5000000000000000 + uint64_t(i);
        // 276 is twice 128 and 20 more, so groups 1 to 20 get three modules and the others two. As
        // 128 is a multiple of 4, the modules of a group are all of one kind.
        m.group = m.rotary = uint8_t(1 + i % 128);
        m.dipSwitches[0] = m.dipSwitches[1] = 1;
        s.modules.push_back(m);
    }
    return s;
}

}  // namespace

// Every scenario of the simulator, and a field of 128 groups, read and imported with its settings read
// once, saved to a project file and opened again: the same project set by set. The pages' limits (32
// sets, six modules to a set) are none of the file's.
TEST_F(FieldJobsTest, EveryFieldReadSavesAndOpensAsItWasRead)
{
    std::vector<std::pair<std::string, fieldsim::Scenario>> fields;
    for (const auto& entry : std::filesystem::directory_iterator(JEK_SOURCE_DIR "/tools/fieldsim/scenarios"))
        if (entry.path().extension() == ".json")
            fields.emplace_back(entry.path().filename().string(), fieldsim::LoadScenarioFile(entry.path().string()));
    // A directory is listed in no fixed order; sorting makes the fields run in the same order
    // everywhere.
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Keeps the test from passing with a folder that is empty or has lost most of its scenarios.
    ASSERT_GE(fields.size(), 6u);
    fields.emplace_back("128 groups", WideField());
    for (auto& [name, scenario] : fields) {
        SCOPED_TRACE(name);
        Start(std::move(scenario));
        // A project for each field, not the fixture's, so that sets of the field before cannot mix
        // in.
        TModuleSets read;
        TFieldStructure s;
        ASSERT_EQ(read.ReadFieldStructure(s, port), 0u);
        // What the two checks return is not looked at, since a scenario may contain modules they
        // object to. What counts is that the import then succeeds.
        read.PreCheckAdvanced(s);
        read.ValidateAdvanced(s, nullptr);
        ASSERT_TRUE(read.ImportFieldStructure(s, false));
        std::vector<TModule*> unread;
        EXPECT_TRUE(read.ReadValuesOnce(port, &unread)) << unread.size() << " modules unread";
        if (name == "128 groups") {
            ASSERT_EQ(read.Sets.size(), 128u);
            // Group 1 is given to modules 0, 128 and 256.
            EXPECT_EQ(read.Sets.front()->Modules.size(), 3u);
        }
        const std::string file = (log.Dir() / "field.xml").string();
        SaveProjectFile(read, file);
        TModuleSets opened;
        // A file that does not open is noted as a failure and the next field is tried; uncaught,
        // the exception would end the test and hide the fields after it.
        try {
            LoadProjectFile(opened, file);
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << "the saved project does not open: " << e.what();
            continue;
        }
        const std::vector<std::string> before = SetByLine(read), after = SetByLine(opened);
        // Fatal, because the loop below reads both lists by the same index.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << "set " << i;
        // The Interface's address comes back also from a field without groups.
        EXPECT_EQ(opened.InterfaceAddress, read.InterfaceAddress);
    }
}

// A display that holds names with a direction override and a bell: read without them, exported to a
// file that opens again as the same project. A name of nothing but such characters leaves the set's.
TEST_F(FieldJobsTest, GroupNamesFromTheFieldLoseWhatNoNameHoldsAndTheFileOpensAgain)
{
    json scenario = ImportScenario();
    // In a raw string the escapes reach the JSON parser as written, and it turns them into the
    // characters. A bell could not stand there unescaped, as JSON allows no bare control
    // characters in a string.
    scenario["modules"].push_back(json::parse(R"({"type": 48, "object_code": "0x4801", "id": "0x5000000000000001",
        "group": 8, "rotary": 8, "holds_group_names": true,
        "group_names": {"10": "\u202EMain board", "7": "Feed\u0007er", "13": "\u2028\u202E"}})"));
    Start(scenario);
    TFieldStructure s;
    ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
    project.ImportFieldStructure(s, false);
    // Taken before the names are read: both characters of the name for group 13 are dropped, which
    // leaves it empty, and an empty name must not replace this one.
    const std::string kept = project.FindSetByAddress(13)->Name;
    ASSERT_TRUE(project.FindGroupNameHolder());
    ASSERT_EQ(project.ReadGroupNames(port), 0u);
    EXPECT_EQ(project.FindSetByAddress(10)->Name, "Main board");
    EXPECT_EQ(project.FindSetByAddress(7)->Name, "Feeder");
    EXPECT_EQ(project.FindSetByAddress(13)->Name, kept);
    const std::string file = (log.Dir() / "names.xml").string();
    SaveProjectFile(project, file);
    TModuleSets opened;
    ASSERT_NO_THROW(LoadProjectFile(opened, file));
    // Compares all sets, so the names have to survive the file and so do the labels and settings.
    EXPECT_EQ(SetByLine(opened), SetByLine(project));
    ExpectCleanLine();
}
