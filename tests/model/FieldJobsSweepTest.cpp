// Every field job with a fault at each of its requests in turn (the port vanishing, a request left
// unanswered, a request refused), then the line back and the job once more: each run ends, names a
// cause of the kind met, leaves the field and the project whole, and the repeat succeeds.
#include "FieldJob.h"
#include "FieldJobsSupport.h"
#include "FieldStructure.h"
#include "Variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t kInputs = 0x1000000000000101, kContactor = 0x1000000000000102;
constexpr int kLinkMode = 0, kUnlinkMode = 1;
// A module's Save on the modules page: the inputs' option words, each a masked write through the loop.
const char* const kSavedOptions[] = {"Options 1", "Options 2", "Options 3"};
constexpr uint32_t kSavedMask = 0x01;

struct Job {
    const char* name;
    // Runs the job on the port; the project was read from the field before.
    std::function<uint32_t(const std::string& port)> run;
    // The field holds what the job writes (jobs that write), or the project what the field holds.
    std::function<bool()> done;
    // The field as it was before the job (jobs that write; none for reads).
    std::function<bool()> untouched;
    bool addressing = false;  // on a field of modules waiting for their addresses
    bool linking = false;     // a link or unlink job: what it did is read back from the link table
};

// The Interface and three modules waiting for software addressing, one of them universal and not
// configured yet.
fieldsim::Scenario AddressingScenario()
{
    return fieldsim::LoadScenarioFile(JEK_FIXTURES "/fieldjobs/addressing.json");
}

class FieldJobsSweep : public FieldJobsTest {
protected:
    void Read()
    {
        TFieldStructure s;
        ASSERT_EQ(project.ReadFieldStructure(s, port), 0u);
        project.PreCheckAdvanced(s);
        project.ValidateAdvanced(s, nullptr);
        ASSERT_TRUE(project.ImportFieldStructure(s, false));
    }
    // The modules of the project are those of the field, each at its group address.
    bool ProjectHoldsTheField() const
    {
        size_t count = 0;
        for (const auto& set : project.Sets)
            count += set->Modules.size();
        if (count != sim->ModuleCount())
            return false;
        for (size_t i = 0; i < sim->ModuleCount(); ++i) {
            const auto m = sim->Module(i);
            const TModule* found =
                project.FindModuleById(static_cast<uint32_t>(m.id), static_cast<uint32_t>(m.id >> 32));
            if (!found || !found->Set || found->Set->Address != m.group)
                return false;
        }
        return true;
    }
    bool FieldAddressed() const
    {
        const auto universal = sim->Module(0);
        return universal.group == 5 && universal.configuration == 3 && sim->Module(1).group == 5 &&
               sim->Module(2).group == 6;
    }
    // Each module's entry of the last structure shows the field's address and configuration.
    bool StructureSaysWhatTheFieldHolds() const
    {
        for (size_t i = 0; i < sim->ModuleCount(); ++i) {
            const auto m = sim->Module(i);
            for (const TFieldModule& e : structure.Entries)
                if (e.IdCode == m.id && (e.GroupAddress != m.group || e.Configuration != m.configuration))
                    return false;
        }
        return true;
    }
    // A settings read starts from nothing known, so what it leaves valid it has read.
    void ForgetValues()
    {
        for (const auto& set : project.Sets)
            for (const auto& module : set->Modules)
                for (const auto& v : module->Variables)
                    v->Valid = false;
    }
    // Every configuration value of the project is valid, and the inputs' options are the field's.
    bool ValuesOfTheField() const
    {
        for (const auto& set : project.Sets)
            for (const auto& module : set->Modules)
                for (const auto& v : module->Variables)
                    if ((v->Descriptor->PollGroups & kPollConfiguration) && !v->Optional && !v->Snapshot().Valid)
                        return false;
        const std::vector<uint16_t> field = FieldOptions();
        for (size_t i = 0; i < field.size(); ++i)
            if (Inputs()->FindVariable(kSavedOptions[i])->Snapshot().Value.UInt != field[i])
                return false;
        return true;
    }
    // Every device of the last structure holds the firmware versions the field reports.
    bool VersionsOfTheField() const
    {
        for (size_t i = 0; i < structure.Entries.size(); ++i) {
            const TFieldModule& e = structure.Entries[i];
            const auto field = sim->FirmwareOf(i == 0 ? 0 : e.GroupAddress, static_cast<uint16_t>(e.ObjectCode));
            if (field.empty() || e.FirmwareCount != field.size())
                return false;
            for (size_t f = 0; f < field.size(); ++f)
                if (e.Firmware[f].Kind != field[f].kind || e.Firmware[f].ApplicationVersion != field[f].application ||
                    e.Firmware[f].BootLoaderVersion != field[f].bootLoader)
                    return false;
        }
        return structure.Entries.size() == sim->ModuleCount() + 1;
    }
    TModule* Inputs() const { return project.FindModuleById(0x101, 0x10000000); }
    TModule* Contactor() const { return project.FindModuleById(0x102, 0x10000000); }
    bool Linked() const
    {
        for (const auto& l : sim->Links())
            if ((l.id1 == kInputs && l.id2 == kContactor) || (l.id1 == kContactor && l.id2 == kInputs))
                return true;
        return false;
    }

