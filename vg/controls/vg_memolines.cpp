/*
 * Keeps one text together with the 1-based start of each display line and updates those starts
 * whenever the text changes. SetText and changed layout inputs break the whole text again through
 * RebuildLines, while InsertAfter and DeleteFrom break only the edited paragraph through
 * ReBreakAfterEdit and shift the later starts. Both routes end in BreakStretch, which finds the
 * line breaks and lets WrapParagraph cut what is too wide. Text offsets and columns count from 0,
 * so conversions add or take 1. Edits made with an undo option go on the action stack, which plays
 * them back through the same two edit methods.
 */
#include "vg_memolines.h"

#include <algorithm>
#include <cmath>

#include "vg_textchars.h"

namespace {

constexpr char32_t CR = U'\r', LF = U'\n';
// The characters after which a line may be cut. A full re-break also cuts after . ; : and the
// fullwidth comma, a re-break after an edit only after space, comma and hyphen.
constexpr std::u32string_view kFullSeps = U" ,-.;:\uFF0C";
constexpr std::u32string_view kEditSeps = U" ,-";

// CR and LF each end a line alone; the callers join a CR LF pair into one break.
bool IsBreak(char32_t c) { return c == CR || c == LF; }

}  // namespace

// ---------------------------------------------------------------- model

TvgMemoText::TvgMemoText()
    : FLines(std::make_unique<TvgMemoLines>(this)),
      FActionStack(std::make_unique<TEdtActionStack>(this)) {}

TvgMemoText::~TvgMemoText() = default;

std::string TvgMemoText::Text() const { return vgFromChars(FText); }

void TvgMemoText::SetText(const std::string& Value) {
    FText = vgToChars(Value);
    FActionStack->Clear();
    const int32_t n = int32_t(FText.size());
    // The old selection start may lie behind the end of a shorter text.
    FSelStart = std::min(FSelStart, n);
    FSelLength = 0;
    RebuildLines();
    // The old line and column are read against the new lines, so this must follow RebuildLines.
    // The caret keeps its place where the new text still has it and is clamped where it has not.
    FCaretPosition = TextPosToPos(std::min(PosToTextPos(FCaretPosition), n));
    if (!FUpdating) Realign();
}

void TvgMemoText::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    RebuildLines();
}

void TvgMemoText::SetContentWidth(float Value) {
    if (Value == FContentWidth) return;
    FContentWidth = Value;
    if (FWordWrap) RebuildLines();
}

void TvgMemoText::SetMeasure(TMeasure Measure) {
    // Two measures cannot be compared, so this re-breaks each time; that also drops the widths
    // cached from the old measure.
    FMeasure = std::move(Measure);
    RebuildLines();
}

// Edits made while updating skip their own Realign, and the one here stands for all of them. Calls
// are not counted: the first SetUpdating(false) ends the update.
void TvgMemoText::SetUpdating(bool Value) {
    FUpdating = Value;
    if (!Value) Realign();
}

std::u32string_view TvgMemoText::RawLine(int Index) const {
    if (Index < 0 || Index >= LineCount()) return {};
    const int32_t from = FLinesBegs[size_t(Index)];
    // The last line has no next start; one past the text's last character takes its place.
    const int32_t to = Index + 1 < LineCount() ? FLinesBegs[size_t(Index + 1)] : int32_t(FText.size()) + 1;
    return std::u32string_view(FText).substr(size_t(from - 1), size_t(to - from));
}

std::u32string_view TvgMemoText::LineText(int Index) const {
    std::u32string_view raw = RawLine(Index);
    // LF goes first because it stands last in a CR LF pair. At most one break is removed, whether
    // CR, LF or both.
    if (!raw.empty() && raw.back() == LF) raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == CR) raw.remove_suffix(1);
    return raw;
}

// ---------------------------------------------------------------- breaking

