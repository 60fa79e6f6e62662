#pragma once
// Constant tables keyed by model type: type flags, function masks, label entries, the variable
// table (register map) and the display ranges of measures. Each table is sorted by type and
// searched; a type without a row gives none.
#include <cstdint>
#include <span>
#include <string_view>

#include "Variable.h"

// Model types that code tests by number.
constexpr int32_t kModelTypeInterface = 21;  // also the model of a set in the project file
constexpr int32_t kModelTypeInputs = 22;     // three inputs
constexpr int32_t kModelTypeBreakerState = 23;
constexpr int32_t kModelTypeDrawOutPosition = 24;
constexpr int32_t kModelTypeSpringCharge = 25;
constexpr int32_t kModelTypeBreakerStateFast = 29;
constexpr int32_t kModelTypeGenericCommand = 30;  // two outputs
constexpr int32_t kModelTypeBreakerCommand = 31;
constexpr int32_t kModelTypeContactorCommand = 32;
constexpr int32_t kModelTypeContactsContactor = 33;  // four contacts, also drives a contactor
constexpr int32_t kModelTypePulseCounter = 34;
constexpr int32_t kModelTypeMeasure1P = 35;
constexpr int32_t kModelTypeMeasure3PN = 36;
constexpr int32_t kModelTypeContacts = 37;   // four contacts
constexpr int32_t kModelTypeMeasureCt = 44;  // single- or three-phase by its "Options"
constexpr int32_t kModelTypeTripState = 46;
constexpr int32_t kModelTypeThreeChannel = 49;  // measure, two-pole lists
constexpr int32_t kModelTypeMeasure3P = 50;
constexpr int32_t kModelTypeMeasureCompact3PN = 51;
constexpr int32_t kModelTypeMeasureDin3P = 52;
constexpr int32_t kModelTypeMeasureDin3PN = 53;
constexpr int32_t kModelTypeMeasurePanel = 54;
constexpr int32_t kModelTypePairing = 55;
// Breakers with built-in measures and protection: A and B, with measures (M) and earth leakage (E).
constexpr int32_t kModelTypeBreakerA = 1000;
constexpr int32_t kModelTypeBreakerAM = 1001;
constexpr int32_t kModelTypeBreakerAE = 1002;
constexpr int32_t kModelTypeBreakerAME = 1003;
constexpr int32_t kModelTypeBreakerB = 1010;
constexpr int32_t kModelTypeBreakerBM = 1011;  // also has a measure event

// The measure modules, in the order a search for one in a set tries them.
constexpr int32_t kMeasureModelTypes[] = {kModelTypeMeasure1P,    kModelTypeMeasure3PN,    kModelTypeMeasureCt,
                                          kModelTypeThreeChannel, kModelTypeMeasure3P,     kModelTypeMeasureCompact3PN,
                                          kModelTypeMeasureDin3P, kModelTypeMeasureDin3PN, kModelTypeMeasurePanel};
constexpr bool IsMeasureType(int32_t type)
{
    return type == kModelTypeMeasure1P || type == kModelTypeMeasure3PN || type == kModelTypeMeasureCt ||
           (type >= kModelTypeThreeChannel && type <= kModelTypeMeasurePanel);
}
constexpr bool IsProtectionBreakerType(int32_t type)
{
    return (type >= kModelTypeBreakerA && type <= kModelTypeBreakerAME) || type == kModelTypeBreakerB ||
           type == kModelTypeBreakerBM;
}
// A measure module, or the breaker whose measure event makes it one.
constexpr bool HasMeasureEvent(int32_t type)
{
    return IsMeasureType(type) || type == kModelTypeBreakerBM;
}
constexpr bool IsBreakerStateType(int32_t type)
{
    return type == kModelTypeBreakerState || type == kModelTypeBreakerStateFast;
}
constexpr bool IsContactsType(int32_t type)
{
    return type == kModelTypeContactorCommand || type == kModelTypeContactsContactor || type == kModelTypeContacts;
}

