// The message dialog: a modal popup drawn in the vector GUI over the page shown in the main window.
// It runs in a layered form of its own, composed over the main window: the library's message popup
// has no popup layer to run modally in yet; once it has, the panel below moves onto it.
#include <memory>

#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "UiTextHandler.h"
#include "vg_bounds.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_scene.h"
#include "vg_text_controls.h"

namespace {

// The popup's size and the room its shadow takes around it.
constexpr int kPopupWidth = 500, kPopupHeight = 150, kShadowRoom = 8;

// The popup's scene: Enter and Esc go to the default and cancel buttons first, as dialog keys.
class TMessagePopupScene : public TvgScene {
public:
    using TvgScene::TvgScene;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override
    {
        if (Key == vk::Return || Key == vk::Escape)
            if (auto* root = dynamic_cast<TvgVisualObject*>(Root())) root->DialogKey(Key, Shift);
        if (Key != 0) TvgScene::KeyDown(Key, KeyChar, Shift);
    }
};

}  // namespace

int TMainForm::MessageDialog(int Kind, uint16_t Buttons, const std::string& Text)
{
    std::string captions[11];
    for (int i = 0; i < 11; ++i)
        captions[i] = TextHandler.GetText("Common", kMessageButtons[i].Key, kMessageButtons[i].Default);

    // The page ignores the mouse and keyboard while the popup is open; its state comes back after,
    // whatever happens in between.
    TvgVisualObject* root = CurrentScene ? dynamic_cast<TvgVisualObject*>(CurrentScene->Root()) : nullptr;
    TWeakRef<TComponent> rootRef(root);
    const bool wasEnabled = root ? root->Enabled() : true;
    if (root) root->SetEnabled(false);
    struct Restore {
        TWeakRef<TComponent>& ref;
        bool enabled;
        ~Restore()
        {
            if (auto* r = dynamic_cast<TvgVisualObject*>(ref.Get())) r->SetEnabled(enabled);
        }
    } restore{rootRef, wasEnabled};

    // Owned by the current page's form; with no page shown yet, by the main window itself.
    TvgForm* owner = CurrentPage ? CurrentPage : this;
    std::unique_ptr<TvgForm> popup(new TvgForm(owner));
    popup->SetName("MessagePopup");
    popup->SetBorderStyle(bsNone);
    popup->SetParentForm(this);
    const int w = kPopupWidth + 2 * kShadowRoom, h = kPopupHeight + 2 * kShadowRoom;
    popup->SetBounds((ClientWidth() - w) / 2, (ClientHeight() - h) / 2, w, h);
    auto* scene = new TMessagePopupScene(popup.get());
    scene->SetName("Scene");
    scene->SetAlign(alClient);
    scene->SetTransparency(true);
    scene->SetStyle(CurrentScene && CurrentScene->Style() ? CurrentScene->Style() : vgResources);
    auto* holder = new TvgVisualObject(popup.get());
    scene->AddObject(holder);
    auto* panel = new TvgBackground(popup.get());
    panel->SetName("Popup");
    panel->SetBounds(kShadowRoom, kShadowRoom - 2, kPopupWidth, kPopupHeight);
    // Styles are looked up in the scene's style once the object is in the scene.
    holder->AddObject(panel);
    panel->SetResource("MessagePopupStyle");

    auto* icon = new TvgControl(popup.get());
    icon->SetName("Icon");
    icon->SetBounds(30, 10, 64, 64);
    panel->AddObject(icon);
    icon->SetResource(MessageIconStyle(Kind));

    auto* title = new TvgLabel(popup.get());
    title->SetName("Title");
    title->SetAlign(vaTop);
    title->SetHeight(30);
    title->Padding()->SetRect({30 + 64 + 10, 10, 30, 0});
    title->SetText(Config.ProductName);
    title->SetTextAlign(vgTextAlignNear);
    title->Font().SetSize(title->Font().Size() * 1.4f);
    panel->AddObject(title);

    auto* message = new TvgLabel(popup.get());
    message->SetName("Message");
    message->SetAlign(vaClient);
    message->Padding()->SetRect({104, 0, 30, 0});
    message->SetText(Text);
    message->SetTextAlign(vgTextAlignNear);
    panel->AddObject(message);

    auto* row = new TvgVisualObject(popup.get());
    row->SetName("ButtonRow");
    row->SetAlign(vaBottom);
    row->SetHeight(20);
    row->Padding()->SetRect({30, 0, 30, 30});
    panel->AddObject(row);

    const int defaultButton = DefaultButtonOf(Buttons), cancelButton = CancelButtonOf(Buttons);
    TvgButton* first = nullptr;
    for (int i = 0; i < 11; ++i) {
        if (!(Buttons & (1u << i))) continue;
        auto* b = new TvgButton(popup.get());
        b->SetName(std::string(kMessageButtons[i].Key + 6) + "Button");  // "buttonNoToAll" -> "NoToAllButton"
        // Placed far right so that each new button takes the rightmost place: table order left to right.
        b->SetPosition({1000, 0});
        b->SetAlign(vaRight);
        b->Padding()->SetRect({7, 0, 0, 0});
        b->SetText(captions[i]);
        b->SetModalResult(kMessageButtons[i].ModalResult);
        b->SetDefault(i == defaultButton);
        b->SetCancel(i == cancelButton);
        row->AddObject(b);
        if (!first || i == defaultButton) first = b;
    }

    FMessagePopup = popup.get();
    struct Clear {
        TvgForm*& p;
        ~Clear() { p = nullptr; }
    } clear{FMessagePopup};
    if (first) scene->SetActiveControl(first);
    return popup->ShowModal();
}
