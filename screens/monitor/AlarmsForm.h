#pragma once
// The alarms page: the Interface's alarm log (20 entries of five registers) as a table of date and
// time, module set name and address and a description. Read when the page is shown, on Refresh and
// every 3 s while it stays visible; the read runs on the busy wait with a client of its own, so no
// live loop may hold the port (the other pages stop theirs when they are left).
#include <cstdint>
#include <string>

#include "PageForm.h"
// Complete classes: each bound member checks its object's class when the layout is read.
#include "vg_buttons.h"
#include "vg_scrollbox.h"
#include "vg_text_controls.h"

class TModuleSet;

class TAlarmsForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TAlarmsForm(TComponent* AOwner);
    ~TAlarmsForm() override;

    TvgTimer* UpdateTimer = nullptr;  // 3000 ms, disabled at creation

    // Entries of the log and registers of an entry.
    static constexpr int kEntries = 20, kEntryRegisters = 5;
    static constexpr const char* kCellStyle = "LabelTableCellStyle";

    // The date and time cell of an entry's first three registers: the user's short date and long
    // time ("-" when the fields form no valid date and time). LocaleName empty: the user's locale.
    // Shorter: 0 the locale's forms; 1 the month, day and hour without the leading zeros the forms
    // may give them; 2 also the year in two digits.
    static std::string DateTimeText(const uint16_t* Entry, const std::string& LocaleName = {}, int Shorter = 0);
    // The description of an entry (kind, code) in a set (none when no set has its address).
    static std::string Description(uint8_t Kind, uint16_t Code, const TModuleSet* Set);
    // Rebuilds the table from a log of 100 registers.
    void ShowLog(const uint16_t* Log);
    // The date cell's text fits its column in the cells' font.
    bool FitsDateColumn(const std::string& Text);

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    VG_BOUND(TvgPathButton, RefreshButton);
    VG_BOUND(TvgScrollBox, UsbErrorsScrollBox);
    VG_BOUND(TvgPanel, TablePanel);
    VG_BOUND(TvgLabel, TableTitleLabel);
    VG_BOUND(TvgLabel, TitleDateTimeLabel);
    VG_BOUND(TvgLabel, TitleSetNameLabel);
    VG_BOUND(TvgLabel, TitleSetAddressLabel);
    VG_BOUND(TvgLabel, TitleDescriptionLabel);

    // FormShow is the layout's; the others are set in PageCreate.
    void FormShow(TPersistent* Sender);
    void RefreshButtonClick(TPersistent* Sender);
    void UpdateTimerTimer(TPersistent* Sender);
    void RemoveRows();
    TvgLabel* AddCell(TvgLabel& Header, float Y, const std::string& Text, bool Centred);
    bool FRefreshing = false;
};

extern TAlarmsForm* AlarmsForm;
