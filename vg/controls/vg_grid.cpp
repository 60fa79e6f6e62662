/*
 * Shows rows of data in columns while keeping controls only for the rows in view. The grid holds
 * the row count, selection and scroll position; each column owns a small pool of cells that
 * UpdateColumn moves and refills through the grid's GetValue as it scrolls. An edit travels back
 * from the cell through WriteBack to SetValue, with flags to tell a user's change from a refill.
 * The header mirrors the columns by index: resizing or dragging a header item calls back into the
 * grid, which changes the column and lays out again. The string grid keeps its texts in the
 * columns themselves.
 */
#include "vg_grid.h"

#include <algorithm>
#include <cmath>

#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_shapes.h"
#include "vg_textforms.h"

namespace {

constexpr TCursor HSplitCursor = -14;
constexpr uint16_t KeyEnter = 13, KeyEsc = 27, KeyPageUp = 33, KeyPageDown = 34, KeyEnd = 35, KeyHome = 36,
                   KeyLeft = 37, KeyUpArrow = 38, KeyRight = 39, KeyDownArrow = 40, KeyF2 = 113;

// Accepts null and gives null for an object that is not visual, so the result of a resource lookup
// can be passed in directly. The static cast relies on IsVisual being true only for
// TvgVisualObject descendants.
TvgVisualObject* AsVisual(TvgObject* O) { return O && O->IsVisual() ? static_cast<TvgVisualObject*>(O) : nullptr; }

template <class C>
void AddBool(TClassInfo& c, const char* Name, bool (C::*Get)() const, void (C::*Set)(bool), bool Def) {
    c.AddProperty<C>(
        Name, TPropKind::Boolean, [Get](const C& o) { return (o.*Get)(); },
        [Set](C& o, const TVariant& v) { (o.*Set)(v.ToBool()); }, Def);
}

// The property system carries floats as double, so the getter widens and the setter narrows to the
// float the control stores.
template <class C>
void AddFloat(TClassInfo& c, const char* Name, float (C::*Get)() const, void (C::*Set)(float), double Def) {
    c.AddProperty<C>(
        Name, TPropKind::Float, [Get](const C& o) { return double((o.*Get)()); },
        [Set](C& o, const TVariant& v) { (o.*Set)(float(v.ToFloat())); }, Def);
}

// The column and row a cell shows, read back from its tag.
void CellPlace(TvgObject* Cell, int& Col, int& Row) {
    // UpdateColumn writes the tag as a point, X for the column's place and Y for the row. A cell
    // standing for column 2, row 7 therefore reads back as Col 2 and Row 7.
    const TvgPoint p = vgStringToPoint(Cell->TagString);
    Col = int(std::trunc(p.X));
    Row = int(std::trunc(p.Y));
}

// Holds a flag for the length of a scope, also when the scope is left early. It ends by clearing
// the flag, not by restoring its earlier value, so guards on one flag must not be nested.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace

// ================================================================ header item

const TClassInfo& TvgHeaderItem::StaticClassInfo() {
    static const TClassInfo info("TvgHeaderItem", &TvgCornerButton::StaticClassInfo(),
                                 TComponent::Factory<TvgHeaderItem>());
    return info;
}

// The handlers keep a reference to Pressed, so it has to be a field of this item and not a local
// variable. The grip is only 3 units wide; auto capture keeps the moves and the release coming to
// it when the pointer leaves it during a drag.
TvgVisualObject* TvgHeaderItem::MakeGrip(TvgAlign AAlign, bool& Pressed) {
    auto* g = new TvgVisualObject(this);
    g->SetParent(this);
    g->SetWidth(3);
    g->SetAlign(AAlign);
    g->SetLocked(true);
    g->SetStored(false);
    g->SetHitTest(true);
    g->SetAutoCapture(true);
    g->SetCursor(HSplitCursor);
    g->OnMouseDown = [&Pressed](TPersistent*, TMouseButton Button, TShiftState, float, float) {
        if (Button == mbLeft) Pressed = true;
    };
    g->OnMouseUp = [&Pressed](TPersistent*, TMouseButton, TShiftState, float, float) { Pressed = false; };
    return g;
}

TvgHeaderItem::TvgHeaderItem(TComponent* AOwner) : TvgCornerButton(AOwner) {
    SetCanFocused(false);
    SetTextAlign(vgTextAlignNear);
    SetDragMode(vgDragAutomatic);
    FSplitter = MakeGrip(vaRight, FSplitterPressed);
    FSplitter->OnMouseMove = [this](TPersistent* S, TShiftState Sh, float X, float Y, float Dx, float Dy) {
        SplitterMouseMove(S, Sh, X, Y, Dx, Dy);
    };
    FLeftSplitter = MakeGrip(vaLeft, FLeftSplitterPressed);
    FLeftSplitter->OnMouseMove = [this](TPersistent* S, TShiftState Sh, float X, float Y, float Dx, float Dy) {
        LeftSplitterMouseMove(S, Sh, X, Y, Dx, Dy);
    };
}

TvgHeader* TvgHeaderItem::GetHeader() const { return dynamic_cast<TvgHeader*>(Parent()); }

void TvgHeaderItem::SplitterMouseMove(TPersistent*, TShiftState, float X, float Y, float, float) {
    if (!FSplitterPressed) return;
    // The pointer's position, taken from the grip into the item's own coordinates, is the new
    // width, since the item's left edge is 0. A pointer dragged past that edge gives 0 and not a
    // negative width.
    float size = std::max(0.f, AbsoluteToLocal(FSplitter->LocalToAbsolute(vgPoint(X, Y))).X);
    TvgHeader* header = GetHeader();
    // OnResizeItem receives size by reference and may change it, as the grid does to keep a least
    // width. SetWidth must come after it to use the corrected value.
    if (header && header->OnResizeItem) header->OnResizeItem(this, size);
    SetWidth(size);
    if (header) header->Realign();
}

void TvgHeaderItem::LeftSplitterMouseMove(TPersistent*, TShiftState, float X, float Y, float, float) {
    TvgHeader* header = GetHeader();
    // The left grip resizes the item before this one, so it does nothing on the first item.
    if (!header || GetIndex() <= 0 || !FLeftSplitterPressed) return;
    auto* before = dynamic_cast<TvgHeaderItem*>(header->GetChild(GetIndex() - 1));
    if (!before) return;
    // The point is moved into the coordinates of the neighbour's right grip, because
    // SplitterMouseMove expects them. The neighbour's pressed flag is set just for that call;
    // without it the call would return at once.
    const TvgPoint p = before->FSplitter->AbsoluteToLocal(FLeftSplitter->LocalToAbsolute(vgPoint(X, Y)));
    before->FSplitterPressed = true;
    before->SplitterMouseMove(before->FSplitter, 0, p.X, p.Y, 0, 0);
    before->FSplitterPressed = false;
}

void TvgHeaderItem::DragOver(const TvgDragObject& Data, TvgPoint, bool& Accept) {
    auto* source = dynamic_cast<TvgHeaderItem*>(Data.Source);
    // Only an item of the same header can be dropped here. The header's last item has its drag
    // mode set to manual and so refuses drops, which keeps a column from landing behind it.
    Accept = source && source->GetHeader() == GetHeader() && DragMode() == vgDragAutomatic;
}

void TvgHeaderItem::DragDrop(const TvgDragObject& Data, TvgPoint Point) {
    TvgCornerButton::DragDrop(Data, Point);
    auto* source = dynamic_cast<TvgHeaderItem*>(Data.Source);
    if (!source || source->GetHeader() != GetHeader()) return;
    // Both indexes are read before SetIndex changes them. Dropping item 0 on item 2 reports old 0
    // and new 2, which the grid needs to find the column that has to follow.
    const int newIndex = GetIndex();
    const int oldIndex = source->GetIndex();
    source->SetIndex(newIndex);
    if (TvgHeader* header = GetHeader()) {
        header->Realign();
        if (header->OnRealignItem) header->OnRealignItem(source, oldIndex, newIndex);
    }
}

void TvgHeaderItem::DragEnd() { TvgCornerButton::DragEnd(); }

// ================================================================ header

const TClassInfo& TvgHeader::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgHeader;
        TClassInfo c("TvgHeader", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        AddBool<C>(c, "CanFocused", &C::CanFocused, &C::SetCanFocused, false);
        AddFloat<C>(c, "Radius", &C::Radius, &C::SetRadius, 0.0);
        c.AddSet<C>(
            "Sides", vgSidesInfo(), [](const C& o) { return int64_t(o.FSides); },
            [](C& o, const TVariant& v) { o.SetSides(TvgSides(v.ToInt())); }, int64_t(AllSides));
        return c;
    }();
    return info;
}

