#pragma once
// The text model beneath the multi-line editor: one text, its display lines (paragraphs ended by
// line breaks and, with word wrap, cut where wider than the content), the two kinds of position
// (line and column, text offset), the Lines view and the undo history. Positions count Unicode
// characters. The memo control holds one TvgMemoText and gives it its measuring and its reactions.
#include <cstdint>
#include <functional>
#include <memory>
#include <stack>
#include <string>
#include <string_view>
#include <vector>

#include "vg_strings.h"

class TvgMemoText;

struct TCaretPosition {
    int32_t Line = 0;
    int32_t Pos = 0;
    friend bool operator==(const TCaretPosition&, const TCaretPosition&) = default;
};

using TLinesBegs = std::vector<int32_t>;

enum TActionType : uint8_t { atDelete = 0, atInsert = 1 };

// One undoable action.
struct TEdtAction {
    TActionType ActionType = atInsert;
    bool PairedWithPriv = false;
    int32_t StartPosition = 0;       // atInsert: text offset; atDelete: 1-based index of the first deleted character
    std::u32string DeletedFragment;  // atDelete only
    int32_t Length = 0;              // atInsert only
};

enum TInsertOption : uint8_t { ioSelected, ioMoveCaret, ioCanUndo, ioUnDoPairedWithPriv };
enum TDeleteOption : uint8_t { doMoveCaret, doCanUndo };
using TInsertOptions = uint8_t;  // bit n: member n
using TDeleteOptions = uint8_t;
constexpr uint8_t vgOpt(int Member) { return uint8_t(1u << Member); }

// Last in, first out; no size limit.
class TEdtActionStack {
public:
    explicit TEdtActionStack(TvgMemoText* AOwner) : FOwner(AOwner) {}
    void FragmentInserted(int32_t StartPos, int32_t FragmentLength, bool IsPairedWithPriv);
    void FragmentDeleted(int32_t StartPos, const std::u32string& Fragment);
    void CaretMovedBy(int32_t) {}
    bool RollBackAction();
    int Count() const { return int(FItems.size()); }
    const TEdtAction& Top() const { return FItems.back(); }
    void Clear() { FItems.clear(); }

private:
    TvgMemoText* FOwner;
    std::vector<TEdtAction> FItems;
};

// The memo's Lines: its display lines, storing nothing of its own.
class TvgMemoLines : public TvgWideStrings {
    VG_DECLARE_CLASS
public:
    explicit TvgMemoLines(TvgMemoText* AMemo) : FMemo(AMemo) {}
    std::string Get(int Index) const override;
    int GetCount() const override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TvgMemoText* FMemo;
};

class TvgMemoText {
public:
    // The width of a text in the memo's font without wrapping; empty: nothing can be measured
    // (no canvas yet).
    using TMeasure = std::function<float(std::u32string_view)>;

    TvgMemoText();
    virtual ~TvgMemoText();

    // ---- text
    std::string Text() const;
    const std::u32string& Chars() const { return FText; }
    // From code: a full re-break; the undo history goes (its offsets would name another text).
    void SetText(const std::string& Value);
    TvgMemoLines& Lines() { return *FLines; }
    void SetLines(const TvgWideStrings& Value) { FLines->Assign(Value); }
    TEdtActionStack& UndoStack() { return *FActionStack; }

    // ---- layout inputs
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    float ContentWidth() const { return FContentWidth; }
    void SetContentWidth(float Value);  // re-breaks with word wrap on
    void SetMeasure(TMeasure Measure);  // a new font or canvas: re-breaks
    float MeasureWidth(std::u32string_view S) const { return FMeasure ? FMeasure(S) : 0; }

    // ---- display lines
    const TLinesBegs& LinesBegs() const { return FLinesBegs; }
    int LineCount() const { return int(FLinesBegs.size()); }
    int WidesLineIndex() const { return FWidesLineIndex; }
    std::u32string_view RawLine(int Index) const;
    std::u32string_view LineText(int Index) const;
    void RebuildLines();

    // ---- positions
    TCaretPosition TextPosToPos(int32_t APos) const;
    int32_t PosToTextPos(TCaretPosition APostion) const;
    float GetLineWidth(int LineNum) const;
    void ParagraphEnd(TCaretPosition P, int& ALine, int32_t& AOffset) const;
    int ParagraphStartLine(int Line) const;  // the first display line of Line's paragraph
    TCaretPosition ShiftPosition(TCaretPosition Position, int32_t N) const;

    // ---- caret and selection (offsets)
    TCaretPosition CaretPosition() const { return FCaretPosition; }
    void SetCaretPosition(TCaretPosition Value) { FCaretPosition = Value; }
    int32_t SelStart() const { return FSelStart; }
    int32_t SelLength() const { return FSelLength; }
    void SetSelection(int32_t AStart, int32_t ALength) {
        FSelStart = AStart;
        FSelLength = ALength;
    }

    // ---- editing
    void InsertAfter(TCaretPosition Position, std::u32string_view Fragment, TInsertOptions Options);
    void DeleteFrom(TCaretPosition Position, int32_t ALength, TDeleteOptions Options);
    bool Undo() { return FActionStack->RollBackAction(); }

    // ---- what the control reacts to
    bool Updating() const { return FUpdating; }
    virtual void SetUpdating(bool Value);
    virtual void Change() {}   // the text changed through Lines
    virtual void Realign() {}  // the lines changed: the memo lays out again

private:
    void BreakStretch(int32_t From, int32_t To, std::u32string_view Seps, TLinesBegs& Starts, float& Widest,
                      int& WidestLocal, std::vector<float>* Widths = nullptr) const;
    void WrapParagraph(int32_t From, int32_t To, std::u32string_view Seps, TLinesBegs& Starts) const;
    void ReBreakAfterEdit(int k, int32_t S, int32_t ScanFrom, float WidestBefore, int32_t d);
    void FindWidest();

    std::u32string FText;
    TLinesBegs FLinesBegs;
    // The width of each display line as far as measured (NaN: not yet): finding the widest line
    // again after an edit shrank it measures only lines never measured.
    mutable std::vector<float> FLineWidths;
    int FWidesLineIndex = 0;
    bool FWordWrap = false;
    float FContentWidth = 0;
    TMeasure FMeasure;
    TCaretPosition FCaretPosition;
    int32_t FSelStart = 0, FSelLength = 0;
    bool FUpdating = false;
    std::unique_ptr<TvgMemoLines> FLines;
    std::unique_ptr<TEdtActionStack> FActionStack;
};
