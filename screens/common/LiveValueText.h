#pragma once
// A live value as a person reads it: taken from one snapshot of the variable (the live loop writes
// values on its own thread), in the user's decimal separator, with its unit. TVariable::Format
// writes "." and reads the value without the lock, so pages do not use it for what is shown while a
// loop runs.
#include <string>
#include <string_view>

#include "Variable.h"

// The text shown for a value that is missing or not available: "-" until the live view puts its
// translation here.
extern std::string NotAvailableText;
// The same text looked up now ("Common", "MeasureNotAvailable"), for a cell whose variable the set
// lacks: the language of now, whether or not the live view has read its texts yet.
std::string NotAvailable();

// A snapshot counts as available when it is valid and its last read did not fail: the model keeps
// the valid flag after a failed read, so a silent module would otherwise show its last value.
bool SnapshotAvailable(const TVariableSnapshot& Snapshot);

// The decimals of a real value shown with Unit: the descriptor's, and two for a current in amperes
// whose descriptor leaves them open (one rule for every current on the monitoring pages).
int32_t ShownDecimals(const TVariableDescriptor& Descriptor, std::string_view Unit);

// "%u" (unsigned and byte), "%d" (signed) or the descriptor's decimals with the separator Sep
// (real, ShownDecimals), then " " and the unit when there is one; DefaultText when not available.
std::string LiveValueText(const TVariableSnapshot& Snapshot, const TVariableDescriptor& Descriptor,
                          std::string_view Unit, std::string_view DefaultText, std::string_view Sep);
// The same for a variable (none: DefaultText) with the user's separator.
std::string LiveValueText(const TVariable* Variable, std::string_view Unit = {});
std::string LiveValueText(const TVariable* Variable, std::string_view Unit, std::string_view DefaultText);
