/*
 * Tests how a TVariable carries one value between its register form and its typed form, under the
 * rules of a TVariableDescriptor. Words or bits are decoded into the current value and its Valid
 * flag; a separate write value, staged by a SetWrite call, is what the encoder turns into words.
 * Scale and an optional factor variable take part in both directions, so online a factor must be
 * set or read before its dependents can be decoded. Text, copying, read and write status, poll
 * groups and format limits are covered too. Two globals are shared, OfflineEditing and the default
 * clock, and are put back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Clock.h"
#include "Variable.h"

namespace {

// The dependency here is just a name; a test that wants scaling by a factor also sets the
// variable's Dependency pointer itself. fc defaults to 4, which gives no write function, so the
// tests that encode pass 3. The descriptor stays with the caller, whose variables are built on its
// address.
TVariableDescriptor Desc(int32_t format, int32_t valueType, double scale = 1.0, int32_t decimals = 0, uint8_t fc = 4,
                         const char* dependency = nullptr)
{
    TVariableDescriptor d;
    d.Name = "X";
    d.DataFormat = format;
    d.ValueType = valueType;
    d.Scale = scale;
    d.Decimals = decimals;
    d.ReadFunction = fc;
    d.Dependency = dependency;
    return d;
}

// Keeps OfflineEditing as each test found it.
class VariableTest : public ::testing::Test {
protected:
    // Reset on both sides because a test may end with the flag still true, as
    // CopyFromTakesKnownValuesOnly does; TearDown runs even after a fatal assertion.
    void SetUp() override { OfflineEditing = false; }
    void TearDown() override { OfflineEditing = false; }
};

}  // namespace

TEST_F(VariableTest, DecodesEachFormatWithItsNotAvailableMarker)
{
    // The marker is the top bit alone, 0x8000 or 0x8000 0x0000. The Sm formats take the top bit as
    // a sign, 0x8005 being -5, while kFormatS16 is two's complement, 0xFFFF being -1. Wide values
    // come high word first: as kFormatSm32, 0x8001 0x0002 has the sign bit and magnitude 0x10002,
    // so -65538.
    struct Case {
        int32_t format, valueType;
        double scale;
        std::vector<uint16_t> words;
        bool valid;
        double value;
    } cases[] = {
        {kFormatU16, kValueUnsigned, 1.0, {0x7FFF}, true, 32767},
        {kFormatU16, kValueUnsigned, 1.0, {0x8000}, false, 0},
        {kFormatU16, kValueUnsigned, 1.0, {0xFFFF}, true, 65535},
        {kFormatS16, kValueSigned, 1.0, {0xFFFF}, true, -1},
        {kFormatS16, kValueSigned, 1.0, {0x8000}, false, 0},
        {kFormatSm16, kValueSigned, 1.0, {0x8005}, true, -5},
        {kFormatSm16, kValueSigned, 1.0, {0x0005}, true, 5},
        {kFormatSm16, kValueSigned, 1.0, {0x8000}, false, 0},
        {kFormatSm16, kValueReal, 0.01, {0x8000 | 50}, true, -0.5},
        {kFormatU32, kValueUnsigned, 1.0, {0x8000, 0x0001}, true, 2147483649.0},
        {kFormatU32, kValueUnsigned, 1.0, {0x8000, 0x0000}, false, 0},
        {kFormatS32, kValueSigned, 1.0, {0xFFFF, 0xFFFE}, true, -2},
        {kFormatS32, kValueSigned, 1.0, {0x8000, 0x0000}, false, 0},
        {kFormatSm32, kValueSigned, 1.0, {0x8001, 0x0002}, true, -65538},
        {kFormatSm32, kValueSigned, 1.0, {0x8000, 0x0001}, true, -1},
        {kFormatSm32, kValueSigned, 1.0, {0x8000, 0x0000}, false, 0},
        {kFormatSm32, kValueReal, 1.0, {0x0001, 0x0000}, true, 65536},
        {kFormatU16, kValueReal, 0.1, {1234}, true, 123.4},
        {kFormatU16, kValueUnsigned, 0.1, {1234}, true, 123},  // integer: divided by round(1 / scale)
        {kFormatU16, kValueReal, 1.0, {0xFFFE}, true, 65534},  // unsigned formats stay unsigned
        {kFormatFillerBase + 2, kValueFiller, 1.0, {1, 2}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " words " << c.words[0]);
        const TVariableDescriptor d = Desc(c.format, c.valueType, c.scale, 1);
        TVariable v(&d, nullptr);
        v.Valid = true;
        // True says that the block was long enough, even for a marker or a filler; whether a value
        // came out of it is told by Valid.
        EXPECT_TRUE(v.DecodeRegisters(c.words, static_cast<int>(c.words.size() * 2)));
        EXPECT_EQ(v.Valid, c.valid);
        if (c.valid) {
            EXPECT_NEAR(v.AsFloat(), c.value, 1e-9);
        }
    }
}

TEST_F(VariableTest, NotAvailableKeepsTheLastValue)
{
    const TVariableDescriptor d = Desc(kFormatSm16, kValueSigned);
    TVariable v(&d, nullptr);
    const uint16_t good[] = {7};
    const uint16_t marker[] = {0x8000};
    ASSERT_TRUE(v.DecodeRegisters(good, 2));
    // The marker clears Valid and leaves the 7 in place, so AsInt still gives it while Format
    // falls back to the placeholder text.
    ASSERT_TRUE(v.DecodeRegisters(marker, 2));
    EXPECT_FALSE(v.Valid);
    EXPECT_EQ(v.AsInt(), 7);
    EXPECT_EQ(v.Format("", "-"), "-");
}

TEST_F(VariableTest, ShortBlockChangesNothing)
{
    const TVariableDescriptor d = Desc(kFormatU32, kValueUnsigned);
    TVariable v(&d, nullptr);
    v.SetUInt(9);
    const uint16_t words[] = {0, 5};
    // Two bytes are too few for a 32-bit format. The call refuses without changing the variable,
    // so the earlier 9 stays valid instead of being mixed with half a value.
    EXPECT_FALSE(v.DecodeRegisters(words, 2));
    EXPECT_TRUE(v.Valid);
    EXPECT_EQ(v.AsUInt(), 9u);
    EXPECT_FALSE(v.DecodeRegisters(std::span<const uint16_t>(words, 1), 4));  // fewer words than claimed
}

TEST_F(VariableTest, ScaleFactorDependencyDividesOnceKnown)
{
    const TVariableDescriptor factorDesc = Desc(kFormatSm16, kValueSigned, 1.0, 0, 3);
    const TVariableDescriptor realDesc = Desc(kFormatU16, kValueReal, 0.1, 1, 4, "F");
    const TVariableDescriptor energyDesc = Desc(kFormatU32, kValueUnsigned, 1.0, 0, 4, "F");
    TVariable factor(&factorDesc, nullptr);
    TVariable real(&realDesc, nullptr);
    TVariable energy(&energyDesc, nullptr);
    real.Dependency = &factor;
    energy.Dependency = &factor;
    const uint16_t w1234[] = {1234};
    const uint16_t energyWords[] = {0x0001, 0x0000};

    // Never read and not valid: the dependent value is unknown online...
    ASSERT_TRUE(real.DecodeRegisters(w1234, 2));
    EXPECT_FALSE(real.Valid);
    // ...and offline the divisor is the factor's value, even 0 meaning 1.
    OfflineEditing = true;
    ASSERT_TRUE(real.DecodeRegisters(w1234, 2));
    EXPECT_TRUE(real.Valid);
    EXPECT_NEAR(real.AsFloat(), 123.4, 1e-9);
    OfflineEditing = false;

    const uint16_t ten[] = {10};
    ASSERT_TRUE(factor.DecodeRegisters(ten, 2));
    // Records a finished read of the factor. The last step needs it: there the factor is no longer
    // valid, yet having been read once keeps its dependents decodable.
    factor.SetReadResult(0);
    ASSERT_TRUE(real.DecodeRegisters(w1234, 2));
    EXPECT_NEAR(real.AsFloat(), 12.34, 1e-9);
    EXPECT_EQ(real.Format("A", "-"), "12.3 A");
    // 0x0001 0x0000 is 65536, and 65536 / 10 drops the remainder to give 6553.
    ASSERT_TRUE(energy.DecodeRegisters(energyWords, 4));
    EXPECT_EQ(energy.AsUInt(), 6553u);  // integer division

    // A factor read once keeps dependents decodable after it turns not available (last value 10).
    const uint16_t marker[] = {0x8000};
    ASSERT_TRUE(factor.DecodeRegisters(marker, 2));
    ASSERT_TRUE(real.DecodeRegisters(w1234, 2));
    EXPECT_TRUE(real.Valid);
    EXPECT_NEAR(real.AsFloat(), 123.4, 1e-9);  // an unknown factor divides by 1
}

TEST_F(VariableTest, IntegerScaleWithoutDivisorMakesTheValueInvalid)
{
    // Each scale leaves no integer divisor: 5.0 gives round(0.2) = 0, 2.5 gives round(0.4) = 0,
    // and 0.0 has no reciprocal. Decoding still returns true, as the words were present, but
    // clears Valid; encoding returns 0 words, so no wrong number is produced.
    for (double scale : {5.0, 0.0, 2.5}) {
        SCOPED_TRACE(scale);
        const TVariableDescriptor u = Desc(kFormatU16, kValueUnsigned, scale);
        const TVariableDescriptor s = Desc(kFormatS16, kValueSigned, scale, 0, 3);
        TVariable vu(&u, nullptr), vs(&s, nullptr);
        const uint16_t words[] = {100};
        EXPECT_TRUE(vu.DecodeRegisters(words, 2));
        EXPECT_TRUE(vs.DecodeRegisters(words, 2));
        EXPECT_FALSE(vu.Valid);
        EXPECT_FALSE(vs.Valid);
        vs.SetWriteInt(3);
        uint16_t out[2] = {};
        EXPECT_EQ(vs.EncodeRegisters(out), 0);
    }
}

TEST_F(VariableTest, EncodesEachFormatAndRoundsHalvesToEven)
{
    // The raw number is value / scale, rounded: -2.5 / 0.1 is -25, written as sign bit plus 0x19,
    // so 0x8019. A value of -0.2 rounds to zero and must come out as 0x0000, because a sign bit on
    // zero would be the marker. For kFormatSm16, 3276.8 / 0.1 = 32768 needs sixteen magnitude bits
    // and is refused.
    struct Case {
        int32_t format, valueType;
        double scale;
        double value;
        std::vector<uint16_t> words;  // empty: refused
    } cases[] = {
        {kFormatSm16, kValueReal, 1.0, 0.0, {0x0000}},  // zero is not the "not available" marker
        {kFormatSm16, kValueReal, 1.0, -0.2, {0x0000}},
        {kFormatSm32, kValueReal, 1.0, 0.0, {0x0000, 0x0000}},
        {kFormatSm16, kValueReal, 0.1, -2.5, {0x8019}},
        {kFormatSm16, kValueReal, 0.1, 2.5, {0x0019}},
        {kFormatU16, kValueReal, 1.0, 2.5, {2}},
        {kFormatU16, kValueReal, 1.0, 3.5, {4}},
        {kFormatU16, kValueReal, 0.1, 1.0, {10}},
        {kFormatU16, kValueReal, 0.01, 1.005, {100}},  // 100.49999.. in binary
        {kFormatSm32, kValueSigned, 1.0, -65538, {0x8001, 0x0002}},
        {kFormatSm32, kValueReal, 1.0, 65536, {0x0001, 0x0000}},
        {kFormatS16, kValueSigned, 1.0, -1, {0xFFFF}},
        {kFormatS32, kValueSigned, 1.0, -2, {0xFFFF, 0xFFFE}},
        {kFormatU32, kValueUnsigned, 1.0, 305419896, {0x1234, 0x5678}},
        {kFormatU16, kValueUnsigned, 1.0, 65535, {0xFFFF}},
        // Out of range or the marker itself: refused rather than cut to 16 bits.
        {kFormatU16, kValueUnsigned, 1.0, 70000, {}},
        {kFormatU16, kValueUnsigned, 1.0, 0x8000, {0x8000}},  // "no mapping" is written as such
        {kFormatU16, kValueUnsigned, 1.0, 65536, {}},
        {kFormatU16, kValueReal, 1.0, -1, {}},
        {kFormatS16, kValueSigned, 1.0, -40000, {}},
        {kFormatS16, kValueSigned, 1.0, -32768, {0x8000}},
        {kFormatS16, kValueSigned, 1.0, 32768, {}},
        {kFormatSm16, kValueReal, 0.1, 3276.8, {}},
        {kFormatSm16, kValueReal, 1.0, -32768, {}},
        {kFormatSm32, kValueReal, 1.0, 3.0e9, {}},
        {kFormatS32, kValueReal, 1.0, -2147483649.0, {}},
        {kFormatU32, kValueReal, 1.0, 4294967296.0, {}},
        {kFormatU32, kValueUnsigned, 1.0, 2147483648.0, {0x8000, 0x0000}},
        {kFormatU16, kValueReal, 1.0, NAN, {}},
        {kFormatBit, kValueBool, 1.0, 1, {}},
        {kFormatComputed, kValueReal, 1.0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " value " << c.value);
        const TVariableDescriptor d = Desc(c.format, c.valueType, c.scale, 0, 3);
        TVariable v(&d, nullptr);
        v.SetWriteFloat(c.value);
        // No row expects 0xAAAA, so a word counted in n but left unwritten shows up as a mismatch.
        uint16_t out[2] = {0xAAAA, 0xAAAA};
        const int n = v.EncodeRegisters(out);
        ASSERT_EQ(n, static_cast<int>(c.words.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[i], c.words[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(VariableTest, EncodedValuesDecodeToThemselves)
{
    // The lists leave out the marker patterns: 32768 as kFormatU16 can be encoded to 0x8000, but
    // reading it back gives "not available" instead of the number. For the signed formats the ends
    // are the largest magnitudes that survive, such as -327.67 / 0.01 = -32767.
    struct Case {
        int32_t format, valueType;
        double scale;
        std::vector<double> values;
    } cases[] = {
        {kFormatU16, kValueUnsigned, 1.0, {0, 1, 32767, 32769, 65535}},
        {kFormatS16, kValueSigned, 1.0, {-32767, -1, 0, 32767}},
        {kFormatSm16, kValueSigned, 1.0, {-32767, -1, 0, 1, 32767}},
        {kFormatU32, kValueUnsigned, 1.0, {0, 65536, 2147483647.0, 2147483649.0, 4294967295.0}},
        {kFormatS32, kValueSigned, 1.0, {-2147483647.0, -65536, 0, 2147483647.0}},
        {kFormatSm32, kValueSigned, 1.0, {-2147483647.0, -65538, 0, 2147483647.0}},
        {kFormatSm16, kValueReal, 0.01, {-327.67, -0.01, 0.0, 0.5, 327.67}},
        {kFormatU16, kValueReal, 0.1, {0.0, 0.1, 6553.5}},
    };
    for (const Case& c : cases) {
        for (double value : c.values) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " value " << value);
            const TVariableDescriptor d = Desc(c.format, c.valueType, c.scale, 2, 3);
            TVariable v(&d, nullptr);
            v.SetWriteFloat(value);
            uint16_t words[2] = {};
            const int n = v.EncodeRegisters(words);
            ASSERT_GT(n, 0);
            ASSERT_TRUE(v.DecodeRegisters(std::span<const uint16_t>(words, static_cast<size_t>(n)), 2 * n));
            EXPECT_TRUE(v.Valid);
            EXPECT_NEAR(v.AsFloat(), value, 1e-9);
        }
    }
}

TEST_F(VariableTest, EncodingAppliesScaleAndFactor)
{
    const TVariableDescriptor factorDesc = Desc(kFormatSm16, kValueSigned, 1.0, 0, 3);
    const TVariableDescriptor realDesc = Desc(kFormatU16, kValueReal, 0.1, 2, 3, "F");
    const TVariableDescriptor uintDesc = Desc(kFormatU16, kValueUnsigned, 0.1, 0, 3, "F");
    TVariable factor(&factorDesc, nullptr), real(&realDesc, nullptr), uintVar(&uintDesc, nullptr);
    real.Dependency = &factor;
    uintVar.Dependency = &factor;
    factor.SetInt(10);
    real.SetWriteFloat(12.34);
    uintVar.SetWriteUInt(12);
    uint16_t w[2] = {};
    ASSERT_EQ(real.EncodeRegisters(w), 1);
    EXPECT_EQ(w[0], 1234);
    ASSERT_EQ(uintVar.EncodeRegisters(w), 1);
    // 12 times the factor 10 times the divisor round(1 / 0.1) = 10 gives 1200.
    EXPECT_EQ(w[0], 1200);
    factor.SetInt(-4);  // a negative factor does not divide unsigned values
    ASSERT_EQ(uintVar.EncodeRegisters(w), 1);
    // With the factor left out, the scale's divisor remains: 12 * 10 = 120.
    EXPECT_EQ(w[0], 120);
    // A huge factor times a huge value is refused, not overflowed.
    const TVariableDescriptor wideDesc = Desc(kFormatU32, kValueUnsigned, 0.1, 0, 3, "F");
    const TVariableDescriptor signedDesc = Desc(kFormatS32, kValueSigned, 0.1, 0, 3, "F");
    TVariable wide(&wideDesc, nullptr), wideSigned(&signedDesc, nullptr);
    wide.Dependency = &factor;
    wideSigned.Dependency = &factor;
    factor.SetInt(INT32_MAX);
    wide.SetWriteUInt(UINT32_MAX);
    wideSigned.SetWriteInt(INT32_MIN);
    // 4294967295 * 2147483647 * 10 is about 9.2e19, beyond even an unsigned 64-bit integer, so the
    // product cannot simply be formed and then compared with the range. Returning 0 tells the
    // caller that no words were encoded.
    EXPECT_EQ(wide.EncodeRegisters(w), 0);
    EXPECT_EQ(wideSigned.EncodeRegisters(w), 0);
}

TEST_F(VariableTest, FormatShowsTheValueWithItsUnit)
{
    // The unit follows after a blank, and without a unit the blank goes too. Halves round to even,
    // so 0.125 with two decimals is 0.12 and 2.5 with none is 2. A filler gives an empty text even
    // with a unit.
    struct Case {
        int32_t valueType;
        int32_t decimals;
        double value;
        const char* unit;
        std::string text;
    } cases[] = {
        {kValueUnsigned, 0, 7, "kWh", "7 kWh"}, {kValueUnsigned, 0, 7, "", "7"},    {kValueSigned, 0, -5, "W", "-5 W"},
        {kValueReal, 1, 123.4, "", "123.4"},    {kValueReal, 2, 0.125, "", "0.12"}, {kValueReal, 0, 2.5, "V", "2 V"},
        {kValueReal, 3, -1.5, "A", "-1.500 A"}, {kValueBool, 0, 1, "", "1"},        {kValueFiller, 0, 0, "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TVariableDescriptor d = Desc(kFormatU16, c.valueType, 1.0, c.decimals);
        TVariable v(&d, nullptr);
        v.SetFloat(c.value);
        EXPECT_EQ(v.Format(c.unit, "-"), c.text);
        v.Valid = false;
        EXPECT_EQ(v.Format(c.unit, "n/a"), "n/a");
    }
}

TEST_F(VariableTest, ParseReadsOnlyWholeNumbersOfTheType)
{
    // fields is what Parse returns: 1 when the whole text was taken as a number of the type,
    // otherwise 0. Blanks around the number are allowed, trailing letters are not. 4294967296 is
    // one past the unsigned 32-bit range, and "256" is refused for a bool instead of being cut
    // down to a byte.
    struct Case {
        int32_t valueType;
        const char* text;
        int fields;
        double value;
    } cases[] = {
        {kValueUnsigned, "4294967295", 1, 4294967295.0},
        {kValueUnsigned, " 7 ", 1, 7},
        {kValueUnsigned, "+7", 1, 7},
        {kValueUnsigned, "-5", 0, 0},
        {kValueUnsigned, "4294967296", 0, 0},
        {kValueUnsigned, "12abc", 0, 0},
        {kValueUnsigned, "", 0, 0},
        {kValueUnsigned, "1.5", 0, 0},
        {kValueSigned, "-5", 1, -5},
        {kValueSigned, "-2147483648", 1, -2147483648.0},
        {kValueSigned, "2147483648", 0, 0},
        {kValueReal, "1.5", 1, 1.5},
        {kValueReal, "-0.25", 1, -0.25},
        {kValueReal, "1,5", 0, 0},
        {kValueReal, "inf", 0, 0},
        {kValueReal, "nan", 0, 0},
        {kValueReal, "abc", 0, 0},
        {kValueBool, "1", 1, 1},
        {kValueBool, "0", 1, 0},
        {kValueBool, "256", 0, 0},
        {kValueFiller, "1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.valueType << " \"" << c.text << "\"");
        const TVariableDescriptor d = Desc(kFormatU32, c.valueType);
        TVariable v(&d, nullptr);
        v.SetFloat(3);
        // Read back instead of assuming 3, since a bool or filler entry need not hold the 3 just
        // set. A refused text must leave exactly this value.
        const double before = v.AsFloat();
        EXPECT_EQ(v.Parse(c.text), c.fields);
        EXPECT_EQ(v.AsFloat(), c.fields ? c.value : before);
    }
}

TEST_F(VariableTest, CopyFromTakesKnownValuesOnly)
{
    const TVariableDescriptor d = Desc(kFormatU16, kValueReal, 0.1, 1);
    TVariable source(&d, nullptr), copy(&d, nullptr);
    source.SetFloat(4.5);
    copy.SetFloat(1.0);

    copy.CopyFrom(source);
    EXPECT_TRUE(copy.Valid);
    EXPECT_EQ(copy.AsFloat(), 4.5);

    source.Valid = false;
    // Written directly, since SetFloat would mark the source valid again and the case needs a
    // value that is held but not known.
    source.Value.Real = 9.0;
    copy.CopyFrom(source);  // online: unknown stays unknown, the old value remains
    EXPECT_FALSE(copy.Valid);
    EXPECT_EQ(copy.AsFloat(), 4.5);

    OfflineEditing = true;
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.Valid);
    EXPECT_EQ(copy.AsFloat(), 9.0);
}

TEST_F(VariableTest, CopyFromBetweenTypesConvertsTheValue)
{
    const TVariableDescriptor u = Desc(kFormatU16, kValueUnsigned);
    const TVariableDescriptor r = Desc(kFormatU16, kValueReal);
    TVariable unsignedVar(&u, nullptr), realVar(&r, nullptr);
    unsignedVar.SetUInt(42);
    realVar.CopyFrom(unsignedVar);
    EXPECT_EQ(realVar.AsFloat(), 42.0);
    realVar.SetFloat(-3.7);
    unsignedVar.CopyFrom(realVar);
    // The conversion drops the fraction towards zero, so -3.7 becomes -3, and the unsigned
    // variable still hands it back as -3 through AsInt.
    EXPECT_EQ(unsignedVar.AsInt(), -3);
}

TEST_F(VariableTest, ReadingsOfEachValueType)
{
    const TVariableDescriptor u = Desc(kFormatU16, kValueUnsigned);
    const TVariableDescriptor r = Desc(kFormatU16, kValueReal);
    const TVariableDescriptor b = Desc(kFormatBit, kValueBool, 1.0, 0, 2);
    const TVariableDescriptor f = Desc(kFormatFillerBase + 1, kValueFiller);
    TVariable vu(&u, nullptr), vr(&r, nullptr), vb(&b, nullptr), vf(&f, nullptr);
    vu.SetUInt(0x1234);
    // The argument is a mask: 0x1234 & 0xFF is 0x34. With the mask 6 below, the low digit 4 is
    // binary 0100, which leaves 4.
    EXPECT_EQ(vu.AsUInt(0xFF), 0x34u);
    EXPECT_EQ(vu.AsInt(6), 4);
    vr.SetFloat(-3.7);
    EXPECT_EQ(vr.AsInt(), -3);
    EXPECT_TRUE(vr.AsBool());
    vb.SetBool(true);
    EXPECT_EQ(vb.AsInt(), 1);
    EXPECT_EQ(vb.AsFloat(), 1.0);
    EXPECT_EQ(vf.AsInt(), 0);
    EXPECT_FALSE(vf.AsBool());
    EXPECT_EQ(vf.AsFloat(), 0.0);
}

TEST_F(VariableTest, BitsDecodeOnlyIntoBitEntries)
{
    const TVariableDescriptor b = Desc(kFormatBit, kValueBool, 1.0, 0, 2);
    const TVariableDescriptor filler = Desc(kFormatBit, kValueFiller, 1.0, 0, 2);
    const TVariableDescriptor reg = Desc(kFormatU16, kValueUnsigned);
    TVariable vb(&b, nullptr), vf(&filler, nullptr), vr(&reg, nullptr);
    vb.DecodeBit(true);
    EXPECT_TRUE(vb.Valid);
    EXPECT_TRUE(vb.AsBool());
    vb.DecodeBit(false);
    EXPECT_FALSE(vb.AsBool());
    vf.DecodeBit(true);
    EXPECT_FALSE(vf.AsBool());
    vr.SetUInt(5);
    // A bit offered to a register entry does not fit its format, so the variable turns invalid but
    // keeps the 5.
    vr.DecodeBit(true);
    EXPECT_FALSE(vr.Valid);
    EXPECT_EQ(vr.AsUInt(), 5u);
    EXPECT_EQ(vb.ByteSize(), 0);
}

TEST_F(VariableTest, ByteSizeByFormat)
{
    // Indexed by format number, so the order of the format constants matters: formats 1 to 3 take
    // one register, 4 to 6 take two, and 0 and 7 none. From 8 on the fillers grow by one register
    // a step, up to ten registers or 20 bytes at kFormatFillerMax.
    const int expected[] = {0, 2, 2, 2, 4, 4, 4, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
    for (int32_t format = 0; format <= kFormatFillerMax; ++format) {
        const TVariableDescriptor d = Desc(format, kValueUnsigned);
        EXPECT_EQ(TVariable(&d, nullptr).ByteSize(), expected[format]) << format;
    }
}

TEST_F(VariableTest, ConstructionDerivesWriteFunctionAndIsDueAtOnce)
{
    FakeClock clock(100000);
    SetDefaultClock(&clock);
    // The top bit splits off as Optional and the rest is the read function. Coils read by 1 are
    // written by 5, registers read by 3 are written by 16; the other functions here have no write
    // function, shown as 0.
    struct Case {
        uint8_t fc;
        uint8_t read, write;
        bool optional;
    } cases[] = {
        {1, 1, 5, false},   {3, 3, 16, false}, {0x83, 3, 16, true}, {2, 2, 0, false},
        {0x84, 4, 0, true}, {7, 7, 0, false},  {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fc);
        TVariableDescriptor d = Desc(kFormatU16, kValueUnsigned, 1.0, 0, c.fc);
        d.SlowPeriod = 5;
        d.FastPeriod = 1;
        TVariable v(&d, nullptr);
        EXPECT_EQ(v.ReadFunction, c.read);
        EXPECT_EQ(v.WriteFunction, c.write);
        EXPECT_EQ(v.Optional, c.optional);
        EXPECT_FALSE(v.Valid);
        EXPECT_EQ(v.ReadStatus, 0);
        // Set back by the slow period in milliseconds, 100000 - 5 * 1000, so the variable counts
        // as due at once instead of after the first five seconds.
        EXPECT_EQ(v.LastReadTick, 95000u);
    }
    // The clock is a local, so the global pointer must be dropped before it goes out of scope.
    SetDefaultClock(nullptr);
}

TEST_F(VariableTest, ReadAndWriteResultsSetStatusAndTick)
{
    FakeClock clock(5000);
    SetDefaultClock(&clock);
    const TVariableDescriptor d = Desc(kFormatBit, kValueBool, 1.0, 0, 1);
    TVariable v(&d, nullptr);
    clock.Advance(250);
    // A nonzero code is a failure: status 2, with the code kept in ReadResult. The tick moves to
    // 5000 + 250 even so, while ReadSinceLoopStart waits for a success.
    v.SetReadResult(0x0202);
    EXPECT_EQ(v.ReadStatus, 2);
    EXPECT_EQ(v.ReadResult, 0x0202);
    EXPECT_FALSE(v.ReadSinceLoopStart);
    EXPECT_EQ(v.LastReadTick, 5250u);
    v.SetReadResult(0);
    EXPECT_EQ(v.ReadStatus, 1);
    EXPECT_TRUE(v.ReadSinceLoopStart);

    v.SetWriteResult(0x0503);
    EXPECT_EQ(v.WriteStatus, 2);
    EXPECT_EQ(v.WriteResult, 0x0503);
    v.SetWriteResult(0);
    EXPECT_EQ(v.WriteStatus, 1);
    v.SetWriteBool(true);
    EXPECT_TRUE(v.CoilValue());
    v.SetWriteBool(false);
    EXPECT_FALSE(v.CoilValue());
    SetDefaultClock(nullptr);
}

// The poll groups a live page's data is read fast in; the protection state reads the currents its
// gauges show as well.
TEST(FastPollGroups, EachKindOfLiveDataAsksForItsGroups)
{
    // The masks are compared whole, so a surplus group fails as well as a missing one.
    const struct {
        TLiveData data;
        uint32_t groups;
    } cases[] = {
        {TLiveData::BreakerState, kPollStates},
        {TLiveData::Position, kPollStates},
        {TLiveData::Contactor, kPollStates},
        {TLiveData::GenericStates, kPollStates},
        {TLiveData::Energy, kPollEnergy},
        {TLiveData::Power, kPollInstant},
        {TLiveData::VoltageCurrentFrequency, kPollInstant},
        {TLiveData::Thd, kPollThd},
        {TLiveData::Harmonics, kPollHarmonics},
        {TLiveData::PulseEnergy, kPollStates},
        {TLiveData::ProtectionState, kPollProtection | kPollInstant},
        {TLiveData::ProtectionSettings, kPollProtection},
        {TLiveData::ProtectionAlarms, kPollProtection},
        {TLiveData::ProtectionTrips, kPollProtection},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FastPollGroups(c.data), c.groups) << static_cast<int>(c.data);
}

// What a register format carries short of its "not available" marker, and its whole span, scaled.
TEST_F(VariableTest, RegisterLimitsAndSpanByFormat)
{
    // The limits stop short of the marker, while the span also takes in what lies beyond it. For
    // kFormatU16 the marker 0x8000 sits in mid-range, so at scale 0.01 the limit is 32767 * 0.01 =
    // 327.67 and the span ends at 65535 * 0.01 = 655.35. In the signed formats no value lies
    // beyond the marker, so both ranges are equal.
    const struct Case {
        int32_t format;
        double scale;
        bool known;
        double lo, hi, spanLo, spanHi;
    } cases[] = {
        {kFormatU16, 0.01, true, 0, 327.67, 0, 655.35},
        {kFormatS16, 1.0, true, -32767, 32767, -32767, 32767},
        {kFormatSm16, 0.1, true, -3276.7, 3276.7, -3276.7, 3276.7},
        {kFormatU32, 1.0, true, 0, 2147483647.0, 0, 4294967295.0},
        {kFormatS32, 0.0, true, -2147483647.0, 2147483647.0, -2147483647.0, 2147483647.0},  // no scale: 1
        {kFormatSm32, 1.0, true, -2147483647.0, 2147483647.0, -2147483647.0, 2147483647.0},
        {kFormatBit, 1.0, false, 0, 0, 0, 0},
        {kFormatComputed, 1.0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        const TVariableDescriptor d = Desc(c.format, kValueReal, c.scale);
        double lo = -1, hi = -1, spanLo = -1, spanHi = -1;
        EXPECT_EQ(RegisterLimits(d, lo, hi), c.known);
        EXPECT_EQ(RegisterSpan(d, spanLo, spanHi), c.known);
        if (!c.known)
            continue;
        EXPECT_NEAR(lo, c.lo, 1e-6);
        EXPECT_NEAR(hi, c.hi, 1e-6);
        EXPECT_NEAR(spanLo, c.spanLo, 1e-6);
        EXPECT_NEAR(spanHi, c.spanHi, 1e-6);
    }
}