void TvgMemoText::WrapParagraph(int32_t From, int32_t To, std::u32string_view Seps, TLinesBegs& Starts) const {
    // From, To: 1-based, the paragraph is From .. To - 1.
    auto isSep = [&](int32_t i) { return Seps.find(FText[size_t(i - 1)]) != std::u32string_view::npos; };
    // Adds only the starts after the first, which BreakStretch has already stored. With 10 units a
    // character and a content width of 50, "aaa bbb cc" from 1 fits "aaa " (40), finds "aaa bbb "
    // (80) too wide and starts a line at 5, then finds "bbb cc" (60) too wide and starts one at 9.
    int32_t lineStart = From;
    int32_t pos = From;
    for (;;) {
        const int32_t before = pos;
        while (pos < To && isSep(pos)) ++pos;
        // A word takes its trailing separators with it, so a new line begins with a word and the
        // separators stay at the end of the line before. Separators in front are met only at the
        // start of the paragraph.
        const int32_t tokStart = pos;
        while (pos < To && !isSep(pos)) ++pos;
        const int32_t tokEnd = pos;
        while (pos < To && isSep(pos)) ++pos;
        // No word is left: the rest was separators or nothing. Without this test the loop would
        // not end at To.
        if (tokEnd == tokStart || pos == before) break;
        const float w = MeasureWidth(std::u32string_view(FText).substr(size_t(lineStart - 1), size_t(pos - lineStart)));
        // A word that begins its line stays there even when it is too wide, since a cut before it
        // would only give an empty line.
        if (w > FContentWidth && tokStart != lineStart) {
            Starts.push_back(tokStart);
            lineStart = tokStart;
        }
    }
}

void TvgMemoText::BreakStretch(int32_t From, int32_t To, std::u32string_view Seps, TLinesBegs& Starts, float& Widest,
                               int& WidestLocal, std::vector<float>* Widths) const {
    // Breaks the characters From .. To - 1 (1-based); Starts gets From first. Widths, when given,
    // gets one entry a start: an unwrapped paragraph's width, NaN for lines not measured alone.
    Starts.push_back(From);
    int32_t par = From;
    auto paragraph = [&](int32_t end, bool last) {
        // The paragraph's start was pushed just before, so it is the last entry. The index counts
        // within Starts, which is why ReBreakAfterEdit adds k to WidestLocal.
        const int firstLine = int(Starts.size()) - 1;
        const float w =
            FMeasure ? MeasureWidth(std::u32string_view(FText).substr(size_t(par - 1), size_t(end - par))) : 0;
        // Measuring the paragraph whole first means that one which fits costs a single measure and
        // no word search.
        const bool wrap = FWordWrap && FMeasure && w > FContentWidth;
        if (!last || !wrap)
            if (w > Widest) {
                Widest = w;
                WidestLocal = firstLine;
            }
        if (wrap) WrapParagraph(par, end, Seps, Starts);
        if (Widths) {
            // Resizing after WrapParagraph gives its new lines an entry too. They stay NaN,
            // because only the whole paragraph was measured, and GetLineWidth fills them in when
            // asked.
            Widths->resize(Starts.size(), std::nanf(""));
            // A measure answers 0 for text while it has nothing to measure with: not kept.
            if (!wrap && FMeasure && (w > 0 || end == par)) (*Widths)[size_t(firstLine)] = w;
        }
    };
    // A break as the last character leaves an empty line behind it: "ab\r\n" gives the starts 1
    // and 5, although the text has only 4 characters.
    for (int32_t i = From; i < To; ++i) {
        const char32_t c = FText[size_t(i - 1)];
        if (!IsBreak(c)) continue;
        paragraph(i, false);
        // i is 1-based, so FText[i] is the character after the CR. The test runs against the end
        // of the text, not To, because an LF just outside the stretch still belongs to this CR.
        if (c == CR && i + 1 <= int32_t(FText.size()) && FText[size_t(i)] == LF) ++i;
        Starts.push_back(i + 1);
        par = i + 1;
    }
    // A CR LF split by the stretch's end: the LF was taken with its CR, no paragraph is left.
    if (par <= To) paragraph(To, true);
    if (Widths) Widths->resize(Starts.size(), std::nanf(""));
}

void TvgMemoText::RebuildLines() {
    FWidesLineIndex = 0;
    // An empty text has no lines at all, not one empty line, so the position methods test for that
    // first.
    FLinesBegs.clear();
    FLineWidths.clear();
    if (FText.empty()) return;
    // Without a measure the breaks still make lines; only wrapping and widths need one.
    float widest = 0;
    int widestLocal = 0;
    BreakStretch(1, int32_t(FText.size()) + 1, kFullSeps, FLinesBegs, widest, widestLocal, &FLineWidths);
    FWidesLineIndex = widestLocal;
}

void TvgMemoText::FindWidest() {
    float widest = -1;
    FWidesLineIndex = 0;
    for (int i = 0; i < LineCount(); ++i) {
        const float w = GetLineWidth(i);
        if (w > widest) {
            widest = w;
            FWidesLineIndex = i;
        }
    }
}

