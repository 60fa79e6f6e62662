/*
 * Implements a multi-line text editor inside a scroll box. The model holds the text, its line
 * breaks, the caret position and the undo records, while the memo holds the selection as two
 * line-and-column positions. Such positions go stale when lines break anew, so code that changes
 * text or wrapping turns them into text offsets first and back afterwards. Keyboard and clipboard
 * edits pass through InsertAfter and DeleteFrom, which call TextChanged to repaint and mark the
 * text as changed. Change then reports to bound objects and OnChange, for example when focus
 * leaves. Layout sums cached character widths, while caret, mouse and painting measure whole
 * strings.
 */
#include "vg_memo.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cwctype>

#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_font.h"
#include "vg_itempopup.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_scrollclasses.h"
#include "vg_textchars.h"

namespace {

// A function-local static is built at first use, so the hook can be set from another file's static
// initialisation. It stays empty until vgSetMemoMenuProc fills it, and ContextMenu then shows its
// own rows popup.
TvgMemoMenuProc& MemoMenuProc() {
    static TvgMemoMenuProc proc;
    return proc;
}

// Round half to even, as the line measures want.
float RoundEven(float V) { return std::nearbyint(V); }

// Case mapping of letters beyond ASCII through a UTF-8 locale of its own, never the process's.
char32_t MapCase(char32_t C, bool Upper) {
    // ASCII letters are mapped by arithmetic, without the locale: 'a' is 97 and gives 65, 'A'.
    // Other ASCII characters come back unchanged.
    if (C < 128) return Upper ? (C >= 'a' && C <= 'z' ? C - 32 : C) : (C >= 'A' && C <= 'Z' ? C + 32 : C);
    // Made once and kept for the life of the process. If the system lacks this locale the handle
    // is null, and letters beyond ASCII pass through unmapped.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (!loc) return C;
    return char32_t(Upper ? towupper_l(wint_t(C), loc) : towlower_l(wint_t(C), loc));
}

}  // namespace

void vgSetMemoMenuProc(TvgMemoMenuProc Proc) { MemoMenuProc() = std::move(Proc); }

const TEnumInfo& vgEditCharCaseInfo() {
    static const TEnumInfo info{"TEditCharCase", {"vgecNormal", "vgecUpperCase", "vgecLowerCase"}};
    return info;
}

// ---------------------------------------------------------------- the model, told about the memo

class TvgMemo::TModel : public TvgMemoText {
public:
    // Runs from the memo's initialiser list, before the memo is fully built, so it may store the
    // pointer but must not call through it. The memo owns the model, so the pointer lasts as long
    // as the model does.
    explicit TModel(TvgMemo* AMemo) : FMemo(AMemo) {}
    // Through Lines: the text changed and the control commits.
    void Change() override {
        // TextChanged has to come first: it sets FNeedChange, without which Change returns at once
        // and OnChange stays silent.
        FMemo->TextChanged();
        FMemo->Change();
    }
    void Realign() override {
        if (!FMemo->IsLoading()) FMemo->RealignMemo();
    }

private:
    TvgMemo* FMemo;
};

// ---------------------------------------------------------------- class information

const TClassInfo& TvgMemo::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgMemo;
        TClassInfo c("TvgMemo", &TvgScrollBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "AutoSelect", TPropKind::Boolean, [](const C& o) { return o.FAutoSelect; },
            [](C& o, const TVariant& v) { o.SetAutoSelect(v.ToBool()); }, true);
        c.AddEnum<C>(
            "CharCase", vgEditCharCaseInfo(), [](const C& o) { return int64_t(o.FCharCase); },
            [](C& o, const TVariant& v) { o.SetCharCase(TEditCharCase(v.ToInt())); }, int64_t(vgecNormal));
        c.AddProperty<C>(
            "HideSelection", TPropKind::Boolean, [](const C& o) { return o.FHideSelection; },
            [](C& o, const TVariant& v) { o.SetHideSelection(v.ToBool()); }, true);
        c.AddProperty<C>(
            "MaxLength", TPropKind::Integer, [](const C& o) { return int64_t(o.FMaxLength); },
            [](C& o, const TVariant& v) { o.SetMaxLength(int(v.ToInt())); }, int64_t(0));
        c.AddProperty<C>(
            "ReadOnly", TPropKind::Boolean, [](const C& o) { return o.FReadOnly; },
            [](C& o, const TVariant& v) { o.SetReadOnly(v.ToBool()); }, false);
        // Always written: no default given.
        c.AddProperty<C>(
            "WordWrap", TPropKind::Boolean, [](const C& o) { return o.WordWrap(); },
            [](C& o, const TVariant& v) { o.SetWordWrap(v.ToBool()); });
        c.AddObject<C>("Font", [](C& o) -> TPersistent* { return o.FFont.get(); });
        c.AddProperty<C>(
            "Text", TPropKind::String, [](const C& o) { return o.Text(); },
            [](C& o, const TVariant& v) { o.SetText(v.ToString()); }, "");
        c.AddEnum<C>(
            "TextAlign", vgTextAlignInfo(), [](const C& o) { return int64_t(o.FTextAlign); },
            [](C& o, const TVariant& v) { o.SetTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(vgTextAlignNear));
        return c;
    }();
    return info;
}

const TClassInfo& TvgHudMemo::StaticClassInfo() {
    static const TClassInfo info("TvgHudMemo", &TvgMemo::StaticClassInfo(), TComponent::Factory<TvgHudMemo>());
    return info;
}

const std::vector<const TClassInfo*>& vgMemoClasses() {
    static const std::vector<const TClassInfo*> classes = {&TvgMemo::StaticClassInfo(), &TvgHudMemo::StaticClassInfo()};
    return classes;
}

// The scroll controls are registered before the memo classes, since TvgMemo descends from
// TvgScrollBox.
void vgRegisterMemoClasses() {
    vgRegisterScrollControlClasses();
    for (const TClassInfo* c : vgMemoClasses()) RegisterClass(*c);
}

// ---------------------------------------------------------------- life

