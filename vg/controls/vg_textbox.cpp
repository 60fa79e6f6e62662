/*
 * Implements a one-line text box, its clear-button variant, and the clipboard and menu hooks they
 * use. The text is held twice, as single characters for indexing and as a string for callers. Key,
 * paste, menu and button edits build a whole new text and hand it to SetText, which stores it,
 * reports tracking and marks a pending change; Change later reports that on Return, on loss of
 * focus or after a clear. Caret and selection are character indexes, while the first visible
 * character counts from 1. One set of measuring functions turns them into x positions and back,
 * for painting, caret and mouse.
 */
#include "vg_textbox.h"

#include <algorithm>
#include <cmath>

#include "EventLoop.h"
#include "NameText.h"
#include "Window.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_font.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_textchars.h"

// ---------------------------------------------------------------- clipboard and menu seams

namespace {

// A function-local static is built on first use, so hooks can be installed from another file's
// static initialiser without depending on initialisation order.
TvgClipboardProcs& ClipboardProcs() {
    static TvgClipboardProcs procs;
    return procs;
}

// The last resort when no hook is installed and no window is at hand: copy and paste then work
// within this process.
std::string& ProcessClipboard() {
    static std::string text;
    return text;
}

TvgTextMenuProc& TextMenuProc() {
    static TvgTextMenuProc proc;
    return proc;
}

}  // namespace

void vgSetClipboardProcs(TvgClipboardProcs Procs) { ClipboardProcs() = std::move(Procs); }

namespace {

// The window system of the scene window that shows O; the loop exists whenever such a window does.
TWindowSystem* WindowsOf(TvgObject* O) {
    // A null O, an object without a scene and a scene of another class all end as a null pointer
    // here, so callers need no checks of their own.
    auto* scene = dynamic_cast<TvgCustomScene*>(O ? O->Scene() : nullptr);
    return scene && scene->Window() ? TEventLoop::Instance().Windows() : nullptr;
}

}  // namespace

// Asks the sources in the order vgClipboardText reads them: hook, window system, process text.
// Keep the two orders alike, or the menu would offer Paste for a text that the paste then does not
// find. Without a HasText hook the whole text is fetched to learn whether it is empty.
bool vgClipboardHasText(TvgObject* Via) {
    auto& p = ClipboardProcs();
    if (p.HasText) return p.HasText();
    if (p.GetText) return !p.GetText().empty();
    if (TWindowSystem* ws = WindowsOf(Via)) return !ws->ClipboardText().empty();
    return !ProcessClipboard().empty();
}

std::string vgClipboardText(TvgObject* Via) {
    auto& p = ClipboardProcs();
    if (p.GetText) return p.GetText();
    if (TWindowSystem* ws = WindowsOf(Via)) return ws->ClipboardText();
    return ProcessClipboard();
}

// The SetText hook is looked up apart from GetText. A host that installs one needs the other too,
// otherwise a copy and the next paste use different stores.
void vgSetClipboardText(const std::string& Text, TvgObject* Via) {
    auto& p = ClipboardProcs();
    if (p.SetText)
        p.SetText(Text);
    else if (TWindowSystem* ws = WindowsOf(Via))
        ws->SetClipboardText(Text);
    else
        ProcessClipboard() = Text;
}

void vgSetTextMenuProc(TvgTextMenuProc Proc) { TextMenuProc() = std::move(Proc); }

// ---------------------------------------------------------------- class information

const TClassInfo& TvgCustomTextBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCustomTextBox;
        TClassInfo c("TvgCustomTextBox", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Font", [](C& o) -> TPersistent* { return o.FFont.get(); });
        c.AddEnum<C>(
            "TextAlign", vgTextAlignInfo(), [](const C& o) { return int64_t(o.FTextAlign); },
            [](C& o, const TVariant& v) { o.SetTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(vgTextAlignNear));
        c.AddProperty<C>(
            "ReadOnly", TPropKind::Boolean, [](const C& o) { return o.FReadOnly; },
            [](C& o, const TVariant& v) { o.SetReadOnly(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

namespace {

// The properties TvgTextBox and the clear-button box publish beyond the base.
template <class C>
void AddTextProperties(TClassInfo& c, bool withMaxLength) {
    // The clear-button box passes false, so MaxLength is not published for it.
    if (withMaxLength)
        c.AddProperty<C>(
            "MaxLength", TPropKind::Integer, [](const C& o) { return int64_t(o.MaxLength()); },
            [](C& o, const TVariant& v) { o.SetMaxLength(int(v.ToInt())); }, int64_t(0));
    c.AddProperty<C>(
        "Password", TPropKind::Boolean, [](const C& o) { return o.Password(); },
        [](C& o, const TVariant& v) { o.SetPassword(v.ToBool()); }, false);
    c.AddProperty<C>(
        "Text", TPropKind::String, [](const C& o) { return o.Text(); },
        [](C& o, const TVariant& v) { o.SetText(v.ToString()); }, "");
}

}  // namespace

const TClassInfo& TvgTextBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgTextBox", &TvgCustomTextBox::StaticClassInfo(), TComponent::Factory<TvgTextBox>());
        AddTextProperties<TvgTextBox>(c, true);
        return c;
    }();
    return info;
}

const TClassInfo& TvgRoundTextBox::StaticClassInfo() {
    static const TClassInfo info("TvgRoundTextBox", &TvgTextBox::StaticClassInfo(),
                                 TComponent::Factory<TvgRoundTextBox>());
    return info;
}

const TClassInfo& TvgHudTextBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudTextBox", &TvgTextBox::StaticClassInfo(), TComponent::Factory<TvgHudTextBox>());
    return info;
}

const TClassInfo& TvgHudRoundTextBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudRoundTextBox", &TvgTextBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudRoundTextBox>());
    return info;
}

const TClassInfo& TvgTextBoxClearBtn::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgTextBoxClearBtn", &TvgCustomTextBox::StaticClassInfo(),
                     TComponent::Factory<TvgTextBoxClearBtn>());
        AddTextProperties<TvgTextBoxClearBtn>(c, false);
        return c;
    }();
    return info;
}

