#include "vg_calendar_layout.h"

#include <chrono>

namespace {

std::chrono::sys_days Days(const TvgDate& D) {
    return std::chrono::sys_days(std::chrono::year(D.Year) / std::chrono::month(unsigned(D.Month)) /
                                 std::chrono::day(unsigned(D.Day)));
}

}  // namespace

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
    const int w = vgCalendarWeekNumber({D.Year, D.Month, 1});
    for (int i = 0; i < 6; ++i) {
        int label = w + i;
        if (w + i == 0)
            label = 52;
        else if (w == 0)
            label = i;
        else if (w + i > 52)
            label = w + i - 52;
        s.WeekLabels[size_t(i)] = label;
    }
    s.SelectedCell = s.Lead + D.Day - 1;
    return s;
}

int vgDayOfCell(const TvgMonthSheet& Sheet, int Cell) {
    const int d = Cell + Sheet.FirstDayNum - Sheet.Offset + 2;
    return d >= 1 && d <= Sheet.MonthDays ? d : 0;
}
