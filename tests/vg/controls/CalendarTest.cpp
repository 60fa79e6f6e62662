/*
 * Drives the calendar control, and the two boxes that drop it down, through the same parts a user
 * would touch: its buttons, lists, wheel and keys. The base fixture makes one calendar and counts
 * two events, OnChange for a new date and OnDayChange for a day picked from the cells. The locale
 * tests set LC_TIME first and make their controls afterwards, so that names, first weekday and
 * date form come from the chosen locale. The last test paints two calendars and compares them with
 * a stored picture.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../support/LocaleFolder.h"
#include "ScrollSupport.h"
#include "vg_buttons.h"
#include "vg_calendar.h"
#include "vg_filter_pixbuf.h"
#include "vg_treeview.h"

namespace fs = std::filesystem;

namespace {

const fs::path Pictures = fs::path(JEK_FIXTURES) / "pictures";

// Gives the tests one calendar whose first weekday is fixed, along with counters that its two
// event handlers raise.
class CalendarTest : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        // Comes before the style is built, so that the style is read with the tree and calendar
        // classes already known.
        vgRegisterTreeCalendarGridClasses();
        style = std::make_unique<FreshDefaultStyle>();
        cal = Make<TvgCalendar>(10, 10, 180, 160);
        // Set by hand because a new calendar takes its first weekday from the locale, and the cell
        // numbers expected below would then vary with the machine.
        cal->SetFirstDayOfWeek(vgMonday);
        cal->OnChange = [this](TPersistent*) { ++changes; };
        cal->OnDayChange = [this](TPersistent*) { ++dayChanges; };
    }
    // Brings the calendar to a known start. The counters are cleared after the date is set, since
    // setting it fires OnChange too. The time of day is in seconds.
    void At(TvgDate D, int TimeOfDay = 0)
    {
        cal->SetDateTime(D, TimeOfDay);
        changes = dayChanges = 0;
    }
    TvgCalendar* cal = nullptr;
    int changes = 0, dayChanges = 0;
};

TEST_F(CalendarTest, CellsFollowTheMonthSheet)
{
    // One calendar goes through the cases in turn, so each also checks that nothing of the month
    // before is left in the cells.
    struct {
        TvgDate date;
        TvgCalDayOfWeek first;
        int cellOfFirst;
    } cases[] = {
        {{2021, 2, 10}, vgMonday, 7},
        {{2015, 2, 1}, vgSunday, 7},
        {{2019, 10, 31}, vgMonday, 1},
    };
    for (const auto& k : cases) {
        cal->SetFirstDayOfWeek(k.first);
        cal->SetDate(k.date);
        EXPECT_EQ(cal->DayCell(k.cellOfFirst)->Text(), "1");
        EXPECT_EQ(cal->DayCell(k.cellOfFirst)->Opacity(), 1);
        // Days outside the month are dimmed to 0.3. The cell before day 1 exists in any month, as
        // day 1 is never in cell 0.
        EXPECT_FLOAT_EQ(cal->DayCell(k.cellOfFirst - 1)->Opacity(), 0.3f);
        // For 31 October 2019 with day 1 in cell 1, the selected cell is 1 + 31 - 1 = 31.
        EXPECT_EQ(cal->Days()->ItemIndex(), k.cellOfFirst + k.date.Day - 1);
        EXPECT_EQ(cal->MonthBox()->ItemIndex(), k.date.Month - 1);
        EXPECT_EQ(cal->YearBox()->Items().Count(), 21);
        EXPECT_EQ(cal->YearBox()->Text(), std::to_string(k.date.Year));
    }
    EXPECT_EQ(dayChanges, 0);  // dates set from code never report a picked day
    EXPECT_GT(changes, 0);
}

TEST_F(CalendarTest, UserActions)
{
    // The wheel and the two buttons keep the time of day, while a choice in the month, year or day
    // list sets it to 0. The month list counts from 0, so index 6 is July. The grey cell is the
    // odd one: in March 2024 cell 41 is 7 April, and picking it leaves date and time alone but
    // still counts as a day change.
    struct {
        const char* what;
        TvgDate from;
        int timeOfDay;
        std::function<void(TvgCalendar*)> act;
        TvgDate to;
        int timeAfter;
        int dayChanges;
    } cases[] = {
        {"wheel up: previous month, day lowered",
         {2024, 3, 31},
         3600,
         [](TvgCalendar* c) {
             // MouseWheel reports through this flag whether it used the event; the call needs a
             // variable, and the test does not look at the value.
             bool h = false;
             c->MouseWheel(0, 120, h);
         },
         {2024, 2, 29},
         3600,
         0},
        {"wheel down: next month",
         {2024, 1, 31},
         0,
         [](TvgCalendar* c) {
             bool h = false;
             c->MouseWheel(0, -120, h);
         },
         {2024, 2, 29},
         0,
         0},
        {"next keeps the time of day",
         {2024, 12, 15},
         600,
         [](TvgCalendar* c) { c->NextButton()->Click(); },
         {2025, 1, 15},
         600,
         0},
        {"previous", {2024, 1, 15}, 600, [](TvgCalendar* c) { c->PrevButton()->Click(); }, {2023, 12, 15}, 600, 0},
        {"month picked: time of day 0",
         {2024, 5, 10},
         600,
         [](TvgCalendar* c) { c->MonthBox()->SetItemIndex(6); },
         {2024, 7, 10},
         0,
         0},
        {"month without the day: its last day",
         {2024, 1, 31},
         0,
         [](TvgCalendar* c) { c->MonthBox()->SetItemIndex(1); },
         {2024, 2, 29},
         0,
         0},
        {"year without the day: its last day",
         {2024, 2, 29},
         0,
         [](TvgCalendar* c) { c->YearBox()->SetItemIndex(c->YearBox()->Items().IndexOf("2023")); },
         {2023, 2, 28},
         0,
         0},
        {"a day clicked",
         {2024, 3, 15},
         600,
         [](TvgCalendar* c) { c->Days()->SetItemIndex(c->Days()->ItemIndex() + 1); },
         {2024, 3, 16},
         0,
         1},
        {"a grey cell of the next month",
         {2024, 3, 15},
         600,
         [](TvgCalendar* c) { c->Days()->SetItemIndex(41); },
         {2024, 3, 15},
         600,
         1},
    };
    for (const auto& k : cases) {
        // Resets the counters as well, so dayChanges below holds what the action caused and
        // nothing from the case before.
        At(k.from, k.timeOfDay);
        k.act(cal);
        EXPECT_EQ(cal->Date(), k.to) << k.what;
        EXPECT_EQ(cal->TimeOfDay(), k.timeAfter) << k.what;
        EXPECT_EQ(dayChanges, k.dayChanges) << k.what;
    }
}

TEST_F(CalendarTest, WeekNumbersAndData)
{
    cal->SetWeekNumbers(true);
    // Fixes the rows: with Monday first, 5 January 2021 lies in the second one.
    cal->SetDate({2021, 1, 5});
    EXPECT_TRUE(cal->WeekNumberColumn()->Visible());
    // 28 December 2020 to 3 January 2021: the last week of a 53-week year.
    EXPECT_EQ(cal->WeekNumberLabel(0)->Text(), "53");
    EXPECT_EQ(cal->WeekNumberLabel(1)->Text(), "1");
    EXPECT_EQ(cal->GetData().ToString(), "2021-01-05");
    // A day that does not exist, plain words, empty text and a thirteenth month. None of them may
    // move the date or fall back to some default.
    for (const char* bad : {"2021-02-30", "yesterday", "", "2021-13-01"}) {
        cal->SetData(TVariant(std::string(bad)));
        EXPECT_EQ(cal->Date(), (TvgDate{2021, 1, 5})) << bad;
    }
    // The same day and month form as above, but in a leap year, so 29 February is accepted.
    cal->SetData(TVariant(std::string("2020-02-29")));
    EXPECT_EQ(cal->Date(), (TvgDate{2020, 2, 29}));
    cal->SetWeekNumbers(false);
    EXPECT_FALSE(cal->WeekNumberColumn()->Visible());
}

TEST_F(CalendarTest, BoxesDropTheCalendarDownAndShowItsDate)
{
    // The box has a calendar of its own inside its drop-down; the fixture's calendar plays no part
    // here.
    auto* box = Make<TvgCalendarBox>(10, 180, 120, 22);
    int boxChanges = 0;
    box->OnChange = [&](TPersistent* S) {
        EXPECT_EQ(S, box);
        ++boxChanges;
    };
    box->SetDate({2024, 3, 8});
    EXPECT_EQ(box->Text(), vgCalendarDateText({2024, 3, 8}, 0));
    EXPECT_EQ(boxChanges, 1);
    EXPECT_FALSE(box->DropDownPart()->IsOpen());
    box->MouseDown(mbLeft, 0, 5, 5);
    EXPECT_TRUE(box->DropDownPart()->IsOpen());
    EXPECT_TRUE(box->DropDownPart()->Visible());
    // A month step changes the date without picking a day, and the pick is what closes the list.
    box->Calendar()->NextClick();  // month steps keep it open
    EXPECT_TRUE(box->DropDownPart()->IsOpen());
    EXPECT_EQ(box->Date(), (TvgDate{2024, 4, 8}));
    box->Calendar()->Days()->SetItemIndex(box->Calendar()->Days()->ItemIndex() + 1);  // a day picked
    EXPECT_FALSE(box->DropDownPart()->IsOpen());
    EXPECT_EQ(box->Text(), vgCalendarDateText({2024, 4, 9}, 0));
    // The button still held after the pick moves over the hidden list: that picks nothing.
    const int picked = box->Calendar()->Days()->ItemIndex();
    // The 9th is selected, so eight cells back is 1 April, a real day of the same month. Without
    // the guard for a closed list the date would jump there. The selection must also return to the
    // picked cell, or list and date would differ.
    box->Calendar()->Days()->SetItemIndex(picked - 8);
    EXPECT_EQ(box->Date(), (TvgDate{2024, 4, 9}));
    EXPECT_EQ(box->Calendar()->Days()->ItemIndex(), picked);

    auto* edit = Make<TvgCalendarTextBox>(140, 180, 120, 22);
    edit->SetDate({2024, 3, 8});
    edit->SetFocus();
    edit->SetText("");
    // Digits and the separators pass the box's filter and the letters are dropped, which leaves
    // 1./9. The filter looks at single characters and does not ask whether the result is a date.
    for (char32_t ch : {U'1', U'a', U'.', U'/', U'x', U'9'}) {
        uint16_t key = 0;
        char32_t c = ch;
        edit->KeyDown(key, c, 0);
    }
    EXPECT_EQ(edit->Text(), "1./9");
    edit->MouseDown(mbLeft, 0, 5, 5);  // in the text: no drop-down
    EXPECT_FALSE(edit->DropDownPart()->IsOpen());
    // The box is 120 wide, and x 115 falls on the button at its right end.
    edit->MouseDown(mbLeft, 0, 115, 5);
    EXPECT_TRUE(edit->DropDownPart()->IsOpen());
    // The drop-down has its own width and is not squeezed to the 120 of the box.
    EXPECT_FLOAT_EQ(edit->DropDownPart()->Width(), 186);

    // Both boxes stream their date as the calendar does.
    for (TvgControl* b : {static_cast<TvgControl*>(box), static_cast<TvgControl*>(edit)}) {
        // The property is written as year, month and day whatever the locale, so a saved form
        // reads the same everywhere. The visible text keeps the locale's form.
        SetPropValue(*b, "Date", TVariant(std::string("2023-11-30")));
        EXPECT_EQ(GetPropValue(*b, "Date").ToString(), "2023-11-30") << b->ClassInfo().Name();
    }
    EXPECT_EQ(box->Text(), vgCalendarDateText({2023, 11, 30}, 0));
}

// Two locales generated for the test, chosen through the environment; the process locale stays.
class CalendarLocales : public CalendarTest {
protected:
    // Generates the locales once for the whole suite. Make returns an empty string on success and
    // otherwise the reason, which is kept for SetUp to report.
    static void SetUpTestSuite()
    {
        for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"})
            if (std::string w = testlocale::Make(name); !w.empty())
                why = w;
    }
    void SetUp() override
    {
        // Without the locales the names would be wrong for reasons that have nothing to do with
        // the calendar, so the tests are skipped and do not fail.
        if (!why.empty())
            GTEST_SKIP() << why;
        // Tells the C library where to look for the generated locales. It is set before the base
        // fixture builds its controls; LC_TIME is left to each test.
        setenv("LOCPATH", testlocale::Folder().c_str(), 1);
        CalendarTest::SetUp();
    }
    void TearDown() override
    {
        CalendarTest::TearDown();
        unsetenv("LC_TIME");
        unsetenv("LOCPATH");
    }
    static inline std::string why;
};

TEST_F(CalendarLocales, NamesAndFirstWeekdayFollowTheLocale)
{
    // With Monday first a Friday is column 4, and with Sunday first it is column 5. That is why
    // the cell of 1 March differs.
    struct {
        const char* locale;
        const char* firstLabel;
        const char* january;
        int cellOfFirst;  // March 2024 begins on a Friday
    } cases[] = {
        {"de_DE.UTF-8", "Mo", "Januar", 4},
        {"en_US.UTF-8", "Sun", "January", 5},
    };
    for (const auto& k : cases) {
        setenv("LC_TIME", k.locale, 1);
        // A new calendar for each locale, made after LC_TIME is set. The fixture's own would not
        // do, as its first weekday was fixed by hand.
        auto* c = Make<TvgCalendar>(10, 180, 180, 160);
        c->SetDate({2024, 3, 8});
        EXPECT_EQ(c->WeekdayLabel(0)->Text(), k.firstLabel) << k.locale;
        EXPECT_EQ(c->MonthBox()->Items().Items(0), k.january) << k.locale;
        EXPECT_EQ(c->DayCell(k.cellOfFirst)->Text(), "1") << k.locale;
    }
}

// A date typed into the calendar text box is read in the user's date form at the commit; text that
// is no date gives way to the date kept. Text and Date never disagree.
TEST_F(CalendarLocales, TypedDateIsReadOrTheTextRestored)
{
    // The year-month-day form is read under the German locale too. Rejected input, such as 31
    // February, an unfinished date or empty text, leads back to 8 March 2024, the date set before
    // typing.
    struct {
        const char* locale;
        const char* typed;
        TvgDate date;
    } cases[] = {
        {"de_DE.UTF-8", "24.12.2026", {2026, 12, 24}}, {"en_US.UTF-8", "12/24/2026", {2026, 12, 24}},
        {"de_DE.UTF-8", "2025-01-31", {2025, 1, 31}},  {"de_DE.UTF-8", "31.02.2026", {2024, 3, 8}},  // no such day
        {"en_US.UTF-8", "1./9", {2024, 3, 8}},         {"en_US.UTF-8", "", {2024, 3, 8}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.locale) + " \"" + k.typed + "\"");
        setenv("LC_TIME", k.locale, 1);
        auto* edit = Make<TvgCalendarTextBox>(10, 180, 120, 22);
        edit->SetDate({2024, 3, 8});
        int commits = 0;
        // Attached after SetDate, so the count starts at zero for the commit.
        edit->OnChange = [&](TPersistent*) { ++commits; };
        edit->SetFocus();
        edit->SetText(k.typed);
        uint16_t key = 13;  // Enter commits
        char32_t ch = 0;
        edit->KeyDown(key, ch, 0);
        EXPECT_EQ(edit->Date(), k.date);
        EXPECT_EQ(edit->Text(), vgCalendarDateText(k.date, 0));
        // Enter reports one change even when the text was refused and the date stayed as it was.
        EXPECT_EQ(commits, 1);
        // The handler refers to a counter that ends with this pass of the loop, while the box
        // lives on.
        edit->OnChange = nullptr;
    }
}

// Typed key by key (through the box's filter) and committed by moving the focus on, as Tab does:
// ISO and the user's own form are taken, and the box shows the date alone in the locale's form.
TEST_F(CalendarLocales, KeysTypedAndTabbedAwayKeepTheDate)
{
    // This locale is needed by this test alone, so a failure to make it does not skip the others.
    if (std::string w = testlocale::Make("sv_SE.UTF-8"); !w.empty())
        GTEST_SKIP() << w;
    // Turns a string into key events. Backspace, Delete and Home, written as control characters,
    // become key codes 8, 46 and 36 with no character; anything else is sent as a character with
    // key code 0.
    auto type = [](TvgCalendarTextBox* edit, const std::u32string& keys) {
        for (char32_t k : keys) {
            uint16_t key = k == U'\b' ? 8 : k == U'\x7f' ? 46 : k == U'\x02' ? 36 : 0;
            char32_t ch = key ? 0 : k;
            edit->KeyDown(key, ch, 0);
        }
    };
    // The strings that edit in place are split after the last Delete because a hex escape swallows
    // every hex digit that follows: written in one piece, the 15 would become part of the escape.
    struct {
        const char* locale;
        std::u32string keys;  // \x02 Home, \x7f Delete
        TvgDate date;
        const char* shown;
    } cases[] = {
        {"sv_SE.UTF-8", U"2026-12-24", {2026, 12, 24}, "2026-12-24"},
        {"de_DE.UTF-8", U"2025-01-31", {2025, 1, 31}, "31.01.2025"},
        {"de_DE.UTF-8", U"24.12.2026", {2026, 12, 24}, "24.12.2026"},
        {"en_US.UTF-8", U"12/24/2026", {2026, 12, 24}, "12/24/2026"},
        // The day edited in place: the two digits replaced, the rest of the shown date kept.
        {"de_DE.UTF-8",
         U"\x02\x7f\x7f"
         U"15",
         {2024, 3, 15},
         "15.03.2024"},
        {"sv_SE.UTF-8",
         U"\x02\x7f\x7f\x7f\x7f"
         U"2025",
         {2025, 3, 8},
         "2025-03-08"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.locale + std::string(" ") + k.shown);
        setenv("LC_TIME", k.locale, 1);
        auto* edit = Make<TvgCalendarTextBox>(10, 180, 120, 22);
        auto* next = Make<TvgCalendarTextBox>(10, 210, 120, 22);
        edit->Calendar()->SetDateTime({2024, 3, 8}, 12 * 3600);  // noon: no time is shown
        EXPECT_EQ(edit->Text().find(':'), std::string::npos) << edit->Text();
        edit->SetFocus();
        // Cases that begin with Home work on the text shown. From 08.03.2024, two Deletes leave
        // .03.2024, and typing 15 gives 15.03.2024. The others start from an empty box.
        if (k.keys[0] != U'\x02')
            edit->SetText("");
        type(edit, k.keys);
        // Moving the focus is the commit here; no Enter is sent.
        next->SetFocus();
        EXPECT_EQ(edit->Date(), k.date);
        EXPECT_EQ(edit->Text(), k.shown);
        delete edit;
        delete next;
    }
}

TEST_F(CalendarLocales, Picture)
{
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    scene.Resize(420, 190);
    root.SetBounds(0, 0, 420, 190);
    root.SetFill(TvgBrush(vgBrushSolid, 0xFFF4F6F8));
    // The fixture's calendar lies where the German one goes and must not be painted under it.
    cal->SetVisible(false);
    auto* de = Make<TvgCalendar>(10, 10, 190, 170);
    de->SetWeekNumbers(true);
    de->SetDate({2024, 3, 8});
    // The German calendar is already built and dated, so changing the locale now affects the
    // second one, and a single picture shows both.
    setenv("LC_TIME", "en_US.UTF-8", 1);
    auto* us = Make<TvgCalendar>(215, 10, 190, 170);
    us->SetDate({2024, 3, 8});
    scene.PaintAll();
    // Lets half a second pass on the fake queue, so that timed effects started by the first paint
    // have moved on before the picture is compared.
    queue.Advance(500);
    scene.PaintAll();
    // Saved before the comparison, so a failing run leaves its picture behind to look at.
    const auto artefact = TempDir() / "calendar.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "calendar.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // With the variable set to 1 the stored picture is replaced by the current one and the test
    // ends without comparing. The new reference then has to be checked by eye.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
