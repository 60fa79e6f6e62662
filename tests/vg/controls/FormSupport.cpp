/*
 * Makes forms that count their closes in a table keyed by address, and casts back to the form
 * class for callers that hold just a TComponent.
 */
#include "FormSupport.h"

#include <map>

#include "vg_form.h"

namespace {
std::map<TComponent*, int>& Closes()
{
    static std::map<TComponent*, int> closes;
    return closes;
}
}  // namespace

std::unique_ptr<TComponent> MakeTestForm()
{
    auto form = std::make_unique<TvgForm>(nullptr);
    TComponent* key = form.get();
    // Set to 0 because a new form may get the address of a freed one, whose count is still in the
    // table.
    Closes()[key] = 0;
    form->OnClose = [key](TPersistent*, TCloseAction& Action) {
        ++Closes()[key];
        Action = caNone;
    };
    return form;
}

int TestFormModalResult(TComponent* Form)
{
    return static_cast<TvgForm*>(Form)->ModalResult();
}
void SetTestFormModalResult(TComponent* Form, int Value)
{
    static_cast<TvgForm*>(Form)->SetModalResult(Value);
}
int TestFormCloses(TComponent* Form)
{
    return Closes()[Form];
}
