/*
 * Checks the text model beneath a memo without any control: how text splits into display lines,
 * how offsets and caret positions convert, what undo records and merges, and how the widest line
 * is followed. Line starts count characters from 1, while text offsets and caret positions count
 * from 0. Where widths matter, a measure of fixed width per character replaces a font, so expected
 * breaks can be found by counting. Edits go in through InsertAfter and DeleteFrom, and an option
 * on each call decides whether it is recorded for undo; SetText and the Lines() operations clear
 * that history.
 */
#include <gtest/gtest.h>

#include <random>

#include "vg_memolines.h"
#include "vg_textchars.h"

namespace {

// Every character 10 units wide: the breaks of a table are easy to follow.
float TenPerChar(std::u32string_view S)
{
    // Counts code points, so an astral character is 10 wide, and a letter with a combining mark is
    // 20.
    return 10.0f * float(S.size());
}

// Reads the lines through Lines(), which gives them as UTF-8 and without their breaks.
std::vector<std::string> LineTexts(TvgMemoText& m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.Lines().Count(); ++i)
        out.push_back(m.Lines().Items(i));
    return out;
}

TEST(MemoLines, DisplayLinesEndAtEveryKindOfBreak)
{
    // In "a\r\nb" the a, CR and LF take positions 1 to 3, so the second line starts at 4. CR LF is
    // one break, but LF CR is two, with an empty line between them. A break at the very end opens
    // an empty last line, while an empty text has no lines at all.
    struct {
        std::string text;
        TLinesBegs starts;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb", {1, 4}, {"a", "b"}},
        {"a\r\n", {1, 4}, {"a", ""}},
        {"", {}, {}},
        {"a\n\rb", {1, 3, 4}, {"a", "", "b"}},
        {"a\rb\nc", {1, 3, 5}, {"a", "b", "c"}},
        {"x\U0001F600\ny", {1, 4}, {"x\U0001F600", "y"}},  // the astral character is one position
        {"e\u0301\r\n\r\n", {1, 5, 7}, {"e\u0301", "", ""}},
    };
    for (const auto& c : cases) {
        TvgMemoText m;
        m.SetMeasure(TenPerChar);
        m.SetText(c.text);
        EXPECT_EQ(m.LinesBegs(), c.starts) << c.text;
        EXPECT_EQ(LineTexts(m), c.lines) << c.text;
    }
    // Without anything to measure with, the breaks still make lines.
    TvgMemoText bare;
    bare.SetText("a\nb");
    EXPECT_EQ(bare.LineCount(), 2);
}

TEST(MemoLines, PositionsConvertBothWays)
{
    TvgMemoText m;
    m.SetText("a\r\nb");
    // Unlike Lines(), RawLine() keeps the break that ends the line.
    EXPECT_EQ(vgFromChars(m.RawLine(0)), "a\r\n");
    struct {
        int32_t offset;
        TCaretPosition pos;
    } toPos[] = {{0, {0, 0}}, {1, {0, 1}}, {2, {0, 2}}, {3, {1, 0}}, {4, {1, 1}}};
    for (const auto& c : toPos)
        EXPECT_EQ(m.TextPosToPos(c.offset), c.pos) << c.offset;
    // Positions outside the text are pulled back into it. In {0, 9} the position is cut to the 3
    // characters of the raw line, break included. A line before the first gives 0, and a line
    // after the last gives the last line.
    struct {
        TCaretPosition pos;
        int32_t offset;
    } toOffset[] = {{{1, 5}, 4}, {{0, 9}, 3}, {{-2, 0}, 0}, {{7, 0}, 3}, {{1, 0}, 3}};
    for (const auto& c : toOffset)
        EXPECT_EQ(m.PosToTextPos(c.pos), c.offset) << c.pos.Line << "," << c.pos.Pos;
    TvgMemoText empty;
    EXPECT_EQ(empty.TextPosToPos(5), (TCaretPosition{0, 0}));
    EXPECT_EQ(empty.PosToTextPos({3, 3}), 0);
    EXPECT_EQ(empty.Lines().Count(), 0);

    TvgMemoText s;
    s.SetText("ab\r\ncd\nwrapped");
    struct {
        TCaretPosition from;
        int n;
        TCaretPosition to;
    } shifts[] = {
        {{0, 1}, 1, {0, 2}},  {{0, 2}, 1, {1, 0}},  // over the whole CR LF in one step
        {{1, 0}, -1, {0, 2}}, {{0, 0}, -1, {0, 0}}, {{1, 2}, 1, {2, 0}},
        {{2, 7}, 1, {2, 7}},  {{0, 0}, 14, {2, 7}},  // clamped to the end
        {{0, 0}, 3, {1, 0}},  {{0, 0}, 5, {1, 1}},   // the CR LF counts as two steps
    };
    for (const auto& c : shifts)
        EXPECT_EQ(s.ShiftPosition(c.from, c.n), c.to) << c.from.Line << "," << c.from.Pos << " by " << c.n;
}

