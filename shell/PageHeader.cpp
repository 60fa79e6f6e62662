/*
 * Lays out the page header's controls at fixed pixel positions and gives them their styles, fonts
 * and icon paths. BuildPageHeader takes the controls through one struct of pointers and skips
 * those that are null, so a page passes just what it has. Back and Home share BuildHeaderButton
 * and differ only in position and icon. The buttons, title and icon group stay inside one update
 * from before the first setter until the last control is done.
 */
#include "PageHeader.h"

#include <initializer_list>
#include <vector>

#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_text_controls.h"

namespace {

void BuildHeaderButton(TvgPathButton& Button, float X, const char* Icon)
{
    // All but the left edge is shared: Back covers 13 to 96, so Home at 100 leaves a gap of 4.
    Button.SetBounds(X, 5, 83, 34);
    Button.SetResource("ButtonHeaderStyle");
    Button.Font().SetFamily("Arial");
    Button.SetTextAlign(vgTextAlignNear);
    Button.SetStyledPath(true);
    Button.SetPathSize(20);
    Button.SetPathPadding(2);
    // Left-aligned text would touch its icon: the text starts one gap after it.
    Button.SetPathSpacing(6);
    Button.Path().SetData(Icon);
}

}  // namespace

void BuildPageHeader(const TPageHeader& Header)
{
    // Held in an update while they are built: a style set now would be copied at once, where a page
    // takes its looks only when first drawn.
    std::vector<TvgVisualObject*> held;
    // Null entries are dropped here, so the BeginUpdate and EndUpdate loops run over the same
    // objects and stay paired.
    for (TvgVisualObject* o : std::initializer_list<TvgVisualObject*>{Header.BackButton, Header.HomeButton,
                                                                      Header.HeaderTitleLabel, Header.IconsLayout})
        if (o) held.push_back(o);
    for (TvgVisualObject* o : held) o->BeginUpdate();
    if (Header.BackButton) BuildHeaderButton(*Header.BackButton, 13, "M 15,5 L 8,12 L 15,19");
    if (Header.HomeButton)
        BuildHeaderButton(*Header.HomeButton, 100, "M 3,12 L 12,4 L 21,12 M 6,10 L 6,20 L 18,20 L 18,10");
    if (TvgLabel* title = Header.HeaderTitleLabel) {
        title->SetBounds(205, 0, 480, 44);
        title->SetResource("LabelHeaderTitleStyle");
        title->Font().SetFamily("Arial");
        title->Font().SetSize(16);
        title->SetTextAlign(vgTextAlignCenter);
        title->SetVertTextAlign(vgTextAlignCenter);
        title->SetWordWrap(false);
    }
    if (TvgVisualObject* icons = Header.IconsLayout) {
        // The object's real type picks the layout. A grid of 40 x 20 holds two 20 x 20 cells side
        // by side; another layout gets 75 pixels, leaving room for the 24 wide online icon.
        if (auto* grid = dynamic_cast<TvgGridLayout*>(icons)) {
            grid->SetBounds(788, 12, 40, 20);
            grid->SetItemWidth(20);
            grid->SetItemHeight(20);
            grid->SetOrientation(vgHorizontal);
        } else {
            icons->SetBounds(788, 12, 75, 20);
        }
    }
    if (TvgPathButton* update = Header.AppUpdateButton) {
        update->SetBounds(0, 0, 20, 20);
        update->SetResource("ButtonHeaderStyle");
        update->SetShowHint(true);
        update->SetStyledPath(true);
        update->SetPathSize(20);
        update->Path().SetData("M 12,3 L 12,15 M 7,10 L 12,15 L 17,10 M 4,20 L 20,20");
        update->SetVisible(false);
    }
    if (TvgPathPanel* online = Header.OnlineIconPanel) {
        online->SetAlign(vaRight);
        online->SetWidth(24);
        online->SetHeight(20);
        online->SetShowHint(true);
        online->SetResource("PathHeaderIconStyle");
        online->SetStyledPath(true);
        online->Path().SetData(
            "M 2,9 C 8.67,3 15.33,3 22,9 M 6,13 C 10,9 14,9 18,13 M 10,17 C 11.33,15.67 12.67,15.67 14,17");
    }
    for (TvgVisualObject* o : held) o->EndUpdate();
}
