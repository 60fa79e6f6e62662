#pragma once
// TvgObject, the node of the scene graph: owned children in paint order, the scene it belongs to,
// free notifications, the live-object list, streaming of whole trees, cloning, bindings, named
// resources and the node's side of animations and triggers. IvgScene is what a scene offers its
// objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_component.h"
#include "vg_links.h"
#include "vg_types.h"
#include "vg_variant.h"

class TvgObject;
class TvgVisualObject;
class TvgControl;
class TvgResources;
class TvgCanvas;
class TvgBitmap;

class IvgScene {
public:
    virtual ~IvgScene() = default;
    virtual void AddObject(TvgObject* AObject) = 0;
    virtual void RemoveObject(TvgObject* AObject) = 0;
    virtual void BeginDrag() = 0;
    virtual void BeginResize() = 0;
    virtual void AddUpdateRect(const TvgRect& R) = 0;
    virtual void InsertObject(const std::string& ClassName) = 0;
    virtual TvgControl* GetActiveControl() = 0;
    virtual bool GetDisableUpdate() = 0;
    virtual void SetDisableUpdate(bool Value) = 0;
    virtual bool GetDesignTime() = 0;
    virtual TvgCanvas* GetCanvas() = 0;
    virtual TvgObject* GetRoot() = 0;
    virtual TComponent* GetOwner() = 0;
    virtual TComponent* GetComponent() = 0;
    virtual TvgResources* GetStyle() = 0;
    virtual void SetStyle(TvgResources* Value) = 0;
    virtual bool GetTransparency() = 0;
    virtual void UpdateResource() = 0;
    virtual void Notification(TComponent* AComponent, TOperation Operation) = 0;
    virtual TvgVisualObject* GetSelected() = 0;
    virtual TvgVisualObject* GetDesignPlaceObject() = 0;
    virtual int GetUpdateRectsCount() = 0;
    virtual TvgRect GetUpdateRectItem(int Index) = 0;
    virtual void SetCaptured(TvgVisualObject* Value) = 0;
    virtual TvgVisualObject* GetCaptured() = 0;
    virtual void SetFocused(TvgVisualObject* Value) = 0;
    virtual TvgVisualObject* GetFocused() = 0;
    virtual void SetDesignRoot(TvgVisualObject* Value) = 0;
    virtual TvgPoint GetMousePos() = 0;
    virtual TvgPoint LocalToScreen(const TvgPoint& P) = 0;
    virtual void BeginVCLDrag(TPersistent* Source, TvgBitmap* ABitmap) = 0;
    virtual void DesignSelect(TvgObject* AObject) = 0;
    virtual bool GetAnimatedCaret() = 0;
    virtual bool BeginTextInput() = 0;
    virtual void EndTextInput() = 0;
};

// What the tree asks of an animation (TvgAnimation implements it).
class IvgAnimation {
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void StartTrigger(TvgObject* AInstance, const std::string& ATrigger) = 0;
    virtual bool GetRunning() const = 0;
    virtual std::string GetTrigger() const = 0;
    virtual void SetOnFinish(TNotifyEvent Value) = 0;

protected:
    ~IvgAnimation() = default;
};

// What the tree asks of an effect (TvgEffect implements it).
class IvgTriggerEffect {
public:
    virtual void ApplyTrigger(TvgObject* AInstance, const std::string& ATrigger) = 0;

protected:
    ~IvgTriggerEffect() = default;
};

// An event handler carried inside a Variant ("vgmet").
using TvgMethod = std::function<void(TPersistent* Sender)>;

class TvgObject : public TComponent, public virtual IvgLinkTarget {
    VG_DECLARE_CLASS
public:
    explicit TvgObject(TComponent* AOwner);
    ~TvgObject() override;

    // Frees the object Delay seconds from now, on the GUI thread (vgProcessReleases).
    void Release(float Delay = 0.1f);