// k is the first display line of the edited paragraph and S its start, both taken before the edit.
// ScanFrom is the 0-based offset just behind the edit in the new text, and d the change in length,
// negative for a deletion.
void TvgMemoText::ReBreakAfterEdit(int k, int32_t S, int32_t ScanFrom, float WidestBefore, int32_t d) {
    const int32_t n = int32_t(FText.size());
    if (n == 0) {
        FLinesBegs.clear();
        FLineWidths.clear();
        FWidesLineIndex = 0;
        return;
    }
    if (FLinesBegs.empty() || k < 0) {
        RebuildLines();
        return;
    }
    // The edited paragraph ends at the first break after the edit, found in the new text; the
    // old lines up to that break give way, those after it move by d. (Found before the edit, the
    // end would miss a break that the edit itself removed or split.)
    int32_t end = std::clamp(ScanFrom, 0, n);
    while (end < n && !IsBreak(FText[size_t(end)])) ++end;
    int e = LineCount() - 1;
    if (end < n) {
        const int32_t oldBreak = end - d + 1;  // 1-based, in the old text
        e = int(std::upper_bound(FLinesBegs.begin(), FLinesBegs.end(), oldBreak) - FLinesBegs.begin()) - 1;
    }
    // The ranges erased below run from k + 1 to e + 1 and must not turn negative.
    e = std::max(e, k);
    TLinesBegs fresh;
    std::vector<float> freshWidths;
    float widest = 0;
    int widestLocal = 0;
    // The stretch stops before its closing break, so the line after that break is not made anew;
    // its old start is kept and shifted.
    BreakStretch(S, std::max(S, end + 1), kEditSeps, fresh, widest, widestLocal, &freshWidths);
    // Old lines k+1 .. e give way to the stretch's lines after its first; later starts move by
    // d. In place: a keystroke in a long text costs a shift, not a new array. The widths follow
    // the same steps (the lines after the stretch keep their text, so their widths).
    const int oldCount = LineCount();
    // Must be asked before the starts change, as the sizes are compared.
    const bool widthsKept = FLineWidths.size() == FLinesBegs.size();
    FLinesBegs.erase(FLinesBegs.begin() + k + 1, FLinesBegs.begin() + e + 1);
    // The first fresh start is S, which FLinesBegs already holds at k, so it is left out.
    FLinesBegs.insert(FLinesBegs.begin() + k + 1, fresh.begin() + 1, fresh.end());
    if (widthsKept) {
        FLineWidths.erase(FLineWidths.begin() + k + 1, FLineWidths.begin() + e + 1);
        FLineWidths.insert(FLineWidths.begin() + k + 1, freshWidths.begin() + 1, freshWidths.end());
        FLineWidths[size_t(k)] = freshWidths[0];
    }
    const size_t tail = size_t(k) + fresh.size();
    for (size_t i = tail; i < FLinesBegs.size(); ++i) FLinesBegs[i] += d;
    // A CR LF made by the edit at the stretch's end ends its last line where the next old line
    // now starts: keep that start once.
    if (tail < FLinesBegs.size() && FLinesBegs[tail] <= FLinesBegs[tail - 1]) {
        FLinesBegs.erase(FLinesBegs.begin() + long(tail));
        if (widthsKept) FLineWidths.erase(FLineWidths.begin() + long(tail));
    }
    // With widths that do not match the lines, all are forgotten and measured again on demand.
    if (!widthsKept || FLineWidths.size() != FLinesBegs.size()) FLineWidths.assign(FLinesBegs.size(), std::nanf(""));
    int oldWidest = FWidesLineIndex;
    // A widest line after the stretch moves with the lines the stretch gained or lost.
    if (oldWidest > e) oldWidest += LineCount() - oldCount;
    // The old widest line still holds unless the index has left the list, a line of the stretch is
    // now at least as wide, or the old widest lay inside the stretch and may have shrunk. Only the
    // first and last case need the search over all lines. Without a measure both widths are 0, so
    // the comparison would prove nothing.
    FWidesLineIndex = oldWidest;
    if (oldWidest >= LineCount())
        FindWidest();
    else if (std::round(widest) >= WidestBefore && FMeasure)
        FWidesLineIndex = k + widestLocal;
    else if (oldWidest >= k && oldWidest <= e)
        FindWidest();
}

// ---------------------------------------------------------------- positions

