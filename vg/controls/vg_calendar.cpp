/*
 * Builds a month calendar from buttons, pop-up boxes, labels and a list of day cells, and two text
 * boxes that drop such a calendar down in a popup. After construction a new date, whether clicked,
 * scrolled or typed, goes through SetDateTime, which stores it, refills the controls and then
 * raises OnChange. Refilling can make those same controls report changes, so their handlers return
 * while the shared counter FDisableDayChange is above zero. A box follows OnChange to renew its
 * text and OnDayChange to close its popup, which is why stepping through months leaves the popup
 * open.
 */
#include "vg_calendar.h"

#include <langinfo.h>
#include <locale.h>
#include <ctime>

#include <algorithm>
#include <cstdio>

#include "CalendarLocale.h"
#include "Clock.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_layouts.h"
#include "vg_popup_press.h"
#include "vg_shapes.h"

namespace {

// Raises a counter for a scope, lowered on every way out.
struct CountGuard {
    int& n;
    explicit CountGuard(int& c) : n(c) { ++n; }
    ~CountGuard() { --n; }
};

// Attaches a part that the constructor creates itself. It is marked as not stored because the next
// construction makes it again, and a streamed copy would come on top of that one.
void LockChild(TvgVisualObject* O, TvgObject* Parent) {
    O->SetParent(Parent);
    O->SetLocked(true);
    O->SetStored(false);
}

// Brings Day into 1 .. the month's length, so day 31 moved to February 2023 becomes 28. Month must
// already be 1 .. 12.
TvgDate Clamped(int Year, int Month, int Day) {
    const int last = vgDaysInMonth(Year, Month);
    return {Year, Month, std::min(std::max(Day, 1), last)};
}

}  // namespace

TvgDate vgToday() {
    const TLocalTime t = DefaultClock().LocalNow();
    return {t.Year, t.Month, t.Day};
}

// ================================================================ calendar

