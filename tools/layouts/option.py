#!/usr/bin/env python3
"""Writes the option screen's layout and pictures into assets/mydata/option/option.narc.

Scene "option": the tab strip "setteing_panel" (two tabs, the places of the rows, their labels
and arrows), its arrows "setting_arrow", the label panel "base_pink_panel" (label pictures
0-4 on "base_pink_panel_txt"), the value panels "long_panel" (the nine key layouts, focused
as pictures 0-8 and plain as 9-17 on "long_panel_txt") and "short_panel" (on and off, plain 0-1
and focused 2-3 on "short_panel_txt"), the row arrows "setting_arrow_right" and
"setting_arrow_left", the top panel "optiontop_panel", the help window "message_window" (text
cast "sysfont_window"), the title "index_option", the mascot "nubi", the OK panel "ok_panel",
and the controller picture "control" (casts "contorol_pic", "btn_l", "btn_LR", "btn_r") with
the layout list "control_list", each with one animation per key layout.
Scenes "window01" and "window02_popup1": the question and notice window and the saving
window ("window_popup_bg" with the text cast "sysfont1" and the button places), the buttons
"button_yes_no" (logo pictures 0 yes, 1 no) and "button_ok".
Names are those the screen looks up; places, sizes and pictures are this file's choice. Run it
again after a change and commit what it writes:

    python3 tools/layouts/option.py
"""

import os
import sys
from types import SimpleNamespace

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from cabinet_overlays import Project  # noqa: E402
from charaselect import ACCENT, FONT, INK, PANEL, Casts, anim, plate, strip, svg  # noqa: E402
from menus import frame, keys, labels, pose  # noqa: E402
from nettop import add_layer  # noqa: E402
from rowscreen import highlight, index_title, message_window, ok_panel, row_arrows, tab_animations  # noqa: E402
from rowscreen import tab_arrows, top_panel, window_scene  # noqa: E402

LAYOUTS = ["normalA", "normalB", "arcadeA", "arcadeB", "tableA", "tableB", "expertA", "expertB", "katate"]
LAYOUT_NAMES = ["NORMAL A", "NORMAL B", "ARCADE A", "ARCADE B", "TABLE A", "TABLE B", "EXPERT A", "EXPERT B",
                "ONE HAND"]
# What the two turn buttons do in each layout (the B layouts swap them, the table ones never).
TURNS = [("TURN L", "TURN R"), ("TURN R", "TURN L"), ("TURN L", "TURN R"), ("TURN R", "TURN L"),
         ("TURN L", "TURN R"), ("TURN L", "TURN R"), ("TURN L", "TURN R"), ("TURN R", "TURN L"), ("TURN", "TURN")]
OPTION_LABELS = ["KEY LAYOUT", "DROP GUIDE", "CUT-IN", "VIBRATION", "RESERVED"]

ROW_Y = [200, 80, -40, -160]
LABEL_X, VALUE_X = -430, 170
KEY_Y = 220


def mascot():
    return svg(220, 220, '<ellipse cx="110" cy="130" rx="86" ry="72" fill="#f0a0c0" stroke="%s" stroke-width="6"/>'
                         '<circle cx="82" cy="118" r="10" fill="%s"/><circle cx="138" cy="118" r="10" fill="%s"/>'
                         '<path d="M90 150 Q110 168 130 150" fill="none" stroke="%s" stroke-width="5"/>'
                         '<path d="M60 70 L80 30 L100 66 M120 66 L140 30 L160 70" fill="#f0a0c0" stroke="%s" '
                         'stroke-width="5"/>' % (INK, INK, INK, INK, INK))


def controller():
    """A pad seen from above: body, cross, the four face buttons and the two shoulders."""
    face = "".join('<circle cx="%d" cy="%d" r="26" fill="%s" stroke="%s" stroke-width="4"/>' % (x, y, c, INK, )
                   for x, y, c in ((560, 150, "#5aa86a"), (610, 200, "#e07a3c"), (510, 200, "#4f8fd8"),
                                   (560, 250, "#e0b030")))
    return svg(760, 420, '<rect x="40" y="80" width="680" height="300" rx="140" fill="#dfe3ec" stroke="%s" '
                         'stroke-width="8"/><path d="M170 170 h40 v40 h40 v40 h-40 v40 h-40 v-40 h-40 v-40 h40 Z" '
                         'fill="%s"/>%s' % (INK, INK, face))


