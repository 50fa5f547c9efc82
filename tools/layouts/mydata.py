#!/usr/bin/env python3
"""Writes the my-data screens' layouts and pictures into assets/mydata/.

"mydata/mydata/mydata.narc", scene "mydata": the four panels of the my-data menu
("player_panel", "seiseki_panel", "kansyou_panel", "option_panel") with the standard panel
animations, the help window "message_window" (text cast "sysfont0") and the title
"index_mydata". Names are those the screens look up; places, sizes and pictures are this
file's choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/mydata.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from charaselect import ACCENT, INK, PANEL, Casts, plate, strip, svg  # noqa: E402
from menus import MenuLayout, fade_pair, frame, labels, panel_animations, window_layer  # noqa: E402

MENU_PANELS = ["player_panel", "seiseki_panel", "kansyou_panel", "option_panel"]
MENU_LABELS = ["PLAYER", "RECORDS", "VIEWING", "OPTIONS"]
MENU_COLOURS = ["#4f8fd8", "#e07a3c", "#5aa86a", "#8a64c8"]


def mark(kind):
    """A simple mark per panel: a head, a bar chart, a play sign, a gear of lines."""
    if kind == 0:
        body = ('<circle cx="100" cy="70" r="38" fill="#f6f8fc" stroke="%s" stroke-width="6"/>'
                '<path d="M40 180 C40 120 160 120 160 180 Z" fill="#f6f8fc" stroke="%s" stroke-width="6"/>' % (INK, INK))
    elif kind == 1:
        body = "".join('<rect x="%d" y="%d" width="34" height="%d" fill="#f6f8fc" stroke="%s" stroke-width="5"/>'
                       % (30 + 50 * i, 180 - h, h, INK) for i, h in enumerate((60, 110, 150)))
    elif kind == 2:
        body = ('<rect x="20" y="40" width="160" height="120" rx="14" fill="#f6f8fc" stroke="%s" stroke-width="6"/>'
                '<path d="M80 70 L130 100 L80 130 Z" fill="%s"/>' % (INK, ACCENT))
    else:
        body = ('<circle cx="100" cy="100" r="50" fill="#f6f8fc" stroke="%s" stroke-width="6"/>'
                '<circle cx="100" cy="100" r="16" fill="%s"/>' % (INK, INK)
                + "".join('<rect x="92" y="20" width="16" height="34" fill="%s" transform="rotate(%d 100 100)"/>'
                          % (INK, a) for a in range(0, 360, 45)))
    return svg(200, 200, body)


PICTURES = {
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "title": strip(["MY DATA"], 640, 64, 38),
    "panels": menus.panel_sheet(MENU_COLOURS, 400, 560),
    "panel_labels": labels(MENU_LABELS, 380, 80, 40),
    "panel_frame": frame(420, 580),
    "grey": plate(400, 560, menus.GREY, 0.75),
    "window": plate(1400, 150, "#eef1f8"),
    "mark_player": mark(0),
    "mark_records": mark(1),
    "mark_viewing": mark(2),
    "mark_options": mark(3),
}
CELLS = {"panels": 4, "panel_labels": 4}


def mydata_menu():
    menus.PICTURES.update(PICTURES)
    menus.CELLS.update(CELLS)
    L = MenuLayout("mydata", list(PICTURES))
    marks = ["mark_player", "mark_records", "mark_viewing", "mark_options"]
    for i, name in enumerate(MENU_PANELS):
        c = Casts()
        root = c.plain(name + "_root", -690 + 460 * i, 40, [
            c.image(name + "_bg", 0, 0, 400, 560, L.crop("panels", i)),
            c.image(name + "_mark", 0, 60, 200, 200, L.crops(marks[i])),
            c.image(name + "_label", 0, -150, 380, 80, L.crop("panel_labels", i)),
            c.image(name + "_grey", 0, 0, 400, 560, L.crops("grey"), alpha=0),
            c.image(name + "_frame", 0, 0, 420, 580, L.crops("panel_frame"), alpha=0)])
        L.layer(name, [root], panel_animations(name + "_root", name + "_frame", name + "_grey", False))
    window_layer(L, "message_window", "sysfont0", -420)
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    L.layer("index_mydata", [root], fade_pair("index_root"))
    return L


if __name__ == "__main__":
    menus.write("mydata/mydata/mydata.narc", mydata_menu())