const TClassInfo& TvgCalendar::StaticClassInfo() {
    // The description is built once, on the first call, and shared by all later ones. The trailing
    // values given for the properties repeat the members' initial values, so the two have to
    // change together.
    static const TClassInfo info = [] {
        using C = TvgCalendar;
        TClassInfo c("TvgCalendar", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        // GetData is not const though it just reads FDate, hence the cast.
        c.AddProperty<C>(
            "Date", TPropKind::String, [](const C& o) { return const_cast<C&>(o).GetData(); },
            [](C& o, const TVariant& v) { o.SetData(v); });
        c.AddProperty<C>(
            "FirstDayOfWeek", TPropKind::Integer, [](const C& o) { return int64_t(o.FFirstDayOfWeek); },
            [](C& o, const TVariant& v) { o.SetFirstDayOfWeek(TvgCalDayOfWeek(v.ToInt())); }, int64_t(vgLocaleDefault));
        c.AddProperty<C>(
            "TodayDefault", TPropKind::Boolean, [](const C& o) { return o.FTodayDefault; },
            [](C& o, const TVariant& v) { o.SetTodayDefault(v.ToBool()); }, false);
        c.AddProperty<C>(
            "WeekNumbers", TPropKind::Boolean, [](const C& o) { return o.FWeekNumbers; },
            [](C& o, const TVariant& v) { o.SetWeekNumbers(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

// Makes one round button of the bar with Glyph centred in it. The calendar is the owner of the
// button, while Bar is its visual parent.
TvgButton* TvgCalendar::MakeButton(TvgVisualObject* Bar, float X, TvgVisualObject* Glyph) {
    auto* b = new TvgButton(this);
    b->SetWidth(19);
    b->Position()->SetX(X);
    b->SetAlign(vaLeft);
    b->Padding()->SetRight(2);
    b->SetResource("transparentcalendarcirclebuttonstyle");
    b->SetRepeatClick(true);
    LockChild(b, Bar);
    // Glyphs of the icon size the other small buttons use: arrows 9, the today dot 7.
    const float glyph = dynamic_cast<TvgEllipse*>(Glyph) ? 7 : 9;
    Glyph->SetWidth(glyph);
    Glyph->SetHeight(glyph);
    Glyph->SetAlign(vaCenter);
    // The glyph lies over the button, so it must let the pointer through for the button to get the
    // click.
    Glyph->SetHitTest(false);
    if (auto* s = dynamic_cast<TvgShape*>(Glyph)) {
        s->Stroke().SetStyle(vgBrushNone);
        s->Fill().SetSolidColor(0xFF5B6B7C);
    }
    LockChild(Glyph, b);
    return b;
}

TvgCalendar::TvgCalendar(TComponent* AOwner) : TvgControl(AOwner) {
    // One reading of the clock serves both fields, so date and time cannot fall on different sides
    // of midnight. 01:02:03 is kept as 3723 seconds.
    const TLocalTime now = DefaultClock().LocalNow();
    FDate = {now.Year, now.Month, now.Day};
    FTimeOfDay = now.Hour * 3600 + now.Minute * 60 + now.Second;

    auto* bar = new TvgLayout(this);
    bar->SetHeight(19);
    bar->SetAlign(vaMostTop);
    bar->Padding()->SetBottom(2);
    bar->SetHitTest(false);
    LockChild(bar, this);
    FPrev = MakeButton(bar, 0, new TvgScrollArrowLeft(this));
    FPrev->OnClick = [this](TPersistent*) { PrevClick(); };
    FToday = MakeButton(bar, 30, new TvgEllipse(this));
    FToday->OnClick = [this](TPersistent*) { TodayClick(); };
    FNext = MakeButton(bar, 50, new TvgScrollArrowRight(this));
    FNext->OnClick = [this](TPersistent*) { NextClick(); };

    const TCalendarLocale names = CalendarLocale();
    FMonths = new TvgPopupBox(this);
    FMonths->SetAlign(vaClient);
    FMonths->SetDisableFocusEffect(true);
    FMonths->Padding()->SetLeft(5);
    FMonths->Padding()->SetRight(5);
    FMonths->SetResource("labelcalendarstyle");
    // The order matters: MonthChange takes the item index plus one as the month, and FillDays
    // selects Month - 1.
    for (const std::string& m : names.MonthNames) FMonths->Items().Add(m);
    FMonths->Font().SetStyle(vgFontBold);
    FMonths->SetTextAlign(vgTextAlignFar);
    LockChild(FMonths, bar);
    FYears = new TvgPopupBox(this);
    FYears->SetWidth(40);
    FYears->SetAlign(vaRight);
    FYears->SetDisableFocusEffect(true);
    FYears->SetResource("labelcalendarstyle");
    FYears->Font().SetStyle(vgFontBold);
    FYears->SetTextAlign(vgTextAlignNear);
    LockChild(FYears, bar);

    auto* week = new TvgGridLayout(this);
    week->SetHeight(19);
    week->Position()->SetY(20);
    week->SetItemHeight(19);
    week->SetAlign(vaTop);
    week->Padding()->SetBottom(2);
    week->SetHitTest(false);
    LockChild(week, this);
    week->SetItemWidth(week->Width() / 7);
    FWeek = week;
    for (auto& l : FWeekLabels) {
        l = new TvgLabel(this);
        l->SetResource("labelcalendarstyle");
        l->SetTextAlign(vgTextAlignCenter);
        l->SetWordWrap(false);
        LockChild(l, FWeek);
    }
    auto* weeks = new TvgGridLayout(this);
    weeks->SetWidth(23);
    weeks->SetAlign(vaMostLeft);
    // 21 is the weekday row's height of 19 plus its bottom padding of 2, and the labels are 19
    // high like the day rows, so each number stands beside its week.
    weeks->Padding()->SetTop(21);
    weeks->SetItemHeight(19);
    weeks->SetItemWidth(23);
    weeks->SetHitTest(false);
    weeks->SetVisible(false);
    LockChild(weeks, this);
    FWeeks = weeks;
    for (auto& l : FWeekNumberLabels) {
        l = new TvgLabel(this);
        l->SetTextAlign(vgTextAlignCenter);
        l->SetWordWrap(false);
        LockChild(l, FWeeks);
    }
    FDays = new TvgListBox(this);
    FDays->Position()->SetY(50);
    // Six rows of 19 make 114, just enough for the 42 cells in 7 columns without scrolling.
    FDays->SetHeight(114);
    FDays->SetAlign(vaTop);
    FDays->SetColumns(7);
    FDays->SetItemHeight(19);
    FDays->SetAlternatingRowBackground(true);
    FDays->SetHideSelectionUnfocused(false);
    FDays->SetShowScrollBars(false);
    FDays->SetResource("transparentcalendarlistboxstyle");
    LockChild(FDays, this);
    for (int i = 0; i < DayCellCount; ++i) {
        auto* item = new TvgListBoxItem(this);
        item->SetTextAlign(vgTextAlignFar);
        item->SetWordWrap(false);
        LockChild(item, FDays);
    }

    // The handlers are attached after the parts are built and before the first fill, which keeps
    // them quiet through the counter.
    FMonths->OnChange = [this](TPersistent*) { MonthChange(); };
    FYears->OnChange = [this](TPersistent*) { YearChange(); };
    FDays->OnChange = [this](TPersistent*) { DaysChange(); };
    SetWidth(180);
    SetHeight(160);
    Margins()->SetRect(vgRect(2, 2, 2, 2));  // the cells stay inside the style's outline
    // Comes last because it writes to the labels, cells and boxes created above.
    FillDays();
}

// Shows FDate in all the parts: computes the sheet, then writes weekday names, day numbers, week
// numbers and the selections. It changes no date and raises none of the calendar's own events.
void TvgCalendar::FillDays() {
    // Selecting a cell, month or year below may call DaysChange, MonthChange or YearChange, which
    // would otherwise take the refill for a user's choice and come back here.
    CountGuard guard(FDisableDayChange);
    int first = int(FFirstDayOfWeek);
    const TCalendarLocale names = CalendarLocale();
    // vgLocaleDefault is 7 and no weekday, so it has to be replaced before vgMonthSheet, which
    // expects 0 = Monday .. 6 = Sunday.
    if (FFirstDayOfWeek == vgLocaleDefault) first = names.FirstDayOfWeek;
    FSheet = vgMonthSheet(FDate, first);
    FFirstDayOfWeekNum = FSheet.FirstDayNum;
    // WeekdayOfColumn counts from 1 = Sunday, so the name list starts with Sunday at index 0. With
    // Monday first, column 0 holds 2 and takes name 1.
    for (int i = 0; i < 7; ++i)
        FWeekLabels[size_t(i)]->SetText(names.ShortDayNames[size_t(FSheet.WeekdayOfColumn[size_t(i)] - 1)]);
    for (int i = 0; i < DayCellCount; ++i) {
        TvgListBoxItem* c = DayCell(i);
        if (!c) continue;  // a list that lost cells shows what it has
        c->SetText(std::to_string(FSheet.DayNumbers[size_t(i)]));
        // Days of the neighbouring months are dimmed.
        c->SetOpacity(FSheet.InMonth[size_t(i)] ? 1 : 0.3f);
    }
    FWeeks->SetVisible(FWeekNumbers);
    for (int i = 0; i < 6; ++i) FWeekNumberLabels[size_t(i)]->SetText(std::to_string(FSheet.WeekLabels[size_t(i)]));
    FDays->SetItemIndex(FSheet.SelectedCell);
    FMonths->SetItemIndex(FDate.Month - 1);
    FYears->Items().Clear();
    // The list is centred anew on the shown year, 2014 .. 2034 for 2024. An index therefore means
    // a different year after each refill, and YearChange reads the text instead.
    for (int y = FDate.Year - 10; y <= FDate.Year + 10; ++y) FYears->Items().Add(std::to_string(y));
    FYears->SetText(std::to_string(FDate.Year));
}

TvgListBoxItem* TvgCalendar::DayCell(int Index) const {
    if (Index < 0 || Index >= DayCellCount) return nullptr;
    return dynamic_cast<TvgListBoxItem*>(FDays->ItemByIndex(Index));
}

void TvgCalendar::Realign() {
    TvgControl::Realign();
    // FWeek is null until the constructor has made the row, and the cast then gives null as well.
    // Taking 0.1 off each of the seven columns leaves 0.7 of the width spare, so rounding cannot
    // make them wider than the row.
    if (auto* week = dynamic_cast<TvgGridLayout*>(FWeek)) week->SetItemWidth(week->Width() / 7 - 0.1f);
}

// Stores Value without checking it, so callers must pass a date that exists. An unchanged date and
// time raise no event, which also ends the round trip when a handler sets the same date again.
void TvgCalendar::SetDateTime(const TvgDate& Value, int TimeOfDay) {
    if (Value == FDate && TimeOfDay == FTimeOfDay) return;
    FDate = Value;
    FTimeOfDay = TimeOfDay;
    // The sheet and the parts are renewed before bindings and OnChange run, so a handler that
    // looks at the calendar finds the new month.
    FillDays();
    if (BindingObjects()) UpdateBindingObjects();
    if (OnChange) OnChange(this);
}

// Keeps the time of day. The counter stays raised through OnChange as well, so a change reported
// by the parts meanwhile does not pass for a picked day.
void TvgCalendar::SetDate(const TvgDate& Value) {
    CountGuard guard(FDisableDayChange);  // released also when a handler throws
    SetDateTime(Value, FTimeOfDay);
}

void TvgCalendar::SetFirstDayOfWeek(TvgCalDayOfWeek Value) {
    if (Value == FFirstDayOfWeek) return;
    FFirstDayOfWeek = Value;
    FillDays();
}

void TvgCalendar::SetWeekNumbers(bool Value) {
    if (Value == FWeekNumbers) return;
    FWeekNumbers = Value;
    FillDays();
}

void TvgCalendar::SetTodayDefault(bool Value) {
    FTodayDefault = Value;
    // Runs each time true is set, even if it was set already, so whichever of Date and
    // TodayDefault is assigned last decides the date. Setting false leaves the date alone.
    if (Value) SetDate(vgToday());
}

// Reports a day picked by the user, which is what closes a drop-down. Callers must have released
// their own guard first.
void TvgCalendar::DayChanged() {
    if (OnDayChange && FDisableDayChange == 0) OnDayChange(this);
}

void TvgCalendar::DaysChange() {
    if (FDisableDayChange > 0) return;  // the refill picks the cell it already shows
    // The list passes through "no cell" while it moves its selection: that picks no day.
    if (FDays->ItemIndex() < 0) return;
    if (!CheckParentVisible()) {
        // The pointer still held after a pick closed the drop-down reaches no hidden calendar.
        CountGuard guard(FDisableDayChange);
        // Puts the selection back on the kept date; the guard stops this from entering DaysChange
        // again.
        FDays->SetItemIndex(FSheet.SelectedCell);
        return;
    }
    // In March 2024 with Monday first, cell 8 gives day 5. A dimmed cell gives 0 and leaves the
    // date as it is. A picked day sets the time to midnight.
    const int d = vgDayOfCell(FSheet, FDays->ItemIndex());
    if (d != 0) SetDateTime({FDate.Year, FDate.Month, d}, 0);
    DayChanged();
}

void TvgCalendar::TodayClick() {
    SetDate(vgToday());
    // SetDate has lowered the counter again by now, so the pick is reported even when today was
    // already shown and SetDateTime returned early.
    DayChanged();
}

// Stepping a month goes through SetDate without DayChanged, so a drop-down stays open. 31 March
// steps back to 29 February in 2024, and forward again to 29 March, as the earlier day is not
// remembered.
void TvgCalendar::PrevClick() { SetDate(vgIncMonth(FDate, -1)); }

void TvgCalendar::NextClick() { SetDate(vgIncMonth(FDate, 1)); }

void TvgCalendar::MonthChange() {
    if (FDisableDayChange > 0 || FMonths->ItemIndex() < 0) return;
    // A day the chosen month lacks becomes its last day.
    SetDateTime(Clamped(FDate.Year, FMonths->ItemIndex() + 1, FDate.Day), 0);
}

void TvgCalendar::YearChange() {
    if (FDisableDayChange > 0) return;
    int year = 0;
    // Text that does not start with a number, or a year outside 1 .. 9999, leaves the date
    // unchanged.
    if (std::sscanf(FYears->Text().c_str(), "%d", &year) != 1 || year < 1 || year > 9999) return;
    SetDateTime(Clamped(year, FDate.Month, FDate.Day), 0);
}

void TvgCalendar::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
    // The base class goes first, and a wheel turn it has handled moves no month. Otherwise one
    // event is one month, however large WheelDelta is.
    TvgControl::MouseWheel(Shift, WheelDelta, Handled);
    if (Handled) return;
    SetDate(vgIncMonth(FDate, WheelDelta > 0 ? -1 : 1));
    Handled = true;
}

TVariant TvgCalendar::GetData() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", FDate.Year, FDate.Month, FDate.Day);
    return TVariant(std::string(buf));
}

// Reads the ISO form first, then the locale's. Text that yields no existing date is ignored and
// the current date stays.
void TvgCalendar::SetData(const TVariant& Value) {
    if (!Value.IsString()) return;
    const std::string text = Value.ToString();
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The extra %c catches anything after the day: "2024-03-05x" fills four fields, not three, and
    // so is not accepted as ISO.
    bool ok = std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) == 3;
    if (!ok) {
        // The locale's own form of a date; where it writes two digits of the year, four are
        // taken too.
        locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        if (!loc) return;
        std::string form = nl_langinfo_l(D_FMT, loc);
        std::string wide = form;
        for (size_t at = wide.find("%y"); at != std::string::npos; at = wide.find("%y", at)) wide[at + 1] = 'Y';
        // The short form must come first. With "%m/%d/%y", "03/05/24" is 2024, whereas %Y would
        // read the year 24. "03/05/2024" leaves "24" unread in the short form and then fits the
        // wide one.
        for (const std::string& f : {form, wide}) {
            std::tm t{};
            const char* end = strptime_l(text.c_str(), f.c_str(), &t, loc);
            while (end && (*end == ' ' || *end == '\t')) ++end;
            if (end && *end == 0) {
                ok = true;
                y = t.tm_year + 1900;
                m = t.tm_mon + 1;
                d = t.tm_mday;
                // Leaves the loop rather than the function, so that the locale is freed below.
                break;
            }
        }
        freelocale(loc);
    }
    // The month is checked before vgDaysInMonth, which needs 1 .. 12. Parsing alone lets 31 April
    // through; the last test refuses it.
    if (!ok || y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > vgDaysInMonth(y, m)) return;
    SetDate({y, m, d});
}

std::string vgCalendarDateText(const TvgDate& D, int TimeOfDay) {
    // 3723 seconds are split into 1, 2 and 3. The boxes pass 0 and so show midnight's form.
    return CalendarDateTimeText(D.Year, D.Month, D.Day, TimeOfDay / 3600, TimeOfDay / 60 % 60, TimeOfDay % 60);
}

// ================================================================ drop-down

namespace {

// Creates the popup and its calendar for either kind of box and stores them in the caller's
// members. The date is streamed by the box's own Date property, so both parts are marked as not
// stored.
template <class Box>
void BuildDropDown(Box* B, TvgPopup*& Popup, TvgCalendar*& Calendar) {
    Popup = new TvgPopup(B);
    // 186 by 166 is the calendar's 180 by 160 plus the padding of 3 on each side.
    Popup->SetWidth(186);
    Popup->SetHeight(166);
    Popup->SetResource("combopopupstyle");
    Popup->SetPlacementTarget(B);
    Popup->SetPlacement(vgPlacementBottom);
    Popup->SetStaysOpen(false);
    Popup->SetParent(B);
    Popup->SetStored(false);
    Popup->SetLocked(true);
    Popup->SetDesignHide(true);
    Calendar = new TvgCalendar(B);
    Calendar->SetStored(false);
    Calendar->Padding()->SetRect(vgRect(3, 3, 3, 3));
    Calendar->SetAlign(vaClient);
    Calendar->SetParent(Popup);
}

}  // namespace

// ================================================================ calendar box

const TClassInfo& TvgCalendarBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCalendarBox;
        TClassInfo c("TvgCalendarBox", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "CanFocused", TPropKind::Boolean, [](const C& o) { return o.CanFocused(); },
            [](C& o, const TVariant& v) { o.SetCanFocused(v.ToBool()); }, true);
        c.AddProperty<C>(
            "DisableFocusEffect", TPropKind::Boolean, [](const C& o) { return o.DisableFocusEffect(); },
            [](C& o, const TVariant& v) { o.SetDisableFocusEffect(v.ToBool()); }, false);
        // The inner calendar's date, as the calendar streams it.
        c.AddProperty<C>(
            "Date", TPropKind::String, [](const C& o) { return o.FCalendar->GetData(); },
            [](C& o, const TVariant& v) { o.SetDate(v); });
        return c;
    }();
    return info;
}

TvgCalendarBox::TvgCalendarBox(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetCanFocused(true);
    SetCursor(0);
    SetTextAlign(vgTextAlignNear);
    SetResource("combotextboxstyle");
    SetWidth(100);
    SetHeight(22);
    BuildDropDown(this, FPopup, FCalendar);
    FCalendar->OnChange = [this](TPersistent*) { CalendarChange(); };
    FCalendar->OnDayChange = [this](TPersistent*) {
        if (FPopup->IsOpen()) FPopup->SetIsOpen(false);
    };
    // The calendar took today's date before its OnChange was attached, so the first text is set
    // here.
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
}

TvgDate TvgCalendarBox::Date() const { return FCalendar->Date(); }

void TvgCalendarBox::SetDate(const TVariant& Value) {
    FCalendar->SetData(Value);
    // Needed also when the value was refused or unchanged: no OnChange comes then, and the text is
    // renewed from the date kept.
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
}

void TvgCalendarBox::SetDate(const TvgDate& Value) {
    FCalendar->SetDate(Value);
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
}

void TvgCalendarBox::CalendarChange() {
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
    Repaint();
    if (OnChange) OnChange(this);
}

void TvgCalendarBox::DropDown() { FPopup->SetIsOpen(!FPopup->IsOpen()); }

void TvgCalendarBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgTextControl::MouseDown(Button, Shift, X, Y);
    // The press that has just closed the popup must not toggle it, or it would open again at once.
    if (Button == mbLeft && !vgPopupClosedByThisPress(FPopup)) DropDown();
}