// ---------------------------------------------------------------- life

TvgCustomTextBox::TvgCustomTextBox(TComponent* AOwner)
    : TvgControl(AOwner),
      FFontFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000)),
      FFont(std::make_unique<TvgFont>()),
      FSelectionFill(std::make_unique<TvgBrush>(vgBrushSolid, 0x802A8ADF)) {
    // The handler captures this, so the font must not report to it once the box is being
    // destroyed; the destructor detaches it first.
    FFont->OnChanged = [this](TPersistent* Sender) { FontChanged(Sender); };
    SetCanFocused(true);
    SetCursor(crIBeam);
    SetAutoCapture(true);
    SetWidth(100);
    SetHeight(22);
    BuildPopupMenu();
}

TvgCustomTextBox::~TvgCustomTextBox() { FFont->OnChanged = nullptr; }

// The order of the entries is fixed: UpdatePopupMenu enables them by index, 0 for Cut to 4 for
// Select All. The actions capture this and are valid no longer than the box lives.
void TvgCustomTextBox::BuildPopupMenu() {
    FPopupMenu = {
        {"Cut", true, [this] { CutToClipboard(); }},       {"Copy", true, [this] { CopyToClipboard(); }},
        {"Paste", true, [this] { PasteFromClipboard(); }}, {"Delete", true, [this] { ClearSelection(); }},
        {"Select All", true, [this] { SelectAll(); }},
    };
}

// ---------------------------------------------------------------- properties

void TvgCustomTextBox::StoreText(const std::string& Value) {
    // The string is rebuilt from the decoded characters, so both forms agree even where decoding
    // altered the input. The selection is not adjusted here; SelectionRange clamps it when it is
    // read.
    FChars = vgToChars(Value);
    FText = vgFromChars(FChars);
    // A shorter text written without a caret step (the number editors' values) must not leave
    // the scroll position or the caret beyond its end.
    FFirstVisibleChar = std::clamp(FFirstVisibleChar, 1, std::max(1, TextLength()));
    FCaretPosition = std::min(FCaretPosition, TextLength());
}

void TvgCustomTextBox::SetText(const std::string& Value) {
    if (Value == FText) return;
    // A new text, typed or given, ends the notice (the same one given again, as a commit's handler
    // does, keeps it); one of a character refused since the last commit stays until the commit.
    if (!FRefused) SetNotice(false);
    StoreText(Value);
    // The caret, kept within the new text, is drawn where its place in that text lies.
    if (IsFocused()) SetCaretPosition(FCaretPosition);
    // Tracking reports each changed text at once, but not while the box is being loaded. A handler
    // may call SetText again: the nested call ends as soon as the text it gives equals the stored
    // one.
    if (!IsLoading() && OnChangeTracking) OnChangeTracking(this);
    FNeedChange = true;
    Repaint();
}

void TvgCustomTextBox::SetFont(const TvgFont& Value) { FFont->Assign(Value); }

void TvgCustomTextBox::FontChanged(TPersistent*) { Repaint(); }

void TvgCustomTextBox::SetTextAlign(TvgTextAlign Value) {
    if (Value == FTextAlign) return;
    FTextAlign = Value;
    Repaint();
}

void TvgCustomTextBox::SetPassword(bool Value) {
    if (Value == FPassword) return;
    FPassword = Value;
    Repaint();
}

// The filter is decoded once here, so that KeyDown and NumberChar can look up whole characters. An
// empty filter lets typed characters through, except that number entry then refuses separators and
// minus.
void TvgCustomTextBox::SetFilterChar(const std::string& Value) {
    FFilterChar = Value;
    FFilterChars = vgToChars(Value);
}

// A selection is stored with a signed length. When it is negative, FSelStart is the right end and
// the sum is the left one: start 5 with length -5 begins at 0. Without a selection the caret is
// the start, which makes the range an insertion point.
int TvgCustomTextBox::SelStart() const {
    if (FSelLength > 0) return FSelStart;
    if (FSelLength < 0) return FSelStart + FSelLength;
    return FCaretPosition;
}

