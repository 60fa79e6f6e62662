/*
 * Builds a module's variables and labels from its model's tables, and answers which settings
 * apply, what range a measure may show and which modules may be linked. InitFromModel sets up the
 * variable list and its name index; the other methods then reach variables by name and treat a
 * missing one as an ordinary case. Variables owns the objects, while the index and the
 * dependencies hold plain pointers into it, so they have to be rebuilt together. The rules differ
 * by model type, and a module without a model counts as type 0.
 */
#include "Module.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "ModelTypes.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "UiTextHandler.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool OneOf(int32_t type, std::initializer_list<int32_t> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

TModule::TModule() = default;

// Variables are rebuilt from the model and filled by name, because each one is constructed with a
// pointer to its own module.
TModule::TModule(const TModule& other) : Name(other.Name)
{
    // The new module has no set yet, so the running-loop check cannot refuse this call. Defaults
    // are left out because the values come from the source.
    InitFromModel(other.Model, false);
    for (const auto& variable : Variables) {
        // The fillers share one name, so a lookup would return the first filler for each of them.
        if (variable->ValueType() == kValueFiller)
            continue;
        if (const TVariable* source = other.FindVariable(variable->Name()))
            variable->CopyFrom(*source);
    }
    // Only keys the model gave this module are visited. One that the source lacks becomes empty,
    // not the model's default text.
    for (auto& [key, text] : Labels)
        text = other.GetLabel(key);
}

TModule::~TModule()
{
    // The project owns the links; never leave one pointing here.
    for (TModulesLink* link : Links) {
        // Both ends are tested separately, so a link that has this module at both ends loses both
        // pointers.
        if (link->Trigger == this)
            link->Trigger = nullptr;
        if (link->Action == this)
            link->Action = nullptr;
    }
}

bool TModule::InitFromModel(TModuleModel* model, bool applyDefaults)
{
    // A module outside a set is never refused. Inside one, rebuilding would destroy variables the
    // loop's thread may be using.
    if (Set && Set->ProjectOf().LoopRunning())
        return false;
    Model = model;
    FunctionMasks = model ? model->FunctionMasks : nullptr;
    // The name index points into these objects, so the two containers are emptied together.
    Variables.clear();
    VariablesByName.clear();
    if (!model)
        return true;

    const std::span<const TVariableDescriptor> table = ModelVariables(model->Type);
    Variables.reserve(table.size());
    for (const TVariableDescriptor& entry : table) {
        Variables.push_back(std::make_unique<TVariable>(&entry, this));
        // The fillers all bear the name "-": the first one keeps the name.
        VariablesByName.emplace(entry.Name, Variables.back().get());
    }
    // A second pass, so that a variable may name a dependency that stands further down the table.
    // A name that is not found leaves null, which MeasureRange treats as a factor of 1.
    for (const auto& variable : Variables)
        if (variable->Descriptor->Dependency)
            variable->Dependency = FindVariable(variable->Descriptor->Dependency);

    // Defaults are set by name, so every variable has to exist by now.
    if (applyDefaults)
        SetDefaults();

    for (const TLabelEntry& entry : ModelLabels(model->Type))
        Labels[entry.Key] = TextHandler.GetText("Modules", entry.TextKey, entry.Default);
    return true;
}

