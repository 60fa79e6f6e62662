// Export to the field and the diagnostic-LED job against the field simulator.
#include "FieldExport.h"
#include "FieldJob.h"
#include "FieldStructure.h"
#include "LiveLoopSupport.h"
#include "ProjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// The base class supplies the simulator, the project and the port. The fake clock is set after its
// SetUp, on top of what that prepares.
class FieldExportTest : public LiveLoopTest {
protected:
    void SetUp() override
    {
        LiveLoopTest::SetUp();
        UseFakeClock();
    }

    // Reads the structure from the field as the module-list page does before an export.
    TFieldStructure ReadField()
    {
        TFieldStructure structure;
        EXPECT_EQ(project->ReadFieldStructure(structure, port), 0u);
        // Drops the requests made by reading, so that later counts cover the export alone.
        sim->ClearLog();
        return structure;
    }

    // Counts what the simulator received for one slave and function. Function 16 is Modbus "write
    // multiple registers", the one the exports use for module values.
    size_t Requests(uint8_t slave, uint8_t function)
    {
        const auto records = sim->Log();
        return static_cast<size_t>(std::count_if(
            records.begin(), records.end(), [&](const auto& r) { return r.slave == slave && r.function == function; }));
    }
};

// Values with a decimal point reach the registers in tenths: 12.5 becomes 125 and 0.5 becomes 5.
// Input 2 has options 0 and an alarm time of 3.0; the latter must not turn up in the field as 30.
constexpr char kProjectFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<devices>
  <item>
    <d_id /><model>21</model><name>Lights</name><advanced_addr>0</advanced_addr><modbus_addr>5</modbus_addr>
    <interface_addr>3</interface_addr>
    <jek_modules>
      <item>
        <id /><model>2201</model>
        <map_position_1>1</map_position_1><options_1>2</options_1><alarm_time_1>12.5</alarm_time_1>
        <map_position_2>0</map_position_2><options_2>0</options_2><alarm_time_2>3.0</alarm_time_2>
        <map_position_3>3</map_position_3><options_3>6</options_3><alarm_time_3>0.5</alarm_time_3>
      </item>
      <item>
        <id /><model>3201</model>
        <options>1</options><time>2.5</time><delay>0.2</delay>
        <map_position_open>4</map_position_open><map_position_close>5</map_position_close>
        <automation_open>0</automation_open><automation_close>1</automation_close>
      </item>
    </jek_modules>
  </item>
  <item>
    <d_id /><model>21</model><name>Énergie</name><advanced_addr>0</advanced_addr><modbus_addr>6</modbus_addr>
    <interface_addr>3</interface_addr>
    <jek_modules>
      <item>
        <id /><model>3501</model>
        <measure_ev1>3</measure_ev1><threshold_ev1>230</threshold_ev1><delay_ev1>1</delay_ev1>
        <hysteresis_ev1>2.5</hysteresis_ev1><options_ev1>2</options_ev1><options>4352</options>
      </item>
    </jek_modules>
  </item>
</devices>
)";

// Group 5 holds two modules of different object codes and group 6 holds one, so matching needs
// both the group and the code. Register 0x1005 starts at 77, a value found nowhere in the project
// file, to show whether the export left it alone.
json ExportField(json interface)
{
    return json{
        {"interface", std::move(interface)},
        {"modules", json::parse(R"([
            {"type": 22, "object_code": "0x2201", "id": "0x1000000000000001", "group": 5, "rotary": 5,
             "configuration": 7, "registers": {"holding": {"0x1005": [77]}}},
            {"type": 32, "object_code": "0x3201", "id": "0x1000000000000002", "group": 5, "rotary": 5},
            {"type": 35, "object_code": "0x3501", "id": "0x1000000000000003", "group": 6, "rotary": 6}
        ])")},
    };
}

// An interface that keeps the group names. Tests that want no names written use an interface of
// type 21 instead.
json NameHolder()
{
    return json{{"type", 48}, {"object_code", "0x4801"}, {"address", 3}, {"holds_group_names", true}};
}

}  // namespace

