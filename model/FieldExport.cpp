/*
 * Pairs project modules with field entries by group address and object code and writes their
 * persistent settings. ExportSize and ModulesNotWrittenWhole walk the same pairs as the export, so
 * they agree with it while project and structure stay unchanged. ExportToField runs on a
 * communication thread, group names first, then the modules in project order; a failure does not
 * end it, and the first one becomes the result. ModulesNotWrittenWhole relies on the write status
 * left in the variables, so it belongs after an export.
 */
#include "FieldExport.h"

#include "CommLog.h"
#include "CommThread.h"
#include "FieldJob.h"
#include "FieldStructure.h"
#include "Module.h"
#include "ModuleSets.h"
#include "VariablesLoop.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

bool Persistent(const TModule& module, const TVariable& variable)
{
    return (variable.Descriptor->Flags & kFlagPersistent) && module.IsVariableUsed(&variable);
}

// The first field entry, from the Interface on, at the module's group address with its object code.
int FindMatch(const TFieldStructure& structure, const TModule& module)
{
    // Index 0 is included, so a project module can match the Interface too. Of two entries with
    // the same address and code the first is returned each time, so a second project module with
    // that pair counts as a duplicate.
    for (size_t i = 0; i < structure.Entries.size(); ++i) {
        const TFieldModule& entry = structure.Entries[i];
        if (entry.GroupAddress == module.GroupAddress() &&
            static_cast<int32_t>(entry.ObjectCode) == module.ObjectCode())
            return static_cast<int>(i);
    }
    return -1;
}

// The write result of the first applicable persistent variable whose write failed.
uint16_t FirstWriteFailure(const TModule& module)
{
    for (const auto& variable : module.Variables)
        if (Persistent(module, *variable) && variable->WriteStatus == 2)
            return static_cast<uint16_t>(variable->WriteResult);
    // Reached when no variable is marked as failed. The caller's step number still keeps the
    // result non-zero: FieldResult(2, 0) is 0x00020000.
    return kMbOk;
}

// Each project module an export writes, in its order: matched, and its field entry not taken by an
// earlier one.
template <class F>
void ForEachExported(const TModuleSets& project, const TFieldStructure& structure, F&& f)
{
    std::vector<bool> taken(structure.Entries.size(), false);
    // Both locks stay held while f runs, so f must not ask for either of them exclusively.
    std::shared_lock lock(project.Lock);
    for (const auto& set : project.Sets) {
        std::shared_lock setLock(set->Lock);
        for (const auto& module : set->Modules) {
            const int match = FindMatch(structure, *module);
            if (match < 0 || taken[static_cast<size_t>(match)])
                continue;
            taken[static_cast<size_t>(match)] = true;
            f(*module);
        }
    }
}

}  // namespace

TExportSize ExportSize(const TModuleSets& project, const TFieldStructure& structure)
{
    TExportSize size;
    ForEachExported(project, structure, [&size](const TModule& module) {
        ++size.Modules;
        for (const auto& variable : module.Variables)
            size.Settings += Persistent(module, *variable) ? 1 : 0;
    });
    return size;
}

std::vector<const TModule*> ModulesNotWrittenWhole(const TModuleSets& project, const TFieldStructure& structure)
{
    std::vector<const TModule*> modules;
    ForEachExported(project, structure, [&modules](const TModule& module) {
        for (const auto& variable : module.Variables)
            if (Persistent(module, *variable) && variable->WriteStatus == 2) {
                // The return leaves only the lambda, so a module with several failed settings is
                // listed once.
                modules.push_back(&module);
                return;
            }
    });
    return modules;
}

// Step 1 in the result can also come from RunThreadedJob refusing to start; the low half is then
// kMbPortBusy or kMbStopped.
uint32_t TModuleSets::ExportToField(TFieldStructure& structure, const std::string& port)
{
    return RunThreadedJob(*this, "EXPORT TO FIELD", port, [this, &structure](TModbusClient&) {
        uint32_t result = 0;
        auto note = [&result](uint16_t step, uint16_t code) {
            if (result == 0)
                result = FieldResult(step, code);
        };
        TCommThread* thread = CommThread.get();

        // FindGroupNameHolder looks at the Interface's model first, so the model is set before the
        // search.
        if (!structure.Entries.empty())
            SetInterfaceModel(static_cast<int32_t>(structure.Entries[0].ObjectCode));
        // Done before the project lock below is taken: FindGroupNameHolder locks it too, and one
        // thread must not take a std::shared_mutex twice.
        if (FindGroupNameHolder()) {
            const uint32_t names = WriteGroupNames(nullptr);
            // WriteGroupNames numbers its own steps; only its code is kept, so 0x00020103 is
            // reported as 0x00010103.
            if (names != 0)
                note(kExportStepGroupNames, static_cast<uint16_t>(names & 0xFFFF));
        }

        std::vector<bool> written(structure.Entries.size(), false);
        std::shared_lock lock(Lock);
        // Skipped modules count in both figures, so the progress still reaches the total.
        uint32_t total = 0, done = 0;
        for (const auto& set : Sets)
            total += static_cast<uint32_t>(set->Modules.size());
        for (const auto& set : Sets) {
            std::shared_lock setLock(set->Lock);
            for (const auto& module : set->Modules) {
                // The program is ending: the module before was written whole, this one is not begun.
                if (FieldStopRequested()) {
                    note(kExportStepModules, kMbStopped);
                    return result;
                }
                if (JobProgress)
                    JobProgress(++done, total, false);
                const int match = FindMatch(structure, *module);
                if (match < 0) {
                    // Not in the field: keeps its identity, nothing written; said, since the export
                    // did not do what was asked for this module.
                    CommLog("- Module %s of group %u not written: no field module matches it",
                            module->DisplayName().c_str(), module->GroupAddress());
                    note(kExportStepUnmatched, kMbOk);
                    continue;
                }
                const TFieldModule& entry = structure.Entries[static_cast<size_t>(match)];
                // Two project modules on one field module would overwrite each other's settings.
                if (written[static_cast<size_t>(match)]) {
                    CommLog("- Module %s of group %u not written: its field module was written already",
                            module->DisplayName().c_str(), module->GroupAddress());
                    note(kExportStepDuplicate, kMbOk);
                    continue;
                }
                written[static_cast<size_t>(match)] = true;
                // A code of 0x1122334455667788 gives IdLow 0x55667788 and IdHigh 0x11223344.
                // Identity and switches are taken over before the write and stay even when it
                // fails.
                module->IdLow = static_cast<uint32_t>(entry.IdCode);
                module->IdHigh = static_cast<uint32_t>(entry.IdCode >> 32);
                module->DipSwitches = entry.Configuration;
                if (!module->WritePersistent(thread))
                    note(kExportStepModules, FirstWriteFailure(*module));
            }
        }
        return result;
    });
}

uint32_t TModuleSets::LightDiagnosticLed(uint8_t groupAddress, int32_t objectCode, bool on, const std::string& port)
{
    return RunShortJob("LIGHT DIAGNOSTIC LED", port, [&](TModbusClient& client) {
        return DiagnosticLedSequence(client, kServiceAddress, groupAddress, static_cast<uint16_t>(objectCode), on);
    });
}
