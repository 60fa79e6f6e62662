/*
 * Holds style trees and the small named resources, such as brushes, that other properties look up.
 * A TvgResources keeps a style in two forms, as text and as the object tree read from it: a change
 * of the text runs ResourceChanged, which drops the old tree, reads a new one and tells the
 * registered scenes. The stored binary form fills the tree alone and leaves the text as it was
 * until FillStrings writes it. The default style lives apart, in one process-wide record that is
 * read on first demand.
 */
#include "vg_resources.h"

#include <algorithm>
#include <filesystem>

#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_control.h"
#include "vg_path.h"
#include "vg_registry.h"
#include "vg_visual.h"

// ---------------------------------------------------------------- brush, path and bitmap objects

const TClassInfo& TvgBrushObject::StaticClassInfo() {
    static const TClassInfo info = [] {
        using B = TvgBrushObject;
        TClassInfo c("TvgBrushObject", &TvgObject::StaticClassInfo(), TComponent::Factory<B>());
        c.AddObject<B>("Brush", [](B& o) { return static_cast<TPersistent*>(o.FBrush.get()); });
        return c;
    }();
    return info;
}

TvgBrushObject::TvgBrushObject(TComponent* AOwner)
    : TvgObject(AOwner),
      FBrush(std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFF)) {}
// Defined here because the header only declares TvgBrush, and a unique_ptr cannot delete an
// incomplete class.
TvgBrushObject::~TvgBrushObject() = default;
void TvgBrushObject::SetBrush(const TvgBrush& Value) { FBrush->Assign(Value); }
// The first name given also becomes the resource name while that is still empty. An object named
// "Brush1" gets the resource name "Brush1"; renaming it to "Brush2" later leaves the resource name
// alone, so look-ups by it go on working.
void TvgBrushObject::SetName(const std::string& Value) {
    if (Value != Name() && ResourceName().empty()) SetResourceName(Value);
    TvgObject::SetName(Value);
}

const TClassInfo& TvgPathObject::StaticClassInfo() {
    static const TClassInfo info = [] {
        using P = TvgPathObject;
        TClassInfo c("TvgPathObject", &TvgObject::StaticClassInfo(), TComponent::Factory<P>());
        c.AddObject<P>("Path", [](P& o) { return static_cast<TPersistent*>(o.FPath.get()); });
        return c;
    }();
    return info;
}

TvgPathObject::TvgPathObject(TComponent* AOwner) : TvgObject(AOwner), FPath(std::make_unique<TvgPathData>()) {}
TvgPathObject::~TvgPathObject() = default;
void TvgPathObject::SetPath(const TvgPathData& Value) { FPath->Assign(Value); }
void TvgPathObject::SetName(const std::string& Value) {
    // The test has to come before the base call: after it Name() would already equal Value and the
    // resource name would stay empty.
    if (Value != Name() && ResourceName().empty()) SetResourceName(Value);
    TvgObject::SetName(Value);
}

const TClassInfo& TvgBitmapObject::StaticClassInfo() {
    static const TClassInfo info = [] {
        using B = TvgBitmapObject;
        TClassInfo c("TvgBitmapObject", &TvgObject::StaticClassInfo(), TComponent::Factory<B>());
        c.AddObject<B>("Bitmap", [](B& o) { return static_cast<TPersistent*>(o.FBitmap.get()); });
        return c;
    }();
    return info;
}

// Starts with a 1 by 1 bitmap, so GetResourceBitmap has an object to return before a picture is
// assigned.
TvgBitmapObject::TvgBitmapObject(TComponent* AOwner) : TvgObject(AOwner), FBitmap(std::make_unique<TvgBitmap>(1, 1)) {}
TvgBitmapObject::~TvgBitmapObject() = default;
void TvgBitmapObject::SetBitmap(const TvgBitmap& Value) { FBitmap->Assign(Value); }
void TvgBitmapObject::SetName(const std::string& Value) {
    if (Value != Name() && ResourceName().empty()) SetResourceName(Value);
    TvgObject::SetName(Value);
}

// ---------------------------------------------------------------- style container

