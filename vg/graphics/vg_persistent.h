#pragma once
// The reflection core of the GUI library: persistent objects, the description of their classes
// (published properties, enumeration and set names, parent classes, a factory), the registry that
// finds classes by name, the filer through which an object adds its own stream properties, and
// collections. The stream engine (vg/scene) reads and writes objects only through what is here.
//
// A class takes part by declaring VG_DECLARE_CLASS in its body and defining StaticClassInfo():
//
//   const TClassInfo& TvgBounds::StaticClassInfo() {
//       static const TClassInfo info = [] {
//           TClassInfo c("TvgBounds", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgBounds>());
//           c.AddProperty<TvgBounds>("Left", TPropKind::Float,
//               [](const TvgBounds& b) { return TVariant(b.Left()); },
//               [](TvgBounds& b, const TVariant& v) { b.SetLeft(float(v.ToFloat())); });
//           return c;
//       }();
//       return info;
//   }
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vg_variant.h"

class TPersistent;
class TClassInfo;

using TBytes = std::vector<uint8_t>;

// "Cannot assign a %s to a %s" and the other refusals of the persistent model.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Kinds of published properties. Values travel as TVariant:
//   Integer, Float, Boolean, String: the value itself;
//   Enumeration: the ordinal (Integer); Set: a bit mask (Integer), bit i standing for Enum->Names[i];
//   Class: an owned sub-object (GetObject), streamed as its own properties under "Name.";
//          when the sub-object is a TCollection it streams as a collection;
//   Reference: a component that is not owned (GetObject / SetObject), streamed by its name.
enum class TPropKind : uint8_t { Integer, Float, Boolean, String, Enumeration, Set, Class, Reference };

struct TEnumInfo {
    std::string TypeName;
    std::vector<std::string> Names;             // index = ordinal
    int IndexOf(std::string_view name) const;   // ignoring case; -1 when unknown
    std::string NameOf(int64_t ordinal) const;  // empty when out of range
};

struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* Enum = nullptr;  // Enumeration and Set
    std::function<TVariant(const TPersistent&)> Get;
    std::function<void(TPersistent&, const TVariant&)> Set;     // empty: read only
    std::function<TPersistent*(const TPersistent&)> GetObject;  // Class and Reference
    std::function<void(TPersistent&, TPersistent*)> SetObject;  // Reference
    TVariant Default;                                // a value equal to it is not written; Empty: always written
    std::function<bool(const TPersistent&)> Stored;  // empty: always stored
    // An owned sub-object is taken over by copying unless this is set; value kinds and references
    // are writable when they have a setter.
    bool ReadOnly = false;

    bool IsStored(const TPersistent& obj) const { return !Stored || Stored(obj); }
    bool IsDefault(const TPersistent& obj) const;  // the value equals Default
    bool Writable() const;
};

// A handler that takes only the sender; every event accepts one, whatever its own signature.
using TNotifyEvent = std::function<void(TPersistent* Sender)>;

// A published event. Events are not streamed; a designer lists and assigns them by name.
struct TEventInfo {
    std::string Name;
    std::string TypeName;  // "TNotifyEvent", "TvgMouseEvent" ...
    std::function<bool(const TPersistent&)> Assigned;
    // The handler as a sender-only method: the one stored through SetMethod, or a plain notify
    // handler; empty for a handler of another signature set from code.
    std::function<TNotifyEvent(const TPersistent&)> GetMethod;
    // Stores the handler; one of another signature gets a wrapper that passes the sender on.
    std::function<void(TPersistent&, const TNotifyEvent&)> SetMethod;
};

// Wraps a sender-only method for an event of another signature; recognised by TEventInfo::GetMethod.
struct TvgMethodAdapter {
    TNotifyEvent Method;
    template <class... A>
    void operator()(TPersistent* Sender, A&&...) const {
        if (Method) Method(Sender);
    }
};

// Description of one class. Lives as long as the program (a function-local static).
class TClassInfo {
public:
    // Creates an instance; owner is the component owner for components and the collection for
    // collection items, nullptr otherwise. The caller takes what the owner does not own.
    using TFactory = std::function<TPersistent*(TPersistent* owner)>;

    TClassInfo(std::string name, const TClassInfo* parent, TFactory factory = {});

    const std::string& Name() const { return name_; }
    const TClassInfo* Parent() const { return parent_; }
    bool InheritsFrom(const TClassInfo& other) const;
    bool InheritsFrom(std::string_view className) const;  // ignoring case
    bool CanCreate() const { return bool(factory_); }
    TPersistent* Create(TPersistent* owner = nullptr) const;  // EConvertError when abstract