TvgMemo::TvgMemo(TComponent* AOwner)
    : TvgScrollBox(AOwner),
      FModel(std::make_unique<TModel>(this)),
      FFontFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000)),
      FFont(std::make_unique<TvgFont>()),
      FSelectionFill(std::make_unique<TvgBrush>(vgBrushSolid, 0x802A8ADF)) {
    // Both callbacks capture this memo, so the destructor has to take them away again. The font is
    // hooked after it has been built, so its construction does not reach FontChanged.
    FFont->OnChanged = [this](TPersistent*) { FontChanged(); };
    FModel->SetMeasure([this](std::u32string_view S) { return LayoutMeasure(S); });
    SetCanFocused(true);
    SetCursor(crIBeam);
    SetAutoCapture(true);
    SetWidth(100);
    CreatePopupMenu();
}

// Members are destroyed after this body runs. Clearing both callbacks here keeps the font and the
// model from calling into a memo that is already partly gone.
TvgMemo::~TvgMemo() {
    FFont->OnChanged = nullptr;
    FModel->SetMeasure(nullptr);
}

// The captions double as keys: UpdatePopupMenuItems finds each row by comparing its caption, so a
// caption changed here must be changed there too.
void TvgMemo::CreatePopupMenu() {
    FPopupMenu = {
        {"Undo", true, [this] { UnDo(); }},
        {"Cut", true, [this] { CutToClipboard(); }},
        {"Copy", true, [this] { CopyToClipboard(); }},
        {"Paste", true, [this] { PasteFromClipboard(); }},
        {"Delete", true, [this] { ClearSelection(); }},
        {"Select All", true, [this] { SelectAll(); }},
    };
}

// ---------------------------------------------------------------- measures

float TvgMemo::Measure(std::u32string_view S) {
    // Empty text and a memo without a canvas both measure as 0, so a zero width does not prove
    // that the text is empty.
    if (S.empty()) return 0;
    TvgCanvas* C = Canvas();
    if (!C) return 0;
    C->Font().Assign(*FFont);
    // The box is far wider than ordinary lines, and wrapping is off, so the result is the text's
    // own width and not that of the box.
    TvgRect R = vgRect(0, 0, 100000, 100);
    C->MeasureText(R, R, vgFromChars(S), false, vgTextAlignNear, vgTextAlignNear);
    return R.Right - R.Left;
}

// Breaking lines and finding the widest one measure every line of the text: they add up advances
// of single characters, measured once each, instead of laying each line out. The caret, the mouse
// and painting measure exactly.
float TvgMemo::LayoutMeasure(std::u32string_view S) {
    // The canvas is checked before the cache is touched. Otherwise Measure would return 0 and that
    // zero would stay in FAdvances as the character's width after a canvas became available.
    if (S.empty() || !Canvas()) return 0;
    float w = 0;
    for (char32_t c : S) {
        auto it = FAdvances.find(c);
        if (it == FAdvances.end()) {
            // Between two letters, so that a blank or a mark alone is measured as it sits in a text.
            const std::u32string with = std::u32string(U"x") + c + U"x";
            // If "xcx" measures 21 and "xx" 14, the character c counts as 7. The lower bound of 0
            // keeps a character that draws its neighbours together from making the line's sum
            // shrink.
            it = FAdvances.emplace(c, std::max(0.0f, Measure(with) - Measure(U"xx"))).first;
        }
        w += it->second;
    }
    return w;
}

// A whole number of units: size 12 gives 15, size 10 gives 12.5 and so 12, size 14 gives 17.5 and
// so 18. Painting, hit testing and scrolling all use this one value and must go on sharing it.
float TvgMemo::LineHeight() const { return RoundEven(FFont->Size() * 1.25f); }

// In the memo's own coordinates. Until a style supplies the content layout, the whole local
// rectangle stands in for it.
TvgRect TvgMemo::ContentRect() { return ContentLayout() ? ContentLayout()->GetParentedRect() : GetLocalRect(); }

// Counts whole lines: a height of 100 with lines of 15 gives 6. ScrollCaretVertically relies on
// this to show the caret's line in full at the bottom.
int TvgMemo::VisibleLines() {
    const TvgRect R = ContentRect();
    return int((R.Bottom - R.Top) / LineHeight());
}

int TvgMemo::FirstVisibleLine() { return int(std::trunc(VScrollOffset() / LineHeight())); }

// With offset 20, height 100 and lines of 15, this is 1 + 6.67 - 1, rounded to 7, so a line cut by
// the bottom edge can count. The result may lie past the end of the text, and callers must limit
// it by the line count.
int TvgMemo::LastVisibleLine() {
    const TvgRect R = ContentRect();
    const float vl = (R.Bottom - R.Top) / LineHeight();
    return int(RoundEven(RoundEven(VScrollOffset() / LineHeight()) + vl - 1));
}

float TvgMemo::AlignOffset(float LineWidth) {
    const TvgRect R = ContentRect();
    const float W = R.Right - R.Left;
    // A line that fills or exceeds the width starts at the left edge under every alignment, so
    // that horizontal scrolling can reach its beginning. In a width of 200, a line of 80 is
    // shifted by 60 when centred and by 120 when aligned far.
    if (LineWidth >= W) return 0;
    if (FTextAlign == vgTextAlignCenter) return (W - LineWidth) / 2;
    if (FTextAlign == vgTextAlignFar) return W - LineWidth;
    return 0;
}

// ---------------------------------------------------------------- properties

std::u32string TvgMemo::ApplyCharCase(std::u32string S) const {
    if (FCharCase != vgecNormal)
        for (char32_t& c : S) c = MapCase(c, FCharCase == vgecUpperCase);
    return S;
}

