#pragma once
// What the simulator knows of each model type: its type flags and the register blocks its modules
// answer at their group address. Written from the product's register maps, independently of model/.
#include <cstdint>
#include <vector>

namespace fieldsim {

// The four data tables of a module, named by the function that reads them.
enum class Table : uint8_t { Coils = 1, Discrete = 2, Holding = 3, Input = 4 };

struct RegisterRange {
    Table table;
    uint16_t start;
    uint16_t count;  // registers or bits
    bool optional;   // a module may lack it (a scenario marks it absent)
};

struct ModelTypeInfo {
    int type;
    uint32_t flags;
    std::vector<RegisterRange> ranges;
};

// Type flag bits.
constexpr uint32_t kFlagInterfaceAddress = 0x01;
constexpr uint32_t kFlagModuleAddress = 0x02;
constexpr uint32_t kFlagDiagnosticLed = 0x04;
constexpr uint32_t kFlagGroupNames = 0x08;
constexpr uint32_t kFlagDipSwitches = 0x10;

// nullptr for a type the product does not know.
const ModelTypeInfo* FindModelType(int type);
// Every known type, ascending.
std::vector<int> KnownModelTypes();

}  // namespace fieldsim
