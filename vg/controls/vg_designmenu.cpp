// The scene's design-time menu.
//
// Sections: rows (TvgDesignMenuItem); the menu (building, showing, choosing); the handlers (insert,
// delete, hide, order, grid, clipboard, load from file); the style handlers; the tab order editor.
#include "vg_designmenu.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "EventLoop.h"
#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_designer.h"
#include "vg_filedialog.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_windows.h"

// Holds the stream form of the last copied object. It is global, so an object copied in one scene
// can be pasted in another, and pasting leaves it filled for further pastes.
std::string DesignClipboard;

namespace {

// Every row has this height, and the labels inside a row are sized by it too.
constexpr float kRowHeight = 22;
constexpr float kInset = 4;        // between the popup's edge and its rows
constexpr float kShadow = 4;       // the popup style keeps this much at the right and bottom
constexpr float kMarkWidth = 22;   // the check column
constexpr float kArrowWidth = 24;  // room for the submenu arrow
constexpr float kMinTextWidth = 90;
constexpr uint32_t kOpenRowColor = 0x331F6FD1u;  // the selection fill, as the hover shows it

// Lets the menu be built and its rows be found and clicked without a window system; only the steps
// that would show something ask this first.
bool HaveWindows() { return TEventLoop::Instance().Windows() != nullptr; }

// The caption's width in the menu's font; a guess where nothing can measure yet.
float CaptionWidth(const std::string& Text) {
    // One small bitmap is kept for all measuring. While no canvas class is registered it stays
    // null, and the next call tries again.
    static std::unique_ptr<TvgBitmap> surface;
    if (!surface && DefaultCanvasClass) surface = std::make_unique<TvgBitmap>(4, 4);
    TvgCanvas* c = surface ? surface->GetCanvas() : nullptr;
    // Counts bytes, not characters: "Order" is taken as 5 * 7.5 = 37.5 wide.
    if (!c) return 7.5f * float(Text.size());
    c->Font().SetFamily("Tahoma");
    c->Font().SetSize(11);
    // The rectangle is far wider than a caption and wrapping is off, so the text is measured as a
    // single line; the result comes back in r.
    TvgRect r = vgRect(0, 0, 10000, kRowHeight);
    c->MeasureText(r, r, Text, false, vgTextAlignNear, vgTextAlignCenter);
    return r.Right - r.Left;
}

// The caption without hotkey marks ("&&" stays one "&").
std::string StripHotkey(const std::string& Caption) {
    std::string out;
    for (size_t i = 0; i < Caption.size(); ++i) {
        // A mark followed by another character is skipped and that character is copied unseen,
        // which is how "&&" yields one "&" and "&File" yields "File". A mark at the very end has
        // nothing to precede and is dropped.
        if (Caption[i] == '&' && i + 1 < Caption.size())
            ++i;
        else if (Caption[i] == '&')
            continue;
        out += Caption[i];
    }
    return out;
}

// Removes the prefix only at the start of the name; other names come back whole.
std::string StripTvg(const std::string& Name) { return Name.rfind("Tvg", 0) == 0 ? Name.substr(3) : Name; }

// Changes ASCII letters only and leaves the bytes of other UTF-8 characters as they are.
std::string Lower(std::string S) {
    for (char& c : S)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return S;
}

std::string Trim(const std::string& S) {
    const size_t a = S.find_first_not_of(" \t\r\n");
    // Text of blanks alone gives an empty string; without this return, substr would throw on npos.
    if (a == std::string::npos) return {};
    return S.substr(a, S.find_last_not_of(" \t\r\n") - a + 1);
}

// The style name a control is looked up under: its Resource, else its class name without the
// first three letters followed by "Style".
std::string DesignStyleName(TvgControl& C) {
    // A "TvgButton" without a Resource gives "ButtonStyle". The class name must have at least
    // three characters, or substr throws.
    return C.Resource().empty() ? C.ClassName().substr(3) + "Style" : C.Resource();
}

// A style copy now lives in a style container: the control it was copied for no longer owns it
// (or any part of it), so freeing that control leaves the container whole.
void Disown(TvgObject* Copy) {
    // The objects are gathered first and detached afterwards, so the walk does not depend on
    // anything the removal changes.
    std::vector<TvgObject*> all;
    Copy->AddObjectsToList(all);
    for (TvgObject* o : all)
        if (TComponent* owner = o->Owner()) owner->RemoveComponent(o);
}

// Puts a style copy into the container's root, unaligned.
void FileCopy(TvgObject* Copy, TvgObject* Root) {
    // Inside the container an alignment left over from the control would stretch or dock the copy,
    // so it is cleared before the copy gets its new parent.
    if (auto* v = dynamic_cast<TvgVisualObject*>(Copy)) v->SetAlign(vaNone);
    Disown(Copy);
    Copy->SetParent(Root);
}

// Compares whole captions, case included, and returns the first match or nullptr.
TvgDesignMenuItem* FindIn(const std::vector<TvgDesignMenuItem*>& Items, const std::string& Caption) {
    for (TvgDesignMenuItem* i : Items)
        if (i->Caption() == Caption) return i;
    return nullptr;
}

// Lays rows out one under the other in a popup of the widest row's width.
void LayoutRows(TvgPopup& Popup, const std::vector<TvgDesignMenuItem*>& Items) {
    // The text column is at least 90 wide. If the widest caption measures 120.3, it becomes 121 +
    // 8 = 129 and each row 22 + 129 + 24 = 175; the popup is then 175 + 8 + 4 = 187 wide. Three
    // rows end at y = 4 + 66 = 70, which gives a height of 78.
    float text = kMinTextWidth;
    for (TvgDesignMenuItem* i : Items) text = std::max(text, std::ceil(CaptionWidth(i->Caption())) + 8);
    const float rowWidth = kMarkWidth + text + kArrowWidth;
    float y = kInset;
    for (TvgDesignMenuItem* i : Items) {
        i->SetBounds(kInset, y, rowWidth, kRowHeight);
        // Must follow SetBounds, because the row divides up the width it has just been given. It
        // also lays out the row's submenu, so one call on the menu reaches every level.
        i->LayoutItems();
        y += kRowHeight;
    }
    Popup.SetBounds(Popup.Position()->X(), Popup.Position()->Y(), rowWidth + 2 * kInset + kShadow,
                    y + kInset + kShadow);
}

}  // namespace