TvgHeader::TvgHeader(TComponent* AOwner) : TvgControl(AOwner) {
    SetClipChildren(true);
    // The last item is a filler that takes the space to the right of the real headers. It belongs
    // to no column, is not stored, and cannot be dragged.
    FLastItem = new TvgHeaderItem(this);
    FLastItem->SetParent(this);
    FLastItem->SetStored(false);
    FLastItem->SetLocked(true);
    FLastItem->SetWidth(50);
    FLastItem->SetDragMode(vgDragManual);
}

TvgHeader::~TvgHeader() {
    // Destroying comes first so that a Realign set off while the children are being removed
    // returns early, without touching the filler.
    Destroying();
    FLastItem = nullptr;
}

TvgHeaderItem* TvgHeader::GetItem(int Index) const {
    if (Index < 0 || Index >= ChildrenCount()) return nullptr;
    return dynamic_cast<TvgHeaderItem*>(GetChild(Index));
}

void TvgHeader::SetRadius(float Value) {
    if (Value == FRadius) return;
    FRadius = Value;
    Realign();
}

void TvgHeader::SetSides(TvgSides Value) {
    if (Value == FSides) return;
    FSides = Value;
    Realign();
}

void TvgHeader::Realign() {
    TvgControl::Realign();
    if (IsDestroying() || FDisableAlign || ChildrenCount() == 0 || !FLastItem) return;
    // Moving and sizing the items can ask for another alignment; the flag turns such a nested call
    // away.
    FlagGuard guard(FDisableAlign);
    // Items added or dragged may end up behind the filler, so it is put back at the end before the
    // positions are worked out.
    if (FLastItem->Parent() == this && FLastItem->GetIndex() != ChildrenCount() - 1)
        FLastItem->SetIndex(ChildrenCount() - 1);
    const TvgRect r = vgRect(FOffset + Margins()->Left(), Margins()->Top(), Width() - Margins()->Right(),
                             Height() - Margins()->Bottom());
    // Items are placed one after another from the scroll offset. With no margins, a width of 300
    // and items of 100 and 80, the filler starts at 180 and gets 120; with an offset of -50 it
    // starts at 130 and gets 170.
    float x = r.Left;
    const TvgSides left = vgSideBit(vgSideLeft), right = vgSideBit(vgSideRight);
    for (int i = 0; i < ChildrenCount(); ++i) {
        auto* item = dynamic_cast<TvgHeaderItem*>(GetChild(i));
        if (!item) continue;
        if (item->Visible()) {
            item->SetBounds(x, r.Top, item->Width(), Height());
            if (item != FLastItem) x += item->Width();
        }
        item->SetxRadius(FRadius);
        item->SetyRadius(FRadius);
        // Only the outer top corners are rounded. Each item after the first draws its left side as
        // the divider, and only the filler can keep a right side, so neighbours never draw the
        // same border twice. With no columns the filler is also the first item and takes this
        // branch.
        if (i == 0) {
            item->SetCorners(vgCornerBit(vgCornerTopLeft));
            item->SetSides(TvgSides(FSides & ~right));
        } else if (item == FLastItem) {
            item->SetCorners(vgCornerBit(vgCornerTopRight));
            item->SetSides(TvgSides(FSides | left));
        } else {
            item->SetCorners(0);
            item->SetSides(TvgSides((FSides | left) & ~right));
        }
    }
    // The filler's width is set last, when x has passed all the visible items. Headers wider than
    // the space leave it 0, never a negative width.
    FLastItem->SetWidth(x > r.Right ? 0 : r.Right - x);
}

void TvgHeader::Paint() {
    TvgControl::Paint();
    // The dashed outline is a design-time aid only. The dash is set back to solid at the end
    // because the canvas goes on to be used for other drawing.
    if (!Scene() || !Scene()->GetDesignTime() || Locked() || InPaintTo()) return;
    TvgCanvas* c = Canvas();
    if (!c) return;
    TvgRect r = GetLocalRect();
    vgInflateRect(r, -0.5f, -0.5f);
    c->StrokeThickness = 1;
    c->SetStrokeDash(vgDashDash);
    c->Stroke().SetStyle(vgBrushSolid);
    c->Stroke().SetSolidColor(0xA0909090);
    c->DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity(), vgCornerRound);
    c->SetStrokeDash(vgDashSolid);
}

// ================================================================ cells

#define VG_CELL_CLASS(Cls, Base)                                                                  \
    const TClassInfo& Cls::StaticClassInfo() {                                                    \
        static const TClassInfo info(#Cls, &Base::StaticClassInfo(), TComponent::Factory<Cls>()); \
        return info;                                                                              \
    }
// These cell classes add no properties of their own; the macro gives each one a class record, a
// factory and a registered name equal to the class name.
VG_CELL_CLASS(TvgTextCell, TvgTextBox)
VG_CELL_CLASS(TvgCheckCell, TvgCheckBox)
VG_CELL_CLASS(TvgProgressCell, TvgProgressBar)
VG_CELL_CLASS(TvgPopupCell, TvgPopupBox)
VG_CELL_CLASS(TvgImageCell, TvgImageControl)

// ================================================================ columns

const TClassInfo& TvgColumn::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgColumn;
        TClassInfo c("TvgColumn", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Header", TPropKind::String, [](const C& o) { return o.FHeader; },
            [](C& o, const TVariant& v) { o.SetHeader(v.ToString()); }, std::string());
        AddBool<C>(c, "ReadOnly", &C::ReadOnly, &C::SetReadOnly, false);
        return c;
    }();
    return info;
}

