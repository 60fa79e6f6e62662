/*
 * Checks how the configuration table read from the field becomes a list of module entries, and how
 * firmware values are put into an entry. Record and Table build the bytes, the fixture's Parse
 * runs them through ParseConfigurationTable, and the tests look at the result: field values,
 * order, pairs and channels. The Interface's record comes first in the tests that sort or group
 * modules, and it keeps that place. Pairs and channels are judged on the sorted entries, so many
 * tests give their records out of order on purpose.
 */
#include "FieldStructure.h"

#include "ProjectModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One configuration record: n = 1 object-code word, the text field as given, k = 4 id words.
Bytes Record(uint16_t objectCode, uint64_t id, uint8_t group = 5, uint8_t rotary = 5, const std::string& text = "")
{
    // Counts are in 16-bit words and values go high byte first. Without text a record takes 16
    // bytes: 4 of header, 2 of object code, 1 for the text count, 1 for the id count and 8 of id.
    // The text must have an even length, since its count is size / 2.
    Bytes r{0x11, rotary, group, 1, static_cast<uint8_t>(objectCode >> 8), static_cast<uint8_t>(objectCode)};
    r.push_back(static_cast<uint8_t>(text.size() / 2));
    r.insert(r.end(), text.begin(), text.end());
    r.push_back(4);
    for (int shift = 56; shift >= 0; shift -= 8)
        r.push_back(static_cast<uint8_t>(id >> shift));
    return r;
}

Bytes Table(std::initializer_list<Bytes> records)
{
    Bytes table;
    for (const Bytes& r : records)
        table.insert(table.end(), r.begin(), r.end());
    return table;
}

struct FieldStructureParse : ProjectTest {
    TFieldStructure Parse(const Bytes& table)
    {
        TFieldStructure s;
        std::string error;
        // EXPECT lets the helper return a structure even after a failed parse, so tests that index
        // Entries check the count or the ids first where the number of entries is in question.
        EXPECT_TRUE(ParseConfigurationTable(table.data(), static_cast<uint32_t>(table.size()), s, &error)) << error;
        return s;
    }
    std::vector<uint64_t> Ids(const TFieldStructure& s)
    {
        std::vector<uint64_t> ids;
        for (const auto& e : s.Entries)
            ids.push_back(e.IdCode);
        return ids;
    }
    // The length 6 is given because the text holds zero bytes, at which a plain C string would
    // end. Its three words make this record 22 bytes long.
    const Bytes intf = Record(0x2100, 0xAA, 1, 1, std::string("IF\0\0US", 6));
};

}  // namespace

TEST_F(FieldStructureParse, TakesEveryFieldOfARecord)
{
    const TFieldStructure s = Parse(Table({intf}));
    ASSERT_EQ(s.Count(), 1u) << "a table of the Interface alone";
    const TFieldModule& e = s.Entries[0];
    EXPECT_EQ(e.Configuration, 0x11);
    EXPECT_EQ(e.DesiredConfiguration, 0x11);
    EXPECT_EQ(e.GroupAddress, 1);
    EXPECT_EQ(e.DesiredGroupAddress, 1);
    EXPECT_EQ(e.ObjectCode, 0x2100u);
    EXPECT_EQ(e.DesiredObjectCode, 0x2100u);
    EXPECT_EQ(e.Model, ModelOfType(21));
    EXPECT_EQ(e.DesiredModel, ModelOfType(21));
    EXPECT_EQ(e.ModelText, "US-IF");
    EXPECT_EQ(e.IdCode, 0xAAu);
    EXPECT_EQ(e.Channel, 0);
    EXPECT_EQ(e.PairedNext, -1);
    EXPECT_EQ(e.PairedPrevious, -1);
    EXPECT_TRUE(e.Selected);
    EXPECT_EQ(s.ClockOffset, -1);
}

TEST_F(FieldStructureParse, BuildsModelTextsFromTheTextField)
{
    // The last word is the family and goes in front: "ABCD", two zero bytes and "SL" give
    // "SL-ABCD", with the zero padding dropped. Seven words is the longest text accepted; a longer
    // one gives an empty text and is not cut.
    struct Case {
        std::string field;
        uint32_t words;
        const char* text;
    } cases[] = {
        {std::string("ABCD\0\0SL", 8), 4, "SL-ABCD"},
        {"ABCDEFGHIJKLMN", 7, "MN-ABCDEFGHIJKL"},
        {"ABCDEFGHIJKLMNOP", 8, ""},  // more than 7 words
        {"", 0, ""},
        {std::string("AB\0\0", 4), 2, ""},  // ends at the zero family
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelTextOf(reinterpret_cast<const uint8_t*>(c.field.data()), c.words), c.text) << c.field;
}

