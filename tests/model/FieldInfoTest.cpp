/*
 * Checks the conversions between what the field sends and what the program works with: clock
 * registers to and from a local time, the distance between two clocks in minutes, and group names
 * between UTF-8 and the UTF-16 of the wire. These tests call plain functions on fixed values, so
 * no port is opened. The last one builds a project in memory and asks it again and again which
 * device holds the group names, while its sets and the Interface's model change.
 */
#include "FieldInfo.h"

#include "FieldJobsSupport.h"

#include <gtest/gtest.h>

TEST(InterfaceClock, DecodesOnlyValidDatesAndTimes)
{
    // A register holds two bytes, the high one first: year since 2000 and month, day and hour,
    // minute and second. So 0x1A01, 0x1F0C, 0x2D00 reads as 26 and 1, 31 and 12, 45 and 0.
    struct Case {
        uint16_t registers[3];
        bool valid;
        TLocalTime time;
    } cases[] = {
        {{0x1A01, 0x1F0C, 0x2D00}, true, {2026, 1, 31, 12, 45, 0}},
        {{0x1A0D, 0x1F0C, 0x2D00}, false, {}},  // month 13
        {{0x1A00, 0x010C, 0x2D00}, false, {}},  // month 0
        {{0x1A02, 0x1D00, 0x0000}, false, {}},  // 29 February 2026
        {{0x1C02, 0x1D00, 0x0000}, true, {2028, 2, 29, 0, 0, 0}},
        {{0x1A04, 0x1F00, 0x0000}, false, {}},  // 31 April
        {{0x1A01, 0x0118, 0x0000}, false, {}},  // hour 24
        {{0x1A01, 0x0117, 0x3B3C}, false, {}},  // second 60
        {{0xFF0C, 0x1F17, 0x3B3B}, true, {2255, 12, 31, 23, 59, 59}},
    };
    for (const Case& c : cases) {
        TLocalTime t;
        EXPECT_EQ(DecodeClockRegisters(c.registers, t), c.valid) << std::hex << c.registers[0] << c.registers[1];
        if (c.valid) {
            EXPECT_EQ(t.Year, c.time.Year);
            EXPECT_EQ(t.Month, c.time.Month);
            EXPECT_EQ(t.Day, c.time.Day);
            EXPECT_EQ(t.Hour, c.time.Hour);
            EXPECT_EQ(t.Minute, c.time.Minute);
            EXPECT_EQ(t.Second, c.time.Second);
        }
    }
}

