#pragma once
// TvgStorage: named, typed values (integers, floats, texts, Booleans, binary blocks) saved as a
// binary component stream of one object of class "Root", or as its text form in a file.
#include <memory>
#include <string>

#include "vg_persistent.h"
#include "vg_streams.h"
#include "vg_strings.h"

class TvgStorageItem : public TPersistent {
    VG_DECLARE_CLASS
public:
    TvgStorageItem() = default;

    TValueType Type() const { return FType; }
    const std::string& AsString() const { return FAsString; }
    void SetAsString(const std::string& Value);
    float AsFloat() const { return FAsFloat; }
    void SetAsFloat(float Value);
    int32_t AsInteger() const { return FAsInteger; }
    void SetAsInteger(int32_t Value);
    bool AsBool() const { return FType == vaTrue; }
    void SetAsBool(bool Value);
    TMemoryStream& AsStream();  // turns the item into a binary item

    void WriteValue(TWriter& W);  // nothing for a type that has no written form
    void ReadValue(TReader& R);

private:
    TValueType FType = vaNull;
    std::string FAsString;
    float FAsFloat = 0;
    int32_t FAsInteger = 0;
    std::unique_ptr<TMemoryStream> FStream;
};

class TvgStorage : public TPersistent {
    VG_DECLARE_CLASS
public:
    TvgStorage();
    ~TvgStorage() override;

    // The item of that name (ignoring case); a new one, of no type, when there is none.
    TvgStorageItem& GetValues(const std::string& Name);
    TvgStorageItem& operator[](const std::string& Name) { return GetValues(Name); }
    int Count() const { return FItems.Count(); }
    std::string NameOf(int Index) const { return FItems.Get(Index); }

    void SaveToStream(TStream& S);
    void LoadFromStream(TStream& S);
    void SaveToFile(const std::string& FileName);
    void LoadFromFile(const std::string& FileName);

private:
    TvgWideStringList FItems;
};
