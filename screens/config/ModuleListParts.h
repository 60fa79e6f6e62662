#pragma once
// What the module-list page's sources share: the section of its texts, the table's geometry and
// the small helpers that fill cells and boxes.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "Config.h"
#include "FirmwareUpdaterFactory.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleListLogic.h"
#include "PageCalls.h"
#include "PageHelpers.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_scene.h"

namespace modulelist {

// The upgrade runs only with the firmware dialog and the flashing component it drives; without
// them nothing offers it, rather than failing after the user asked for it.
inline bool FirmwareUpgradeOffered() { return PageCalls.UpgradeFirmware && FirmwareUpdaterInstalled(); }

const char* const kNoComponentText =
    "Upgrading firmware needs the firmware-update component, which is not installed on this computer.";

constexpr const char* kSection = "USB import";
constexpr float kRowHeight = 27;
// A button's focus ring lies this far outside it (its style); a model name stays this far clear of
// the ring, and this far from a cell's edge.
constexpr float kFocusRingOutside = 3, kNameGap = 4, kNameMargin = 3;
constexpr int kColumns = 7;
constexpr int kResultColumn = 5;
constexpr int kFirmwareColumn = 6;

inline constexpr TSectionText Text{kSection};

// The advice below the table; obsolete firmware is pointed at the upgrade only where it can run.
inline std::string Advice(bool basic, TSessionMode mode, TVerdict verdict, uint32_t entries, int32_t upgradable)
{
    if (FirmwareUpgradeOffered()) return AdviceText(basic, mode, verdict, entries, upgradable);
    std::string text = AdviceText(basic, mode, verdict, entries, 0);
    if (upgradable != 0) text += "\n\n" + Text("FirmwareNoComponent", kNoComponentText);
    return text;
}

inline bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

inline std::string Port() { return Preferences.ComPort; }

constexpr int kLastAddress = 247;

// The advice while the firmware check's read has failed: Continue is not offered then.
inline std::string FirmwareReadAdvice()
{
    return Text("FirmwareReadAdvice",
                "The firmware of the modules could not be read.\nPress \u201cRefresh\u201d to retry.");
}

// A message's list of modules, a line each: every one up to six, else the first five and how many
// more (the rows of the table mark every one): the message box keeps its advice on screen.
inline std::string ListedModules(const std::vector<std::string>& lines)
{
    constexpr size_t kNamed = 5;
    const size_t named = lines.size() > kNamed + 1 ? kNamed : lines.size();
    std::string text;
    for (size_t k = 0; k < named; ++k) text += "\n\u2022 " + lines[k];
    if (named < lines.size())
        text += "\n" + FormatText(UiFormat(kSection, "ModulesNotListed", "\u2026 and %u more, marked in the table."),
                                  {unsigned(lines.size() - named)});
    return text;
}

// The result's cause below the text; who names the device every step of the job talked to.
inline void ShowFieldError(const char* key, const char* english, uint32_t result, const std::string& who = {})
{
    ShowError(
        MainForm, "%s",
        {WithFailureCause(FormatText(UiFormat(kSection, key, english), {result >> 16, result & 0xFFFF}), result, who)});
}

inline TvgVisualObject* Element(TvgControl* control, const char* name)
{
    control->ApplyResource();
    return dynamic_cast<TvgVisualObject*>(control->FindResource(name));
}

// Fills the control's style elements: now when its style is made, and whenever it is made anew - a
// table cell makes it when first painted, so rows out of view cost nothing. A later fill replaces
// the earlier one.
inline void WhenStyled(TvgControl* control, std::function<void()> fill)
{
    control->OnApplyResource = [fill](TPersistent*) { fill(); };
    if (!control->NeedResource()) fill();
}

// Sets a control's style without making it yet (see WhenStyled).
inline void SetStyleLater(TvgControl* control, const std::string& style)
{
    control->BeginUpdate();
    control->SetResource(style);
    control->EndUpdate();
}

// The check mark of a box drawn at the given opacity; its state animations are ended first, so the
// value stays.
inline void SetMarkOpacity(TvgCheckBox* box, float opacity)
{
    auto* mark = Element(box, "checkmark");
    if (!mark) return;
    for (int i = 0; i < mark->ChildrenCount(); ++i)
        if (auto* a = dynamic_cast<TvgAnimation*>(mark->GetChild(i))) a->Stop();
    mark->SetOpacity(box->IsChecked() ? opacity : 0);
}

// A clone takes its template's place inside the cell: alignment, size, position and style. In a
// cell spanning rows it stays as far from the middle as in its one-row template cell.
inline void PlaceLike(TvgControl* clone, TvgControl* t, TvgObject* parent)
{
    clone->SetParent(parent);
    clone->SetAlign(t->Align());
    clone->SetWidth(t->Width());
    clone->SetHeight(t->Height());
    TvgPoint at = t->Position()->GetPoint();
    auto* cell = dynamic_cast<TvgVisualObject*>(parent);
    auto* templateCell = dynamic_cast<TvgVisualObject*>(t->Parent());
    if (cell && templateCell) at.Y += (cell->Height() - templateCell->Height()) / 2;
    clone->SetPosition(at);
    clone->SetResource(t->Resource());
}

// The firmware dialog could not be set up.
inline void ShowInitError(const std::exception& e)
{
    ShowError(MainForm,
              UiFormat("FW upgrade", "InitError", "An error occurred initializing upgrade procedure.\nError: %s"),
              {std::string(e.what())});
}

// The identifier column's text.
inline std::string IdText(const TFieldModule& e) { return FormatIdCode(uint32_t(e.IdCode), uint32_t(e.IdCode >> 32)); }

// Exports and online editing also list the project's modules the field lacks.
inline bool ListsProjectModules(TSessionMode mode)
{
    return mode == TSessionMode::Export || mode == TSessionMode::Online;
}

}  // namespace modulelist
