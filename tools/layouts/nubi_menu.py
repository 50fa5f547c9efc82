#!/usr/bin/env python3
"""Writes the tournament's pause window and banner into assets/vost/Nubi/menu/nubi_menu.narc.

Scene "pause_menu": the window "pause_index_2" with its two panel anchors "lay_panel_1" and
"lay_panel_2" (and the unused player marks "player_L" / "player_R"), the option panel
"pause_panel" (the screen copies it for the second option; its label casts "font_on" and
"font_off" show pattern 16 or 17), and the banner "pause_index_3" that stands behind the
controller window and the champion page. The window's other pages ("pause_index_4" ...,
"replay_panel") are empty: the screen only hides them. Names are those the screen looks up;
places, sizes and pictures are this file's choice. Run it again after a change and commit
what it writes:

    python3 tools/layouts/nubi_menu.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import charaselect as cs  # noqa: E402
from charaselect import Casts, anim, fade, held, track, svg, strip, plate  # noqa: E402

INK, PAPER, ACCENT, PANEL = cs.INK, cs.PAPER, cs.ACCENT, cs.PANEL

PANEL_W, PANEL_H = 560, 84
PANEL_Y = [70, -60]
# The option labels stand at patterns 16 and 17 of the panels' label casts; the patterns
# below them show the first label.
OPTIONS = ["CONTINUE", "END TOURNAMENT"]
LABEL_PATTERNS = 18


def alpha(cast, keys):
    return {"cast": cast, "tracks": [track("alpha", keys)]}


def scale(cast, keys):
    return {"cast": cast, "tracks": [track("scaleX", keys), track("scaleY", keys)]}


def lit(cast_on, cast_off, on):
    """The label casts of a lit (on) or dim (off) panel."""
    return [{"cast": cast_on, "tracks": [track("alpha", [[0, 255 if on else 0]], "constant")]},
            {"cast": cast_off, "tracks": [track("alpha", [[0, 0 if on else 255]], "constant")]}]


def pause_layout():
    L = cs.Layout("pause_menu", ["window", "title", "panel_on", "panel_off", "labels_on", "labels_off", "players",
                                 "banner"])
    L.pictures.remove("characters")

    c = Casts()
    window = c.plain("window_root", 0, 0, [
        c.image("window", 0, 0, 760, 400, L.crops("window")),
        c.image("title", 0, 140, 420, 64, L.crops("title")),
        c.plain("lay_panel_1", 0, PANEL_Y[0]), c.plain("lay_panel_2", 0, PANEL_Y[1]),
        c.image("player_L", -300, 140, 96, 40, [L.crops("players", 2)[0]], hidden=True),
        c.image("player_R", 300, 140, 96, 40, [L.crops("players", 2)[1]], hidden=True)])
    L.layer("pause_index_2", [window],
            [anim("in", 12, [alpha("window_root", [[0, 0], [12, 255]]), scale("window_root", [[0, 0.8], [12, 1]])]),
             held("loop", 60, True), fade("out", "window_root", False)])

    c = Casts()
    band = c.plain("banner_root", 0, 0, [c.image("banner", 0, 0, 1920, 640, L.crops("banner"))])
    L.layer("pause_index_3", [band],
            [fade("in", "banner_root", True), held("loop", 60, True), fade("out", "banner_root", False)])

    c = Casts()
    on_crops = [L.crops("labels_on", 2)[0]] * 16 + L.crops("labels_on", 2)
    off_crops = [L.crops("labels_off", 2)[0]] * 16 + L.crops("labels_off", 2)
    panel = c.plain("pos", 0, 0, [c.image("panel_on", 0, 0, PANEL_W, PANEL_H, L.crops("panel_on")),
                                  c.image("panel_off", 0, 0, PANEL_W, PANEL_H, L.crops("panel_off")),
                                  c.image("font_on", 0, 0, PANEL_W - 40, PANEL_H - 24, on_crops),
                                  c.image("font_off", 0, 0, PANEL_W - 40, PANEL_H - 24, off_crops)])

    def look(name, on, end=1, loop=False, extra=None):
        return anim(name, end, lit("panel_on", "panel_off", on) + lit("font_on", "font_off", on) + (extra or []), loop)

    grow_in = alpha("pos", [[0, 0], [10, 255]])
    fade_out = alpha("pos", [[0, 255], [10, 0]])
    L.layer("pause_panel", [panel],
            [look("in_on", True, 10, extra=[grow_in]), look("in_off", False, 10, extra=[grow_in]),
             look("loop_on", True, 40, True, [scale("panel_on", [[0, 1], [20, 1.04], [40, 1]])]),
             look("loop_off", False, 40, True),
             look("on", True, 6, extra=[scale("pos", [[0, 0.94], [6, 1]])]), look("off", False, 6),
             look("press", True, 14, extra=[scale("pos", [[0, 1], [5, 1.12], [14, 1]])]),
             look("out_on", True, 10, extra=[fade_out]), look("out_off", False, 10, extra=[fade_out])])

    # Pages of the match's pause window that the tournament only keeps hidden.
    for name in ("pause_index_4", "pause_index_5", "pause_index_6", "pause_index_4_replay", "replay_panel"):
        c = Casts()
        L.layer(name, [c.plain(name + "_root", 0, 0)], [held("in", 1), held("loop", 60, True), held("out", 1)])
    return L


PICTURES = {
    "window": plate(760, 400, "#eef1f8", 0.96, shrink=4),
    "title": strip(["PAUSE"], 420, 64, 40),
    "panel_on": plate(PANEL_W, PANEL_H, ACCENT, shrink=2),
    "panel_off": plate(PANEL_W, PANEL_H, "#c8ccd8", shrink=2),
    "labels_on": svg(520, 120, "\n".join(
        '<text x="260" y="%d" font-family="%s" font-weight="bold" font-size="38" fill="%s" text-anchor="middle">%s</text>'
        % (i * 60 + 44, cs.FONT, INK, text) for i, text in enumerate(OPTIONS))),
    "labels_off": svg(520, 120, "\n".join(
        '<text x="260" y="%d" font-family="%s" font-weight="bold" font-size="38" fill="#5a6070" text-anchor="middle">%s</text>'
        % (i * 60 + 44, cs.FONT, text) for i, text in enumerate(OPTIONS))),
    "players": strip(["1P", "2P"], 96, 40, 24, plate=ACCENT, fill=INK),
    # A dim band: drawn small and stretched, it costs little to unpack.
    "banner": svg(96, 32, '<rect width="96" height="32" fill="%s" fill-opacity="0.55"/>'
                  '<rect y="0" width="96" height="1" fill="%s"/><rect y="31" width="96" height="1" fill="%s"/>'
                  % (INK, ACCENT, ACCENT)),
}
CELLS = {"labels_on": 2, "labels_off": 2, "players": 2}


def write(archive, layout):
    cs.write_elsewhere(("vost", "Nubi", "menu"), PICTURES, CELLS, archive, layout)


if __name__ == "__main__":
    write("nubi_menu.narc", pause_layout())
