/*
 * Answers lookups by model type from constant tables: flags, function masks, label entries,
 * variable maps and measure limits. Four public functions each find a row in their own table
 * through the same binary search and return its contents, or zero, null or an empty span when the
 * type has no row. ModelMeasureRange first sorts the variable name into a kind and needs a limits
 * row only for currents and powers. Because the search relies on strictly ascending types, static
 * assertions check the order of every table at compile time. Nothing here changes at run time, so
 * returned pointers and spans into these tables need no release.
 */
#include "ModelTypes.h"

#include <algorithm>
#include <array>

#include "RegisterMaps.h"

namespace {

struct TFlagsRow {
    int32_t Type;
    uint32_t Flags;
};

// The words stand in the order of the kMask indexes: state, command, pulse energy, measure,
// protection. Swapping two columns would still compile but give a type the wrong functions.
struct TMasksRow {
    int32_t Type;
    uint32_t Masks[kFunctionMaskCount];
};

struct TLabelsRow {
    int32_t Type;
    const TLabelEntry* Entries;
    size_t Count;
};

struct TVariablesRow {
    int32_t Type;
    const TVariableDescriptor* Entries;
    size_t Count;
};

// Both limits are for one phase; ModelMeasureRange triples them for a total.
struct TLimitsRow {
    int32_t Type;
    double Current;
    double Power;
};

// Each word is a sum of kTypeFlag bits. Type 22 has 0x356 = 0x200 + 0x100 + 0x40 + 0x10 + 0x4 +
// 0x2: link action, link trigger, interface upgrade, dip switches, diagnostic LED and module
// address.
constexpr TFlagsRow kFlags[] = {
    {21, 0x21},  {22, 0x356},   {23, 0x156},   {24, 0x156},   {25, 0x156},   {26, 0x56},    {27, 0x56},
    {28, 0x56},  {29, 0x146},   {30, 0x256},   {31, 0x256},   {32, 0x256},   {33, 0x356},   {34, 0x46},
    {35, 0x146}, {36, 0x146},   {37, 0x156},   {44, 0x146},   {45, 0x56},    {46, 0x156},   {47, 0x2F},
    {48, 0x2F},  {49, 0x146},   {50, 0x146},   {51, 0x146},   {52, 0x146},   {53, 0x146},   {54, 0x146},
    {55, 0x46},  {1000, 0x184}, {1001, 0x184}, {1002, 0x184}, {1003, 0x184}, {1010, 0x186}, {1011, 0x186},
};

// In the measure word 0x1F sets all five measure bits, while 0xF on type 1001 leaves out
// harmonics. A row of zeros, as for type 21, still yields a non-null pointer, so a caller can tell
// it from a type without a row.
constexpr TMasksRow kMasks[] = {
    {21, {0, 0, 0, 0, 0}},         {22, {0x10, 0, 0, 0, 0}},       {23, {0x1, 0, 0, 0, 0}},
    {24, {0x2, 0, 0, 0, 0}},       {25, {0x4, 0, 0, 0, 0}},        {26, {0, 0, 0, 0, 0}},
    {27, {0, 0, 0, 0, 0}},         {28, {0, 0, 0, 0, 0}},          {29, {0x1, 0, 0, 0, 0}},
    {30, {0, 0x4, 0, 0, 0}},       {31, {0, 0x1, 0, 0, 0}},        {32, {0, 0x2, 0, 0, 0}},
    {33, {0x8, 0x2, 0, 0, 0}},     {34, {0, 0, 0x1, 0, 0}},        {35, {0, 0, 0, 0x1F, 0}},
    {36, {0, 0, 0, 0x1F, 0}},      {37, {0x8, 0, 0, 0, 0}},        {44, {0, 0, 0, 0x1F, 0}},
    {45, {0, 0, 0, 0, 0}},         {46, {0x1, 0, 0, 0, 0}},        {47, {0, 0, 0, 0, 0}},
    {48, {0, 0, 0, 0, 0}},         {49, {0, 0, 0, 0x1F, 0}},       {50, {0, 0, 0, 0x1F, 0}},
    {51, {0, 0, 0, 0x1F, 0}},      {52, {0, 0, 0, 0x1F, 0}},       {53, {0, 0, 0, 0x1F, 0}},
    {54, {0, 0, 0, 0x1F, 0}},      {55, {0, 0, 0, 0, 0}},          {1000, {0x1, 0, 0, 0x4, 0x1}},
    {1001, {0x1, 0, 0, 0xF, 0x1}}, {1002, {0x1, 0, 0, 0x4, 0x1}},  {1003, {0x1, 0, 0, 0xF, 0x1}},
    {1010, {0x1, 0, 0, 0x4, 0x1}}, {1011, {0x1, 0, 0, 0x1F, 0x1}},
};

constexpr TLabelEntry kInputLabels[] = {
    {"Input 1 Tag", "Input1", "Input 1"},          {"Input 2 Tag", "Input2", "Input 2"},
    {"Input 3 Tag", "Input3", "Input 3"},          {"Event 1 Tag", "Event1", "Alarm on Input 1"},
    {"Event 2 Tag", "Event2", "Alarm on Input 2"}, {"Event 3 Tag", "Event3", "Alarm on Input 3"},
};

constexpr TLabelEntry kOutputLabels[] = {
    {"Output 1 Tag", "Output1", "Output 1"},
    {"Output 2 Tag", "Output2", "Output 2"},
};

constexpr TLabelEntry kContactLabels[] = {
    {"Contact 1 Tag", "Contact1", "Contact 1"},
    {"Contact 2 Tag", "Contact2", "Contact 2"},
    {"Contact 3 Tag", "Contact3", "Contact 3"},
    {"Contact 4 Tag", "Contact4", "Contact 4"},
};

// The first three entries reuse the keys of the input labels but carry other default texts, so the
// two tables can't be merged.
constexpr TLabelEntry kEventLabels[] = {
    {"Event 1 Tag", "Event1", "Alarm 1"},    {"Event 2 Tag", "Event2", "Alarm 2"}, {"Event 3 Tag", "Event3", "Alarm 3"},
    {"Event 4 Tag", "Event4", "Alarm 4"},    {"Event 5 Tag", "Event5", "Alarm 5"}, {"Event 6 Tag", "Event6", "Alarm 6"},
    {"Event 7 Tag", "Event7", "Alarm 7"},    {"Event 8 Tag", "Event8", "Alarm 8"}, {"Event 9 Tag", "Event9", "Alarm 9"},
    {"Event 10 Tag", "Event10", "Alarm 10"},
};

// N is deduced from the array, so the stored count follows when an entry is added or removed.
template <size_t N>
constexpr TLabelsRow Labels(int32_t type, const TLabelEntry (&entries)[N])
{
    return {type, entries, N};
}
// To callers of ModelLabels this row looks the same as no row at all: an empty span with null
// data.
constexpr TLabelsRow NoLabels(int32_t type)
{
    return {type, nullptr, 0};
}

constexpr TLabelsRow kLabels[] = {
    Labels(22, kInputLabels),
    NoLabels(23),
    NoLabels(24),
    NoLabels(25),
    NoLabels(26),
    NoLabels(27),
    NoLabels(28),
    NoLabels(29),
    Labels(30, kOutputLabels),
    NoLabels(31),
    NoLabels(32),
    Labels(33, kContactLabels),
    NoLabels(34),
    Labels(35, kEventLabels),
    Labels(36, kEventLabels),
    Labels(37, kContactLabels),
    Labels(44, kEventLabels),
    NoLabels(45),
    NoLabels(46),
    NoLabels(47),
    NoLabels(48),
    Labels(49, kEventLabels),
    Labels(50, kEventLabels),
    Labels(51, kEventLabels),
    Labels(52, kEventLabels),
    Labels(53, kEventLabels),
    Labels(54, kEventLabels),
    NoLabels(55),
    NoLabels(1000),
    NoLabels(1001),
    NoLabels(1002),
    NoLabels(1003),
    NoLabels(1010),
    NoLabels(1011),
};

// The row keeps only a pointer into the map, so the map must have static storage for the constexpr
// table to compile.
template <size_t N>
constexpr TVariablesRow Vars(int32_t type, const std::array<TVariableDescriptor, N>& map)
{
    return {type, map.data(), N};
}
constexpr TVariablesRow NoVars(int32_t type)
{
    return {type, nullptr, 0};
}

using namespace regmap;

// Several types share one map: an edit to kMapMeasure reaches types 35, 36 and 49 to 54 together.
constexpr TVariablesRow kVariables[] = {
    Vars(22, kMapInputs),
    Vars(23, kMapBreakerState),
    Vars(24, kMapDrawOut),
    Vars(25, kMapSpringCharge),
    NoVars(26),
    NoVars(27),
    NoVars(28),
    Vars(29, kMapBreakerState),
    Vars(30, kMapGenericCommand),
    Vars(31, kMapBreakerCommand),
    Vars(32, kMapContactor),
    Vars(33, kMapContactsContactor),
    Vars(34, kMapPulseCounter),
    Vars(35, kMapMeasure),
    Vars(36, kMapMeasure),
    Vars(37, kMapContacts),
    Vars(44, kMapMeasureCt),
    NoVars(45),
    Vars(46, kMapTripState),
    NoVars(47),
    NoVars(48),
    Vars(49, kMapMeasure),
    Vars(50, kMapMeasure),
    Vars(51, kMapMeasure),
    Vars(52, kMapMeasure),
    Vars(53, kMapMeasure),
    Vars(54, kMapMeasure),
    Vars(55, kMapPairing),
    Vars(1000, kMapBreaker1000),
    Vars(1001, kMapBreaker1001),
    Vars(1002, kMapBreaker1002),
    Vars(1003, kMapBreaker1003),
    Vars(1010, kMapBreaker1010),
    Vars(1011, kMapBreaker1011),
};

// Types missing here, such as 1001, get no range for currents and powers, but still get the fixed
// ranges of voltages, frequency and power factor.
constexpr TLimitsRow kLimits[] = {
    {35, 75, 22},   {36, 75, 22},    {44, 7500, 2200}, {49, 75, 22},     {50, 150, 44},
    {51, 750, 220}, {52, 1950, 570}, {53, 3900, 1130}, {54, 7500, 2200},
};

// The comparison is strict, so a duplicate type fails as well as a misplaced one; with duplicates
// the search would reach only the first.
template <typename Row, size_t N>
constexpr bool SortedByType(const Row (&rows)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (rows[i - 1].Type >= rows[i].Type)
            return false;
    return true;
}
// The counts catch a row dropped or added by accident and must be updated along with the table.
// Labels and variables have one row fewer because type 21 is absent from both.
static_assert(SortedByType(kFlags) && std::size(kFlags) == 35);
static_assert(SortedByType(kMasks) && std::size(kMasks) == 35);
static_assert(SortedByType(kLabels) && std::size(kLabels) == 34);
static_assert(SortedByType(kVariables) && std::size(kVariables) == 34);
static_assert(SortedByType(kLimits));

template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], int32_t type)
{
    // Finds the first row whose type is not below the wanted one, which may be a different type:
    // 40 in kFlags lands on the row of 44.
    const Row* it = std::lower_bound(std::begin(rows), std::end(rows), type,
                                     [](const Row& row, int32_t t) { return row.Type < t; });
    // The end test must come first, since a type above the last row leaves nothing to dereference.
    return it != std::end(rows) && it->Type == type ? it : nullptr;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// No row holds zero flags, so a result of 0 means the type is unknown.
uint32_t ModelTypeFlags(int32_t type)
{
    const TFlagsRow* row = FindRow(kFlags, type);
    return row ? row->Flags : 0;
}

// The pointer leads to kFunctionMaskCount words and must be tested for null before indexing.
const uint32_t* ModelFunctionMasks(int32_t type)
{
    const TMasksRow* row = FindRow(kMasks, type);
    return row ? row->Masks : nullptr;
}

std::span<const TLabelEntry> ModelLabels(int32_t type)
{
    const TLabelsRow* row = FindRow(kLabels, type);
    return row ? std::span<const TLabelEntry>(row->Entries, row->Count) : std::span<const TLabelEntry>();
}

std::span<const TVariableDescriptor> ModelVariables(int32_t type)
{
    const TVariablesRow* row = FindRow(kVariables, type);
    return row ? std::span<const TVariableDescriptor>(row->Entries, row->Count)
               : std::span<const TVariableDescriptor>();
}

bool ModelMeasureRange(int32_t type, std::string_view name, double& min, double& max)
{
    // "^(I|S|P)(\d)?$": a current or power, total or of one phase.
    if ((name.size() == 1 || (name.size() == 2 && IsDigit(name[1]))) &&
        (name[0] == 'I' || name[0] == 'S' || name[0] == 'P')) {
        // Leaving early loses no match: "PF" never enters this branch, as its second character is
        // not a digit, and no later test accepts a name that does.
        const TLimitsRow* row = FindRow(kLimits, type);
        if (!row)
            return false;
        // For type 50, "P1" gives a limit of 44 and "P" gives 44 * 3 = 132; "I" gives 150 * 3 =
        // 450.
        double limit = name[0] == 'I' ? row->Current : row->Power;
        if (name.size() == 1)
            limit *= 3;  // the total of three phases
        max = limit;
        // Only P may go negative: for type 35 "P1" spans -22 to 22, while "S1" spans 0 to 22.
        min = name[0] == 'P' ? -limit : 0;
        return true;
    }
    // A digit is required, so a plain "V" has no range; the digit's value is not checked.
    if (name.size() == 2 && name[0] == 'V' && IsDigit(name[1])) {
        min = 0;
        max = 289;
        return true;
    }
    // Takes two digits, as in "U12", for a voltage between two phases.
    if (name.size() == 3 && name[0] == 'U' && IsDigit(name[1]) && IsDigit(name[2])) {
        min = 0;
        max = 500;
        return true;
    }
    if (name == "f") {
        min = 45;
        max = 65;
        return true;
    }
    if (name == "PF") {
        min = -1;
        max = 1;
        return true;
    }
    return false;
}