void TvgCalendarBox::KillFocus() {
    TvgTextControl::KillFocus();
    // The drop-down does not stay open once the box lost the focus to something outside it.
    IvgScene* s = Scene();
    TvgObject* now = s ? s->GetFocused() : nullptr;
    // Focus that moved into the popup, to the calendar or one of its parts, has FPopup among its
    // parents and keeps it open. With no scene or no focused object the popup closes.
    for (TvgObject* p = now; p; p = p->Parent())
        if (p == FPopup) return;
    if (FPopup->IsOpen()) FPopup->SetIsOpen(false);
}

void TvgCalendarBox::ApplyStyleParts() {
    TvgTextControl::ApplyStyleParts();
    // The content part belongs to the style, so the painter is attached whenever style parts are
    // applied. A style without it is left alone.
    if (auto* content = dynamic_cast<TvgContent*>(FindResource("Content")))
        content->OnPaint = [this](TPersistent*, TvgCanvas* C, const TvgRect& R) { ContentPaint(C, R); };
}

void TvgCalendarBox::ContentPaint(TvgCanvas* Canvas, const TvgRect& ARect) {
    Canvas->Font().Assign(Font());
    Canvas->Fill().Assign(FontFill());
    Canvas->FillText(ARect, ARect, Text(), false, AbsoluteOpacity(), TextAlign(), vgTextAlignCenter);
}

