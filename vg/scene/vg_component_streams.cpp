// Components in streams: the writer turns a component tree into a stream tree through the
// reflection, the reader applies a stream tree to components, creating the registered classes.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "vg_streams.h"

// ---------------------------------------------------------------- component writer

namespace {

// Where the property walk puts what it would write: the writer keeps the values, the matcher
// compares them with a tree written before. One walk, so the two cannot drift apart.
class PropSink {
public:
    virtual ~PropSink() = default;
    // Called in the order of the walk, which is also the order of the properties in the stream;
    // the matcher depends on that.
    virtual void Put(const std::string& prefix, const std::string& name, TStreamValue v) = 0;
    virtual void PutCollection(const std::string& prefix, const std::string& name, TCollection& coll) = 0;
    // A published value property as it stands: stored as ScalarValue makes it.
    virtual void PutScalar(const std::string& prefix, const TPropInfo& p, const TVariant& value);
    virtual bool Failed() const { return false; }  // the matcher has seen a difference: stop
};

void WalkPersistentProps(TPersistent& obj, const std::string& prefix, PropSink& sink);

// Lets an object's DefineProperties serve the walk: a property that has data is fetched through
// its write callback at once and handed to the sink under the current prefix. The read callbacks
// are ignored here.
class SinkFiler : public TFiler {
public:
    SinkFiler(const std::string& prefix, PropSink& sink) : prefix_(prefix), sink_(sink) {}
    void DefineProperty(const std::string& name, TReadValue, TWriteValue write, bool hasData) override {
        if (hasData && write && !sink_.Failed()) sink_.Put(prefix_, name, TStreamValue::FromVariant(write()));
    }
    void DefineBinaryProperty(const std::string& name, TReadBinary, TWriteBinary write, bool hasData) override {
        if (!hasData || !write || sink_.Failed()) return;
        TStreamValue v;
        v.Type = vaBinary;
        v.Binary = write();
        sink_.Put(prefix_, name, std::move(v));
    }

private:
    // Both members refer to what the walk holds, so a filer must not outlive the call that made
    // it.
    const std::string& prefix_;
    PropSink& sink_;
};

// Chooses the stored form by the declared kind, not by the variant's own type, so that an
// enumeration or a set travels by name and a reader looks the names up again.
TStreamValue ScalarValue(const TPropInfo& p, const TVariant& v) {
    TStreamValue s;
    switch (p.Kind) {
    case TPropKind::Enumeration:
        s.Type = vaIdent;
        s.Text = p.Enum ? p.Enum->NameOf(v.ToInt()) : v.ToString();
        if (s.Text.empty()) s = TStreamValue::FromVariant(v.ToInt());  // out of the names' range
        return s;
    case TPropKind::Set:
        s.Type = vaSet;
        // Bit i stands for Names[i]: a value of 5 (bits 0 and 2) stores Names[0] and Names[2]. The
        // limit of 64 keeps the shift within the width of the mask.
        if (p.Enum)
            for (size_t i = 0; i < p.Enum->Names.size() && i < 64; ++i)
                if (uint64_t(v.ToInt()) & (uint64_t(1) << i)) s.Names.push_back(p.Enum->Names[i]);
        return s;
    case TPropKind::Boolean: s.Type = v.ToBool() ? vaTrue : vaFalse; return s;
    case TPropKind::Integer: return TStreamValue::FromVariant(v.ToInt());
    case TPropKind::Float:
        s.Type = vaExtended;
        s.Float = v.ToFloat();
        return s;
    default: return TStreamValue::FromVariant(v);  // strings
    }
}

void PropSink::PutScalar(const std::string& prefix, const TPropInfo& p, const TVariant& value) {
    Put(prefix, p.Name, ScalarValue(p, value));
}

// The properties a class streams, in order: parents' first, each name once (the most derived
// declaration). Worked out once a class; class descriptions never change after they are made.
const std::vector<const TPropInfo*>& StreamedProps(const TClassInfo& cls) {
    static std::mutex lock;
    static std::unordered_map<const TClassInfo*, std::vector<const TPropInfo*>> known;
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(&cls);
    // The reference stays good after the lock is released, because the map's elements keep their
    // address when it grows and none is erased.
    if (it != known.end()) return it->second;
    std::vector<const TPropInfo*> props;
    for (const TPropInfo* p : cls.Properties())
        if (cls.FindProperty(p->Name) == p) props.push_back(p);  // else redeclared further down
    return known.emplace(&cls, std::move(props)).first->second;
}

// Visits the published properties first and the defined ones last, handing each to the sink under
// its dotted name. The writer and the matcher both rely on this order, so a change to what is
// skipped or when changes both the stream and the comparison.
void WalkPersistentProps(TPersistent& obj, const std::string& prefix, PropSink& sink) {
    for (const TPropInfo* p : StreamedProps(obj.ClassInfo())) {
        if (sink.Failed()) return;
        if (!p->IsStored(obj)) continue;
        if (p->Kind == TPropKind::Class) {
            TPersistent* sub = p->GetObject ? p->GetObject(obj) : nullptr;
            if (!sub) continue;
            if (auto* coll = dynamic_cast<TCollection*>(sub)) {
                // An empty collection leaves no trace in the stream, so a reader does not clear
                // the one its object already holds.
                if (coll->Count() == 0) continue;
                sink.PutCollection(prefix, p->Name, *coll);
            } else {
                // Sub-objects are flattened into dotted names instead of nested: with the prefix
                // "Fill." a property Color is put as "Fill.Color".
                WalkPersistentProps(*sub, prefix + p->Name + ".", sink);
            }
        } else if (p->Kind == TPropKind::Reference) {
            TPersistent* ref = p->GetObject ? p->GetObject(obj) : nullptr;
            auto* comp = dynamic_cast<TComponent*>(ref);
            if (!comp || comp->Name().empty()) continue;  // nothing a reader could find
            TStreamValue v;
            v.Type = vaIdent;
            // Only the name is stored; the reader looks it up among the root's components after
            // the whole tree has been read.
            v.Text = comp->Name();
            sink.Put(prefix, p->Name, std::move(v));
        } else {
            if (!p->Get) continue;
            TVariant value = p->Get(obj);
            // An empty Default means that none was declared, and the value is then put whatever it
            // is. A value left out here stays as the reader's new object has it.
            if (!p->Default.IsEmpty() && value == p->Default) continue;
            sink.PutScalar(prefix, *p, value);
        }
    }
    if (sink.Failed()) return;
    SinkFiler filer(prefix, sink);
    obj.DefineProperties(filer);
}

// Appends each value to a list under its full name. A collection becomes one entry whose items
// each carry their own list, filled by a nested sink.
class WriteSink : public PropSink {
public:
    explicit WriteSink(std::vector<TStreamProperty>& out) : out_(out) {}
    void Put(const std::string& prefix, const std::string& name, TStreamValue v) override {
        out_.push_back({prefix + name, std::move(v)});
    }
    void PutCollection(const std::string& prefix, const std::string& name, TCollection& coll) override {
        TStreamValue v;
        v.Type = vaCollection;
        for (int i = 0; i < coll.Count(); ++i) {
            TStreamItem item;
            WriteSink items(item.Props);
            // The names inside an item start afresh with an empty prefix, since the item and not
            // the path tells where they belong.
            WalkPersistentProps(*coll.Item(i), {}, items);
            v.Items.push_back(std::move(item));
        }
        out_.push_back({prefix + name, std::move(v)});
    }

private:
    std::vector<TStreamProperty>& out_;
};

// Equal down to the bits and the value kinds, so that equal trees make equal bytes.
bool SameValue(const TStreamValue& a, const TStreamValue& b);

// Order counts: the same properties in another order are not the same.
bool SameProps(const std::vector<TStreamProperty>& a, const std::vector<TStreamProperty>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Name != b[i].Name || !SameValue(a[i].Value, b[i].Value)) return false;
    return true;
}

