/*
 * Fills a list box with pictures and reads their files on worker threads. AddFile makes an item
 * marked as pending; when the item's style is applied, ItemStyleApplied clears the mark and starts
 * a TvgImageThread, which decodes the file and posts the result back to the GUI thread. There the
 * bitmap is handed to the image, if that still exists, and the loader deletes itself. The item's
 * TagString holds the file name and its TagObject the image, and the selection and drag methods
 * depend on both. AddBitmap skips the loader and sets the picture directly.
 */
#include "vg_imagelists.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "EventLoop.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_text_image.h"

namespace {

TvgVisualObject* AsVisual(TvgObject* O) { return O && O->IsVisual() ? static_cast<TvgVisualObject*>(O) : nullptr; }

int gRunning = 0;  // loaders started and not yet delivered; GUI thread only

// The codec sets up its decoders lazily on first use; done once here on the GUI thread, before any
// loader starts, the loaders only read what is set up.
void PrepareCodec() {
    static bool prepared = false;
    if (prepared) return;
    // Set before the attempt, so a codec that fails is not tried again for each loader.
    prepared = true;
    try {
        TvgBitmap probe(1, 1);
        probe.Clear(0xFFFFFFFF);
        TMemoryStream stream;
        // Saving and then reading back runs the encoder as well as the decoder once.
        probe.SaveToStream(stream);
        stream.SetPosition(0);
        TvgBitmap back;
        back.LoadFromStream(stream);
    } catch (...) {
        // Without a codec the loaders find nothing to read either.
    }
}

std::string Lowered(std::string S) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

}  // namespace

// ---------------------------------------------------------------- loader

TvgImageLoadTarget::TvgImageLoadTarget(TvgImage* AImage) : FImage(AImage) {
    // Asks to be told when the image is freed, so that FreeNotification can clear the pointer
    // while a loader is still running.
    if (FImage) FImage->AddFreeNotify(this);
}

TvgImageLoadTarget::~TvgImageLoadTarget() {
    if (FImage) FImage->RemoveFreeNotify(this);
}

void TvgImageLoadTarget::FreeNotification(TPersistent* AObject) {
    if (AObject == FImage) FImage = nullptr;
}

TvgImageThread::TvgImageThread(TvgImage* AImage, const std::string& AFileName, bool AUseThumbnails)
    : FTarget(std::make_shared<TvgImageLoadTarget>(AImage)),
      FTempBitmap(std::make_unique<TvgBitmap>()),
      FFileName(AFileName),
      FUseThumbnails(AUseThumbnails) {
    // The size is copied here, on the GUI thread, so that Execute never has to touch the image
    // from the worker.
    if (AImage) {
        FFitWidth = AImage->Width();
        FFitHeight = AImage->Height();
    }
}

// After a normal delivery the thread is already joined and this does nothing. A loader whose Start
// failed has no thread to wait for either.
TvgImageThread::~TvgImageThread() {
    if (FThread.joinable()) FThread.join();
}

int TvgImageThread::Running() { return gRunning; }

void TvgImageThread::Start() {
    PrepareCodec();
    // Has to be set before the thread starts, since the worker reads it to post its result.
    FLoop = &TEventLoop::Instance();
    FThread = std::jthread([this] {
        Execute();
        // The last step of the worker; the GUI thread joins it and frees the loader.
        FLoop->Post([this] {
            // Runs on the GUI thread. The posted call holds a bare pointer to the loader, so once
            // Start has succeeded nobody else may delete it, and nothing may touch a member after
            // the delete.
            DeliverBitmap();
            --gRunning;
            delete this;
        });
    });
    // Reached only if the thread was created, so a failed start leaves the count alone. The
    // matching decrement is posted to this same thread and can't run before this line.
    ++gRunning;
}

