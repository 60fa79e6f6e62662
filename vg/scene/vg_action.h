#pragma once
// Actions: one command (caption, state, hint, help and the handler that runs it) that drives the
// texts, states and click handlers of the controls linked to it. TvgControlActionLink is the
// control's side: it copies a change of the action to the control while the control's value
// still equals the action's.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vg_control.h"

class TvgActionLink;

class EInvalidCast : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TvgAction : public TComponent {
    VG_DECLARE_CLASS
public:
    explicit TvgAction(TComponent* AOwner);
    ~TvgAction() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    THelpContext HelpContext() const { return FHelpContext; }
    void SetHelpContext(THelpContext Value);
    const std::string& HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const std::string& Value);
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType Value);
    const TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(TNotifyEvent Value);

    TNotifyEvent OnUpdate;
    TNotifyEvent OnChange;  // after any property changed
    // Tells every linked control to copy the whole action again (its change handler).
    void Change();
    // May change the hint a control shows for this action.
    std::function<void(std::string& HintStr, bool& CanShow)> OnHint;

    // Runs OnExecute; false when the action is disabled or has no handler.
    bool Execute();
    // Fires OnUpdate; false when nobody handles it.
    bool Update();

    void RegisterLink(TvgActionLink* Link);
    void UnregisterLink(TvgActionLink* Link);

private:
    void Changed();

    std::string FCaption;
    bool FEnabled = true;
    std::string FHint;
    bool FVisible = true;
    THelpContext FHelpContext = 0;
    std::string FHelpKeyword;
    THelpType FHelpType = htContext;
    TNotifyEvent FOnExecute;
    std::vector<TvgActionLink*> FLinks;
};

// The action side of a link: tells its client of a change through OnChange and the setters.
class TvgActionLink {
public:
    TvgActionLink() = default;
    virtual ~TvgActionLink();
    TvgActionLink(const TvgActionLink&) = delete;
    TvgActionLink& operator=(const TvgActionLink&) = delete;

    TvgAction* Action() const { return FAction; }
    void SetAction(TvgAction* Value);
    std::function<void(TvgAction* Sender)> OnChange;
    bool Update() { return FAction && FAction->Update(); }

    virtual bool IsCaptionLinked() { return FAction != nullptr; }
    virtual bool IsEnabledLinked() { return FAction != nullptr; }
    virtual bool IsHintLinked() { return FAction != nullptr; }
    virtual bool IsVisibleLinked() { return FAction != nullptr; }
    virtual bool IsOnExecuteLinked() { return FAction != nullptr; }
    virtual bool IsHelpContextLinked() { return FAction != nullptr; }
    virtual bool IsHelpLinked() { return FAction != nullptr; }
    virtual void SetCaption(const std::string&) {}
    virtual void SetEnabled(bool) {}
    virtual void SetHint(const std::string&) {}
    virtual void SetVisible(bool) {}
    virtual void SetOnExecute(const TNotifyEvent&) {}
    virtual void SetHelpContext(THelpContext) {}
    virtual void SetHelpKeyword(const std::string&) {}
    virtual void SetHelpType(THelpType) {}
    virtual bool DoShowHint(std::string& HintStr);

private:
    friend class TvgAction;
    TvgAction* FAction = nullptr;
};

class TvgControlActionLink : public TvgActionLink {
public:
    // EInvalidCast unless AClient is a control.
    explicit TvgControlActionLink(TPersistent* AClient);
    TvgControl* Client() const { return FClient; }

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsVisibleLinked() override;
    bool IsOnExecuteLinked() override;
    bool IsHelpContextLinked() override;
    bool IsHelpLinked() override;
    void SetCaption(const std::string& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const std::string& Value) override;
    void SetVisible(bool Value) override;
    void SetOnExecute(const TNotifyEvent& Value) override;
    void SetHelpContext(THelpContext Value) override;
    void SetHelpKeyword(const std::string& Value) override;
    void SetHelpType(THelpType Value) override;
    bool DoShowHint(std::string& HintStr) override;

private:
    TvgControl* FClient;
};

// Whether two handlers run the same code (the code address, not the object it runs on).
bool vgSameHandler(const TNotifyEvent& A, const TNotifyEvent& B);
