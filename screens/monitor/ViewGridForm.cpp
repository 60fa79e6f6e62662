#include "ViewGridForm.h"

#include <algorithm>
#include <shared_mutex>

#include "MainForm.h"
#include "ModelTypes.h"
#include "ModuleSets.h"
#include "PageHelpers.h"
#include "PageTables.h"
#include "ProjectTags.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "ViewCalloutLines.h"
#include "ViewCommands.h"
#include "ViewGridTables.h"
#include "ViewStates.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

TViewGridForm* ViewGridForm = nullptr;

namespace {

void ShowPart(TvgObject& Tile, const char* Name, bool Visible)
{
    if (auto* v = dynamic_cast<TvgVisualObject*>(Tile.FindBinding(Name)); v && v->Visible() != Visible)
        v->SetVisible(Visible);
}

}  // namespace

const TClassInfo& TViewGridForm::StaticClassInfo()
{
    static const TClassInfo info("TViewGridForm", &TPageForm::StaticClassInfo(), TComponent::Factory<TViewGridForm>());
    return info;
}

TViewGridForm::TViewGridForm(TComponent* AOwner) : TPageForm(AOwner, kViewGridPageTable)
{
    ViewGridForm = this;
    BindHandler("FormShow", &TViewGridForm::FormShow);
    BindHandler("FormHide", &TViewGridForm::FormHide);
    UpdateTimer = NewPageTimer(this, "UpdateTimer", 1000, [this](TPersistent* s) { UpdateTimerTimer(s); });
}

TViewGridForm::~TViewGridForm()
{
    // The scene outlives this part of the form: a list cleared while it is freed must not reach it.
    if (GridBox) GridBox->OnChange = nullptr;
    if (GridBox) GridBox->OnScroll = nullptr;
    UpdateTimer->SetEnabled(false);
    if (ViewGridForm == this) ViewGridForm = nullptr;
}

void TViewGridForm::PageCreate()
{
    ListViewButton->OnClick = [this](TPersistent* s) { ListViewButtonClick(s); };
    GridBox->OnChange = [this](TPersistent* s) { GridBoxChange(s); };
    GridBox->OnScroll = [this](TPersistent* s) { GridBoxScroll(s); };
    GridBox->SetDisableFocusEffect(true);
    CommandBreakerButton->OnClick = [this](TPersistent* s) { CommandBreakerButtonClick(s); };
    for (TvgCheckBox* b : {CommandContactorCheckBox, CommandGeneric1CheckBox, CommandGeneric2CheckBox}) {
        b->SetAutomatic(false);
        b->OnClick = [this](TPersistent* s) { CommandCheckBoxesClick(s); };
        ClickOnKeys(b);
    }
}

void TViewGridForm::ApplyPageTexts()
{
    const auto& t = TextHandler;
    ListViewButton->SetText(t.GetText("Common", "ListViewButton", "list view"));
    CommandBreakerLabel->SetText(t.GetText("View", "GridCommandBreaker", "Breaker"));
    CommandContactorLabel->SetText(t.GetText("View", "GridCommandContactor", "Contactor"));
    CommandGeneric1Label->SetText(t.GetText("View", "GridCommandGeneric1", "Generic 1"));
    CommandGeneric2Label->SetText(t.GetText("View", "GridCommandGeneric2", "Generic 2"));
}

// ---- tiles

void TViewGridForm::FormShow(TPersistent*)
{
    {
        std::shared_lock lock(ModuleSets.Lock);
        GridBox->Clear();
        GridBox->StoreItemIndex(-1);
        for (const auto& set : ModuleSets.Sets)
            for (int word : {kMaskState, kMaskCommand, kMaskPulseEnergy, kMaskMeasure})
                if (set->HasFunction(word, kFunctionAny)) {
                    // The list box takes the press on a tile and hands it to the tile's own click,
                    // never to its parts: a click on the selected tile reaches TileClick too.
                    if (TvgListBoxItem* tile = AddSetItem(set.get()))
                        tile->OnClick = [this](TPersistent* s) { TileClick(s); };
                    break;
                }
    }
    GridBoxChange(nullptr);
}