// The floats are compared by their bytes, so 0.0 and -0.0 differ although == calls them equal, and
// a NaN matches another with the same bits.
bool SameValue(const TStreamValue& a, const TStreamValue& b) {
    if (a.Type != b.Type || a.Int != b.Int || std::memcmp(&a.Float, &b.Float, sizeof a.Float) != 0 ||
        a.Text != b.Text || a.Names != b.Names || a.Binary != b.Binary || a.List.size() != b.List.size() ||
        a.Items.size() != b.Items.size())
        return false;
    for (size_t i = 0; i < a.List.size(); ++i)
        if (!SameValue(a.List[i], b.List[i])) return false;
    for (size_t i = 0; i < a.Items.size(); ++i)
        if (!SameProps(a.Items[i].Props, b.Items[i].Props)) return false;
    return true;
}

// Walks the expected list in step with the properties of the live object: each put consumes one
// entry and must agree with it in name and value. The first difference sets failed_, which the
// walk asks for through Failed in order to stop early.
class MatchSink : public PropSink {
public:
    explicit MatchSink(const std::vector<TStreamProperty>& expected) : expected_(expected) {}
    void Put(const std::string& prefix, const std::string& name, TStreamValue v) override {
        const TStreamProperty* e = Next(prefix, name);
        // A null entry needs no handling, as Next has already recorded the failure.
        if (e && !SameValue(e->Value, v)) failed_ = true;
    }
    void PutScalar(const std::string& prefix, const TPropInfo& p, const TVariant& value) override {
        // An enumeration's name compared where it stands instead of copied (most style values).
        if (p.Kind == TPropKind::Enumeration && p.Enum && value.Type() == TVarType::Integer) {
            const int64_t i = value.ToInt();
            // The short way is taken only for an index that has a name. The rest goes through
            // ScalarValue, so that the number it falls back on is compared just as the writer
            // would store it.
            if (i >= 0 && i < int64_t(p.Enum->Names.size()) && !p.Enum->Names[size_t(i)].empty()) {
                const TStreamProperty* e = Next(prefix, p.Name);
                if (e && !(IsPlainIdent(e->Value) && e->Value.Text == p.Enum->Names[size_t(i)])) failed_ = true;
                return;
            }
        }
        PropSink::PutScalar(prefix, p, value);
    }
    void PutCollection(const std::string& prefix, const std::string& name, TCollection& coll) override {
        const TStreamProperty* e = Next(prefix, name);
        if (!e) return;
        if (e->Value.Type != vaCollection || e->Value.Items.size() != size_t(coll.Count())) {
            failed_ = true;
            return;
        }
        for (int i = 0; i < coll.Count() && !failed_; ++i) {
            MatchSink items(e->Value.Items[size_t(i)].Props);
            WalkPersistentProps(*coll.Item(i), {}, items);
            // An item must use up its whole list too, otherwise a property that has since returned
            // to its default would go unnoticed.
            failed_ = !items.Complete();
        }
    }
    bool Failed() const override { return failed_; }
    // Checks for leftovers as well: with five expected entries and only four puts nothing has
    // failed, but at_ is 4 and the trees differ.
    bool Complete() const { return !failed_ && at_ == expected_.size(); }

private:
    // What ScalarValue makes of an enumeration's name: the text and nothing else.
    static bool IsPlainIdent(const TStreamValue& v) {
        // Compared by bytes as in SameValue, so that a stored -0.0 does not pass for the plain
        // zero ScalarValue leaves.
        const double zero = 0;
        return v.Type == vaIdent && v.Int == 0 && std::memcmp(&v.Float, &zero, sizeof zero) == 0 && v.Names.empty() &&
               v.List.empty() && v.Items.empty() && v.Binary.empty();
    }
    // Takes the next expected entry if its name is prefix followed by name, otherwise records a
    // failure. Running out of entries counts as a failure too.
    const TStreamProperty* Next(const std::string& prefix, const std::string& name) {
        if (failed_ || at_ >= expected_.size()) {
            failed_ = true;
            return nullptr;
        }
        const TStreamProperty& e = expected_[at_++];
        // Compares in two pieces to spare joining the strings: "Fill." and "Color" have 5
        // characters each, so only a name of 10 is looked at further.
        if (e.Name.size() != prefix.size() + name.size() || e.Name.compare(0, prefix.size(), prefix) != 0 ||
            e.Name.compare(prefix.size(), std::string::npos, name) != 0) {
            failed_ = true;
            return nullptr;
        }
        return &e;
    }
    const std::vector<TStreamProperty>& expected_;
    size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace

void WritePersistentProps(TPersistent& obj, const std::string& prefix, std::vector<TStreamProperty>& out) {
    WriteSink sink(out);
    WalkPersistentProps(obj, prefix, sink);
}

// Makes the tree node for c and, through GetChildren, for what c reports as its children; being
// owned by c is not enough to be written. The depth starts at 0 for the root and bounds the
// recursion.
static TStreamObject ComponentToStreamObject(TComponent& c, TComponent& root, int depth) {
    if (depth > kMaxStreamDepth) throw EWriteError("Component tree too deep to stream");
    TStreamObject o;
    o.ClassName = c.ClassName();
    o.Name = c.Name();
    // csWriting covers the children as well, and is cleared on both ways out so that a failed
    // write does not leave the component marked.
    c.SetState(csWriting, true);
    try {
        WritePersistentProps(c, {}, o.Props);
        c.GetChildren(
            [&](TComponent* child) { o.Children.push_back(ComponentToStreamObject(*child, root, depth + 1)); }, &root);
    } catch (...) {
        c.SetState(csWriting, false);
        throw;
    }
    c.SetState(csWriting, false);
    return o;
}

TStreamObject ComponentToStreamObject(TComponent& root) { return ComponentToStreamObject(root, root, 0); }

void WriteComponent(TStream& stream, TComponent& root) { WriteBinaryStream(stream, ComponentToStreamObject(root)); }

// Follows the steps of ComponentToStreamObject without building a tree. The class, the name and
// the properties are tested before any child, so most differences show without descending.
static bool ComponentMatches(TComponent& c, TComponent& root, const TStreamObject& o, int depth) {
    if (depth > kMaxStreamDepth || o.ClassName != c.ClassName() || o.Name != c.Name()) return false;
    bool same = false;
    c.SetState(csWriting, true);
    try {
        MatchSink props(o.Props);
        WalkPersistentProps(c, {}, props);
        same = props.Complete();
        size_t at = 0;
        if (same)
            c.GetChildren(
                [&](TComponent* child) {
                    // GetChildren cannot be told to stop, so after a mismatch the remaining calls
                    // return at once.
                    if (!same) return;
                    same = at < o.Children.size() && ComponentMatches(*child, root, o.Children[at], depth + 1);
                    ++at;
                },
                &root);
        // Catches children that are gone: if the tree has three and the component reports two, all
        // calls agreed but at is 2.
        same = same && at == o.Children.size();
    } catch (...) {
        same = false;  // the writer meets the same failure and reports it
    }
    c.SetState(csWriting, false);
    return same;
}

bool ComponentMatchesStreamObject(TComponent& root, const TStreamObject& written) {
    return ComponentMatches(root, root, written, 0);
}

// ---------------------------------------------------------------- component reader

namespace {

// Offers one stream value to an object's DefineProperties. Only the first declaration with the
// wanted name, ignoring case, receives it; Found then tells the caller whether there was one.
class ReadFiler : public TFiler {
public:
    ReadFiler(const std::string& name, const TStreamValue& value) : name_(name), value_(value) {}
    void DefineProperty(const std::string& name, TReadValue read, TWriteValue, bool) override {
        if (Found || !vgSameText(name, name_)) return;
        // Set even when there is no read callback, in which case the value is accepted and
        // dropped.
        Found = true;
        if (value_.Type == vaBinary || value_.Type == vaCollection)
            throw EReadError("Invalid property value for " + name);
        if (read) read(value_.ToVariant());
    }
    void DefineBinaryProperty(const std::string& name, TReadBinary read, TWriteBinary, bool) override {
        if (Found || !vgSameText(name, name_)) return;
        Found = true;
        if (value_.Type != vaBinary) throw EReadError("Invalid property value for " + name);
        if (read) read(value_.Binary);
    }
    bool Found = false;

private:
    const std::string& name_;
    const TStreamValue& value_;
};

}  // namespace

// Returns only when OnError marks the error as handled, so each caller must then be able to go on
// without the failed item. Otherwise aborting_ tells the catch blocks further out to pass the
// exception on unchanged instead of reporting it a second time.
void TComponentReader::Error(const std::string& message) {
    bool handled = false;
    if (OnError) OnError(message, handled);
    if (!handled) {
        aborting_ = true;
        throw EReadError(message);
    }
}

void TComponentReader::ReadRootComponent(TStream& stream, TComponent& root) {
    // The whole stream is parsed before root is touched, so a stream that cannot be parsed leaves
    // root as it was.
    TStreamObject o = ReadBinaryStream(stream);
    ReadInto(o, root);
}

void TComponentReader::SetName(TComponent& c, std::string name) {
    if (OnSetName) OnSetName(name);
    try {
        c.SetName(name);
    } catch (const EConvertError& e) {
        // Only a refused name is turned into a reader error. TComponent::SetName throws before it
        // stores anything, so after a handled error the old name stands.
        Error(e.what());
    }
}

// A property path as found once: from an object of class Start, the sub-objects taken on the way
// (each with the class it had) and the setter at the end, or the name of a defined property.
struct TStreamReadMemo::Impl {
    struct Found {
        const TClassInfo* Start = nullptr;  // none yet: found the full way
        std::vector<std::pair<const TPropInfo*, const TClassInfo*>> Steps;
        const TPropInfo* Last = nullptr;
        int Enum = -1;        // an enumeration's value named in the tree, as its index
        std::string Defined;  // in lower case, when Last is none
    };
    // Kept and used by the thread that made the memo only (a style's copies are made where its
    // scene lives); reads on other threads find each setter by name, as without a memo. A setter
    // may read the same tree again meanwhile: entries stay where they are as others are added.
    std::thread::id Owner = std::this_thread::get_id();
    // The key is the address of the property in the tree. The tree must therefore stay in place
    // and unchanged for as long as its memo is used.
    std::unordered_map<const TStreamProperty*, Found> Props;
};

// Defined here because Impl is complete only from this point on, which making and deleting it
// require.
TStreamReadMemo::TStreamReadMemo() : impl_(std::make_unique<Impl>()) {}
TStreamReadMemo::~TStreamReadMemo() = default;

void TComponentReader::ReadInto(const TStreamObject& object, TComponent& root, TStreamReadMemo& Memo) {
    if (Memo.impl_->Owner != std::this_thread::get_id()) {
        ReadInto(object, root);
        return;
    }
    // memo_ points at the caller's object, so the former value is put back on both ways out; a
    // later plain read would otherwise follow a memo that may be gone.
    TStreamReadMemo* saved = memo_;
    memo_ = &Memo;
    try {
        ReadInto(object, root);
    } catch (...) {
        memo_ = saved;
        throw;
    }
    memo_ = saved;
}

// Reads in phases: names, properties and children first, then the references between components,
// then the end of csReading for all, and last the Loaded calls. A reference may name a component
// that comes later in the tree, which is why it waits until all of them exist.
void TComponentReader::ReadInto(const TStreamObject& object, TComponent& root) {
    root_ = &root;
    aborting_ = false;
    // A read that threw leaves its entries behind, so both lists start empty.
    loaded_.clear();
    fixups_.clear();
    root.SetState(csLoading | csReading, true);
    loaded_.push_back(&root);
    try {
        SetName(root, object.Name);
        ReadProps(root, object.Props, &root);
        ReadChildren(object, root, 1);
        for (Fixup& f : fixups_) {
            // A setter may have freed the holder in the meantime; f.Object would then point into
            // freed memory.
            if (!f.Holder.Get()) continue;
            // The root is not in its own component list, so its name is tested separately.
            TComponent* target = vgSameText(root.Name(), f.Target) ? &root : root.FindComponent(f.Target);
            if (!target) {
                Error("Unresolved reference to " + f.Target);
                continue;
            }
            f.Prop->SetObject(*f.Object, target);
        }
    } catch (...) {
        // After a failure the flags are cleared directly and Loaded is not called, since the
        // components are only partly read.
        for (auto& c : loaded_)
            if (TComponent* p = c.Get()) p->SetState(csLoading | csReading, false);
        throw;
    }
    // Done in a loop of its own, so that no component in the list is still marked as reading when
    // the first Loaded runs.
    for (auto& c : loaded_)
        if (TComponent* p = c.Get()) p->SetState(csReading, false);
    // Runs in the order of reading, root first. The references are weak because one Loaded may
    // free a component further down the list.
    for (auto& c : loaded_)
        if (TComponent* p = c.Get()) p->Loaded();
    fixups_.clear();
    loaded_.clear();
}

// Creates each child, reads its properties and then its own children before moving on to the next
// sibling. The root's children are at depth 1.
void TComponentReader::ReadChildren(const TStreamObject& object, TComponent& parent, int depth) {
    if (depth > kMaxStreamDepth) throw EReadError("Stream nesting too deep");
    for (const TStreamObject& co : object.Children) {
        const TClassInfo* cls = GetClass(co.ClassName);
        if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TComponent::StaticClassInfo())) {
            Error("Class " + co.ClassName + " not found");
            continue;  // handled: the object and its subtree are left out
        }
        // The root, not the parent in the tree, is passed as owner, so that every component read
        // can be found by name from the root.
        TPersistent* made = cls->Create(root_);
        // An object that answers the class checked above is a component: no cast by type needed.
        auto* child =
            made && &made->ClassInfo() == cls ? static_cast<TComponent*>(made) : dynamic_cast<TComponent*>(made);
        if (!child) {
            delete made;
            Error("Class " + co.ClassName + " is not a component");
            continue;
        }
        if (child->Owner() != root_) root_->InsertComponent(child);  // the root owns what it reads
        TWeakRef<TComponent> guard(child);
        child->SetState(csLoading | csReading, true);
        loaded_.push_back(child);
        // Named once it has its owner, so that a clash with a component already read is noticed,
        // and given its parent before its properties are set.
        SetName(*child, co.Name);
        child->SetParentComponent(&parent);
        ReadProps(*child, co.Props, child);
        // Setting the properties may have freed the child; its subtree is then skipped.
        if (guard.Get()) ReadChildren(co, *child, depth + 1);
    }
}

