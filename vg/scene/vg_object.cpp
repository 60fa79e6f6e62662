// Index: live objects; variant handles; delayed frees and the message pump; class description;
// construction; children; flags; free notifications; streaming hooks; streams; bindings;
// resources; animations and triggers.
#include "vg_object.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "Clock.h"
#include "vg_cast.h"
#include "vg_control.h"
#include "vg_registry.h"
#include "vg_streams.h"
#include "vg_visual.h"

// ---------------------------------------------------------------- live objects

struct LiveList {
    std::vector<TvgObject*> items;
    size_t holes = 0;

    LiveList() { items.reserve(100); }
    void Add(TvgObject* o) {
        o->liveSlot_ = items.size();
        items.push_back(o);
    }
    // The entry becomes a hole; holes are squeezed out once they are half the list, so the list
    // does not grow with every object ever made.
    void Remove(TvgObject* o) {
        if (o->liveSlot_ < items.size() && items[o->liveSlot_] == o) {
            items[o->liveSlot_] = nullptr;
            ++holes;
        }
        if (holes > 32 && holes * 2 > items.size()) {
            size_t k = 0;
            for (TvgObject* p : items)
                if (p) {
                    p->liveSlot_ = k;
                    items[k++] = p;
                }
            items.resize(k);
            holes = 0;
        }
    }
};

static LiveList& Live() {
    static LiveList list;
    return list;
}

const std::vector<TvgObject*>& LiveObjects() { return Live().items; }

TvgObject* FindObjectByResourceName(const std::string& Name) {
    const auto& items = Live().items;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (*it && (*it)->Stored() && vgSameText((*it)->ResourceName(), Name)) return *it;
    return nullptr;
}

namespace {
struct InstallResourceLookup {
    InstallResourceLookup() {
        vgSetResourceLookup([](const std::string& name) -> IvgLinkTarget* { return FindObjectByResourceName(name); });
    }
};
}  // namespace

// ---------------------------------------------------------------- variant handles

namespace {
struct Handles {
    std::map<int64_t, TWeakRef<TComponent>> objects;
    int64_t next = 1;
    std::vector<TvgMethod> methods;

    int64_t HandleOf(TComponent* c) {
        for (auto it = objects.begin(); it != objects.end();) {
            TComponent* live = it->second.Get();
            if (!live) {
                it = objects.erase(it);  // the object is gone: its handle is never given again
                continue;
            }
            if (live == c) return it->first;
            ++it;
        }
        int64_t h = next++;
        objects.emplace(h, TWeakRef<TComponent>(c));
        return h;
    }
    TComponent* Find(int64_t h) {
        auto it = objects.find(h);
        return it == objects.end() ? nullptr : it->second.Get();
    }
};
Handles& TheHandles() {
    static Handles h;
    return h;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

uint32_t HexField(const std::string& s, size_t from) {
    std::string f = from < s.size() ? s.substr(from, 8) : std::string();
    uint32_t v = 0;
    if (f.empty()) throw EVariantError("'' is not a valid integer value");
    for (char c : f) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        if (d < 0) throw EVariantError("'$" + f + "' is not a valid integer value");
        v = v * 16 + uint32_t(d);
    }
    return v;
}

std::string Hex8(uint32_t v) {
    static const char d[] = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[size_t(i)] = d[v & 15];
    return s;
}
}  // namespace

bool VariantIsObject(const TVariant& V) {
    std::string s = V.ToString();
    return !s.empty() && StartsWith(s, "vgobj");
}

TVariant ObjectToVariant(TComponent* Obj) {
    return TVariant("vgobj" + std::to_string(Obj ? TheHandles().HandleOf(Obj) : 0));
}

TComponent* VariantToObject(const TVariant& V) {
    std::string s = V.ToString();
    if (!StartsWith(s, "vgobj")) return nullptr;
    std::string digits = s.substr(5, 10);
    int64_t h = 0;
    if (!vgTextToInt(digits, h) || digits.find('$') != std::string::npos)
        throw EVariantError("'" + digits + "' is not a valid integer value");
    return TheHandles().Find(h);
}

bool VariantIsMethod(const TVariant& V) { return V.IsString() && StartsWith(V.ToString(), "vgmet"); }

TVariant MethodToVariant(const TvgMethod& Method, TComponent* Data) {
    Handles& h = TheHandles();
    h.methods.push_back(Method);
    auto data = uint32_t(Data ? h.HandleOf(Data) : 0);
    return TVariant("vgmet" + Hex8(data) + Hex8(uint32_t(h.methods.size())));
}

