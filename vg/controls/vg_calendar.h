#pragma once
// The calendar: one month as 42 day cells (six weeks) under a bar with previous, today and next
// buttons and month and year boxes, optionally with week numbers; built from other controls. Names
// and the first day of the week come from the user's locale.
#include <array>
#include <string>

#include "vg_calendar_layout.h"
#include "vg_grid.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_popupbox.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

class TvgButton;
class TvgLabel;

enum TvgCalDayOfWeek { vgMonday, vgTuesday, vgWednesday, vgThursday, vgFriday, vgSaturday, vgSunday, vgLocaleDefault };

class TvgCalendar : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCalendar(TComponent* AOwner);

    TvgDate Date() const { return FDate; }
    void SetDate(const TvgDate& Value);
    int TimeOfDay() const { return FTimeOfDay; }  // seconds since midnight
    void SetDateTime(const TvgDate& Value, int TimeOfDay);
    TvgCalDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(TvgCalDayOfWeek Value);
    int FirstDayOfWeekNum() const { return FFirstDayOfWeekNum; }
    bool WeekNumbers() const { return FWeekNumbers; }
    void SetWeekNumbers(bool Value);
    bool TodayDefault() const { return FTodayDefault; }
    void SetTodayDefault(bool Value);

    // The pieces, for callers that look.
    TvgListBox* Days() const { return FDays; }
    static constexpr int DayCellCount = 42;
    // Day cell Index of the list, nullptr outside 0 .. 41.
    TvgListBoxItem* DayCell(int Index) const;
    TvgButton* PrevButton() const { return FPrev; }
    TvgButton* TodayButton() const { return FToday; }
    TvgButton* NextButton() const { return FNext; }
    TvgPopupBox* MonthBox() const { return FMonths; }
    TvgPopupBox* YearBox() const { return FYears; }
    TvgLabel* WeekdayLabel(int I) const { return FWeekLabels[size_t(I)]; }
    TvgLabel* WeekNumberLabel(int I) const { return FWeekNumberLabels[size_t(I)]; }
    TvgVisualObject* WeekNumberColumn() const { return FWeeks; }
    const TvgMonthSheet& Sheet() const { return FSheet; }

    void FillDays();
    void Realign() override;
    void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
    // ISO text "2024-03-05"; SetData also takes the date as the locale writes it.
    TVariant GetData() override;
    void SetData(const TVariant& Value) override;

    // The user's actions (the buttons, boxes and day cells call them).
    void PrevClick();
    void NextClick();
    void TodayClick();
    void DaysChange();
    void MonthChange();
    void YearChange();

    TNotifyEvent OnChange;
    TNotifyEvent OnDayChange;

private:
    void DayChanged();
    TvgButton* MakeButton(TvgVisualObject* Bar, float X, TvgVisualObject* Glyph);

    TvgDate FDate;
    int FTimeOfDay = 0;
    TvgListBox* FDays = nullptr;
    TvgButton* FToday = nullptr;
    TvgButton* FPrev = nullptr;
    TvgButton* FNext = nullptr;
    TvgPopupBox* FMonths = nullptr;
    TvgPopupBox* FYears = nullptr;
    TvgVisualObject* FWeeks = nullptr;
    TvgCalDayOfWeek FFirstDayOfWeek = vgLocaleDefault;
    int FFirstDayOfWeekNum = 0;
    TvgVisualObject* FWeek = nullptr;
    bool FTodayDefault = false;
    bool FWeekNumbers = false;
    int FDisableDayChange = 0;
    std::array<TvgLabel*, 7> FWeekLabels{};
    std::array<TvgLabel*, 6> FWeekNumberLabels{};
    TvgMonthSheet FSheet;
};

TvgDate vgToday();

// A date shown as text that drops a calendar down in a popup under it; a picked day closes it.
class TvgCalendarBox : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgCalendarBox(TComponent* AOwner);
    TvgCalendar* Calendar() const { return FCalendar; }
    TvgPopup* DropDownPart() const { return FPopup; }
    TvgDate Date() const;
    void SetDate(const TvgDate& Value);
    // A date as text (ISO or as the locale writes it); anything else is ignored.
    void SetDate(const TVariant& Value);
    void DropDown();
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KillFocus() override;
    TNotifyEvent OnChange;

protected:
    void ApplyStyleParts() override;

private:
    void CalendarChange();
    void ContentPaint(TvgCanvas* Canvas, const TvgRect& ARect);

    TvgPopup* FPopup = nullptr;
    TvgCalendar* FCalendar = nullptr;
};

// The same drop-down under a one-line editor that takes digits, points, slashes and dashes.
class TvgCalendarTextBox : public TvgCustomTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgCalendarTextBox(TComponent* AOwner);
    ~TvgCalendarTextBox() override;
    TvgCalendar* Calendar() const { return FCalendar; }
    TvgPopup* DropDownPart() const { return FPopup; }
    TvgDate Date() const;
    void SetDate(const TvgDate& Value);
    // A date as text (ISO or as the locale writes it); anything else is ignored.
    void SetDate(const TVariant& Value);
    void DropDown();
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    // A commit reads the typed date (ISO or the user's date form); text that is no date gives way
    // to the date kept, so the text and Date never disagree.
    void Change() override;

private:
    void CalendarChange();

    TvgPopup* FPopup = nullptr;
    TvgCalendar* FCalendar = nullptr;
    bool FCommitting = false;
};

// The date and time of day as the user's locale writes them (the time only when not midnight).
std::string vgCalendarDateText(const TvgDate& D, int TimeOfDay);