// holder is the component that obj is or belongs to. It is passed along so that a reference found
// inside a sub-object or a collection item can be dropped if that component goes.
void TComponentReader::ReadProps(TPersistent& obj, const std::vector<TStreamProperty>& props, TComponent* holder) {
    for (const TStreamProperty& p : props)
        if (!memo_ || !ApplyRemembered(obj, p, holder)) ApplyProperty(obj, p, holder);
}

// FindProperty (ignoring case, the most derived declaration) through a table made once a class:
// a stream names every property it sets, and styles are read again for every control.
static const TPropInfo* FindStreamProperty(const TClassInfo& cls, std::string& name) {
    static std::mutex lock;
    static std::unordered_map<const TClassInfo*, std::unordered_map<std::string, const TPropInfo*>> known;
    // Lowers the caller's own string, ASCII letters only. ApplyProperty goes on using it in that
    // form.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(&cls);
    if (it == known.end()) {
        std::unordered_map<std::string, const TPropInfo*> byName;
        for (const TPropInfo* p : cls.Properties()) {
            std::string key = p->Name;
            for (char& c : key)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            // A redeclared name comes up more than once in this loop, but FindProperty gives the
            // same declaration each time.
            byName[key] = cls.FindProperty(key);
        }
        it = known.emplace(&cls, std::move(byName)).first;
    }
    auto found = it->second.find(name);
    return found == it->second.end() ? nullptr : found->second;
}