TvgMethod VariantToMethod(const TVariant& V) {
    std::string s = V.ToString();
    if (!StartsWith(s, "vgmet")) return {};
    uint32_t data = HexField(s, 5);
    uint32_t code = HexField(s, 13);
    Handles& h = TheHandles();
    if (data != 0 && !h.Find(data)) return {};  // its object is gone
    if (code == 0 || code > h.methods.size()) return {};
    return h.methods[code - 1];
}

// ---------------------------------------------------------------- delayed frees, message pump

namespace {
struct PendingRelease {
    int64_t dueMs;
    TWeakRef<TComponent> object;
};
std::vector<PendingRelease>& Pending() {
    static std::vector<PendingRelease> list;
    return list;
}
std::function<void()>& Pump() {
    static std::function<void()> pump;
    return pump;
}
}  // namespace

void vgSetProcessMessages(std::function<void()> pump) { Pump() = std::move(pump); }

void vgProcessMessages() {
    if (Pump()) Pump()();
    vgProcessReleases();
}

int vgProcessReleases() {
    int64_t now = DefaultClock().MonotonicMs();
    std::vector<TWeakRef<TComponent>> due;
    auto& list = Pending();
    for (auto it = list.begin(); it != list.end();) {
        if (it->dueMs <= now) {
            due.push_back(it->object);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    int freed = 0;
    for (auto& w : due)
        if (TComponent* c = w.Get()) {  // freed meanwhile by someone else: nothing to do
            delete c;
            ++freed;
        }
    return freed;
}

int vgPendingReleases() { return int(Pending().size()); }

void TvgObject::Release(float Delay) {
    auto ms = int64_t(std::nearbyint(double(Delay) * 1000.0));  // ties to even
    Pending().push_back({DefaultClock().MonotonicMs() + std::max<int64_t>(ms, 0), TWeakRef<TComponent>(this)});
}

// ---------------------------------------------------------------- class description

const TClassInfo& TvgObject::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgObject", &TComponent::StaticClassInfo(), TComponent::Factory<TvgObject>());
        // Index and Parent follow from where a child is written, so they are not stored.
        TPropInfo& index = c.AddProperty<TvgObject>(
            "Index", TPropKind::Integer, [](const TvgObject& o) { return const_cast<TvgObject&>(o).GetIndex(); },
            [](TvgObject& o, const TVariant& v) { o.SetIndex(int(v.ToInt())); });
        index.Stored = [](const TPersistent&) { return false; };
        TPropInfo& parent = c.AddReference<TvgObject>(
            "Parent", [](const TvgObject& o) { return static_cast<TPersistent*>(o.Parent()); },
            [](TvgObject& o, TPersistent* v) { o.SetParent(dynamic_cast<TvgObject*>(v)); });
        parent.Stored = [](const TPersistent&) { return false; };
        c.AddProperty<TvgObject>(
            "BindingName", TPropKind::String, [](const TvgObject& o) { return o.BindingName(); },
            [](TvgObject& o, const TVariant& v) { o.SetBindingName(v.ToString()); }, "");
        c.AddProperty<TvgObject>(
            "ResourceName", TPropKind::String, [](const TvgObject& o) { return o.ResourceName(); },
            [](TvgObject& o, const TVariant& v) { o.SetResourceName(v.ToString()); }, "");
        c.AddProperty<TvgObject>(
            "Tag", TPropKind::Integer, [](const TvgObject& o) { return TVariant(int64_t(o.Tag)); },
            [](TvgObject& o, const TVariant& v) { o.Tag = intptr_t(v.ToInt()); }, int64_t(0));
        c.AddProperty<TvgObject>(
            "TagFloat", TPropKind::Float, [](const TvgObject& o) { return TVariant(double(o.TagFloat)); },
            [](TvgObject& o, const TVariant& v) { o.TagFloat = float(v.ToFloat()); }, 0.0);
        c.AddProperty<TvgObject>(
            "TagString", TPropKind::String, [](const TvgObject& o) { return TVariant(o.TagString); },
            [](TvgObject& o, const TVariant& v) { o.TagString = v.ToString(); }, "");
        return c;
    }();
    return info;
}

void vgRegisterObjectClass() { RegisterClass(TvgObject::StaticClassInfo()); }

// ---------------------------------------------------------------- construction

TvgObject::TvgObject(TComponent* AOwner) : TComponent(AOwner) {
    static InstallResourceLookup install;
    Live().Add(this);
}

