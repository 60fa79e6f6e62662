/*
 * Splits a table among cooperating objects: the grid keeps the row count, the selection and the
 * scrolling, a column makes the controls for its visible cells, and the header reports moved and
 * resized items through two callbacks. Values are addressed by row and by a column's data index,
 * which can differ from the column's position once the user has reordered the columns. The column
 * kinds differ mainly in the control that CreateCellControl returns. The string variant overrides
 * the grid's GetValue and SetValue and has columns that hold the texts themselves.
 */
#pragma once
// The grid: a scroll box of equal rows in columns that holds no values itself. It asks for each
// visible cell's value and hands each committed edit on; only the visible rows have cell controls,
// so any row count costs the same. A header bar above lets the user reorder and resize columns.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_imagecontrol.h"
#include "vg_indicators.h"
#include "vg_popupbox.h"
#include "vg_scrollbox.h"
#include "vg_strings.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

class TvgHeader;
class TvgCustomGrid;
class TvgBrush;

// ---------------------------------------------------------------- header

class TvgHeaderItem : public TvgCornerButton {
    VG_DECLARE_CLASS
public:
    explicit TvgHeaderItem(TComponent* AOwner);

    TvgHeader* GetHeader() const;
    TvgVisualObject* Splitter() const { return FSplitter; }
    TvgVisualObject* LeftSplitter() const { return FLeftSplitter; }

    void DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) override;
    void DragDrop(const TvgDragObject& Data, TvgPoint Point) override;
    void DragEnd() override;

    // The grips' moves, also for callers that drive them directly (points in the grip's coordinates).
    void SplitterMouseMove(TPersistent* Sender, TShiftState Shift, float X, float Y, float Dx, float Dy);
    void LeftSplitterMouseMove(TPersistent* Sender, TShiftState Shift, float X, float Y, float Dx, float Dy);

private:
    // Pressed is a reference, so one routine can serve either grip with that grip's own flag
    // below.
    TvgVisualObject* MakeGrip(TvgAlign AAlign, bool& Pressed);

    TvgVisualObject* FSplitter = nullptr;
    TvgVisualObject* FLeftSplitter = nullptr;
    bool FSplitterPressed = false;
    bool FLeftSplitterPressed = false;
};

using TvgOnRealignItemEvent = std::function<void(TPersistent* Sender, int OldIndex, int NewIndex)>;
using TvgOnResizeItemEvent = std::function<void(TPersistent* Sender, float& NewSize)>;

class TvgHeader : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgHeader(TComponent* AOwner);
    ~TvgHeader() override;

    TvgHeaderItem* GetItem(int Index) const;
    TvgHeaderItem* LastItem() const { return FLastItem; }
    float Offset() const { return FOffset; }
    // Stores the number and nothing more: no realign or repaint starts here, so a caller that
    // needs the shift to show has to bring that about itself.
    void SetOffset(float Value) { FOffset = Value; }
    float Radius() const { return FRadius; }
    void SetRadius(float Value);
    TvgSides Sides() const { return FSides; }
    void SetSides(TvgSides Value);

    TvgOnRealignItemEvent OnRealignItem;
    // NewSize arrives by reference, so the handler can correct the size as well as learn of it.
    // Like any std::function it is empty until assigned, and calling it empty throws.
    TvgOnResizeItemEvent OnResizeItem;

    std::string ItemClass() override { return "TvgHeaderItem"; }
    void Paint() override;
    void Realign() override;

private:
    float FOffset = 0;
    TvgHeaderItem* FLastItem = nullptr;
    float FRadius = 0;
    TvgSides FSides = AllSides;
    bool FDisableAlign = false;
};

// ---------------------------------------------------------------- cells

class TvgTextCell : public TvgTextBox {
    // The cell classes add no behaviour to their base controls. What they gain is class
    // information of their own, so a cell can be told by its class from an ordinary control of the
    // same kind.
    VG_DECLARE_CLASS
public:
    using TvgTextBox::TvgTextBox;
};
class TvgCheckCell : public TvgCheckBox {
    VG_DECLARE_CLASS
public:
    using TvgCheckBox::TvgCheckBox;
};
class TvgProgressCell : public TvgProgressBar {
    VG_DECLARE_CLASS
public:
    using TvgProgressBar::TvgProgressBar;
};
class TvgPopupCell : public TvgPopupBox {
    VG_DECLARE_CLASS
public:
    using TvgPopupBox::TvgPopupBox;
};
class TvgImageCell : public TvgImageControl {
    VG_DECLARE_CLASS
public:
    using TvgImageControl::TvgImageControl;
};

// ---------------------------------------------------------------- columns

