#!/usr/bin/env python3
"""Writes the league screen's layout and pictures into assets/internet/puzzleleague.narc.

Scene "puzzleleague": the title "index_puzzleleague", the description window "message_window"
(text cast "sysfont0"), the player window "player_window" (character picture "chara" and name
"chara_name" of 24 pictures each, the icon casts over the placeholder textures
"dummy_playericon_*_m", the name cast "sysfont0" and the six text casts of the player's
standing), the league badge "league_comp", the panel behind the buttons
"button_panel_window" and the three buttons "sagasu_button", "ranking_button" and
"setting_button". Scene "league_rule_select_popup": the rule window "window_popup_bg" (its two
text casts, the anchors of the option buttons and of their arrows, and the dark box
"white_box2_black"), the option button "on_off_button" (logo pictures 0-6: both rules,
classic, four latency filter steps, Blaze), the arrow pair "arrow_lr" and the OK button
"ok_button". Names are those the screen looks up; places, sizes and pictures are this file's
choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/puzzleleague.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cabinet_entry import chara_faces  # noqa: E402
from cabinet_overlays import Project  # noqa: E402
from charaselect import ACCENT, FONT, INK, NAMES, Casts, anim, dark, held, plate, strip, svg  # noqa: E402
from menus import fade_pair, frame, keys, labels, panel_animations, pose, text_cast  # noqa: E402
from nettop import add_layer, arrow, button_animations, window_animations  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

BUTTONS = ["sagasu_button", "ranking_button", "setting_button"]
BUTTON_LABELS = ["SEARCH", "RANKING", "SETTINGS"]
BUTTON_COLOURS = ["#3aa655", "#4f8fd8", "#8a64c8"]
# The option logos by picture: 0-1 and 6 the rule choice, 2-5 the latency filter steps.
OPTION_LOGOS = ["BOTH RULES", "CLASSIC", "FILTER OFF", "UP TO 50 MS", "UP TO 100 MS", "UP TO 200 MS", "BLAZE"]


def icon_part(kind):
    """The icon placeholders, replaced by the player's icon parts."""
    if kind == "bg":
        return svg(128, 128, '<rect x="0" y="0" width="128" height="128" rx="20" fill="#c9ced9"/>')
    if kind == "chara":
        return svg(128, 128, '<circle cx="64" cy="64" r="40" fill="#8a93a6"/>')
    return svg(128, 128, '<rect x="4" y="4" width="120" height="120" rx="20" fill="none" stroke="%s" stroke-width="8"/>'
               % INK)


def badge():
    return svg(360, 120, '<rect x="4" y="4" width="352" height="112" rx="56" fill="%s" stroke="%s" stroke-width="6"/>'
               '<text x="180" y="76" font-family="%s" font-weight="bold" font-size="44" fill="%s" '
               'text-anchor="middle">LEAGUE</text>' % (ACCENT, INK, FONT, INK))