// The way to a property found before from an object of the same class, taken again without
// looking names up; false when there is none, or a sub-object on the way has another class.
bool TComponentReader::ApplyRemembered(TPersistent& obj, const TStreamProperty& prop, TComponent* holder) {
    auto it = memo_->impl_->Props.find(&prop);
    // The same tree may be applied to a root of another class, whose setters differ, so the
    // starting class must match exactly.
    if (it == memo_->impl_->Props.end() || it->second.Start != &obj.ClassInfo()) return false;
    const TStreamReadMemo::Impl::Found& f = it->second;
    try {
        TPersistent* target = &obj;
        for (const auto& [p, cls] : f.Steps) {
            target = p->GetObject(*target);
            // Nothing has been set yet at this point, so the caller can still go the full way by
            // name.
            if (!target || &target->ClassInfo() != cls) return false;
        }
        // The index was looked up and checked against the names when it was remembered, so the
        // setter is called directly.
        if (f.Enum >= 0) {
            f.Last->Set(*target, TVariant(f.Enum));
            return true;
        }
        if (f.Last) {
            ApplyValue(*target, *f.Last, prop.Value, holder);
            return true;
        }
        ReadFiler filer(f.Defined, prop.Value);
        target->DefineProperties(filer);
        if (!filer.Found) Error("Property " + prop.Name + " does not exist");
    } catch (const std::exception& e) {
        if (aborting_) throw;
        Error("Error reading " + prop.Name + ": " + e.what());
    }
    // Also reached after a handled error: the property counts as dealt with and is not tried again
    // by name.
    return true;
}