void TvgCustomTextBox::SetSelStart(int Value) {
    if (Value == FSelStart) return;
    // The length is cleared first because SetCaretPosition copies the clamped caret into FSelStart
    // when nothing is selected: 20 in a text of 5 ends as 5. Callers therefore set the start
    // before the length.
    FSelLength = 0;
    FSelStart = Value;
    SetCaretPosition(Value);
    Repaint();
}

void TvgCustomTextBox::SetSelLength(int Value) {
    if (Value == FSelLength) return;
    FSelLength = Value;
    Repaint();
}

// Guarantees 0 <= AStart <= AEnd <= TextLength(), which the substr, erase and replace calls on the
// characters rely on. A start of 3 with length 10 in a text of 5 gives 3 to 5; with no selection
// both ends are the caret.
void TvgCustomTextBox::SelectionRange(int& AStart, int& AEnd) const {
    const int s = SelStart();
    AStart = std::clamp(s, 0, TextLength());
    AEnd = std::clamp(s + SelLength(), AStart, TextLength());
}

std::string TvgCustomTextBox::SelText() const {
    int s, e;
    SelectionRange(s, e);
    return vgFromChars(std::u32string_view(FChars).substr(size_t(s), size_t(e - s)));
}

// ---------------------------------------------------------------- operations

void TvgCustomTextBox::SelectAll() {
    // Stored from the caret's end (start at the caret, the length reaching back to 0), as every
    // Shift step and mouse move stores it: anchored at 0, a following Shift+Left or a mouse move
    // without motion would lose the selection instead of shrinking it.
    FSelLength = -TextLength();
    // A non-zero length keeps this call from touching FSelStart; both values are then written from
    // the clamped caret. Five characters give start 5 and length -5, an empty box gives 0 and 0.
    SetCaretPosition(TextLength());
    FSelStart = FCaretPosition;
    FSelLength = -FCaretPosition;
    Repaint();
}

void TvgCustomTextBox::CopyToClipboard() {
    // A password stays in the box: copying it would hand the secret to every program.
    if (FPassword || SelLength() == 0) return;
    const std::string text = SelText();
    // An empty selection text must not wipe what the clipboard holds.
    if (!text.empty()) vgSetClipboardText(text, this);
}

void TvgCustomTextBox::PasteFromClipboard() {
    if (FReadOnly) return;
    std::u32string text = vgToChars(vgClipboardText(this));
    // A one-line box keeps the first line of a paste: the rest would be invisible and mangle the value.
    const size_t br = text.find_first_of(U"\r\n");
    if (br != std::u32string::npos) text.resize(br);
    InsertText(text);
}

// Removes the selected range and leaves the caret at its start: "abcdef" with 1 to 4 selected
// becomes "aef" with the caret at 1. The selection is reset before SetText, so that a tracking
// handler does not see the old range applied to the new text. Without a selection the text is
// unchanged and SetText returns early.
void TvgCustomTextBox::ClearSelection() {
    if (FReadOnly) return;
    int s, e;
    SelectionRange(s, e);
    std::u32string rest = FChars;
    rest.erase(size_t(s), size_t(e - s));
    FSelLength = 0;
    FSelStart = s;
    FCaretPosition = std::min(FCaretPosition, int(rest.size()));
    SetText(vgFromChars(rest));
    SetCaretPosition(s);
    FSelLength = 0;
}

void TvgCustomTextBox::CutToClipboard() {
    if (FPassword) return;  // neither copies nor cuts: a cut would lose the text without handing it on
    // In a read-only box this still copies, and ClearSelection then returns without removing
    // anything.
    CopyToClipboard();
    ClearSelection();
}

void TvgCustomTextBox::InsertText(const std::u32string& Typed) {
    if (FReadOnly) return;
    // A one-line box takes no control characters and no marks that turn the direction of the text
    // after them, typed or pasted: a name would hide them, or be drawn back to front.
    std::u32string S;
    for (char32_t c : Typed)
        if (!IsNameBreakingCharacter(c)) S += c;
    // Input made up of refused characters alone leaves text and selection as they were, instead of
    // replacing the selection with nothing.
    if (S.empty() && !Typed.empty()) return;
    int s, e;
    SelectionRange(s, e);
    std::u32string next = FChars;
    next.replace(size_t(s), size_t(e - s), S);
    // The limit is checked on the finished text, so replacing two characters by two fits a full
    // box. An insertion that exceeds it is dropped whole, not cut: "xyz" into "abcd" with a limit
    // of 5 adds nothing. The selected text stays but is no longer selected. A limit of 0 means
    // none.
    if (FMaxLength > 0 && int(next.size()) > FMaxLength) {
        FSelLength = 0;
        Repaint();
        return;
    }
    FSelLength = 0;
    FSelStart = s;
    SetText(vgFromChars(next));
    // The caret goes behind the inserted characters: "XY" over 1 to 4 of "abcdef" gives "aXYef"
    // with the caret at 3. Should a tracking handler have shortened the text meanwhile, the
    // position is clamped.
    SetCaretPosition(s + int(S.size()));
    FSelLength = 0;
}

