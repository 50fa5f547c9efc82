#!/usr/bin/env python3
"""Writes the room making screen's layout ("internet/clubmake.narc") and the room key
keyboard's layout ("internet/keyboard.narc") into assets/.

"internet/clubmake.narc", scene "clubmake" (the first): the title "index_clubmake", the
settings panel "setting_panel" with its four panel titles, the position casts of every panel
and button, the panel selector's arrows "setting_arrow", the OK button "ok_panel", the OK mark
"ok_icon", the info panel "info_panel" (people, room tag and family pictures, the player's
icon parts and the rule rows' places), the key and style marks, and the three layers the
screen copies: "rule_panel", "info_rule_panel" and "people_roomtag_panel". Scene
"roomoption_popup": the room options window with its two option buttons, arrows and OK.
Scene "window02_popup": the room making question with its two buttons.

"internet/keyboard.narc", scene "keyboard": the key entry window, its four character places,
the key grid and the key cursor.

Layers, casts and animations are the names the screens look up; places, sizes and pictures
are this file's choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/clubmake.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cabinet_overlays import Project  # noqa: E402
from charaselect import ACCENT, FONT, INK, PAPER, Casts, anim, held, plate, strip, svg  # noqa: E402
from menus import fade_pair, frame, keys, labels, pose, text_cast  # noqa: E402
from nettop import add_layer, arrow, button_animations, focus_ring, lit_and_dim, window_animations  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

PANEL_TITLES = ["PLAY RULES", "PLAYERS", "GAME RULES", "ROOM TAG"]
ROOM_TAGS = ["ANYONE", "BEGINNERS", "PRACTICE", "SERIOUS", "FRIENDS"]
# Rule names by rule id (the picture of "rule_txt0a" is the rule id of the row's entry).
RULE_NAMES = ["POINTS TO WIN", "STYLE", "-", "MARGIN TIME", "START LEVEL", "GARBAGE RATE",
              "ERASE COUNT", "SPEED", "FALL SPEED", "HANDICAP", "OFFSETTING"]
# Pictures of a rule value shown as text, by value.
RULE_TEXTS = ["ON", "OFF", "-", "STANDARD"]
# Option button pictures by option value: option 1 0-1, option 2 2-5.
OPTION_TEXTS = ["KEY: ON", "KEY: OFF", "FILTER: NONE", "FILTER: 50 MS", "FILTER: 100 MS", "FILTER: 200 MS"]
# The keyboard's keys in reading order: the grid is ten wide.
KEYS = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [str(d) for d in range(10)] + ["DEL", "OK", "BACK"]
KEY_COLUMNS, KEY_ROWS = 10, 4
KEY_CELL = (110, 90)
CHARACTERS = [str(d) for d in range(10)] + [chr(c) for c in range(ord("A"), ord("Z") + 1)] + ["_"]

SETTING_AT = (-360, 20)
# The info panel ends above y -292: the lower right under it is where the waiting logo (its
# own layout's place, a 160 square around (720, -372)) turns while the room is being made, so
# the logo covers nothing of this screen. From the top: the player's icon beside the player
# count, the room tag and the rule family, the key and style marks, up to eight rule rows.
INFO_AT = (560, 80)
INFO_SIZE = (700, 736)


def people_roomtag_texts():
    """Two pictures per choice, unfocused and focused: people choices 0-2 (2, 3, 4 players),
    then room tags 0-4."""
    out = []
    for text in ["%d PLAYERS" % (c + 2) for c in range(3)] + ROOM_TAGS:
        out += [text, text]
    return out


def mark(text, fill):
    return svg(120, 60, '<rect x="2" y="2" width="116" height="56" rx="18" fill="%s" stroke="%s" stroke-width="3"/>'
               '<text x="60" y="40" font-family="%s" font-weight="bold" font-size="26" fill="%s" text-anchor="middle">'
               '%s</text>' % (fill, INK, FONT, INK, text))


def icon_part(fill):
    return svg(128, 128, '<rect x="4" y="4" width="120" height="120" rx="16" fill="%s" stroke="%s" stroke-width="4"/>'
               % (fill, INK))


def key_grid():
    w, h = KEY_CELL
    rows = []
    for k, text in enumerate(KEYS):
        x, y = (k % KEY_COLUMNS) * w, (k // KEY_COLUMNS) * h
        rows.append('<rect x="%d" y="%d" width="%d" height="%d" rx="14" fill="%s" stroke="%s" stroke-width="3"/>'
                    % (x + 4, y + 4, w - 8, h - 8, "#4f8fd8", INK))
        rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" '
                    'text-anchor="middle">%s</text>' % (x + w // 2, y + h // 2 + 12, FONT, 34 if len(text) == 1 else 26,
                                                       PAPER, text))
    return svg(w * KEY_COLUMNS, h * KEY_ROWS, "\n".join(rows))


def key_place(k):
    """The centre of key k on the grid, relative to the grid's centre (y up)."""
    w, h = KEY_CELL
    column, row = k % KEY_COLUMNS, k // KEY_COLUMNS
    return ((column - (KEY_COLUMNS - 1) / 2) * w, ((KEY_ROWS - 1) / 2 - row) * h)


