#pragma once
// What a calendar needs of the user's locale: the first day of the week, month and day names and
// the forms of a date and a time. Read through a locale object of its own, so the process locale
// (setlocale) and other threads' formatting stay as they are.
#include <array>
#include <string>

struct TCalendarLocale {
    int FirstDayOfWeek = 0;                  // 0 = Monday .. 6 = Sunday
    std::array<std::string, 12> MonthNames;  // January first
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 7> DayNames;  // Sunday first
    std::array<std::string, 7> ShortDayNames;
    std::string DateFormat = "%m/%d/%y";  // strftime forms
    std::string TimeFormat = "%H:%M:%S";
};

// The time settings of the locale named by LocaleName ("de_DE.UTF-8"); an empty name takes the
// user's from the environment (LC_ALL, LC_TIME, LANG). A name the system does not know gives the C
// locale's settings.
TCalendarLocale CalendarLocale(const std::string& LocaleName = {});

// A date and time of day written with a strftime form in the locale (its names and, for "%x" and the
// like, its forms).
std::string CalendarFormatText(const std::string& Format, int Year, int Month, int Day, int Hour, int Minute,
                               int Second, const std::string& LocaleName = {});

// A date and time of day as the locale writes them: the short date, followed by the time when the
// time of day is not midnight.
std::string CalendarDateTimeText(int Year, int Month, int Day, int Hour, int Minute, int Second,
                                 const std::string& LocaleName = {});
