/*
 * Checks the string list through its public calls, comparing what comes back with literal texts,
 * bytes and event counts. Small helpers turn a list into a vector of strings or a byte array, and
 * a counter object hooks the two change events, so a test builds a list, changes it and compares
 * the outcome in one line. The cases run from sorting, duplicates and text comparison through
 * capacity and update brackets to the text forms: name=value items, lines, comma text, streams,
 * files and the filer property. Order matters within a test, since later expectations build on the
 * list state and event totals left by earlier steps.
 */
#include "vg_strings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestFiler.h"
#include "TestFolder.h"

namespace {

std::vector<std::string> Items(const TvgWideStrings& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i));
    return out;
}

using Texts = std::vector<std::string>;

// Counts change events from the moment Watch is called, so earlier additions do not show up in the
// totals. The handlers capture this object's address: it must not be copied or moved after Watch,
// and must outlive the changes it counts.
struct Events {
    int changing = 0, changed = 0;
    void Watch(TvgWideStringList& list)
    {
        list.OnChanging = [this](TPersistent*) { ++changing; };
        list.OnChange = [this](TPersistent*) { ++changed; };
    }
};

TBytes Saved(const TvgWideStrings& list)
{
    TMemoryStream stream;
    list.SaveToStream(stream);
    return stream.Bytes();
}

// Takes the bytes by value so that the stream can take them over by move; the caller's array stays
// usable for later checks.
void Load(TvgWideStrings& list, TBytes bytes)
{
    TMemoryStream stream(std::move(bytes));
    list.LoadFromStream(stream);
}

std::filesystem::path TempDir()
{
    return TestFolder("vg_strings");
}

}  // namespace

TEST(vgWideStringList, SortedListsAndDuplicates)
{
    TvgWideStringList ignore;
    // Duplicates is left at its default here, and the results below show that the default drops an
    // equal text and returns the index of the item already stored.
    ignore.SetSorted(true);
    Events events;
    ignore.Add("b");
    ignore.Add("a");
    events.Watch(ignore);
    EXPECT_EQ(ignore.Add("b"), 1);
    EXPECT_EQ(events.changed, 0);
    EXPECT_EQ(Items(ignore), (Texts{"a", "b"}));

    int object = 0;
    // The text "a" is a duplicate and is not added, but the object is still attached to the
    // existing item 0.
    EXPECT_EQ(ignore.AddObject("a", &object), 0);
    EXPECT_EQ(ignore.Count(), 2);
    EXPECT_EQ(ignore.GetObject(0), &object);

    TvgWideStringList accept;
    // Trace: "k" with the object, then "a", gives a, k. The next "k" goes in at 1 and pushes the
    // one with the object to 2, which is how the test tells equal texts apart.
    accept.Duplicates = dupAccept;
    accept.SetSorted(true);
    accept.AddObject("k", &object);
    accept.Add("a");
    EXPECT_EQ(accept.Add("k"), 1);  // before the equal item already there
    EXPECT_EQ(accept.GetObject(2), &object);
    int found = -1;
    accept.Add("k");
    EXPECT_TRUE(accept.Find("k", found));
    EXPECT_EQ(found, 1);  // the first of the equal items
    // "c" belongs between "a" and "k", so the index is 1 again, the same number as for the hit
    // above. The return value alone tells a match from an insertion point.
    EXPECT_FALSE(accept.Find("c", found));
    EXPECT_EQ(found, 1);  // where it would go

    TvgWideStringList error;
    error.Duplicates = dupError;
    error.SetSorted(true);
    error.Add("x");
    error.Add("x");  // reported, then added
    EXPECT_EQ(error.Count(), 2);
}

