/*
 * Gives a control its look by cloning a style tree and holding the clone as first child, and also
 * ties controls to actions and to a data source. A look is due while FNeedResource is set:
 * ApplyResource clears it, FindStyleResource picks and clones a style, and TakeLook swaps the
 * clone in, calling FreeStyleParts for the old look and ApplyStyleParts for the new one. A
 * per-thread flag can postpone that work, and a per-thread count tracks the controls still
 * waiting. Bindings and action links hold raw pointers, so free notifications and the destructor
 * must clear them on both sides. A background control and a content container that realigns its
 * parent complete the code.
 */
#include "vg_control.h"

#include <algorithm>

#include "vg_action.h"
#include "vg_animations.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_cast.h"
#include "vg_effects.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_selection.h"
#include "vg_shapes.h"

namespace {

TvgVisualObject* AsVisual(TvgObject* o) { return o && o->IsVisual() ? static_cast<TvgVisualObject*>(o) : nullptr; }

const TEnumInfo& HelpTypeInfo() {
    static const TEnumInfo info{"THelpType", {"htKeyword", "htContext"}};
    return info;
}

// Runs the loading step of every object of a freshly read tree that is still loading: the root
// first, then its descendants in pre-order.
void FinishLoading(TvgObject* O) {
    if (O->IsLoading()) O->Loaded();
    // The count is read again on each pass, so the loop follows a child list that Loaded changes.
    // A child met twice does no harm, since the IsLoading test skips its second Loaded.
    for (int i = 0; i < O->ChildrenCount(); ++i) FinishLoading(O->GetChild(i));
}

// Whether O is Control itself or holds it: a copy of such an object would hold a control that
// looks its style up again, without end.
bool HoldsControl(TvgObject* O, TvgObject* Control) {
    for (TvgObject* p = Control; p; p = p->Parent())
        if (p == O) return true;
    return false;
}

// How many style copies hold O: a style that holds a control finding that same style again
// would otherwise nest copies until the stack runs out. Real styles nest a few levels.
constexpr int kMaxStyleNesting = 16;

// Walks from O up to the root and counts each step where the parent control has that step as its
// look. A control inside the look of a control that itself sits in another look gives 2; an
// ordinary child adds nothing.
int StyleNesting(TvgObject* O) {
    int n = 0;
    for (TvgObject* c = O; c->Parent(); c = c->Parent())
        if (auto* host = vgCastTo<TvgControl>(c->Parent()); host && host->ResourceLink() == c) ++n;
    return n;
}

// Both values are per thread: the first makes UpdateResource postpone looks, the second counts
// controls whose FLooksLeft is set.
thread_local bool tLooksLater = false;
thread_local int tLooksLeft = 0;

TvgObject* CloneOwned(TvgObject* Found, TvgControl* Owner) {
    if (HoldsControl(Found, Owner)) return nullptr;  // a style tree being edited may hold it
    try {
        return Found->Clone(Owner);
    } catch (const std::exception&) {
        return nullptr;  // a style that cannot be copied is a style not found
    }
}

}  // namespace

const TClassInfo& TvgControl::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgControl;
        TClassInfo c("TvgControl", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<C>());
        // While an action link supplies the help context, the keyword and context are not stored,
        // since ActionChanged copies them from the action again.
        auto helpStored = [](const TPersistent& p) {
            auto& o = static_cast<const C&>(p);
            return !o.FActionLink || !o.FActionLink->IsHelpContextLinked();
        };
        c.AddEnum<C>(
            "HelpType", HelpTypeInfo(), [](const C& o) { return int64_t(o.FHelpType); },
            [](C& o, const TVariant& v) { o.SetHelpType(THelpType(v.ToInt())); }, int64_t(htContext));
        c.AddProperty<C>(
             "HelpKeyword", TPropKind::String, [](const C& o) { return o.FHelpKeyword; },
             [](C& o, const TVariant& v) { o.SetHelpKeyword(v.ToString()); }, "")
            .Stored = helpStored;
        c.AddProperty<C>(
             "HelpContext", TPropKind::Integer, [](const C& o) { return int64_t(o.FHelpContext); },
             [](C& o, const TVariant& v) { o.SetHelpContext(THelpContext(v.ToInt())); }, int64_t(0))
            .Stored = helpStored;
        c.AddProperty<C>(
            "Resource", TPropKind::String, [](const C& o) { return o.Resource(); },
            [](C& o, const TVariant& v) { o.SetResource(v.ToString()); }, "");
        c.AddProperty<C>(
            "TabOrder", TPropKind::Integer, [](const C& o) { return int64_t(o.GetTabOrder()); },
            [](C& o, const TVariant& v) { o.SetTabOrder(TTabOrder(v.ToInt())); }, int64_t(-1));
        return c;
    }();
    return info;
}