TEST(MemoLines, WordWrapKeepsTokensWhole)
{
    // A width of 45 holds four characters, so "abc " fills the first line and d, character 5,
    // starts the next. Tokens are not split, and separators stay with the token before them even
    // past the edge: "ab." is 30 wide in a box of 25. A line exactly as wide as the box, 70 in 70,
    // does not wrap.
    struct {
        const char* what;
        std::u32string text;
        float width;
        TLinesBegs starts;
    } cases[] = {
        {"two words", U"abc def", 45, {1, 5}},
        {"then a bare LF", U"abc def\n", 45, {1, 5, 9}},
        {"then a bare CR", U"abc def\r", 45, {1, 5, 9}},
        {"then CR LF", U"abc def\r\n", 45, {1, 5, 10}},
        {"a first token wider than the box", U"abcdefgh ij", 45, {1, 10}},
        {"full stops separate", U"ab.cd", 25, {1, 4}},
        {"the full-width comma separates", U"ab\uFF0Ccd", 25, {1, 4}},
        {"separators stay at the line end", U"ab   cd", 45, {1, 6}},
        {"narrow enough for one line", U"abc def", 70, {1}},
    };
    for (const auto& c : cases) {
        TvgMemoText m;
        m.SetMeasure(TenPerChar);
        m.SetContentWidth(c.width);
        m.SetWordWrap(true);
        m.SetText(vgFromChars(c.text));
        EXPECT_EQ(m.LinesBegs(), c.starts) << c.what;
    }
}

TEST(MemoLines, EditsKeepTheLinesOfAFullBreak)
{
    // Random edits on wrapped text must leave the starts a full re-break would give (with only
    // the separators both share, so the two ways agree).
    for (bool wrap : {true, false}) {
        // The seed is fixed, so a failing edit number points to the same edit on the next run.
        std::mt19937 rng(7);
        // Lone CR and LF are among the pieces so that edits can join two breaks into one CR LF, or
        // split one by landing between its halves.
        const std::u32string pieces[] = {U"a", U"bc ", U" ", U"word ", U"\r\n", U"\n", U"\r", U"xyz-", U"long,text "};
        TvgMemoText m;
        m.SetMeasure(TenPerChar);
        m.SetContentWidth(60);
        m.SetWordWrap(wrap);
        m.SetText("start of the text\r\nsecond paragraph here");
        for (int i = 0; i < 1500; ++i) {
            // Insertions may land at any offset from 0 to n, the end included. Roughly every third
            // edit deletes; its start is held to n - 1, so there is a character to remove, though
            // its 1 to 5 characters may reach past the end.
            const int32_t n = int32_t(m.Chars().size());
            const int32_t at = n ? int32_t(rng() % uint32_t(n + 1)) : 0;
            if (rng() % 3 == 0 && n > 0) {
                m.DeleteFrom(m.TextPosToPos(std::min(at, n - 1)), int32_t(rng() % 5) + 1, vgOpt(doCanUndo));
            } else {
                m.InsertAfter(m.TextPosToPos(at), pieces[rng() % std::size(pieces)], vgOpt(ioCanUndo));
            }
            // A new model given the finished text breaks it from scratch and serves as the answer
            // the edited model has to match.
            TvgMemoText fresh;
            fresh.SetMeasure(TenPerChar);
            fresh.SetContentWidth(60);
            fresh.SetWordWrap(wrap);
            fresh.SetText(m.Text());
            ASSERT_EQ(m.LinesBegs(), fresh.LinesBegs()) << "edit " << i << (wrap ? " wrapped" : "");
            if (!wrap) {  // a widest line; among equals either
                ASSERT_EQ(m.GetLineWidth(m.WidesLineIndex()), fresh.GetLineWidth(fresh.WidesLineIndex()))
                    << "edit " << i;
            }
            // Widths kept from earlier measures follow the edits: every line as measured anew.
            for (int line = 0; line < fresh.LineCount(); ++line)
                ASSERT_EQ(m.GetLineWidth(line), TenPerChar(fresh.LineText(line))) << "edit " << i << " line " << line;
        }
        // And undoing all of them gives back the first text.
        while (m.Undo()) {
        }
        // Each edit was made with an undo option, so the loop above gets back here only if the
        // history kept all of them.
        EXPECT_EQ(m.Text(), "start of the text\r\nsecond paragraph here");
    }
}

