/*
 * Checks that scenario texts and the ready scenario files load into the descriptions the simulator
 * runs on, and that faulty ones are refused with a message that names the place. The first tests
 * parse small JSON texts built around one module; the later ones load files from the scenarios
 * directory and look at their modules. Some go one step further and hand the loaded Scenario to a
 * FieldSimulator, then send it frames to see that the data answers as a device would. Each
 * simulator gets its own FakeClock, which these tests never advance.
 */
#include "FieldSimTestSupport.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

using namespace fieldsim;
using namespace fieldsim::testing;

namespace {

// Gives the message of the ScenarioError that parsing throws, or "no error" when the text loads.
// An exception of another type is not caught here and fails the test, so callers also check that
// problems are reported as ScenarioError. The name "s.json" is what the messages start with.
std::string ErrorOf(const std::string& text)
{
    try {
        ParseScenario(text, "s.json");
    } catch (const ScenarioError& e) {
        return e.what();
    }
    return "no error";
}

// Puts the module under test second, behind a valid one, so that messages must say modules[1] and
// a wrong index shows. The first module has id 1, which is why the callers' modules use another.
// The argument is pasted in as it is and must be one JSON object.
std::string WithModule(const std::string& module)
{
    return R"({"interface": {"type": 21, "object_code": "0x2101", "address": 1}, "modules": [
      {"type": 22, "object_code": 1, "id": 1},
      )" + module +
           "]}";
}

// Ends in a slash, since the tests append bare file names to it.
const std::string kScenarios = std::string(JEK_SOURCE_DIR) + "/tools/fieldsim/scenarios/";

}  // namespace

TEST(FieldSimScenario, ErrorsNameTheFileAndThePlace)
{
    struct Case {
        std::string text, message;
    } cases[] = {
        {"{\n  \"interface\": {\n    \"type\": 21,,\n", "s.json:3:16: syntax error"},
        {"", "s.json:1:1: syntax error"},
        {WithModule(R"({"type": 99, "object_code": 1, "id": 2})"), "s.json: modules[1].type: unknown model type 99"},
        {WithModule(R"({"type": 21, "object_code": 1, "id": 2})"),
         "s.json: modules[1].type: model type 21 is the Interface's"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "groop": 5})"),
         "s.json: modules[1].groop: unknown member \"groop\""},
        {WithModule(R"({"type": 22, "object_code": 1})"), "s.json: modules[1]: a module needs \"id\""},
        {WithModule(R"({"type": 22, "object_code": "0x1FFFF", "id": 2})"),
         "s.json: modules[1].object_code: 131071 is above"},
        {WithModule(R"({"type": 22, "object_code": "12G", "id": 2})"),
         "s.json: modules[1].object_code: \"12G\" is not a number"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "group": 248})"),
         "s.json: modules[1].group: a group address is 0 to 247, or 254 (no address)"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "rotary": 3, "group": 9})"),
         "s.json: modules[1].group: a module whose rotary switch is at 3 has the group address 3"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "configuration": 255, "dip_switches": [1, 1]})"),
         "s.json: modules[1].dip_switches: a module not configured (configuration 255) reads 0"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "dip_switches": [1, 0]})"),
         "s.json: modules[1].dip_switches: a configured module (configuration 0) reads a dip-switch state other than "
         "0"},
        {WithModule(
             R"({"type": 35, "object_code": 1, "id": 2, "configurations": [{"configuration": 1, "type": 35, "object_code": 1}]})"),
         "s.json: modules[1].configurations: model type 35 has no dip switches"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "firmware": [{"application": "1.2"}]})"),
         "s.json: modules[1].firmware[0].application: \"1.2\" is not a version"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "absent": [{"table": "holding", "start": "0x1000"}]})"),
         "s.json: modules[1].absent[0]: model type 22 has no optional block there"},
        {WithModule(R"({"type": 22, "object_code": 1, "id": 2, "registers": {"discrete": {"0x1000": [2]}}})"),
         "s.json: modules[1].registers.discrete.0x1000[0]: 2 is above"},
        {WithModule(
             R"({"type": 22, "object_code": 1, "id": 2, "live": [{"table": "input", "address": 1, "kind": "sine"}]})"),
         "s.json: modules[1].live[0].kind: unknown kind \"sine\""},
        {R"({"interface": {"type": 22, "object_code": 1, "address": 1}})",
         "s.json: interface.type: model type 22 is not an Interface model"},
        {R"({"interface": {"type": 21, "object_code": 1, "address": 0}})",
         "s.json: interface.address: the Modbus address is 1 to 247"},
        {R"({"interface": {"type": 21, "object_code": 1, "address": 1, "clock": "2026-02-30T10:00:00"}})",
         "s.json: interface.clock: \"2026-02-30T10:00:00\" is not \"now\""},
        {R"({"interface": {"type": 21, "object_code": 1, "address": 1}, "page_words": 124})",
         "s.json: page_words: 124 is above"},
        // The old leniency switches are gone: a scenario that still asks for them is told so.
        {R"({"interface": {"type": 21, "object_code": 1, "address": 1}, "strict": false})",
         "s.json: strict: unknown member \"strict\""},
        {R"({"modules": []})", "s.json: top level: the scenario needs an \"interface\""},
        {R"({"interface": {"type": 21, "object_code": 1, "address": 1}, "faults": [{"kind": "late", "code": 3}]})",
         "s.json: faults[0].code: not a parameter of a \"late\" fault"},
        {R"({"interface": {"type": 21, "object_code": 1, "address": 1}, "faults": [{"kind": "ignore_broadcast"}]})",
         "s.json: faults[0]: an \"ignore_broadcast\" fault names the \"module\""},
        {R"({"interface": {"type": 21, "object_code": 1, "address": 1}, "links": [["0x1"]]})",
         "s.json: links[0]: a link is a pair"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        // rfind with position 0 matches at the start only, so this is a prefix test. A wanted
        // message may stop early, as "131071 is above" does before the limit, but the file and the
        // place must come first.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error << "\nwanted: " << c.message;
    }
}