TvgListBoxItem* TViewGridForm::AddSetItem(TModuleSet* Set, TvgListBoxItem* Tile)
{
    if (!Tile) {
        Tile = new TvgListBoxItem(this);
        Tile->SetText(Set->Name);
        SetTagSet(*Tile, Set);
        Tile->SetParent(GridBox);
        Tile->SetResource("ListItemModuleSetGridStyle");
        Tile->SetBinding("name", TVariant(Set->Name));
        for (const char* part : {"address", "deletebutton", "editbutton", "lightbutton"}) ShowPart(*Tile, part, false);
        if (auto* background = dynamic_cast<TvgVisualObject*>(Tile->FindBinding("background")))
            background->OnClick = [this](TPersistent* s) { TileClick(s); };
        const int count = ShowSetIcons(*Tile, Set->Icons());
        if (auto* functions = dynamic_cast<TvgVisualObject*>(Tile->FindBinding("functions")))
            functions->SetWidth(30.0f * count);
    }
    UpdateSetItem(Tile);
    PlaceSetRow(*GridBox, *Tile, *Set);
    return Tile;
}

void TViewGridForm::UpdateSetItem(TvgListBoxItem* Tile)
{
    TModuleSet* set = TagSet(Tile);
    if (!set) return;
    ShowSetRowIcons(*Tile, *set);
}

TModuleSet* TViewGridForm::SelectedSet() const { return GridBox ? TagSet(GridBox->Selected()) : nullptr; }

void TViewGridForm::TileClick(TPersistent* Sender)
{
    auto* object = dynamic_cast<TvgObject*>(Sender);
    while (object && object->ClassName() != "TvgListBoxItem") object = object->Parent();
    if (!object) return;
    for (int i = 0; i < GridBox->Count(); ++i)
        if (GridBox->ItemByIndex(i) == object) {
            // Through -1: a click on the selected tile closes and reopens its callout.
            GridBox->SetItemIndex(-1);
            GridBox->SetItemIndex(i);
            return;
        }
}

// ---- the callout

// The callout beside the tile where it is now: on selection and whenever the grid scrolls, so the
// pointer never points at another tile. A tile scrolled out of the grid's view takes its callout along
// out of sight until it comes back.
void TViewGridForm::PlaceCallout(TvgListBoxItem& Tile, int Index)
{
    TvgListBoxItem* tile = &Tile;
    const int row = Index / 4, column = Index % 4;

    const TvgPoint tileAt = tile->LocalToAbsolute(vgPoint(0, 0));
    const TvgPoint boxAt = GridBox->LocalToAbsolute(vgPoint(0, 0));
    // The row's side holds for the grid as it opens; scrolled, the side is where the tile stands in
    // the view, so the callout never runs off it.
    const int sideRow = GridBox->VScrollOffset() == 0 ? row : -1;
    const TvgCalloutPosition side = GridCalloutSide(sideRow, tileAt.Y - boxAt.Y, tile->Height(), GridBox->Height());
    const bool top = side == vgCalloutTop;
    auto part = [this](const char* name) {
        TvgObject* o = DetailsCalloutPanel->FindBinding(name);
        return o ? o : DetailsCalloutPanel->FindResource(name);
    };
    // Styled again only when the side's style is not the one shown: a style applied anew
    // makes its parts and its shadow anew, the most of what opening a callout cost.
    const char* style = top ? "CalloutPanelGridViewTopStyle" : "CalloutPanelGridViewBottomStyle";
    if (DetailsCalloutPanel->Resource() != style || !part("closebutton")) {
        DetailsCalloutPanel->SetResource(style);
        // The top style names its parts by resource only: those are found as resources.
        DetailsCalloutPanel->ApplyResource();
    }
    DetailsCalloutPanel->SetCalloutPosition(side);
    DetailsCalloutPanel->SetCalloutOffset(GridCalloutOffsets[column]);
    if (auto* close = dynamic_cast<TvgCloseButton*>(part("closebutton"))) {
        // It closes the callout, not the page.
        close->SetCloseForm(false);
        close->OnClick = [this](TPersistent* s) { CalloutCloseClick(s); };
        // At the right end whatever the style was drawn for.
        if (close->Align() == vaNone)
            close->SetPosition(vgPoint(DetailsCalloutPanel->Width() - close->Width() - 12, close->Position()->Y()));
    } else if (TvgObject* other = part("closebutton")) {
        other->SetData(MethodToVariant([this](TPersistent* s) { CalloutCloseClick(s); }, this));
    }
    CalloutLayout->Padding()->SetTop(top ? 40 : 30);
    CalloutLayout->Padding()->SetBottom(top ? 0 : 10);

    const TGridPoint at = GridCalloutPlace(column, side, {tileAt.X, tileAt.Y}, tile->Width(), tile->Height(),
                                           DetailsCalloutPanel->Width(), DetailsCalloutPanel->Height());
    TvgPoint local = vgPoint(at.X, at.Y);
    if (auto* parent = dynamic_cast<TvgVisualObject*>(DetailsCalloutPanel->Parent()))
        local = parent->AbsoluteToLocal(local);
    DetailsCalloutPanel->Position()->SetX(local.X);
    DetailsCalloutPanel->Position()->SetY(local.Y);
}