def value_cells(cells, width, height, size):
    """The value pictures, one (text, focused) pair a cell: the focused ones in the accent
    colour. The arrows stand beside the focused row on their own layers, so no picture draws
    them."""
    rows = ['<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" stroke="%s" '
            'stroke-width="2" paint-order="stroke" text-anchor="middle">%s</text>'
            % (width // 2, i * height + height // 2 + size // 3, FONT, size, ACCENT if focused else INK, INK, text)
            for i, (text, focused) in enumerate(cells)]
    return svg(width, height * len(cells), "\n".join(rows))


def layout_card(i):
    """The names of the two turn buttons of a layout, as drawn on the pad's face."""
    left, right = TURNS[i]
    body = ('<text x="190" y="48" font-family="%s" font-weight="bold" font-size="34" fill="%s" '
            'text-anchor="middle">%s</text><text x="190" y="100" font-family="%s" font-size="28" fill="%s" '
            'text-anchor="middle">A: %s   B: %s</text>' % (FONT, INK, LAYOUT_NAMES[i], FONT, INK, left, right))
    return body


PICTURES = {
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "title": strip(["OPTIONS"], 640, 64, 38),
    "tabs": strip(["BASIC SETTINGS", "KEY LAYOUT"], 420, 70, 32),
    "tab_lit": frame(440, 90),
    "arrows": labels(["&lt;", "&gt;"], 60, 80, 64, fill=ACCENT),
    "top_panel": plate(1500, 580, "#f6f8fc", 0.92),
    "label_panel": plate(420, 90, "#f0a0c0"),
    "labels": labels(OPTION_LABELS, 400, 70, 34, fill=INK),
    "value_panel": plate(560, 90, "#eef1f8"),
    # Long rows: patterns 0-8 focused, 9-17 plain; short rows: 0-1 plain, 2-3 focused.
    "long_values": value_cells([(n, True) for n in LAYOUT_NAMES] + [(n, False) for n in LAYOUT_NAMES], 540, 70, 34),
    "short_values": value_cells([("ON", False), ("OFF", False), ("ON", True), ("OFF", True)], 540, 70, 34),
    "value_frame": frame(580, 110),
    "window": plate(1400, 120, "#eef1f8"),
    "mascot": mascot(),
    "ok_plate": plate(300, 84, "#3aa655", 1, 36),
    "ok_logo": labels(["OK"], 200, 70, 48),
    "ok_frame": frame(320, 104),
    "controller": controller(),
    "turn_names": labels(["L", "L R", "R"], 120, 60, 34, fill=INK),
    "layout_cards": svg(380, 120 * 9, "".join('<g transform="translate(0 %d)">%s</g>' % (120 * i, layout_card(i))
                                             for i in range(9))),
    "layout_list": labels(LAYOUT_NAMES, 300, 44, 28, fill=INK),
    "list_lit": plate(320, 48, ACCENT, 0.5, 12),
    "popup_window": plate(1000, 420, "#f6f8fc"),
    "saving_window": plate(900, 240, "#f6f8fc"),
    "button_plate": plate(280, 90, PANEL),
    "yes_no": labels(["YES", "NO"], 260, 80, 44),
    "button_frame": frame(300, 110),
}
CELLS = {"tabs": 2, "arrows": 2, "labels": 5, "long_values": 18, "short_values": 4, "turn_names": 3,
         "layout_cards": 9, "layout_list": 9, "yes_no": 2}


class OptionLayout(Project):
    """The project: the menus' texture cutting, three scenes."""

    def __init__(self):
        menus.PICTURES.update(PICTURES)
        menus.CELLS.update(CELLS)
        super().__init__("option", list(PICTURES))

    crops = menus.MenuLayout.crops
    crop = menus.MenuLayout.crop
    texture = menus.MenuLayout.texture


def option_scene(L):
    layers = L.scene("option")

    index_title(L, layers, "index_option")
    top_panel(L, layers, "optiontop_panel", 1500, 580)

    # The tab strip: the two tabs with their lit frames and every place the rows take.
    c = Casts()
    children = []
    for t, x in enumerate((-240, 240)):
        children.append(c.image("tab%d" % t, x, 400, 420, 70, L.crop("tabs", t)))
        children.append(c.image("tab_lit%d" % t, x, 400, 440, 90, L.crops("tab_lit"), alpha=0))
    for n, y in enumerate(ROW_Y):
        children += [c.plain("pos_base_pink_panel%d" % n, LABEL_X, y), c.plain("pos_short_panel%d" % n, VALUE_X, y),
                     c.plain("pos_arrow_left%d" % n, VALUE_X - 320, y), c.plain("pos_arrow_right%d" % n, VALUE_X + 320, y)]
    children += [c.plain("pos_base_pink_panel_key_0", LABEL_X, KEY_Y), c.plain("pos_long_panel_key_0", VALUE_X, KEY_Y),
                 c.plain("pos_arrow_left_key_0", VALUE_X - 320, KEY_Y),
                 c.plain("pos_arrow_right_key_0", VALUE_X + 320, KEY_Y)]
    root = c.plain("setting_root", 0, 0, children)
    add_layer(layers, "setteing_panel", [root], tab_animations(2))
    tab_arrows(L, layers, 560)

    # The label and value panels (the tabs clone them per row).
    c = Casts()
    root = c.plain("null_base_pink_panel", 0, 0, [
        c.image("base_pink_panel_bg", 0, 0, 420, 90, L.crops("label_panel")),
        c.image("base_pink_panel_txt", 0, 0, 400, 70, L.crops("labels")),
        c.image("base_pink_panel_frame", 0, 0, 440, 110, L.crops("value_frame"), alpha=0)])
    add_layer(layers, "base_pink_panel", [root], highlight("null_base_pink_panel", "base_pink_panel_frame"))
    for name, picture in (("long_panel", "long_values"), ("short_panel", "short_values")):
        c = Casts()
        root = c.plain(name, 0, 0, [c.image(name + "_bg", 0, 0, 560, 90, L.crops("value_panel")),
                                    c.image(name + "_txt", 0, 0, 540, 70, L.crops(picture)),
                                    c.image(name + "_frame", 0, 0, 580, 110, L.crops("value_frame"), alpha=0)])
        add_layer(layers, name, [root], highlight(name, name + "_frame"))

    row_arrows(L, layers)
    message_window(L, layers, -390, 120, 100)

    c = Casts()
    root = c.plain("nubi_root", 620, -120, [c.image("nubi_pic", 0, 0, 220, 220, L.crops("mascot"))])
    add_layer(layers, "nubi", [root], [pose("nubi_root", (0, 255), (0.5, 1), {}, 14, False, "in"),
                                       pose("nubi_root", (255, 0), (1, 0.5), {}, 10, False, "out"),
                                       anim("loop", 60, [{"cast": "nubi_pic", "tracks": [
                                           keys("positionY", [(0, 0), (30, 12), (60, 0)])]}], True)])

    ok_panel(L, layers, 0, -275)

    # The controller picture: the pad, its shoulder labels and one card per layout.
    c = Casts()
    # A layout's card stands low on the pad's face, below the cross and the face buttons; its
    # second line (what the turn buttons do) ends well above the body's lower outline.
    cards = [c.image("layout_card%d" % i, 0, -100, 340, 108, L.crop("layout_cards", i), alpha=0) for i in range(9)]
    root = c.plain("control_root", 160, -50, [
        c.image("contorol_pic", 0, 0, 760, 420, L.crops("controller")),
        c.image("btn_l", -250, 150, 120, 60, L.crop("turn_names", 0)),
        c.image("btn_LR", 0, 150, 120, 60, L.crop("turn_names", 1)),
        c.image("btn_r", 250, 150, 120, 60, L.crop("turn_names", 2))] + cards)

    def showing(name, i, root_name, prefix, count):
        return pose(root_name, (255, 255), (1, 1), {"%s%d" % (prefix, k): ((255, 255) if k == i else (0, 0))
                                                   for k in range(count)}, 30, True, name)

    add_layer(layers, "control", [root], [pose("control_root", (0, 255), (0.8, 1), {}, 20, False, "in"),
                                          pose("control_root", (255, 0), (1, 0.8), {}, 20, False, "out")] +
              [showing(n, i, "control_root", "layout_card", 9) for i, n in enumerate(LAYOUTS)])

    c = Casts()
    lits = [c.image("list_lit%d" % i, 0, 160 - 40 * i, 320, 44, L.crops("list_lit"), alpha=0) for i in range(9)]
    names = [c.image("list_name%d" % i, 0, 160 - 40 * i, 300, 40, L.crop("layout_list", i)) for i in range(9)]
    root = c.plain("list_root", -560, -45, lits + names)
    add_layer(layers, "control_list", [root], [pose("list_root", (0, 255), (1, 1), {}, 20, False, "next"),
                                               pose("list_root", (255, 0), (1, 1), {}, 12, False, "out")] +
              [showing(n, i, "list_root", "list_lit", 9) for i, n in enumerate(LAYOUTS)])


def write():
    L = OptionLayout()
    option_scene(L)
    window_scene(L, "window01", "popup_window", 420, True)
    window_scene(L, "window02_popup1", "saving_window", 240, False)
    # The menus' writer names the files after the first scene.
    menus.write("mydata/option/option.narc", SimpleNamespace(scene="option", json=L.json, pictures=L.pictures))


if __name__ == "__main__":
    write()