// ---------------------------------------------------------------- rows

TvgDesignMenuItem::TvgDesignMenuItem(TvgDesignMenu* Menu, const std::string& Caption, TNotifyEvent AHandler,
                                     bool AChecked)
    : TvgPopupItem(Menu),
      Handler(std::move(AHandler)),
      FMenu(Menu),
      FCaption(Caption) {
    SetStored(false);
    SetHitTest(true);
    // The submenu opens beside the row, its first row level with this one.
    SetPlacement(vgPlacementRight);
    // The popup's first row lies kInset below its top edge, so moving the popup up by the same
    // amount brings the two rows level.
    SetHorizontalOffset(kInset + 2);
    SetVerticalOffset(-kInset);
    // While this flag is set, AddObject puts children into the row itself; the two labels need
    // that, since otherwise they would land in the submenu.
    FOwnPart = true;
    FMark = new TvgLabel(this);
    FMark->SetStored(false);
    // The labels ignore the mouse, so that hovering and clicking reach the row.
    FMark->SetHitTest(false);
    FMark->SetTextAlign(vgTextAlignCenter);
    FMark->SetBounds(0, 0, kMarkWidth, kRowHeight);
    AddObject(FMark);
    FText = new TvgLabel(this);
    FText->SetStored(false);
    FText->SetHitTest(false);
    FText->SetWordWrap(false);
    FText->SetTextAlign(vgTextAlignNear);
    FText->SetText(Caption);
    AddObject(FText);
    FOwnPart = false;
    SetChecked(AChecked);
}

// The mark is chosen from RadioItem at the moment of the call: a bullet for radio rows, a tick for
// others. Set RadioItem first, or the wrong sign stays until the next call. Other rows of a group
// are not touched.
void TvgDesignMenuItem::SetChecked(bool Value) {
    FChecked = Value;
    FMark->SetText(!Value ? std::string() : RadioItem ? "\u2022" : "\u2713");
}

// The new row is owned by the menu, whatever its depth, while FItems keeps the order for layout
// and lookup.
TvgDesignMenuItem* TvgDesignMenuItem::Add(const std::string& Caption, TNotifyEvent AHandler, bool AChecked) {
    auto* item = new TvgDesignMenuItem(FMenu, Caption, std::move(AHandler), AChecked);
    FItems.push_back(item);
    AddObject(item);  // into the submenu
    return item;
}

TvgDesignMenuItem* TvgDesignMenuItem::Find(const std::string& Caption) const { return FindIn(FItems, Caption); }

void TvgDesignMenuItem::LayoutItems() {
    // The caption gets what the mark and arrow columns leave: 136 - 22 - 24 = 90 in the narrowest
    // row. The lower bound of 0 covers a row that has not been given a width yet.
    FText->SetBounds(kMarkWidth, 0, std::max(0.0f, Width() - kMarkWidth - kArrowWidth), kRowHeight);
    // The arrow comes from the row's style and may not be there yet, which is why ApplyStyleParts
    // does the same again.
    if (TvgObject* arrow = FindResource("arrow"))
        if (auto* v = dynamic_cast<TvgVisualObject*>(arrow)) v->SetVisible(!FItems.empty());
    if (!FItems.empty()) LayoutRows(*PopupObject(), FItems);
}

