#pragma once
// How value objects of the drawing model report changes and refer to objects of the scene graph.
// The scene graph sits above this library, so it is reached only through these small interfaces:
// a scene object that value objects may refer to implements IvgLinkTarget (and one of the source
// interfaces when it is a named brush, path or bitmap resource), and installs the look-up of
// objects by resource name with vgSetResourceLookup.
#include <functional>
#include <string>

#include "vg_persistent.h"

class TvgBrush;
class TvgPathData;
class TvgBitmap;

// An event that tells its owner that Sender changed.
using TNotifyEvent = std::function<void(TPersistent* Sender)>;

// A value object that refers to a scene object and forgets it, without an event, when that object
// is destroyed. It only compares AObject with what it holds: the dying object's interfaces may
// already be gone, so nothing is called on it.
class IvgFreeNotify {
public:
    virtual void FreeNotification(TPersistent* AObject) = 0;

protected:
    ~IvgFreeNotify() = default;
};

// A scene object that value objects refer to. Its destructor calls FreeNotification of every
// listener it still holds that implements IvgFreeNotify.
class IvgLinkTarget {
public:
    virtual void AddFreeNotify(TPersistent* AObject) = 0;
    virtual void RemoveFreeNotify(TPersistent* AObject) = 0;
    virtual std::string GetResourceName() const = 0;
    virtual TPersistent* LinkObject() = 0;  // the scene object itself

protected:
    ~IvgLinkTarget() = default;
};

// The link of a value object (Owner) to a scene object: Source is the interface it uses, Object
// the object whose death it is told of. FreeNotification of the owner forwards to vgDropLink.
template <class TSource>
void vgDropLink(TSource*& Source, TPersistent*& Object, TPersistent* AObject) {
    if (Source && Object == AObject) {
        Source = nullptr;
        Object = nullptr;
    }
}

// When the owner takes the resource name of a new source, and whether unlinking clears it.
enum class TvgLinkName { BeforeNotify, AfterNotifyClearOnUnlink };

// Points the link at Value and moves the owner's free notification along; false when Value is
// already the source, in which case nothing is touched.
template <class TSource>
bool vgSetLink(TPersistent* Owner, TSource*& Source, TPersistent*& Object, TSource* Value, std::string& Name,
               TvgLinkName How) {
    if (Value == Source) return false;
    if (Source) Source->RemoveFreeNotify(Owner);
    Source = Value;
    Object = Value ? Value->LinkObject() : nullptr;
    if (Source) {
        if (How == TvgLinkName::BeforeNotify) Name = Source->GetResourceName();
        Source->AddFreeNotify(Owner);
        if (How == TvgLinkName::AfterNotifyClearOnUnlink) Name = Source->GetResourceName();
    } else if (How == TvgLinkName::AfterNotifyClearOnUnlink) {
        Name.clear();
    }
    return true;
}

// Named style resources that own a brush, a path or a bitmap.
class IvgBrushSource : public virtual IvgLinkTarget {
public:
    virtual TvgBrush* GetResourceBrush() = 0;

protected:
    ~IvgBrushSource() = default;
};

class IvgPathSource : public virtual IvgLinkTarget {
public:
    virtual TvgPathData* GetResourcePath() = 0;

protected:
    ~IvgPathSource() = default;
};

class IvgBitmapSource : public virtual IvgLinkTarget {
public:
    virtual TvgBitmap* GetResourceBitmap() = 0;

protected:
    ~IvgBitmapSource() = default;
};

// The newest stored live object whose resource name equals Name ignoring case; nullptr when none.
using TvgResourceLookup = std::function<IvgLinkTarget*(const std::string& Name)>;
void vgSetResourceLookup(TvgResourceLookup lookup);
IvgLinkTarget* vgFindObjectByResourceName(const std::string& Name);

// The link target behind a published reference value, nullptr when it is not one.
IvgLinkTarget* vgAsLinkTarget(TPersistent* AObject);

// Switches the event of a value object off while it lives, so that Assign can fire it once at the end.
class TvgEventPause {
public:
    explicit TvgEventPause(TNotifyEvent& event) : event_(event), saved_(std::move(event)) { event_ = nullptr; }
    ~TvgEventPause() { event_ = std::move(saved_); }
    TvgEventPause(const TvgEventPause&) = delete;
    TvgEventPause& operator=(const TvgEventPause&) = delete;

private:
    TNotifyEvent& event_;
    TNotifyEvent saved_;
};

// The ordinal of an enumeration value read by name or number; EConvertError when it names none.
int vgEnumOrdinal(const TVariant& Value, const TEnumInfo& Info);
