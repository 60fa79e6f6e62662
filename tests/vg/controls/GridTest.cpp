/*
 * Runs a grid, its header and its cells on a test scene and checks what they show, where they sit
 * and which events they raise. Tests build a grid with columns added in order, attach value
 * handlers where needed, then act through key, drag and mouse calls made directly on the controls.
 * A column has two numbers that part ways after a reorder: its position, used by ColumnByIndex and
 * ColumnIndex, and its own number, which the value events and the string grid's texts keep.
 * Handlers are followed by a Realign before texts are read, because that is when the cells ask for
 * their values. The last test paints a whole grid and compares it with a stored picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "ScrollSupport.h"
#include "vg_filter_pixbuf.h"
#include "vg_grid.h"
#include "vg_treeview.h"

namespace {

// JEK_FIXTURES has to come from the build as a path string. The picture test reads its reference
// below this folder and, when asked, overwrites it there.
const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

// Adds grid building and key sending to the scroll fixture, whose scene, root, queue and style the
// tests use directly.
class GridTest : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        vgRegisterTreeCalendarGridClasses();
        // The style member belongs to the base fixture; this replaces whatever that SetUp may have
        // put there, so it has to follow it.
        style = std::make_unique<FreshDefaultStyle>();
    }
    // Columns are created without an owner and handed over by AddObject, bracketed by BeginUpdate
    // and EndUpdate. The headers "Col 0", "Col 1" and so on let a test recognise a column after it
    // has been moved. The closing Realign means that cells exist when the caller gets the grid.
    template <class G = TvgGrid, class C = TvgColumn>
    G* MakeGrid(int Columns, int Rows = 100)
    {
        auto* g = Make<G>(10, 10, 330, 200);
        g->SetRowCount(Rows);
        g->BeginUpdate();
        for (int i = 0; i < Columns; ++i) {
            auto* c = new C(nullptr);
            c->SetHeader("Col " + std::to_string(i));
            g->AddObject(c);
        }
        g->EndUpdate();
        g->SetRowCount(Rows);
        g->Realign();
        return g;
    }
    // KeyDown can change the key code it is given, so K is a local copy that is read back
    // afterwards. A consumed key comes back as 0, a key that was passed on keeps its code.
    void Key(TvgVisualObject* O, uint16_t K, char32_t Ch = 0, TShiftState Shift = 0)
    {
        O->KeyDown(K, Ch, Shift);
        lastKey = K;
    }
    // What the last Key call left of its code. It tells nothing after a call that sent just a
    // character, because the code was 0 from the start.
    uint16_t lastKey = 0;
};

TEST_F(GridTest, RowsAndGeometry)
{
    auto* g = MakeGrid(2, 3);
    EXPECT_EQ(g->ColumnByIndex(0)->CellControls().size(), 3u);
    g->SetRowCount(10);
    const float client = g->ClientHeight();
    // With the default row height of 21, the quotient is cut to whole rows and two are added for
    // rows that show in part. A client height of 170, for example, gives 8 + 2 = 10.
    EXPECT_EQ(g->VisibleRows(), int(client / 21) + 2);
    EXPECT_EQ(g->ColumnCount(), 2);
    // Positions run from 0 to ColumnCount() - 1, so 2 is the first one past the end; both sides
    // give null instead of failing.
    EXPECT_EQ(g->ColumnByIndex(2), nullptr);
    EXPECT_EQ(g->ColumnByIndex(-1), nullptr);
    // A height of 2 is raised to the minimum of 5. The last entry puts the height back to 21 for
    // the checks that follow.
    struct {
        float set, expected;
    } heights[] = {{2, 5}, {30, 30}, {21, 21}};
    for (const auto& h : heights) {
        g->SetRowHeight(h.set);
        EXPECT_EQ(g->RowHeight(), h.expected);
    }
    // Only visible rows get cells: three rows, three cells; many rows, a page of them.
    g->SetRowCount(100000);
    EXPECT_EQ(int(g->ColumnByIndex(0)->CellControls().size()), g->VisibleRows());
    // The tag of a cell names its place.
    EXPECT_EQ(g->ColumnByIndex(1)->CellControls()[2]->TagString, "(1,2)");
    // The frame over the current cell goes as soon as it is switched off, and comes back.
    ASSERT_NE(g->FocusPart(), nullptr);
    EXPECT_TRUE(g->FocusPart()->Visible());
    g->SetShowSelectedCell(false);
    EXPECT_FALSE(g->FocusPart()->Visible());
    g->SetShowSelectedCell(true);
    EXPECT_TRUE(g->FocusPart()->Visible());
}

TEST_F(GridTest, KeysMoveRowAndColumn)
{
    auto* g = MakeGrid(3, 100);
    const int page = g->VisibleRows();
    // The order of the steps matters, as each starts from the cell the one before it left. End
    // goes to column 2, Left to 1, and Ctrl+Home then changes the row but keeps column 1, which
    // the plain Home after it takes to 0.
    struct {
        uint16_t key;
        TShiftState shift;
        int row, col;
    } steps[] = {
        {38, 0, 0, 0},        // Up at row 0: consumed, nothing moves
        {34, 0, page, 0},     // PageDown
        {33, 0, 0, 0},        // PageUp clamps at 0
        {35, ssCtrl, 99, 0},  // Ctrl+End: last row
        {35, 0, 99, 2},       // End: last column
        {37, 0, 99, 1},       // Left
        {36, ssCtrl, 0, 1},   // Ctrl+Home: first row
        {36, 0, 0, 0},        // Home: first column
        {40, 0, 1, 0},        // Down
        {39, 0, 1, 1},        // Right
    };
    for (const auto& s : steps) {
        Key(g, s.key, 0, s.shift);
        // A zeroed code is expected even where nothing moves, as with Up in row 0: the grid still
        // takes the key.
        EXPECT_EQ(lastKey, 0) << s.key;
        EXPECT_EQ(g->Selected(), s.row) << s.key;
        EXPECT_EQ(g->ColumnIndex(), s.col) << s.key;
    }
    // The code is sent without a character, so this is a key press that types nothing and cannot
    // start an edit.
    Key(g, 65);
    EXPECT_EQ(lastKey, 65);  // other keys pass
    g->SetSelected(99);
    EXPECT_GT(g->TopRow(), 0);  // scrolled into view
    EXPECT_NE(g->ColumnByIndex(0)->CellControlByRow(99), nullptr) << g->TopRow() << " " << g->VisibleRows();
    // Rows outside the grid are clamped to the nearest end: 500 becomes 99 with 100 rows, and -4
    // becomes 0.
    g->SetSelected(500);
    EXPECT_EQ(g->Selected(), 99);
    g->SetSelected(-4);
    EXPECT_EQ(g->Selected(), 0);
}

TEST_F(GridTest, ColumnIndexOutOfRangeIsRefused)
{
    // Unlike SetSelected, which clamps, SetColumnIndex ignores a bad position and keeps the
    // current one. With two columns, 2 is the first bad value; clamping would have given 1 instead
    // of the expected 0.
    auto* g = MakeGrid(2, 10);
    for (int bad : {-1, 2, 50}) {
        g->SetColumnIndex(bad);
        EXPECT_EQ(g->ColumnIndex(), 0) << bad;
    }
    g->SetColumnIndex(1);
    EXPECT_EQ(g->ColumnIndex(), 1);
    // An empty grid takes no keys past OnKeyDown.
    g->SetRowCount(0);
    // Down is a key the grid consumes when it has rows; with none its code comes back unchanged.
    Key(g, 40);
    EXPECT_EQ(lastKey, 40);
    EXPECT_FALSE(g->Highlights().empty() ? g->Highlights()[0]->Visible() : false);
}

TEST_F(GridTest, ValuesComeFromTheEventAndNullWithout)
{
    auto* g = MakeGrid(2, 10);
    // This pointer is used again after the Realign below, so the test also relies on the grid
    // keeping its cell controls when it realigns.
    auto* cell = dynamic_cast<TvgTextCell*>(g->ColumnByIndex(0)->CellControls()[0]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text(), "");
    g->OnGetValue = [](TPersistent*, int Col, int Row, TVariant& V) {
        V = TVariant("r" + std::to_string(Row) + "c" + std::to_string(Col));
    };
    g->Realign();
    EXPECT_EQ(cell->Text(), "r0c0");
    // Column 1 at cell index 3 must ask for row 3, which shows that the two numbers are not
    // swapped.
    EXPECT_EQ(dynamic_cast<TvgTextCell*>(g->ColumnByIndex(1)->CellControls()[3])->Text(), "r3c1");
}

TEST_F(GridTest, EditingTheCurrentCellWithTheKeyboard)
{
    auto* g = MakeGrid(2, 10);
    // Stands in for the application's data, keyed by column and then row. Reading a missing key
    // through the index operator adds an empty string, so the other cells show no text.
    std::map<std::pair<int, int>, std::string> values;
    int writes = 0, done = 0;
    g->OnGetValue = [&](TPersistent*, int Col, int Row, TVariant& V) { V = TVariant(values[{Col, Row}]); };
    g->OnSetValue = [&](TPersistent*, int Col, int Row, const TVariant& V) {
        values[{Col, Row}] = V.ToString();
        ++writes;
    };
    g->OnEdititingDone = [&](TPersistent*, int, int) { ++done; };
    values[{1, 2}] = "old";
    g->Realign();  // the cells ask anew
    // The grid must hold the focus first: an edit takes it to the cell, and both Enter and Esc are
    // expected to hand it back.
    g->SetFocus();
    g->SetSelected(2);
    g->SetColumnIndex(1);
    TvgControl* cell = g->ColumnByIndex(1)->CellControlByRow(2);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->CanFocused());
    EXPECT_FALSE(g->ColumnByIndex(0)->CellControlByRow(2)->CanFocused());  // only the current cell

    // Typing starts editing; Enter commits.
    Key(g, 0, U'x');
    EXPECT_EQ(scene.GetFocused(), cell);
    // From here the keys go straight to the cell, as it now has the focus. The x that opened the
    // edit must already have replaced "old", or the result could not be "xy".
    Key(cell, 0, U'y');
    Key(cell, 13);
    EXPECT_EQ(scene.GetFocused(), g);
    EXPECT_EQ((values[{1, 2}]), "xy");  // the focused text box had its text selected
    // One write for the whole edit, made by the commit and not by each character.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(done, 1);

    // Esc restores what the cell had when it took the focus, and nothing is written.
    Key(g, 113);  // F2
    ASSERT_EQ(scene.GetFocused(), cell);
    Key(cell, 0, U'z');
    Key(cell, 27);
    EXPECT_EQ(scene.GetFocused(), g);
    EXPECT_EQ(dynamic_cast<TvgTextCell*>(cell)->Text(), "xy");
    EXPECT_EQ(writes, 1);

    // A read-only column's cells never take the focus; typing edits nothing.
    g->ColumnByIndex(1)->SetReadOnly(true);
    Key(g, 0, U'q');
    EXPECT_EQ(scene.GetFocused(), g);
    EXPECT_EQ(writes, 1);
}

TEST_F(GridTest, StringGridKeepsTextsForItsRowsOnly)
{
    auto* g = MakeGrid<TvgStringGrid, TvgStringColumn>(2, 10);
    g->SetCells(0, 5, "x");
    EXPECT_EQ(g->GetCells(0, 5), "x");
    // Shrinking to 3 rows must drop the text of row 5; growing back to 10 brings an empty row, not
    // the old text.
    g->SetRowCount(3);
    g->SetRowCount(10);
    EXPECT_EQ(g->GetCells(0, 5), "");
    // Outside the rows and columns nothing is read or written.
    struct {
        int col, row;
    } outside[] = {{0, -1}, {0, 10}, {0, 100000}, {2, 0}, {-1, 0}};
    for (const auto& o : outside) {
        g->SetCells(o.col, o.row, "y");
        EXPECT_EQ(g->GetCells(o.col, o.row), "") << o.col << "," << o.row;
    }
    g->SetCells(1, 1, "shown");
    // There is no Realign in between: SetCells itself has to refresh a cell that is on screen.
    EXPECT_EQ(dynamic_cast<TvgTextCell*>(g->ColumnByIndex(1)->CellControlByRow(1))->Text(), "shown");
}

TEST_F(GridTest, HeaderLaysItemsOutLikeTabs)
{
    auto* h = Make<TvgHeader>(0, 0, 300, 22);
    h->Margins()->SetLeft(4);
    h->Margins()->SetRight(6);
    h->SetOffset(10);
    h->Realign();
    TvgHeaderItem* filler = h->LastItem();
    // The left margin of 4 and the offset of 10 put the first item at 14. The filler runs from
    // there to the right margin at 300 - 6 = 294, which leaves it 280 wide.
    EXPECT_FLOAT_EQ(filler->Position()->X(), 14);
    EXPECT_FLOAT_EQ(filler->Width(), 294 - 14);
    // With no other item the filler is the leftmost one and gets the rounded top left corner. Once
    // items stand before it, it has the top right one instead.
    EXPECT_EQ(filler->Corners(), vgCornerBit(vgCornerTopLeft));
    EXPECT_EQ(filler->Sides() & vgSideBit(vgSideRight), 0);

    for (int i = 0; i < 3; ++i) {
        auto* it = new TvgHeaderItem(nullptr);
        it->SetWidth(100);
        h->AddObject(it);
    }
    h->Realign();
    EXPECT_EQ(h->GetItem(3), filler);  // always last
    // Items of 100 start at 14, 114 and 214, so the last ends at 314. The filler would need a
    // width of 294 - 314 = -20, which is held at 0.
    EXPECT_FLOAT_EQ(h->GetItem(1)->Position()->X(), 114);
    EXPECT_FLOAT_EQ(filler->Width(), 0);  // 314 is past the right margin
    EXPECT_EQ(filler->Corners(), vgCornerBit(vgCornerTopRight));
    EXPECT_EQ(h->GetItem(1)->Corners(), 0);
    EXPECT_NE(h->GetItem(1)->Sides() & vgSideBit(vgSideLeft), 0);
    EXPECT_EQ(h->GetItem(4), nullptr);
}

TEST_F(GridTest, HeaderItemsReorderAndResizeTheirColumns)
{
    auto* g = MakeGrid(4, 10);
    TvgHeader* h = g->HeaderPart();
    ASSERT_NE(h, nullptr);
    // Four column items and the filler.
    ASSERT_EQ(h->ChildrenCount(), 5);
    EXPECT_EQ(h->GetItem(2)->Text(), "Col 2");
    TvgColumn* col3 = g->ColumnByIndex(3);
    g->SetColumnIndex(3);

    std::vector<std::pair<int, int>> moves;
    // The grid's own handler is kept and called from the replacement; without that call the header
    // would reorder its items but the columns would stay where they were.
    auto grid = h->OnRealignItem;
    h->OnRealignItem = [&](TPersistent* S, int O, int N) {
        moves.push_back({O, N});
        grid(S, O, N);
    };
    TvgDragObject drag;
    drag.Source = h->GetItem(3);
    bool accept = false;
    h->LastItem()->DragOver(drag, vgPoint(1, 1), accept);
    EXPECT_FALSE(accept);  // the filler takes no drop
    h->GetItem(1)->DragOver(drag, vgPoint(1, 1), accept);
    EXPECT_TRUE(accept);
    h->GetItem(1)->DragDrop(drag, vgPoint(1, 1));
    ASSERT_EQ(moves.size(), 1u);
    // Old position first, new position second.
    EXPECT_EQ(moves[0], (std::pair<int, int>(3, 1)));
    // The same column object is found at the new position, so it was moved and not rebuilt.
    EXPECT_EQ(g->ColumnByIndex(1), col3);
    EXPECT_EQ(g->ColumnIndex(), 1);  // the current column moved with its item

    // The right grip dragged left of the item's own left edge: 0, raised to 10 by the grid.
    TvgHeaderItem* item = h->GetItem(0);
    TvgVisualObject* grip = item->Splitter();
    grip->MouseDown(mbLeft, ssLeft, 1, 1);
    // Mouse positions are given in the grip's own coordinates, so a point 20 to the left of the
    // item is taken to absolute coordinates and back into the grip's.
    const TvgPoint leftOfItem = grip->AbsoluteToLocal(item->LocalToAbsolute(vgPoint(-20, 5)));
    grip->MouseMove(ssLeft, leftOfItem.X, leftOfItem.Y, 0, 0);
    grip->MouseUp(mbLeft, 0, leftOfItem.X, leftOfItem.Y);
    EXPECT_FLOAT_EQ(item->Width(), 10);
    EXPECT_FLOAT_EQ(g->ColumnByIndex(0)->Width(), 10);
    // The left grip of the next item moves the same boundary.
    TvgHeaderItem* next = h->GetItem(1);
    next->LeftSplitter()->MouseDown(mbLeft, ssLeft, 1, 1);
    // The point lies 60 into the first item, and its column becomes exactly 60 wide. The width
    // follows during the move, before the button is released.
    const TvgPoint at = next->LeftSplitter()->AbsoluteToLocal(item->LocalToAbsolute(vgPoint(60, 5)));
    next->LeftSplitter()->MouseMove(ssLeft, at.X, at.Y, 0, 0);
    EXPECT_FLOAT_EQ(g->ColumnByIndex(0)->Width(), 60);
}

// A column dragged to another place by its header keeps showing and receiving its own values.
TEST_F(GridTest, ValuesMoveWithTheirColumnWhenReordered)
{
    auto* g = MakeGrid(3, 10);
    const char* names[] = {"a", "b", "c"};
    std::vector<std::pair<int, int>> writes;
    g->OnGetValue = [&](TPersistent*, int Col, int Row, TVariant& V) {
        // The range check turns an unexpected column number into a "?" text that fails the
        // comparison, instead of an index outside names.
        V = TVariant(std::string(Col >= 0 && Col < 3 ? names[Col] : "?") + std::to_string(Row));
    };
    g->OnSetValue = [&](TPersistent*, int Col, int Row, const TVariant&) { writes.push_back({Col, Row}); };
    TvgHeader* h = g->HeaderPart();
    ASSERT_NE(h, nullptr);
    TvgDragObject drag;
    drag.Source = h->GetItem(2);
    h->GetItem(0)->DragDrop(drag, vgPoint(1, 1));  // "Col 2" to the front

    auto text = [&](int Position, int Row) {
        return dynamic_cast<TvgTextCell*>(g->ColumnByIndex(Position)->CellControlByRow(Row))->Text();
    };
    // After the drop the order is c, a, b. Position 0 holds the column whose own number is 2, so
    // its row 1 reads "c1".
    const struct {
        const char* header;
        const char* value;
    } shown[] = {{"Col 2", "c1"}, {"Col 0", "a1"}, {"Col 1", "b1"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h->GetItem(i)->Text(), shown[i].header) << i;
        EXPECT_EQ(text(i, 1), shown[i].value) << i;
    }
    // An edit of the moved column reaches the grid under the column's own number.
    g->SetFocus();
    g->SetSelected(1);
    // This is a position: the moved column is now at 0, while the write below is expected under
    // its own number 2.
    g->SetColumnIndex(0);
    Key(g, 0, U'x');
    TvgControl* cell = g->ColumnByIndex(0)->CellControlByRow(1);
    ASSERT_EQ(scene.GetFocused(), cell);
    Key(cell, 13);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (std::pair<int, int>(2, 1)));

    // A string grid's texts, kept by the columns, are addressed by the same numbers.
    auto* sg = MakeGrid<TvgStringGrid, TvgStringColumn>(2, 5);
    sg->SetCells(0, 0, "first");
    drag.Source = sg->HeaderPart()->GetItem(1);
    sg->HeaderPart()->GetItem(0)->DragDrop(drag, vgPoint(1, 1));
    EXPECT_EQ(sg->GetCells(0, 0), "first");
    // Column number 0 now stands at position 1, so its text is looked up there, while GetCells
    // still finds it under 0.
    EXPECT_EQ(dynamic_cast<TvgTextCell*>(sg->ColumnByIndex(1)->CellControlByRow(0))->Text(), "first");
}

// Odd rows are tinted by their row number, not by their place on screen.
TEST_F(GridTest, AlternatingRowsFollowTheRowNumberWhenScrolled)
{
    auto* g = MakeGrid(2, 40);
    g->SetAlternatingRowBackground(true);
    g->SetShowHorzLines(false);
    ASSERT_NE(g->VScrollBar(), nullptr);
    // Three whole rows put an odd row at the top, flush with the edge. Were the tint counted from
    // the top of the screen, row 3 would take the shade of an even row and the last check would
    // fail.
    g->VScrollBar()->SetValue(3 * g->RowHeight());
    ASSERT_EQ(g->TopRow(), 3);
    scene.PaintAll();
    auto pixel = [&](int Row) {
        // The middle of the row, counted from the top row: with a height of 21, row 4 is sampled
        // at 1.5 * 21 = 31.5. No value handler is set, so the cells have no text to hit.
        const float y = (float(Row - g->TopRow()) + 0.5f) * g->RowHeight();
        const TvgPoint p = g->ContentLayout()->LocalToAbsolute(vgPoint(150, y));
        return scene.bitmap->GetPixels(int(p.X), int(p.Y));
    };
    EXPECT_EQ(pixel(3), pixel(5));
    EXPECT_EQ(pixel(4), pixel(6));
    EXPECT_LT(pixel(3) & 0xFF, pixel(4) & 0xFF);  // row 3, the top one, is the darker
}

TEST_F(GridTest, PictureOfGrids)
{
    scene.Resize(360, 230);
    root.SetBounds(0, 0, 360, 230);
    root.SetFill(TvgBrush(vgBrushSolid, 0xFFF4F6F8));
    auto* g = Make<TvgGrid>(10, 10, 340, 210);
    g->BeginUpdate();
    auto* name = new TvgColumn(nullptr);
    name->SetHeader("Module");
    auto* on = new TvgCheckColumn(nullptr);
    on->SetHeader("On");
    on->SetWidth(50);
    auto* level = new TvgProgressColumn(nullptr);
    level->SetHeader("Level");
    auto* mode = new TvgPopupColumn(nullptr);
    mode->SetHeader("Mode");
    mode->Items().Add("Auto");
    mode->Items().Add("Manual");
    // The adding order gives the columns their numbers, and the switch in OnGetValue depends on
    // it.
    for (TvgColumn* c : {static_cast<TvgColumn*>(name), static_cast<TvgColumn*>(on), static_cast<TvgColumn*>(level),
                         static_cast<TvgColumn*>(mode)})
        g->AddObject(c);
    g->EndUpdate();
    g->SetAlternatingRowBackground(true);
    g->OnGetValue = [](TPersistent*, int Col, int Row, TVariant& V) {
        // The values vary by row so that each column shows different states: row 0 is unchecked
        // and row 1 checked, the level in row 10 is 110 % 100 = 10, and the mode alternates
        // between 0 and 1, within the two items added.
        switch (Col) {
        case 0: V = TVariant("Dimmer " + std::to_string(Row + 1)); break;
        case 1: V = TVariant(Row % 3 != 0); break;
        case 2: V = TVariant(double(Row * 11 % 100)); break;
        default: V = TVariant(int64_t(Row % 2)); break;
        }
    };
    g->SetRowCount(40);
    g->Realign();
    g->SetFocus();
    g->SetSelected(2);
    g->SetColumnIndex(0);
    scene.PaintAll();
    // The comparison uses the second paint. The advance of 500 between the two is part of the
    // setup, so changing it can change the picture.
    queue.Advance(500);
    scene.PaintAll();
    // Saved before the comparison, so that a failing run leaves its picture to look at.
    const auto artefact = TempDir() / "grid.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "grid.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // Just the first character is tested, so "1" switches this on and "true" does not. Such a run
    // replaces the reference and returns without comparing anything.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
