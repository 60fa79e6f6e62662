"""What the form generators share (screens/*/*Layout.py, screens/monitor/ViewStyles.py): the object
text of the component streams the program reads (resources/forms/*.vgform, style blocks), quoting,
places, the page form around a page's widgets with its header buttons, and where a form is written.
A generator imports it after putting this folder on its path."""
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def q(s):
    """A quoted text value."""
    return "'" + s.replace("'", "''") + "'"


def pos(x, y, w, h):
    """A top-left corner and a size."""
    return [("Position.Point", q(f"({x},{y})")), ("Width", w), ("Height", h)]


def node(name, cls, props=(), children=()):
    """An object to write later: its name (empty for none), class, properties and children."""
    return (name, cls, list(props), list(children))


def write_object(out, depth, name, cls, props=(), children=()):
    """Appends an object with its properties and children to the lines in out. A child is a node,
    or a function of its depth that appends itself."""
    pad = "  " * depth
    out.append(f"{pad}object {name}: {cls}" if name else f"{pad}object {cls}")
    for k, v in props:
        out.append(f"{pad}  {k} = {v}")
    for child in children:
        if callable(child):
            child(depth + 1)
        else:
            write_object(out, depth + 1, *child)
    out.append(f"{pad}end")


def header_button(name, x, y, text, path):
    """Back, Home and the like on the page header."""
    return node(name, "TvgPathButton", pos(x, y, 83, 34) + [
        ("Resource", q("ButtonHeaderStyle")), ("Text", q(text)), ("Font.Family", q("Arial")),
        ("TextAlign", "vgTextAlignNear"), ("PathSize", 20), ("StyledPath", "True"), ("Path.Data", q(path))])


def page_header(online=False):
    """The header's objects, named only: the page frame places and styles them alike on every page."""
    if online:
        icons = node("HeaderIconsLayout", "TvgLayout", children=[node("AppUpdateButton", "TvgPathButton"),
                                                                  node("OnlineIconPanel", "TvgPathPanel")])
    else:
        icons = node("TopIconsLayout", "TvgGridLayout", children=[node("AppUpdateButton", "TvgPathButton")])
    return [node("BackButton", "TvgPathButton"), node("HomeButton", "TvgPathButton"),
            node("HeaderTitleLabel", "TvgLabel"), icons]


def write_page_form(out, form_name, form_class, caption, root_children, on_hide=False):
    """A page: the borderless 890 x 640 form, its scene and the root holding the page's widgets."""
    props = [("Caption", q(caption)), ("ClientWidth", 890), ("ClientHeight", 640), ("BorderStyle", "bsNone"),
             ("OnShow", "FormShow")]
    if on_hide:
        props.append(("OnHide", "FormHide"))
    root = node("Root", "TvgBackground", [("Width", 892), ("Height", 642)], root_children)
    scene = node("vgScene", "TvgScene", [("Left", -1), ("Top", -1), ("Width", 892), ("Height", 642)], [root])
    write_object(out, 0, form_name, form_class, props, [scene])


def forms_folder():
    """Where the forms go: the folder given on the command line (the check that generators and
    files agree), else resources/forms."""
    return sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "forms")


def save_form(form_class, out):
    with open(os.path.join(forms_folder(), form_class + ".vgform"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
