#pragma once
// The links page: the push & link automations as the field holds them, read from the Interface every
// time the page is shown, one row per link (trigger left, action or alarm right), filtered by module;
// it opens the link editor on a link or a new one, deletes links and lights a module's LED.
// The page runs no live loop; its field jobs run on the busy wait.
#include <string>
#include <vector>

#include "FieldLinks.h"
#include "PageForm.h"
// Complete classes: each bound member checks its object's class when the layout is read.
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_text_controls.h"

class TModule;
struct TModulesLink;

class TLinksForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TLinksForm(TComponent* AOwner);
    ~TLinksForm() override;

    // The text of a module's identification code on its row.
    static std::string ModuleIdText(const TModule* Module);

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    friend struct TLinksBench;  // the benchmarks time the refresh and its parts alone

    VG_BOUND(TvgLabel, LeftTitleLabel);
    VG_BOUND(TvgStringComboBox, FilterComboBox);
    VG_BOUND(TvgCheckBox, LightCheckBox);
    VG_BOUND(TvgPathButton, RefreshButton);
    VG_BOUND(TvgPathButton, AddButton);
    VG_BOUND(TvgListBox, ListBox);

    TFieldLinks FieldLinks;
    int FilterIndex = -1;
    std::vector<int> FHeaders;  // the set headers' entries in the filter

    void FormShow(TPersistent* Sender);
    void RefreshButtonClick(TPersistent* Sender);
    void FilterComboBoxChange(TPersistent* Sender);
    void LightCheckBoxClick(TPersistent* Sender);
    void AddButtonClick(TPersistent* Sender);
    void EditLinkClick(TPersistent* Sender);
    void DeleteLinkClick(TPersistent* Sender);

    // Reads the field's links; false (and the error shown) when the read failed.
    bool ReadLinks();
    TvgListBoxItem* AddLinkItem(TModulesLink* Link);
    // A row's parts, texts and handlers made to show the link.
    void BindLinkItem(TvgListBoxItem& Item, TModulesLink* Link);
    void FillFilter();
    void BoldHeaders();
};

extern TLinksForm* LinksForm;
