// The inspector on a windowless scene: which rows it lists, which editor a row gets, how edits
// are committed or refused, its keys, scrolling, events through a designer, and "Edit...".
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "ScrollSupport.h"
#include "vg_bitmap.h"
#include "vg_bounds.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_designer.h"
#include "vg_font.h"
#include "vg_form.h"
#include "vg_inspector.h"
#include "vg_messagepopup.h"
#include "vg_path.h"
#include "vg_popupbox.h"
#include "vg_registry.h"
#include "vg_strings.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

// Serves both as the values of Kind and as the elements of the set Options. In the set an
// element's ordinal is its bit: tkOne is 1, tkTwo 2, tkThree 4.
enum TThingKind { tkOne, tkTwo, tkThree };
using TPokeEvent = std::function<void(TPersistent* Sender, int Strength)>;

// The names stand in the order of the enumerators, since a name's index is taken as its ordinal.
// Reordering one without the other would make the inspector show and write the wrong value.
const TEnumInfo& KindInfo()
{
    static const TEnumInfo info{"TThingKind", {"tkOne", "tkTwo", "tkThree"}};
    return info;
}

// One published member of every kind the inspector tells apart.
class TThing : public TvgObject {
    // Also declares StaticClassInfo, which is defined below the class.
    VG_DECLARE_CLASS
public:
    explicit TThing(TComponent* AOwner) : TvgObject(AOwner) {}
    // The initial values are the texts the tests expect in the rows, such as "3", "0.25" and
    // "[tkOne]" for the set value 1. Change one and the expected labels and editor texts have to
    // change with it.
    int64_t Count = 3;
    double Ratio = 0.25;
    bool Flag = false;
    TThingKind Kind = tkTwo;
    std::string Caption = "hello";
    int64_t Options = 1;
    TvgBrush Fill{vgBrushSolid, 0xFFFF0000};
    TvgBounds Margins{vgRect(1, 2, 3, 4)};
    TvgFont Font;
    TvgBitmap Bitmap{4, 4};
    TvgPathData Path;
    TNotifyEvent OnPoke;
    TPokeEvent OnPush;
};

// Builds the property table once, on the first call, and hands out the same object from then on.
// The names given here are the row names and path parts the tests look up, so "Fill.Color" starts
// from the "Fill" registered here. Setters receive a TVariant and convert it to the member's type
// themselves.
const TClassInfo& TThing::StaticClassInfo()
{
    static const TClassInfo info = [] {
        using T = TThing;
        TClassInfo c("TThing", &TvgObject::StaticClassInfo(), TComponent::Factory<T>());
        c.AddProperty<T>(
            "Count", TPropKind::Integer, [](const T& t) { return t.Count; },
            [](T& t, const TVariant& v) { t.Count = v.ToInt(); });
        c.AddProperty<T>(
            "Ratio", TPropKind::Float, [](const T& t) { return t.Ratio; },
            [](T& t, const TVariant& v) { t.Ratio = v.ToFloat(); });
        c.AddProperty<T>(
            "Flag", TPropKind::Boolean, [](const T& t) { return t.Flag; },
            [](T& t, const TVariant& v) { t.Flag = v.ToBool(); });
        c.AddEnum<T>(
            "Kind", KindInfo(), [](const T& t) { return int64_t(t.Kind); },
            [](T& t, const TVariant& v) { t.Kind = TThingKind(v.ToInt()); });
        c.AddProperty<T>(
            "Caption", TPropKind::String, [](const T& t) { return t.Caption; },
            [](T& t, const TVariant& v) { t.Caption = v.ToString(); });
        c.AddSet<T>(
            "Options", KindInfo(), [](const T& t) { return t.Options; },
            [](T& t, const TVariant& v) { t.Options = v.ToInt(); });
        // A null setter is what makes this value read-only.
        c.AddProperty<T>(
            "Serial", TPropKind::Integer, [](const T&) { return int64_t(7); }, nullptr);
        c.AddObject<T>("Fill", [](T& t) { return static_cast<TPersistent*>(&t.Fill); });
        c.AddObject<T>("Margins", [](T& t) { return static_cast<TPersistent*>(&t.Margins); });
        c.AddObject<T>("Font", [](T& t) { return static_cast<TPersistent*>(&t.Font); });
        c.AddObject<T>("Bitmap", [](T& t) { return static_cast<TPersistent*>(&t.Bitmap); });
        c.AddObject<T>("Path", [](T& t) { return static_cast<TPersistent*>(&t.Path); });
        // Returns the same object as "Margins", so if the one row is listed and the other is not,
        // the ReadOnly mark is the sole cause.
        c.AddObject<T>("Frozen", [](T& t) { return static_cast<TPersistent*>(&t.Margins); }).ReadOnly = true;
        c.AddEvent<T>("OnPoke", "TNotifyEvent", &T::OnPoke);
        // Its signature differs from that of OnPoke, which lets the tests check that one designer
        // handler can be bound to either.
        c.AddEvent<T>("OnPush", "TPokeEvent", &T::OnPush);
        return c;
    }();
    return info;
}