// Returns the character to go on with, possibly exchanged, or 0 when it is refused. Outside number
// entry nothing changes. The filter decides which separator the number uses and whether a minus is
// possible.
char32_t TvgCustomTextBox::NumberChar(char32_t C) {
    const auto takes = [this](char32_t c) { return FFilterChars.find(c) != std::u32string::npos; };
    if (!FNumberEntry) return C;
    if (C == U'.' || C == U',') {
        const bool point = takes(U'.'), comma = takes(U',');
        if (point && comma) return C;
        // A whole number has no separator: dropped in silence, "2.5" would become 25.
        if (!point && !comma) {
            Refuse();
            return 0;
        }
        // Both are read as the decimal separator, and a number holds one.
        int s, e;
        SelectionRange(s, e);
        // A separator inside the selection does not count, as the typed one replaces it. With ".5"
        // selected in "1.5" and a filter holding only the dot, a typed comma is returned as a dot
        // and the text becomes "1.".
        for (int i = 0; i < TextLength(); ++i)
            if ((i < s || i >= e) && (FChars[size_t(i)] == U'.' || FChars[size_t(i)] == U',')) {
                Refuse();
                return 0;
            }
        return point ? U'.' : U',';
    }
    // A minus where no negative number fits would silently become its opposite.
    if (C == U'-' && !takes(C)) {
        Refuse();
        return 0;
    }
    return C;
}

// FRefused keeps SetText from ending the notice while the user types on. Change resets it, and the
// next changed text then takes the notice away.
void TvgCustomTextBox::Refuse() {
    FRefused = true;
    SetNotice(true);
}

std::string vgValueRangeSentence(const std::string& Lo, const std::string& Hi) {
    std::string s = Translate(vgValueRangeText);
    size_t at = 0;
    for (const std::string* v : {&Lo, &Hi}) {
        at = s.find("%s", at);
        if (at == std::string::npos) break;
        s.replace(at, 2, *v);
        // The search goes on behind the inserted value, so a "%s" within that value is not taken
        // for the second placeholder. In "from %s to %s" with 1 and 10, the first is found at 5
        // and the next search starts at 6. A sentence with fewer placeholders keeps what it has.
        at += v->size();
    }
    return s;
}

void TvgCustomTextBox::SetNotice(bool On, const std::string& Hint) {
    if (On) {
        // The control's own hint is saved only when the notice first comes on. Saving it again for
        // a second notice would store the first notice's sentence as the control's hint and
        // restore that later.
        if (!FNoticed) {
            FHintBeforeNotice = this->Hint();
            FShowHintBeforeNotice = ShowHint();
        }
        SetHint(Hint.empty() ? FHintBeforeNotice : Hint);
        SetShowHint(!Hint.empty() || FShowHintBeforeNotice);
    } else if (FNoticed) {
        SetHint(FHintBeforeNotice);
        SetShowHint(FShowHintBeforeNotice);
    }
    if (On != FNoticed) {
        FNoticed = On;
        Repaint();
    }
    if (On && !Hint.empty() && OnNotice) OnNotice(this);
}

void TvgCustomTextBox::PaintChildren() {
    // The children are painted first so that the frame lies on top of the style's parts.
    TvgControl::PaintChildren();
    TvgCanvas* C = Canvas();
    if (!FNoticed || !C) return;
    // The fault colour, as a frame just inside the field's own 1 px border.
    C->SetMatrix(AbsoluteMatrix());
    TvgRect R = LocalRect();
    R.Left += 1;
    R.Top += 1;
    R.Right -= 1;
    R.Bottom -= 1;
    C->Stroke().SetStyle(vgBrushSolid);
    C->Stroke().SetSolidColor(0xFFD23C3C);
    // The thickness is a setting of the canvas and outlives this call, so it is put back for
    // whatever is drawn next.
    const float thickness = C->StrokeThickness;
    C->StrokeThickness = 2;
    C->DrawRect(R, 4, 4, AllCorners, AbsoluteOpacity());
    C->StrokeThickness = thickness;
}

// ---------------------------------------------------------------- measuring

float TvgCustomTextBox::MaskCharWidth() const { return FFont->Size() / 2; }

// Password text is measured by its dots, a fixed half font size each: five characters at size 12
// are 30 wide. Real text is laid out unwrapped in a rectangle widened to 10000, so that the box's
// own width does not limit the result.
float TvgCustomTextBox::MeasureTextWidth(std::u32string_view S) {
    if (FPassword) return float(S.size()) * MaskCharWidth();
    if (S.empty()) return 0;
    TvgCanvas* C = Canvas();
    if (!C) return float(S.size()) * MaskCharWidth();  // nothing to measure with yet: a consistent guess
    C->Font().Assign(*FFont);
    TvgRect R = ContentRect();
    R.Right = 10000;
    C->MeasureText(R, R, vgFromChars(S), false, vgTextAlignNear, vgTextAlignCenter);
    return R.Right - R.Left;
}

