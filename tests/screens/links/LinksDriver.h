#pragma once
// The tests' eyes on the links page: its filter, LED box, Add button and rows, found on screen by
// the names the layout gives them. What the tests do to the page goes through the display.
#include <string>

#include "Hands.h"
#include "LinksForm.h"

class TLinksDriver {
    TLinksForm* P;  // first: the controls below are found in its scene

    template <class T>
    T* Named(const std::string& Name) const
    {
        return hands::Named<T>(*P->vgScene, Name);
    }

public:
    explicit TLinksDriver(TLinksForm* Page) : P(Page) {}

    TvgStringComboBox* FilterComboBox = Named<TvgStringComboBox>("FilterComboBox");
    TvgCheckBox* LightCheckBox = Named<TvgCheckBox>("LightCheckBox");
    TvgListBox* ListBox = Named<TvgListBox>("ListBox");
    TvgPathButton* AddButton = Named<TvgPathButton>("AddButton");
};
