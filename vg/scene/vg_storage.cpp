/*
 * Keeps a list of named values, each in an item whose type tag says which field holds the current
 * value, and moves the list to and from a component stream. Looking a name up creates the item
 * when it is absent, and loading uses the same lookup, so it merges into what is already stored.
 * Saving writes one root object with the items as its properties. The file methods pass through
 * that binary form and convert it to or from text, rewinding the memory stream in between.
 */
#include "vg_storage.h"

#include <algorithm>

const TClassInfo& TvgStorageItem::StaticClassInfo() {
    // Built on the first call. The parent's class info is fetched inside the initialiser, so it
    // exists first, whatever order the source files initialise in.
    static const TClassInfo info("TvgStorageItem", &TPersistent::StaticClassInfo(),
                                 TClassInfo::Factory<TvgStorageItem>());
    return info;
}

const TClassInfo& TvgStorage::StaticClassInfo() {
    static const TClassInfo info("TvgStorage", &TPersistent::StaticClassInfo(), TClassInfo::Factory<TvgStorage>());
    return info;
}

void TvgStorageItem::SetAsString(const std::string& Value) {
    // Only this field and the tag change. The other fields keep their old contents, so a reader
    // has to check Type() before choosing an accessor.
    FAsString = Value;
    FType = vaWString;
}

void TvgStorageItem::SetAsFloat(float Value) {
    FAsFloat = Value;
    FType = vaSingle;
}

void TvgStorageItem::SetAsInteger(int32_t Value) {
    FAsInteger = Value;
    FType = vaInt32;
}

// A Boolean has no field of its own: the tag is the value, and AsBool compares it with vaTrue.
void TvgStorageItem::SetAsBool(bool Value) { FType = Value ? vaTrue : vaFalse; }

TMemoryStream& TvgStorageItem::AsStream() {
    FType = vaBinary;
    // Created on first use and then kept, with contents and position, even if the item takes
    // another type in between.
    if (!FStream) FStream = std::make_unique<TMemoryStream>();
    return *FStream;
}

void TvgStorageItem::WriteValue(TWriter& W) {
    switch (FType) {
    case vaInt8:
    case vaInt16:
    // The writer picks the narrowest width, so 300 set as vaInt32 is stored as vaInt16 and has
    // that type after a reload.
    case vaInt32: W.WriteInteger(FAsInteger); break;
    case vaExtended:
    // Singles are stored as ten-byte extended values, which loses no digits but makes the type
    // vaExtended after a reload.
    case vaSingle: W.WriteFloat(FAsFloat); break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: W.WriteString(FAsString); break;
    case vaFalse:
    case vaTrue: W.WriteValue(FType); break;
    case vaBinary: W.WriteBinary(FStream ? FStream->Bytes() : TBytes()); break;
    default: break;  // the storage leaves such items out (see SaveToStream)
    }
}

void TvgStorageItem::ReadValue(TReader& R) {
    // Only peeks at the tag, because the typed reads below consume it themselves.
    FType = R.NextValue();
    switch (FType) {
    case vaInt8:
    case vaInt16:
    case vaInt32: FAsInteger = int32_t(R.ReadInteger()); break;
    case vaExtended: FAsFloat = float(R.ReadFloat()); break;
    case vaSingle: FAsFloat = R.ReadSingle(); break;
    case vaString:
    case vaLString:
    case vaUTF8String: FAsString = R.ReadString(); break;
    case vaWString: FAsString = R.ReadWideString(); break;
    case vaFalse:
    case vaTrue: R.ReadBoolean(); break;
    case vaBinary: {
        TBytes data = R.ReadBinary();  // its size is checked against the stream first
        TMemoryStream& s = AsStream();
        int64_t pos = s.Position();
        s.Clear();
        s.WriteBuffer(data.data(), data.size());
        // Keeps the caller's place in the stream as far as the new data allows: position 10 with a
        // new block of 4 bytes becomes 4.
        s.SetPosition(std::min<int64_t>(pos, s.Size()));
        break;
    }
    default:
        // A kind the storage has no field for is passed over whole, so the items after it still
        // read; a kind unknown to the stream format cannot be measured and ends the read.
        R.SkipValue();
        break;
    }
}

TvgStorage::TvgStorage() {
    // Unsorted, so items are saved in the order in which they were created.
    FItems.SetSorted(false);
    FItems.SetCaseSensitive(false);
    FItems.Duplicates = dupIgnore;
}

TvgStorage::~TvgStorage() {
    // The list holds plain pointers and the storage owns the items behind them, so they are freed
    // here.
    for (int i = 0; i < FItems.Count(); ++i) delete static_cast<TvgStorageItem*>(FItems.GetObject(i));
}

TvgStorageItem& TvgStorage::GetValues(const std::string& Name) {
    int i = FItems.IndexOf(Name);
    if (i >= 0) return *static_cast<TvgStorageItem*>(FItems.GetObject(i));
    // The smart pointer frees the item if adding it to the list throws; it lets go only once the
    // list holds the pointer.
    auto item = std::make_unique<TvgStorageItem>();
    FItems.AddObject(Name, item.get());
    return *item.release();
}

// Must name the same types as the cases of TvgStorageItem::WriteValue, since SaveToStream relies
// on it to decide whether a name may be written.
static bool HasWrittenForm(TValueType t) {
    switch (t) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaExtended:
    case vaSingle:
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
    case vaFalse:
    case vaTrue:
    case vaBinary: return true;
    default: return false;
    }
}

void TvgStorage::SaveToStream(TStream& S) {
    TMemoryStream buffer;  // the target sees the stream whole or not at all
    TWriter w(buffer);
    w.WriteSignature();
    w.WriteStr("Root");
    w.WriteStr("");
    for (int i = 0; i < FItems.Count(); ++i) {
        auto* item = static_cast<TvgStorageItem*>(FItems.GetObject(i));
        // An item without a value would leave a name without a value and break the stream.
        if (!HasWrittenForm(item->Type())) continue;
        w.WriteStr(FItems.Get(i));
        item->WriteValue(w);
    }
    // The first marker closes the properties and the second closes the root's empty list of
    // children; the converter to text expects both.
    w.WriteListEnd();
    w.WriteListEnd();
    S.WriteBuffer(buffer.Memory(), buffer.Bytes().size());
}

void TvgStorage::LoadFromStream(TStream& S) {
    TReader r(S);
    uint8_t signature[4];
    r.Read(signature, 4);  // any four bytes are accepted
    r.ReadStr();
    r.ReadStr();
    while (!r.EndOfList()) {
        std::string name = r.ReadStr();
        // A name already present, ignoring case, gets the new value; items that the stream does
        // not mention stay as they were.
        GetValues(name).ReadValue(r);
    }
}

void TvgStorage::SaveToFile(const std::string& FileName) {
    TMemoryStream bin, text;
    SaveToStream(bin);
    bin.SetPosition(0);
    ObjectBinaryToText(bin, text);
    // Opened only after the conversion has succeeded, so a failure before this point leaves an
    // existing file untouched.
    TFileStream f(FileName, TFileStream::fmCreate);
    f.WriteBuffer(text.Memory(), text.Bytes().size());
}

void TvgStorage::LoadFromFile(const std::string& FileName) {
    TFileStream f(FileName, TFileStream::fmOpenRead);
    TMemoryStream bin;
    // The whole text is parsed before loading begins, so a syntax error changes no item.
    ObjectTextToBinary(f, bin);
    bin.SetPosition(0);
    LoadFromStream(bin);
}