class TvgColumn : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgColumn(TComponent* AOwner);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    const std::string& Header() const { return FHeader; }
    void SetHeader(const std::string& Value);
    TvgCustomGrid* GetGrid() const;
    // This is the live list, not a copy. Don't hold an iterator into it across a call that may
    // create or clear cells.
    const std::vector<TvgControl*>& CellControls() const { return FCellControls; }
    // The column number the value calls carry: the column's position until the user reorders the
    // columns by their header, then the number it had, so its values move with it.
    int DataIndex() { return FDataIndex >= 0 ? FDataIndex : GetIndex(); }
    // Freezes the number the column has now, so it has to run before the position changes. A
    // column at position 2 with FDataIndex -1 stores 2; moved to position 0 it still answers 2. A
    // second call stores the same number again and is harmless. Freeze all columns together: one
    // left at -1 keeps following its position and could then share a number with a frozen one.
    void KeepDataIndex() { FDataIndex = DataIndex(); }

    virtual void UpdateColumn();
    // The point where column kinds differ: each derived kind that shows something other than the
    // default cell overrides this and inherits the rest of the column's handling.
    virtual TvgControl* CreateCellControl();
    TvgControl* CellControlByPoint(float X, float Y);
    // Rows scrolled out of view have no control, so a valid row number alone does not mean there
    // is a cell to be had.
    TvgControl* CellControlByRow(int Row);
    void UpdateCellFocus();
    void ClearCells();

protected:
    void CellChange(TPersistent* Sender);
    void WriteBack(TPersistent* Sender);
    // Gives derived columns read access to the private flag, so that they can tell a change made
    // while the column fills its cells from one made by the user.
    bool Updating() const { return FUpdateColumn; }

private:
    // The answer goes back through ACanFocused; there is no return value.
    void CellCanFocused(TPersistent* Sender, bool& ACanFocused);
    void CellEnterFocus(TPersistent* Sender);
    // Key and KeyChar are references, so a key handled here can be changed before anyone after
    // this handler sees it.
    void CellKeyDown(TPersistent* Sender, uint16_t& Key, char32_t& KeyChar, TShiftState Shift);

    bool FReadOnly = false;
    std::vector<TvgControl*> FCellControls;
    bool FUpdateColumn = false;
    std::string FHeader;
    TVariant FSaveData;
    bool FDisableChange = false;
    bool FWritten = false;  // this focus's edit already went to the grid
    // -1 means no number is kept and DataIndex() answers the current position. Zero is a real
    // column number, so it can't serve as the empty mark.
    int FDataIndex = -1;
    TVariant FWrittenData;
};

class TvgCheckColumn : public TvgColumn {
    VG_DECLARE_CLASS
public:
    using TvgColumn::TvgColumn;
    TvgControl* CreateCellControl() override;
};

class TvgProgressColumn : public TvgColumn {
    VG_DECLARE_CLASS
public:
    using TvgColumn::TvgColumn;
    float Min() const { return FMin; }
    // Stores the bound without touching cell controls that already exist; the same goes for
    // SetMax.
    void SetMin(float Value) { FMin = Value; }
    float Max() const { return FMax; }
    void SetMax(float Value) { FMax = Value; }
    TvgControl* CreateCellControl() override;

private:
    float FMin = 0, FMax = 100;
};

class TvgPopupColumn : public TvgColumn {
    VG_DECLARE_CLASS
public:
    explicit TvgPopupColumn(TComponent* AOwner);
    // The column owns the list, so the reference is good for as long as the column lives. Edits
    // made through it do not pass through SetItems.
    TvgWideStringList& Items() const { return *FItems; }
    void SetItems(const TvgWideStrings& Value);
    TvgControl* CreateCellControl() override;

private:
    std::unique_ptr<TvgWideStringList> FItems;
};

class TvgImageColumn : public TvgColumn {
    VG_DECLARE_CLASS
public:
    using TvgColumn::TvgColumn;
    TvgControl* CreateCellControl() override;
};

class TvgStringColumn : public TvgColumn {
    VG_DECLARE_CLASS
public:
    using TvgColumn::TvgColumn;
    // This kind holds its values in FCells, so it replaces the column's update as well as, through
    // its grid, the source of the values.
    void UpdateColumn() override;
    // Hands out the vector itself, so a caller can resize it as well as change a text. Check a row
    // against its size before indexing.
    std::vector<std::string>& Cells() { return FCells; }

private:
    std::vector<std::string> FCells;
};

// ---------------------------------------------------------------- grid

using TOnGetValue = std::function<void(TPersistent* Sender, int Col, int Row, TVariant& Value)>;
using TOnSetValue = std::function<void(TPersistent* Sender, int Col, int Row, const TVariant& Value)>;
using TOnEdititingDone = std::function<void(TPersistent* Sender, int Col, int Row)>;