TvgControl::TvgControl(TComponent* AOwner) : TvgVisualObject(AOwner) {}

TvgControl::~TvgControl() {
    Destroying();
    // Takes this control out of the thread's count, which would otherwise stay too high for good.
    SetLooksLeft(false);
    ForgetTranslations(this);
    FActionLink.reset();
    if (FBindingObjects) {
        while (!FBindingObjects->empty()) {
            TvgControl* bound = FBindingObjects->back();
            // Each entry is popped before its back pointer is cleared, so the loop ends by itself
            // and no bound control is left pointing at this one.
            FBindingObjects->pop_back();
            RemoveFreeNotification(bound);
            bound->FBindingSource = nullptr;
        }
        FBindingObjects.reset();
    }
    if (FBindingSource) FBindingSource->RemoveBindingObject(this);
}

// ---------------------------------------------------------------- style

std::string TvgControl::StyleNameOf(const std::string& AClassName) {
    // Drops the first three characters and appends the suffix: "TvgBackground" gives
    // "Backgroundstyle". A name of three characters or fewer gives just "style", and the size test
    // keeps substr from throwing.
    return (AClassName.size() > 3 ? AClassName.substr(3) : std::string()) + "style";
}

// Searches from the most specific style to the most general and returns a clone owned by this
// control, or null. A name in FResource is tried first, then the name built from the class. A
// background with no FResource looks for "Backgroundstyle" in the scene's style, then in the
// default style, and last for "Controlstyle" in the default style. Once a match is chosen, a
// failed clone ends the search instead of moving on to the next candidate.
TvgObject* TvgControl::FindStyleResource() {
    // A control carrying the very resource name it asks for could find itself, so it gets no
    // style.
    if (!FResource.empty() && FResource == ResourceName()) return nullptr;
    if (StyleNesting(this) >= kMaxStyleNesting) return nullptr;
    TvgObject* sceneRoot = Scene() && Scene()->GetStyle() ? Scene()->GetStyle()->Root() : nullptr;
    if (!FResource.empty()) {
        TvgObject* found = TvgCloneBatch::FindResource(sceneRoot, FResource);
        if (!found) found = TvgCloneBatch::FindResource(DefaultStyleRoot(), FResource);
        if (!found) found = FindObjectByResourceName(FResource);
        if (found && found->IsVisual() && !HoldsControl(found, this)) {
            TvgObject* clone = CloneOwned(found, this);
            // The copy gives up its resource name so that later searches by that name don't meet
            // it in place of the original.
            if (clone) clone->SetResourceName({});
            return clone;
        }
    }
    // The search by name above used the default tree as it stood before this call, so FResource is
    // looked up in it once more below.
    LoadDefaultStyleRoot();
    const std::string own = StyleNameOf(ClassName());
    if (sceneRoot) {
        TvgObject* found = FResource.empty() ? nullptr : TvgCloneBatch::FindResource(sceneRoot, FResource);
        if (!found) found = TvgCloneBatch::FindResource(sceneRoot, own);
        if (found) return CloneOwned(found, this);
    }
    if (TvgObject* def = DefaultStyleRoot()) {
        TvgObject* found = FResource.empty() ? nullptr : TvgCloneBatch::FindResource(def, FResource);
        if (!found) found = TvgCloneBatch::FindResource(def, own);
        // Only the direct parent class is tried, and only in the default tree; a class two levels
        // down from a styled one finds nothing here.
        if (!found && ClassInfo().Parent())
            found = TvgCloneBatch::FindResource(def, StyleNameOf(ClassInfo().Parent()->Name()));
        if (found) return CloneOwned(found, this);
    }
    return nullptr;
}