PICTURES = {
    "title_bar": plate(1920, 76, "#2f5f9e", 1, 0),
    "title": strip(["MAKE A ROOM"], 640, 64, 38),
    "setting_window": plate(1000, 720, "#eef1f8"),
    "panel_titles": strip(PANEL_TITLES, 420, 70, 36, plate=ACCENT, fill=INK),
    "arrow_right": arrow(True),
    "arrow_left": arrow(False),
    "ok_plate": plate(300, 84, "#3aa655", 1, 36),
    "ok_label": labels(["OK"], 260, 70, 44),
    "ok_frame": frame(320, 104),
    "ok_mark": mark("OK", "#3aa655"),
    "info_window": plate(INFO_SIZE[0], INFO_SIZE[1], "#dfe6f5"),
    "info_people": strip(["%d PLAYERS" % (c + 2) for c in range(3)], 300, 56, 28),
    "info_roomtag": strip(ROOM_TAGS, 300, 56, 28),
    "info_mode": strip(["CLASSIC", "BLAZE"], 300, 56, 28, plate=ACCENT, fill=INK),
    "key_mark": mark("KEY", "#e0c040"),
    "style_mark": mark("STYLE", "#8ac8e0"),
    "dummy_playericon_bg_ll": icon_part("#c8ccd8"),
    "dummy_playericon_chara_ll": icon_part("#e07a3c"),
    "dummy_playericon_frame_ll": frame(128, 128),
    "rule_plate": plate(880, 76, "#4f8fd8", 1, 30),
    "rule_frame": frame(900, 96),
    "rule_names": labels(RULE_NAMES, 380, 56, 28),
    "rule_texts": labels(RULE_TEXTS, 240, 56, 30),
    "digits": labels([str(d) for d in range(10)], 64, 80, 56),
    "info_rule_plate": plate(640, 64, "#4f8fd8", 1, 24),
    "choice_plate": plate(600, 90, "#e07a3c", 1, 36),
    "choice_frame": frame(620, 110),
    "choice_texts": labels(people_roomtag_texts(), 520, 70, 34),
    "popup_window": plate(1000, 560, "#f6f8fc"),
    "popup_title": strip(["ROOM OPTIONS"], 400, 60, 32, plate=ACCENT, fill=INK),
    "option_plate": plate(520, 90, "#4f8fd8", 1, 36),
    "option_texts": labels(OPTION_TEXTS, 480, 70, 34),
    "button_frame": frame(540, 110),
    "question_window": plate(1000, 480, "#f6f8fc"),
    # Cells 0-1 YES lit and dim, 2-3 NO lit and dim (the question picks them by its cursor).
    "yes_no": lit_and_dim(["YES", "NO"], 260, 80, 40),
    "button_shadow": plate(280, 90, INK, 0.35, 36),
    "question_focus": focus_ring(300, 116),
}
ROWS = {"panel_titles": 4, "info_people": 3, "info_roomtag": 5, "info_mode": 2, "rule_names": 11, "rule_texts": 4,
        "digits": 10, "choice_texts": 16, "option_texts": 6, "yes_no": 4}

