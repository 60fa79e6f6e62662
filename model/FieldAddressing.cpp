// Addresses and dip-switch configurations assigned by identification code, and the modules'
// dip-switch states.
#include "Clock.h"
#include "FieldJob.h"
#include "FieldStructure.h"
#include "ModelTypes.h"
#include "ModuleModels.h"
#include "ModuleSets.h"

namespace {

// The pause after each module entry of ASSIGN DIP-SWITCHES: the module restarts with its new function.
constexpr int64_t kDipSwitchPauseMs = 500;

// Sends the request of step 1 again with enter false. The jobs call it even after a failed entry,
// as the first session may be open when the second was refused.
uint16_t LeaveModules(TModbusClient& client)
{
    return client.ModuleServiceSession(kServiceAddress, 0, 0, false);
}

using TModuleSessionOp = uint16_t (TModbusClient::*)(uint8_t slave, uint8_t group, uint16_t objectCode, bool enter);

// Steps 1 and 2 of the module jobs: the modules' service session and one more, by broadcast.
bool EnterModuleSessions(TJobSteps& job, TModuleSessionOp second)
{
    TModbusClient& client = job.Client;
    // The second session is asked for only when the first step succeeded. The member pointer
    // chooses it: the configuration session for the two assigning jobs, the Powerbus session for
    // reading dip-switches.
    return job.Step(
               1, [&] { return client.ModuleServiceSession(kServiceAddress, 0, 0, true); }, kMbModuleSessionOpen) &&
           job.Step(
               2, [&] { return (client.*second)(kServiceAddress, 0, 0, true); }, kMbModuleSessionOpen);
}

}  // namespace

