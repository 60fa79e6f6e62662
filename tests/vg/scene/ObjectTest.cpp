/*
 * Tests how a tree of TvgObject nodes behaves: parent and scene links, child order, lookup by
 * resource and binding name, handles in variants, delayed release, streaming, cloning and child
 * animations. The doubles in the unnamed namespace take the place of the scene, the nodes and the
 * animations, and record what they are told in public fields that the tests read back. A static
 * Registration registers the scene classes and Node before the tests run, so that streams naming
 * TNode can create objects. The default clock, the message pump and the registration of
 * FakeAnimation are shared by the whole process, so a test that changes one of them puts it back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "Clock.h"
#include "vg_object.h"
#include "vg_registry.h"
#include "vg_streams.h"

namespace {

// A scene that records what its objects tell it.
class FakeScene : public TComponent, public IvgScene {
public:
    FakeScene() : TComponent(nullptr) {}
    std::vector<TvgObject*> Roots;
    // Holds addresses of objects that may already be destroyed, so compare them but never
    // dereference them.
    std::vector<TComponent*> Removed;
    int Updates = 0;

    // Lists the object first and gives it the scene afterwards. Duplicates are not checked: a root
    // added twice is listed twice.
    void AddObject(TvgObject* o) override
    {
        Roots.push_back(o);
        o->SetScene(this);
    }
    // std::erase drops every entry equal to the pointer. The scene is cleared even on an object
    // that was not in the list.
    void RemoveObject(TvgObject* o) override
    {
        std::erase(Roots, o);
        o->SetScene(nullptr);
    }
    void Notification(TComponent* c, TOperation op) override
    {
        if (op == TOperation::opRemove)
            Removed.push_back(c);
    }
    void UpdateResource() override { ++Updates; }
    TComponent* GetComponent() override { return this; }
    void BeginDrag() override {}
    void BeginResize() override {}
    void AddUpdateRect(const TvgRect&) override {}
    void InsertObject(const std::string&) override {}
    TvgControl* GetActiveControl() override { return nullptr; }
    bool GetDisableUpdate() override { return false; }
    void SetDisableUpdate(bool) override {}
    bool GetDesignTime() override { return false; }
    TvgCanvas* GetCanvas() override { return nullptr; }
    // The first root still listed counts as the root, however many were added after it.
    TvgObject* GetRoot() override { return Roots.empty() ? nullptr : Roots.front(); }
    TComponent* GetOwner() override { return Owner(); }
    TvgResources* GetStyle() override { return nullptr; }
    void SetStyle(TvgResources*) override {}
    bool GetTransparency() override { return false; }
    TvgVisualObject* GetSelected() override { return nullptr; }
    TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
    int GetUpdateRectsCount() override { return 0; }
    TvgRect GetUpdateRectItem(int) override { return {}; }
    void SetCaptured(TvgVisualObject*) override {}
    TvgVisualObject* GetCaptured() override { return nullptr; }
    void SetFocused(TvgVisualObject*) override {}
    TvgVisualObject* GetFocused() override { return nullptr; }
    void SetDesignRoot(TvgVisualObject*) override {}
    TvgPoint GetMousePos() override { return {}; }
    TvgPoint LocalToScreen(const TvgPoint& p) override { return p; }
    void BeginVCLDrag(TPersistent*, TvgBitmap*) override {}
    void DesignSelect(TvgObject*) override {}
    bool GetAnimatedCaret() override { return false; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}
};

// Objects with a value, standing in for shapes and controls.
class Node : public TvgObject {
    VG_DECLARE_CLASS
public:
    using TvgObject::TvgObject;
    int Value = 0;
    // Running total of ChildrenReordered calls. Tests compare it after a move to see whether the
    // parent was told.
    int Reordered = 0;
    TVariant GetData() override { return Value; }
    // ToInt runs before the assignment, so a variant it rejects by throwing leaves Value as it
    // was. The binding test relies on this.
    void SetData(const TVariant& v) override { Value = int(v.ToInt()); }

protected:
    void ChildrenReordered() override { ++Reordered; }
};

const TClassInfo& Node::StaticClassInfo()
{
    // The lambda lets the properties be added before the object becomes const. As a function-local
    // static it is built once, on the first call.
    static const TClassInfo info = [] {
        TClassInfo c("TNode", &TvgObject::StaticClassInfo(), TComponent::Factory<Node>());
        c.AddProperty<Node>(
            "Value", TPropKind::Integer, [](const Node& o) { return o.Value; },
            [](Node& o, const TVariant& v) { o.Value = int(v.ToInt()); }, 0);
        return c;
    }();
    return info;
}

// Class names the tree tests for.
class FakeControl : public Node {
public:
    using Node::Node;
    // Reports the class name TvgControl for an object whose C++ type is FakeControl. With Node's
    // info as the parent, Value stays a known property. StaticClassInfo is not redeclared, so
    // FakeControl::StaticClassInfo() still yields Node's.
    const TClassInfo& ClassInfo() const override
    {
        static const TClassInfo info("TvgControl", &Node::StaticClassInfo(), TComponent::Factory<FakeControl>());
        return info;
    }
};

// Same technique as FakeControl, under the name TvgContent. The GetChildren test depends on that
// name, because a content's children are handed out by the control above it.
class FakeContent : public Node {
public:
    using Node::Node;
    const TClassInfo& ClassInfo() const override
    {
        static const TClassInfo info("TvgContent", &Node::StaticClassInfo(), TComponent::Factory<FakeContent>());
        return info;
    }
};

// An animation that never advances by itself: Running changes only when a method or a test sets
// it. That lets a test decide exactly when a wait may end.
class FakeAnimation : public TvgObject, public IvgAnimation {
    VG_DECLARE_CLASS
public:
    using TvgObject::TvgObject;
    std::string Trigger;
    bool Running = false;
    // Optional and not owned. The vector must outlive the animation, and null turns logging off.
    std::vector<std::string>* Log = nullptr;
    TNotifyEvent OnFinish;
    std::string PropertyName;
    float StopValue = 0, Duration = 0;
    bool StartFromCurrent = false;

    void Start() override
    {
        Running = true;
        if (Log)
            Log->push_back("start " + Name());
    }
    void Stop() override
    {
        Running = false;
        if (Log)
            Log->push_back("stop " + Name());
    }
    // Logs the call in any case but starts running only if Trigger is set. The text of t is not
    // matched against Trigger, so any trigger starts such an animation.
    void StartTrigger(TvgObject*, const std::string& t) override
    {
        if (Log)
            Log->push_back("trigger " + Name() + " " + t);
        if (!Trigger.empty())
            Running = true;
    }
    bool GetRunning() const override { return Running; }
    std::string GetTrigger() const override { return Trigger; }
    void SetOnFinish(TNotifyEvent e) override { OnFinish = std::move(e); }
    // Clears Running before the callback, so the handler sees a finished animation. Nothing in the
    // object is touched after the callback returns.
    void Finish()
    {
        Running = false;
        if (OnFinish)
            OnFinish(this);
    }
};

const TClassInfo& FakeAnimation::StaticClassInfo()
{
    static const TClassInfo info = [] {
        // The class carries the name TvgFloatAnimation so that AnimateFloat, once this info is
        // registered, creates this double.
        TClassInfo c("TvgFloatAnimation", &TvgObject::StaticClassInfo(), TComponent::Factory<FakeAnimation>());
        // Setter for properties that must exist but whose value no test reads: writes are accepted
        // and dropped, and the getters answer 0.
        auto ignore = [](FakeAnimation&, const TVariant&) {};
        c.AddProperty<FakeAnimation>(
            "AnimationType", TPropKind::Integer, [](const FakeAnimation&) { return 0; }, ignore);
        c.AddProperty<FakeAnimation>(
            "Interpolation", TPropKind::Integer, [](const FakeAnimation&) { return 0; }, ignore);
        c.AddProperty<FakeAnimation>(
            "Duration", TPropKind::Float, [](const FakeAnimation& o) { return o.Duration; },
            [](FakeAnimation& o, const TVariant& v) { o.Duration = float(v.ToFloat()); });
        c.AddProperty<FakeAnimation>(
            "PropertyName", TPropKind::String, [](const FakeAnimation& o) { return o.PropertyName; },
            [](FakeAnimation& o, const TVariant& v) { o.PropertyName = v.ToString(); });
        c.AddProperty<FakeAnimation>(
            "StartFromCurrent", TPropKind::Boolean, [](const FakeAnimation& o) { return o.StartFromCurrent; },
            [](FakeAnimation& o, const TVariant& v) { o.StartFromCurrent = v.ToBool(); });
        c.AddProperty<FakeAnimation>(
            "StopValue", TPropKind::Float, [](const FakeAnimation& o) { return o.StopValue; },
            [](FakeAnimation& o, const TVariant& v) { o.StopValue = float(v.ToFloat()); });
        return c;
    }();
    return info;
}

// A value object that refers to a scene object, as brushes and paths do.
class Referrer : public TPersistent, public IvgFreeNotify {
public:
    TPersistent* Target = nullptr;
    // Clears the reference only if the freed object is the one referred to; news of another object
    // changes nothing.
    void FreeNotification(TPersistent* o) override
    {
        if (o == Target)
            Target = nullptr;
    }
};

// Hears of freed objects through TComponent's Notification, where Referrer hears through
// FreeNotification. The destruction test registers both kinds on one object. The addresses in Gone
// are for comparison only.
class Listener : public TComponent {
public:
    Listener() : TComponent(nullptr) {}
    std::vector<TComponent*> Gone;
    void Notification(TComponent* c, TOperation op) override
    {
        if (op == TOperation::opRemove)
            Gone.push_back(c);
    }
};

// Its constructor runs during static initialization, before main starts the tests. FakeAnimation
// is left out on purpose of the tests that need it: they register it and unregister it themselves.
struct Registration {
    Registration()
    {
        vgRegisterSceneClasses();
        RegisterClass(Node::StaticClassInfo());
    }
} registration;

// Creates the node without an owner. With a parent, the node is freed along with that parent
// unless it is removed first; without one, the caller must delete it. Value is set before the node
// joins the tree.
Node* MakeNode(TvgObject* parent, const std::string& name = {}, int value = 0)
{
    auto* n = new Node(nullptr);
    if (!name.empty())
        n->SetName(name);
    n->Value = value;
    if (parent)
        parent->AddObject(n);
    return n;
}

// Reads the children's values in list order, which lets a test check order and membership in one
// comparison. The cast is unchecked, so use it only where every child is a Node.
std::vector<int> Values(TvgObject& o)
{
    std::vector<int> v;
    for (int i = 0; i < o.ChildrenCount(); ++i)
        v.push_back(static_cast<Node*>(o.GetChild(i))->Value);
    return v;
}

}  // namespace

TEST(Object, AddingAndRemovingKeepsParentsAndScenesInStep)
{
    FakeScene scene;
    Node a(nullptr), b(nullptr);
    scene.AddObject(&a);
    Node* child = MakeNode(&a, "", 1);
    Node* grand = MakeNode(child, "", 2);
    EXPECT_EQ(child->Parent(), &a);
    EXPECT_EQ(grand->Scene(), &scene);

    Node* second = MakeNode(&a, "", 3);
    a.AddObject(child);  // already a child: the list stays as it is, order included
    EXPECT_EQ(Values(a), (std::vector<int>{1, 3}));
    a.RemoveObject(second);
    delete second;

    b.AddObject(child);  // a child of another parent moves
    EXPECT_EQ(a.ChildrenCount(), 0);
    EXPECT_EQ(child->Parent(), &b);
    // The parent b belongs to no scene, so the move has to clear the scene down the whole subtree,
    // not just on the child moved.
    EXPECT_EQ(grand->Scene(), nullptr);

    b.RemoveObject(&a);  // not a child: nothing happens
    b.RemoveObject(child);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(b.ChildrenCount(), 0);
    delete child;  // removing does not free

    // A root object of a scene leaves the scene's roots only through SetParent.
    Node root(nullptr);
    scene.AddObject(&root);
    root.SetParent(&b);
    EXPECT_EQ(std::count(scene.Roots.begin(), scene.Roots.end(), &root), 0);
    EXPECT_EQ(root.Parent(), &b);
    root.SetParent(nullptr);
    EXPECT_EQ(root.Parent(), nullptr);
    scene.RemoveObject(&a);
}

// A node running a hook when it loses its scene, as a focused control's exit handler can while
// it is taken out of its parent.
class Hooked : public Node {
public:
    using Node::Node;
    // Runs once, on the next SetScene(nullptr), even if the node had no scene to lose.
    std::function<void()> OnSceneLost;
    void SetScene(IvgScene* v) override
    {
        if (!v && OnSceneLost) {
            // The hook is taken out before it runs, because it may add the node back and so reach
            // SetScene again; left in place it could run twice. A moved-from std::function has an
            // unspecified state, hence the explicit reset on the next line.
            auto f = std::move(OnSceneLost);
            OnSceneLost = nullptr;
            f();
        }
        // Comes after the hook, so while the hook runs the node still has its old scene.
        Node::SetScene(v);
    }
};

TEST(Object, AChildAddedBackWhileItIsTakenOutIsListedOnce)
{
    struct Case {
        const char* what;
        bool sameParent;  // the hook adds it back to the parent it leaves, or to another
    } cases[] = {{"back to the parent it leaves: the removal wins", true}, {"to another parent", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node a(nullptr), b(nullptr);
        MakeNode(&a, "", 1);
        auto* child = new Hooked(nullptr);
        // Value 2 sits between siblings 1 and 3, so a wrong removal position or a second listing
        // shows up in Values.
        child->Value = 2;
        a.AddObject(child);
        MakeNode(&a, "", 3);
        TvgObject& target = c.sameParent ? static_cast<TvgObject&>(a) : b;
        // Set only after the child was added, since adding it to a parent without a scene could
        // itself pass null and use up the hook.
        child->OnSceneLost = [&] { target.AddObject(child); };
        a.RemoveObject(child);
        EXPECT_EQ(Values(a), (std::vector<int>{1, 3}));
        EXPECT_EQ(Values(b), c.sameParent ? std::vector<int>{} : std::vector<int>{2});
        // Once the hook has moved the child to b, the rest of the removal from a must not clear
        // the new parent.
        EXPECT_EQ(child->Parent(), c.sameParent ? nullptr : &b);
        // Added again afterwards it goes to the end once.
        a.AddObject(child);
        // In the second case the child is still in b at this point, so adding it to a is also a
        // move, which the empty b below confirms.
        EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 2}));
        EXPECT_EQ(b.ChildrenCount(), 0);
    }
}

TEST(Object, IndexesAreCachedAndResetByMoves)
{
    Node p(nullptr);
    for (int i = 0; i < 4; ++i)
        MakeNode(&p, "", i);
    Node* c1 = static_cast<Node*>(p.GetChild(1));
    Node* c3 = static_cast<Node*>(p.GetChild(3));
    // This read fills the cached index, so the checks after the moves would catch a stale value.
    EXPECT_EQ(c3->GetIndex(), 3);
    // An index past the end gives null, while a negative one throws. A node without children
    // treats 0 as past the end.
    EXPECT_EQ(p.GetChild(4), nullptr);
    EXPECT_THROW(p.GetChild(-1), EConvertError);
    EXPECT_EQ(Node(nullptr).GetChild(0), nullptr);

    c1->BringToFront();
    EXPECT_EQ(Values(p), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(c3->GetIndex(), 2);  // recomputed on its next read
    EXPECT_EQ(c1->GetIndex(), 3);

    c1->SendToBack();
    EXPECT_EQ(Values(p), (std::vector<int>{1, 0, 2, 3}));
    // One call in total after four additions and two moves, so not every change to the list is
    // reported.
    EXPECT_EQ(p.Reordered, 1);

    // From {1, 0, 2, 3} the node with value 3 is taken out and put in at position 1, which moves 0
    // and 2 one place back.
    c3->SetIndex(1);
    EXPECT_EQ(Values(p), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(c3->GetIndex(), 1);
    EXPECT_EQ(p.Reordered, 2);

    p.Exchange(c1, c3);
    EXPECT_EQ(Values(p), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(c3->GetIndex(), 0);
    EXPECT_EQ(p.Reordered, 3);
    // Exchanging with a node that is not a child changes nothing and is not reported, so the count
    // stays at 3.
    Node stranger(nullptr);
    p.Exchange(c1, &stranger);
    EXPECT_EQ(p.Reordered, 3);

    // The comparison returns a negative, zero or positive number. Subtraction is enough here
    // because the values run only from 0 to 3.
    p.Sort([](TvgObject* a, TvgObject* b) { return static_cast<Node*>(a)->Value - static_cast<Node*>(b)->Value; });
    EXPECT_EQ(Values(p), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(c3->GetIndex(), 3);  // cached at 0 before the sort

    // Without a parent there is no list to move in: both calls do nothing and the index reads -1.
    Node orphan(nullptr);
    orphan.SetIndex(2);
    orphan.BringToFront();
    EXPECT_EQ(orphan.GetIndex(), -1);

    p.RemoveObject(c1);  // indexes from its position on are reset
    EXPECT_EQ(c3->GetIndex(), 2);
    delete c1;
}

TEST(Object, DestructionTellsEveryoneAndFreesTheChildren)
{
    FakeScene scene;
    Node parent(nullptr);
    scene.AddObject(&parent);
    Node* doomed = MakeNode(&parent, "Doomed");
    doomed->SetResourceName("brush1");
    Node* kid = MakeNode(doomed);
    // A weak reference, so the test can ask whether the grandchild is gone without touching freed
    // memory.
    TWeakRef<TComponent> kidRef(kid);
    Referrer ref;
    ref.Target = doomed;
    doomed->AddFreeNotify(&ref);
    Listener listener;
    doomed->AddFreeNotify(&listener);
    EXPECT_EQ(FindObjectByResourceName("BRUSH1"), doomed);
    // Counts entries that are not null, because a destroyed object can leave a null hole in the
    // list and size() would count it.
    size_t live = std::count_if(LiveObjects().begin(), LiveObjects().end(), [](TvgObject* o) { return o; });

    delete doomed;
    EXPECT_EQ(ref.Target, nullptr);
    EXPECT_EQ(listener.Gone, (std::vector<TComponent*>{doomed}));
    // The scene must hear of the object exactly once.
    EXPECT_EQ(std::count(scene.Removed.begin(), scene.Removed.end(), doomed), 1);
    EXPECT_EQ(parent.ChildrenCount(), 0);
    EXPECT_FALSE(kidRef);
    EXPECT_EQ(FindObjectByResourceName("brush1"), nullptr);
    EXPECT_EQ(std::count(LiveObjects().begin(), LiveObjects().end(), doomed), 0);
    // Two fewer: the deleted node and its child.
    EXPECT_EQ(size_t(std::count_if(LiveObjects().begin(), LiveObjects().end(), [](TvgObject* o) { return o; })),
              live - 2);
    scene.RemoveObject(&parent);
}

TEST(Object, LiveObjectsDoNotGrowWithEveryObjectEverMade)
{
    // Holes are squeezed out once they are half the list: whatever earlier tests left alive (a
    // default style read, say), the list stays within twice the living objects and a margin.
    const auto& live = LiveObjects();
    const size_t living = size_t(std::count_if(live.begin(), live.end(), [](TvgObject* o) { return o; }));
    for (int i = 0; i < 1000; ++i)
        delete new Node(nullptr);
    // Without squeezing, the list would hold at least living + 1000 entries. With 10 living
    // objects that is 1010 against a limit of 120; the test can tell the difference as long as
    // fewer than 900 objects are living.
    EXPECT_LT(LiveObjects().size(), 2 * living + 100);
}

TEST(Object, ResourceLookupPrefersTheNewestStoredObject)
{
    Node older(nullptr), newer(nullptr), hidden(nullptr);
    older.SetResourceName("Shared");
    newer.SetResourceName("shared");
    hidden.SetResourceName("SHARED");
    // The newest of the three is not stored, so the search passes over it and finds the one made
    // before it. The differing spellings also show that case is ignored.
    hidden.SetStored(false);
    EXPECT_EQ(FindObjectByResourceName("shared"), &newer);
    EXPECT_EQ(vgFindObjectByResourceName("shared"), &newer);  // what the drawing model asks
}

TEST(Object, StoredFlagCoversTheSubtreeOnlyWhenItChanges)
{
    Node p(nullptr);
    Node* c = MakeNode(&p);
    Node* g = MakeNode(c);
    p.SetStored(false);
    EXPECT_FALSE(g->Stored());
    // Makes the grandchild differ from the rest of its subtree, so a visit by the next call would
    // show.
    g->SetStored(true);
    p.SetStored(false);  // equal: the children are not visited
    EXPECT_TRUE(g->Stored());
    p.SetStored(true);
    EXPECT_TRUE(c->Stored());
}

TEST(Object, BindingsAreFoundDepthFirstIgnoringCase)
{
    Node root(nullptr);
    Node* a = MakeNode(&root, "", 1);
    Node* b = MakeNode(a, "", 2);
    Node* c = MakeNode(&root, "", 3);
    b->SetBindingName("Volume");
    c->SetBindingName("volume");
    // The grandchild b wins over c, although c is nearer the root, because the branch of a is
    // searched to its end first.
    EXPECT_EQ(root.FindBinding("VOLUME"), b);
    EXPECT_EQ(root.FindBinding(""), &root);
    EXPECT_EQ(root.GetBinding("volume").ToInt(), 2);
    EXPECT_EQ(root.GetBinding("none"), TVariant(std::string()));
    root.SetBinding("Volume", 7);
    EXPECT_EQ(b->Value, 7);
    root.SetBinding("Volume", "not a number");  // the target's error is swallowed
    EXPECT_EQ(b->Value, 7);
    // Setting a binding nobody has is accepted quietly.
    root.SetBinding("none", 1);
    EXPECT_EQ(TvgObject(nullptr).GetData().ToString(), "");
}

TEST(Object, FindResourceNeverReturnsItselfNorLooksInsideControls)
{
    Node root(nullptr);
    root.SetResourceName("root");
    Node* plain = MakeNode(&root);
    Node* deep = MakeNode(plain);
    deep->SetResourceName("Deep");
    auto* control = new FakeControl(nullptr);
    control->SetResourceName("button");
    root.AddObject(control);
    Node* part = MakeNode(control);
    part->SetResourceName("part");
    EXPECT_EQ(root.FindResource("root"), nullptr);
    EXPECT_EQ(root.FindResource("deep"), deep);
    EXPECT_EQ(root.FindResource("BUTTON"), control);
    // The control itself is found by name, but the search stops at it, so its part stays hidden
    // from the outside.
    EXPECT_EQ(root.FindResource("part"), nullptr);
    EXPECT_EQ(root.FindResource(""), nullptr);
    std::vector<TvgObject*> all, controls;
    root.AddObjectsToList(all);
    root.AddControlsToList(controls);
    // Unlike FindResource, this listing starts with the object itself and also goes into controls,
    // each parent before its children. The list of controls holds just the one whose class is
    // TvgControl.
    EXPECT_EQ(all, (std::vector<TvgObject*>{&root, plain, deep, control, part}));
    EXPECT_EQ(controls, (std::vector<TvgObject*>{control}));
}

TEST(Object, VariantsCarryHandlesNeverAddresses)
{
    auto* o = new Node(nullptr);
    TVariant v = ObjectToVariant(o);
    EXPECT_TRUE(VariantIsObject(v));
    EXPECT_EQ(VariantToObject(v), o);
    EXPECT_EQ(ObjectToVariant(o), v);  // one handle per object
    EXPECT_EQ(v.ToString().find(std::to_string(reinterpret_cast<intptr_t>(o))), std::string::npos);

    // An address or a made-up number is no live handle.
    EXPECT_EQ(VariantToObject("vgobj" + std::to_string(reinterpret_cast<intptr_t>(o))), nullptr);
    // A well-formed number without a live object gives null. Below, the right prefix followed by
    // something other than a number throws, as does a null variant, while text without the prefix
    // gives null.
    EXPECT_EQ(VariantToObject("vgobj999999"), nullptr);
    delete o;
    EXPECT_EQ(VariantToObject(v), nullptr);  // the handle died with its object
    EXPECT_THROW(VariantToObject("vgobjabc"), EVariantError);
    EXPECT_THROW(VariantToObject(TVariant::Null()), EVariantError);
    EXPECT_EQ(VariantToObject("other"), nullptr);
    EXPECT_FALSE(VariantIsObject(TVariant()));
    EXPECT_FALSE(VariantIsObject(42));
}

TEST(Object, MethodsTravelAsTwentyOneCharacters)
{
    Node target(nullptr);
    int calls = 0;
    // The second argument ties the method to an object; the variant stops yielding the method once
    // that object is destroyed.
    TVariant m = MethodToVariant([&](TPersistent*) { ++calls; }, &target);
    // Five characters of prefix and sixteen digits, as in the literal vgmet00000000FFFFFFF0 below.
    EXPECT_EQ(m.ToString().size(), 21u);
    EXPECT_TRUE(VariantIsMethod(m));
    EXPECT_FALSE(VariantIsMethod(12));
    TvgMethod back = VariantToMethod(m);
    ASSERT_TRUE(back);
    back(nullptr);
    EXPECT_EQ(calls, 1);
    // Text without the prefix and a well-formed but unknown handle both give an empty method. Only
    // a malformed handle throws.
    EXPECT_FALSE(VariantToMethod("plain"));
    EXPECT_FALSE(VariantToMethod("vgmet00000000FFFFFFF0"));
    EXPECT_THROW(VariantToMethod("vgmetXYZ"), EVariantError);

    TVariant orphaned;
    {
        Node gone(nullptr);
        orphaned = MethodToVariant([](TPersistent*) {}, &gone);
    }
    EXPECT_FALSE(VariantToMethod(orphaned));  // its object is gone
}

TEST(Object, ReleaseFreesAfterTheDelayAndForgetsObjectsFreedMeanwhile)
{
    FakeClock clock(1000);
    SetDefaultClock(&clock);
    auto* a = new Node(nullptr);
    auto* b = new Node(nullptr);
    TWeakRef<TComponent> ra(a);
    // Due at 1000 + 500 = 1500 ms. The other node would be due at 1002.
    a->Release(0.5f);
    b->Release(0.0025f);  // rounds to 2 ms, half to even
    delete b;
    clock.Advance(2);
    // At 1002 the second release would be due, but its node was deleted, so nothing is freed and
    // only the first is pending.
    EXPECT_EQ(vgProcessReleases(), 0);
    EXPECT_EQ(vgPendingReleases(), 1);
    clock.Advance(497);
    // The clock reads 1499, one millisecond early. The next step reaches 1500, and being exactly
    // on time is enough.
    EXPECT_EQ(vgProcessReleases(), 0);
    EXPECT_TRUE(ra);
    clock.Advance(1);
    EXPECT_EQ(vgProcessReleases(), 1);
    EXPECT_FALSE(ra);
    EXPECT_EQ(vgPendingReleases(), 0);
    // The clock is a local variable, so the default must not point to it after the test.
    SetDefaultClock(nullptr);
}

TEST(Object, ACloneStreamsExactlyLikeItsOriginal)
{
    Listener owner;
    Node original(nullptr);
    original.SetName("Panel");
    original.Value = 5;
    original.SetResourceName("panelstyle");
    Node* a = MakeNode(&original, "First", 1);
    a->SetBindingName("first");
    MakeNode(a, "", 2);
    Node* hidden = MakeNode(&original, "", 3);
    hidden->SetStored(false);

    TvgObject* clone = original.Clone(&owner);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(original.Name(), "Panel");  // restored
    EXPECT_EQ(clone->Owner(), &owner);
    EXPECT_EQ(clone->Name(), "");
    EXPECT_EQ(clone->Parent(), nullptr);
    EXPECT_EQ(clone->ClassName(), "TNode");
    EXPECT_EQ(clone->ChildrenCount(), 1);  // what is not stored is not copied
    EXPECT_EQ(clone->GetChild(0)->Name(), "");
    EXPECT_FALSE(clone->IsDesigning());

    // The clone has no names, so the original's are cleared too; otherwise the streams would
    // differ in them. The child that is not stored needs no such care, as neither stream has it.
    original.SetName("");
    a->SetName("");
    TMemoryStream bin1, bin2, text1, text2;
    original.SaveToBinStream(bin1);
    clone->SaveToBinStream(bin2);
    EXPECT_EQ(bin1.Bytes(), bin2.Bytes());
    original.SaveToStream(text1);
    clone->SaveToStream(text2);
    EXPECT_EQ(text1.Bytes(), text2.Bytes());

    // And back: the text form loads into a fresh object equal to both.
    text1.SetPosition(0);
    Node loaded(nullptr);
    loaded.LoadFromStream(text1);
    TMemoryStream bin3;
    loaded.SaveToBinStream(bin3);
    EXPECT_EQ(bin3.Bytes(), bin1.Bytes());
}

TEST(Object, StreamedChildrenOfContentBelongToTheContentsOwner)
{
    Node control(nullptr);
    auto* content = new FakeContent(nullptr);
    control.AddObject(content);
    MakeNode(content, "", 1);
    MakeNode(&control, "", 2);
    std::vector<TComponent*> handed;
    control.GetChildren([&](TComponent* c) { handed.push_back(c); }, &control);
    // Three components come out for two direct children: first the content's child, then the
    // content, then the other child.
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(static_cast<Node*>(handed[0])->Value, 1);
    EXPECT_EQ(handed[1], content);
    std::vector<TComponent*> fromContent;
    content->GetChildren([&](TComponent* c) { fromContent.push_back(c); }, &control);
    // Asked directly, the content hands out nothing, which keeps its child from being written
    // twice. The child names the control as its parent component, in agreement with that.
    EXPECT_TRUE(fromContent.empty());
    EXPECT_EQ(content->GetChild(0)->GetParentComponent(), &control);

    FakeScene scene;
    Node root(nullptr);
    EXPECT_EQ(root.GetParentComponent(), nullptr);
    // Given a scene, the call makes the object one of its roots instead of a child of another
    // object.
    root.SetParentComponent(&scene);
    EXPECT_EQ(scene.Roots, (std::vector<TvgObject*>{&root}));
    EXPECT_EQ(root.GetParentComponent(), &scene);
    scene.RemoveObject(&root);
}

TEST(Object, CloneChildFromStreamAdoptsTheChildrenReadAsNotStored)
{
    Node target(nullptr);
    MakeNode(&target, "", 99);
    std::string text =
        "object TNode\n"
        "  Value = 4\n"
        "  object A: TNode\n"
        "    Value = 1\n"
        "    object TNode\n"
        "      Value = 11\n"
        "    end\n"
        "  end\n"
        "  object TNode\n"
        "    Value = 2\n"
        "  end\n"
        "end\n";
    TMemoryStream s(TBytes(text.begin(), text.end()));
    target.CloneChildFromStream(s);
    // The old child with value 99 is replaced by the two children of the streamed object. The node
    // with value 11 stays below the first of them and is marked not stored as well, and the name A
    // is dropped.
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2}));
    EXPECT_FALSE(target.GetChild(0)->Stored());
    EXPECT_FALSE(target.GetChild(0)->GetChild(0)->Stored());
    EXPECT_EQ(target.GetChild(0)->Name(), "");

    Node untouched(nullptr);
    MakeNode(&untouched, "", 5);
    // Neither an unreadable stream nor a valid object without children may cost the target the
    // child it has.
    TMemoryStream bad(TBytes{'x'});
    untouched.CloneChildFromStream(bad);
    std::string empty = "object TNode\nend\n";
    TMemoryStream none(TBytes(empty.begin(), empty.end()));
    untouched.CloneChildFromStream(none);
    EXPECT_EQ(Values(untouched), (std::vector<int>{5}));
}

TEST(Object, TriggersStopThenStartTheChildAnimationsInOrder)
{
    // Declared before the host, so it outlives the animations that write to it while the host is
    // destroyed.
    std::vector<std::string> log;
    Node host(nullptr);
    auto make = [&](const std::string& name, const std::string& trigger) {
        auto* a = new FakeAnimation(nullptr);
        a->SetName(name);
        a->Trigger = trigger;
        a->Log = &log;
        host.AddObject(a);
        return a;
    };
    FakeAnimation* fade = make("Fade", "IsMouseOver=true");
    make("Glow", "");
    make("fade", "");
    // Only a running animation is stopped before the trigger, so the log holds one stop but three
    // triggers.
    fade->Running = true;
    host.StartTriggerAnimation(&host, "IsMouseOver");
    EXPECT_EQ(log, (std::vector<std::string>{"stop Fade", "trigger Fade IsMouseOver", "trigger Glow IsMouseOver",
                                             "trigger fade IsMouseOver"}));
    log.clear();
    host.StartAnimation("FADE");
    host.StopAnimation("fade");
    // Names match whatever their case, and every match is meant. Starting goes from the first
    // child to the last, stopping from the last to the first.
    EXPECT_EQ(log, (std::vector<std::string>{"start Fade", "start fade", "stop fade", "stop Fade"}));
}

TEST(Object, AWaitingTriggerSurvivesTheHostBeingFreedByThePump)
{
    auto* host = new Node(nullptr);
    auto* a = new FakeAnimation(nullptr);
    // A trigger text is needed for StartTrigger to set Running; without it there would be nothing
    // to wait for.
    a->Trigger = "IsFocused=true";
    host->AddObject(a);
    auto* b = new FakeAnimation(nullptr);
    b->Trigger = "IsFocused=true";
    host->AddObject(b);
    int pumps = 0;
    vgSetProcessMessages([&] {
        ++pumps;
        delete host;  // an event frees the whole tree while the call waits
    });
    host->StartTriggerAnimationWait(host, "IsFocused");
    vgSetProcessMessages(nullptr);
    // After the first pump the call has to notice that the host is gone and return. A second pump
    // would delete the host again.
    EXPECT_EQ(pumps, 1);
}

TEST(Object, AnimateFloatMakesAChildAnimationThatFreesItselfLater)
{
    FakeClock clock;
    SetDefaultClock(&clock);
    RegisterClass(FakeAnimation::StaticClassInfo());
    Node host(nullptr);
    host.AnimateFloat("Opacity", 0.5f, 0.3f);
    ASSERT_EQ(host.ChildrenCount(), 1);
    auto* ani = dynamic_cast<FakeAnimation*>(host.GetChild(0));
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->PropertyName, "Opacity");
    EXPECT_EQ(ani->StopValue, 0.5f);
    EXPECT_EQ(ani->Duration, 0.3f);
    EXPECT_TRUE(ani->StartFromCurrent);
    EXPECT_TRUE(ani->Running);
    EXPECT_EQ(ani->Owner(), &host);
    // The end of the run leads to a release that is already due, so vgProcessReleases frees the
    // animation without the clock moving.
    ani->Finish();
    vgProcessReleases();
    EXPECT_EQ(host.ChildrenCount(), 0);

    // The waiting form pumps until the run ends, then frees the animation itself.
    int pumps = 0;
    vgSetProcessMessages([&] {
        // Clears the flag without calling Finish, so the wait has to end by looking at the running
        // state and not by the callback.
        if (++pumps == 3)
            static_cast<FakeAnimation*>(host.GetChild(0))->Running = false;
    });
    host.AnimateFloatWait("Opacity", 1.0f);
    vgSetProcessMessages(nullptr);
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(host.ChildrenCount(), 0);
    // Restores the registry for later tests, and shows that AnimateFloat throws when the animation
    // class cannot be found by name.
    UnRegisterClass(FakeAnimation::StaticClassInfo());
    EXPECT_THROW(host.AnimateFloat("Opacity", 1.0f), EConvertError);
    SetDefaultClock(nullptr);
}

TEST(Object, AWaitForAnAnimationThatNeverEndsIsBounded)
{
    FakeClock clock;
    SetDefaultClock(&clock);
    RegisterClass(FakeAnimation::StaticClassInfo());
    Node host(nullptr);
    int pumps = 0;
    vgSetProcessMessages([&] {
        ++pumps;
        clock.Advance(100);  // time passes, the animation keeps running (a loop)
    });
    host.AnimateFloatWait("Opacity", 1.0f, 0.5f);
    vgSetProcessMessages(nullptr);
    // The limit is 10500 ms. The 105th pump lands exactly on it and the wait still goes on; the
    // 106th, at 10600 ms, is past it and ends the wait.
    EXPECT_EQ(pumps, 106);  // 0.5 s of run and 10 s of grace, in 100 ms steps
    EXPECT_EQ(host.ChildrenCount(), 0);
    UnRegisterClass(FakeAnimation::StaticClassInfo());
    SetDefaultClock(nullptr);
}
