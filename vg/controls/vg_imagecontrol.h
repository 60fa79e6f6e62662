#pragma once
// TvgImageControl: shows a bitmap of its own through its style part "image", reduced to fit. The
// bitmap is chosen in an open dialog (through the file-dialog hook), by dropping an image file or
// an image object on the control, or from code.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_bitmap.h"
#include "vg_control.h"

class TvgImage;

// What an open dialog answered: the chosen file when confirmed, else why nothing was chosen.
struct TvgOpenDialogResult {
    bool Confirmed = false;
    std::string FileName;
    std::string Error;  // empty when the user cancelled
};
// Shows an open dialog with a file-type filter ("*.png;*.jpg..."). Until a dialog is installed the
// hook answers that none exists, and nothing changes.
using TvgOpenDialogProc = std::function<TvgOpenDialogResult(const std::string& Filter)>;
void vgSetOpenDialogProc(TvgOpenDialogProc Proc);  // an empty one puts the default back
TvgOpenDialogResult vgOpenFileDialog(const std::string& Filter);

class TvgImageControl : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgImageControl(TComponent* AOwner = nullptr);
    ~TvgImageControl() override;

    TvgBitmap& Bitmap() const { return *FBitmap; }
    void SetBitmap(const TvgBitmap& Value) { FBitmap->Assign(Value); }
    bool EnableOpenDialog() const { return FEnableOpenDialog; }
    void SetEnableOpenDialog(bool Value) { FEnableOpenDialog = Value; }
    TvgImage* ImagePart() const { return FImage; }
    TNotifyEvent OnChange;

    // The control itself packed as an object: its bitmap goes with it.
    TVariant GetData() override;
    // Null empties the bitmap; a packed image control, image or picture is copied; a text is a file
    // name (an unreadable one changes nothing).
    void SetData(const TVariant& Value) override;
    void Click() override;
    void DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) override;
    void DragDrop(const TvgDragObject& Data, TvgPoint Point) override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;
    virtual void BitmapChanged(TPersistent* Sender);

private:
    void LoadFile(const std::string& FileName);

    TvgImage* FImage = nullptr;
    std::unique_ptr<TvgBitmap> FBitmap;
    bool FEnableOpenDialog = true;
};

const std::vector<const TClassInfo*>& vgImageControlClasses();