// A designer that knows handlers by name.
class TRecordingDesigner : public TvgDesigner {
public:
    TRecordingDesigner() : TvgDesigner(nullptr) {}
    void SelectObject(TComponent*, TvgObject*, const std::vector<TvgObject*>&) override {}
    void Modified(TComponent*) override {}
    std::string UniqueName(TComponent*, const std::string& ClassName) override { return ClassName + "1"; }
    bool IsSelected(TComponent*, const TPersistent*) override { return false; }
    // A named type instead of a lambda, so that GetMethodName can ask a method for it and read the
    // name back. Calls points into the designer that made the handler, so a bound event may be
    // fired only while that designer exists.
    struct Handler {
        std::string Name;
        std::vector<std::string>* Calls;
        void operator()(TPersistent*) const { Calls->push_back(Name); }
    };
    TvgMethod AddMethod(const std::string& MethodName) override
    {
        // An empty name yields an empty method, which leaves an event unassigned.
        if (MethodName.empty())
            return {};
        return Handler{MethodName, &calls};
    }
    std::string GetMethodName(const TvgMethod& Method) override
    {
        // target gives null when the method is empty or holds some other callable; such a method
        // has the empty name.
        const Handler* h = Method.target<Handler>();
        return h ? h->Name : std::string();
    }
    std::vector<std::string> calls;
};

// Answers every message popup at once and keeps the texts it showed.
class AnsweringHost : public IvgMessagePopupHost {
public:
    // Joins the texts of the popup's labels, one per line, and returns mrOk without waiting, so a
    // refused edit cannot stall the test. The recorded text is later searched for the property's
    // name.
    int RunModal(TvgMessagePopup& Popup) override
    {
        std::vector<TvgObject*> all;
        Popup.AddObjectsToList(all);
        std::string text;
        for (TvgObject* o : all)
            if (auto* l = dynamic_cast<TvgLabel*>(o))
                text += l->Text() + "\n";
        texts.push_back(text);
        return mrOk;
    }
    void Close(TvgMessagePopup&) override {}
    std::vector<std::string> texts;
};

// Gives each test a 300 x 200 inspector, a fresh TThing and a message host that answers by itself.
// The list changes collects the names reported by OnChangeProperty; merely selecting a row can add
// to it, so a test clears it right before the step it wants to count.
class InspectorTest : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        // Registering the controls anywhere in this program installs the windowed message layer;
        // with a display a refusal would then wait modally for a user. Answered here instead.
        previousHost = vgMessagePopupHost();
        vgSetMessagePopupHost(&messages);
        vgRegisterInspectorClasses();
        style = std::make_unique<FreshDefaultStyle>();
        inspector = Make<TvgInspector>(0, 0, 300, 200);
        // Created without an owner, so the fixture frees it itself.
        thing = std::make_unique<TThing>(nullptr);
        inspector->OnChangeProperty = [this](TPersistent*, const std::string& Name) { changes.push_back(Name); };
    }
    void TearDown() override
    {
        // A test's designer is a local variable and is already gone here, so the global pointer is
        // cleared before anything else is torn down.
        GlobalDesigner = nullptr;
        // The inspector may still have this object selected. It has to let go of it by itself,
        // which FreeingTheSelectedObjectEmptiesTheInspector checks.
        thing.reset();
        // The host in use is a member of this fixture, so the former one has to be back before the
        // fixture is destroyed.
        vgSetMessagePopupHost(previousHost);
        ScrollFixture::TearDown();
    }
    // The top-level row names in order.
    std::vector<std::string> TopRows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < inspector->Count(); ++i)
            out.push_back(inspector->ItemByIndex(i)->Text());
        return out;
    }
    // A path without a row gives an empty list, just as a row without children does; a caller that
    // merely loops over the result will not notice the difference.
    std::vector<std::string> ChildRows(const std::string& Path)
    {
        std::vector<std::string> out;
        TvgTreeViewItem* row = inspector->RowOf(Path);
        for (int i = 0; row && i < row->Count(); ++i)
            out.push_back(row->ItemByIndex(i)->Text());
        return out;
    }
    // The placeholder differs from every expected value, so a missing label shows up as a failed
    // comparison instead of a null access.
    std::string Label(const std::string& Path)
    {
        TvgLabel* l = TvgInspector::ValueLabel(inspector->RowOf(Path));
        return l ? l->Text() : "<no label>";
    }
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with the
    // former selection. Selecting also commits a text box still open on the row before, so it can
    // write to the object.
    void Select(const std::string& Path)
    {
        TvgTreeViewItem* row = inspector->RowOf(Path);
        ASSERT_NE(row, nullptr) << Path;
        inspector->SetSelected(row);
    }
    // Compares exactly, case included, unlike the inspector's own matching of disabled names.
    static bool Has(const std::vector<std::string>& V, const std::string& S)
    {
        return std::find(V.begin(), V.end(), S) != V.end();
    }

    TvgInspector* inspector = nullptr;
    std::unique_ptr<TThing> thing;
    std::vector<std::string> changes;
    AnsweringHost messages;
    IvgMessagePopupHost* previousHost = nullptr;
};

