// The field simulator keeps its own table of model types and register ranges, written apart from the
// product's. These tests hold the two against each other: every block the product reads at a group
// address is answered by a simulated module of that type, the blocks the product reads as optional are
// the ones a scenario may mark absent, and the type flags that decide which module functions answer agree.
#include "model/ModelTypes.h"
#include "tools/fieldsim/FieldSimulator.h"
#include "tools/fieldsim/ModelTypes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kGroup = 5;

// One block the product reads: function (without the optional bit), first address and width in
// registers or bits.
struct ProductBlock {
    uint8_t function = 0;
    uint16_t start = 0;
    uint32_t count = 0;
    bool optional = false;
};

bool IsBitFunction(uint8_t fc)
{
    return fc == 1 || fc == 2;
}

std::vector<ProductBlock> ProductBlocks(int32_t type)
{
    std::vector<ProductBlock> blocks;
    const auto map = ModelVariables(type);
    for (size_t h = 0; h < map.size(); ++h) {
        const TVariableDescriptor& head = map[h];
        if (head.BlockLength <= 0)
            continue;
        ProductBlock b;
        b.function = head.ReadFunction & 0x7F;
        b.optional = (head.ReadFunction & kReadOptional) != 0;
        b.start = head.Register;
        const auto& last = map[h + static_cast<size_t>(head.BlockLength) - 1];
        b.count = IsBitFunction(b.function)
                      ? static_cast<uint32_t>(head.BlockLength)
                      : last.Register + static_cast<uint32_t>(RegisterCount(last.DataFormat)) - b.start;
        blocks.push_back(b);
    }
    return blocks;
}

// Every type the product knows: those with flags or a register map.
std::vector<int> ProductTypes()
{
    std::vector<int> types;
    for (int type = 0; type < 4096; ++type)
        if (ModelTypeFlags(type) != 0 || !ModelVariables(type).empty())
            types.push_back(type);
    return types;
}

const char* TableName(uint8_t fc)
{
    static const char* const names[] = {"", "coils", "discrete", "holding", "input"};
    return names[fc];
}

std::string HexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// A field of one module of the type at the group address, lacking the given blocks.
std::unique_ptr<fieldsim::FieldSimulator> OneModule(int type, const std::vector<ProductBlock>& absent)
{
    nlohmann::json module = {{"type", type}, {"object_code", "0x1234"}, {"id", "0x10"}, {"group", kGroup}};
    for (const ProductBlock& b : absent)
        module["absent"].push_back({{"table", TableName(b.function)}, {"start", HexText(b.start)}});
    const nlohmann::json scenario = {
        {"interface", {{"type", 21}, {"object_code", "0x2101"}, {"address", 1}}},
        {"modules", {module}},
    };
    return std::make_unique<fieldsim::FieldSimulator>(
        fieldsim::ParseScenario(scenario.dump(), "type " + std::to_string(type)));
}

// The answer PDU to a read of the block at the group address, empty when silent.
fieldsim::Bytes Read(fieldsim::FieldSimulator& sim, const ProductBlock& b)
{
    const fieldsim::Bytes pdu = {b.function, static_cast<uint8_t>(b.start >> 8), static_cast<uint8_t>(b.start),
                                 static_cast<uint8_t>(b.count >> 8), static_cast<uint8_t>(b.count)};
    // A failed read, an absent block's, asks a pause of the next: each read comes after it.
    static int64_t arrivalMs = 0;
    arrivalMs += fieldsim::kFailureGapMs;
    fieldsim::Bytes frame;
    for (const auto& chunk : sim.Handle(fieldsim::MakeFrame(kGroup, pdu), arrivalMs).chunks)
        frame.insert(frame.end(), chunk.bytes.begin(), chunk.bytes.end());
    if (frame.size() < 3)
        return {};
    return fieldsim::Bytes(frame.begin() + 1, frame.end() - 2);
}

std::string Describe(int type, const ProductBlock& b)
{
    return "type " + std::to_string(type) + ", fc " + std::to_string(b.function) + " at " + HexText(b.start) + " (" +
           std::to_string(b.count) + (b.optional ? ", optional)" : ")");
}

