#include "vg_popup_wiring.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "EventLoop.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_popupbox.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

constexpr float kRowHeight = 20;  // the popup box centres its menu on rows of this height
constexpr float kShadow = 4;      // the popup style keeps this much at the right and bottom
constexpr uint32_t kHoverColor = 0x331F6FD1u;
// Room round a message box's panel in its window for the shadow it casts (down and to the sides):
// a shadow cut off at the window's edge shows as grey wedges outside the panel's lower corners.
constexpr float kBoxShadowSide = 12, kBoxShadowBelow = 16;

bool HaveWindows() { return TEventLoop::Instance().Windows() != nullptr; }

TvgForm* FormOfObject(TvgVisualObject* O) {
    if (!O || !O->Scene() || !O->Scene()->GetComponent()) return nullptr;
    return TvgForm::FormOf(O->Scene()->GetComponent()->Owner());
}

// A row of a menu: highlighted under the mouse, a click on an enabled row ends the menu with it.
class TMenuRow final : public TvgControl {
public:
    TMenuRow(TComponent* AOwner, TvgPopup* Menu, int Index, int* Chosen)
        : TvgControl(AOwner),
          menu_(Menu),
          index_(Index),
          chosen_(Chosen) {
        SetHitTest(true);
    }
    void MouseEnter() override {
        TvgControl::MouseEnter();
        Repaint();
    }
    void MouseLeave() override {
        TvgControl::MouseLeave();
        Repaint();
    }
    void Click() override {
        TvgControl::Click();
        if (!Enabled()) return;
        *chosen_ = index_;
        menu_->SetModalResult(mrOk);
    }
    void Paint() override {
        if (!IsMouseOver() || !Enabled()) return;
        if (TvgCanvas* c = Canvas()) {
            c->Fill().SetStyle(vgBrushSolid);
            c->Fill().SetSolidColor(kHoverColor);
            c->FillRect(LocalRect(), 4, 4, AllCorners, AbsoluteOpacity(), vgCornerRound);
        }
    }

private:
    TvgPopup* menu_;
    int index_;
    int* chosen_;
};

TvgLabel* RowLabel(TvgVisualObject* Row, const std::string& Text, float Left, float Width) {
    auto* l = new TvgLabel(Row);
    l->SetParent(Row);
    l->SetHitTest(false);
    l->SetBounds(Left, 0, Width, kRowHeight);
    l->SetText(Text);
    l->SetTextAlign(vgTextAlignNear);
    return l;
}

// ---- the message popup's modal run: a popup of the scene's carries the message popup as its
// only content, in a window of its own, placed anew by the message popup's rule on every turn.

class TMessageCarrier final : public TvgPopup {
public:
    TMessageCarrier(TComponent* AOwner, TvgMessagePopup* Message) : TvgPopup(AOwner), message_(Message) {}
    void ApplyPlacement() override {
        message_->ApplyPlacement();
        PlacementRectangle()->SetRect(message_->PlacementRectangle());
        SetHorizontalOffset(message_->HorizontalOffset() - kBoxShadowSide * message_->Scale()->X());
        SetVerticalOffset(message_->VerticalOffset());
        TvgPopup::ApplyPlacement();
    }
    TvgMessagePopup* Message() const { return message_; }
    // The message popup draws its own panel and shadow: the look a popup takes by default would
    // show round it (its corners and shadow outside the panel's).
    void ApplyResource() override {
        TvgPopup::ApplyResource();
        if (auto* look = dynamic_cast<TvgVisualObject*>(ResourceLink())) look->SetVisible(false);
    }

private:
    TvgMessagePopup* message_;
};

class TMessageHost final : public IvgMessagePopupHost {
public:
    int RunModal(TvgMessagePopup& Popup) override {
        if (!HaveWindows()) throw std::logic_error("A message popup cannot be shown: no window layer is running");
        TComponent* owner = Popup.Owner();
        auto carrier = std::make_unique<TMessageCarrier>(owner, &Popup);
        carrier->SetResource("messagepopupcarrier");  // none: the message popup draws its own panel
        carrier->SetBounds(0, 0, Popup.Width() + 2 * kBoxShadowSide, Popup.Height() + kBoxShadowBelow);
        carrier->Scale()->SetPoint(vgPoint(Popup.Scale()->X(), Popup.Scale()->Y()));
        carrier->SetStaysOpen(Popup.StaysOpen());
        carrier->SetDragWithParent(Popup.DragWithParent());
        carrier->SetPlacementScene(vgPlacementSceneNew);
        carrier->SetPlacementTarget(Popup.PlacementTarget());
        if (Popup.Style())
            carrier->SetStyle(Popup.Style());
        else if (Popup.Scene())
            carrier->SetStyle(Popup.Scene()->GetStyle());

        // The message popup moves into the carrier for the run and back to its parent after it,
        // also when the run raises.
        struct Back {
            TvgMessagePopup& popup;
            TvgObject* parent;
            TvgPoint position;
            TvgAlign align;
            TvgRect padding;
            ~Back() {
                popup.SetParent(parent);
                popup.SetAlign(align);
                popup.Padding()->SetRect(padding);
                popup.Position()->SetPoint(position);
            }
        } back{Popup, Popup.Parent(), vgPoint(Popup.Position()->X(), Popup.Position()->Y()), Popup.Align(),
               Popup.Padding()->GetRect()};
        Popup.SetParent(carrier.get());
        Popup.Position()->SetPoint(vgPoint(0, 0));
        Popup.Padding()->SetRect(vgRect(kBoxShadowSide, 0, kBoxShadowSide, kBoxShadowBelow));
        Popup.SetAlign(vaClient);

        current_ = carrier.get();
        struct Clear {
            TMessageCarrier*& c;
            ~Clear() { c = nullptr; }
        } clear{current_};
        return carrier->PopupModal();
    }

