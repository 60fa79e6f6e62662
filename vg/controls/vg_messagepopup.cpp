/*
 * Builds a message box from scene controls and runs it modally through an installed host, which
 * supplies the window. ShowMessagePopup is the whole course: it disables the scene's root, has
 * BuildMessagePopup assemble icon, labels and buttons, calls PopupModal and returns the host's
 * result. The host must be installed before a popup is run. The popup itself works out its
 * placement offset and moves the focus between its buttons with the arrow keys.
 */
#include "vg_messagepopup.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_owner_form.h"
#include "vg_resources.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace {

// Null until vgSetMessagePopupHost is called. Nothing here frees it, so whoever installs a host
// must keep it alive or set null again.
IvgMessagePopupHost* gHost = nullptr;

// The modal results are the forms' mrYes ... mrYesToAll and mrNone (the form header cannot be
// included beside the scene's, whose input names it shares).
const TvgMessageButtonInfo kButtons[] = {
    {"Yes", 6},    {"No", 7},   {"OK", 1},       {"Cancel", 2},    {"Abort", 3}, {"Retry", 4},
    {"Ignore", 5}, {"All", 12}, {"NoToAll", 13}, {"YesToAll", 14}, {"Help", 0},
};

// Null for no scene and for a root that is not a TvgVisualObject; the callers then disable
// nothing.
TvgVisualObject* RootOf(IvgScene* S) { return S ? dynamic_cast<TvgVisualObject*>(S->GetRoot()) : nullptr; }

// Disables a scene's root for a while and gives it its own Enabled back on every way out.
class RootDisabled {
public:
    explicit RootDisabled(TvgVisualObject* Root) : root_(Root) {
        if (!root_) return;
        // The value is remembered, not taken as true, so a root that an outer popup has already
        // disabled stays disabled when this one ends.
        saved_ = root_->Enabled();
        root_->SetEnabled(false);
    }
    ~RootDisabled() {
        if (root_) root_->SetEnabled(saved_);
    }
    // A copy would give the value back a second time, and too early.
    RootDisabled(const RootDisabled&) = delete;
    RootDisabled& operator=(const RootDisabled&) = delete;

private:
    TvgVisualObject* root_;
    bool saved_ = true;
};

void SetPadding(TvgVisualObject& O, float L, float T, float R, float B) { O.Padding()->SetRect(vgRect(L, T, R, B)); }

}  // namespace

void vgSetMessagePopupHost(IvgMessagePopupHost* Host) { gHost = Host; }
IvgMessagePopupHost* vgMessagePopupHost() { return gHost; }

// The enum value is used as the index without a check, so kButtons must keep the enum's order.
const TvgMessageButtonInfo& vgMessageButtonInfo(TvgMessageButton Button) { return kButtons[Button]; }

const char* vgMessageIconName(TvgMessageType MsgType) {
    switch (MsgType) {
    case vgMessageWarning: return "iconwarning";
    case vgMessageError: return "iconerror";
    case vgMessageInformation: return "iconinformation";
    case vgMessageConfirmation: return "iconconfirmation";
    case vgMessageCustom: break;
    }
    return "";
}

// Yes, No and Cancel give Yes here. Retry is the answer even when the set lacks it; a set with
// only Abort therefore gets no default button, as none matches in BuildMessagePopup.
TvgMessageButton vgDefaultMessageButton(TvgMessageButtons Buttons) {
    if (vgHasButton(Buttons, vgButtonOK)) return vgButtonOK;
    if (vgHasButton(Buttons, vgButtonYes)) return vgButtonYes;
    return vgButtonRetry;
}

// With OK alone this gives OK as well, so that one button answers both Enter and Escape.
TvgMessageButton vgCancelMessageButton(TvgMessageButtons Buttons) {
    if (vgHasButton(Buttons, vgButtonCancel)) return vgButtonCancel;
    if (vgHasButton(Buttons, vgButtonNo)) return vgButtonNo;
    return vgButtonOK;
}

// ---------------------------------------------------------------- popup

