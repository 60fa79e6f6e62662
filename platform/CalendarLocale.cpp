/*
 * Takes the time settings out of a named locale and writes dates with them. Each opening of a
 * locale is freed on return, so calls share no changing state. CalendarDateTimeText joins the
 * forms that CalendarLocale read and passes them to CalendarFormatText, which opens the locale
 * again to fill them in.
 */
#include "CalendarLocale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <ctime>

namespace {

// A locale object that frees itself; the C locale when the name is unknown.
class TimeLocale {
public:
    explicit TimeLocale(const std::string& Name)
    {
        loc_ = newlocale(LC_TIME_MASK, Name.c_str(), static_cast<locale_t>(nullptr));
        if (!loc_)
            loc_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    ~TimeLocale()
    {
        if (loc_)
            freelocale(loc_);
    }
    // A copy would make two destructors free the same locale_t.
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;
    // Copies the text, since the pointer from nl_langinfo_l is not valid after freelocale.
    std::string Text(nl_item Item) const
    {
        const char* s = loc_ ? nl_langinfo_l(Item, loc_) : nullptr;
        return s ? s : "";
    }
    locale_t Get() const { return loc_; }

private:
    locale_t loc_ = nullptr;
};

}  // namespace

TCalendarLocale CalendarLocale(const std::string& LocaleName)
{
    TimeLocale loc(LocaleName);
    TCalendarLocale r;
    if (!loc.Get())
        return r;
    static const nl_item months[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                       MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static const nl_item shortMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                            ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static const nl_item days[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    static const nl_item shortDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    for (int i = 0; i < 12; ++i) {
        r.MonthNames[size_t(i)] = loc.Text(months[i]);
        r.ShortMonthNames[size_t(i)] = loc.Text(shortMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        r.DayNames[size_t(i)] = loc.Text(days[i]);
        r.ShortDayNames[size_t(i)] = loc.Text(shortDays[i]);
    }
    r.DateFormat = loc.Text(D_FMT);
    r.TimeFormat = loc.Text(T_FMT);

    // The week's first day counts from the locale's day 1 of the name lists, which is the weekday
    // of the date _NL_TIME_WEEK_1STDAY (19971130 a Sunday, 19971201 a Monday).
    const char* first = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc.Get());
    // This item is a number carried in the pointer value itself, so it is cast and never
    // dereferenced.
    const auto week1 =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc.Get())));
    const int base = week1 == 19971201u ? 1 : 0;  // 0 = Sunday
    // The item is a raw byte, not a digit character; null or a value outside 1..7 counts as 1.
    const int firstIndex = first && first[0] >= 1 && first[0] <= 7 ? first[0] : 1;
    // With base 0 and index 2: (0 + 2 - 1) % 7 = 1, then (1 + 6) % 7 = 0, Monday. Index 1 gives 0,
    // then 6, Sunday.
    const int sundayBased = (base + firstIndex - 1) % 7;
    r.FirstDayOfWeek = (sundayBased + 6) % 7;  // to 0 = Monday
    return r;
}

std::string CalendarFormatText(const std::string& Format, int Year, int Month, int Day, int Hour, int Minute,
                               int Second, const std::string& LocaleName)
{
    TimeLocale loc(LocaleName);
    std::tm t{};
    t.tm_year = Year - 1900;
    t.tm_mon = Month - 1;
    t.tm_mday = Day;
    t.tm_hour = Hour;
    t.tm_min = Minute;
    t.tm_sec = Second;
    // timegm normalizes its argument, so it gets a copy: 30 February 2024 keeps its day and month
    // but takes the weekday of 1 March.
    std::tm copy = t;
    timegm(&copy);  // fills the weekday and day of the year the forms may name
    t.tm_wday = copy.tm_wday;
    t.tm_yday = copy.tm_yday;
    char buf[256];
    // strftime_l returns 0 when the text does not fit the buffer, so the result is then empty.
    const size_t n = loc.Get() ? strftime_l(buf, sizeof buf, Format.c_str(), &t, loc.Get()) : 0;
    return std::string(buf, n);
}

std::string CalendarDateTimeText(int Year, int Month, int Day, int Hour, int Minute, int Second,
                                 const std::string& LocaleName)
{
    const TCalendarLocale l = CalendarLocale(LocaleName);
    std::string format = l.DateFormat;
    if (Hour != 0 || Minute != 0 || Second != 0) {
        // Appended piece by piece: GCC 12 warns falsely on " " + string here.
        format.push_back(' ');
        format.append(l.TimeFormat);
    }
    return CalendarFormatText(format, Year, Month, Day, Hour, Minute, Second, LocaleName);
}
