/*
 * Lets one action drive several controls: a change to its caption, state, hint, help or handler is
 * passed to each link whose client still shows the action's former value. The action keeps a list
 * of links and each link points back to its action; SetAction keeps both sides in step, and either
 * destructor undoes the connection. A control link decides whether its client still follows by
 * comparing the two values, which is why the setters notify links before storing the new value.
 * Execute runs the update handler first and then the action's own handler.
 */
#include "vg_action.h"

#include <algorithm>

namespace {
const TEnumInfo& HelpTypeEnum() {
    static const TEnumInfo info{"THelpType", {"htKeyword", "htContext"}};
    return info;
}
}  // namespace

// Two empty handlers are the same, and an empty one never equals a set one. Plain functions are
// compared by address, other callables by type alone.
bool vgSameHandler(const TNotifyEvent& A, const TNotifyEvent& B) {
    if (!A || !B) return !A && !B;
    // Equal target types also guarantee that B holds a function pointer whenever A does, so the
    // dereference below is valid.
    if (A.target_type() != B.target_type()) return false;
    using Fn = void (*)(TPersistent*);
    if (const Fn* fa = A.target<Fn>()) return *fa == *B.target<Fn>();
    return true;  // the same lambda or functor type runs the same code
}

// ---------------------------------------------------------------- action

const TClassInfo& TvgAction::StaticClassInfo() {
    // Built once, on first use. The writers go through the setters, so a property set by name
    // reaches the links just as a direct call does.
    static const TClassInfo info = [] {
        using A = TvgAction;
        TClassInfo c("TvgAction", &TComponent::StaticClassInfo(), TComponent::Factory<A>());
        c.AddProperty<A>(
            "Caption", TPropKind::String, [](const A& o) { return o.FCaption; },
            [](A& o, const TVariant& v) { o.SetCaption(v.ToString()); }, "");
        c.AddProperty<A>(
            "Enabled", TPropKind::Boolean, [](const A& o) { return o.FEnabled; },
            [](A& o, const TVariant& v) { o.SetEnabled(v.ToBool()); }, true);
        c.AddProperty<A>(
            "HelpContext", TPropKind::Integer, [](const A& o) { return int64_t(o.FHelpContext); },
            [](A& o, const TVariant& v) { o.SetHelpContext(THelpContext(v.ToInt())); }, int64_t(0));
        c.AddProperty<A>(
            "HelpKeyword", TPropKind::String, [](const A& o) { return o.FHelpKeyword; },
            [](A& o, const TVariant& v) { o.SetHelpKeyword(v.ToString()); }, "");
        c.AddEnum<A>(
            "HelpType", HelpTypeEnum(), [](const A& o) { return int64_t(o.FHelpType); },
            [](A& o, const TVariant& v) { o.SetHelpType(THelpType(v.ToInt())); }, int64_t(htContext));
        c.AddProperty<A>(
            "Hint", TPropKind::String, [](const A& o) { return o.FHint; },
            [](A& o, const TVariant& v) { o.SetHint(v.ToString()); }, "");
        c.AddProperty<A>(
            "Visible", TPropKind::Boolean, [](const A& o) { return o.FVisible; },
            [](A& o, const TVariant& v) { o.SetVisible(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgAction::TvgAction(TComponent* AOwner) : TComponent(AOwner) {}

TvgAction::~TvgAction() {
    // Each SetAction(nullptr) in the loop calls back into UnregisterLink and shortens FLinks,
    // which ends the loop and leaves no link pointing at the destroyed action.
    Destroying();
    while (!FLinks.empty()) FLinks.back()->SetAction(nullptr);
}

void TvgAction::RegisterLink(TvgActionLink* Link) {
    // A link is entered once, so it is not notified twice; the list does not own it.
    if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) FLinks.push_back(Link);
}

void TvgAction::UnregisterLink(TvgActionLink* Link) {
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
}

void TvgAction::Changed() {
    if (OnChange) OnChange(this);
}

void TvgAction::Change() {
    Changed();
    // Walks a copy, because a handler may attach or detach links and so change FLinks during the
    // loop.
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->OnChange) l->OnChange(this);
}

// Each setter tells the links that still follow the property, then the others through Changed.
void TvgAction::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    // The links must be asked before FCaption changes, since they compare the client's text with
    // the old caption. With caption "Open", a button reading "Open" follows to "Load", while one
    // reading "Open file" keeps its own text. Storing first would make the first button look
    // customized too.
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsCaptionLinked()) l->SetCaption(Value);
    FCaption = Value;
    Changed();
}

void TvgAction::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    // As with the caption, a client whose state was set apart from the action's is passed over.
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsEnabledLinked()) l->SetEnabled(Value);
    FEnabled = Value;
    Changed();
}

void TvgAction::SetHint(const std::string& Value) {
    if (Value == FHint) return;
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsHintLinked()) l->SetHint(Value);
    FHint = Value;
    Changed();
}

void TvgAction::SetVisible(bool Value) {
    if (Value == FVisible) return;
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsVisibleLinked()) l->SetVisible(Value);
    FVisible = Value;
    Changed();
}

