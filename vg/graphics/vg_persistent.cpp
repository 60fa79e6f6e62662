/*
 * Describes classes at run time and uses those descriptions to make objects and reach their
 * properties by name; it also holds the collections and streams of the persistent model. Each
 * class description points to its parent, and lookups climb that chain, while a registry shared by
 * the whole program maps class names to descriptions. Reading or writing a property resolves a
 * dotted path object by object, then calls the accessor found on the last one. Collections own
 * their items, and each item keeps a link back, so both sides must be updated together. Streams
 * build their checked and bulk operations on Read, Write and Seek.
 */
#include "vg_persistent.h"

#include <algorithm>
#include <map>
#include <memory>

// Folds only A to Z, so other bytes, such as those of UTF-8 letters, must match exactly.
bool vgSameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// ---- enumerations and sets

int TEnumInfo::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (vgSameText(Names[i], name)) return int(i);
    return -1;
}

// An ordinal outside the list gives an empty string instead of an exception.
std::string TEnumInfo::NameOf(int64_t ordinal) const {
    if (ordinal < 0 || ordinal >= int64_t(Names.size())) return {};
    return Names[size_t(ordinal)];
}

// Bit i stands for the name at index i. With names A, B, C a mask of 5 gives "[A,C]", and bits
// that have no name are left out.
std::string SetToString(const TEnumInfo& info, int64_t mask) {
    std::string s = "[";
    bool first = true;
    // The limit of 64 keeps the shift below within the width of the mask; a wider shift is
    // undefined.
    for (size_t i = 0; i < info.Names.size() && i < 64; ++i) {
        if (!(uint64_t(mask) & (uint64_t(1) << i))) continue;
        if (!first) s += ',';
        s += info.Names[i];
        first = false;
    }
    return s + "]";
}

static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The inverse of SetToString, but more lenient: brackets may be missing, case is ignored, and
// blanks and empty elements are skipped. "[A, C]" gives 5, and an empty text gives 0.
int64_t StringToSet(const TEnumInfo& info, std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '[') text.remove_prefix(1);
    if (!text.empty() && text.back() == ']') text.remove_suffix(1);
    int64_t mask = 0;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view name = Trim(text.substr(0, comma));
        // Moves on before the name is examined, so the continue for an empty element cannot loop
        // forever. Without a comma the rest becomes empty and ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (name.empty()) continue;
        int i = info.IndexOf(name);
        if (i < 0 || i >= 64) throw EConvertError("Invalid property element: " + std::string(name));
        mask |= int64_t(uint64_t(1) << i);
    }
    return mask;
}

// ---- property descriptions

bool TPropInfo::IsDefault(const TPersistent& obj) const {
    // An empty Default means that none was declared, so such a property is never reported as
    // having its default value.
    if (Default.IsEmpty() || !Get) return false;
    return Get(obj) == Default;
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, TFactory factory)
    : name_(std::move(name)),
      parent_(parent),
      factory_(std::move(factory)) {}

// Compares descriptions by address, and a class counts as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* c = this; c; c = c->parent_)
        if (c == &other) return true;
    return false;
}

bool TClassInfo::InheritsFrom(std::string_view className) const {
    for (const TClassInfo* c = this; c; c = c->parent_)
        if (vgSameText(c->name_, className)) return true;
    return false;
}

TPersistent* TClassInfo::Create(TPersistent* owner) const {
    // A class described without a factory is treated as abstract.
    if (!factory_) throw EConvertError("Cannot create an instance of abstract class " + name_);
    return factory_(owner);
}

// The chain is collected from this class upwards and walked backwards, so ancestors' properties
// come first. A redeclared property appears once for each declaration, unlike in FindProperty. The
// pointers lead into the class descriptions and are not copies.
std::vector<const TPropInfo*> TClassInfo::Properties() const {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = this; c; c = c->parent_) chain.push_back(c);
    std::vector<const TPropInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const TPropInfo& p : (*it)->props_) out.push_back(&p);
    return out;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
    // The most derived declaration wins, so a class may redeclare a parent's property.
    for (const TClassInfo* c = this; c; c = c->parent_)
        for (const TPropInfo& p : c->props_)
            if (vgSameText(p.Name, name)) return &p;
    return nullptr;
}