void TvgMemo::SetText(const std::string& Value) {
    if (!IsTextValid(Value)) return;
    const std::string v = vgFromChars(ApplyCharCase(vgToChars(Value)));
    // Compared after case mapping, so setting "abc" on an upper-case memo that already holds "ABC"
    // keeps the undo history and raises no event.
    if (v == FModel->Text()) return;
    // From code: the model re-breaks everything and drops the undo history, whose offsets would
    // name another text; the caret keeps its offset as far as the new text reaches.
    FModel->SetText(v);
    // The selection's positions belong to the replaced text, so it is dropped before TextChanged
    // asks for a repaint.
    FSelected = false;
    TextChanged();
}

// OnChangeTracking fires here for each change, except while loading. OnChange waits until Change
// is called and finds the flag set here.
void TvgMemo::TextChanged() {
    if (!IsLoading() && OnChangeTracking) OnChangeTracking(this);
    FNeedChange = true;
    Repaint();
}

void TvgMemo::SetFont(const TvgFont& Value) { FFont->Assign(Value); }

void TvgMemo::FontChanged() {
    if (IsLoading()) return;
    // The cached widths belong to the previous font. They go before the model gets its measure
    // again, so that whatever it measures from then on uses the new font.
    FAdvances.clear();
    FModel->SetMeasure([this](std::u32string_view S) { return LayoutMeasure(S); });
    UpdateCaret(false);
    if (!FModel->Updating()) RealignMemo();
}

void TvgMemo::SetTextAlign(TvgTextAlign Value) {
    FTextAlign = Value;
    Repaint();
}

void TvgMemo::SetHideSelection(bool Value) {
    if (Value == FHideSelection) return;
    FHideSelection = Value;
    Repaint();
}

void TvgMemo::SetWordWrap(bool Value) {
    if (Value == FModel->WordWrap()) return;
    const TvgRect R = ContentRect();
    // Positions keep their offsets across the new breaks.
    const int32_t caret = PosToTextPos(CaretPosition());
    const int32_t a = PosToTextPos(FSelStart), e = PosToTextPos(FSelEnd);
    // The model gets the current width before wrapping is switched, so that wrapping switched on
    // here breaks at the width really shown.
    FModel->SetContentWidth(R.Right - R.Left);
    FModel->SetWordWrap(Value);
    FModel->SetCaretPosition(TextPosToPos(caret));
    FSelStart = TextPosToPos(a);
    FSelEnd = TextPosToPos(e);
    if (!FModel->Updating()) RealignMemo();
    UpdateCaret(false);
}

// The returned list belongs to the memo and is refilled on each call. A caller that keeps the
// reference sees the text as it was at the latest call.
const TvgWideStrings& TvgMemo::UnwrapLines() {
    if (!FUnwrapLines) FUnwrapLines = std::make_unique<TvgWideStringList>();
    FUnwrapLines->SetTextStr(FModel->Text());
    return *FUnwrapLines;
}

void TvgMemo::SetCaretPosition(TCaretPosition Value) {
    const int last = std::max(0, FModel->LineCount() - 1);
    Value.Line = std::clamp(Value.Line, 0, last);
    const int len = FModel->LineCount() ? int(FModel->LineText(Value.Line).size()) : 0;
    Value.Pos = std::clamp(Value.Pos, 0, len);
    FModel->SetCaretPosition(Value);
    UpdateCaret(true);
}

// FSelStart is where selecting began and FSelEnd is the end that moves, so dragging upwards leaves
// them in reverse order. Code that needs the earlier position must come through here and not read
// FSelStart.
void TvgMemo::SelectionBounds(TCaretPosition& B, TCaretPosition& E) const {
    const bool startFirst =
        FSelStart.Line < FSelEnd.Line || (FSelStart.Line == FSelEnd.Line && FSelStart.Pos < FSelEnd.Pos);
    B = startFirst ? FSelStart : FSelEnd;
    E = startFirst ? FSelEnd : FSelStart;
}

int TvgMemo::SelStart() const {
    if (!FSelected) return FModel->PosToTextPos(FModel->CaretPosition());
    TCaretPosition b, e;
    SelectionBounds(b, e);
    return FModel->PosToTextPos(b);
}

void TvgMemo::SetSelStart(int Value) { FSelStart = FModel->TextPosToPos(std::clamp(Value, 0, TextLength())); }

int TvgMemo::SelLength() const {
    if (!FSelected) return 0;
    TCaretPosition b, e;
    SelectionBounds(b, e);
    // A difference of text offsets, so the characters of a line break count too: "a\r\nb" selected
    // whole has length 4.
    return FModel->PosToTextPos(e) - FModel->PosToTextPos(b);
}

void TvgMemo::SetSelLength(int Value) {
    FSelEnd = FModel->TextPosToPos(std::clamp(FModel->PosToTextPos(FSelStart) + Value, 0, TextLength()));
    Repaint();
}

std::string TvgMemo::SelText() const {
    if (!FSelected) return {};
    const int s = SelStart(), n = SelLength();
    return vgFromChars(std::u32string_view(FModel->Chars()).substr(size_t(s), size_t(n)));
}

// ---------------------------------------------------------------- editing

void TvgMemo::InsertAfter(TCaretPosition Position, const std::u32string& S, TInsertOptions Options) {
    // Taken as an offset before the insertion, because the same line and column may name another
    // character once the lines have been broken again.
    const int32_t caret = FModel->PosToTextPos(FModel->CaretPosition());
    std::u32string_view s = S;
    // Keeps what still fits: with a maximum of 10 and 8 characters present, the first 2 are
    // inserted. In a full memo nothing is left and the method returns without an undo record. A
    // maximum of 0 means no limit.
    if (FMaxLength > 0) s = s.substr(0, size_t(std::max(0, FMaxLength - TextLength())));
    if (s.empty()) return;  // nothing inserted, nothing recorded
    const int32_t at = FModel->PosToTextPos(Position);
    // ioSelected is withheld from the model because the memo keeps its own selection and sets it
    // below, once the text has its new breaks.
    FModel->InsertAfter(Position, s, Options & ~vgOpt(ioSelected));
    TextChanged();
    const int32_t d = int32_t(s.size());
    if (Options & vgOpt(ioSelected)) {
        FSelStart = FModel->TextPosToPos(at);
        FSelEnd = FModel->TextPosToPos(at + d);
        FSelected = true;
        SetCaretPosition(FSelEnd);
    } else if (!IsLoading()) {
        // The caret moves by the inserted length wherever the insertion lay.
        FModel->SetCaretPosition(FModel->TextPosToPos(std::min(caret + d, TextLength())));
        UpdateCaret(false);
    }
}

