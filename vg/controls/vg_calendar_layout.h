#pragma once
// The arithmetic of a month sheet: which of 42 day cells (six weeks) shows which day, the week
// numbers beside the rows, and month steps that keep a day that exists.
#include <array>

struct TvgDate {
    int Year = 2000, Month = 1, Day = 1;
    bool operator==(const TvgDate&) const = default;
};

// 1 = Sunday .. 7 = Saturday.
int vgDayOfWeek(const TvgDate& D);
int vgDaysInMonth(int Year, int Month);
// The same day number Months later or earlier, lowered to the last day of a shorter month.
TvgDate vgIncMonth(const TvgDate& D, int Months);
// The week number a calendar shows: ISO 8601, except that days before the year's week 1 give 0
// and late December days of the next year's week 1 give 53.
int vgCalendarWeekNumber(const TvgDate& D);

// The ISO 8601 week number, 1 .. 53 (early January days may belong to the previous year's last week,
// late December days to week 1).
int vgIsoWeekNumber(const TvgDate& D);

struct TvgMonthSheet {
    int FirstDayNum = 0;  // the week's first day, 0 = Sunday .. 6 = Saturday
    int Offset = 0;       // cell = day + Offset - FirstDayNum - 2
    int Lead = 0;         // cells of the previous month before the 1st, 1 .. 8
    int MonthDays = 0;
    std::array<int, 42> DayNumbers{};
    std::array<bool, 42> InMonth{};
    std::array<int, 6> WeekLabels{};       // the ISO week of each row
    std::array<int, 7> WeekdayOfColumn{};  // 1 = Sunday .. 7 = Saturday
    int SelectedCell = 0;
};

// FirstDayOfWeek: 0 = Monday .. 6 = Sunday.
TvgMonthSheet vgMonthSheet(const TvgDate& D, int FirstDayOfWeek);
// The day of D's month a cell stands for, or 0 for a cell of the previous or next month.
int vgDayOfCell(const TvgMonthSheet& Sheet, int Cell);
