#pragma once
// A form's member function as a control's event handler, so a form sets its controls' handlers
// in one line each: Button->OnClick = MemberHandler(this, &TForm::ButtonClick).
#include "vg_persistent.h"

template <class F>
TNotifyEvent MemberHandler(F* Self, void (F::*Fn)(TPersistent*))
{
    return [Self, Fn](TPersistent* Sender) { (Self->*Fn)(Sender); };
}