TEST(FieldSimScenario, ReadsValuesInEveryWrittenForm)
{
    // Numbers may be JSON numbers or strings, decimal or hexadecimal. The id has all 64 bits set,
    // which a signed or floating-point value on the way would not keep. The application version
    // 66051 is 0x010203, one byte for each part.
    const Scenario s = ParseScenario(WithModule(R"({"type": 34, "object_code": "0x3401", "id": "0xFFFFFFFFFFFFFFFF",
        "group": "12", "model_text": "PC-3", "firmware": [{"kind": 17, "application": 66051}],
        "registers": {"holding": {"0x7400": 9, "29700": [1, "0x2"]}}})"),
                                     "s.json");
    ASSERT_EQ(s.modules.size(), 2u);
    const ModuleDescription& m = s.modules[1];
    EXPECT_EQ(m.objectCode, 0x3401);
    EXPECT_EQ(m.id, ~0ull);
    EXPECT_EQ(m.group, 12);
    EXPECT_EQ(m.firmware[0].kind, 17);
    EXPECT_EQ(m.firmware[0].application, 0x010203u);
    EXPECT_EQ(m.registers.at(Table::Holding).at(0x7400), 9) << "a single value";
    // 29700 is 0x7404. The list that starts there fills consecutive registers, so its second value
    // lands at 0x7405.
    EXPECT_EQ(m.registers.at(Table::Holding).at(0x7404), 1) << "a decimal start address";
    EXPECT_EQ(m.registers.at(Table::Holding).at(0x7405), 2);
    // The default when the text leaves page_words out; 124 is already refused in the error cases
    // above.
    EXPECT_EQ(s.pageWords, 123);
}

