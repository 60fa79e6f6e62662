// What a module's switches allow: a rotary switch off 0 is the address, so a software address is not
// taken; a dip-switch configuration is taken only by a module with dip switches whose model lists it;
// the table and the dip-switch state agree on whether a module is configured.
#include "FieldSimTestSupport.h"

using namespace fieldsim;
using namespace fieldsim::testing;

namespace {

// An Interface at 1; a universal state module waiting for software addressing, one whose rotary
// switch stands at 3, and a measure module (no dip switches).
nlohmann::json SwitchField()
{
    return nlohmann::json::parse(R"({
      "interface": {"type": 21, "object_code": "0x2101", "address": 1},
      "modules": [
        {"type": 22, "object_code": "0x4201", "id": "0x21", "configuration": 255,
         "configurations": [{"configuration": 0, "type": 22, "object_code": "0x4201"},
                            {"configuration": 5, "type": 46, "object_code": "0x4204"},
                            {"configuration": 255, "type": 22, "object_code": "0x4201"}]},
        {"type": 22, "object_code": "0x4201", "id": "0x22", "rotary": 3, "configuration": 255,
         "configurations": [{"configuration": 5, "type": 46, "object_code": "0x4204"}]},
        {"type": 35, "object_code": "0x3501", "id": "0x23", "group": 7}
      ]})");
}

const Bytes kSwitchAck = {0x42, 0x00, 0x01, 0x00};

}  // namespace

using FieldSimSwitches = FieldTest;

// Each case starts from the field above: one broadcast by identification code, then the module's
// address, configuration, object code and dip-switch state.
TEST_F(FieldSimSwitches, AModuleTakesOnlyWhatItsSwitchesAllow)
{
    struct Case {
        const char* what;
        uint8_t sub;  // 0x24 address, 0x28 configuration
        uint64_t id;
        uint8_t value;
        size_t module;
        uint8_t group, configuration;
        uint16_t objectCode;
        uint8_t dipState;
    } cases[] = {
        {"address to a module waiting for one", 0x24, 0x21, 9, 0, 9, 255, 0x4201, 0},
        {"address to a module whose rotary switch is at 3", 0x24, 0x22, 9, 1, 3, 255, 0x4201, 0},
        {"address to another id", 0x24, 0x99, 9, 0, kNoAddress, 255, 0x4201, 0},
        {"a listed configuration", 0x28, 0x21, 5, 0, kNoAddress, 5, 0x4204, 5},
        {"configuration 0, listed: configured", 0x28, 0x21, 0, 0, kNoAddress, 0, 0x4201, 1},
        {"a configuration the model does not list", 0x28, 0x21, 6, 0, kNoAddress, 255, 0x4201, 0},
        {"a configuration to a module without dip switches", 0x28, 0x23, 5, 2, 7, 0, 0x3501, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(SwitchField());
        EnterSessions();
        EXPECT_EQ(Ask(248, Forwarded(0, 0, Cat({0x67, c.sub, 0x05, 0x00, c.value}, Id(c.id)))), kSwitchAck);
        const ModuleState m = sim->Module(c.module);
        EXPECT_EQ(m.group, c.group);
        EXPECT_EQ(m.configuration, c.configuration);
        EXPECT_EQ(m.objectCode, c.objectCode);
        EXPECT_EQ(m.dipSwitches[1], c.dipState);
    }
}

// Not configured: 255 in the table and 0 as the dip-switch state; configured again to 255, both say so.
TEST_F(FieldSimSwitches, TableAndDipSwitchStateAgree)
{
    Load(SwitchField());
    EnterSessions();
    const Bytes table = sim->ConfigurationTable();
    // Interface record first (4 + 2 + 1 + 1 + 8 bytes without a model text), then the module's.
    ASSERT_GT(table.size(), 16u);
    EXPECT_EQ(table[16], 255) << "configuration in the table";
    EXPECT_EQ(table[18], kNoAddress) << "group address in the table";
    EXPECT_EQ(Ask(248, Forwarded(kNoAddress, 0x4201, Cat({0x6B, 0x22, 0x04}, Id(0x21)))),
              ForwardAnswer(kNoAddress, 0x4201, {0x6B, 0x22, 0x01, 0x00, 0x00}));
    Ask(248, Forwarded(0, 0, Cat({0x67, 0x28, 0x05, 0x00, 0x05}, Id(0x21))));
    EXPECT_EQ(sim->ConfigurationTable()[16], 5);
    Ask(248, Forwarded(0, 0, Cat({0x67, 0x28, 0x05, 0x00, 0xFF}, Id(0x21))));
    EXPECT_EQ(sim->ConfigurationTable()[16], 255);
    EXPECT_EQ(sim->Module(0).dipSwitches[1], 0);
}