// Follows the values the whole way: from the XML file into the project, through the export, and
// back out of the simulator's registers.
TEST_F(FieldExportTest, ProjectFileValuesEndUpInTheField)
{
    const auto file = log.Dir() / "project.xml";
    std::ofstream(file) << kProjectFile;
    LoadProjectFile(*project, file.string());
    Start(ExportField(NameHolder()));
    TFieldStructure structure = ReadField();

    EXPECT_EQ(project->ExportToField(structure, port), 0u);
    // Each row is one block of consecutive registers. At 0x1000 every input takes three: position,
    // options, alarm time, so input 1 gives 1, 2, 125 and input 3 gives 3, 6, 5. At 0x4900 the
    // time 2.5 and delay 0.2 appear as 25 and 2, and at 0x500D the threshold 230 takes two
    // registers, 0 and 230.
    struct Expected {
        uint8_t slave;
        uint16_t address;
        std::vector<uint16_t> values;
    } expected[] = {
        // Alarm time 2 does not apply (its input's option bit 2 is clear) and keeps the field's 77.
        {5, 0x1000, {1, 2, 125, 0, 0, 77, 3, 6, 5}},
        {5, 0x4900, {1, 25, 2, 4, 5, 0, 1}},
        {6, 0x5000, {4352}},
        {6, 0x500D, {3, 0, 230, 1, 25, 2}},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(Registers(e.slave, 3, e.address, static_cast<uint16_t>(e.values.size())), e.values)
            << int(e.slave) << " 0x" << std::hex << e.address;
    EXPECT_EQ(sim->GroupName(5), "Lights");
    EXPECT_EQ(sim->GroupName(6), "Énergie");
    ASSERT_NE(project->InterfaceModel, nullptr);
    EXPECT_EQ(project->InterfaceModel->ObjectCode, 0x4801);

    // The export also carries data the other way: each matched project module takes over the
    // identity of its field module. The id 0x1000000000000001 is split into 0x10000000 and 1, and
    // the configuration 7 arrives as the DIP switches.
    const TModule& inputs = *project->FindSetByAddress(5)->Modules[0];
    EXPECT_EQ(inputs.IdHigh, 0x10000000u);
    EXPECT_EQ(inputs.IdLow, 1u);
    EXPECT_EQ(inputs.DipSwitches, 7);
    EXPECT_EQ(project->FindSetByAddress(6)->Modules[0]->IdLow, 3u);
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "EXPORT TO FIELD (COM port: " + port + ")"), lines.end());
    // The log shows the step and the code separately, joined by a dash; 0x00-0000 is success.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "RESULT: 0x00-0000"), lines.end());
}

TEST_F(FieldExportTest, WritesEachFieldModuleOnceAndSkipsWhatIsNotThere)
{
    Start(ExportField(json{{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}));
    // Two project modules of the same kind compete for the single 0x2201 that group 5 has in the
    // field.
    TModuleSet* lights = AddSetOf(5, {0x2201, 0x2201});
    TModuleSet* absent = AddSetOf(9, {0x3001});
    // A recognisable id: if the export touched this module without a match, the value would
    // change.
    absent->Modules[0]->IdLow = 0x1234;
    TFieldStructure structure = ReadField();

    // The project has both a duplicate and an unmatched module here, and the result names the
    // duplicate.
    EXPECT_EQ(project->ExportToField(structure, port), FieldResult(kExportStepDuplicate, 0));
    const TModule& first = *lights->Modules[0];
    const TModule& second = *lights->Modules[1];
    EXPECT_EQ(first.IdLow, 1u);
    EXPECT_EQ(second.IdLow, 0u) << "the second match is not that field module";
    EXPECT_EQ(absent->Modules[0]->IdLow, 0x1234u);
    // The export sends one write request for each persistent variable that applies under the
    // present options. Writing the duplicate too would double the count and overwrite the first
    // module's values.
    size_t applicable = 0;
    for (const auto& v : first.Variables)
        applicable += (v->Descriptor->Flags & kFlagPersistent) && first.IsVariableUsed(v.get());
    EXPECT_EQ(Requests(5, 16), applicable);
    EXPECT_EQ(Requests(9, 16), 0u);
    EXPECT_EQ(Requests(fieldsim::kServiceAddress, 0x67), 0u) << "no group-name holder";
}

// With the duplicate gone, the unmatched module in group 9 decides the result. A code of 0 in the
// lower half says that no request failed; the step number alone tells what went wrong.
TEST_F(FieldExportTest, AModuleTheFieldLacksIsReportedNotPassedAsWritten)
{
    Start(ExportField(json{{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}));
    TModuleSet* lights = AddSetOf(5, {0x2201});
    AddSetOf(9, {0x3001});
    TFieldStructure structure = ReadField();

    EXPECT_EQ(project->ExportToField(structure, port), FieldResult(kExportStepUnmatched, 0));
    EXPECT_EQ(lights->Modules[0]->IdLow, 1u) << "the modules that match are written all the same";
    EXPECT_GT(Requests(5, 16), 0u);
    const auto lines = log.Lines();
    EXPECT_NE(
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.find("no field module matches it") != std::string::npos; }),
        lines.end());
}

