#include "AlarmsForm.h"

#include <array>
#include <typeinfo>

#include "BusyWait.h"
#include "CalendarLocale.h"
#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleSets.h"
#include "PageHelpers.h"
#include "PageTables.h"
#include "UiTextHandler.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_font.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

TAlarmsForm* AlarmsForm = nullptr;

namespace {
constexpr const char* kSection = "Alarms";

// The kind-5 codes 1 to 6: configuration and communication faults the Interface reports itself.
struct FixedText {
    const char* Key;
    const char* Default;
};
constexpr std::array<FixedText, 6> kKind5Texts{{
    {"DuplicatedObject", "Wrong configuration (duplicated object)"},
    {"InconsistentAddressing", "Wrong configuration (inconsistent addressing)"},
    {"NoCommunication", "No communication"},
    {"DuplicatedFunction", "Duplicated function"},
    {"TooManyDevices", "Maximum device number exceeded"},
    {"BrokenLink", "Broken link"},
}};

// The model types whose links name their alarms by the event's label.
bool NamesEvents(int32_t type) { return type == kModelTypeInputs || IsMeasureType(type); }

// The strftime form with the month, day and hour written without leading zeros, and the year in two
// digits when asked; the composite conversions are spelt out first (%r as the POSIX 12-hour time,
// which the locales that use it give).
std::string ShorterForm(const std::string& Form, bool ShortYear)
{
    std::string spelt;
    for (size_t i = 0; i < Form.size(); ++i) {
        if (Form[i] != '%' || i + 1 == Form.size()) {
            spelt.push_back(Form[i]);
            continue;
        }
        const char c = Form[++i];
        if (c == 'D')
            spelt += "%m/%d/%y";
        else if (c == 'T')
            spelt += "%H:%M:%S";
        else if (c == 'R')
            spelt += "%H:%M";
        else if (c == 'r')
            spelt += "%I:%M:%S %p";
        else
            spelt += {'%', c};
    }
    std::string out;
    for (size_t i = 0; i < spelt.size(); ++i) {
        out.push_back(spelt[i]);
        if (spelt[i] != '%' || i + 1 == spelt.size()) continue;
        const char c = spelt[++i];
        if (c == 'm' || c == 'd' || c == 'H' || c == 'I') out.push_back('-');
        out.push_back(ShortYear && c == 'Y' ? 'y' : c);
    }
    return out;
}

bool ValidDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}
}  // namespace

const TClassInfo& TAlarmsForm::StaticClassInfo()
{
    static const TClassInfo info("TAlarmsForm", &TPageForm::StaticClassInfo(), TComponent::Factory<TAlarmsForm>());
    return info;
}

TAlarmsForm::TAlarmsForm(TComponent* AOwner) : TPageForm(AOwner, kAlarmsPageTable)
{
    AlarmsForm = this;
    BindHandler("FormShow", &TAlarmsForm::FormShow);
    UpdateTimer = NewPageTimer(this, "UpdateTimer", 3000, [this](TPersistent* s) { UpdateTimerTimer(s); });
}

TAlarmsForm::~TAlarmsForm()
{
    if (AlarmsForm == this) AlarmsForm = nullptr;
}

void TAlarmsForm::PageCreate()
{
    RefreshButton->OnClick = [this](TPersistent* s) { RefreshButtonClick(s); };
}

void TAlarmsForm::ApplyPageTexts()
{
    const auto& t = TextHandler;
    TableTitleLabel->SetText(t.GetText(kSection, "TableTitle", "Errors detected"));
    TitleDateTimeLabel->SetText(t.GetText(kSection, "TableTitleDateTime", "Date and time"));
    TitleSetNameLabel->SetText(t.GetText(kSection, "TableTitleSetName", "Set name"));
    TitleSetAddressLabel->SetText(t.GetText(kSection, "TableTitleSetAddress", "Set address"));
    TitleDescriptionLabel->SetText(t.GetText(kSection, "TableTitleDescription", "Description"));
    RefreshButton->SetText(t.GetText(kSection, "RefreshButton", "Refresh"));
}