const TClassInfo& TvgMessagePopup::StaticClassInfo() {
    // Built on the first call, which asks for the parent's info first, so the order in which
    // static objects start up does not matter.
    static const TClassInfo info = [] {
        using C = TvgMessagePopup;
        TClassInfo c("TvgMessagePopup", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "StaysOpen", TPropKind::Boolean, [](const C& o) { return o.FStaysOpen; },
            [](C& o, const TVariant& v) { o.SetStaysOpen(v.ToBool()); }, true);
        c.AddProperty<C>(
            "DragWithParent", TPropKind::Boolean, [](const C& o) { return o.FDragWithParent; },
            [](C& o, const TVariant& v) { o.SetDragWithParent(v.ToBool()); }, true);
        c.AddProperty<C>(
            "DisableScene", TPropKind::Boolean, [](const C& o) { return o.FDisableScene; },
            [](C& o, const TVariant& v) { o.SetDisableScene(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgMessagePopup::TvgMessagePopup(TComponent* AOwner) : TvgControl(AOwner) {
    FDragWithParent = true;
    FStaysOpen = true;
    FDisableScene = true;
}

// Takes the popup off the target's notification list, so the target does not later notify a
// destroyed popup.
TvgMessagePopup::~TvgMessagePopup() { SetPlacementTarget(nullptr); }

// Does not own the target. The free notification lets Notification clear the pointer if the target
// is destroyed first, and the old target must be left before the pointer changes.
void TvgMessagePopup::SetPlacementTarget(TvgVisualObject* Value) {
    if (Value == FPlacementTarget) return;
    if (FPlacementTarget) FPlacementTarget->RemoveFreeNotification(this);
    FPlacementTarget = Value;
    if (FPlacementTarget) FPlacementTarget->FreeNotification(this);
}

void TvgMessagePopup::Notification(TComponent* AComponent, TOperation Operation) {
    TvgControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPlacementTarget) FPlacementTarget = nullptr;
}

void TvgMessagePopup::ApplyPlacement() {
    if (FPlacementTarget) {
        // Centres the popup: a target 800 wide and a popup 500 wide give 150. A popup wider than
        // the target gets a negative offset.
        FHorizontalOffset = (FPlacementTarget->Width() - Width()) / 2;
    } else if (TComponent* form = Owner(); form && vgOwnerForm(form) == form) {
        // Borderless: the client origin is the form's own origin and its width its outer width.
        const float x0 = float(GetPropValue(*form, "Left").ToInt()), y0 = float(GetPropValue(*form, "Top").ToInt());
        // The rectangle has no height, so its bottom, which PlacementPoint uses, is the form's
        // top. A form at 100, 50 with a client width of 800 and a popup 500 wide give the offset
        // 150 and the point 250, 50 before the vertical offset.
        FPlacementRectangle = vgRect(x0, y0, x0 + Width(), y0);
        FHorizontalOffset = (float(GetPropValue(*form, "ClientWidth").ToInt()) - Width()) / 2;
    }
}

// As a desktop message box's buttons do: the neighbour in the row as it stands, stopping at the ends.
void TvgMessagePopup::DialogKey(uint16_t& Key, TShiftState Shift) {
    IvgScene* scene = Scene();
    auto* from = scene ? dynamic_cast<TvgCustomButton*>(scene->GetFocused()) : nullptr;
    auto* row = from ? dynamic_cast<TvgVisualObject*>(from->Parent()) : nullptr;
    bool ours = false;
    // The arrows are taken only when the focused button's row lies somewhere inside this popup;
    // other focus leaves the key to the base class.
    for (TvgObject* o = row; o && !ours; o = o->Parent()) ours = o == this;
    // 37 and 39 are the left and right arrow keys. With Shift, Ctrl or Alt held they are not
    // taken.
    if (ours && (Key == 37 || Key == 39) && !(Shift & (ssShift | ssCtrl | ssAlt))) {
        // Hidden, disabled and unfocusable buttons are left out, so the focus steps over them.
        std::vector<TvgCustomButton*> shown;
        for (int i = 0; i < row->ChildrenCount(); ++i)
            if (auto* b = dynamic_cast<TvgCustomButton*>(row->GetChild(i));
                b && b->CheckParentVisible() && b->GetAbsoluteEnabled() && b->CanFocused())
                shown.push_back(b);
        // Children are listed in the order they were added, which need not be their order on
        // screen, so the left edges decide.
        std::sort(shown.begin(), shown.end(), [](TvgCustomButton* a, TvgCustomButton* b) {
            return a->AbsoluteRect().Left < b->AbsoluteRect().Left;
        });
        const auto at = std::find(shown.begin(), shown.end(), from);
        if (at != shown.end()) {
            const bool left = Key == 37;
            // Cleared at the ends of the row too, where the focus stays, so that the key has no
            // further effect. With Yes, No, Cancel and the focus on Yes, the left arrow does
            // nothing.
            Key = 0;
            if (left ? at != shown.begin() : at + 1 != shown.end()) (*(left ? at - 1 : at + 1))->SetFocus();
            return;
        }
    }
    TvgControl::DialogKey(Key, Shift);
}

TvgPoint TvgMessagePopup::PlacementPoint() const {
    return {FPlacementRectangle.Left + FHorizontalOffset, FPlacementRectangle.Bottom + FVerticalOffset};
}

int TvgMessagePopup::PopupModal() {
    // Tested before anything is disabled, so a failed call leaves the scene as it was.
    if (!gHost) throw std::logic_error("A message popup cannot be shown: no popup window layer is installed");
    struct Restore {
        TvgMessagePopup& popup;
        // Stays false when no root was disabled, so the destructor then leaves the scene's root
        // alone.
        bool active = false, saved = true;
        // The popup is back in the scene of its saved parent: that scene's root gets the value back.
        ~Restore() {
            if (!active) return;
            if (TvgVisualObject* root = RootOf(popup.Scene())) root->SetEnabled(saved);
        }
    } restore{*this};
    // The restorer exists before the root is disabled, so a RunModal that throws also gives the
    // value back.
    if (TvgVisualObject* root = FDisableScene ? RootOf(Scene()) : nullptr) {
        restore.saved = root->Enabled();
        restore.active = true;
        root->SetEnabled(false);
    }
    return gHost->RunModal(*this);
}

// ---------------------------------------------------------------- builder

TvgMessagePopup* BuildMessagePopup(TComponent* AOwner, const std::string& Title, const std::string& Text,
                                   TvgMessageType MsgType, TvgMessageButtons Buttons, IvgScene* AScene,
                                   TvgVisualObject* APlacementTarget, const TvgBitmap* ABitmap, TvgResources* AStyle) {
    // Holds the popup until the release at the end, so a step that throws does not leak it.
    auto p = std::make_unique<TvgMessagePopup>(AOwner);
    TvgMessagePopup* P = p.get();
    P->SetStaysOpen(true);
    P->SetDragWithParent(true);
    P->SetPlacementScene(vgPlacementSceneNew);
    P->SetWidth(500);
    P->SetHeight(150);
    P->SetStyle(AStyle);
    P->SetPlacementTarget(APlacementTarget);
    if (APlacementTarget) {
        const TvgMatrix m = APlacementTarget->AbsoluteMatrix();
        // The popup takes over the target's zoom: a target shown at 150% gives a scale of 1.5 in
        // both directions.
        P->Scale()->SetPoint({m.m11, m.m22});
    }
    // A style passed in wins over the scene's own. This must be settled before ApplyResource.
    if (!AStyle && AScene && AScene->GetStyle()) P->SetStyle(AScene->GetStyle());
    P->ApplyResource();

    TvgVisualObject* icon;
    // A bitmap takes the place of the icon that belongs to the message type.
    if (ABitmap) {
        auto* image = new TvgImage(P);
        image->SetBitmap(*ABitmap);
        icon = image;
    } else {
        auto* c = new TvgControl(P);
        c->SetResource(vgMessageIconName(MsgType));
        icon = c;
    }
    icon->SetParent(P);
    icon->SetBounds(30, 10, 64, 64);

    const TvgMessageButton def = vgDefaultMessageButton(Buttons);
    const TvgMessageButton cancel = vgCancelMessageButton(Buttons);
    // Read after SetBounds: 30 + 64 + 10 = 104, so both labels begin to the right of the icon.
    const float textLeft = 30 + icon->Width() + 10;

    auto* title = new TvgLabel(P);
    title->SetParent(P);
    title->SetAlign(vaTop);
    title->SetHeight(30);
    SetPadding(*title, textLeft, 10, 30, 0);
    title->SetText(Title);
    title->SetTextAlign(vgTextAlignNear);
    // Relative to the label's own size, so the title stays larger than the message whatever the
    // style's font: 10 becomes 14.
    title->Font().SetSize(title->Font().Size() * 1.4f);

    auto* message = new TvgLabel(P);
    message->SetParent(P);
    message->SetAlign(vaClient);
    message->SetHeight(50);
    SetPadding(*message, textLeft, 0, 30, 0);
    message->SetText(Text);
    message->SetTextAlign(vgTextAlignNear);

    auto* bar = new TvgLayout(P);
    bar->SetParent(P);
    bar->SetAlign(vaBottom);
    bar->SetHeight(20);
    SetPadding(*bar, 30, 0, 30, 30);

    // Walks the enum from Yes to Help, so the buttons are created in enum order, however the set
    // was put together.
    for (int b = vgButtonYes; b <= vgButtonHelp; ++b) {
        const auto kind = TvgMessageButton(b);
        if (!vgHasButton(Buttons, kind)) continue;
        auto* button = new TvgButton(P);
        button->SetParent(bar);
        button->SetAlign(vaRight);
        button->Position()->SetX(1000);
        SetPadding(*button, 7, 0, 0, 0);
        button->SetText(vgMessageButtonInfo(kind).Caption);
        button->SetModalResult(vgMessageButtonInfo(kind).ModalResult);
        button->SetDefault(kind == def);
        // The accent look, so a user sees what Enter does.
        if (kind == def) button->SetResource("defaultbuttonstyle");
        // Tested apart from the default, as one button can be both.
        button->SetCancel(kind == cancel);
    }
    // The caller now holds the popup; ShowMessagePopup puts it straight into a unique_ptr.
    return p.release();
}

int ShowMessagePopup(const std::string& Title, const std::string& Text, TvgMessageType MsgType,
                     TvgMessageButtons Buttons, IvgScene* AScene, TvgVisualObject* APlacementTarget, bool ADisableScene,
                     const TvgBitmap* ABitmap, TvgResources* AStyle) {
    // Declared first and so destroyed last: the window is closed, then the popup freed, and only
    // then does the root get its Enabled back.
    RootDisabled disabled(ADisableScene ? RootOf(AScene) : nullptr);
    TComponent* sceneComponent = AScene ? AScene->GetComponent() : nullptr;
    // The owner is that of the scene's component. When it is a form, ApplyPlacement can centre the
    // popup on it without a placement target.
    std::unique_ptr<TvgMessagePopup> p(BuildMessagePopup(sceneComponent ? sceneComponent->Owner() : nullptr, Title,
                                                         Text, MsgType, Buttons, AScene, APlacementTarget, ABitmap,
                                                         AStyle));
    // Freed and its window closed on every way out, a raising run included.
    struct Closer {
        TvgMessagePopup& popup;
        ~Closer() {
            // The host is looked up again, as it may have been removed during the run. The popup
            // still exists here, because the closer was declared after p.
            if (IvgMessagePopupHost* h = vgMessagePopupHost()) h->Close(popup);
        }
    } closer{*p};
    return p->PopupModal();
}

const std::vector<const TClassInfo*>& vgMessagePopupClasses() {
    static const std::vector<const TClassInfo*> classes{&TvgMessagePopup::StaticClassInfo()};
    return classes;
}
