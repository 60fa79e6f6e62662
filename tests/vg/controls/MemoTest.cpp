/*
 * Drives whole memo controls through key presses, mouse calls and their methods, and checks caret,
 * text, selection, clipboard, events and undo afterwards. Most tests are tables: Press() feeds the
 * steps of a case to KeyDown() one by one, then the end state is compared. Clipboard text and the
 * memo menu handler are shared by the whole process, so tests set the text they need and the
 * teardown clears the handler. The last test runs on a fake clock and timer queue, paints several
 * memos and compares the result with a stored picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Clock.h"
#include "FakeTimerQueue.h"
#include "TextBoxSupport.h"
#include "vg_animation.h"
#include "vg_filter_pixbuf.h"
#include "vg_font.h"
#include "vg_memo.h"
#include "vg_shapes.h"
#include "vg_textchars.h"

namespace {

// Adds the memo classes and two helpers to the editor fixture. Memos made by Memo() all sit at the
// same place under the root, so tests speak to them directly and not by way of the scene.
class MemoFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        // Registered before the base fixture sets up, as the list fixture does with its own
        // classes.
        vgRegisterMemoClasses();
        EditorFixture::SetUp();
    }
    void TearDown() override
    {
        // The menu handler and the change handlers capture local variables of the test by
        // reference. Those are gone by now, so the handlers are removed before the base teardown,
        // where losing focus or being destroyed could still raise an event.
        vgSetMemoMenuProc(nullptr);
        for (int i = 0; i < root->ChildrenCount(); ++i)
            if (auto* m = dynamic_cast<TvgMemo*>(root->GetChild(i)))
                m->OnChange = m->OnChangeTracking = nullptr;
        EditorFixture::TearDown();
    }
    TvgMemo* Memo(const std::string& Text, float W = 200, float H = 100)
    {
        auto* m = Add<TvgMemo>(10, 10, W, H);
        m->SetText(Text);
        return m;
    }
    // Gives the caret as "line:position", both counted from 0, which keeps the tables short and
    // failures readable.
    static std::string Caret(TvgMemo* M)
    {
        const TCaretPosition c = M->CaretPosition();
        return std::to_string(c.Line) + ":" + std::to_string(c.Pos);
    }
};

// One key press: either a key code or a character, with the modifiers held during it. K() and C()
// build the two kinds and leave the other field 0.
struct Step {
    uint16_t Key;  // 0: type Char
    char32_t Char;
    TShiftState Shift;
};

constexpr Step K(uint16_t Key, TShiftState Shift = 0)
{
    return {Key, 0, Shift};
}
constexpr Step C(char32_t Ch, TShiftState Shift = 0)
{
    return {0, Ch, Shift};
}

void Press(TvgMemo* M, const std::vector<Step>& Steps)
{
    for (const Step& s : Steps) {
        // Copies, so nothing KeyDown() does to its key and character can change the table.
        uint16_t k = s.Key;
        char32_t c = s.Char;
        M->KeyDown(k, c, s.Shift);
    }
}

// Line 0: "a😀e◌́ b" — a non-BMP character and a combining mark, each one caret step.
const std::string kMixed = "a\U0001F600e\u0301 b\r\nxy";

TEST_F(MemoFixture, KeysMoveSelectAndEditByCharacters)
{
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        const char* Caret;
        std::string Text;
        std::string Sel;
    };
    // Ctrl with Shift and a letter types nothing, but Ctrl with Alt is how AltGr arrives, so that
    // character goes into the text. A word jump from the start lands at 5, on the b behind the
    // space.
    const std::vector<Case> cases = {
        {"right past the emoji", {K(vkRight), K(vkRight)}, "0:2", kMixed, ""},
        {"right onto the mark", {K(vkRight), K(vkRight), K(vkRight)}, "0:3", kMixed, ""},
        {"end of line", {K(vkEnd)}, "0:6", kMixed, ""},
        {"right at line end wraps", {K(vkEnd), K(vkRight)}, "1:0", kMixed, ""},
        {"ctrl+end", {K(vkEnd, ssCtrl)}, "1:2", kMixed, ""},
        {"home after ctrl+end", {K(vkEnd, ssCtrl), K(vkHome)}, "1:0", kMixed, ""},
        {"left at line start", {K(vkDown), K(vkLeft)}, "0:6", kMixed, ""},
        {"shift selects the emoji", {K(vkRight), K(vkRight, ssShift)}, "0:2", kMixed, "\U0001F600"},
        {"shift+end selects the rest", {K(vkRight, ssShift), K(vkEnd, ssShift)}, "0:6", kMixed, "a\U0001F600e\u0301 b"},
        {"ctrl+right jumps a word", {K(vkRight, ssCtrl)}, "0:5", kMixed, ""},
        {"ctrl+left back", {K(vkEnd), K(vkLeft, ssCtrl)}, "0:5", kMixed, ""},
        {"backspace takes the emoji whole", {K(vkRight), K(vkRight), K(vkBack)}, "0:1", "ae\u0301 b\r\nxy", ""},
        {"delete takes the mark alone",
         {K(vkRight), K(vkRight), K(vkRight), K(vkDelete)},
         "0:3",
         "a\U0001F600e b\r\nxy",
         ""},
        {"delete at line end joins", {K(vkEnd), K(vkDelete)}, "0:6", "a\U0001F600e\u0301 bxy", ""},
        {"backspace at line start joins", {K(vkDown), K(vkHome), K(vkBack)}, "0:6", "a\U0001F600e\u0301 bxy", ""},
        {"typing a non-BMP character", {K(vkEnd, ssCtrl), C(U'\U0001D11E')}, "1:3", kMixed + "\U0001D11E", ""},
        {"enter splits", {K(vkRight), K(vkReturn)}, "1:0", "a\r\n\U0001F600e\u0301 b\r\nxy", ""},
        {"typing replaces the selection",
         {K(vkRight, ssShift), K(vkRight, ssShift), C(U'Z')},
         "0:1",
         "Ze\u0301 b\r\nxy",
         ""},
        {"ctrl+shift+letter types nothing", {C(U'Q', ssCtrl | ssShift)}, "0:0", kMixed, ""},
        {"altgr letter is text", {C(U'\u20AC', ssCtrl | ssAlt)}, "0:1", "\u20AC" + kMixed, ""},
        {"down then up keeps the line", {K(vkDown), K(vkUp)}, "0:0", kMixed, ""},
        {"shift+down selects the line and its break", {K(vkDown, ssShift)}, "1:0", kMixed, "a\U0001F600e\u0301 b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new memo for each case, so neither text nor undo history carries over to the next.
        TvgMemo* m = Memo(kMixed);
        m->SetCaretPosition({0, 0});
        Press(m, c.Steps);
        EXPECT_EQ(Caret(m), c.Caret);
        EXPECT_EQ(m->Text(), c.Text);
        EXPECT_EQ(m->SelText(), c.Sel);
        delete m;
    }
}

// After the given number of undos the starting text has to be back. Typed characters go in one
// step, and a typed character that replaced a selection takes a single undo although it both
// deleted and inserted. Undos beyond the recorded actions leave the text as it is.
TEST_F(MemoFixture, UndoRestoresStepByStep)
{
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        int Undos;
        std::string Text;
    };
    const std::vector<Case> cases = {
        {"typed word in one step", {K(vkEnd, ssCtrl), C(U'p'), C(U'q')}, 1, kMixed},
        {"typed non-BMP then undo", {K(vkEnd, ssCtrl), C(U'\U0001D11E'), C(U'r')}, 1, kMixed},
        {"typing over a selection, one undo", {K(vkRight, ssShift), K(vkRight, ssShift), C(U'Z')}, 1, kMixed},
        {"backspace over the emoji", {K(vkRight), K(vkRight), K(vkBack)}, 1, kMixed},
        {"enter then undo", {K(vkEnd), K(vkReturn)}, 1, kMixed},
        {"two deletes then two undos", {K(vkDelete), K(vkDelete)}, 2, kMixed},
        {"more undos than actions", {C(U'x')}, 5, kMixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TvgMemo* m = Memo(kMixed);
        m->SetCaretPosition({0, 0});
        Press(m, c.Steps);
        for (int i = 0; i < c.Undos; ++i)
            m->UnDo();
        EXPECT_EQ(m->Text(), c.Text);
        delete m;
    }
}

TEST_F(MemoFixture, CtrlZDoesNothingTheMenuUndoes)
{
    TvgMemo* m = Memo("abc");
    m->SetCaretPosition({0, 3});
    Press(m, {C(U'd')});
    // Neither undoes the typed d nor inserts a z.
    Press(m, {C(U'z', ssCtrl)});
    EXPECT_EQ(m->Text(), "abcd");
    std::vector<TvgTextMenuItem>* shown = nullptr;
    // Keeps only a pointer to the items, which is read after ContextMenu() has returned. The test
    // therefore relies on that vector outliving the call.
    vgSetMemoMenuProc([&](TvgMemo*, std::vector<TvgTextMenuItem>& Items, TvgPoint) { shown = &Items; });
    m->ContextMenu(vgPoint(5, 5));
    ASSERT_NE(shown, nullptr);
    std::vector<std::string> captions;
    for (auto& i : *shown)
        captions.push_back(i.Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Undo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
    EXPECT_TRUE((*shown)[0].Enabled);
    EXPECT_FALSE((*shown)[2].Enabled);  // nothing selected to copy
    (*shown)[0].OnClick();
    EXPECT_EQ(m->Text(), "abc");
    // The menu is opened again to have its states worked out anew. Its only record has been used,
    // so Undo is now disabled.
    m->ContextMenu(vgPoint(5, 5));
    EXPECT_FALSE((*shown)[0].Enabled);
}

TEST_F(MemoFixture, EditingRulesAtTheEdges)
{
    // Read-only: Enter, typing, deleting and pasting insert nothing.
    TvgMemo* ro = Memo("abc");
    ro->SetReadOnly(true);
    // Filled first, so that Shift+Insert has something it could paste.
    vgSetClipboardText("zz");
    Press(ro, {K(vkReturn), C(U'q'), K(vkDelete), K(vkInsert, ssShift)});
    EXPECT_EQ(ro->Text(), "abc");

    // MaxLength 3 with "abc": typing inserts nothing and records nothing.
    TvgMemo* ml = Memo("abc");
    ml->SetMaxLength(3);
    Press(ml, {C(U'x')});
    EXPECT_EQ(ml->Text(), "abc");
    // A record for a character that was refused would make the next undo remove text that was
    // never typed.
    EXPECT_EQ(ml->UndoStack().Count(), 0);
    // Room for one more character, so the paste is cut to its first one instead of being refused.
    ml->SetMaxLength(4);
    vgSetClipboardText("12345");
    ml->SetCaretPosition({0, 3});
    ml->PasteFromClipboard();
    EXPECT_EQ(ml->Text(), "abc1");

    // CharCase converts what is set afterwards only.
    TvgMemo* lc = Memo("");
    lc->SetCharCase(vgecLowerCase);
    // The accented capital shows that the conversion covers more than ASCII.
    lc->SetText("ABC \u00C9");
    EXPECT_EQ(lc->Text(), "abc \u00E9");
    lc->SetCharCase(vgecUpperCase);
    EXPECT_EQ(lc->Text(), "abc \u00E9");

    // Shift+Delete with a selection cuts it to the clipboard.
    TvgMemo* cut = Memo("one two");
    cut->SelectAll();
    // The anchor is at 7, the end, and the steps count back from there: three of them put the
    // caret at 4 and select "two".
    Press(cut, {K(vkLeft, ssShift), K(vkLeft, ssShift), K(vkLeft, ssShift)});
    EXPECT_EQ(cut->SelText(), "two");  // Select All anchors at the end
    Press(cut, {K(vkDelete, ssShift)});
    EXPECT_EQ(cut->Text(), "one ");
    EXPECT_EQ(vgClipboardText(), "two");
    cut->SetText("abc");
    cut->SelectAll();
    // Shift+Backspace cuts as Shift+Delete does, so the clipboard gets the text.
    Press(cut, {K(vkBack, ssShift)});
    EXPECT_EQ(cut->Text(), "");
    EXPECT_EQ(vgClipboardText(), "abc");

    // After Select All, Shift+Left selects only the last character.
    TvgMemo* sa = Memo("hello");
    sa->SelectAll();
    Press(sa, {K(vkLeft, ssShift)});
    EXPECT_EQ(sa->SelText(), "o");
    sa->SetCaretPosition({0, 5});
    sa->SelectAll();
    EXPECT_EQ(sa->SelAnchor(), (TCaretPosition{0, 5}));
}

TEST_F(MemoFixture, WordJumpsAndDoubleClick)
{
    TvgMemo* m = Memo("abc def");
    struct Case {
        TCaretPosition From;
        TShiftState Shift;
        uint16_t Key;
        TCaretPosition To;
    };
    // From 3, directly behind "abc", the jump passes the start of "def" at 4 and goes on to the
    // line's end at 7.
    const Case cases[] = {
        {{0, 0}, ssCtrl, vkRight, {0, 4}},
        {{0, 3}, ssCtrl, vkRight, {0, 7}},
        {{0, 7}, ssCtrl, vkLeft, {0, 4}},
        {{0, 4}, ssCtrl, vkLeft, {0, 0}},
    };
    for (const Case& c : cases) {
        m->SetCaretPosition(c.From);
        Press(m, {K(c.Key, c.Shift)});
        EXPECT_EQ(m->CaretPosition(), c.To) << c.From.Pos;
    }
    // Double click: from the word's start to the next word's start, the last word to the line's end.
    const TvgRect r = m->ContentRect();
    m->SetFocus();  // the first press of a double click has focused it already
    // The word comes from the caret and not from the mouse: both double clicks below hit the same
    // point near the left edge, yet the second selects "def" because the caret was put at 5.
    m->SetCaretPosition({0, 1});
    m->MouseDown(mbLeft, ssLeft | ssDouble, r.Left + 2, r.Top + 2);
    EXPECT_EQ(m->SelText(), "abc ");
    m->SetCaretPosition({0, 5});
    m->MouseDown(mbLeft, ssLeft | ssDouble, r.Left + 2, r.Top + 2);
    EXPECT_EQ(m->SelText(), "def");
}

TEST_F(MemoFixture, MouseSelectsAndPointsMatchPositions)
{
    TvgMemo* m = Memo("first line\r\nsecond line\r\nthird");
    m->SetFocus();
    const float LH = m->LineHeight();
    // A press at a position's point lands on that position.
    for (TCaretPosition p : {TCaretPosition{0, 0}, {1, 3}, {2, 5}, {1, 11}}) {
        const TvgPoint pt = m->GetPositionPoint(p);
        // Half a unit to the right and half a line down, so the press lies inside the row and not
        // on the border between two positions.
        m->MouseDown(mbLeft, ssLeft, pt.X + 0.5f, pt.Y + LH / 2);
        m->MouseUp(mbLeft, ssLeft, pt.X + 0.5f, pt.Y + LH / 2);
        EXPECT_EQ(m->CaretPosition(), p) << p.Line << ":" << p.Pos;
    }
    const TvgPoint a = m->GetPositionPoint({0, 6});
    const TvgPoint b = m->GetPositionPoint({1, 6});
    m->MouseDown(mbLeft, ssLeft, a.X + 0.5f, a.Y + LH / 2);
    m->MouseMove(ssLeft, b.X + 0.5f, b.Y + LH / 2, 0, 0);
    m->MouseUp(mbLeft, ssLeft, b.X + 0.5f, b.Y + LH / 2);
    EXPECT_EQ(m->SelText(), "line\r\nsecond");
    std::vector<TvgRect> area;
    m->GetSelArea(area);
    // One rectangle for each line touched: the first begins where the drag began, the last ends
    // where it ended.
    ASSERT_EQ(area.size(), 2u);
    EXPECT_FLOAT_EQ(area[0].Left, a.X);
    EXPECT_FLOAT_EQ(area[1].Right, b.X);
    // A click without a drag leaves no selection.
    m->MouseDown(mbLeft, ssLeft, a.X, a.Y + 1);
    m->MouseUp(mbLeft, ssLeft, a.X, a.Y + 1);
    EXPECT_FALSE(m->Selected());
}

TEST_F(MemoFixture, PageDownKeepsTheCaretsX)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + " with words\r\n";
    TvgMemo* m = Memo(text, 200, 80);
    m->SetFocus();
    m->SetCaretPosition({0, 4});
    const float x = m->GetPositionPoint({0, 4}).X;
    Press(m, {K(vkNext)});
    EXPECT_GT(m->CaretPosition().Line, 0);
    // The caret can only stand between characters, so its x may be off by up to about one
    // character, taken here as the font size.
    EXPECT_NEAR(m->GetPositionPoint(m->CaretPosition()).X, x, m->Font()->Size());
    Press(m, {K(vkNext, ssShift)});
    EXPECT_FALSE(m->SelText().empty());
    Press(m, {K(vkPrior), K(vkPrior), K(vkPrior)});
    EXPECT_EQ(m->CaretPosition().Line, 0);
    EXPECT_FALSE(m->Selected());
}

// A wheel notch scrolls the scroll box's three small steps and the memo's own line step on top.
TEST_F(MemoFixture, AWheelNotchScrollsThreeStepsAndTheMemosOwn)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TvgMemo* m = Memo(text, 200, 80);
    // Without animation the bar has its new value as soon as MouseWheel() returns.
    m->SetAnimated(false);
    TvgScrollBar* bar = m->VScrollBar();
    ASSERT_TRUE(bar && bar->Visible());
    // Far enough from the top that scrolling back up is not cut off at 0.
    bar->SetValue(200);
    bool handled = false;
    m->MouseWheel(0, -120, handled);
    EXPECT_TRUE(handled);
    // A delta of -120 is one notch towards the user and raises the value. The 4 is the memo's own
    // step on top of the three small changes.
    EXPECT_FLOAT_EQ(bar->Value(), 200 + bar->SmallChange() * 3 + 4);
    // Passed by reference and left true by the first notch, so it is cleared before the second.
    handled = false;
    m->MouseWheel(0, 120, handled);
    EXPECT_FLOAT_EQ(bar->Value(), 200);
}

TEST_F(MemoFixture, ChangeEventsFollowTheRules)
{
    TvgMemo* m = Memo("abc");
    // Somewhere for the focus to go, since typed changes are reported only when the memo loses it.
    auto* other = Add<TvgTextBox>(10, 200, 100, 22);
    int changes = 0, tracking = 0;
    m->OnChange = [&](TPersistent*) { ++changes; };
    m->OnChangeTracking = [&](TPersistent*) { ++tracking; };
    m->SetFocus();
    Press(m, {K(vkEnd), C(U'd'), C(U'e')});
    // One call for each typed character; the End key changes no text and adds none.
    EXPECT_EQ(tracking, 2);
    EXPECT_EQ(changes, 0);  // typing alone commits at the focus loss
    other->SetFocus();
    EXPECT_EQ(changes, 1);
    m->SetFocus();
    other->SetFocus();
    EXPECT_EQ(changes, 1);  // nothing changed since the focus came back
    m->SetFocus();
    vgSetClipboardText("!");
    m->PasteFromClipboard();
    // Pasting reports its change at once, without waiting for the focus to leave, and so does the
    // Lines() operation after it.
    EXPECT_EQ(changes, 2);
    m->Lines().Add("more");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(m->Lines().Count(), 2);
}

TEST_F(MemoFixture, TextFromCodeAndLinesClearTheUndoHistory)
{
    TvgMemo* m = Memo("abc");
    m->SetCaretPosition({0, 3});
    Press(m, {C(U'd'), K(vkReturn), C(U'e')});
    ASSERT_GT(m->UndoStack().Count(), 0);
    m->SetText("x");
    EXPECT_EQ(m->UndoStack().Count(), 0);
    // With an empty history this has nothing to take back and must not bring the old text up
    // again.
    m->UnDo();
    EXPECT_EQ(m->Text(), "x");
    Press(m, {K(vkEnd), C(U'y')});
    m->Lines().Delete(0);
    EXPECT_EQ(m->UndoStack().Count(), 0);
    // Gives the history a record again, so that the count of 0 after the insertion means
    // something.
    Press(m, {C(U'q')});
    m->Lines().Insert(0, "top");
    EXPECT_EQ(m->UndoStack().Count(), 0);
    m->UnDo();
    EXPECT_EQ(m->Lines().Get(0), "top");
    // An undo whose offsets lie beyond a shorter text stays inside it.
    Press(m, {K(vkEnd, ssCtrl), C(U'z'), C(U'z')});
    const std::string before = m->Text();
    m->DeleteFrom({0, 0}, m->TextLength(), 0);  // not recorded: the history now names offsets past the end
    m->UnDo();
    // Counted in characters and not in UTF-8 bytes, to match TextLength().
    EXPECT_LE(m->TextLength(), int(vgToChars(before).size()));
}

TEST_F(MemoFixture, WordWrapBreaksAtTheContentWidth)
{
    TvgMemo* m = Memo("one two three four five six seven eight nine ten", 90, 120);
    // Lines() counts display lines, so the same text is one line now and several once it wraps.
    EXPECT_EQ(m->Lines().Count(), 1);
    m->SetWordWrap(true);
    EXPECT_GT(m->Lines().Count(), 2);
    const TvgRect r = m->ContentRect();
    // The extra 1 allows for rounding in the measured widths.
    for (int i = 0; i < m->Lines().Count(); ++i)
        EXPECT_LE(m->GetLineWidth(i), r.Right - r.Left + 1) << m->Lines().Get(i);
    m->SetCaretPosition({1, 0});
    const int off = m->PosToTextPos(m->CaretPosition());
    m->SetWordWrap(false);
    EXPECT_EQ(m->Lines().Count(), 1);
    EXPECT_EQ(m->CaretPosition().Line, 0);
    EXPECT_LE(m->CaretPosition().Pos, off);
}

TEST_F(MemoFixture, ClassesStreamTheirProperties)
{
    TvgMemo* m = Memo("a\r\nb");
    m->SetCharCase(vgecUpperCase);
    m->SetMaxLength(20);
    m->SetWordWrap(true);
    m->SetTextAlign(vgTextAlignCenter);
    TVariant v = m->GetData();
    // The upper case setting does not touch text that is already there; the "q" set next is
    // converted.
    EXPECT_EQ(v.ToString(), "a\r\nb");
    m->SetData(TVariant(std::string("q")));
    EXPECT_EQ(m->Text(), "Q");
    EXPECT_EQ(vgMemoClasses().size(), 2u);
    EXPECT_EQ(vgMemoClasses()[1]->Name(), "TvgHudMemo");
}

// Runs the memo fixture on a fake clock and timer queue, so caret and animations are in the same
// state at each painting.
class MemoPictures : public MemoFixture {
protected:
    void SetUp() override
    {
        // The animation thread goes before the clock and queue are exchanged, so nothing made on
        // the real ones is carried over.
        vgFreeAniThread();
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        MemoFixture::SetUp();
    }
    void TearDown() override
    {
        // The reverse of the setup: controls first, then the animation thread, and only then the
        // defaults, since the fake clock and queue die with the fixture.
        MemoFixture::TearDown();
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
    }
    // Declared before the queue, which is built from it.
    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
};

TEST_F(MemoPictures, MemosLookAsBefore)
{
    root->SetFill(TvgBrush(vgBrushSolid, 0xFFF4F6F8));
    auto* plain = Add<TvgMemo>(12, 12, 140, 90);
    plain->SetText("Kitchen\r\nHallway, floor 1\r\nCafe\u0301 \U0001F600 lights\r\nGarage");
    auto* wrapped = Add<TvgMemo>(168, 12, 140, 90);
    wrapped->SetWordWrap(true);
    wrapped->SetText("A long note about the garden lights that wraps at the edge of the memo.");
    auto* centred = Add<TvgMemo>(12, 112, 140, 60);
    centred->SetTextAlign(vgTextAlignCenter);
    centred->SetText("centred\r\ntext");
    auto* dark = new TvgRectangle(root.get());
    dark->SetBounds(160, 104, 160, 76);
    dark->Fill().SetSolidColor(0xFF1F3A5F);
    dark->Stroke().SetStyle(vgBrushNone);
    root->AddObject(dark);
    // Lies over the dark panel but is not its child. Its bounds are the root's, 8 to the right of
    // and below the panel's corner, and it is added later so that it is painted on top.
    auto* hud = Add<TvgHudMemo>(168, 112, 140, 60);
    hud->SetText("HUD memo\r\nsecond line");
    auto* focused = Add<TvgMemo>(12, 184, 296, 48);
    focused->SetText("Selected across\r\ntwo lines here");
    // Turned off before the focus arrives, so that the selection comes from the keys alone.
    focused->SetAutoSelect(false);
    focused->SetFocus();
    // Behind "Selected ", so Shift+Down selects "across", the break and "two lines" above the same
    // x.
    focused->SetCaretPosition({0, 9});
    Press(focused, {K(vkDown, ssShift)});
    // Lets the timers run for a fixed 200 before anything is painted.
    queue.Advance(200);

    EXPECT_EQ(focused->SelText(), "across\r\ntwo lines");
    ASSERT_NE(focused->Caret(), nullptr);
    // The caret is part of the picture, so it has to be in its shown state when the scene is
    // painted.
    EXPECT_TRUE(focused->Caret()->Visible());
    scene->PaintAll();
    // Written before the comparison, so the picture is there when the test fails.
    const auto artefact = TempDir() / "memos.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene->bitmap, ""));
    const std::string reference = (std::filesystem::path(JEK_FIXTURES) / "pictures" / "memos.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // In this mode the reference is replaced by the new picture and the comparison is skipped, so
    // the result should be looked at before it is kept.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene->bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene->bitmap, expected)) << "see " << artefact;
}

}  // namespace