// The area of the text in the box's coordinates; a style without a "content" part makes it the
// whole box.
TvgRect TvgCustomTextBox::ContentRect() {
    if (auto* content = dynamic_cast<TvgVisualObject*>(FindResource("content"))) return content->ParentedRect();
    return LocalRect();
}

float TvgCustomTextBox::WholeTextWidth() {
    if (FPassword) return float(TextLength()) * MaskCharWidth();
    // An empty text counts as one letter wide, so in a far-aligned box the caret stands a letter's
    // width inside the right edge instead of on it.
    if (FChars.empty()) return MeasureTextWidth(U"a");
    return MeasureTextWidth(FChars);
}

// The left gap of a text of width W in an area of width C: 40 in 100 gives 30 centred and 60 far.
// A text that fills the area or exceeds it gets none, since it is scrolled instead.
float TvgCustomTextBox::AlignShift(float W, float C) const {
    if (W >= C) return 0;
    if (FTextAlign == vgTextAlignCenter) return (C - W) / 2;
    if (FTextAlign == vgTextAlignFar) return C - W;
    return 0;
}

// The x of the boundary behind the first a characters, measured from the first visible one. With a
// = 3 and FFirstVisibleChar = 2 it adds the width of the second and third characters. In plain
// text, a position scrolled out on the left yields the left edge plus the alignment gap.
float TvgCustomTextBox::GetCharX(int a) {
    const TvgRect R = ContentRect();
    const float W = WholeTextWidth();
    const float C = R.Right - R.Left;
    float x = R.Left;
    if (a > 0) {
        a = std::min(a, TextLength());
        if (FPassword)
            x += float(a + 1 - FFirstVisibleChar) * MaskCharWidth();
        else if (a >= FFirstVisibleChar)
            x += MeasureTextWidth(
                std::u32string_view(FChars).substr(size_t(FFirstVisibleChar - 1), size_t(a - FFirstVisibleChar + 1)));
    }
    return x + AlignShift(W, C);
}

// The inverse of GetCharX: the caret index nearest to X. With letters 10 wide, 13 gives 1 and 17
// gives 2, as the middle of the second letter lies at 15. Password dots are not split at the
// middle; the division is cut down to whole dots.
int TvgCustomTextBox::CharIndexAt(float X) {
    if (FChars.empty()) return FFirstVisibleChar - 1;
    const TvgRect R = ContentRect();
    X -= AlignShift(WholeTextWidth(), R.Right - R.Left);
    X -= R.Left;
    const int len = TextLength();
    if (FPassword) return std::clamp(FFirstVisibleChar - 1 + int(std::trunc(X / MaskCharWidth())), 0, len);
    const std::u32string_view all(FChars);
    int a = FFirstVisibleChar - 1;
    auto piece = [&](int n) { return all.substr(size_t(FFirstVisibleChar - 1), size_t(std::max(0, n))); };
    while (a < len) {
        const float w1 = MeasureTextWidth(piece(a - FFirstVisibleChar + 1));
        // An X left of the text stops at once with the index before the first visible character.
        // Setting the caret there scrolls back by one, which is how dragging past the left edge
        // moves the text.
        if (w1 >= X) break;
        const float w2 = MeasureTextWidth(piece(a - FFirstVisibleChar + 2));
        const float next = MeasureTextWidth(all.substr(size_t(a), 1));
        if (w1 + next / 2 < X && w2 > X) return a + 1;
        if (w2 > X) return a;
        ++a;
    }
    return a;
}

void TvgCustomTextBox::UpdateFirstVisibleChar() {
    // A caret left of the view, or right at its start, brings the character before it into sight:
    // caret 4 with first visible 9 makes 4 the first. The maximum keeps the count from falling
    // below 1.
    if (FCaretPosition + 1 <= FFirstVisibleChar) {
        FFirstVisibleChar = std::max(1, FCaretPosition);
    } else {
        const TvgRect R = ContentRect();
        const float C = R.Right - R.Left;
        const int len = TextLength();
        if (FPassword) {
            while (float(FCaretPosition - FFirstVisibleChar + 1) * MaskCharWidth() > C && FFirstVisibleChar < len)
                ++FFirstVisibleChar;
        } else {
            const std::u32string_view all(FChars);
            auto widthFrom = [&](int first) {
                if (first > FCaretPosition) return 0.0f;
                return MeasureTextWidth(all.substr(size_t(first - 1), size_t(FCaretPosition - first + 1)));
            };
            // Moves the view right until the text up to the caret fits. A large step is taken only
            // if the rest is still too wide after it, so no step overshoots. With 700 characters,
            // the caret at the end and room for 50, the first goes 1, 501, 601, 611 to 641 by
            // tens, then singly to 651. It stops at the last character even if that alone is too
            // wide.
            while (widthFrom(FFirstVisibleChar) > C && FFirstVisibleChar < len) {
                int step = 1;
                for (int big : {500, 100, 50, 10})
                    if (FFirstVisibleChar + big <= len && widthFrom(FFirstVisibleChar + big) > C) {
                        step = big;
                        break;
                    }
                FFirstVisibleChar += step;
            }
        }
    }
    Repaint();
}