// Routes a child by FOwnPart: into the row while the constructor builds it, into the submenu
// afterwards.
void TvgDesignMenuItem::AddObject(TvgObject* AObject) {
    if (FOwnPart)
        TvgControl::AddObject(AObject);
    else
        TvgPopupItem::AddObject(AObject);
}

// Only a row with rows of its own opens a popup.
void TvgDesignMenuItem::MouseEnter() {
    if (FItems.empty())
        TvgControl::MouseEnter();
    else
        TvgPopupItem::MouseEnter();
}

void TvgDesignMenuItem::MouseLeave() {
    if (FItems.empty()) {
        TvgControl::MouseLeave();
        return;
    }
    TvgPopupItem::MouseLeave();
    Repaint();  // the row stays marked while the pointer is in its submenu
}

// Marks the row whose submenu is open once the pointer has left it. Under the pointer the hover
// look already marks the row, so nothing is added there.
void TvgDesignMenuItem::Paint() {
    TvgCanvas* c = Canvas();
    if (!c || FItems.empty() || IsMouseOver() || !PopupObject()->IsOpen()) return;
    c->Fill().SetStyle(vgBrushSolid);
    c->Fill().SetSolidColor(kOpenRowColor);
    c->FillRect(LocalRect(), 4, 4, AllCorners, AbsoluteOpacity(), vgCornerRound);
}

// Only an enabled row without a submenu counts as a choice; a row that has rows of its own never
// reaches ItemClicked.
void TvgDesignMenuItem::Click() {
    TvgPopupItem::Click();
    if (FItems.empty() && Enabled()) FMenu->ItemClicked(this);
}

// Applying a style brings in a new arrow part, so its visibility has to be set again.
void TvgDesignMenuItem::ApplyStyleParts() {
    TvgPopupItem::ApplyStyleParts();
    if (TvgObject* arrow = FindResource("arrow"))
        if (auto* v = dynamic_cast<TvgVisualObject*>(arrow)) v->SetVisible(!FItems.empty());
}

// ---------------------------------------------------------------- the menu

TvgDesignMenu::TvgDesignMenu(TvgCustomScene& Scene) : TvgPopup(&Scene), FScene(Scene) {
    // The scene is the owner, which is how the next opening finds this menu among the scene's
    // components and removes it.
    SetStored(false);
    SetStaysOpen(false);
    SetPlacement(vgPlacementAbsolute);
}

TvgDesignMenuItem* TvgDesignMenu::Add(const std::string& Caption, TNotifyEvent Handler, bool Checked) {
    auto* item = new TvgDesignMenuItem(this, Caption, std::move(Handler), Checked);
    FItems.push_back(item);
    AddObject(item);
    return item;
}

TvgDesignMenuItem* TvgDesignMenu::Find(const std::string& Caption) const { return FindIn(FItems, Caption); }

// Walks down one caption at a time: {"Grid", "Snap to grid"} finds the row in the Grid submenu. A
// missing step or an empty path gives nullptr.
TvgDesignMenuItem* TvgDesignMenu::ItemByPath(const std::vector<std::string>& Captions) const {
    TvgDesignMenuItem* item = nullptr;
    for (const std::string& c : Captions) {
        item = item ? item->Find(c) : Find(c);
        if (!item) return nullptr;
    }
    return item;
}

void TvgDesignMenu::LayoutItems() { LayoutRows(*this, FItems); }