TvgColumn::TvgColumn(TComponent* AOwner) : TvgControl(AOwner) {
    SetAutoTranslate(true);
    SetWidth(100);
    // The column itself takes no clicks, so they reach the grid, which works out the row and
    // column from the point.
    SetHitTest(false);
    SetCanFocused(false);
}

TvgCustomGrid* TvgColumn::GetGrid() const {
    // Columns sit inside the grid's content object and not directly under the grid, so the search
    // climbs the whole parent chain. It gives null for a column not yet placed in a grid, and
    // callers have to check for that.
    for (TvgObject* p = Parent(); p; p = p->Parent())
        if (auto* g = dynamic_cast<TvgCustomGrid*>(p)) return g;
    return nullptr;
}

void TvgColumn::SetHeader(const std::string& Value) {
    if (Value == FHeader) return;
    FHeader = Value;
    // The text is passed on at once when a header item exists for this column; otherwise
    // UpdateHeader copies it later.
    TvgCustomGrid* grid = GetGrid();
    if (grid && grid->HeaderPart())
        if (TvgHeaderItem* item = grid->HeaderPart()->GetItem(GetIndex())) item->SetText(Value);
}

TvgControl* TvgColumn::CreateCellControl() {
    auto* cell = new TvgTextCell(this);
    cell->OnChange = [this](TPersistent* S) { CellChange(S); };
    return cell;
}

void TvgColumn::UpdateColumn() {
    TvgCustomGrid* grid = GetGrid();
    if (!grid) return;
    FlagGuard guard(FUpdateColumn);
    // Only as many cells are needed as there are rows in view, however many rows the grid has.
    // With 1000 rows and room for 6, each column has 6 cells, which are used again for other rows
    // as the grid scrolls.
    const int n = std::min(grid->RowCount(), grid->VisibleRows());
    while (int(FCellControls.size()) < n) {
        TvgControl* cell = CreateCellControl();
        cell->SetParent(this);
        cell->SetHitTest(false);
        cell->SetVisible(false);
        cell->SetLocked(true);
        cell->SetStored(false);
        // The handlers are attached once, when the cell is made, and so must not remember a row.
        // They read the row from the cell's tag, which changes with each refill.
        cell->OnCanFocused = [this](TPersistent* S, bool& Can) { CellCanFocused(S, Can); };
        cell->OnEnterFocus = [this](TPersistent* S) { CellEnterFocus(S); };
        cell->OnKeyDown = [this](TPersistent* S, uint16_t& K, char32_t& Ch, TShiftState Sh) {
            CellKeyDown(S, K, Ch, Sh);
        };
        FCellControls.push_back(cell);
    }
    // Cells left over from a taller view or a longer list are hidden and kept for later use.
    for (size_t i = size_t(std::max(n, 0)); i < FCellControls.size(); ++i) FCellControls[i]->SetVisible(false);
    const int top = grid->TopRow();
    for (int i = 0; i < n; ++i) {
        const int row = top + i;
        if (row >= grid->RowCount()) {
            // Rows past the end: their cells are not shown.
            for (int j = i; j < n; ++j) FCellControls[size_t(j)]->SetVisible(false);
            break;
        }
        TVariant value;
        // The value is asked for by data index, which stays with the column when it is dragged,
        // while the tag below takes its present place.
        grid->GetValue(DataIndex(), row, value);
        TvgControl* cell = FCellControls[size_t(i)];
        cell->SetVisible(true);
        // Cell positions count from the top of the column, and the grid moves the column itself to
        // the first visible row. Cell 0 therefore always shows TopRow.
        cell->SetBounds(0, float(i) * grid->RowHeight(), Width(), grid->RowHeight());
        cell->TagString = vgPointToString(vgPoint(float(GetIndex()), float(row)));
        // SetData may raise the cell's change event. FUpdateColumn is set here, so CellChange does
        // not write the value just read back to the source.
        cell->SetData(value);
    }
    UpdateCellFocus();
}

void TvgColumn::UpdateCellFocus() {
    TvgCustomGrid* grid = GetGrid();
    if (!grid || grid->ReadOnly() || FReadOnly) return;
    // The number of cells is part of the limit because a selection change can arrive before
    // UpdateColumn has made them all.
    const int n = std::min({grid->RowCount(), grid->VisibleRows(), int(FCellControls.size())});
    const int top = grid->TopRow();
    for (int i = 0; i < n; ++i) {
        TvgControl* cell = FCellControls[size_t(i)];
        // Only the cell at the selected row and current column accepts the mouse and the focus. A
        // click on another cell goes to the grid, which selects it; the next click can then reach
        // the cell's own control.
        const bool current = grid->IsRowSelected(top + i) && grid->ColumnIndex() == GetIndex();
        cell->SetCanFocused(current);
        cell->SetHitTest(current);
        // A focused cell that stops being current hands the focus to the grid, since the same
        // control may soon stand for another row.
        if (!current && cell->IsFocused()) grid->SetFocus();
    }
}

TvgControl* TvgColumn::CellControlByPoint(float X, float Y) {
    TvgCustomGrid* grid = GetGrid();
    if (!grid) return nullptr;
    const TvgPoint p = grid->LocalToAbsolute(vgPoint(X, Y));
    for (TvgControl* c : FCellControls)
        if (c->Visible() && c->PointInObject(p.X, p.Y)) return c;
    return nullptr;
}

TvgControl* TvgColumn::CellControlByRow(int Row) {
    if (!GetGrid()) return nullptr;
    for (TvgControl* c : FCellControls) {
        // Hidden cells are skipped because their tags still name the row they showed last. Null
        // means that the row is not in view.
        if (!c->Visible()) continue;
        int col = 0, row = 0;
        CellPlace(c, col, row);
        if (row == Row) return c;
    }
    return nullptr;
}

void TvgColumn::ClearCells() {
    // The pool is emptied before the cells are deleted, so code called back during deletion finds
    // no pointers to cells already gone.
    std::vector<TvgControl*> cells;
    cells.swap(FCellControls);
    for (TvgControl* c : cells) delete c;
}

void TvgColumn::WriteBack(TPersistent* Sender) {
    TvgCustomGrid* grid = GetGrid();
    auto* cell = dynamic_cast<TvgControl*>(Sender);
    if (!grid || !cell) return;
    int col = 0, row = 0;
    CellPlace(cell, col, row);
    // The tag holds the column's place, which changes when columns are dragged; the value must be
    // stored under the data index instead. Only the row is taken from the tag.
    col = DataIndex();
    const TVariant value = cell->GetData();
    // A text box commits on losing the focus and again on the Enter that moved it: once is the edit.
    if (FWritten && value.ToString() == FWrittenData.ToString() && value.Type() == FWrittenData.Type()) return;
    // The value is remembered before SetValue and the done event run, so a second commit of the
    // same value from inside those calls is already recognised and dropped.
    FWritten = true;
    FWrittenData = value;
    grid->SetValue(col, row, value);
    if (grid->OnEdititingDone) grid->OnEdititingDone(grid, col, row);
}