TEST_F(InspectorTest, ListsWritablePublishedPropertiesSortedWithTheirValueTexts)
{
    inspector->SetSelectedObject(thing.get());
    const std::vector<std::string> rows = TopRows();
    // Uses the library's text comparison and not byte order. Two names that compare equal would
    // still count as sorted.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
        return vgCompareWideText(a, b, false) < 0;
    }));
    // A dot leads into a sub-object, whose rows can be found while their parent is folded. A
    // sub-object's own label is its class name. "Margins.Left" is 1 from vgRect(1, 2, 3, 4), while
    // "Font.Size" is the default of TvgFont, which TThing leaves alone.
    const struct {
        const char* path;
        const char* label;
    } values[] = {
        {"Count", "3"},       {"Ratio", "0.25"},           {"Flag", "False"},     {"Kind", "tkTwo"},
        {"Caption", "hello"}, {"Options", "[tkOne]"},      {"Fill", "TvgBrush"},  {"Margins", "TvgBounds"},
        {"Font", "TvgFont"},  {"Fill.Color", "#FFFF0000"}, {"Margins.Left", "1"}, {"Font.Size", "11"},
    };
    for (const auto& v : values)
        EXPECT_EQ(Label(v.path), v.label) << v.path;
    // Read-only members are left out: a value without setter and a sub-object marked so.
    EXPECT_FALSE(Has(rows, "Serial"));
    EXPECT_FALSE(Has(rows, "Frozen"));
    // Sub-objects nest their own properties under a collapsed row.
    EXPECT_FALSE(inspector->RowOf("Margins")->IsExpanded());
    // Nested rows are sorted by name as well, hence Bottom before Left and not the order of the
    // rect's fields.
    EXPECT_EQ(ChildRows("Margins"), (std::vector<std::string>{"Bottom", "Left", "Right", "Top"}));
    // Events only on request.
    EXPECT_FALSE(Has(rows, "OnPoke"));
}