// Fills the menu from the current selection, the class registry and the scene's grid settings.
// Rows are appended and none are cleared, so it is meant to run once on a fresh menu. With no
// registered classes no row is added, and PopupAt then shows nothing.
void TvgDesignMenu::Build() {
    // Wraps a member function as a row handler. The lambda keeps a plain pointer to the menu,
    // which holds because the menu owns the rows.
    auto handler = [this](void (TvgDesignMenu::*Method)(TPersistent*)) {
        return [this, Method](TPersistent* Sender) { (this->*Method)(Sender); };
    };
    const auto& categories = ObjectClassCategories();
    if (!categories.empty()) {
        TvgVisualObject* sel = FScene.Selected();
        if (sel && !sel->ItemClass().empty()) {
            // ItemClass is a list separated by semicolons. For "TvgListBoxItem" no separator is
            // found, so end becomes the length, 14; the row reads "Add ListBoxItem" with the hint
            // "TvgListBoxItem", and pos becomes 15, which ends the loop. The first empty entry
            // also ends it.
            const std::string list = sel->ItemClass();
            size_t pos = 0;
            while (pos <= list.size()) {
                const size_t end = std::min(list.find(';', pos), list.size());
                const std::string name = StripTvg(Trim(list.substr(pos, end - pos)));
                if (name.empty()) break;
                Add("Add " + name, handler(&TvgDesignMenu::AddItemClick))->SetHint("Tvg" + name);
                pos = end + 1;
            }
        }

        TvgDesignMenuItem* add = Add("Add object");
        // Classes filed without a category are there for streams only: no palette entry.
        for (const auto& [category, cls] : categories)
            if (!category.empty() && !add->Find(category)) add->Add(category);
        // The map's key order sorts the rows alphabetically without regard to case, and a class
        // filed more than once yields a single name.
        std::map<std::string, std::string> names;  // lower case -> the first spelling
        for (const auto& entry : categories)
            names.emplace(Lower(StripTvg(entry.second->Name())), StripTvg(entry.second->Name()));
        for (const auto& [key, name] : names) {
            (void)key;
            // Each name is filed under the first registry entry that matches it, and the search
            // stops there.
            for (const auto& [category, cls] : categories)
                if (StripTvg(cls->Name()) == name) {
                    if (TvgDesignMenuItem* sub = add->Find(category); sub && !category.empty())
                        sub->Add(name, handler(&TvgDesignMenu::AddObjectClick))->Tag = 255;
                    break;
                }
        }

        Add("Delete object", handler(&TvgDesignMenu::DeleteObjectClick));
        Add("Load From File...", handler(&TvgDesignMenu::LoadFromFileClick));
        if (sel) {
            TvgDesignMenuItem* hide =
                Add("Hide in Design-time", handler(&TvgDesignMenu::DesignHideClick), sel->DesignHide());
            // ItemClicked turns the tick over before the handler runs; the handler changes the
            // object's own state separately.
            hide->AutoCheck = true;
            if (auto* control = dynamic_cast<TvgControl*>(sel)) {
                // The lookup hands over a copy that the caller owns. Only its existence matters
                // here, so the unique_ptr frees it at once.
                std::unique_ptr<TvgObject> style(control->FindStyleResource());
                if (style) {
                    Add("Edit Default Style...", handler(&TvgDesignMenu::EditDefaultStyleClick));
                    Add("Edit Custom Style...", handler(&TvgDesignMenu::EditCustomStyleClick));
                }
            }
            if (sel->CanFocused()) Add("Tab Order...", handler(&TvgDesignMenu::TabOrderClick));
        }
        TvgDesignMenuItem* order = Add("Order");
        // OrderClick tells these two rows apart by caption, so a change of wording has to be made
        // there as well.
        order->Add("Bring to front", handler(&TvgDesignMenu::OrderClick));
        order->Add("Send to back", handler(&TvgDesignMenu::OrderClick));
        TvgDesignMenuItem* edit = Add("Edit");
        edit->Add("Copy to clipboard", handler(&TvgDesignMenu::CopyClick));
        edit->Add("Paste from clipboard", handler(&TvgDesignMenu::PasteClick));
        TvgDesignMenuItem* grid = Add("Grid");
        const bool toGrid = FScene.DesignSnapToGrid(), toLines = FScene.DesignSnapToLines();
        grid->Add("Show snap grid", handler(&TvgDesignMenu::GridClick), FScene.DesignSnapGridShow())->Tag = 1;
        const std::pair<const char*, bool> radios[] = {
            {"Snap to grid", toGrid}, {"Snap to lines", toLines}, {"Snap disabled", !toGrid && !toLines}};
        // The radio rows get tags 2, 3 and 4 in array order, and GridClick switches on these
        // numbers; reordering the array would change what each row does.
        int tag = 2;
        for (const auto& [caption, checked] : radios) {
            // Added unchecked, because the constructor draws the mark before RadioItem can be set;
            // SetChecked follows once it is, and picks the bullet.
            TvgDesignMenuItem* r = grid->Add(caption, handler(&TvgDesignMenu::GridClick));
            r->Tag = tag++;
            r->RadioItem = true;
            r->GroupIndex = 1;
            r->SetChecked(checked);
        }
    }
    // Comes last, since the widest row sets the width of all of them.
    LayoutItems();
}

// Shows the menu modally and runs the chosen row's handler only after the menu and its submenus
// are closed. With no rows or no window system it returns without doing anything.
void TvgDesignMenu::PopupAt(TvgPoint ScreenPos) {
    if (FItems.empty() || !HaveWindows()) return;
    if (FScene.Style()) SetStyle(FScene.Style());
    // The placement rectangle has no size, so the menu is placed from the point itself.
    PlacementRectangle()->SetRect(vgRect(ScreenPos.X, ScreenPos.Y, ScreenPos.X, ScreenPos.Y));
    FChosen = nullptr;
    // The menu may be destroyed while the modal loop runs. The weak reference shows this
    // afterwards, and then no member may be touched.
    TWeakRef<TvgDesignMenu> self(this);
    // Tells ItemClicked to record the choice instead of acting on it while the loop is running.
    FRunning = true;
    PopupModal();
    if (!self.Get()) return;
    FRunning = false;
    // The submenus close with the menu, before the handler changes what they were opened over.
    std::vector<TvgObject*> all;
    AddControlsToList(all);
    for (TvgObject* o : all)
        if (auto* item = dynamic_cast<TvgDesignMenuItem*>(o); item && item->PopupObject()->IsOpen())
            item->PopupObject()->SetIsOpen(false);
    if (IsOpen()) SetIsOpen(false);
    // FChosen is held weakly as well, so a row that has gone in the meantime is simply not run.
    // The handler is the last thing called, and nothing here uses the menu after it.
    if (TvgDesignMenuItem* item = FChosen.Get(); item && item->Handler) item->Handler(item);
}

