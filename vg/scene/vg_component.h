#pragma once
// Components: persistent objects with an owner that frees them, a name unique among the owner's
// components, state flags (loading, designing, destroying) and free notifications to the components
// that refer to them. The stream engine reads and writes trees of them (vg_streams.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_persistent.h"

enum TComponentStateFlag : uint16_t {
    csLoading = 1,
    csReading = 2,
    csWriting = 4,
    csDestroying = 8,
    csDesigning = 16,
};

enum class TOperation : uint8_t { opInsert, opRemove };

class TComponent;

// A reference that turns into nullptr when its component is destroyed; for code that keeps a
// component across a call that may free it (a waiting call that pumps messages, a delayed free).
template <class T>
class TWeakRef {
public:
    TWeakRef() = default;
    TWeakRef(T* c);
    T* Get() const { return token_.expired() ? nullptr : ptr_; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const int> token_;
};

class TComponent : public TPersistent {
    VG_DECLARE_CLASS
public:
    using TGetChildProc = std::function<void(TComponent*)>;

    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    // An identifier or empty; unique (ignoring case) among the owner's components, else
    // EConvertError naming the clash.
    virtual void SetName(const std::string& name);

    int ComponentCount() const { return int(components_.size()); }
    TComponent* Component(int index) const;
    TComponent* FindComponent(const std::string& name) const;  // ignoring case
    void InsertComponent(TComponent* c);                       // takes ownership, leaving the previous owner
    void RemoveComponent(TComponent* c);                       // gives ownership back to the caller
    void DestroyComponents();

    uint16_t ComponentState() const { return state_; }
    bool IsLoading() const { return state_ & csLoading; }
    bool IsDesigning() const { return state_ & csDesigning; }
    bool IsDestroying() const { return state_ & csDestroying; }
    void SetDesigning(bool value, bool setChildren = true);
    void SetState(uint16_t flags, bool on);  // for the stream engine

    // AComponent is told through Notification(this, opRemove) when this component is destroyed;
    // the link is kept both ways and dropped by either side's destruction.
    void FreeNotification(TComponent* c);
    void RemoveFreeNotification(TComponent* c);
    virtual void Notification(TComponent* c, TOperation op);

    // Stream hooks: the children a writer writes after this component, the component a reader
    // makes this one's parent, and whether the component has a parent at all.
    virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
    virtual TComponent* GetParentComponent() const;
    virtual void SetParentComponent(TComponent* value);
    virtual bool HasParent() const;
    // Called once a stream has been read into the component; clears csLoading.
    virtual void Loaded();

    // Token whose expiry tells weak references that the component is gone; made on first use, as
    // few components are ever referred to weakly.
    std::weak_ptr<const int> AliveToken() const;

    template <class T>
    static TClassInfo::TFactory Factory() {
        return [](TPersistent* owner) -> TPersistent* { return new T(dynamic_cast<TComponent*>(owner)); };
    }

protected:
    // The first step of destruction, before anything is taken apart.
    void Destroying() { state_ |= csDestroying; }

private:
    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;  // owned
    std::vector<TComponent*> freeNotifies_;
    uint16_t state_ = 0;
    bool tokenGone_ = false;  // the destructor has let weak references go
    mutable std::shared_ptr<const int> alive_;
};

template <class T>
TWeakRef<T>::TWeakRef(T* c) : ptr_(c),
                              token_(c ? c->AliveToken() : std::weak_ptr<const int>()) {}

bool vgIsValidIdent(const std::string& s);