KEYBOARD_PICTURES = {
    "key_window": plate(1200, 760, "#f6f8fc"),
    "key_title": strip(["ENTER THE ROOM KEY"], 600, 64, 34, plate=ACCENT, fill=INK),
    "key_grid": key_grid(),
    "key_cursor": frame(KEY_CELL[0], KEY_CELL[1]),
    "key_slot": plate(100, 110, PAPER, 1, 16, 1),
    "key_characters": labels(CHARACTERS, 80, 90, 60),
    "key_message": labels(["FOUR LETTERS OR DIGITS", "A KEY IS FOUR LETTERS OR DIGITS: A-Z, 0-9"], 1000, 56, 28),
}
KEYBOARD_ROWS = {"key_characters": len(CHARACTERS), "key_message": 2}


class Layout(Project):
    def __init__(self, name, pictures, rows):
        self.table, self.rows = pictures, rows
        super().__init__(name, list(pictures))

    def crops(self, picture, first=0, count=None):
        t = self.pictures.index(picture)
        count = self.rows.get(picture, 1) if count is None else count
        return [[0, t, i] for i in range(first, first + count)]

    def texture(self, picture):
        count = self.rows.get(picture, 1)
        header = self.table[picture].split('"')
        width, height = int(header[3]), int(header[5])
        return {"name": picture, "width": width, "height": height,
                "cells": [[0, i / count, 1, (i + 1) / count] for i in range(count)]}


def alphas(name, end, values, loop=False):
    """An animation that holds each cast's alpha (cast: value) for `end` frames."""
    return anim(name, end, [{"cast": cast, "tracks": [keys("alpha", [(0, a), (end, a)])]} for cast, a in values.items()],
                loop)


# -- Scene "clubmake" ----------------------------------------------------------------------------

BUTTON_Y = [170, 70, -30, -130, -230]
PEOPLE_Y = [150, 30, -90]
TAG_Y = [190, 90, -10, -110, -210]


def setting_panel(L, layers):
    c = Casts()
    titles = [c.image("setting_title%d" % p, 0, 300, 420, 70, L.crops("panel_titles", p, 1), alpha=0) for p in range(4)]
    places = [c.plain("pos_play_setting"), c.plain("pos_setting_people"), c.plain("pos_setting_rule_nubi2"),
              c.plain("pos_setting_rule_blaze"), c.plain("pos_setting_roomtag")]
    buttons = [c.plain("pos_play_setting0%d" % (i + 1), 0, BUTTON_Y[i]) for i in range(4)]
    buttons += [c.plain("pos_ule_nubi2_0", 0, BUTTON_Y[0])]
    buttons += [c.plain("pos_rule_nubi2_%d" % i, 0, BUTTON_Y[i]) for i in range(1, 4)]
    buttons += [c.plain("pos_rule_blaze_%d" % i, 0, BUTTON_Y[i]) for i in range(5)]
    buttons += [c.plain(name, 0, PEOPLE_Y[i]) for i, name in enumerate(["pos_4people", "pos_3people", "pos_2people"])]
    buttons += [c.plain("pos_roomtag%d" % i, 0, TAG_Y[i]) for i in range(5)]
    root = c.plain("setting_root", SETTING_AT[0], SETTING_AT[1],
                   [c.image("setting_window", 0, 0, 1000, 720, L.crops("setting_window"))] + titles + places + buttons)
    title = lambda p: {"setting_title%d" % q: (255 if q == p else 0) for q in range(4)}
    animations = [pose("setting_root", (0, 255), (0.95, 1), {}, 12, False, "in"),
                  pose("setting_root", (255, 0), (1, 0.95), {}, 10, False, "out"),
                  alphas("in_set", 1, {"setting_root": 0})]
    for p in range(4):
        animations += [alphas("loop_off%d" % p, 60, title(p), True), alphas("off%d" % p, 8, title(p)),
                       alphas("on%d" % p, 8, title(p)),
                       anim("next_on%d" % p, 10, [{"cast": "setting_title%d" % q,
                                                   "tracks": [keys("alpha", [(0, 0), (10, 255 if q == p else 0)])]}
                                                  for q in range(4)])]
    add_layer(layers, "setting_panel", [root], animations)


