#!/usr/bin/env python3
"""Writes the league match standby's layout ("internet/standby_puzzleleague.narc") into assets/.

Scene "standby_puzzleleague": the heading "index_machiuke" (its "sab_index_logo" shows the
match's rule family), the "vs_panel" between the sides, per side a frame panel, a character
panel (24 character pictures, a "you" or "rival" logo, the ready mark's anchor), an info
panel (name and six texts, the line-quality icon's anchor), a greeting balloon drawn from
texture slots 6 and 7, a league mark of six types and a league-change sign with two league
pictures of fifteen; the "sankauketuke" notice while side 1 is empty, the line-quality icon,
the button area with its two anchors, the button, the ready mark, the countdown with two
digits and a hidden greeting thumbnail strip. Layers, casts and animations are the names the
screen looks up; places, sizes and pictures are this file's choice. Run it again after a
change and commit what it writes:

    python3 tools/layouts/standby_puzzleleague.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from charaselect import ACCENT, INK, PANEL, PAPER, Casts, anim, held, plate, strip, svg, write_elsewhere  # noqa: E402
from menus import MenuLayout, fade_pair, keys, labels, panel_animations, pose, text_cast  # noqa: E402

SIDES = ("1p", "2p")
SIDE_X = (-480, 480)
SIDE_COLOURS = ("#0e93cb", "#eb2e66")
# From top to bottom: the heading (its foot at y 462), the sides' panels, the row of buttons,
# the guide bar (its top at y -452). The buttons sit between the panels' foot and the bar
# with room for their highlight (the cursor's frame at its largest), and come and go
# sideways, so that no frame of theirs is drawn over a panel or over the bar.
PANEL_Y, PANEL_HEIGHT = 58, 714
BUTTON_Y, BUTTON_SIZE, BUTTON_FRAME = -380, (380, 100), (400, 120)
BUTTON_AWAY = 1700
INFO_LABELS = ["RANK", "RATING", "LEAGUE", "HOMETOWN", "AREA RANK", "NATION RANK"]
# Where each info text sits on the info plate (sysfont2 to sysfont7, right-aligned in a box
# of 180), its label at the left of its column.
INFO_PLACES = [(-110, 30), (-110, -30), (-110, -90), (240, 30), (240, -30), (240, -90)]
LABEL_X = {-110: 10, 240: 180}
TIER_COLOURS = ["#b08d57", "#c0c6d0", "#e8c040", "#5ac8c8", "#c070e0", "#f05050"]


def info_plate():
    rows = ['<rect x="2" y="2" width="346" height="146" rx="12" fill="#eef1f8" stroke="%s" stroke-width="3"/>' % INK,
            '<rect x="12" y="10" width="326" height="30" rx="8" fill="#dfe6f5"/>']
    for label, (x, y) in zip(INFO_LABELS, INFO_PLACES):
        rows.append('<text x="%d" y="%d" font-family="Comfortaa" font-size="11" fill="%s">%s</text>'
                    % (LABEL_X[x], 75 - y // 2 + 4, INK, label))
    return svg(350, 150, "".join(rows))


def tier_marks():
    rows = []
    for i, colour in enumerate(TIER_COLOURS):
        y = i * 96
        rows.append('<path d="M48 %d L60 %d L92 %d L66 %d L76 %d L48 %d L20 %d L30 %d L4 %d L36 %d Z" fill="%s" '
                    'stroke="%s" stroke-width="3"/>' % (y + 6, y + 36, y + 38, y + 58, y + 90, y + 72, y + 90, y + 58,
                                                        y + 38, y + 36, colour, INK))
    return svg(96, 96 * 6, "".join(rows))


def latency_bars():
    rows = []
    for level in range(4):
        y = level * 48
        for bar in range(4):
            colour = "#3aa655" if bar < level + 1 and level > 0 else ("#e05050" if bar == 0 else "#c8ccd8")
            rows.append('<rect x="%d" y="%d" width="14" height="%d" rx="3" fill="%s" stroke="%s" stroke-width="2"/>'
                        % (6 + bar * 20, y + 40 - 9 * (bar + 1), 9 * (bar + 1), colour, INK))
    return svg(90, 48 * 4, "".join(rows))


def balloon_frame():
    # A rim only: the greeting picture inside brings its own tail.
    return svg(200, 110, '<rect x="6" y="6" width="188" height="90" rx="24" fill="none" stroke="%s" stroke-width="10"/>'
               % PAPER)


PICTURES = {
    "sl_title_bar": plate(1920, 76, PANEL, 1, 0),
    "sl_index_logos": strip(["LEAGUE MATCH  CLASSIC", "LEAGUE MATCH  BLAZE"], 720, 64, 34),
    "sl_side_panels": menus.panel_sheet(list(SIDE_COLOURS), 760, 820),
    "sl_info": info_plate(),
    "sl_vs": svg(200, 200, '<circle cx="100" cy="100" r="94" fill="%s" stroke="%s" stroke-width="6"/>'
                 '<text x="100" y="124" font-family="Comfortaa" font-weight="bold" font-size="72" fill="%s" '
                 'text-anchor="middle">VS</text>' % (ACCENT, INK, INK)),
    "sl_waiting": strip(["WAITING FOR AN OPPONENT"], 700, 120, 40, plate="#3a4660"),
    "sl_balloon_1p": plate(320, 160, "#ffffff", 1, 24, 1),
    "sl_balloon_2p": plate(320, 160, "#ffffff", 1, 24, 1),
    "sl_balloon_frame": balloon_frame(),
    "sl_who": strip(["YOU", "RIVAL"], 160, 48, 28, plate=ACCENT, fill=INK),
    "sl_tiers": tier_marks(),
    "sl_change": strip(["PROMOTION!", "DEMOTION"], 360, 70, 38, plate=ACCENT, fill=INK),
    "sl_ranks": strip(["LEAGUE %d" % (15 - p) for p in range(15)], 220, 56, 28),
    "sl_latency": latency_bars(),
    "sl_button": plate(BUTTON_SIZE[0], BUTTON_SIZE[1], "#3a6fb0", 1, 36),
    "sl_button_logos": labels(["GREETING", "READY", "CANCEL READY"], 360, 80, 40),
    "sl_button_frame": menus.frame(BUTTON_FRAME[0], BUTTON_FRAME[1]),
    "sl_grey": plate(BUTTON_SIZE[0], BUTTON_SIZE[1], menus.GREY, 0.75, 36),
    "sl_ok": svg(160, 80, '<rect x="3" y="3" width="154" height="74" rx="30" fill="#3aa655" stroke="%s" stroke-width="4"/>'
                 '<text x="80" y="56" font-family="Comfortaa" font-weight="bold" font-size="44" fill="%s" '
                 'text-anchor="middle">OK</text>' % (INK, PAPER)),
    "sl_digits": labels([str(d) for d in range(10)], 96, 120, 96, fill=ACCENT),
    "sl_time": plate(240, 150, "#eef1f8", 1, 30),
    "sl_thumb": plate(120, 120, "#dfe6f5", 1, 12),
}
CELLS = {"sl_index_logos": 2, "sl_side_panels": 2, "sl_who": 2, "sl_tiers": 6, "sl_change": 2, "sl_ranks": 15,
         "sl_latency": 4, "sl_button_logos": 3, "sl_digits": 10}
# Texture slots 6 and 7 are the balloons the screen replaces with a greeting's picture.
ORDER = ["sl_title_bar", "sl_index_logos", "sl_side_panels", "sl_info", "sl_vs", "sl_waiting", "sl_balloon_1p",
         "sl_balloon_2p", "sl_balloon_frame", "sl_who", "sl_tiers", "sl_change", "sl_ranks", "sl_latency", "sl_button",
         "sl_button_logos", "sl_button_frame", "sl_grey", "sl_ok", "sl_digits", "sl_time", "sl_thumb", "characters"]
ICON_SIZE = 128


class StandbyLayout(MenuLayout):
    """The menu layout with the character sheet of character select's pictures."""

    picture_size = ICON_SIZE

    def texture(self, picture):
        if picture == "characters":
            s = ICON_SIZE
            return {"name": "characters", "width": 8 * s, "height": 3 * s,
                    "cells": [[(i % 8) / 8, (i // 8) / 3, (i % 8 + 1) / 8, (i // 8 + 1) / 3] for i in range(24)]}
        return MenuLayout.texture(self, picture)

    def crops(self, picture, count=None):
        if picture == "characters":
            return [[0, self.pictures.index(picture), i] for i in range(24)]
        return MenuLayout.crops(self, picture, count)


def slide(root, x_from, x_to, alpha, end, name):
    a0, a1 = alpha
    return anim(name, end, [{"cast": root, "tracks": [keys("positionX", [(0, x_from), (end, x_to)]),
                                                      keys("alpha", [(0, a0), (end, a1)])]}])


def side_layers(L, s, side):
    x = SIDE_X[s]
    away = x * 2.2
    c = Casts()
    root = c.plain("panel_root_" + side, x, PANEL_Y, [c.image("panel_" + side, 0, 0, 760, PANEL_HEIGHT, L.crop("sl_side_panels", s),
                                                          alpha=150)])
    L.layer("machiuke_panel_" + side, [root], [slide("panel_root_" + side, away, x, (0, 255), 14, "in"),
                                               slide("panel_root_" + side, x, away, (255, 0), 12, "out")])

    c = Casts()
    root = c.plain("chara_root_" + side, x, 190, [
        c.image(side + "_chara", 0, 0, 340, 340, L.crops("characters")),
        c.image(side + "_logo", -210, -150, 160, 48, L.crops("sl_who")),
        c.plain("pos_kettei_" + side, 210, -130)])
    L.layer("machiuke_chara_" + side, [root], [slide("chara_root_" + side, away, x, (0, 255), 16, "in"),
                                               slide("chara_root_" + side, x, away, (255, 0), 12, "out")])

    c = Casts()
    texts = [text_cast(c, "machiuke_%s_sysfont1" % side, 0, 110, 620, 50)]
    for i, (tx, ty) in enumerate(INFO_PLACES):
        texts.append(text_cast(c, "machiuke_%s_sysfont%d" % (side, i + 2), tx, ty, 180, 44, 2))
    root = c.plain("info_root_" + side, x, -140, [c.image("info_" + side, 0, 0, 700, 300, L.crops("sl_info"))] + texts +
                   [c.plain("pos_latency_icon", 290, 110)])
    L.layer("machiuke_info_" + side, [root], [slide("info_root_" + side, away, x, (0, 255), 18, "in"),
                                              slide("info_root_" + side, x, away, (255, 0), 12, "out")])


def balloon_layers(L, s, side):
    x = SIDE_X[s] + (170 if s == 0 else -170)
    c = Casts()
    root = c.plain("greeting_root_" + side, x, 330, [
        c.image("greeting_frame_" + side, 0, 0, 400, 220, L.crops("sl_balloon_frame")),
        c.image("greeting_picture_" + side, 0, 10, 360, 180, L.crops("sl_balloon_" + side))])
    L.layer("greeting_" + side, [root], [pose("greeting_root_" + side, (0, 255), (0.3, 1), {}, 10, False, "in"),
                                         pose("greeting_root_" + side, (255, 0), (1, 0.6), {}, 10, False, "out")])


def mark_layers(L, s, side):
    c = Casts()
    icons = [c.image("icon%d" % (t + 1), 0, 0, 110, 110, L.crop("sl_tiers", t), alpha=0) for t in range(6)]
    root = c.plain("comp_root_" + side, SIDE_X[s] + (-300 if s == 0 else 300), 330, icons)
    poses = []
    for t in range(6):
        poses.append(anim("typ_icon%d" % (t + 1), 1, [{"cast": "icon%d" % (k + 1), "tracks": [
            keys("alpha", [(0, 255 if k == t else 0)], "constant")]} for k in range(6)]))
    L.layer("league_comp_" + side, [root], [pose("comp_root_" + side, (0, 255), (2, 1), {}, 12, False, "in"),
                                            pose("comp_root_" + side, (255, 0), (1, 0.5), {}, 10, False, "out"),
                                            anim("loop", 90, [{"cast": "comp_root_" + side, "tracks": [
                                                keys("rotation", [(0, 0.0), (45, 0.12), (90, 0.0)])]}], True)] + poses)

    c = Casts()
    root = c.plain("change_root_" + side, SIDE_X[s], 95, [
        c.image("change_promoted_" + side, 0, 90, 360, 70, L.crop("sl_change", 0)),
        c.image("change_demoted_" + side, 0, 90, 360, 70, L.crop("sl_change", 1)),
        c.image("league_rank0_" + side, -140, 0, 220, 56, L.crops("sl_ranks")),
        c.image("league_rank1_" + side, 140, 0, 220, 56, L.crops("sl_ranks"))])
    shown = lambda up, a0, a1, end, name: anim(name, end, [
        {"cast": "change_root_" + side, "tracks": [keys("alpha", [(0, a0), (end, a1)])]},
        {"cast": "change_promoted_" + side, "tracks": [keys("alpha", [(0, 255 if up else 0)], "constant")]},
        {"cast": "change_demoted_" + side, "tracks": [keys("alpha", [(0, 0 if up else 255)], "constant")]}])
    L.layer("syoukaku_koukaku_" + side, [root], [shown(True, 0, 255, 14, "in_syoukaku"),
                                                 shown(True, 255, 0, 10, "out_syoukaku"),
                                                 shown(False, 0, 255, 14, "in_koukaku"),
                                                 shown(False, 255, 0, 10, "out_koukaku")])


def standby():
    menus.PICTURES.update(PICTURES)
    menus.CELLS.update(CELLS)
    L = StandbyLayout("standby_puzzleleague", ORDER)

    for s, side in enumerate(SIDES):
        side_layers(L, s, side)

    c = Casts()
    root = c.plain("waiting_root", SIDE_X[1], PANEL_Y, [c.image("waiting", 0, 0, 700, 120, L.crops("sl_waiting"))])
    L.layer("sankauketuke", [root], fade_pair("waiting_root") + [anim("loop", 80, [{"cast": "waiting_root", "tracks": [
        keys("alpha", [(0, 255), (40, 140), (80, 255)])]}], True)])

    c = Casts()
    root = c.plain("vs_root", 0, 100, [c.image("vs", 0, 0, 200, 200, L.crops("sl_vs"))])
    L.layer("vs_panel", [root], [pose("vs_root", (0, 255), (3, 1), {}, 14, False, "in"),
                                 pose("vs_root", (255, 0), (1, 0.5), {}, 10, False, "out"),
                                 pose("vs_root", (255, 255), (1, 1), {}, 60, True, "loop")])

    for s, side in enumerate(SIDES):
        balloon_layers(L, s, side)
        mark_layers(L, s, side)

    c = Casts()
    root = c.plain("pos", 0, 0, [c.image("latency_icon", 0, 0, 90, 48, L.crops("sl_latency"))])
    L.layer("latency_icon", [root], [held("typ_1p"), held("typ_2p"), pose("pos", (0, 255), (1, 1), {}, 10, False, "in"),
                                     pose("pos", (255, 0), (1, 1), {}, 10, False, "out")])

    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("index_bar", 0, 0, 1920, 76, L.crops("sl_title_bar")),
                                         c.image("sab_index_logo", -520, 0, 720, 64, L.crops("sl_index_logos"))])
    L.layer("index_machiuke", [root], fade_pair("index_root"))

    c = Casts()
    root = c.plain("button_area", 0, BUTTON_Y, [c.plain("pos_button2_0", -230, 0), c.plain("pos_button2_1", 230, 0)])
    move = lambda name, x0, x1: anim(name, 12, [{"cast": "button_area", "tracks": [keys("positionX", [(0, x0), (12, x1)])]}])
    L.layer("pos_button_2", [root], [move("in", -BUTTON_AWAY, 0), move("out", 0, BUTTON_AWAY),
                                     move("next", 0, BUTTON_AWAY), move("back", BUTTON_AWAY, 0)])

    c = Casts()
    bw, bh = BUTTON_SIZE
    root = c.plain("button_panel_shadow", 0, BUTTON_Y, [
        c.image("button_plate", 0, 0, bw, bh, L.crops("sl_button")),
        c.image("button_logo_on", 0, 0, 340, 76, L.crops("sl_button_logos")),
        c.image("button_logo_off", 0, 0, 340, 76, L.crops("sl_button_logos"), alpha=0),
        c.image("button_grey", 0, 0, bw, bh, L.crops("sl_grey"), alpha=0),
        c.image("button_frame", 0, 0, BUTTON_FRAME[0], BUTTON_FRAME[1], L.crops("sl_button_frame"), alpha=0)])
    animations = panel_animations("button_panel_shadow", "button_frame", "button_grey", False)
    animations.append(pose("button_panel_shadow", (255, 255), (1, 1), {"button_frame": (0, 0), "button_grey": (190, 190)},
                           60, True, "loop_black"))
    L.layer("button", [root], animations)

    c = Casts()
    root = c.plain("mark_ok", 0, 0, [c.image("ok", 0, 0, 160, 80, L.crops("sl_ok"))])
    L.layer("mark_ok", [root], [pose("mark_ok", (0, 255), (2, 1), {}, 10, False, "in"),
                                pose("mark_ok", (255, 0), (1, 0.5), {}, 8, False, "out")])

    c = Casts()
    root = c.plain("time_root", 0, -120, [c.image("time_plate", 0, 0, 240, 150, L.crops("sl_time")),
                                         c.image("time_number0", -40, 0, 80, 110, L.crops("sl_digits")),
                                         c.image("time_number1", 40, 0, 80, 110, L.crops("sl_digits"))])
    L.layer("time", [root], fade_pair("time_root"))

    for k, name in enumerate(["greeting_tmb1", "greeting_tmb2", "greeting_tmb3", "greeting_tmb_arrow"]):
        c = Casts()
        root = c.plain(name + "_root", -300 + 200 * k, -300, [c.image(name + "_plate", 0, 0, 120, 120, L.crops("sl_thumb"))])
        L.layer(name, [root], fade_pair(name + "_root"))
    return L


if __name__ == "__main__":
    # Character select's writer knows the character sheet; it writes into assets/internet/.
    write_elsewhere(("internet",), PICTURES, CELLS, "standby_puzzleleague.narc", standby())