// Names the type lacks are passed over, which lets one list serve several types. A type without a
// case here changes nothing.
void TModule::SetDefaults()
{
    auto set = [this](const std::string& name, double value) {
        TVariable* variable = FindVariable(name);
        if (!variable)
            return;
        // Real variables take the double; the others take it cut to an integer, so 1.0 is stored
        // as 1.
        if (variable->ValueType() == kValueReal)
            variable->SetFloat(value);
        else
            variable->SetInt(static_cast<int32_t>(value));
    };
    auto measureEvent = [&set] {
        set("Measure Ev1", 0);
        set("Threshold Ev1", 1.0);
        set("Hysteresis Ev1", 5.0);
        set("Delay Ev1", 1.0);
        set("Options Ev1", 2);
    };

    const int32_t type = ModelType();
    switch (type) {
    case kModelTypeInputs:
        for (const char* n : {"1", "2", "3"}) {
            set(std::string("Options ") + n, 0);
            set(std::string("Alarm time ") + n, 1.0);
        }
        break;
    case kModelTypeGenericCommand:
        for (const char* n : {"1", "2"}) {
            set(std::string("Map position ") + n, 0);
            set(std::string("Options ") + n, 0);
            set(std::string("Time ") + n, 1.0);
            set(std::string("Delay ") + n, 0);
        }
        break;
    case kModelTypeBreakerCommand:
        for (const char* s : {"Open", "Close"}) {
            set(std::string("Options ") + s, 0);
            set(std::string("Time ") + s, 1.0);
            set(std::string("Delay ") + s, 0);
        }
        break;
    case kModelTypeContactorCommand:
        set("Options", 0);
        set("Time", 1.0);
        set("Delay", 0);
        break;
    case kModelTypeContactsContactor:
    // One contact means that only "Options 1" applies in IsVariableUsed; options 2 to 4 still get
    // their 0.
    case kModelTypeContacts:
        set("Contacts", 1);
        for (const char* n : {"1", "2", "3", "4"})
            set(std::string("Options ") + n, 0);
        break;
    case kModelTypePulseCounter:
        for (const char* n : {"1", "2", "3"}) {
            set(std::string("Unit ") + n, 1);
            set(std::string("Weight ") + n, 1.0);
        }
        break;
    case kModelTypeMeasure1P:
    case kModelTypeThreeChannel:
        set("Options", 0x1100);
        measureEvent();
        break;
    case kModelTypeMeasure3PN:
    case kModelTypeMeasure3P:
    case kModelTypeMeasureCompact3PN:
    case kModelTypeMeasureDin3P:
    case kModelTypeMeasureDin3PN:
    case kModelTypeMeasurePanel:
        set("Options", 0x3300);
        measureEvent();
        break;
    case kModelTypeMeasureCt:
        set("Options", 0x3300);
        set("CT Ratio", 50);
        measureEvent();
        break;
    case kModelTypeBreakerB: measureEvent(); break;
    default: break;
    }
}

int32_t TModule::ShownCommStatus() const
{
    // The lost port hides the module's own status without overwriting it, so that status shows
    // again once the flag clears.
    if (Set && Set->ProjectOf().PortLost.load())
        return 2;
    return CommStatus.load();
}

int32_t TModule::ModelType() const
{
    return Model ? Model->Type : 0;
}

uint32_t TModule::TypeFlags() const
{
    return Model ? Model->TypeFlags() : 0;
}

std::string TModule::DisplayName() const
{
    if (!Name.empty())
        return Name;
    return Model ? Model->DisplayName() : std::string();
}

uint8_t TModule::GroupAddress() const
{
    return Set ? Set->GroupAddress() : 0;
}

int32_t TModule::ObjectCode() const
{
    return Model ? Model->ObjectCode : 0;
}

TVariable* TModule::FindVariable(std::string_view name) const
{
    const auto it = VariablesByName.find(name);
    return it == VariablesByName.end() ? nullptr : it->second;
}

std::string TModule::GetLabel(std::string_view key) const
{
    const auto it = Labels.find(key);
    return it == Labels.end() ? std::string() : it->second;
}

uint32_t TModule::ValueOf(std::string_view name, uint32_t mask) const
{
    // A variable the type lacks reads as 0.
    const TVariable* variable = FindVariable(name);
    return variable ? variable->AsUInt(mask) : 0;
}

bool TModule::IsVariableUsed(const TVariable* variable) const
{
    if (!variable)
        return false;
    const std::string_view name = variable->Name();
    const int32_t type = ModelType();

    if (type == kModelTypeInputs) {
        if (StartsWith(name, "Alarm time ")) {
            // The prefix is 11 characters long, so "Alarm time 2" yields "2" and the answer comes
            // from "Options 2" under mask 2.
            const std::string_view digit = name.substr(11, 1);  // the input number
            return ValueOf("Options " + std::string(digit), 2) != 0;
        }
        return true;
    }
    if (type == kModelTypeGenericCommand || type == kModelTypeBreakerCommand) {
        // The text after "Time " names the matching options: "Time Open" looks at "Options Open"
        // and applies only while mask 6 yields 0.
        if (StartsWith(name, "Time "))
            return ValueOf("Options " + std::string(name.substr(5)), 6) == 0;
        return true;
    }
    if (type == kModelTypeContactsContactor || type == kModelTypeContacts) {
        if (StartsWith(name, "Options ")) {
            // "Options 3" gives 3, so it applies from three contacts up; with Contacts at 2 it
            // does not. A name without a digit there gives 0.
            const int contact = name.size() > 8 && name[8] >= '0' && name[8] <= '9' ? name[8] - '0' : 0;
            const TVariable* contacts = FindVariable("Contacts");
            return (contacts ? contacts->AsInt() : 0) >= contact;
        }
        return true;
    }
    if (IsMeasureType(type)) {
        if (StartsWith(name, "Threshold Ev1") || StartsWith(name, "Delay Ev1") || StartsWith(name, "Hysteresis Ev1") ||
            StartsWith(name, "Options Ev1"))
            return ValueOf("Measure Ev1", 0xFFFFFFFFu) != kNotAvailable;  // 0x8000: no event measure
        return true;
    }
    return true;
}