// Returns the stored entry, so the caller can go on filling it in after it has been added.
TPropInfo& TClassInfo::Add(TPropInfo prop) {
    props_.push_back(std::move(prop));
    return props_.back();
}

// Same order as Properties: the root class first, this class last.
std::vector<const TEventInfo*> TClassInfo::Events() const {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = this; c; c = c->parent_) chain.push_back(c);
    std::vector<const TEventInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const TEventInfo& e : (*it)->events_) out.push_back(&e);
    return out;
}

// Climbs from this class, so the most derived declaration of an event wins.
const TEventInfo* TClassInfo::FindEvent(std::string_view name) const {
    for (const TClassInfo* c = this; c; c = c->parent_)
        for (const TEventInfo& e : c->events_)
            if (vgSameText(e.Name, name)) return &e;
    return nullptr;
}

TEventInfo& TClassInfo::AddEvent(TEventInfo event) {
    events_.push_back(std::move(event));
    return events_.back();
}

// What makes a property writable depends on its kind. A Class property needs only a way to reach
// its object, a Reference needs SetObject, and the rest need Set.
bool TPropInfo::Writable() const {
    if (ReadOnly) return false;
    switch (Kind) {
    case TPropKind::Class: return bool(GetObject);
    case TPropKind::Reference: return bool(SetObject);
    default: return bool(Set);
    }
}

// ---- class registry

namespace {
// Orders names with the same A to Z folding as vgSameText, so a lookup finds a class whatever the
// case of the name.
struct LowerLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            auto l = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            return l(x) < l(y);
        });
    }
};
std::map<std::string, const TClassInfo*, LowerLess>& Registry() {
    // Built on first use, so classes may register from static initialisers in other source files,
    // whatever order those run in.
    static std::map<std::string, const TClassInfo*, LowerLess> registry;
    return registry;
}
}  // namespace

// Only the address is kept, so the description must outlive its registration. A second class of
// the same name replaces the first.
void RegisterClass(const TClassInfo& info) { Registry()[info.Name()] = &info; }

void UnRegisterClass(const TClassInfo& info) {
    auto it = Registry().find(info.Name());
    // The address is checked because the name may have been taken over by another class, whose
    // entry must stay.
    if (it != Registry().end() && it->second == &info) Registry().erase(it);
}

const TClassInfo* GetClass(std::string_view name) {
    auto it = Registry().find(std::string(name));
    return it == Registry().end() ? nullptr : it->second;
}

// For callers that cannot go on without the class; GetClass returns null instead.
const TClassInfo& FindClass(std::string_view name) {
    const TClassInfo* c = GetClass(name);
    if (!c) throw EConvertError("Class " + std::string(name) + " not found");
    return *c;
}

// ---- persistent base

const TClassInfo& TPersistent::StaticClassInfo() {
    // No factory is given, so Create on this description throws.
    static const TClassInfo info("TPersistent", nullptr);
    return info;
}

// The receiver gets the first chance by overriding Assign. When it passes an unknown source down
// to here, the source may still copy itself through AssignTo, and if it does not, AssignTo throws.
void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

// ---- access by name

const TPropInfo* ResolveProperty(TPersistent& root, std::string_view path, TPersistent*& holder) {
    // For a path "A.B", A is looked up in the root's class, its object is fetched, and B is looked
    // up in the class of that object. The object's actual class is used, not the declared one.
    TPersistent* obj = &root;
    while (true) {
        size_t dot = path.find('.');
        std::string_view part = Trim(path.substr(0, dot));
        const TPropInfo* p = obj->ClassInfo().FindProperty(part);
        if (!p) return nullptr;
        // The last part has been reached. The holder is set only here, so it stays untouched when
        // the path fails.
        if (dot == std::string_view::npos) {
            holder = obj;
            return p;
        }
        // Only Class properties can be stepped through; a Reference in the middle of a path ends
        // the search.
        if (p->Kind != TPropKind::Class || !p->GetObject) return nullptr;
        obj = p->GetObject(*obj);
        if (!obj) return nullptr;
        path = path.substr(dot + 1);
    }
}

bool HasProperty(TPersistent& obj, std::string_view path) {
    TPersistent* holder = nullptr;
    return ResolveProperty(obj, path, holder) != nullptr;
}

