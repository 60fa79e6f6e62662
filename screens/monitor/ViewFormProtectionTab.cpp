// The live view's Protection tab: computed thresholds, value tables, breaker state and current
// gauges, alarms and the last trip.
#include <algorithm>
#include <cmath>

#include "LiveValueText.h"
#include "ModuleSets.h"
#include "SafeFormat.h"
#include "ViewForm.h"
#include "ViewFormParts.h"
#include "ViewProtection.h"
#include "ViewValues.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

using namespace viewform;

// Refreshes the visible leaves of the Protection tab from the selected set's variables, and does
// nothing unless that top tab is the selected one. ComputeProtectionThresholds runs before any
// variable of the set is read here, so rows and gauges come after it. Row labels, alarm texts and
// trip texts are kept between calls; the two text lists are filled when found empty, so clearing
// them is enough to have them read again. The State leaf hands the set on to UpdateCurrentGauges,
// which places the Ir marker and sizes the phase bars.
void TViewForm::UpdateProtectionTab(TModuleSet& Set)
{
    if (!ProtectionTabItem->IsSelected()) return;
    ComputeProtectionThresholds(Set);
    TvgTabItem* leaves[3] = {ProtectionStateTabItem, ProtectionRegulationTabItem, ProtectionTripsTabItem};
    // The index t ties a leaf to its row list, so leaves and FProtectionRows must keep the same
    // order. The Alarm leaf has no rows here and is filled further down.
    for (int t = 0; t < 3; ++t) {
        if (!leaves[t]->Visible()) continue;
        for (TProtectionRow& row : FProtectionRows[t]) {
            // A label once found stays in its row. A name that finds nothing is searched again at
            // the next refresh, and the row is skipped until then.
            if (!row.Label) row.Label = Label(row.LabelName);
            if (!row.Label) continue;
            SetText(row.Label, CellText(Set, row.Variable, row.Unit));
        }
    }
    if (ProtectionStateTabItem->Visible()) {
        // The first true flag wins: Tripped before Closed before Opened. An unreadable flag counts
        // as false, so the not-available text stays when none of the three reads true.
        std::string text = NotAvailable();
        if (LiveBool(Set, "Tripped").value_or(false))
            text = ViewText("StateTripped", "Tripped");
        else if (LiveBool(Set, "Closed").value_or(false))
            text = ViewText("StateClosed", "Closed");
        else if (LiveBool(Set, "Opened").value_or(false))
            text = ViewText("StateOpen", "Open");
        SetText(Label("StateLabel"), text);
        UpdateCurrentGauges(Set);
    }
    if (ProtectionAlarmTabItem->Visible()) {
        static const char* const kStems[3] = {"OvTemp", "OvLoad", "EaLk"};
        static const char* const kLabels[3] = {"OvertemperatureAlarmLabel", "OverloadAlarmLabel",
                                               "EarthLeakageAlarmLabel"};
        // Nine texts become twelve entries, four for each alarm, as an empty one is added for
        // level 3. The overload alarm (a = 1, level = 2) is then entry 1 * 4 + 2 = 6.
        if (FAlarmTexts.empty()) {
            static const char* const kKeys[9] = {"NoTemperatureAlarm",  "TemperaturePrealarm",  "TemperatureAlarm",
                                                 "NoOverloadAlarm",     "OverloadPrealarm",     "OverloadAlarm",
                                                 "NoEarthLeakageAlarm", "EarthLeakagePrealarm", "EarthLeakageAlarm"};
            static const char* const kDefaults[9] = {"-", "Temperature prealarm",   "Temperature alarm",
                                                     "-", "Overload prealarm",      "Overload alarm",
                                                     "-", "Earth leakage prealarm", "Earth leakage alarm"};
            for (int i = 0; i < 9; ++i) {
                FAlarmTexts.push_back(ViewText(kKeys[i], kDefaults[i]));
                if (i % 3 == 2) FAlarmTexts.emplace_back();  // level 3
            }
        }
        for (int a = 0; a < 3; ++a) {
            const int level = AlarmLevel(Set, kStems[a]);
            auto* label = Label(kLabels[a]);
            if (!label) continue;
            // The ledon and ledoff parts come with the label's style, so it is applied before they
            // are looked up.
            label->ApplyResource();
            // The range test keeps the index inside the alarm's own four entries. A negative level
            // shows the not-available text and neither lamp, while level 3 shows an empty text
            // with ledon lit.
            SetText(label, level >= 0 && level <= 3 ? FAlarmTexts[a * 4 + level] : NotAvailable());
            if (auto* on = dynamic_cast<TvgVisualObject*>(label->FindBinding("ledon"))) on->SetVisible(level > 0);
            if (auto* off = dynamic_cast<TvgVisualObject*>(label->FindBinding("ledoff"))) off->SetVisible(level == 0);
        }
    }
    if (ProtectionTripsTabItem->Visible()) {
        if (FTripTypeTexts.empty())
            for (int t = 0; t <= 6; ++t) FTripTypeTexts.push_back(TripTypeText(t));
        uint32_t type = 0;
        std::string info = NotAvailable();
        if (const auto t = LiveUInt(Set, "Trip Type")) {
            type = *t;
            const TVariable* value = Set.FindVariable("Trip Value");
            // The type chooses the unit, so the value is shown for types 1 to 6 only. LiveFloat is
            // tested for having a reading, not for being nonzero: a trip value of 0 is still
            // shown.
            if (type >= 1 && type <= 6 && LiveFloat(value))
                info = LiveValueText(value, TripValueUnit(static_cast<int>(type)));
        }
        // The list holds types 0 to 6, so a larger number from the device must not be used as an
        // index.
        SetText(Label("LastTripTypeLabel"), type <= 6 ? FTripTypeTexts[type] : NotAvailable());
        SetText(Label("LastTripInfoLabel"), info);
    }
}

