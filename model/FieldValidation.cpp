// The checks of a field structure before it is imported, and the import itself.
#include "FieldStructure.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

namespace {

bool ShareFunction(const TFieldModule& a, const TFieldModule& b)
{
    // Compares the desired object codes, so a model change planned on the page is taken into
    // account before it reaches the field.
    return ModelsShareFunction(static_cast<int32_t>(a.DesiredObjectCode), static_cast<int32_t>(b.DesiredObjectCode));
}

// Counts warnings as well as errors, since both differ from fsOk.
uint32_t CountStatuses(const TFieldStructure& structure)
{
    uint32_t count = 0;
    for (const TFieldModule& entry : structure.Entries)
        if (entry.Status != fsOk)
            ++count;
    return count;
}

void ResetChecks(TFieldStructure& structure)
{
    for (uint32_t i = 0; i < structure.Count(); ++i) {
        TFieldModule& entry = structure.Entries[i];
        entry.Status = fsOk;
        entry.Selected = true;
        // Renumbers the rows to the present order of the entries, replacing the table positions
        // set while parsing.
        entry.RowIndex = static_cast<int32_t>(i);
    }
}

// The first n characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t n)
{
    size_t pos = 0;
    for (size_t count = 0; pos < text.size() && count < n; ++count) {
        ++pos;
        // Bytes of the form 10xxxxxx continue a character, so they are taken along with its first
        // byte and never cut off. For a two-byte character between two plain letters, n = 2
        // returns 3 bytes.
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return text.substr(0, pos);
}

}  // namespace

// The check for addresses set on the rotary switches: an unknown model or a switch at 0 is an
// error, and the entry is deselected. It returns the number of entries with a status.
uint32_t TModuleSets::PreCheckBasic(TFieldStructure& structure) const
{
    ResetChecks(structure);
    auto& entries = structure.Entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        TFieldModule& entry = entries[i];
        if (!entry.Model) {
            entry.Status = InvalidModel;
            entry.Selected = false;
        } else if (entry.Rotary == 0) {
            entry.Status = InvalidAddress;
            entry.Selected = false;
        } else if (i >= 1) {
            // Modules with the same address and object code are all deselected, since none can be
            // told from the others. They get no status here, so they don't add to the returned
            // count; Validate reports them. The Interface at index 0 is left out of the
            // comparison.
            for (size_t j = 1; j < entries.size(); ++j)
                if (j != i && entries[j].Rotary != 0 && entries[j].GroupAddress == entry.GroupAddress &&
                    entries[j].DesiredObjectCode == entry.DesiredObjectCode)
                    entry.Selected = false;
        }
    }
    return CountStatuses(structure);
}

// The reverse rule of PreCheckBasic: addresses are to be given by software, so a switch that is
// not at 0 is the error. The selection stays as ResetChecks set it, with everything selected.
uint32_t TModuleSets::PreCheckAdvanced(TFieldStructure& structure) const
{
    ResetChecks(structure);
    for (TFieldModule& entry : structure.Entries) {
        if (!entry.Model)
            entry.Status = InvalidModel;
        else if (entry.Rotary != 0)
            entry.Status = RotarySet;
    }
    return CountStatuses(structure);
}