// During PopupAt the row is remembered and the modal result ends the loop, leaving the handler to
// PopupAt. Outside it, for a menu that was built but not shown, the handler runs right away.
void TvgDesignMenu::ItemClicked(TvgDesignMenuItem* Item) {
    if (Item->AutoCheck) Item->SetChecked(!Item->Checked());
    if (FRunning) {
        FChosen = Item;
        SetModalResult(mrOk);
        return;
    }
    if (Item->Handler) Item->Handler(Item);
}

// ---------------------------------------------------------------- handlers

void TvgDesignMenu::AddItemClick(TPersistent* Sender) {
    // The full class name comes from the hint, because the caption reads "Add ..." with the prefix
    // removed.
    auto* item = dynamic_cast<TvgDesignMenuItem*>(Sender);
    if (item && FScene.Selected()) FScene.InsertObject(item->Hint());
}

void TvgDesignMenu::AddObjectClick(TPersistent* Sender) {
    auto* item = dynamic_cast<TvgDesignMenuItem*>(Sender);
    if (!item) return;
    // Here the caption is the class name without its prefix: "Button" becomes "TvgButton".
    std::string name = StripHotkey(item->Caption());
    if (!name.empty()) name = "Tvg" + name;
    FScene.InsertObject(name);
}

// The root cannot be deleted. The selection moves to the parent, or failing that to the root,
// before the delete, so the scene does not keep a pointer to a freed object.
void TvgDesignMenu::DeleteObjectClick(TPersistent*) {
    TvgVisualObject* sel = FScene.Selected();
    if (!sel || sel == FScene.GetRoot()) return;
    TvgVisualObject* next = dynamic_cast<TvgVisualObject*>(sel->Parent());
    if (!next) next = dynamic_cast<TvgVisualObject*>(FScene.GetRoot());
    FScene.SetSelectedDirect(next);
    if (next) next->DesignSelect();
    delete sel;
}

// Hiding an object also moves the selection to its parent, since a hidden object is no longer
// there to be worked on; showing it again leaves the selection alone.
void TvgDesignMenu::DesignHideClick(TPersistent*) {
    TvgVisualObject* sel = FScene.Selected();
    if (!sel || sel == FScene.GetRoot()) return;
    sel->SetDesignHide(!sel->DesignHide());
    if (sel->DesignHide())
        if (auto* parent = dynamic_cast<TvgVisualObject*>(sel->Parent())) FScene.SetSelectedDirect(parent);
    FScene.AddUpdateRect(vgRect(0, 0, float(FScene.Width()), float(FScene.Height())));
}

void TvgDesignMenu::OrderClick(TPersistent* Sender) {
    auto* item = dynamic_cast<TvgDesignMenuItem*>(Sender);
    TvgVisualObject* sel = FScene.Selected();
    if (!item || !sel) return;
    const std::string caption = StripHotkey(item->Caption());
    if (caption == "Bring to front")
        sel->BringToFront();
    else if (caption == "Send to back")
        sel->SendToBack();
}

// Tag 1 toggles the display of the grid; tags 2 to 4 set both snap flags each time, so that
// snapping to the grid and to lines are not both on.
void TvgDesignMenu::GridClick(TPersistent* Sender) {
    auto* item = dynamic_cast<TvgDesignMenuItem*>(Sender);
    if (!item) return;
    switch (item->Tag) {
    case 1: FScene.SetDesignSnapGridShow(!FScene.DesignSnapGridShow()); break;
    case 2:
        FScene.SetDesignSnapToGrid(true);
        FScene.SetDesignSnapToLines(false);
        break;
    case 3:
        FScene.SetDesignSnapToLines(true);
        FScene.SetDesignSnapToGrid(false);
        break;
    case 4:
        FScene.SetDesignSnapToGrid(false);
        FScene.SetDesignSnapToLines(false);
        break;
    default: break;
    }
    FScene.InvalidateWhole();
}