// Typing and deleting as the memo does: at the caret, recorded for undo.
void TypeAt(TvgMemoText& m, int32_t At, const std::u32string& S)
{
    // Inserts one character per call, as keystrokes do. Inserting S whole would make one record
    // anyway and show nothing about merging.
    for (size_t i = 0; i < S.size(); ++i)
        m.InsertAfter(m.TextPosToPos(At + int32_t(i)), S.substr(i, 1), vgOpt(ioCanUndo));
}
void BackspaceAt(TvgMemoText& m, int32_t At)
{
    // Removes the character before At, so At has to be at least 1. The doMoveCaret option is what
    // separates this from the forward deletions in the cases below.
    m.DeleteFrom(m.TextPosToPos(At - 1), 1, vgOpt(doCanUndo) | vgOpt(doMoveCaret));
}

// Each case counts the records after its edits, then undoes once and checks text and selection.
// Runs that touch merge into one record: backspaces at 4, 3 and 2 of "xabc" take c, b and a, and
// one undo brings back "abc" selected from 1. A character left standing between two deletions
// keeps them apart.
TEST(MemoLines, UndoMergesRunsOfTypingAndDeleting)
{
    struct {
        const char* what;
        std::string start;
        std::function<void(TvgMemoText&)> edit;
        std::string edited;
        int records;
        std::string undone;       // after one undo
        int selStart, selLength;  // after that undo
    } cases[] = {
        {"typing undoes as one", "", [](TvgMemoText& m) { TypeAt(m, 0, U"abc"); }, "abc", 1, "", 0, 0},
        {"typing elsewhere is another record", "",
         [](TvgMemoText& m) {
             // The second run starts at 0 and not at 2, where the first one ended, so it does not
             // continue it and gets its own record.
             TypeAt(m, 0, U"ab");
             TypeAt(m, 0, U"c");
         },
         "cab", 2, "ab", 0, 0},
        {"three backspaces restore in order", "xabc",
         [](TvgMemoText& m) {
             BackspaceAt(m, 4);
             BackspaceAt(m, 3);
             BackspaceAt(m, 2);
         },
         "x", 1, "xabc", 1, 3},
        {"a gap makes two deletions", "abcde",
         [](TvgMemoText& m) {
             BackspaceAt(m, 5);
             BackspaceAt(m, 3);
         },
         "abd", 2, "abcd", 2, 1},
        {"Delete after Delete appends", "abcd",
         [](TvgMemoText& m) {
             // Both deletions start at offset 1, because c moves up when b goes. The second text
             // therefore goes behind the first, giving "bc" and not "cb".
             m.DeleteFrom({0, 1}, 1, vgOpt(doCanUndo));
             m.DeleteFrom({0, 1}, 1, vgOpt(doCanUndo));
         },
         "ad", 1, "abcd", 1, 2},
        {"a lone CR LF comes back unselected", "a\r\nb",
         [](TvgMemoText& m) {
             // Restored with the caret behind it, at 3, and nothing selected. The lone LF in the
             // next case comes back selected instead.
             m.DeleteFrom({0, 1}, 2, vgOpt(doCanUndo));
         },
         "ab", 1, "a\r\nb", 3, 0},
        {"a lone LF comes back selected", "a\nb",
         [](TvgMemoText& m) {
             m.DeleteFrom({0, 1}, 1, vgOpt(doCanUndo));
         },
         "ab", 1, "a\nb", 1, 1},
        {"typing over a selection undoes both", "hello",
         [](TvgMemoText& m) {
             m.DeleteFrom({0, 1}, 3, vgOpt(doCanUndo) | vgOpt(doMoveCaret));
             // The pairing option ties this insertion to the deletion before it: two records, but
             // a single Undo() takes back both.
             m.InsertAfter({0, 1}, U"E\U0001F600", vgOpt(ioCanUndo) | vgOpt(ioUnDoPairedWithPriv));
         },
         "hE\U0001F600o", 2, "hello", 1, 3},
    };
    for (const auto& c : cases) {
        TvgMemoText m;
        m.SetText(c.start);
        c.edit(m);
        EXPECT_EQ(m.Text(), c.edited) << c.what;
        // Counted before the undo, which takes records off the stack.
        EXPECT_EQ(m.UndoStack().Count(), c.records) << c.what;
        EXPECT_TRUE(m.Undo()) << c.what;
        EXPECT_EQ(m.Text(), c.undone) << c.what;
        EXPECT_EQ(m.SelStart(), c.selStart) << c.what;
        EXPECT_EQ(m.SelLength(), c.selLength) << c.what;
    }
    TvgMemoText empty;
    EXPECT_FALSE(empty.Undo());
}