class TvgCustomGrid : public TvgScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgCustomGrid(TComponent* AOwner);
    ~TvgCustomGrid() override;

    virtual void UpdateColumns();
    virtual void FocusGrid();
    // Descendants override this one; TopRow() is not virtual and forwards here, so both names give
    // the same answer.
    virtual int GetTopRow();
    // Col is a data index, not a position. To get from it back to a column use ColumnByDataIndex,
    // since ColumnByIndex goes by position. If the columns numbered 0, 1, 2 are reordered to 2, 0,
    // 1, the column at position 0 is the one whose values carry number 2.
    virtual void GetValue(int Col, int Row, TVariant& Value);
    virtual void SetValue(int Col, int Row, const TVariant& Value);
    virtual void SetSelected(int Value);
    virtual bool AcceptsCellChar(char32_t KeyChar);
    virtual bool CellsEditable();

    int TopRow() { return GetTopRow(); }
    int VisibleRows();
    int ColumnCount() const;
    TvgColumn* ColumnByIndex(int Idx) const;
    TvgColumn* GetColumn(int Index) const { return ColumnByIndex(Index); }
    // The column whose values carry the number Col (TvgColumn::DataIndex); nullptr when none.
    TvgColumn* ColumnByDataIndex(int Col) const;
    TvgColumn* ColumnByPoint(float X, float Y);
    int RowByPoint(float X, float Y);
    // Compares with the single FSelected and is not virtual, so at this level one row at most
    // counts as selected, whatever the number of objects in Highlights().
    bool IsRowSelected(int Row) const { return Row == FSelected; }

    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    float RowHeight() const { return FRowHeight; }
    void SetRowHeight(float Value);
    int ColumnIndex() const { return FColumnIndex; }
    void SetColumnIndex(int Value);
    int Selected() const { return FSelected; }
    bool AlternatingRowBackground() const { return FAlternatingRowBackground; }
    void SetAlternatingRowBackground(bool Value);
    bool ShowHorzLines() const { return FShowHorzLines; }
    void SetShowHorzLines(bool Value);
    bool ShowVertLines() const { return FShowVertLines; }
    void SetShowVertLines(bool Value);
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool Value);
    bool ShowSelectedCell() const { return FShowSelectedCell; }
    void SetShowSelectedCell(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    // Sets the flag alone, with no refresh of the columns from here. A column has a ReadOnly flag
    // of its own, kept separately from this one.
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TvgHeader* HeaderPart() const { return FHeader; }
    TvgVisualObject* FocusPart() const { return FFocus; }
    const std::vector<TvgVisualObject*>& Highlights() const { return FSelections; }
    TvgBrush& OddFill() const { return *FOddFill; }
    TvgBrush& LineFill() const { return *FLineFill; }

    TOnGetValue OnGetValue;
    TOnSetValue OnSetValue;
    TOnEdititingDone OnEdititingDone;

    // Class names separated by semicolons. TvgStringColumn is absent because TvgStringGrid names
    // it as its own item class.
    std::string ItemClass() override {
        return "TvgColumn;TvgCheckColumn;TvgProgressColumn;TvgPopupColumn;TvgImageColumn";
    }
    void AddObject(TvgObject* AObject) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void HScrollChange(TPersistent* Sender) override;
    void VScrollChange(TPersistent* Sender) override;
    // Needed because controls exist for the visible rows alone, so the extent of the children
    // can't stand for the whole table. With the defaults, 100 rows of height 21 span 2100.
    TvgRect GetContentBounds() override;

    void UpdateHeader();
    void UpdateSelection();

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    void PaintRowBackground(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect);
    void PaintGridLines(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect);
    void HeaderRealignItem(TPersistent* Sender, int OldIndex, int NewIndex);
    void HeaderResizeItem(TPersistent* Sender, float& NewSize);
    TvgPoint ContentToPart(TvgPoint P, TvgVisualObject* Part);

    TvgVisualObject* FSelection = nullptr;
    TvgVisualObject* FFocus = nullptr;
    int FRowCount = 100;
    std::vector<TvgVisualObject*> FSelections;
    bool FAlternatingRowBackground = false;
    // The grid owns both brushes; OddFill() and LineFill() lend them out by reference, valid while
    // the grid lives.
    std::unique_ptr<TvgBrush> FOddFill;
    std::unique_ptr<TvgBrush> FLineFill;
    bool FShowHorzLines = true;
    bool FShowVertLines = true;
    bool FReadOnly = false;
    int FColumnIndex = 0;
    TvgHeader* FHeader = nullptr;
    bool FShowHeader = true;
    bool FShowSelectedCell = true;
    // Row 0 counts as selected from the start, before any click or key.
    int FSelected = 0;
    float FRowHeight = 21;
};

// Adds no behaviour, just a class name under which the plain grid can be created.
class TvgGrid : public TvgCustomGrid {
    VG_DECLARE_CLASS
public:
    using TvgCustomGrid::TvgCustomGrid;
};

class TvgStringGrid : public TvgCustomGrid {
    VG_DECLARE_CLASS
public:
    explicit TvgStringGrid(TComponent* AOwner);
    std::string ItemClass() override { return "TvgStringColumn"; }
    // With this pair overridden, cell texts come from and go to the string columns, where the base
    // grid works through its value callbacks.
    void GetValue(int Col, int Row, TVariant& Value) override;
    void SetValue(int Col, int Row, const TVariant& Value) override;
    std::string GetCells(int ACol, int ARow);
    void SetCells(int ACol, int ARow, const std::string& Value);

private:
    TvgStringColumn* StringColumn(int Col, int Row);
};

// Returns a reference to a list of class descriptions, so the caller has nothing to free.
const std::vector<const TClassInfo*>& vgGridClasses();
