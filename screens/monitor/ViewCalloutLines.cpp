/*
 * Writes a module set's state and measure lines into a form's labels and makes its command
 * controls follow the set. Controls are looked up by name on each call, so a form without one of
 * them skips that part. Nothing is kept between calls.
 */
#include "ViewCalloutLines.h"

#include <string>

#include "ViewMeasures.h"
#include "ViewStates.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_text_controls.h"

namespace {

template <class T>
T* Named(TComponent& Form, const std::string& Name)
{
    // Null both when the name is missing and when the component is of another class.
    return dynamic_cast<T*>(Form.FindComponent(Name));
}

void Write(TComponent& Form, const std::vector<TGridLine>& Lines)
{
    // Column and row are joined without a separator: column 1, row 2 gives StateMeasure12Label.
    // Labels no line names stay as they were.
    for (const TGridLine& line : Lines)
        if (auto* label = Named<TvgLabel>(
                Form, "StateMeasure" + std::to_string(line.Column) + std::to_string(line.Row) + "Label")) {
            if (label->Text() != line.Text) label->SetText(line.Text);
            label->SetVisible(true);
        }
}

bool Shown(TComponent& Form, const char* Name)
{
    auto* v = Named<TvgVisualObject>(Form, Name);
    return v && v->Visible();
}

}  // namespace

void FollowCheckBox(TvgCheckBox* Box, int Value)
{
    if (!Box) return;
    const bool wasEnabled = Box->Enabled();
    // Another value, say -1, disables the box and also unchecks it.
    const bool enabled = Value == 0 || Value == 1;
    if (Box->Enabled() != enabled) Box->SetEnabled(enabled);
    if (Box->IsChecked() != (Value == 1)) Box->SetIsChecked(Value == 1);
    // Only on the change from disabled to enabled, once IsChecked holds its new value.
    if (enabled && !wasEnabled) Box->StartTriggerAnimation(Box, "IsChecked");
}

void FillGridStateLines(TComponent& Form, const TModuleSet& Set, int FirstColumn, int Columns)
{
    // Stays -1 unless GridStateLines sets it, so that call must precede GridBreakerButton.
    int breaker = -1;
    Write(Form, GridStateLines(Set, FirstColumn, Columns, &breaker));
    if (Shown(Form, "CommandBreakerLayout"))
        if (auto* button = Named<TvgCustomButton>(Form, "CommandBreakerButton")) {
            const TGridBreakerButton b = GridBreakerButton(breaker);
            button->SetText(b.Text);
            button->Tag = b.Tag;
        }
    if (Shown(Form, "CommandContactorLayout"))
        FollowCheckBox(Named<TvgCheckBox>(Form, "CommandContactorCheckBox"), CheckBoxValue(Set, "Energize"));
    // This one layout's visibility decides for both outputs.
    if (Shown(Form, "CommandGeneric1Layout")) {
        FollowCheckBox(Named<TvgCheckBox>(Form, "CommandGeneric1CheckBox"), CheckBoxValue(Set, "Output 1"));
        FollowCheckBox(Named<TvgCheckBox>(Form, "CommandGeneric2CheckBox"), CheckBoxValue(Set, "Output 2"));
    }
}

void FillGridMeasureLines(TComponent& Form, const TModuleSet& Set, int FirstColumn, int Columns)
{
    Write(Form, GridMeasureLines(Set, FirstColumn, Columns));
}
