/*
 * Drives the text boxes through the entry points a window uses, such as keys, characters, mouse,
 * clipboard and context menu, and checks the text, caret, selection and events that result.
 * EditorFixture supplies a windowless scene and a root; boxes made with Add belong to that root
 * and are styled at once, so a test can use their parts directly. Positions and lengths count
 * characters, not bytes, which is why several tests use characters of more than one byte. One test
 * draws the editors under a fake clock and compares the picture with a stored one, and the last
 * checks the UTF-8 conversion without a scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Clock.h"
#include "FakeTimerQueue.h"
#include "TextBoxSupport.h"
#include "vg_animation.h"
#include "vg_filter_pixbuf.h"
#include "vg_font.h"
#include "vg_shapes.h"
#include "vg_spinbox.h"
#include "vg_textchars.h"

namespace {

// Four bytes of UTF-8 that the box must count as one character.
const std::string Grin = "\U0001F600";  // outside the Basic Multilingual Plane
const std::string Acute = "e\u0301";    // e and a combining acute accent: two characters

// Only names the suite; no fake clock is installed here, so these tests should not wait for
// animations.
class TextBox : public EditorFixture {};

TEST_F(TextBox, KeySequencesStepByCharacterOverAstralAndCombiningCharacters)
{
    auto* box = Add<TvgTextBox>(10, 10, 200, 22);
    box->SetText("a" + Grin + Acute + " b");  // a, 😀, e, ◌́, space, b
    box->SetFocus();
    // Six characters, though the text takes ten bytes: 1 for a, 4 for the emoji, 3 for e with its
    // accent, 2 for the space and b.
    ASSERT_EQ(box->SelLength(), 6);  // the focus selects all
    // The steps form one sequence: each starts from the text, caret and selection the one before
    // left, so adding or removing a step shifts the expectations after it. The caret is one end of
    // the selection and the other end stays put: Shift+Home from 3 selects 0 to 3 with the caret
    // at 0, then Shift+End selects 3 to 4. A plain Left moves on from the caret, not to the
    // selection's edge: with 0 to 3 selected and the caret at 3 it lands on 2.
    struct Step {
        const char* what;
        uint16_t key;
        char32_t ch;
        TShiftState shift;
        std::string text;
        int caret, selStart, selLength;
    } steps[] = {
        {"Home", vkHome, 0, 0, "a" + Grin + Acute + " b", 0, 0, 0},
        {"Right", vkRight, 0, 0, "a" + Grin + Acute + " b", 1, 1, 0},
        {"Right over the astral character", vkRight, 0, 0, "a" + Grin + Acute + " b", 2, 2, 0},
        {"Shift+Right takes the base letter", vkRight, 0, ssShift, "a" + Grin + Acute + " b", 3, 2, 1},
        {"Shift+Right takes the mark", vkRight, 0, ssShift, "a" + Grin + Acute + " b", 4, 2, 2},
        {"Backspace deletes the selection", vkBack, 0, 0, "a" + Grin + " b", 2, 2, 0},
        {"Backspace deletes the astral character whole", vkBack, 0, 0, "a b", 1, 1, 0},
        {"End", vkEnd, 0, 0, "a b", 3, 3, 0},
        {"Ctrl+Left to the word", vkLeft, 0, ssCtrl, "a b", 2, 2, 0},
        {"Ctrl+Left to the start", vkLeft, 0, ssCtrl, "a b", 0, 0, 0},
        {"Ctrl+Right before the second word", vkRight, 0, ssCtrl, "a b", 2, 2, 0},
        {"Delete after the caret", vkDelete, 0, 0, "a ", 2, 2, 0},
        {"typing an astral character", 0, U'\U0001F600', 0, "a " + Grin, 3, 3, 0},
        {"typing a combining mark", 0, U'\u0301', 0, "a " + Grin + "\u0301", 4, 4, 0},
        {"Left splits mark from base", vkLeft, 0, 0, "a " + Grin + "\u0301", 3, 3, 0},
        {"Shift+Home selects leftwards", vkHome, 0, ssShift, "a " + Grin + "\u0301", 0, 0, 3},
        {"Shift+End from there flips the selection", vkEnd, 0, ssShift, "a " + Grin + "\u0301", 4, 3, 1},
        {"typing replaces the selection", 0, U'x', 0, "a " + Grin + "x", 4, 4, 0},
        {"Ctrl+Z does nothing", 0, U'z', ssCtrl, "a " + Grin + "x", 4, 4, 0},
        {"Ctrl+A selects all", 0, U'a', ssCtrl, "a " + Grin + "x", 4, 0, 4},
        {"Shift+Left shrinks it at the caret's end", vkLeft, 0, ssShift, "a " + Grin + "x", 3, 0, 3},
        {"Left without Shift collapses", vkLeft, 0, 0, "a " + Grin + "x", 2, 2, 0},
        {"Delete removes the astral character whole", vkDelete, 0, 0, "a x", 2, 2, 0},
        {"End", vkEnd, 0, 0, "a x", 3, 3, 0},
        {"Delete at the end removes nothing", vkDelete, 0, 0, "a x", 3, 3, 0},
    };
    for (const auto& s : steps) {
        // KeyDown takes key and character by reference and may change them, so it gets copies and
        // the table stays as written.
        uint16_t k = s.key;
        char32_t c = s.ch;
        box->KeyDown(k, c, s.shift);
        EXPECT_EQ(box->Text(), s.text) << s.what;
        EXPECT_EQ(box->CaretPosition(), s.caret) << s.what;
        EXPECT_EQ(box->SelStart(), s.selStart) << s.what;
        EXPECT_EQ(box->SelLength(), s.selLength) << s.what;
    }
}

TEST_F(TextBox, WordPositionsStopOnlyAtSpaces)
{
    auto* box = Add<TvgTextBox>(10, 10, 200, 22);
    // A word starts after a space, and only there. From 3 in "ab cd", already the start of a word,
    // the previous one is 0 and the next stop is the end, 5. A run of spaces is passed as one, so
    // 6 in "ab  cd" goes back to 4, and the comma in "a,b c" does not stop the way from 0 to 4. At
    // either end of the text the position stays within it.
    struct {
        std::string text;
        int from, prev, next;
    } cases[] = {
        {"ab cd", 1, 0, 3},
        {"ab cd", 5, 3, 5},
        {"ab cd", 3, 0, 5},
        {"ab  cd", 6, 4, 6},
        {"a,b c", 0, 0, 4},
        {"", 0, 0, 0},
        {"x " + Grin + Grin, 4, 2, 4},
    };
    for (const auto& c : cases) {
        // The positions are passed in, so neither the focus nor the caret matters here.
        box->SetText(c.text);
        EXPECT_EQ(box->PrevWordPos(c.from), c.prev) << c.text << " from " << c.from;
        EXPECT_EQ(box->NextWordPos(c.from), c.next) << c.text << " from " << c.from;
    }
}

TEST_F(TextBox, EventsOfEditingAndCommitting)
{
    auto* box = Add<TvgTextBox>(10, 10, 200, 22);
    auto* other = Add<TvgTextBox>(10, 40, 200, 22);
    // The counts run on through the whole test, so each expectation includes the events of the
    // steps before it.
    int tracking = 0, typing = 0, change = 0;
    box->OnChangeTracking = [&](TPersistent*) { ++tracking; };
    box->OnTyping = [&](TPersistent*) { ++typing; };
    box->OnChange = [&change, box](TPersistent* Sender) {
        EXPECT_EQ(Sender, box);
        ++change;
    };
    box->SetText("abc");
    box->SetText("abc");
    EXPECT_EQ(tracking, 1);  // code changes track, equal texts do not
    box->SetFocus();
    other->SetFocus();
    EXPECT_EQ(change, 0);  // leaving an unedited box commits nothing
    box->SetFocus();
    // Drops the selection the focus made; otherwise Backspace would delete the whole text instead
    // of finding nothing before the caret.
    Key(box, vkHome);
    Key(box, vkBack);  // at position 0: nothing removed, still a typing event
    EXPECT_EQ(box->Text(), "abc");
    EXPECT_EQ(typing, 1);
    Char(box, U'x');
    EXPECT_EQ(typing, 2);
    // One from SetText and one from the typed x. The Backspace that removed nothing counted as
    // typing but not as a change of the text.
    EXPECT_EQ(tracking, 2);
    Key(box, vkReturn);
    Key(box, vkReturn);
    EXPECT_EQ(change, 2);  // each Enter commits again
    // The box was edited since it got the focus, so leaving it commits, even right after Enter has
    // done so.
    other->SetFocus();
    EXPECT_EQ(change, 3);  // and so does the focus loss
    box->SetFocus();
    // The focus has selected everything again, so this one key empties the box.
    Key(box, vkDelete);  // deleting the focus's selection: no typing event
    EXPECT_EQ(box->Text(), "");
    EXPECT_EQ(typing, 2);
}

TEST_F(TextBox, ClipboardFilterMaxLengthAndPassword)
{
    auto* box = Add<TvgTextBox>(10, 10, 200, 22);
    box->SetFocus();
    // A filter keeps typed letters out, yet the clipboard letters pass with Ctrl.
    box->SetFilterChar("0123456789");
    Type(box, U"1a2");
    EXPECT_EQ(box->Text(), "12");
    // With Ctrl held, a and c are commands and not text, so the filter of digits does not stop
    // them.
    Char(box, U'a', ssCtrl);
    Char(box, U'c', ssCtrl);
    EXPECT_EQ(vgClipboardText(), "12");
    // Drops the selection and puts the caret last, so the paste is appended instead of replacing
    // "12".
    Key(box, vkEnd);
    vgSetClipboardText("ab");
    Char(box, U'v', ssCtrl);  // pasted text is not filtered
    EXPECT_EQ(box->Text(), "12ab");
    Char(box, U'a', ssCtrl);
    Char(box, U'x', ssCtrl);
    EXPECT_EQ(box->Text(), "");
    EXPECT_EQ(vgClipboardText(), "12ab");
    box->SetFilterChar("");

    // What counts is the length after the selection is replaced. With a limit of 5 and two of
    // "abcde" selected, two new characters give 5 - 2 + 2 = 5 and fit, while three give 6 and
    // nothing is inserted. The cut at the line break comes before that check: "one\r\ntwo" is
    // eight characters long, yet "one" goes in, whereas "abcdef" is still too long by one.
    struct {
        const char* what;
        std::string text, clip;
        int selStart, selLength;
        std::string expect;
    } pastes[] = {
        {"fits", "abc", "de", 3, 0, "abcde"},
        {"two over two", "abcde", "xy", 1, 2, "axyde"},
        {"three over two is refused whole", "abcde", "xyz", 1, 2, "abcde"},
        {"typing over the limit", "abcde", "", 5, 0, "abcde"},
        {"a paste with line breaks keeps its first line", "", "one\r\ntwo", 0, 0, "one"},
        {"a bare LF too", "ab", "c\nd", 2, 0, "abc"},
        {"the first line is still refused whole when too long", "", "abcdef\nx", 0, 0, ""},
    };
    box->SetMaxLength(5);
    for (const auto& p : pastes) {
        // The text goes in first, since the selection set next refers to it.
        box->SetText(p.text);
        box->SetSelStart(p.selStart);
        box->SetSelLength(p.selLength);
        int typing = 0;
        box->OnTyping = [&](TPersistent*) { ++typing; };
        // A row without clipboard text types a q instead of pasting.
        if (p.clip.empty()) {
            Char(box, U'q');
        } else {
            vgSetClipboardText(p.clip);
            box->PasteFromClipboard();
        }
        EXPECT_EQ(box->Text(), p.expect) << p.what;
        // Holds for refused input too: the "xyz" that does not fit leaves the text alone but still
        // drops the selection of two.
        EXPECT_EQ(box->SelLength(), 0) << p.what;
        if (p.clip.empty()) {
            EXPECT_EQ(typing, 1) << p.what;  // a refused key still counts as typing
        }
    }
    // Zero means no limit, not an empty box: the six letters of "secret" have to stand below.
    box->SetMaxLength(0);

    // A password box hands its secret to nobody: no copy, no cut.
    box->SetPassword(true);
    box->SetText("secret");
    // A known text, so that a clipboard overwritten or emptied by the calls below would show.
    vgSetClipboardText("before");
    box->SelectAll();
    box->CopyToClipboard();
    Char(box, U'x', ssCtrl);
    // Shift+Delete is the other key for cutting. A refused cut must not delete either, which the
    // check of the text covers.
    Key(box, vkDelete, ssShift);
    EXPECT_EQ(vgClipboardText(), "before");
    EXPECT_EQ(box->Text(), "secret");
    // Brings the enabled states up to date before they are read. The items are Cut at 0, Copy at 1
    // and Delete at 3, so a password can be deleted but not taken out.
    box->UpdatePopupMenu();
    EXPECT_FALSE(box->PopupMenuItems()[0].Enabled);
    EXPECT_FALSE(box->PopupMenuItems()[1].Enabled);
    EXPECT_TRUE(box->PopupMenuItems()[3].Enabled);
}

TEST_F(TextBox, ContextMenuItemsAndTheirStates)
{
    auto* box = Add<TvgTextBox>(10, 10, 200, 22);
    // Points at the menu items handed to the callback, not at a copy, and is used again after the
    // callback has returned.
    std::vector<TvgTextMenuItem>* shown = nullptr;
    TvgPoint at{};
    vgSetTextMenuProc([&](TvgCustomTextBox*, std::vector<TvgTextMenuItem>& Items, TvgPoint P) {
        shown = &Items;
        at = P;
    });
    box->SetText("hello");
    box->SetFocus();
    // Cut and Delete need a selection and a box that can be written to, Copy needs only the
    // selection, and Paste needs clipboard text and a writable box. Select All is off when
    // everything is selected already.
    struct {
        const char* what;
        bool readOnly;
        int selStart, selLength;
        std::string clip;
        bool cut, copy, paste, del, all;
    } cases[] = {
        {"all selected", false, 0, 5, "x", true, true, true, true, false},
        {"nothing selected, empty clipboard", false, 2, 0, "", false, false, false, false, true},
        {"read only with a selection", true, 1, 2, "x", false, true, false, false, true},
    };
    for (const auto& c : cases) {
        box->SetReadOnly(c.readOnly);
        box->SetSelStart(c.selStart);
        box->SetSelLength(c.selLength);
        vgSetClipboardText(c.clip);
        box->ContextMenu(vgPoint(10.4f, 20.6f));
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->size(), 5u);
        const char* captions[] = {"Cut", "Copy", "Paste", "Delete", "Select All"};
        const bool states[] = {c.cut, c.copy, c.paste, c.del, c.all};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ((*shown)[size_t(i)].Caption, captions[i]);
            EXPECT_EQ((*shown)[size_t(i)].Enabled, states[i]) << c.what << ": " << captions[i];
        }
    }
    // The point arrives rounded to whole pixels: 10.4 becomes 10 and 20.6 becomes 21.
    EXPECT_EQ(at.X, 10);
    EXPECT_EQ(at.Y, 21);
    // The last row left the box read only, which would keep Delete from working. Three characters
    // from position 1 are "ell", so "ho" remains.
    box->SetReadOnly(false);
    box->SetSelStart(1);
    box->SetSelLength(3);
    (*shown)[3].OnClick();  // Delete
    EXPECT_EQ(box->Text(), "ho");
}

TEST_F(TextBox, MouseFocusClickAndScrolling)
{
    // Narrow on purpose: the text has to be wider than the box for the scrolling checks to mean
    // something.
    auto* box = Add<TvgTextBox>(10, 10, 60, 22);
    box->SetText("one two three four five six seven");
    box->MouseDown(mbLeft, ssLeft, 30, 11);
    box->MouseUp(mbLeft, 0, 30, 11);
    EXPECT_TRUE(box->IsFocused());
    EXPECT_EQ(box->SelLength(), box->TextLength());  // the focusing click keeps the select-all
    // A move message that leaves the caret where it is keeps it too.
    const float end = box->ContentRect().Right + 5;
    // Presses to the right of the content, where the caret already stands at the end of the text,
    // so the move that follows does not shift it.
    box->MouseDown(mbLeft, ssLeft | ssDouble, end, 11);
    box->MouseMove(ssLeft, end, 11, 0, 0);
    box->MouseUp(mbLeft, 0, end, 11);
    EXPECT_EQ(box->SelLength(), box->TextLength());
    const int first = box->FirstVisibleChar();
    // This click comes when the box already has the focus, so unlike the first one it places the
    // caret and drops the selection.
    box->MouseDown(mbLeft, ssLeft, 5, 11);
    box->MouseUp(mbLeft, 0, 5, 11);
    EXPECT_EQ(box->SelLength(), 0);
    // FirstVisibleChar counts from 1 and the caret from 0: if character 20 is the first shown, the
    // caret before it is at 19.
    EXPECT_EQ(box->CaretPosition(), first - 1);  // before the first character shown
    // Home and End in turn force the box to scroll back and then out again to the caret.
    Key(box, vkHome);
    Key(box, vkEnd);
    EXPECT_GT(box->FirstVisibleChar(), 1);
    const TvgRect content = box->ContentRect();
    const float x = box->GetCharX(box->CaretPosition());
    EXPECT_GE(x, content.Left);
    EXPECT_LE(x, content.Right + 0.5f);
    // Scrolls back to the start, so that the press at the left edge below anchors the selection at
    // 0.
    Key(box, vkHome);
    EXPECT_EQ(box->FirstVisibleChar(), 1);
    // Dragging to the right selects up to the point.
    box->MouseDown(mbLeft, ssLeft, content.Left, 11);
    box->MouseMove(ssLeft, content.Left + 20, 11, 20, 0);
    box->MouseUp(mbLeft, 0, content.Left + 20, 11);
    EXPECT_GT(box->SelLength(), 0);
    EXPECT_EQ(box->SelStart(), 0);
    box->DblClick();
    EXPECT_EQ(box->SelLength(), box->TextLength());
}

TEST_F(TextBox, CaretPlacesByAlignment)
{
    auto* box = Add<TvgTextBox>(10, 10, 100, 22);
    box->SetTextAlign(vgTextAlignCenter);
    const TvgRect c = box->ContentRect();
    box->SetFocus();
    auto* caret = box->Caret();
    ASSERT_NE(caret, nullptr);
    TvgCanvas* canvas = scene->GetCanvas();
    // The canvas must measure with the box's own font, or the width below would not match the
    // box's.
    canvas->Font().Assign(*box->Font());
    const float a = canvas->TextWidth("a");
    // An empty box places its caret as if it held a single "a": centred, the caret stands half
    // that width left of the middle, and aligned far, a whole width before the right edge.
    EXPECT_NEAR(box->GetCharX(0), (c.Left + c.Right) / 2 - a / 2, 0.6f);
    box->SetTextAlign(vgTextAlignFar);
    EXPECT_NEAR(box->GetCharX(0), c.Right - a, 0.6f);
    box->SetPassword(true);
    box->SetText("abc");
    box->SetTextAlign(vgTextAlignNear);
    // Each hidden character takes half the font size, whatever the letter: at size 12, three of
    // them put the caret 18 past the left edge.
    EXPECT_FLOAT_EQ(box->GetCharX(3), c.Left + 3 * box->Font()->Size() / 2);
    // One pixel past the second hidden character still gives index 2, as the nearest gap between
    // characters.
    EXPECT_EQ(box->CharIndexAt(c.Left + 2 * box->Font()->Size() / 2 + 1), 2);
}

// At the end of the text the caret stands after the last letter, clear of its ink.
TEST_F(TextBox, CaretStandsAfterTheLastLetter)
{
    auto* box = Add<TvgTextBox>(10, 10, 160, 22);
    for (const char* text : {"Wall", "Tm", "x", "Zone 4"}) {
        SCOPED_TRACE(text);
        // Takes away the caret and the selection left by the round before, which would otherwise
        // be counted as ink.
        scene->SetFocused(nullptr);
        box->SetText(text);
        scene->PaintAll();  // no caret yet
        const TvgRect c = box->ContentRect();
        int inkRight = -1;
        // The content rectangle is relative to the box, which lies at 10, 10, while pixels are
        // counted in the scene.
        for (int y = 10 + int(c.Top); y < 10 + int(c.Bottom); ++y)
            for (int x = 10 + int(c.Left); x < 10 + int(c.Right); ++x)
                if (ChannelDistance(scene->Pixel(x, y), 0xFFFFFFFF) > 100)
                    inkRight = std::max(inkRight, x);
        // Still -1 when no pixel differs enough from white; without this check the comparison
        // below would pass on an empty box.
        ASSERT_GE(inkRight, 0) << "no text drawn";
        box->SetFocus();
        Key(box, vkEnd);
        ASSERT_NE(box->Caret(), nullptr);
        // With the last ink at 40, the caret may stand from 41 to 44. Faint edge pixels, within
        // 100 of white, do not count as ink.
        EXPECT_GE(10 + box->Caret()->Position()->X(), float(inkRight + 1));
        EXPECT_LE(10 + box->Caret()->Position()->X(), float(inkRight + 4)) << "and right after it";
    }
}

// A text set from code while the box is focused (the file dialog empties its name once a typed
// folder opens) takes the caret with it: drawn at the end of the new text, not where the old ended.
TEST_F(TextBox, CaretFollowsATextSetWhileFocused)
{
    auto* box = Add<TvgTextBox>(10, 10, 160, 22);
    box->SetFocus();
    box->SetText("Documents");
    Key(box, vkEnd);
    ASSERT_NE(box->Caret(), nullptr);
    const float empty = box->GetCharX(0) - 1;
    // Makes sure the old place is far from the new one, so a caret left behind cannot slip through
    // the tolerance of half a pixel.
    ASSERT_GT(box->Caret()->Position()->X(), empty + 20);
    for (const char* text : {"", "Do"}) {
        box->SetText(text);
        EXPECT_EQ(box->CaretPosition(), int(std::string(text).size())) << text;
        EXPECT_NEAR(box->Caret()->Position()->X(), *text ? std::ceil(box->GetCharX(2)) : empty, 0.5f) << text;
        // Puts the long text and its end caret back, so the next text starts from the same state.
        box->SetText("Documents");
        Key(box, vkEnd);
    }
}

TEST_F(TextBox, ClearButtonEmptiesAndCommits)
{
    auto* box = Add<TvgTextBoxClearBtn>(10, 10, 120, 22);
    // The button is a part of the style, so it exists only once the style is applied, which Add
    // has done.
    ASSERT_NE(box->ClearBtn(), nullptr);
    int change = 0;
    box->OnChange = [&](TPersistent*) { ++change; };
    box->SetText("filter");
    box->ClearBtn()->Click();
    EXPECT_TRUE(box->IsFocused());
    EXPECT_EQ(box->Text(), "");
    // The handler was set before SetText, so a total of one also shows that setting the text from
    // code commits nothing.
    EXPECT_EQ(change, 1);
}

TEST_F(TextBox, DataExchange)
{
    auto* box = Add<TvgTextBox>(10, 10, 120, 22);
    // A character beyond the basic plane must come back from the box unchanged.
    box->SetData(TVariant(std::string("x") + Grin));
    EXPECT_EQ(box->GetData().ToString(), "x" + Grin);
    box->SetData(TVariant(12.5));
    EXPECT_EQ(box->Text(), "12.5");
    // Null empties the box; it must not show up as a word or keep the old number.
    box->SetData(TVariant::Null());
    EXPECT_EQ(box->Text(), "");
}

TEST_F(TextBox, DefaultStyleHoldsEveryEditorWithItsParts)
{
    TvgObject* style = LoadDefaultStyleRoot();
    ASSERT_NE(style, nullptr) << DefaultStyleError();
    // A root alone is not enough: the reader must have reported no error either.
    EXPECT_EQ(DefaultStyleError(), "");
    struct {
        const char* name;
        std::vector<const char*> parts;
    } styles[] = {
        {"textboxstyle", {"content", "foreground", "selection", "focusring"}},
        {"roundtextboxstyle", {"content"}},
        {"hudtextboxstyle", {"content"}},
        {"hudroundtextboxstyle", {"content"}},
        {"textboxclearbtnstyle", {"content", "clearbutton"}},
        {"numberboxstyle", {"content"}},
        {"hudnumberboxstyle", {"content"}},
        {"spinboxstyle", {"content", "minusbutton", "plusbutton"}},
        {"hudspinboxstyle", {"content", "minusbutton", "plusbutton"}},
    };
    for (const auto& k : styles) {
        TvgObject* s = style->FindResource(k.name);
        // Stops the test here, since the parts are looked up through this pointer.
        ASSERT_NE(s, nullptr) << k.name;
        for (const char* part : k.parts)
            EXPECT_NE(s->FindResource(part), nullptr) << k.name << "." << part;
    }
}

// The editor fixture on a fake clock, so that the caret and the focus ring are at the same point
// in each run when the picture is taken.
class EditorPictures : public EditorFixture {
protected:
    void SetUp() override
    {
        vgFreeAniThread();  // a clock another test started runs on another queue
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        // Comes last, so that the scene and its boxes find the fake clock and queue already in
        // place.
        EditorFixture::SetUp();
    }
    void TearDown() override
    {
        // Comes first, for the opposite reason: the boxes and the scene go while the fake queue
        // can still be reached, and the defaults are cleared only when nothing here uses them.
        EditorFixture::TearDown();
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
    }
    // Declared before the queue, which is constructed from it.
    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
};

TEST_F(EditorPictures, EditorsLookAsBefore)
{
    root->SetFill(TvgBrush(vgBrushSolid, 0xFFF4F6F8));
    auto* plain = Add<TvgTextBox>(12, 12, 140, 22);
    plain->SetText("Kitchen lights");
    auto* accents = Add<TvgRoundTextBox>(168, 12, 140, 22);
    // A combining accent, a Greek letter and a fraction slash, so that the picture covers more
    // than plain Latin letters.
    accents->SetText("Cafe\u0301 \u03A9 1\u20442");
    auto* password = Add<TvgTextBox>(12, 46, 140, 22);
    password->SetPassword(true);
    password->SetText("secret");
    auto* far = Add<TvgTextBox>(168, 46, 140, 22);
    far->SetTextAlign(vgTextAlignFar);
    far->SetText("42.5");
    auto* spin = Add<TvgSpinBox>(12, 80, 140, 22);
    // Digits, maximum and type are set before the value, so that 12.5 meets them already in force.
    spin->SetDecimalDigits(1);
    spin->SetMax(6000);
    spin->SetValueType(vgValueFloat);
    spin->SetValue(12.5f);
    auto* number = Add<TvgNumberBox>(168, 80, 140, 22);
    number->SetValue(7);
    auto* clear = Add<TvgTextBoxClearBtn>(12, 114, 140, 22);
    clear->SetText("filter");
    auto* longText = Add<TvgTextBox>(168, 114, 140, 22);
    longText->SetText("A text much wider than its box, scrolled to its end");
    // A dark band from 148 to 194 for the two HUD boxes, which lie at 160 to 182. It is added
    // before them so that they are painted over it.
    auto* dark = new TvgRectangle(root.get());
    dark->SetBounds(0, 148, 320, 46);
    dark->Fill().SetSolidColor(0xFF1F3A5F);
    dark->Stroke().SetStyle(vgBrushNone);
    root->AddObject(dark);
    auto* hud = Add<TvgHudTextBox>(12, 160, 140, 22);
    hud->SetText("HUD box");
    auto* hudSpin = Add<TvgHudSpinBox>(168, 160, 140, 22);
    hudSpin->SetValue(3);
    auto* focused = Add<TvgTextBox>(12, 206, 296, 22);
    focused->SetText("Hallway lights, floor 1");
    focused->SetFocus();
    Key(focused, vkEnd);
    // "floor 1" has seven characters, so the caret goes from 23 back to 16 and the selection ends
    // at 23.
    for (int i = 0; i < 7; ++i)
        Key(focused, vkLeft, ssShift);  // "floor 1" selected, caret before it
    // Scrolls the long text without giving it the focus, which has to stay with the box above.
    longText->SetCaretPosition(longText->TextLength());
    queue.Advance(200);  // the focus ring's animation ends

    EXPECT_EQ(focused->SelText(), "floor 1");
    ASSERT_NE(focused->Caret(), nullptr);
    // The caret blinks, so this makes sure the 200 ms have not ended in a phase where the picture
    // would lack it.
    EXPECT_TRUE(focused->Caret()->Visible());
    scene->PaintAll();
    const auto artefact = TempDir() / "text-editors.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene->bitmap, ""));
    const std::string reference = (std::filesystem::path(JEK_FIXTURES) / "pictures" / "text-editors.png").string();
    // As in the other picture tests, a first character of 1 rewrites the reference and returns
    // without comparing.
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene->bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene->bitmap, expected)) << "see " << artefact;
}

TEST(TextChars, MalformedInputBecomesReplacementCharacters)
{
    // A lone lead byte gives one replacement character. In the last two rows the second byte is
    // not allowed after its lead byte, so the sequence breaks off there and each of the three
    // bytes is replaced on its own.
    struct {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xFF", U"\uFFFD"},
        {"\xC3", U"\uFFFD"},
        {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vgToChars(c.in), c.out);
        // The round trip starts from the decoded text, because replaced bytes cannot be had back;
        // U+FFFD itself is a valid character and survives.
        EXPECT_EQ(vgToChars(vgFromChars(c.out)), c.out);
    }
}

}  // namespace
