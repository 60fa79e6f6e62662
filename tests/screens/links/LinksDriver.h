#pragma once
// The tests' hands on the links page: its filter, LED box and rows, which the page keeps private.
#include "LinksForm.h"

class TLinksDriver {
    TLinksForm* P;  // first: the references below are bound through it

public:
    explicit TLinksDriver(TLinksForm* Page) : P(Page) {}

    TvgStringComboBox*& FilterComboBox = P->FilterComboBox;
    TvgCheckBox*& LightCheckBox = P->LightCheckBox;
    TvgListBox*& ListBox = P->ListBox;
    TvgPathButton*& AddButton = P->AddButton;
    int& FilterIndex = P->FilterIndex;
    TFieldLinks& FieldLinks = P->FieldLinks;

    void RefreshButtonClick() { P->RefreshButtonClick(P); }
    bool ReadLinks() { return P->ReadLinks(); }
};
