#pragma once
// TvgPopupBox: a button showing one text out of a list; a click pops up a menu of the texts with
// the chosen one checked. TvgHudPopupBox differs only by its style.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_buttons.h"
#include "vg_strings.h"

class TvgPopupBox;

// One entry of the box's menu.
struct TvgMenuEntry {
    std::string Caption;
    bool Checked = false;
    bool Enabled = true;
    std::function<void()> OnClick;
};
// Pops a popup box's menu up at a screen point (rounded); the popup layer installs it. Until then
// a click builds the menu and pops up nothing.
using TvgPopupBoxMenuProc =
    std::function<void(TvgPopupBox* Box, const std::vector<TvgMenuEntry>& Menu, TvgPoint ScreenPosition)>;
void vgSetPopupBoxMenuProc(TvgPopupBoxMenuProc Proc);

class TvgPopupBox : public TvgCustomButton {
    VG_DECLARE_CLASS
public:
    explicit TvgPopupBox(TComponent* AOwner = nullptr);
    ~TvgPopupBox() override;

    TvgWideStringList& Items() const { return *FItems; }
    void SetItems(const TvgWideStrings& Value) { FItems->Assign(Value); }
    int ItemIndex() const { return FItemIndex; }
    // Selects an item and fires OnChange. An index at or beyond the items of a box that has items
    // raises std::out_of_range "List index error" and changes nothing.
    void SetItemIndex(int Value);
    // Keeps only a text found in Items (else the text is empty and ItemIndex -1); no event.
    void SetText(const std::string& Value) override;
    // The menu of the last pop-up.
    const std::vector<TvgMenuEntry>& Menu() const { return FPopup; }
    TNotifyEvent OnChange;

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void Click() override;

protected:
    virtual void ItemsChanged(TPersistent* Sender);
    virtual void DoPopup();

private:
    std::unique_ptr<TvgWideStringList> FItems;
    int FItemIndex = -1;
    std::vector<TvgMenuEntry> FPopup;
};

class TvgHudPopupBox : public TvgPopupBox {
    VG_DECLARE_CLASS
public:
    using TvgPopupBox::TvgPopupBox;
};

const std::vector<const TClassInfo*>& vgPopupBoxClasses();
