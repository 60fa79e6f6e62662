/*
 * Checks brushes with their gradient, bitmap, resource and visual parts, and fonts: which values
 * are stored, how often a change is reported, and what Assign copies. LinkTarget and BrushSource
 * play the scene objects that a brush refers to. A holder registers with its target through
 * AddFreeNotify, and the target's Destroy calls FreeNotification on each holder so that it drops
 * its pointer. Names are resolved through the global lookup, which the ResourceLookup fixture
 * installs before a test and removes after it.
 */
#include "vg_brush.h"
#include "vg_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Event returns a handler bound to this object's address, so a Counter must not be copied or moved
// once it is hooked up.
struct Counter {
    int count = 0;
    TNotifyEvent Event()
    {
        return [this](TPersistent*) { ++count; };
    }
};

// A TPersistent that is neither a brush nor a font, used to reach the conversion error of Assign.
struct Foreign : TPersistent {};

// Scene objects as the graph provides them: a named brush resource and a visual object.
class LinkTarget : public virtual IvgLinkTarget, public TPersistent {
public:
    explicit LinkTarget(std::string name) : name_(std::move(name)) {}
    ~LinkTarget() override { Destroy(); }  // a dying scene object tells who refers to it
    // Registrations are not checked for duplicates, so Listeners counts calls and a holder that
    // registered twice would show up as 2.
    void AddFreeNotify(TPersistent* o) override { notify_.push_back(o); }
    // Takes out one registration at most. A holder that is not in the list is ignored, which
    // covers holders that unregister after Destroy has emptied it.
    void RemoveFreeNotify(TPersistent* o) override
    {
        auto it = std::find(notify_.begin(), notify_.end(), o);
        if (it != notify_.end())
            notify_.erase(it);
    }
    std::string GetResourceName() const override { return name_; }
    TPersistent* LinkObject() override { return this; }
    size_t Listeners() const { return notify_.size(); }
    // Tells the holders in reverse order of registration. The loop walks notify_ itself, so
    // FreeNotification must not add or remove listeners here. The cast goes sideways from
    // TPersistent to IvgFreeNotify, and a listener without that interface is skipped.
    void Destroy()
    {
        for (auto it = notify_.rbegin(); it != notify_.rend(); ++it)
            if (auto* n = dynamic_cast<IvgFreeNotify*>(*it))
                n->FreeNotification(this);
        // With the list empty, the second call from the destructor does nothing after a test has
        // called Destroy by hand.
        notify_.clear();
    }

private:
    std::string name_;
    std::vector<TPersistent*> notify_;
};

// A named target that owns the brush it hands out. The brush is a member of the derived class, so
// it is already gone when the destructor of LinkTarget notifies the holders; they may drop their
// pointer but not use the brush.
class BrushSource : public LinkTarget, public IvgBrushSource {
public:
    BrushSource(std::string name, uint32_t color) : LinkTarget(std::move(name)), brush(vgBrushSolid, color) {}
    TvgBrush* GetResourceBrush() override { return &brush; }
    TvgBrush brush;
};

// Which published properties a stream writer would store.
std::vector<std::string> StoredProperties(TPersistent& object)
{
    // A property is written only if its stored rule holds and its value differs from the default.
    // Names come in the order of Properties(), so the expected lists in the tests depend on that
    // order.
    std::vector<std::string> names;
    for (const TPropInfo* p : object.ClassInfo().Properties())
        if (p->IsStored(object) && !p->IsDefault(object))
            names.push_back(p->Name);
    return names;
}

using Names = std::vector<std::string>;

// Installs a lookup over its own sources. They are held by unique_ptr so that the references
// returned by AddSource stay valid when the vector grows.
class ResourceLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name is compared without regard to case and the first match wins; an unknown name
        // gives null.
        vgSetResourceLookup([this](const std::string& name) -> IvgLinkTarget* {
            for (auto& s : sources)
                if (vgSameText(s->GetResourceName(), name))
                    return s.get();
            return nullptr;
        });
    }
    // The lookup is global and captures this fixture, so it has to go before the fixture does.
    void TearDown() override { vgSetResourceLookup(nullptr); }
    BrushSource& AddSource(const std::string& name, uint32_t color)
    {
        sources.push_back(std::make_unique<BrushSource>(name, color));
        return *sources.back();
    }
    std::vector<std::unique_ptr<BrushSource>> sources;
};

}  // namespace

