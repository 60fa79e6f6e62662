/*
 * Turns live values into display text. The overloads taking a variable deal with a null one, take
 * a single snapshot and hand it to the overload that checks availability, formats by value type
 * and adds the unit.
 */
#include "LiveValueText.h"

#include "NumberLocale.h"
#include "UiTextHandler.h"

std::string NotAvailableText = "-";

std::string NotAvailable() { return TextHandler.GetText("Common", "MeasureNotAvailable", "-"); }

bool SnapshotAvailable(const TVariableSnapshot& Snapshot) { return Snapshot.Valid && Snapshot.ReadStatus != 2; }

// The unit must be exactly "A": a real in "kA" with 0 decimals keeps 0.
int32_t ShownDecimals(const TVariableDescriptor& Descriptor, std::string_view Unit)
{
    // A current in amperes whose decimals the register map leaves open (the nominal current, a
    // trip's value) is shown as the thresholds it stands beside: In 400.00 A under Ir 360.00 A.
    if (Descriptor.ValueType == kValueReal && Descriptor.Decimals == 0 && Unit == "A") return 2;
    return Descriptor.Decimals;
}

// A real 12.5 with 1 decimal, Sep "," and Unit "A" gives "12,5 A". DefaultText comes back bare,
// without the unit.
std::string LiveValueText(const TVariableSnapshot& Snapshot, const TVariableDescriptor& Descriptor,
                          std::string_view Unit, std::string_view DefaultText, std::string_view Sep)
{
    if (!SnapshotAvailable(Snapshot)) return std::string(DefaultText);
    std::string text;
    switch (Descriptor.ValueType) {
    case kValueUnsigned: text = std::to_string(Snapshot.Value.UInt); break;
    case kValueSigned: text = std::to_string(Snapshot.Value.Int); break;
    case kValueReal: text = FormatFixed(Snapshot.Value.Real, ShownDecimals(Descriptor, Unit), Sep); break;
    case kValueBool: text = std::to_string(unsigned(Snapshot.Value.Bool)); break;
    // A value type not listed above reads as not available rather than as a wrong number.
    default: return std::string(DefaultText);
    }
    if (!Unit.empty()) {
        text += ' ';
        text += Unit;
    }
    return text;
}

std::string LiveValueText(const TVariable* Variable, std::string_view Unit, std::string_view DefaultText)
{
    if (!Variable) return std::string(DefaultText);
    return LiveValueText(Variable->Snapshot(), *Variable->Descriptor, Unit, DefaultText, UserDecimalSeparator());
}

std::string LiveValueText(const TVariable* Variable, std::string_view Unit)
{
    // NotAvailableText is read at each call, so a new translation shows from the next call on.
    return LiveValueText(Variable, Unit, NotAvailableText);
}