namespace {
void ForgetCloneSource(const TvgObject* o);
}

TvgObject::~TvgObject() {
    Destroying();
    if (scene_) scene_->Notification(this, TOperation::opRemove);
    while (!notifyList_.empty()) {
        TPersistent* p = notifyList_.back();
        notifyList_.pop_back();
        if (auto* f = dynamic_cast<IvgFreeNotify*>(p))
            f->FreeNotification(this);
        else if (auto* c = dynamic_cast<TComponent*>(p))
            c->Notification(this, TOperation::opRemove);
    }
    Live().Remove(this);
    ForgetCloneSource(this);
    if (parent_)
        parent_->RemoveObject(this);
    else if (scene_)
        scene_->RemoveObject(this);
    scene_ = nullptr;
    DeleteChildren();
}

namespace {
// Answers of "does this class inherit from Base", remembered for the first classes asked, in a
// small table indexed by the class's address (layouts ask it of every row).
struct ClassAnswers {
    const char* base;
    struct Entry {
        const TClassInfo* info;
        bool inherits;
    };
    static constexpr uintptr_t kSize = 128;  // a power of two
    Entry entries[kSize]{};
};

bool InheritsCached(const TClassInfo* Info, ClassAnswers& Cache) {
    uintptr_t i = (reinterpret_cast<uintptr_t>(Info) * 0x9E3779B97F4A7C15ull) >> 57;
    for (uintptr_t n = 0; n < ClassAnswers::kSize; ++n, i = (i + 1) & (ClassAnswers::kSize - 1)) {
        ClassAnswers::Entry& e = Cache.entries[i];
        if (e.info == Info) return e.inherits;
        if (!e.info) {
            e = {Info, Info->InheritsFrom(Cache.base)};
            return e.inherits;
        }
    }
    return Info->InheritsFrom(Cache.base);  // the table is full: no longer remembered
}

}  // namespace

// Asked of the class each time: while a visual object is built or taken apart, the class it answers
// for is still (or again) the plain object's.
bool TvgObject::IsVisual() const {
    // The answer of a class never changes; layouts ask it of every row many times, and the walk up
    // the class names costs more than the rest of the question.
    thread_local ClassAnswers cache{"TvgVisualObject"};
    return InheritsCached(&ClassInfo(), cache);
}

// ---------------------------------------------------------------- children

namespace {
// Children being taken out by RemoveObject: while their hooks run they have lost their parent but
// are still in its list, so an add to that parent meanwhile must not put them in twice.
std::vector<std::pair<const TvgObject*, const TvgObject*>>& Leaving() {
    static thread_local std::vector<std::pair<const TvgObject*, const TvgObject*>> leaving;
    return leaving;
}
}  // namespace

void TvgObject::AddObject(TvgObject* AObject) {
    if (!AObject || AObject == this) return;
    // An ancestor cannot become a child: the tree would turn into a loop (a stream can ask this).
    for (TvgObject* p = parent_; p; p = p->parent_)
        if (p == AObject) return;
    // Already a child here: leaving first would move it to the end.
    if (AObject->parent_ == this) return;
    if (AObject->parent_) {
        AObject->SetParent(nullptr);
        if (AObject->parent_ == this) return;  // the old parent's hooks put it here
    }
    if (!children_) {
        children_ = std::make_unique<std::vector<TvgObject*>>();
        children_->reserve(10);
    }
    // A child is in the list only while it has this parent or is being taken out: no search.
    for (const auto& [from, child] : Leaving())
        if (from == this && child == AObject) return;
    children_->push_back(AObject);
    AObject->parent_ = this;
    AObject->SetScene(scene_);
    AObject->ParentChanged();
    ChildAdded(AObject);
}

// Children are looked up from the end: a list cleared from its last row finds each at once.
static std::vector<TvgObject*>::iterator FindChild(std::vector<TvgObject*>& Children, TvgObject* AObject) {
    auto it = std::find(Children.rbegin(), Children.rend(), AObject);
    return it == Children.rend() ? Children.end() : std::next(it).base();
}

void TvgObject::RemoveObject(TvgObject* AObject) {
    if (!children_) return;
    auto it = FindChild(*children_, AObject);
    if (it == children_->end()) return;
    ChildRemoving(AObject);
    {
        struct LeavingGuard {
            LeavingGuard(const TvgObject* from, const TvgObject* child) { Leaving().emplace_back(from, child); }
            ~LeavingGuard() { Leaving().pop_back(); }
        } leaving(this, AObject);
        AObject->parent_ = nullptr;
        AObject->SetScene(nullptr);
        if (!children_) return;
        it = FindChild(*children_, AObject);  // the hooks may have moved it
        if (it == children_->end()) return;
        // From where it stands: its own index may never have been asked for while later ones were.
        ResetChildIndexes(size_t(it - children_->begin()));
        children_->erase(it);
    }
    ChildRemoved(AObject);
}