// ---------------------------------------------------------------- caret

void TvgCustomTextBox::SetCaretPosition(int Value) {
    // Clamping here lets callers pass one less than 0 or one more than the length.
    FCaretPosition = std::clamp(Value, 0, TextLength());
    UpdateFirstVisibleChar();
    // Without a selection its start follows the caret. With one, the caller must update FSelStart
    // and FSelLength itself after this call.
    if (FSelLength == 0) FSelStart = FCaretPosition;
    Repaint();
    if (IsFocused() && FShowCaret) {
        const TvgRect R = ContentRect();
        // The caret is a quarter taller than the font size and centred in the content: 15 high for
        // size 12, starting 2.5 down in an area of 20.
        const float h = FFont->Size() * 1.25f;
        SetCaretSize(vgPoint(2, h));
        // After a letter the caret stands clear of its ink, on the next whole pixel; before the
        // first it straddles the edge of the text.
        const float x = GetCharX(FCaretPosition);
        SetCaretPos(vgPoint(FCaretPosition > 0 ? std::ceil(x) : x - 1, (R.Top + R.Bottom - h) / 2));
        SetCaretColor(FFontFill->GetSolidColor());
    }
}

// ---------------------------------------------------------------- drawing

void TvgCustomTextBox::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    // The text is drawn from this part's paint event, so a style without such a part shows none.
    // The brushes below are copied into the box's own; where the style lacks one, the present
    // brush stays.
    if (auto* content = dynamic_cast<TvgContent*>(FindResource("content")))
        content->OnPaint = [this](TPersistent*, TvgCanvas* C, const TvgRect& R) { PaintContent(C, R); };
    if (auto* sel = dynamic_cast<TvgBrushObject*>(FindResource("selection"))) FSelectionFill->Assign(*sel->Brush());
    if (auto* fore = dynamic_cast<TvgBrushObject*>(FindResource("foreground"))) FFontFill->Assign(*fore->Brush());
}

void TvgCustomTextBox::PaintContent(TvgCanvas* C, const TvgRect& R) {
    if (FChars.empty() || !C) return;
    const uint32_t state = C->SaveCanvas();
    C->IntersectClipRect(R);
    C->Font().Assign(*FFont);
    C->Fill().Assign(*FFontFill);
    const float opacity = AbsoluteOpacity();
    const TvgRect content = ContentRect();
    const float W = WholeTextWidth();
    const float CW = content.Right - content.Left;
    // Requires FFirstVisibleChar to be at most one past the text's end, otherwise substr throws.
    // The clamp in StoreText keeps it so when the text gets shorter.
    const std::u32string_view visible = std::u32string_view(FChars).substr(size_t(FFirstVisibleChar - 1));
    if (FPassword) {
        // Each dot is a pixel narrower than its step, which leaves the gap. The step must remain
        // MaskCharWidth, as caret and mouse positions are computed from it: size 12 gives dots of
        // 5 every 6.
        const float side = MaskCharWidth() - 1;
        float x = R.Left + AlignShift(W, CW);
        const float y = (R.Top + R.Bottom - side) / 2;
        for (size_t i = 0; i < visible.size(); ++i) {
            C->FillEllipse(vgRect(x, y, x + side, y + side), opacity);
            x += side + 1;
        }
    } else {
        TvgRect layout = R;
        if (FTextAlign == vgTextAlignNear) layout.Right += FFont->Size() / 2;
        C->FillText(layout, R, vgFromChars(visible), false, opacity, FTextAlign, vgTextAlignCenter);
    }
    if (IsFocused() && SelLength() > 0) {
        int s, e;
        SelectionRange(s, e);
        // The selection is filled over the finished text, so its brush has to be translucent for
        // the letters to stay readable.
        C->Fill().Assign(*FSelectionFill);
        TvgRect sel = vgRect(GetCharX(s), content.Top, GetCharX(e) + 1, content.Bottom);
        // GetCharX answers in the box's coordinates while this paints in those of the content
        // part, hence the subtraction: 23 in a content starting at 3 becomes 20.
        sel.Left -= content.Left;
        sel.Right -= content.Left;
        sel.Top -= content.Top;
        sel.Bottom -= content.Top;
        C->FillRect(sel, 0, 0, AllCorners, opacity, vgCornerRound);
    }
    C->RestoreCanvas(state);
}

// ---------------------------------------------------------------- data

TVariant TvgCustomTextBox::GetData() { return TVariant(FText); }

// Null empties the text, a method value replaces OnChange and leaves the text alone, and other
// values become the text.
void TvgCustomTextBox::SetData(const TVariant& Value) {
    if (Value.IsNull()) {
        SetText("");
    } else if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        OnChange = [m](TPersistent* Sender) {
            if (m) m(Sender);
        };
    } else {
        SetText(Value.ToString());
    }
}