TEST(vgBrush, StoredWhenRules)
{
    // The constructor's style and colour become the defaults, so an untouched brush stores
    // nothing.
    TvgBrush fill(vgBrushSolid, 0xFFE0E0E0);
    EXPECT_EQ(StoredProperties(fill), Names{});
    fill.SetSolidColor(0xFF000000);
    EXPECT_EQ(StoredProperties(fill), Names{"Color"});
    EXPECT_EQ(GetPropValue(fill, "Color").ToString(), "#FF000000");

    fill.SetStyle(vgBrushGradient);
    // The colour still differs from its default, but a gradient brush stores its gradient instead.
    EXPECT_EQ(StoredProperties(fill), (Names{"Style", "Gradient"}));
    // A linear gradient stores its two positions; a radial one stores RadialTransform in their
    // place, plus the Style that is no longer the default.
    EXPECT_EQ(StoredProperties(fill.Gradient()), (Names{"Points", "StartPosition", "StopPosition"}));
    fill.Gradient().SetStyle(vgRadialGradient);
    EXPECT_EQ(StoredProperties(fill.Gradient()), (Names{"Points", "Style", "RadialTransform"}));

    // Each style stores itself and the one part it uses; vgBrushNone has no part. Every case
    // starts from a fresh brush so that nothing carries over.
    const struct {
        TvgBrushStyle style;
        Names stored;
    } styles[] = {
        {vgBrushNone, {"Style"}},
        {vgBrushBitmap, {"Bitmap", "Style"}},
        {vgBrushResource, {"Style", "Resource"}},
        {vgBrushVisual, {"Style", "Visual"}},
    };
    for (const auto& s : styles) {
        TvgBrush b(vgBrushSolid, 0xFFE0E0E0);
        b.SetStyle(s.style);
        EXPECT_EQ(StoredProperties(b), s.stored) << s.style;
    }
    SetPropValue(fill, "Style", TVariant("vgBrushSolid"));
    EXPECT_EQ(fill.Style(), vgBrushSolid);
    // A number outside the styles is refused instead of being cast.
    EXPECT_THROW(SetPropValue(fill, "Style", TVariant(17)), EConvertError);
}

TEST(vgBrush, ColorTextReachesTheFirstStopOfAGradient)
{
    TvgBrush b(vgBrushGradient, 0xFFFFFFFF);
    Counter changes;
    b.OnChanged = changes.Event();
    b.SetColor("#FF303030");
    // The text goes to the solid colour and to stop 0 of the gradient, and both writes together
    // make one event.
    EXPECT_EQ(b.Gradient().Points().GetPoint(0)->IntColor, 0xFF303030u);
    EXPECT_EQ(b.GetSolidColor(), 0xFF303030u);
    EXPECT_EQ(changes.count, 1);
    // Text that cannot be read becomes 0, which is fully transparent, and does not throw.
    b.SetColor("bad");
    EXPECT_EQ(b.GetSolidColor(), 0u);
}

TEST(vgBrush, AssignFiresOnceAndCopiesOnlyThePartOfItsStyle)
{
    TvgBrush source(vgBrushSolid, 0xFF000000);
    source.SetStyle(vgBrushGradient);
    source.Gradient().SetStyle(vgRadialGradient);
    source.Gradient().RadialTransform().SetRotateAngle(30);
    // Set away from its default so that the check below can tell whether the bitmap part was
    // copied.
    source.Bitmap().SetWrapMode(vgWrapTileStretch);
    source.SetSolidColor(0xFF112233);

    TvgBrush target(vgBrushNone, 0);
    Counter changes;
    target.OnChanged = changes.Event();
    target.Assign(source);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(target.Style(), vgBrushGradient);
    // DefaultStyle comes from the source too; the target was built with vgBrushNone.
    EXPECT_EQ(target.DefaultStyle, vgBrushSolid);
    EXPECT_EQ(target.GetSolidColor(), 0xFF112233u);
    EXPECT_EQ(target.Gradient().RadialTransform().RotateAngle(), 30);
    EXPECT_EQ(target.Bitmap().WrapMode(), vgWrapTile);  // not the part of its style

    // The failed Assign must leave the style as it was.
    EXPECT_THROW(target.Assign(Foreign()), EConvertError);
    EXPECT_EQ(target.Style(), vgBrushGradient);

    // A change inside a part reaches the brush's owner.
    target.Gradient().StartPosition().SetX(0.5f);
    target.Visual().SetVisualObject(nullptr);  // unchanged: nothing
    target.Bitmap().SetWrapMode(vgWrapTileOriginal);
    // One event from Assign, one from the start position, one from the wrap mode.
    EXPECT_EQ(changes.count, 3);
}