void TvgObject::ResetChildIndexes(size_t from) {
    if (!children_) return;
    for (size_t i = from; i < children_->size(); ++i) (*children_)[i]->index_ = -1;
}

void TvgObject::SetParent(TvgObject* Value) {
    if (Value == parent_) return;
    if (Value == this) return;
    if (parent_)
        parent_->RemoveObject(this);
    else if (scene_)
        scene_->RemoveObject(this);
    if (Value)
        Value->AddObject(this);
    else
        parent_ = nullptr;
}

void TvgObject::SetScene(IvgScene* Value) {
    scene_ = Value;
    if (children_)
        for (TvgObject* c : std::vector<TvgObject*>(*children_)) c->SetScene(Value);
}

void TvgObject::DeleteChildren() {
    if (!children_) return;
    while (!children_->empty()) {
        TvgObject* c = children_->back();
        children_->pop_back();
        c->parent_ = nullptr;
        c->SetScene(nullptr);
        delete c;  // a node owns its children
    }
    children_.reset();
}

TvgObject* TvgObject::GetChild(int Index) const {
    if (Index < 0) throw EConvertError("List index out of bounds (" + std::to_string(Index) + ")");
    if (!children_ || Index >= int(children_->size())) return nullptr;
    return (*children_)[size_t(Index)];
}

int TvgObject::GetIndex() {
    if (index_ < 0 && parent_ && parent_->children_) {
        auto& v = *parent_->children_;
        auto it = std::find(v.begin(), v.end(), this);
        if (it != v.end()) index_ = int(it - v.begin());
    }
    return index_;
}

void TvgObject::SetIndex(int Value) {
    if (!parent_ || !parent_->children_) return;
    auto& v = *parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it == v.end()) return;
    v.erase(it);
    size_t at = size_t(std::clamp(Value, 0, int(v.size())));
    v.insert(v.begin() + long(at), this);
    parent_->ResetChildIndexes();
    if (!IsLoading()) parent_->ChildrenReordered();
}

void TvgObject::Exchange(TvgObject* AObject1, TvgObject* AObject2) {
    if (!children_ || !AObject1 || !AObject2) return;
    auto& v = *children_;
    auto a = std::find(v.begin(), v.end(), AObject1);
    auto b = std::find(v.begin(), v.end(), AObject2);
    if (a == v.end() || b == v.end()) return;
    std::iter_swap(a, b);
    std::swap(AObject1->index_, AObject2->index_);
    if (!IsLoading()) ChildrenReordered();
}

void TvgObject::BringToFront() {
    if (!parent_ || !parent_->children_) return;
    auto& v = *parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it == v.end()) return;
    v.erase(it);
    v.push_back(this);
    parent_->ResetChildIndexes();
    BroughtToFront();
}

void TvgObject::SendToBack() {
    if (!parent_ || !parent_->children_) return;
    auto& v = *parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it == v.end()) return;
    v.erase(it);
    v.insert(v.begin(), this);
    parent_->ResetChildIndexes();
    parent_->ChildrenReordered();
}

void TvgObject::Sort(const std::function<int(TvgObject*, TvgObject*)>& Compare) {
    if (!children_) return;
    std::stable_sort(children_->begin(), children_->end(),
                     [&](TvgObject* a, TvgObject* b) { return Compare(a, b) < 0; });
    ResetChildIndexes();
}

void TvgObject::AddObjectsToList(std::vector<TvgObject*>& AList) {
    AList.push_back(this);
    if (children_)
        for (TvgObject* c : *children_) c->AddObjectsToList(AList);
}

void TvgObject::AddControlsToList(std::vector<TvgObject*>& AList) {
    if (ClassInfo().InheritsFrom("TvgControl")) AList.push_back(this);
    if (children_)
        for (TvgObject* c : *children_) c->AddControlsToList(AList);
}

// ---------------------------------------------------------------- flags

void TvgObject::SetStored(bool Value) {
    if (Value == stored_) return;
    stored_ = Value;
    if (children_)
        for (TvgObject* c : *children_) c->SetStored(Value);
}