void TvgColumn::CellChange(TPersistent* Sender) {
    if (FUpdateColumn || FDisableChange) return;
    WriteBack(Sender);
}

void TvgColumn::CellCanFocused(TPersistent*, bool& ACanFocused) {
    TvgCustomGrid* grid = GetGrid();
    if (!grid) return;
    // The grid and the column both have to allow editing before a cell may take the focus.
    ACanFocused = grid->CellsEditable() && !FReadOnly;
}

void TvgColumn::CellEnterFocus(TPersistent* Sender) {
    TvgCustomGrid* grid = GetGrid();
    auto* cell = dynamic_cast<TvgControl*>(Sender);
    if (!grid || !cell) return;
    grid->SetColumnIndex(GetIndex());
    // Entering a cell starts a new edit: the old value is kept for Esc, and FWritten is cleared so
    // that the first commit goes through even when it equals the last value written from another
    // row.
    FSaveData = cell->GetData();
    FWritten = false;
}

void TvgColumn::CellKeyDown(TPersistent* Sender, uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgCustomGrid* grid = GetGrid();
    if (!grid) return;
    // A character the grid does not accept is removed before the cell can insert it. The key code
    // stays, so the navigation keys below still work.
    if (KeyChar != 0 && !grid->AcceptsCellChar(KeyChar)) KeyChar = 0;
    if (Key == KeyEnter) {
        // Moving the focus to the grid makes the cell commit, so Enter needs no write of its own.
        grid->SetFocus();
    } else if (Key == KeyEsc) {
        if (auto* cell = dynamic_cast<TvgControl*>(Sender)) {
            // The guard has to cover both the restore and the focus change. Each can raise a
            // change event, and with the guard in place neither is written back.
            FlagGuard guard(FDisableChange);
            cell->SetData(FSaveData);
            grid->FocusGrid();  // the cell's commit on losing the focus finds its old text
        }
    } else if (Key == KeyUpArrow || Key == KeyDownArrow) {
        // The focus moves first, so the edit is committed while the cell's tag still names its
        // row. Only then does the grid change the selection.
        grid->SetFocus();
        grid->KeyDown(Key, KeyChar, Shift);
    }
}

const TClassInfo& TvgCheckColumn::StaticClassInfo() {
    static const TClassInfo info("TvgCheckColumn", &TvgColumn::StaticClassInfo(),
                                 TComponent::Factory<TvgCheckColumn>());
    return info;
}

TvgControl* TvgCheckColumn::CreateCellControl() {
    auto* cell = new TvgCheckCell(this);
    cell->OnChange = [this](TPersistent* S) {
        // A check box is written as soon as it is toggled, with no wait for the focus to leave.
        // Updating() keeps a refill from counting as a toggle.
        if (!Updating()) WriteBack(S);
    };
    return cell;
}

const TClassInfo& TvgProgressColumn::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgProgressColumn;
        TClassInfo c("TvgProgressColumn", &TvgColumn::StaticClassInfo(), TComponent::Factory<C>());
        AddFloat<C>(c, "Min", &C::Min, &C::SetMin, 0.0);
        AddFloat<C>(c, "Max", &C::Max, &C::SetMax, 100.0);
        return c;
    }();
    return info;
}

// Each cell takes the column's range when it is made. No change handler is attached, so a progress
// column shows values without writing any back.
TvgControl* TvgProgressColumn::CreateCellControl() {
    auto* cell = new TvgProgressCell(this);
    cell->SetMin(FMin);
    cell->SetMax(FMax);
    return cell;
}

const TClassInfo& TvgPopupColumn::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPopupColumn;
        TClassInfo c("TvgPopupColumn", &TvgColumn::StaticClassInfo(), TComponent::Factory<C>());
        // The list object itself is handed out without a setter, so its contents are changed in
        // place.
        c.AddObject<C>("Items", [](const C& o) { return static_cast<TPersistent*>(o.FItems.get()); });
        return c;
    }();
    return info;
}

TvgPopupColumn::TvgPopupColumn(TComponent* AOwner) : TvgColumn(AOwner), FItems(std::make_unique<TvgWideStringList>()) {}

void TvgPopupColumn::SetItems(const TvgWideStrings& Value) { FItems->Assign(Value); }

TvgControl* TvgPopupColumn::CreateCellControl() {
    auto* cell = new TvgPopupCell(this);
    cell->SetTextAlign(vgTextAlignNear);  // a choice reads like the text cells beside it
    cell->SetItems(*FItems);
    return cell;
}

const TClassInfo& TvgImageColumn::StaticClassInfo() {
    static const TClassInfo info("TvgImageColumn", &TvgColumn::StaticClassInfo(),
                                 TComponent::Factory<TvgImageColumn>());
    return info;
}

TvgControl* TvgImageColumn::CreateCellControl() {
    auto* cell = new TvgImageCell(this);
    // With the open dialog off, a click on a picture in the grid does not start a file choice.
    cell->SetEnableOpenDialog(false);
    return cell;
}

const TClassInfo& TvgStringColumn::StaticClassInfo() {
    static const TClassInfo info("TvgStringColumn", &TvgColumn::StaticClassInfo(),
                                 TComponent::Factory<TvgStringColumn>());
    return info;
}

void TvgStringColumn::UpdateColumn() {
    // The texts are kept in step with the row count before the cells read them. Going from 5 rows
    // to 3 drops the last two texts, and going back to 5 brings those rows back empty.
    if (TvgCustomGrid* grid = GetGrid()) FCells.resize(size_t(std::max(grid->RowCount(), 0)));
    TvgColumn::UpdateColumn();
}

// ================================================================ grid

const TClassInfo& TvgCustomGrid::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCustomGrid;
        TClassInfo c("TvgCustomGrid", &TvgScrollBox::StaticClassInfo(), TComponent::Factory<C>());
        AddBool<C>(c, "CanFocused", &C::CanFocused, &C::SetCanFocused, true);
        AddBool<C>(c, "DisableFocusEffect", &C::DisableFocusEffect, &C::SetDisableFocusEffect, false);
        AddBool<C>(c, "AlternatingRowBackground", &C::AlternatingRowBackground, &C::SetAlternatingRowBackground, false);
        AddFloat<C>(c, "RowHeight", &C::RowHeight, &C::SetRowHeight, 21.0);
        AddBool<C>(c, "ShowSelectedCell", &C::ShowSelectedCell, &C::SetShowSelectedCell, true);
        AddBool<C>(c, "ShowVertLines", &C::ShowVertLines, &C::SetShowVertLines, true);
        AddBool<C>(c, "ShowHorzLines", &C::ShowHorzLines, &C::SetShowHorzLines, true);
        AddBool<C>(c, "ShowHeader", &C::ShowHeader, &C::SetShowHeader, true);
        AddBool<C>(c, "ReadOnly", &C::ReadOnly, &C::SetReadOnly, false);
        return c;
    }();
    return info;
}

