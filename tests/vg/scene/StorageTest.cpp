/*
 * Checks how a TvgStorage turns named values into a binary stream or a text file and back. Items
 * are filled by name, saved, and then either compared with literal bytes or text or loaded into a
 * second storage, so an error shared by writer and reader still shows. Hand-built streams add
 * input such as another signature, value kinds that are skipped on saving, and cut or false data.
 * A memory stream that was just written must be set back to its start before loading.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestFolder.h"
#include "vg_storage.h"

namespace {

// Gives two upper-case digits per byte with single spaces between, the form the expected strings
// use; no bytes give an empty string.
std::string Hex(const TBytes& b)
{
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        if (!s.empty())
            s += ' ';
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}

std::string Saved(TvgStorage& s)
{
    TMemoryStream m;
    s.SaveToStream(m);
    return Hex(m.Bytes());
}

// Each value is cut to its low eight bits, so characters and numbers can stand in one list.
TBytes Bytes(std::initializer_list<int> v)
{
    TBytes b;
    for (int x : v)
        b.push_back(uint8_t(x));
    return b;
}

std::string TempDir()
{
    return TestFolder().string();
}

}  // namespace

TEST(Storage, SavesTheByteExactForms)
{
    // Integers are stored in a size that fits: 5 takes one byte, while -70000 is too large for two
    // and takes four, 90 EE FE FF, low byte first.
    struct Case {
        const char* what;
        std::function<void(TvgStorage&)> fill;
        const char* bytes;
    } cases[] = {
        {"empty", [](TvgStorage&) {}, "54 50 46 30 04 52 6F 6F 74 00 00 00"},
        {"integer", [](TvgStorage& s) { s["N"].SetAsInteger(5); }, "54 50 46 30 04 52 6F 6F 74 00 01 4E 02 05 00 00"},
        {"wide integer", [](TvgStorage& s) { s["N"].SetAsInteger(-70000); },
         "54 50 46 30 04 52 6F 6F 74 00 01 4E 04 90 EE FE FF 00 00"},
        {"Boolean", [](TvgStorage& s) { s["B"].SetAsBool(true); }, "54 50 46 30 04 52 6F 6F 74 00 01 42 09 00 00"},
        {"binary", [](TvgStorage& s) { s["S"].AsStream().WriteBuffer("abc", 3); },
         "54 50 46 30 04 52 6F 6F 74 00 01 53 0A 03 00 00 00 61 62 63 00 00"},
        {"float", [](TvgStorage& s) { s["F"].SetAsFloat(1.5f); },
         "54 50 46 30 04 52 6F 6F 74 00 01 46 05 00 00 00 00 00 00 00 C0 FF 3F 00 00"},
        {"ASCII text", [](TvgStorage& s) { s["T"].SetAsString("hi"); },
         "54 50 46 30 04 52 6F 6F 74 00 01 54 06 02 68 69 00 00"},
        {"integer read as a stream",
         [](TvgStorage& s) {
             s["X"].SetAsInteger(1);
             // Asking for the stream turns the item into a binary one. The 1 set before is not
             // written, only an empty block.
             s["X"].AsStream();
         },
         "54 50 46 30 04 52 6F 6F 74 00 01 58 0A 00 00 00 00 00 00"},
        {"item without a value is left out", [](TvgStorage& s) { s.GetValues("Unset"); },
         "54 50 46 30 04 52 6F 6F 74 00 00 00"},
    };
    for (const Case& c : cases) {
        TvgStorage s;
        c.fill(s);
        EXPECT_EQ(Saved(s), c.bytes) << c.what;
    }
}

TEST(Storage, NamesMatchIgnoringCaseAndKeepTheirFirstSpelling)
{
    TvgStorage s;
    // Asking for an unknown name adds an item of type vaNull, so the second call, in other case,
    // must find this same object.
    TvgStorageItem& a = s.GetValues("A");
    EXPECT_EQ(&s.GetValues("a"), &a);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(a.Type(), vaNull);
    EXPECT_FALSE(a.AsBool());
    a.SetAsInteger(3);
    EXPECT_FALSE(a.AsBool());
    a.SetAsString("x");
    EXPECT_EQ(a.AsInteger(), 3);  // the fields are independent
    EXPECT_EQ(s.NameOf(0), "A");
}

TEST(Storage, ValuesComeBackWithTheTypeThatWasRead)
{
    TvgStorage s;
    s["F"].SetAsFloat(1.5f);
    s["I"].SetAsInteger(5);
    s["T"].SetAsString("plain");
    s["W"].SetAsString("\xE2\x82\xAC uro");
    s["U"].SetAsString("\xC3\xA9t\xC3\xA9s");
    s["B"].SetAsBool(false);
    // The length is passed explicitly because the data begins with a zero byte.
    s["S"].AsStream().WriteBuffer("\x00\x01", 2);
    TMemoryStream m;
    s.SaveToStream(m);
    m.SetPosition(0);
    TvgStorage back;
    back.LoadFromStream(m);
    EXPECT_EQ(back["F"].AsFloat(), 1.5f);
    EXPECT_EQ(back["F"].Type(), vaExtended);
    EXPECT_EQ(back["I"].AsInteger(), 5);
    // The type read back is that of the stored form: 5 returns as the smallest integer kind, a
    // float as vaExtended, and False as a type of its own.
    EXPECT_EQ(back["I"].Type(), vaInt8);
    EXPECT_EQ(back["T"].Type(), vaString);
    EXPECT_EQ(back["W"].AsString(), "\xE2\x82\xAC uro");
    EXPECT_EQ(back["U"].AsString(), "\xC3\xA9t\xC3\xA9s");
    EXPECT_EQ(back["B"].Type(), vaFalse);
    EXPECT_EQ(back["S"].AsStream().Bytes(), Bytes({0, 1}));
    // A loaded binary value stands at its start, ready to be read.
    EXPECT_EQ(back["S"].AsStream().Position(), 0);
}

TEST(Storage, LoadingKeepsOtherItemsAndAcceptsAnySignature)
{
    TvgStorage s;
    s["Kept"].SetAsInteger(1);
    s["N"].SetAsInteger(9);
    // The stream's lower-case n must land in the existing N, turning 9 into 5. The count therefore
    // stays at 2, and Kept is not touched.
    TMemoryStream m(Bytes({'X', 'Y', 'Z', '!', 4, 'R', 'o', 'o', 't', 0, 1, 'n', 2, 5, 0, 0}));
    s.LoadFromStream(m);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s["Kept"].AsInteger(), 1);
    EXPECT_EQ(s["N"].AsInteger(), 5);
}

TEST(Storage, ValuesOfOtherKindsArePassedOverAndBrokenStreamsRefused)
{
    // An identifier and a set between two integers: the integers after them still read.
    TMemoryStream mixed(Bytes({'T', 'P', 'F', '0', 4,    'R', 'o', 'o', 't', 0,   1, 'a', 7, 2,
                               'i', 'd', 1,   'b', 0x0B, 1,   'x', 0,   1,   'c', 2, 7,   0, 0}));
    TvgStorage s;
    s.LoadFromStream(mixed);
    EXPECT_EQ(s["a"].Type(), vaIdent);
    EXPECT_EQ(s["c"].AsInteger(), 7);
    // Only c is written again: the identifier has a type after loading but is left out on saving.
    EXPECT_EQ(Saved(s), "54 50 46 30 04 52 6F 6F 74 00 01 63 02 07 00 00");

    struct Bad {
        const char* what;
        TBytes bytes;
    } bad[] = {
        {"cut inside a value", Bytes({'T', 'P', 'F', '0', 4, 'R', 'o', 'o', 't', 0, 1, 'n', 4, 1, 2})},
        {"binary longer than the stream",
         Bytes({'T', 'P', 'F', '0', 4, 'R', 'o', 'o', 't', 0, 1, 'n', 10, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0})},
        {"unknown kind", Bytes({'T', 'P', 'F', '0', 4, 'R', 'o', 'o', 't', 0, 1, 'n', 0x40, 0, 0})},
        {"no end marker", Bytes({'T', 'P', 'F', '0', 4, 'R', 'o', 'o', 't', 0})},
    };
    // Each stream must end in EReadError and no other exception. The binary one claims 0x7FFFFFFF
    // bytes with two behind it, so its length has to be checked before memory is taken for it.
    for (const Bad& b : bad) {
        TvgStorage t;
        TMemoryStream m(b.bytes);
        EXPECT_THROW(t.LoadFromStream(m), EReadError) << b.what;
    }
}

TEST(Storage, FilesHoldTheTextFormAndReadBack)
{
    std::string path = TempDir() + "/storage.txt";
    TvgStorage s;
    s["Count"].SetAsInteger(300);
    s["Name"].SetAsString("it's");
    s["On"].SetAsBool(true);
    s["Raw"].AsStream().WriteBuffer("\x01\x02", 2);
    s.SaveToFile(path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // In the text form a quote inside a string is doubled, and binary data is written as hex
    // digits in braces.
    EXPECT_EQ(text.str(),
              "object Root\n"
              "  Count = 300\n"
              "  Name = 'it''s'\n"
              "  On = True\n"
              "  Raw = {\n"
              "    0102}\n"
              "end\n");
    TvgStorage back;
    back.LoadFromFile(path);
    EXPECT_EQ(back["Count"].AsInteger(), 300);
    EXPECT_EQ(back["Name"].AsString(), "it's");
    EXPECT_TRUE(back["On"].AsBool());
    EXPECT_EQ(back["Raw"].AsStream().Bytes(), Bytes({1, 2}));
    // A file that is not there raises EFOpenError, distinct from the EReadError of broken content.
    EXPECT_THROW(back.LoadFromFile(TempDir() + "/no-such-storage"), EFOpenError);
}
