#pragma once
// The design-time menu of a scene: a right press on a scene in the form designer opens it to edit
// the scene's object tree. It adds objects of the registered classes (by palette category) and
// items of the selected container, deletes, loads an object from a file, hides objects in the
// designer, copies the default or a custom style into the scene's style container, edits the tab
// order of the selection's siblings, brings to front or sends to back, copies and pastes through
// the designer's own clipboard, and switches the snap grid.
//
// The menu is a popup of the scene's with menu rows; a row that holds rows opens them as its
// submenu. It is built anew at every opening, so its check marks show the state of that moment.
// The controls' registration installs it as the scenes' design popup.
#include <memory>
#include <string>
#include <vector>

#include "vg_popup.h"

class TvgCustomScene;
class TvgDesignMenu;
class TvgForm;
class TvgLabel;
class TvgListBox;

// The text of the object last copied with the menu, shared by every scene; UTF-8, so captions in
// any script survive copy and paste.
extern std::string DesignClipboard;

// A row of the design menu: a check column, the caption, and an arrow when it holds a submenu.
class TvgDesignMenuItem : public TvgPopupItem {
public:
    TvgDesignMenuItem(TvgDesignMenu* Menu, const std::string& Caption, TNotifyEvent Handler, bool Checked);

    const std::string& Caption() const { return FCaption; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool AutoCheck = false;
    // Radio items of one group: checking one clears the others.
    bool RadioItem = false;
    int GroupIndex = 0;
    TNotifyEvent Handler;

    // The rows of the submenu, in order.
    const std::vector<TvgDesignMenuItem*>& Items() const { return FItems; }
    TvgDesignMenuItem* Add(const std::string& Caption, TNotifyEvent Handler = nullptr, bool Checked = false);
    TvgDesignMenuItem* Find(const std::string& Caption) const;
    // Places the submenu's rows and sizes its popup.
    void LayoutItems();

    void AddObject(TvgObject* AObject) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Click() override;
    void Paint() override;

protected:
    void ApplyStyleParts() override;

private:
    friend class TvgDesignMenu;
    TvgDesignMenu* FMenu;
    std::string FCaption;
    bool FChecked = false;
    bool FOwnPart = false;  // the row's own labels are being added (they stay on the row)
    TvgLabel* FMark = nullptr;
    TvgLabel* FText = nullptr;
    std::vector<TvgDesignMenuItem*> FItems;
};

class TvgDesignMenu : public TvgPopup {
public:
    // Owned by Scene; builds nothing yet.
    explicit TvgDesignMenu(TvgCustomScene& Scene);

    TvgCustomScene& Scene() const { return FScene; }
    // The top rows, in order.
    const std::vector<TvgDesignMenuItem*>& Items() const { return FItems; }
    TvgDesignMenuItem* Add(const std::string& Caption, TNotifyEvent Handler = nullptr, bool Checked = false);
    TvgDesignMenuItem* Find(const std::string& Caption) const;
    // A row by its captions from the top ("Grid", "Snap to lines"); nullptr when there is none.
    TvgDesignMenuItem* ItemByPath(const std::vector<std::string>& Captions) const;

    // Fills the menu from the scene's state and the registered classes.
    void Build();
    // Shows the menu at a screen point and waits for a choice; the chosen row's handler runs once
    // the menu has closed. Without a window layer nothing is shown.
    void PopupAt(TvgPoint ScreenPos);
    // A row was clicked: while the menu runs it closes with that row; otherwise the handler runs now.
    void ItemClicked(TvgDesignMenuItem* Item);

    // ---- handlers (sender: the row clicked)
    void AddItemClick(TPersistent* Sender);
    void AddObjectClick(TPersistent* Sender);
    void DeleteObjectClick(TPersistent* Sender);
    void LoadFromFileClick(TPersistent* Sender);
    void DesignHideClick(TPersistent* Sender);
    void EditDefaultStyleClick(TPersistent* Sender);
    void EditCustomStyleClick(TPersistent* Sender);
    void TabOrderClick(TPersistent* Sender);
    void OrderClick(TPersistent* Sender);
    void CopyClick(TPersistent* Sender);
    void PasteClick(TPersistent* Sender);
    void GridClick(TPersistent* Sender);

    // Reads an object file into the selection (or the root); what went wrong, empty when it was
    // read. A file that cannot be opened or read as an object leaves the scene as it was.
    std::string LoadFromFile(const std::string& FileName);
    // The tab order editor, built and not shown: nullptr without a selection that has a visual parent.
    std::unique_ptr<TvgForm> CreateTabOrderForm();
    void FillTabOrderList(TvgListBox* List);
    void TabOrderButtonClick(TPersistent* Sender);
    void RenamePasted(TvgObject* AObject);

private:
    TvgResources* StyleContainer();
    void LayoutItems();

    TvgCustomScene& FScene;
    std::vector<TvgDesignMenuItem*> FItems;
    TWeakRef<TvgDesignMenuItem> FChosen;
    bool FRunning = false;
};

// The file types "Load From File..." offers.
inline constexpr const char* kDesignFileFilter = "Quarvel Files|*.quarvel;*.vg";

// Makes every design-time scene open this menu on a right press.
void vgInstallDesignMenu();