    void Close(TvgMessagePopup& Popup) override {
        if (current_ && current_->Message() == &Popup && current_->IsOpen()) current_->ClosePopup();
    }

    TMessageCarrier* Current() const { return current_; }

private:
    TMessageCarrier* current_ = nullptr;
};

TMessageHost& MessageHost() {
    static TMessageHost host;
    return host;
}

}  // namespace

int vgShowMenu(TvgVisualObject* Context, const std::vector<TvgMenuRow>& Rows, TvgPoint ScreenPosition) {
    if (Rows.empty() || !HaveWindows()) return -1;
    TvgForm* form = FormOfObject(Context);
    std::size_t longest = 0;
    for (const TvgMenuRow& r : Rows) longest = std::max(longest, r.Caption.size());
    const float width = std::max(140.0f, 44 + 7.5f * float(longest));

    int chosen = -1;
    auto menu = std::make_unique<TvgPopup>(form);
    menu->SetBounds(0, 0, width + kShadow, kRowHeight * float(Rows.size()) + kShadow);
    if (Context && Context->Scene()) menu->SetStyle(Context->Scene()->GetStyle());
    menu->SetStaysOpen(false);
    menu->SetPlacement(vgPlacementAbsolute);
    menu->PlacementRectangle()->SetRect(vgRect(ScreenPosition.X, ScreenPosition.Y, ScreenPosition.X, ScreenPosition.Y));
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        auto* row = new TMenuRow(menu.get(), menu.get(), int(i), &chosen);
        row->SetParent(menu.get());
        row->SetBounds(2, kRowHeight * float(i), width - 4, kRowHeight);
        row->SetEnabled(Rows[i].Enabled);
        if (Rows[i].Checked) RowLabel(row, "\u2713", 6, 16);
        TvgLabel* caption = RowLabel(row, Rows[i].Caption, 24, width - 32);
        if (!Rows[i].Enabled) caption->SetOpacity(0.45f);
    }
    menu->PopupModal();
    menu.reset();
    // The handler runs once the menu is gone: it may change or free what opened it.
    if (chosen >= 0 && Rows[std::size_t(chosen)].OnClick) Rows[std::size_t(chosen)].OnClick();
    return chosen;
}

TvgPopup* vgRunningMessageCarrier() { return MessageHost().Current(); }

void vgInstallPopupWiring() {
    vgRegisterPopupClasses();
    vgSetPopupMenuProc([](TComponent* Menu, TvgPoint P) {
        auto* popup = dynamic_cast<TvgPopup*>(Menu);
        if (!popup || !HaveWindows()) return;
        popup->SetStaysOpen(false);
        popup->SetPlacement(vgPlacementAbsolute);
        popup->PlacementRectangle()->SetRect(vgRect(P.X, P.Y, P.X, P.Y));
        popup->PopupModal();
    });
    vgSetPopupBoxMenuProc([](TvgPopupBox* Box, const std::vector<TvgMenuEntry>& Menu, TvgPoint P) {
        std::vector<TvgMenuRow> rows;
        for (const TvgMenuEntry& e : Menu) rows.push_back({e.Caption, e.Enabled, e.Checked, e.OnClick});
        vgShowMenu(Box, rows, P);
    });
    vgSetTextMenuProc([](TvgCustomTextBox* Box, std::vector<TvgTextMenuItem>& Items, TvgPoint P) {
        std::vector<TvgMenuRow> rows;
        for (const TvgTextMenuItem& i : Items) rows.push_back({i.Caption, i.Enabled, false, i.OnClick});
        vgShowMenu(Box, rows, P);
    });
    vgSetMessagePopupHost(&MessageHost());
}