TEST_F(InspectorTest, RowsShownAndHidden)
{
    const struct {
        const char* name;
        std::vector<std::string> disabled;
        bool showProperties, showEvents;
        std::vector<std::string> shown, hidden;
    } cases[] = {
        {"defaults", {}, true, false, {"Count", "Caption"}, {"OnPoke", "OnPush", "Serial"}},
        {"disabled in another case", {"COUNT", "caption"}, true, false, {"Ratio"}, {"Count", "Caption"}},
        {"events too", {}, true, true, {"Count", "OnPoke", "OnPush"}, {"Serial"}},
        {"events only", {}, false, true, {"OnPoke", "OnPush"}, {"Count", "Fill"}},
        {"a disabled event", {"onpoke"}, true, true, {"OnPush"}, {"OnPoke"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deselecting first and selecting again last makes the rows come from the settings of this
        // case alone. Every case sets all three settings, so nothing carries over from the one
        // before.
        inspector->SetSelectedObject(nullptr);
        TvgWideStringList list;
        for (const std::string& d : c.disabled)
            list.Add(d);
        inspector->SetDisabledProperties(list);
        inspector->SetShowProperties(c.showProperties);
        inspector->SetShowEvents(c.showEvents);
        inspector->SetSelectedObject(thing.get());
        const std::vector<std::string> rows = TopRows();
        for (const std::string& s : c.shown)
            EXPECT_TRUE(Has(rows, s)) << s;
        for (const std::string& h : c.hidden)
            EXPECT_FALSE(Has(rows, h)) << h;
    }
    // Events have empty values, and those of nested objects are never listed.
    EXPECT_EQ(Label("OnPush"), "");
    // Events are still switched on from the last case; with them off, the loop below would prove
    // nothing about nested ones.
    inspector->SetShowProperties(true);
    // rfind with position 0 can match at the very start alone, so 0 means that the name begins
    // with "On".
    for (const std::string& n : ChildRows("Font"))
        EXPECT_NE(n.rfind("On", 0), 0u) << n;
}

TEST_F(InspectorTest, EachKindGetsItsEditor)
{
    inspector->SetSelectedObject(thing.get());
    enum Editor { None, Text, Popup, Button };
    const struct {
        const char* path;
        Editor editor;
        const char* text;
    } cases[] = {
        {"Count", Text, "3"},
        {"Ratio", Text, "0.25"},
        {"Caption", Text, "hello"},
        {"Options", Text, "[tkOne]"},
        {"Kind", Popup, "tkTwo"},
        {"Flag", Popup, "False"},
        {"Fill", Button, "Edit..."},
        {"Font", Button, "Edit..."},
        {"Bitmap", Button, "Edit..."},
        {"Path", Button, "Edit..."},
        {"Fill.Gradient", Button, "Edit..."},
        {"Margins", None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Select(c.path);
        // Takes the first visible editor in the order popup box, text box, button.
        const Editor shown = inspector->ComboBox()->Visible()     ? Popup
                             : inspector->EditBox()->Visible()    ? Text
                             : inspector->EditButton()->Visible() ? Button
                                                                  : None;
        EXPECT_EQ(shown, c.editor);
        TvgLabel* label = TvgInspector::ValueLabel(inspector->RowOf(c.path));
        ASSERT_NE(label, nullptr);
        // The editor covers the label; a row without editor keeps its label.
        EXPECT_EQ(label->Visible(), c.editor == None);
        // Each editor keeps its text in its own control, so the text is read from the one
        // expected; a row without editor is compared with the empty string.
        const std::string text = c.editor == Text     ? inspector->EditBox()->Text()
                                 : c.editor == Popup  ? inspector->ComboBox()->Text()
                                 : c.editor == Button ? inspector->EditButton()->Text()
                                                      : std::string();
        EXPECT_EQ(text, c.text);
        if (c.editor != None) {
            // Over the value column of its row.
            TvgControl* e = inspector->ActiveEditor();
            // The value column starts 150 units in and each level of nesting indents by 19, so a
            // row of Level 2 expects 2 * 19 + 150 = 188.
            EXPECT_FLOAT_EQ(e->Position()->X(), inspector->RowOf(c.path)->Level() * 19 + 150);
            EXPECT_FLOAT_EQ(e->Height(), 17);
        }
    }
    // The popup box lists every name of the enumeration.
    Select("Kind");
    EXPECT_EQ(inspector->ComboBox()->Items().Count(), 3);
}

TEST_F(InspectorTest, CommitsTypedValuesAndRefusesOnesThatDoNotConvert)
{
    inspector->SetSelectedObject(thing.get());
    // The cases run in order on the same object, and a refused one expects the label left by the
    // last accepted one: "4x2" and "" both leave the "42" typed before them. Reordering or
    // removing a case changes what the later ones must show. A comma is taken as decimal separator
    // too, so "0,5" becomes 0.5.
    const struct {
        const char* path;
        const char* typed;
        bool accepted;
        const char* label;
    } cases[] = {
        {"Count", "42", true, "42"},
        {"Count", "4x2", false, "42"},
        {"Count", "", false, "42"},
        {"Ratio", "1.23456", true, "1.235"},
        {"Ratio", "0,5", true, "0.5"},
        {"Ratio", "half", false, "0.5"},
        {"Caption", "Wörter", true, "Wörter"},
        {"Options", "[tkTwo,tkThree]", true, "[tkTwo,tkThree]"},
        {"Options", "[tkFour]", false, "[tkTwo,tkThree]"},
        {"Fill.Color", "#FF00FF00", true, "#FF00FF00"},
        // A colour row takes colours only; six digits are opaque.
        {"Fill.Color", "hello", false, "#FF00FF00"},
        {"Fill.Color", "", false, "#FF00FF00"},
        {"Fill.Color", "#12", false, "#FF00FF00"},
        {"Fill.Color", "#0000FF", true, "#FF0000FF"},
        {"Fill.Color", "#FF00FF00", true, "#FF00FF00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " <- " + c.typed);
        Select(c.path);
        // Cleared after Select, because selecting can itself commit the previous row's box or
        // report a change; what is counted below belongs to this edit.
        changes.clear();
        messages.texts.clear();
        inspector->EditBox()->SetText(c.typed);
        // Commits the box's text, called directly so that the test does not depend on focus or
        // keys.
        inspector->EditorChange(inspector->EditBox());
        // An accepted edit also has to wipe an earlier error: the "1.23456" case follows two
        // refused ones and still expects an empty LastError.
        EXPECT_EQ(inspector->LastError().empty(), c.accepted) << inspector->LastError();
        EXPECT_EQ(changes.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(Label(c.path), c.label);
        // A refusal is told in one message naming the property where a window system is up.
        if (TEventLoop::Instance().Windows()) {
            // Has to be an ASSERT, since texts[0] is read below for a refused value.
            ASSERT_EQ(messages.texts.size(), c.accepted ? 0u : 1u);
            // Takes the last part of the path: "Fill.Color" gives "Color". Without a dot rfind
            // returns npos, and npos + 1 wraps round to 0, so "Count" stays whole.
            const std::string path = c.path, name = path.substr(path.rfind('.') + 1);
            if (!c.accepted) {
                EXPECT_NE(messages.texts[0].find(name), std::string::npos) << messages.texts[0];
            }
        } else {
            EXPECT_TRUE(messages.texts.empty());
        }
    }
    EXPECT_EQ(thing->Count, 42);
    EXPECT_DOUBLE_EQ(thing->Ratio, 0.5);
    EXPECT_EQ(thing->Caption, "Wörter");
    // tkTwo is bit 2 and tkThree bit 4, together 6.
    EXPECT_EQ(thing->Options, 6);
    EXPECT_EQ(thing->Fill.GetSolidColor(), 0xFF00FF00u);
}

TEST_F(InspectorTest, EnumerationsChangeThroughThePopupBox)
{
    inspector->SetSelectedObject(thing.get());
    // Cleared before Select here, because the notices that selecting causes are themselves under
    // test.
    changes.clear();
    Select("Kind");
    // Setting the box up notifies while it is hidden: reported, nothing written.
    ASSERT_FALSE(changes.empty());
    for (const std::string& c : changes)
        EXPECT_EQ(c, "Kind");
    EXPECT_EQ(thing->Kind, tkTwo);
    changes.clear();
    // The index in the box is the ordinal of the value, so 2 picks tkThree. Now that the box is
    // shown, the choice is written and reported exactly once.
    inspector->ComboBox()->SetItemIndex(2);
    EXPECT_EQ(thing->Kind, tkThree);
    EXPECT_EQ(Label("Kind"), "tkThree");
    EXPECT_EQ(changes, (std::vector<std::string>{"Kind"}));
    Select("Flag");
    // For a boolean, index 1 stands for True.
    inspector->ComboBox()->SetItemIndex(1);
    EXPECT_TRUE(thing->Flag);
    // Moving to another row commits the shown text box first.
    Select("Count");
    // Left uncommitted on purpose: no EditorChange follows, so the 9 can reach Count only through
    // the change of selection.
    inspector->EditBox()->SetText("9");
    Select("Ratio");
    EXPECT_EQ(thing->Count, 9);
}

TEST_F(InspectorTest, KeysMoveBetweenRowsAndFoldThem)
{
    inspector->SetSelectedObject(thing.get());
    // The layout is brought up to date before rows are counted, here and after each fold or unfold
    // below.
    inspector->Realign();
    const int count = inspector->GlobalCount();
    ASSERT_GT(count, 5);
    // Focuses the active editor, sends the key through the inspector and returns what is left of
    // it. DialogKey takes the code by reference: 0 means the inspector used the key, an unchanged
    // code that it was left to the editor. The codes are 35 End, 36 Home, 38 Up, 40 Down, 107
    // numeric plus and 109 numeric minus.
    auto key = [&](uint16_t K) {
        inspector->ActiveEditor()->SetFocus();
        uint16_t k = K;
        inspector->DialogKey(k, 0);
        return k;
    };
    Select("Caption");  // a text box: Home and End stay with it
    TvgTreeViewItem* caption = inspector->Selected();
    EXPECT_EQ(key(36), 36);
    EXPECT_EQ(inspector->Selected(), caption);
    EXPECT_EQ(key(35), 35);
    EXPECT_EQ(inspector->Selected(), caption);
    EXPECT_EQ(key(40), 0);
    // GlobalIndex counts through the rows as they are listed, so Down is one step further.
    EXPECT_EQ(inspector->Selected()->GlobalIndex(), caption->GlobalIndex() + 1);
    EXPECT_EQ(key(38), 0);
    EXPECT_EQ(inspector->Selected(), caption);
    Select("Kind");  // a popup box: Home and End move
    EXPECT_EQ(key(35), 0);
    EXPECT_EQ(inspector->Selected()->GlobalIndex(), inspector->GlobalCount() - 1);
    TvgTreeViewItem* last = inspector->Selected();
    key(40);  // Down on the last row
    EXPECT_EQ(inspector->Selected(), last);
    // Numeric plus on a row without children changes nothing visible.
    Select("Count");
    key(107);
    inspector->Realign();
    EXPECT_EQ(inspector->GlobalCount(), count);
    // It opens a sub-object's rows; minus folds them again.
    Select("Margins");
    ASSERT_FALSE(inspector->ActiveEditor()->Visible());  // no editor: the keys are the tree's
    // Font has child rows and also a visible button, so the key helper has an editor to focus,
    // which Margins cannot offer.
    Select("Font");
    key(107);
    inspector->Realign();
    // Opening adds just the direct children, as those that have rows of their own are still
    // folded.
    EXPECT_EQ(inspector->GlobalCount(), count + inspector->RowOf("Font")->Count());
    key(109);
    inspector->Realign();
    EXPECT_EQ(inspector->GlobalCount(), count);
}

TEST_F(InspectorTest, EditorFollowsItsRowAndTurnsTransparentOutOfView)
{
    inspector->SetSelectedObject(thing.get());
    inspector->Realign();
    Select("Caption");
    TvgControl* e = inspector->EditBox();
    const float y0 = e->Position()->Y();
    EXPECT_FLOAT_EQ(e->Opacity(), 1);
    ASSERT_NE(inspector->VScrollBar(), nullptr);
    // 19 is the height of one row, so the row and its editor have to move up by that much.
    inspector->VScrollBar()->SetValue(19);
    // Called directly after setting the value, so that the inspector's handling of a scroll is
    // sure to have run.
    inspector->VScrollChange(inspector->VScrollBar());
    EXPECT_NEAR(e->Position()->Y(), y0 - 19, 0.5);
    inspector->VScrollBar()->SetValue(inspector->VScrollBar()->Max());
    inspector->VScrollChange(inspector->VScrollBar());
    // The editor stays Visible while its row is out of view and is made unseen through Opacity
    // alone, so a check of Visible does not tell whether the user can see it.
    EXPECT_TRUE(e->Visible());
    EXPECT_FLOAT_EQ(e->Opacity(), 0);

    // A row above opening or closing moves the edited row, and its editor with it.
    inspector->VScrollBar()->SetValue(0);
    inspector->VScrollChange(inspector->VScrollBar());
    // Ratio is edited in the same shared text box as Caption, so e is still the editor to watch.
    Select("Ratio");
    const float before = e->Position()->Y();
    TvgTreeViewItem* fill = inspector->RowOf("Fill");
    // The test needs Fill above the edited row, which the sorting by name provides; a row below
    // would move nothing.
    ASSERT_LT(fill->GlobalIndex(), inspector->Selected()->GlobalIndex());
    fill->SetIsExpanded(true);
    // Each child row that appears pushes the edited row down by 19.
    EXPECT_NEAR(e->Position()->Y(), before + 19 * fill->Count(), 0.5);
    fill->SetIsExpanded(false);
    EXPECT_NEAR(e->Position()->Y(), before, 0.5);
}

TEST_F(InspectorTest, ChangingWhatIsListedKeepsTheTypedValueAndHidesTheEditor)
{
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"events shown or hidden", [this] { inspector->SetShowEvents(!inspector->ShowEvents()); }},
        {"properties hidden and shown again",
         [this] {
             // Hiding takes the row of the open editor away, so the typed value has to be
             // committed at this first call, before the second lists the rows anew.
             inspector->SetShowProperties(false);
             inspector->SetShowProperties(true);
         }},
    };
    inspector->SetSelectedObject(thing.get());
    // Raised for every case, to 11 and then 12, so a value committed in the first case cannot pass
    // for that of the second.
    int64_t typed = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select("Count");
        inspector->EditBox()->SetText(std::to_string(++typed));
        c.change();
        // Committed before its row went away; no editor stands over the new rows.
        EXPECT_EQ(thing->Count, typed);
        EXPECT_EQ(Label("Count"), std::to_string(typed));
        EXPECT_EQ(inspector->Selected(), nullptr);
        EXPECT_FALSE(inspector->EditBox()->Visible());
    }
    Select("Kind");
    // Rebuilding the rows directly has to put the popup box away too, not just the text box
    // checked above.
    inspector->Rebuild();
    EXPECT_FALSE(inspector->ComboBox()->Visible());
}

TEST_F(InspectorTest, EventsGoThroughTheDesigner)
{
    inspector->SetShowEvents(true);
    inspector->SetSelectedObject(thing.get());
    // Without a designer the box shows nothing and commits nothing.
    Select("OnPoke");
    EXPECT_EQ(inspector->EditBox()->Text(), "");
    inspector->EditBox()->SetText("ThingPoke");
    inspector->EditorChange(inspector->EditBox());
    EXPECT_FALSE(thing->OnPoke);

    TRecordingDesigner designer;
    // From here on a name typed into an event row is turned into a method by AddMethod and shown
    // through GetMethodName.
    GlobalDesigner = &designer;
    for (const char* event : {"OnPoke", "OnPush"}) {
        SCOPED_TRACE(event);
        Select(event);
        inspector->EditBox()->SetText(std::string("Thing") + event);
        inspector->EditorChange(inspector->EditBox());
        EXPECT_EQ(Label(event), std::string("Thing") + event);
    }
    ASSERT_TRUE(thing->OnPoke);
    ASSERT_TRUE(thing->OnPush);
    // Fires the events as a control would, which shows that the rows stored callable handlers and
    // not merely names.
    thing->OnPoke(thing.get());
    thing->OnPush(thing.get(), 5);  // the other signature reaches the handler with its sender
    EXPECT_EQ(designer.calls, (std::vector<std::string>{"ThingOnPoke", "ThingOnPush"}));
    // Shown again by the designer's name for it.
    inspector->Rebuild();
    Select("OnPush");
    EXPECT_EQ(inspector->EditBox()->Text(), "ThingOnPush");
}

TEST_F(InspectorTest, EditOpensTheEditorOfTheValuesClass)
{
    // The editors are one set shared by the whole program. The functions installed below capture
    // locals of this test by reference, so the saved copy has to be put back before the test ends.
    TvgInspectorEditors saved = vgInspectorEditors();
    std::vector<std::string> opened;
    TvgInspectorEditors& e = vgInspectorEditors();
    // Each function checks that it was handed the very object inside thing and not a copy. The
    // brush editor also receives the selected object, whereas the path editor receives the
    // inspector as owner.
    e.Brush = [&](TvgBrush* B, TComponent* Sel) {
        opened.push_back(B == &thing->Fill && Sel == thing.get() ? "brush" : "wrong brush");
    };
    e.Gradient = [&](TvgGradient* G) { opened.push_back(G == &thing->Fill.Gradient() ? "gradient" : "wrong"); };
    e.Bitmap = [&](TvgBitmap* B) {
        // Edits the bitmap in place; the width of 9 checked on thing below shows that the change
        // arrived.
        B->SetSize(9, 9);
        opened.push_back(B == &thing->Bitmap ? "bitmap" : "wrong");
    };
    e.PathData = [&](TvgPathData* P, TComponent* Owner) {
        opened.push_back(P == &thing->Path && Owner == inspector ? "path" : "wrong");
    };
    e.Font = [&](TvgFont* F) {
        F->SetFamily("Serif");
        opened.push_back("font");
    };
    inspector->SetSelectedObject(thing.get());
    for (const char* path : {"Fill", "Fill.Gradient", "Bitmap", "Path", "Font"}) {
        Select(path);
        changes.clear();
        inspector->EditButton()->Click();
        // The report carries the property's own name without its path, hence "Gradient" for
        // "Fill.Gradient". Wrapping one side in std::string compares the characters instead of two
        // pointers.
        EXPECT_EQ(changes, (std::vector<std::string>{path == std::string("Fill.Gradient") ? "Gradient" : path}));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"brush", "gradient", "bitmap", "path", "font"}));
    EXPECT_EQ(thing->Bitmap.Width(), 9);
    EXPECT_EQ(thing->Font.Family(), "Serif");
    // Without an editor for the class the click says so and reports no change.
    e.Font = nullptr;
    changes.clear();
    // The loop ended on "Font", so that row is still selected and the button belongs to it.
    inspector->EditButton()->Click();
    EXPECT_EQ(inspector->LastError(), "No font dialog is available");
    EXPECT_TRUE(changes.empty());
    vgInspectorEditors() = saved;
}

