#pragma once
// The frame every page of the configuration, monitoring and link screens shares: the header with
// Back, Home, the title and the icon group (update button, online icon), the two application
// messages, the hint line with its 5-second timer, the question before unsaved changes are left, and
// the communication icon of list items. What differs per page is data (TPageTable) given to the
// constructor.
//
// A page derives from TPageForm with its row of PageTables.h, declares its controls with VG_BOUND
// (BindMember in the constructor where a name is built), binds the FormShow and FormHide its layout
// names with BindHandler, sets its controls' handlers in PageCreate, writes its own texts in
// ApplyPageTexts and, when it has unsaved state, answers HasUnsavedChanges. CONTRIBUTING.md has
// the whole recipe.
//
// Mind ShowPage's order: the new page's OnShow runs before the old page's OnHide. State shared
// between pages (the live loop, fast-poll masks) is changed by the button that leaves, before
// ShowPage, and never undone in an OnHide after the next page has set it.
#include <functional>
#include <string>

#include "ScreenRegistry.h"
#include "vg_form.h"

class TvgScene;
class TvgBackground;
class TvgPathButton;
class TvgPathPanel;
class TvgLabel;
class TvgTimer;
class TvgVisualObject;
class TvgObject;

// When a header button stops the live loop before it leaves.
enum class TLoopStop : uint8_t { Never, WhenOnline, Always };
// The header's icon group.
enum class TIconGroup : uint8_t {
    TopIcons,     // TopIconsLayout (a grid of 20 x 20 cells) with AppUpdateButton
    HeaderIcons,  // HeaderIconsLayout with AppUpdateButton and OnlineIconPanel
};
enum class THeaderButton : uint8_t { Back, Home, Update };

// What differs between the pages' frames.
struct TPageTable {
    const char* RootStyle = "RootDefaultStyle";
    // Section and default of the header title (key "HeaderTitle"); no section: the page writes it.
    const char* TitleSection = nullptr;
    const char* TitleDefault = "";
    TScreenSlot BackTarget = TScreenSlot::Menu;
    // Section of the "ConfirmLeavePage" question; none: the page does not confirm leaving.
    const char* ConfirmSection = nullptr;
    TLoopStop StopsLoopOnBack = TLoopStop::Never;
    TLoopStop StopsLoopOnHome = TLoopStop::Never;
    TLoopStop StopsLoopOnUpdate = TLoopStop::Never;
    TIconGroup Icons = TIconGroup::TopIcons;
    bool HintLine = false;
};

class TPageForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    TPageForm(TComponent* AOwner, const TPageTable& Table);
    ~TPageForm() override;

    const TPageTable& Table() const { return FTable; }

    // Tests find the frame's controls by name through the scene.
    TvgScene* vgScene = nullptr;
    TvgTimer* HintTimer = nullptr;  // 5000 ms, disabled at start

    // The page works online (set by the call that opens it); the online icon shows exactly then.
    bool Online() const { return FOnline; }
    void SetOnline(bool Value);

    // 0x8001 runs ApplyTexts, 0x8002 ProcessNotification; nothing else is handled.
    void Dispatch(TvgMessage& Message) override;
    // The frame's texts, then the page's own (ApplyPageTexts).
    void ApplyTexts();
    // WParam 1: the update button shows when LParam is not 0; other WParams are ignored here.
    virtual void ProcessNotification(TvgMessage& Message);

    void BackButtonClick(TPersistent* Sender);
    void HomeButtonClick(TPersistent* Sender);
    void AppUpdateButtonClick(TPersistent* Sender);
    // The three header buttons' steps: the question, the live loop, the way out.
    void HeaderButtonClick(THeaderButton Button);

    // True when the page may be left: no unsaved changes, or Yes to the question.
    bool ConfirmLeave();
    // Arms the 5-second timer for a non-empty text with Arm (a running timer is not restarted),
    // stops it otherwise, and shows the text on the hint line.
    void ShowHint(const std::string& Text, bool Arm = true);
    void HintTimerTimer(TPersistent* Sender);

    // Stops the project's live loop through the busy wait; nothing when none runs.
    void StopLiveLoop();

    // The title's text: the page's own text, or the active tab's on the module-list page.
    void SetTitle(const std::string& Text);
    // Work goes on where the keyboard is: when the focus is on nothing Tab could reach (a page just
    // shown, a control that went away or was disabled), the page's first control takes it; the
    // header's buttons only when the page has none. Skip passes over controls the page would rather
    // not hand a stray key to.
    void EnsureFocus(const std::function<bool(TvgVisualObject*)>& Skip = nullptr);

protected:
    // The header's controls, the pages' own to set.
    TvgBackground* Root = nullptr;
    TvgPathButton* BackButton = nullptr;
    TvgPathButton* HomeButton = nullptr;
    TvgLabel* HeaderTitleLabel = nullptr;
    TvgVisualObject* TopIconsLayout = nullptr;     // TIconGroup::TopIcons
    TvgVisualObject* HeaderIconsLayout = nullptr;  // TIconGroup::HeaderIcons
    TvgPathButton* AppUpdateButton = nullptr;
    TvgPathPanel* OnlineIconPanel = nullptr;  // TIconGroup::HeaderIcons
    TvgLabel* HintLabel = nullptr;            // with a hint line

    // The handlers of the page's scene objects; runs once the layout is read and bound.
    virtual void PageCreate() {}
    virtual void ApplyPageTexts() {}
    // The page's unsaved state (its Save button enabled, its own flag).
    virtual bool HasUnsavedChanges() const { return false; }
    // Runs after the question and the loop step, right before the way out (the modules page gives
    // its set the fast-poll mask again on Back).
    virtual void BeforeHeaderLeave(THeaderButton Button) { (void)Button; }

private:
    void FrameCreate();
    bool StopsLoop(THeaderButton Button) const;

    TPageTable FTable;
    bool FOnline = false;
};

// The communication icon of a list item (its style element bound as "commstatus"): shown when Shown
// and the status is not 0, with the style "IconCommunicationOk" for 1 and "IconCommunicationKo"
// otherwise.
void ShowCommStatus(TvgObject& Item, int Status, bool Shown = true);