void TvgDesignMenu::CopyClick(TPersistent*) {
    TvgVisualObject* sel = FScene.Selected();
    if (!sel) return;
    TMemoryStream m;
    sel->SaveToStream(m);
    // Replaces the earlier contents in full; with nothing selected, the return above keeps them.
    DesignClipboard.assign(m.Bytes().begin(), m.Bytes().end());
}

void TvgDesignMenu::PasteClick(TPersistent*) {
    if (DesignClipboard.empty()) return;
    TMemoryStream m(TBytes(DesignClipboard.begin(), DesignClipboard.end()));
    std::string error;  // text that is no object pastes nothing, without a word
    TComponent* read = CreateNamedObjectFromTextStream(FScene.Owner(), m, error);
    // The stream may hold a component that is no scene object. It is deleted then, and deleting a
    // null result does no harm.
    auto* object = dynamic_cast<TvgObject*>(read);
    if (!object) {
        delete read;
        return;
    }
    // The object goes into the selection, else into the root, else straight into the scene.
    TvgObject* parent = FScene.Selected() ? FScene.Selected() : FScene.GetRoot();
    if (parent)
        object->SetParent(parent);
    else
        FScene.AddObject(object);
    if (GlobalDesigner) {
        // The copied text carries the names of the originals, so the pasted tree is renamed before
        // the designer selects it.
        RenamePasted(object);
        GlobalDesigner->SelectObject(FScene.Owner(), object, {});
    }
}

void TvgDesignMenu::RenamePasted(TvgObject* AObject) {
    if (!GlobalDesigner || !AObject) return;
    // The name is set before the check for a locked object, so the locked object itself gets a new
    // name and only its parts keep theirs.
    AObject->SetName(GlobalDesigner->UniqueName(FScene.Owner(), AObject->ClassName()));
    // The parts inside a locked object, such as an applied style, keep their names.
    if (auto* v = dynamic_cast<TvgVisualObject*>(AObject); v && v->Locked()) return;
    for (int i = 0; i < AObject->ChildrenCount(); ++i) RenamePasted(AObject->GetChild(i));
}

void TvgDesignMenu::LoadFromFileClick(TPersistent*) {
    TvgFileDialogOptions options;
    options.Kind = vgFileOpen;
    options.Filter = kDesignFileFilter;
    const TvgOpenDialogResult chosen = vgExecuteFileDialog(options);
    // Cancelling leaves both the error and the problem empty, so no message appears.
    std::string problem = chosen.Error;
    if (chosen.Confirmed) problem = LoadFromFile(chosen.FileName);
    if (!problem.empty() && HaveWindows())
        ShowMessagePopup("Load From File", problem, vgMessageError, vgMessageButtons({vgButtonOK}), &FScene);
}

// Returns an empty string on success, otherwise a sentence to show. It opens no window itself,
// which lets it be called without one.
std::string TvgDesignMenu::LoadFromFile(const std::string& FileName) {
    std::ifstream file(FileName, std::ios::binary);
    if (!file) return "\"" + FileName + "\" cannot be opened: " + std::strerror(errno) + ".";
    // The extra parentheses keep this from being read as a function declaration.
    TBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return "\"" + FileName + "\" cannot be read.";
    TMemoryStream m(std::move(bytes));
    std::string error;
    TComponent* read = CreateNamedObjectFromTextStream(FScene.Owner(), m, error);
    auto* object = dynamic_cast<TvgObject*>(read);
    if (!object) {
        delete read;
        return "\"" + FileName + "\" does not hold a scene object" + (error.empty() ? "." : ": " + error + ".");
    }
    TvgObject* parent = FScene.Selected() ? FScene.Selected() : FScene.GetRoot();
    if (parent)
        object->SetParent(parent);
    else
        FScene.AddObject(object);
    if (GlobalDesigner) object->SetName(GlobalDesigner->UniqueName(FScene.Owner(), object->ClassName()));
    return {};
}

// ---------------------------------------------------------------- style handlers

// The selection's style container, made (and given a root) when missing; nullptr without a
// selection in a scene.
TvgResources* TvgDesignMenu::StyleContainer() {
    TvgVisualObject* sel = FScene.Selected();
    IvgScene* scene = sel ? sel->Scene() : nullptr;
    if (!scene) return nullptr;
    TComponent* owner = scene->GetOwner();
    // Both cases below end with a root in place, so callers may use Root() without checking it
    // whenever the result is not null.
    TvgResources* res = scene->GetStyle();
    if (!res) {
        res = new TvgResources(owner);
        res->SetRoot(new TvgBackground(nullptr));
        if (GlobalDesigner) res->SetName(GlobalDesigner->UniqueName(owner, "TvgResources"));
        scene->SetStyle(res);
    }
    if (!res->Root()) {
        res->SetRoot(new TvgBackground(nullptr));
        if (GlobalDesigner) res->SetName(GlobalDesigner->UniqueName(owner, res->ClassName()));
    }
    return res;
}

