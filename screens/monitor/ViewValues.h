#pragma once
// Reading a live value of a set for the monitoring pages: one snapshot per look, so a value and its
// flags belong together while the live loop writes them on its own thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "Variable.h"

class TModuleSet;

// Available on a monitoring page: stored offline, or valid with a last read that did not fail (the
// model keeps the valid flag after a failed read).
bool LiveAvailable(const TVariableSnapshot& Snapshot);

// The variable's value when the set has it and it is available; none otherwise.
std::optional<double> LiveFloat(const TVariable* Variable);
std::optional<uint32_t> LiveUInt(const TVariable* Variable);
std::optional<bool> LiveBool(const TVariable* Variable);
// The same, looking the variable up in the set by its exact name.
std::optional<double> LiveFloat(const TModuleSet& Set, std::string_view Name);
std::optional<uint32_t> LiveUInt(const TModuleSet& Set, std::string_view Name);
std::optional<bool> LiveBool(const TModuleSet& Set, std::string_view Name);
// The value of a snapshot already taken, when available: a value and its read status from one look.
std::optional<double> LiveFloat(const TVariableSnapshot& Snapshot, int32_t ValueType);
// The stored value's truth, available or not, from one snapshot (a command negates it).
bool StoredBool(const TVariable& Variable);

// Display values the pages compute: written under the module's value lock, on the GUI thread only.
void StoreFloat(TVariable& Variable, double Value);
void StoreUInt(TVariable& Variable, uint32_t Value);
void Invalidate(TVariable& Variable);
// The source's value when available, else not valid.
void StoreCopy(TVariable& Target, const TVariable* Source);
