#pragma once
// The one-line text editor: caret, selection, horizontal scrolling, keyboard and mouse editing,
// the clipboard, its context menu, password mode, a character filter and a maximum length.
// Positions count Unicode characters (see vg_textchars.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_canvas.h"
#include "vg_control.h"

class TvgBrush;
class TvgFont;
class TvgCanvas;
class TvgCustomButton;
class TvgCustomTextBox;

// ---- the clipboard: that of the window layer for an object shown in a scene window; a host may
// install procedures of its own instead; without either a clipboard of the process stands in.
struct TvgClipboardProcs {
    std::function<bool()> HasText;
    std::function<std::string()> GetText;
    std::function<void(const std::string&)> SetText;  // may throw; the caller passes the error on
};
void vgSetClipboardProcs(TvgClipboardProcs Procs);  // empty procedures: the window layer's again
bool vgClipboardHasText(TvgObject* Via = nullptr);
std::string vgClipboardText(TvgObject* Via = nullptr);
void vgSetClipboardText(const std::string& Text, TvgObject* Via = nullptr);

// What a number box says of a value it limits, as a translation key: its "%s" are the lowest and
// the highest value, in the order given.
inline constexpr const char* vgValueRangeText = "The value must be between %s and %s.";
// The sentence in the user's language (through Translate), with Lo and Hi in place.
std::string vgValueRangeSentence(const std::string& Lo, const std::string& Hi);

// ---- the built-in context menu: its items live in the box; how they are shown belongs to the
// popup layer, which installs the procedure that shows them (none: the menu is not shown).
struct TvgTextMenuItem {
    std::string Caption;
    bool Enabled = true;
    std::function<void()> OnClick;
};
using TvgTextMenuProc =
    std::function<void(TvgCustomTextBox* Box, std::vector<TvgTextMenuItem>& Items, TvgPoint ScreenPosition)>;
void vgSetTextMenuProc(TvgTextMenuProc Proc);

// Virtual-key codes the editors act on.
inline constexpr uint16_t vkBack = 8, vkReturn = 13, vkEscape = 27, vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38,
                          vkRight = 39, vkDown = 40, vkInsert = 45, vkDelete = 46, vkApps = 93;
inline constexpr TCursor crIBeam = -4;

class TvgCustomTextBox : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCustomTextBox(TComponent* AOwner);
    ~TvgCustomTextBox() override;

    // ---- properties
    const std::string& Text() const { return FText; }
    virtual void SetText(const std::string& Value) override;
    std::string GetText() const override { return FText; }
    int TextLength() const { return int(FChars.size()); }  // in characters
    TvgBrush* FontFill() const { return FFontFill.get(); }
    TvgBrush* SelectionFill() const { return FSelectionFill.get(); }
    TvgFont* Font() const { return FFont.get(); }
    void SetFont(const TvgFont& Value);
    TvgTextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(TvgTextAlign Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    int CaretPosition() const { return FCaretPosition; }
    void SetCaretPosition(int Value);
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const { return FSelLength < 0 ? -FSelLength : FSelLength; }
    void SetSelLength(int Value);
    std::string SelText() const;
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = Value; }
    bool Password() const { return FPassword; }
    void SetPassword(bool Value);
    const std::string& FilterChar() const { return FFilterChar; }
    void SetFilterChar(const std::string& Value);
    bool ShowCaret() const { return FShowCaret; }
    void SetShowCaret(bool Value) { FShowCaret = Value; }
    int FirstVisibleChar() const { return FFirstVisibleChar; }
    bool NeedChange() const { return FNeedChange; }
    // What the box could not take as the user meant it (a character that would change the meaning
    // of a number, a committed value beyond the range) is said: a fault frame round the box and,
    // with a text, its hint, until the next edit or value.
    bool Noticed() const { return FNoticed; }
    // A box for one number (the number editors, and text boxes the pages give a number filter):
    // a typed point or comma is its decimal separator, once; a minus it cannot take is said.
    bool NumberEntry() const { return FNumberEntry; }
    void SetNumberEntry(bool Value) { FNumberEntry = Value; }
    void SetNotice(bool On, const std::string& Hint = {});
    // The notice of a value limited to Lo..Hi (as the box writes them), said in words as its hint.
    void SetRangeNotice(const std::string& Lo, const std::string& Hi) { SetNotice(true, vgValueRangeSentence(Lo, Hi)); }
    // A character was refused since the last commit: its notice stays until the next edit after it.
    bool Refused() const { return FRefused; }

    TNotifyEvent OnChange, OnTyping, OnChangeTracking;
    // A notice with words (its Hint) came on: a page shows them where the user looks, not only
    // under the mouse.
    TNotifyEvent OnNotice;

    // ---- operations
    void SelectAll();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();
    void CutToClipboard();
    TvgRect ContentRect();
    float GetCharX(int a);
    int CharIndexAt(float X);
    int PrevWordPos(int p) const;
    int NextWordPos(int p) const;
    void UpdateCaret() { SetCaretPosition(FCaretPosition); }
    // The built-in menu with its enabled states as the last ContextMenu or UpdatePopupMenu left them.
    std::vector<TvgTextMenuItem>& PopupMenuItems() { return FPopupMenu; }
    void UpdatePopupMenu();

    // ---- overrides
    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    bool TakesEnter() const override { return true; }
    bool TakesKeyRepeat(uint16_t Key) const override {
        return Key == 32 ? !FReadOnly : TvgControl::TakesKeyRepeat(Key);
    }
    void ContextMenu(TvgPoint ScreenPosition) override;
    void PaintChildren() override;
    void EnterFocus() override;
    void KillFocus() override;
    virtual void Change();
    virtual void FontChanged(TPersistent* Sender);

