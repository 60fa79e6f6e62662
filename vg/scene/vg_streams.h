#pragma once
// Component streams. The binary form begins with "TPF0" and holds one object: an optional prefix
// byte, the class name, the object name, its properties (name and typed value each, ended by 00)
// and its child objects (ended by 00). The text form says the same thing in words:
//
//   object Name: TClass
//     Prop.Path = value
//     Items = <
//       item
//         Offset = 0.5
//       end>
//     Data = {0A0B}
//     Lines.Strings = ('a' 'b')
//     object Child: TOther
//     end
//   end
//
// Both forms are read into and written from one tree (TStreamObject), which is also what the
// component reader and writer use, so the two converters and the object streaming share one
// parser per form. Every length in a binary stream is checked against what the stream still
// holds, and nesting is bounded, so hostile input ends in EReadError, never in an over-read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vg_component.h"
#include "vg_persistent.h"
#include "vg_strings.h"

enum TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

inline bool vgIsIntType(TValueType t) { return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64; }
inline bool vgIsStringType(TValueType t) {
    return t == vaString || t == vaLString || t == vaWString || t == vaUTF8String;
}
inline bool vgIsFloatType(TValueType t) { return t == vaExtended || t == vaSingle || t == vaDouble || t == vaDate; }

// A text form that cannot be parsed; the message names the line.
class EParserError : public EReadError {
public:
    using EReadError::EReadError;
};

// Nesting of objects, lists and collections a stream may have; deeper is refused.
inline constexpr int kMaxStreamDepth = 200;

// ---- the low-level writer and reader of values

class TWriter {
public:
    explicit TWriter(TStream& stream) : stream_(stream) {}
    void Write(const void* buffer, size_t count) { stream_.WriteBuffer(buffer, count); }
    void WriteValue(TValueType type);
    void WriteSignature();
    // One length byte and the UTF-8 bytes; a text longer than 255 bytes is cut at the last whole
    // character that fits.
    void WriteStr(const std::string& s);
    void WriteInteger(int64_t value);  // the smallest of vaInt8, vaInt16, vaInt32, vaInt64
    void WriteFloat(double value);     // vaExtended, 10 bytes
    void WriteSingle(float value);
    void WriteDouble(double value);
    void WriteCurrency(int64_t tenThousandths);
    void WriteDate(double value);
    // vaWString when the UTF-8 form is at least twice the character count, else vaUTF8String when
    // a byte is not ASCII, else vaLString from 256 bytes on, else vaString.
    void WriteString(const std::string& s);
    void WriteWideString(const std::string& s);  // vaWString: 32-bit count of UTF-16 units
    void WriteBoolean(bool value);
    void WriteIdent(const std::string& ident);
    void WriteBinary(const TBytes& data);
    void WriteSet(const std::vector<std::string>& names);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }

private:
    TStream& stream_;
};

class TReader {
public:
    explicit TReader(TStream& stream);
    void Read(void* buffer, size_t count);  // EReadError past the end
    TValueType ReadValue();
    TValueType NextValue();  // without consuming it
    bool EndOfList() { return NextValue() == vaNull; }
    void ReadListBegin();
    void ReadListEnd();
    void ReadSignature();  // EReadError "Invalid stream format" unless "TPF0"
    std::string ReadStr();
    int64_t ReadInteger();  // any of the four integer kinds
    double ReadFloat();     // vaExtended, vaSingle, vaDouble, vaDate, or an integer
    float ReadSingle();
    std::string ReadString();  // any string kind, as UTF-8
    std::string ReadWideString() { return ReadString(); }
    bool ReadBoolean();
    std::string ReadIdent();
    TBytes ReadBinary();
    // Reads whatever value comes next and drops it; EReadError for a kind it does not know, as
    // its length cannot be known.
    void SkipValue();
    int64_t Remaining();  // bytes left in the stream
    int Depth = 0;

private:
    void Need(int64_t count);
    TStream& stream_;
    int64_t size_;
};

// 80-bit extended-precision floats, as the binary form stores vaExtended.
void vgDoubleToExtended(double value, uint8_t out[10]);
double vgExtendedToDouble(const uint8_t in[10]);

// ---- the tree of a stream

struct TStreamProperty;

struct TStreamItem {
    std::vector<TStreamProperty> Props;
};

struct TStreamValue {
    TValueType Type = vaNull;
    int64_t Int = 0;                 // integers; vaCurrency in ten-thousandths
    double Float = 0;                // vaExtended, vaSingle, vaDate, vaDouble
    std::string Text;                // strings (UTF-8) and vaIdent
    std::vector<std::string> Names;  // vaSet
    std::vector<TStreamValue> List;  // vaList
    std::vector<TStreamItem> Items;  // vaCollection
    TBytes Binary;                   // vaBinary