TEST(MemoLines, LinesOperations)
{
    // New lines are joined with CR LF whatever breaks the text has, while breaks already there
    // stay: deleting b from "a\nb\nc" leaves "a\nc". The last line has no break of its own, so
    // deleting it takes the one before it.
    struct {
        const char* what;
        std::string start;
        std::function<void(TvgWideStrings&)> op;
        std::string result;
    } cases[] = {
        {"insert before the first line", "a", [](TvgWideStrings& l) { l.Insert(0, "x"); }, "x\r\na"},
        {"add after the last line", "a", [](TvgWideStrings& l) { l.Add("x"); }, "a\r\nx"},
        {"add to an empty memo", "", [](TvgWideStrings& l) { l.Add("x"); }, "x"},
        {"delete the first line", "x\r\na", [](TvgWideStrings& l) { l.Delete(0); }, "a"},
        {"delete the last line", "x\r\na", [](TvgWideStrings& l) { l.Delete(1); }, "x"},
        {"delete the only line", "x", [](TvgWideStrings& l) { l.Delete(0); }, ""},
        {"delete a middle line", "a\nb\nc", [](TvgWideStrings& l) { l.Delete(1); }, "a\nc"},
        {"clear", "a\nb", [](TvgWideStrings& l) { l.Clear(); }, ""},
        {"assign", "old",
         [](TvgWideStrings& l) {
             TvgWideStringList src;
             src.Add("one");
             src.Add("two");
             l.Assign(src);
         },
         "one\r\ntwo"},
    };
    for (const auto& c : cases) {
        TvgMemoText m;
        m.SetText(c.start);
        c.op(m.Lines());
        EXPECT_EQ(m.Text(), c.result) << c.what;
    }
}

TEST(MemoLines, UndoNeverReachesOutsideTheText)
{
    // Text from code and Lines operations forget the history: its offsets named the old text.
    TvgMemoText m;
    // Leaves a record that covers 20 characters, far more than the two the text has after the next
    // line.
    TypeAt(m, 0, U"long text typed here");
    m.SetText("ab");
    EXPECT_EQ(m.UndoStack().Count(), 0);
    TypeAt(m, 2, U"c");
    m.Lines().Add("d");
    EXPECT_EQ(m.UndoStack().Count(), 0);
    // A record beyond the text is clamped to it.
    m.UndoStack().FragmentDeleted(100, U"zz");
    m.UndoStack().FragmentInserted(50, 9, false);
    // The newest record goes first. It claims 9 characters from offset 50 of a text of 6, so there
    // is nothing to remove, yet the undo still reports success. The older record then puts its
    // "zz" at the end instead of at 100.
    EXPECT_TRUE(m.Undo());
    EXPECT_EQ(m.Text(), "abc\r\nd");
    EXPECT_TRUE(m.Undo());
    EXPECT_EQ(m.Text(), "abc\r\ndzz");
}

TEST(MemoLines, WidestLineFollowsEdits)
{
    TvgMemoText m;
    m.SetMeasure(TenPerChar);
    m.SetText("ab\r\nabcd\r\nc");
    EXPECT_EQ(m.WidesLineIndex(), 1);
    m.InsertAfter({2, 1}, U"xxxxx", 0);
    EXPECT_EQ(m.WidesLineIndex(), 2);
    m.DeleteFrom({2, 0}, 6, 0);
    EXPECT_EQ(m.WidesLineIndex(), 1);
    EXPECT_EQ(m.GetLineWidth(1), 40);
    // A line index past the end gives width 0.
    EXPECT_EQ(m.GetLineWidth(9), 0);
}

// Undoing a long run typed on the widest line of a long text finds the next widest without
// measuring every line again (the widths measured when the text was opened are kept).
TEST(MemoLines, UndoOnTheWidestLineDoesNotMeasureEveryLine)
{
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        // Declared before the model, because the measure function holds a reference to it.
        int measured = 0;
        TvgMemoText m;
        m.SetMeasure([&](std::u32string_view S) {
            ++measured;
            return TenPerChar(S);
        });
        // Far wider than any line here, so the wrapped round has the same lines as the unwrapped
        // one.
        m.SetContentWidth(1e6f);
        m.SetWordWrap(wrap);
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += "line " + std::to_string(i) + (i == 700 ? " the longest" : "") + "\r\n";
        text += "end";
        m.SetText(text);
        EXPECT_EQ(m.WidesLineIndex(), 700);
        TypeAt(m, int32_t(m.Chars().size()), std::u32string(300, U'y'));
        EXPECT_EQ(m.WidesLineIndex(), 2000);
        // From here only the undo and the search for the next widest line are counted; 50 is far
        // below the 2001 lines of the text.
        measured = 0;
        ASSERT_TRUE(m.Undo());
        EXPECT_EQ(m.Text(), text);
        EXPECT_EQ(m.WidesLineIndex(), 700);
        EXPECT_LT(measured, 50);
    }
}

}  // namespace