// Left out, a module's address is its rotary switch's, or 254 ("no address") with the switch at 0;
// its dip-switch state says configured unless the table says 255.
TEST(FieldSimScenario, AddressAndDipSwitchStateFollowTheSwitches)
{
    // The state is the second number of dipSwitches. Configuration 12 reads 12, but configuration
    // 0, also the default, reads 1, because 0 is kept for a module not configured. Type 35 has no
    // dip switches and reads 0 as well.
    struct Case {
        std::string module;
        int group, dipState;
    } cases[] = {
        {R"({"type": 22, "object_code": 1, "id": 2, "rotary": 4})", 4, 1},
        {R"({"type": 22, "object_code": 1, "id": 2})", 254, 1},
        {R"({"type": 22, "object_code": 1, "id": 2, "group": 254, "configuration": 255})", 254, 0},
        {R"({"type": 22, "object_code": 1, "id": 2, "group": 6, "configuration": 12})", 6, 12},
        {R"({"type": 35, "object_code": 1, "id": 2, "group": 6})", 6, 0},
    };
    for (const Case& c : cases) {
        const Scenario s = ParseScenario(WithModule(c.module), "s.json");
        EXPECT_EQ(s.modules[1].group, c.group) << c.module;
        EXPECT_EQ(s.modules[1].dipSwitches[1], c.dipState) << c.module;
    }
}

TEST(FieldSimScenario, ReadyScenariosLoadAndCoverWhatTheyPromise)
{
    for (const char* name : {"small.json", "large.json", "every-model-type.json"}) {
        const Scenario s = LoadScenarioFile(kScenarios + name);
        // Two modules of one object code in one group are duplicates to the program's validation.
        std::set<std::pair<int, int>> seats;
        // insert reports false in its second member when the pair of group and object code is
        // already taken. universal.json is left out of this loop: all its modules share the
        // address 254, so group and object code do not tell them apart.
        for (const ModuleDescription& m : s.modules)
            EXPECT_TRUE(seats.insert({m.group, m.objectCode}).second)
                << name << ": object code " << m.objectCode << " twice in group " << int(m.group);
    }

    const Scenario large = LoadScenarioFile(kScenarios + "large.json");
    std::set<int> groups;
    for (const ModuleDescription& m : large.modules)
        groups.insert(m.group);
    EXPECT_EQ(groups.size(), 32u);
    // The names live where the program reads them: in a display that stores them.
    const auto holder = std::find_if(large.modules.begin(), large.modules.end(),
                                     [](const ModuleDescription& m) { return m.holdsGroupNames; });
    // Must stop the test here, because the lines below dereference the iterator.
    ASSERT_NE(holder, large.modules.end());
    EXPECT_EQ(holder->type, 48);
    EXPECT_EQ(holder->groupNames.size(), 32u);
    EXPECT_FALSE(large.interface.holdsGroupNames);

    const Scenario every = LoadScenarioFile(kScenarios + "every-model-type.json");
    std::set<int> types;
    for (const ModuleDescription& m : every.modules)
        types.insert(m.type);
    for (const int type : KnownModelTypes()) {
        // Type 21 is the Interface's own and is refused in the module list, so it can't turn up
        // among these types.
        if (type != 21) {
            EXPECT_TRUE(types.count(type)) << "type " << type << " missing";
        }
    }
    // A paired breaker needs its pairing module right before it, with the id one lower.
    for (size_t i = 0; i < every.modules.size(); ++i) {
        if (every.modules[i].type < 1000 || every.modules[i].type > 1003)
            continue;
        // Stops the test for a paired breaker in first place, where i - 1 would wrap around to a
        // huge index.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(every.modules[i - 1].type, 55);
        EXPECT_EQ(every.modules[i - 1].id + 1, every.modules[i].id);
    }

    // Universal modules as they come: waiting for software addressing, not configured.
    const Scenario universal = LoadScenarioFile(kScenarios + "universal.json");
    EXPECT_EQ(universal.interface.rotary, 0);
    for (const ModuleDescription& m : universal.modules) {
        EXPECT_EQ(m.rotary, 0);
        EXPECT_EQ(m.group, kNoAddress);
        EXPECT_EQ(m.configuration, kNotConfigured);
        EXPECT_GE(m.configurations.size(), 9u) << "every configuration its model lists";
    }

    EXPECT_NE(ErrorOf("{"), "no error");
    // A file that can't be opened raises the same exception type as one with bad content, so a
    // caller needs to catch only one.
    EXPECT_THROW(LoadScenarioFile(kScenarios + "no-such-file.json"), ScenarioError);
}

