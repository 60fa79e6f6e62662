#pragma once
// The state and measure lines of the grid view's details callout, written into its sixteen line
// labels ("StateMeasure" + column + row + "Label") and its command cells, found by name in Form.
class TComponent;
class TModuleSet;
class TvgCheckBox;

void FillGridStateLines(TComponent& Form, const TModuleSet& Set, int FirstColumn, int Columns);
void FillGridMeasureLines(TComponent& Form, const TModuleSet& Set, int FirstColumn, int Columns);

// A command check box follows its variable (-1 not available, 0, 1): enabled exactly for 0 and 1,
// checked for 1, and the "IsChecked" animation started when it has just become enabled.
void FollowCheckBox(TvgCheckBox* Box, int Value);