// The result keeps the step and the code of the failure, but the export goes on. Options 1 lies at
// register 0x1001, so the 9 read back there proves that module 5 was written in spite of the
// refusal elsewhere.
TEST_F(FieldExportTest, ReportsTheFirstFailureAndWritesTheRest)
{
    struct Case {
        const char* what;
        bool holder;
        const char* fault;
        uint32_t result;
    } cases[] = {
        {"a module refuses", false, R"({"kind": "exception", "slave": 6, "function": 16, "times": 0})",
         FieldResult(kExportStepModules, 0x0304)},
        {"the holder refuses", true, R"({"kind": "exception", "slave": 248, "function": "0x67", "times": 0})",
         FieldResult(kExportStepGroupNames, 0x0304)},
    };
    for (const Case& c : cases) {
        // A new project for each case, so that sets added for the previous one are not exported
        // again.
        project = std::make_unique<TModuleSets>();
        Start(ExportField(c.holder ? NameHolder() : json{{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}));
        AddSetOf(5, {0x2201})->Modules[0]->FindVariable("Options 1")->SetUInt(9);
        AddSetOf(6, {0x3501});
        TFieldStructure structure = ReadField();
        // Set after reading the structure, so the fault meets the export and not the preparation.
        Fault(c.fault);
        EXPECT_EQ(project->ExportToField(structure, port), c.result) << c.what;
        EXPECT_EQ(Holding(5, 0x1001), 9) << c.what << ": the other modules are written all the same";
    }
}

TEST_F(FieldExportTest, DiagnosticLedJob)
{
    Start(ExportField(json{{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}));
    // The cases build on each other in the same simulator. The second turns the LED off again,
    // which is why the failing third one, although it asks for on, expects it off.
    struct Case {
        bool on;
        const char* fault;
        uint32_t result;
        bool led;
    } cases[] = {
        {true, nullptr, 0, true},
        {false, nullptr, 0, false},
        // The module's exception answer is shorter than the LED request's echo.
        {true, R"({"kind": "module_exception", "inner_function": "0x68", "inner_sub": "0x15", "times": 0})", 0x00030401,
         false},
    };
    // Counts the jobs run, to be compared with the number of headings in the log: a failed job
    // writes its heading too.
    int jobs = 0;
    for (const Case& c : cases) {
        if (c.fault)
            Fault(c.fault);
        uint32_t result = 0;
        RunInTime([&] {
            sim->ClearLog();
            result = project->LightDiagnosticLed(5, 0x2201, c.on, port);
            ++jobs;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(sim->Module(0).led, c.led);
        // The session has to be closed after the failed request as well, or the module would
        // remain in service mode.
        EXPECT_EQ(sim->Module(0).sessions, 0u) << "service session left";
        // The job talks to the module through the service address, never through the module's own
        // address 5.
        for (const auto& r : sim->Log())
            EXPECT_EQ(r.slave, fieldsim::kServiceAddress) << fieldsim::FormatRecord(r);
    }
    const auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LIGHT DIAGNOSTIC LED (COM port: " + port + ")"), jobs);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "RESULT: 0x03-0401"), lines.end());
}

// The program ending during an export: the module being written is written whole, the next is not
// begun, and a job asked after it touches neither the field nor the log.
TEST_F(FieldExportTest, AStopAskedMidWriteEndsBeforeTheNextModuleAndRefusesNewJobs)
{
    Start(ExportField(json{{"type", 21}, {"object_code", "0x2101"}, {"address", 3}}));
    TModuleSet* lights = AddSetOf(5, {0x2201});
    // Options 1 and Options 3 lie at 0x1001 and 0x1007. The stop comes with the first write to
    // this module, so finding the 6 in the later register shows that the remaining writes were
    // still made.
    lights->Modules[0]->FindVariable("Options 1")->SetUInt(9);
    lights->Modules[0]->FindVariable("Options 3")->SetUInt(6);
    AddSetOf(6, {0x3501});
    TFieldStructure structure = ReadField();
    // The stop request is not tied to the project and would refuse the jobs of later tests. The
    // destructor clears it on whichever way the test is left.
    struct ClearAfter {
        ~ClearAfter() { ClearFieldStop(); }
    } clear;
    // Asked as the first module's first write reaches the field.
    sim->SetLogSink([](const std::string& line) {
        if (line.find("slave 5  fc 0x10") != std::string::npos)
            RequestFieldStop();
    });

    EXPECT_EQ(project->ExportToField(structure, port), FieldResult(kExportStepModules, kMbStopped));
    sim->SetLogSink(nullptr);
    EXPECT_EQ(Holding(5, 0x1001), 9);
    EXPECT_EQ(Holding(5, 0x1007), 6) << "the module begun is written whole";
    EXPECT_EQ(Requests(6, 16), 0u) << "the next module is not begun";

    // The stop is still in force from here on. Both logs are measured afresh, so that any trace of
    // the two refused jobs would show.
    sim->ClearLog();
    const size_t lines = log.Lines().size();
    TFieldStructure again;
    // A refused job reports step 1 with the stop code, while the interrupted export above named
    // its module step.
    EXPECT_EQ(project->ReadFieldStructure(again, port), FieldResult(1, kMbStopped));
    EXPECT_EQ(project->LightDiagnosticLed(5, 0x2201, true, port), FieldResult(1, kMbStopped));
    EXPECT_TRUE(sim->Log().empty());
    EXPECT_EQ(log.Lines().size(), lines);
}