TVariant GetPropValue(TPersistent& obj, std::string_view path) {
    TPersistent* holder = nullptr;
    const TPropInfo* p = ResolveProperty(obj, path, holder);
    if (!p || !p->Get) throw EConvertError("Unknown property: " + std::string(path));
    TVariant v = p->Get(*holder);
    // Enumerations and sets are returned as text, in the form SetPropValue accepts.
    if (p->Kind == TPropKind::Enumeration && p->Enum) return p->Enum->NameOf(v.ToInt());
    if (p->Kind == TPropKind::Set && p->Enum) return SetToString(*p->Enum, v.ToInt());
    return v;
}

void SetPropValue(TPersistent& obj, std::string_view path, const TVariant& value) {
    TPersistent* holder = nullptr;
    const TPropInfo* p = ResolveProperty(obj, path, holder);
    if (!p || !p->Set) throw EConvertError("Unknown or read-only property: " + std::string(path));
    TVariant v = value;
    // Text is turned into an ordinal or a mask before the setter runs, so an unknown name throws
    // and leaves the object unchanged. Values that are not strings go to the setter as given.
    if (p->Enum && value.IsString()) {
        if (p->Kind == TPropKind::Enumeration) {
            int i = p->Enum->IndexOf(Trim(value.ToString()));
            if (i < 0) throw EConvertError("Invalid property value: " + value.ToString());
            v = TVariant(i);
        } else {
            v = TVariant(StringToSet(*p->Enum, value.ToString()));
        }
    }
    p->Set(*holder, v);
}

// ---- collections

const TClassInfo& TCollectionItem::StaticClassInfo() {
    static const TClassInfo info("TCollectionItem", &TPersistent::StaticClassInfo(),
                                 TClassInfo::ItemFactory<TCollectionItem>());
    return info;
}

// The item lists itself but reports no change, since a derived constructor has yet to run.
// TCollection::Add sends the report once the item is complete.
TCollectionItem::TCollectionItem(TCollection* collection) : collection_(collection) {
    if (collection_) collection_->items_.push_back(this);
}

TCollectionItem::~TCollectionItem() {
    // The link is null when the collection itself is removing the item. Otherwise the item unlists
    // itself first and reports a general change, as a pointer to a dying item would be of no use.
    if (collection_) {
        auto& v = collection_->items_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        collection_->Changed(nullptr);
    }
}

// A linear search, so the index is right after deletions; -1 means the item is in no collection.
int TCollectionItem::Index() const {
    if (!collection_) return -1;
    const auto& v = collection_->items_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : int(it - v.begin());
}

void TCollectionItem::Changed() {
    if (collection_) collection_->Changed(this);
}

const TClassInfo& TCollection::StaticClassInfo() {
    static const TClassInfo info("TCollection", &TPersistent::StaticClassInfo());
    return info;
}

TCollection::TCollection(const TClassInfo& itemClass) : itemClass_(itemClass) {}

TCollection::~TCollection() {
    ++updateCount_;  // no change events from a dying collection
    // Each item is taken off the list and its link cut before deletion, so its destructor does not
    // reach back into the list.
    while (!items_.empty()) {
        TCollectionItem* item = items_.back();
        items_.pop_back();
        item->collection_ = nullptr;
        delete item;
    }
}

TCollectionItem* TCollection::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[size_t(index)];
}

TCollectionItem* TCollection::Add() {
    // The factory receives this collection as owner, and the item's constructor must have listed
    // it here. Until that is checked the smart pointer holds the object and destroys it if the
    // exception is thrown.
    std::unique_ptr<TPersistent> made(itemClass_.Create(this));
    auto* item = dynamic_cast<TCollectionItem*>(made.get());
    if (!item || item->collection_ != this)
        throw EConvertError("Class " + itemClass_.Name() + " does not make items of this collection");
    // From here the collection owns the item through its list.
    made.release();
    Changed(item);
    return item;
}

void TCollection::Delete(int index) {
    TCollectionItem* item = Item(index);
    if (item) delete item;  // its destructor unlists it and reports the change
}

