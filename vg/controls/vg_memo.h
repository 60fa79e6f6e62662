#pragma once
// The multi-line editor: a scroll box showing a text as display lines, with caret, selection,
// keyboard and mouse editing, the clipboard, an undo history and its own context menu. The text
// model (display lines, positions, Lines, the undo stack) is TvgMemoText; positions count Unicode
// characters.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vg_memolines.h"
#include "vg_scrollbox.h"
#include "vg_textbox.h"

class TvgBrush;
class TvgFont;
class TvgMemo;
class TvgPopup;

enum TEditCharCase : uint8_t { vgecNormal, vgecUpperCase, vgecLowerCase };
const TEnumInfo& vgEditCharCaseInfo();

// The memo's context menu goes through the popup layer like the text box's; until that layer
// installs a procedure the menu is built and kept up to date but not shown.
using TvgMemoMenuProc =
    std::function<void(TvgMemo* Memo, std::vector<TvgTextMenuItem>& Items, TvgPoint ScreenPosition)>;
void vgSetMemoMenuProc(TvgMemoMenuProc Proc);

inline constexpr uint16_t vkPrior = 33, vkNext = 34;

class TvgMemo : public TvgScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgMemo(TComponent* AOwner);
    ~TvgMemo() override;

    // ---- properties
    std::string Text() const { return FModel->Text(); }
    void SetText(const std::string& Value) override;
    std::string GetText() const override { return FModel->Text(); }
    int TextLength() const { return int(FModel->Chars().size()); }
    TvgBrush* FontFill() const { return FFontFill.get(); }
    TvgBrush* SelectionFill() const { return FSelectionFill.get(); }
    TvgFont* Font() const { return FFont.get(); }
    void SetFont(const TvgFont& Value);
    TvgTextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(TvgTextAlign Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool WordWrap() const { return FModel->WordWrap(); }
    void SetWordWrap(bool Value);
    TvgMemoLines& Lines() { return FModel->Lines(); }
    void SetLines(const TvgWideStrings& Value) { FModel->SetLines(Value); }
    const TvgWideStrings& UnwrapLines();
    TCaretPosition CaretPosition() const { return FModel->CaretPosition(); }
    void SetCaretPosition(TCaretPosition Value);
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    std::string SelText() const;
    bool Selected() const { return FSelected; }
    TCaretPosition SelAnchor() const { return FSelStart; }
    TCaretPosition SelMovingEnd() const { return FSelEnd; }
    bool NeedChange() const { return FNeedChange; }
    int FirstVisibleChar() const { return FFirstVisibleChar; }
    TEdtActionStack& UndoStack() { return FModel->UndoStack(); }
    const TvgMemoText& Model() const { return *FModel; }

    TNotifyEvent OnChange, OnChangeTracking;

    // ---- operations
    void InsertAfter(TCaretPosition Position, const std::u32string& S, TInsertOptions Options);
    void DeleteFrom(TCaretPosition Position, int32_t ALength, TDeleteOptions Options);
    void UnDo();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();
    void CutToClipboard();
    void SelectAll();
    void GoToTextBegin();
    void GoToTextEnd();
    void GotoLineEnd();
    void GoToLineBegin();
    TvgPoint GetPositionPoint(TCaretPosition ACaretPos);
    TCaretPosition PointToPosition(TvgPoint P);
    TCaretPosition TextPosToPos(int32_t APos) const { return FModel->TextPosToPos(APos); }
    int32_t PosToTextPos(TCaretPosition P) const { return FModel->PosToTextPos(P); }
    float GetLineWidth(int LineNum) const { return FModel->GetLineWidth(LineNum); }
    TCaretPosition PrevWordPosition(TCaretPosition P) const;
    TCaretPosition NextWordPosition(TCaretPosition P) const;
    void SelectWordAtCaret();
    void UpdateCaret(bool ScrollIntoView);
    TvgRect ContentRect();
    float LineHeight() const;
    // The menu with its enabled states as the last ContextMenu or UpdatePopupMenuItems left them.
    std::vector<TvgTextMenuItem>& PopupMenuItems() { return FPopupMenu; }

    // ---- overrides
    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    bool TakesEnter() const override { return !FReadOnly; }
    bool TakesKeyRepeat(uint16_t Key) const override {
        return Key == 13 || Key == 32 ? !FReadOnly : TvgScrollBox::TakesKeyRepeat(Key);
    }
    void ContextMenu(TvgPoint ScreenPosition) override;
    void EnterFocus() override;
    void KillFocus() override;
    TvgRect GetContentBounds() override;

    // ---- new virtual operations
    virtual void GetSelArea(std::vector<TvgRect>& Area);
    virtual void PrepareTextCanvas(const TvgRect& ARect);
    virtual void CreatePopupMenu();
    virtual void UpdatePopupMenuItems();
    virtual void Change();
    virtual bool IsTextValid(const std::string&) { return true; }

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;
    void ContentPaint(TvgCanvas* Canvas, const TvgRect& ARect);

private:
    class TModel;
    friend class TModel;
    void TextChanged();  // after every change of the text, whoever made it
    void FontChanged();
    void RealignMemo();
    void ScrollCaretVertically();
    void ScrollCaretHorizontally();
    void MoveByLines(int N);
    void ExtendSelection(TCaretPosition P);
    void SelectionBounds(TCaretPosition& B, TCaretPosition& E) const;
    int VisibleLines();
    float AlignOffset(float LineWidth);
    float Measure(std::u32string_view S);
    float LayoutMeasure(std::u32string_view S);
    std::u32string ApplyCharCase(std::u32string S) const;
    int FirstVisibleLine();
    int LastVisibleLine();

    std::unique_ptr<TvgMemoText> FModel;  // a TModel
    bool FNeedChange = false;
    std::unique_ptr<TvgBrush> FFontFill;
    std::unique_ptr<TvgFont> FFont;
    TvgTextAlign FTextAlign = vgTextAlignNear;
    bool FLMouseSelecting = false;
    TvgPoint FOldMPt{0, 0};
    int FFirstVisibleChar = 0;
    std::unique_ptr<TvgWideStringList> FUnwrapLines;
    std::vector<TvgTextMenuItem> FPopupMenu;
    bool FAutoSelect = true;
    TEditCharCase FCharCase = vgecNormal;
    bool FHideSelection = true;
    int FMaxLength = 0;
    bool FReadOnly = false;
    TCaretPosition FSelStart, FSelEnd;
    bool FSelected = false;
    std::unique_ptr<TvgBrush> FSelectionFill;
    bool FInLayout = false;
    TvgPopup* FMenuPopup = nullptr;
    std::unordered_map<char32_t, float>
        FAdvances;  // for breaking and the widest line; cleared with the font  // owned as a component; the built-in menu when shown by the memo
};

class TvgHudMemo : public TvgMemo {
    VG_DECLARE_CLASS
public:
    explicit TvgHudMemo(TComponent* AOwner) : TvgMemo(AOwner) {}
};

// The memo classes in palette order ("Text Edits", then "HUD").
const std::vector<const TClassInfo*>& vgMemoClasses();
void vgRegisterMemoClasses();