    std::vector<Job> Jobs()
    {
        std::vector<Job> jobs;
        jobs.push_back({"read",
                        [&](const std::string& p) {
                            TFieldStructure s;
                            uint32_t r = project.ReadFieldStructure(s, p);
                            if (r == 0)
                                r = project.ReadInterfaceRtc(s, p);
                            if (r == 0)
                                r = project.ReadFieldDipSwitches(s, p);
                            if (r == 0) {
                                project.PreCheckAdvanced(s);
                                project.ValidateAdvanced(s, nullptr);
                                project.ImportFieldStructure(s, false);
                            }
                            return r;
                        },
                        [&] { return ProjectHoldsTheField(); }, nullptr});
        jobs.push_back({"settings read",
                        [&](const std::string& p) {
                            ForgetValues();
                            // The page tells a lost port by the project's count of losses.
                            const uint32_t losses = project.PortLosses.load();
                            std::vector<TModule*> unread;
                            if (project.ReadValuesOnce(p, &unread))
                                return 0u;
                            return project.PortLost.load() || project.PortLosses.load() != losses
                                       ? uint32_t{kMbNotOpen}
                                       : uint32_t{kMbNoAnswer};
                        },
                        [&] { return ProjectHoldsTheField() && ValuesOfTheField(); }, nullptr});
        jobs.push_back({"firmware check",
                        [&](const std::string& p) {
                            TFieldStructure& s = structure;
                            s = TFieldStructure{};
                            uint32_t r = project.ReadFieldStructure(s, p);
                            return r ? r : project.ReadFieldVersions(s, p);
                        },
                        [&] { return ProjectHoldsTheField() && VersionsOfTheField(); }, nullptr});
        jobs.push_back({"clock",
                        [&](const std::string& p) {
                            return project.SetInterfaceRtc(TLocalTime{2026, 1, 31, 12, 45, 7}, p);
                        },
                        [&] {
                            return sim->ClockRegisters() == std::vector<uint16_t>{0x1A01, 0x1F0C, 0x2D07};
                        },
                        [&] {
                            return sim->ClockRegisters() != std::vector<uint16_t>{0x1A01, 0x1F0C, 0x2D07};
                        }});
        jobs.push_back({"LED", [&](const std::string& p) { return project.LightDiagnosticLed(5, 0x2201, true, p); },
                        [&] { return sim->Module(0).led; }, [&] { return !sim->Module(0).led; }});
        jobs.push_back({"group name",
                        [&](const std::string& p) {
                            project.Sets[0]->Name = "Pumps";
                            return RunThreadedJob(project, "EXPORT TO FIELD", p, [&](TModbusClient&) {
                                return project.FindGroupNameHolder() ? project.WriteGroupNames(project.Sets[0].get())
                                                                     : 1u;
                            });
                        },
                        [&] { return sim->ModuleGroupName(4, 5) == "Pumps"; },
                        [&] { return sim->ModuleGroupName(4, 5) != "Pumps"; }});
        jobs.push_back({"link save",
                        [&](const std::string& p) { return project.LinkModules(Inputs(), Contactor(), kLinkMode, p); },
                        [&] { return Linked(); }, [&] { return !Linked(); }, false, true});
        jobs.push_back(
            {"link delete",
             [&](const std::string& p) { return project.LinkModules(Inputs(), Contactor(), kUnlinkMode, p); },
             [&] { return !Linked(); }, [&] { return Linked(); }, false, true});
        // Continue with software addressing and a configuration write, then the read that ends it.
        jobs.push_back({"continue",
                        [&](const std::string& p) {
                            TFieldStructure& s = structure;
                            s = TFieldStructure{};
                            uint32_t r = project.ReadFieldStructure(s, p);
                            if (r != 0)
                                return r;
                            if (s.Count() != 4)
                                return 1u;
                            project.PreCheckAdvanced(s);
                            s.Entries[0].DesiredGroupAddress = 1;
                            for (TFieldModule& e : s.Entries) {
                                if (e.IdCode == 0x4000000000000003 || e.IdCode == 0x4000000000000001)
                                    e.DesiredGroupAddress = 5;
                                if (e.IdCode == 0x4000000000000002)
                                    e.DesiredGroupAddress = 6;
                                if (e.IdCode == 0x4000000000000003 && e.Configuration != 3) {
                                    e.DesiredConfiguration = 3;
                                    e.DesiredObjectCode = 0x3301;
                                    e.DesiredModel = ModuleModels.FindByObjectCode(0x3301);
                                }
                            }
                            project.ValidateAdvanced(s, nullptr);
                            r = project.AssignAddresses(s, p);
                            if (r == 0)
                                r = project.AssignDipSwitches(s, p);
                            return r;
                        },
                        [&] { return FieldAddressed() && StructureSaysWhatTheFieldHolds(); },
                        [&] { return StructureSaysWhatTheFieldHolds(); }, true});
        jobs.push_back({"module save", [&](const std::string& p) { return SaveOptions(p); },
                        [&] { return OptionsWhole(true); }, [&] { return OptionsWhole(false); }});
        jobs.push_back({"link test",
                        [&](const std::string& p) { return project.TestLink(Inputs(), Contactor(), 0x1000, p); },
                        [&] { return sim->Module(0).lastTestTrigger == 0x1000; }, nullptr});
        return jobs;
    }