void TCollection::Clear() {
    // An empty collection reports no change.
    if (items_.empty()) return;
    BeginUpdate();
    while (!items_.empty()) {
        TCollectionItem* item = items_.back();
        items_.pop_back();
        item->collection_ = nullptr;
        delete item;
    }
    EndUpdate();
}

void TCollection::EndUpdate() {
    // Only the outermost EndUpdate reports, once for the whole batch, and a surplus call does
    // nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) Update(nullptr);
}

void TCollection::Assign(const TPersistent& source) {
    auto* src = dynamic_cast<const TCollection*>(&source);
    // A source of another kind goes to the base class, which lets the source try AssignTo.
    if (!src) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    // The update count must drop again even if an item fails to copy, or the collection would stay
    // silent from then on. Items copied before the failure remain.
    try {
        Clear();
        for (TCollectionItem* item : src->items_) Add()->Assign(*item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed(TCollectionItem* item) {
    if (updateCount_ == 0) Update(item);
}

// ---- streams

int64_t TStream::Size() {
    // The size is found by seeking to the end, so the old position has to be put back.
    int64_t pos = Position();
    int64_t size = Seek(0, TSeekOrigin::End);
    SetPosition(pos);
    return size;
}

void TStream::ReadBuffer(void* buffer, size_t count) {
    // Turns a short read into an exception. A count of zero never reaches Read, so the buffer may
    // then be null, as it can be for an empty byte array in ReadRest.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

TBytes TStream::ReadRest() {
    int64_t left = Size() - Position();
    // A position past the end makes the difference negative, which is treated as nothing left.
    TBytes out(size_t(left > 0 ? left : 0));
    ReadBuffer(out.data(), out.size());
    return out;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of zero means the whole source from its start; any other count copies from the
    // source's current position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    uint8_t buf[8192];
    int64_t done = 0;
    while (done < count) {
        // Copies in pieces of at most 8192 bytes: 20000 bytes go as 8192, 8192 and 3616. If the
        // source runs short, ReadBuffer throws, and the pieces already written stay.
        size_t n = size_t(std::min<int64_t>(count - done, int64_t(sizeof buf)));
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        done += int64_t(n);
    }
    return done;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    // Seek allows a position past the end, so this test must come before the subtraction, whose
    // negative result would turn into a huge unsigned count.
    if (pos_ >= int64_t(data_.size())) return 0;
    size_t n = std::min(count, size_t(int64_t(data_.size()) - pos_));
    std::copy_n(data_.data() + pos_, n, static_cast<uint8_t*>(buffer));
    pos_ += int64_t(n);
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return 0;
    size_t end = size_t(pos_) + count;
    // Overwrites inside the data and grows it only as needed. With 4 bytes held and the position
    // at 6, writing 2 makes the size 8.
    if (end > data_.size()) data_.resize(end);
    std::copy_n(static_cast<const uint8_t*>(buffer), count, data_.data() + pos_);
    pos_ = int64_t(end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? pos_ : int64_t(data_.size());
    int64_t p = base + offset;
    // Clamped at the beginning only; a position past the end is kept and matters to the next
    // Write.
    pos_ = p < 0 ? 0 : p;
    return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(size_t(size < 0 ? 0 : size));
    // Shrinking pulls the position back to the new end, while growing leaves it where it was.
    if (pos_ > int64_t(data_.size())) pos_ = int64_t(data_.size());
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

TFileStream::TFileStream(const std::string& fileName, TMode mode) {
    // Creating empties an existing file and allows reading back. The remaining mode opens for
    // reading and writing but requires the file to exist.
    const char* m = mode == fmOpenRead ? "rb" : mode == fmCreate ? "w+b" : "r+b";
    file_ = std::fopen(fileName.c_str(), m);
    if (!file_)
        throw EFOpenError(std::string(mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") + fileName +
                          "\"");
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

// May return less than asked at the end of the file; ReadBuffer turns that into an exception.
size_t TFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }

size_t TFileStream::Write(const void* buffer, size_t count) { return std::fwrite(buffer, 1, count, file_); }

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    // A failed seek is not reported as such: the caller gets the current position and can compare
    // it with the one wanted.
    if (std::fseek(file_, long(offset), whence) != 0) return std::ftell(file_);
    return std::ftell(file_);
}