TvgCustomGrid::TvgCustomGrid(TComponent* AOwner)
    : TvgScrollBox(AOwner),
      FOddFill(std::make_unique<TvgBrush>(vgBrushSolid, 0x20000000)),
      FLineFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF202020)) {
    SetCanFocused(true);
    SetAutoCapture(true);
    SetWidth(100);
    SetHeight(100);
}

TvgCustomGrid::~TvgCustomGrid() {
    // The selection frames are held as plain pointers, so the list is dropped before the base
    // classes take down the objects they point to.
    Destroying();
    FSelections.clear();
}

void TvgCustomGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TvgScrollBox::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // A frame freed elsewhere is removed from the list here; otherwise UpdateSelection would later
    // use a dead pointer.
    auto it = std::find(FSelections.begin(), FSelections.end(), AComponent);
    if (it != FSelections.end()) FSelections.erase(it);
}

int TvgCustomGrid::GetTopRow() {
    if (!VScrollBar()) return 0;
    // A row partly scrolled out still counts as the top one. With a height of 21 and a scroll
    // value of 50 the result is 2, since 50 / 21 is 2.38.
    return int(std::trunc(VScrollBar()->Value() / FRowHeight));
}

// The two extra rows cover the partly visible ones at the top and bottom. A height of 100 with
// rows of 21 holds 4 whole rows and gives 6.
int TvgCustomGrid::VisibleRows() { return int(std::trunc(ClientHeight() / FRowHeight)) + 2; }

int TvgCustomGrid::ColumnCount() const {
    if (!Content()) return 0;
    int n = 0;
    for (int i = 0; i < Content()->ChildrenCount(); ++i)
        if (dynamic_cast<TvgColumn*>(Content()->GetChild(i))) ++n;
    return n;
}

TvgColumn* TvgCustomGrid::ColumnByIndex(int Idx) const {
    if (!Content() || Idx < 0) return nullptr;
    // Content can hold selection items as well as columns, so only columns are counted. With a
    // selection item, A and B as children, index 1 skips the item, counts A down to 0 and returns
    // B.
    for (int i = 0; i < Content()->ChildrenCount(); ++i)
        if (auto* c = dynamic_cast<TvgColumn*>(Content()->GetChild(i)); c && Idx-- == 0) return c;
    return nullptr;
}

// Finds a column by the number its data is kept under, which no longer matches its place once
// columns have been dragged. ColumnByIndex searches by place.
TvgColumn* TvgCustomGrid::ColumnByDataIndex(int Col) const {
    if (!Content() || Col < 0) return nullptr;
    for (int i = 0; i < Content()->ChildrenCount(); ++i)
        if (auto* c = dynamic_cast<TvgColumn*>(Content()->GetChild(i)); c && c->DataIndex() == Col) return c;
    return nullptr;
}

TvgColumn* TvgCustomGrid::ColumnByPoint(float X, float Y) {
    const TvgPoint p = LocalToAbsolute(vgPoint(X, Y));
    const TvgRect view = GetUpdateRect();
    for (int i = 0; i < ColumnCount(); ++i) {
        // The test against the view leaves out columns scrolled out of sight, whose bounds could
        // otherwise contain the point.
        TvgColumn* c = ColumnByIndex(i);
        if (c->Visible() && vgRectsIntersect(c->GetUpdateRect(), view) && c->PointInObject(p.X, p.Y)) return c;
    }
    return nullptr;
}

int TvgCustomGrid::RowByPoint(float X, float Y) {
    if (!Content()) return -1;
    // Going through the content's coordinates takes the scrolling into account: y 30 in a view
    // scrolled by 50 is 80 in the content, which is row 3 at a height of 21. The result can lie
    // past the last row; SetSelected limits it.
    const TvgPoint p = Content()->AbsoluteToLocal(LocalToAbsolute(vgPoint(X, Y)));
    return int(std::trunc(p.Y / FRowHeight));
}

void TvgCustomGrid::FocusGrid() { SetFocus(); }

void TvgCustomGrid::GetValue(int Col, int Row, TVariant& Value) {
    // The value starts as null, so without a handler, or with one that does not answer, the cell
    // gets null and not the value of an earlier cell.
    Value = TVariant::Null();
    if (OnGetValue) OnGetValue(this, Col, Row, Value);
}

void TvgCustomGrid::SetValue(int Col, int Row, const TVariant& Value) {
    if (OnSetValue) OnSetValue(this, Col, Row, Value);
}

bool TvgCustomGrid::AcceptsCellChar(char32_t) { return true; }

bool TvgCustomGrid::CellsEditable() { return !FReadOnly; }

void TvgCustomGrid::AddObject(TvgObject* AObject) {
    // Columns belong in the content so that they scroll. Realign is skipped inside an update,
    // which lets many columns be added without a layout for each.
    if (Content() && (dynamic_cast<TvgColumn*>(AObject) || dynamic_cast<TvgSelectionItem*>(AObject))) {
        Content()->AddObject(AObject);
        if (UpdateCounter() == 0) Realign();
        return;
    }
    TvgScrollBox::AddObject(AObject);
}

void TvgCustomGrid::ApplyStyleParts() {
    TvgScrollBox::ApplyStyleParts();
    if (TvgVisualObject* content = AsVisual(FindResource("content"))) {
        // The row shading is drawn before the content's own painting and its children, so the
        // cells appear on top of it.
        content->OnBeforePaint = [this](TPersistent* S, TvgCanvas* C, const TvgRect& R) {
            PaintRowBackground(S, C, R);
        };
        content->OnPaint = [this](TPersistent* S, TvgCanvas* C, const TvgRect& R) { PaintGridLines(S, C, R); };
    }
    // A style may lack any of these parts. The pointers are then null, and the methods that use
    // them check first.
    FHeader = dynamic_cast<TvgHeader*>(FindResource("header"));
    if (FHeader) {
        FHeader->OnRealignItem = [this](TPersistent* S, int O, int N) { HeaderRealignItem(S, O, N); };
        FHeader->OnResizeItem = [this](TPersistent* S, float& W) { HeaderResizeItem(S, W); };
        FHeader->SetVisible(FShowHeader);
    }
    FSelection = AsVisual(FindResource("selection"));
    // This part is only a pattern. UpdateSelection makes visible clones of it, one for each block
    // of selected rows.
    if (FSelection) FSelection->SetVisible(false);
    FFocus = AsVisual(FindResource("focus"));
    if (FFocus) FFocus->SetVisible(false);
    // The brushes are copied, so painting does not depend on objects that go away with the style.
    // Without such a resource the brush keeps what it had.
    if (auto* b = dynamic_cast<TvgBrushObject*>(FindResource("AlternatingRowBackground")))
        FOddFill->Assign(*b->Brush());
    if (auto* b = dynamic_cast<TvgBrushObject*>(FindResource("LineFill"))) FLineFill->Assign(*b->Brush());
    UpdateColumns();
    UpdateHeader();
    UpdateSelection();
}