// Entry 0 is the Interface and is handled first, in sessions of its own; the entries from 1 on are
// modules. Only entries whose desired address differs are written, and each takes over its new
// address only after its step succeeded, so a repeated job takes up just what is still left.
uint32_t TModuleSets::AssignAddresses(TFieldStructure& structure, const std::string& port)
{
    return RunThreadedJob(*this, "ASSIGN ADDRESSES", port, [&structure](TModbusClient& client) {
        auto& entries = structure.Entries;
        if (entries.empty())
            return uint32_t{0};
        TJobSteps job(client);
        uint32_t interfaceResult = 0;
        TFieldModule& intf = entries[0];
        if (intf.DesiredGroupAddress != intf.GroupAddress) {
            if (job.Step(
                    1, [&] { return client.ServiceSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
                job.Step(
                    2, [&] { return client.PrivateSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
                job.Step(3, [&] { return client.AssignInterfaceAddress(kServiceAddress, intf.DesiredGroupAddress); }))
                intf.GroupAddress = intf.DesiredGroupAddress;
            // Runs whether or not the three steps succeeded, because a later step can fail with
            // the service session already open.
            TJobSteps::Leave([&] { return client.ServiceSession(kServiceAddress, false); });
            // Kept apart because job.Result is cleared for the modules' part. Another failure of
            // the Interface does not stop that part, but a lost port ends the job here.
            interfaceResult = job.Result;
            if (job.PortLost())
                return interfaceResult;
        }

        job.Result = 0;
        bool any = false;
        for (size_t i = 1; i < entries.size(); ++i)
            any = any || entries[i].DesiredGroupAddress != entries[i].GroupAddress;
        // With no module to change, no module session is opened and the result is the Interface's
        // alone.
        if (any) {
            if (EnterModuleSessions(job, &TModbusClient::ModuleConfigurationSession)) {
                for (size_t i = 1; i < entries.size(); ++i) {
                    TFieldModule& entry = entries[i];
                    if (entry.DesiredGroupAddress == entry.GroupAddress)
                        continue;
                    // The request names the module by its IdCode, so it does not depend on the
                    // group address being replaced. The first failure ends the loop: modules
                    // before it keep their new addresses, it and those after it stay pending.
                    if (!job.Step(3, [&] {
                            return client.AssignModuleAddress(kServiceAddress, entry.IdCode, entry.DesiredGroupAddress);
                        }))
                        break;
                    entry.GroupAddress = entry.DesiredGroupAddress;
                }
            }
            TJobSteps::Leave([&] { return LeaveModules(client); });
        }
        // The Interface's failure stays the job's result even when the modules went well.
        return interfaceResult != 0 ? interfaceResult : job.Result;
    });
}

// Returns 0 without opening a session when no module's configuration differs. One difference is
// enough to walk all modules, each with its pause: 20 modules with a single change spend 20 x 500
// ms = 10 s in pauses.
uint32_t TModuleSets::AssignDipSwitches(TFieldStructure& structure, const std::string& port)
{
    return RunThreadedJob(*this, "ASSIGN DIP-SWITCHES", port, [this, &structure](TModbusClient& client) {
        auto& entries = structure.Entries;
        bool any = false;
        for (size_t i = 1; i < entries.size(); ++i)
            any = any || entries[i].DesiredConfiguration != entries[i].Configuration;
        if (!any)
            return uint32_t{0};
        TJobSteps job(client);
        if (EnterModuleSessions(job, &TModbusClient::ModuleConfigurationSession)) {
            for (size_t i = 1; i < entries.size(); ++i) {
                // Every entry takes its pause: a large field takes long, so it says how far it is, and
                // whether it writes or only waits.
                TFieldModule& entry = entries[i];
                // The program is ending: the module before has its configuration and its pause.
                if (FieldStopRequested()) {
                    // No step has failed here, so the result is set by hand; it is nonzero only
                    // through the stop code, and leaving the loop by break still closes the
                    // session below.
                    job.Result = FieldResult(3, kMbStopped);
                    break;
                }
                // Index 0 is the Interface, so five entries are reported as 1 of 4 up to 4 of 4.
                if (JobProgress)
                    JobProgress(uint32_t(i), uint32_t(entries.size() - 1),
                                entry.DesiredConfiguration == entry.Configuration);
                // An unchanged entry skips the request but still goes on to the assignments and
                // the pause below; only a failed request leaves the loop.
                if (entry.DesiredConfiguration != entry.Configuration && !job.Step(3, [&] {
                        return client.AssignModuleDipSwitchConfig(kServiceAddress, entry.IdCode,
                                                                  entry.DesiredConfiguration);
                    }))
                    break;
                // Reached only after success or when nothing had to be written, so a module that
                // failed keeps the record of its old function. Object code and model are taken
                // over even where the configuration was already equal.
                entry.Configuration = entry.DesiredConfiguration;
                entry.ObjectCode = entry.DesiredObjectCode;
                entry.Model = entry.DesiredModel;
                DefaultClock().SleepMs(kDipSwitchPauseMs);
            }
        }
        TJobSteps::Leave([&] { return LeaveModules(client); });
        return job.Result;
    });
}

// Asks each selected module with dip-switches for its state and sets its Unconfigured mark. The
// optional unread list receives indices into structure.Entries, not positions among the modules
// asked; it is cleared first, so it is empty also when the early return starts no job.
uint32_t TModuleSets::ReadFieldDipSwitches(TFieldStructure& structure, const std::string& port,
                                           std::vector<size_t>* unread)
{
    if (unread)
        unread->clear();
    auto hasDipSwitches = [](const TFieldModule& entry) {
        return entry.Model && (entry.Model->TypeFlags() & kTypeFlagDipSwitches);
    };
    bool any = false;
    for (size_t i = 1; i < structure.Entries.size(); ++i)
        any = any || hasDipSwitches(structure.Entries[i]);
    if (!any)
        return 0;
    return RunThreadedJob(*this, "GET FIELD DIP-SWITCHES", port, [&](TModbusClient& client) {
        auto& entries = structure.Entries;
        std::vector<size_t> asked;
        for (size_t i = 1; i < entries.size(); ++i)
            if (hasDipSwitches(entries[i]) && entries[i].Selected)
                asked.push_back(i);
        TJobSteps job(client);
        uint32_t unreadable = 0;
        // Declared outside the loop because the code after it needs to know where the reading
        // stopped; it stays 0 when the sessions were refused, and then all asked modules count as
        // unread.
        size_t reached = 0;
        if (EnterModuleSessions(job, &TModbusClient::ModulePowerbusSession)) {
            for (; reached < asked.size(); ++reached) {
                if (JobProgress)
                    JobProgress(uint32_t(reached + 1), uint32_t(asked.size()), false);
                TFieldModule& entry = entries[asked[reached]];
                uint8_t state = 0;
                uint8_t second = 0;
                uint16_t code = kMbOk;
                // The lambda also stores the code outside, since the loop sees only success or
                // failure from Quiet but needs the code for the job's result.
                if (job.Quiet(3, [&] {
                        code = client.ReadDipSwitchState(kServiceAddress, entry.GroupAddress,
                                                         static_cast<uint16_t>(entry.ObjectCode), entry.IdCode, state,
                                                         second);
                        return code;
                    })) {
                    entry.Unconfigured = state == 0;
                    continue;
                }
                // Leaves without advancing reached, so the module just tried is listed once, by
                // the loop further down. If modules 2, 5 and 7 are asked and the port goes at 5,
                // reached is 1 and 5 and 7 are added.
                if (job.PortLost())
                    break;
                // A state nobody could read is no proof of a configured universal module: it may still
                // be given a function. Any other model has no function to choose.
                entry.Unconfigured = IsUniversalObjectCode(entry.ObjectCode);
                if (unread)
                    unread->push_back(asked[reached]);
                // Only the first unreadable module's code is kept; the modules after it are still
                // asked.
                if (unreadable == 0)
                    unreadable = FieldResult(3, code);
            }
        }
        // The modules the job never came to (sessions refused, the port gone) were not read either.
        if (unread)
            for (; reached < asked.size(); ++reached)
                unread->push_back(asked[reached]);
        TJobSteps::Leave([&] { return LeaveModules(client); });
        // A failure recorded in the job comes before a module that could not be read. A nonzero
        // result therefore does not mean that nothing was read: the unread list tells which
        // modules are missing.
        return job.Result != 0 ? job.Result : unreadable;
    });
}