void TvgImageThread::Execute() {
    // Everything is caught because an exception leaving a thread's function would end the program.
    try {
        // An image that had no size yet when the loader was made gives no box to fit, so the file
        // is then read in full.
        if (FUseThumbnails && FFitWidth > 0 && FFitHeight > 0)
            FTempBitmap->LoadThumbnailFromFile(FFileName, FFitWidth, FFitHeight, true);
        else
            FTempBitmap->LoadFromFile(FFileName, 0);
    } catch (...) {
        // A file that cannot be read leaves the picture empty.
        FTempBitmap = std::make_unique<TvgBitmap>();
    }
}

void TvgImageThread::DeliverBitmap() {
    // The worker posts just before it ends and may still be finishing. The join makes sure it is
    // done before its bitmap is read and the loader deleted.
    if (FThread.joinable()) FThread.join();
    TvgImage* image = FTarget->Image();
    // A target freed meanwhile (its item removed, the list cleared) gets nothing.
    if (image && !FTempBitmap->IsEmpty()) image->SetBitmap(*FTempBitmap);
    FTempBitmap.reset();
}

// ---------------------------------------------------------------- item

const TClassInfo& TvgImageListBoxItem::StaticClassInfo() {
    static const TClassInfo info("TvgImageListBoxItem", &TvgListBoxItem::StaticClassInfo(),
                                 TComponent::Factory<TvgImageListBoxItem>());
    return info;
}

TvgText* TvgImageListBoxItem::Text() { return dynamic_cast<TvgText*>(FindResource("text")); }

void TvgImageListBoxItem::ApplyStyleParts() {
    TvgListBoxItem::ApplyStyleParts();
    auto* list = dynamic_cast<TvgImageListBox*>(ListBox());
    // The item may sit in some other list, or in none; it then keeps the look the base class gave
    // it.
    if (!list) return;
    if (TvgVisualObject* border = AsVisual(FindResource("textborder"))) border->SetVisible(list->ShowFileName());
    // Shows the last part of the path: "pics/cat.jpg" becomes "cat.jpg".
    if (TvgText* t = Text()) t->SetText(std::filesystem::path(TagString).filename().string());
}

// ---------------------------------------------------------------- list

const TClassInfo& TvgImageListBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgImageListBox;
        TClassInfo c("TvgImageListBox", &TvgListBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "ShowFileName", TPropKind::Boolean, [](const C& o) { return o.FShowFileName; },
            [](C& o, const TVariant& v) { o.SetShowFileName(v.ToBool()); }, false);
        c.AddProperty<C>(
            "ItemHeight", TPropKind::Float, [](const C& o) { return double(o.FItemHeight); },
            [](C& o, const TVariant& v) { o.SetItemHeight(float(v.ToFloat())); }, 100.0);
        c.AddProperty<C>(
            "UseThumbnails", TPropKind::Boolean, [](const C& o) { return o.FUseThumbnails; },
            [](C& o, const TVariant& v) { o.SetUseThumbnails(v.ToBool()); }, true);
        return c;
    }();
    return info;
}

TvgImageListBox::TvgImageListBox(TComponent* AOwner) : TvgListBox(AOwner) {
    // Starts the items as high as the list is wide, in whole units: a width of 150.7 gives 150.
    FItemHeight = float(int(Width()));
    SetResource("listboxstyle");
}

bool TvgImageListBox::IsPictureFile(const std::string& AFile) {
    // Both sides are lowered, so "A.JPG" gives ".jpg" and matches the entry "*.jpg" once its star
    // is removed. Whole entries are compared, so ".jp" does not match.
    const std::string ext = Lowered(std::filesystem::path(AFile).extension().string());
    if (ext.empty() || !DefaultFilterClass) return false;
    std::string types;
    try {
        types = Lowered(DefaultFilterClass()->GetFileTypes());
    } catch (...) {
        return false;
    }
    // "*.bmp;*.jpg;...": the extension with its dot, between separators.
    size_t from = 0;
    while (from <= types.size()) {
        // find answers npos after the last separator; min turns that into the end of the text, so
        // the last entry needs no semicolon behind it.
        const size_t end = std::min(types.find(';', from), types.size());
        std::string entry = types.substr(from, end - from);
        if (entry.rfind('*', 0) == 0) entry.erase(0, 1);
        if (entry == ext) return true;
        from = end + 1;
    }
    return false;
}