bool Overlap(const ProductBlock& a, const ProductBlock& b)
{
    return a.function == b.function && a.start < b.start + b.count && b.start < a.start + a.count;
}

}  // namespace

TEST(SimulatorModelTypes, SameTypesAndFlagsAsTheProduct)
{
    const std::vector<int> product = ProductTypes();
    EXPECT_EQ(fieldsim::KnownModelTypes(), product);
    for (const int type : product) {
        const fieldsim::ModelTypeInfo* info = fieldsim::FindModelType(type);
        ASSERT_NE(info, nullptr) << "type " << type;
        EXPECT_EQ(info->flags, ModelTypeFlags(type)) << "type " << type;
    }
}

// Read exactly as the live loop reads it, every block gets a normal answer of the right size; with
// every optional block marked absent, those blocks get exception 2 and the others still answer.
TEST(SimulatorRegisterRanges, AnswerEveryBlockTheProductReads)
{
    for (const int type : ProductTypes()) {
        const std::vector<ProductBlock> blocks = ProductBlocks(type);
        if (blocks.empty())
            continue;  // the Interface, and modules read at no group address
        std::vector<ProductBlock> optional;
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(optional),
                     [](const ProductBlock& b) { return b.optional; });
        for (const bool lacking : {false, true}) {
            std::unique_ptr<fieldsim::FieldSimulator> sim;
            try {
                sim = OneModule(type, lacking ? optional : std::vector<ProductBlock>{});
            } catch (const fieldsim::ScenarioError& e) {
                ADD_FAILURE() << "the simulator does not take the product's optional blocks as absent: " << e.what();
                continue;
            }
            for (const ProductBlock& b : blocks) {
                // An optional block inside a block every module has is always there.
                const bool covered = std::any_of(blocks.begin(), blocks.end(), [&](const ProductBlock& other) {
                    return !other.optional && Overlap(b, other);
                });
                const fieldsim::Bytes answer = Read(*sim, b);
                ASSERT_GE(answer.size(), 2u) << Describe(type, b) << ": no answer";
                if (lacking && b.optional && !covered) {
                    EXPECT_EQ(answer, (fieldsim::Bytes{static_cast<uint8_t>(b.function | 0x80), 2}))
                        << Describe(type, b) << " marked absent";
                    continue;
                }
                const uint32_t bytes = IsBitFunction(b.function) ? (b.count + 7) / 8 : 2 * b.count;
                EXPECT_EQ(answer[0], b.function) << Describe(type, b) << (lacking ? ", optional ones absent" : "");
                EXPECT_EQ(answer.size(), 2 + bytes) << Describe(type, b);
            }
        }
    }
}

// The other way round: the simulator answers nothing at a group address that the product's map does
// not name, so a client that reads a wrong address is not served by accident.
TEST(SimulatorRegisterRanges, HoldOnlyWhatTheProductNames)
{
    for (const int type : ProductTypes()) {
        const fieldsim::ModelTypeInfo* info = fieldsim::FindModelType(type);
        if (!info)
            continue;  // reported by SameTypesAndFlagsAsTheProduct
        // Every entry with a register names it, fillers and entries no block reads (link events) included.
        std::set<std::pair<uint8_t, uint32_t>> named;
        for (const TVariableDescriptor& d : ModelVariables(type)) {
            const auto fc = static_cast<uint8_t>(d.ReadFunction & 0x7F);
            if (fc == 0)
                continue;
            const int width = IsBitFunction(fc) ? 1 : RegisterCount(d.DataFormat);
            for (int k = 0; k < width; ++k)
                named.insert({fc, d.Register + static_cast<uint32_t>(k)});
        }
        for (const fieldsim::RegisterRange& r : info->ranges) {
            const auto fc = static_cast<uint8_t>(r.table);
            for (uint32_t a = r.start; a < static_cast<uint32_t>(r.start) + r.count; ++a)
                EXPECT_TRUE(named.count({fc, a}))
                    << "type " << type << ", fc " << int(fc) << " at " << HexText(a)
                    << ": in the simulator's range from " << HexText(r.start) << " but in no block of the product";
        }
    }
}
