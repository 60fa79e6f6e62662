#pragma once
// The grid view: the sets with state, command, pulse or measure functions as tiles, four to a row;
// a selected tile opens a callout beside it with the set's state and measure lines and its
// commands. Only the selected set's modules are polled fast (groups 1, 2 and 4); the live view's
// loop runs on here.
#include "PageForm.h"
// The bound widgets' classes: a bound member's class is complete wherever the form's class is.
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_scrollbox.h"
#include "vg_text_controls.h"

class TModuleSet;
class TvgTimer;

class TViewGridForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TViewGridForm(TComponent* AOwner);
    ~TViewGridForm() override;

    TvgTimer* UpdateTimer = nullptr;  // 1000 ms, disabled at creation

    // The set of the selected tile; none when no tile is selected.
    TModuleSet* SelectedSet() const;

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    // The page's widgets (the frame's are TPageForm's); tests find them by name on the scene.
    VG_BOUND(TvgPathButton, ListViewButton);
    VG_BOUND(TvgListBox, GridBox);
    VG_BOUND(TvgCalloutPanel, DetailsCalloutPanel);
    VG_BOUND(TvgLayout, CalloutLayout);
    VG_BOUND(TvgScrollBox, StateMeasureScrollBox);
    VG_BOUND(TvgLayout, CommandLayout);
    VG_BOUND(TvgPanel, CommandSeparatorPanel);
    VG_BOUND(TvgGridLayout, CommandGridLayout);
    VG_BOUND(TvgLayout, CommandBreakerLayout);
    VG_BOUND(TvgLayout, CommandContactorLayout);
    VG_BOUND(TvgLayout, CommandGeneric1Layout);
    VG_BOUND(TvgLayout, CommandGeneric2Layout);
    VG_BOUND(TvgLabel, CommandBreakerLabel);
    VG_BOUND(TvgLabel, CommandContactorLabel);
    VG_BOUND(TvgLabel, CommandGeneric1Label);
    VG_BOUND(TvgLabel, CommandGeneric2Label);
    VG_BOUND(TvgPathButton, CommandBreakerButton);
    VG_BOUND(TvgCheckBox, CommandContactorCheckBox);
    VG_BOUND(TvgCheckBox, CommandGeneric1CheckBox);
    VG_BOUND(TvgCheckBox, CommandGeneric2CheckBox);
    // Handlers, bound to the scene's objects in PageCreate.
    void FormShow(TPersistent* Sender);
    void FormHide(TPersistent* Sender);
    void GridBoxChange(TPersistent* Sender);
    void UpdateTimerTimer(TPersistent* Sender);
    void ListViewButtonClick(TPersistent* Sender);
    void CommandBreakerButtonClick(TPersistent* Sender);
    void CommandCheckBoxesClick(TPersistent* Sender);
    void TileClick(TPersistent* Sender);
    void CalloutCloseClick(TPersistent* Sender);
    void GridBoxScroll(TPersistent* Sender);

    TvgListBoxItem* AddSetItem(TModuleSet* Set, TvgListBoxItem* Tile = nullptr);
    void UpdateSetItem(TvgListBoxItem* Tile);
    // The command widgets of a set without state lines (no state function).
    void FollowCommands(const TModuleSet& Set);
    // The two columns of lines share the callout's width by what their lines need: a column with no
    // line gives its room to the other, a long line widens its column as far as the other's lines
    // allow.
    void FitCalloutColumns();
    void PlaceCallout(TvgListBoxItem& Tile, int Index);
    // The selected tile's callout is hidden only because the tile was scrolled out of view.
    bool FCalloutOutOfView = false;
};

extern TViewGridForm* ViewGridForm;