void TViewGridForm::GridBoxScroll(TPersistent*)
{
    TvgListBoxItem* tile = GridBox->Selected();
    const bool open = DetailsCalloutPanel->Visible() || FCalloutOutOfView;
    if (!tile || !TagSet(tile) || !open) return;
    PlaceCallout(*tile, GridBox->ItemIndex());
    const TvgRect view = GridBox->AbsoluteRect(), at = tile->AbsoluteRect();
    FCalloutOutOfView = at.Bottom <= view.Top || at.Top >= view.Bottom;
    DetailsCalloutPanel->SetVisible(!FCalloutOutOfView);
}

void TViewGridForm::GridBoxChange(TPersistent*)
{
    TvgListBoxItem* tile = GridBox->Selected();
    TModuleSet* set = TagSet(tile);
    if (tile && set) {
        ModuleSets.SetPollFocus(set, kPollGridCallout);
        FCalloutOutOfView = false;
        PlaceCallout(*tile, GridBox->ItemIndex());
        auto part = [this](const char* name) {
            TvgObject* o = DetailsCalloutPanel->FindBinding(name);
            return o ? o : DetailsCalloutPanel->FindResource(name);
        };
        if (TvgObject* caption = part("caption")) caption->SetData(TVariant(set->Name));

        for (int c = 1; c <= 2; ++c)
            for (int r = 1; r <= 8; ++r)
                if (auto* label = dynamic_cast<TvgLabel*>(
                        FindComponent("StateMeasure" + std::to_string(c) + std::to_string(r) + "Label")))
                    label->SetVisible(false);
        StateMeasureScrollBox->SetShowScrollBars(false);

        uint32_t commandBits = 0;
        for (uint32_t bit : {kCommandBreaker, kCommandContactor, kCommandGeneric})
            if (set->HasFunction(kMaskCommand, bit)) commandBits |= bit;
        const std::vector<TGridCommandCell> cells = GridCommandCells(commandBits);
        TvgLayout* layouts[] = {CommandBreakerLayout, CommandContactorLayout, CommandGeneric1Layout,
                                CommandGeneric2Layout};
        for (TvgLayout* l : layouts) l->SetVisible(false);
        for (size_t k = 0; k < cells.size(); ++k) {
            TvgLayout* l = layouts[int(cells[k])];
            l->SetVisible(true);
            l->SetIndex(int(k));
        }
        CommandLayout->SetVisible(!cells.empty());
        if (!cells.empty()) {
            const float width = GridCommandCellWidth(CommandGridLayout->Width(), cells.size());
            CommandGridLayout->SetItemWidth(width);
            // The button and the boxes stand centred under their labels.
            for (TvgVisualObject* c : std::initializer_list<TvgVisualObject*>{
                     CommandBreakerButton, CommandContactorCheckBox, CommandGeneric1CheckBox, CommandGeneric2CheckBox})
                c->SetPosition(vgPoint((width - c->Width()) / 2, c->Position()->Y()));
        }

        DetailsCalloutPanel->SetVisible(true);
        DetailsCalloutPanel->BringToFront();
        UpdateTimerTimer(nullptr);
    } else {
        FCalloutOutOfView = false;
        DetailsCalloutPanel->SetVisible(false);
        ModuleSets.SetPollFocus(nullptr, 0);
    }
    UpdateTimer->SetEnabled(GridBox->Count() > 0);
}

void TViewGridForm::UpdateTimerTimer(TPersistent*)
{
    for (int i = 0; i < GridBox->Count(); ++i)
        if (auto* tile = dynamic_cast<TvgListBoxItem*>(GridBox->ItemByIndex(i))) UpdateSetItem(tile);
    TModuleSet* set = SelectedSet();
    if (!set) return;
    const TSetIcons icons = set->Icons();
    const TGridColumnSplit split = GridColumnSplit(icons.State, icons.Measure);
    if (split.StateColumns > 0)
        FillGridStateLines(*this, *set, 1, split.StateColumns);
    else
        FollowCommands(*set);
    if (split.MeasureColumns > 0) FillGridMeasureLines(*this, *set, split.StateColumns + 1, split.MeasureColumns);
    FitCalloutColumns();
    StateMeasureScrollBox->SetShowScrollBars(true);
}