void TViewForm::UpdateCurrentGauges(TModuleSet& Set)
{
    // A missing reading becomes NaN, which the visibility tests and the gauge helpers receive in
    // place of a number.
    const double in = LiveFloat(Set, "Inom").value_or(kNaN);
    const double ir = LiveFloat(Set, "OvLoad Th").value_or(kNaN);
    auto* container = Find<TvgControl>("CurrentsGaugePanel");
    if (!container) return;
    container->ApplyResource();
    auto part = [](TvgControl* c, const char* name) { return dynamic_cast<TvgVisualObject*>(c->FindResource(name)); };
    if (auto* inText = part(container, "inomtext")) {
        inText->SetVisible(!std::isnan(in));
        if (Set.FindVariable("Inom")) inText->SetData(TVariant("In\n" + CellText(Set, "Inom", "A")));
    }
    auto* i1 = Find<TvgVisualObject>("I1GaugePanel");
    auto* irText = part(container, "irtext");
    auto* irLine = part(container, "irline");
    if (irText && irLine) {
        const bool shown = IrMarkerShown(in, ir);
        irText->SetVisible(shown);
        irLine->SetVisible(shown);
        if (shown && i1 && Set.FindVariable("OvLoad Th")) {
            // The gauge panels sit in their rows: the marker goes on the container's scale.
            const float rowX = i1->Parent() ? static_cast<TvgVisualObject*>(i1->Parent())->Position()->X() : 0;
            // The scale is taken from the I1 gauge alone. With that gauge at 10 in a row at 50,
            // the offset passed is 60.
            const int x = IrMarkerX(in, ir, i1->Width(), i1->Position()->X() + rowX);
            irLine->Position()->SetX(static_cast<float>(x));
            irText->SetData(TVariant("Ir\n" + CellText(Set, "OvLoad Th", "A")));
            // Centred on its line, but never into the In text's box: near In the two would touch.
            float textX = x - irText->Width() * 0.5f;
            // With the line at 200 and a text 40 wide, centring gives 180. An In text at 190
            // allows 150 at most, so 150 is used.
            if (auto* inText = part(container, "inomtext"); inText && inText->Visible())
                textX = std::min(textX, inText->Position()->X() - irText->Width());
            irText->Position()->SetX(textX);
        }
    }
    // The bars are judged against Ir, or against In when Ir has no reading. With neither, GaugeOf
    // gets NaN.
    const double reference = std::isnan(ir) ? in : ir;
    static const char* const kPhases[4] = {"I1", "I2", "I3", "IN"};
    for (const char* phase : kPhases) {
        auto* gauge = Find<TvgControl>(std::string(phase) + "GaugePanel");
        if (!gauge) continue;
        gauge->ApplyResource();
        const TVariable* v = Set.FindVariable(phase);
        const auto value = LiveFloat(v);
        if (auto* text = part(gauge, "text")) {
            text->SetVisible(value.has_value());
            if (v) text->SetData(TVariant(value ? FormatText("%.0f A", {*value}) : NotAvailableText));
        }
        // The bar has only the width between the margins: a gauge 300 wide with 10 on both sides
        // leaves 280.
        const float inner = gauge->Width() - gauge->Margins()->Left() - gauge->Margins()->Right();
        const TGauge g = GaugeOf(value.value_or(kNaN), in, reference, inner);
        const std::pair<const char*, TGaugeBar> bars[3] = {
            {"okbar", TGaugeBar::Ok}, {"prealarmbar", TGaugeBar::Prealarm}, {"alarmbar", TGaugeBar::Alarm}};
        for (const auto& [name, kind] : bars)
            if (auto* bar = part(gauge, name)) {
                // The three kinds differ, so at most one bar shows, and a result of another kind
                // hides them all.
                bar->SetVisible(g.Bar == kind);
                if (g.Bar == kind) bar->SetWidth(static_cast<float>(g.Width));
            }
    }
}
