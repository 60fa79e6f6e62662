#!/usr/bin/env python3
"""Prints the live view's block of resources/bundle/style.txt (placed before the file's last line).

Other pages define ListBoxLeftStyle, IconCommunicationOk, IconCommunicationKo, PanelTableStyle and
LabelTableCellStyle first in style.txt, and the file keeps one block per name: the page uses theirs,
so the block does not define them again (a name defined twice would be ambiguous)."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from vgform import pos, q, write_object  # noqa: E402

INK = "#FF1C2733"      # text
MUTED = "#FF5B6B7C"    # secondary text, the row's function icons
FAINT = "#FF8A97A6"    # the row's arrow, the gauges' Ir line
BORDER = "#FFC9D1DA"
WHITE = "#FFFFFFFF"
ACCENT = "#FF1F6FD1"   # selection and command buttons

PASSIVE = ("HitTest", "False")
NO_STROKE = ("Stroke.Style", "vgBrushNone")

out = []  # the block's lines; every object below appends itself when written at its depth


def obj(cls, props, kids=()):
    """An object without a name, written when its parent is."""
    return lambda depth: write_object(out, depth, "", cls, props, kids)


def padding(n):
    return [("Padding.Left", n), ("Padding.Top", n), ("Padding.Right", n), ("Padding.Bottom", n)]


def stroked(data, color, thick=2, fill=None):
    """A line drawing's paint: round ends and joins, fitted to its box."""
    return [("Fill.Color", q(fill)) if fill else ("Fill.Style", "vgBrushNone"), ("Stroke.Color", q(color)),
            ("StrokeThickness", thick), ("StrokeCap", "vgCapRound"), ("StrokeJoin", "vgJoinRound"),
            ("WrapMode", "vgPathFit"), ("Data.Data", q(data))]


def rect(name, fill, stroke=None, radius=0, extra=(), kids=()):
    """A style rooted in a filled rectangle, outlined when a stroke is given."""
    return obj("TvgRectangle", [("ResourceName", q(name)), ("Align", "vaContents"), PASSIVE, ("Fill.Color", q(fill))]
               + [("Stroke.Color", q(stroke)) if stroke else NO_STROKE]
               + ([("xRadius", radius), ("yRadius", radius)] if radius else []) + list(extra), kids)


def text(color=INK, align="vgTextAlignNear", bold=False, extra=()):
    """The "text" element a label style draws its text with."""
    return obj("TvgText", [("ResourceName", q("text")), ("Align", "vaClient"), PASSIVE, ("Fill.Color", q(color)),
                           ("HorzTextAlign", align), ("WordWrap", "False")] + list(extra)
               + ([("Font.Style", "vgFontBold")] if bold else []))


def invisible(name, width, height, kids):
    """A style rooted in an object that draws nothing itself."""
    return obj("TvgVisualObject", [("ResourceName", q(name)), ("Width", width), ("Height", height),
                                   ("Align", "vaContents"), PASSIVE], kids)


def state_icon(name, color, glyph):
    """A white glyph on a coloured disc."""
    return invisible(name, 28, 28, [
        obj("TvgEllipse", [("Align", "vaClient")] + padding(2) + [PASSIVE, ("Fill.Color", q(color)), NO_STROKE]),
        obj("TvgPath", [("Align", "vaClient"), PASSIVE] + stroked(glyph, WHITE) + padding(8))])


def fade(prop, start, stop, duration, trigger):
    return [("PropertyName", q(prop)), ("StartValue", start), ("StopValue", stop), ("Duration", duration),
            ("Trigger", q(trigger))]


# ---- the page root: the header band over the page background

HEADER_GRADIENT = ("<\n        item\n          Color = '#FF1F3A5F'\n          Offset = 0\n        end\n"
                   "        item\n          Color = '#FF24466F'\n          Offset = 1\n        end>")
root = obj("TvgRectangle", [("ResourceName", q("RootViewStyle")), ("Align", "vaContents"), PASSIVE,
                            ("Fill.Color", q("#FFF4F6F8")), NO_STROKE], [
    obj("TvgRectangle", [("Align", "vaTop"), ("Height", 44), PASSIVE, ("Fill.Style", "vgBrushGradient"),
                         ("Fill.Gradient.Points", HEADER_GRADIENT), NO_STROKE]),
    # The left column's own band under the header holds the grid view button.
    obj("TvgRectangle", pos(0, 44, 352, 44) + [PASSIVE, ("Fill.Color", q("#FF24466F")), NO_STROKE]),
    obj("TvgRectangle", pos(352, 96, 1, 510) + [PASSIVE, ("Fill.Color", q(BORDER)), NO_STROKE])])

# ---- a set's row: name, the state icons, the function icons


def function_icon(binding, x, glyph):
    return obj("TvgPath", [("BindingName", q(binding))] + pos(x, 2, 24, 24) + [PASSIVE] + stroked(glyph, MUTED))