def setting_arrow(L, layers):
    c = Casts()
    root = c.plain("setting_arrow_root", SETTING_AT[0], SETTING_AT[1] + 300, [
        c.image("setting_arrow_left", -270, 0, 60, 80, L.crops("arrow_left")),
        c.image("setting_arrow_right", 270, 0, 60, 80, L.crops("arrow_right"))])
    nudge = lambda name, cast, x: anim(name, 8, [{"cast": cast, "tracks": [keys("positionX", [(0, x), (8, x * 0.9)])]}])
    add_layer(layers, "setting_arrow", [root], [
        pose("setting_arrow_root", (0, 255), (1, 1), {}, 12, False, "in"),
        pose("setting_arrow_root", (255, 0), (1, 1), {}, 10, False, "out"),
        anim("loop", 60, [{"cast": "setting_arrow_root", "tracks": [keys("scaleX", [(0, 1), (30, 1.06), (60, 1)])]}],
             True),
        alphas("off", 8, {"setting_arrow_root": 110}),
        nudge("press_l", "setting_arrow_left", -300), nudge("press_r", "setting_arrow_right", 300)])


def ok_panel(L, layers):
    c = Casts()
    root = c.plain("ok_root", SETTING_AT[0], -400, [
        c.image("ok_plate", 0, 0, 300, 84, L.crops("ok_plate")), c.image("ok_label", 0, 0, 260, 70, L.crops("ok_label")),
        c.image("ok_frame", 0, 0, 320, 104, L.crops("ok_frame"), alpha=0)])
    table = {"in_on": ((0, 255), (0.9, 1.05), (255, 255), 12), "in_off": ((0, 255), (0.9, 1), (0, 0), 12),
             "on": ((255, 255), (1, 1.05), (0, 255), 8), "off": ((255, 255), (1.05, 1), (255, 0), 8),
             "press": ((255, 255), (0.95, 1.05), (255, 255), 12), "out": ((255, 0), (1, 0.9), (0, 0), 10)}
    add_layer(layers, "ok_panel", [root], [pose("ok_root", a, s, {"ok_frame": m}, e, False, n)
                                           for n, (a, s, m, e) in table.items()])
    c = Casts()
    root = c.plain("null_ok_icon", 0, 0, [c.image("ok_mark", 0, 0, 120, 60, L.crops("ok_mark"))])
    add_layer(layers, "ok_icon", [root], [pose("null_ok_icon", (0, 255), (1.4, 1), {}, 10, False, "press"),
                                          alphas("off", 1, {"null_ok_icon": 0})])


def title(L, layers):
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    add_layer(layers, "index_clubmake", [root], fade_pair("index_root"))


# From the info panel's centre: the key and style marks, the first rule row and the rows' step
# (a row is 53 high; Blaze lists eight).
INFO_MARKS_Y = 142
INFO_ROWS_TOP, INFO_ROWS_STEP = 86, 59


