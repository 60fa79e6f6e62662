#pragma once
// Forms for the control tests, kept out of the tests' own units: the form header's input names
// differ from the scene's.
#include <memory>

#include "vg_component.h"

std::unique_ptr<TComponent> MakeTestForm();
int TestFormModalResult(TComponent* Form);
void SetTestFormModalResult(TComponent* Form, int Value);
// How often the form was closed (OnClose ran).
int TestFormCloses(TComponent* Form);