void TvgObject::SetResourceName(const std::string& Value) {
    if (Value != resourceName_) resourceName_ = Value;
}

void TvgObject::SetBindingName(const std::string& Value) {
    if (Value != bindingName_) bindingName_ = Value;
}

// ---------------------------------------------------------------- free notifications

void TvgObject::AddFreeNotify(TPersistent* AObject) { notifyList_.push_back(AObject); }

void TvgObject::RemoveFreeNotify(TPersistent* AObject) {
    auto it = std::find(notifyList_.begin(), notifyList_.end(), AObject);
    if (it != notifyList_.end()) notifyList_.erase(it);
}

// ---------------------------------------------------------------- streaming hooks

void TvgObject::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    TComponent::GetChildren(Proc, Root);
    if (ClassInfo().InheritsFrom("TvgContent") || !children_) return;
    for (TvgObject* c : std::vector<TvgObject*>(*children_)) {
        // A content object's children are written as children of the content's owner control.
        if (c->ClassInfo().InheritsFrom("TvgContent") && c->children_)
            for (TvgObject* cc : *c->children_)
                if (cc->Stored()) Proc(cc);
        if (c->Stored()) Proc(c);
    }
}

TComponent* TvgObject::GetParentComponent() const {
    if (parent_) {
        const TClassInfo& pc = parent_->ClassInfo();
        if (pc.InheritsFrom("TvgPopup") && parent_->parent_ &&
            parent_->parent_->ClassInfo().InheritsFrom("TvgPopupItem"))
            return parent_->parent_;
        if ((pc.InheritsFrom("TvgContent") || pc.InheritsFrom("TvgComboListBox")) && parent_->parent_)
            return parent_->parent_;
        return parent_;
    }
    return scene_ ? scene_->GetComponent() : nullptr;
}

void TvgObject::SetParentComponent(TComponent* Value) {
    TComponent::SetParentComponent(Value);
    if (parent_) parent_->RemoveObject(this);
    if (auto* o = dynamic_cast<TvgObject*>(Value))
        o->AddObject(this);
    else if (auto* s = dynamic_cast<IvgScene*>(Value))
        s->AddObject(this);
}

// ---------------------------------------------------------------- streams

void TvgObject::SaveToBinStream(TStream& AStream) { WriteComponent(AStream, *this); }

void TvgObject::LoadFromBinStream(TStream& AStream) {
    TComponentReader reader;
    reader.OnError = [](const std::string&, bool& handled) { handled = true; };
    reader.ReadRootComponent(AStream, *this);
}

void TvgObject::SaveToStream(TStream& AStream) {
    std::string text = StreamObjectToText(ComponentToStreamObject(*this));
    AStream.WriteBuffer(text.data(), text.size());
}

void TvgObject::LoadFromStream(TStream& AStream) {
    TMemoryStream bin;
    ObjectTextToBinary(AStream, bin);
    bin.SetPosition(0);
    LoadFromBinStream(bin);
}

// A copy is what reading back the object's binary stream gives. Styles are copied to every control
// that shows them, so each source keeps the tree it wrote and that tree as read back from its
// bytes; a copy is read from the latter as long as writing the source would still give the former.
namespace {

struct CloneSource {
    TStreamObject Written;
    TStreamObject Read;
    // The setters found reading Read, so the next copies do not look each property up by name.
    std::unique_ptr<TStreamReadMemo> Memo = std::make_unique<TStreamReadMemo>();
};

std::mutex cloneSourcesLock;
std::unordered_map<const TvgObject*, std::shared_ptr<const CloneSource>> cloneSources;

std::shared_ptr<const CloneSource> KeptCloneSource(const TvgObject* o) {
    std::lock_guard<std::mutex> guard(cloneSourcesLock);
    auto it = cloneSources.find(o);
    return it == cloneSources.end() ? nullptr : it->second;
}

// The sources this thread's batch has checked (see TvgCloneBatch), and the styles it has looked up
// by name under a root.
thread_local int cloneBatchDepth = 0;
thread_local std::unordered_set<const TvgObject*> checkedInBatch;
thread_local std::map<std::pair<const TvgObject*, std::string>, TvgObject*> foundInBatch;

void ForgetCloneSource(const TvgObject* o) {
    if (cloneBatchDepth > 0) {
        checkedInBatch.erase(o);
        foundInBatch.clear();  // a freed object may be one found, or a root
    }
    std::lock_guard<std::mutex> guard(cloneSourcesLock);
    if (!cloneSources.empty()) cloneSources.erase(o);
}

// The tree a copy of O is read from; O's name is already empty here, as the copy's is.
std::shared_ptr<const CloneSource> CloneSourceOf(TvgObject& o) {
    std::shared_ptr<const CloneSource> kept = KeptCloneSource(&o);
    if (kept && cloneBatchDepth > 0 && checkedInBatch.count(&o)) return kept;
    if (cloneBatchDepth > 0) checkedInBatch.insert(&o);
    if (kept && ComponentMatchesStreamObject(o, kept->Written)) return kept;
    auto made = std::make_shared<CloneSource>();
    made->Written = ComponentToStreamObject(o);
    TMemoryStream m;
    WriteBinaryStream(m, made->Written);
    m.SetPosition(0);
    made->Read = ReadBinaryStream(m);
    std::lock_guard<std::mutex> guard(cloneSourcesLock);
    cloneSources[&o] = made;
    return made;
}

}  // namespace