TEST_F(InspectorTest, FreeingTheSelectedObjectEmptiesTheInspector)
{
    auto* button = new TvgButton(nullptr);
    inspector->SetSelectedObject(button);
    EXPECT_GT(inspector->Count(), 10);
    Select("Text");
    // The text is still uncommitted when the object dies, so the inspector has to drop it together
    // with the row and must not write it to the freed button.
    inspector->EditBox()->SetText("typed into a dying object");
    delete button;
    EXPECT_EQ(inspector->SelectedObject(), nullptr);
    EXPECT_EQ(inspector->Count(), 0);
    EXPECT_FALSE(inspector->EditBox()->Visible());
    // A real control: read-only state properties never show, its events only on request.
    auto* other = new TvgButton(nullptr);
    inspector->SetSelectedObject(other);
    const std::vector<std::string> rows = TopRows();
    for (const char* hidden : {"IsMouseOver", "IsFocused", "IsVisible", "OnClick"})
        EXPECT_FALSE(Has(rows, hidden)) << hidden;
    for (const char* shown : {"Text", "Opacity", "Font", "FontFill", "Position"})
        EXPECT_TRUE(Has(rows, shown)) << shown;
    inspector->SetShowEvents(true);
    EXPECT_TRUE(Has(TopRows(), "OnClick"));
    // Deselected before the button is deleted, the ordinary order, in contrast to the first half
    // of the test.
    inspector->SetSelectedObject(nullptr);
    delete other;
}