namespace {

// Accepts nullptr and roots that are not visual, and does nothing for them; the cast relies on
// IsVisual being true only for a TvgVisualObject.
void ShowInDesigner(TvgObject* Root) {
    if (Root && Root->IsVisual()) static_cast<TvgVisualObject*>(Root)->SetDesignHideSubtree(false);
}

// Follows the link Linux keeps to the running program; gives an empty string when the link cannot
// be read, which LoadFile takes as "no such folder".
std::string ProgramFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

const TClassInfo& TvgResources::StaticClassInfo() {
    static const TClassInfo info = [] {
        using R = TvgResources;
        TClassInfo c("TvgResources", &TComponent::StaticClassInfo(), TComponent::Factory<R>());
        c.AddObject<R>("Resource", [](R& o) { return static_cast<TPersistent*>(o.FResource.get()); });
        c.AddProperty<R>(
            "FileName", TPropKind::String, [](const R& o) { return o.FFileName; },
            [](R& o, const TVariant& v) { o.SetFileName(v.ToString()); }, "");
        return c;
    }();
    return info;
}

TvgResources::TvgResources(TComponent* AOwner) : TComponent(AOwner), FResource(std::make_unique<TvgWideStringList>()) {
    FResource->OnChange = [this](TPersistent* s) { ResourceChanged(s); };
}

TvgResources::~TvgResources() {
    Destroying();
    SetRoot(nullptr);
    FSceneList.clear();
    // The list outlives this body, so its handler is taken off before the members go; it would
    // call into a half-destroyed object.
    FResource->OnChange = nullptr;
}

// Takes ownership of Value. The field is changed before the old tree is freed, so code that asks
// for Root() during the deletion does not get the dying one.
void TvgResources::SetRoot(TvgObject* Value) {
    TvgObject* old = FRoot;
    FRoot = Value;
    delete old;
}

void TvgResources::ResourceChanged(TPersistent*) {
    SetRoot(nullptr);
    FReadError.clear();
    const std::string text = FResource->GetTextStr();
    TMemoryStream m(TBytes(text.begin(), text.end()));
    if (!text.empty()) {
        m.SetPosition(0);
        TComponent* read = CreateObjectFromTextStream(nullptr, m, FReadError);
        auto* root = dynamic_cast<TvgObject*>(read);
        // The text may describe a valid component that is no scene object. It has no owner, so it
        // is freed here, and the message is set because the reader itself reported none.
        if (read && !root) {
            delete read;
            FReadError = "the style's root object is not a scene object";
        }
        // Plain assignment is enough: SetRoot(nullptr) above has already freed the old tree.
        FRoot = root;
        ShowInDesigner(FRoot);
    }
    // Outside the condition on purpose: scenes must also hear of it when the text is empty or
    // could not be read, since their old style is gone.
    UpdateScenes();
}

void TvgResources::DefineProperties(TFiler& Filer) {
    Filer.DefineBinaryProperty(
        "ResourcesBin",
        [this](const TBytes& b) {
            TMemoryStream m(b);
            // Reads the tree directly, without passing through the text, so ResourceChanged does
            // not run and the steps it would take are done here.
            TComponent* read = CreateObjectFromBinStream(nullptr, m);
            auto* root = dynamic_cast<TvgObject*>(read);
            if (read && !root) delete read;
            SetRoot(root);
            FReadError = FRoot ? std::string() : "the stored style (ResourcesBin) could not be read";
            if (FRoot) {
                ShowInDesigner(FRoot);
                UpdateScenes();
            }
        },
        [this] {
            // Runs only when there is a tree: the last argument, FRoot != nullptr, tells the filer
            // whether there is anything to write.
            TMemoryStream m;
            FRoot->SaveToBinStream(m);
            return m.Bytes();
        },
        FRoot != nullptr);
}

void TvgResources::FillStrings() {
    if (!FRoot) return;
    TMemoryStream m;
    FRoot->SaveToStream(m);
    m.SetPosition(0);
    // With OnChange active, loading the text would run ResourceChanged, which would free the very
    // tree the text was just written from.
    TvgEventPause pause(FResource->OnChange);
    FResource->LoadFromStream(m);
}

void TvgResources::UpdateScenes() {
    // Walks a copy, so a scene that registers or unregisters during its update does not invalidate
    // the loop.
    for (IvgScene* s : std::vector<IvgScene*>(FSceneList)) s->UpdateResource();
}

void TvgResources::AddSceneUpdater(IvgScene* Scene) { FSceneList.push_back(Scene); }

// Takes out one entry per call, as AddSceneUpdater puts in one per call without looking for
// duplicates; an unknown scene is ignored.
void TvgResources::RemoveSceneUpdater(IvgScene* Scene) {
    auto it = std::find(FSceneList.begin(), FSceneList.end(), Scene);
    if (it != FSceneList.end()) FSceneList.erase(it);
}

void TvgResources::LoadFile() {
    if (FFileName.empty()) return;
    std::error_code ec;
    const std::string folder = ProgramFolder();
    // The program's folder is tried first, then the name as given, relative to the current
    // directory. An absolute FFileName replaces the folder in this join, so it is found as it
    // stands. When neither file exists the present style stays.
    std::filesystem::path beside = folder.empty() ? std::filesystem::path() : std::filesystem::path(folder) / FFileName;
    if (!folder.empty() && std::filesystem::is_regular_file(beside, ec))
        FResource->LoadFromFile(beside.string());
    else if (std::filesystem::is_regular_file(FFileName, ec))
        FResource->LoadFromFile(FFileName);
}

void TvgResources::SetFileName(const std::string& Value) {
    if (Value == FFileName) return;
    FFileName = Value;
    // While the form loads only the name is kept; Loaded then reads the file once, after the other
    // properties are in.
    if (!IsLoading()) LoadFile();
}

void TvgResources::Loaded() {
    TComponent::Loaded();
    // Comes after the stored properties, so an existing file replaces a style read from
    // ResourcesBin.
    LoadFile();
}

// ---------------------------------------------------------------- built-in default style

namespace {

// With tried set and root empty, the style was absent or failed to read; LoadDefaultStyleRoot then
// gives nullptr without another attempt.
struct DefaultStyle {
    std::unique_ptr<TvgObject> root;
    bool tried = false;
    std::string error;
    std::function<std::string()> source = [] { return vgDefaultStyleText(); };
};

// Kept for the life of the process and never torn down at exit: the live-object list it would
// report to may already be gone by then.
DefaultStyle& Default() {
    static DefaultStyle* d = new DefaultStyle;
    return *d;
}

}  // namespace

TvgObject* DefaultStyleRoot() { return Default().root.get(); }

TvgObject* LoadDefaultStyleRoot() {
    DefaultStyle& d = Default();
    if (d.root || d.tried) return d.root.get();
    // Set before the reading starts: a failed read is not repeated, and a look-up made by an
    // object being read gets nullptr instead of starting a second read.
    d.tried = true;
    if (!d.source) return nullptr;  // the program carries no default style
    // The text names control classes, so they must be registered before the reader meets them.
    vgRegisterControlClasses();
    const std::string text = d.source();
    if (text.empty()) return nullptr;
    TMemoryStream m(TBytes(text.begin(), text.end()));
    TComponent* read = CreateObjectFromTextStream(nullptr, m, d.error);
    auto* root = dynamic_cast<TvgObject*>(read);
    if (read && !root) {
        delete read;
        d.error = "the default style's root object is not a scene object";
    }
    d.root.reset(root);
    return root;
}

const std::string& DefaultStyleError() { return Default().error; }

// Frees the loaded tree at once, so pointers obtained earlier from DefaultStyleRoot or
// LoadDefaultStyleRoot must no longer be used.
void vgSetDefaultStyleSource(std::function<std::string()> Source) {
    DefaultStyle& d = Default();
    d.root.reset();
    d.tried = false;
    d.error.clear();
    d.source = std::move(Source);
}

void vgRegisterResourceClasses() {
    RegisterClass(TvgBrushObject::StaticClassInfo());
    RegisterClass(TvgPathObject::StaticClassInfo());
    RegisterClass(TvgBitmapObject::StaticClassInfo());
    RegisterClass(TvgResources::StaticClassInfo());
}