void TvgCustomTextBox::Change() {
    // The notice of a refused character stays in sight, also while the handlers rewrite the text;
    // the next edit takes it away.
    if (FNeedChange) {
        // Bound objects are updated before OnChange, so its handler finds them holding the new
        // value.
        if (BindingObjects() && !BindingObjects()->empty()) UpdateBindingObjects();
        if (OnChange) OnChange(this);
    }
    FRefused = false;
}

// ---------------------------------------------------------------- keyboard

int TvgCustomTextBox::PrevWordPos(int p) const {
    // Walking left, spaces are skipped until a word is met, then the word up to the space before
    // it. In "one two" the end, 7, leads to 4, and 4 leads to 0.
    p = std::clamp(p, 0, TextLength());
    bool seenWord = false;
    while (p > 0) {
        if (FChars[size_t(p - 1)] == U' ') {
            if (seenWord) break;
        } else {
            seenWord = true;
        }
        --p;
    }
    return p;
}

// Returns the start of the next word, or the end when no other follows: in "one two" 0 leads to 4
// and 4 to 7. A start on a space has seen no word yet, so from 3 it passes over "two" to 7. From
// the last character or the end there is nothing to examine and the answer is the end.
int TvgCustomTextBox::NextWordPos(int p) const {
    const int len = TextLength();
    p = std::clamp(p, 0, len);
    bool lastSpace = false, seenWord = false, examined = false;
    int i = p;
    for (; i < len - 1; ++i) {
        examined = true;
        if (FChars[size_t(i)] == U' ') {
            lastSpace = true;
        } else {
            if (lastSpace && seenWord) return i;
            seenWord = true;
            lastSpace = false;
        }
    }
    if (!examined) return std::min(len, p + 1);
    return lastSpace ? i : i + 1;
}

void TvgCustomTextBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
    TvgControl::KeyDown(Key, KeyChar, Shift);
    const TShiftState keys = Shift & (ssShift | ssCtrl | ssAlt);
    // Kept from before the key moves the caret; the Shift selection below is computed from the
    // difference.
    const int oldCaret = FCaretPosition;
    auto typed = [this] {
        if (OnTyping) OnTyping(this);
    };
    switch (Key) {
    case vkBack:
    case vkDelete:
        if (FReadOnly) break;
        if (SelLength() > 0) {
            if (keys == ssShift)
                CutToClipboard();
            else
                ClearSelection();
        } else {
            if (!FChars.empty()) {
                std::u32string next = FChars;
                if (Key == vkDelete) {
                    if (FCaretPosition < TextLength()) next.erase(size_t(FCaretPosition), 1);
                } else if (FCaretPosition > 0) {
                    next.erase(size_t(FCaretPosition - 1), 1);
                    // The caret steps back before SetText, which redraws it in a focused box: Back
                    // at 2 in "abc" gives "ac" with the caret at 1.
                    FCaretPosition -= 1;
                }
                SetText(vgFromChars(next));
            }
            typed();
        }
        break;
    case vkReturn: Change(); break;
    case vkEnd: SetCaretPosition(TextLength()); break;
    case vkHome: SetCaretPosition(0); break;
    case vkLeft: SetCaretPosition((Shift & ssCtrl) ? PrevWordPos(FCaretPosition) : FCaretPosition - 1); break;
    case vkRight: SetCaretPosition((Shift & ssCtrl) ? NextWordPos(FCaretPosition) : FCaretPosition + 1); break;
    case vkInsert:
        if (keys == ssCtrl) {
            CopyToClipboard();
        } else if (keys == ssShift) {
            PasteFromClipboard();
            typed();
        }
        break;
    default: break;
    }
    // The clipboard letters come with Ctrl; a filter is for what a person types, so they pass it.
    const bool clipboardLetter =
        keys == ssCtrl && KeyChar != 0 && std::u32string_view(U"aAcCvVxXzZ").find(KeyChar) != std::u32string_view::npos;
    // Comes before the filter, because it may turn a typed comma into the dot that the filter
    // holds; the filter first would drop the comma.
    if (KeyChar != 0 && !clipboardLetter) KeyChar = NumberChar(KeyChar);
    if (KeyChar != 0 && !clipboardLetter && !FFilterChars.empty() && FFilterChars.find(KeyChar) == std::u32string::npos)
        KeyChar = 0;
    if (keys == ssCtrl && KeyChar != 0) {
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
            typed();
            KeyChar = 0;
            break;
        case U'x':
        case U'X':
            CutToClipboard();
            KeyChar = 0;
            break;
        // Nothing is undone here; clearing the character keeps the letter out of the text.
        case U'z':
        case U'Z': KeyChar = 0; break;
        default: break;
        }
    }
    if (Key == vkEnd || Key == vkHome || Key == vkLeft || Key == vkRight) {
        if (Shift & ssShift) {
            // FSelStart is the moving end, and FSelStart + FSelLength remains the fixed one. From
            // caret 2, two steps right give 4 and -2, a step back gives 3 and -1, and going on to
            // 1 gives 1 and +1; the sum is 2 throughout.
            FSelStart = FCaretPosition;
            FSelLength += oldCaret - FCaretPosition;
        } else {
            FSelLength = 0;
        }
        Repaint();
    }
    if (KeyChar >= 32 && !FReadOnly) {
        InsertText(std::u32string(1, KeyChar));
        typed();
    }
    UpdateEffects();
    UpdateCaret();
}

