#!/usr/bin/env python3
"""Writes resources/forms/TViewForm.vgform: the live view's header, set list and tab tree with its
value tables, kept as data here because the tables are long and regular. Run it after a change:
    python3 screens/monitor/ViewFormLayout.py [folder]
(with a folder it writes there instead)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from vgform import header_button, page_header, pos, q, save_form, write_object, write_page_form  # noqa: E402

out = []


def obj(depth, name, cls, props, children=None):
    write_object(out, depth, name, cls, props, children or [])


def label(name, x, y, wd, ht, text="", size=12, align="vgTextAlignNear", bold=False, style=None, extra=()):
    p = pos(x, y, wd, ht)
    if style:
        p.append(("Resource", q(style)))
    p += [("Font.Family", q("Arial")), ("Font.Size", size)]
    if bold:
        p.append(("Font.Style", "vgFontBold"))
    p += [("TextAlign", align), ("VertTextAlign", "vgTextAlignCenter"), ("WordWrap", "False")]
    if text:
        p.append(("Text", q(text)))
    p += list(extra)
    return lambda d: obj(d, name, "TvgLabel", p)


def panel(name, cls, x, y, wd, ht, children, style="PanelTransparentStyle"):
    p = pos(x, y, wd, ht)
    if cls == "TvgPanel":
        p.append(("Resource", q(style)))
    return lambda d: obj(d, name, cls, p, children)


def title(name, text, wd):
    return label(name, 0, 0, wd, 24, text, 13, bold=True, style="LabelTableTitleStyle")


# A table of rows: a tag column and value columns; cells named by the caller.
def table(name, x, y, wd, titleName, titleText, head, rows, tagWidth=70):
    kids = [title(titleName, titleText, wd)]
    cols = len(rows[0][1])
    cw = (wd - tagWidth) // cols
    yy = 26
    if head:
        for i, h in enumerate(head):
            hname = h[0]
            kids.append(label(hname, tagWidth + i * cw, yy, cw - 4, 20, h[1], 11, "vgTextAlignFar", style="LabelTableHeadStyle"))
        yy += 22
    for r, (tagText, cells) in enumerate(rows, 1):
        # A long tag ("U12 / U23 / U31") reaches into its row's first cell, whose value stands right.
        tw = tagWidth + cw - 4 if len(tagText) > 10 else tagWidth
        kids.append(label(f"{name}Row{r}TagLabel", 0, yy, tw, 22,
                          tagText, 12, style="LabelTableTagStyle"))
        for i, cell in enumerate(cells):
            if cell:
                kids.append(label(cell, tagWidth + i * cw, yy, cw - 4, 22, "-", 12, "vgTextAlignFar", style="LabelTableCellStyle"))
        yy += 22
    return panel(name, "TvgPanel", x, y, wd, yy + 4, kids, "PanelTableStyle"), yy + 4


def stack(tables, x=8, y=8, gap=8, wd=446):
    made = []
    for t in tables:
        p, h = table(t[0], x, y, wd, *t[1:])
        made.append(p)
        y += h + gap
    return made


def leaf_layout(name, children):
    return lambda d: obj(d, name, "TvgLayout", [], children)


def tab_item(name, text, layout, visible=True):
    p = [("Text", q(text)), ("Font.Family", q("Arial")), ("Font.Size", 13), ("Layout", layout), ("Width", 90), ("Height", 30)]
    return lambda d: obj(d, name, "TvgTabItem", p)


def tab_control(name, items_layouts, full=False):
    def f(d):
        props = [("Align", "vaClient"), ("ItemHeight", 30), ]
        kids = []
        for item, text, lay, content in items_layouts:
            kids.append(tab_item(item, text, lay))
        for item, text, lay, content in items_layouts:
            kids.append(leaf_layout(lay, content))
        obj(d, name, "TvgTabControl", props, kids)
    return f


def check(name, x, y, wd, text=""):
    p = pos(x, y, wd, 24) + [("Font.Family", q("Arial")), ("Font.Size", 13), ("Enabled", "False")]
    if text:
        p.append(("Text", q(text)))
    return lambda d: obj(d, name, "TvgCheckBox", p)


def button(name, x, y, wd, ht, text):
    p = pos(x, y, wd, ht) + [("Resource", q("ButtonCommandStyle")), ("Text", q(text)), ("Font.Family", q("Arial")),
                             ("Font.Size", 14), ("Font.Style", "vgFontBold")]
    return lambda d: obj(d, name, "TvgButton", p)


def plain_panel(name, x, y, wd, ht, style, children=(), extra=()):
    return lambda d: obj(d, name, "TvgPanel", pos(x, y, wd, ht) + [("Resource", q(style))] + list(extra), list(children))


# ---- State leaves
breaker = [
    panel("BreakerStateLayout", "TvgLayout", 8, 8, 446, 60, [
        plain_panel("BreakerStateValuePanel", 0, 16, 28, 28, "PanelTransparentStyle", extra=[("Visible", "False")]),
        label("BreakerStateValueLabel", 40, 10, 400, 40, "Circuit state: -", 16, bold=True),
    ]),
    panel("BreakerCommandCloseLayout", "TvgLayout", 8, 84, 446, 60, [
        label("BreakerCommandCloseLabel", 0, 10, 290, 40, "Click to close (I - ON)", 14),
        button("BreakerCommandCloseButton", 300, 10, 120, 40, "Close"),
    ]),
    panel("BreakerCommandOpenLayout", "TvgLayout", 8, 160, 446, 60, [
        label("BreakerCommandOpenLabel", 0, 10, 290, 40, "Click to open (O - OFF)", 14),
        button("BreakerCommandOpenButton", 300, 10, 120, 40, "Open"),
    ]),
]
position = [
    panel("PositionBreakerLayout", "TvgLayout", 8, 8, 446, 60, [
        title("PositionBreakerTableTitleLabel", "Breaker position", 446),
        label("PositionBreakerValueLabel", 0, 28, 446, 28, "-", 16, bold=True, style="LabelTableCellStyle"),
    ]),
    panel("PositionSpringStateLayout", "TvgLayout", 8, 84, 446, 60, [
        title("PositionSpringStateTableTitleLabel", "Spring state", 446),
        label("PositionSpringStateValueLabel", 0, 28, 446, 28, "-", 16, bold=True, style="LabelTableCellStyle"),
    ]),
]
contact_rows = []
for i, yy in zip(range(1, 5), (28, 55, 82, 109)):
    contact_rows.append(label(f"ContactorState{i}TagLabel", 0, yy, 200, 27, str(i), 13, style="LabelTableTagStyle"))
    contact_rows.append(label(f"ContactorState{i}ValueLabel", 200, yy, 240, 27, "-", 13, "vgTextAlignFar", True, "LabelTableCellStyle"))
contactor = [
    panel("ContactorStateLayout", "TvgLayout", 8, 8, 446, 128, [
        plain_panel("ContactorStateTablePanel", 0, 0, 446, 138, "PanelTableStyle",
                    [title("ContactorStateTableTitleLabel", "State", 446)] + contact_rows),
    ]),
    panel("ContactorCommandLayout", "TvgLayout", 8, 154, 446, 70, [
        title("ContactorCommandTableTitleLabel", "Command", 446),
        check("ContactorCommandCheckBox", 4, 34, 300, "Energize"),
    ]),
]
generic_state = [title("GenericStateTableTitleLabel", "State", 446)]
for i in range(1, 4):
    generic_state.append(label(f"GenericState{i}TagLabel", 0, 28 + (i - 1) * 27, 200, 27, str(i), 13, style="LabelTableTagStyle"))
    generic_state.append(label(f"GenericState{i}ValueLabel", 200, 28 + (i - 1) * 27, 240, 27, "-", 13, "vgTextAlignFar", True, "LabelTableCellStyle"))
generic_cmd = [title("GenericCommandTableTitleLabel", "Command", 446)]
for i in range(1, 3):
    generic_cmd.append(label(f"GenericCommand{i}TagLabel", 0, 28 + (i - 1) * 30, 200, 28, str(i), 13, style="LabelTableTagStyle"))
    generic_cmd.append(check(f"GenericCommand{i}CheckBox", 300, 30 + (i - 1) * 30, 140))
generic = [
    panel("GenericStateLayout", "TvgLayout", 8, 8, 446, 112, generic_state),
    panel("GenericCommandLayout", "TvgLayout", 8, 140, 446, 92, generic_cmd),
]

# ---- Measure leaves
energy = stack([
    ("ActiveEnergyTable", "ActiveEnergyTableTitleLabel", "Active energy [kWh]",
     [("EaPositiveLabel", "Positive"), ("EaNegativeLabel", "Negative")],
     [("Ea", ["EapLabel", "EamLabel"]), ("Ea1", ["Ea1pLabel", "Ea1mLabel"]), ("Ea2", ["Ea2pLabel", "Ea2mLabel"]),
      ("Ea3", ["Ea3pLabel", "Ea3mLabel"])]),
    ("ReactiveEnergyTable", "ReactiveEnergyTableTitleLabel", "Reactive energy [kvarh]",
     [("ErPositiveLabel", "Positive"), ("ErNegativeLabel", "Negative")],
     [("Er", ["ErpLabel", "ErmLabel"]), ("Er1", ["Er1pLabel", "Er1mLabel"]), ("Er2", ["Er2pLabel", "Er2mLabel"]),
      ("Er3", ["Er3pLabel", "Er3mLabel"])]),
    ("ApparentEnergyTable", "ApparentEnergyTableTitleLabel", "Apparent energy [kVAh]", None,
     [("Es", ["EsLabel"]), ("Es1", ["Es1Label"]), ("Es2", ["Es2Label"]), ("Es3", ["Es3Label"])]),
], gap=4)

inst_avg_max = [("InstHead", "inst."), ("AvgHead", "avg"), ("MaxHead", "max")]


def iam(prefix, names, head_prefix, inst_only=()):
    rows = []
    for n in names:
        if n in inst_only:
            rows.append((n, [f"{n}InstLabel", "", ""]))
        else:
            rows.append((n, [f"{n}InstLabel", f"{n}AvgLabel", f"{n}MaxLabel"]))
    return rows


def heads(prefix, h):
    return [(prefix + a, b) for a, b in h]


power = stack([
    ("ActivePowerTable", "ActivePowerTableTitleLabel", "Active power [kW]",
     heads("P", [("InstHead", "P"), ("L1Head", "L1"), ("L2Head", "L2"), ("L3Head", "L3")]),
     [("inst.", ["PInstLabel", "P1InstLabel", "P2InstLabel", "P3InstLabel"]),
      ("avg +/-", ["PpAvgLabel", "PmAvgLabel", "", ""]), ("max +/-", ["PpMaxLabel", "PmMaxLabel", "", ""])]),
    ("ReactivePowerTable", "ReactivePowerTableTitleLabel", "Reactive power [kvar]",
     heads("Q", [("InstHead", "Q"), ("L1Head", "L1"), ("L2Head", "L2"), ("L3Head", "L3")]),
     [("inst.", ["QInstLabel", "Q1InstLabel", "Q2InstLabel", "Q3InstLabel"]),
      ("avg +/-", ["QpAvgLabel", "QmAvgLabel", "", ""]), ("max +/-", ["QpMaxLabel", "QmMaxLabel", "", ""])]),
    ("ApparentPowerTable", "ApparentPowerTableTitleLabel", "Apparent power [kVA]",
     heads("S", [("InstHead", "S"), ("L1Head", "L1"), ("L2Head", "L2"), ("L3Head", "L3")]),
     [("inst.", ["SInstLabel", "S1InstLabel", "S2InstLabel", "S3InstLabel"]),
      ("avg / max", ["SAvgLabel", "SMaxLabel", "", ""])]),
    ("PowerFactorTable", "PowerFactorTableTitleLabel", "Power factor",
     heads("Pf", [("TotHead", "PF"), ("L1Head", "L1"), ("L2Head", "L2"), ("L3Head", "L3")]),
     [("inst.", ["PfLabel", "Pf1Label", "Pf2Label", "Pf3Label"])]),
], gap=4)

vif = stack([
    ("P2pVoltageTable", "P2pVoltageTableTitleLabel", "Phase to phase voltage [V]", heads("U", inst_avg_max),
     iam("U", ["U12", "U23", "U31"], "U")),
    ("VoltageTable", "VoltageTableTitleLabel", "Voltage [V]", heads("V", inst_avg_max), iam("V", ["V1", "V2", "V3"], "V")),
    ("CurrentTable", "CurrentTableTitleLabel", "Current [A]", heads("I", inst_avg_max),
     iam("I", ["I1", "I2", "I3", "IN", "Ig"], "I")),
], gap=2) + stack([
    ("FrequencyTable", "FrequencyTableTitleLabel", "Frequency [Hz]", None, [("f", ["FInstLabel", "FAvgLabel", "FMaxLabel"])]),
], y=412, wd=290) + stack([
    ("ResidualCurrentTable", "ResidualCurrentTableTitleLabel", "Residual current [mA]", None, [("Id", ["IdInstLabel"])]),
], x=304, y=412, wd=150, gap=2)

thd = stack([
    ("ThdP2pVoltageTable", "ThdP2pVoltageTableTitleLabel", "Chained voltage THD [%]", None,
     [("U12 / U23 / U31", ["ThdU12InstLabel", "ThdU23InstLabel", "ThdU31InstLabel"]),
      ("min / max", ["ThdUMinLabel", "ThdUMaxLabel", ""])]),
    ("ThdVoltageTable", "ThdVoltageTableTitleLabel", "Voltage THD [%]", None,
     [("V1 / V2 / V3", ["ThdV1Label", "ThdV2Label", "ThdV3Label"])]),
    ("ThdCurrentTable", "ThdCurrentTableTitleLabel", "Current THD [%]", None,
     [("I1 / I2 / I3", ["ThdI1InstLabel", "ThdI2InstLabel", "ThdI3InstLabel"]), ("IN", ["ThdINInstLabel", "", ""]),
      ("I min / max", ["ThdIMinLabel", "ThdIMaxLabel", ""]), ("IN min / max", ["ThdINMinLabel", "ThdINMaxLabel", ""])]),
], gap=8)
for i, t in enumerate(thd):
    pass


def chart(letter, y, phases):
    legend = []
    for i, ph in enumerate(phases):
        legend.append(plain_panel(f"{letter}ChartLegend{i + 1}Panel", 10 + i * 50, 1, 14, 14, f"ColorHarmonicsChart{i + 1}Style"))
        legend.append(label(f"{letter}ChartLegend{i + 1}Label", 27 + i * 50, 0, 32, 16, ph, 11))
    kids = [
        lambda d: obj(d, f"{letter}ChartLegendLayout", "TvgLayout", pos(33, 0, 429, 16), legend),
        lambda d: obj(d, f"{letter}ChartPanel", "TvgPanel", pos(33, 15, 429, 95) + [("Resource", q("PanelChartStyle"))], [
            label(f"{letter}ChartNaLabel", 104, 40, 220, 15, "Data not available", 12, "vgTextAlignCenter",
                  extra=[("Visible", "False")])]),
        label(f"{letter}ChartYLabel", -2, 10, 35, 30, "10 %", 10, "vgTextAlignFar", extra=[("VertTextAlign", "vgTextAlignNear")]),
        lambda d: obj(d, f"{letter}ChartXLabelsLayout", "TvgLayout", pos(33, 109, 429, 16)),
    ]
    return panel(f"{letter}HarmonicsPanel", "TvgPanel", 0, y, 462, 125, kids)


harmonics = [chart("U", 45, ["U12", "U23", "U31"]), chart("V", 191, ["V1", "V2", "V3"]),
             chart("I", 336, ["I1", "I2", "I3", "IN"])]
pulse_rows = [title("PulseEnergyTableTitleLabel", "Energy", 446)]
for i in range(1, 4):
    pulse_rows.append(label(f"En{i}TagLabel", 0, 28 + (i - 1) * 27, 120, 27, str(i), 13, style="LabelTableTagStyle"))
    pulse_rows.append(label(f"En{i}Label", 120, 28 + (i - 1) * 27, 320, 27, "-", 13, "vgTextAlignFar", style="LabelTableCellStyle"))
pulse = [panel("PulseEnergyPanel", "TvgPanel", 8, 8, 446, 114, pulse_rows, "PanelTableStyle")]

# ---- Protection leaves
gauges = []
for i, ph in enumerate(["I1", "I2", "I3", "IN"]):
    gauges.append(lambda d, ph=ph, i=i: obj(d, f"{ph}GaugeLayout", "TvgLayout", pos(0, 34 + i * 34, 446, 30), [
        label(f"{ph}GaugeLabel", 0, 0, 40, 30, ph, 13, bold=True, style="LabelCurrentGaugesStyle"),
        lambda d2: obj(d2, f"{ph}GaugePanel", "TvgPanel", pos(40, 3, 380, 24) + [
            ("Resource", q("PanelCurrentGaugeStyle")), ("Margins.Rect", q("(1,1,1,1)")), ("ClipChildren", "True")]),
    ]))
prot_state = [
    panel("StatePanel", "TvgPanel", 8, 8, 215, 64, [
        title("StateTitleLabel", "State", 215),
        label("StateLabel", 0, 30, 211, 28, "-", 16, "vgTextAlignCenter", True, "LabelTableCellStyle")], "PanelTableStyle"),
    panel("TemperaturePanel", "TvgPanel", 231, 8, 215, 64, [
        title("TemperatureTitleLabel", "Temperature", 215),
        label("TemperatureLabel", 0, 30, 211, 28, "-", 16, "vgTextAlignCenter", True, "LabelTableCellStyle")], "PanelTableStyle"),
    panel("CurrentsGaugePanel", "TvgPanel", 8, 88, 446, 190, gauges, "PanelCurrentGaugesContainerStyle"),
]
regulation = stack([
    ("OverloadTable", "OverloadTitleLabel", "Overload", None,
     [("Ir", ["OverloadThresholdLabel"]), ("tr", ["OverloadTimeLabel"])]),
    ("DShortCircuitTable", "DShortCircuitTitleLabel", "Delayable short circuit", None,
     [("Isd", ["DShortCircuitThresholdLabel"]), ("tsd", ["DShortCircuitTimeLabel"])]),
    ("NeutralProtectionTable", "NeutralProtectionTitleLabel", "Neutral protection", None,
     [("IrN", ["NeutralProtectionOLThresholdLabel"]), ("IsdN", ["NeutralProtectionSCThresholdLabel"])]),
], x=8, y=4, gap=4, wd=219) + stack([
    ("EarthFaultTable", "EarthFaultTitleLabel", "Earth fault", None,
     [("Ig", ["EarthFaultThresholdLabel"]), ("tg", ["EarthFaultTimeLabel"])]),
    ("EarthLeakageTable", "EarthLeakageTitleLabel", "Earth leakage", None,
     [("I\u0394r", ["EarthLeakageThresholdLabel"]), ("\u0394t", ["EarthLeakageTimeLabel"])]),
    ("IShortCircuitTable", "IShortCircuitTitleLabel", "Instantaneous short circuit", None,
     [("Ii", ["IShortCircuitThresholdLabel"]), ("ti", ["IShortCircuitTimeLabel"])]),
], x=235, y=4, gap=4, wd=219)
alarm_rows = [title("AlarmTitleLabel", "Alarm", 446)]
for i, n in enumerate(["Overtemperature", "Overload", "EarthLeakage"]):
    alarm_rows.append(label(f"{n}AlarmLabel", 0, 30 + i * 30, 440, 28, "-", 14, style="LabelTableCellLedStyle"))
alarm = [panel("AlarmPanel", "TvgPanel", 8, 8, 446, 124, alarm_rows, "PanelTableStyle")]
trip_rows = [title("TripCountersTitleLabel", "Trip counters", 446)]
for i, (n, t) in enumerate([("Overload", "Overload"), ("DShortCircuit", "Delayable short circuit"),
                            ("IShortCircuit", "Instantaneous short circuit"), ("DeviceProtection", "Device protection"),
                            ("EarthFault", "Earth fault"), ("EarthLeakage", "Earth leakage"), ("Overtemperature", "Overtemperature")]):
    trip_rows.append(label(f"{n}TripsTagLabel", 0, 28 + i * 24, 300, 24, t, 12, style="LabelTableTagStyle"))
    trip_rows.append(label(f"{n}TripsLabel", 300, 28 + i * 24, 140, 24, "-", 12, "vgTextAlignFar", style="LabelTableCellStyle"))
trips = [
    panel("LastTripPanel", "TvgPanel", 8, 8, 446, 64, [
        title("LastTripTitleLabel", "Last trip value", 446),
        label("LastTripTypeLabel", 8, 30, 242, 28, "-", 14, bold=True, style="LabelTableCellStyle"),
        label("LastTripInfoLabel", 250, 30, 190, 28, "-", 14, "vgTextAlignFar", True, "LabelTableCellStyle")], "PanelTableStyle"),
    panel("TripCountersPanel", "TvgPanel", 8, 80, 446, 200, trip_rows, "PanelTableStyle"),
]

state_tabs = tab_control("StateTabControl", [
    ("StateBreakerTabItem", "Breaker", "StateBreakerLayout", breaker),
    ("StatePositionTabItem", "Position", "StatePositionLayout", position),
    ("StateContactorTabItem", "Contactor", "StateContactorLayout", contactor),
    ("StateGenericTabItem", "Generic", "StateGenericLayout", generic)])
measure_tabs = tab_control("MeasureTabControl", [
    ("MeasureEnergyTabItem", "Energy", "MeasureEnergyLayout", energy),
    ("MeasurePowerTabItem", "Power", "MeasurePowerLayout", power),
    ("MeasureVifTabItem", "V / A / Hz", "MeasureVifLayout", vif),
    ("MeasureThdTabItem", "THD", "MeasureThdLayout", thd),
    ("MeasureHarmonicsTabItem", "Harmonics", "MeasureHarmonicsLayout", harmonics),
    ("MeasurePulseEnergyTabItem", "Energy", "MeasurePulseEnergyLayout", pulse)])
protection_tabs = tab_control("ProtectionTabControl", [
    ("ProtectionStateTabItem", "State", "ProtectionStateLayout", prot_state),
    ("ProtectionRegulationTabItem", "Regulation", "ProtectionRegulationLayout", regulation),
    ("ProtectionAlarmTabItem", "Alarm", "ProtectionAlarmLayout", alarm),
    ("ProtectionTripsTabItem", "Trips", "ProtectionTripsLayout", trips)])


def header(d):
    for part in page_header():
        write_object(out, d, *part)
    write_object(out, d, *header_button("GridViewButton", 13, 49, "grid view",
                                        "M 4,4 L 10,4 L 10,10 L 4,10 Z M 14,4 L 20,4 L 20,10 L 14,10 Z "
                                        "M 4,14 L 10,14 L 10,20 L 4,20 Z M 14,14 L 20,14 L 20,20 L 14,20 Z"))
    obj(d, "LeftTitleLabel", "TvgLabel", pos(11, 126, 167, 44) + [
        ("Font.Family", q("Arial")), ("Font.Size", 24), ("TextAlign", "vgTextAlignNear"),
        ("VertTextAlign", "vgTextAlignCenter"), ("WordWrap", "False"), ("Text", q("Devices"))])
    obj(d, "FilterComboBox", "TvgStringComboBox", pos(158, 133, 178, 30) + [
        ("Resource", q("ComboBoxStyle")), ("ListBoxResource", q("ComboListBoxStyle")), ("ItemHeight", 26),
        ("Font.Family", q("Arial")), ("Font.Size", 16)])
    obj(d, "ListBox", "TvgListBox", pos(15, 200, 321, 394) + [
        ("Resource", q("ListBoxLeftStyle")), ("ItemHeight", 78), ("UseSmallScrollBars", "True"),
        ("AutoHide", "False")])
    obj(d, "TabControl", "TvgTabControl", pos(398, 52, 462, 542) + [("ItemHeight", 34), ("Visible", "False"),
        ], [
        tab_item_top("StateTabItem", "State", "StateLayout"),
        tab_item_top("MeasureTabItem", "Measure", "MeasureLayout"),
        tab_item_top("ProtectionTabItem", "Protection", "ProtectionLayout"),
        lambda d2: obj(d2, "StateLayout", "TvgLayout", [], [state_tabs]),
        lambda d2: obj(d2, "MeasureLayout", "TvgLayout", [], [measure_tabs]),
        lambda d2: obj(d2, "ProtectionLayout", "TvgLayout", [], [protection_tabs]),
    ])
    obj(d, "ChartCalloutPanel", "TvgCalloutPanel", pos(0, 0, 120, 40) + [
        ("Resource", q("CalloutPanelChartStyle")), ("CalloutWidth", 20), ("CalloutLength", 10),
        ("CalloutPosition", "vgCalloutBottom"), ("CalloutOffset", 10), ("Visible", "False"), ("HitTest", "False")], [
        lambda d2: obj(d2, "ChartCalloutLabel", "TvgLabel", [
            ("Align", "vaClient"), ("Padding.Rect", q("(5,5,5,15)")), ("Resource", q("LabelCalloutStyle")),
            ("Font.Family", q("Arial")), ("Font.Size", 12), ("Font.Style", "vgFontBold"),
            ("TextAlign", "vgTextAlignCenter"), ("VertTextAlign", "vgTextAlignCenter"), ("WordWrap", "False")])])


def tab_item_top(name, text, layout):
    p = [("Text", q(text)), ("Font.Family", q("Arial")), ("Font.Size", 15), ("Layout", layout), ("Width", 150), ("Height", 34)]
    return lambda d: obj(d, name, "TvgTabItem", p)


write_page_form(out, "ViewForm", "TViewForm", "Devices", [header], on_hide=True)
save_form("TViewForm", out)