TEST_F(FieldStructureParse, SortsModulesByTheLowHalfOfTheirIdsAsUnsigned)
{
    const TFieldStructure s = Parse(Table({intf, Record(0x2200, 0x0000000190000000), Record(0x2200, 0xFFFFFFFF00000001),
                                           Record(0x2200, 0x0000000000000002)}));
    // Compared as signed numbers, the low half 0x90000000 would be negative and come first. The
    // high halves play no part: 0xFFFFFFFF00000001 sorts as 1. The Interface stays in front
    // although 0xAA is greater than 1 and 2.
    EXPECT_EQ(Ids(s), (std::vector<uint64_t>{0xAA, 0xFFFFFFFF00000001, 0x2, 0x0000000190000000}));
    EXPECT_EQ(s.Entries[1].RowIndex, 2) << "the row index keeps the table's order";
}

TEST_F(FieldStructureParse, KeepsPairedHalvesOnlyAfterTheirPairingModule)
{
    // 0x10: pairing, 0x11: its paired half; 0x30: a half alone; 0x01: a half at index 1.
    const TFieldStructure s =
        Parse(Table({intf, Record(0x6000, 0x30), Record(0x1035, 0x10), Record(0x6000, 0x11), Record(0x6000, 0x01)}));
    // Sorted, the ids are 0xAA, 0x01, 0x10, 0x11, 0x30. The half 0x01 comes after the Interface
    // and 0x30 after another half, so both are dropped. PairedNext and PairedPrevious are indexes
    // into the list that remains, so they must be set for the positions after the removal.
    ASSERT_EQ(Ids(s), (std::vector<uint64_t>{0xAA, 0x10, 0x11}));
    EXPECT_EQ(s.Entries[1].PairedNext, 2);
    EXPECT_EQ(s.Entries[2].PairedPrevious, 1);
    EXPECT_EQ(s.Entries[1].PairedPrevious, -1);
    EXPECT_EQ(s.Entries[2].PairedNext, -1);
}

TEST_F(FieldStructureParse, APairingModuleWithoutTheNextIdIsNoPair)
{
    const TFieldStructure s = Parse(Table({intf, Record(0x1035, 0x10), Record(0x6000, 0x12)}));
    // Staying in the list and being paired are two separate rules: the first asks only what kind
    // of module comes before, the second also needs the id to be one higher, here 0x11 and not
    // 0x12.
    ASSERT_EQ(s.Count(), 3u) << "the half follows a pairing module, so it stays";
    EXPECT_EQ(s.Entries[1].PairedNext, -1);
    EXPECT_EQ(s.Entries[2].PairedPrevious, -1);
}

TEST_F(FieldStructureParse, NumbersTheChannelsOfAThreeChannelModule)
{
    const TFieldStructure s =
        Parse(Table({intf, Record(0x4900, 0x42), Record(0x4900, 0x40), Record(0x4900, 0x41), Record(0x2200, 0x50)}));
    ASSERT_EQ(s.Count(), 5u);
    // Channels follow the ids and not the table: 0x42 comes first in the table but is channel 3
    // after sorting. A module of another kind keeps 0.
    EXPECT_EQ(s.Entries[1].Channel, 1);
    EXPECT_EQ(s.Entries[2].Channel, 2);
    EXPECT_EQ(s.Entries[3].Channel, 3);
    EXPECT_EQ(s.Entries[4].Channel, 0);
}

// A channel group that came short must not hide the entries after it.
TEST_F(FieldStructureParse, AShortChannelGroupLeavesTheNextEntriesExamined)
{
    const TFieldStructure s =
        Parse(Table({intf, Record(0x4900, 0x40), Record(0x4900, 0x60), Record(0x4900, 0x61), Record(0x4900, 0x62)}));
    // Going on three entries after 0x40 would jump into the middle of the group at 0x60 and leave
    // it without numbers. Only a complete group may be passed over as a whole.
    ASSERT_EQ(s.Count(), 5u);
    EXPECT_EQ(s.Entries[1].Channel, 0) << "no other channel of 0x40 is there";
    EXPECT_EQ(s.Entries[2].Channel, 1);
    EXPECT_EQ(s.Entries[3].Channel, 2);
    EXPECT_EQ(s.Entries[4].Channel, 3);

    // Two devices whose id codes share their low halves sort interleaved: each keeps its own channels.
    const TFieldStructure twin =
        Parse(Table({intf, Record(0x4900, 0x2000000000000040), Record(0x4900, 0x3000000000000040),
                     Record(0x4900, 0x2000000000000041), Record(0x4900, 0x3000000000000041),
                     Record(0x4900, 0x2000000000000042), Record(0x4900, 0x3000000000000042)}));
    std::vector<int> channels;
    for (const auto& e : twin.Entries)
        channels.push_back(e.Channel);
    // The leading 0 is the Interface. Each number then comes twice, once per device, so a group's
    // channels need not be neighbours in the list and must be matched by the whole id.
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 1, 2, 2, 3, 3}));
}