// Files the style shared by the control's class, together with the styles of the controls inside
// it, and opens the designer on it. If the name is already in the container, nothing is copied and
// earlier edits are kept.
void TvgDesignMenu::EditDefaultStyleClick(TPersistent*) {
    auto* sel = dynamic_cast<TvgControl*>(FScene.Selected());
    TvgResources* res = sel ? StyleContainer() : nullptr;
    if (!res) return;
    TvgObject* root = res->Root();
    const std::string name = DesignStyleName(*sel);
    if (!root->FindResource(name)) {
        TvgObject* copy = sel->FindStyleResource();
        if (!copy) return;
        FileCopy(copy, root);
        std::vector<TvgObject*> controls;
        // Collects the controls inside the copy, so that their looks can be edited too.
        copy->AddControlsToList(controls);
        for (TvgObject* o : controls) {
            auto* inner = dynamic_cast<TvgControl*>(o);
            if (!inner) continue;
            const std::string innerName = DesignStyleName(*inner);
            // Checked again for each control, so several inner controls with one style name file a
            // single copy.
            if (root->FindResource(innerName)) continue;
            if (TvgObject* own = inner->FindStyleResource()) {
                // Named as DesignStyleName looks it up; otherwise the check above would miss it
                // next time.
                own->SetResourceName(innerName);
                FileCopy(own, root);
            }
        }
    }
    if (GlobalDesigner) GlobalDesigner->EditStyle(res, DesignStyleName(*sel));
}

// Gives the selected control a style of its own. Unlike the default style, the copy gets a name
// built from the control's name, and the control's Resource is pointed at it, so other controls of
// the class keep their look.
void TvgDesignMenu::EditCustomStyleClick(TPersistent*) {
    auto* sel = dynamic_cast<TvgControl*>(FScene.Selected());
    TvgResources* res = sel ? StyleContainer() : nullptr;
    if (!res) return;
    // Scene() cannot be null here, since StyleContainer returns a container only for a selection
    // in a scene.
    TComponent* owner = sel->Scene()->GetOwner();
    TvgObject* root = res->Root();
    if (sel->Resource().empty() && GlobalDesigner)
        sel->SetResource(GlobalDesigner->UniqueName(owner, sel->Name() + "Style"));
    if (!root->FindResource(sel->Resource())) {
        TvgObject* copy = sel->FindStyleResource();
        if (!copy) return;
        FileCopy(copy, root);
        copy->SetResourceName(GlobalDesigner ? GlobalDesigner->UniqueName(owner, sel->Name() + "Style") : sel->Name());
        // Links the control to the filed copy under the name the copy really got.
        sel->SetResource(copy->ResourceName());
        std::vector<TvgObject*> controls;
        copy->AddControlsToList(controls);
        for (TvgObject* o : controls) {
            auto* inner = dynamic_cast<TvgControl*>(o);
            if (!inner || root->FindResource(inner->Resource())) continue;
            TvgObject* own = inner->FindStyleResource();
            if (!own) continue;
            FileCopy(own, root);
            // Inner styles get their own names as well, prefixed with the control's name, and the
            // inner control is relinked to match. Without a designer to supply unique names they
            // keep the ones they have.
            if (GlobalDesigner) {
                own->SetResourceName(GlobalDesigner->UniqueName(owner, sel->Name() + own->ResourceName()));
                inner->SetResource(own->ResourceName());
            }
        }
    }
    if (GlobalDesigner) GlobalDesigner->EditStyle(res, sel->Resource());
}

// ---------------------------------------------------------------- tab order editor

void TvgDesignMenu::TabOrderClick(TPersistent*) {
    // The form is freed when this returns, after the modal run has ended.
    std::unique_ptr<TvgForm> form = CreateTabOrderForm();
    if (form && HaveWindows()) form->ShowModal();
}

