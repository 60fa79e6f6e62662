// The modules' own functions, reached through the forwarding function 0x42.
#include "FieldSimTestSupport.h"

using namespace fieldsim;
using namespace fieldsim::testing;

using FieldSimModules = FieldTest;

namespace {
// These ids must match the modules of BaseScenario, which the tests also reach by index: inputs 0,
// measure 1, contactor 2, breaker 3.
constexpr uint64_t kInputs = 0x1000000000000101;
constexpr uint64_t kMeasure = 0x1000000000000102;
constexpr uint64_t kContactor = 0x1000000000000103;
constexpr uint64_t kBreaker = 0x1000000000000201;
// A two-byte length of 1 and a single zero byte follow the function code. It carries nothing from
// any module, so tests must look at the module state to see what a broadcast did.
const Bytes kBroadcastAck = {0x42, 0x00, 0x01, 0x00};
}  // namespace

// Group 0 with object code 0 addresses all modules. The second entry would earn a single module's
// exception 0x10, but the acknowledgement stays the same.
TEST_F(FieldSimModules, BroadcastIsAcknowledgedByTheInterfaceAndReachesEveryModule)
{
    EXPECT_EQ(Ask(248, Forwarded(0, 0, {0x64, 0x00})), kBroadcastAck);
    for (size_t i = 0; i < sim->ModuleCount(); ++i)
        EXPECT_EQ(sim->Module(i).sessions, kService);
    EXPECT_EQ(Ask(248, Forwarded(0, 0, {0x64, 0x00})), kBroadcastAck) << "a broadcast gets no module's exception";
    EXPECT_EQ(Ask(248, Forwarded(0, 0, {0x64, 0x01})), kBroadcastAck);
    EXPECT_EQ(sim->Module(0).sessions, 0u);
}