void TvgCustomGrid::FreeStyleParts() {
    TvgScrollBox::FreeStyleParts();
    FSelection = nullptr;
    FFocus = nullptr;
    FHeader = nullptr;
    FSelections.clear();  // the clones live beside the part, in the old style tree
}

// Besides measuring, this lays out the columns from left to right and refills their cells, so a
// Realign is what brings new data on screen. Three columns of 100 and 50 rows of 21 give 300 by
// 1050, and never less than the visible area.
TvgRect TvgCustomGrid::GetContentBounds() {
    TvgRect r = GetLocalRect();
    TvgVisualObject* layout = ContentLayout();
    // Inside an update neither columns nor cells are touched.
    if (UpdateCounter() > 0 || !layout) return r;
    r = vgRect(0, 0, layout->Width(), layout->Height());
    const int n = ColumnCount();
    if (n > 0) {
        float x = r.Left;
        const float y = float(TopRow()) * FRowHeight;
        for (int i = 0; i < n; ++i) {
            TvgColumn* c = ColumnByIndex(i);
            c->SetBounds(x, y, c->Width(), layout->Height());
            x += c->Width();
            c->UpdateColumn();
        }
        r.Right = x;
        r.Bottom = r.Top + float(FRowCount) * FRowHeight;
    }
    r.Right = std::max(r.Right, r.Left + layout->Width());
    r.Bottom = std::max(r.Bottom, r.Top + layout->Height());
    UpdateColumns();
    UpdateHeader();
    UpdateSelection();
    return r;
}

void TvgCustomGrid::UpdateColumns() {
    // The columns move in whole rows. At a scroll value of 50 and a height of 21 they stand at 42
    // and the first cell shows row 2; the remaining 8 units are the part of that row scrolled out
    // of view.
    const float y = float(TopRow()) * FRowHeight;
    for (int i = 0; i < ColumnCount(); ++i) {
        TvgColumn* c = ColumnByIndex(i);
        c->Position()->SetY(y);
        c->UpdateColumn();
    }
}

void TvgCustomGrid::HScrollChange(TPersistent* Sender) {
    TvgScrollBox::HScrollChange(Sender);
    UpdateSelection();
    UpdateHeader();
}

void TvgCustomGrid::VScrollChange(TPersistent* Sender) {
    TvgScrollBox::VScrollChange(Sender);
    UpdateColumns();
    UpdateSelection();
}

void TvgCustomGrid::UpdateHeader() {
    if (!FHeader) return;
    FHeader->SetOffset(HScrollBar() ? -HScrollBar()->Value() : 0);
    TvgHeaderItem* filler = FHeader->LastItem();
    const int n = ColumnCount();
    // The filler is taken out while items are added, so the child count compares directly with the
    // column count, and it is then put back as the last child.
    if (filler) FHeader->RemoveObject(filler);
    while (FHeader->ChildrenCount() < n) {
        auto* item = new TvgHeaderItem(this);
        item->SetLocked(true);
        item->SetStored(false);
        FHeader->AddObject(item);
    }
    if (filler) FHeader->AddObject(filler);
    for (int i = 0; i < n; ++i) {
        TvgColumn* c = ColumnByIndex(i);
        if (TvgHeaderItem* item = FHeader->GetItem(i)) {
            item->SetText(c->Header());
            item->SetWidth(c->Width());
        }
    }
    FHeader->Realign();
}

void TvgCustomGrid::HeaderRealignItem(TPersistent*, int OldIndex, int NewIndex) {
    TvgColumn* c = ColumnByIndex(OldIndex);
    if (!c || NewIndex < 0 || NewIndex >= ColumnCount()) return;
    // Whether the moved column is the current one has to be read before the move, while its old
    // index still holds. The selection then follows it to its new place.
    const bool current = c->GetIndex() == FColumnIndex;
    // The values belong to the columns, not to the places: each keeps the number it had.
    for (int i = 0; i < ColumnCount(); ++i) ColumnByIndex(i)->KeepDataIndex();
    c->SetIndex(NewIndex);
    if (current) SetColumnIndex(NewIndex);
    Realign();
}

void TvgCustomGrid::HeaderResizeItem(TPersistent* Sender, float& NewSize) {
    // The width goes back to the header item through the reference, so both stop at the same
    // limit: a drag to 4 gives 10 for the item and the column.
    NewSize = std::max(NewSize, 10.f);
    auto* item = dynamic_cast<TvgHeaderItem*>(Sender);
    if (!item) return;
    if (TvgColumn* c = ColumnByIndex(item->GetIndex())) {
        c->SetWidth(NewSize);
        Realign();
    }
}

TvgPoint TvgCustomGrid::ContentToPart(TvgPoint P, TvgVisualObject* Part) {
    // SetBounds works in the coordinates of the part's parent, which need not be the content, so
    // the point goes through absolute coordinates. A part without a visual parent gets the
    // absolute point.
    TvgPoint a = Content()->LocalToAbsolute(P);
    if (TvgVisualObject* parent = Part ? AsVisual(Part->Parent()) : nullptr) a = parent->AbsoluteToLocal(a);
    return a;
}