    // The field before the job: small.json read into the project (and linked, for the delete).
    void Prepare(const Job& job)
    {
        if (job.addressing) {
            Start(AddressingScenario());
            return;
        }
        Start(FieldBenchScenario());
        Read();
        if (std::string(job.name) == "link delete") {
            ASSERT_EQ(project.LinkModules(Inputs(), Contactor(), kLinkMode, port), 0u);
        }
        // The editor shows values read: the save's masked writes keep the bits it does not touch.
        if (std::string(job.name) == "module save") {
            ASSERT_TRUE(project.ReadValuesOnce(port));
            optionsBefore = FieldOptions();
        }
        sim->ClearLog();
    }
    static fieldsim::Scenario FieldBenchScenario()
    {
        return fieldsim::LoadScenarioFile(JEK_SOURCE_DIR "/tools/fieldsim/scenarios/small.json");
    }
    // The line back after the port vanished: the same field on a new pseudo-terminal.
    void BringBack()
    {
        if (!server->Disappeared())
            return;
        clock.Advance(2000);  // a cable plugged in again takes its time
        lineClock.Attach(nullptr);
        server = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{});
        server->Start();
        StampExactly();
        port = server->SlavePath();
    }

    // The inputs module's option registers in the field.
    std::vector<uint16_t> FieldOptions() const
    {
        std::vector<uint16_t> values;
        for (const char* name : kSavedOptions) {
            const TVariable* v = Inputs()->FindVariable(name);
            values.push_back(sim->HoldingRegisters(Inputs()->GroupAddress(), v->Descriptor->Register, 1).at(0));
        }
        return values;
    }
    // Every option is as before or as wanted, and the project holds what the field does.
    bool OptionsWhole(bool allWanted) const
    {
        const std::vector<uint16_t> field = FieldOptions();
        for (size_t i = 0; i < field.size(); ++i) {
            const uint16_t wanted = optionsBefore[i] ^ kSavedMask;
            if (field[i] != wanted && (allWanted || field[i] != optionsBefore[i]))
                return false;
            const TVariableSnapshot s = Inputs()->FindVariable(kSavedOptions[i])->Snapshot();
            if (!s.Valid || s.Value.UInt != field[i])
                return false;
        }
        return true;
    }
    // The page's Save: the loop it runs on (nothing left to read), the writes in turn until one fails.
    uint32_t SaveOptions(const std::string& p)
    {
        const uint32_t losses = project.PortLosses.load();
        if (!project.VariablesLoop({.Start = true, .ReadOnce = true, .Port = p}))
            return FieldResult(1, kMbPortBusy);
        uint32_t result = 0;
        for (size_t i = 0; i < std::size(kSavedOptions) && result == 0; ++i) {
            TVariable* v = Inputs()->FindVariable(kSavedOptions[i]);
            if (v->WriteUInt(optionsBefore[i] ^ kSavedMask, kSavedMask))
                continue;
            // What the page tells: the connection lost, else what the module answered.
            const bool lost = project.PortLost.load() || project.PortLosses.load() != losses;
            result = lost ? uint32_t{kMbNotOpen} : uint32_t(v->Snapshot().WriteResult);
            if (result == 0)
                result = kMbBadContent;  // refused unsent: no cause the sweep accepts
        }
        project.StopVariablesLoop();
        return result;
    }

    TFieldStructure structure;  // the continue's and the firmware check's
    std::vector<uint16_t> optionsBefore;
};