TEST(vgGradient, InterpolatesBetweenStops)
{
    TvgGradient g;
    // A new gradient runs from opaque black at 0 to opaque white at 1. Offsets outside that range
    // take the nearest end, and halfway 127.5 is cut to 7F.
    const struct {
        float offset;
        uint32_t color;
    } cases[] = {
        {0.5f, 0xFF7F7F7F}, {-1, 0xFF000000}, {2, 0xFFFFFFFF}, {0, 0xFF000000}, {1, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.InterpolateColor(c.offset), c.color) << c.offset;

    auto* middle = static_cast<TvgGradientPoint*>(g.Points().Add());
    middle->IntColor = 0xFFFF0000;
    middle->Offset = 1;  // a zero-width last pair gives its first stop's colour
    EXPECT_EQ(g.InterpolateColor(1), 0xFFFFFFFFu);
    // Deletes from the back so that the remaining index stays valid.
    g.Points().Delete(2);
    g.Points().Delete(1);
    // Interpolation needs two stops; with fewer the result is transparent.
    EXPECT_EQ(g.InterpolateColor(0.5f), 0u);  // one stop
}

TEST(vgGradient, StopEditsAreSilentAndAssignFiresOnce)
{
    TvgGradient g;
    Counter changes;
    g.OnChanged = changes.Event();
    // Stops do not report their edits, neither a new colour nor a new stop. Whoever edits them
    // calls Change afterwards to tell the owner.
    SetPropValue(*g.Points().GetPoint(0), "Color", TVariant("#FF102030"));
    g.Points().Add();
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(g.Points().GetPoint(0)->IntColor, 0xFF102030u);
    g.Change();
    EXPECT_EQ(changes.count, 1);
    g.StopPosition().SetY(0.5f);
    EXPECT_EQ(changes.count, 2);

    TvgGradient copy;
    Counter copyChanges;
    copy.OnChanged = copyChanges.Event();
    copy.Assign(g);
    EXPECT_EQ(copyChanges.count, 1);
    // The two stops of a new gradient and the added one.
    EXPECT_EQ(copy.Points().Count(), 3);
    EXPECT_EQ(copy.StopPosition().Y(), 0.5f);
    // SetColor1 writes the stop at index 1, the second one, even when there are three.
    copy.SetColor1("#FF0000FF");
    EXPECT_EQ(copy.Points().GetPoint(1)->IntColor, 0xFF0000FFu);
}

TEST_F(ResourceLookup, ResourceBrushResolvesByNameAndPassesItsColourOn)
{
    BrushSource& accent = AddSource("Accent", 0xFF00AA00);
    TvgBrush b(vgBrushSolid, 0xFF123456);
    b.SetStyle(vgBrushResource);
    // Found although the case differs; ResourceName then gives the target's own spelling.
    b.Resource().SetResourceName("accent");
    EXPECT_EQ(b.GetSolidColor(), 0xFF00AA00u);
    EXPECT_EQ(b.GetColor(), "#FF123456");  // the stored colour is not resolved
    EXPECT_EQ(b.Resource().ResourceName(), "Accent");

    TvgBrush copy(vgBrushSolid, 0);
    copy.Assign(b);
    // Assign takes the resolved colour as the copy's own, so the text differs from that of b, and
    // takes the link as well.
    EXPECT_EQ(copy.GetColor(), "#FF00AA00");
    EXPECT_EQ(copy.Resource().Resource(), &accent);

    // Chains resolve; a brush that refers to itself does not loop.
    BrushSource& chained = AddSource("Chained", 0xFF000001);
    chained.brush.SetStyle(vgBrushResource);
    chained.brush.Resource().SetResourceName("Accent");
    BrushSource& loop = AddSource("Loop", 0xFF000002);
    loop.brush.SetStyle(vgBrushResource);
    loop.brush.Resource().SetResourceName("Loop");
    TvgBrush viaChain(vgBrushResource, 0);
    viaChain.Resource().SetResourceName("Chained");
    EXPECT_EQ(viaChain.GetSolidColor(), 0xFF00AA00u);
    // A brush that leads back to itself falls back on its own stored colour.
    EXPECT_EQ(loop.brush.GetSolidColor(), 0xFF000002u);

    TvgBrush unknown(vgBrushResource, 0xFF999999);
    unknown.Resource().SetResourceName("nothing");
    // The same fallback applies when the name finds nothing.
    EXPECT_EQ(unknown.GetSolidColor(), 0xFF999999u);
}

TEST_F(ResourceLookup, RenamingDropsTheResolvedResourceAndDestructionClearsIt)
{
    BrushSource& first = AddSource("First", 0xFF000011);
    AddSource("Second", 0xFF000022);
    TvgBrushResource r;
    Counter changes;
    r.OnChanged = changes.Event();
    r.SetResourceName("First");
    EXPECT_EQ(r.Brush(), &first.brush);
    // The resolved resource holds one registration, which the renaming below has to take back.
    EXPECT_EQ(first.Listeners(), 1u);
    r.SetResourceName("Second");
    EXPECT_EQ(first.Listeners(), 0u);
    EXPECT_EQ(r.Brush()->GetSolidColor(), 0xFF000022u);
    // Only the two name changes count; resolving the name in between fires nothing.
    EXPECT_EQ(changes.count, 2);

    TvgBrushResource other;
    other.SetResource(&first);
    EXPECT_EQ(other.ResourceName(), "First");
    first.Destroy();
    // Resource() reports the bare link. The fixture could still find "First" by name, but this
    // call does not look it up again, and the name is kept.
    EXPECT_EQ(other.Resource(), nullptr);
    EXPECT_EQ(other.ResourceName(), "First");
    {
        TvgBrushResource shortLived;
        shortLived.SetResource(&first);
        // Destroy only empties the list, so the object can take new holders. The end of the block
        // shows that the destructor of TvgBrushResource unregisters.
        EXPECT_EQ(first.Listeners(), 1u);
    }
    EXPECT_EQ(first.Listeners(), 0u);
}

TEST(vgVisual, ReferenceFiresAndIsClearedWithItsObject)
{
    // Declared before the visuals, so it outlives them and they can still unregister from it.
    LinkTarget object("Panel");
    TvgVisual v;
    Counter changes;
    v.OnChanged = changes.Event();
    v.SetVisualObject(&object);
    // The same object again: no event and no second registration.
    v.SetVisualObject(&object);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(object.Listeners(), 1u);
    TvgVisual copy;
    copy.Assign(v);
    EXPECT_EQ(copy.VisualObject(), &object);
    object.Destroy();
    EXPECT_EQ(v.VisualObject(), nullptr);
    // The copy was cleared as well, so Assign registers the copy with the object and does not only
    // take the pointer.
    EXPECT_EQ(copy.VisualObject(), nullptr);
    EXPECT_EQ(changes.count, 1);  // cleared without an event
}

TEST(vgBrushBitmap, WrapModeFiresAndAssignCopiesThePicture)
{
    TvgBrushBitmap a;
    Counter changes;
    a.OnChanged = changes.Event();
    EXPECT_TRUE(a.Bitmap().IsEmpty());
    // vgWrapTile is the default mode, so nothing changes.
    a.SetWrapMode(vgWrapTile);
    EXPECT_EQ(changes.count, 0);
    TvgBitmap picture(2, 2);
    picture.Clear(0xFF0000FF);
    a.SetBitmap(&picture);
    // Null empties the picture instead of being ignored.
    a.SetBitmap(nullptr);
    EXPECT_EQ(changes.count, 0);  // the bitmap's own changes are not connected
    TvgBrushBitmap b;
    b.SetWrapMode(vgWrapTileStretch);
    a.Assign(b);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(a.WrapMode(), vgWrapTileStretch);
    EXPECT_TRUE(a.Bitmap().IsEmpty());
}

TEST(vgFont, DefaultsSettersAndStorage)
{
    TvgFont f;
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.Family(), "Tahoma");
    EXPECT_TRUE(f.ClearType());
    EXPECT_EQ(StoredProperties(f), Names{});
    Counter changes;
    f.OnChanged = changes.Event();
    f.SetFamily("Tahoma");
    f.SetSize(11);
    EXPECT_EQ(changes.count, 0);
    f.SetFamily("tahoma");  // compared case-sensitively
    f.SetClearType(false);
    f.SetStyle(vgFontBoldItalic);
    f.SetSize(13);
    // One event for each of the four setters; the two calls before them repeated the defaults.
    EXPECT_EQ(changes.count, 4);
    EXPECT_EQ(StoredProperties(f), (Names{"ClearType", "Family", "Size", "Style"}));
    EXPECT_EQ(GetPropValue(f, "Style").ToString(), "vgFontBoldItalic");

    TvgFont copy;
    Counter copyChanges;
    copy.OnChanged = copyChanges.Event();
    copy.Assign(f);
    // Four values differ from the defaults, yet the copy reports one change.
    EXPECT_EQ(copyChanges.count, 1);
    EXPECT_EQ(copy.Size(), 13);
    EXPECT_EQ(copy.Style(), vgFontBoldItalic);
    EXPECT_THROW(copy.Assign(Foreign()), EConvertError);
}