// Scopes may nest: each one saves the flag it found and puts it back on leaving, so an inner scope
// set to false doesn't end the postponing of the outer one.
TvgControl::TLooksLater::TLooksLater(bool Active) : FSaved(tLooksLater) { tLooksLater = Active; }
TvgControl::TLooksLater::~TLooksLater() { tLooksLater = FSaved; }

int TvgControl::LooksLeftCount() { return tLooksLeft; }

// The early return keeps flag and count in step: setting true twice adds 1 once, and clearing an
// unset flag subtracts nothing.
void TvgControl::SetLooksLeft(bool Value) {
    if (Value == FLooksLeft) return;
    FLooksLeft = Value;
    tLooksLeft += Value ? 1 : -1;
}

void TvgControl::TakeLooksLeft() {
    if (FLooksLeft && !IsLoading() && !IsDestroying()) ApplyResource();
}

void TvgControl::ApplyResource() {
    TvgVisualObject::ApplyResource();
    SetLooksLeft(false);
    if (!FNeedResource) return;
    // Cleared before the search, so a control with no style to find doesn't search again at every
    // paint, and a nested call returns at the test above.
    FNeedResource = false;
    // What the looks' handlers restyle they expect restyled at once.
    TLooksLater now(false);
    TvgObject* clone = FindStyleResource();
    if (!clone) return;
    // The clone's objects finish loading before it is attached, so ApplyStyleParts meets a tree
    // that is ready.
    FinishLoading(clone);
    TakeLook(clone);
}

// Installs a look made elsewhere instead of searching for one. The control becomes its owner here,
// and TakeLook deletes it when another look replaces it.
void TvgControl::ApplyResourceFrom(TvgObject* Look) {
    if (!Look) return;
    FNeedResource = false;
    InsertComponent(Look);
    TakeLook(Look);
}

void TvgControl::TakeLook(TvgObject* clone) {
    IvgScene* s = Scene();
    // Scene updates are held back only while the control is loading; the earlier setting is
    // restored, so an outer hold stays in force.
    const bool guard = s && IsLoading();
    const bool saved = guard && s->GetDisableUpdate();
    if (guard) s->SetDisableUpdate(true);
    if (FResourceLink) {
        FreeStyleParts();
        TvgObject* old = FResourceLink;
        // The link is cleared before the delete, so ChildRemoving doesn't take the old object for
        // the current look and free the style parts a second time.
        FResourceLink = nullptr;
        delete old;
    }
    // Only a visual clone takes the visual settings; a brush or path object found under the name
    // is kept as a plain child.
    TvgVisualObject* look = AsVisual(clone);
    if (look) {
        // The clone has no parent yet, so the setter stores the value without a realign.
        look->SetAlign(vaContents);
        look->SetDesignHide(false);
    }
    FResourceLink = clone;
    AddObject(clone);
    // A look added in place already had its layout (its align is set): moving it to where it
    // stands would only lay it out again.
    if (!look || clone->GetIndex() != 0) clone->SetIndex(0);
    clone->SetStored(false);
    if (look) look->Lock();
    ApplyStyleParts();
    if (guard) s->SetDisableUpdate(saved);
    UpdateEffects();
    if (OnApplyResource) OnApplyResource(this);
}

// Deletes the look and marks one as due, so the next BeforePaint, EnterFocus or ApplyResource
// fetches it again.
void TvgControl::ReleaseResource() {
    if (!FResourceLink) return;
    FreeStyleParts();
    TvgObject* old = FResourceLink;
    FResourceLink = nullptr;
    delete old;
    FNeedResource = true;
}

