/*
 * Builds small popups next to a control, holding either a column of text rows or a control the
 * caller supplies. Both public functions go through Prepare, which makes the popup once, keeps it
 * in the caller's Slot, and on later calls closes and empties it before the new content goes in.
 * Opening is the last step, so the popup is shown with its size and content already in place.
 */
#include "vg_itempopup.h"

#include "vg_shapes.h"
#include "vg_text_controls.h"

namespace {

TvgPopup* Prepare(TvgVisualObject* Target, TvgPopup*& Slot, TvgPlacement Placement, float Width, float Height) {
    if (!Slot) {
        Slot = new TvgPopup(Target);
        Slot->SetStored(false);
        Slot->SetLocked(true);
        // A scroll box would take the popup into its content: the scene's root holds it.
        TvgObject* host = Target->Scene() ? Target->Scene()->GetRoot() : nullptr;
        (host ? host : Target)->AddObject(Slot);
        Slot->SetPlacementTarget(Target);
    }
    // Closed before its children are deleted, so that rows are not freed while the popup still
    // shows them.
    if (Slot->IsOpen()) Slot->SetIsOpen(false);
    while (Slot->ChildrenCount() > 0) delete Slot->GetChild(0);
    Slot->SetPlacement(Placement);
    Slot->SetStaysOpen(false);
    Slot->SetBounds(0, 0, Width, Height);
    auto* back = new TvgRectangle(Slot);
    back->SetStored(false);
    back->SetAlign(vaContents);
    back->SetHitTest(false);
    back->Fill().SetSolidColor(0xFFFFFFFF);
    back->Stroke().SetSolidColor(0xFFC9D1DA);
    back->SetxRadius(4);
    back->SetyRadius(4);
    Slot->AddObject(back);
    return Slot;
}

}  // namespace

TvgPopup* vgShowRowsPopup(TvgVisualObject* Target, TvgPopup*& Slot, const std::vector<TvgTextMenuItem>& Items,
                          TvgPlacement Placement, float Width, float RowHeight, int Selected, float Height) {
    // Two units above the first row and two below the last: three rows of 20 give a height of 64.
    // A positive Height overrides this, and the rows keep their own height either way.
    const float h = Height > 0 ? Height : RowHeight * float(Items.size()) + 4;
    TvgPopup* popup = Prepare(Target, Slot, Placement, Width, h);
    float y = 2;
    for (size_t i = 0; i < Items.size(); ++i) {
        const TvgTextMenuItem& item = Items[i];
        auto* row = new TvgRectangle(popup);
        row->SetName("Row" + std::to_string(i));
        row->TagString = item.Caption;
        row->SetStored(false);
        row->SetBounds(2, y, Width - 4, RowHeight);
        row->Fill().SetSolidColor(int(i) == Selected ? 0x331F6FD1 : 0x00FFFFFF);
        row->Stroke().SetStyle(vgBrushNone);
        row->SetxRadius(3);
        row->SetyRadius(3);
        row->SetHitTest(item.Enabled);
        if (!item.Enabled) row->SetOpacity(0.45f);
        if (item.Enabled && item.OnClick) {
            // A copy goes into the handler, since Items belongs to the caller and the row outlives
            // this call.
            auto action = item.OnClick;
            row->OnClick = [popup, action](TPersistent*) {
                popup->SetIsOpen(false);
                action();
            };
        }
        popup->AddObject(row);
        auto* text = new TvgLabel(row);
        text->SetStored(false);
        text->SetHitTest(false);
        text->SetWordWrap(false);
        text->SetTextAlign(vgTextAlignNear);
        text->SetBounds(6, 0, Width - 16, RowHeight);
        text->SetText(item.Caption);
        row->AddObject(text);
        y += RowHeight;
    }
    popup->SetIsOpen(true);
    return popup;
}

TvgPopup* vgShowContentPopup(TvgVisualObject* Target, TvgPopup*& Slot, TvgVisualObject* Content, TvgPlacement Placement,
                             float Width, float Height) {
    // Prepare deletes whatever the popup still holds, so Content has to leave it first; otherwise
    // a second call with the same Content would place a freed object.
    if (Slot && Content->Parent() == Slot) Slot->RemoveObject(Content);  // kept across the rebuild
    TvgPopup* popup = Prepare(Target, Slot, Placement, Width, Height);
    popup->AddObject(Content);
    Content->SetBounds(5, 2, Width - 10, Height - 4);
    popup->SetIsOpen(true);
    return popup;
}
