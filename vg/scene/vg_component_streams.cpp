// Components in streams: the writer turns a component tree into a stream tree through the
// reflection, the reader applies a stream tree to components, creating the registered classes.
#include <algorithm>

#include "vg_streams.h"

// ---------------------------------------------------------------- component writer

namespace {

class WriteFiler : public TFiler {
public:
    WriteFiler(const std::string& prefix, std::vector<TStreamProperty>& out) : prefix_(prefix), out_(out) {}
    void DefineProperty(const std::string& name, TReadValue, TWriteValue write, bool hasData) override {
        if (hasData && write) out_.push_back({prefix_ + name, TStreamValue::FromVariant(write())});
    }
    void DefineBinaryProperty(const std::string& name, TReadBinary, TWriteBinary write, bool hasData) override {
        if (!hasData || !write) return;
        TStreamValue v;
        v.Type = vaBinary;
        v.Binary = write();
        out_.push_back({prefix_ + name, std::move(v)});
    }

private:
    const std::string& prefix_;
    std::vector<TStreamProperty>& out_;
};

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

}  // namespace

void WritePersistentProps(TPersistent& obj, const std::string& prefix, std::vector<TStreamProperty>& out) {
    for (const TPropInfo* p : obj.ClassInfo().Properties()) {
        if (!p->IsStored(obj)) continue;
        if (obj.ClassInfo().FindProperty(p->Name) != p) continue;  // redeclared further down
        if (p->Kind == TPropKind::Class) {
            TPersistent* sub = p->GetObject ? p->GetObject(obj) : nullptr;
            if (!sub) continue;
            if (auto* coll = dynamic_cast<TCollection*>(sub)) {
                if (coll->Count() == 0) continue;
                TStreamValue v;
                v.Type = vaCollection;
                for (int i = 0; i < coll->Count(); ++i) {
                    TStreamItem item;
                    WritePersistentProps(*coll->Item(i), {}, item.Props);
                    v.Items.push_back(std::move(item));
                }
                out.push_back({prefix + p->Name, std::move(v)});
            } else {
                WritePersistentProps(*sub, prefix + p->Name + ".", out);
            }
        } else if (p->Kind == TPropKind::Reference) {
            TPersistent* ref = p->GetObject ? p->GetObject(obj) : nullptr;
            auto* comp = dynamic_cast<TComponent*>(ref);
            if (!comp || comp->Name().empty()) continue;  // nothing a reader could find
            TStreamValue v;
            v.Type = vaIdent;
            v.Text = comp->Name();
            out.push_back({prefix + p->Name, std::move(v)});
        } else {
            if (!p->Get || p->IsDefault(obj)) continue;
            out.push_back({prefix + p->Name, ScalarValue(*p, p->Get(obj))});
        }
    }
    WriteFiler filer(prefix, out);
    obj.DefineProperties(filer);
}

static TStreamObject ComponentToStreamObject(TComponent& c, TComponent& root, int depth) {
    if (depth > kMaxStreamDepth) throw EWriteError("Component tree too deep to stream");
    TStreamObject o;
    o.ClassName = c.ClassName();
    o.Name = c.Name();
    c.SetState(csWriting, true);
    try {
        WritePersistentProps(c, {}, o.Props);
        c.GetChildren([&](TComponent* child) { o.Children.push_back(ComponentToStreamObject(*child, root, depth + 1)); },
                      &root);
    } catch (...) {
        c.SetState(csWriting, false);
        throw;
    }
    c.SetState(csWriting, false);
    return o;
}

TStreamObject ComponentToStreamObject(TComponent& root) { return ComponentToStreamObject(root, root, 0); }

void WriteComponent(TStream& stream, TComponent& root) { WriteBinaryStream(stream, ComponentToStreamObject(root)); }

// ---------------------------------------------------------------- component reader