TCaretPosition TvgMemoText::TextPosToPos(int32_t APos) const {
    if (FLinesBegs.empty()) return {0, 0};
    // Picks the last line whose start is not above APos + 1, so an offset on a wrap point belongs
    // to the following line: with starts 1 and 5, offset 3 gives {0, 3} and offset 4 gives {1, 0}.
    // APos is not clamped here.
    auto it = std::upper_bound(FLinesBegs.begin(), FLinesBegs.end(), APos + 1);
    const int line = it == FLinesBegs.begin() ? 0 : int(it - FLinesBegs.begin()) - 1;
    return {line, APos + 1 - FLinesBegs[size_t(line)]};
}

int32_t TvgMemoText::PosToTextPos(TCaretPosition P) const {
    if (FText.empty() || FLinesBegs.empty()) return 0;
    const int line = std::clamp(P.Line, 0, LineCount() - 1);
    const int32_t raw = int32_t(RawLine(line).size());
    // A column may go up to the raw length, break included, which is the same offset as column 0
    // of the next line. Larger and negative values are clamped, so the result lies inside the
    // text.
    return FLinesBegs[size_t(line)] - 1 + std::clamp(P.Pos, 0, raw);
}

// Const, yet it fills the mutable width cache. A width of 0 is kept only for an empty line, so
// other lines are asked again once there is something to measure with.
float TvgMemoText::GetLineWidth(int LineNum) const {
    if (LineNum < 0 || LineNum >= LineCount()) return 0;
    if (!FMeasure) return 0;
    if (FLineWidths.size() != FLinesBegs.size()) FLineWidths.assign(FLinesBegs.size(), std::nanf(""));
    float& w = FLineWidths[size_t(LineNum)];
    if (!std::isnan(w)) return w;
    const std::u32string_view text = LineText(LineNum);
    const float measured = MeasureWidth(text);
    if (measured > 0 || text.empty()) w = measured;
    return measured;
}

int TvgMemoText::ParagraphStartLine(int Line) const {
    // An edit can let the paragraph's earlier lines take more words: it is broken again whole.
    Line = std::clamp(Line, 0, std::max(0, LineCount() - 1));
    // A line above that does not end in a break was cut by wrapping, so this line continues it.
    while (Line > 0) {
        const std::u32string_view raw = RawLine(Line - 1);
        if (!raw.empty() && IsBreak(raw.back())) break;
        --Line;
    }
    return Line;
}

void TvgMemoText::ParagraphEnd(TCaretPosition P, int& ALine, int32_t& AOffset) const {
    if (FLinesBegs.empty()) {
        ALine = 0;
        AOffset = 0;
        return;
    }
    int line = std::clamp(P.Line, 0, LineCount() - 1);
    while (line + 1 < LineCount()) {
        const std::u32string_view raw = RawLine(line);
        if (!raw.empty() && IsBreak(raw.back())) break;
        ++line;
    }
    ALine = line;
    // The offset lies before the paragraph's break, since LineText leaves the break out.
    AOffset = FLinesBegs[size_t(line)] - 1 + int32_t(LineText(line).size());
}

TCaretPosition TvgMemoText::ShiftPosition(TCaretPosition P, int32_t N) const {
    if (FLinesBegs.empty()) return {0, 0};
    // Longer moves go through the text offset instead of character by character; both ways step
    // over a CR LF as a whole.
    if (N >= 14) {
        int32_t off = PosToTextPos(P) + N;
        if (off > 0 && off < int32_t(FText.size()) && FText[size_t(off)] == LF && FText[size_t(off - 1)] == CR) ++off;
        return TextPosToPos(std::min(off, int32_t(FText.size())));
    }
    P.Line = std::clamp(P.Line, 0, LineCount() - 1);
    if (N >= 0) {
        for (int32_t step = 0; step < N; ++step) {
            const std::u32string_view raw = RawLine(P.Line);
            const int32_t len = int32_t(raw.size());
            P.Pos += 1;
            // N counts characters, so the LF uses up a step as well. In "ab\r\ncd" from {0, 2}, N
            // = 1 and N = 2 both end at {1, 0}.
            if (P.Pos > 0 && P.Pos < len && raw[size_t(P.Pos - 1)] == CR && raw[size_t(P.Pos)] == LF) {
                P.Pos += 1;
                ++step;
            }
            // The end of a line is written as the start of the next, the form TextPosToPos gives.
            // Only the last line keeps its end column.
            if (P.Pos >= len) {
                if (P.Line + 1 < LineCount())
                    P = {P.Line + 1, 0};
                else
                    P.Pos = len;
            }
        }
    } else {
        for (int32_t step = 0; step < -N; ++step) {
            if (P.Pos > 0) {
                P.Pos -= 1;
            } else if (P.Line > 0) {
                P.Line -= 1;
                const std::u32string_view raw = RawLine(P.Line);
                // Going back over a break, CR LF included, is one step and lands before it. A
                // wrapped line has no break and its end is the same offset as the place just left,
                // so the step goes before its last character: column 3 for "aaa ".
                if (!raw.empty() && IsBreak(raw.back()))
                    P.Pos = int32_t(LineText(P.Line).size());
                else
                    P.Pos = std::max(0, int32_t(raw.size()) - 1);
            }
        }
    }
    return P;
}

