/*
 * Pins down how TVariant converts, compares and refuses values, and how the two float helpers turn
 * numbers into text and back. Conversions either give a definite value or throw EVariantError,
 * whereas vgTextToFloat reports failure by returning false.
 */
#include <gtest/gtest.h>

#include "vg_variant.h"

TEST(Variant, ConvertsBetweenKinds)
{
    // An unset variant converts quietly to empty text or zero, unlike Null, which throws.
    EXPECT_EQ(TVariant().ToString(), "");
    EXPECT_EQ(TVariant().ToInt(), 0);
    EXPECT_EQ(TVariant(42).ToString(), "42");
    EXPECT_EQ(TVariant(1.5).ToString(), "1.5");
    EXPECT_EQ(TVariant(0.1f).ToFloat(), double(0.1f));
    EXPECT_EQ(TVariant("-17").ToInt(), -17);
    // A leading $ marks hexadecimal.
    EXPECT_EQ(TVariant("$FF").ToInt(), 255);
    EXPECT_DOUBLE_EQ(TVariant("2.25").ToFloat(), 2.25);
    EXPECT_TRUE(TVariant("True").ToBool());
    EXPECT_FALSE(TVariant("false").ToBool());
    EXPECT_EQ(TVariant(true).ToString(), "True");
    // Rounds to the nearest integer; cutting off the fraction would give 2.
    EXPECT_EQ(TVariant(2.6).ToInt(), 3);
}

TEST(Variant, RefusesWhatIsNotANumberOrNull)
{
    EXPECT_THROW(TVariant("12a").ToInt(), EVariantError);
    EXPECT_THROW(TVariant("").ToFloat(), EVariantError);
    EXPECT_THROW(TVariant::Null().ToString(), EVariantError);
    EXPECT_THROW(TVariant(1).ToArray(), EVariantError);
    // Far beyond any 64-bit integer, so it is refused and not clamped.
    EXPECT_THROW(TVariant(1e300).ToInt(), EVariantError);
}

TEST(Variant, EqualityComparesNumbersByValueAndKeepsTextsApart)
{
    EXPECT_EQ(TVariant(1), TVariant(1.0));
    EXPECT_NE(TVariant(1), TVariant("1"));
    EXPECT_NE(TVariant(), TVariant::Null());
    EXPECT_EQ(TVariant::Null(), TVariant::Null());
    EXPECT_EQ(TVariant(TVariant::TArray{"a", 1}), TVariant(TVariant::TArray{"a", 1}));
    EXPECT_NE(TVariant(TVariant::TArray{"a"}), TVariant(TVariant::TArray{"b"}));
}

TEST(Variant, FloatTextsReadBackExactlyAndIgnoreTheLocale)
{
    // Includes a repeating fraction and the largest float, where too few digits would read back as
    // another number.
    for (double d : {0.0, -0.5, 1.0 / 3.0, 1e-7, 123456.75, 3.4028234663852886e38}) {
        double back = 0;
        ASSERT_TRUE(vgTextToFloat(vgFloatToText(d), back)) << d;
        EXPECT_EQ(back, d);
        EXPECT_EQ(vgFloatToText(d).find(','), std::string::npos);
    }
    double v = 0;
    EXPECT_FALSE(vgTextToFloat("1,5", v));
    EXPECT_FALSE(vgTextToFloat("1.5x", v));
}

TEST(Variant, TakesEveryIntegerWidth)
{
    EXPECT_EQ(TVariant(size_t(7)).ToInt(), 7);
    EXPECT_EQ(TVariant(uint8_t(200)).ToInt(), 200);
    EXPECT_EQ(TVariant(-5LL).ToInt(), -5);
    EXPECT_EQ(TVariant(true).Type(), TVarType::Boolean);
}
