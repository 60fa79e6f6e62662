#!/usr/bin/env python3
"""Prints the live view's block of resources/bundle/style.txt (placed before the file's last line)."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from vgform import q, write_object  # noqa: E402

out = []
def K(cls, props, kids=()): return lambda d: write_object(out, d, "", cls, props, kids)
rect = lambda name, fill, stroke=None, r=0, extra=(), kids=(): K("TvgRectangle",
    ([("ResourceName", q(name))] if name else []) + [("Align", "vaContents"), ("HitTest", "False"), ("Fill.Color", q(fill))]
    + ([("Stroke.Color", q(stroke))] if stroke else [("Stroke.Style", "vgBrushNone")])
    + ([("xRadius", r), ("yRadius", r)] if r else []) + list(extra), kids)
def text(name="text", color="#FF1C2733", align="vgTextAlignNear", bold=False, extra=()):
    p = [("ResourceName", q(name)), ("Align", "vaClient"), ("HitTest", "False"), ("Fill.Color", q(color)),
         ("HorzTextAlign", align), ("WordWrap", "False")] + list(extra)
    if bold: p.append(("Font.Style", "vgFontBold"))
    return K("TvgText", p)
def path(data, color, thick=2, fill=None, extra=()):
    p = [("Align", "vaClient"), ("HitTest", "False"), ("Stroke.Color", q(color)), ("StrokeThickness", thick),
         ("StrokeCap", "vgCapRound"), ("StrokeJoin", "vgJoinRound"), ("WrapMode", "vgPathFit"), ("Data.Data", q(data))]
    p.insert(2, ("Fill.Color", q(fill)) if fill else ("Fill.Style", "vgBrushNone"))
    return K("TvgPath", p + list(extra))
def vis(name, w, h, kids, extra=()):
    return K("TvgVisualObject", [("ResourceName", q(name)), ("Width", w), ("Height", h), ("Align", "vaContents"),
                                 ("HitTest", "False")] + list(extra), kids)
pad = [("Padding.Left", 2), ("Padding.Top", 2), ("Padding.Right", 2), ("Padding.Bottom", 2)]
def icon(name, color, glyph):
    return vis(name, 28, 28, [
        K("TvgEllipse", [("Align", "vaClient")] + pad + [("HitTest", "False"), ("Fill.Color", q(color)), ("Stroke.Style", "vgBrushNone")]),
        path(glyph, "#FFFFFFFF", 2, extra=[("Padding.Left", 8), ("Padding.Top", 8), ("Padding.Right", 8), ("Padding.Bottom", 8)])])
styles = []
# Page root: the header band over the page background.
styles.append(K("TvgRectangle", [("ResourceName", q("RootViewStyle")), ("Align", "vaContents"), ("HitTest", "False"),
    ("Fill.Color", q("#FFF4F6F8")), ("Stroke.Style", "vgBrushNone")], [
    K("TvgRectangle", [("Align", "vaTop"), ("Height", 44), ("HitTest", "False"), ("Fill.Style", "vgBrushGradient"),
        ("Fill.Gradient.Points", "<\n        item\n          Color = '#FF1F3A5F'\n          Offset = 0\n        end\n        item\n          Color = '#FF24466F'\n          Offset = 1\n        end>"),
        ("Stroke.Style", "vgBrushNone")]),
    # The left column's own band under the header holds the grid view button.
    K("TvgRectangle", [("Position.Point", q("(0,44)")), ("Width", 352), ("Height", 44), ("HitTest", "False"),
        ("Fill.Color", q("#FF24466F")), ("Stroke.Style", "vgBrushNone")]),
    K("TvgRectangle", [("Position.Point", q("(352,96)")), ("Width", 1), ("Height", 510), ("HitTest", "False"),
        ("Fill.Color", q("#FFC9D1DA")), ("Stroke.Style", "vgBrushNone")])]))
styles.append(rect("ListBoxLeftStyle", "#FFFFFFFF", "#FFC9D1DA", 8, kids=[
    K("TvgContent", [("ResourceName", q("content")), ("Align", "vaClient"), ("Padding.Left", 4), ("Padding.Top", 4),
                     ("Padding.Right", 4), ("Padding.Bottom", 4), ("HitTest", "False"), ("ClipChildren", "True")])]))
# A set's row: name, the state icons, the function icons.
row_kids = [
    K("TvgRectangle", [("BindingName", q("selection")), ("Align", "vaContents"), ("Padding.Left", 2), ("Padding.Top", 2),
        ("Padding.Right", 2), ("Padding.Bottom", 2), ("HitTest", "False"), ("Opacity", 0), ("Fill.Color", q("#331F6FD1")),
        ("Stroke.Color", q("#FF1F6FD1")), ("StrokeThickness", 2), ("xRadius", 6), ("yRadius", 6)], [
        K("TvgFloatAnimation", [("PropertyName", q("Opacity")), ("StartValue", 0), ("StopValue", 1), ("Duration", 0.12),
                                ("Trigger", q("IsSelected=true"))]),
        K("TvgFloatAnimation", [("PropertyName", q("Opacity")), ("StartValue", 1), ("StopValue", 0), ("Duration", 0.12),
                                ("Trigger", q("IsSelected=false"))])]),
    K("TvgText", [("BindingName", q("name")), ("ResourceName", q("text")), ("Position.Point", q("(14,8)")), ("Width", 200),
        ("Height", 26), ("HitTest", "False"), ("Fill.Color", q("#FF1C2733")), ("Font.Size", 16), ("Font.Style", "vgFontBold"),
        ("HorzTextAlign", "vgTextAlignNear"), ("WordWrap", "False")]),
    K("TvgText", [("BindingName", q("address")), ("Position.Point", q("(14,34)")), ("Width", 100), ("Height", 20),
        ("HitTest", "False"), ("Fill.Color", q("#FF5B6B7C")), ("HorzTextAlign", "vgTextAlignNear")]),
    K("TvgPanel", [("BindingName", q("commstatus")), ("Position.Point", q("(222,6)")), ("Width", 28), ("Height", 28),
        ("HitTest", "False"), ("Resource", q("IconCommunicationOk"))]),
    K("TvgPanel", [("BindingName", q("breakerstate")), ("Position.Point", q("(254,6)")), ("Width", 28), ("Height", 28),
        ("Resource", q("IconBreakerOpened"))]),
    K("TvgCheckBox", [("BindingName", q("lightbutton")), ("Position.Point", q("(190,40)")), ("Width", 24), ("Height", 24),
        ("Visible", "False")]),
    K("TvgLayout", [("BindingName", q("functions")), ("Position.Point", q("(14,40)")), ("Width", 124), ("Height", 28),
        ("HitTest", "False")], [
        vis_f for vis_f in [
            K("TvgPath", [("BindingName", q("functionstate")), ("Position.Point", q("(0,2)")), ("Width", 24), ("Height", 24),
                ("HitTest", "False"), ("Fill.Style", "vgBrushNone"), ("Stroke.Color", q("#FF5B6B7C")), ("StrokeThickness", 2),
                ("StrokeCap", "vgCapRound"), ("StrokeJoin", "vgJoinRound"), ("WrapMode", "vgPathFit"),
                ("Data.Data", q("M 4,12 L 9,12 L 15,6 M 15,12 L 20,12 M 3,18 L 21,18"))]),
            K("TvgPath", [("BindingName", q("functioncommand")), ("Position.Point", q("(32,2)")), ("Width", 24), ("Height", 24),
                ("HitTest", "False"), ("Fill.Style", "vgBrushNone"), ("Stroke.Color", q("#FF5B6B7C")), ("StrokeThickness", 2),
                ("StrokeCap", "vgCapRound"), ("StrokeJoin", "vgJoinRound"), ("WrapMode", "vgPathFit"),
                ("Data.Data", q("M 12,3 L 12,12 M 7,6 A 8,8 0 1,0 17,6"))]),
            K("TvgPath", [("BindingName", q("functionmeasure")), ("Position.Point", q("(64,2)")), ("Width", 24), ("Height", 24),
                ("HitTest", "False"), ("Fill.Style", "vgBrushNone"), ("Stroke.Color", q("#FF5B6B7C")), ("StrokeThickness", 2),
                ("StrokeCap", "vgCapRound"), ("StrokeJoin", "vgJoinRound"), ("WrapMode", "vgPathFit"),
                ("Data.Data", q("M 3,17 L 8,11 L 12,14 L 20,5 M 3,21 L 21,21"))]),
            K("TvgPath", [("BindingName", q("linked")), ("Position.Point", q("(96,2)")), ("Width", 24), ("Height", 24),
                ("HitTest", "False"), ("Fill.Style", "vgBrushNone"), ("Stroke.Color", q("#FF5B6B7C")), ("StrokeThickness", 2),
                ("StrokeCap", "vgCapRound"), ("StrokeJoin", "vgJoinRound"), ("WrapMode", "vgPathFit"),
                ("Data.Data", q("M 9,15 L 15,9 M 7,11 L 4,14 A 3,3 0 0,0 10,20 L 13,17 M 11,7 L 14,4 A 3,3 0 0,1 20,10 L 17,13"))]),
        ]]),
    K("TvgPath", [("BindingName", q("arrow")), ("Position.Point", q("(280,26)")), ("Width", 20), ("Height", 20),
        ("HitTest", "False"), ("Fill.Style", "vgBrushNone"), ("Stroke.Color", q("#FF8A97A6")), ("StrokeThickness", 2),
        ("StrokeCap", "vgCapRound"), ("StrokeJoin", "vgJoinRound"), ("WrapMode", "vgPathFit"), ("Data.Data", q("M 9,5 L 16,12 L 9,19"))]),
]
styles.append(K("TvgRectangle", [("ResourceName", q("ListItemModuleSetListStyle")), ("Height", 70), ("Align", "vaContents"),
    ("Padding.Bottom", 6), ("HitTest", "False"), ("Fill.Color", q("#FFFFFFFF")), ("Stroke.Color", q("#FFC9D1DA")),
    ("xRadius", 6), ("yRadius", 6)], row_kids))
styles.append(icon("IconCommunicationOk", "#FF2E9E5B", "M 0,6 L 4,10 L 12,2"))
styles.append(icon("IconCommunicationKo", "#FFD23C3C", "M 0,0 L 10,10 M 10,0 L 0,10"))
styles.append(icon("IconBreakerOpened", "#FF2E9E5B", "M 0,0 L 0,4 M 0,12 L 8,4 M 0,16 L 0,20"))
styles.append(icon("IconBreakerClosed", "#FFD23C3C", "M 0,0 L 0,20"))
styles.append(icon("IconBreakerTripped", "#FFE0A100", "M 0,0 L 0,4 M 0,12 L 8,6 M 0,16 L 0,20 M 6,14 L 10,18"))
styles.append(vis("PanelTransparentStyle", 50, 50, []))
styles.append(rect("PanelTableStyle", "#FFFFFFFF", "#FFC9D1DA", 8))
for name, color, bold, align, extra in [
        ("LabelTableTitleStyle", "#FF1C2733", True, "vgTextAlignNear", [("Padding.Left", 8)]),
        ("LabelTableHeadStyle", "#FF5B6B7C", False, "vgTextAlignFar", [("Padding.Right", 6)]),
        ("LabelTableTagStyle", "#FF5B6B7C", False, "vgTextAlignNear", [("Padding.Left", 10)]),
        ("LabelTableCellStyle", "#FF1C2733", False, "vgTextAlignFar", [("Padding.Right", 8)]),
        ("LabelCurrentGaugesStyle", "#FF1C2733", True, "vgTextAlignNear", [("Padding.Left", 6)])]:
    styles.append(vis(name, 100, 20, [text(color=color, align=align, bold=bold, extra=extra)]))
styles.append(vis("LabelTableCellLedStyle", 200, 24, [
    K("TvgText", [("ResourceName", q("text")), ("Align", "vaClient"), ("Padding.Left", 36), ("HitTest", "False"),
                  ("Fill.Color", q("#FF1C2733")), ("HorzTextAlign", "vgTextAlignNear"), ("WordWrap", "False")]),
    K("TvgEllipse", [("BindingName", q("ledon")), ("Position.Point", q("(10,6)")), ("Width", 16), ("Height", 16),
                     ("HitTest", "False"), ("Visible", "False"), ("Fill.Color", q("#FFFF0000")), ("Stroke.Color", q("#FFB00000"))]),
    K("TvgEllipse", [("BindingName", q("ledoff")), ("Position.Point", q("(10,6)")), ("Width", 16), ("Height", 16),
                     ("HitTest", "False"), ("Visible", "False"), ("Fill.Color", q("#3FFF0000")), ("Stroke.Color", q("#7FFF0000"))])]))
styles.append(rect("ButtonCommandStyle", "#FF1F6FD1", None, 4, kids=[
    K("TvgColorAnimation", [("PropertyName", q("Fill.Color")), ("StartValue", q("#FF1F6FD1")), ("StopValue", q("#FF2F80E4")),
                            ("Duration", 0.12), ("Trigger", q("IsMouseOver=true"))]),
    K("TvgColorAnimation", [("PropertyName", q("Fill.Color")), ("StartValue", q("#FF2F80E4")), ("StopValue", q("#FF1F6FD1")),
                            ("Duration", 0.12), ("Trigger", q("IsMouseOver=false"))]),
    K("TvgColorAnimation", [("PropertyName", q("Fill.Color")), ("StartValue", q("#FF2F80E4")), ("StopValue", q("#FF175AAE")),
                            ("Duration", 0.1), ("Trigger", q("IsPressed=true"))]),
    text(color="#FFFFFFFF", align="vgTextAlignCenter", bold=True)]))
styles.append(rect("PanelChartStyle", "#7FF1EFEB", "#FFC5BDA7"))
styles.append(K("TvgCalloutRectangle", [("ResourceName", q("CalloutPanelChartStyle")), ("Align", "vaContents"), ("HitTest", "False"),
    ("Fill.Color", q("#FFFFFFFF")), ("Stroke.Color", q("#FFC9D1DA")), ("xRadius", 8), ("yRadius", 8),
    ("CalloutPosition", "vgCalloutBottom")], [
    K("TvgShadowEffect", [("Distance", 3), ("Softness", 0.4), ("Opacity", 0.25)])]))
styles.append(vis("LabelCalloutStyle", 100, 20, [text(align="vgTextAlignCenter", bold=True)]))
colors = ["#FFD46007", "#FFBA3232", "#FF7C331A", "#FF230C04"]
for i, c in enumerate(colors, 1):
    styles.append(rect(f"ColorHarmonicsChart{i}Style", c, None, 2))
    # A transparent track: the bar stands on the chart's own surface. Layouts, not shapes: 120 bars
    # are walked at every refresh and a layout draws nothing; the bars are vertical only, so no
    # horizontal indicator. The bar takes the mouse as a shape root would.
    styles.append(K("TvgLayout", [("ResourceName", q(f"ProgressBarHarmonicsChart{i}Style")), ("Width", 7), ("Height", 95),
        ("Align", "vaContents"), ("HitTest", "True")], [
        K("TvgLayout", [("ResourceName", q("vtrack")), ("Align", "vaContents")], [
            K("TvgRectangle", [("ResourceName", q("vindicator")), ("Align", "vaBottom"), ("Height", 0), ("HitTest", "False"),
                               ("Fill.Color", q(c)), ("Stroke.Style", "vgBrushNone")])])]))
# Gauges: a container with the In text, the Ir marker and its dashed line; each gauge a sunken track.
styles.append(rect("PanelCurrentGaugesContainerStyle", "#FFFFFFFF", "#FFC9D1DA", 8, kids=[
    K("TvgText", [("ResourceName", q("inomtext")), ("Position.Point", q("(380,2)")), ("Width", 60), ("Height", 30),
        ("HitTest", "False"), ("Fill.Color", q("#FF5B6B7C")), ("Font.Size", 10), ("HorzTextAlign", "vgTextAlignFar"),
        ("WordWrap", "False")]),
    K("TvgText", [("ResourceName", q("irtext")), ("Position.Point", q("(300,2)")), ("Width", 60), ("Height", 30),
        ("HitTest", "False"), ("Fill.Color", q("#FF5B6B7C")), ("Font.Size", 10), ("HorzTextAlign", "vgTextAlignCenter"),
        ("WordWrap", "False")]),
    K("TvgLine", [("ResourceName", q("irline")), ("Position.Point", q("(330,32)")), ("Width", 1), ("Height", 140),
        ("HitTest", "False"), ("LineType", "vgLineVertical"), ("Stroke.Color", q("#FF8A97A6")), ("StrokeDash", "vgDashDash")])]))
styles.append(rect("PanelCurrentGaugeStyle", "#FFEEF1F4", None, 4, extra=[("ClipChildren", "True")], kids=[
    K("TvgRectangle", [("ResourceName", q(n)), ("Align", "vaLeft"), ("Width", 0), ("HitTest", "False"), ("Visible", "False"),
                       ("Fill.Color", q(c)), ("Stroke.Style", "vgBrushNone"), ("xRadius", 4), ("yRadius", 4)])
    for n, c in [("okbar", "#FF7F7F7F"), ("prealarmbar", "#FFFFAA00"), ("alarmbar", "#FFFF0000")]] + [
    K("TvgText", [("ResourceName", q("text")), ("Align", "vaContents"), ("HitTest", "False"), ("Fill.Color", q("#FF1C2733")),
                  ("Font.Style", "vgFontBold"), ("HorzTextAlign", "vgTextAlignCenter"), ("WordWrap", "False")])]))
# Other pages define these first in style.txt and the file keeps one block per name: the page uses
# theirs, so the block leaves its own out (a name defined twice would be ambiguous).
DEFINED_ELSEWHERE = {"ListBoxLeftStyle", "IconCommunicationOk", "IconCommunicationKo", "PanelTableStyle",
                     "LabelTableCellStyle"}
out.append("  // The live view: page root, set rows, state icons, tables, harmonics charts, gauges.")
for s in styles:
    start = len(out)
    s(1)
    if out[start + 1].strip() in {f"ResourceName = {q(n)}" for n in DEFINED_ELSEWHERE}:
        del out[start:]
print("\n".join(out))