def row_labels(texts, width, height, size):
    """Dark labels, left aligned, one a row."""
    rows = ['<text x="8" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s">%s</text>'
            % (i * height + height // 2 + size // 3, FONT, size, INK, text) for i, text in enumerate(texts)]
    return svg(width, height * len(texts), "\n".join(rows))


PICTURES = {
    "title_bar": plate(1920, 76, "#2f5f9e", 1, 0),
    "title": strip(["PUZZLE LEAGUE"], 640, 64, 38),
    "window": plate(1400, 150, "#eef1f8"),
    "player_plate": plate(1100, 560, "#eef1f8", 0.96),
    "faces": chara_faces(),
    "names": labels(NAMES, 240, 56, 34, fill=INK),
    "player_labels": row_labels(["GRADE", "RATING", "HOME", "LEAGUE", "AREA RANK", "NATIONAL RANK"], 300, 56, 28),
    "icon_shadow": svg(132, 132, '<rect x="0" y="0" width="132" height="132" rx="22" fill="#1c2133" opacity="0.35"/>'),
    "dummy_playericon_bg_m": icon_part("bg"),
    "dummy_playericon_chara_m": icon_part("chara"),
    "dummy_playericon_frame_m": icon_part("frame"),
    "league_badge": badge(),
    "button_panel": plate(560, 520, "#dfe5f1", 0.92),
    "button_labels": labels(BUTTON_LABELS, 480, 120, 48),
    "button_sagasu": plate(480, 120, BUTTON_COLOURS[0], 1, 30),
    "button_ranking": plate(480, 120, BUTTON_COLOURS[1], 1, 30),
    "button_setting": plate(480, 120, BUTTON_COLOURS[2], 1, 30),
    "button_frame": frame(500, 140),
    "popup_window": plate(1100, 640, "#f6f8fc"),
    "popup_titles": strip(["LEAGUE SETTINGS", "RULE", "LATENCY FILTER"], 360, 56, 30, plate=ACCENT, fill=INK),
    "white_box": plate(520, 96, INK, 0.85),
    "option_plates": None,
    "option_logos": labels(OPTION_LOGOS, 400, 80, 34),
    "option_frame": frame(460, 104),
    "arrow_right": arrow(True),
    "arrow_left": arrow(False),
    "ok_plates": svg(300, 168, '<rect x="2" y="2" width="296" height="80" rx="36" fill="#3aa655" stroke="%s" '
                     'stroke-width="4"/><rect x="2" y="86" width="296" height="80" rx="36" fill="#7f8a99" '
                     'stroke="%s" stroke-width="4"/>' % (INK, INK)),
    "ok_labels": labels(["OK", "OK"], 260, 70, 44),
}
CELLS = {"faces": 24, "names": 24, "player_labels": 6, "button_labels": 3, "popup_titles": 3, "option_plates": 2,
         "option_logos": len(OPTION_LOGOS), "ok_plates": 2, "ok_labels": 2}


def option_plates():
    """Picture 0 the lit plate, 1 the unlit one."""
    return svg(440, 168, '<rect x="2" y="2" width="436" height="80" rx="36" fill="#4f8fd8" stroke="%s" stroke-width="4"/>'
               '<rect x="2" y="86" width="436" height="80" rx="36" fill="#7f8a99" stroke="%s" stroke-width="4"/>'
               % (INK, INK))


PICTURES["option_plates"] = option_plates()


class LeagueLayout(Project):
    """The project: one texture list for the screen and its popup."""

    def __init__(self):
        super().__init__("puzzleleague", list(PICTURES))

    def crops(self, picture, first=0, count=None):
        t = self.pictures.index(picture)
        n = CELLS.get(picture, 1) if count is None else count
        return [[0, t, i] for i in range(first, first + n)]

    def crop(self, picture, cell):
        return [[0, self.pictures.index(picture), cell]]

    def texture(self, picture):
        header = PICTURES[picture].split('"')
        width, height = int(header[3]), int(header[5])
        count = CELLS.get(picture, 1)
        return {"name": picture, "width": width, "height": height,
                "cells": [[0, i / count, 1, (i + 1) / count] for i in range(count)]}


# The player window sits left, the buttons right, the description below both.
PLAYER_AT = (-300, 60)
ICON_AT = (-700, 240)
BUTTON_X = 580
BUTTON_YS = [190, 40, -110]


def league_scene(L):
    layers = L.scene("puzzleleague")
    c = Casts()
    px, py = PLAYER_AT
    casts = [c.image("player_plate", 0, 0, 1100, 560, L.crops("player_plate")),
             c.image("chara", -400, 10, 160, 160, L.crops("faces")),
             c.image("chara_name", -400, -110, 240, 56, L.crops("names")),
             dark(text_cast(c, "sysfont0", 60, 200, 560, 64, 0))]
    ix, iy = ICON_AT[0] - px, ICON_AT[1] - py
    casts.append(c.image("dummy_playericon", ix + 6, iy - 6, 132, 132, L.crops("icon_shadow"), hidden=True))
    for part, picture in zip(("dummy_playericon_bg", "dummy_playericon_chara", "dummy_playericon_frame"),
                             ("dummy_playericon_bg_m", "dummy_playericon_chara_m", "dummy_playericon_frame_m")):
        casts.append(c.image(part, ix, iy, 128, 128, L.crops(picture), hidden=True))
    # Each standing row: its label left, its text cast right.
    for k, name in enumerate(["danni_sysfont", "reito_sysfont", "syusinti_sysfont", "syozoku_sysfont", "tiiki_sysfont",
                              "zenkoku_sysfont"]):
        y = 120 - 56 * k
        casts.append(c.image("player_label%d" % k, -90, y, 300, 56, L.crop("player_labels", k)))
        casts.append(dark(text_cast(c, name, 280, y, 340, 50, 0)))
    root = c.plain("player_root", px, py, casts)
    add_layer(layers, "player_window", [root], fade_pair("player_root") + [held("loop", 60, True)])

    c = Casts()
    root = c.plain("badge_root", BUTTON_X, 380, [c.image("badge", 0, 0, 360, 120, L.crops("league_badge"))])
    add_layer(layers, "league_comp", [root], [pose("badge_root", (0, 255), (1.6, 1), {}, 14, False, "in"),
                                              pose("badge_root", (255, 255), (1, 1.06), {}, 30, False, "loop"),
                                              pose("badge_root", (255, 0), (1, 0.8), {}, 10, False, "out")])
    layers[-1]["animations"][1]["loop"] = True

    c = Casts()
    root = c.plain("panel_root", BUTTON_X, 40, [c.image("panel", 0, 0, 560, 520, L.crops("button_panel"))])
    add_layer(layers, "button_panel_window", [root], fade_pair("panel_root"))

    for i, name in enumerate(BUTTONS):
        c = Casts()
        plate_picture = ["button_sagasu", "button_ranking", "button_setting"][i]
        root = c.plain(name + "_root", BUTTON_X, BUTTON_YS[i], [
            c.image(name + "_bg", 0, 0, 480, 120, L.crops(plate_picture)),
            c.image(name + "_label", 0, 0, 480, 120, L.crop("button_labels", i)),
            c.plain(name + "_grey"),
            c.image(name + "_frame", 0, 0, 500, 140, L.crops("button_frame"), alpha=0)])
        add_layer(layers, name, [root], panel_animations(name + "_root", name + "_frame", name + "_grey", False))

    c = Casts()
    root = c.plain("window_root", 0, -400, [c.image("window", 0, 0, 1400, 150, L.crops("window")),
                                           text_cast(c, "sysfont0", 0, 0, 1300, 120)])
    add_layer(layers, "message_window", [root], fade_pair("window_root") + [held("loop", 60, True)])

    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    add_layer(layers, "index_puzzleleague", [root], fade_pair("index_root"))


def rule_popup_scene(L):
    layers = L.scene("league_rule_select_popup")
    c = Casts()
    rows = [150, -60]
    root = c.plain("null_popup_position", 0, 20, [
        c.image("window", 0, 0, 1100, 640, L.crops("popup_window")),
        c.image("title", 0, 270, 360, 56, L.crop("popup_titles", 0)),
        c.image("rule_title", -360, rows[0] + 70, 360, 56, L.crop("popup_titles", 1)),
        c.image("rtt_title", -360, rows[1] + 70, 360, 56, L.crop("popup_titles", 2)),
        c.image("white_box2_black", 0, rows[1], 520, 96, L.crops("white_box"), alpha=110),
        text_cast(c, "sysfont1", 0, rows[0] - 64, 960, 40),
        text_cast(c, "sysfont2", 0, rows[1] - 64, 960, 40),
        c.plain("pos_on_off_button1", 0, rows[0]), c.plain("pos_on_off_button2", 0, rows[1]),
        c.plain("pos_left_arrow1", -320, rows[0]), c.plain("pos_left_arrow2", -320, rows[1]),
        c.plain("pos_right_arrow1", 320, rows[0]), c.plain("pos_right_arrow2", 320, rows[1])])
    add_layer(layers, "window_popup_bg", [root], window_animations("null_popup_position"))

    c = Casts()
    root = c.plain("on_off_button", 0, 0, [
        c.image("on_off_button_panel", 0, 0, 440, 84, L.crops("option_plates")),
        c.image("on_off_button_panel_logo_on", 0, 0, 400, 80, L.crops("option_logos")),
        c.image("on_off_button_panel_logo_off", 0, 0, 400, 80, L.crops("option_logos"), alpha=0),
        c.image("on_off_button_frame", 0, 0, 460, 104, L.crops("option_frame"), alpha=0)])
    add_layer(layers, "on_off_button", [root], button_animations("on_off_button", "on_off_button_frame"))

    c = Casts()
    root = c.plain("arrow_button", 0, 0, [
        c.plain("null_tab_arrow_left", -300, 0, [c.image("arrow_left_mark", 0, 0, 60, 80, L.crops("arrow_left"))]),
        c.plain("null_tab_arrow_right", 300, 0, [c.image("arrow_right_mark", 0, 0, 60, 80, L.crops("arrow_right"))])])

    def nudge(name, cast, x0):
        return anim(name, 8, [{"cast": cast, "tracks": [keys("positionX", [(0, x0), (8, 0)])]}])
    add_layer(layers, "arrow_lr", [root], [pose("arrow_button", (0, 255), (0.6, 1), {}, 10, False, "in"),
                                           pose("arrow_button", (255, 255), (1, 1), {}, 60, True, "loop"),
                                           pose("arrow_button", (255, 0), (1, 0.6), {}, 10, False, "out"),
                                           nudge("press_l", "arrow_left_mark", -24),
                                           nudge("press_r", "arrow_right_mark", 24)])

    c = Casts()
    root = c.plain("null_ok_button", 0, -220, [
        c.image("ok_button_panel", 0, 0, 300, 84, L.crops("ok_plates")),
        c.image("ok_button_logo", 0, 0, 260, 70, L.crops("ok_labels")),
        c.image("ok_button_frame", 0, 0, 320, 104, L.crops("option_frame"), alpha=0)])
    add_layer(layers, "ok_button", [root], button_animations("null_ok_button", "ok_button_frame"))


def write():
    L = LeagueLayout()
    league_scene(L)
    rule_popup_scene(L)
    folder = os.path.join(ASSETS, "internet", "puzzleleague.narc")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pack = os.path.join(folder, "01-puzzleleague.packed.texpack")
    os.makedirs(pack)
    with open(os.path.join(folder, "00-puzzleleague.json"), "w") as out:
        json.dump(L.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in L.pictures:
        with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
            out.write(PICTURES[picture])


if __name__ == "__main__":
    write()
