#!/usr/bin/env python3
"""Writes the matching wait screens' layout ("internet/matching.narc") into assets/.

Scene "matching": the message window "window_bg" with its text cast "sysfont1", the turning
wait mark "matching_icon" (in, loop, out) and the heading "index_matching", whose logo and
its shadow carry two pictures each (0 league, 1 club). Layers, casts and animations are the
names the wait screens look up; places, sizes and pictures are this file's choice. Run it
again after a change and commit what it writes:

    python3 tools/layouts/matching.py
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from charaselect import ACCENT, INK, PANEL, Casts, anim, plate, strip, svg  # noqa: E402
from menus import MenuLayout, fade_pair, keys, pose, text_cast, write  # noqa: E402


def wait_mark():
    """Eight pieces in a ring, each a little brighter than the one before."""
    colours = ["#4f8fd8", "#e07a3c", "#5aa86a", "#e0c040", "#8a64c8", "#4f8fd8", "#e07a3c", "#5aa86a"]
    dots = []
    for k, colour in enumerate(colours):
        a = k * math.pi / 4
        dots.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" fill-opacity="%.2f" stroke="%s" stroke-width="3"/>'
                    % (80 + 54 * math.cos(a), 80 + 54 * math.sin(a), 12 + k, colour, 0.35 + k * 0.09, INK))
    return svg(160, 160, "".join(dots))


PICTURES = {
    "matching_bar": plate(1920, 76, PANEL, 1, 0),
    "matching_logos": strip(["LEAGUE MATCH", "CLUB MATCH"], 640, 64, 38),
    "matching_shadows": strip(["LEAGUE MATCH", "CLUB MATCH"], 640, 64, 38, fill=INK, plate="none"),
    "matching_window": plate(1400, 220, "#eef1f8"),
    "matching_mark": wait_mark(),
}
CELLS = {"matching_logos": 2, "matching_shadows": 2}


def matching():
    menus.PICTURES.update(PICTURES)
    menus.CELLS.update(CELLS)
    L = MenuLayout("matching", list(PICTURES))

    c = Casts()
    root = c.plain("window_root", 0, -300, [c.image("window", 0, 0, 1400, 220, L.crops("matching_window")),
                                            text_cast(c, "sysfont1", 0, 0, 1300, 180)])
    L.layer("window_bg", [root], fade_pair("window_root"))

    c = Casts()
    root = c.plain("mark_root", 0, 80, [c.image("mark", 0, 0, 160, 160, L.crops("matching_mark"))])
    spin = anim("loop", 60, [{"cast": "mark", "tracks": [keys("rotation", [(0, 0.0), (60, -2 * math.pi)])]}], True)
    L.layer("matching_icon", [root], [pose("mark_root", (0, 255), (0.5, 1), {}, 12, False, "in"), spin,
                                      pose("mark_root", (255, 0), (1, 0.5), {}, 10, False, "out")])

    c = Casts()
    root = c.plain("index_root", 0, 500, [
        c.image("index_bar", 0, 0, 1920, 76, L.crops("matching_bar")),
        c.image("index_matching_logo_shadow", -516, -4, 640, 64, L.crops("matching_shadows"), alpha=90),
        c.image("index_matching_logo", -520, 0, 640, 64, L.crops("matching_logos"))])
    L.layer("index_matching", [root], fade_pair("index_root"))
    return L


if __name__ == "__main__":
    write("internet/matching.narc", matching())