namespace {

class ReadFiler : public TFiler {
public:
    ReadFiler(const std::string& name, const TStreamValue& value) : name_(name), value_(value) {}
    void DefineProperty(const std::string& name, TReadValue read, TWriteValue, bool) override {
        if (Found || !vgSameText(name, name_)) return;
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

void TComponentReader::Error(const std::string& message) {
    bool handled = false;
    if (OnError) OnError(message, handled);
    if (!handled) {
        aborting_ = true;
        throw EReadError(message);
    }
}

void TComponentReader::ReadRootComponent(TStream& stream, TComponent& root) {
    TStreamObject o = ReadBinaryStream(stream);
    ReadInto(o, root);
}

void TComponentReader::SetName(TComponent& c, std::string name) {
    if (OnSetName) OnSetName(name);
    try {
        c.SetName(name);
    } catch (const EConvertError& e) {
        Error(e.what());
    }
}

void TComponentReader::ReadInto(const TStreamObject& object, TComponent& root) {
    root_ = &root;
    aborting_ = false;
    loaded_.clear();
    fixups_.clear();
    root.SetState(csLoading | csReading, true);
    loaded_.push_back(&root);
    try {
        SetName(root, object.Name);
        ReadProps(root, object.Props, &root);
        ReadChildren(object, root, 1);
        for (Fixup& f : fixups_) {
            if (!f.Holder.Get()) continue;
            TComponent* target = vgSameText(root.Name(), f.Target) ? &root : root.FindComponent(f.Target);
            if (!target) {
                Error("Unresolved reference to " + f.Target);
                continue;
            }
            f.Prop->SetObject(*f.Object, target);
        }
    } catch (...) {
        for (auto& c : loaded_)
            if (TComponent* p = c.Get()) p->SetState(csLoading | csReading, false);
        throw;
    }
    for (auto& c : loaded_)
        if (TComponent* p = c.Get()) p->SetState(csReading, false);
    for (auto& c : loaded_)
        if (TComponent* p = c.Get()) p->Loaded();
    fixups_.clear();
    loaded_.clear();
}

void TComponentReader::ReadChildren(const TStreamObject& object, TComponent& parent, int depth) {
    if (depth > kMaxStreamDepth) throw EReadError("Stream nesting too deep");
    for (const TStreamObject& co : object.Children) {
        const TClassInfo* cls = GetClass(co.ClassName);
        if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TComponent::StaticClassInfo())) {
            Error("Class " + co.ClassName + " not found");
            continue;  // handled: the object and its subtree are left out
        }
        TPersistent* made = cls->Create(root_);
        auto* child = dynamic_cast<TComponent*>(made);
        if (!child) {
            delete made;
            Error("Class " + co.ClassName + " is not a component");
            continue;
        }
        if (child->Owner() != root_) root_->InsertComponent(child);  // the root owns what it reads
        TWeakRef<TComponent> guard(child);
        child->SetState(csLoading | csReading, true);
        loaded_.push_back(child);
        SetName(*child, co.Name);
        child->SetParentComponent(&parent);
        ReadProps(*child, co.Props, child);
        if (guard.Get()) ReadChildren(co, *child, depth + 1);
    }
}

void TComponentReader::ReadProps(TPersistent& obj, const std::vector<TStreamProperty>& props, TComponent* holder) {
    for (const TStreamProperty& p : props) ApplyProperty(obj, p.Name, p.Value, holder);
}

void TComponentReader::ApplyProperty(TPersistent& obj, const std::string& path, const TStreamValue& value,
                                     TComponent* holder) {
    try {
        TPersistent* target = &obj;
        std::string_view rest = path;
        while (true) {
            size_t dot = rest.find('.');
            std::string part(rest.substr(0, dot));
            const TPropInfo* p = target->ClassInfo().FindProperty(part);
            if (dot == std::string_view::npos) {
                if (p) {
                    ApplyValue(*target, *p, value, holder);
                    return;
                }
                ReadFiler filer(part, value);
                target->DefineProperties(filer);
                if (!filer.Found) Error("Property " + path + " does not exist");
                return;
            }
            if (!p || p->Kind != TPropKind::Class || !p->GetObject || !(target = p->GetObject(*target))) {
                Error("Property " + path + " does not exist");
                return;
            }
            rest = rest.substr(dot + 1);
        }
    } catch (const std::exception& e) {
        if (aborting_) throw;
        // A setter or a defined property's reader refused the value.
        Error("Error reading " + path + ": " + e.what());
    }
}

void TComponentReader::ApplyValue(TPersistent& obj, const TPropInfo& p, const TStreamValue& v, TComponent* holder) {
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
        if (coll && t == vaCollection) {
            coll->BeginUpdate();
            try {
                coll->Clear();
                for (const TStreamItem& item : v.Items) {
                    TCollectionItem* made = coll->Add();
                    ReadProps(*made, item.Props, holder);
                }
            } catch (...) {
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
            if (p.SetObject) p.SetObject(obj, nullptr);
        } else if (t == vaIdent && p.SetObject && holder) {
            fixups_.push_back({holder, &obj, &p, v.Text});
        } else {
            bad();
        }
        return;
    }
}
