// The editors' settings, as ModulesSettings.h says.
#include "ModulesSettings.h"

#include "ModelTypes.h"
#include "ModulesForm.h"

namespace {

using K = TSettingKind;
using H = TSettingHolder;
// The tab constants under short names, so that the table below fits one setting per line.
constexpr int kIn = TModulesForm::kInputsTab, kCc = TModulesForm::kContactorTab, kBc = TModulesForm::kBreakerTab,
              kGc = TModulesForm::kOutputsTab, kPc = TModulesForm::kPulseCounterTab, kMs = TModulesForm::kMeasureTab;
constexpr uint32_t kInputBits = kInputOptionSaved | kInputOptionActiveOff;
constexpr uint32_t kOutputBits = kOutputOptionNormallyClosed | kOutputOptionActivation | kOutputOptionInterlocked;

// Where no holder is given it is the edited module. Load shedding's map position is the one row
// held by the command module, because the measure editor writes it into another module.
constexpr TModuleSetting kSettings[] = {
    // inputs (type 22)
    {kIn, "Options 1", K::OptionBits, kInputBits},
    {kIn, "Options 2", K::OptionBits, kInputBits},
    {kIn, "Options 3", K::OptionBits, kInputBits},
    // outputs (type 30)
    {kGc, "Options 1", K::OptionBits, kOutputBits},
    {kGc, "Time 1", K::Number, 0},
    {kGc, "Delay 1", K::Number, 0},
    {kGc, "Options 2", K::OptionBits, kOutputBits},
    {kGc, "Time 2", K::Number, 0},
    {kGc, "Delay 2", K::Number, 0},
    // breaker command (type 31)
    {kBc, "Time Open", K::Number, 0},
    {kBc, "Delay Open", K::Number, 0},
    {kBc, "Time Close", K::Number, 0},
    {kBc, "Delay Close", K::Number, 0},
    // contactor (types 32, 33: command part; 33, 37: contacts)
    {kCc, "Time", K::Number, 0},
    {kCc, "Delay", K::Number, 0},
    {kCc, "Contacts", K::Number, 0},
    {kCc, "Options 1", K::OptionBits, kContactOptionNormallyClosed},
    {kCc, "Options 2", K::OptionBits, kContactOptionNormallyClosed},
    {kCc, "Options 3", K::OptionBits, kContactOptionNormallyClosed},
    {kCc, "Options 4", K::OptionBits, kContactOptionNormallyClosed},
    // pulse counter (type 34)
    {kPc, "Weight 1", K::Number, 0},
    {kPc, "Unit 1", K::Number, 0},
    {kPc, "Weight 2", K::Number, 0},
    {kPc, "Unit 2", K::Number, 0},
    {kPc, "Weight 3", K::Number, 0},
    {kPc, "Unit 3", K::Number, 0},
    // measure (types 35, 36, 44, 49 to 54) and its load shedding
    {kMs, "CT Ratio", K::Number, 0},
    {kMs, "Measure Ev1", K::Event, 0},
    {kMs, "Map position 1", K::Mapping, 0, H::CommandModule},
    {kMs, "Threshold Ev1", K::Event, 0},
    {kMs, "Delay Ev1", K::Event, 0},
    {kMs, "Hysteresis Ev1", K::Event, 0},
    {kMs, "Options Ev1", K::Event, 0},
    {kMs, "Options", K::Word, 0},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const TModuleSetting> ModuleSettings() { return kSettings; }

const TModuleSetting* FindModuleSetting(int Tab, int32_t HolderType, std::string_view Name)
{
    // A generic command module is the edited one only on the outputs tab. Met from another tab, it
    // is the module that editor writes on the side: "Map position 1" saved from kMs resolves to
    // CommandModule and finds its row, while "Time 1" saved from kGc resolves to Edited.
    const TSettingHolder holder =
        HolderType == kModelTypeGenericCommand && Tab != kGc ? TSettingHolder::CommandModule : TSettingHolder::Edited;
    // The name alone does not identify a row: "Options 1" exists for inputs, outputs and
    // contactor, so tab and holder must match too.
    for (const TModuleSetting& s : kSettings)
        if (s.Tab == Tab && s.Holder == holder && s.Name == Name) return &s;
    // CheckSetting turns this null into an exception, which stops the save.
    return nullptr;
}
