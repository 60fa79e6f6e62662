/*
 * Checks the functions that turn a module type number into flags, function masks, default labels,
 * variables and measuring ranges. The tests share no state; they pass type numbers in directly,
 * mostly from a table of cases. A known type without labels or variables must still have flags and
 * masks, while an unknown one gives zero flags and null pointers.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModelTypes.h"

TEST(ModelTypes, InterfaceHasFlagsButNoLabelsOrVariables)
{
    EXPECT_EQ(ModelTypeFlags(kModelTypeInterface), 0x21u);
    ASSERT_NE(ModelFunctionMasks(kModelTypeInterface), nullptr);
    EXPECT_TRUE(ModelLabels(kModelTypeInterface).empty());
    // Emptiness alone is not enough: the data pointer must be null too, so no empty view into some
    // other type's array is handed out.
    EXPECT_EQ(ModelLabels(kModelTypeInterface).data(), nullptr);
    EXPECT_TRUE(ModelVariables(kModelTypeInterface).empty());
    EXPECT_EQ(ModelVariables(kModelTypeInterface).data(), nullptr);
}

TEST(ModelTypes, TypesWithoutFunctionsHaveFlagsButNoVariables)
{
    for (int32_t type : {26, 27, 28, 45, 47, 48}) {
        SCOPED_TRACE(type);
        EXPECT_NE(ModelTypeFlags(type), 0u);
        EXPECT_NE(ModelFunctionMasks(type), nullptr);
        EXPECT_TRUE(ModelVariables(type).empty());
        EXPECT_TRUE(ModelLabels(type).empty());
    }
}

TEST(ModelTypes, TypesBetweenRowsAndBeyondTheEndsFindNothing)
{
    // The numbers lie around the known types: 38, 40 and 43 fall between 37 and 44, 56 and 999
    // between 55 and 1000, and 1004 between 1003 and 1010. A look-up that settled for the nearest
    // row would fail here.
    for (int32_t type : {0, 20, 38, 40, 43, 56, 999, 1004, 1012, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ModelTypeFlags(type), 0u);
        EXPECT_EQ(ModelFunctionMasks(type), nullptr);
        EXPECT_EQ(ModelLabels(type).data(), nullptr);
        EXPECT_EQ(ModelVariables(type).data(), nullptr);
    }
}

TEST(ModelTypes, OnlyTheLaterBreakersTakeAModuleAddress)
{
    EXPECT_EQ(ModelTypeFlags(1000) & kTypeFlagModuleAddress, 0u);
    EXPECT_EQ(ModelTypeFlags(1003) & kTypeFlagModuleAddress, 0u);
    EXPECT_NE(ModelTypeFlags(1010) & kTypeFlagModuleAddress, 0u);
    EXPECT_NE(ModelTypeFlags(1011) & kTypeFlagModuleAddress, 0u);
    // The breakers are upgraded only by technical assistance.
    EXPECT_NE(ModelTypeFlags(1000) & kTypeFlagAssistedUpgrade, 0u);
}

TEST(ModelTypes, FunctionMasksNameWhatPagesPickPanelsBy)
{
    struct Case {
        int32_t type;
        int word;
        uint32_t bits;
    } cases[] = {
        {22, kMaskState, kStateInputs},
        {24, kMaskState, kStateDrawOut},
        {25, kMaskState, kStateSpringCharge},
        {33, kMaskState, kStateContacts},
        {33, kMaskCommand, kCommandContactor},
        {30, kMaskCommand, kCommandGeneric},
        {31, kMaskCommand, kCommandBreaker},
        {34, kMaskPulseEnergy, 0x1},
        {1001, kMaskMeasure, 0xF},
        {1011, kMaskProtection, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const uint32_t* masks = ModelFunctionMasks(c.type);
        // Must stop the test when null, since the next check indexes the array.
        ASSERT_NE(masks, nullptr);
        // The whole word is compared, so an extra function bit fails as much as a missing one.
        EXPECT_EQ(masks[c.word], c.bits);
    }
}

TEST(ModelTypes, LabelsOfInputsOutputsContactsAndAlarms)
{
    struct Case {
        int32_t type;
        size_t count;
        // Counted from zero: for type 22, index 3 is the fourth of six labels and already holds
        // event 1.
        size_t at;
        std::string key, textKey, defaultText;
    } cases[] = {
        {22, 6, 3, "Event 1 Tag", "Event1", "Alarm on Input 1"}, {30, 2, 1, "Output 2 Tag", "Output2", "Output 2"},
        {33, 4, 3, "Contact 4 Tag", "Contact4", "Contact 4"},    {37, 4, 0, "Contact 1 Tag", "Contact1", "Contact 1"},
        {44, 10, 9, "Event 10 Tag", "Event10", "Alarm 10"},      {54, 10, 0, "Event 1 Tag", "Event1", "Alarm 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto labels = ModelLabels(c.type);
        ASSERT_EQ(labels.size(), c.count);
        EXPECT_EQ(labels[c.at].Key, c.key);
        EXPECT_EQ(labels[c.at].TextKey, c.textKey);
        EXPECT_EQ(labels[c.at].Default, c.defaultText);
    }
    EXPECT_TRUE(ModelLabels(31).empty());
    EXPECT_TRUE(ModelLabels(1011).empty());
}

TEST(ModelTypes, MeasureRangesByNameAndType)
{
    struct Case {
        int32_t type;
        const char* name;
        // Names must match whole and in case: "f" is found but "i" is not, and "I12" does not pass
        // for "I1".
        bool found;
        double min, max;
    } cases[] = {
        {50, "I", true, 0, 450},  {44, "P2", true, -2200, 2200}, {35, "P", true, -66, 66},   {35, "I1", true, 0, 75},
        {53, "S", true, 0, 3390}, {22, "U12", true, 0, 500},     {1011, "V3", true, 0, 289}, {35, "f", true, 45, 65},
        {35, "PF", true, -1, 1},  {35, "Q1", false, 0, 0},       {1011, "I", false, 0, 0},   {35, "I12", false, 0, 0},
        {35, "U1", false, 0, 0},  {35, "", false, 0, 0},         {35, "i", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(c.type));
        // Marker values no range uses. A failed look-up must leave both outputs as they were, so
        // 123 and 456 have to survive it.
        double min = 123, max = 456;
        EXPECT_EQ(ModelMeasureRange(c.type, c.name, min, max), c.found);
        EXPECT_EQ(min, c.found ? c.min : 123);
        EXPECT_EQ(max, c.found ? c.max : 456);
    }
}