bool TModule::MeasureRange(std::string_view name, double& min, double& max) const
{
    if (ModelMeasureRange(ModelType(), name, min, max))
        return true;
    // A current or power of a type the table has no row for: what its register carries, in the
    // units its scale factor gives (currents and apparent powers are not negative).
    const bool currentOrPower = (name.size() == 1 || (name.size() == 2 && name[1] >= '0' && name[1] <= '9')) &&
                                (name[0] == 'I' || name[0] == 'S' || name[0] == 'P');
    // One letter, or a letter and a digit, passes; "PF" does not. The length is tested before the
    // first character is read, so an empty name is never indexed.
    const TVariable* v = currentOrPower ? FindVariable(name) : nullptr;
    double lo = 0, hi = 0;
    if (!v || !RegisterLimits(*v->Descriptor, lo, hi))
        return false;
    double factor = 1;
    if (const TVariable* d = v->Dependency) {
        // The snapshot gives value and validity from the same moment. Zero is left out because the
        // limits are divided by the factor.
        const TVariableSnapshot s = d->Snapshot();
        if ((OfflineEditing || s.Valid) && s.Value.Int != 0)
            factor = s.Value.Int;
    }
    lo /= factor;
    hi /= factor;
    // Dividing by a negative factor reverses the limits: -32768 to 32767 over -10 gives 3276.8 to
    // -3276.7, so they are exchanged.
    if (factor < 0)
        std::swap(lo, hi);
    min = name[0] == 'P' ? lo : std::max(lo, 0.0);
    max = hi;
    return true;
}

// A map position the model lacks counts as not read.
bool TModule::ContactsKnown() const
{
    if (OfflineEditing)
        return true;
    const TVariable* open = FindVariable("Map position Open");
    const TVariable* close = FindVariable("Map position Close");
    return (open && open->Valid) || (close && close->Valid);
}

// Judges the trigger's side only; CanBeActionOf judges the other. Without a model to compare with,
// the type flags say whether this module can trigger at all.
bool TModule::CanTrigger(const TModule* other, bool skipCheck) const
{
    if (!other || !other->Model)
        return (TypeFlags() & kTypeFlagLinkTrigger) != 0;
    const int32_t action = other->ModelType();
    switch (ModelType()) {
    case kModelTypeInputs:
        return OneOf(action, {kModelTypeGenericCommand, kModelTypeBreakerCommand, kModelTypeContactorCommand,
                              kModelTypeContactsContactor});
    case kModelTypeContactsContactor:
        if (OneOf(action, {kModelTypeGenericCommand, kModelTypeBreakerCommand, kModelTypeContactorCommand}))
            return true;
        // Between two modules of this type the tests are opposite: the trigger's own contacts must
        // be unknown here, the action's known in CanBeActionOf. skipCheck lifts either test.
        if (action == kModelTypeContactsContactor)
            return skipCheck || !ContactsKnown();
        return false;
    default: return (TypeFlags() & kTypeFlagLinkTrigger) != 0;
    }
}

bool TModule::CanBeActionOf(const TModule* other, bool skipCheck) const
{
    if (!other || !other->Model)
        return (TypeFlags() & kTypeFlagLinkAction) != 0;
    const int32_t trigger = other->ModelType();
    switch (ModelType()) {
    case kModelTypeInputs: return IsMeasureType(trigger) || IsProtectionBreakerType(trigger);
    case kModelTypeContactsContactor:
        if (trigger == kModelTypeContactsContactor)
            return skipCheck || ContactsKnown();
        return OneOf(trigger,
                     {kModelTypeInputs, kModelTypeBreakerState, kModelTypeDrawOutPosition, kModelTypeSpringCharge,
                      kModelTypeBreakerStateFast, kModelTypeContacts, kModelTypeTripState}) ||
               IsMeasureType(trigger) || IsProtectionBreakerType(trigger);
    default: return (TypeFlags() & kTypeFlagLinkAction) != 0;
    }
}

// High 0x01234567 and low 0x89ABCDEF give "0123-4567-89AB-CDEF", 19 characters and the terminator.
std::string FormatIdCode(uint32_t low, uint32_t high)
{
    char text[24];
    std::snprintf(text, sizeof text, "%04X-%04X-%04X-%04X", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
    return text;
}
