/*
 * Keeps a full-size bitmap and draws a reduced copy of it into the style part. The dialog, a
 * dropped file or image and SetData all end in a change to FBitmap, whose OnChange runs
 * BitmapChanged; that redraws the part and then tells the control's own listeners. File names go
 * through LoadFile, which decodes into a separate bitmap first. The style may come and go, so
 * FImage can be null at any time while FBitmap stays.
 */
#include "vg_imagecontrol.h"

#include <cmath>
#include <filesystem>

#include "vg_canvas.h"
#include "vg_text_image.h"

namespace {

// Fills Error, which a cancelled dialog leaves empty, so a caller can tell the two apart.
TvgOpenDialogResult NoDialog(const std::string&) { return {false, {}, "No open dialog is available"}; }

// A static inside a function is built on first use, so the hook is ready even when another file's
// static initializer sets it.
TvgOpenDialogProc& OpenDialogProc() {
    static TvgOpenDialogProc proc = NoDialog;
    return proc;
}

// Without a registered filter the answer is an empty text, in which DragOver finds no extension,
// so dropped files are then not accepted on their type.
std::string FilterFileTypes() {
    if (!DefaultFilterClass) return {};
    std::unique_ptr<TvgFilter> f = DefaultFilterClass();
    return f ? f->GetFileTypes() : std::string();
}

}  // namespace

// An empty Proc is replaced here because calling an empty std::function would throw in
// vgOpenFileDialog.
void vgSetOpenDialogProc(TvgOpenDialogProc Proc) { OpenDialogProc() = Proc ? std::move(Proc) : NoDialog; }

TvgOpenDialogResult vgOpenFileDialog(const std::string& Filter) { return OpenDialogProc()(Filter); }

const TClassInfo& TvgImageControl::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgImageControl;
        TClassInfo c("TvgImageControl", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "CanFocused", TPropKind::Boolean, [](const C& o) { return o.CanFocused(); },
            [](C& o, const TVariant& v) { o.SetCanFocused(v.ToBool()); }, true);
        c.AddProperty<C>(
            "DisableFocusEffect", TPropKind::Boolean, [](const C& o) { return o.DisableFocusEffect(); },
            [](C& o, const TVariant& v) { o.SetDisableFocusEffect(v.ToBool()); }, false);
        c.AddProperty<C>(
            "EnableOpenDialog", TPropKind::Boolean, [](const C& o) { return o.FEnableOpenDialog; },
            [](C& o, const TVariant& v) { o.SetEnableOpenDialog(v.ToBool()); }, true);
        c.AddObject<C>("Bitmap", [](C& o) { return static_cast<TPersistent*>(o.FBitmap.get()); });
        return c;
    }();
    return info;
}

TvgImageControl::TvgImageControl(TComponent* AOwner) : TvgControl(AOwner) {
    SetCanFocused(true);
    FBitmap = std::make_unique<TvgBitmap>(1, 1);
    FBitmap->OnChange = [this](TPersistent* s) { BitmapChanged(s); };
}

// The handler captures this. Unhooking it first keeps a notification sent during destruction from
// reaching a control that is already partly gone.
TvgImageControl::~TvgImageControl() { FBitmap->OnChange = nullptr; }

void TvgImageControl::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    if (auto* image = dynamic_cast<TvgImage*>(FindResource("image"))) {
        FImage = image;
        FImage->SetBitmap(*FBitmap);  // a full copy after each style application
    }
}

// Drops the pointer without deleting the part. BitmapChanged then returns early until a style is
// applied again.
void TvgImageControl::FreeStyleParts() { FImage = nullptr; }