// Position and length are limited to the text, so a negative length, or one reaching past the end,
// is harmless. The range may grow to take in both halves of a line break.
void TvgMemo::DeleteFrom(TCaretPosition Position, int32_t ALength, TDeleteOptions Options) {
    // This refers to the model's own text, not to a copy. Neither it nor the length taken from it
    // describes the text after the deletion, which is why the end of the method asks TextLength
    // again.
    const std::u32string& t = FModel->Chars();
    const int32_t n = int32_t(t.size());
    int32_t at = std::clamp(FModel->PosToTextPos(Position), 0, n);
    int32_t count = std::clamp(ALength, 0, n - at);
    if (count > 0) {
        // A line break goes whole.
        if (t[size_t(at + count - 1)] == U'\r' && at + count < n && t[size_t(at + count)] == U'\n') ++count;
        // In "ab\r\ncd", deleting one character at offset 3 would leave a lone carriage return.
        // The range becomes offset 2 with length 2 instead.
        if (t[size_t(at)] == U'\n' && at > 0 && t[size_t(at - 1)] == U'\r') {
            --at;
            ++count;
        }
        FModel->DeleteFrom(FModel->TextPosToPos(at), count, Options & vgOpt(doCanUndo));
        TextChanged();
    }
    // A remaining selection is dropped even when doMoveCaret was not asked for, since its
    // positions may no longer name the same characters. With doMoveCaret this runs even if nothing
    // was deleted.
    if ((Options & vgOpt(doMoveCaret)) || SelLength() != 0) {
        FSelected = false;
        FSelStart = FSelEnd = {};
        SetCaretPosition(FModel->TextPosToPos(std::min(at, TextLength())));
    }
}

void TvgMemo::UnDo() {
    // Every record holds a non-empty edit, so an undo that ran changed the text.
    if (!FModel->Undo()) return;
    // The selection is rebuilt from the one the model has after the undo. The memo's own positions
    // were made for the text before it.
    FSelected = FModel->SelLength() > 0;
    if (FSelected) {
        FSelStart = FModel->TextPosToPos(FModel->SelStart());
        FSelEnd = FModel->TextPosToPos(FModel->SelStart() + FModel->SelLength());
    }
    TextChanged();
    UpdateCaret(true);
}

void TvgMemo::CopyToClipboard() {
    const std::string s = SelText();
    // With nothing selected, the clipboard keeps what it had.
    if (!s.empty()) vgSetClipboardText(s, this);
}

void TvgMemo::PasteFromClipboard() {
    if (FReadOnly) return;
    const std::u32string s = vgToChars(vgClipboardText(this));
    if (SelLength() <= 0) {
        InsertAfter(CaretPosition(), s, vgOpt(ioMoveCaret) | vgOpt(ioCanUndo));
    } else {
        TCaretPosition b, e;
        SelectionBounds(b, e);
        DeleteFrom(b, SelLength(), vgOpt(doMoveCaret) | vgOpt(doCanUndo));
        // ioUnDoPairedWithPriv is passed here because a deletion has just been made with undo on.
        // The branch without a selection has no such deletion to pair with.
        InsertAfter(CaretPosition(), s, vgOpt(ioMoveCaret) | vgOpt(ioCanUndo) | vgOpt(ioUnDoPairedWithPriv));
    }
    Change();
}

void TvgMemo::ClearSelection() {
    if (FReadOnly) return;
    TCaretPosition b, e;
    SelectionBounds(b, e);
    // Without a selection, FSelStart may be a leftover. SelLength is then 0, so DeleteFrom removes
    // nothing and leaves the caret at this position.
    if (!FSelected) b = CaretPosition();
    DeleteFrom(b, SelLength(), vgOpt(doMoveCaret) | vgOpt(doCanUndo));
}

// Copying must come first, because ClearSelection removes the text. In a read-only memo
// ClearSelection returns at once, so a cut there just copies.
void TvgMemo::CutToClipboard() {
    CopyToClipboard();
    ClearSelection();
}

void TvgMemo::SelectAll() {
    // The pair is stored end first, which SelectionBounds puts in order for its callers.
    FSelStart = FModel->TextPosToPos(TextLength());
    FSelEnd = {0, 0};
    FSelected = true;
    GoToTextEnd();
    UpdateCaret(true);
    Repaint();
}

// This and the next three methods move the model's caret without scrolling or redrawing it. The
// caller has to follow up with UpdateCaret, as KeyDown and SelectAll do.
void TvgMemo::GoToTextBegin() { FModel->SetCaretPosition({0, 0}); }

void TvgMemo::GoToTextEnd() {
    const int n = FModel->LineCount();
    FModel->SetCaretPosition(n ? TCaretPosition{n - 1, int(FModel->LineText(n - 1).size())} : TCaretPosition{});
}

void TvgMemo::GotoLineEnd() {
    TCaretPosition c = CaretPosition();
    if (c.Line < FModel->LineCount()) {
        c.Pos = int(FModel->LineText(c.Line).size());
        FModel->SetCaretPosition(c);
    }
}

void TvgMemo::GoToLineBegin() {
    TCaretPosition c = CaretPosition();
    c.Pos = 0;
    FModel->SetCaretPosition(c);
}

// ---------------------------------------------------------------- positions

TvgPoint TvgMemo::GetPositionPoint(TCaretPosition ACaretPos) {
    const TvgRect R = ContentRect();
    TvgPoint P;
    P.Y = LineHeight() * float(ACaretPos.Line) + R.Top - VScrollOffset();
    P.X = R.Left;
    if (Canvas()) {
        const std::u32string_view t = ACaretPos.Line >= 0 && ACaretPos.Line < FModel->LineCount()
                                          ? FModel->LineText(ACaretPos.Line)
                                          : std::u32string_view();
        if (ACaretPos.Pos > 0) P.X += Measure(t.substr(0, size_t(std::min<int>(ACaretPos.Pos, int(t.size())))));
        if (FTextAlign != vgTextAlignNear) P.X += AlignOffset(Measure(t));
    }
    P.X -= HScrollOffset();
    return P;
}