    static TStreamValue FromVariant(const TVariant& v);  // Array -> vaList, Empty/Null -> vaNil
    TVariant ToVariant() const;                          // vaList -> Array, idents -> their text, sets -> "[a,b]"
    bool operator==(const TStreamValue& o) const;
};

struct TStreamProperty {
    std::string Name;
    TStreamValue Value;
    bool operator==(const TStreamProperty& o) const { return Name == o.Name && Value == o.Value; }
};

enum TFilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

struct TStreamObject {
    uint8_t Flags = 0;
    int64_t ChildPos = 0;  // with ffChildPos
    std::string ClassName;
    std::string Name;
    std::vector<TStreamProperty> Props;
    std::vector<TStreamObject> Children;
    bool operator==(const TStreamObject& o) const;
};

TStreamValue ReadStreamValue(TReader& reader);
void WriteStreamValue(TWriter& writer, const TStreamValue& value);
TStreamObject ReadStreamObject(TReader& reader);  // after the signature
void WriteStreamObject(TWriter& writer, const TStreamObject& object);

TStreamObject ReadBinaryStream(TStream& stream);  // signature and one object
void WriteBinaryStream(TStream& stream, const TStreamObject& object);
std::string StreamObjectToText(const TStreamObject& object);
TStreamObject TextToStreamObject(std::string_view text);  // EParserError

// The two converters, from the input's position to the output's.
void ObjectBinaryToText(TStream& input, TStream& output);
void ObjectTextToBinary(TStream& input, TStream& output);

// ---- components in streams

// Root and the children its GetChildren hands out, recursively, as published properties (written
// when stored and not default) followed by defined properties.
TStreamObject ComponentToStreamObject(TComponent& root);
void WriteComponent(TStream& stream, TComponent& root);
// Whether writing root now would give exactly this tree (names, values and their kinds, bit for
// bit), without building it: how a copy kept from an earlier write is known to be still right.
bool ComponentMatchesStreamObject(TComponent& root, const TStreamObject& written);
// The properties of one persistent object, with their dotted names (for sub-objects).
void WritePersistentProps(TPersistent& obj, const std::string& prefix, std::vector<TStreamProperty>& out);

class TStreamReadMemo;

// Reads a stream into an existing root: its properties, then its children, created from the
// registered classes with the root as owner and given their parent through SetParentComponent.
// Unknown properties, bad values, unregistered child classes (skipped with their subtree) and
// failing reads of defined properties go to OnError; when it does not mark them handled the read
// stops with EReadError. A broken stream always stops it. Loaded() runs on every component read,
// root included, once all of them are in place.
class TComponentReader {
public:
    std::function<void(const std::string& message, bool& handled)> OnError;
    std::function<void(std::string& name)> OnSetName;  // may change the names read

    void ReadRootComponent(TStream& stream, TComponent& root);
    void ReadInto(const TStreamObject& object, TComponent& root);
    // The same, for a tree read again and again: what finding each property's setter works out is
    // kept in Memo, which belongs to that tree alone and must not outlive it.
    void ReadInto(const TStreamObject& object, TComponent& root, TStreamReadMemo& Memo);

private:
    struct Fixup {
        TWeakRef<TComponent> Holder;  // the component whose property refers
        TPersistent* Object;          // the holder itself or one of its sub-objects
        const TPropInfo* Prop;
        std::string Target;
    };
    void Error(const std::string& message);
    void ReadProps(TPersistent& obj, const std::vector<TStreamProperty>& props, TComponent* holder);
    void ApplyProperty(TPersistent& obj, const TStreamProperty& prop, TComponent* holder);
    bool ApplyRemembered(TPersistent& obj, const TStreamProperty& prop, TComponent* holder);
    void ApplyValue(TPersistent& obj, const TPropInfo& p, const TStreamValue& value, TComponent* holder);
    void ReadChildren(const TStreamObject& object, TComponent& parent, int depth);
    void SetName(TComponent& c, std::string name);
    TComponent* root_ = nullptr;
    bool aborting_ = false;
    std::vector<TWeakRef<TComponent>> loaded_;
    std::vector<Fixup> fixups_;
    TStreamReadMemo* memo_ = nullptr;
};

// The setters a TComponentReader found for the properties of one tree, by the tree's own nodes.
class TStreamReadMemo {
public:
    TStreamReadMemo();
    ~TStreamReadMemo();
    TStreamReadMemo(const TStreamReadMemo&) = delete;
    TStreamReadMemo& operator=(const TStreamReadMemo&) = delete;

private:
    friend class TComponentReader;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