namespace {

// The shared body of the two validations; `advanced` compares desired addresses, checks for the
// Interface's address and leaves the selection alone.
int Validate(const TModuleSets& project, TFieldStructure& structure, std::vector<TModule*>* missing, bool advanced)
{
    // Basic validation judges the address the module reported, advanced the one it is to be given.
    auto address = [advanced](const TFieldModule& e) { return advanced ? e.DesiredGroupAddress : e.GroupAddress; };
    auto& entries = structure.Entries;
    structure.ValidCount = 0;
    structure.GroupCount = 0;
    std::array<uint32_t, 256> counters{};
    for (TFieldModule& entry : entries)
        entry.Status = fsOk;
    int verdict = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        TFieldModule& entry = entries[i];
        int32_t s = fsOk;
        // A module without an address cannot be told from the others on the bus, nor imported.
        if (i >= 1 && IsNoAddress(address(entry))) {
            entry.Status = InvalidAddress;
            verdict = 1;
            // Skips the rest, so the entry is not counted as valid and its selection stays as it
            // was.
            continue;
        }
        if (advanced && i >= 1 && entry.DesiredGroupAddress == entries[0].DesiredGroupAddress) {
            entry.Status = SameAddressAsIntf;
            verdict = 1;
            continue;
        }
        if (i >= 1) {
            for (size_t j = 1; j < entries.size(); ++j) {
                // A clash needs the same address and a shared function; modules with different
                // functions may share a group. Equal object codes give DuplicatedAddress,
                // different ones DuplicatedFunction.
                if (j == i || address(entries[j]) != address(entry) || !ShareFunction(entries[j], entry))
                    continue;
                s = entries[j].DesiredObjectCode == entry.DesiredObjectCode ? DuplicatedAddress : DuplicatedFunction;
            }
            if (!advanced)
                entry.Selected = s != DuplicatedAddress;
        }
        if (s == fsOk) {
            // Flags of 0 mean the firmware is not present and give InvalidFw. When a firmware has
            // both findings, the incompatible one replaces the other. An entry without firmware
            // records passes.
            for (uint32_t f = 0; f < entry.FirmwareCount; ++f) {
                const uint32_t flags = entry.Firmware[f].Flags;
                if (!(flags & kFirmwarePresent))
                    s = InvalidFw;
                if (flags & kFirmwareIncompatible)
                    s = IncompatibleFw;
            }
        }
        // The clock belongs to the Interface, so only entry 0 is tested. An offset of -1 means not
        // read; 0 to 4 minutes pass and 5 or more is a warning.
        if (s == fsOk && i == 0) {
            if (structure.ClockOffset < 0)
                s = InvalidRtc;
            else if (structure.ClockOffset >= 5)
                s = DesyncRtc;
        }
        if (s == fsOk && entry.Unconfigured && entry.DesiredConfiguration == kUnivNoMode)
            s = NotConfigured;
        // Runs only when the caller asked for a comparison with the project by passing missing.
        // The entry needs a set at its address that holds a module of its desired model.
        if (s == fsOk && missing && i >= 1) {
            const TModuleSet* set = project.FindSetByAddress(address(entry));
            // An entry without a model matches no module (not even one whose model is also unknown).
            if (!set || !entry.DesiredModel || !set->FindByModel(entry.DesiredModel))
                s = UnmatchInMemory;
        }
        entry.Status = static_cast<TFieldStatus>(s);
        // An error fixes the verdict at 1 for good, while a warning sets 2 only if nothing was
        // found before. NotConfigured followed by DuplicatedAddress goes from 2 to 1.
        if (s >= kFirstErrorStatus)
            verdict = 1;
        else if (verdict == 0 && s > 0)
            verdict = 2;
        if (s < kFirstErrorStatus) {
            ++structure.ValidCount;
            // The counter is 0 only for the first valid module at an address, so modules at 5, 5
            // and 9 make two groups. ValidCount includes the Interface, GroupCount doesn't.
            if (i >= 1 && counters[address(entry)]++ == 0)
                ++structure.GroupCount;
        }
    }
    if (missing) {
        // The other direction: modules of the project that the field lacks. The project's lock is
        // taken before each set's lock; code that takes both must keep this order to avoid a
        // deadlock.
        std::shared_lock lock(project.Lock);
        for (const auto& set : project.Sets) {
            std::shared_lock setLock(set->Lock);
            for (const auto& module : set->Modules) {
                bool found = false;
                // An entry with an error doesn't count as a match, so a module whose only
                // counterpart in the field is faulty is reported missing as well. This needs the
                // final statuses, hence a separate pass after the loop above.
                for (size_t i = 1; i < entries.size() && !found; ++i)
                    found = entries[i].Status < kFirstErrorStatus && address(entries[i]) == set->Address &&
                            static_cast<int32_t>(entries[i].DesiredObjectCode) == module->ObjectCode();
                if (!found) {
                    // The pointers are not owned and hold only while the project keeps these
                    // modules; an import destroys them. The list is added to, not cleared first.
                    missing->push_back(module.get());
                    verdict = 1;
                }
            }
        }
    }
    return verdict;
}

}  // namespace

int TModuleSets::ValidateBasic(TFieldStructure& structure, std::vector<TModule*>* missing) const
{
    return Validate(*this, structure, missing, false);
}

int TModuleSets::ValidateAdvanced(TFieldStructure& structure, std::vector<TModule*>* missing) const
{
    return Validate(*this, structure, missing, true);
}

// Replaces the whole project by modules built from the entries, in table order. It uses the
// address and model as read, not the desired ones, and doesn't look at Selected. False means that
// nothing was changed.
bool TModuleSets::ImportFieldStructure(const TFieldStructure& structure, bool basic)
{
    // Tested before anything is dropped, because the modules are destroyed below and a running
    // loop could still be using them.
    if (LoopRunning())
        return false;
    // The links name modules that are about to go: drop them first.
    ClearLinks();
    {
        // Held for the clearing only and released at the end of this block, before the sets are
        // looked up and added again below.
        std::unique_lock lock(Lock);
        Sets.clear();
    }
    // An empty structure still clears the project, but the Interface's address and model are kept.
    if (structure.Count() > 0) {
        InterfaceAddress = structure.Entries[0].GroupAddress;
        InterfaceModel = structure.Entries[0].Model;
    }
    for (uint32_t i = 1; i < structure.Count(); ++i) {
        const TFieldModule& entry = structure.Entries[i];
        // Only the basic import leaves out entries with an error status; warnings are imported in
        // both cases.
        if (basic && entry.Status >= kFirstErrorStatus)
            continue;
        if (!entry.Model || IsNoAddress(entry.GroupAddress))
            continue;  // nothing to build a module from, or no group to put it in
        // The first module of a group creates its set and later ones with the same address join
        // it.
        TModuleSet* set = FindSetByAddress(entry.GroupAddress);
        if (!set) {
            auto created = std::make_unique<TModuleSet>();
            // Cut by characters rather than bytes, so a name with accented letters isn't split
            // inside one.
            created->Name = FirstCharacters(NewSetName(entry.GroupAddress), 16);
            created->Address = entry.GroupAddress;
            set = AddSet(std::move(created));
        }
        auto module = std::make_unique<TModule>();
        module->InitFromModel(entry.Model, false);
        // The id code is split into the two halves that FindModuleById takes, which lets
        // RebuildLinks find these modules from the links table.
        module->IdLow = static_cast<uint32_t>(entry.IdCode);
        module->IdHigh = static_cast<uint32_t>(entry.IdCode >> 32);
        module->DipSwitches = entry.Configuration;
        module->RotaryAddress = entry.Rotary;
        set->AddModule(std::move(module));
    }
    Modified = true;
    // The project now comes from the field, so it no longer counts as loaded from a file, and it
    // is marked as modified.
    LoadedFromFile = false;
    return true;
}