row = obj("TvgRectangle", [("ResourceName", q("ListItemModuleSetListStyle")), ("Height", 70), ("Align", "vaContents"),
                           ("Padding.Bottom", 6), PASSIVE, ("Fill.Color", q(WHITE)), ("Stroke.Color", q(BORDER)),
                           ("xRadius", 6), ("yRadius", 6)], [
    obj("TvgRectangle", [("BindingName", q("selection")), ("Align", "vaContents")] + padding(2)
        + [PASSIVE, ("Opacity", 0), ("Fill.Color", q("#331F6FD1")), ("Stroke.Color", q(ACCENT)), ("StrokeThickness", 2),
           ("xRadius", 6), ("yRadius", 6)], [
        obj("TvgFloatAnimation", fade("Opacity", 0, 1, 0.12, "IsSelected=true")),
        obj("TvgFloatAnimation", fade("Opacity", 1, 0, 0.12, "IsSelected=false"))]),
    obj("TvgText", [("BindingName", q("name")), ("ResourceName", q("text"))] + pos(14, 8, 200, 26)
        + [PASSIVE, ("Fill.Color", q(INK)), ("Font.Size", 16), ("Font.Style", "vgFontBold"),
           ("HorzTextAlign", "vgTextAlignNear"), ("WordWrap", "False")]),
    obj("TvgText", [("BindingName", q("address"))] + pos(14, 34, 100, 20)
        + [PASSIVE, ("Fill.Color", q(MUTED)), ("HorzTextAlign", "vgTextAlignNear")]),
    obj("TvgPanel", [("BindingName", q("commstatus"))] + pos(222, 6, 28, 28)
        + [PASSIVE, ("Resource", q("IconCommunicationOk"))]),
    obj("TvgPanel", [("BindingName", q("breakerstate"))] + pos(254, 6, 28, 28) + [("Resource", q("IconBreakerOpened"))]),
    obj("TvgCheckBox", [("BindingName", q("lightbutton"))] + pos(190, 40, 24, 24) + [("Visible", "False")]),
    obj("TvgLayout", [("BindingName", q("functions"))] + pos(14, 40, 124, 28) + [PASSIVE], [
        function_icon("functionstate", 0, "M 4,12 L 9,12 L 15,6 M 15,12 L 20,12 M 3,18 L 21,18"),
        function_icon("functioncommand", 32, "M 12,3 L 12,12 M 7,6 A 8,8 0 1,0 17,6"),
        function_icon("functionmeasure", 64, "M 3,17 L 8,11 L 12,14 L 20,5 M 3,21 L 21,21"),
        function_icon("linked", 96, "M 9,15 L 15,9 M 7,11 L 4,14 A 3,3 0 0,0 10,20 L 13,17 "
                                    "M 11,7 L 14,4 A 3,3 0 0,1 20,10 L 17,13")]),
    obj("TvgPath", [("BindingName", q("arrow"))] + pos(280, 26, 20, 20) + [PASSIVE] + stroked("M 9,5 L 16,12 L 9,19", FAINT))])

breaker_icons = [
    state_icon("IconBreakerOpened", "#FF2E9E5B", "M 0,0 L 0,4 M 0,12 L 8,4 M 0,16 L 0,20"),
    state_icon("IconBreakerClosed", "#FFD23C3C", "M 0,0 L 0,20"),
    state_icon("IconBreakerTripped", "#FFE0A100", "M 0,0 L 0,4 M 0,12 L 8,6 M 0,16 L 0,20 M 6,14 L 10,18")]

# ---- tables and labels

labels = [invisible(name, 100, 20, [text(color=color, align=align, bold=bold, extra=[side])])
          for name, color, bold, align, side in [
              ("LabelTableTitleStyle", INK, True, "vgTextAlignNear", ("Padding.Left", 8)),
              ("LabelTableHeadStyle", MUTED, False, "vgTextAlignFar", ("Padding.Right", 6)),
              ("LabelTableTagStyle", MUTED, False, "vgTextAlignNear", ("Padding.Left", 10)),
              ("LabelCurrentGaugesStyle", INK, True, "vgTextAlignNear", ("Padding.Left", 6))]]


def led(binding, fill, stroke):
    return obj("TvgEllipse", [("BindingName", q(binding))] + pos(10, 6, 16, 16)
               + [PASSIVE, ("Visible", "False"), ("Fill.Color", q(fill)), ("Stroke.Color", q(stroke))])


led_cell = invisible("LabelTableCellLedStyle", 200, 24, [
    obj("TvgText", [("ResourceName", q("text")), ("Align", "vaClient"), ("Padding.Left", 36), PASSIVE,
                    ("Fill.Color", q(INK)), ("HorzTextAlign", "vgTextAlignNear"), ("WordWrap", "False")]),
    led("ledon", "#FFFF0000", "#FFB00000"),
    led("ledoff", "#3FFF0000", "#7FFF0000")])