TCaretPosition TvgMemo::PointToPosition(TvgPoint P) {
    const int n = FModel->LineCount();
    if (n == 0) return {};
    const TvgRect R = ContentRect();
    // A point outside the content is moved to its nearest edge, so a drag beyond the memo still
    // gives a position. Below the last line, the last line is taken.
    P.X = std::clamp(P.X, R.Left, R.Right);
    P.Y = std::clamp(P.Y, R.Top, R.Bottom);
    const float LH = LineHeight();
    TCaretPosition r;
    r.Line = std::min(int(std::trunc(std::trunc(VScrollOffset() / LH) + (P.Y - R.Top) / LH)), n - 1);
    const std::u32string_view T = FModel->LineText(r.Line);
    if (T.empty()) return r;
    const float tx = P.X - (FTextAlign != vgTextAlignNear ? AlignOffset(Measure(T)) : 0) + HScrollOffset();
    // The first boundary is the middle of the first character, later ones a quarter of the font
    // size past each character. With left edge 0, characters 8 wide and size 12 they are 4, 11 and
    // 19, so x = 15 passes two of them and gives column 2.
    float edge = R.Left + Measure(T.substr(0, 1)) / 2;
    int col = 0;
    while (edge < tx && col < int(T.size()) && R.Right + HScrollOffset() > edge) {
        edge = R.Left + Measure(T.substr(0, size_t(col + 1))) + FFont->Size() / 4;
        ++col;
    }
    r.Pos = col;
    return r;
}

// Skips blanks to the left, then the word before them: from column 7 of "one two" it stops at 4.
// From column 0 it goes to the end of the line above, and at the start of the text it stays. Only
// the space character separates words.
TCaretPosition TvgMemo::PrevWordPosition(TCaretPosition P) const {
    if (P.Pos > 0) {
        const std::u32string_view T = FModel->LineText(P.Line);
        int i = std::min<int>(P.Pos, int(T.size()));
        bool word = false;
        while (i > 0) {
            if (T[size_t(i - 1)] == U' ') {
                if (word) break;
            } else {
                word = true;
            }
            --i;
        }
        return {P.Line, i};
    }
    if (P.Line > 0) return {P.Line - 1, int(FModel->LineText(P.Line - 1).size())};
    return P;
}

TCaretPosition TvgMemo::NextWordPosition(TCaretPosition P) const {
    if (P.Line >= FModel->LineCount()) return P;
    const std::u32string_view T = FModel->LineText(P.Line);
    if (P.Pos < int(T.size())) {
        int i = std::max(0, P.Pos);
        bool space = false, word = false;
        // Stops at the first non-blank that follows a word and a blank: from column 0 of "one two"
        // that is column 4. The loop ends one short of the last character, so when no blank came
        // just before, the step after it reaches the line's end.
        while (i < int(T.size()) - 1 && !(T[size_t(i)] != U' ' && space && word)) {
            if (T[size_t(i)] == U' ') {
                space = true;
            } else {
                word = true;
                space = false;
            }
            ++i;
        }
        if (!space) ++i;
        return {P.Line, i};
    }
    if (P.Line + 1 < FModel->LineCount()) return {P.Line + 1, 0};
    return P;
}

// The caret stays where it is and the blank after the word is taken along: with the caret at
// column 1 of "one two", columns 0 to 4 are selected.
void TvgMemo::SelectWordAtCaret() {
    FSelStart = PrevWordPosition(CaretPosition());
    FSelEnd = NextWordPosition(CaretPosition());
    FSelected = true;
    Repaint();
}

// ---------------------------------------------------------------- caret and scrolling

void TvgMemo::ScrollCaretVertically() {
    TvgScrollBar* bar = VScrollBar();
    if (!bar || !bar->Visible()) return;
    const float LH = LineHeight();
    const int line = CaretPosition().Line;
    if (LH * float(line) < bar->Value()) bar->SetValue(LH * float(line));
    const float h = ContentLayout() ? ContentLayout()->Height() : Height();
    if (LH * float(line + 1) > bar->Value() + h) bar->SetValue(LH * float(line - VisibleLines() + 1));
}

void TvgMemo::ScrollCaretHorizontally() {
    if (FModel->LineCount() == 0 || !Canvas()) return;
    const TvgRect R = ContentRect();
    const float x = std::round(GetPositionPoint(CaretPosition()).X);
    if (x >= R.Left && x <= R.Right) return;
    const int c = CaretPosition().Pos;
    const std::u32string_view T = FModel->LineText(CaretPosition().Line);
    // FFirstVisibleChar counts from 1. When the caret lies before it, the view moves to start one
    // character ahead of the caret: caret column 4 gives 4, a scroll by the width of 3 characters.
    if (c + 1 <= FFirstVisibleChar) {
        FFirstVisibleChar = std::max(1, c);
    } else {
        FFirstVisibleChar = std::max(1, FFirstVisibleChar);
        // Drops characters from the left until the text up to the caret fits. With characters 8
        // wide and a width of 100, the limit of 95 holds 11 of them, so a caret at column 20 makes
        // character 10 the first one shown.
        while (FFirstVisibleChar < int(T.size()) &&
               Measure(T.substr(size_t(FFirstVisibleChar - 1), size_t(std::max(0, c - FFirstVisibleChar + 1)))) >
                   (R.Right - R.Left) - 5)
            ++FFirstVisibleChar;
    }
    if (TvgScrollBar* bar = HScrollBar(); bar && bar->Visible())
        bar->SetValue(Measure(T.substr(0, size_t(std::max(0, FFirstVisibleChar - 1)))));
}