TvgImageListBoxItem* TvgImageListBox::NewItem(const std::string& AFile) {
    auto* item = new TvgImageListBoxItem(this);
    item->SetParent(this);
    item->SetHeight(FItemHeight);
    // Items and their images are made at run time, and this keeps them out of the saved form.
    item->SetStored(false);
    auto* image = new TvgImage(item);
    image->SetParent(item);
    image->SetAlign(vaClient);
    image->SetStored(false);
    image->SetLocked(true);
    // Lets the mouse reach the item beneath, so that a click on the picture selects it.
    image->SetHitTest(false);
    // Leaves 20 below the picture when file names are shown. This is decided once, as the item is
    // made, so changing ShowFileName later does not alter this padding.
    image->Padding()->SetRect(vgRect(4, 4, 4, FShowFileName ? 20 : 4));
    item->TagString = AFile;
    // The one link from item to picture: GetImage, SelectedImage and the loader all find the image
    // through it.
    item->TagObject = image;
    return item;
}

void TvgImageListBox::AddFile(const std::string& AFile) {
    if (IsPictureFile(AFile)) {
        TvgImageListBoxItem* item = NewItem(AFile);
        item->OnApplyResource = [this](TPersistent* Sender) { ItemStyleApplied(Sender); };
        // No file is read yet. The load waits for the item's style, so adding a large folder does
        // not start a thread for each file at once.
        item->SetLoadPending(true);
    }
    if (Count() == 1) SetItemIndex(0);
}

void TvgImageListBox::AddFolder(const std::string& Folder) {
    std::error_code ec;
    BeginUpdate();
    // With the error code passed in, a folder that can't be opened gives an empty range instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
        // Subfolders are skipped, not searched.
        if (entry.is_directory(ec)) continue;
        AddFile((std::filesystem::path(Folder) / entry.path().filename()).string());
    }
    EndUpdate();
    // Selects the first item of the whole list, so a selection made before the call is replaced.
    if (Count() > 0) SetItemIndex(0);
}

void TvgImageListBox::AddBitmap(const std::string& AFile, const TvgBitmap& ABitmap) {
    TvgImageListBoxItem* item = NewItem(AFile);
    auto* image = static_cast<TvgImage*>(item->TagObject);
    if (FUseThumbnails && ABitmap.Width() > 0 && ABitmap.Height() > 0) {
        TvgRect r = vgRect(0, 0, float(ABitmap.Width()), float(ABitmap.Height()));
        // The thumbnail is bounded by a square of the list's own height, not by the item's height.
        vgFitRect(r, vgRect(0, 0, Height(), Height()));
        // A very flat picture can shrink to nothing: a height of 0.2 rounds to 0 and is raised to
        // 1, so the bitmap has an area to draw on.
        const int w = std::max(1, vgRound(r.Right - r.Left)), h = std::max(1, vgRound(r.Bottom - r.Top));
        TvgBitmap thumb(w, h);
        thumb.Clear(0);
        if (TvgCanvas* c = thumb.GetCanvas()) {
            if (c->BeginScene()) {
                c->DrawBitmap(const_cast<TvgBitmap&>(ABitmap),
                              vgRect(0, 0, float(ABitmap.Width()), float(ABitmap.Height())),
                              vgRect(0, 0, float(w), float(h)), 1);
                c->EndScene();
            }
        }
        image->SetBitmap(thumb);
    } else {
        image->SetBitmap(ABitmap);
    }
    Realign();
    if (Count() == 1) SetItemIndex(0);
}