void TAlarmsForm::FormShow(TPersistent*)
{
    // OnShow runs inside ShowPage, before this page is the current one: the first read waits until
    // ShowPage has finished.
    TWeakRef<TAlarmsForm> self(this);
    TEventLoop::Instance().Post([self] {
        if (TAlarmsForm* page = self.Get(); page && page->Visible()) page->RefreshButtonClick(page);
    });
}

void TAlarmsForm::UpdateTimerTimer(TPersistent*)
{
    if (!Visible()) {
        UpdateTimer->SetEnabled(false);
        return;
    }
    RefreshButtonClick(this);
}

void TAlarmsForm::RefreshButtonClick(TPersistent*)
{
    // A tick or a posted first read that comes while a read waits is the same read.
    if (FRefreshing) return;
    FRefreshing = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FRefreshing};
    UpdateTimer->SetEnabled(false);
    // Without the Interface's address there is nobody to ask: the user is told how to get it, once,
    // not every 3 s (a project saved without it, or made offline).
    if (ModuleSets.InterfaceAddress == 0) {
        ShowError(MainForm,
                  UiFormat(kSection, "InterfaceAddressUnknown",
                           "The address of the interface is not known, so its errors cannot be read.\nRead the "
                           "configuration from USB, or import a project file saved with the interface, then open "
                           "this page again."),
                  {});
        return;
    }
    std::array<uint16_t, kEntries * kEntryRegisters> log{};
    const std::string port = Preferences.ComPort;
    const uint32_t r = BusyWait(this, [&] { return ModuleSets.ReadAlarms(log.data(), port); });
    if (r != 0) {
        // The code alone does not say whether the line went or the Interface kept silent.
        const std::string text = FormatText(
            UiFormat(kSection, "CommunicationError", "Unable to read alarms from interface.\nError: %04X-%04X"),
            {unsigned(r >> 16), unsigned(r & 0xFFFF)});
        ShowError(MainForm, "%s",
                  {WithFailureCause(text, r, TextHandler.GetText(kSection, "Interface", "The interface"))});
        // The next read comes 3 s after the box was dismissed; a page left meanwhile stops it then.
        UpdateTimer->SetEnabled(true);
        return;
    }
    ShowLog(log.data());
    // The 3 s are counted from after the new table was painted (the paint runs at the end of this
    // turn, the post in the next): on a slow machine a read and its paint that took 3 s would
    // otherwise be followed by the next at once, and the loop would never rest.
    TWeakRef<TAlarmsForm> self(this);
    TEventLoop::Instance().Post([self] {
        if (TAlarmsForm* page = self.Get(); page && page->Visible() && !page->FRefreshing)
            page->UpdateTimer->SetEnabled(true);
    });
}

void TAlarmsForm::RemoveRows()
{
    // Only plain labels of the cell style: the rows this page made.
    for (int i = TablePanel->ChildrenCount() - 1; i >= 0; --i) {
        TvgObject* child = TablePanel->GetChild(i);
        if (child && typeid(*child) == typeid(TvgLabel) && static_cast<TvgLabel*>(child)->Resource() == kCellStyle)
            delete child;
    }
}

TvgLabel* TAlarmsForm::AddCell(TvgLabel& Header, float Y, const std::string& Text, bool Centred)
{
    auto* cell = new TvgLabel(this);
    cell->SetParent(TablePanel);
    cell->Position()->SetX(Header.Position()->X());
    cell->Position()->SetY(Y);
    cell->SetWidth(Header.Width());
    cell->SetHeight(TitleDateTimeLabel->Height());
    cell->SetResource(kCellStyle);
    cell->Font().SetFamily(TitleDateTimeLabel->Font().Family());
    cell->Font().SetSize(TitleDateTimeLabel->Font().Size());
    cell->SetWordWrap(false);
    cell->SetTextAlign(Centred ? vgTextAlignCenter : vgTextAlignNear);
    cell->SetText(Text);
    return cell;
}

std::string TAlarmsForm::DateTimeText(const uint16_t* Entry, const std::string& LocaleName, int Shorter)
{
    const int year = 2000 + (Entry[0] >> 8), month = Entry[0] & 0xFF;
    const int day = Entry[1] >> 8, hour = Entry[1] & 0xFF;
    const int minute = Entry[2] >> 8, second = Entry[2] & 0xFF;
    if (!ValidDateTime(year, month, day, hour, minute, second)) return "-";
    // The short date and the long time, also at midnight.
    const TCalendarLocale locale = CalendarLocale(LocaleName);
    std::string format = locale.DateFormat;
    format.push_back(' ');
    format.append(locale.TimeFormat);
    if (Shorter > 0) format = ShorterForm(format, Shorter > 1);
    return CalendarFormatText(format, year, month, day, hour, minute, second, LocaleName);
}