// Places the drawn caret from the model's position, so it has to follow anything that moves the
// caret or the text under it. Scrolling comes first, because the point depends on the scroll
// offsets.
void TvgMemo::UpdateCaret(bool ScrollIntoView) {
    if (ScrollIntoView) {
        ScrollCaretVertically();
        ScrollCaretHorizontally();
    }
    const float LH = LineHeight();
    const TvgPoint P = GetPositionPoint(CaretPosition());
    SetCaretSize(vgPoint(2, LH));
    SetCaretPos(P);
    SetCaretColor(FFontFill->GetSolidColor());
}

void TvgMemo::RealignMemo() {
    Realign();
    Repaint();
}

TvgRect TvgMemo::GetContentBounds() {
    TvgRect R = TvgScrollBox::GetContentBounds();
    // The work below can set a scroll bar and make the model ask for a realign, both of which can
    // lead back here. A nested call gets the plain bounds and does not break the lines a second
    // time.
    if (FInLayout) return R;
    FInLayout = true;
    if (FModel->WordWrap()) {
        // The caret and both selection ends are saved as offsets before the new width moves the
        // breaks, then turned back into positions.
        const int32_t caret = PosToTextPos(CaretPosition());
        const int32_t a = PosToTextPos(FSelStart), e = PosToTextPos(FSelEnd);
        const TvgRect C = ContentRect();
        FModel->SetContentWidth(C.Right - C.Left);
        FSelStart = TextPosToPos(a);
        FSelEnd = TextPosToPos(e);
        FModel->SetCaretPosition(TextPosToPos(caret));
        UpdateCaret(false);
    }
    // The height follows from the line count: 40 lines of 15 give 600. With no lines, the scroll
    // box's own bounds stand.
    if (FModel->LineCount() > 0) R.Bottom = R.Top + float(FModel->LineCount()) * LineHeight();
    if (!FModel->WordWrap()) {
        // Without wrapping, a line can be wider than the view. The bounds then reach 10 units past
        // the widest line, so there is something to scroll to beyond its end.
        const float w = FModel->GetLineWidth(FModel->WidesLineIndex());
        if (w > R.Right - R.Left) R.Right = R.Left + w + 10;
    }
    ScrollCaretHorizontally();
    FInLayout = false;
    return R;
}

// ---------------------------------------------------------------- painting

void TvgMemo::ApplyStyleParts() {
    TvgScrollBox::ApplyStyleParts();
    if (ContentLayout())
        ContentLayout()->OnPaint = [this](TPersistent*, TvgCanvas* C, const TvgRect& R) { ContentPaint(C, R); };
    // A style without this brush, or with something else under the name, gives nullptr, and the
    // memo keeps the brush it has.
    if (auto* sel = dynamic_cast<TvgBrushObject*>(FindResource("selection"))) FSelectionFill->Assign(*sel->Brush());
    if (auto* fore = dynamic_cast<TvgBrushObject*>(FindResource("foreground"))) FFontFill->Assign(*fore->Brush());
    FAdvances.clear();
    FModel->SetMeasure([this](std::u32string_view S) { return LayoutMeasure(S); });
}

void TvgMemo::FreeStyleParts() {
    // The handler captures this memo, so it is removed while the layout can still be reached,
    // before the base class frees the style's parts.
    if (ContentLayout()) ContentLayout()->OnPaint = nullptr;
    TvgScrollBox::FreeStyleParts();
}

void TvgMemo::PrepareTextCanvas(const TvgRect&) {
    if (TvgCanvas* C = Canvas()) C->Font().Assign(*FFont);
}

void TvgMemo::ContentPaint(TvgCanvas* C, const TvgRect& ARect) {
    if (!C) return;
    const uint32_t state = C->SaveCanvas();
    C->IntersectClipRect(ARect);
    C->Font().Assign(*FFont);
    C->Fill().Assign(*FFontFill);
    const TvgRect R = ContentRect();
    const float LH = LineHeight();
    const TvgRect local = GetLocalRect();
    const int last = std::min(FModel->LineCount() - 1, LastVisibleLine());
    for (int line = std::max(0, FirstVisibleLine()); line <= last; ++line) {
        const TvgPoint P = GetPositionPoint({line, 0});
        // GetPositionPoint answers in the memo's coordinates while this canvas starts at the
        // content's corner, so the corner is subtracted here and again for the selection.
        const TvgRect r = vgRect(P.X - R.Left, P.Y - R.Top, 65535, P.Y - R.Top + LH * 1.25f);
        C->FillText(r, local, vgFromChars(FModel->LineText(line)), false, 1, vgTextAlignNear, vgTextAlignNear);
    }
    if (IsFocused() || !FHideSelection) {
        std::vector<TvgRect> area;
        GetSelArea(area);
        // The selection is filled after the text has been drawn, so its brush must be translucent:
        // an opaque one would cover the selected words.
        C->Fill().Assign(*FSelectionFill);
        for (TvgRect r : area) {
            TvgRect clipped;
            if (!vgIntersectRect(clipped, r, vgRect(0, 0, 1000, 1000))) continue;
            r = clipped;
            vgOffsetRect(r, -R.Left, -R.Top);
            if (r.Right > r.Left && r.Bottom > r.Top) C->FillRect(r, 0, 0, AllCorners, 1, vgCornerRound);
        }
    }
    C->RestoreCanvas(state);
}

void TvgMemo::GetSelArea(std::vector<TvgRect>& Area) {
    Area.clear();
    if (!FSelected) return;
    TCaretPosition b, e;
    SelectionBounds(b, e);
    const int firstVisible = FirstVisibleLine(), lastVisible = LastVisibleLine();
    const int from = std::max(b.Line, firstVisible);
    const int to = std::max(from, std::min(e.Line, lastVisible));
    const float LH = LineHeight();
    for (int line = from; line <= to && line < FModel->LineCount(); ++line) {
        const TvgPoint p0 = GetPositionPoint({line, 0});
        const TvgPoint p1 = GetPositionPoint({line, int(FModel->LineText(line).size())});
        TvgRect r = vgRect(p0.X, p0.Y, p1.X, p0.Y + LH);
        if (line == b.Line) r.Left = GetPositionPoint(b).X;
        if (line == e.Line) r.Right = GetPositionPoint(e).X;
        Area.push_back(r);
    }
}