// Whether the job's result names a cause of the fault's kind (or the job got over it).
bool CauseFits(const std::string& kind, uint32_t result)
{
    const uint16_t code = result & 0xFFFF;
    if (result == 0)
        return true;
    if (kind == "disappear")
        return IsPortError(code);
    if (kind == "silence")
        return code == kMbNoAnswer;
    return (code & 0xFF00) == kMbException || (code & 0xFF00) == kMbForwardException;
}

}  // namespace

TEST_F(FieldJobsSweep, EveryJobWithAFaultAtEachRequestEndsWholeAndSucceedsAgain)
{
    std::mt19937 random(76);
    int runs = 0;
    for (const Job& job : Jobs()) {
        Prepare(job);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(job.run(port), 0u) << job.name << ": the job without a fault";
        const size_t requests = sim->Log().size();
        std::vector<size_t> ks;
        for (size_t k = 1; k <= requests; ++k)
            ks.push_back(k);
        // Jobs of hundreds of requests: a fixed sample, the first and the last always in it.
        if (ks.size() > 24) {
            std::shuffle(ks.begin() + 1, ks.end() - 1, random);
            ks.resize(24);
        }
        // A refusal hits its request and the one after, mostly its retry: the pause owed after a refused
        // retry is kept too.
        for (const auto& [kind, times] : {std::pair{"disappear", 1}, {"silence", 1}, {"exception", 2}})
            for (size_t k : ks) {
                SCOPED_TRACE(std::string(job.name) + ", " + kind + " at request " + std::to_string(k) + " of " +
                             std::to_string(requests));
                Prepare(job);
                Fault(std::string(R"({"kind": ")") + kind + R"(", "occurrence": )" + std::to_string(k) +
                      R"(, "times": )" + std::to_string(times) + "}");
                const uint32_t result = job.run(port);
                ++runs;
                // The fault met the request it was set for first.
                const auto log = sim->Log();
                const auto first = std::find_if(log.begin(), log.end(), [](const auto& r) { return r.faulted; });
                const auto faulted = std::count_if(log.begin(), log.end(), [](const auto& r) { return r.faulted; });
                EXPECT_TRUE(first - log.begin() == static_cast<std::ptrdiff_t>(k - 1) && faulted <= times)
                    << faulted << " faulted of " << log.size() << " requests";
                EXPECT_TRUE(CauseFits(kind, result)) << std::hex << "result " << result;
                if (result == 0) {
                    EXPECT_TRUE(job.done()) << "a job that reports success has done its work";
                } else if (job.untouched) {
                    EXPECT_TRUE(job.done() || job.untouched()) << "the field is as before or as wanted";
                }
                ExpectCleanLine();
                BringBack();
                sim->ClearFaults();
                if (job.linking) {
                    // What the pages ask after such a failure, to keep in the project what the field holds.
                    bool holds = !Linked();
                    EXPECT_EQ(project.FieldHoldsLink(Inputs(), Contactor(), port, holds), 0u);
                    EXPECT_EQ(holds, Linked()) << "the link table read back";
                }
                EXPECT_EQ(job.run(port), 0u) << "the repeat with the line back";
                EXPECT_TRUE(job.done()) << "the repeat did the job";
            }
    }
    RecordProperty("runs", runs);
}