// ---------------------------------------------------------------- editing

void TvgMemoText::InsertAfter(TCaretPosition Position, std::u32string_view Fragment, TInsertOptions Options) {
    const int32_t at = PosToTextPos(Position);
    const int32_t d = int32_t(Fragment.size());
    const bool hadLines = !FLinesBegs.empty();
    // From the character before the edit: a CR there may join the break the edit begins with;
    // and the whole paragraph, since an edit can let its earlier lines take more words.
    const int k = ParagraphStartLine(TextPosToPos(std::max(0, at - 1)).Line);
    const int32_t S = hadLines ? FLinesBegs[size_t(k)] : 1;
    // Must be taken before the text changes, as the widest line may be the edited one.
    const float widestBefore = std::round(GetLineWidth(FWidesLineIndex));
    FText.insert(size_t(at), Fragment);
    if (hadLines)
        ReBreakAfterEdit(k, S, at + d, widestBefore, d);
    else
        RebuildLines();
    if (Options & vgOpt(ioCanUndo)) FActionStack->FragmentInserted(at, d, Options & vgOpt(ioUnDoPairedWithPriv));
    if (Options & vgOpt(ioSelected)) {
        FSelStart = at;
        FSelLength = d;
    } else {
        FSelLength = 0;
        FSelStart = at + d;
    }
    // Needs the lines as broken after the edit.
    FCaretPosition = TextPosToPos(at + d);
    if (!FUpdating) Realign();
}

void TvgMemoText::DeleteFrom(TCaretPosition Position, int32_t ALength, TDeleteOptions Options) {
    const int32_t at = PosToTextPos(Position);
    const int32_t count = std::clamp(ALength, 0, int32_t(FText.size()) - at);
    // Past this point the text is not empty, so there are lines and FLinesBegs[k] exists.
    if (count <= 0) return;
    const int k = ParagraphStartLine(TextPosToPos(std::max(0, at - 1)).Line);
    const int32_t S = FLinesBegs[size_t(k)];
    const float widestBefore = std::round(GetLineWidth(FWidesLineIndex));
    // Copied before the erase, since the undo record needs the characters.
    const std::u32string fragment = FText.substr(size_t(at), size_t(count));
    FText.erase(size_t(at), size_t(count));
    ReBreakAfterEdit(k, S, at, widestBefore, -count);
    if (Options & vgOpt(doCanUndo)) FActionStack->FragmentDeleted(at + 1, fragment);
    if (Options & vgOpt(doMoveCaret)) {
        FSelLength = 0;
        FSelStart = at;
        FCaretPosition = TextPosToPos(at);
    }
    if (!FUpdating) Realign();
}

// ---------------------------------------------------------------- undo

void TEdtActionStack::FragmentInserted(int32_t StartPos, int32_t FragmentLength, bool IsPairedWithPriv) {
    if (FragmentLength == 0) return;
    if (!FItems.empty()) {
        TEdtAction& top = FItems.back();
        // Typing on directly behind the last insertion lengthens it: "a" at 5 and "b" at 6 become
        // one action at 5 with length 2, undone together. The top action keeps its own pairing.
        if (top.ActionType == atInsert && top.StartPosition + top.Length == StartPos) {
            top.Length += FragmentLength;
            return;
        }
    }
    FItems.push_back({atInsert, IsPairedWithPriv, StartPos, {}, FragmentLength});
}