// Detaches the look without deleting it. It leaves both the child list and the component list, so
// the caller must own it from then on, for instance by passing it to ApplyResourceFrom of another
// control.
TvgObject* TvgControl::TakeResourceLink() {
    if (!FResourceLink) return nullptr;
    FreeStyleParts();
    TvgObject* look = FResourceLink;
    FResourceLink = nullptr;
    RemoveObject(look);
    RemoveComponent(look);
    FNeedResource = true;
    return look;
}

void TvgControl::ApplyStyleParts() {
    // A new look knows nothing of the focus the control already has, so the focus animation and
    // effect are started again on it.
    if (IsFocused() && CanFocused() && !DisableFocusEffect() && !vgDisableFocusEffects) {
        RecalcUpdateRect();
        Repaint();
        StartTriggerAnimation(this, "IsFocused");
        ApplyTriggerEffect(this, "IsFocused");
    }
    if (FAutoTranslate && ShowHint() && !Hint().empty()) {
        std::string t = Translate(Hint(), this, "Hint");
        // In design mode the hint keeps its source text.
        if (!DesignTime()) SetHint(t);
    }
}

const std::string& TvgControl::TSharedName::None() {
    static const std::string none;
    return none;
}

// Keeps only the latest name for sharing. Setting "a", "a", "b", "a" on four controls makes three
// strings: the first two share one, while the last gets a fresh copy because "b" took the slot. An
// empty value holds no string at all.
void TvgControl::TSharedName::Set(const std::string& Value) {
    if (Value.empty()) {
        p_.reset();
        return;
    }
    // The last name set on this thread is shared when it comes again.
    thread_local std::shared_ptr<const std::string> last;
    if (!last || *last != Value) last = std::make_shared<const std::string>(Value);
    p_ = last;
}

void TvgControl::SetResource(const std::string& Value) {
    FResource.Set(Value);
    FNeedResource = true;
    // While loading or inside an update block only the mark is set, and the look is taken later.
    if (!IsLoading() && UpdateCounter() == 0) ApplyResource();
}

void TvgControl::UpdateResource() {
    if (IsLoading() || IsDestroying()) return;
    TvgVisualObject::UpdateResource();
    FNeedResource = true;
    // One whose looks someone waits for (OnApplyResource) takes them now, as that one expects.
    if (!FResourceLink && tLooksLater && !OnApplyResource) {
        SetLooksLeft(true);
        return;
    }
    ApplyResource();
}

TvgObject* TvgControl::FindResource(const std::string& AResource) {
    // A postponed look must be in place before its parts can be found.
    TakeLooksLeft();
    if (FResourceLink)
        if (TvgObject* found = FResourceLink->FindResource(AResource)) return found;
    return TvgVisualObject::FindResource(AResource);
}

// The clone may leave by other ways than a new application: the control then has no style until
// the next one, instead of keeping a reference to a freed object.
void TvgControl::ChildRemoving(TvgObject* AObject) {
    if (AObject == FResourceLink) {
        FreeStyleParts();
        FResourceLink = nullptr;
    }
    TvgVisualObject::ChildRemoving(AObject);
}

void TvgControl::DeleteChildren() {
    if (FResourceLink) FreeStyleParts();
    FResourceLink = nullptr;
    TvgVisualObject::DeleteChildren();
}

void TvgControl::BeforePaint() {
    TvgVisualObject::BeforePaint();
    if (FNeedResource) ApplyResource();
}

void TvgControl::EnterFocus() {
    // The look is taken before the base handles the focus, so that focus effects find its parts.
    if (CanFocused() && FNeedResource) ApplyResource();
    TvgVisualObject::EnterFocus();
}

// ---------------------------------------------------------------- binding source

void TvgControl::SetBindingSource(TvgControl* Value) {
    if (Value == FBindingSource) return;
    if (FBindingSource) FBindingSource->RemoveBindingObject(this);
    // The field is set before the source adds this control, because adding sends data straight
    // away through SetData.
    FBindingSource = Value;
    if (FBindingSource) FBindingSource->AddBindingObject(this);
}