// Builds the editor without showing it. The result is null unless the selection has a visual
// parent, because the editor orders siblings.
std::unique_ptr<TvgForm> TvgDesignMenu::CreateTabOrderForm() {
    TvgVisualObject* sel = FScene.Selected();
    if (!sel || !dynamic_cast<TvgVisualObject*>(sel->Parent())) return nullptr;
    auto form = std::make_unique<TvgForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetPosition(poScreenCenter);
    form->SetBounds(0, 0, 300, 400);
    auto* scene = new TvgScene(form.get());
    scene->SetAlign(alClient);
    scene->SetTransparency(true);
    auto* window = new TvgHudWindow(form.get());
    window->SetName("TabOrderWindow");
    window->SetShowSizeGrip(false);
    window->SetText("TabOrder Editor");
    scene->AddObject(window);
    // Created ahead of the buttons because each carries it in TagObject, which is how a click
    // finds the list.
    auto* list = new TvgHudListBox(form.get());
    const std::pair<const char*, float> buttons[] = {{"Up", 50}, {"Down", 90}};
    for (const auto& [text, y] : buttons) {
        auto* b = new TvgHudButton(form.get());
        b->SetName(std::string(text) + "Button");
        b->SetParent(window);
        // With a client width of 300 the buttons start at 230 and leave 20 free at the right.
        b->SetBounds(float(form->ClientWidth() - 70), y, 50, 26);
        b->SetText(text);
        b->OnClick = [this](TPersistent* Sender) { TabOrderButtonClick(Sender); };
        b->TagObject = list;
    }
    list->SetName("TabOrderList");
    list->SetParent(window);
    list->SetAlign(vaClient);
    list->Padding()->SetRect(vgRect(26, 45, 86, 33));
    list->SetHideSelectionUnfocused(false);
    list->SetItemHeight(20);
    FillTabOrderList(list);
    // FillTabOrderList selects the first row when there was no selection before, so the row of the
    // selected object is picked afterwards.
    for (int i = 0; i < list->Count(); ++i)
        if (auto* row = dynamic_cast<TvgListBoxItem*>(list->ItemByIndex(i)); row && row->TagObject == sel)
            list->SetItemIndex(i);
    return form;
}

// The rows are the parent's tab list without the objects the controls make for themselves (a style's
// copy is in the list, but is nothing the designer placed); so a row's neighbour, not its tab order
// plus or minus one, is where "Up" and "Down" move it.
void TvgDesignMenu::FillTabOrderList(TvgListBox* List) {
    TvgVisualObject* sel = FScene.Selected();
    auto* parent = sel ? dynamic_cast<TvgVisualObject*>(sel->Parent()) : nullptr;
    if (!List || !parent) return;
    // Taken before Clear, while the row still exists. The object behind the row is remembered, not
    // the row, since all rows are made anew.
    TPersistent* keep = List->Selected() ? List->Selected()->TagObject : nullptr;
    List->BeginUpdate();
    List->Clear();
    std::vector<TvgVisualObject*> order;
    parent->GetTabOrderList(order, false);
    // Counts only the rows that are added, so skipped objects do not shift the index. If the
    // remembered object is not found, keepRow stays 0.
    int row = 0, keepRow = 0;
    for (TvgVisualObject* o : order) {
        if (!o->Stored()) continue;
        auto* item = new TvgListBoxItem(List->Owner());
        item->SetParent(List);
        item->SetResource("hudlistboxitemstyle");  // light text on the editor's dark list
        item->SetText(o->Name().empty() ? o->ClassName() : o->Name());
        item->TagObject = o;
        if (o == keep) keepRow = row;
        ++row;
    }
    List->EndUpdate();
    List->SetItemIndex(keepRow);
}

// Moves the object of the selected row by giving it the tab order of the neighbouring row. If the
// rows have orders 0 and 2, "Up" on the second sets it to 0, passing over the unlisted object at
// 1. Where there is no neighbour, the order stays as it is.
void TvgDesignMenu::TabOrderButtonClick(TPersistent* Sender) {
    auto* button = dynamic_cast<TvgTextControl*>(Sender);
    auto* list = button ? dynamic_cast<TvgListBox*>(button->TagObject) : nullptr;
    TvgListBoxItem* row = list ? list->Selected() : nullptr;
    auto* object = row ? dynamic_cast<TvgVisualObject*>(row->TagObject) : nullptr;
    if (!object) return;
    const int step = button->Text() == "Up" ? -1 : button->Text() == "Down" ? 1 : 0;
    auto* next = step ? dynamic_cast<TvgListBoxItem*>(list->ItemByIndex(list->ItemIndex() + step)) : nullptr;
    if (auto* there = next ? dynamic_cast<TvgVisualObject*>(next->TagObject) : nullptr)
        object->SetTabOrder(there->GetTabOrder());
    // Refilling keeps the moved object selected, so repeated clicks carry it further.
    FillTabOrderList(list);
}

// ---------------------------------------------------------------- installation

void vgInstallDesignMenu() {
    // Registers what the scene calls to open its design menu. The clean-up loop counts down, so
    // removing a component does not shift those still to be visited.
    vgSetDesignPopupProc([](TvgCustomScene& Scene, TvgPoint ScreenPos) {
        // The menu of the last opening goes; the new one shows the state of this moment.
        for (int i = Scene.ComponentCount() - 1; i >= 0; --i)
            if (auto* old = dynamic_cast<TvgDesignMenu*>(Scene.Component(i))) delete old;
        // Owned by the scene and not deleted after use; it stays until the next opening replaces
        // it or the scene goes.
        auto* menu = new TvgDesignMenu(Scene);
        // Must come before PopupAt, which returns at once for a menu without rows.
        menu->Build();
        menu->PopupAt(ScreenPos);
    });
}
