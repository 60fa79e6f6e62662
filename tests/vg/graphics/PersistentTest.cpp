/*
 * Describes small classes to the property system of vg_persistent.h and then drives them through
 * those descriptions. Each described class builds one TClassInfo in a function-local static and
 * links it to its parent's, so look-up by name, defaults, events and creation all work from that
 * shared object. The tests cover inheritance, events, dotted property paths, collections and
 * streams. The class registry is shared by the whole process, so the test that registers a class
 * also takes it out again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "TestFolder.h"
#include "vg_persistent.h"

namespace {

// The position in the list is the stored value: skRound is 1 and skSquare is 2. A set over the
// same names uses one bit per position, so [skRound, skSquare] is (1 << 1) + (1 << 2) = 6.
const TEnumInfo& ShapeKindInfo()
{
    static const TEnumInfo info{"TShapeKind", {"skNone", "skRound", "skSquare"}};
    return info;
}

class Corner : public TPersistent {
    VG_DECLARE_CLASS
public:
    float Radius = 0;
    // Copies from another Corner only. Any other source goes on to TPersistent::Assign, which
    // throws an EConvertError naming both classes.
    void Assign(const TPersistent& source) override
    {
        if (auto* c = dynamic_cast<const Corner*>(&source)) {
            Radius = c->Radius;
            return;
        }
        TPersistent::Assign(source);
    }
};

class Shape : public TPersistent {
    VG_DECLARE_CLASS
public:
    // Must start at the value given as the default in StaticClassInfo, or a fresh Shape would no
    // longer count as having its default width.
    int Width = 50;
    int Kind = 0;
    int Sides = 0;  // set of ShapeKindInfo
    std::string Caption;
    Corner TopLeft;
    std::vector<std::string> Lines;
    TBytes Blob;
    TNotifyEvent OnResize;
    std::function<void(TPersistent* Sender, int& Steps, const std::string& Why)> OnDraw;

    // Lines and Blob have no entry in the class description, so they reach a filer only through
    // these read and write functions. The lambdas capture this, so a filer must not call them
    // after the Shape is gone. The last argument is false for an empty container, which tells the
    // filer that there is nothing to write.
    void DefineProperties(TFiler& filer) override
    {
        filer.DefineProperty(
            "Lines",
            [this](const TVariant& v) {
                // Reading replaces the old lines; without this they would stay in front of the new
                // ones.
                Lines.clear();
                for (const TVariant& s : v.ToArray())
                    Lines.push_back(s.ToString());
            },
            [this] {
                TVariant::TArray a(Lines.begin(), Lines.end());
                return TVariant(a);
            },
            !Lines.empty());
        filer.DefineBinaryProperty(
            "Blob", [this](const TBytes& b) { Blob = b; }, [this] { return Blob; }, !Blob.empty());
    }
};

class RoundShape : public Shape {
    VG_DECLARE_CLASS
};

const TClassInfo& Corner::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo c("TCorner", &TPersistent::StaticClassInfo(), TClassInfo::Factory<Corner>());
        c.AddProperty<Corner>(
            "Radius", TPropKind::Float, [](const Corner& o) { return o.Radius; },
            [](Corner& o, const TVariant& v) { o.Radius = float(v.ToFloat()); }, 0.0);
        return c;
    }();
    return info;
}

const TClassInfo& Shape::StaticClassInfo()
{
    // The lambda fills in the description completely before the static is set, so callers never
    // see it with properties missing.
    static const TClassInfo info = [] {
        TClassInfo c("TShape", &TPersistent::StaticClassInfo(), TClassInfo::Factory<Shape>());
        c.AddProperty<Shape>(
            "Width", TPropKind::Integer, [](const Shape& o) { return o.Width; },
            [](Shape& o, const TVariant& v) { o.Width = int(v.ToInt()); }, 50);
        c.AddEnum<Shape>(
            "Kind", ShapeKindInfo(), [](const Shape& o) { return o.Kind; },
            [](Shape& o, const TVariant& v) { o.Kind = int(v.ToInt()); }, 0);
        c.AddSet<Shape>(
            "Sides", ShapeKindInfo(), [](const Shape& o) { return o.Sides; },
            [](Shape& o, const TVariant& v) { o.Sides = int(v.ToInt()); }, 0);
        // No default is passed here, so IsDefault stays false even for an empty caption.
        c.AddProperty<Shape>(
            "Caption", TPropKind::String, [](const Shape& o) { return o.Caption; },
            [](Shape& o, const TVariant& v) { o.Caption = v.ToString(); });
        // Returns the address of the member itself, so a path such as "TopLeft.Radius" changes the
        // Shape's own Corner and not a copy.
        c.AddObject<Shape>("TopLeft", [](Shape& o) { return &o.TopLeft; });
        // The null setter makes the property read-only. The value is worked out at each read: a
        // Width of 7 gives 49.
        c.AddProperty<Shape>(
            "Area", TPropKind::Integer, [](const Shape& o) { return o.Width * o.Width; }, nullptr);
        c.AddEvent<Shape>("OnResize", "TNotifyEvent", &Shape::OnResize);
        c.AddEvent<Shape>("OnDraw", "TDrawEvent", &Shape::OnDraw);
        return c;
    }();
    return info;
}

// Adds no properties of its own; what a RoundShape has is found through the link to Shape's
// description.
const TClassInfo& RoundShape::StaticClassInfo()
{
    static const TClassInfo info("TRoundShape", &Shape::StaticClassInfo(), TClassInfo::Factory<RoundShape>());
    return info;
}

class Stop : public TCollectionItem {
    VG_DECLARE_CLASS
public:
    using TCollectionItem::TCollectionItem;
    float Offset = 0;
    // Lets a test report a change to the collection without altering the item.
    void Touch() { Changed(); }
    void Assign(const TPersistent& source) override
    {
        if (auto* s = dynamic_cast<const Stop*>(&source)) {
            Offset = s->Offset;
            return;
        }
        TPersistent::Assign(source);
    }
};

const TClassInfo& Stop::StaticClassInfo()
{
    static const TClassInfo info("TStop", &TCollectionItem::StaticClassInfo(), TClassInfo::ItemFactory<Stop>());
    return info;
}

class Stops : public TCollection {
public:
    // The class description tells Add() what to create, which is why the tests may cast its result
    // to Stop with static_cast.
    Stops() : TCollection(Stop::StaticClassInfo()) {}
    int Updates = 0;

protected:
    // Counts notifications whichever item they concern, so tests can tell merged reports from
    // separate ones.
    void Update(TCollectionItem*) override { ++Updates; }
};

}  // namespace

TEST(Persistent, ClassesKnowTheirParentsAndFindInheritedProperties)
{
    RoundShape r;
    EXPECT_EQ(r.ClassName(), "TRoundShape");
    EXPECT_TRUE(r.InheritsFrom(Shape::StaticClassInfo()));
    // Ancestry can also be asked by name, without regard to case.
    EXPECT_TRUE(r.ClassInfo().InheritsFrom("tpersistent"));
    EXPECT_FALSE(Shape::StaticClassInfo().InheritsFrom(RoundShape::StaticClassInfo()));
    ASSERT_NE(r.ClassInfo().FindProperty("WIDTH"), nullptr);
    auto all = r.ClassInfo().Properties();
    // Width, Kind, Sides, Caption, TopLeft and Area, all inherited; the two events are not
    // counted.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front()->Name, "Width");
}

TEST(Persistent, WritabilityAndEventsAreDescribedBesideTheProperties)
{
    const TClassInfo& info = RoundShape::StaticClassInfo();
    EXPECT_TRUE(info.FindProperty("Width")->Writable());
    EXPECT_FALSE(info.FindProperty("Area")->Writable());
    EXPECT_TRUE(info.FindProperty("TopLeft")->Writable());  // an owned sub-object is set by copying
    // Events are no properties: streams never see them.
    EXPECT_EQ(info.FindProperty("OnResize"), nullptr);
    ASSERT_EQ(info.Events().size(), 2u);
    const TEventInfo* draw = info.FindEvent("ondraw");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->TypeName, "TDrawEvent");

    RoundShape s;
    EXPECT_FALSE(draw->Assigned(s));
    std::vector<TPersistent*> senders;
    TNotifyEvent handler = [&](TPersistent* sender) { senders.push_back(sender); };
    draw->SetMethod(s, handler);
    info.FindEvent("OnResize")->SetMethod(s, handler);
    ASSERT_TRUE(draw->Assigned(s));
    int steps = 0;
    s.OnDraw(&s, steps, "why");  // another signature: the handler gets the sender
    s.OnResize(&s);
    EXPECT_EQ(senders, (std::vector<TPersistent*>{&s, &s}));
    // The handler comes back as it was set, also through the wrapper.
    ASSERT_TRUE(draw->GetMethod(s));
    draw->GetMethod(s)(nullptr);
    EXPECT_EQ(senders.size(), 3u);
    // One of another signature set from code is assigned but has no sender-only form.
    s.OnDraw = [](TPersistent*, int&, const std::string&) {};
    EXPECT_TRUE(draw->Assigned(s));
    EXPECT_FALSE(draw->GetMethod(s));
    // A null handler clears the event, including one of another signature that was set directly.
    draw->SetMethod(s, nullptr);
    EXPECT_FALSE(draw->Assigned(s));
}

TEST(Persistent, RegistryFindsOnlyRegisteredClassesIgnoringCase)
{
    EXPECT_EQ(GetClass("TRoundShape"), nullptr);
    EXPECT_THROW(FindClass("TRoundShape"), EConvertError);
    RegisterClass(RoundShape::StaticClassInfo());
    ASSERT_EQ(GetClass("troundshape"), &RoundShape::StaticClassInfo());
    // Create returns a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<TPersistent> made(GetClass("TRoundShape")->Create());
    EXPECT_EQ(made->ClassName(), "TRoundShape");
    // Leaves the registry as it was found, since the checks at the top of this test need the class
    // to be unknown.
    UnRegisterClass(RoundShape::StaticClassInfo());
    EXPECT_EQ(GetClass("TRoundShape"), nullptr);
    EXPECT_THROW(TPersistent::StaticClassInfo().Create(), EConvertError);  // abstract
}

TEST(Persistent, AssignOfAForeignClassIsRefusedWithBothNames)
{
    Corner c;
    Shape s;
    try {
        // A Shape is no Corner, so Corner::Assign passes it to the base class. The message names
        // the source first and the target second.
        c.Assign(s);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TShape to a TCorner");
    }
}

TEST(Persistent, PropertiesAreReadAndWrittenByDottedNames)
{
    Shape s;
    SetPropValue(s, "Width", 7);
    SetPropValue(s, "TopLeft.Radius", 2.5);
    // Text is turned into the enum's number ignoring case, so this stores 2.
    SetPropValue(s, "kind", "SKSQUARE");
    SetPropValue(s, "Sides", "[skRound, skSquare]");
    EXPECT_EQ(s.Width, 7);
    EXPECT_EQ(s.TopLeft.Radius, 2.5f);
    EXPECT_EQ(s.Kind, 2);
    EXPECT_EQ(s.Sides, 6);
    EXPECT_EQ(GetPropValue(s, "Kind").ToString(), "skSquare");
    EXPECT_EQ(GetPropValue(s, "Sides").ToString(), "[skRound,skSquare]");
    EXPECT_EQ(GetPropValue(s, "Area").ToInt(), 49);
    EXPECT_TRUE(HasProperty(s, "TopLeft.Radius"));

    // One case for each refusal: an unknown name, a read-only property, a path through something
    // that is no object, and a name outside the enum, alone and within a set.
    struct Bad {
        const char* path;
        TVariant value;
    } bad[] = {{"Nope", 1}, {"Area", 1}, {"Width.X", 1}, {"Kind", "skOval"}, {"Sides", "[skOval]"}};
    for (const Bad& b : bad)
        EXPECT_THROW(SetPropValue(s, b.path, b.value), EConvertError) << b.path;
    EXPECT_THROW(GetPropValue(s, "TopLeft.Nope"), EConvertError);
}

TEST(Persistent, DefaultsAndStoredPredicatesDecideWhatIsWritten)
{
    Shape s;
    const TPropInfo* w = s.ClassInfo().FindProperty("Width");
    EXPECT_TRUE(w->IsDefault(s));
    s.Width = 51;
    EXPECT_FALSE(w->IsDefault(s));
    EXPECT_FALSE(s.ClassInfo().FindProperty("Caption")->IsDefault(s));  // no default: always written
    // Being stored is a separate question from having the default value: Width was given no
    // predicate and counts as stored.
    EXPECT_TRUE(w->IsStored(s));
}

TEST(Collection, OwnsItemsKeepsTheirOrderAndReportsChangesOutsideBrackets)
{
    Stops stops;
    auto* a = static_cast<Stop*>(stops.Add());
    auto* b = static_cast<Stop*>(stops.Add());
    b->Offset = 1;
    EXPECT_EQ(stops.Count(), 2);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(stops.Updates, 2);
    // Changes inside the bracket are held back, so the touch and the deletion together give one
    // report at EndUpdate and the count goes from 2 to 3.
    stops.BeginUpdate();
    a->Touch();
    // The collection owns its items, so a must not be used from here on. The item behind it moves
    // up to index 0.
    stops.Delete(0);
    EXPECT_EQ(stops.Updates, 2);
    stops.EndUpdate();
    EXPECT_EQ(stops.Updates, 3);
    EXPECT_EQ(b->Index(), 0);
    EXPECT_EQ(stops.Item(1), nullptr);
    EXPECT_EQ(stops.Item(-1), nullptr);

    // Starts with more items than the source to show that Assign replaces the contents instead of
    // adding to them: three items become one.
    Stops copy;
    copy.Add();
    copy.Add();
    copy.Add();
    copy.Assign(stops);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(static_cast<Stop*>(copy.Item(0))->Offset, 1.0f);
    Shape s;
    EXPECT_THROW(copy.Assign(s), EConvertError);
}

TEST(Stream, MemoryStreamReadsWhatItHasAndRefusesShortReads)
{
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    m.SetPosition(4);
    char buf[4] = {};
    // Position 4 of 6 leaves two bytes. Read returns how many it got, while ReadBuffer treats
    // anything short of the request as an error.
    EXPECT_EQ(m.Read(buf, 4), 2u);
    m.SetPosition(4);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    m.SetPosition(2);
    EXPECT_EQ(m.ReadRest(), (TBytes{'c', 'd', 'e', 'f'}));
    // One byte written at position 8 makes the size 9, and the skipped bytes 6 and 7 read as zero.
    m.SetPosition(8);  // writing past the end fills the gap
    m.WriteBuffer("z", 1);
    EXPECT_EQ(m.Size(), 9);
    EXPECT_EQ(m.Bytes()[6], 0);
}

TEST(Stream, FileStreamWritesAndReadsBackAndNamesAMissingFile)
{
    const std::string dir = TestFolder().string();
    std::string path = dir + "/persistent-stream.bin";
    {
        // The inner scope closes the file before it is opened again for reading.
        TFileStream f(path, TFileStream::fmCreate);
        f.WriteBuffer("hello", 5);
    }
    TFileStream f(path, TFileStream::fmOpenRead);
    EXPECT_EQ(f.Size(), 5);
    EXPECT_EQ(f.ReadRest(), (TBytes{'h', 'e', 'l', 'l', 'o'}));
    try {
        TFileStream missing(dir + "/no-such-file", TFileStream::fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-file"), std::string::npos);
    }
}