def info_panel(L, layers):
    c = Casts()
    # The rule rows start below the key and style marks (INFO_MARKS_Y), which sit under the mode.
    rows_classic = [c.plain("pos_info_nubi2_%d" % i, 0, INFO_ROWS_TOP - INFO_ROWS_STEP * i) for i in range(7)]
    rows_blaze = [c.plain("pos_info_blaze_%d" % i, 0, INFO_ROWS_TOP - INFO_ROWS_STEP * i) for i in range(8)]
    root = c.plain("info_root", INFO_AT[0], INFO_AT[1], [
        c.image("info_window", 0, 0, INFO_SIZE[0], INFO_SIZE[1], L.crops("info_window")),
        c.image("dummy_playericon_bg0", -230, 286, 128, 128, L.crops("dummy_playericon_bg_ll"), hidden=True),
        c.image("dummy_playericon_chara0", -230, 286, 128, 128, L.crops("dummy_playericon_chara_ll"), hidden=True),
        c.image("dummy_playericon_frame0", -230, 286, 128, 128, L.crops("dummy_playericon_frame_ll"), hidden=True),
        c.image("info_panel_people_txt", 120, 326, 300, 56, L.crops("info_people")),
        c.image("info_panel_roomtag_txt", 120, 268, 300, 56, L.crops("info_roomtag")),
        c.image("info_panel_ingame_mode_txt", 120, 208, 300, 56, L.crops("info_mode"))] + rows_classic + rows_blaze)
    add_layer(layers, "info_panel", [root], [
        alphas("change_room_icon", 1, {"info_root": 255}),
        pose("info_root", (0, 255), (0.95, 1), {}, 12, False, "in_nubi2"),
        pose("info_root", (0, 255), (0.95, 1), {}, 12, False, "in_blaze"),
        pose("info_root", (255, 0), (1, 0.95), {}, 10, False, "out")])
    for name, picture, x, ins, outs in (("roomkey_icon", "key_mark", 150, "in_key", "out_key"),
                                        ("style_icon", "style_mark", 290, "in_nubi", "out_nubi")):
        c = Casts()
        root = c.plain(name + "_root", INFO_AT[0] + x, INFO_AT[1] + INFO_MARKS_Y, [c.image(name + "_mark", 0, 0, 100, 50,
                                                                                           L.crops(picture))])
        add_layer(layers, name, [root], [pose(name + "_root", (0, 255), (1.4, 1), {}, 10, False, ins),
                                         pose(name + "_root", (255, 0), (1, 1.4), {}, 10, False, outs)])


def rule_casts(L, c, width, plate_picture, small):
    """The casts of a rule button or info row: the plate, the name, the four value forms."""
    s = 0.7 if small else 1
    dx = lambda x: x * s
    digit = lambda name, x: c.image(name, dx(x), 0, 40 * s, 56 * s, L.crops("digits"))
    children = [c.image(plate_picture, 0, 0, width, 76 * s, L.crops(plate_picture)),
                c.image("rule_txt0a", dx(-200), 0, 380 * s, 56 * s, L.crops("rule_names")),
                c.plain("rule0", dx(260), 0, [digit("rule_num0a", 0)]),
                c.plain("rule00", dx(260), 0, [digit("rule_num00b", -17), digit("rule_num00a", 17)]),
                c.plain("rule000", dx(260), 0, [digit("rule_num000c", -34), digit("rule_num000b", 0),
                                                digit("rule_num000a", 34)]),
                c.plain("ruletxt", dx(260), 0, [c.image("rule_txt1", 0, 0, 240 * s, 56 * s, L.crops("rule_texts"))])]
    if not small:
        children += [c.image("rule_frame", 0, 0, 900, 96, L.crops("rule_frame"), alpha=0),
                     c.image("rule_arrow_l", 150, 0, 40, 56, L.crops("arrow_left"), alpha=0),
                     c.image("rule_arrow_r", 370, 0, 40, 56, L.crops("arrow_right"), alpha=0)]
    return c.plain("null_rule_panel", 0, 0, children)


def rule_layers(L, layers):
    c = Casts()
    root = rule_casts(L, c, 880, "rule_plate", False)
    lit = {"rule_frame": 255, "rule_arrow_l": 255, "rule_arrow_r": 255}
    unlit = {"rule_frame": 0, "rule_arrow_l": 0, "rule_arrow_r": 0}
    nudge = lambda name, cast, x: anim(name, 8, [{"cast": cast, "tracks": [keys("positionX", [(0, x), (8, x * 1.06)])]},
                                                 {"cast": "rule_frame", "tracks": [keys("alpha", [(0, 255), (8, 255)])]}])
    add_layer(layers, "rule_panel", [root], [alphas("loop_on", 60, lit, True), alphas("loop_off", 60, unlit, True),
                                             nudge("press_l", "rule_arrow_l", 150), nudge("press_r", "rule_arrow_r", 370)])
    c = Casts()
    add_layer(layers, "info_rule_panel", [rule_casts(L, c, 640, "info_rule_plate", True)], [])
    c = Casts()
    root = c.plain("null_people_roomtag_panel", 0, 0, [
        c.image("choice_plate", 0, 0, 600, 90, L.crops("choice_plate")),
        c.image("people_roomtag_panel_txt", 0, 0, 520, 70, L.crops("choice_texts")),
        c.image("choice_frame", 0, 0, 620, 110, L.crops("choice_frame"), alpha=0),
        c.plain("pos_people_roomtag_ok_icon", 240, 0)])
    add_layer(layers, "people_roomtag_panel", [root], [
        pose("null_people_roomtag_panel", (255, 255), (1, 1.04), {"choice_frame": (0, 255)}, 8, False, "on"),
        pose("null_people_roomtag_panel", (255, 255), (1.04, 1), {"choice_frame": (255, 0)}, 8, False, "off"),
        pose("null_people_roomtag_panel", (255, 255), (0.95, 1.04), {"choice_frame": (255, 255)}, 10, False, "press")])


