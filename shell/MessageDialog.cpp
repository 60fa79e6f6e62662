// The message dialog: the library's message popup, run modally over the page shown in the main
// window while the page ignores the mouse and keyboard.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "HeldPageTimers.h"
#include "MainForm.h"
#include "UiTextHandler.h"
#include "Window.h"
#include "vg_bitmap.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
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
    // A message that scrolls answers the arrows, Home and End: the keyboard reaches every line.
    void DialogKey(uint16_t& Key, TShiftState Shift) override
    {
        TvgMessagePopup::DialogKey(Key, Shift);
        if (!Scroll || Shift != 0) return;
        const float line = 40, all = 1e6f;
        switch (Key) {
        case vk::Up: Scroll->ScrollTo(0, line); break;
        case vk::Down: Scroll->ScrollTo(0, -line); break;
        case vk::Home: Scroll->ScrollTo(0, all); break;
        case vk::End: Scroll->ScrollTo(0, -all); break;
        default: return;
        }
        Key = 0;
    }
    TvgScrollBox* Scroll = nullptr;  // the message's, when it scrolls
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

// The message; drawn as Shown when that is set (its lines broken here, the layout wrapping none).
class TMessageLabel final : public TvgLabel {
public:
    using TvgLabel::TvgLabel;
    const std::string& Shown() const { return FShown; }
    void SetShown(std::string Value)
    {
        FShown = std::move(Value);
        SetWordWrap(FShown.empty());
        if (TvgText* t = TextPart()) t->SetText(FShown.empty() ? Text() : FShown);
    }

protected:
    void ApplyStyleParts() override
    {
        TvgLabel::ApplyStyleParts();
        if (TvgText* t = TextPart(); t && !FShown.empty()) t->SetText(FShown);
    }

private:
    std::string FShown;
};

// A word longer than the message's line would be broken anywhere by the text layout, which adds a
// hyphen: a file name shown so is not the file's. When the text holds such a word, its lines are
// broken here: between words, and inside such a word only after a path separator; a part without
// one to break at stays whole, cut at the box's edge. Empty when the layout can wrap the text itself
// (and for a text too long to measure word by word, which is cut anyway).
std::string BreakLongWords(const std::string& Text, float Width, float FontSize,
                           const std::function<float(const std::string&)>& WidthOf)
{
    if (Text.size() > 20000) return {};
    // A word of fewer characters than the line has ems cannot be wider than it.
    auto tooWide = [&](const std::string& w) { return float(w.size()) * FontSize > Width && WidthOf(w) > Width; };
    bool any = false;
    for (size_t i = 0; i < Text.size() && !any;) {
        const size_t end = std::min(Text.find_first_of(" \n", i), Text.size());
        any = tooWide(Text.substr(i, end - i));
        i = end + 1;
    }
    if (!any) return {};
    std::string out, line;
    bool lineStarted = false;
    auto put = [&](const std::string& part, const char* gap) {
        const std::string joined = line + gap + part;
        if (!lineStarted || WidthOf(joined) <= Width) {
            line = lineStarted ? joined : part;
        } else {
            out += line + '\n';
            line = part;
        }
        lineStarted = true;
    };
    size_t start = 0;
    for (;;) {
        const size_t eol = std::min(Text.find('\n', start), Text.size());
        line.clear();
        lineStarted = false;
        for (size_t i = start; i <= eol;) {
            const size_t end = std::min(Text.find(' ', i), eol);
            const std::string word = Text.substr(i, end - i);
            if (!tooWide(word)) {
                put(word, " ");
            } else {
                const char* gap = " ";
                for (size_t p = 0; p < word.size();) {
                    const size_t cut = std::min(word.find_first_of("/\\", p), word.size() - 1) + 1;
                    put(word.substr(p, cut - p), gap);
                    gap = "";
                    p = cut;
                }
            }
            i = end + 1;
        }
        out += line;
        if (eol >= Text.size()) break;
        out += '\n';
        start = eol + 1;
    }
    return out;
}

// The box's frame round its message: the title band above, the button row below, the icon's column
// to the left; the message grows the box between them.
constexpr float kBoxWidth = 500, kBoxMinHeight = 150, kTextLeft = 104, kTextRight = 30;
constexpr float kAboveText = 40, kBelowText = 50, kSelectableHeight = 40, kTextGap = 16;
// Room kept under the box inside its owner for the box's shadow.
constexpr float kOwnerMargin = 10;
// The scroll bar's room beside a message that scrolls.
constexpr float kScrollBarRoom = 14;