void TvgCustomGrid::UpdateSelection() {
    if (!FSelection || ColumnCount() == 0 || !Content()) return;
    if (FRowCount == 0) {
        for (TvgVisualObject* h : FSelections) h->SetVisible(false);
        if (FFocus) FFocus->SetVisible(false);
        return;
    }
    std::vector<TvgRect> rects;
    const float w = std::max(ClientWidth(), Content()->Width());
    // Neighbouring selected rows are joined into one rectangle. Rows 2, 3, 4 and 7 at a height of
    // 21 give two, one 63 high and one 21. Starting at -2 keeps row 0 from looking like the
    // successor of a selected row. The loop asks about every row and runs on each scroll, so
    // IsRowSelected has to stay cheap.
    int previous = -2;
    for (int r = 0; r < FRowCount; ++r) {
        if (!IsRowSelected(r)) continue;
        const TvgPoint p = ContentToPart(vgPoint(0, float(r) * FRowHeight), FSelection);
        const TvgRect rect = vgRect(p.X, p.Y, p.X + w, p.Y + FRowHeight);
        if (previous == r - 1 && !rects.empty())
            rects.back() = vgUnionRect(rects.back(), rect);
        else
            rects.push_back(rect);
        previous = r;
    }
    // Clones are added when there are more blocks than frames and are never removed here; spare
    // ones are hidden and wait for the next larger selection.
    while (FSelections.size() < rects.size()) {
        auto* clone = AsVisual(FSelection->Clone(nullptr));
        if (!clone) return;
        // The clone loses its resource name so that a later search for "selection" still finds the
        // pattern.
        clone->SetResourceName("");
        clone->SetParent(FSelection->Parent());
        clone->SetStored(false);
        FSelections.push_back(clone);
    }
    for (size_t i = rects.size(); i < FSelections.size(); ++i) FSelections[i]->SetVisible(false);
    for (size_t i = 0; i < rects.size(); ++i) {
        const TvgRect& r = rects[i];
        FSelections[i]->SetVisible(true);
        FSelections[i]->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    TvgColumn* current = ColumnByIndex(FColumnIndex);
    if (FFocus && FShowSelectedCell && current && !rects.empty()) {
        FFocus->SetVisible(true);
        FFocus->BringToFront();
        // The focus frame takes its left edge and width from the current column and its height
        // from the last block of selected rows, drawn in by the part's padding.
        const TvgPoint p = ContentToPart(vgPoint(current->Position()->X(), 0), FFocus);
        const TvgBounds* pad = FFocus->Padding();
        const TvgRect& r = rects.back();
        FFocus->SetBounds(p.X + pad->Left(), r.Top + pad->Top(), current->Width() - (pad->Left() + pad->Right()),
                          (r.Bottom - r.Top) - (pad->Top() + pad->Bottom()));
    } else if (FFocus) {
        FFocus->SetVisible(false);  // switched off, or no current column: no frame left behind
    }
    for (int i = 0; i < ColumnCount(); ++i) ColumnByIndex(i)->UpdateCellFocus();
}

void TvgCustomGrid::PaintRowBackground(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect&) {
    auto* part = dynamic_cast<TvgVisualObject*>(Sender);
    if (!Content() || !ContentLayout() || !FAlternatingRowBackground || !part) return;
    Canvas->Fill().Assign(*FOddFill);
    const int n = std::min(FRowCount, VisibleRows());
    const int top = TopRow();
    for (int i = 0; i < n; ++i) {
        const int row = top + i;
        // The test uses the row's number and not its place on screen, so the stripes travel with
        // the rows while scrolling.
        if (row % 2 == 0) continue;
        const TvgPoint p = part->AbsoluteToLocal(Content()->LocalToAbsolute(vgPoint(0, float(row) * FRowHeight)));
        Canvas->FillRect(vgRect(p.X, p.Y, p.X + Content()->Width(), p.Y + FRowHeight), 0, 0, 0, AbsoluteOpacity());
    }
}

void TvgCustomGrid::PaintGridLines(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect) {
    auto* part = dynamic_cast<TvgVisualObject*>(Sender);
    if (!Content() || !ContentLayout() || !part || (!FShowHorzLines && !FShowVertLines)) return;
    // The saved state is restored at the end, so the clip rectangle set here does not cut off what
    // is painted afterwards.
    const uint32_t state = Canvas->SaveCanvas();
    Canvas->IntersectClipRect(ARect);
    Canvas->Stroke().Assign(*FLineFill);
    const int n = std::min(FRowCount, VisibleRows());
    const int top = TopRow();
    if (FShowHorzLines)
        for (int i = 0; i <= n; ++i) {
            const TvgPoint p =
                part->AbsoluteToLocal(Content()->LocalToAbsolute(vgPoint(0, float(top + i) * FRowHeight)));
            Canvas->DrawLine(vgPoint(p.X, p.Y - 0.5f), vgPoint(p.X + Content()->Width(), p.Y - 0.5f),
                             AbsoluteOpacity());
        }
    if (FShowVertLines)
        for (int i = 0; i < ColumnCount(); ++i) {
            TvgColumn* c = ColumnByIndex(i);
            const TvgPoint p = part->AbsoluteToLocal(c->LocalToAbsolute(vgPoint(c->Width(), 0)));
            Canvas->DrawLine(vgPoint(p.X + 0.5f, p.Y), vgPoint(p.X + 0.5f, p.Y + float(n) * FRowHeight),
                             AbsoluteOpacity());
        }
    Canvas->RestoreCanvas(state);
}

void TvgCustomGrid::SetSelected(int Value) {
    if (Value == FSelected) return;
    // An index past either end becomes the nearest row. In an empty grid the upper limit is -1,
    // which means no selection.
    FSelected = std::min(std::max(Value, 0), FRowCount - 1);
    if (TvgScrollBar* v = VScrollBar()) {
        // Scrolls only as far as needed. A row at or above the top, which may be partly hidden, is
        // aligned to the top edge. In a view 100 high with rows of 21, row 10 starts at 210, so
        // the scroll value becomes 210 - 100 + 21 = 131 and the row ends exactly at the lower
        // edge.
        if (TopRow() >= FSelected) v->SetValue(float(FSelected) * FRowHeight);
        if (float(FSelected) * FRowHeight > ClientHeight() + v->Value() - FRowHeight)
            v->SetValue(float(FSelected) * FRowHeight - ClientHeight() + FRowHeight);
    }
    UpdateSelection();
}

void TvgCustomGrid::SetColumnIndex(int Value) {
    if (Value == FColumnIndex) return;
    // A number without a column would index nothing; it is refused.
    if (Value < 0 || Value >= ColumnCount()) return;
    FColumnIndex = Value;
    UpdateSelection();
    TvgColumn* c = ColumnByIndex(Value);
    TvgScrollBar* h = HScrollBar();
    if (!c || !h) return;
    // A column cut off on the left is aligned to the left edge, one cut off on the right to the
    // right edge. A column at 250 with a width of 100 in a view of 300 moves the scroll value from
    // 0 to 50.
    if (c->Position()->X() < h->Value()) h->SetValue(c->Position()->X());
    const float right = c->Position()->X() + c->Width();
    if (right > ClientWidth() + h->Value()) h->SetValue(right - ClientWidth());
}

void TvgCustomGrid::SetRowCount(int Value) {
    if (Value == FRowCount) return;
    FRowCount = std::max(Value, 0);
    Realign();
    // A selection past the new end moves to the last row: row 9 becomes 3 when the count drops to
    // 4. With no rows left it becomes -1, and it stays so until something is selected.
    if (FSelected >= FRowCount && FRowCount > 0) SetSelected(FRowCount - 1);
    if (FRowCount == 0) FSelected = -1;
}

void TvgCustomGrid::SetRowHeight(float Value) {
    if (Value == FRowHeight) return;
    // The lower limit also keeps the height from being zero, by which TopRow, VisibleRows and
    // RowByPoint would divide.
    FRowHeight = std::max(Value, 5.f);
    Realign();
}

void TvgCustomGrid::SetAlternatingRowBackground(bool Value) {
    if (Value == FAlternatingRowBackground) return;
    FAlternatingRowBackground = Value;
    Repaint();
}

void TvgCustomGrid::SetShowHorzLines(bool Value) {
    if (Value == FShowHorzLines) return;
    FShowHorzLines = Value;
    Repaint();
}

void TvgCustomGrid::SetShowVertLines(bool Value) {
    if (Value == FShowVertLines) return;
    FShowVertLines = Value;
    Repaint();
}

void TvgCustomGrid::SetShowHeader(bool Value) {
    if (Value == FShowHeader) return;
    FShowHeader = Value;
    if (FHeader) FHeader->SetVisible(Value);
}

void TvgCustomGrid::SetShowSelectedCell(bool Value) {
    if (Value == FShowSelectedCell) return;
    FShowSelectedCell = Value;
    UpdateSelection();
}

void TvgCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgScrollBox::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    SetSelected(RowByPoint(X, Y));
    // A click beside the columns still selects the row but keeps the current column.
    if (TvgColumn* c = ColumnByPoint(X, Y)) SetColumnIndex(c->GetIndex());
}

