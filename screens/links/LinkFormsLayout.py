#!/usr/bin/env python3
"""Writes the form layouts of the links page and the link editor (resources/forms/TLinksForm.vgform,
TLinkConfigForm.vgform). Run it after changing a place or a property here; the .vgform files are the
ones the program reads. With a folder argument it writes there instead."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from vgform import node as obj, page_header, pos as at, q, save_form, write_page_form  # noqa: E402


def label(name, x, y, w, h, text, size=14, align="vgTextAlignNear", bold=False, extra=()):
    p = at(x, y, w, h) + [("Text", q(text)), ("Font.Family", q("Arial")), ("Font.Size", size)]
    if bold:
        p.append(("Font.Style", "vgFontBold"))
    p += [("TextAlign", align), ("WordWrap", "False")] + list(extra)
    return obj(name, "TvgLabel", p)


# The lists of modules run longer than a drop-down's eight rows: their list style has a scroll bar.
MODULE_LIST = "ModulesComboListBoxStyle"


def combo(name, x, y, w, h=30, items=None, enabled=True, item_height=26, list_style="ComboListBoxStyle"):
    p = at(x, y, w, h) + [("TextAlign", "vgTextAlignNear"), ("Resource", q("ComboBoxStyle")),
                          ("ListBoxResource", q(list_style)), ("ItemHeight", item_height), ("Font.Family", q("Arial")),
                          ("Font.Size", 16)]
    if items:
        p.append(("Items.Strings", "(\n" + "\n".join(" " * 8 + q(i) for i in items) + ")"))
    if not enabled:
        p.append(("Enabled", "False"))
    return obj(name, "TvgStringComboBox", p)


def radio(name, x, y, group, text, enabled=True):
    # The round mark keeps its shape at the row's middle.
    p = at(x, y + 6, 64, 18) + [("GroupName", q(group)), ("Text", q(text)), ("Font.Family", q("Arial")), ("Font.Size", 14)]
    if not enabled:
        p.append(("Enabled", "False"))
    return obj(name, "TvgRadioButton", p)


def spin(name, x, y, lo, hi, step, value, w=128):
    return obj(name, "TvgSpinBox", at(x, y, w, 30) + [
        ("Min", lo), ("Max", hi), ("ValueType", "vgValueFloat"), ("DecimalDigits", 1), ("Increment", step),
        ("Value", value), ("Font.Family", q("Arial")), ("Font.Size", 16)])


def check(name, x, y, w, h, style=None, text=""):
    p = at(x, y, w, h) + [("Text", q(text))]
    if style:
        p.append(("Resource", q(style)))
    return obj(name, "TvgCheckBox", p)


def button(name, x, y, w, h, text, path, style="ButtonPageStyle", visible=True):
    p = at(x, y, w, h) + [("Resource", q(style)), ("Text", q(text)), ("Font.Family", q("Arial")), ("Font.Size", 13),
                          ("TextAlign", "vgTextAlignNear"), ("WordWrap", "True"), ("PathSize", 18),
                          ("PathSpacing", 6), ("StyledPath", "True"), ("Path.Data", q(path))]
    if not visible:
        p.append(("Visible", "False"))
    return obj(name, "TvgPathButton", p)


def header():
    return page_header(online=True)


def hint_label():
    return label("HintLabel", 390, 605, 470, 20, "", 14, "vgTextAlignFar", bold=True,
                 extra=[("VertTextAlign", "vgTextAlignCenter")])


def write_form(form_name, form_class, caption, body, on_hide=False):
    out = []
    write_page_form(out, form_name, form_class, caption, header() + body, on_hide)
    save_form(form_class, out)


REFRESH = "M 20,12 A 8,8 0 1 1 17.7,6.3 M 20,4 L 20,9 L 15,9"
PLUS = "M 12,5 L 12,19 M 5,12 L 19,12"


def links_form():
    body = [
        label("LeftTitleLabel", 11, 126, 167, 44, "Modules", 24),
        combo("FilterComboBox", 158, 133, 372, list_style=MODULE_LIST),
        check("LightCheckBox", 540, 140, 26, 17, "CheckBoxPhysicalButtonStyle"),
        button("RefreshButton", 665, 133, 85, 30, "Refresh", REFRESH),
        button("AddButton", 775, 133, 85, 30, "Add", PLUS),
        obj("ListBox", "TvgListBox", at(15, 200, 845, 394) + [("Resource", q("ListBoxLeftStyle")), ("ItemHeight", 78),
                                                           ("UseSmallScrollBars", "True")]),
        hint_label(),
    ]
    write_form("LinksForm", "TLinksForm", "Push and link", body)


def rows(prefix, x_label, x_ctrl, y0, label_w, stem, enabled_state=True, third=False, gc=False):
    """The rows of a command's settings: normal state, (interlocked), activation, time, delay."""
    out = []
    y = y0
    out.append(label(prefix + "NormalStateLabel", x_label, y, label_w, 30, "Normal state :"))
    out.append(radio(prefix + "NormalStateOpenRadioButton", x_ctrl, y, prefix + "NormalState", "N.O.", enabled_state))
    out.append(radio(prefix + "NormalStateClosedRadioButton", x_ctrl + 64, y, prefix + "NormalState", "N.C.", enabled_state))
    y += 44
    if gc:
        out.append(label("GcInterlockedLabel", x_label, y, label_w, 30, "Interlocked outputs :"))
        out.append(check("GcInterlockedCheckBox", x_ctrl, y + 6, 18, 18))
        y += 44
    out.append(label(prefix + "ActivationLabel", x_label, y, label_w, 30, "Activation :"))
    items = ["Impulsive", "Maintained"] + ([""] if third else [])
    out.append(combo(prefix + "ActivationComboBox", x_ctrl, y, 128, items=items, enabled=enabled_state))
    y += 44
    out.append(label(prefix + "ActivationTimeLabel", x_label, y, label_w, 30, "Activation time [s] :"))
    out.append(spin(prefix + "ActivationTimeSpinBox", x_ctrl, y, 0, 6000, 0.1, 1))
    y += 44
    out.append(label(prefix + "DelayLabel", x_label, y, label_w, 30, "Delay [s] :"))
    out.append(spin(prefix + "DelaySpinBox", x_ctrl, y, 0, 6000, 0.1, 0 if prefix.startswith("Bc") else 1))
    return out