protected:
    void ApplyStyleParts() override;
    void InsertText(const std::u32string& S);
    void PaintContent(TvgCanvas* Canvas, const TvgRect& ARect);
    float MaskCharWidth() const;
    float MeasureTextWidth(std::u32string_view S);
    void UpdateFirstVisibleChar();
    // The clamped selection [start, end) in characters.
    void SelectionRange(int& AStart, int& AEnd) const;
    const std::u32string& Chars() const { return FChars; }
    // Writes a text without the text setter's events (the number editors' formatting).
    void StoreText(const std::string& Value);
    void SetSelection(int AStart, int ASignedLength) {
        FSelStart = AStart;
        FSelLength = ASignedLength;
    }
    void SetNeedChange(bool Value) { FNeedChange = Value; }
    // The number editors' commit moves the caret without the repaint and caret steps.
    void StoreCaretPosition(int Value) { FCaretPosition = Value; }

private:
    float AlignShift(float W, float C) const;
    // A typed character as a number box takes it: the point or the comma as the box's separator,
    // 0 (and said) for one that would change the number's meaning.
    char32_t NumberChar(char32_t C);
    void Refuse();
    float WholeTextWidth();
    void BuildPopupMenu();

    std::string FText;
    std::u32string FChars;
    std::unique_ptr<TvgBrush> FFontFill;
    std::unique_ptr<TvgFont> FFont;
    TvgTextAlign FTextAlign = vgTextAlignNear;
    bool FReadOnly = false;
    int FSelStart = 0;
    int FSelLength = 0;
    int FCaretPosition = 0;
    int FMaxLength = 0;
    int FFirstVisibleChar = 1;
    bool FLMouseSelecting = false;
    bool FPassword = false;
    std::vector<TvgTextMenuItem> FPopupMenu;
    std::unique_ptr<TvgBrush> FSelectionFill;
    bool FNeedChange = false;
    std::string FFilterChar;
    std::u32string FFilterChars;
    bool FShowCaret = true;
    bool FNoticed = false;
    bool FRefused = false;
    bool FNumberEntry = false;
    std::string FHintBeforeNotice;
    bool FShowHintBeforeNotice = false;
};

class TvgTextBox : public TvgCustomTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgTextBox(TComponent* AOwner) : TvgCustomTextBox(AOwner) {}
};

class TvgRoundTextBox : public TvgTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgRoundTextBox(TComponent* AOwner) : TvgTextBox(AOwner) {}
};

class TvgHudTextBox : public TvgTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudTextBox(TComponent* AOwner) : TvgTextBox(AOwner) {}
};

class TvgHudRoundTextBox : public TvgTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudRoundTextBox(TComponent* AOwner) : TvgTextBox(AOwner) {}
};

// A text box with a button in its style that empties it.
class TvgTextBoxClearBtn : public TvgCustomTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgTextBoxClearBtn(TComponent* AOwner) : TvgCustomTextBox(AOwner) {}
    TvgCustomButton* ClearBtn() const { return FClearBtn; }

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    void DoClearBtnClick(TPersistent* Sender);
    TvgCustomButton* FClearBtn = nullptr;  // the style part "clearbutton" (not owned)
};

// The classes of the text editors in their palette order: under "Text Edits" the first five,
// under "HUD" the last four.
const std::vector<const TClassInfo*>& vgTextBoxClasses();
// Registers them for streaming, with the classes their styles are made of; run once, any time.
void vgRegisterTextBoxClasses();
