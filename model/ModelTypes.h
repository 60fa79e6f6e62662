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
constexpr int32_t kModelTypeThreeChannel = 49;
constexpr int32_t kModelTypePairing = 55;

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

struct TLabelEntry {
    const char* Key;       // e.g. "Input 1 Tag"
    const char* TextKey;   // looked up in section "Modules"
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