def clubmake_scene(L):
    layers = L.scene("clubmake")
    title(L, layers)
    setting_panel(L, layers)
    setting_arrow(L, layers)
    info_panel(L, layers)
    rule_layers(L, layers)
    ok_panel(L, layers)


# -- Scene "roomoption_popup" --------------------------------------------------------------------

def option_scene(L):
    layers = L.scene("roomoption_popup")
    c = Casts()
    root = c.plain("null_popup_position", 0, 20, [
        c.image("window", 0, 0, 1000, 560, L.crops("popup_window")),
        c.image("popup_title", 0, 220, 400, 60, L.crops("popup_title")),
        c.plain("pos_roomoption_button1", 0, 100), c.plain("pos_roomoption_button2", 0, -30),
        c.plain("pos_left_arrow1", -310, 100), c.plain("pos_right_arrow1", 310, 100),
        c.plain("pos_left_arrow2", -310, -30), c.plain("pos_right_arrow2", 310, -30)])
    add_layer(layers, "window_popup_bg", [root], window_animations("null_popup_position"))

    c = Casts()
    root = c.plain("roomoption_button", 0, 0, [
        c.image("roomoption_plate", 0, 0, 520, 90, L.crops("option_plate")),
        c.image("roomoption_button_logo_on", 0, 0, 480, 70, L.crops("option_texts")),
        c.image("roomoption_button_logo_off", 0, 0, 480, 70, L.crops("option_texts"), alpha=0),
        c.image("roomoption_frame", 0, 0, 540, 110, L.crops("button_frame"), alpha=0)])
    animations = button_animations("roomoption_button", "roomoption_frame")
    animations += [pose("roomoption_button", (255, 255), (1.05, 1.05), {"roomoption_frame": (255, 255)}, 30, False,
                        "on_loop"),
                   pose("roomoption_button", (255, 255), (1, 1), {"roomoption_frame": (0, 0)}, 30, False, "off_loop")]
    add_layer(layers, "roomoption_button", [root], animations)

    for name, picture in (("left_arrow_button", "arrow_left"), ("right_arrow_button", "arrow_right")):
        c = Casts()
        root = c.plain("null_arrow_button", 0, 0, [c.image(name + "_mark", 0, 0, 60, 80, L.crops(picture))])
        sign = -1 if name.startswith("left") else 1
        nudge = lambda anim_name: anim(anim_name, 8, [{"cast": name + "_mark",
                                                       "tracks": [keys("positionX", [(0, 20 * sign), (8, 0)])]}])
        add_layer(layers, name, [root], [pose("null_arrow_button", (0, 255), (0.6, 1), {}, 10, False, "in"),
                                         held("loop", 60, True), nudge("press_l"), nudge("press_r"),
                                         pose("null_arrow_button", (255, 0), (1, 0.6), {}, 10, False, "out")])

    c = Casts()
    root = c.plain("null_ok_button", 0, -180, [
        c.image("ok_plate", 0, 0, 300, 84, L.crops("ok_plate")), c.image("ok_label", 0, 0, 260, 70, L.crops("ok_label")),
        c.image("ok_frame", 0, 0, 320, 104, L.crops("ok_frame"), alpha=0)])
    animations = button_animations("null_ok_button", "ok_frame")
    animations += [pose("null_ok_button", (255, 255), (1.05, 1.05), {"ok_frame": (255, 255)}, 30, False, "on_loop"),
                   pose("null_ok_button", (255, 255), (1, 1), {"ok_frame": (0, 0)}, 30, False, "off_loop")]
    add_layer(layers, "hometown_ok_button", [root], animations)