TEST_F(FieldStructureParse, AnUnknownObjectCodeGivesAnEntryWithoutModel)
{
    const TFieldStructure s = Parse(Table({intf, Record(0x7777, 0x10)}));
    ASSERT_EQ(s.Count(), 2u);
    // The record is kept, so code that goes through the entries must be ready for a null Model.
    EXPECT_EQ(s.Entries[1].Model, nullptr);
}

TEST_F(FieldStructureParse, WideFieldsKeepTheirLastWords)
{
    // Three object-code words, no text and five id words. Of ABCD 1234 5678 the last two words are
    // kept, and of 1000 to 1004 the last four, so the leading words are dropped but still have to
    // be stepped over.
    Bytes r{0, 3, 3, 3, 0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0, 5};
    for (int w = 0; w < 5; ++w) {
        r.push_back(0x10);
        r.push_back(static_cast<uint8_t>(w));
    }
    const TFieldStructure s = Parse(Table({r}));
    EXPECT_EQ(s.Entries[0].ObjectCode, 0x12345678u);
    EXPECT_EQ(s.Entries[0].IdCode, 0x1001100210031004u);
}

TEST_F(FieldStructureParse, RefusesTablesThatEndInsideARecordAndKeepsTheStructure)
{
    const Bytes good = Table({intf, Record(0x2200, 0x10)});
    Bytes impossible = good;
    // Byte 3 of a record is its object-code word count. The offset skips the Interface's record,
    // so a valid first record is read before the bad one is met.
    impossible[intf.size() + 3] = 200;  // 200 object-code words in a 20-byte record
    struct Case {
        const char* name;
        Bytes table;
    } cases[] = {
        {"cut in the header", Bytes(good.begin(), good.begin() + static_cast<long>(intf.size()) + 2)},
        {"cut in the id", Bytes(good.begin(), good.end() - 1)},
        {"impossible count", impossible},
    };
    for (const Case& c : cases) {
        TFieldStructure s;
        // Recognisable old contents: a failed parse must leave all of them alone, even though the
        // Interface's record in front is complete in each case.
        s.Entries.resize(2);
        s.Entries[1].IdCode = 77;
        s.ClockOffset = 3;
        std::string error;
        EXPECT_FALSE(ParseConfigurationTable(c.table.data(), static_cast<uint32_t>(c.table.size()), s, &error))
            << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(s.Count(), 2u) << c.name;
        EXPECT_EQ(s.Entries[1].IdCode, 77u) << c.name;
        EXPECT_EQ(s.ClockOffset, 3) << c.name;
    }
}

TEST_F(FieldStructureParse, AnEmptyTableLeavesAnEmptyStructure)
{
    // Read whole but holding no record, not even the Interface's: a read that found nothing.
    TFieldStructure s;
    s.Entries.resize(2);
    s.ClockOffset = 3;
    std::string error;
    // A null pointer is accepted together with size 0. Unlike a failed parse, this one succeeds
    // and clears the old entries and the clock offset.
    EXPECT_TRUE(ParseConfigurationTable(nullptr, 0, s, &error)) << error;
    EXPECT_EQ(s.Count(), 0u);
    EXPECT_EQ(s.ClockOffset, -1);
}

TEST(FieldFirmware, FillsAtMostThreeRecordsOfThreeValues)
{
    // Each record takes three values. The top byte of the first is the kind and its low 24 bits a
    // version: 0x11010203 gives 0x11 and 0x010203. The application and boot loader versions
    // follow.
    const uint32_t values[12] = {0x11010203, 0x020401, 0x010007, 0x22000001, 0x000900, 0x000100,
                                 0x33000000, 1,        2,        0x44000000, 3,        4};
    TFieldModule e;
    FillFirmware(e, values, 6);
    ASSERT_EQ(e.FirmwareCount, 2u);
    EXPECT_EQ(e.Firmware[0].Kind, 0x11);
    EXPECT_EQ(e.Firmware[0].VersionA, 0x010203u);
    EXPECT_EQ(e.Firmware[0].ApplicationVersion, 0x020401u);
    EXPECT_EQ(e.Firmware[0].BootLoaderVersion, 0x010007u);
    EXPECT_EQ(e.Firmware[1].Kind, 0x22);
    // The count is in values, so 12 means four records, of which the one starting with 0x44000000
    // is left out. Filling starts again at the first slot; had it gone on after the two records
    // already there, the third kind would be 0x11.
    FillFirmware(e, values, 12);
    EXPECT_EQ(e.FirmwareCount, 3u);
    EXPECT_EQ(e.Firmware[2].Kind, 0x33);
}