void TvgControl::AddBindingObject(TvgControl* AControl) {
    if (!FBindingObjects) FBindingObjects = std::make_unique<std::vector<TvgControl*>>();
    if (std::find(FBindingObjects->begin(), FBindingObjects->end(), AControl) != FBindingObjects->end()) return;
    AControl->FreeNotification(this);
    FBindingObjects->push_back(AControl);
    // Sends the current data to every bound control, not only to the new one. A control already in
    // the list returns above and triggers nothing.
    UpdateBindingObjects();
}

void TvgControl::RemoveBindingObject(TvgControl* AControl) {
    if (!FBindingObjects) return;
    auto it = std::find(FBindingObjects->begin(), FBindingObjects->end(), AControl);
    if (it == FBindingObjects->end()) return;
    AControl->RemoveFreeNotification(this);
    FBindingObjects->erase(it);
}

void TvgControl::UpdateBindingObjects() {
    if (!FBindingObjects) return;
    // Loops over a copy because SetData may bind or unbind controls and so change the list.
    for (TvgControl* c : std::vector<TvgControl*>(*FBindingObjects)) c->SetData(GetData());
}

// ---------------------------------------------------------------- loading and notifications

void TvgControl::Loaded() {
    TvgVisualObject::Loaded();
    if (Scene() && Scene()->GetActiveControl() == this) SetFocus();
}

void TvgControl::Notification(TComponent* AComponent, TOperation Operation) {
    TvgVisualObject::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || !AComponent) return;
    if (AComponent == FBindingSource) SetBindingSource(nullptr);
    if (FBindingObjects) {
        auto it = std::find(FBindingObjects->begin(), FBindingObjects->end(), AComponent);
        if (it != FBindingObjects->end()) FBindingObjects->erase(it);
    }
    // A dying action has already left its links (and is no more than a component by now), so its
    // link is recognised by having none.
    if (FActionLink && (AComponent == FActionLink->Action() || !FActionLink->Action())) SetAction(nullptr);
}

// ---------------------------------------------------------------- actions and help

TvgAction* TvgControl::GetAction() { return FActionLink ? FActionLink->Action() : nullptr; }

void TvgControl::SetAction(TvgAction* Value) {
    if (!Value) {
        FActionLink.reset();
        return;
    }
    if (!FActionLink) FActionLink = std::make_unique<TvgControlActionLink>(this);
    FActionLink->SetAction(Value);
    FActionLink->OnChange = [this](TvgAction* Sender) { DoActionChange(Sender); };
    // An action still loading fills in only what the control has left at its defaults; a loaded
    // one overwrites everything.
    ActionChanged(Value, Value->IsLoading());
    Value->FreeNotification(this);
}

void TvgControl::DoActionChange(TvgAction* Sender) {
    // A change reported by an action that is no longer the linked one is ignored.
    if (Sender == GetAction()) ActionChanged(Sender, false);
}

// With CheckDefaults set, values the control already has are kept. A hint "Save" stays while an
// empty one takes the action's; a disabled or hidden control stays so; a text equal to the
// component's name counts as unset. Without it, each value is copied, text only for text controls.
void TvgControl::ActionChanged(TvgAction* Sender, bool CheckDefaults) {
    if (!Sender) return;
    if (IsTextControl() && (!CheckDefaults || GetText().empty() || GetText() == Name())) SetText(Sender->Caption());
    if (!CheckDefaults || Enabled()) SetEnabled(Sender->Enabled());
    if (!CheckDefaults || Hint().empty()) SetHint(Sender->Hint());
    if (!CheckDefaults || Visible()) SetVisible(Sender->Visible());
    if (!CheckDefaults || !OnClick) OnClick = Sender->OnExecute();
    if (!CheckDefaults || (FHelpContext == 0 && FHelpKeyword.empty())) {
        // The fields are written directly because the setters would each force the help type:
        // setting the context last would turn a keyword action into htContext.
        FHelpType = Sender->HelpType();
        FHelpKeyword = Sender->HelpKeyword();
        FHelpContext = Sender->HelpContext();
    }
}