# -- Scene "window02_popup" ----------------------------------------------------------------------

def question_scene(L):
    layers = L.scene("window02_popup")
    c = Casts()
    root = c.plain("null_popup_position", 0, 20, [
        c.image("window", 0, 0, 1000, 480, L.crops("question_window")),
        text_cast(c, "sysfont1", 0, 80, 900, 200),
        c.plain("pos_window02__button1", -220, -140), c.plain("pos_window02__button2", 220, -140)])
    add_layer(layers, "window_popup_bg", [root], window_animations("null_popup_position"))
    c = Casts()
    root = c.plain("window02_button_shadow", 0, 0, [
        c.image("window02_button_plate", 6, -6, 280, 90, L.crops("button_shadow")),
        c.image("window02_button_logo_on", 0, 0, 260, 80, L.crops("yes_no")),
        c.image("window02_button_logo_off", 0, 0, 260, 80, L.crops("yes_no"), alpha=0),
        c.image("window02_button_frame", 0, 0, 300, 116, L.crops("question_focus"), alpha=0)])
    add_layer(layers, "window02__button", [root], button_animations("window02_button_shadow", "window02_button_frame"))


# -- The keyboard --------------------------------------------------------------------------------

def keyboard_scene(L):
    layers = L.scene("keyboard")
    c = Casts()
    slots = []
    for i in range(4):
        x = (i - 1.5) * 120
        slots += [c.image("key_slot%d" % i, x, 230, 100, 110, L.crops("key_slot")),
                  c.image("key_char%d" % i, x, 230, 80, 90, L.crops("key_characters"))]
    keys_at = [c.plain("pos_key%02d" % k, *key_place(k)) for k in range(len(KEYS))]
    root = c.plain("null_keyboard", 0, 0, [
        c.image("key_window", 0, 0, 1200, 760, L.crops("key_window")),
        c.image("key_title", 0, 330, 600, 64, L.crops("key_title")),
        c.image("key_message", 0, 140, 1000, 56, L.crops("key_message"))] + slots + [
        c.plain("key_grid_root", 0, -140, [c.image("key_grid", 0, 0, KEY_CELL[0] * KEY_COLUMNS,
                                                   KEY_CELL[1] * KEY_ROWS, L.crops("key_grid"))] + keys_at)])
    add_layer(layers, "keyboard_window", [root], window_animations("null_keyboard"))
    c = Casts()
    root = c.plain("null_key_cursor", 0, 0, [c.image("key_cursor", 0, 0, KEY_CELL[0], KEY_CELL[1],
                                                     L.crops("key_cursor"))])
    add_layer(layers, "keyboard_cursor", [root], [
        anim("loop", 40, [{"cast": "key_cursor", "tracks": [keys("alpha", [(0, 255), (20, 150), (40, 255)])]}], True)])


def write(archive, L, pictures):
    folder = os.path.join(ASSETS, archive)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pack = os.path.join(folder, "01-%s.packed.texpack" % L.name)
    os.makedirs(pack)
    with open(os.path.join(folder, "00-%s.json" % L.name), "w") as out:
        json.dump(L.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in L.pictures:
        with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
            out.write(pictures[picture])


if __name__ == "__main__":
    L = Layout("clubmake", PICTURES, ROWS)
    clubmake_scene(L)
    option_scene(L)
    question_scene(L)
    write("internet/clubmake.narc", L, PICTURES)
    K = Layout("keyboard", KEYBOARD_PICTURES, KEYBOARD_ROWS)
    keyboard_scene(K)
    write("internet/keyboard.narc", K, KEYBOARD_PICTURES)