// Follows a dotted name from obj to the last component, then sets a published property there or,
// if none has that name, offers the value to DefineProperties. The steps taken are gathered in
// found for the memo.
void TComponentReader::ApplyProperty(TPersistent& obj, const TStreamProperty& prop, TComponent* holder) {
    const std::string& path = prop.Name;
    const TStreamValue& value = prop.Value;
    TStreamReadMemo::Impl::Found found;
    // Kept for the next read of the same tree once the whole way is known, before the value is
    // set: a setter that refuses it refuses it the next time too, through the same way.
    auto remember = [&] {
        if (!memo_) return;
        found.Start = &obj.ClassInfo();
        // Moves found out, so this can be called only once and nothing may read found afterwards.
        memo_->impl_->Props[&prop] = std::move(found);
    };
    try {
        TPersistent* target = &obj;
        std::string_view rest = path;
        while (true) {
            size_t dot = rest.find('.');
            // For "Fill.Color" the first round takes "Fill" and leaves "Color" in rest; the second
            // finds no dot, so part is the last component.
            std::string part(rest.substr(0, dot));
            const TPropInfo* p = FindStreamProperty(target->ClassInfo(), part);  // part now in lower case
            if (dot == std::string_view::npos) {
                if (p) {
                    found.Last = p;
                    // These are the tests ApplyValue makes for an enumeration given by name. They
                    // must be at least as strict, because the remembered index later bypasses it.
                    if (p->Kind == TPropKind::Enumeration && value.Type == vaIdent && p->Enum && p->Set) {
                        const int i = p->Enum->IndexOf(value.Text);
                        if (i >= 0 && i < int(p->Enum->Names.size())) found.Enum = i;
                    }
                    remember();
                    ApplyValue(*target, *p, value, holder);
                    return;
                }
                ReadFiler filer(part, value);
                target->DefineProperties(filer);
                if (!filer.Found) {
                    Error("Property " + path + " does not exist");
                    return;
                }
                found.Defined = part;
                // Reached only after the defined property has taken its value; if its reader
                // throws, nothing is remembered and the next read looks the name up again.
                remember();
                return;
            }
            // The condition also moves target on to the sub-object. A missing one is reported like
            // an unknown name, since there is nothing to set the rest of the path on.
            if (!p || p->Kind != TPropKind::Class || !p->GetObject || !(target = p->GetObject(*target))) {
                Error("Property " + path + " does not exist");
                return;
            }
            // The class is kept because the same property may hold an object of another class next
            // time, on which the later steps would not apply.
            found.Steps.emplace_back(p, &target->ClassInfo());
            rest = rest.substr(dot + 1);
        }
    } catch (const std::exception& e) {
        // An exception thrown by Error itself already carries its message and goes through
        // unchanged.
        if (aborting_) throw;
        // A setter or a defined property's reader refused the value.
        Error("Error reading " + path + ": " + e.what());
    }
}