    // ---- children
    virtual void AddObject(TvgObject* AObject);
    virtual void RemoveObject(TvgObject* AObject);
    virtual void Exchange(TvgObject* AObject1, TvgObject* AObject2);
    virtual void DeleteChildren();
    TvgObject* GetChild(int Index) const;  // nullptr past the end; Index must not be negative
    int ChildrenCount() const { return children_ ? int(children_->size()) : 0; }
    TvgObject* Parent() const { return parent_; }
    virtual void SetParent(TvgObject* Value);
    int GetIndex();
    void SetIndex(int Value);
    void BringToFront();
    void SendToBack();
    void Sort(const std::function<int(TvgObject*, TvgObject*)>& Compare);
    void AddObjectsToList(std::vector<TvgObject*>& AList);
    void AddControlsToList(std::vector<TvgObject*>& AList);
    virtual std::string ItemClass() { return {}; }

    // ---- scene and flags
    IvgScene* Scene() const { return scene_; }
    virtual void SetScene(IvgScene* Value);
    // The class is a visual one by its class information (test stand-ins may claim it by name).
    bool IsVisual() const;
    // The object is a visual object by type (its constructor has run and its destructor has not).
    bool IsVisualObject() const { return visual_; }
    bool Stored() const { return stored_; }
    void SetStored(bool Value);
    const std::string& ResourceName() const { return resourceName_; }
    void SetResourceName(const std::string& Value);
    const std::string& BindingName() const { return bindingName_; }
    void SetBindingName(const std::string& Value);
    // Free for the application: a number set in a form, or a pointer to what the object shows
    // (wide enough for one). Tag, TagFloat and TagString are streamed; TagObject is not.
    intptr_t Tag = 0;
    TPersistent* TagObject = nullptr;
    float TagFloat = 0;
    std::string TagString;

    // ---- free notifications (the list does not own what it holds)
    void AddFreeNotify(TPersistent* AObject) override;
    void RemoveFreeNotify(TPersistent* AObject) override;
    std::string GetResourceName() const override { return resourceName_; }
    TPersistent* LinkObject() override { return this; }

    // ---- component streaming hooks
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    bool HasParent() const override { return true; }

    // ---- streams of one object
    void SaveToBinStream(TStream& AStream);
    void LoadFromBinStream(TStream& AStream);  // unknown properties and read errors skipped
    void SaveToStream(TStream& AStream);       // text form
    void LoadFromStream(TStream& AStream);     // text form
    TvgObject* Clone(TComponent* AOwner);
    void CloneChildFromStream(TStream& AStream);

    // ---- bindings
    TvgObject* FindBinding(const std::string& ABinding);
    virtual TVariant GetBinding(const std::string& Name);
    virtual void SetBinding(const std::string& Name, const TVariant& Value);
    virtual TVariant GetData();
    virtual void SetData(const TVariant& Value);

    // ---- resources
    virtual TvgObject* FindResource(const std::string& AResource);
    virtual void UpdateResource();