HOVER, PRESSED = "#FF2F80E4", "#FF175AAE"
command_button = rect("ButtonCommandStyle", ACCENT, radius=4, kids=[
    obj("TvgColorAnimation", fade("Fill.Color", q(ACCENT), q(HOVER), 0.12, "IsMouseOver=true")),
    obj("TvgColorAnimation", fade("Fill.Color", q(HOVER), q(ACCENT), 0.12, "IsMouseOver=false")),
    obj("TvgColorAnimation", fade("Fill.Color", q(HOVER), q(PRESSED), 0.1, "IsPressed=true")),
    text(color=WHITE, align="vgTextAlignCenter", bold=True)])

# ---- charts and the callout

chart = rect("PanelChartStyle", "#7FF1EFEB", "#FFC5BDA7")
callout = obj("TvgCalloutRectangle", [("ResourceName", q("CalloutPanelChartStyle")), ("Align", "vaContents"), PASSIVE,
                                      ("Fill.Color", q(WHITE)), ("Stroke.Color", q(BORDER)), ("xRadius", 8),
                                      ("yRadius", 8), ("CalloutPosition", "vgCalloutBottom")], [
    obj("TvgShadowEffect", [("Distance", 3), ("Softness", 0.4), ("Opacity", 0.25)])])
callout_label = invisible("LabelCalloutStyle", 100, 20, [text(align="vgTextAlignCenter", bold=True)])


def harmonics_styles(i, color):
    """A chart's legend colour and its bars. A transparent track: the bar stands on the chart's own
    surface. Layouts, not shapes: 120 bars are walked at every refresh and a layout draws nothing; the
    bars are vertical only, so no horizontal indicator. The bar takes the mouse as a shape root would."""
    legend = rect(f"ColorHarmonicsChart{i}Style", color, radius=2)
    bar = obj("TvgLayout", [("ResourceName", q(f"ProgressBarHarmonicsChart{i}Style")), ("Width", 7), ("Height", 95),
                            ("Align", "vaContents"), ("HitTest", "True")], [
        obj("TvgLayout", [("ResourceName", q("vtrack")), ("Align", "vaContents")], [
            obj("TvgRectangle", [("ResourceName", q("vindicator")), ("Align", "vaBottom"), ("Height", 0), PASSIVE,
                                 ("Fill.Color", q(color)), NO_STROKE])])])
    return [legend, bar]


harmonics = [style for i, color in enumerate(["#FFD46007", "#FFBA3232", "#FF7C331A", "#FF230C04"], 1)
             for style in harmonics_styles(i, color)]

# ---- gauges: a container with the In text, the Ir marker and its dashed line; each gauge a sunken track


def gauge_text(name, x, align):
    return obj("TvgText", [("ResourceName", q(name))] + pos(x, 2, 60, 30)
               + [PASSIVE, ("Fill.Color", q(MUTED)), ("Font.Size", 10), ("HorzTextAlign", align), ("WordWrap", "False")])


gauges = rect("PanelCurrentGaugesContainerStyle", WHITE, BORDER, 8, kids=[
    gauge_text("inomtext", 380, "vgTextAlignFar"),
    gauge_text("irtext", 300, "vgTextAlignCenter"),
    obj("TvgLine", [("ResourceName", q("irline"))] + pos(330, 32, 1, 140)
        + [PASSIVE, ("LineType", "vgLineVertical"), ("Stroke.Color", q(FAINT)), ("StrokeDash", "vgDashDash")])])
gauge = rect("PanelCurrentGaugeStyle", "#FFEEF1F4", radius=4, extra=[("ClipChildren", "True")], kids=[
    obj("TvgRectangle", [("ResourceName", q(name)), ("Align", "vaLeft"), ("Width", 0), PASSIVE, ("Visible", "False"),
                         ("Fill.Color", q(color)), NO_STROKE, ("xRadius", 4), ("yRadius", 4)])
    for name, color in [("okbar", "#FF7F7F7F"), ("prealarmbar", "#FFFFAA00"), ("alarmbar", "#FFFF0000")]] + [
    obj("TvgText", [("ResourceName", q("text")), ("Align", "vaContents"), PASSIVE, ("Fill.Color", q(INK)),
                    ("Font.Style", "vgFontBold"), ("HorzTextAlign", "vgTextAlignCenter"), ("WordWrap", "False")])])

STYLES = ([root, row] + breaker_icons + [invisible("PanelTransparentStyle", 50, 50, [])] + labels
          + [led_cell, command_button, chart, callout, callout_label] + harmonics + [gauges, gauge])

out.append("  // The live view: page root, set rows, state icons, tables, harmonics charts, gauges.")
for style in STYLES:
    style(1)
print("\n".join(out))