// ================================================================ calendar text box

const TClassInfo& TvgCalendarTextBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgCalendarTextBox;
        TClassInfo c("TvgCalendarTextBox", &TvgCustomTextBox::StaticClassInfo(), TComponent::Factory<C>());
        // The inner calendar's date, as the calendar streams it.
        c.AddProperty<C>(
            "Date", TPropKind::String, [](const C& o) { return o.FCalendar->GetData(); },
            [](C& o, const TVariant& v) { o.SetDate(v); });
        return c;
    }();
    return info;
}

TvgCalendarTextBox::TvgCalendarTextBox(TComponent* AOwner) : TvgCustomTextBox(AOwner) {
    SetCursor(0);
    // "-": ISO dates and the locales that write theirs that way (sv_SE).
    SetFilterChar("0123456789./-");
    SetResource("combotextboxstyle");
    SetWidth(100);
    SetHeight(22);
    BuildDropDown(this, FPopup, FCalendar);
    FPopup->OnClosePopup = [this](TPersistent*) {
        // Brings back the caret that DropDown hid, provided the box still has the focus.
        if (ShowCaret() && IsFocused()) ShowCaretProc();
    };
    FCalendar->OnChange = [this](TPersistent*) { CalendarChange(); };
    FCalendar->OnDayChange = [this](TPersistent*) {
        if (FPopup->IsOpen()) FPopup->SetIsOpen(false);
    };
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
}

