/*
 * Works out which day each of the 42 cells of a month shows, along with week numbers and month
 * steps. Dates are turned into day counts with std::chrono, so differences and weekdays come out
 * right across months and years. vgMonthSheet and vgDayOfCell share Offset and FirstDayNum and
 * must stay each other's inverse.
 */
#include "vg_calendar_layout.h"

#include <chrono>

namespace {

std::chrono::sys_days Days(const TvgDate& D) {
    return std::chrono::sys_days(std::chrono::year(D.Year) / std::chrono::month(unsigned(D.Month)) /
                                 std::chrono::day(unsigned(D.Day)));
}

TvgDate Date(std::chrono::sys_days Days) {
    const std::chrono::year_month_day ymd(Days);
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

}  // namespace

int vgIsoWeekNumber(const TvgDate& D) {
    using namespace std::chrono;
    const sys_days day = Days(D);
    // The Thursday of a week decides its ISO year. Friday 2021-01-01 goes back to 2020-12-31, 365
    // days after 1 January, which gives 365 / 7 + 1 = 53.
    const sys_days thursday = day - days(int(weekday(day).iso_encoding()) - 4);
    const int y = int(year_month_day(thursday).year());
    return int((thursday - Days({y, 1, 1})).count() / 7 + 1);
}

int vgDayOfWeek(const TvgDate& D) { return int(std::chrono::weekday(Days(D)).c_encoding()) + 1; }

int vgDaysInMonth(int Year, int Month) {
    using namespace std::chrono;
    return int(unsigned((year(Year) / month(unsigned(Month)) / last).day()));
}

TvgDate vgIncMonth(const TvgDate& D, int Months) {
    using namespace std::chrono;
    year_month ym = year(D.Year) / month(unsigned(D.Month));
    ym += months(Months);
    const int y = int(ym.year()), m = int(unsigned(ym.month()));
    const int last = vgDaysInMonth(y, m);
    return {y, m, D.Day > last ? last : D.Day};
}

int vgCalendarWeekNumber(const TvgDate& D) {
    const TvgDate jan1{D.Year, 1, 1};
    const int k = (vgDayOfWeek(jan1) + 1) % 7;
    const int days = int((Days(D) - Days(jan1)).count());
    // The 1 is added before truncating. For 2021-01-01 the sum is -3 / 7 + 1 = 0.57, so 0; integer
    // division first would give 1.
    return int(double(days + k - 3) / 7.0 + 1.0);  // truncated toward zero
}

TvgMonthSheet vgMonthSheet(const TvgDate& D, int FirstDayOfWeek) {
    TvgMonthSheet s;
    s.FirstDayNum = (FirstDayOfWeek + 8) % 7;
    const int n = s.FirstDayNum;
    for (int i = 0; i < 7; ++i) s.WeekdayOfColumn[size_t(i)] = (i + n) % 7 + 1;
    const int dow = vgDayOfWeek({D.Year, D.Month, 1});
    s.MonthDays = vgDaysInMonth(D.Year, D.Month);
    s.Offset = dow;
    // Keeps at least one day of the previous month in view; the next line takes the extra week
    // back if fewer than three cells would remain after the month. March 2024 with Monday first
    // has dow 6 and n 1, so Offset stays 6 and Lead is 4.
    if (dow - n < 3) s.Offset += 7;
    if (42 - (s.MonthDays + s.Offset - n) < 3) s.Offset -= 7;
    s.Lead = s.Offset - n - 1;
    const TvgDate prev = vgIncMonth({D.Year, D.Month, 1}, -1);
    const int prevDays = vgDaysInMonth(prev.Year, prev.Month);
    for (int i = 0; i < 42; ++i) {
        if (i < s.Lead) {
            s.DayNumbers[size_t(i)] = prevDays - s.Lead + 1 + i;
        } else if (i < s.Lead + s.MonthDays) {
            s.DayNumbers[size_t(i)] = i - s.Lead + 1;
            s.InMonth[size_t(i)] = true;
        } else {
            s.DayNumbers[size_t(i)] = i - s.Lead - s.MonthDays + 1;
        }
    }
    // Each row is labelled with the ISO week of its Thursday: the week that holds most of the row's
    // days, also when the first row is all previous month or the row crosses a year's end.
    const std::chrono::sys_days firstCell = Days({D.Year, D.Month, 1}) - std::chrono::days(s.Lead);
    int thursdayColumn = 0;
    while (s.WeekdayOfColumn[size_t(thursdayColumn)] != 5) ++thursdayColumn;
    for (int i = 0; i < 6; ++i)
        s.WeekLabels[size_t(i)] = vgIsoWeekNumber(Date(firstCell + std::chrono::days(7 * i + thursdayColumn)));
    s.SelectedCell = s.Lead + D.Day - 1;
    return s;
}

int vgDayOfCell(const TvgMonthSheet& Sheet, int Cell) {
    // Undoes Lead + day - 1: for that March, cell 4 gives 4 + 1 - 6 + 2 = 1.
    const int d = Cell + Sheet.FirstDayNum - Sheet.Offset + 2;
    return d >= 1 && d <= Sheet.MonthDays ? d : 0;
}