void TViewGridForm::FitCalloutColumns()
{
    TvgCanvas* canvas = vgScene ? vgScene->GetCanvas() : nullptr;
    // The form's widths of the two columns: 180 and 170 of the 360 between the paddings.
    constexpr float kFirstWidth = 180;
    float room = 360;
    // The label style's text padding, both sides.
    constexpr float kPadding = 4;
    // The form's line height.
    constexpr float kLineHeight = 20;
    float widest[2] = {0, 0};
    bool used[2] = {false, false};
    TvgLabel* labels[2][8] = {};
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 8; ++r) {
            auto* label = dynamic_cast<TvgLabel*>(
                FindComponent("StateMeasure" + std::to_string(c + 1) + std::to_string(r + 1) + "Label"));
            labels[c][r] = label;
            if (!label || !label->Visible()) continue;
            used[c] = true;
            if (!canvas) continue;
            TvgFont& font = canvas->Font();
            const TvgFont& own = label->Font();
            if (font.Family() != own.Family()) font.SetFamily(own.Family());
            if (font.Size() != own.Size()) font.SetSize(own.Size());
            if (font.Style() != own.Style()) font.SetStyle(own.Style());
            widest[c] = std::max(widest[c], canvas->TextWidth(label->Text()) + kPadding);
        }
    // Lines beyond the box's height bring the vertical bar, which takes its width from the room: the
    // columns keep within what is left, or a horizontal bar would come and hide the last line.
    int rows = 0;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 8; ++r)
            if (labels[c][r] && labels[c][r]->Visible()) rows = std::max(rows, r + 1);
    if (TvgScrollBar* bar = StateMeasureScrollBox->VScrollBar();
        bar && rows * kLineHeight > StateMeasureScrollBox->Height())
        room -= bar->Width();
    // Where column 2 starts.
    float split = kFirstWidth;
    if (!used[0]) {
        split = 0;
    } else if (!used[1]) {
        split = room;
    } else {
        split = std::max(kFirstWidth, widest[0]);
        if (room - split < widest[1]) split = std::max(widest[0], room - widest[1]);
        split = std::min(split, room);
    }
    auto place = [](TvgLabel* label, float x, float width) {
        if (!label) return;
        if (label->Position()->X() != x) label->Position()->SetX(x);
        if (label->Width() != width) label->SetWidth(width);
    };
    for (int r = 0; r < 8; ++r) {
        place(labels[0][r], 0, split);
        place(labels[1][r], split, room - split);
    }
}

void TViewGridForm::FollowCommands(const TModuleSet& Set)
{
    // Without state lines the widgets would keep what the previous set left: follow this set's
    // variables, as the state lines do.
    if (CommandBreakerLayout->Visible()) {
        const TGridBreakerButton b = GridBreakerButton(-1);
        CommandBreakerButton->SetText(b.Text);
        CommandBreakerButton->Tag = b.Tag;
    }
    if (CommandContactorLayout->Visible()) FollowCheckBox(CommandContactorCheckBox, CheckBoxValue(Set, "Energize"));
    if (CommandGeneric1Layout->Visible()) {
        FollowCheckBox(CommandGeneric1CheckBox, CheckBoxValue(Set, "Output 1"));
        FollowCheckBox(CommandGeneric2CheckBox, CheckBoxValue(Set, "Output 2"));
    }
}

void TViewGridForm::CalloutCloseClick(TPersistent*)
{
    DetailsCalloutPanel->SetVisible(false);
    GridBox->SetItemIndex(-1);
}

// ---- commands

void TViewGridForm::CommandBreakerButtonClick(TPersistent*)
{
    // The button's Tag follows the breaker state: 1 closes, 0 opens.
    SendSetCommand(this, SelectedSet(), CommandBreakerButton->Tag == 1 ? "Close" : "Open");
}

void TViewGridForm::CommandCheckBoxesClick(TPersistent* Sender)
{
    SendSetCommand(this, SelectedSet(),
                   Sender == CommandContactorCheckBox  ? "Energize"
                   : Sender == CommandGeneric1CheckBox ? "Output 1"
                   : Sender == CommandGeneric2CheckBox ? "Output 2"
                                                       : nullptr);
}

// ---- leaving

void TViewGridForm::FormHide(TPersistent*)
{
    UpdateTimer->SetEnabled(false);
    ModuleSets.SetPollFocus(nullptr, 0);
    GridBox->BeginUpdate();
    GridBox->Clear();
    GridBox->StoreItemIndex(-1);
    GridBox->EndUpdate();
    DetailsCalloutPanel->SetVisible(false);
}

void TViewGridForm::ListViewButtonClick(TPersistent*) { ShowScreen(TScreenSlot::View); }