    // Own properties in declaration order; Properties() starts with the parents' ones.
    const std::vector<TPropInfo>& OwnProperties() const { return props_; }
    std::vector<const TPropInfo*> Properties() const;
    const TPropInfo* FindProperty(std::string_view name) const;  // ignoring case, parents too

    TPropInfo& Add(TPropInfo prop);

    // Published events, own ones in declaration order; Events() starts with the parents' ones.
    const std::vector<TEventInfo>& OwnEvents() const { return events_; }
    std::vector<const TEventInfo*> Events() const;
    const TEventInfo* FindEvent(std::string_view name) const;  // ignoring case, parents too
    TEventInfo& AddEvent(TEventInfo event);
    // An event held in a std::function member of C whose first argument is the sender.
    template <class C, class F>
    TEventInfo& AddEvent(std::string name, std::string typeName, F C::*member) {
        TEventInfo e;
        e.Name = std::move(name);
        e.TypeName = std::move(typeName);
        e.Assigned = [member](const TPersistent& o) { return bool(static_cast<const C&>(o).*member); };
        e.GetMethod = [member](const TPersistent& o) -> TNotifyEvent {
            const F& f = static_cast<const C&>(o).*member;
            if constexpr (std::is_same_v<F, TNotifyEvent>) {
                if (const auto* a = f.template target<TvgMethodAdapter>()) return a->Method;
                return f;
            } else {
                if (const auto* a = f.template target<TvgMethodAdapter>()) return a->Method;
                return {};
            }
        };
        e.SetMethod = [member](TPersistent& o, const TNotifyEvent& m) {
            F& f = static_cast<C&>(o).*member;
            if (!m)
                f = nullptr;
            else
                f = F(TvgMethodAdapter{m});
        };
        return AddEvent(std::move(e));
    }

    // Typed helpers: the getter takes const C&, the setter (C&, const TVariant&).
    template <class C, class G, class S>
    TPropInfo& AddProperty(std::string name, TPropKind kind, G get, S set, TVariant def = {}) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = kind;
        p.Get = [get](const TPersistent& o) { return TVariant(get(static_cast<const C&>(o))); };
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            p.Set = [set](TPersistent& o, const TVariant& v) { set(static_cast<C&>(o), v); };
        p.Default = std::move(def);
        return Add(std::move(p));
    }
    template <class C, class G, class S>
    TPropInfo& AddEnum(std::string name, const TEnumInfo& info, G get, S set, TVariant def = {}) {
        TPropInfo& p = AddProperty<C>(std::move(name), TPropKind::Enumeration, get, set, std::move(def));
        p.Enum = &info;
        return p;
    }
    template <class C, class G, class S>
    TPropInfo& AddSet(std::string name, const TEnumInfo& info, G get, S set, TVariant def = {}) {
        TPropInfo& p = AddProperty<C>(std::move(name), TPropKind::Set, get, set, std::move(def));
        p.Enum = &info;
        return p;
    }
    // An owned sub-object (TPersistent or TCollection); the getter returns it.
    template <class C, class G>
    TPropInfo& AddObject(std::string name, G get) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = TPropKind::Class;
        p.GetObject = [get](const TPersistent& o) -> TPersistent* {
            return get(const_cast<C&>(static_cast<const C&>(o)));
        };
        return Add(std::move(p));
    }
    // A reference to a component that is not owned.
    template <class C, class G, class S>
    TPropInfo& AddReference(std::string name, G get, S set) {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = TPropKind::Reference;
        p.GetObject = [get](const TPersistent& o) -> TPersistent* { return get(static_cast<const C&>(o)); };
        p.SetObject = [set](TPersistent& o, TPersistent* v) { set(static_cast<C&>(o), v); };
        return Add(std::move(p));
    }

    template <class T>
    static TFactory Factory() {
        return [](TPersistent*) -> TPersistent* { return new T(); };
    }
    // Collection items: T(TCollection*) inserts itself into the collection that owns it.
    template <class T>
    static TFactory ItemFactory();

private:
    std::string name_;
    const TClassInfo* parent_;
    TFactory factory_;
    std::vector<TPropInfo> props_;
    std::vector<TEventInfo> events_;
};

// The class registry: stream readers create only registered classes.
void RegisterClass(const TClassInfo& info);  // registering twice is harmless
void UnRegisterClass(const TClassInfo& info);
const TClassInfo* GetClass(std::string_view name);   // ignoring case; nullptr when not registered
const TClassInfo& FindClass(std::string_view name);  // EConvertError "Class X not found"

// Through DefineProperties an object adds stream properties of its own beside the published ones.
// hasData says whether the writer should write it; the reader calls the read callback when the
// stream holds the property.
class TFiler {
public:
    using TReadValue = std::function<void(const TVariant&)>;  // a text, number or list (Array)
    using TWriteValue = std::function<TVariant()>;
    using TReadBinary = std::function<void(const TBytes&)>;
    using TWriteBinary = std::function<TBytes()>;

