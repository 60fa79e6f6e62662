#pragma once
// Image list boxes: list boxes whose items each show a picture, either a file loaded in the
// background when the item is first painted (one worker thread per picture) or a bitmap handed
// in. The worker reads only the file into a bitmap of its own; the picture reaches the item's
// image on the GUI thread through a posted event, and only while that image still lives.
#include <memory>
#include <string>
#include <thread>

#include "vg_lists.h"

class TvgImage;
class TvgBitmap;
class TEventLoop;

// What a loader's result is written into: the image while it lives. It hears the image's free
// notification and forgets it; only the GUI thread reads or writes it.
class TvgImageLoadTarget : public TPersistent, public IvgFreeNotify {
public:
    explicit TvgImageLoadTarget(TvgImage* AImage);
    ~TvgImageLoadTarget() override;
    TvgImage* Image() const { return FImage; }
    void FreeNotification(TPersistent* AObject) override;

private:
    TvgImage* FImage;
};

// The background loader of one picture. Made and started on the GUI thread; its worker fills a
// bitmap of its own from the file; the delivery, posted to the GUI thread's loop, writes it into
// the target when that still lives, joins the worker and frees the loader.
class TvgImageThread {
public:
    TvgImageThread(TvgImage* AImage, const std::string& AFileName, bool AUseThumbnails);
    ~TvgImageThread();
    TvgImageThread(const TvgImageThread&) = delete;
    TvgImageThread& operator=(const TvgImageThread&) = delete;

    // Starts the worker; std::system_error when no thread can be had (nothing is then pending).
    void Start();
    // Loaders started and not yet delivered (GUI thread).
    static int Running();

private:
    void Execute();        // the worker
    void DeliverBitmap();  // the GUI thread

    std::shared_ptr<TvgImageLoadTarget> FTarget;
    std::unique_ptr<TvgBitmap> FTempBitmap;
    std::string FFileName;
    bool FUseThumbnails;
    float FFitWidth = 0, FFitHeight = 0;  // the target's size, read once when made
    TEventLoop* FLoop = nullptr;
    std::jthread FThread;
};

class TvgImageListBoxItem : public TvgListBoxItem {
    VG_DECLARE_CLASS
public:
    using TvgListBoxItem::TvgListBoxItem;
    // The style part "text" (the file name under the picture).
    TvgText* Text();
    // Set while the picture still has to be loaded from the file.
    bool LoadPending() const { return FLoadPending; }
    void SetLoadPending(bool Value) { FLoadPending = Value; }

protected:
    void ApplyStyleParts() override;

private:
    bool FLoadPending = false;
};

class TvgImageListBox : public TvgListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgImageListBox(TComponent* AOwner);

    void AddFile(const std::string& AFile);
    void AddFolder(const std::string& Folder);
    void AddBitmap(const std::string& AFile, const TvgBitmap& ABitmap);
    TvgImage* GetImage(int Index) const;
    std::string SelectedFileName() const;
    TvgImage* SelectedImage() const;
    void Clear() override;
    void BeginAutoDrag() override;

    bool ShowFileName() const { return FShowFileName; }
    void SetShowFileName(bool Value) { FShowFileName = Value; }
    // The height each new item gets (the layout's own item height stays as it is).
    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float Value);
    bool UseThumbnails() const { return FUseThumbnails; }
    void SetUseThumbnails(bool Value) { FUseThumbnails = Value; }

    // Whether the default image codec reads files with this name's extension.
    static bool IsPictureFile(const std::string& AFile);

private:
    TvgImageListBoxItem* NewItem(const std::string& AFile);
    void ItemStyleApplied(TPersistent* Sender);

    bool FShowFileName = false;
    float FItemHeight = 100;
    bool FUseThumbnails = true;
    bool FAligning = false;
};

class TvgHudImageListBox : public TvgImageListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudImageListBox(TComponent* AOwner);
};

class TvgHorzImageListBox : public TvgImageListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHorzImageListBox(TComponent* AOwner);
};

class TvgHudHorzImageListBox : public TvgHorzImageListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudHorzImageListBox(TComponent* AOwner);
};