std::string TAlarmsForm::Description(uint8_t Kind, uint16_t Code, const TModuleSet* Set)
{
    if (Kind == 5 && Code >= 1 && Code <= 6) {
        const FixedText& f = kKind5Texts[Code - 1];
        return TextHandler.GetText(kSection, f.Key, f.Default);
    }
    if (Set) {
        Set->BeginRead();
        struct Unlock {
            const TModuleSet* s;
            ~Unlock() { s->EndRead(); }
        } unlock{Set};
        for (const auto& module : Set->Modules) {
            if (!NamesEvents(module->ModelType())) continue;
            for (const TModulesLink* link : module->Links)
                if (link->TriggerAddress == Code)
                    return module->GetLabel("Event " + std::to_string(link->TriggerEntity) + " Tag");
        }
    }
    const std::string text = FormatText("%02X:0x%04X", {unsigned(Kind), unsigned(Code)});
    return TextHandler.GetText(kSection, text, text);
}

bool TAlarmsForm::FitsDateColumn(const std::string& Text)
{
    TvgCanvas* canvas = vgScene ? vgScene->GetCanvas() : nullptr;
    if (!canvas) return true;
    // The cells' font: the header's family and size, not bold. Set only when it differs, as a new
    // font costs a look-up.
    TvgFont& font = canvas->Font();
    const TvgFont& header = TitleDateTimeLabel->Font();
    if (font.Family() != header.Family()) font.SetFamily(header.Family());
    if (font.Size() != header.Size()) font.SetSize(header.Size());
    if (font.Style() != vgFontRegular) font.SetStyle(vgFontRegular);
    constexpr float kPadding = 4;  // the cell style's text padding, both sides
    return canvas->TextWidth(Text) <= TitleDateTimeLabel->Width() - kPadding;
}

void TAlarmsForm::ShowLog(const uint16_t* Log)
{
    RemoveRows();
    // The column is fixed: a locale whose forms are long ("03/15/2026 12:00:00 AM") would run into
    // the set name; then every date goes without the leading zeros, and if need be with a two-digit
    // year, so the rows keep one form.
    int shorter = 0;
    for (int k = 0; k < kEntries; ++k) {
        const uint16_t* entry = Log + k * kEntryRegisters;
        if ((entry[0] >> 8) == 0x80) continue;
        while (shorter < 2 && !FitsDateColumn(DateTimeText(entry, {}, shorter))) ++shorter;
    }
    const float rowHeight = TitleDateTimeLabel->Height();
    float y = TitleDateTimeLabel->Position()->Y() + rowHeight;
    for (int k = 0; k < kEntries; ++k) {
        const uint16_t* entry = Log + k * kEntryRegisters;
        if ((entry[0] >> 8) == 0x80) continue;  // empty entries leave no gap
        const uint8_t address = uint8_t(entry[3] >> 8), kind = uint8_t(entry[3] & 0xFF);
        const uint16_t code = entry[4];
        const TModuleSet* set = ModuleSets.LookupSetByAddress(address);
        AddCell(*TitleDateTimeLabel, y, DateTimeText(entry, {}, shorter), true);
        AddCell(*TitleSetNameLabel, y, set ? set->Name : "-", false);
        AddCell(*TitleSetAddressLabel, y, address == 254 ? "-" : std::to_string(address), true);
        AddCell(*TitleDescriptionLabel, y, Description(kind, code, set), false);
        y += rowHeight;
    }
    TablePanel->SetHeight(y + 2);
    TablePanel->Repaint();
    const float left = TitleDescriptionLabel->Position()->X();
    for (int i = 0; i < TablePanel->ChildrenCount(); ++i)
        if (auto* label = dynamic_cast<TvgLabel*>(TablePanel->GetChild(i)); label && label->Position()->X() == left)
            label->SetWidth(TablePanel->Width() - left - 2);
}