// ---------------------------------------------------------------- data and commit

TVariant TvgMemo::GetData() { return TVariant(Text()); }

void TvgMemo::SetData(const TVariant& Value) { SetText(Value.IsNull() ? std::string() : Value.ToString()); }

void TvgMemo::Change() {
    // EnterFocus clears the flag, so a visit without an edit reports nothing. Bound objects are
    // updated before OnChange, so its handler finds them up to date.
    if (!FNeedChange) return;
    if (BindingObjects() && !BindingObjects()->empty()) UpdateBindingObjects();
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- keyboard

void TvgMemo::MoveByLines(int N) {
    const int n = FModel->LineCount();
    if (n == 0) return;
    const TCaretPosition c = CaretPosition();
    // Moving past either end stops at the first or last line, so a page step near the end goes as
    // far as it can.
    const int target = std::clamp(c.Line + N, 0, n - 1);
    const TvgRect R = ContentRect();
    const float LH = LineHeight();
    // The column under the caret's x on the target line, visible or not.
    const std::u32string_view T = FModel->LineText(target);
    // The x comes from the caret's present position and is not remembered between moves. With
    // characters of equal width, going from column 10 through a line of 3 characters carries on at
    // column 3.
    const float x = GetPositionPoint(c).X;
    int col = 0;
    if (!T.empty()) {
        const float tx = std::clamp(x, R.Left, R.Right) - AlignOffset(Measure(T)) + HScrollOffset();
        // The boundaries are those of PointToPosition. The two must change together, or arrow keys
        // and clicks would pick different columns for the same x.
        float edge = R.Left + Measure(T.substr(0, 1)) / 2;
        while (edge < tx && col < int(T.size()) && R.Right + HScrollOffset() > edge) {
            edge = R.Left + Measure(T.substr(0, size_t(col + 1))) + FFont->Size() / 4;
            ++col;
        }
    }
    (void)LH;
    FModel->SetCaretPosition({target, col});
}

// The first call fixes the start of the selection and later calls move its end, so a caller that
// begins anew must clear FSelected first.
void TvgMemo::ExtendSelection(TCaretPosition P) {
    if (!FSelected) {
        FSelStart = FSelEnd = P;
        FSelected = true;
    } else {
        FSelEnd = P;
    }
}

void TvgMemo::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    // Kept from before the key is handled: a selection begun with Shift and a movement key starts
    // where the caret was, not where it ends up.
    const TCaretPosition before = CaretPosition();
    TvgScrollBox::KeyDown(Key, KeyChar, Shift);
    const bool ctrl = (Shift & ssCtrl) != 0, shift = (Shift & ssShift) != 0;
    // Tells whether something was deleted, so that the insertion after it carries the pairing flag
    // just when there is a deletion to pair with.
    auto replaceSelection = [this]() -> bool {
        if (SelLength() <= 0) return false;
        TCaretPosition b, e;
        SelectionBounds(b, e);
        DeleteFrom(b, SelLength(), vgOpt(doMoveCaret) | vgOpt(doCanUndo));
        return true;
    };
    if (Key == vkReturn && !FReadOnly) {
        const bool paired = replaceSelection();
        InsertAfter(CaretPosition(), U"\r\n",
                    vgOpt(ioMoveCaret) | vgOpt(ioCanUndo) | (paired ? vgOpt(ioUnDoPairedWithPriv) : 0));
        FSelected = false;
        Key = 0;
    }
    const TCaretPosition caret = CaretPosition();
    switch (Key) {
    case vkBack:
    case vkDelete:
        if (FReadOnly) break;
        // With a selection, both keys remove it and no neighbouring character, and with Shift it
        // goes to the clipboard as well.
        if (SelLength() != 0) {
            if (shift)
                CutToClipboard();
            else
                ClearSelection();
        } else if (Key == vkDelete) {
            DeleteFrom(caret, 1, vgOpt(doMoveCaret) | vgOpt(doCanUndo));
        } else if (PosToTextPos(caret) > 0) {
            // Backspace steps back one position and deletes forward from there, and DeleteFrom
            // widens the range if that hits half of a line break. The offset check keeps it from
            // doing anything at the start of the text.
            DeleteFrom(FModel->ShiftPosition(caret, -1), 1, vgOpt(doMoveCaret) | vgOpt(doCanUndo));
        }
        break;
    // A page is the view's height in lines, rounded: 100 with lines of 15 gives 6.67 and so 7.
    case vkPrior: MoveByLines(-int(RoundEven((ContentRect().Bottom - ContentRect().Top) / LineHeight()))); break;
    case vkNext: MoveByLines(int(RoundEven((ContentRect().Bottom - ContentRect().Top) / LineHeight()))); break;
    case vkEnd:
        if (ctrl)
            GoToTextEnd();
        else
            GotoLineEnd();
        break;
    case vkHome:
        if (ctrl)
            GoToTextBegin();
        else
            GoToLineBegin();
        break;
    case vkLeft: SetCaretPosition(ctrl ? PrevWordPosition(caret) : FModel->ShiftPosition(caret, -1)); break;
    case vkRight: SetCaretPosition(ctrl ? NextWordPosition(caret) : FModel->ShiftPosition(caret, 1)); break;
    case vkUp: MoveByLines(-1); break;
    case vkDown: MoveByLines(1); break;
    case vkInsert:
        if (ctrl)
            CopyToClipboard();
        else if (shift)
            PasteFromClipboard();
        break;
    default: break;
    }
    // Compares the whole shift state, so Ctrl together with Shift or Alt is not taken as one of
    // these commands. Clearing KeyChar marks the key as used.
    if (Shift == ssCtrl) {
        switch (KeyChar) {
        case U'a':
        case U'A':
            SelectAll();
            KeyChar = 0;
            break;
        case U'c':
        case U'C':
            CopyToClipboard();
            KeyChar = 0;
            break;
        case U'v':
        case U'V':
            PasteFromClipboard();
            KeyChar = 0;
            break;
        case U'x':
        case U'X':
            CutToClipboard();
            KeyChar = 0;
            break;
        case U'z':
        case U'Z': KeyChar = 0; break;  // undo is the context menu's
        default: break;
        }
    }
    // A letter with Ctrl (and not AltGr's Ctrl+Alt) is a command, never text.
    if ((KeyChar >= 32 || KeyChar == 13) && !FReadOnly && (!ctrl || (Shift & ssAlt))) {
        const bool paired = replaceSelection();
        const std::u32string s = KeyChar == 13 ? std::u32string(U"\r\n") : std::u32string(1, KeyChar);
        InsertAfter(CaretPosition(), s,
                    vgOpt(ioMoveCaret) | vgOpt(ioCanUndo) | (paired ? vgOpt(ioUnDoPairedWithPriv) : 0));
        FSelected = false;
        KeyChar = 0;
    }
    // Relies on the page, End, Home and arrow keys having consecutive codes. The switch above
    // leaves Key as it was, so they arrive here after moving the caret.
    if (Key >= vkPrior && Key <= vkDown) {
        if (shift) {
            if (!FSelected) {
                FSelStart = FSelEnd = before;
                FSelected = true;
            }
            ExtendSelection(CaretPosition());
        } else {
            FSelected = false;
        }
        Repaint();
    }
    // Several of the moves above set only the model's caret, so this call draws it in its new
    // place and scrolls it into view.
    UpdateCaret(true);
}