void TvgImageListBox::ItemStyleApplied(TPersistent* Sender) {
    auto* item = dynamic_cast<TvgImageListBoxItem*>(Sender);
    // A style can be applied more than once, and items from AddBitmap also have a file name; the
    // pending mark is what tells that a load is still due.
    if (!item || !item->LoadPending() || item->TagString.empty()) return;
    item->SetLoadPending(false);  // one load per item
    auto loader =
        std::make_unique<TvgImageThread>(dynamic_cast<TvgImage*>(item->TagObject), item->TagString, FUseThumbnails);
    // If no thread can be created, the unique_ptr still owns the loader and frees it on return.
    // Ownership is given up only after Start has succeeded.
    try {
        loader->Start();
    } catch (const std::system_error&) {
        return;  // no thread to be had: the item stays without its picture
    }
    loader.release();  // it frees itself once its picture is delivered
}

TvgImage* TvgImageListBox::GetImage(int Index) const {
    TvgVisualObject* item = ItemByIndex(Index);
    return item ? dynamic_cast<TvgImage*>(item->TagObject) : nullptr;
}

std::string TvgImageListBox::SelectedFileName() const {
    TvgListBoxItem* s = Selected();
    return s ? s->TagString : std::string();
}

TvgImage* TvgImageListBox::SelectedImage() const {
    TvgListBoxItem* s = Selected();
    return s ? dynamic_cast<TvgImage*>(s->TagObject) : nullptr;
}

void TvgImageListBox::Clear() {
    // Clears the marks first, so a style applied while the items are being removed starts no new
    // load. Loaders already running find their target gone and deliver nothing.
    for (int i = 0; i < Count(); ++i)
        if (auto* item = dynamic_cast<TvgImageListBoxItem*>(ItemByIndex(i))) item->SetLoadPending(false);
    TvgListBox::Clear();
}

void TvgImageListBox::BeginAutoDrag() {
    TvgImage* image = SelectedImage();
    if (image && Scene()) Scene()->BeginVCLDrag(image, &image->Bitmap());
}

void TvgImageListBox::SetItemHeight(float Value) {
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    // Resets the flag if SetHeight throws, since a flag left set would outlast this call.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{FAligning};
    FAligning = true;
    for (int i = 0; i < Count(); ++i)
        if (TvgVisualObject* item = ItemByIndex(i)) item->SetHeight(Value);
    // Cleared by hand as well, because the guard would do it only after Realign, which has to run
    // with the flag off. The items are then laid out once and not after every height.
    FAligning = false;
    Realign();
}

// ---------------------------------------------------------------- variants

const TClassInfo& TvgHudImageListBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudImageListBox", &TvgImageListBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudImageListBox>());
    return info;
}

// The base constructor has already chosen its own style; the later SetResource replaces it.
TvgHudImageListBox::TvgHudImageListBox(TComponent* AOwner) : TvgImageListBox(AOwner) { SetResource("HudListBoxStyle"); }

const TClassInfo& TvgHorzImageListBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgHorzImageListBox;
        TClassInfo c("TvgHorzImageListBox", &TvgImageListBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddEnum<C>(
            "ListStyle", vgListStyleInfo(), [](const C& o) { return int64_t(o.ListStyle()); },
            [](C& o, const TVariant& v) { o.SetListStyle(TvgListStyle(v.ToInt())); }, int64_t(vgListHorizontal));
        return c;
    }();
    return info;
}

TvgHorzImageListBox::TvgHorzImageListBox(TComponent* AOwner) : TvgImageListBox(AOwner) {
    // Drops the height that the base constructor took from the list's width.
    SetItemHeight(0);
    // Adds 10 before cutting to whole units: a height of 100.6 gives 110.
    TvgListBox::SetItemWidth(float(int(Height() + 10)));
    SetListStyle(vgListHorizontal);
    SetResource("ListBoxStyle");
}

const TClassInfo& TvgHudHorzImageListBox::StaticClassInfo() {
    static const TClassInfo info("TvgHudHorzImageListBox", &TvgHorzImageListBox::StaticClassInfo(),
                                 TComponent::Factory<TvgHudHorzImageListBox>());
    return info;
}

// The base constructors run first and set the ordinary style names, so this last call decides the
// look while the horizontal layout stays.
TvgHudHorzImageListBox::TvgHudHorzImageListBox(TComponent* AOwner) : TvgHorzImageListBox(AOwner) {
    SetResource("HudListBoxStyle");
}
