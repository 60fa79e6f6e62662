#include "PortEnum.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

struct SysfsRoot {
    explicit SysfsRoot(const char* name) { SetSysfsRoot(std::string(JEK_FIXTURES) + "/" + name); }
    ~SysfsRoot() { SetSysfsRoot(""); }
};

}  // namespace

// Only ttys with a device behind them and a description are ports; the description is the USB
// interface text, else the product text of the USB device itself, never of the hub above it.
TEST(PortEnum, ListsRealDevicesWithTheirDescriptionsInNameOrder)
{
    SysfsRoot root("sysfs-ports");
    std::vector<std::string> list{"kept=as it was"};
    ASSERT_TRUE(EnumerateComPorts(list));
    EXPECT_THAT(list, ElementsAre("kept=as it was", "ttyACM0=USB Modem", "ttyACM1=jek interface", "ttyACM2=JEK Display",
                                  "ttyACM10=Sensor", "ttyUSB0=FT232R USB UART"));
}

TEST(PortEnum, FailsWhenTheTtyClassCannotBeListed)
{
    SysfsRoot root("no-such-sysfs");
    std::vector<std::string> list;
    EXPECT_FALSE(EnumerateComPorts(list));
    EXPECT_TRUE(list.empty());
    std::string port = "stale";
    FindInterfacePort(nullptr, port);
    EXPECT_EQ(port, "");
}

TEST(PortEnum, FindsTheFirstPortDescribedAsAnInterface)
{
    struct Case {
        std::vector<std::string> list;
        const char* port;
    } cases[] = {
        {{"ttyACM3=jek interface", "ttyACM5=JEK Display"}, "ttyACM3"},
        {{"ttyACM5=JEK Display", "ttyACM3=jek interface"}, "ttyACM5"},
        {{"ttyS0=Modem", "ttyUSB2=PILO SX DISPLAY"}, "ttyUSB2"},
        {{"ttyUSB7=Pilo SX Interface"}, "ttyUSB7"},
        {{"ttyACM0=JEK Interface ", "ttyACM1=JEK Interfaces", "ttyACM2=JEK", "bare"}, ""},
        {{"a=b=JEK Display", "ttyACM4=JEK Display"}, "ttyACM4"},  // the name ends at the first "="
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::string port = "stale";
        FindInterfacePort(&c.list, port);
        EXPECT_EQ(port, c.port);
    }
}

TEST(PortEnum, FindsTheInterfaceAmongThePresentPortsWithoutAList)
{
    SysfsRoot root("sysfs-ports");
    std::string port;
    FindInterfacePort(nullptr, port);
    EXPECT_EQ(port, "ttyACM1");
}