TEST(vgWideStringList, CaseRulesDecideWhatIsEqual)
{
    TvgWideStringList sensitive;
    // The case rule is set before the additions because it decides what counts as a duplicate:
    // here "B" and "b" differ, so both are kept.
    sensitive.SetCaseSensitive(true);
    sensitive.SetSorted(true);
    sensitive.Add("B");
    sensitive.Add("b");
    EXPECT_EQ(sensitive.Count(), 2);
    EXPECT_EQ(sensitive.IndexOf("B"), 1);  // lower case sorts first among equal letters

    TvgWideStringList insensitive;
    insensitive.SetSorted(true);
    insensitive.Add("B");
    insensitive.Add("b");
    // "b" equals the stored "B" under this rule, so the spelling that came first stays.
    EXPECT_EQ(Items(insensitive), (Texts{"B"}));
    EXPECT_EQ(insensitive.IndexOf("b"), 0);

    TvgWideStringList list;
    for (const char* s : {"b", "A", "a", "B", "Ärger", "äpfel"})
        list.Add(s);
    // The items went in while the list was unsorted, and turning sorting on removes nothing: six
    // items remain although they form three pairs that are equal when case is ignored.
    list.SetSorted(true);
    list.SetCaseSensitive(true);  // re-sorted under the new rule
    EXPECT_EQ(Items(list), (Texts{"a", "A", "b", "B", "äpfel", "Ärger"}));
    EXPECT_EQ(vgCompareWideText("ÄRGER", "ärger", false), 0);
    EXPECT_EQ(vgCompareWideText("Жук", "жук", false), 0);
    EXPECT_LT(vgCompareWideText("ab", "abc", true), 0);
    // Texts sharing their first bytes, also where two characters share a lead byte (é, è, É).
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int sign;
    };
    // The rows with é (C3 A9), è (C3 A8) and É (C3 89) differ in the second byte alone, so the
    // comparison has to go back to the start of the character before folding case. Folding goes to
    // lower case: 'A' is 0x41, below '_' at 0x5F, but as 'a' it is 0x61 and sorts after it.
    const Case cases[] = {
        {"Module 100001", "Module 100002", false, -1},
        {"Module 100010", "Module 10001", false, 1},
        {"caf\xC3\xA9", "caf\xC3\xA8", false, 1},
        {"caf\xC3\xA9", "caf\xC3\x89", false, 0},
        {"caf\xC3\xA9", "caf\xC3\x89", true, -1},
        {"x\xC3", "x\xC3\xA9", false, 1},
        {"abc", "abc", true, 0},
        {"", "a", false, -1},
        // A letter folds before it is compared with a sign or digit; two non-letters compare as bytes.
        {"xA", "x_", false, 1},
        {"xa", "x_", true, 1},
        {"x9", "x_", false, -1},
        {"x 1", "x-1", true, -1},
        {"x@", "x[", false, -1},
        {"x\x7F", "x\xC3\xA9", false, -1},
    };
    for (const Case& c : cases) {
        const int r = vgCompareWideText(c.a, c.b, c.caseSensitive);
        // Reduces the result to -1, 0 or 1, because its sign is what matters and not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        // Swapping the arguments must flip the sign; a sort or binary search relies on that
        // symmetry.
        const int back = vgCompareWideText(c.b, c.a, c.caseSensitive);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    }
}

TEST(vgWideStringList, SortingSwitchesAndMoves)
{
    TvgWideStringList list;
    for (const char* s : {"c", "a", "b"})
        list.Add(s);
    Events events;
    events.Watch(list);
    list.SetSorted(true);
    EXPECT_EQ(Items(list), (Texts{"a", "b", "c"}));
    EXPECT_EQ(events.changed, 1);
    list.Sort();  // already sorted: nothing
    EXPECT_EQ(events.changed, 1);
    // The total of 2 checked below covers the sort and the move, so switching sorting off raises
    // no event of its own.
    list.SetSorted(false);
    list.Move(0, 2);
    EXPECT_EQ(Items(list), (Texts{"b", "c", "a"}));
    EXPECT_EQ(events.changed, 2);  // one bracket
    // Move took the item out and closed the gap, whereas Exchange swaps two places and leaves the
    // rest: b, c, a becomes a, c, b.
    list.Exchange(0, 2);
    EXPECT_EQ(Items(list), (Texts{"a", "c", "b"}));

    TvgWideStringList sorted;
    sorted.SetSorted(true);
    sorted.Add("m");
    sorted.Insert(0, "x");  // reported as a sorted-list error, then done anyway
    // The list is now x, m: after a positional Insert, the sorted flag no longer guarantees the
    // order.
    EXPECT_EQ(sorted.Get(0), "x");

    // Elements of one array have addresses with a defined order, which sorting by object needs for
    // a predictable result. They are added out of order: 1, 0, 2.
    int objects[3];
    TvgWideStringList byObject;
    byObject.SortByObject = true;
    byObject.AddObject("1", &objects[1]);
    byObject.AddObject("0", &objects[0]);
    byObject.AddObject("2", &objects[2]);
    byObject.Sort();
    int index = -1;
    EXPECT_TRUE(byObject.FindByObject(&objects[1], index));
    // The position itself is not pinned; what counts is that the index found leads back to the
    // same object.
    EXPECT_EQ(byObject.GetObject(index), &objects[1]);
    byObject.SetSorted(true);
    EXPECT_EQ(byObject.IndexOf("2"), byObject.IndexOfObject(&objects[2]));
}

