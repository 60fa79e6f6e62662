#pragma once
// TvgMessagePopup: the library's message box drawn in the vector GUI, a popup with an icon by
// message kind, a title, a message and a row of buttons that answers the modal result of the
// button pressed; and ShowMessagePopup, which builds, runs and frees one.
//
// The popup's own window and modal loop belong to the popup layer, which installs itself as the
// message popups' host; everything else (content, layout, default and cancel keys, placement,
// disabling the owner's page, the result) is here.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "vg_bitmap.h"
#include "vg_control.h"
#include "vg_popup.h"

class TvgResources;
class TvgButton;

enum TvgMessageType { vgMessageWarning, vgMessageError, vgMessageInformation, vgMessageConfirmation, vgMessageCustom };

enum TvgMessageButton {
    vgButtonYes,
    vgButtonNo,
    vgButtonOK,
    vgButtonCancel,
    vgButtonAbort,
    vgButtonRetry,
    vgButtonIgnore,
    vgButtonAll,
    vgButtonNoToAll,
    vgButtonYesToAll,
    vgButtonHelp
};
// A set of buttons: bit (1 << button) per member.
using TvgMessageButtons = uint32_t;
constexpr TvgMessageButtons vgMessageButtons(std::initializer_list<TvgMessageButton> Buttons) {
    TvgMessageButtons s = 0;
    for (TvgMessageButton b : Buttons) s |= 1u << b;
    return s;
}
constexpr bool vgHasButton(TvgMessageButtons Set, TvgMessageButton B) { return (Set >> B) & 1u; }

struct TvgMessageButtonInfo {
    const char* Caption;
    int ModalResult;
};
const TvgMessageButtonInfo& vgMessageButtonInfo(TvgMessageButton Button);
// The style name of a kind's icon; empty for vgMessageCustom.
const char* vgMessageIconName(TvgMessageType MsgType);
// OK when in the set, else Yes when in the set, else Retry (shown or not).
TvgMessageButton vgDefaultMessageButton(TvgMessageButtons Buttons);
// Cancel when in the set, else No when in the set, else OK (shown or not).
TvgMessageButton vgCancelMessageButton(TvgMessageButtons Buttons);

class TvgMessagePopup;

// The popup layer: shows a message popup in a borderless window of its own over its owner form,
// runs the modal loop until a button sets the window form's modal result (mrCancel when the
// program ends meanwhile), and closes that window.
class IvgMessagePopupHost {
public:
    virtual int RunModal(TvgMessagePopup& Popup) = 0;
    // Closes the popup's window if it is open; harmless when it is not.
    virtual void Close(TvgMessagePopup& Popup) = 0;

protected:
    ~IvgMessagePopupHost() = default;
};
void vgSetMessagePopupHost(IvgMessagePopupHost* Host);
IvgMessagePopupHost* vgMessagePopupHost();

class TvgMessagePopup : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgMessagePopup(TComponent* AOwner = nullptr);
    ~TvgMessagePopup() override;

    bool DisableScene() const { return FDisableScene; }
    void SetDisableScene(bool Value) { FDisableScene = Value; }
    bool StaysOpen() const { return FStaysOpen; }
    void SetStaysOpen(bool Value) { FStaysOpen = Value; }
    bool DragWithParent() const { return FDragWithParent; }
    void SetDragWithParent(bool Value) { FDragWithParent = Value; }
    TvgPlacementScene PlacementScene() const { return FPlacementScene; }
    void SetPlacementScene(TvgPlacementScene Value) { FPlacementScene = Value; }
    TvgVisualObject* PlacementTarget() const { return FPlacementTarget; }
    void SetPlacementTarget(TvgVisualObject* Value);
    const TvgRect& PlacementRectangle() const { return FPlacementRectangle; }
    void SetPlacementRectangle(const TvgRect& Value) { FPlacementRectangle = Value; }
    float HorizontalOffset() const { return FHorizontalOffset; }
    void SetHorizontalOffset(float Value) { FHorizontalOffset = Value; }
    float VerticalOffset() const { return FVerticalOffset; }
    void SetVerticalOffset(float Value) { FVerticalOffset = Value; }
    // The style the popup layer draws the popup's own scene with (not owned).
    TvgResources* Style() const { return FStyle; }
    void SetStyle(TvgResources* Value) { FStyle = Value; }

    // Centres the popup on its target, else on its owner form's width at the top of the form's
    // client area; the popup layer then places the window below that (the default placement).
    virtual void ApplyPlacement();
    // Runs modally through the host with the scene's root disabled when DisableScene is set; the
    // modal result. Raises when no popup layer is installed.
    virtual int PopupModal();
    // Where the default placement puts the window after ApplyPlacement, in screen coordinates:
    // the placement rectangle's bottom-left corner moved by the offsets.
    TvgPoint PlacementPoint() const;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Left and Right move the focus from a button of the popup to its neighbour as they stand.
    void DialogKey(uint16_t& Key, TShiftState Shift) override;

private:
    bool FDisableScene = true;
    bool FStaysOpen = false;
    bool FDragWithParent = false;
    TvgPlacementScene FPlacementScene = vgPlacementSceneTarget;
    TvgVisualObject* FPlacementTarget = nullptr;
    TvgRect FPlacementRectangle;
    float FHorizontalOffset = 0;
    float FVerticalOffset = 0;
    TvgResources* FStyle = nullptr;
};

// Builds a message popup (icon, title, message, a bar of buttons), runs it modally and frees it;
// the modal result. The popup is freed and its window closed on every path; the scene's root,
// disabled meanwhile when ADisableScene is set, gets its former Enabled back also when the run
// raises, and the error goes on to the caller.
int ShowMessagePopup(const std::string& Title, const std::string& Text, TvgMessageType MsgType,
                     TvgMessageButtons Buttons, IvgScene* AScene, TvgVisualObject* APlacementTarget = nullptr,
                     bool ADisableScene = true, const TvgBitmap* ABitmap = nullptr, TvgResources* AStyle = nullptr);

// What ShowMessagePopup builds, without running it: the popup, owned by AOwner (the caller frees
// it when AOwner is nullptr).
TvgMessagePopup* BuildMessagePopup(TComponent* AOwner, const std::string& Title, const std::string& Text,
                                   TvgMessageType MsgType, TvgMessageButtons Buttons, IvgScene* AScene,
                                   TvgVisualObject* APlacementTarget, const TvgBitmap* ABitmap, TvgResources* AStyle);

const std::vector<const TClassInfo*>& vgMessagePopupClasses();