    // ---- animations and triggers
    void AnimateFloat(const std::string& APropertyName, float NewValue, float Duration = 0.2f,
                      TvgAnimationType AType = vgAnimationIn,
                      TvgInterpolationType AInterpolation = vgInterpolationLinear);
    void AnimateColor(const std::string& APropertyName, const std::string& NewValue, float Duration = 0.2f,
                      TvgAnimationType AType = vgAnimationIn,
                      TvgInterpolationType AInterpolation = vgInterpolationLinear);
    void AnimateFloatDelay(const std::string& APropertyName, float NewValue, float Duration = 0.2f, float Delay = 0,
                           TvgAnimationType AType = vgAnimationIn,
                           TvgInterpolationType AInterpolation = vgInterpolationLinear);
    void AnimateFloatWait(const std::string& APropertyName, float NewValue, float Duration = 0.2f,
                          TvgAnimationType AType = vgAnimationIn,
                          TvgInterpolationType AInterpolation = vgInterpolationLinear);
    virtual void StartAnimation(const std::string& AName);
    virtual void StopAnimation(const std::string& AName);
    virtual void StartTriggerAnimation(TvgObject* AInstance, const std::string& ATrigger);
    virtual void StartTriggerAnimationWait(TvgObject* AInstance, const std::string& ATrigger);
    virtual void StopTriggerAnimation(TvgObject* AInstance);
    virtual void ApplyTriggerEffect(TvgObject* AInstance, const std::string& ATrigger);
    // Whether the trigger walks above meet anything from here: an animation or a trigger effect
    // among the children and the parts of a look they go through.
    bool HasTriggerParts() const;

protected:
    // The steps of the tree operations that only visual objects take; empty here.
    virtual void ChildAdded(TvgObject*) {}     // AddObject, after the child has its parent and scene
    virtual void ChildRemoving(TvgObject*) {}  // RemoveObject, before the child leaves
    virtual void ChildRemoved(TvgObject*) {}   // RemoveObject, after it left
    virtual void ChildrenReordered() {}        // Index, Exchange, SendToBack: realign when visual
    virtual void BroughtToFront() {}           // BringToFront: repaint when visual
    // CloneChildFromStream: Read designed the new children at its own size.
    virtual void ChildrenAdopted(TvgObject* /*Read*/) {}
    virtual void ParentChanged() {}

private:
    TvgObject* CreateAnimation(const char* className, const std::string& APropertyName, float Duration,
                               TvgAnimationType AType, TvgInterpolationType AInterpolation);
    void ResetChildIndexes(size_t from = 0);
    bool StyleChainChild(TvgObject* child) const;  // a locked visual child that is not hit-testable
    bool WaitWhileRunning(TvgObject* animation);

    bool stored_ = true;
    // Set by the visual object itself: layouts and changes ask every row this many times, and a
    // cast by type costs more than the rest of the question.
    bool visual_ = false;
    std::string resourceName_;
    std::vector<TPersistent*> notifyList_;
    std::string bindingName_;
    int index_ = -1;
    std::unique_ptr<std::vector<TvgObject*>> children_;
    TvgObject* parent_ = nullptr;
    IvgScene* scene_ = nullptr;
    size_t liveSlot_ = 0;
    friend struct LiveList;
    friend class TvgVisualObject;
};

// While one lives on a thread, a copy source checked once against the tree it keeps is not checked
// again there, and a style looked up by name under a root is found once: for a batch of copies of
// the same styles (a list's rows) during which no source changes and no style is added, renamed or
// moved, as the caller promises. Nested batches end with the outermost.
class TvgCloneBatch {
public:
    TvgCloneBatch();
    ~TvgCloneBatch();
    // Root->FindResource(Name), remembered for the rest of the batch while one lives.
    static TvgObject* FindResource(TvgObject* Root, const std::string& Name);
    TvgCloneBatch(const TvgCloneBatch&) = delete;
    TvgCloneBatch& operator=(const TvgCloneBatch&) = delete;
};

// The process-wide list of live objects, oldest first; destroyed objects are taken out.
const std::vector<TvgObject*>& LiveObjects();
TvgObject* FindObjectByResourceName(const std::string& Name);

// Variant encodings. An object travels as "vgobj" and a handle number that the process gave it,
// never as its address; a method as "vgmet", 8 hex digits of its object's handle and 8 of its
// entry in the method table. Texts that name no live object or method give nothing.
bool VariantIsObject(const TVariant& V);
TVariant ObjectToVariant(TComponent* Obj);
TComponent* VariantToObject(const TVariant& V);  // EVariantError when the digits are not a number
bool VariantIsMethod(const TVariant& V);
TVariant MethodToVariant(const TvgMethod& Method, TComponent* Data = nullptr);
TvgMethod VariantToMethod(const TVariant& V);  // EVariantError when not hexadecimal

// The host's message pump, run by the waiting calls; and the delayed frees of Release, which the
// host's loop runs with vgProcessReleases. Both belong to the GUI thread.
void vgSetProcessMessages(std::function<void()> pump);
void vgProcessMessages();
int vgProcessReleases();  // frees the objects whose delay has passed; the number freed
int vgPendingReleases();

void vgRegisterObjectClass();  // TvgObject in the class registry
