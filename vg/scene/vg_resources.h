#pragma once
// Style containers and named resources: TvgResources holds a style tree read from its text (or
// from a text file, or from its stored binary form), the scenes that use it are told when it
// changes; brush, path and bitmap objects are resources that properties elsewhere name; the
// library's built-in default style is read once, on the first look-up that needs it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_object.h"
#include "vg_strings.h"

class TvgBrush;
class TvgPathData;
class TvgBitmap;

class TvgBrushObject : public TvgObject, public IvgBrushSource {
    VG_DECLARE_CLASS
public:
    explicit TvgBrushObject(TComponent* AOwner);
    ~TvgBrushObject() override;
    TvgBrush* Brush() const { return FBrush.get(); }
    void SetBrush(const TvgBrush& Value);
    TvgBrush* GetResourceBrush() override { return FBrush.get(); }
    void SetName(const std::string& Value) override;

private:
    std::unique_ptr<TvgBrush> FBrush;
};

class TvgPathObject : public TvgObject, public IvgPathSource {
    VG_DECLARE_CLASS
public:
    explicit TvgPathObject(TComponent* AOwner);
    ~TvgPathObject() override;
    TvgPathData* Path() const { return FPath.get(); }
    void SetPath(const TvgPathData& Value);
    TvgPathData* GetResourcePath() override { return FPath.get(); }
    void SetName(const std::string& Value) override;

private:
    std::unique_ptr<TvgPathData> FPath;
};

class TvgBitmapObject : public TvgObject, public IvgBitmapSource {
    VG_DECLARE_CLASS
public:
    explicit TvgBitmapObject(TComponent* AOwner);
    ~TvgBitmapObject() override;
    TvgBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const TvgBitmap& Value);
    TvgBitmap* GetResourceBitmap() override { return FBitmap.get(); }
    void SetName(const std::string& Value) override;

private:
    std::unique_ptr<TvgBitmap> FBitmap;
};

class TvgResources : public TComponent {
    VG_DECLARE_CLASS
public:
    explicit TvgResources(TComponent* AOwner);
    ~TvgResources() override;

    // The style tree as text; every change re-reads the tree.
    TvgWideStringList& Resource() { return *FResource; }
    void SetResource(const TvgWideStrings& Value) { FResource->Assign(Value); }
    TvgObject* Root() const { return FRoot; }
    // Why the last read gave no root (the reader's message with its place); empty after a good read.
    const std::string& ReadError() const { return FReadError; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);

    void SetRoot(TvgObject* Value);  // frees the old root
    void FillStrings();              // Root's text into Resource, without re-reading it
    void UpdateScenes();
    void AddSceneUpdater(IvgScene* Scene);
    void RemoveSceneUpdater(IvgScene* Scene);
    const std::vector<IvgScene*>& Scenes() const { return FSceneList; }

    void Loaded() override;
    void DefineProperties(TFiler& Filer) override;

private:
    void ResourceChanged(TPersistent* Sender);
    void LoadFile();

    std::unique_ptr<TvgWideStringList> FResource;
    TvgObject* FRoot = nullptr;
    std::vector<IvgScene*> FSceneList;
    std::string FFileName;
    std::string FReadError;
};

// The built-in default style: its root after the first load, nullptr before it or when the style
// could not be read. LoadDefaultStyleRoot reads it at most once per process.
TvgObject* DefaultStyleRoot();
TvgObject* LoadDefaultStyleRoot();
// The reader's message when the built-in style did not read; empty otherwise.
const std::string& DefaultStyleError();
// The text form of the built-in style (compiled into the library).
const std::string& vgDefaultStyleText();
// For tests: replaces the built-in style's text (nullopt-like empty function: no style at all) and
// frees the loaded root so that the next look-up reads again.
void vgSetDefaultStyleSource(std::function<std::string()> Source);

void vgRegisterResourceClasses();