// With one item, index 0 is the sole valid one. Reads outside the range give an empty text or
// null, and changes are dropped without an event, even for Exchange, where one of the two indexes
// is valid.
TEST(vgWideStringList, BadIndexesChangeNothing)
{
    TvgWideStringList list;
    list.Add("a");
    Events events;
    events.Watch(list);
    EXPECT_EQ(list.Get(1), "");
    EXPECT_EQ(list.GetObject(-1), nullptr);
    list.Delete(-1);
    list.Put(5, "x");
    list.PutObject(1, &list);
    list.Insert(3, "x");
    list.Exchange(0, 1);
    EXPECT_EQ(events.changing + events.changed, 0);
    EXPECT_EQ(Items(list), (Texts{"a"}));
    // The item was added without an object, so a search for null matches it.
    EXPECT_EQ(list.IndexOfObject(nullptr), 0);
}

TEST(vgWideStringList, CapacityGrowsInSteps)
{
    // Each count is the first to outgrow the capacity before it: a fifth item takes 4 to 8, a
    // ninth 8 to 12, a thirteenth 12 to 28. The last row fits further steps of 16 up to 76, then a
    // quarter more: 76 + 19 = 95.
    const struct {
        int items, capacity;
    } cases[] = {{1, 4}, {5, 8}, {9, 12}, {13, 28}, {77, 95}};
    for (const auto& c : cases) {
        TvgWideStringList list;
        for (int i = 0; i < c.items; ++i)
            list.Add(std::to_string(i));
        EXPECT_EQ(list.Capacity(), c.capacity) << c.items;
    }
    TvgWideStringList list;
    list.SetCapacity(10);
    for (int i = 0; i < 6; ++i)
        list.Add("x");
    list.SetCapacity(3);  // below Count: refused
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(list.Count(), 6);
    // Clear gives the storage back as well, including capacity that was reserved by hand.
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(vgWideStringList, UpdateBracketsNotifyOnce)
{
    TvgWideStringList list;
    Events events;
    events.Watch(list);
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("a");
    list.Add("b");
    // Closes the inner bracket; the outer one is still open, so adding "c" stays silent too.
    list.EndUpdate();
    list.Add("c");
    EXPECT_EQ(events.changed, 0);
    list.EndUpdate();
    EXPECT_EQ(events.changing, 1);
    EXPECT_EQ(events.changed, 1);
    // Replacing the whole text clears the list and adds two lines, yet counts as one change
    // because it is bracketed internally.
    list.SetTextValue("x\ny");
    EXPECT_EQ(events.changed, 2);
    list.Add("z");
    EXPECT_EQ(events.changing, 3);
    EXPECT_EQ(events.changed, 3);
}

TEST(vgWideStrings, NameValueItems)
{
    TvgWideStringList list;
    // Gives the items k=v=w, abc, =e and n2=x at indexes 0 to 3. The first "=" ends the name, so
    // the value of "k" keeps its second "=".
    list.SetCommaText("k=v=w,abc,=e,n2=x");
    EXPECT_EQ(list.GetValue("k"), "v=w");
    EXPECT_EQ(list.GetValue("K"), "v=w");  // case-insensitive list
    EXPECT_EQ(list.GetValue("abc"), "");   // no "=": no name
    // An item without "=" has a name of length zero, and the value starts one character after the
    // name, where the separator would be. For "abc" this skips the "a".
    EXPECT_EQ(list.GetValueFromIndex(1), "bc");
    EXPECT_EQ(list.GetValueFromIndex(-1), "");
    EXPECT_EQ(list.GetName(2), "");
    EXPECT_EQ(list.GetValueFromIndex(2), "e");
    EXPECT_EQ(list.IndexOfValue("x"), 3);
    EXPECT_EQ(list.IndexOfName("n2"), 3);

    // An empty value deletes the item, so the indexes after it move down by one; an unknown name,
    // as with "n" below, is appended.
    list.SetValue("k", "");
    EXPECT_EQ(list.IndexOfName("k"), -1);
    list.SetValue("n", "1");
    EXPECT_EQ(list.Get(list.Count() - 1), "n=1");
    list.SetValue("n", "2");
    EXPECT_EQ(list.GetValue("n"), "2");
    // Item 0 is "abc" by now. It has no name to keep, so the entire text is replaced by "=z".
    list.SetValueFromIndex(0, "z");
    EXPECT_EQ(list.Get(0), "=z");
    // Index -1 appends a new item with an empty name.
    list.SetValueFromIndex(-1, "q");
    EXPECT_EQ(list.Get(list.Count() - 1), "=q");

    TvgWideStringList utf8;
    utf8.Add("äbc");
    EXPECT_EQ(utf8.GetValueFromIndex(0), "bc");  // counts characters, not bytes
}

TEST(vgWideStrings, LinesForm)
{
    // A break ends a line instead of separating two, so a trailing one adds no empty item. CR LF
    // counts as one break but LF CR as two, which gives "a\n\r" its extra empty item.
    const struct {
        const char* text;
        Texts items;
    } cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n\r", {"a", ""}},
        {"a\u2028b\u2029c", {"a", "b", "c"}},
        {"x\vy\fz", {"x", "y", "z"}},
        {"", {}},
        {"\r\n\r\n", {"", ""}},
    };
    for (const auto& c : cases) {
        TvgWideStringList list;
        list.SetTextValue(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
    TvgWideStringList list;
    // The length is passed explicitly, since building the string from the literal alone would stop
    // at the zero character. That character ends a line as well.
    list.SetTextValue(std::string("a\0b", 3));
    EXPECT_EQ(Items(list), (Texts{"a", "b"}));
    list.SetText(u"p\r\nq");
    EXPECT_EQ(list.Text(), "p\r\nq\r\n");
}

TEST(vgWideStrings, CommaForm)
{
    TvgWideStringList list;
    list.Add("a");
    list.Add("b c");
    EXPECT_EQ(list.GetCommaText(), "a,\"b c\"");

    // Unquoted text ends at a comma or blank, and blanks around items are skipped. Two commas in a
    // row enclose an empty item, but a comma at the very end adds none. Inside quotes a doubled
    // quote stands for one, a missing closing quote runs to the end, and text right after a
    // closing quote starts a new item.
    const struct {
        const char* text;
        Texts items;
    } cases[] = {
        {" a , b,,c, ", {"a", "b", "", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a b", {"a", "b"}},
        {"a,", {"a"}},
        {"", {}},
        {"\"x, \"\"y\"\"\",z", {"x, \"y\"", "z"}},
        {"\"open", {"open"}},
        {"\"q\"r", {"q", "r"}},
    };
    // The list is reused between rows, so each call must also replace what the row before left
    // behind.
    for (const auto& c : cases) {
        list.SetCommaText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }

    // The row {"x", ""} matters because "x," reads back as one item: a trailing empty item has to
    // be written in a form the reader does not drop.
    const Texts roundTrip[] = {{"a", "b c", "", "d,e", "\"", "ü ö"}, {"", "x"}, {"x", ""}, {}};
    for (const Texts& items : roundTrip) {
        TvgWideStringList source, copy;
        for (const std::string& s : items)
            source.Add(s);
        copy.SetCommaText(source.GetCommaText());
        EXPECT_EQ(Items(copy), items) << source.GetCommaText();
    }
    TvgWideStringList one;
    // A single empty item is written as empty text, which reads back as no items, so it cannot be
    // part of the round trips above.
    one.Add("");
    EXPECT_EQ(one.GetCommaText(), "");
}

TEST(vgWideStrings, StreamsAndByteOrderMarks)
{
    TvgWideStringList list;
    list.Add("a");
    EXPECT_EQ(Saved(list), (TBytes{0xFF, 0xFE, 0x61, 0, 0x0D, 0, 0x0A, 0}));

    // The leading bytes pick the decoding, and without a mark the text is read as 8-bit
    // characters, where E4 is ä and 80 is €. In the surrogate row, D83D DE00 combine into U+1F600,
    // while the lone D800 at the end becomes the replacement character U+FFFD.
    const struct {
        TBytes bytes;
        Texts items;
    } cases[] = {
        {{0xFF, 0xFE, 0x61, 0, 0x0D, 0, 0x0A, 0}, {"a"}},
        {{0x61, 0x0D, 0x0A, 0x62}, {"a", "b"}},
        {{0xFE, 0xFF, 0, 0x61, 0, 0x0A, 0, 0x62}, {"a", "b"}},  // big-endian
        {{0xFF, 0xFE, 0x61, 0, 0x62}, {"a"}},                   // odd last byte dropped
        {{0xEF, 0xBB, 0xBF, 0xC3, 0xA4}, {"ä"}},                // UTF-8 mark
        {{0xE4, 0x80}, {"ä€"}},                                 // 8-bit text
        {{0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8}, {"😀\xEF\xBF\xBD"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        TvgWideStringList loaded;
        // Must be gone after loading, even when the stream is empty.
        loaded.Add("old");
        Load(loaded, c.bytes);
        EXPECT_EQ(Items(loaded), c.items) << c.bytes.size();
    }

    TvgWideStringList unicode;
    unicode.Add("😀 Grüße");
    TvgWideStringList back;
    Load(back, Saved(unicode));
    EXPECT_EQ(Items(back), Items(unicode));

    // Loading starts at the stream's position.
    TBytes framed = {'x', 'y'};
    const TBytes body = Saved(unicode);
    framed.insert(framed.end(), body.begin(), body.end());
    TMemoryStream stream(framed);
    // Steps over 'x' and 'y' so that the byte order mark is the first thing read.
    stream.SetPosition(2);
    back.LoadFromStream(stream);
    EXPECT_EQ(Items(back), Items(unicode));
}

TEST(vgWideStrings, Files)
{
    const auto dir = TempDir();
    TvgWideStringList list;
    list.Add("eins");
    list.Add("zwei");
    list.SaveToFile((dir / "list.txt").string());
    TvgWideStringList loaded;
    loaded.LoadFromFile((dir / "list.txt").string());
    EXPECT_EQ(Items(loaded), Items(list));

    loaded.LoadFromFile((dir / "missing.txt").string());
    EXPECT_EQ(Items(loaded), Items(list));  // nothing raised, nothing lost
    // Saving reports a path it cannot open by throwing, unlike loading above.
    EXPECT_THROW(list.SaveToFile((dir / "no-such-dir" / "x.txt").string()), EFOpenError);

    // The texts are plain ASCII, so the outcome does not depend on the code page used for 8-bit
    // text.
    list.SaveToAnsiFile((dir / "ansi.txt").string());
    TvgWideStringList ansi;
    ansi.LoadFromFile((dir / "ansi.txt").string());
    EXPECT_EQ(Items(ansi), Items(list));
}

TEST(vgWideStrings, AssignEqualsAndTheStringsProperty)
{
    TvgWideStringList source;
    int object = 0;
    source.AddObject("b", &object);
    source.Add("a");
    TvgWideStringList sorted;
    sorted.SetSorted(true);
    sorted.Add("zz");
    Events events;
    events.Watch(sorted);
    sorted.Assign(source);
    EXPECT_EQ(Items(sorted), (Texts{"a", "b"}));  // placed by its own rules
    EXPECT_EQ(sorted.GetObject(1), &object);
    EXPECT_EQ(events.changed, 1);
    // Equals compares position by position: a, b against b, a differs although the texts are the
    // same.
    EXPECT_FALSE(sorted.Equals(source));
    TvgWideStringList copy;
    copy.Assign(source);
    EXPECT_TRUE(copy.Equals(source));
    copy.Put(0, "B");
    EXPECT_FALSE(copy.Equals(source));  // exact, whatever CaseSensitive says

    TvgWideStringList none;
    // An empty list reports nothing to write for its property.
    EXPECT_FALSE(Define(none).Writes("strings"));
    RecordingFiler filer = Define(source);
    ASSERT_TRUE(filer.Writes("strings"));
    // The recorded writer is called while source is still alive, and its value is then handed to
    // another list's reader, a round trip without a real file.
    const TVariant written = filer.entries["strings"].write();
    TvgWideStringList read;
    read.Add("stale");
    Events readEvents;
    readEvents.Watch(read);
    Define(read).entries["strings"].read(written);
    EXPECT_EQ(Items(read), Items(source));
    EXPECT_EQ(readEvents.changed, 1);
    // A plain text is not the form the writer produces, and the reader rejects it by throwing.
    EXPECT_THROW(Define(read).entries["strings"].read(TVariant("x")), EReadError);
}