// Written and read back: its settings come along, its rows and editors do not.
TEST_F(InspectorTest, TravelsThroughAStreamWithItsSettingsOnly)
{
    TvgWideStringList hidden;
    hidden.Add("Opacity");
    inspector->SetDisabledProperties(hidden);
    inspector->SetShowEvents(true);
    inspector->SetSelectedObject(thing.get());
    TMemoryStream m;
    inspector->SaveToStream(m);
    // The stream is in text form, so the class names of parts that must stay out can be searched
    // for directly.
    const std::string text(m.Bytes().begin(), m.Bytes().end());
    for (const char* absent : {"TvgTreeViewItem", "TvgTextBox", "TvgPopupBox", "TvgLabel", "TvgButton"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    // Writing left the position at the end; reading has to start from the beginning.
    m.SetPosition(0);
    // Read without an owner, so the unique_ptr is what frees the copy.
    std::unique_ptr<TComponent> read(CreateObjectFromTextStream(nullptr, m));
    auto* copy = dynamic_cast<TvgInspector*>(read.get());
    ASSERT_NE(copy, nullptr) << text;
    EXPECT_TRUE(copy->ShowEvents());
    ASSERT_EQ(copy->DisabledProperties().Count(), 1) << text;
    EXPECT_EQ(copy->DisabledProperties().Items(0), "Opacity");
    // The rows come from a selected object, and the copy has none, so its list is empty.
    EXPECT_EQ(copy->Count(), 0);
}

TEST(InspectorText, FloatsAreWrittenWithAtMostThreeDecimals)
{
    // Trailing zeros are dropped and large values are written out in full. A value that rounds to
    // zero loses its sign: -0.0001 gives "0" and not "-0".
    const std::map<double, std::string> cases{{0, "0"},           {1, "1"},       {0.5, "0.5"},
                                              {1.23456, "1.235"}, {-0.0001, "0"}, {1234567.125, "1234567.125"},
                                              {-2.5, "-2.5"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(vgInspectorFloatText(v), text) << v;
    // Shown with the user's decimal separator.
    EXPECT_EQ(vgInspectorFloatText(1.23456, ","), "1,235");
    // A whole number gets no separator at all.
    EXPECT_EQ(vgInspectorFloatText(-2, ","), "-2");
}

}  // namespace
