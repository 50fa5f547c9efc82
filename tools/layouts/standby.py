#!/usr/bin/env python3
"""Writes the standby rooms' layouts into assets/: the greeting picker
("internet/standby_greeting.narc", and the same layout as "menu/multi_standby_greeting.narc"
for a local link) and the club standby room ("internet/standby_club_2p.narc",
"internet/standby_club_4p.narc").

Layers, casts and animations are the names the screens look up; places, sizes and pictures
are this file's choice. The greeting pictures are the greeting list's own drawings
(assets/internet/greeting.greetings). Run it again after a change and commit what it writes:

    python3 tools/layouts/standby.py
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from charaselect import ACCENT, FONT, INK, PANEL, PAPER, Casts, anim, plate, strip, svg  # noqa: E402
from menus import MenuLayout, fade_pair, keys, labels, pose, text_cast, write  # noqa: E402

GREETINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "internet",
                         "greeting.greetings")
ICON = 128


def greeting_bodies():
    """The fifteen greeting drawings, in number order, without their outer svg element."""
    names = sorted(n for n in os.listdir(GREETINGS) if n.endswith(".svg"))
    bodies = []
    for name in names:
        text = open(os.path.join(GREETINGS, name)).read()
        inner = re.sub(r"^\s*<svg[^>]*>", "", text, count=1)
        bodies.append(re.sub(r"</svg>\s*$", "", inner))
    return bodies


def greeting_sheet():
    """The greetings stacked one under the other, one cell each."""
    rows = ['<svg x="0" y="%d" width="%d" height="%d" viewBox="0 0 128 128">%s</svg>' % (i * ICON, ICON, ICON, body)
            for i, body in enumerate(greeting_bodies())]
    return svg(ICON, ICON * len(rows), "\n".join(rows))


def held(name, end=1, loop=False):
    return anim(name, end, [], loop)


def slide(root, name, x0, x1, end, loop=False):
    return anim(name, end, [{"cast": root, "tracks": [keys("positionX", [(0, x0), (end, x1)])]}], loop)


# -- The greeting picker ------------------------------------------------------------------------

PICKER_PICTURES = {
    "picker_window": plate(1240, 760, "#eef1f8"),
    "picker_title": strip(["CHOOSE A GREETING"], 640, 64, 34),
    "picker_frame": svg(160, 160, '<rect x="6" y="6" width="148" height="148" rx="22" fill="none" stroke="%s" '
                        'stroke-width="10"/><rect x="6" y="6" width="148" height="148" rx="22" fill="none" '
                        'stroke="%s" stroke-width="3"/>' % (ACCENT, INK)),
    "picker_tile": plate(160, 160, PAPER, 1, 22, 1),
    "greeting_sheet": greeting_sheet(),
}
PICKER_CELLS = {"greeting_sheet": 15}
COLUMNS, ROWS, STEP_X, STEP_Y = 5, 3, 210, 200


def picker():
    menus.PICTURES.update(PICKER_PICTURES)
    menus.CELLS.update(PICKER_CELLS)
    L = MenuLayout("standby_greeting", list(PICKER_PICTURES))

    c = Casts()
    root = c.plain("window_root", 0, -20, [c.image("window", 0, 0, 1240, 760, L.crops("picker_window")),
                                          c.image("title", 0, 330, 640, 64, L.crops("picker_title"))])
    L.layer("greeting_window", [root], [pose("window_root", (0, 255), (0.9, 1), {}, 12, False, "in"),
                                        held("loop", 60, True),
                                        pose("window_root", (255, 0), (1, 0.9), {}, 12, False, "out")])

    # The anchors: the icons follow them, so the whole grid slides in and out with them.
    c = Casts()
    anchors = []
    for i in range(COLUMNS * ROWS):
        row, column = divmod(i, COLUMNS)
        anchors.append(c.plain("pos_greeting%02d" % i, (column - 2) * STEP_X, 170 - row * STEP_Y))
    root = c.plain("pos_root", 0, -20, anchors)
    L.layer("greeting_list_pos", [root], [slide("pos_root", "in", 1400, 0, 16), held("loop", 60, True),
                                          slide("pos_root", "out", 0, -1400, 14)])

    # One icon; the picker makes fourteen copies of it in front of it.
    c = Casts()
    body = c.plain("icon_body", 0, 0, [c.image("tile", 0, 0, 160, 160, L.crops("picker_tile")),
                                       c.image("icon1", 4, -4, 136, 136, L.crops("greeting_sheet"), alpha=70),
                                       c.image("icon", 0, 0, 136, 136, L.crops("greeting_sheet")),
                                       c.image("frame", 0, 0, 160, 160, L.crops("picker_frame"))])
    root = c.plain("null_greeting_icon", 3000, 0, [body])
    L.layer("greeting_icon", [root], [
        pose("icon_body", (0, 255), (0.8, 1), {"frame": (0, 0)}, 14, False, "in"),
        pose("icon_body", (255, 255), (1, 1), {"frame": (0, 0)}, 60, True, "loop"),
        pose("icon_body", (255, 0), (1, 0.8), {"frame": (0, 0)}, 12, False, "out"),
        pose("icon_body", (255, 255), (1, 1.12), {"frame": (0, 255)}, 8, False, "on"),
        pose("icon_body", (255, 255), (1.12, 1), {"frame": (255, 0)}, 8, False, "off"),
        pose("icon_body", (255, 255), (0.9, 1.18), {"frame": (255, 255)}, 12, False, "press")])

    c = Casts()
    L.layer("time", [c.plain("time_root", 0, 420)], fade_pair("time_root") + [held("loop", 60, True)])
    return L


if __name__ == "__main__":
    write("internet/standby_greeting.narc", picker())
    write("menu/multi_standby_greeting.narc", picker())