void TvgAction::SetHelpContext(THelpContext Value) {
    if (Value == FHelpContext) return;
    // A client follows only while all three of its help values match the action's. Each help
    // setter updates client and action before returning, so the next one still finds them equal.
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsHelpContextLinked()) l->SetHelpContext(Value);
    FHelpContext = Value;
    Changed();
}

void TvgAction::SetHelpKeyword(const std::string& Value) {
    if (Value == FHelpKeyword) return;
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsHelpLinked()) l->SetHelpKeyword(Value);
    FHelpKeyword = Value;
    Changed();
}

void TvgAction::SetHelpType(THelpType Value) {
    if (Value == FHelpType) return;
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsHelpLinked()) l->SetHelpType(Value);
    FHelpType = Value;
    Changed();
}

void TvgAction::SetOnExecute(TNotifyEvent Value) {
    // There is no early return for an equal value, as std::function objects cannot be compared;
    // Changed runs on each call.
    for (TvgActionLink* l : std::vector<TvgActionLink*>(FLinks))
        if (l->IsOnExecuteLinked()) l->SetOnExecute(Value);
    // Moving has to wait until the links have taken their copies, as it empties Value.
    FOnExecute = std::move(Value);
    Changed();
}

bool TvgAction::Execute() {
    // OnUpdate may switch Enabled, so it has to run before the test below. True means that a
    // handler was called, not that it achieved anything.
    Update();
    if (!FEnabled || !FOnExecute) return false;
    FOnExecute(this);
    return true;
}

bool TvgAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

// ---------------------------------------------------------------- links

TvgActionLink::~TvgActionLink() {
    // Otherwise the action would keep a pointer to a destroyed link and call it on its next
    // change.
    if (FAction) FAction->UnregisterLink(this);
}

void TvgActionLink::SetAction(TvgAction* Value) {
    if (Value == FAction) return;
    // The old action must forget the link before FAction is replaced, or it would go on sending
    // its changes here. Passing null only detaches.
    if (FAction) FAction->UnregisterLink(this);
    FAction = Value;
    if (FAction) FAction->RegisterLink(this);
}

bool TvgActionLink::DoShowHint(std::string& HintStr) {
    // Without an action or an OnHint handler the hint is shown unchanged; a handler may edit the
    // text or clear the flag.
    bool can = true;
    if (FAction && FAction->OnHint) FAction->OnHint(HintStr, can);
    return can;
}

TvgControlActionLink::TvgControlActionLink(TPersistent* AClient) : FClient(dynamic_cast<TvgControl*>(AClient)) {
    // A null or non-control client is refused here, so the other methods use FClient without
    // testing it.
    if (!FClient) throw EInvalidCast("Invalid class typecast");
}

bool TvgControlActionLink::IsCaptionLinked() {
    // The base check comes first, before Action() is dereferenced. Controls that are not text
    // controls do not take part in caption changes.
    return TvgActionLink::IsCaptionLinked() && FClient->IsTextControl() && FClient->GetText() == Action()->Caption();
}

bool TvgControlActionLink::IsEnabledLinked() {
    return TvgActionLink::IsEnabledLinked() && FClient->Enabled() == Action()->Enabled();
}

bool TvgControlActionLink::IsHintLinked() {
    return TvgActionLink::IsHintLinked() && FClient->Hint() == Action()->Hint();
}

bool TvgControlActionLink::IsVisibleLinked() {
    return TvgActionLink::IsVisibleLinked() && FClient->Visible() == Action()->Visible();
}

bool TvgControlActionLink::IsOnExecuteLinked() {
    // A control that was given its own click handler no longer matches and keeps it when the
    // action's handler changes.
    return TvgActionLink::IsOnExecuteLinked() && vgSameHandler(FClient->OnClick, Action()->OnExecute());
}

bool TvgControlActionLink::IsHelpContextLinked() {
    return TvgActionLink::IsHelpContextLinked() && FClient->HelpContext() == Action()->HelpContext() &&
           FClient->HelpKeyword() == Action()->HelpKeyword() && FClient->HelpType() == Action()->HelpType();
}

// Keyword and type use the same test as the context, so the three help values are followed
// together or not at all.
bool TvgControlActionLink::IsHelpLinked() { return IsHelpContextLinked(); }

void TvgControlActionLink::SetCaption(const std::string& Value) { FClient->SetText(Value); }
void TvgControlActionLink::SetEnabled(bool Value) { FClient->SetEnabled(Value); }
void TvgControlActionLink::SetHint(const std::string& Value) { FClient->SetHint(Value); }
void TvgControlActionLink::SetVisible(bool Value) { FClient->SetVisible(Value); }
void TvgControlActionLink::SetOnExecute(const TNotifyEvent& Value) { FClient->OnClick = Value; }
// The three help values are written straight to the client's fields, so no setter of the control
// runs for them.
void TvgControlActionLink::SetHelpContext(THelpContext Value) { FClient->FHelpContext = Value; }
void TvgControlActionLink::SetHelpKeyword(const std::string& Value) { FClient->FHelpKeyword = Value; }
void TvgControlActionLink::SetHelpType(THelpType Value) { FClient->FHelpType = Value; }

bool TvgControlActionLink::DoShowHint(std::string& HintStr) {
    // Called for what OnHint does to the text; a control link returns true whatever the flag says.
    TvgActionLink::DoShowHint(HintStr);
    return true;
}
