/*
 * Exercises the component streaming library through small persistent classes declared here and a
 * sample tree that gives each of their properties a value to carry. Data is pushed along the chain
 * of objects, binary stream, object model and text, then back, and compared with what went in. The
 * class descriptions tie the two halves together: writer and reader reach fields through the
 * getters and setters registered there, plus the extra properties announced in DefineProperties.
 * The remaining tests feed in damaged or unknown input and check which error comes out. Streams
 * used for both writing and reading must be rewound in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "vg_streams.h"

namespace {

// Gives two uppercase digits per byte with single spaces between, so {10, 255} becomes "0A FF" and
// an empty array an empty string. The expected strings in the tests rely on exactly this layout.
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

// Writing leaves the position of bin at its end, so it is set back to 0 before the second
// conversion. The result is taken from out.Bytes(), which needs no rewind.
std::string TextToBinaryToText(const std::string& text)
{
    TMemoryStream in(TBytes(text.begin(), text.end())), bin, out;
    ObjectTextToBinary(in, bin);
    bin.SetPosition(0);
    ObjectBinaryToText(bin, out);
    return std::string(out.Bytes().begin(), out.Bytes().end());
}

// A function-local static is built on first call, so the class descriptions can use it even while
// other statics are still being initialised. Kind and Kinds share this one list of names.
const TEnumInfo& KindNames()
{
    static const TEnumInfo info{"TKind", {"kA", "kB", "kC"}};
    return info;
}

class Item : public TCollectionItem {
    VG_DECLARE_CLASS
public:
    using TCollectionItem::TCollectionItem;
    double Offset = 0;
};

class Items : public TCollection {
public:
    Items() : TCollection(Item::StaticClassInfo()) {}
};

class Inner : public TPersistent {
    VG_DECLARE_CLASS
public:
    int X = 0;
    std::string Text;
    // Text is streamed under the name "Rect", not its own. The last argument says whether there is
    // anything to write, so an empty Text leaves no trace in the stream.
    void DefineProperties(TFiler& filer) override
    {
        filer.DefineProperty(
            "Rect", [this](const TVariant& v) { Text = v.ToString(); }, [this] { return TVariant(Text); },
            !Text.empty());
    }
};

// A component whose children are the components it owns, like a form.
class Box : public TComponent {
    VG_DECLARE_CLASS
public:
    using TComponent::TComponent;
    int64_t Int = 0;
    double Float = 0;
    bool Flag = false;
    std::string Caption;
    int Kind = 0;
    int64_t Kinds = 0;
    Inner Sub;
    Items List;
    TComponent* Link = nullptr;
    TBytes Blob;
    std::vector<std::string> Lines;
    Box* ParentBox = nullptr;
    std::vector<Box*> Kids;
    int LoadedCalls = 0;

    // Both directions of the link must be undone. Kids is destroyed before the TComponent base
    // destructor runs, so a child destroyed later than this body would erase itself from a dead
    // vector if its ParentBox had not been cleared here.
    ~Box() override
    {
        if (ParentBox)
            std::erase(ParentBox->Kids, this);
        for (Box* k : Kids)
            k->ParentBox = nullptr;
    }
    // Nesting in the stream follows Kids, not ownership: in SampleTree the root owns Grand, yet
    // Grand is reported by Child. The callback must not add or remove kids, since that would
    // invalidate the loop.
    void GetChildren(const TGetChildProc& proc, TComponent*) override
    {
        for (Box* k : Kids)
            proc(k);
    }
    // A null value or a parent that is not a Box leaves the links untouched. The new box goes to
    // the end of Kids, so kids keep the order in which they were attached.
    void SetParentComponent(TComponent* value) override
    {
        if (auto* b = dynamic_cast<Box*>(value)) {
            ParentBox = b;
            b->Kids.push_back(this);
        }
    }
    bool HasParent() const override { return true; }
    void Loaded() override
    {
        TComponent::Loaded();
        ++LoadedCalls;
    }
    void Notification(TComponent* c, TOperation op) override
    {
        // Depends on FreeNotification having been called on the target, which is why both the Link
        // setter and SampleTree do so. Without it Link could keep pointing at a destroyed
        // component.
        if (op == TOperation::opRemove && c == Link)
            Link = nullptr;
    }
    void DefineProperties(TFiler& filer) override
    {
        filer.DefineBinaryProperty(
            "Blob", [this](const TBytes& b) { Blob = b; }, [this] { return Blob; }, !Blob.empty());
        filer.DefineProperty(
            "Lines",
            [this](const TVariant& v) {
                // Reading replaces the old lines instead of adding to them. When writing, each
                // line becomes one element of an array value.
                Lines.clear();
                for (const TVariant& e : v.ToArray())
                    Lines.push_back(e.ToString());
            },
            [this] { return TVariant(TVariant::TArray(Lines.begin(), Lines.end())); }, !Lines.empty());
    }
};

const TClassInfo& Item::StaticClassInfo()
{
    // The description is built once, on first use, and the same object is handed out afterwards,
    // so references to it stay valid.
    static const TClassInfo info = [] {
        TClassInfo c("TItem", &TCollectionItem::StaticClassInfo(), TClassInfo::ItemFactory<Item>());
        c.AddProperty<Item>(
            "Offset", TPropKind::Float, [](const Item& o) { return o.Offset; },
            [](Item& o, const TVariant& v) { o.Offset = v.ToFloat(); });
        return c;
    }();
    return info;
}

const TClassInfo& Inner::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo c("TInner", &TPersistent::StaticClassInfo(), TClassInfo::Factory<Inner>());
        c.AddProperty<Inner>(
            "X", TPropKind::Integer, [](const Inner& o) { return o.X; },
            [](Inner& o, const TVariant& v) { o.X = int(v.ToInt()); }, 0);
        return c;
    }();
    return info;
}

const TClassInfo& Box::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo c("TBox", &TComponent::StaticClassInfo(), TComponent::Factory<Box>());
        // The trailing argument of each scalar property is its default and must match the member's
        // initialiser in Box. If the two drift apart, a new Box no longer streams as an object
        // without properties.
        c.AddProperty<Box>(
            "Int", TPropKind::Integer, [](const Box& o) { return o.Int; },
            [](Box& o, const TVariant& v) { o.Int = v.ToInt(); }, 0);
        c.AddProperty<Box>(
            "Float", TPropKind::Float, [](const Box& o) { return o.Float; },
            [](Box& o, const TVariant& v) { o.Float = v.ToFloat(); }, 0.0);
        c.AddProperty<Box>(
            "Flag", TPropKind::Boolean, [](const Box& o) { return o.Flag; },
            [](Box& o, const TVariant& v) { o.Flag = v.ToBool(); }, false);
        c.AddProperty<Box>(
            "Caption", TPropKind::String, [](const Box& o) { return o.Caption; },
            [](Box& o, const TVariant& v) { o.Caption = v.ToString(); }, "");
        c.AddEnum<Box>(
            "Kind", KindNames(), [](const Box& o) { return o.Kind; },
            [](Box& o, const TVariant& v) { o.Kind = int(v.ToInt()); }, 0);
        c.AddSet<Box>(
            "Kinds", KindNames(), [](const Box& o) { return o.Kinds; },
            [](Box& o, const TVariant& v) { o.Kinds = v.ToInt(); }, 0);
        // Sub and List are members held by value, so only their address is given and there is no
        // setter: reading fills the existing objects and never replaces them.
        c.AddObject<Box>("Sub", [](Box& o) { return &o.Sub; });
        c.AddObject<Box>("List", [](Box& o) { return &o.List; });
        c.AddReference<Box>(
            "Link", [](const Box& o) { return static_cast<TPersistent*>(o.Link); },
            [](Box& o, TPersistent* v) {
                // Anything that is not a TComponent turns into a null Link. A real target is asked
                // to announce its removal, so that Notification can clear the pointer.
                o.Link = dynamic_cast<TComponent*>(v);
                if (o.Link)
                    o.Link->FreeNotification(&o);
            });
        return c;
    }();
    return info;
}

// The constructor of this static runs before main, so the reader can create nested TBox objects
// from their class name in any test.
struct Registration {
    Registration() { RegisterClass(Box::StaticClassInfo()); }
} registration;

// Gives every streamed property of the root a value other than its default, so that a property
// lost on the way shows up as a difference.
std::unique_ptr<Box> SampleTree()
{
    auto root = std::make_unique<Box>(nullptr);
    root->SetName("Root");
    root->Int = -40000;
    root->Float = 0.25;
    root->Flag = true;
    // Mixes a quote, which text must double, with characters of two and three UTF-8 bytes. The
    // whole is 14 bytes in UTF-8 against 20 as UTF-16.
    root->Caption = "it's \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
    root->Kind = 2;
    root->Kinds = 5;
    root->Sub.X = 7;
    root->Sub.Text = "(1,2,3,4)";
    static_cast<Item*>(root->List.Add())->Offset = 0.5;
    static_cast<Item*>(root->List.Add())->Offset = 1;
    root->Blob = {0, 1, 0xFE};
    root->Lines = {"a", "b c"};
    // The root passed to the constructor is the owner, while SetParentComponent sets the place in
    // the tree. Grand is therefore owned by the root but sits under Child, and neither is deleted
    // by hand.
    auto* child = new Box(root.get());
    child->SetName("Child");
    child->SetParentComponent(root.get());
    child->Int = 3;
    auto* grand = new Box(root.get());
    grand->SetName("Grand");
    grand->SetParentComponent(child);
    // Assigning the field directly bypasses the property setter, so the FreeNotification call it
    // would have made follows here.
    root->Link = grand;
    grand->FreeNotification(root.get());
    return root;
}

}  // namespace

TEST(Streams, ValuesOfEveryKindSurviveTextToBinaryToText)
{
    // The text is also the expected result, so it must already have the exact layout the writer
    // produces, down to "2.0" and the four decimals of Cur. The first four numbers need one, two,
    // four and eight bytes: 5000000000 is beyond the 32-bit range.
    const std::string text =
        "object Name: TSomething\n"
        "  I8 = -5\n"
        "  I16 = 300\n"
        "  I32 = -70000\n"
        "  I64 = 5000000000\n"
        "  Ext = 1.5\n"
        "  Whole = 2.0\n"
        "  Sgl = 0.25s\n"
        "  Cur = -12.3400c\n"
        "  Dat = 45000.5d\n"
        "  Str = 'it''s'\n"
        "  Wide = 'a'#8364'b'#13#10\n"
        "  Empty = ''\n"
        "  Id = vgBrushSolid\n"
        "  Yes = True\n"
        "  No = False\n"
        "  None = nil\n"
        "  Flags = [fsBold, fsItalic]\n"
        "  NoFlags = []\n"
        "  Fill.Gradient.Points = <\n"
        "    item\n"
        "      Color = '#FF000000'\n"
        "      Offset = 0.5\n"
        "    end\n"
        "    item\n"
        "    end>\n"
        "  EmptyItems = <>\n"
        "  Lines.Strings = (\n"
        "    'a'\n"
        "    (\n"
        "      1\n"
        "      2)\n"
        "    'b')\n"
        "  Data = {\n"
        "    000102FF}\n"
        "  object Child: TOther\n"
        "    Tag = 1\n"
        "  end\n"
        "  inherited TAnon [3]\n"
        "  end\n"
        "end\n";
    EXPECT_EQ(TextToBinaryToText(text), text);
}

TEST(Streams, TextReaderAcceptsJoinedStringsCommentsAndUtf8)
{
    // #65 is the letter A, joined to the strings before it to give "abcdA". The final "end" has no
    // line break after it, which must be accepted too.
    TStreamObject o = TextToStreamObject(
        "object A: TB // a comment\n"
        "  S = 'ab' +\n"
        "    'cd'#65\n"
        "  U = '\xC3\xA9'\n"
        "  H = $FF\n"
        "end");
    ASSERT_EQ(o.Props.size(), 3u);
    EXPECT_EQ(o.Props[0].Value.Text, "abcdA");
    EXPECT_EQ(o.Props[1].Value.Text, "\xC3\xA9");
    EXPECT_EQ(o.Props[2].Value.Int, 255);
    // The character must come right after "U = ", written as its code 233. If both searches
    // failed, npos + 4 would wrap round to 3 and still differ from npos, so the check cannot pass
    // by accident.
    EXPECT_EQ(StreamObjectToText(o).find("#233"), StreamObjectToText(o).find("U = ") + 4);
}

TEST(Streams, WriterPicksTheNarrowestFormOfEachValue)
{
    // Each expected string starts with the type byte, and numbers follow lowest byte first. -129
    // is just below the one-byte range, so it takes two bytes, 7F FF; 40000 exceeds 32767 and
    // takes four, 40 9C 00 00.
    struct Case {
        std::function<void(TWriter&)> write;
        const char* bytes;
    } cases[] = {
        {[](TWriter& w) { w.WriteInteger(5); }, "02 05"},
        {[](TWriter& w) { w.WriteInteger(-129); }, "03 7F FF"},
        {[](TWriter& w) { w.WriteInteger(40000); }, "04 40 9C 00 00"},
        {[](TWriter& w) { w.WriteInteger(int64_t(1) << 32); }, "13 00 00 00 00 01 00 00 00"},
        {[](TWriter& w) { w.WriteFloat(1.5); }, "05 00 00 00 00 00 00 00 C0 FF 3F"},
        {[](TWriter& w) { w.WriteFloat(-2); }, "05 00 00 00 00 00 00 00 80 00 C0"},
        {[](TWriter& w) { w.WriteString("ab"); }, "06 02 61 62"},
        {[](TWriter& w) { w.WriteString("\xC3\xA9x"); }, "14 03 00 00 00 C3 A9 78"},
        // Exactly two bytes a character: the wide form is no longer, so it is taken.
        {[](TWriter& w) { w.WriteString("\xC3\xA9"); }, "12 01 00 00 00 E9 00"},
        {[](TWriter& w) { w.WriteString("\xC3\xA9\xC3\xA9x"); }, "14 05 00 00 00 C3 A9 C3 A9 78"},
        {[](TWriter& w) { w.WriteString("\xE2\x82\xAC"); }, "12 01 00 00 00 AC 20"},
        {[](TWriter& w) { w.WriteString(""); }, "12 00 00 00 00"},
        // Four UTF-8 bytes against two UTF-16 units and one more letter: 5 < 2 * 3.
        {[](TWriter& w) {
             // The literal is split because a hex escape takes in every hex digit that follows:
             // "\x80a" would be read as one escape.
             w.WriteString(
                 "\xF0\x9F\x98\x80"
                 "a");
         },
         "14 05 00 00 00 F0 9F 98 80 61"},
        {[](TWriter& w) { w.WriteBoolean(true); }, "09"},
        {[](TWriter& w) { w.WriteIdent("vgA"); }, "07 03 76 67 41"},
        {[](TWriter& w) {
             w.WriteSet({"a", "b"});
         },
         "0B 01 61 01 62 00"},
        {[](TWriter& w) {
             w.WriteBinary({7, 8});
         },
         "0A 02 00 00 00 07 08"},
    };
    for (const Case& c : cases) {
        TMemoryStream m;
        TWriter w(m);
        c.write(w);
        EXPECT_EQ(Hex(m.Bytes()), c.bytes);
    }
    TMemoryStream m;
    TWriter w(m);
    // 300 does not fit a one-byte length, so a four-byte one is used: 300 is 0x12C, stored as 2C
    // 01 00 00. Only the type byte and the length are compared.
    w.WriteString(std::string(300, 'x'));
    EXPECT_EQ(Hex(TBytes(m.Bytes().begin(), m.Bytes().begin() + 5)), "0C 2C 01 00 00");
}

TEST(Streams, ShortStringCutNeverSplitsACharacter)
{
    std::string s = std::string(254, 'a') + "\xC3\xA9";  // 256 bytes, the last character straddles 255
    TMemoryStream m;
    // A cut at 255 would keep the first half of the last character, so the text must stop at 254.
    // With the length byte in front, that makes 255 bytes in the stream.
    TWriter(m).WriteStr(s);
    EXPECT_EQ(m.Bytes()[0], 254);
    EXPECT_EQ(m.Size(), 255);
}

TEST(Streams, ExtendedFloatsKeepEveryDouble)
{
    // 1e-310 is subnormal as a double but not in the wider exponent range of the extended format,
    // so it has to be rescaled both ways. The largest finite double and infinity cover the other
    // end.
    for (double d : {0.0, -0.0, 1.0, 0.1, -123.456, 1e-310, 1.7976931348623157e308, double(INFINITY)}) {
        uint8_t b[10];
        vgDoubleToExtended(d, b);
        EXPECT_EQ(vgExtendedToDouble(b), d);
    }
}

TEST(Streams, MalformedTextIsRefusedWithItsLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Line 1: unexpected end of text"},
        {"thing A: TB\nend", "Line 1: 'object' expected"},
        {"object A: TB\n  X = 'open\nend", "Line 2: unterminated string"},
        {"object A: TB\n  X 1\nend", "Line 2: '=' expected"},
        {"object A: TB\n  X = {0A1}\nend", "Line 2: odd number"},
        {"object A: TB\n  X = (1 2\n", "Line 3: ')' expected"},
        {"object A: TB\n  X = 12ab\nend", "Line 2: invalid number"},
        {"object A: TB\n  X = #70000\nend", "Line 2: character code out of range"},
        {"object A: TB\nend\nobject", "Line 3: text after"},
        {"object A: TB\n  X = 99999999999999999999\nend", "Line 2: invalid integer"},
        {"object A: TB\n  X = <item X = 1>\nend", "Line 2: identifier expected"},
    };
    for (const Case& c : cases) {
        try {
            TextToStreamObject(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EParserError& e) {
            // rfind with start 0 can match only at the beginning, so each message in the table is
            // a prefix and the wording after it is left open.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // The 300 objects are properly closed, so the depth is the only thing to object to. The error
    // is expected as EReadError, without a line number.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "object A: TB\n";
    for (int i = 0; i < 300; ++i)
        deep += "end\n";
    try {
        TextToStreamObject(deep);
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream nesting too deep");
    }
}

TEST(Streams, EveryTruncationOfABinaryStreamIsAReadError)
{
    TMemoryStream whole;
    WriteComponent(whole, *SampleTree());
    const TBytes& bytes = whole.Bytes();
    // Runs from the empty stream up to one byte short of the whole. The full length is left out
    // because that one must read without error.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TMemoryStream cut(TBytes(bytes.begin(), bytes.begin() + long(n)));
        EXPECT_THROW(ReadBinaryStream(cut), EReadError) << n;
    }
}

TEST(Streams, HostileBinaryIsRefusedBeforeAnythingIsAllocated)
{
    // After the signature come class name "A", an empty object name and property "P", then the
    // value under test. FF FF FF 7F claims 2147483647 units with two bytes left; 00 00 00 80 sets
    // the top bit of the length. Type byte 0x30 is the 48 in the message.
    struct Case {
        TBytes bytes;
        const char* message;
    } cases[] = {
        {{'X', 'P', 'F', '0', 1, 'A', 0, 0, 0}, "Invalid stream format"},
        {{'T', 'P', 'F', '0', 1, 'A', 0, 1, 'P', 0x0A, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, "Stream read error"},
        {{'T', 'P', 'F', '0', 1, 'A', 0, 1, 'P', 0x12, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, "Stream read error"},
        {{'T', 'P', 'F', '0', 1, 'A', 0, 1, 'P', 0x0C, 0x00, 0x00, 0x00, 0x80, 0, 0}, "Stream read error"},
        {{'T', 'P', 'F', '0', 1, 'A', 0, 1, 'P', 0x30, 0, 0}, "Unknown value type 48 in stream"},
        {{'T', 'P', 'F', '0', 0, 0, 0, 0}, "Invalid stream format: an object without class name"},
    };
    for (const Case& c : cases) {
        TMemoryStream m(c.bytes);
        try {
            ReadBinaryStream(m);
            ADD_FAILURE() << c.message;
        } catch (const EReadError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Each list opened gets its own end mark, and the two closing zeros end the properties and the
    // children. The stream is thus balanced, and nesting alone must cause the refusal.
    TBytes deep = {'T', 'P', 'F', '0', 1, 'A', 0, 1, 'P'};
    for (int i = 0; i < 300; ++i)
        deep.push_back(vaList);
    for (int i = 0; i < 300; ++i)
        deep.push_back(vaNull);
    deep.insert(deep.end(), {0, 0});
    TMemoryStream m(deep);
    try {
        ReadBinaryStream(m);
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream nesting too deep");
    }
}

TEST(Streams, AComponentTreeReadsBackEqualToWhatWasWritten)
{
    auto root = SampleTree();
    TMemoryStream m;
    WriteComponent(m, *root);
    m.SetPosition(0);
    Box copy(nullptr);
    TComponentReader reader;
    reader.ReadRootComponent(m, copy);

    EXPECT_EQ(copy.Name(), "Root");
    EXPECT_EQ(copy.Int, -40000);
    EXPECT_EQ(copy.Float, 0.25);
    EXPECT_TRUE(copy.Flag);
    EXPECT_EQ(copy.Caption, root->Caption);
    EXPECT_EQ(copy.Kind, 2);
    EXPECT_EQ(copy.Kinds, 5);
    EXPECT_EQ(copy.Sub.X, 7);
    EXPECT_EQ(copy.Sub.Text, "(1,2,3,4)");
    ASSERT_EQ(copy.List.Count(), 2);
    EXPECT_EQ(static_cast<Item*>(copy.List.Item(1))->Offset, 1.0);
    EXPECT_EQ(copy.Blob, root->Blob);
    EXPECT_EQ(copy.Lines, root->Lines);
    ASSERT_EQ(copy.Kids.size(), 1u);
    ASSERT_EQ(copy.Kids[0]->Kids.size(), 1u);
    EXPECT_EQ(copy.Kids[0]->Kids[0]->Name(), "Grand");
    // Link belongs to the root, whose properties come before its children in the stream, so Grand
    // does not exist yet when the name is read. It can be resolved only once the tree is there.
    EXPECT_EQ(copy.Link, copy.Kids[0]->Kids[0]);  // the reference found the new component
    EXPECT_EQ(copy.ComponentCount(), 2);          // the root owns what it read
    EXPECT_EQ(copy.LoadedCalls, 1);
    EXPECT_FALSE(copy.IsLoading());

    // Writing the copy again and comparing bytes also catches differences that the single checks
    // above don't look at, such as the order of properties.
    TMemoryStream again;
    WriteComponent(again, copy);
    EXPECT_EQ(again.Bytes(), m.Bytes());
    EXPECT_EQ(ComponentToStreamObject(copy), ComponentToStreamObject(*root));
}

TEST(Streams, DefaultValuesAreLeftOut)
{
    Box b(nullptr);
    TStreamObject o = ComponentToStreamObject(b);
    // Also covers Sub, List, Blob and Lines: an untouched sub-object, an empty collection and
    // empty defined properties must add nothing.
    EXPECT_TRUE(o.Props.empty());
    EXPECT_EQ(StreamObjectToText(o), "object TBox\nend\n");
}

TEST(Streams, UnknownPropertiesAndClassesAreSkippedWhenHandledAndStopTheReadOtherwise)
{
    const std::string text =
        "object R: TBox\n"
        "  Int = 1\n"
        "  Nope = 5\n"
        "  Sub.Nope.X = 1\n"
        "  Kind = kZ\n"
        "  Float = 'text'\n"
        "  Caption = 'kept'\n"
        "  object Lost: TNotRegistered\n"
        "    object Inside: TBox\n"
        "    end\n"
        "  end\n"
        "  object Kept: TBox\n"
        "    Int = 9\n"
        "  end\n"
        "end\n";
    TStreamObject o = TextToStreamObject(text);

    Box lenient(nullptr);
    std::vector<std::string> errors;
    TComponentReader reader;
    // Setting handled lets the reader go on after the faulty item, so one pass collects all the
    // messages in stream order.
    reader.OnError = [&](const std::string& m, bool& handled) {
        errors.push_back(m);
        handled = true;
    };
    reader.ReadInto(o, lenient);
    EXPECT_EQ(lenient.Int, 1);
    EXPECT_EQ(lenient.Caption, "kept");
    ASSERT_EQ(lenient.Kids.size(), 1u);
    EXPECT_EQ(lenient.Kids[0]->Int, 9);
    // Inside is dropped together with Lost and gives no message of its own, so five errors are
    // expected. Its sibling Kept is still read, which shows that skipping ends at the right "end".
    EXPECT_EQ(errors, (std::vector<std::string>{"Property Nope does not exist", "Property Sub.Nope.X does not exist",
                                                "Invalid property value for Kind", "Invalid property value for Float",
                                                "Class TNotRegistered not found"}));

    Box strict(nullptr);
    TComponentReader plain;
    // Without a handler the first unknown property, Nope, ends the read with an exception. The
    // loading state must be cleared even on that way out.
    EXPECT_THROW(plain.ReadInto(o, strict), EReadError);
    EXPECT_FALSE(strict.IsLoading());
}

TEST(Streams, ANameHandlerCanClearEveryName)
{
    auto root = SampleTree();
    TStreamObject o = ComponentToStreamObject(*root);
    Box copy(nullptr);
    TComponentReader reader;
    // The handler gets the name by reference and changes it before it is set, for the root as well
    // as for nested boxes. Link then refers to a "Grand" that no component is called any more, so
    // OnError accepts whatever is reported and the read can finish.
    reader.OnSetName = [](std::string& n) { n.clear(); };
    reader.OnError = [](const std::string&, bool& handled) { handled = true; };
    reader.ReadInto(o, copy);
    EXPECT_EQ(copy.Name(), "");
    ASSERT_EQ(copy.Kids.size(), 1u);
    EXPECT_EQ(copy.Kids[0]->Name(), "");
}