void TvgControl::InitiateAction() {
    if (FActionLink) FActionLink->Update();
}

void TvgControl::SetHelpKeyword(const std::string& Value) {
    FHelpKeyword = Value;
    // During loading the type is left alone, so a stored HelpType survives whatever order the
    // properties are read in.
    if (!IsLoading()) FHelpType = htKeyword;
}

void TvgControl::SetHelpContext(THelpContext Value) {
    FHelpContext = Value;
    if (!IsLoading()) FHelpType = htContext;
}

// ---------------------------------------------------------------- background

const TClassInfo& TvgBackground::StaticClassInfo() {
    static const TClassInfo info = [] {
        using B = TvgBackground;
        TClassInfo c("TvgBackground", &TvgControl::StaticClassInfo(), TComponent::Factory<B>());
        c.AddObject<B>("Fill", [](B& o) { return static_cast<TPersistent*>(o.FFill.get()); });
        return c;
    }();
    return info;
}

TvgBackground::TvgBackground(TComponent* AOwner) : TvgControl(AOwner) {
    FFill = std::make_unique<TvgBrush>(vgBrushNone, 0xFFE0E0E0);
    FFill->OnChanged = [this](TPersistent* s) { FillChanged(s); };
}

// The handler captures this object, so it is detached before the brush goes.
TvgBackground::~TvgBackground() { FFill->OnChanged = nullptr; }

void TvgBackground::SetFill(const TvgBrush& Value) { FFill->Assign(Value); }

void TvgBackground::FillChanged(TPersistent*) { Repaint(); }

void TvgBackground::Paint() {
    // With no brush style the background draws nothing itself and leaves the area to its look.
    if (FFill->Style() == vgBrushNone) return;
    TvgCanvas* c = Canvas();
    if (!c) return;
    c->Fill().Assign(*FFill);
    c->FillRect(GetLocalRect(), 0, 0, AllCorners, AbsoluteOpacity(), vgCornerRound);
}

// Children other than the look are always painted. The look is painted only when the fill has no
// style, since a fill takes its place, and not when this is the parentless root of a transparent
// scene, where it would cover what should show through.
bool TvgBackground::PaintsChild(TvgVisualObject* AChild) {
    if (AChild != ResourceLink()) return true;
    return FFill->Style() == vgBrushNone &&
           !(!Parent() && Scene() && Scene()->GetRoot() == this && Scene()->GetTransparency());
}

// ---------------------------------------------------------------- content

const TClassInfo& TvgContent::StaticClassInfo() {
    static const TClassInfo info("TvgContent", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<TvgContent>());
    return info;
}

// Lays out its own children, then asks the parent to realign, since a change in here may affect
// it.
void TvgContent::Realign() {
    TvgVisualObject* p = AsVisual(Parent());
    if (Parent() && !Parent()->IsLoading()) TvgVisualObject::Realign();
    // FParentAligning stops the circle: the parent's Realign can call this method again, and that
    // inner call ends here.
    if (IsLoading() || FParentAligning) return;
    if (p && !p->IsLoading()) {
        FParentAligning = true;
        p->Realign();
        FParentAligning = false;
    }
}

void vgRegisterControlClasses() {
    static bool done = false;  // the palette lists would otherwise grow with every call
    if (done) return;
    // Set before the registrations, so a call made from within one of them returns at once.
    done = true;
    vgRegisterVisualClasses();
    vgRegisterEffectClasses();
    vgRegisterShapeClasses();
    vgRegisterAnimationClasses();
    RegisterClass(TvgControl::StaticClassInfo());
    RegisterClass(TvgBackground::StaticClassInfo());
    RegisterClass(TvgContent::StaticClassInfo());
    RegisterClass(TvgAction::StaticClassInfo());
    vgRegisterResourceClasses();
    vgRegisterSelectionClasses();
}
