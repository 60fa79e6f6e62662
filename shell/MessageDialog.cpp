// The message dialog: the library's message popup, run modally over the page shown in the main
// window while the page ignores the mouse and keyboard.
#include <memory>
#include <vector>

#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "HeldPageTimers.h"
#include "MainForm.h"
#include "UiTextHandler.h"
#include "Window.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_timer.h"

namespace {

// Placed like every message popup without a target, centred at the top of its owner's client
// area; the owner here may be a page, a form inside the main window, whose place on screen is
// its window's and not its own Left and Top.
class TShellMessagePopup final : public TvgMessagePopup {
public:
    using TvgMessagePopup::TvgMessagePopup;
    void ApplyPlacement() override
    {
        auto* form = dynamic_cast<TvgForm*>(Owner());
        TWindow* w = form ? form->Window() : nullptr;
        if (!w) {
            TvgMessagePopup::ApplyPlacement();
            return;
        }
        const TWinRect r = w->ScreenBounds();
        SetPlacementRectangle(vgRect(float(r.Left), float(r.Top), float(r.Left) + Width(), float(r.Top)));
        SetHorizontalOffset((float(r.Width()) - Width()) / 2);
    }
};

// A line of the message to be taken elsewhere (a command to type): selectable and copied with the
// keys and menu of any text box, never changed. Enter still takes the box's default button.
class TSelectableLine final : public TvgTextBox {
public:
    using TvgTextBox::TvgTextBox;
    bool TakesEnter() const override { return false; }
    // What is selected is also the display's primary selection, as a terminal's middle click pastes it.
    void OfferSelection()
    {
        if (TWindowSystem* windows = TEventLoop::Instance().Windows(); windows && !SelText().empty())
            windows->SetPrimarySelectionText(SelText());
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override
    {
        TvgTextBox::MouseUp(Button, Shift, X, Y);
        OfferSelection();
    }
    void DblClick() override
    {
        TvgTextBox::DblClick();
        OfferSelection();
    }
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override
    {
        TvgTextBox::KeyDown(Key, KeyChar, Shift);
        OfferSelection();
    }
};

}  // namespace

int TMainForm::MessageDialog(int Kind, uint16_t Buttons, const std::string& Text, const std::string& Selectable)
{
    std::string captions[11];
    for (int i = 0; i < 11; ++i)
        captions[i] = TextHandler.GetText("Common", kMessageButtons[i].Key, kMessageButtons[i].Default);

    // The page ignores the mouse and keyboard while the popup is open; its state comes back after,
    // whatever happens in between.
    const TDisabledPage disabled(CurrentScene);

    // Owned by the current page's form; with no page shown yet, by the main window itself. Asked
    // from inside a modal dialog, it belongs to that dialog: input then reaches only the modal
    // window and the windows it owns, and the question stands over it.
    TvgForm* owner = CurrentPage ? CurrentPage : this;
    const std::vector<TvgForm*>& forms = LiveForms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if ((*it)->Modal() && (*it)->Window()) {
            owner = *it;
            break;
        }
    const THeldPageTimers heldTimers(CurrentPage);

    // Unnamed: a box asked while another is open (or not yet freed) shares its owner.
    auto popup = std::make_unique<TShellMessagePopup>(owner);
    popup->SetWidth(500);
    popup->SetHeight(Selectable.empty() ? 150 : 190);
    popup->SetStaysOpen(true);
    popup->SetDragWithParent(true);
    popup->SetPlacementScene(vgPlacementSceneNew);
    popup->SetDisableScene(false);  // done above, for the page's scene
    popup->SetStyle(CurrentScene && CurrentScene->Style() ? CurrentScene->Style() : vgResources);
    popup->SetResource("MessagePopupStyle");

    auto* icon = new TvgControl(popup.get());
    icon->SetName("Icon");
    icon->SetParent(popup.get());
    icon->SetBounds(30, 10, 64, 64);
    icon->SetResource(MessageIconStyle(Kind));

    auto* title = new TvgLabel(popup.get());
    title->SetName("Title");
    title->SetParent(popup.get());
    title->SetAlign(vaTop);
    title->SetHeight(30);
    title->Padding()->SetRect(vgRect(30 + icon->Width() + 10, 10, 30, 0));
    title->SetText(Config.ProductName);
    title->SetTextAlign(vgTextAlignNear);
    title->Font().SetSize(title->Font().Size() * 1.4f);

    auto* message = new TvgLabel(popup.get());
    message->SetName("Message");
    message->SetParent(popup.get());
    message->SetAlign(vaClient);
    message->Padding()->SetRect(vgRect(104, 0, 30, 0));
    message->SetText(Text);
    message->SetTextAlign(vgTextAlignNear);

    auto* row = new TvgLayout(popup.get());
    row->SetName("ButtonRow");
    row->SetParent(popup.get());
    row->SetAlign(vaBottom);
    row->SetHeight(20);
    row->Padding()->SetRect(vgRect(30, 0, 30, 30));

    TSelectableLine* line = nullptr;
    if (!Selectable.empty()) {
        line = new TSelectableLine(popup.get());
        line->SetName("SelectableLine");
        line->SetParent(popup.get());
        line->SetAlign(vaBottom);
        line->SetHeight(26);
        line->Padding()->SetRect(vgRect(104, 0, 30, 14));
        line->SetReadOnly(true);
        line->SetText(Selectable);
    }

    const int defaultButton = DefaultButtonOf(Buttons), cancelButton = CancelButtonOf(Buttons);
    TvgButton* focused = nullptr;
    for (int i = 0; i < 11; ++i) {
        if (!(Buttons & (1u << i))) continue;
        auto* b = new TvgButton(popup.get());
        b->SetName(std::string(kMessageButtons[i].Key + 6) + "Button");  // "buttonNoToAll" -> "NoToAllButton"
        b->SetParent(row);
        // Placed far right so that each new button takes the rightmost place: table order left to right.
        b->SetAlign(vaRight);
        b->Position()->SetX(1000);
        b->Padding()->SetRect(vgRect(7, 0, 0, 0));
        b->SetText(captions[i]);
        b->SetModalResult(kMessageButtons[i].ModalResult);
        b->SetDefault(i == defaultButton);
        b->SetCancel(i == cancelButton);
        if (i == defaultButton) focused = b;
    }
    // Once the popup is open, the default button takes the focus, so its ring shows what Enter does;
    // a line to copy takes it instead, all selected, so that Ctrl+C copies it at once.
    if (line)
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs(), [box = TWeakRef<TSelectableLine>(line)] {
            if (TSelectableLine* b = box.Get(); b && b->Scene()) {
                b->SetFocus();
                b->SelectAll();
                b->OfferSelection();
            }
        });
    else if (focused)
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs(), [button = TWeakRef<TvgButton>(focused)] {
            if (TvgButton* b = button.Get(); b && b->Scene()) b->SetFocus();
        });

    // A box asked from inside another leaves the outer one current again when it closes.
    struct Clear {
        TvgMessagePopup*& p;
        TvgMessagePopup* outer;
        ~Clear() { p = outer; }
    } clear{FMessagePopup, FMessagePopup};
    FMessagePopup = popup.get();
    // The popup's window closes on every way out, a raising run included.
    struct Closer {
        TvgMessagePopup& p;
        ~Closer()
        {
            if (IvgMessagePopupHost* h = vgMessagePopupHost()) h->Close(p);
        }
    } closer{*popup};
    return popup->PopupModal();
}