void TvgCustomGrid::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgScrollBox::MouseMove(Shift, X, Y, Dx, Dy);
    // Dragging with the left button moves the selection along. The grid captures the mouse, so
    // points outside it arrive too, and SetSelected turns them into the first or last row.
    if (!(Shift & ssLeft)) return;
    SetSelected(RowByPoint(X, Y));
    if (TvgColumn* c = ColumnByPoint(X, Y)) SetColumnIndex(c->GetIndex());
}

void TvgCustomGrid::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    // This calls TvgVisualObject and passes over the scroll box, so the arrow and page keys move
    // the selection here and are not first taken for scrolling.
    TvgVisualObject::KeyDown(Key, KeyChar, Shift);
    if (FRowCount < 1) return;
    // Control characters (Enter, Esc, Tab as characters) start no edit.
    if (KeyChar >= 32 && !FReadOnly) {
        TvgColumn* c = ColumnByIndex(FColumnIndex);
        if (c && !c->ReadOnly())
            if (TvgControl* cell = c->CellControlByRow(FSelected)) {
                // Typing starts an edit. The cell gets the focus and then the same key, so the
                // first character typed is not lost. A selected row scrolled out of view has no
                // cell, and nothing is started.
                cell->SetFocus();
                cell->KeyDown(Key, KeyChar, Shift);
            }
    }
    // A page is the number of rows in view, including the partly visible ones, but never more than
    // the grid has. Overshooting is harmless: from row 3 with a page of 6, page up asks for -3 and
    // SetSelected makes it 0.
    const int page = std::min(FRowCount, VisibleRows());
    switch (Key) {
    case KeyPageUp:
        if (FSelected > 0) SetSelected(FSelected - page);
        break;
    case KeyPageDown:
        if (FSelected < FRowCount - 1) SetSelected(FSelected + page);
        break;
    case KeyEnd:
        if (Shift & ssCtrl)
            SetSelected(FRowCount - 1);
        else
            SetColumnIndex(ColumnCount() - 1);
        break;
    case KeyHome:
        if (Shift & ssCtrl)
            SetSelected(0);
        else
            SetColumnIndex(0);
        break;
    case KeyLeft:
        if (FColumnIndex > 0) SetColumnIndex(FColumnIndex - 1);
        break;
    case KeyUpArrow:
        if (FSelected > 0) SetSelected(FSelected - 1);
        break;
    case KeyRight:
        if (FColumnIndex < ColumnCount() - 1) SetColumnIndex(FColumnIndex + 1);
        break;
    case KeyDownArrow:
        if (FSelected < FRowCount - 1) SetSelected(FSelected + 1);
        break;
    case KeyF2:
        // F2 moves the focus into the current cell without changing its text; CellCanFocused has
        // its say on whether the cell may take it.
        if (TvgColumn* c = ColumnByIndex(FColumnIndex))
            if (TvgControl* cell = c->CellControlByRow(FSelected)) cell->SetFocus();
        break;
    default: return;
    }
    // A zero key marks it as used. Keys not handled above leave through the default case with
    // their code unchanged.
    Key = 0;
}

// ---------------------------------------------------------------- grid and string grid

const TClassInfo& TvgGrid::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgGrid;
        TClassInfo c("TvgGrid", &TvgCustomGrid::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "RowCount", TPropKind::Integer, [](const C& o) { return int64_t(o.RowCount()); },
            [](C& o, const TVariant& v) { o.SetRowCount(int(v.ToInt())); }, int64_t(100));
        return c;
    }();
    return info;
}

const TClassInfo& TvgStringGrid::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgStringGrid;
        TClassInfo c("TvgStringGrid", &TvgCustomGrid::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "RowCount", TPropKind::Integer, [](const C& o) { return int64_t(o.RowCount()); },
            [](C& o, const TVariant& v) { o.SetRowCount(int(v.ToInt())); }, int64_t(100));
        return c;
    }();
    return info;
}

TvgStringGrid::TvgStringGrid(TComponent* AOwner) : TvgCustomGrid(AOwner) { SetResource("gridstyle"); }

TvgStringColumn* TvgStringGrid::StringColumn(int Col, int Row) {
    // Rows outside the grid and columns that keep no texts are refused, never indexed.
    if (Row < 0 || Row >= RowCount()) return nullptr;
    // The column is searched by data index, so a cell address keeps naming the same texts after
    // the columns have been dragged. The resize covers a row count changed since the column was
    // last updated, so indexing with a checked row stays within the list.
    auto* c = dynamic_cast<TvgStringColumn*>(ColumnByDataIndex(Col));
    if (c && int(c->Cells().size()) != RowCount()) c->Cells().resize(size_t(RowCount()));
    return c;
}

void TvgStringGrid::GetValue(int Col, int Row, TVariant& Value) {
    TvgStringColumn* c = StringColumn(Col, Row);
    // A column that keeps no texts, or a row outside the grid, gives null; GetCells turns that
    // into an empty string.
    Value = c ? TVariant(c->Cells()[size_t(Row)]) : TVariant::Null();
}

void TvgStringGrid::SetValue(int Col, int Row, const TVariant& Value) {
    if (TvgStringColumn* c = StringColumn(Col, Row)) c->Cells()[size_t(Row)] = Value.IsNull() ? "" : Value.ToString();
}

std::string TvgStringGrid::GetCells(int ACol, int ARow) {
    TVariant v;
    GetValue(ACol, ARow, v);
    return v.IsNull() ? std::string() : v.ToString();
}

void TvgStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
    // SetValue alone only stores the text, which is enough for an edit because the cell already
    // shows it. A text set from code also needs the layout below to refill the cells.
    SetValue(ACol, ARow, TVariant(Value));
    Realign();  // the cells show the new text
}

const std::vector<const TClassInfo*>& vgGridClasses() {
    // The list is built on the first call and not at program start, so it does not depend on the
    // order in which source files are initialised. A new column or cell class has to be entered
    // here to be among the classes returned.
    static const std::vector<const TClassInfo*> classes = {
        &TvgHeaderItem::StaticClassInfo(),     &TvgHeader::StaticClassInfo(),       &TvgTextCell::StaticClassInfo(),
        &TvgCheckCell::StaticClassInfo(),      &TvgProgressCell::StaticClassInfo(), &TvgPopupCell::StaticClassInfo(),
        &TvgImageCell::StaticClassInfo(),      &TvgColumn::StaticClassInfo(),       &TvgCheckColumn::StaticClassInfo(),
        &TvgProgressColumn::StaticClassInfo(), &TvgPopupColumn::StaticClassInfo(),  &TvgImageColumn::StaticClassInfo(),
        &TvgStringColumn::StaticClassInfo(),   &TvgCustomGrid::StaticClassInfo(),   &TvgGrid::StaticClassInfo(),
        &TvgStringGrid::StaticClassInfo(),
    };
    return classes;
}