// The size a text takes in a font, wrapped at a width (0: one line as long as it is); a guess where
// nothing can measure yet.
TvgPoint MeasuredText(const std::string& Text, const TvgFont& Font, float Width)
{
    const TvgPoint guess{float(Text.size()) * Font.Size() * 0.6f,
                         float(1 + std::count(Text.begin(), Text.end(), '\n')) * Font.Size() * 1.4f};
    if (!DefaultCanvasClass) return guess;
    TvgBitmap surface(4, 4);
    TvgCanvas* c = surface.GetCanvas();
    if (!c) return guess;
    c->Font().Assign(Font);
    TvgRect r = vgRect(0, 0, Width > 0 ? Width : 100000, 100000);
    c->MeasureText(r, r, Text, Width > 0, vgTextAlignNear, vgTextAlignNear);
    return {std::ceil(r.Right - r.Left), std::ceil(r.Bottom - r.Top)};
}

float WrappedHeight(const std::string& Text, const TvgFont& Font, float Width)
{
    return MeasuredText(Text, Font, Width).Y;
}

}  // namespace

int TMainForm::MessageDialog(int Kind, uint16_t Buttons, const std::string& Text, const std::string& Selectable)
{
    // The program is ending (a page going on after a job stopped for the close): a box would only
    // flash up and go with the window, answered Cancel as it would be.
    if (TEventLoop::Instance().Quitting()) return mrCancel;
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
    popup->SetWidth(kBoxWidth);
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

    // The box grows with its message up to its owner's height; a longer message scrolls inside it.
    auto* message = new TMessageLabel(popup.get());
    message->SetName("Message");
    message->SetText(Text);
    message->SetTextAlign(vgTextAlignNear);
    // The lines as drawn at a width: broken here when the layout would break a word, else its own.
    auto shownAt = [&](float width) {
        message->SetShown(BreakLongWords(Text, width, message->Font().Size(),
                                         [&](const std::string& s) { return MeasuredText(s, message->Font(), 0).X; }));
        return message->Shown().empty() ? WrappedHeight(Text, message->Font(), width)
                                        : WrappedHeight(message->Shown(), message->Font(), 0);
    };
    const float frame = kAboveText + kBelowText + (Selectable.empty() ? 0 : kSelectableHeight);
    const float textWidth = kBoxWidth - kTextLeft - kTextRight;
    const float room = std::max(kBoxMinHeight, float(owner->ClientHeight()) - kOwnerMargin) - frame - kTextGap;
    float textHeight = shownAt(textWidth);
    if (textHeight <= room) {
        popup->SetHeight(std::max(kBoxMinHeight, frame + textHeight + kTextGap));
        message->SetParent(popup.get());
        message->SetAlign(vaClient);
        message->Padding()->SetRect(vgRect(kTextLeft, 0, kTextRight, 0));
    } else {
        popup->SetHeight(frame + room + kTextGap);
        auto* scroll = new TvgVertScrollBox(popup.get());
        scroll->SetName("MessageScrollBox");
        scroll->SetParent(popup.get());
        scroll->SetAlign(vaClient);
        scroll->Padding()->SetRect(vgRect(kTextLeft, 0, kTextRight - kScrollBarRoom, kTextGap));
        scroll->SetResource("ScrollBoxStyle");
        scroll->SetUseSmallScrollBars(true);
        popup->Scroll = scroll;
        textHeight = shownAt(textWidth - kScrollBarRoom);
        message->SetParent(scroll);
        message->SetBounds(0, 0, textWidth - kScrollBarRoom, textHeight);
    }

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
        b->SetText(captions[i]);
        // The page buttons' font, as every button the user presses on a page; a longer caption widens
        // its button rather than being cut (before the row places it).
        b->Font().SetFamily("Arial");
        b->Font().SetSize(13);
        b->SetWidth(std::max(b->Width(), MeasuredText(captions[i], b->Font(), 0).X + 20));
        b->SetParent(row);
        // Placed far right so that each new button takes the rightmost place: table order left to right.
        b->SetAlign(vaRight);
        b->Position()->SetX(1000);
        b->Padding()->SetRect(vgRect(7, 0, 0, 0));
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
