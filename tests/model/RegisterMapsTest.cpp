/*
 * Pins the register maps that ModelVariables hands out for each model type, both by spot values
 * and by rules swept over whole maps. A map is an array of descriptors in which a block head
 * carries a BlockLength, counted in entries, and the entries after it carry on from the head's
 * register. Tables of cases look entries up by name through Find, while the sweeps walk the types
 * in kTypesWithMaps and check block layout, names, scale factors and persistent entries. The tests
 * share no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "ModelTypes.h"

namespace {

// The sweeping tests see just these types, so a type with a new map has to be added here to be
// covered by them.
const std::vector<int32_t> kTypesWithMaps = {22, 23, 24, 25, 29, 30, 31, 32, 33,   34,   35,   36,   37,   44,
                                             46, 49, 50, 51, 52, 53, 54, 55, 1000, 1001, 1002, 1003, 1010, 1011};

// Scans the map in order and gives a pointer into its own array, so a caller may step from it to
// the next entry. With a repeated name such as the filler's "-" the first entry wins, and nullptr
// means the type has no such name.
const TVariableDescriptor* Find(int32_t type, std::string_view name)
{
    for (const TVariableDescriptor& d : ModelVariables(type))
        if (d.Name == name)
            return &d;
    return nullptr;
}

// The element name the project file writes: lower case, blanks as "_".
std::string ElementName(std::string_view name)
{
    std::string s;
    for (char c : name)
        s += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts a letter or underscore followed by letters, digits, "_", "-" or ".", so "er-" passes and
// "*trip_d2" fails. Testing for "xml" in lower case is enough because ElementName has already
// lowered the name.
bool IsXmlName(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    if (s.rfind("xml", 0) == 0)
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// The top bit of a read function marks an optional block, so it is masked off first: 0x82 counts
// as function 2, a bit read.
bool IsBitFunction(uint8_t fc)
{
    return (fc & 0x7F) == 1 || (fc & 0x7F) == 2;
}

}  // namespace

TEST(RegisterMaps, EntryCountsPerType)
{
    struct Case {
        int32_t type;
        size_t count;
    } cases[] = {
        {22, 12},  {23, 3}, {24, 3},    {25, 3},    {29, 3},    {30, 12},    {31, 12},   {32, 8},
        {33, 17},  {34, 9}, {35, 126},  {36, 126},  {37, 9},    {44, 127},   {46, 1},    {49, 126},
        {54, 126}, {55, 1}, {1000, 63}, {1001, 97}, {1002, 70}, {1003, 104}, {1010, 65}, {1011, 186},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelVariables(c.type).size(), c.count) << "type " << c.type;
    // Types that share a map share the very array.
    EXPECT_EQ(ModelVariables(23).data(), ModelVariables(29).data());
    EXPECT_EQ(ModelVariables(35).data(), ModelVariables(53).data());
    EXPECT_NE(ModelVariables(35).data(), ModelVariables(44).data());
}

TEST(RegisterMaps, AddressesFollowFromTheBlockHeads)
{
    // fc is the raw ReadFunction with its optional bit, and blockLength is 0 for an entry that
    // heads no block. Addresses grow by register width: "Threshold Ev1" at 0x500E is a
    // two-register kFormatSm32, so "Delay Ev1" follows at 0x5010.
    struct Case {
        int32_t type;
        const char* name;
        uint8_t fc;
        uint16_t reg;
        int32_t blockLength;
    } cases[] = {
        {22, "Input 3", 2, 0x1002, 0},
        {22, "Alarm time 3", 3, 0x1008, 0},
        {30, "Interlock 2", 3, 0x1109, 0},
        {31, "Delay Close", 3, 0x4805, 0},
        {31, "Map position Open", 0x83, 0x4806, 4},
        {33, "Options 4", 3, 0x4104, 0},
        {33, "Automation Close", 0x83, 0x4906, 0},
        {34, "Counter 3", 3, 0x740A, 0},
        {35, "S", 4, 0x502E, 0},
        {35, "PF", 4, 0x502F, 0},
        {35, "f", 4, 0x5031, 0},
        {35, "Er-", 4, 0x503C, 0},
        {35, "S1", 4, 0x504C, 0},
        {35, "Ea3-", 4, 0x505F, 0},
        {35, "E factor", 0x83, 0x500C, 0},
        {35, "H I1 r15", 4, 0x5093, 0},
        {35, "H I2 r15", 0x84, 0x5094, 2},
        {35, "H V1 r15", 0x84, 0x50E1, 0},
        {35, "Event VPS error", 0x82, 0x500A, 0},
        {35, "Threshold Ev1", 3, 0x500E, 0},
        {35, "Delay Ev1", 3, 0x5010, 0},
        {35, "Options Ev1", 3, 0x5012, 0},
        {35, "Measure Ev1", 3, 0x500D, 5},
        {44, "CT Ratio", 3, 0x5001, 1},
        {1000, "Alarm OvTemp", 2, 0x7204, 0},
        {1000, "Tripped DevPr", 2, 0x720B, 0},
        {1000, "*Trip D2", 4, 0x7213, 0},
        {1000, "*Trip D1", 4, 0x7218, 0},
        {1000, "*DShCi Th", 4, 0x72E5, 0},
        {1000, "OvTemp Th", 4, 0x72F7, 0},
        {1000, "Temp", 4, 0x8000, 1},
        {1002, "EaLk T", 4, 0x7006, 0},
        {1002, "Tripped EaLk", 2, 0x7004, 0},
        {1003, "Id", 4, 0x5005, 1},
        {1011, "I factor", 0x83, 0x5008, 1},
        {1011, "H I3 r15", 4, 0x5095, 0},
        {1011, "H V3 r15", 0x84, 0x50E3, 0},
        {1011, "H I1 r3", 4, 0x507B, 27},
        {55, "Comm error", 2, 0x0490, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.type));
        const TVariableDescriptor* d = Find(c.type, c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ReadFunction, c.fc);
        EXPECT_EQ(d->Register, c.reg);
        EXPECT_EQ(d->BlockLength, c.blockLength);
    }
}

TEST(RegisterMaps, Type1011ScaleFactorBlockReadsIFactorsRegisterAsASignedFiller)
{
    const auto map = ModelVariables(1011);
    const TVariableDescriptor* head = Find(1011, "V factor");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Register, 0x5007);
    EXPECT_EQ(head->ReadFunction, 3);  // not optional, unlike the measure modules'
    EXPECT_EQ(head->BlockLength, 6);
    // Stepping by pointer works because Find returns an address inside the contiguous map; a
    // search by name would not tell this "-" from others.
    const TVariableDescriptor& second = *(head + 1);
    EXPECT_STREQ(second.Name, "-");
    EXPECT_EQ(second.Register, 0x5008);
    EXPECT_EQ(second.DataFormat, kFormatSm16);
    EXPECT_EQ(second.ValueType, kValueSigned);
    EXPECT_EQ(second.PollGroups, 0xFFFFu);
    EXPECT_EQ(map.size(), 186u);
}

TEST(RegisterMaps, BlocksStayWithinModbusLimitsAndKeepTheirHeadsFunction)
{
    for (int32_t type : kTypesWithMaps) {
        SCOPED_TRACE(type);
        const auto map = ModelVariables(type);
        for (size_t i = 0; i < map.size(); ++i) {
            const TVariableDescriptor& head = map[i];
            if (head.BlockLength <= 0)
                continue;
            // Checked fatally before the inner loop, which indexes the map up to the block's last
            // entry.
            ASSERT_LE(i + static_cast<size_t>(head.BlockLength), map.size()) << head.Name;
            int units = 0;
            for (int j = 0; j < head.BlockLength; ++j) {
                const TVariableDescriptor& e = map[i + static_cast<size_t>(j)];
                // The raw functions are compared, optional bit included: one request fetches the
                // block, so it is optional as a whole or not at all.
                EXPECT_EQ(e.ReadFunction, head.ReadFunction) << e.Name;
                EXPECT_EQ(e.SlowPeriod, head.SlowPeriod) << e.Name;
                EXPECT_EQ(e.Register, head.Register + units) << e.Name;
                if (j > 0) {
                    EXPECT_EQ(e.BlockLength, 0) << e.Name;
                }
                // Fillers advance the offset by their own width, which bridges a gap in the
                // addresses without breaking the check on e.Register. Bits count one each.
                units += IsBitFunction(head.ReadFunction) ? 1 : RegisterCount(e.DataFormat);
            }
            if (IsBitFunction(head.ReadFunction))
                EXPECT_LE(units, 2000) << head.Name;
            else
                EXPECT_LE(units, 125) << head.Name;
            // The end is exclusive, so a block may reach address 0xFFFF but not run past it.
            EXPECT_LE(head.Register + units, 0x10000) << head.Name;
        }
    }
}

TEST(RegisterMaps, EntriesOutsideBlocksAreNeverReadBitsOrComputedValues)
{
    for (int32_t type : kTypesWithMaps) {
        SCOPED_TRACE(type);
        const auto map = ModelVariables(type);
        // The first pass marks the entries that some block fetches, heads included, so that the
        // second can tell the rest apart. A length of 0 marks nothing.
        std::vector<bool> covered(map.size(), false);
        for (size_t i = 0; i < map.size(); ++i)
            for (int j = 0; j < map[i].BlockLength; ++j)
                covered[i + static_cast<size_t>(j)] = true;
        for (size_t i = 0; i < map.size(); ++i) {
            const TVariableDescriptor& d = map[i];
            if (covered[i]) {
                EXPECT_EQ(d.FastPeriod, 1) << d.Name;
                continue;
            }
            if (d.ReadFunction == 0) {
                EXPECT_EQ(d.DataFormat, kFormatComputed) << d.Name;
                EXPECT_EQ(d.SlowPeriod, 0) << d.Name;
                EXPECT_EQ(d.FastPeriod, 0) << d.Name;
            } else {
                // What remains is a plain bit of function 2, without the optional bit, such as
                // type 55's "Comm error", the sole entry of its map and no block head.
                EXPECT_EQ(d.DataFormat, kFormatBit) << d.Name;
                EXPECT_EQ(d.ReadFunction, 2) << d.Name;
            }
        }
    }
}

TEST(RegisterMaps, NamesAreUniqueExceptFillersAndFillersCarryNoValue)
{
    for (int32_t type : kTypesWithMaps) {
        SCOPED_TRACE(type);
        std::set<std::string> names;
        for (const TVariableDescriptor& d : ModelVariables(type)) {
            const std::string name = d.Name;
            // The base itself is not a filler format; base + n stands for n registers passed over.
            if (d.DataFormat > kFormatFillerBase && d.DataFormat <= kFormatFillerMax) {
                EXPECT_EQ(name, "-");
                EXPECT_EQ(d.ValueType, kValueFiller);
            }
            // The check runs one way: a "-" may still have a register format and a value type, as
            // type 1011's entry at 0x5008 does.
            if (d.DataFormat == kFormatBit && d.ValueType == kValueFiller) {
                EXPECT_EQ(name, "-");
            }
            if (name != "-") {
                EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
            }
        }
    }
}

TEST(RegisterMaps, EveryDependencyResolvesToAScaleFactorOfTheSameType)
{
    // Counted so that the test cannot pass by finding no dependency to check.
    int dependencies = 0;
    for (int32_t type : kTypesWithMaps) {
        SCOPED_TRACE(type);
        for (const TVariableDescriptor& d : ModelVariables(type)) {
            if (!d.Dependency)
                continue;
            ++dependencies;
            const TVariableDescriptor* factor = Find(type, d.Dependency);
            ASSERT_NE(factor, nullptr) << d.Name << " / " << d.Dependency;
            EXPECT_EQ(factor->ValueType, kValueSigned) << d.Dependency;
            // A factor belongs to the sixteen low poll groups at once, so whichever of them a
            // dependent value is polled in, its factor is in it too.
            EXPECT_EQ(factor->PollGroups, 0xFFFFu) << d.Dependency;
            EXPECT_TRUE(d.ValueType == kValueReal || (d.ValueType == kValueUnsigned && d.DataFormat == kFormatU32))
                << d.Name;
        }
    }
    EXPECT_GT(dependencies, 0);
}

TEST(RegisterMaps, PersistentNamesAreValidXmlElementNamesAndWritable)
{
    for (int32_t type : kTypesWithMaps) {
        SCOPED_TRACE(type);
        std::set<std::string> elements;
        for (const TVariableDescriptor& d : ModelVariables(type)) {
            if (!(d.Flags & kFlagPersistent))
                continue;
            const std::string element = ElementName(d.Name);
            EXPECT_TRUE(IsXmlName(element)) << element;
            // Stricter than uniqueness of the names: two names that differ just in case, or in a
            // blank against an underscore, would fall on one element.
            EXPECT_TRUE(elements.insert(element).second) << element;
            // Read function 3 is the one from which TVariable derives the register write function
            // 16; the mask lets an optional 0x83 through as well.
            EXPECT_EQ(d.ReadFunction & 0x7F, 3) << d.Name;  // the export writes them back
        }
    }
}

TEST(RegisterMaps, IntegerVariablesHaveNoScaleThatWouldDivideByZero)
{
    for (int32_t type : kTypesWithMaps) {
        for (const TVariableDescriptor& d : ModelVariables(type)) {
            // Integer values are divided by round(1 / scale), so a scale of 5 would give
            // round(0.2) = 0 and no divisor. Holding integers to 1.0 rules that out; fractional
            // scales are left to real entries.
            if (d.ValueType == kValueUnsigned || d.ValueType == kValueSigned) {
                EXPECT_EQ(d.Scale, 1.0) << type << " " << d.Name;
            }
        }
    }
}

TEST(RegisterMaps, MeasureModuleBlocksByPollGroup)
{
    // Collects the heads whose groups share a bit with the mask, in map order, so the expected
    // lists below depend on the order as well as the names.
    auto heads = [](int32_t type, uint32_t mask) {
        std::vector<std::string> names;
        for (const TVariableDescriptor& d : ModelVariables(type))
            if (d.BlockLength > 0 && (d.PollGroups & mask))
                names.push_back(d.Name);
        return names;
    };
    EXPECT_EQ(heads(35, kPollInstant), (std::vector<std::string>{"I1", "V1", "P", "P1", "V factor"}));
    EXPECT_EQ(heads(35, kPollConfiguration), (std::vector<std::string>{"V factor", "Measure Ev1", "Options"}));
    // Clearing the low nine bits leaves the remaining groups, to which "V factor" is the one head
    // that belongs.
    EXPECT_EQ(heads(35, kPollEvery & ~0x1FFu), (std::vector<std::string>{"V factor"}));
    EXPECT_NE(Find(44, "CT Ratio"), nullptr);
    EXPECT_EQ(Find(35, "CT Ratio"), nullptr);
}

TEST(RegisterMaps, EntriesCarryTheirFormatScaleDecimalsFlagsAndGroups)
{
    struct Case {
        int32_t type;
        const char* name;
        int32_t format, valueType;
        double scale;
        int32_t decimals;
        uint32_t flags, groups;
        int32_t slow, fast;
        const char* dependency;
    } cases[] = {
        {22, "Alarm time 2", kFormatU16, kValueReal, 0.1, 1, kFlagPersistent, 0x100, 0, 1, nullptr},
        {23, "Tripped", kFormatBit, kValueBool, 1.0, 0, 0, 0x1, 1, 1, nullptr},
        {30, "Interlock 1", kFormatU16, kValueUnsigned, 1.0, 0, 0, 0x100, 0, 1, nullptr},
        {33, "Contacts", kFormatU16, kValueUnsigned, 1.0, 0, kFlagPersistent, 0x101, 0, 1, nullptr},
        {33, "Options 2", kFormatU16, kValueUnsigned, 1.0, 0, kFlagPersistent, 0x100, 0, 1, nullptr},
        {34, "Weight 3", kFormatU16, kValueReal, 0.01, 2, kFlagPersistent, 0x101, 0, 1, nullptr},
        {34, "Counter 2", kFormatU32, kValueUnsigned, 1.0, 0, 0, 0x1, 0, 1, nullptr},
        {46, "Tripped", kFormatBit, kValueBool, 1.0, 0, 0, 0x1, 1, 1, nullptr},
        {35, "IN", kFormatU16, kValueReal, 1.0, 3, 0, 0x2, 0, 1, "I factor"},
        {35, "PF", kFormatSm16, kValueReal, 0.01, 2, 0, 0x2, 0, 1, nullptr},
        {35, "Er-", kFormatU32, kValueUnsigned, 1.0, 0, 0, 0x4, 0, 1, "3E factor"},
        {35, "S2", kFormatSm16, kValueReal, 1.0, 2, 0, 0x2, 0, 1, "P factor"},
        {35, "E factor", kFormatSm16, kValueSigned, 1.0, 0, 0, 0xFFFF, 0, 1, nullptr},
        {35, "Threshold Ev1", kFormatSm32, kValueReal, 1.0, 0, kFlagPersistent, 0x100, 0, 1, nullptr},
        {35, "Hysteresis Ev1", kFormatU16, kValueReal, 0.1, 1, kFlagPersistent, 0x100, 0, 1, nullptr},
        {55, "Comm error", kFormatBit, kValueBool, 1.0, 0, 0, 0xFFFF, 0, 1, nullptr},
        {1000, "I3", kFormatU16, kValueReal, 1.0, 3, 0, 0x2, 0, 1, nullptr},
        {1000, "*Trip D2", kFormatU32, kValueReal, 1.0, 0, 0, 0x20, 0, 1, nullptr},
        {1000, "*DevPr Th", kFormatSm32, kValueReal, 1.0, 0, 0, 0x20, 0, 1, nullptr},
        {1000, "NePrDShCi Th", kFormatComputed, kValueReal, 1.0, 2, 0, 0, 0, 0, nullptr},
        {1001, "Ea-", kFormatU32, kValueUnsigned, 1.0, 0, 0, 0x4, 0, 1, nullptr},
        {1003, "Id", kFormatU16, kValueReal, 1.0, 0, 0, 0x2, 0, 1, nullptr},
        {1010, "Trip Value", kFormatComputed, kValueReal, 1.0, 0, 0, 0, 0, 0, nullptr},
        {1011, "Ig", kFormatU16, kValueReal, 1.0, 3, 0, 0x2, 0, 1, "I factor"},
        {1011, "U23", kFormatU16, kValueReal, 1.0, 1, 0, 0x2, 0, 1, "V factor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.type));
        const TVariableDescriptor* d = Find(c.type, c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DataFormat, c.format);
        EXPECT_EQ(d->ValueType, c.valueType);
        EXPECT_EQ(d->Scale, c.scale);
        EXPECT_EQ(d->Decimals, c.decimals);
        EXPECT_EQ(d->Flags, c.flags);
        EXPECT_EQ(d->PollGroups, c.groups);
        EXPECT_EQ(d->SlowPeriod, c.slow);
        EXPECT_EQ(d->FastPeriod, c.fast);
        EXPECT_EQ(d->DelayAfterWrite, 0);
        EXPECT_STREQ(d->Dependency ? d->Dependency : "", c.dependency ? c.dependency : "");
    }
}