// A measure module always measures some network: "Options" (0x5000) holds a network code its model
// offers, else the program's editor shows an empty network box, as no real module would.
TEST(FieldSimScenario, ReadyScenariosGiveEveryMeterANetworkItsModelOffers)
{
    // The network codes a model may offer. The map below holds pointers to these sets, so they
    // have to outlive it.
    const std::set<int> singlePhase{0x11}, threePhase{0x33, 0x34}, any{0x11, 0x33, 0x34};
    const std::map<int, const std::set<int>*> offered{{35, &singlePhase}, {49, &singlePhase}, {44, &any},
                                                      {36, &threePhase},  {50, &threePhase},  {51, &threePhase},
                                                      {52, &threePhase},  {53, &threePhase},  {54, &threePhase}};
    for (const char* name : {"small.json", "large.json", "monitor.json", "every-model-type.json", "editors.json"}) {
        int meters = 0;
        // The loop runs over a member of the Scenario just returned, which keeps that temporary
        // alive until the loop ends.
        for (const ModuleDescription& m : LoadScenarioFile(kScenarios + name).modules) {
            const auto codes = offered.find(m.type);
            if (codes == offered.end())
                continue;
            ++meters;
            // One branch is a temporary map, so the whole expression is one too, and a module with
            // registers has them copied. The const reference keeps it alive for the lookups below.
            const auto& holding =
                m.registers.count(Table::Holding) ? m.registers.at(Table::Holding) : std::map<uint16_t, uint16_t>{};
            const auto options = holding.find(0x5000);
            // The network code is the high byte of the register: 0x3400 gives 0x34. A missing
            // register counts as code 0, which no model offers, so it fails like a wrong code.
            const int code = options == holding.end() ? 0 : options->second >> 8;
            EXPECT_TRUE(codes->second->count(code))
                << name << ": type " << m.type << " at group " << int(m.group) << " has network code " << code;
        }
        // Without this a scenario that lost its meters would pass with nothing checked.
        EXPECT_GT(meters, 0) << name;
    }
}

TEST(FieldSimScenario, LargeScenarioAnswersAPagedReadOfItsWholeTable)
{
    FakeClock clock;
    FieldSimulator sim(LoadScenarioFile(kScenarios + "large.json"), clock);
    // The table is read in the Interface's diagnostic session.
    ASSERT_FALSE(sim.Handle(MakeFrame(248, {0x64, 0x00})).chunks.empty());
    // The order matters: the diagnostic session opens only inside the service session. Neither
    // request nor the page reads need the clock moved on, since a request that was answered asks
    // for no pause before the next.
    ASSERT_FALSE(sim.Handle(MakeFrame(248, {0x68, 0x00})).chunks.empty());
    size_t bytes = 0;
    int pages = 0;
    // Pages count from 1 and the answer tells in f[5] how many there are, so a table of 5 pages
    // ends after page 5. The loop also ends at page 255 at the latest, as no byte is greater, so
    // the counter can't wrap.
    for (uint8_t page = 1;; ++page) {
        const Reply r = sim.Handle(MakeFrame(248, {0x68, 0x29, 0x00, page}));
        ASSERT_EQ(r.chunks.size(), 1u);
        const Bytes& f = r.chunks[0].bytes;
        ASSERT_EQ(f[1], 0x68);
        // f[6] counts the page's 16-bit words, so 123 words add 246 bytes. The sum must come to
        // exactly the table's size, which shows a page that is missing, repeated or cut short.
        bytes += 2u * f[6];
        ++pages;
        if (f[5] <= page)
            break;
    }
    EXPECT_EQ(bytes, sim.ConfigurationTable().size());
    EXPECT_GT(pages, 3);
    EXPECT_LE(bytes, 8192u);
}

