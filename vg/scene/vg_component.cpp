/*
 * Keeps the ownership tree and the two-way notification links of components consistent while they
 * are named, moved and destroyed. A component gets or changes its owner through InsertComponent,
 * which takes it from the former owner first, and an owner frees whatever is still in its list.
 * The destructor runs in a fixed order: it marks the state, expires the weak references, tells the
 * linked components, frees the owned ones and then leaves its own owner. The stream hooks at the
 * end are neutral defaults, except that Loaded clears csLoading.
 */
#include "vg_component.h"

#include <algorithm>

// ASCII only: "Row_1" passes, while "1Row" and "a.b" do not.
bool vgIsValidIdent(const std::string& s) {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

const TClassInfo& TComponent::StaticClassInfo() {
    // The name travels in the object header of a stream, so it is not a published property.
    static const TClassInfo info("TComponent", &TPersistent::StaticClassInfo(), TComponent::Factory<TComponent>());
    return info;
}

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

std::weak_ptr<const int> TComponent::AliveToken() const {
    // Once the destructor has dropped the token, tokenGone_ stops a new one from being made, so a
    // weak reference taken during destruction is expired from the start.
    if (!alive_ && !tokenGone_) alive_ = std::make_shared<const int>(0);
    return alive_;
}

TComponent::~TComponent() {
    Destroying();
    alive_.reset();
    tokenGone_ = true;
    // Tell those that refer to this component, last first; each may unlist itself meanwhile.
    while (!freeNotifies_.empty()) {
        TComponent* c = freeNotifies_.back();
        freeNotifies_.pop_back();
        auto& back = c->freeNotifies_;
        // The back link goes before the call: if c is freed inside Notification, its own
        // destructor no longer finds this half-destroyed component in its list.
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Component(int index) const {
    if (index < 0 || index >= ComponentCount()) return nullptr;
    return components_[size_t(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (vgSameText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty() && !vgIsValidIdent(name)) throw EConvertError("'" + name + "' is not a valid component name");
    if (!name.empty() && owner_) {
        TComponent* other = owner_->FindComponent(name);
        if (other && other != this) throw EConvertError("A component named " + name + " already exists");
    }
    name_ = name;
}

void TComponent::InsertComponent(TComponent* c) {
    if (!c || c->owner_ == this) return;
    if (c->owner_) c->owner_->RemoveComponent(c);
    // A clash on insertion silently drops the newcomer's name, whereas SetName throws.
    if (!c->name_.empty() && FindComponent(c->name_)) c->name_.clear();  // keep names unique
    components_.push_back(c);
    c->owner_ = this;
    Notification(c, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
    // From the end: components mostly go in the reverse order they came (an owner clearing its
    // rows), which makes freeing n of them O(n) instead of O(n^2).
    auto it = std::find(components_.rbegin(), components_.rend(), c);
    if (it == components_.rend()) return;
    // The base of a reverse iterator lies one past the element it shows, so the base of the next
    // one is the element itself.
    components_.erase(std::next(it).base());
    c->owner_ = nullptr;
    if (!(state_ & csDestroying)) Notification(c, TOperation::opRemove);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // Unlinked before the delete, so that the child's destructor does not call back into
        // RemoveComponent. The list is read afresh each round, as that destructor may take
        // siblings out of it.
        c->owner_ = nullptr;
        delete c;  // the owner frees what it owns
    }
}

void TComponent::SetDesigning(bool value, bool setChildren) {
    SetState(csDesigning, value);
    if (setChildren)
        for (TComponent* c : components_) c->SetDesigning(value, true);
}

void TComponent::SetState(uint16_t flags, bool on) {
    if (on)
        state_ = uint16_t(state_ | flags);
    else
        state_ = uint16_t(state_ & ~flags);
}

void TComponent::FreeNotification(TComponent* c) {
    if (!c || c == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) freeNotifies_.push_back(c);
    if (std::find(c->freeNotifies_.begin(), c->freeNotifies_.end(), this) == c->freeNotifies_.end())
        c->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* c) {
    if (!c) return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c), freeNotifies_.end());
    c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this), c->freeNotifies_.end());
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

TComponent* TComponent::GetParentComponent() const { return nullptr; }

void TComponent::SetParentComponent(TComponent*) {}

bool TComponent::HasParent() const { return false; }

void TComponent::Loaded() { SetState(csLoading, false); }