TvgCalendarTextBox::~TvgCalendarTextBox() {
    // An open drop-down closes as the box goes: it must not call back into what is left of it.
    if (FPopup) FPopup->OnClosePopup = nullptr;
}

TvgDate TvgCalendarTextBox::Date() const { return FCalendar->Date(); }

void TvgCalendarTextBox::SetDate(const TVariant& Value) {
    FCalendar->SetData(Value);
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
}

void TvgCalendarTextBox::SetDate(const TvgDate& Value) {
    FCalendar->SetDate(Value);
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
}

void TvgCalendarTextBox::CalendarChange() {
    SetText(vgCalendarDateText(FCalendar->Date(), 0));
    SetCaretPosition(TextLength());
    // During a typed commit this call comes from inside Change; FCommitting then sends it straight
    // to the base class.
    Change();  // commits as the text box does
    SetNeedChange(false);
}

// Typed text goes to the calendar, whose OnChange leads through CalendarChange back here.
// FCommitting lets that inner call skip the parsing, which would otherwise start over.
void TvgCalendarTextBox::Change() {
    if (!FCommitting) {
        FCommitting = true;
        FCalendar->SetData(TVariant(Text()));
        FCommitting = false;
        StoreText(vgCalendarDateText(FCalendar->Date(), 0));
    }
    TvgCustomTextBox::Change();
}

void TvgCalendarTextBox::DropDown() {
    if (FPopup->IsOpen()) {
        FPopup->SetIsOpen(false);
        return;
    }
    if (ShowCaret()) HideCaret();
    // Widens the popup to the box but does not narrow it again.
    if (Width() > FPopup->Width()) FPopup->SetWidth(Width());
    FPopup->SetIsOpen(true);
}

void TvgCalendarTextBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgCustomTextBox::MouseDown(Button, Shift, X, Y);
    const TvgRect text = ContentRect();
    const bool inText = X >= text.Left && X <= text.Right && Y >= text.Top && Y <= text.Bottom;
    // A press in the text is left to the editor for placing the caret; one beside it, within the
    // box, works the drop-down.
    if (Button == mbLeft && !inText && !vgPopupClosedByThisPress(FPopup)) DropDown();
}