void TEdtActionStack::FragmentDeleted(int32_t StartPos, const std::u32string& Fragment) {
    if (Fragment.empty()) return;
    if (!FItems.empty()) {
        TEdtAction& top = FItems.back();
        if (top.ActionType == atDelete) {
            // Backspace: the new piece ends where the last one began. In "abcd", "d" at 4 and then
            // "c" at 3 become "cd" at 3.
            if (StartPos + int32_t(Fragment.size()) == top.StartPosition) {
                top.DeletedFragment.insert(0, Fragment);
                top.StartPosition = StartPos;
                return;
            }
            // Forward delete: the start stays and the text moves up, so the new piece belongs
            // behind the old one.
            if (StartPos == top.StartPosition) {
                top.DeletedFragment += Fragment;
                return;
            }
        }
    }
    FItems.push_back({atDelete, false, StartPos, Fragment, 0});
}

bool TEdtActionStack::RollBackAction() {
    if (FItems.empty()) return false;
    if (!FOwner) return true;
    for (;;) {
        // Taken off before it is undone. The edits below pass no undo option, so undoing records
        // nothing.
        TEdtAction a = std::move(FItems.back());
        FItems.pop_back();
        // Offsets are clamped to the text as it is, so an undo can never reach outside it.
        const int32_t n = int32_t(FOwner->Chars().size());
        if (a.ActionType == atDelete) {
            const int32_t at = std::clamp(a.StartPosition - 1, 0, n);
            TInsertOptions o = vgOpt(ioMoveCaret);
            if (a.DeletedFragment != U"\r\n") o |= vgOpt(ioSelected);
            FOwner->InsertAfter(FOwner->TextPosToPos(at), a.DeletedFragment, o);
        } else {
            const int32_t at = std::clamp(a.StartPosition, 0, n);
            FOwner->DeleteFrom(FOwner->TextPosToPos(at), a.Length, vgOpt(doMoveCaret));
        }
        // A paired action is undone together with the one before it, such as an insertion and the
        // deletion of the text it replaced.
        if (FItems.empty() || !a.PairedWithPriv) break;
    }
    return true;
}

// ---------------------------------------------------------------- Lines

const TClassInfo& TvgMemoLines::StaticClassInfo() {
    static const TClassInfo info("TvgMemoLines", &TvgWideStrings::StaticClassInfo(), nullptr);
    return info;
}

std::string TvgMemoLines::Get(int Index) const {
    if (Index < 0 || Index >= FMemo->LineCount()) Error("List index error", Index);
    return vgFromChars(FMemo->LineText(Index));
}

int TvgMemoLines::GetCount() const { return FMemo->LineCount(); }

void TvgMemoLines::SetUpdateState(bool Updating) { FMemo->SetUpdating(Updating); }

void TvgMemoLines::Insert(int Index, const std::string& S) {
    const std::u32string s = vgToChars(S);
    const int count = FMemo->LineCount();
    // Index counts display lines, so with word wrap the new line can split a paragraph.
    if (Index >= 0 && Index < count) {
        FMemo->InsertAfter({Index, 0}, s + U"\r\n", 0);
    } else if (Index > 0 && count > 0) {
        // Index is at or past the count here, so this is the last line, and the new one follows
        // behind a break of its own.
        const int line = std::min(Index - 1, count - 1);
        const int32_t end = int32_t(FMemo->RawLine(line).size());
        FMemo->InsertAfter({line, end}, U"\r\n" + s, 0);
    } else {
        FMemo->InsertAfter({Index, 0}, s, 0);
    }
    // These edits are not recorded, so the offsets of older actions would no longer fit the text.
    FMemo->UndoStack().Clear();
    FMemo->Change();
}

void TvgMemoLines::Delete(int Index) {
    const int count = FMemo->LineCount();
    if (Index < 0 || Index >= count) return;
    const auto& begs = FMemo->LinesBegs();
    const int32_t n = int32_t(FMemo->Chars().size());
    if (count == 1) {
        FMemo->DeleteFrom({0, 0}, n, 0);
    } else if (Index == count - 1) {
        // The last line goes with the break before it.
        const int32_t from = begs[size_t(Index - 1)] - 1 + int32_t(FMemo->LineText(Index - 1).size());
        FMemo->DeleteFrom(FMemo->TextPosToPos(from), n - from, 0);
    } else {
        // Runs up to the next line's start, so the line's own break goes too.
        const int32_t from = begs[size_t(Index)] - 1;
        FMemo->DeleteFrom(FMemo->TextPosToPos(from), begs[size_t(Index + 1)] - 1 - from, 0);
    }
    FMemo->UndoStack().Clear();
    FMemo->Change();
}

void TvgMemoLines::Clear() {
    FMemo->SetText("");
    FMemo->Change();
}