// Bits of an input's "Options " + k (inputs module).
constexpr uint32_t kInputOptionActiveOff = 0x01;  // active state OFF (clear: ON)
constexpr uint32_t kInputOptionAlarm = 0x02;      // an alarm is raised
constexpr uint32_t kInputOptionAlarmOff = 0x04;   // alarm state OFF (clear: ON)
constexpr uint32_t kInputOptionSaved = 0x10;      // set by every save
constexpr uint32_t kInputOptionLinked = 0x20;     // the input triggers a link with an action
// Bits of an output's or a command half's options word.
constexpr uint32_t kOutputOptionNormallyClosed = 0x01;
constexpr uint32_t kOutputOptionActivation = 0x06;   // the activation index, shifted left by one
constexpr uint32_t kOutputOptionInterlocked = 0x08;  // generic command outputs only
// Bit of a contact's "Options " + k (contacts modules).
constexpr uint32_t kContactOptionNormallyClosed = 0x01;
// A universal module: the dialog that chooses its mode, and the mode byte that says none is set.
enum class TUnivKind { State = 0, Command = 1, Contactor = 2 };
constexpr int kUnivNoMode = 255;
// The object codes of universal modules, whatever function their dip switches gave them.
constexpr bool IsUniversalObjectCode(uint32_t code)
{
    return (code & 0xFF00) == 0x4200;
}
// Fields of a measure module's "Options": the network code and the supply direction.
constexpr uint32_t kMeasureOptionNetwork = 0xFF00;  // the code shifted left by 8
constexpr uint32_t kMeasureOptionSupply = 0x00FF;
constexpr uint32_t kNetwork2V2I = 0x11;              // single-phase
constexpr uint32_t kNetwork3V3I = 0x33;              // three-phase without neutral
constexpr uint32_t kNetwork3V4I = 0x34;              // three-phase with neutral
constexpr uint32_t kSupplyDownstreamToUpstream = 1;  // any other: upstream to downstream
// Bits of a breaker protection's stem + " Opt".
constexpr uint32_t kProtectionOptionOff = 0x1;      // no threshold or time is worked out
constexpr uint32_t kProtectionOptionAmperes = 0x2;  // the threshold setting is in amperes, not a percentage
// A measure event's "Measure Ev" + n code of "P", the active power: its register.
constexpr uint32_t kMeasureCodeP = 0x502A;
// Bits of a measure event's "Options Ev" + n.
constexpr uint32_t kEventOptionAlarm = 0x01;
constexpr uint32_t kEventOptionLinked = 0x02;
constexpr uint32_t kEventOptionUnder = 0x04;  // fires below the threshold (clear: above)

// Type flag bits.
constexpr uint32_t kTypeFlagInterfaceAddress = 0x01;  // address can be assigned as the Interface's
constexpr uint32_t kTypeFlagModuleAddress = 0x02;
constexpr uint32_t kTypeFlagDiagnosticLed = 0x04;
constexpr uint32_t kTypeFlagGroupNames = 0x08;  // candidate group-name holder
constexpr uint32_t kTypeFlagDipSwitches = 0x10;
constexpr uint32_t kTypeFlagUsbUpgrade = 0x20;
constexpr uint32_t kTypeFlagInterfaceUpgrade = 0x40;
constexpr uint32_t kTypeFlagAssistedUpgrade = 0x80;
constexpr uint32_t kTypeFlagLinkTrigger = 0x100;
constexpr uint32_t kTypeFlagLinkAction = 0x200;

// Indexes of the five function-mask words.
constexpr int kMaskState = 0;
constexpr int kMaskCommand = 1;
constexpr int kMaskPulseEnergy = 2;
constexpr int kMaskMeasure = 3;
constexpr int kMaskProtection = 4;
constexpr int kFunctionMaskCount = 5;

// State bits.
constexpr uint32_t kStateBreaker = 0x1;
constexpr uint32_t kStateDrawOut = 0x2;
constexpr uint32_t kStateSpringCharge = 0x4;
constexpr uint32_t kStateContacts = 0x8;
constexpr uint32_t kStateInputs = 0x10;
// Command bits.
constexpr uint32_t kCommandBreaker = 0x1;
constexpr uint32_t kCommandContactor = 0x2;
constexpr uint32_t kCommandGeneric = 0x4;
// Pulse-energy bits.
constexpr uint32_t kPulseEnergyCounters = 0x1;
// Measure bits.
constexpr uint32_t kMeasureEnergy = 0x1;
constexpr uint32_t kMeasurePower = 0x2;
constexpr uint32_t kMeasureVif = 0x4;  // voltage, current and frequency
constexpr uint32_t kMeasureThd = 0x8;
constexpr uint32_t kMeasureHarmonics = 0x10;
// Any function of a word (protection has no bits of its own).
constexpr uint32_t kFunctionAny = 0xFFFF;

struct TLabelEntry {
    const char* Key;      // e.g. "Input 1 Tag"
    const char* TextKey;  // looked up in section "Modules"
    const char* Default;
};

// The type's flags; 0 without a row.
uint32_t ModelTypeFlags(int32_t type);
// The type's five function-mask words; nullptr without a row.
const uint32_t* ModelFunctionMasks(int32_t type);
// The type's label entries; empty (and data() null) without a row.
std::span<const TLabelEntry> ModelLabels(int32_t type);
// The type's variable table in order; empty (and data() null) without a row.
std::span<const TVariableDescriptor> ModelVariables(int32_t type);
// The display range of a measure variable of the type: "I", "S", "P" with an optional phase digit
// from the type's current and power limits, then voltages, line voltages, frequency and power
// factor for any type. False, with min and max unchanged, when the name has no range.
bool ModelMeasureRange(int32_t type, std::string_view name, double& min, double& max);