TEST(FieldSimScenario, ANumberBeyondEveryTypeIsAnErrorNotACrash)
{
    // The number is well-formed JSON but too large for a double, so it fails inside the JSON
    // library. That failure has to come out as a ScenarioError, the only type ErrorOf catches,
    // with the file name in front.
    const std::string error = ErrorOf(R"({"interface": {"type": 21, "object_code": 1, "address": 1e99999}})");
    EXPECT_EQ(error.rfind("s.json: ", 0), 0u) << error;
    EXPECT_NE(error.find("number overflow"), std::string::npos) << error;
}

// The ready scenarios lack the optional blocks their models lack: a read of one gets exception 2
// (illegal data address), the same block of a model that has it an answer.
TEST(FieldSimScenario, ReadyScenariosLackTheOptionalBlocksTheirModelsLack)
{
    // Some cases sit on both sides of a block's edge: the 6 registers from 0x5007 end at 0x500C
    // and are lacking, while 0x500D is answered. In the same way 0x5094 and 0x5095 are lacking and
    // 0x5096 is there.
    struct Case {
        const char* scenario;
        uint8_t group, function;
        uint16_t start, quantity;
        bool answered;
    } cases[] = {
        {"editors.json", 17, 3, 0x5007, 6, false},           // measure with CT: no scale factors, no "3P factor"
        {"editors.json", 17, 3, 0x500D, 5, true},            // its load-shedding event
        {"every-model-type.json", 14, 4, 0x5094, 2, false},  // single phase: no phase 2 and 3 harmonic 15
        {"every-model-type.json", 14, 4, 0x5096, 1, true},
        {"every-model-type.json", 22, 4, 0x50E2, 2, false},
        {"every-model-type.json", 30, 4, 0x5004, 1, false},  // breaker without earth leakage: no Ig
        {"every-model-type.json", 31, 4, 0x5004, 1, false},
        {"every-model-type.json", 32, 4, 0x5004, 1, true},  // the one with earth leakage
        {"every-model-type.json", 30, 4, 0x5003, 1, true},  // IN
    };
    for (const Case& c : cases) {
        FakeClock clock;
        // A new simulator for each case. An exception counts as a failed request and asks for a
        // pause of 600 ms, so on a shared one the next read would come too soon and get silence.
        FieldSimulator sim(LoadScenarioFile(kScenarios + c.scenario), clock);
        // The high byte of the quantity is fixed at 0, so a case can ask for 255 registers at
        // most. The first case becomes 03 50 07 00 06. Group registers need no session, so the
        // read can be the first request.
        const Bytes request{c.function, static_cast<uint8_t>(c.start >> 8), static_cast<uint8_t>(c.start), 0,
                            static_cast<uint8_t>(c.quantity)};
        const Reply r = sim.Handle(MakeFrame(c.group, request));
        // An exception is an answer too, so one chunk is due in both kinds of case; silence would
        // mean that no module took the request.
        ASSERT_EQ(r.chunks.size(), 1u) << c.scenario << " group " << int(c.group);
        const Bytes& f = r.chunks[0].bytes;
        // f[0] is the slave address. A refused read returns the function with its top bit set and
        // then the exception code, so function 4 comes back as 84 02.
        if (c.answered)
            EXPECT_EQ(f[1], c.function) << c.scenario << " group " << int(c.group) << " 0x" << std::hex << c.start;
        else
            EXPECT_EQ(Bytes(f.begin() + 1, f.begin() + 3), (Bytes{static_cast<uint8_t>(c.function | 0x80), 0x02}))
                << c.scenario << " group " << int(c.group) << " 0x" << std::hex << c.start;
    }
}