def hidden_tab(name, layout):
    return obj(name, "TvgTabItem", [("Height", 0), ("Resource", q("TabItemHiddenStyle")), ("Text", q(name)),
                                    ("Layout", layout)])


def layout(name, x, y, w, h, children, extra=()):
    return obj(name, "TvgLayout", at(x, y, w, h) + list(extra), children)


def link_config_form():
    trigger_input = layout("GenericInputTriggerLayout", 0, 20, 316, 166, [
        label("GiTriggerActiveStateLabel", 0, 0, 190, 30, "Active state :"),
        radio("GiTriggerActiveStateOnRadioButton", 188, 0, "GiTriggerActiveState", "ON"),
        radio("GiTriggerActiveStateOffRadioButton", 252, 0, "GiTriggerActiveState", "OFF"),
    ])
    measure = layout("MeasureLayout", 0, 20, 316, 166, [
        label("MsMeasureLabel", 0, 0, 188, 30, "Measure :"),
        obj("MsMeasure4PComboBox", "TvgStringComboBox", combo("x", 152, 0, 164)[2]),
        obj("MsMeasure2PComboBox", "TvgStringComboBox", combo("x", 152, 0, 164)[2] + [("Visible", "False")]),
        label("MsThresholdLabel", 0, 44, 148, 30, "Threshold :"),
        obj("MsThresholdTextBox", "TvgTextBox", at(188, 44, 128, 30) + [
            ("Text", q("")), ("TextAlign", "vgTextAlignFar"), ("MaxLength", 11), ("Font.Family", q("Arial")),
            ("Font.Size", 16)]),
        label("MsHysteresisLabel", 0, 88, 150, 30, "Hysteresis [%] :"),
        obj("MsThresholdConflictPanel", "TvgPanel", at(152, 90, 30, 30) + [
            ("Resource", q("IconBrokenLink")), ("Visible", "False")]),
        spin("MsHysteresisSpinBox", 188, 88, 0, 100, 0.1, 5),
        label("MsDelayLabel", 0, 132, 188, 30, "Delay [s] :"),
        spin("MsDelaySpinBox", 188, 132, 0, 30000, 1, 1),
    ])
    trigger_tabs = obj("TriggerSettingsTabControl", "TvgTabControl", [
        ("Align", "vaRight"), ("Width", 316), ("Height", 186), ("Visible", "False")], [
        hidden_tab("GenericInputTriggerTabItem", "GenericInputTriggerLayout"),
        hidden_tab("MeasureTabItem", "MeasureLayout"),
        trigger_input, measure,
    ])
    settings = obj("TriggerSettingsLayout", "TvgLayout", [("Align", "vaTop"), ("Width", 501), ("Height", 186)], [
        label("SettingsTitleLabel", 8, 20, 150, 30, "Settings", 24, "vgTextAlignFar"),
        trigger_tabs,
    ])
    alarm_rows = layout("GenericInputAlarmLayout", 0, 0, 316, 78, [
        label("GiAlarmStateLabel", 0, 0, 190, 30, "Alarm state :"),
        radio("GiAlarmStateOnRadioButton", 188, 0, "GiAlarmState", "ON"),
        radio("GiAlarmStateOffRadioButton", 252, 0, "GiAlarmState", "OFF"),
        label("GiAlarmTimeLabel", 0, 44, 190, 30, "Time for alarm activation [s] :", 12),
        spin("GiAlarmTimeSpinBox", 188, 44, 0, 6000, 0.1, 1),
    ])
    alarm = obj("TriggerAlarmLayout", "TvgLayout", [("Align", "vaTop"), ("Width", 501), ("Height", 166),
                                                    ("Padding.Top", 20), ("Visible", "False")], [
        label("AlarmTitleLabel", 8, 0, 150, 30, "Alarm", 24, "vgTextAlignFar"),
        label("AlarmLabel", 185, 0, 190, 30, "Generate alarm :"),
        check("AlarmCheckBox", 373, 6, 18, 18),
        label("AlarmMessageLabel", 185, 44, 100, 30, "Message :"),
        obj("AlarmMessageTextBox", "TvgTextBox", at(275, 44, 226, 30) + [("Text", q("")), ("Font.Family", q("Arial")),
                                                                      ("Font.Size", 16)]),
        obj("AlarmTabControl", "TvgTabControl", at(185, 88, 316, 78), [
            hidden_tab("GenericInputAlarmTabItem", "GenericInputAlarmLayout"),
            alarm_rows,
        ]),
    ])
    trigger_layout = layout("TriggerLayout", 0, 276, 501, 365, [settings, alarm])

    action_tabs = obj("ActionSettingsTabControl", "TvgTabControl", at(544, 276, 316, 236) + [("Visible", "False")], [
        hidden_tab("GenericInputActionTabItem", "GenericInputActionLayout"),
        hidden_tab("ContactorCommandStateTabItem", "ContactorCommandLayout"),
        hidden_tab("BreakerCommandTabItem", "BreakerCommandLayout"),
        hidden_tab("BreakerCommand2TabItem", "BreakerCommand2Layout"),
        hidden_tab("GenericCommandTabItem", "GenericCommandLayout"),
        layout("GenericInputActionLayout", 0, 20, 316, 216, [
            label("GiActionActiveStateLabel", 0, 0, 190, 30, "Active state :"),
            radio("GiActionActiveStateOnRadioButton", 188, 0, "GiActionActiveState", "ON"),
            radio("GiActionActiveStateOffRadioButton", 252, 0, "GiActionActiveState", "OFF"),
        ]),
        layout("ContactorCommandLayout", 0, 20, 316, 216, rows("Ccs", 0, 188, 0, 188, "Contactor", False)),
        layout("BreakerCommandLayout", 0, 20, 316, 216, rows("Bc", 0, 188, 0, 188, "Breaker", False, True)),
        layout("BreakerCommand2Layout", 0, 20, 316, 216, [
            obj("BreakerCommand2TabControl", "TvgTabControl", [
                ("Width", 316), ("Height", 216), ("Resource", q("TabControlOpaqueStyle")), ("ItemHeight", 28)], [
                obj("BcOpenTabItem", "TvgTabItem", at(0, 0, 94, 28) + [("Resource", q("TabItemOpaqueStyle")),
                                                                       ("Text", q("Open")), ("Layout", "BcOpenLayout")]),
                obj("BcCloseTabItem", "TvgTabItem", at(94, 0, 94, 28) + [("Resource", q("TabItemOpaqueStyle")),
                                                                        ("Text", q("Close")), ("Layout", "BcCloseLayout")]),
                layout("BcOpenLayout", 0, 28, 316, 188, rows("BcO", 8, 180, 12, 172, "Breaker", False, True)),
                layout("BcCloseLayout", 0, 28, 316, 188, rows("BcC", 8, 180, 12, 172, "Breaker", False, True)),
            ]),
        ]),
        layout("GenericCommandLayout", 0, 20, 316, 216, rows("Gc", 0, 188, 0, 188, "Output", True, False, True)),
    ])

    callout = obj("CalloutPanel", "TvgCalloutPanel", at(236, 39, 203, 70) + [
        ("Visible", "False"), ("Resource", q("CalloutPanelChartStyle")), ("CalloutWidth", 20), ("CalloutLength", 10),
        ("CalloutPosition", "vgCalloutBottom"), ("CalloutOffset", -10)], [
        obj("CalloutLabel", "TvgLabel", [("Align", "vaClient"), ("Padding.Left", 5), ("Padding.Top", 5),
                                         ("Padding.Right", 5), ("Padding.Bottom", 15),
                                         ("Resource", q("LabelCalloutStyle")), ("Font.Family", q("Arial")),
                                         ("Font.Size", 12), ("Font.Style", "vgFontBold"),
                                         ("TextAlign", "vgTextAlignCenter"), ("VertTextAlign", "vgTextAlignCenter"),
                                         ("WordWrap", "True"), ("Text", q(""))]),
    ])
    body = [
        label("TriggerTitleLabel", 182, 126, 329, 44, "Trigger", 24, extra=[("VertTextAlign", "vgTextAlignCenter")]),
        label("ActionTitleLabel", 541, 126, 329, 44, "Action", 24, extra=[("VertTextAlign", "vgTextAlignCenter")]),
        label("ModuleTitleLabel", 8, 188, 150, 30, "Module", 24, "vgTextAlignFar"),
        label("EntityTitleLabel", 8, 242, 150, 30, "Entity", 24, "vgTextAlignFar"),
        # Model names run to two lines: the module boxes are two rows tall, in the middle of their row.
        combo("TriggerModuleComboBox", 185, 181, 280, 44, item_height=40, list_style=MODULE_LIST),
        check("TriggerModuleLightCheckBox", 475, 195, 26, 17, "CheckBoxPhysicalButtonStyle"),
        combo("TriggerEntityComboBox", 185, 242, 316),
        trigger_layout,
        combo("ActionModuleComboBox", 544, 181, 280, 44, item_height=40, list_style=MODULE_LIST),
        check("ActionModuleLightCheckBox", 834, 195, 26, 17, "CheckBoxPhysicalButtonStyle"),
        combo("ActionEntityComboBox", 544, 242, 316),
        obj("NoActionModuleHintLabel", "TvgLabel", at(544, 242, 316, 44) + [
            ("Visible", "False"), ("Text", q("")), ("Font.Family", q("Arial")), ("Font.Size", 14),
            ("TextAlign", "vgTextAlignCenter"), ("VertTextAlign", "vgTextAlignNear"), ("WordWrap", "True")]),
        action_tabs,
        button("TestButton", 756, 523, 105, 30, "Test", "M 8,5 L 19,12 L 8,19 Z"),
        button("DeleteButton", 626, 563, 105, 30, "Delete", "M 6,6 L 18,18 M 18,6 L 6,18"),
        button("SaveButton", 756, 563, 105, 30, "Save", "M 5,12 L 10,17 L 19,7"),
        hint_label(),
        callout,
    ]
    write_form("LinkConfigForm", "TLinkConfigForm", "Push and link", body, on_hide=True)


if __name__ == "__main__":
    links_form()
    link_config_form()