TvgCloneBatch::TvgCloneBatch() { ++cloneBatchDepth; }

TvgCloneBatch::~TvgCloneBatch() {
    if (--cloneBatchDepth > 0) return;
    checkedInBatch.clear();
    foundInBatch.clear();
}

TvgObject* TvgCloneBatch::FindResource(TvgObject* Root, const std::string& Name) {
    if (!Root) return nullptr;
    if (cloneBatchDepth == 0) return Root->FindResource(Name);
    auto [it, added] = foundInBatch.try_emplace({Root, Name}, nullptr);
    if (added) it->second = Root->FindResource(Name);
    return it->second;
}

TvgObject* TvgObject::Clone(TComponent* AOwner) {
    std::string saved = Name();
    std::shared_ptr<const CloneSource> source;
    SetName({});
    try {
        source = CloneSourceOf(*this);
    } catch (...) {
        SetName(saved);
        throw;
    }
    SetName(saved);
    std::unique_ptr<TPersistent> made(ClassInfo().Create(AOwner));
    // Made by this object's own class: an object of it is one of ours.
    auto* clone = made && &made->ClassInfo() == &ClassInfo() ? static_cast<TvgObject*>(made.get())
                                                             : dynamic_cast<TvgObject*>(made.get());
    if (!clone) throw EConvertError("Class " + ClassName() + " cannot be cloned");
    made.release();
    ReadObjectUnnamed(clone, source->Read, *source->Memo);
    return clone;
}

void TvgObject::CloneChildFromStream(TStream& AStream) {
    TvgObject* read = dynamic_cast<TvgObject*>(CreateObjectFromTextStream(this, AStream));
    if (!read) return;
    if (read->ChildrenCount() == 0) return;  // the object read stays owned by this object
    DeleteChildren();
    while (read->ChildrenCount() > 0) {
        TvgObject* c = read->GetChild(0);
        if (c->IsVisual() && HasProperty(*c, "Locked")) SetPropValue(*c, "Locked", true);
        c->SetStored(false);
        c->SetParent(this);
    }
    ChildrenAdopted(read);
}

// ---------------------------------------------------------------- bindings

TvgObject* TvgObject::FindBinding(const std::string& ABinding) {
    if (vgSameText(bindingName_, ABinding)) return this;
    // A control whose looks a restyle left for later may hold the binding in them.
    if (TvgControl* c = vgCastTo<TvgControl>(this); c && c->LooksLeft()) c->TakeLooksLeft();
    if (children_)
        for (TvgObject* c : *children_)
            if (TvgObject* found = c->FindBinding(ABinding)) return found;
    return nullptr;
}

TVariant TvgObject::GetBinding(const std::string& Name) {
    TvgObject* o = FindBinding(Name);
    return o ? o->GetData() : TVariant(std::string());
}

void TvgObject::SetBinding(const std::string& Name, const TVariant& Value) {
    TvgObject* o = FindBinding(Name);
    if (!o) return;
    try {
        o->SetData(Value);
    } catch (...) {
        // A target that cannot take the value keeps its own; bindings never fail the caller.
    }
}

TVariant TvgObject::GetData() { return TVariant(Name()); }

void TvgObject::SetData(const TVariant&) {}

// ---------------------------------------------------------------- resources

namespace {
// Whether a class is a control's. A style look-up asks it of every object it passes (a row coming
// into view searches the whole style tree for its style): remembered per class, as IsVisual is.
bool IsControlClass(const TClassInfo* Info) {
    thread_local ClassAnswers cache{"TvgControl"};
    return InheritsCached(Info, cache);
}
}  // namespace

