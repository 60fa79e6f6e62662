// Live values as text: the value types, the descriptor's decimals in the user's separator under a
// "." and a "," locale, the unit, and the default for a value that is missing, not valid or whose
// last read failed.
#include <gtest/gtest.h>

#include "../../support/LocaleFolder.h"
#include "LiveValueText.h"
#include "Variable.h"

namespace {

struct Case {
    const char* what;
    int32_t valueType;
    int32_t decimals;
    TVariableValue value;
    bool valid;
    int32_t readStatus;
    const char* unit;
    const char* dot;    // under en_US
    const char* comma;  // under de_DE
};

TVariableValue Real(double v)
{
    TVariableValue x{};
    x.Real = v;
    return x;
}
TVariableValue UInt(uint32_t v)
{
    TVariableValue x{};
    x.UInt = v;
    return x;
}
TVariableValue Int(int32_t v)
{
    TVariableValue x{};
    x.Int = v;
    return x;
}
TVariableValue Byte(uint8_t v)
{
    TVariableValue x{};
    x.Bool = v;
    return x;
}

const Case kCases[] = {
    {"real with its decimals and unit", kValueReal, 2, Real(230.456), true, 1, "V", "230.46 V", "230,46 V"},
    {"real without decimals", kValueReal, 0, Real(49.6), true, 1, "", "50", "50"},
    {"negative real", kValueReal, 1, Real(-0.4), true, 1, "kW", "-0.4 kW", "-0,4 kW"},
    // A value that rounds to zero shows no sign, as a number box shows it.
    {"negative real rounding to zero", kValueReal, 1, Real(-0.04), true, 1, "kW", "0.0 kW", "0,0 kW"},
    {"unsigned", kValueUnsigned, 0, UInt(4000000000u), true, 1, "Wh", "4000000000 Wh", "4000000000 Wh"},
    {"signed", kValueSigned, 0, Int(-12), true, 1, "", "-12", "-12"},
    {"byte", kValueBool, 0, Byte(1), true, 1, "", "1", "1"},
    {"never read", kValueReal, 2, Real(1.0), false, 0, "V", "-", "-"},
    {"valid but the last read failed", kValueReal, 2, Real(230.0), true, 2, "V", "-", "-"},
    {"stored offline, never read", kValueUnsigned, 0, UInt(3), true, 0, "", "3", "3"},
    // Currents in amperes whose decimals the tables leave open (the nominal current, the last trip's
    // value) take the protection thresholds' two; their own decimals stand where given.
    {"current, decimals left open", kValueReal, 0, Real(400.0), true, 1, "A", "400.00 A", "400,00 A"},
    {"current with its own decimals", kValueReal, 3, Real(12.3456), true, 1, "A", "12.346 A", "12,346 A"},
    {"threshold current", kValueReal, 2, Real(360.0), true, 1, "A", "360.00 A", "360,00 A"},
    {"residual current, decimals left open", kValueReal, 0, Real(30.4), true, 1, "mA", "30 mA", "30 mA"},
    {"temperature, decimals left open", kValueReal, 0, Real(45.0), true, 1, "°C", "45 °C", "45 °C"},
};

void Check(const char* locale, bool comma)
{
    testlocale::UserLocale user(locale);
    if (!user.Active())
        GTEST_SKIP() << user.Why();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + " under " + locale);
        TVariableDescriptor d;
        d.Name = "Value";
        d.ValueType = c.valueType;
        d.Decimals = c.decimals;
        TVariable v(&d, nullptr);
        v.Value = c.value;
        v.Valid = c.valid;
        v.ReadStatus = c.readStatus;
        EXPECT_EQ(LiveValueText(&v, c.unit), comma ? c.comma : c.dot);
    }
}

TEST(LiveValueText, FollowsTheUserDecimalSeparator)
{
    Check("en_US.UTF-8", false);
    Check("de_DE.UTF-8", true);
}

TEST(LiveValueText, DefaultsForWhatIsNotThere)
{
    EXPECT_EQ(LiveValueText(nullptr, "V"), NotAvailableText);
    EXPECT_EQ(LiveValueText(nullptr, "V", "n/a"), "n/a");
    const std::string saved = NotAvailableText;
    NotAvailableText = "not available";
    TVariableDescriptor d;
    d.ValueType = kValueReal;
    TVariable v(&d, nullptr);
    EXPECT_EQ(LiveValueText(&v), "not available");
    NotAvailableText = saved;
    TVariableSnapshot s;
    s.Valid = true;
    s.ReadStatus = 2;
    EXPECT_FALSE(SnapshotAvailable(s));
    s.ReadStatus = 1;
    EXPECT_TRUE(SnapshotAvailable(s));
}

}  // namespace