// Group and object code together pick the module, and its answer, exceptions included, comes back
// wrapped with the same two values. The cases run in order: the sessions opened by the first ones
// stay open for the later ones.
TEST_F(FieldSimModules, OneModuleAnswersInsideTheForwardingFrame)
{
    // The firmware answer counts 0x0C words, which is 24 bytes or two firmwares of 12: kind 0x21
    // with application 0x010300 and kind 0x22 with application 0x000900. In the 0x6B 0x22 answer
    // the last byte is the module's configuration, 0 here.
    struct Case {
        Bytes inner, innerAnswer;
    } cases[] = {
        {{0x64, 0x00}, {0x64, 0x00}},
        {{0x64, 0x00}, {0xE4, 0x10}},  // already entered
        {{0x66, 0x00}, {0xE6, 0x03}},  // factory session without its code
        {{0x66, 0x00, 'Z', 'W', '3', '8'}, {0x66, 0x00}},
        {{0x68, 0x00}, {0x68, 0x00}},
        {{0x6B, 0x00}, {0x6B, 0x00}},
        {{0x68, 0x15, 0x01}, {0x68, 0x15, 0x01}},
        {{0x68, 0x05}, {0x68, 0x05, 0x0C, 0x21, 0x01, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x01, 0x00,
                        0x00, 0x22, 0x00, 0x00, 0x01, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00}},
        {Cat({0x6B, 0x22, 0x04}, Id(kInputs)), {0x6B, 0x22, 0x01, 18, 0}},
        {{0x66, 0x12, 0x13, 0x00, 0x02, 0x00, 0x00}, {0x66, 0x12, 0x13, 0x00, 0x02, 0x00, 0x00}},
        {{0x66, 0x12, 0x12, 0x00, 0x02, 0x10, 0x02}, {0x66, 0x12, 0x12, 0x00, 0x02, 0x10, 0x02}},
        {{0x6C, 0x00}, {0xEC, 0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(248, Forwarded(5, 0x0B16, c.inner)), ForwardAnswer(5, 0x0B16, c.innerAnswer))
            << ::testing::PrintToString(c.inner);
    const ModuleState inputs = sim->Module(0);
    EXPECT_TRUE(inputs.led);
    // The value is the last two bytes of the 0x12 0x12 request, high byte first.
    EXPECT_EQ(inputs.lastTestTrigger, 0x1002);
    EXPECT_EQ(inputs.sessions, kService | kFactory | kDiagnostic | kPowerbus);
}

TEST_F(FieldSimModules, ForwardedLedAlsoWorksAtTheInterfaceAddress)
{
    EnterSessions();
    // Several modules share group 5, so object code 0x0B20 is what leads to module 2.
    EXPECT_EQ(Ask(1, Forwarded(5, 0x0B20, {0x68, 0x15, 0x01})), ForwardAnswer(5, 0x0B20, {0x68, 0x15, 0x01}));
    EXPECT_TRUE(sim->Module(2).led);
    EXPECT_EQ(Ask(1, Forwarded(5, 0x0B20, {0x68, 0x15, 0x00})), ForwardAnswer(5, 0x0B20, {0x68, 0x15, 0x00}));
    EXPECT_FALSE(sim->Module(2).led);
}

TEST_F(FieldSimModules, AddressesAndConfigurationsGoByIdentificationCode)
{
    EnterSessions();
    // The frame goes to everybody, and the id at its end selects the module that acts. The count
    // of 5 words covers the new address, 9, and the four words of the id.
    EXPECT_EQ(Ask(248, Forwarded(0, 0, Cat({0x67, 0x24, 0x05, 0x00, 0x09}, Id(kMeasure)))), kBroadcastAck);
    EXPECT_EQ(sim->Module(1).group, 9);
    EXPECT_EQ(sim->Module(0).group, 5) << "only the module with that id";
    // The acknowledgement is the same although the breaker ignores the request, so the unchanged
    // group is the real check.
    EXPECT_EQ(Ask(248, Forwarded(0, 0, Cat({0x67, 0x24, 0x05, 0x00, 0x09}, Id(kBreaker)))), kBroadcastAck);
    EXPECT_EQ(sim->Module(3).group, 6) << "a model whose address cannot be assigned keeps it";

    // A universal module turns into the model of its new configuration.
    EXPECT_EQ(Ask(248, Forwarded(0, 0, Cat({0x67, 0x28, 0x05, 0x00, 0x03}, Id(kInputs)))), kBroadcastAck);
    const ModuleState configured = sim->Module(0);
    EXPECT_EQ(configured.configuration, 3);
    // The low byte of the object code is the type: 0x21 is 33. From here on the module must be
    // addressed as 0x0B21, no longer as 0x0B16.
    EXPECT_EQ(configured.objectCode, 0x0B21);
    EXPECT_EQ(configured.type, 33);
    EXPECT_EQ(Ask(248, Forwarded(5, 0x0B21, Cat({0x6B, 0x22, 0x04}, Id(kInputs)))),
              ForwardAnswer(5, 0x0B21, {0x6B, 0x22, 0x01, 18, 3}));
    EXPECT_EQ(Ask(5, {0x02, 0x41, 0x00, 0x00, 0x04}), (Bytes{0x02, 0x01, 0x00})) << "now answers as a contacts module";
}

TEST_F(FieldSimModules, DipSwitchStateNeedsTheModulesOwnIdAndDipSwitches)
{
    EnterSessions();
    // Another module's id gets exception 2. The breaker below is asked with its own id and gets
    // exception 1, as it has no such switches.
    EXPECT_EQ(Ask(248, Forwarded(5, 0x0B16, Cat({0x6B, 0x22, 0x04}, Id(kMeasure)))),
              ForwardAnswer(5, 0x0B16, {0xEB, 0x02}));
    EXPECT_EQ(Ask(248, Forwarded(6, 0x4100, Cat({0x6B, 0x22, 0x04}, Id(kBreaker)))),
              ForwardAnswer(6, 0x4100, {0xEB, 0x01}));
}

TEST_F(FieldSimModules, LinkProgrammingAddsAndRemovesTableEntries)
{
    // Each end of the link is named by group, object code and id, 11 bytes in all. The byte at
    // index 2 chooses the action: 0x10 adds the link, 0x11 removes it.
    const Bytes link =
        Cat(Cat(Cat({0x67, 0x34, 0x10, 0x05, 0x0B, 0x16}, Id(kInputs)), {0x05, 0x0B, 0x20}), Id(kContactor));
    Bytes unlink = link;
    unlink[2] = 0x11;
    EnterSessions();
    // Programming mode is switched on in the modules before the first link is sent.
    EXPECT_EQ(Ask(248, Forwarded(0, 0, {0x67, 0x30})), kBroadcastAck);
    EXPECT_TRUE(sim->Module(0).programming);
    EXPECT_EQ(Ask(248, Forwarded(0, 0, link)), kBroadcastAck);
    EXPECT_EQ(Ask(248, Forwarded(0, 0, link)), kBroadcastAck);
    ASSERT_EQ(sim->Links().size(), 1u) << "linking twice keeps one entry";
    EXPECT_EQ(sim->Links()[0].id1, kInputs);
    EXPECT_EQ(sim->Links()[0].id2, kContactor);
    // The Interface's link table shows the new entry at once, in the order in which the ids were
    // sent.
    EXPECT_EQ(Ask(248, {0x68, 0x30, 0x00, 0x01}),
              Cat(Cat({0x68, 0x30, 0x01, 0x01, 0x01, 0x08}, Id(kInputs)), Id(kContactor)));
    EXPECT_EQ(Ask(248, Forwarded(0, 0, unlink)), kBroadcastAck);
    EXPECT_TRUE(sim->Links().empty());

    // Ids 0x77 and 0x78 belong to no module, so the frame is acknowledged but leaves no entry.
    const Bytes strangers = Cat(Cat(Cat({0x67, 0x34, 0x10, 0x07, 0x0B, 0x16}, Id(0x77)), {0x07, 0x0B, 0x20}), Id(0x78));
    EXPECT_EQ(Ask(248, Forwarded(0, 0, strangers)), kBroadcastAck);
    EXPECT_TRUE(sim->Links().empty()) << "no module of the bus is named";
}

TEST_F(FieldSimModules, DisplayModuleHoldsGroupNames)
{
    auto scenario = BaseScenario();
    scenario["modules"].push_back(nlohmann::json::parse(
        R"({"type": 47, "object_code": "0x0C2F", "id": "0x300", "group": 8, "holds_group_names": true,
            "group_names": {"5": "Hall"}})"));
    Load(scenario);
    // Outside its sessions the module says nothing at all, so not even an exception in a
    // forwarding frame comes back.
    EXPECT_TRUE(Ask(248, Forwarded(8, 0x0C2F, {0x67, 0x08, 0x00, 0x05})).empty()) << "outside its sessions";
    EnterSessions();
    EXPECT_EQ(Ask(248, Forwarded(8, 0x0C2F, {0x67, 0x08, 0x00, 0x05})),
              ForwardAnswer(8, 0x0C2F,
                            {0x67, 0x08, 0x06, 0x00, 0x05, 0x00, 'H', 0x00, 'a', 0x00, 'l', 0x00, 'l', 0x00, 0x00}));
    // Three words follow: group 6, one character and the terminator. As at the Interface, the
    // answer to a write is just function and sub-function.
    EXPECT_EQ(Ask(248, Forwarded(8, 0x0C2F, {0x67, 0x07, 0x03, 0x00, 0x06, 0x00, 'X', 0x00, 0x00})),
              ForwardAnswer(8, 0x0C2F, {0x67, 0x07}));
    EXPECT_EQ(Ask(248, Forwarded(8, 0x0C2F, {0x67, 0x08, 0x00, 0x06})),
              ForwardAnswer(8, 0x0C2F, {0x67, 0x08, 0x03, 0x00, 0x06, 0x00, 'X', 0x00, 0x00}));
    EXPECT_EQ(Ask(248, Forwarded(5, 0x0B16, {0x67, 0x08, 0x00, 0x05})), ForwardAnswer(5, 0x0B16, {0xE7, 0x01}))
        << "a module that holds no names";
}