TvgObject* TvgObject::FindResource(const std::string& AResource) {
    if (AResource.empty() || !children_) return nullptr;
    for (TvgObject* c : *children_) {
        if (vgSameText(c->ResourceName(), AResource)) return c;
        if (IsControlClass(&c->ClassInfo())) continue;  // a control's parts are its own
        if (TvgObject* found = c->FindResource(AResource)) return found;
    }
    return nullptr;
}

void TvgObject::UpdateResource() {
    if (IsLoading() || IsDestroying() || !children_) return;
    for (TvgObject* c : std::vector<TvgObject*>(*children_)) c->UpdateResource();
}

// ---------------------------------------------------------------- animations and triggers

TvgObject* TvgObject::CreateAnimation(const char* className, const std::string& APropertyName, float Duration,
                                      TvgAnimationType AType, TvgInterpolationType AInterpolation) {
    const TClassInfo& cls = FindClass(className);
    std::unique_ptr<TPersistent> made(cls.Create(this));
    auto* ani = dynamic_cast<TvgObject*>(made.get());
    if (!ani || !dynamic_cast<IvgAnimation*>(ani)) throw EConvertError(std::string(className) + " is not an animation");
    made.release();
    AddObject(ani);
    SetPropValue(*ani, "AnimationType", int(AType));
    SetPropValue(*ani, "Interpolation", int(AInterpolation));
    SetPropValue(*ani, "Duration", Duration);
    SetPropValue(*ani, "PropertyName", APropertyName);
    SetPropValue(*ani, "StartFromCurrent", true);
    return ani;
}

// The animation may not be freed inside its own OnFinish, which its caller still runs in.
static TNotifyEvent FreeOnFinish() {
    return [](TPersistent* sender) {
        if (auto* o = dynamic_cast<TvgObject*>(sender)) o->Release(0);
    };
}

void TvgObject::AnimateFloat(const std::string& APropertyName, float NewValue, float Duration, TvgAnimationType AType,
                             TvgInterpolationType AInterpolation) {
    TvgObject* ani = CreateAnimation("TvgFloatAnimation", APropertyName, Duration, AType, AInterpolation);
    SetPropValue(*ani, "StopValue", NewValue);
    dynamic_cast<IvgAnimation*>(ani)->SetOnFinish(FreeOnFinish());
    dynamic_cast<IvgAnimation*>(ani)->Start();
}

void TvgObject::AnimateColor(const std::string& APropertyName, const std::string& NewValue, float Duration,
                             TvgAnimationType AType, TvgInterpolationType AInterpolation) {
    TvgObject* ani = CreateAnimation("TvgColorAnimation", APropertyName, Duration, AType, AInterpolation);
    SetPropValue(*ani, "StopValue", NewValue);
    dynamic_cast<IvgAnimation*>(ani)->SetOnFinish(FreeOnFinish());
    dynamic_cast<IvgAnimation*>(ani)->Start();
}

void TvgObject::AnimateFloatDelay(const std::string& APropertyName, float NewValue, float Duration, float Delay,
                                  TvgAnimationType AType, TvgInterpolationType AInterpolation) {
    TvgObject* ani = CreateAnimation("TvgFloatAnimation", APropertyName, Duration, AType, AInterpolation);
    SetPropValue(*ani, "StopValue", NewValue);
    SetPropValue(*ani, "Delay", Delay);
    dynamic_cast<IvgAnimation*>(ani)->SetOnFinish(FreeOnFinish());
    dynamic_cast<IvgAnimation*>(ani)->Start();
}

// Pumps messages while the animation runs. The pump may free the animation or this object, so
// both are held weakly. The wait ends at the latest 10 s after the run should have ended, so a
// looping animation cannot hold the caller for ever. Gives whether this object still exists.
bool TvgObject::WaitWhileRunning(TvgObject* animation) {
    TWeakRef<TComponent> self(this), ani(animation);
    auto seconds = [&](const char* prop) {
        return HasProperty(*animation, prop) ? GetPropValue(*animation, prop).ToFloat() : 0.0;
    };
    double runMs = (std::max(0.0, seconds("Duration")) + std::max(0.0, seconds("Delay"))) * 1000.0;
    int64_t deadline = DefaultClock().MonotonicMs() + int64_t(std::min(runMs, 3.6e6)) + 10000;
    while (TComponent* a = ani.Get()) {
        if (!dynamic_cast<IvgAnimation*>(a)->GetRunning()) break;
        if (DefaultClock().MonotonicMs() > deadline) break;
        vgProcessMessages();
        std::this_thread::yield();
    }
    return self.Get() != nullptr;
}