    virtual ~TFiler() = default;
    virtual void DefineProperty(const std::string& name, TReadValue read, TWriteValue write, bool hasData) = 0;
    virtual void DefineBinaryProperty(const std::string& name, TReadBinary read, TWriteBinary write, bool hasData) = 0;
};

#define VG_DECLARE_CLASS                        \
public:                                         \
    static const TClassInfo& StaticClassInfo(); \
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

class TPersistent {
public:
    virtual ~TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    const std::string& ClassName() const { return ClassInfo().Name(); }
    bool InheritsFrom(const TClassInfo& info) const { return ClassInfo().InheritsFrom(info); }

    // Copies Source into this object; the base hands the work to Source.AssignTo, whose base
    // refuses with "Cannot assign a <source class> to a <this class>".
    virtual void Assign(const TPersistent& source);
    // Stream properties beyond the published ones; none in the base.
    virtual void DefineProperties(TFiler& filer);

protected:
    TPersistent() = default;
    virtual void AssignTo(TPersistent& dest) const;
};

// Reads and writes published properties by name. A path may be dotted ("Fill.Color"): every part
// but the last names a Class-kind property. Enumerations and sets accept and give their names
// ("vgBrushSolid", "[fsBold,fsItalic]") as strings, and their ordinals as integers.
// ResolveProperty gives the object that holds the last part; nullptr when a part is unknown.
const TPropInfo* ResolveProperty(TPersistent& root, std::string_view path, TPersistent*& holder);
bool HasProperty(TPersistent& obj, std::string_view path);
TVariant GetPropValue(TPersistent& obj, std::string_view path);                     // EConvertError when unknown
void SetPropValue(TPersistent& obj, std::string_view path, const TVariant& value);  // EConvertError
std::string SetToString(const TEnumInfo& info, int64_t mask);                       // "[a,b]"
int64_t StringToSet(const TEnumInfo& info, std::string_view text);                  // EConvertError on unknown names

class TCollection;

// One item of a collection; created by the collection, which owns it.
class TCollectionItem : public TPersistent {
    VG_DECLARE_CLASS
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollection* Collection() const { return collection_; }
    int Index() const;

protected:
    void Changed();  // tells the collection

private:
    friend class TCollection;
    TCollection* collection_;
};

// An ordered, owning list of items of one class.
class TCollection : public TPersistent {
    VG_DECLARE_CLASS
public:
    explicit TCollection(const TClassInfo& itemClass);
    ~TCollection() override;

    const TClassInfo& ItemClass() const { return itemClass_; }
    int Count() const { return int(items_.size()); }
    TCollectionItem* Item(int index) const;  // nullptr out of range
    TCollectionItem* Add();
    void Delete(int index);
    void Clear();
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void Assign(const TPersistent& source) override;  // items copied by their Assign

protected:
    // Called after every change (nullptr: many items) outside an update bracket.
    virtual void Update(TCollectionItem* item);

private:
    friend class TCollectionItem;
    void Changed(TCollectionItem* item);
    const TClassInfo& itemClass_;
    std::vector<TCollectionItem*> items_;  // owned
    int updateCount_ = 0;
};

template <class T>
TClassInfo::TFactory TClassInfo::ItemFactory() {
    return [](TPersistent* owner) -> TPersistent* { return new T(static_cast<TCollection*>(owner)); };
}

// ---- byte streams, on which persistent objects, images and lists are loaded and saved

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {  // the stream ended inside a value, or bad data
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {  // a file that cannot be opened or created
public:
    using EStreamError::EStreamError;
};

enum class TSeekOrigin : uint8_t { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    virtual size_t Read(void* buffer, size_t count) = 0;  // bytes actually read
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;  // the new position

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }
    int64_t Size();
    // All or nothing: EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    TBytes ReadRest();                                 // from the position to the end
    int64_t CopyFrom(TStream& source, int64_t count);  // count 0: the whole source from its start
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(TBytes data) : data_(std::move(data)) {}
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size);
    void Clear();
    const TBytes& Bytes() const { return data_; }
    const uint8_t* Memory() const { return data_.data(); }

private:
    TBytes data_;
    int64_t pos_ = 0;
};

class TFileStream : public TStream {
public:
    enum TMode : uint8_t { fmOpenRead, fmCreate, fmOpenReadWrite };
    TFileStream(const std::string& fileName, TMode mode);  // EFOpenError
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    std::FILE* file_ = nullptr;
};

// Text helpers shared by the reflection and the stream engine.
bool vgSameText(std::string_view a, std::string_view b);  // ASCII case-insensitive
