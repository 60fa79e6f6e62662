/*
 * Checks calendar names, the first weekday and date texts against known German and US values. The
 * suite builds its locales once before the first test; if that fails, the reason is kept in a
 * shared string and each test skips itself with it. The tests pass the locale by name on every
 * call.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/LocaleFolder.h"
#include "CalendarLocale.h"

namespace fs = std::filesystem;

namespace {

// Two locales generated for the test under a folder of its own, found through LOCPATH.
class GeneratedLocales : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both locales are tried even when the first fails; the later reason then replaces the
        // earlier one.
        for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"})
            if (std::string w = testlocale::Make(name); !w.empty())
                why = w;
    }
    // The variable belongs to the whole process, so it is removed before other suites run.
    static void TearDownTestSuite() { unsetenv("LOCPATH"); }
    void SetUp() override
    {
        if (!why.empty())
            GTEST_SKIP() << why;
    }
    // Static because the suite-wide setup has no test object to write to; empty means both locales
    // were made.
    static inline std::string why;
};

TEST_F(GeneratedLocales, NamesAndFirstWeekdayComeFromTheNamedLocale)
{
    // The indexes used below differ in origin: day names start with Sunday, so ShortDayNames[1] is
    // Monday, while the first weekday counts from Monday, so 6 means Sunday. Months start at
    // January, so index 2 is March.
    struct {
        const char* locale;
        int firstDay;  // 0 = Monday
        const char* january;
        const char* shortMarch;
        const char* sunday;
        const char* shortMonday;
    } cases[] = {
        {"de_DE.UTF-8", 0, "Januar", "Mär", "Sonntag", "Mo"},
        {"en_US.UTF-8", 6, "January", "Mar", "Sunday", "Mon"},
        {"xx_NOWHERE.UTF-8", 6, "January", "Mar", "Sunday", "Mon"},  // unknown: the C locale
    };
    for (const auto& k : cases) {
        const TCalendarLocale l = CalendarLocale(k.locale);
        EXPECT_EQ(l.FirstDayOfWeek, k.firstDay) << k.locale;
        EXPECT_EQ(l.MonthNames[0], k.january) << k.locale;
        EXPECT_EQ(l.ShortMonthNames[2], k.shortMarch) << k.locale;
        EXPECT_EQ(l.DayNames[0], k.sunday) << k.locale;
        EXPECT_EQ(l.ShortDayNames[1], k.shortMonday) << k.locale;
    }
}

TEST_F(GeneratedLocales, DateTextShowsTheTimeOnlyWhenNotMidnight)
{
    EXPECT_EQ(CalendarDateTimeText(2024, 3, 5, 0, 0, 0, "de_DE.UTF-8"), "05.03.2024");
    EXPECT_EQ(CalendarDateTimeText(2024, 3, 5, 14, 30, 0, "de_DE.UTF-8"), "05.03.2024 14:30:00");
    EXPECT_EQ(CalendarDateTimeText(2024, 3, 5, 0, 0, 0, "en_US.UTF-8"), "03/05/2024");
    EXPECT_EQ(CalendarDateTimeText(2024, 3, 5, 14, 30, 0, "en_US.UTF-8"), "03/05/2024 02:30:00 PM");
}

}  // namespace