void TvgObject::AnimateFloatWait(const std::string& APropertyName, float NewValue, float Duration,
                                 TvgAnimationType AType, TvgInterpolationType AInterpolation) {
    TvgObject* ani = CreateAnimation("TvgFloatAnimation", APropertyName, Duration, AType, AInterpolation);
    SetPropValue(*ani, "StopValue", NewValue);
    TWeakRef<TComponent> weak(ani);
    dynamic_cast<IvgAnimation*>(ani)->Start();
    WaitWhileRunning(ani);
    delete weak.Get();
}

// The trigger walks ask it of every part of every look, and most parts are neither kind.
static IvgAnimation* AsAnimation(TvgObject* o) { return vgCrossCast<IvgAnimation>(o); }

void TvgObject::StartAnimation(const std::string& AName) {
    if (!children_) return;
    for (TvgObject* c : std::vector<TvgObject*>(*children_))
        if (IvgAnimation* a = AsAnimation(c); a && vgSameText(c->Name(), AName)) a->Start();
}

void TvgObject::StopAnimation(const std::string& AName) {
    if (!children_) return;
    std::vector<TvgObject*> copy(*children_);
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        if (IvgAnimation* a = AsAnimation(*it); a && vgSameText((*it)->Name(), AName)) a->Stop();
}

// Asked of every part of a look at each trigger (a row coming into view fires several): the fields
// are read directly rather than through the properties by name.
bool TvgObject::StyleChainChild(TvgObject* c) const {
    if (!c->IsVisual()) return false;
    const auto* v = static_cast<const TvgVisualObject*>(c);
    return v->Locked() && !v->HitTest();
}

bool TvgObject::HasTriggerParts() const {
    if (!children_) return false;
    for (TvgObject* c : *children_) {
        if (AsAnimation(c) || vgCrossCast<IvgTriggerEffect>(c)) return true;
        if (StyleChainChild(c) && c->HasTriggerParts()) return true;
    }
    return false;
}

void TvgObject::StopTriggerAnimation(TvgObject* AInstance) {
    if (!children_) return;
    for (TvgObject* c : std::vector<TvgObject*>(*children_)) {
        if (IvgAnimation* a = AsAnimation(c)) {
            if (!a->GetTrigger().empty()) a->Stop();
        } else if (StyleChainChild(c)) {
            c->StopTriggerAnimation(AInstance);
        }
    }
}

void TvgObject::StartTriggerAnimation(TvgObject* AInstance, const std::string& ATrigger) {
    StopTriggerAnimation(AInstance);
    if (!children_) return;
    for (TvgObject* c : std::vector<TvgObject*>(*children_)) {
        if (IvgAnimation* a = AsAnimation(c))
            a->StartTrigger(AInstance, ATrigger);
        else if (StyleChainChild(c))
            c->StartTriggerAnimation(AInstance, ATrigger);
    }
}

void TvgObject::StartTriggerAnimationWait(TvgObject* AInstance, const std::string& ATrigger) {
    StopTriggerAnimation(AInstance);
    if (!children_) return;
    // Messages pumped while waiting may free children: walk weak references to them.
    std::vector<TWeakRef<TComponent>> kids(children_->begin(), children_->end());
    TWeakRef<TComponent> instance(AInstance);
    for (auto& k : kids) {
        auto* c = static_cast<TvgObject*>(k.Get());
        if (!c) continue;
        if (IvgAnimation* a = AsAnimation(c)) {
            a->StartTrigger(static_cast<TvgObject*>(instance.Get()), ATrigger);
            if (!WaitWhileRunning(c)) return;  // this object was freed meanwhile
        } else if (StyleChainChild(c)) {
            TWeakRef<TComponent> self(this);
            c->StartTriggerAnimationWait(static_cast<TvgObject*>(instance.Get()), ATrigger);
            if (!self.Get()) return;
        }
    }
}

void TvgObject::ApplyTriggerEffect(TvgObject* AInstance, const std::string& ATrigger) {
    if (!children_) return;
    for (TvgObject* c : std::vector<TvgObject*>(*children_)) {
        if (auto* e = vgCrossCast<IvgTriggerEffect>(c))
            e->ApplyTrigger(AInstance, ATrigger);
        else if (StyleChainChild(c))
            c->ApplyTriggerEffect(AInstance, ATrigger);
    }
}