// The part holds a copy reduced to its size, drawn afresh after every change.
void TvgImageControl::BitmapChanged(TPersistent*) {
    if (!FImage) return;
    TvgRect r = vgRect(0, 0, float(FBitmap->Width()), float(FBitmap->Height()));
    vgFitRect(r, vgRect(0, 0, FImage->Width(), FImage->Height()));
    TvgBitmap& target = FImage->Bitmap();
    // The fitted rectangle gives the size alone; its position is ignored because the copy fills
    // the target from 0,0. Edges at 10 and 60.4 give a width of 50.4, rounded to 50. A part
    // without area can give an empty target, which is then not drawn on.
    target.SetSize(int(std::lrint(r.Right - r.Left)), int(std::lrint(r.Bottom - r.Top)));
    TvgCanvas* c = target.IsEmpty() ? nullptr : target.GetCanvas();
    if (c && c->BeginScene()) {
        c->Clear(0);
        c->DrawBitmap(*FBitmap, vgRect(0, 0, float(FBitmap->Width()), float(FBitmap->Height())),
                      vgRect(0, 0, float(target.Width()), float(target.Height())), 1, false);
        c->EndScene();
    }
    target.BitmapChanged();
    FImage->Repaint();
    if (OnChange) OnChange(this);
}

void TvgImageControl::LoadFile(const std::string& FileName) {
    // Read aside first: a file that is no readable image changes nothing.
    TvgBitmap loaded(0, 0);
    try {
        loaded.LoadFromFile(FileName, 0);
    } catch (const std::exception&) {
        return;
    }
    if (!loaded.IsEmpty()) FBitmap->Assign(loaded);
}

TVariant TvgImageControl::GetData() { return ObjectToVariant(this); }

void TvgImageControl::SetData(const TVariant& Value) {
    if (Value.IsNull()) {
        FBitmap->SetSize(1, 1);
        return;
    }
    if (VariantIsObject(Value)) {
        TComponent* o = VariantToObject(Value);
        if (auto* ic = dynamic_cast<TvgImageControl*>(o)) {
            // Data that came from this control's own GetData leads back here, so assigning the
            // bitmap to itself is skipped.
            if (ic != this) FBitmap->Assign(*ic->FBitmap);
        } else if (auto* image = dynamic_cast<TvgImage*>(o)) {
            FBitmap->Assign(image->Bitmap());
        } else if (o) {
            try {
                FBitmap->Assign(*o);
            } catch (const EConvertError&) {  // not a picture: the bitmap stays
            }
        }
        return;
    }
    if (Value.IsString()) LoadFile(Value.ToString());
}

void TvgImageControl::Click() {
    TvgVisualObject::Click();
    if (!FEnableOpenDialog) return;
    const TvgOpenDialogResult r = vgOpenFileDialog(FilterFileTypes());
    if (r.Confirmed) LoadFile(r.FileName);
}

void TvgImageControl::DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) {
    // The inherited answer doesn't last: Accept is set afresh below on every path.
    TvgControl::DragOver(Data, Point, Accept);
    if (!Data.Files.empty()) {
        const std::filesystem::path first(Data.Files.front());
        std::error_code ec;
        // The extension keeps its dot, so ".jpg" is looked for in a text such as "*.png;*.jpg" and
        // found, while ".JPG" is not.
        const std::string ext = first.extension().string();
        // Case-sensitive, as the filter's text is written.
        if (std::filesystem::exists(first, ec) && !ext.empty() && FilterFileTypes().find(ext) != std::string::npos) {
            Accept = true;
            return;
        }
    }
    Accept = dynamic_cast<TvgImage*>(Data.Source) != nullptr;
}

void TvgImageControl::DragDrop(const TvgDragObject& Data, TvgPoint Point) {
    TvgControl::DragDrop(Data, Point);
    // An image source wins over files, and of several files the first alone is loaded.
    if (auto* image = dynamic_cast<TvgImage*>(Data.Source))
        FBitmap->Assign(image->Bitmap());
    else if (!Data.Files.empty())
        LoadFile(Data.Files.front());
}

const std::vector<const TClassInfo*>& vgImageControlClasses() {
    static const std::vector<const TClassInfo*> classes{&TvgImageControl::StaticClassInfo()};
    return classes;
}