// Sets one property after checking that the type in the stream suits its kind; nothing is
// converted between unrelated types, and a property without a setter is reported the same way.
void TComponentReader::ApplyValue(TPersistent& obj, const TPropInfo& p, const TStreamValue& v, TComponent* holder) {
    // Comes back when OnError handles the error, so every case has to end without setting the
    // value after calling it.
    auto bad = [&] { Error("Invalid property value for " + p.Name); };
    TValueType t = v.Type;
    switch (p.Kind) {
    case TPropKind::Integer:
        if (vgIsIntType(t))
            p.Set ? p.Set(obj, TVariant(v.Int)) : bad();
        else
            bad();
        return;
    case TPropKind::Float:
        // Whole numbers are accepted as well, so a value stored as the integer 3 sets a float
        // property to 3.
        if (vgIsIntType(t) || vgIsFloatType(t) || t == vaCurrency)
            p.Set ? p.Set(obj, v.ToVariant()) : bad();
        else
            bad();
        return;
    case TPropKind::Boolean:
        if (t == vaTrue || t == vaFalse)
            p.Set ? p.Set(obj, TVariant(t == vaTrue)) : bad();
        else
            bad();
        return;
    case TPropKind::String:
        if (vgIsStringType(t))
            p.Set ? p.Set(obj, TVariant(v.Text)) : bad();
        else
            bad();
        return;
    case TPropKind::Enumeration: {
        // Takes a name or a number, with -1 standing for neither. Without a list of names only
        // numbers are accepted, and they have no upper limit here.
        int i = t == vaIdent && p.Enum ? p.Enum->IndexOf(v.Text) : vgIsIntType(t) ? int(v.Int) : -1;
        if (i < 0 || !p.Set || (p.Enum && i >= int(p.Enum->Names.size())))
            bad();
        else
            p.Set(obj, TVariant(i));
        return;
    }
    case TPropKind::Set: {
        if (t != vaSet || !p.Set) {
            bad();
            return;
        }
        // Built up completely before the setter is called: names with indexes 0 and 2 give 1 + 4 =
        // 5, and a single unknown name leaves the whole property unchanged.
        int64_t mask = 0;
        for (const std::string& n : v.Names) {
            int i = p.Enum ? p.Enum->IndexOf(n) : -1;
            if (i < 0 || i >= 64) {
                bad();
                return;
            }
            mask |= int64_t(uint64_t(1) << i);
        }
        p.Set(obj, TVariant(mask));
        return;
    }
    case TPropKind::Class: {
        TPersistent* sub = p.GetObject ? p.GetObject(obj) : nullptr;
        auto* coll = dynamic_cast<TCollection*>(sub);
        // Only a collection can be set as a whole; other sub-objects are reached through dotted
        // names.
        if (coll && t == vaCollection) {
            coll->BeginUpdate();
            try {
                // The stream's items replace the ones present instead of joining them.
                coll->Clear();
                for (const TStreamItem& item : v.Items) {
                    TCollectionItem* made = coll->Add();
                    ReadProps(*made, item.Props, holder);
                }
            } catch (...) {
                // Keeps BeginUpdate and EndUpdate paired when an item fails, so the collection
                // does not stay locked in its update.
                coll->EndUpdate();
                throw;
            }
            coll->EndUpdate();
        } else if (t != vaNil) {
            bad();
        }
        return;
    }
    case TPropKind::Reference:
        if (t == vaNil) {
            // Nil needs no lookup and is applied at once, unlike a name.
            if (p.SetObject) p.SetObject(obj, nullptr);
        } else if (t == vaIdent && p.SetObject && holder) {
            // Only noted here and resolved at the end of ReadInto. The holder is kept weakly
            // beside the plain pointer to obj, which is used only while the holder lives.
            fixups_.push_back({holder, &obj, &p, v.Text});
        } else {
            bad();
        }
        return;
    }
}
