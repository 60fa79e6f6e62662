// The standard functions at a group address, over the register images of the group's modules.
#include "FieldSimTestSupport.h"

using namespace fieldsim;
using namespace fieldsim::testing;

using FieldSimGroupAddress = FieldTest;

// Slave 5 answers for several modules at once, and the register table and address decide whose
// data comes back: 0x1000, 0x4900 and 0x5000 lie in different modules there. Requests carry the
// function code and its data, without slave address or checksum. A refusal sets the top bit of the
// function code and adds one exception byte: 1 for the function, 2 for the address, 3 for a bad
// value.
TEST_F(FieldSimGroupAddress, ReadsTheUnionOfTheGroupsModules)
{
    // Read answers hold function, byte count and data, high byte first. Discrete bits are packed
    // from the lowest bit up, so 0x05 means the first and third are set. A count of 0x7E is 126
    // registers, one above the Modbus limit of 125, and gets exception 3 rather than 2.
    struct Case {
        const char* what;
        uint8_t slave;
        Bytes request, answer;
    } cases[] = {
        {"holding registers of the inputs module",
         5,
         {0x03, 0x10, 0x00, 0x00, 0x04},
         {0x03, 0x08, 0, 11, 0, 12, 0, 13, 0, 0}},
        {"inputs as discrete bits", 5, {0x02, 0x10, 0x00, 0x00, 0x03}, {0x02, 0x01, 0x05}},
        {"the measure module's configuration at the same address",
         5,
         {0x03, 0x50, 0x0D, 0x00, 0x06},
         {0x03, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the contactor's coil", 5, {0x01, 0x49, 0x00, 0x00, 0x01}, {0x01, 0x01, 0x00}},
        {"the breaker at its own group", 6, {0x02, 0x40, 0x00, 0x00, 0x03}, {0x02, 0x01, 0x00}},
        {"the breaker's never-read trip bits", 6, {0x02, 0x72, 0x09, 0x00, 0x05}, {0x02, 0x01, 0x00}},
        {"an optional block the module lacks", 5, {0x03, 0x50, 0x07, 0x00, 0x06}, {0x83, 0x02}},
        {"a read running past a block", 5, {0x03, 0x10, 0x00, 0x00, 0x0A}, {0x83, 0x02}},
        {"an address no module has", 5, {0x04, 0x60, 0x00, 0x00, 0x01}, {0x84, 0x02}},
        {"the breaker's table is not the group's", 5, {0x04, 0x80, 0x00, 0x00, 0x01}, {0x84, 0x02}},
        {"too many registers", 5, {0x03, 0x10, 0x00, 0x00, 0x7E}, {0x83, 0x03}},
        {"exception status is not offered", 5, {0x07}, {0x87, 0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.slave, c.request), c.answer) << c.what;
}

// The steps share one simulator, so reads check what earlier writes left and their order matters.
TEST_F(FieldSimGroupAddress, WritesLandInTheModuleThatHasTheRegister)
{
    EXPECT_EQ(Ask(5, {0x10, 0x10, 0x01, 0x00, 0x02, 0x04, 0x01, 0x02, 0x03, 0x04}),
              (Bytes{0x10, 0x10, 0x01, 0x00, 0x02}));
    EXPECT_EQ(Ask(5, {0x06, 0x10, 0x08, 0xAB, 0xCD}), (Bytes{0x06, 0x10, 0x08, 0xAB, 0xCD}));
    // Register 0x1000 still holds 11 because the write began at 0x1001.
    EXPECT_EQ(Ask(5, {0x03, 0x10, 0x00, 0x00, 0x03}), (Bytes{0x03, 0x06, 0, 11, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(Ask(5, {0x03, 0x10, 0x08, 0x00, 0x01}), (Bytes{0x03, 0x02, 0xAB, 0xCD}));

    EXPECT_EQ(Ask(5, {0x05, 0x49, 0x00, 0xFF, 0x00}), (Bytes{0x05, 0x49, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(Ask(5, {0x01, 0x49, 0x00, 0x00, 0x01}), (Bytes{0x01, 0x01, 0x01}));
    EXPECT_EQ(Ask(5, {0x05, 0x49, 0x00, 0x12, 0x34}), (Bytes{0x85, 0x03})) << "a coil is ON or OFF";
    // Function 0x0F packs coils into bytes, so one coil takes one data byte, and its lowest bit 0
    // switches the coil off.
    EXPECT_EQ(Ask(5, {0x0F, 0x49, 0x00, 0x00, 0x01, 0x01, 0x00}), (Bytes{0x0F, 0x49, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Ask(5, {0x01, 0x49, 0x00, 0x00, 0x01}), (Bytes{0x01, 0x01, 0x00}));

    // A write that runs past the block changes nothing.
    EXPECT_EQ(Ask(5, {0x10, 0x10, 0x07, 0x00, 0x03, 0x06, 0, 1, 0, 2, 0, 3}), (Bytes{0x90, 0x02}));
    // 0x1008 is the block's last register, so three registers from 0x1007 do not fit. The 0 still
    // in 0x1007 shows that the part that would have fitted was not stored either.
    EXPECT_EQ(Ask(5, {0x03, 0x10, 0x07, 0x00, 0x02}), (Bytes{0x03, 0x04, 0, 0, 0xAB, 0xCD}));
    EXPECT_EQ(Ask(5, {0x06, 0x50, 0x00, 0x00, 0x01}).at(0), 0x06) << "holding 0x5000 of the measure module";
    EXPECT_EQ(Ask(5, {0x06, 0x50, 0x07, 0x00, 0x01}), (Bytes{0x86, 0x02})) << "its absent block";
    EXPECT_EQ(Ask(5, {0x06, 0x40, 0x00, 0x00, 0x01}), (Bytes{0x86, 0x02})) << "input tables are not written";
}

TEST_F(FieldSimGroupAddress, LiveValuesMoveWithTime)
{
    // Joins the data bytes after function and byte count into one number: registers 0x0001 and
    // 0x1170 give 70000. An exception answer has no such bytes and yields 0, which matches no
    // expected value below.
    auto read = [&](uint16_t address, uint16_t count) {
        const Bytes a = Ask(5, {0x04, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0x00,
                                static_cast<uint8_t>(count)});
        uint32_t value = 0;
        for (size_t i = 2; i < a.size(); ++i)
            value = value << 8 | a[i];
        return value;
    };
    EXPECT_EQ(read(0x5000, 1), 1000u) << "a ramp starts at its minimum";
    EXPECT_EQ(read(0x5001, 1), 1180u) << "values that do not move stay as given";
    EXPECT_EQ(read(0x5034, 2), 70000u) << "a 32-bit counter, high word first";
    clock.Advance(2500);
    EXPECT_EQ(read(0x5000, 1), 1200u);
    // The counter gains 25 in 2500 ms, ten a second, hence 75 after 7500 ms in all.
    EXPECT_EQ(read(0x5034, 2), 70025u);
    clock.Advance(5000);  // past the top of the ramp, on its way down
    EXPECT_EQ(read(0x5000, 1), 1200u);
    EXPECT_EQ(read(0x5034, 2), 70075u);
}

TEST_F(FieldSimGroupAddress, EveryModelTypeAnswersItsOwnBlocks)
{
    // One module per type at its own address: the first register of each of its blocks answers.
    for (const int type : KnownModelTypes()) {
        const ModelTypeInfo* info = FindModelType(type);
        if (type == 21 || info->ranges.empty())
            continue;
        // A new scenario for each type leaves its module alone on the bus, so no other module can
        // answer for a missing block.
        auto scenario = BaseScenario();
        scenario["modules"] = nlohmann::json::array();
        scenario["modules"].push_back({{"type", type}, {"object_code", 0x1234}, {"id", 1}, {"group", 30}});
        Load(scenario);
        for (const RegisterRange& r : info->ranges) {
            // The table's numeric value doubles as the function code that reads it.
            const auto fc = static_cast<uint8_t>(r.table);
            const Bytes answer = Ask(30, {fc, static_cast<uint8_t>(r.start >> 8), static_cast<uint8_t>(r.start), 0x00,
                                          static_cast<uint8_t>(r.count)});
            // Stops here on silence, since answer[0] must not be read from an empty vector.
            ASSERT_FALSE(answer.empty());
            EXPECT_EQ(answer[0], fc) << "type " << type << " block " << std::hex << r.start;
        }
    }
}
