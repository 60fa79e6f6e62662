/*
 * Checks the date arithmetic that fills a calendar sheet of six weeks, with no control involved.
 * vgMonthSheet turns a date and a first weekday into cells 0 to 41, column weekdays, week labels
 * and the selected cell, and vgDayOfCell leads from a cell back to a day. Week numbers come in two
 * forms, which disagree around the turn of the year. The tests share no state and mostly run
 * through tables of cases.
 */
#include <gtest/gtest.h>

#include <array>

#include "vg_calendar_layout.h"

namespace {

// The first weekday is passed as 0 for Monday to 6 for Sunday. WeekdayOfColumn counts differently:
// Monday is 2 there.
constexpr int Monday = 0, Sunday = 6;

TEST(CalendarLayout, FirstDayOfTheMonthNeverTakesTheFirstCell)
{
    // lead is the cell that shows day 1. It cannot be worked out from the weekday alone: October
    // 2019 and February 2000 both start on a Tuesday, yet one has 1 and the other 8.
    struct {
        const char* what;
        TvgDate date;
        int firstDay;
        int lead;
        int monthDays;
    } cases[] = {
        {"Monday first, month starts on a Monday", {2021, 2, 10}, Monday, 7, 28},
        {"Sunday first, 28-day February starting on a Sunday", {2015, 2, 1}, Sunday, 7, 28},
        {"Monday first, 31 days from a Tuesday", {2019, 10, 31}, Monday, 1, 31},
        {"leap February", {2024, 2, 29}, Monday, 3, 29},
        {"century year is common", {2100, 2, 1}, Monday, 7, 28},
        {"400th year is leap", {2000, 2, 1}, Monday, 8, 29},
    };
    for (const auto& k : cases) {
        const TvgMonthSheet s = vgMonthSheet(k.date, k.firstDay);
        EXPECT_EQ(s.Lead, k.lead) << k.what;
        EXPECT_EQ(s.MonthDays, k.monthDays) << k.what;
        EXPECT_GE(s.Lead, 1) << k.what;
        EXPECT_LE(s.Lead, 8) << k.what;
        EXPECT_EQ(s.DayNumbers[size_t(s.Lead)], 1) << k.what;
        EXPECT_FALSE(s.InMonth[size_t(s.Lead - 1)]) << k.what;
        // For 31 October 2019 this is 1 + 31 - 1 = cell 31.
        EXPECT_EQ(s.SelectedCell, s.Lead + k.date.Day - 1) << k.what;
        EXPECT_EQ(vgDayOfCell(s, s.SelectedCell), k.date.Day) << k.what;
        EXPECT_EQ(vgDayOfCell(s, 0), 0) << k.what;   // previous month
        EXPECT_EQ(vgDayOfCell(s, 41), 0) << k.what;  // next month
        // The first cell's weekday is the week's first day.
        const TvgDate first{k.date.Year, k.date.Month, 1};
        // A lead of 7 or 8 puts day 1 in the second row, so the remainder gives its column: 0 or
        // 1.
        EXPECT_EQ(s.WeekdayOfColumn[size_t(s.Lead % 7)], vgDayOfWeek(first)) << k.what;
    }
}

TEST(CalendarLayout, LeadingAndTrailingCellsCountOnFromTheNeighbours)
{
    const TvgMonthSheet s = vgMonthSheet({2024, 3, 15}, Monday);  // March 2024 starts on a Friday
    EXPECT_EQ(s.Lead, 4);
    const int expectedStart[] = {26, 27, 28, 29, 1};  // leap February's end
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.DayNumbers[size_t(i)], expectedStart[i]) << i;
    EXPECT_EQ(s.DayNumbers[4 + 31], 1);
    // Four leading cells and 31 days leave seven of the 42, so the last one shows 7.
    EXPECT_EQ(s.DayNumbers[41], 42 - 4 - 31);
    EXPECT_EQ(s.WeekdayOfColumn[0], 2);  // Monday
}

TEST(CalendarLayout, WeekNumbers)
{
    // This number does not roll over into the neighbouring year: early January can be 0, and 30
    // December 2024 is 53 here but 1 by vgIsoWeekNumber.
    struct {
        TvgDate date;
        int week;
    } cases[] = {
        {{2021, 1, 1}, 0},     // a Friday: before the year's week 1
        {{2021, 1, 4}, 1},     // the following Monday
        {{2026, 12, 31}, 53},  // a year of 53 weeks
        {{2024, 12, 30}, 53},  // belongs to week 1 of 2025; shown as 53
        {{2024, 6, 15}, 24},
    };
    for (const auto& k : cases)
        EXPECT_EQ(vgCalendarWeekNumber(k.date), k.week) << k.date.Year << "-" << k.date.Month << "-" << k.date.Day;
}

TEST(CalendarLayout, EachRowShowsTheIsoWeekOfItsDays)
{
    // In the March 2024 case the first row runs from Sunday 25 February to 2 March. Its Sunday
    // still lies in ISO week 8, but the label is 9, the week of the other six days.
    struct {
        const char* what;
        TvgDate date;
        int firstDay;
        std::array<int, 6> labels;
    } cases[] = {
        {"first row all previous month", {2021, 2, 10}, Monday, {4, 5, 6, 7, 8, 9}},
        {"the year's first days in the last week of a 53-week year", {2021, 1, 1}, Monday, {53, 1, 2, 3, 4, 5}},
        {"a 53-week year's end, then week 1", {2026, 12, 1}, Monday, {49, 50, 51, 52, 53, 1}},
        {"Sunday first: the row's Monday to Saturday decide", {2024, 3, 15}, Sunday, {9, 10, 11, 12, 13, 14}},
        {"Sunday first, first row all previous month", {2015, 2, 1}, Sunday, {5, 6, 7, 8, 9, 10}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(vgMonthSheet(k.date, k.firstDay).WeekLabels, k.labels) << k.what;
    EXPECT_EQ(vgIsoWeekNumber({2024, 12, 30}), 1);
    EXPECT_EQ(vgIsoWeekNumber({2021, 1, 3}), 53);
}

TEST(CalendarLayout, MonthStepsLowerTheDayToTheMonthsEnd)
{
    // The day is lowered when the target month is too short, as 29 February plus 12 months gives
    // 28 February 2025. Steps may cross a year in both directions.
    struct {
        TvgDate from;
        int months;
        TvgDate to;
    } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},   {{2023, 3, 31}, -1, {2023, 2, 28}}, {{2024, 12, 15}, 1, {2025, 1, 15}},
        {{2025, 1, 31}, -1, {2024, 12, 31}}, {{2024, 2, 29}, 12, {2025, 2, 28}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(vgIncMonth(k.from, k.months), k.to) << k.from.Month << "/" << k.from.Day;
}

}  // namespace
