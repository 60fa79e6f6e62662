#pragma once
// The bitmap editor: a modal form that prepares one bitmap (load, save, zoom, crop frame, resize,
// clear). Callers hand a bitmap in with AssignFromBitmap and, after OK, take it with AssignToBitmap.
#include <functional>
#include <memory>
#include <string>

#include "vg_form.h"
#include "vg_types.h"

class TvgBackground;
class TvgBitmap;
class TvgButton;
class TvgControl;
class TvgImage;
class TvgLabel;
class TvgNumberBox;
class TvgPaintBox;
class TvgPanel;
class TvgScene;
class TvgScrollBox;
class TvgSelection;
class TvgTrack;
class TvgVisualObject;
class TvgCanvas;

// What a save dialog answered: the chosen file when confirmed. The hook is the library's own file
// dialog unless a test or a host puts another in.
struct TvgSaveDialogResult {
    bool Confirmed = false;
    std::string FileName;
};
using TvgSaveDialogProc = std::function<TvgSaveDialogResult(const std::string& FileName, const std::string& Filter,
                                                            const std::string& DefaultExt)>;
void vgSetSaveDialogProc(TvgSaveDialogProc Proc);  // an empty one puts the library's dialog back

class TvgBitmapEditor : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TvgBitmapEditor(TComponent* AOwner);
    ~TvgBitmapEditor() override;

    void AssignFromBitmap(const TvgBitmap* B);
    void AssignToBitmap(TvgBitmap* B);
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    TvgBitmap& Bitmap() const { return *FBitmap; }
    TvgSelection* CropRect() const { return FCropRect; }
    float Zoom() const;

    // Handlers of the buttons, as a click runs them.
    void Button1Click(TPersistent* Sender);  // Load...
    void btnSaveClick(TPersistent* Sender);
    void btnOkClick(TPersistent* Sender);
    void Button2Click(TPersistent* Sender);  // Cancel
    void Button3Click(TPersistent* Sender);  // Clear
    void cropButtonClick(TPersistent* Sender);
    void trackScaleChange(TPersistent* Sender);
    void btnFitClick(TPersistent* Sender);
    void btnOriginalClick(TPersistent* Sender);
    void btnResizeClick(TPersistent* Sender);
    void newWidthChange(TPersistent* Sender);
    void newHeightChange(TPersistent* Sender);
    void Button4Click(TPersistent* Sender);  // resize OK
    void Button5Click(TPersistent* Sender);  // resize Cancel

    TvgScene* vgScene1;
    TvgBackground* Root1;
    TvgButton *Button1, *btnSave, *btnOk, *Button2, *btnPaste;
    TvgControl* editControl;
    TvgButton *Button3, *cropButton, *btnFit, *btnOriginal, *btnResize;
    TvgImage* Image1;  // the crop picture on the crop button
    TvgLabel* labelScale;
    TvgTrack* trackScale;
    TvgPanel* Rectangle1;
    TvgScrollBox* ScrollBox1;
    TvgPaintBox* Preview;
    TvgBackground* resizeLayout;
    TvgNumberBox *newWidth, *newHeight;
    TvgButton *Button4, *Button5;

private:
    void PreviewPaint(TPersistent* Sender, TvgCanvas* Canvas);
    void SizePreview();
    void SlideOut();

    std::unique_ptr<TvgBitmap> FBitmap;
    TvgRect FSourceRect{};
    TvgSelection* FCropRect = nullptr;
    float FOldScale = 1;
    std::string FFileName;
};

// The editor being shown by a caller (nullptr when none).
extern TvgBitmapEditor* vgBitmapEditor;
