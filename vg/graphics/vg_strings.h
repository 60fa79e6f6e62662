#pragma once
// TvgWideStrings: the library's list of texts, each paired with an object reference: indexed and
// name=value access, the lines and comma forms, files and streams (UTF-16 with a byte-order mark),
// and the component property "strings". TvgWideStringList is the concrete list: an item array with
// optional sorting, a duplicate policy, binary search and change notifications.
// Texts are UTF-8; where the list counts characters it counts Unicode characters, and files hold
// UTF-16. The list never owns, frees or looks inside the objects it carries.
#include <string>
#include <string_view>
#include <vector>

#include "vg_links.h"

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TvgWideStrings : public TPersistent {
    VG_DECLARE_CLASS
public:
    ~TvgWideStrings() override;

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& filer) override;

    virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
    virtual std::string Get(int Index) const = 0;
    virtual int GetCapacity() const;
    virtual int GetCount() const = 0;
    virtual void* GetObject(int Index) const;
    virtual std::string GetTextStr() const;
    virtual void Put(int Index, const std::string& S);
    virtual void PutObject(int Index, void* AObject);
    virtual void SetCapacity(int Value);
    virtual void SetTextStr(std::string_view Value);
    virtual void AddStrings(const TvgWideStrings& Strings);
    virtual void Exchange(int Index1, int Index2);
    virtual int IndexOf(const std::string& S) const;
    virtual int IndexOfName(const std::string& Name) const;
    virtual int IndexOfValue(const std::string& Value) const;
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromStream(TStream& Stream);
    virtual void Move(int CurIndex, int NewIndex);
    virtual void SaveToFile(const std::string& FileName) const;  // EFOpenError when it cannot be created
    virtual void SaveToAnsiFile(const std::string& FileName) const;
    virtual void SaveToStream(TStream& Stream) const;
    virtual void SetText(const char16_t* Text);  // a zero-terminated UTF-16 buffer
    virtual void Sort();
    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, void* AObject);
    virtual void Delete(int Index);
    virtual void Clear();

    int Count() const { return GetCount(); }
    int Capacity() const { return GetCapacity(); }
    std::string Items(int AIndex) const { return Get(AIndex); }
    void SetItem(int Index, const std::string& AText) { Put(Index, AText); }
    void Append(const std::string& S) { Add(S); }
    void InsertObject(int Index, const std::string& S, void* AObject);
    int IndexOfObject(const void* AObject) const;
    std::string GetName(int Index) const;
    std::string GetValue(const std::string& Name) const;
    void SetValue(const std::string& Name, const std::string& Value);
    std::string GetValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const std::string& Value);
    std::string Text() const { return GetTextStr(); }
    void SetTextValue(std::string_view Value) { SetTextStr(Value); }
    std::string GetCommaText() const;
    void SetCommaText(std::string_view Value);
    bool Equals(const TvgWideStrings& Strings) const;
    void BeginUpdate();
    void EndUpdate();

    bool CaseSensitive() const { return FCaseSensitive; }
    virtual void SetCaseSensitive(bool Value);
    bool Sorted() const { return FSorted; }
    virtual void SetSorted(bool Value);

    // The failure report of the list: it raises and shows nothing; callers go on as documented.
    void Error(const std::string& Msg, int Data) const;

protected:
    TvgWideStrings() = default;
    void AssignTo(TPersistent& Dest) const override;
    virtual void SetUpdateState(bool Updating);
    int UpdateCount() const { return FUpdateCount; }

    bool FCaseSensitive = false;
    bool FSorted = false;

private:
    int FUpdateCount = 0;
};

class TvgWideStringList : public TvgWideStrings {
    VG_DECLARE_CLASS
public:
    TvgWideStringList() = default;
    ~TvgWideStringList() override;

    int CompareStrings(const std::string& S1, const std::string& S2) const override;
    std::string Get(int Index) const override;
    // The string at an index known to be valid, not copied (loops over every string).
    const std::string& At(int Index) const { return FList[size_t(Index)].FString; }
    int GetCapacity() const override { return FCapacity; }
    int GetCount() const override { return int(FList.size()); }
    void* GetObject(int Index) const override;
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, void* AObject) override;
    void SetCapacity(int Value) override;  // below Count is refused
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const std::string& S) const override;
    void Insert(int Index, const std::string& S) override;
    void Sort() override;
    int Add(const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void SetSorted(bool Value) override;
    void SetCaseSensitive(bool Value) override;

    virtual void Changed();
    virtual void Changing();
    virtual bool Find(const std::string& S, int& Index) const;
    virtual bool FindByObject(const void* AObject, int& Index) const;

    TDuplicates Duplicates = dupIgnore;
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    bool SortByObject = false;

protected:
    void SetUpdateState(bool Updating) override;

private:
    struct TWideStringItem {
        std::string FString;
        void* FObject = nullptr;
    };
    bool IndexOk(int Index) const { return Index >= 0 && Index < GetCount(); }
    void InsertItem(int Index, const std::string& S);
    void Grow();
    void SortNow();
    void QuickSort(int L, int R);
    void QuickSortByObject(int L, int R);

    std::vector<TWideStringItem> FList;
    int FCapacity = 0;
};

// Text comparison of the lists: Unicode simple case folding first; with case sensitivity, texts
// equal but for case order lower case first. Deterministic, whatever the process locale.
int vgCompareWideText(std::string_view S1, std::string_view S2, bool CaseSensitive);

// Encodings at the file boundary.
std::u16string vgUtf8ToUtf16(std::string_view s);
std::string vgUtf16ToUtf8(std::u16string_view s);