TEST(InterfaceClock, OffsetsAreWholeMinutesEitherWay)
{
    // The 250 ms put the differences just beside whole minutes. The remainder is cut off, not
    // rounded, and the sign is lost: 00:04:30 is 239.75 s ahead and gives 3, not 4.
    const TLocalTime pc{2026, 3, 1, 0, 0, 30, 250};
    struct Case {
        TLocalTime interfaceTime;
        int32_t minutes;
    } cases[] = {
        {{2026, 2, 28, 23, 59, 0}, 1},  // 90.25 s behind, across a month's end
        {{2026, 3, 1, 0, 2, 0}, 1},     // 89.75 s ahead
        {{2026, 3, 1, 0, 4, 30}, 3},    // 239.75 s
        {{2026, 3, 1, 0, 5, 31}, 5},   {{2026, 3, 1, 0, 0, 30}, 0}, {{2025, 3, 1, 0, 0, 30}, 525600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClockOffsetMinutes(c.interfaceTime, pc), c.minutes) << c.interfaceTime.Minute;
}

TEST(InterfaceClock, EncodesTheYearSinceTwoThousandModulo256)
{
    uint16_t r[3];
    EncodeClockRegisters(TLocalTime{2026, 1, 31, 12, 45, 7}, r);
    EXPECT_EQ(r[0], 0x1A01);
    EXPECT_EQ(r[1], 0x1F0C);
    EXPECT_EQ(r[2], 0x2D07);
    // 2300 is 300 years past 2000, and 300 modulo 256 is 44, or 0x2C.
    EncodeClockRegisters(TLocalTime{2300, 6, 1, 0, 0, 0}, r);
    EXPECT_EQ(r[0], 0x2C06);
}

TEST(GroupNames, TravelAsTheirFirstSixteenCharactersInUtf16)
{
    EXPECT_EQ(GroupNameToWire("ABCDEFGHIJKLMNOPQRST"), u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(GroupNameToWire("Küche 5"), u"Küche 5");
    EXPECT_EQ(GroupNameToWire("\xF0\x9F\x94\x8C plug"), u"\U0001F50C plug");
    EXPECT_EQ(GroupNameToWire(""), u"");
    EXPECT_EQ(GroupNameToWire("bad \xC3"), u"bad \uFFFD") << "a cut sequence";
    // The literals are split because a hex escape takes every hex digit that follows it: written
    // in one piece, the letters b and c would become part of the escapes.
    EXPECT_EQ(GroupNameToWire("a\xC3"
                              "b\xE2\x82"
                              "c"),
              u"a\uFFFDb\uFFFDc")
        << "a broken sequence keeps what follows";
    EXPECT_EQ(GroupNameToWire("\xED\xA0\x80 \xF4\x90\x80\x80"), u"\uFFFD \uFFFD")
        << "no lone surrogate, nothing past U+10FFFF";
    const char16_t read[] = u"Schaltschrank Süd 1";
    EXPECT_EQ(GroupNameFromWire(read), "Schaltschrank Sü");
    const char16_t lone[] = {u'A', 0xD800, u'B', 0};
    EXPECT_EQ(GroupNameFromWire(lone),
              "A\xEF\xBF\xBD"
              "B");
    // What no name holds is dropped, as the name box drops it; sixteen characters are kept after it.
    const struct {
        const char16_t* wire;
        const char* name;
    } dropped[] = {
        {u"\u202EMain board", "Main board"},
        {u"Feed\u0007er", "Feeder"},
        {u"Two\u2028lines\u2029", "Twolines"},
        {u"\u2067Pumps\u2069\u0085\u007F", "Pumps"},
        {u"\u0001ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},
        {u"\u202E\u0007", ""},
    };
    // Characters are dropped before the name is cut. The other way round, the fifth row would keep
    // only 15 letters, A to O.
    for (const auto& d : dropped)
        EXPECT_EQ(GroupNameFromWire(d.wire), d.name);
}

struct GroupNameHolder : FieldCatalogueTest {
    TModuleSets project;
};

TEST_F(GroupNameHolder, IsTheInterfaceWhenItsModelKeepsNamesElseTheFirstDisplay)
{
    auto add = [&](uint8_t address, std::initializer_list<int32_t> objectCodes) {
        auto set = std::make_unique<TModuleSet>();
        set->Address = address;
        // The set belongs to the project after the move, so the modules are added through the
        // pointer that AddSet returns.
        TModuleSet* added = project.AddSet(std::move(set));
        for (int32_t code : objectCodes) {
            auto module = std::make_unique<TModule>();
            module->InitFromModel(ModuleModels.FindByObjectCode(code), false);
            added->AddModule(std::move(module));
        }
    };
    EXPECT_FALSE(project.FindGroupNameHolder());
    EXPECT_EQ(project.HolderAddress, 255);
    add(4, {0x2201, 0x3201});
    add(9, {0x3201, 0x4801});
    add(11, {0x4801});
    EXPECT_TRUE(project.FindGroupNameHolder());
    // Sets 9 and 11 both have a 0x4801 module; the one added first is the holder. Set 4 has none
    // and is passed over.
    EXPECT_EQ(project.HolderAddress, 9);
    EXPECT_EQ(project.HolderObjectCode, 0x4801);
    project.SetInterfaceModel(0x2101);
    EXPECT_TRUE(project.FindGroupNameHolder()) << "the Interface's model keeps no names";
    EXPECT_EQ(project.HolderAddress, 9);
    project.SetInterfaceModel(0x4801);
    EXPECT_TRUE(project.FindGroupNameHolder());
    // Address 0 with object code 0 stands for the Interface itself, which goes before the display
    // found until now.
    EXPECT_EQ(project.HolderAddress, 0);
    EXPECT_EQ(project.HolderObjectCode, 0);
}