// ---------------------------------------------------------------- mouse

void TvgMemo::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgScrollBox::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !vgPtInRect(vgPoint(X, Y), ContentRect())) return;
    if (Shift & ssDouble) {
        // The caret already stands where the first press of the double click put it. Tracking is
        // switched off so that a small movement before release does not replace the selected word.
        FLMouseSelecting = false;
        SelectWordAtCaret();
        return;
    }
    FLMouseSelecting = true;
    SetCaretPosition(PointToPosition(vgPoint(X, Y)));
    // Clearing the flag makes ExtendSelection start a new, empty selection at the caret, which
    // MouseMove then stretches.
    FSelected = false;
    ExtendSelection(CaretPosition());
    Repaint();
}

void TvgMemo::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgScrollBox::MouseMove(Shift, X, Y, Dx, Dy);
    FOldMPt = vgPoint(X, Y);
    if (!FLMouseSelecting) return;
    const TvgRect R = ContentRect();
    const TvgPoint p = vgPoint(std::clamp(X, R.Left, R.Right), std::clamp(Y, R.Top, R.Bottom));
    SetCaretPosition(PointToPosition(p));
    ExtendSelection(CaretPosition());
    Repaint();
}

void TvgMemo::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgScrollBox::MouseUp(Button, Shift, X, Y);
    FLMouseSelecting = false;
    // A click without a drag leaves the empty selection that MouseDown began, and it is dropped
    // here.
    if (FSelected && SelLength() == 0) FSelected = false;
}

void TvgMemo::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
    TvgScrollBox::MouseWheel(Shift, WheelDelta, Handled);
    // A positive delta moves towards the top: a delta of 120 lowers the bar's value by 4.
    if (TvgScrollBar* bar = VScrollBar(); bar && bar->Visible()) bar->SetValue(bar->Value() - float(WheelDelta) / 30);
}

// ---------------------------------------------------------------- menu and focus

void TvgMemo::UpdatePopupMenuItems() {
    const bool hasSel = !SelText().empty();
    for (TvgTextMenuItem& item : FPopupMenu) {
        if (item.Caption == "Undo")
            item.Enabled = UndoStack().Count() > 0 && !FReadOnly;
        else if (item.Caption == "Cut" || item.Caption == "Delete")
            item.Enabled = hasSel && !FReadOnly;
        else if (item.Caption == "Copy")
            item.Enabled = hasSel;
        else if (item.Caption == "Paste")
            item.Enabled = !FReadOnly && vgClipboardHasText(this);
        else if (item.Caption == "Select All")
            item.Enabled = SelText() != Text();
    }
}

void TvgMemo::ContextMenu(TvgPoint ScreenPosition) {
    TvgScrollBox::ContextMenu(ScreenPosition);
    // A popup menu assigned to the control takes precedence, and at design time the memo shows no
    // menu of its own.
    if (DesignTime() || Popup()) return;
    // The enabled states depend on the selection, the undo records and the clipboard, so they are
    // worked out each time, just before the menu is shown.
    UpdatePopupMenuItems();
    if (MemoMenuProc())
        MemoMenuProc()(this, FPopupMenu, vgPoint(std::round(ScreenPosition.X), std::round(ScreenPosition.Y)));
    else if (Scene())
        vgShowRowsPopup(this, FMenuPopup, FPopupMenu, vgPlacementMouse, 140, 22);
}

void TvgMemo::EnterFocus() {
    TvgScrollBox::EnterFocus();
    // Changes made before the memo had focus are not reported by the Change call in KillFocus.
    FNeedChange = false;
    UpdateCaret(false);
    ShowCaretProc();
    if (Scene() && Scene()->BeginTextInput()) {
        // When the scene starts text input, the caret goes to the end of the text and AutoSelect
        // is not applied. Otherwise the caret goes to the start, and AutoSelect may then select
        // everything.
        const int n = FModel->LineCount();
        SetCaretPosition(n ? TCaretPosition{n - 1, int(FModel->LineText(n - 1).size())} : TCaretPosition{});
    } else {
        SetCaretPosition({0, 0});
        if (FAutoSelect) SelectAll();
    }
}

void TvgMemo::KillFocus() {
    if (Scene()) Scene()->EndTextInput();
    TvgScrollBox::KillFocus();
    HideCaret();
    // Leaving the memo is what reports typed text, since KeyDown does not call Change for ordinary
    // characters.
    Change();
}
