#include "PageForm.h"

#include <memory>
#include <optional>

#include "BusyWait.h"
#include "Config.h"
#include "MainForm.h"
#include "ModuleSets.h"
#include "PageHeader.h"
#include "PageHelpers.h"
#include "UiTextHandler.h"
#include "vg_buttons.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_timer.h"

const TClassInfo& TPageForm::StaticClassInfo()
{
    static const TClassInfo info("TPageForm", &TvgForm::StaticClassInfo());
    return info;
}

TPageForm::TPageForm(TComponent* AOwner, const TPageTable& Table) : TvgForm(AOwner), FTable(Table)
{
    BindMember("vgScene", vgScene);
    BindMember("Root", Root);
    BindMember("BackButton", BackButton);
    BindMember("HomeButton", HomeButton);
    BindMember("HeaderTitleLabel", HeaderTitleLabel);
    BindMember("AppUpdateButton", AppUpdateButton);
    if (FTable.Icons == TIconGroup::TopIcons) {
        BindMember("TopIconsLayout", TopIconsLayout);
    } else {
        BindMember("HeaderIconsLayout", HeaderIconsLayout);
        BindMember("OnlineIconPanel", OnlineIconPanel);
    }
    if (FTable.HintLine) BindMember("HintLabel", HintLabel);
    HintTimer = NewPageTimer(this, "HintTimer", 5000, [this](TPersistent* s) { HintTimerTimer(s); });
    OnCreate = [this](TPersistent*) {
        FrameCreate();
        PageCreate();
    };
}

TPageForm::~TPageForm()
{
    // A text box holding the keyboard reports its change when it loses it, as the form's components
    // go: the page whose handlers would hear it is gone by then (the program closed while an address
    // was being typed).
    if (auto* box = vgScene ? dynamic_cast<TvgCustomTextBox*>(vgScene->GetFocused()) : nullptr) {
        box->OnChange = nullptr;
        box->OnTyping = nullptr;
        box->OnChangeTracking = nullptr;
    }
}

void TPageForm::FrameCreate()
{
    {
        // Every page is built at the start and most are never shown: the copies of the styles,
        // most of a page's memory, are made when a control is first drawn or asked for a part.
        std::optional<TvgControl::TLooksLater> later;
        if (MainForm) later.emplace(true);
        // Before the scene takes its style: a button styled once keeps the paint of its first look
        // for its icon.
        BuildPageHeader({.BackButton = BackButton,
                         .HomeButton = HomeButton,
                         .HeaderTitleLabel = HeaderTitleLabel,
                         .IconsLayout = TopIconsLayout ? TopIconsLayout : HeaderIconsLayout,
                         .AppUpdateButton = AppUpdateButton,
                         .OnlineIconPanel = OnlineIconPanel});
        if (MainForm) vgScene->SetStyle(MainForm->vgResources);
    }
    Root->SetResource(FTable.RootStyle);
    BackButton->OnClick = [this](TPersistent* s) { BackButtonClick(s); };
    HomeButton->OnClick = [this](TPersistent* s) { HomeButtonClick(s); };
    AppUpdateButton->OnClick = [this](TPersistent* s) { AppUpdateButtonClick(s); };
    // A way out to a page that is not there yet stays closed.
    BackButton->SetEnabled(ScreenBuilt(FTable.BackTarget));
    if (OnlineIconPanel) OnlineIconPanel->SetVisible(FOnline);
}

void TPageForm::SetOnline(bool Value)
{
    FOnline = Value;
    if (OnlineIconPanel) OnlineIconPanel->SetVisible(Value);
}

void TPageForm::Dispatch(TvgMessage& Message)
{
    if (Message.Msg == UM_TEXTS_CHANGED)
        ApplyTexts();
    else if (Message.Msg == UM_UPDATE_NOTIFY)
        ProcessNotification(Message);
}

void TPageForm::ApplyTexts()
{
    const auto& t = TextHandler;
    BackButton->SetText(t.GetText("Common", "BackButton", "back"));
    HomeButton->SetText(t.GetText("Common", "HomeButton", "home"));
    AppUpdateButton->SetHint(t.GetText("Common", "AppUpdateButtonHint", "A software update is available"));
    if (OnlineIconPanel) OnlineIconPanel->SetHint(t.GetText("Common", "OnlineHint", "Online"));
    if (FTable.TitleSection) SetTitle(t.GetText(FTable.TitleSection, "HeaderTitle", FTable.TitleDefault));
    ApplyPageTexts();
}

void TPageForm::SetTitle(const std::string& Text) { HeaderTitleLabel->SetText(Text); }

void TPageForm::EnsureFocus(const std::function<bool(TvgVisualObject*)>& Skip)
{
    if (!vgScene) return;
    if (TvgVisualObject* f = vgScene->GetFocused();
        f && f->CheckParentVisible() && f->CanFocused() && f->GetAbsoluteEnabled())
        return;
    auto inHeader = [this](TvgVisualObject* o) {
        for (TvgObject* p = o; p; p = p->Parent())
            if (p == BackButton || p == HomeButton || p == AppUpdateButton || p == TopIconsLayout ||
                p == HeaderIconsLayout)
                return true;
        return false;
    };
    if (Skip && vgScene->FocusFirst([&](TvgVisualObject* o) { return !inHeader(o) && !Skip(o); })) return;
    if (!vgScene->FocusFirst([&](TvgVisualObject* o) { return !inHeader(o); })) vgScene->FocusFirst();
}

