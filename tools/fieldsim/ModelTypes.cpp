/*
 * Builds one table of model types, each with its flag bits and register ranges, and answers
 * lookups in it by type number. Ranges that several types share are constants, which BuildTable
 * joins into a separate list per type. TypeTable keeps the finished table for the life of the
 * process. FindModelType searches it by halving and KnownModelTypes walks it from front to back,
 * so both rely on BuildTable adding types in ascending order.
 */
#include "ModelTypes.h"

#include <algorithm>
#include <array>

namespace fieldsim {
namespace {

// The cast is unchecked, so fc must be 1 to 4 to name a Table. R(4, 0x5000, 3) covers input
// registers 0x5000 to 0x5002.
RegisterRange R(int fc, uint16_t start, uint16_t count, bool optional = false)
{
    return {static_cast<Table>(fc), start, count, optional};
}

using Ranges = std::vector<RegisterRange>;

// Appends copies in argument order without sorting or merging, so adjoining or repeated ranges
// stay separate entries.
Ranges Join(std::initializer_list<Ranges> parts)
{
    Ranges all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Blocks shared by several maps. Counts are in registers (a 32-bit entry takes two, a filler its
// width) or bits.
const Ranges kMeasureValues = {
    R(4, 0x5000, 4),       R(4, 0x500E, 6),        R(4, 0x5020, 10),      R(4, 0x502A, 8),        R(4, 0x5034, 10),
    R(4, 0x5040, 15),      R(4, 0x5055, 24),       R(3, 0x5007, 6, true), R(4, 0x507B, 25),       R(4, 0x5094, 2, true),
    R(4, 0x5096, 1, true), R(4, 0x50CF, 19, true), R(4, 0x50E2, 2, true), R(2, 0x5000, 11, true),
};
const Ranges kMeasureConfig = {R(3, 0x500D, 6), R(3, 0x5000, 1)};

const Ranges kBreakerState = {R(2, 0x4000, 3)};
// Split in three because the optional flag holds for a whole range: 0x5000 to 0x5002 are required,
// the next two may each be lacking.
const Ranges kBreakerCurrents = {R(4, 0x5000, 3), R(4, 0x5003, 1, true), R(4, 0x5004, 1, true)};
const Ranges kBreakerVoltagesAndPower = {
    R(4, 0x500E, 3, true), R(4, 0x5011, 3), R(4, 0x5020, 10), R(4, 0x502A, 8), R(4, 0x5034, 10),
};
const Ranges kBreakerProtection = {
    R(2, 0x7200, 5), R(2, 0x7209, 5), R(4, 0x4003, 3), R(4, 0x720A, 16), R(4, 0x72E2, 22), R(4, 0x8000, 1),
};
const Ranges kEarthLeakage = {R(2, 0x7000, 2), R(2, 0x7004, 1), R(4, 0x7000, 1), R(4, 0x7005, 2)};

const Ranges kContacts = {R(2, 0x4100, 4), R(3, 0x4100, 5)};
const Ranges kContactorCommand = {R(1, 0x4900, 1), R(3, 0x4900, 3), R(3, 0x4903, 4, true)};

std::vector<ModelTypeInfo> BuildTable()
{
    // A new type must go in at its numeric place: an entry out of order can make FindModelType
    // miss types that are present.
    std::vector<ModelTypeInfo> t;
    // An empty list still makes the type known: FindModelType returns the entry, not nullptr.
    t.push_back({21, 0x21, {}});
    t.push_back({22, 0x356, {R(2, 0x1000, 3), R(3, 0x1000, 9)}});
    t.push_back({23, 0x156, kBreakerState});
    t.push_back({24, 0x156, {R(2, 0x4400, 3)}});
    t.push_back({25, 0x156, {R(2, 0x4500, 3)}});
    t.push_back({26, 0x56, {}});
    t.push_back({27, 0x56, {}});
    t.push_back({28, 0x56, {}});
    t.push_back({29, 0x146, kBreakerState});
    t.push_back({30, 0x256, {R(1, 0x1100, 2), R(3, 0x1100, 10)}});
    t.push_back({31, 0x256, {R(1, 0x4800, 2), R(3, 0x4800, 6), R(3, 0x4806, 4, true)}});
    t.push_back({32, 0x256, kContactorCommand});
    t.push_back({33, 0x356, Join({kContacts, kContactorCommand})});
    t.push_back({34, 0x46, {R(3, 0x7400, 12)}});
    const Ranges measure = Join({kMeasureValues, kMeasureConfig});
    t.push_back({35, 0x146, measure});
    t.push_back({36, 0x146, measure});
    t.push_back({37, 0x156, kContacts});
    t.push_back({44, 0x146, Join({measure, {R(3, 0x5001, 1)}})});
    t.push_back({45, 0x56, {}});
    t.push_back({46, 0x156, {R(2, 0x4002, 1)}});
    t.push_back({47, 0x2F, {}});
    t.push_back({48, 0x2F, {}});
    for (int type = 49; type <= 54; ++type)
        t.push_back({type, 0x146, measure});
    t.push_back({55, 0x46, {R(2, 0x0490, 1)}});

    const Ranges breaker = Join({kBreakerState, kBreakerCurrents, kBreakerProtection});
    const Ranges breakerMeasure =
        Join({kBreakerState, kBreakerCurrents, kBreakerVoltagesAndPower, {R(4, 0x5040, 6)}, kBreakerProtection});
    t.push_back({1000, 0x184, breaker});
    t.push_back({1001, 0x184, breakerMeasure});
    t.push_back({1002, 0x184, Join({breaker, {R(4, 0x5005, 1)}, kEarthLeakage})});
    t.push_back({1003, 0x184, Join({breakerMeasure, {R(4, 0x5005, 1)}, kEarthLeakage})});
    // Unlike kBreakerCurrents, this makes 0x5003 and 0x5004 part of the required range.
    const Ranges scaledCurrents = {R(4, 0x5000, 5), R(3, 0x5008, 1, true)};
    t.push_back({1010, 0x186, Join({kBreakerState, scaledCurrents, kBreakerProtection})});
    // Spelled out because the ranges differ from kMeasureValues: 27 registers from 0x507B reach
    // 0x5095, so the pair at 0x5094, optional there, is required here.
    t.push_back({1011, 0x186,
                 Join({kBreakerState,
                       scaledCurrents,
                       {R(4, 0x500E, 3, true), R(4, 0x5011, 3), R(4, 0x5020, 10), R(4, 0x502A, 8), R(4, 0x5034, 10),
                        R(4, 0x5040, 15), R(4, 0x5055, 24), R(3, 0x5007, 6), R(4, 0x507B, 27), R(4, 0x5096, 1, true),
                        R(4, 0x50CF, 21, true), R(2, 0x5000, 11, true), R(3, 0x500D, 6)},
                       kBreakerProtection})});
    return t;
}

const std::vector<ModelTypeInfo>& TypeTable()
{
    // Built on the first call and never changed afterwards, so pointers handed out by
    // FindModelType stay valid.
    static const std::vector<ModelTypeInfo> table = BuildTable();
    return table;
}

}  // namespace

const ModelTypeInfo* FindModelType(int type)
{
    const auto& table = TypeTable();
    // Finds the first type not below the one asked for, hence the equality test: 38 lands on 44
    // and yields nullptr, 2000 lands on the end.
    const auto it = std::lower_bound(table.begin(), table.end(), type,
                                     [](const ModelTypeInfo& info, int t) { return info.type < t; });
    return it != table.end() && it->type == type ? &*it : nullptr;
}

std::vector<int> KnownModelTypes()
{
    std::vector<int> types;
    for (const auto& info : TypeTable())
        types.push_back(info.type);
    return types;
}

}  // namespace fieldsim
