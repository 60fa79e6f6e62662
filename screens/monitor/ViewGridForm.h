#pragma once
// The grid view: the sets with state, command, pulse or measure functions as tiles, four to a row;
// a selected tile opens a callout beside it with the set's state and measure lines and its
// commands. Only the selected set's modules are polled fast (groups 1, 2 and 4); the live view's
// loop runs on here.
#include "PageForm.h"

class TModuleSet;
class TvgCalloutPanel;
class TvgCheckBox;
class TvgGridLayout;
class TvgLayout;
class TvgListBox;
class TvgListBoxItem;
class TvgPanel;
class TvgScrollBox;
class TvgTimer;

class TViewGridForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TViewGridForm(TComponent* AOwner);
    ~TViewGridForm() override;

    TvgPathButton* ListViewButton = nullptr;
    TvgListBox* GridBox = nullptr;
    TvgCalloutPanel* DetailsCalloutPanel = nullptr;
    TvgLayout* CalloutLayout = nullptr;
    TvgScrollBox* StateMeasureScrollBox = nullptr;
    TvgLayout* CommandLayout = nullptr;
    TvgPanel* CommandSeparatorPanel = nullptr;
    TvgGridLayout* CommandGridLayout = nullptr;
    TvgLayout *CommandBreakerLayout = nullptr, *CommandContactorLayout = nullptr, *CommandGeneric1Layout = nullptr,
              *CommandGeneric2Layout = nullptr;
    TvgLabel *CommandBreakerLabel = nullptr, *CommandContactorLabel = nullptr, *CommandGeneric1Label = nullptr,
             *CommandGeneric2Label = nullptr;
    TvgPathButton* CommandBreakerButton = nullptr;
    TvgCheckBox *CommandContactorCheckBox = nullptr, *CommandGeneric1CheckBox = nullptr, *CommandGeneric2CheckBox = nullptr;
    TvgTimer* UpdateTimer = nullptr;  // 1000 ms, disabled at creation

    void FormShow(TPersistent* Sender);
    void FormHide(TPersistent* Sender);
    void GridBoxChange(TPersistent* Sender);
    void UpdateTimerTimer(TPersistent* Sender);
    void ListViewButtonClick(TPersistent* Sender);
    void CommandBreakerButtonClick(TPersistent* Sender);
    void CommandCheckBoxesClick(TPersistent* Sender);
    void TileClick(TPersistent* Sender);
    void CalloutCloseClick(TPersistent* Sender);

    TvgListBoxItem* AddSetItem(TModuleSet* Set, TvgListBoxItem* Tile = nullptr);
    void UpdateSetItem(TvgListBoxItem* Tile);
    TModuleSet* SelectedSet() const;

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    // The command widgets of a set without state lines (no state function).
    void FollowCommands(const TModuleSet& Set);
    // The two columns of lines share the callout's width by what their lines need: a column with no
    // line gives its room to the other, a long line widens its column as far as the other's lines
    // allow.
    void FitCalloutColumns();
};

extern TViewGridForm* ViewGridForm;