void TPageForm::ProcessNotification(TvgMessage& Message)
{
    if (Message.WParam == 1) AppUpdateButton->SetVisible(Message.LParam != 0);
}

void TPageForm::BackButtonClick(TPersistent*) { HeaderButtonClick(THeaderButton::Back); }
void TPageForm::HomeButtonClick(TPersistent*) { HeaderButtonClick(THeaderButton::Home); }
void TPageForm::AppUpdateButtonClick(TPersistent*) { HeaderButtonClick(THeaderButton::Update); }

bool TPageForm::StopsLoop(THeaderButton Button) const
{
    const TLoopStop rule = Button == THeaderButton::Back   ? FTable.StopsLoopOnBack
                           : Button == THeaderButton::Home ? FTable.StopsLoopOnHome
                                                           : FTable.StopsLoopOnUpdate;
    return rule == TLoopStop::Always || (rule == TLoopStop::WhenOnline && FOnline);
}

void TPageForm::HeaderButtonClick(THeaderButton Button)
{
    if (FTable.ConfirmSection && !ConfirmLeave()) return;
    if (StopsLoop(Button)) StopLiveLoop();
    BeforeHeaderLeave(Button);
    switch (Button) {
    case THeaderButton::Back:
        // The menu page keeps the sheet it had; Home is what resets it.
        ShowScreen(FTable.BackTarget);
        break;
    case THeaderButton::Home:
        if (MainForm) MainForm->ShowMenu();
        break;
    case THeaderButton::Update:
        if (MainForm) MainForm->ShowSettings();
        break;
    }
}

bool TPageForm::ConfirmLeave()
{
    if (!FTable.ConfirmSection || !HasUnsavedChanges()) return true;
    const TFormatText question = UiFormat(FTable.ConfirmSection, "ConfirmLeavePage",
                                          "You have unsaved changes.\n\nAre you sure you want to leave this page?");
    return AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo, question) == mrYes;
}

void TPageForm::ShowHint(const std::string& Text, bool Arm)
{
    HintTimer->SetEnabled(!Text.empty() && Arm);
    if (HintLabel) HintLabel->SetText(Text);
}

void TPageForm::HintTimerTimer(TPersistent*) { ShowHint("", true); }

void TPageForm::StopLiveLoop()
{
    if (!ModuleSets.LoopRunning()) return;
    // Stopping waits for the loop's thread to end; the window keeps turning meanwhile.
    BusyWait(this, [] { ModuleSets.StopVariablesLoop(); });
}

namespace {
constexpr const char* kCommStatusTwin = "commstatus-other";
}  // namespace

void ShowCommStatus(TvgObject& Item, int Status, bool Shown)
{
    TvgObject* element = Item.FindBinding("commstatus");
    auto* visual = dynamic_cast<TvgVisualObject*>(element);
    if (!visual) return;
    const bool visible = Shown && Status != 0;
    visual->SetVisible(visible);
    if (!visible) return;
    // Styled again only when the icon changes: a status tick that changes nothing paints nothing.
    const char* icon = Status == 1 ? "IconCommunicationOk" : "IconCommunicationKo";
    auto* control = dynamic_cast<TvgControl*>(visual);
    if (!control || control->Resource() == icon) return;
    // The icon's other look is kept beside it, hidden and under another binding name: a turn trades
    // the two (a restyle clones the look's whole tree, most of a status tick when a field goes
    // silent). The icon in sight always answers to "commstatus".
    TvgObject* parent = control->Parent();
    TvgControl* twin = nullptr;
    for (int i = 0; parent && i < parent->ChildrenCount() && !twin; ++i)
        if (parent->GetChild(i)->BindingName() == kCommStatusTwin)
            twin = dynamic_cast<TvgControl*>(parent->GetChild(i));
    if (!twin) {
        if (!parent) {
            control->SetResource(icon);
            return;
        }
        std::unique_ptr<TPersistent> made(control->ClassInfo().Create(control->Owner()));
        twin = dynamic_cast<TvgControl*>(made.get());
        if (!twin) {
            control->SetResource(icon);
            return;
        }
        made.release();
        twin->SetBindingName(kCommStatusTwin);
        twin->SetHitTest(false);
        twin->SetVisible(false);
        twin->SetAlign(control->Align());
        twin->SetParent(parent);
    }
    if (twin->Resource() != icon) twin->SetResource(icon);
    twin->SetBounds(control->Position()->X(), control->Position()->Y(), control->Width(), control->Height());
    twin->SetBindingName("commstatus");
    control->SetBindingName(kCommStatusTwin);
    control->SetVisible(false);
    twin->SetVisible(true);
}