// ---------------------------------------------------------------- mouse

void TvgCustomTextBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    // Read before the inherited handler, during which the focus may arrive. The click that brings
    // the focus then keeps what EnterFocus set up, and a later click places the caret. A double
    // click is left out because DblClick selects everything.
    const bool hadFocus = IsFocused();
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) {
        FLMouseSelecting = true;
        if (hadFocus && !(Shift & ssDouble)) {
            SetCaretPosition(CharIndexAt(X));
            FSelLength = 0;
            FSelStart = FCaretPosition;
            Repaint();
        }
    }
}

void TvgCustomTextBox::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    if (!FLMouseSelecting) return;
    const int oldCaret = FCaretPosition;
    int at = CharIndexAt(X);
    // Past the right edge one more character is taken, so each move scrolls the text on by one
    // until SetCaretPosition clamps at the end.
    if (X > ContentRect().Right) ++at;
    SetCaretPosition(at);
    FSelStart = FCaretPosition;
    // The same bookkeeping as for the Shift keys in KeyDown: the length takes up the caret's
    // motion and the point of the press stays fixed.
    FSelLength += oldCaret - FCaretPosition;
    Repaint();
}

void TvgCustomTextBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseUp(Button, Shift, X, Y);
    FLMouseSelecting = false;
}

void TvgCustomTextBox::DblClick() {
    TvgControl::DblClick();
    SelectAll();
}

// ---------------------------------------------------------------- context menu

void TvgCustomTextBox::UpdatePopupMenu() {
    const bool hasSel = SelLength() > 0;
    FPopupMenu[0].Enabled = hasSel && !FReadOnly && !FPassword;      // Cut
    FPopupMenu[1].Enabled = hasSel && !FPassword;                    // Copy
    FPopupMenu[2].Enabled = !FReadOnly && vgClipboardHasText(this);  // Paste
    FPopupMenu[3].Enabled = hasSel && !FReadOnly;                    // Delete
    // Disabled when the whole text is already selected, and also for an empty box, where both
    // strings are empty.
    FPopupMenu[4].Enabled = SelText() != FText;                      // Select All
}

void TvgCustomTextBox::ContextMenu(TvgPoint ScreenPosition) {
    TvgControl::ContextMenu(ScreenPosition);
    // A box with a popup of its own does not offer the text menu as well. Without an installed
    // menu procedure nothing is shown either.
    if (DesignTime() || Popup()) return;
    UpdatePopupMenu();
    if (TextMenuProc())
        TextMenuProc()(this, FPopupMenu, vgPoint(std::round(ScreenPosition.X), std::round(ScreenPosition.Y)));
}

// ---------------------------------------------------------------- focus

void TvgCustomTextBox::EnterFocus() {
    TvgControl::EnterFocus();
    // Only edits made from here on count for Change; a text set earlier by the program is not
    // reported as the user's.
    FNeedChange = false;
    if (FShowCaret) ShowCaretProc();
    // Where the scene starts text input the caret goes to the end; otherwise everything is
    // selected, so that typing replaces the old value.
    if (Scene() && Scene()->BeginTextInput())
        SetCaretPosition(TextLength());
    else
        SelectAll();
}

void TvgCustomTextBox::KillFocus() {
    if (!Scene()) {
        TvgControl::KillFocus();
        return;
    }
    Scene()->EndTextInput();
    if (FShowCaret) HideCaret();
    TvgControl::KillFocus();
    // The commit comes last, when the caret is hidden and the inherited handling of the loss is
    // done, because its handlers may rewrite the text. A box without a scene leaves above without
    // committing.
    Change();
}

// ---------------------------------------------------------------- clear button

void TvgTextBoxClearBtn::ApplyStyleParts() {
    TvgCustomTextBox::ApplyStyleParts();
    if (auto* btn = dynamic_cast<TvgCustomButton*>(FindResource("clearbutton"))) {
        FClearBtn = btn;
        FClearBtn->OnClick = [this](TPersistent* Sender) { DoClearBtnClick(Sender); };
    }
}

void TvgTextBoxClearBtn::FreeStyleParts() {
    // Handler and pointer are dropped before the inherited call releases the style's parts;
    // afterwards FClearBtn could point to a destroyed button.
    if (FClearBtn) FClearBtn->OnClick = nullptr;
    FClearBtn = nullptr;
    TvgCustomTextBox::FreeStyleParts();
}

void TvgTextBoxClearBtn::DoClearBtnClick(TPersistent*) {
    // The focus has to come first: EnterFocus resets FNeedChange, so taking it after SetText would
    // make the Change below report nothing.
    SetFocus();
    SetText("");
    Change();
}
