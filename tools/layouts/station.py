#!/usr/bin/env python3
"""Writes the broadcast station's layouts and pictures into assets/internet/.

"internet/nubinubiBS.narc", scene "nubinubiBS": the wall of 28 television sets ("bg", one
template the screen copies, placed on the anchors of "bg_offset", "pos__bg_tv14" spelled with
two underscores), the eight list rows ("list" with its title cast "list_katagaki", rank digits,
text cast and badge anchor, placed on the anchors of "list_offset"), the row badge "new", the
thumbnail, the player panels ("playerinfo" and the template "player"), the replay logos
("replay"), the poster panel ("userinfo" with its texts, tags and the no-replay line), the
counters ("total_panel"), the title and the arrows. Entry 2 is the rows' title texture, which
the screen puts in place of "dummy_nubinubiBS_katagaki".

"internet/nubinubiBS_panel.narc", scene "nubinubiBS_panel": the sort panel "sort_panel" with
the image cast "sort" of four pictures.

"internet/toukou.narc", scene "toukou": the posting screen's six list rows ("list" and its
badge "new", placed on "list_offset"), the thumbnail, the player blocks ("player" on the
anchors of "playerinfo"), the replay panel ("replay" with "logo_big" and "logo_smale", spelled
so, and the two tags), the help window, the title, the counters and the arrows; scene
"window03_popup": the posting popup's window and its button "window03_button" (post and watch
logos).

Layers, casts and animations are the names the screen looks up; places, sizes and pictures are
this file's choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/station.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cabinet_overlays import Project  # noqa: E402
from charaselect import ACCENT, FONT, INK, PAPER, Casts, anim, held, plate, strip, svg  # noqa: E402
from menus import GREY, MESSAGE_WINDOW_Y, frame, keys, labels, pose, text_cast  # noqa: E402
from nettop import add_layer  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

TV_COUNT = 28
TV_PICTURES = 15
TV_COLOURS = ["#4f8fd8", "#e07a3c", "#5aa86a", "#e0c040", "#8a64c8"]
ROWS = 8
# Characters 0-23 take pictures 0-25: the mirrored casts use pictures 3 and 8 for characters
# 2 and 6, the others skip them.
CHARACTER_PICTURES = 26
CHARACTER_COLOURS = ["#4f8fd8", "#e07a3c", "#5aa86a", "#e0c040", "#8a64c8", "#d05070"]
# Player logos: 0-3 the people, from 8 the computer players (and the league's forms up to 36).
LOGO_PICTURES = 37
TAGS = ["ROOKIE", "STEADY", "SPEEDY", "CHAINER", "DEFENDER", "RIVAL", "CALM", "BOLD", "FRIENDLY", "EXPERT", "FAN"]
KINDS = ["RED", "BLUE", "GREEN", "GOLD", "GUEST"]
SORTS = ["RANKED PLAYERS", "TOP PLAYERS", "ALL REPLAYS", "STATION PICKS"]
TITLES = ["RANK", "TOP", "NEW!"]


def tv_picture_sheet():
    """Fifteen test-card screens: stripes, rings and blocks in the palette, each numbered."""
    w, h = 160, 120
    parts = []
    for k in range(TV_PICTURES):
        y = k * h
        a, b = TV_COLOURS[k % 5], TV_COLOURS[(k + 2) % 5]
        parts.append('<rect x="0" y="%d" width="%d" height="%d" fill="%s"/>' % (y, w, h, a))
        if k % 3 == 0:
            parts += ['<rect x="%d" y="%d" width="20" height="%d" fill="%s"/>' % (x, y, h, b) for x in range(0, w, 40)]
        elif k % 3 == 1:
            parts.append('<circle cx="80" cy="%d" r="40" fill="%s" stroke="%s" stroke-width="6"/>' % (y + 60, b, INK))
        else:
            parts.append('<rect x="40" y="%d" width="80" height="60" rx="10" fill="%s" stroke="%s" stroke-width="6"/>'
                         % (y + 30, b, INK))
        parts.append('<text x="140" y="%d" font-family="%s" font-weight="bold" font-size="22" fill="%s">%d</text>'
                     % (y + 112, FONT, PAPER, k + 1))
    return svg(w, h * TV_PICTURES, "\n".join(parts))


def characters():
    """A round face per picture, numbered; the alternate pictures (3 and 8) face left."""
    size = 96
    parts = []
    for k in range(CHARACTER_PICTURES):
        y = k * size
        colour = CHARACTER_COLOURS[k % len(CHARACTER_COLOURS)]
        eye = 30 if k in (3, 8) else 58
        parts.append('<circle cx="48" cy="%d" r="42" fill="%s" stroke="%s" stroke-width="4"/>' % (y + 48, colour, INK))
        parts.append('<circle cx="%d" cy="%d" r="7" fill="%s"/>' % (eye, y + 38, INK))
        parts.append('<text x="48" y="%d" font-family="%s" font-weight="bold" font-size="26" fill="%s" '
                     'text-anchor="middle">%d</text>' % (y + 80, FONT, PAPER, k))
    return svg(size, size * CHARACTER_PICTURES, "\n".join(parts))


def digits(fill=INK):
    return svg(40, 560, "\n".join('<text x="20" y="%d" font-family="%s" font-weight="bold" font-size="46" fill="%s" '
                                  'text-anchor="middle">%d</text>' % (i * 56 + 44, FONT, fill, i) for i in range(10)))


def counter_plate():
    """The position panel: the cursor's number on the left, the count on the right, and the
    separator between them drawn on the plate."""
    body = plate(420, 70, "#eef1f8")
    k = int(body.split('"')[3]) / 420  # plates are drawn small and stretched back
    slash = ('<text x="%g" y="%g" font-family="%s" font-weight="bold" font-size="%g" fill="%s" '
             'text-anchor="middle">/</text>' % (191 * k, 48 * k, FONT, 36 * k, INK))
    return body.replace("</svg>", slash + "</svg>")


def arrow(up):
    path = "M8 52 L40 12 L72 52 Z" if up else "M8 12 L40 52 L72 12 Z"
    return svg(80, 64, '<path d="%s" fill="%s" stroke="%s" stroke-width="4"/>' % (path, ACCENT, INK))


def row_panels():
    """Cell 0 the cursor row, 1 a plain row, 2 the player's own replay."""
    w, h = 360, 50
    colours = ["#f0c050", "#eef1f8", "#9fd0a8"]
    return svg(w, h * 3, "".join('<rect x="1" y="%d" width="%d" height="%d" rx="12" fill="%s" stroke="%s" stroke-width="2"/>'
                                 % (i * h + 1, w - 2, h - 2, c, INK) for i, c in enumerate(colours)))


def titles(fill=PAPER):
    return strip(TITLES, 120, 40, 22, fill=fill, plate=ACCENT)


# The pictures both screens show: the badge, the details window, the thumbnail, the players.
DETAIL_PICTURES = {
    "new_badge": strip(["NEW"], 80, 36, 22, fill=INK, plate="#f05060"),
    "info_window": plate(820, 700, "#f6f8fc", 0.92),
    "thumbnail_bg": strip(["", "", "", ""], 520, 220, 10, plate="#3a4a6a"),
    "characters": characters(),
    "logos": labels(["P1", "P2", "P3", "P4", "", "", "", ""] + ["COM"] * (LOGO_PICTURES - 8), 90, 40, 26, fill=ACCENT),
    "kinds": strip(KINDS, 110, 34, 18, plate=GREY),
}
PICTURES = {
    **DETAIL_PICTURES,
    "tv_frame": plate(200, 150, INK, 1, 14, 1),
    "tv_pictures": tv_picture_sheet(),
    "title_bar": plate(1920, 76, "#2f5f9e", 1, 0),
    "title": strip(["BROADCAST STATION"], 640, 64, 38),
    "list_window": plate(780, 560, "#f6f8fc", 0.9),
    "row_panels": row_panels(),
    "dummy_nubinubiBS_katagaki": strip(["?", "?", "?"], 120, 40, 22, plate=GREY),
    "digits": digits(),
    "styles": strip(["", "STYLE"], 110, 34, 18, plate=GREY),
    "logo_big": strip(["SPOTLIGHT", "REPLAY"], 300, 56, 30, plate=ACCENT, fill=INK),
    "logo_small": strip(["VERSUS", "LEAGUE", "SPECIAL A", "SPECIAL B"], 220, 44, 24),
    "tags": strip(TAGS, 180, 40, 20, plate=ACCENT, fill=INK),
    "total_window": counter_plate(),
    "arrow_up": arrow(True),
    "arrow_down": arrow(False),
    "mask": frame(540, 240),
}
CELLS = {"tv_pictures": TV_PICTURES, "row_panels": 3, "dummy_nubinubiBS_katagaki": 3, "digits": 10,
         "thumbnail_bg": 4, "characters": CHARACTER_PICTURES, "logos": LOGO_PICTURES, "kinds": len(KINDS),
         "styles": 2, "logo_big": 2, "logo_small": 4, "tags": len(TAGS)}
# The title texture the screen loads from entry 2 of the archive.
KATAGAKI_ENTRY = titles()

PANEL_PICTURES = {"sort": strip(SORTS, 380, 60, 28, plate="#2f5f9e"), "sort_frame": plate(420, 72, "#eef1f8")}
PANEL_CELLS = {"sort": 4}


class StationProject(Project):
    def __init__(self, name, pictures, cells):
        super().__init__(name, list(pictures))
        self.sheets = pictures
        self.cells = cells

    def crops(self, picture, first=0, count=None):
        t = self.pictures.index(picture)
        n = self.cells.get(picture, 1) if count is None else count
        return [[0, t, i] for i in range(first, first + n)]

    def texture(self, picture):
        count = self.cells.get(picture, 1)
        header = self.sheets[picture].split('"')
        width, height = int(header[3]), int(header[5])
        return {"name": picture, "width": width, "height": height,
                "cells": [[0, i / count, 1, (i + 1) / count] for i in range(count)]}


def fades(root, names_in=("in",), names_out=("out",), loop=True):
    out = [pose(root, (0, 255), (0.9, 1), {}, 12, False, n) for n in names_in]
    out += [pose(root, (255, 0), (1, 0.9), {}, 10, False, n) for n in names_out]
    if loop:
        out.append(held("loop", 60, True))
    return out


def row_animations(root):
    """A list row's animations: in, out, the cursor's on and off, the press and the loops;
    rows without a replay stand dimmed."""
    rows = {"in_on": ((0, 255), (0.9, 1.03)), "in_off": ((0, 255), (0.9, 1)), "on": ((255, 255), (1, 1.03)),
            "off": ((255, 255), (1.03, 1)), "press": ((255, 255), (0.97, 1.03)), "out_on": ((255, 0), (1.03, 0.9)),
            "out_off": ((255, 0), (1, 0.9)), "in_no_replay": ((0, 150), (0.9, 1)), "out_no_replay": ((150, 0), (1, 0.9))}
    out = [pose(root, a, sc, {}, 8, False, n) for n, (a, sc) in rows.items()]
    return out + [pose(root, (255, 0), (1, 1), {}, 8, False, "out"),
                  pose(root, (255, 255), (1.03, 1.03), {}, 60, True, "loop_on"),
                  pose(root, (255, 255), (1, 1), {}, 60, True, "loop_off"),
                  pose(root, (150, 150), (1, 1), {}, 60, True, "loop_no_replay")]


def player_info(L, c):
    """The player panel: per player its block anchors, its name and its kind flag."""
    casts = []
    for i in range(4):
        y = 60 - i * 56
        casts += [c.plain("pos_player%d" % i, 260, y), c.plain("pos_player_nostyle%d" % i, 290, y),
                  text_cast(c, "name%d_sysfont" % i, 480, y, 300, 44, 0),
                  c.image("name%d_flag_shadow" % i, 683, y - 3, 110, 34, L.crops("kinds"), alpha=90),
                  c.image("name%d_flag" % i, 680, y, 110, 34, L.crops("kinds"))]
    return c.plain("playerinfo_root", 0, 0, casts)


def player_info_animations(shown):
    """Each detail animation (name, players) shows the flags of the players the replay has."""
    out = []
    for name, count in shown:
        marks = {}
        for i in range(4):
            alpha = 255 if i < count else 0
            marks["name%d_flag" % i] = (alpha, alpha)
            marks["name%d_flag_shadow" % i] = (alpha * 90 // 255, alpha * 90 // 255)
        out.append(pose("playerinfo_root", (0, 255), (0.95, 1), marks, 12, False, name))
    return out + [pose("playerinfo_root", (255, 0), (1, 0.9), {}, 10, False, "out")]


def arrow_layers(L, layers, places):
    for name, y in places:
        c = Casts()
        root = c.plain(name + "_root", -470, y, [c.image(name + "_mark", 0, 0, 80, 64, L.crops(name))])
        bob = anim("loop", 40, [{"cast": name + "_mark", "tracks": [keys("positionY", [(0, 0), (20, 6), (40, 0)])]}], True)
        add_layer(layers, name, [root], fades(name + "_root", loop=False) + [
            bob, pose(name + "_root", (255, 255), (1.2, 1), {}, 10, False, "press")])


def tv_place(n):
    """Set n on row n / 7 and column n mod 7, the wall filling the screen behind the panels."""
    return -720 + (n % 7) * 240, 330 - (n // 7) * 200


def tv_tilt(n):
    """Set n's turn in the layout's angle units (32768 a half turn, about 0.02 radians a step
    of 208): the outer columns lean out most."""
    return ((n % 7) - 3) * -208


def tv_anchor_name(n):
    return "pos__bg_tv14" if n == 14 else "pos_bg_tv%d" % n


def list_place(r):
    return -470, 300 - r * 66


def station_scene(L):
    layers = L.scene("nubinubiBS")

    c = Casts()
    # The anchor layers take the screen's hide like every layer (they show nothing).
    anchors = [c.plain(tv_anchor_name(n), *tv_place(n)) for n in range(TV_COUNT)]
    # The sets hang a little askew, leaning out from the middle column; the screen gives each
    # set its anchor's turn.
    for n, anchor in enumerate(anchors):
        anchor["rotation"] = [0, 0, tv_tilt(n)]
    add_layer(layers, "bg_offset", anchors, [held("out")])

    c = Casts()
    root = c.plain("null_bg_offset", 0, 0, [c.image("bg_frame", 0, 0, 200, 150, L.crops("tv_frame"), alpha=150),
                                            c.image("bg_tv", 0, 0, 180, 130, L.crops("tv_pictures"), alpha=120)])
    # A turn: the set folds to its edge by frame 10, where the screen changes its picture, and
    # opens again.
    turn = anim("rot", 20, [{"cast": "null_bg_offset", "tracks": [keys("scaleX", [(0, 1.0), (10, 0.0), (20, 1.0)])]}])
    add_layer(layers, "bg", [root], [pose("null_bg_offset", (0, 255), (0.6, 1), {}, 14, False, "in"),
                                     pose("null_bg_offset", (255, 0), (1, 0.6), {}, 10, False, "out"), turn])

    c = Casts()
    add_layer(layers, "list_window", [c.plain("list_window_root", -470, 60, [
        c.image("list_window_plate", 0, 0, 780, 600, L.crops("list_window"))])], fades("list_window_root"))

    c = Casts()
    add_layer(layers, "list_offset", [c.plain("pos_list%d" % r, *list_place(r)) for r in range(ROWS)], [held("out")])

    c = Casts()
    root = c.plain("null_list_offset", 0, 0, [
        c.image("list_panel0", 0, 0, 720, 60, L.crops("row_panels")),
        c.image("list_panel1", -330, 0, 40, 50, L.crops("row_panels"), alpha=0),
        c.image("list_katagaki", -290, 0, 110, 40, L.crops("dummy_nubinubiBS_katagaki")),
        c.image("rank_num1000", -206, 0, 26, 40, L.crops("digits"), hidden=True),
        c.image("rank_num100", -180, 0, 26, 40, L.crops("digits"), hidden=True),
        c.image("rank_num10", -154, 0, 26, 40, L.crops("digits"), hidden=True),
        c.image("rank_num1", -128, 0, 26, 40, L.crops("digits"), hidden=True),
        text_cast(c, "list_sysfont0", 80, 0, 330, 44, 0),
        c.plain("pos_new_list", 330, 24)])
    add_layer(layers, "list", [root], row_animations("null_list_offset"))

    c = Casts()
    info = c.plain("info_root", 480, 60, [c.image("info_plate", 0, 0, 820, 700, L.crops("info_window"))])
    add_layer(layers, "info_window", [info], fades("info_root"))

    detail_names = ["in_1p", "in_2p", "in_2p_com", "in_3p", "in_4p"]
    c = Casts()
    thumb = c.plain("thumbnail_root", 480, 240, [
        c.image("thumbnail_bg", 0, 0, 520, 220, L.crops("thumbnail_bg")),
        c.image("thumbnail_chara01", -180, -10, 96, 96, L.crops("characters")),
        c.image("thumbnail_chara02", -60, -10, 96, 96, L.crops("characters")),
        c.image("thumbnail_chara03", 60, -10, 96, 96, L.crops("characters")),
        c.image("thumbnail_chara04", 180, -10, 96, 96, L.crops("characters"))])
    thumb["children"][2]["scale"] = [-1, 1, 1]  # the second player faces the first
    add_layer(layers, "thumbnail", [thumb], fades("thumbnail_root", detail_names + ["is_no_replay", "in_no_replay"],
                                                  ["out"], False))
    c = Casts()
    add_layer(layers, "thumbnail_mask", [c.plain("mask_root", 480, 240, [c.image("mask", 0, 0, 540, 240, L.crops("mask"))])],
              fades("mask_root", loop=False))

    shown = [("in_1p", 1), ("in_2p", 2), ("in_2p_com", 2), ("in_3p", 3), ("in_4p", 4), ("is_no_replay", 0),
             ("in_no_replay", 0)]
    c = Casts()
    add_layer(layers, "playerinfo", [player_info(L, c)], player_info_animations(shown))

    c = Casts()
    root = c.plain("null_player", 0, 0, [c.image("player_logo", 0, 0, 90, 40, L.crops("logos")),
                                         c.image("player_style_shadow", 62, -3, 110, 34, L.crops("styles"), alpha=90),
                                         c.image("player_style", 60, 0, 110, 34, L.crops("styles"))])
    add_layer(layers, "player", [root], [pose("null_player", (0, 255), (0.8, 1), {}, 10, False, "in"),
                                         pose("null_player", (255, 0), (1, 1), {}, 8, False, "out")])

    c = Casts()
    replay = c.plain("replay_root", 480, 385, [
        c.image("logo_big_shadow", -107, -3, 300, 56, L.crops("logo_big"), alpha=90),
        c.image("logo_big", -110, 0, 300, 56, L.crops("logo_big")),
        c.image("logo_small_shadow", 183, -3, 220, 44, L.crops("logo_small"), alpha=90),
        c.image("logo_small", 180, 0, 220, 44, L.crops("logo_small"))])
    replay_anims = fades("replay_root", ["in", "next"], ["out"], False)
    replay_anims += [pose("replay_root", (0, 150), (0.9, 1), {}, 12, False, "in_no_replay"),
                     pose("replay_root", (0, 150), (0.9, 1), {}, 12, False, "next_no_replay"),
                     pose("replay_root", (150, 110), (1, 1), {}, 40, True, "loop_no_replay")]
    add_layer(layers, "replay", [replay], replay_anims)

    c = Casts()
    user = c.plain("userinfo_root", 480, -230, [
        text_cast(c, "userinf_sysfont0", -260, 40, 220, 40, 0),
        text_cast(c, "userinf_sysfont1", -40, 40, 240, 40, 0),
        text_cast(c, "userinf_sysfont2", -140, -20, 440, 44, 0),
        c.image("userinfo_window_tag0", 200, 40, 180, 40, L.crops("tags")),
        c.image("userinfo_window_tag1", 200, -10, 180, 40, L.crops("tags")),
        c.plain("pos_new_userinfo", 340, 70),
        text_cast(c, "no_replay_sysfont", 0, 250, 700, 60)])
    add_layer(layers, "userinfo", [user], fades("userinfo_root", ["in", "in_no_replay"], ["out"], False))

    # After the details window: the poster panel's copy of the badge stands on that window,
    # not faintly behind it.
    c = Casts()
    add_layer(layers, "new", [c.plain("new_offset", 0, 0, [c.image("new_mark", 0, 0, 80, 36, L.crops("new_badge"))])],
              [held("loop", 60, True), pose("new_offset", (255, 0), (1, 1), {}, 8, False, "out")])

    c = Casts()
    total = c.plain("total_root", -470, -330, [
        c.image("total_plate", 0, 0, 420, 70, L.crops("total_window")),
        c.image("list_num0", -150, 0, 26, 40, L.crops("digits")),
        c.image("list_num1", -124, 0, 26, 40, L.crops("digits")),
        c.image("list_num2", -98, 0, 26, 40, L.crops("digits")),
        c.image("total_num0", 60, 0, 26, 40, L.crops("digits")),
        c.image("total_num1", 86, 0, 26, 40, L.crops("digits")),
        c.image("total_num2", 112, 0, 26, 40, L.crops("digits"))])
    add_layer(layers, "total_panel", [total], fades("total_root"))

    c = Casts()
    index = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                          c.image("title", -520, 0, 640, 64, L.crops("title"))])
    add_layer(layers, "index_nubinubiBS", [index], fades("index_root", loop=False))

    arrow_layers(L, layers, (("arrow_up", 350), ("arrow_down", -250)))


def panel_scene(L):
    layers = L.scene("nubinubiBS_panel")
    c = Casts()
    root = c.plain("sort_root", 620, 500, [c.image("sort_frame", 0, 0, 420, 72, L.crops("sort_frame")),
                                          c.image("sort", 0, 0, 380, 56, L.crops("sort"))])
    add_layer(layers, "sort_panel", [root], fades("sort_root"))


TOUKOU_PICTURES = {
    **DETAIL_PICTURES,
    "title_bar": plate(1920, 76, "#2f5f9e", 1, 0),
    "title": strip(["POST A REPLAY"], 640, 64, 38),
    "window": plate(1400, 150, "#eef1f8"),
    "row_plates": svg(360, 72, "".join('<rect x="1" y="%d" width="358" height="34" rx="10" fill="%s" stroke="%s" '
                                       'stroke-width="2"/>' % (i * 36 + 1, c, INK) for i, c in enumerate(["#eef1f8", "#f0c050"]))),
    "modes": strip(["VERSUS", "LEAGUE", "SPECIAL A", "SPECIAL B"], 150, 40, 20, plate=ACCENT, fill=INK),
    "logo_big": strip(["BLAZE", "CLASSIC"], 300, 56, 30, plate=ACCENT, fill=INK),
    "logo_smale": strip(["VERSUS", "LEAGUE", "SPECIAL A", "SPECIAL B"], 220, 44, 24),
    "tags": strip(TAGS, 180, 40, 20, plate=ACCENT, fill=INK),
    "digits": digits(),
    "total_window": counter_plate(),
    "arrow_up": arrow(True),
    "arrow_down": arrow(False),
    "mask": frame(540, 240),
    "popup_window": plate(1000, 480, "#f6f8fc"),
    "button_plates": strip(["", ""], 300, 110, 10, plate="#4f8fd8"),
    "button_logos": strip(["POST", "WATCH"], 240, 70, 36, plate="#3aa655"),
    "button_frame": frame(320, 130),
}
TOUKOU_CELLS = {"row_plates": 2, "modes": 4, "thumbnail_bg": 4, "characters": CHARACTER_PICTURES,
                "logos": LOGO_PICTURES, "kinds": len(KINDS), "logo_big": 2, "logo_smale": 4, "tags": len(TAGS),
                "digits": 10, "button_plates": 2, "button_logos": 2}
TOUKOU_ROWS = 6


def toukou_scene(L):
    layers = L.scene("toukou")
    c = Casts()
    # The list, its arrows and the position panel stand above the help window.
    add_layer(layers, "list_offset", [c.plain("pos_list%d" % r, -470, 316 - r * 86) for r in range(TOUKOU_ROWS)], [])

    c = Casts()
    root = c.plain("null_list_offset", 0, 0, [
        c.image("list_panel0", 0, 0, 720, 72, L.crops("row_plates")),
        c.image("list_panel1", -330, 0, 40, 56, L.crops("row_plates"), alpha=0),
        c.image("list_mode", -240, 0, 150, 40, L.crops("modes")),
        text_cast(c, "list_sysfont0", 60, 0, 300, 44, 0),
        c.plain("pos_new_list", 300, 0)])
    add_layer(layers, "list", [root], row_animations("null_list_offset"))

    c = Casts()
    add_layer(layers, "new", [c.plain("new_offset", 0, 0, [c.image("new_mark", 0, 0, 80, 36, L.crops("new_badge"))])],
              [pose("new_offset", (255, 0), (1, 1), {}, 8, False, "out")])

    c = Casts()
    add_layer(layers, "info_window", [c.plain("info_root", 480, 60, [c.image("info_plate", 0, 0, 820, 700,
                                                                               L.crops("info_window"))])],
              [held("in"), held("out")])

    names = ["in_1p", "in_2p", "in_2p_com", "in_3p", "in_4p", "on_1p", "on_2p", "on_2p_com", "on_3p", "on_4p",
             "in_set", "in_no_replay"]
    c = Casts()
    thumb = c.plain("thumbnail_root", 480, 240, [
        c.image("thumbnail_bg", 0, 0, 520, 220, L.crops("thumbnail_bg"))] +
        [c.image("thumbnail_chara0%d" % i, -180 + 120 * i, -10, 96, 96, L.crops("characters")) for i in range(4)])
    add_layer(layers, "thumbnail", [thumb], fades("thumbnail_root", names, ["out"], False))
    c = Casts()
    add_layer(layers, "thumbnail_mask", [c.plain("mask_root", 480, 240, [c.image("mask", 0, 0, 540, 240, L.crops("mask"))])],
              fades("mask_root", loop=False))

    shown = [("in_1p", 1), ("in_2p", 2), ("in_2p_com", 2), ("in_3p", 3), ("in_4p", 4), ("in_set", 0),
             ("in_no_replay", 0)]
    shown += [(n.replace("in_", "on_"), k) for n, k in shown if n[3].isdigit()]
    c = Casts()
    add_layer(layers, "playerinfo", [player_info(L, c)], player_info_animations(shown))

    c = Casts()
    root = c.plain("null_player", 0, 0, [c.image("player_logo", 0, 0, 90, 40, L.crops("logos"))])
    add_layer(layers, "player", [root], [pose("null_player", (0, 255), (0.8, 1), {}, 10, False, "in")])

    c = Casts()
    replay = c.plain("replay_root", 480, 385, [
        c.image("logo_big_shadow", -147, -3, 300, 56, L.crops("logo_big"), alpha=90),
        c.image("logo_big", -150, 0, 300, 56, L.crops("logo_big")),
        c.image("logo_smale_shadow", 143, -3, 220, 44, L.crops("logo_smale"), alpha=90),
        c.image("logo_smale", 140, 0, 220, 44, L.crops("logo_smale")),
        c.image("replay_tag0", -150, -565, 180, 40, L.crops("tags")),
        c.image("replay_tag1", 60, -565, 180, 40, L.crops("tags"))])
    replay_anims = fades("replay_root", ["in"], ["out"], False)
    replay_anims += [pose("replay_root", (0, 150), (0.9, 1), {}, 12, False, "in_no_replay"),
                     pose("replay_root", (150, 110), (1, 1), {}, 40, False, "loop_no_replay")]
    add_layer(layers, "replay", [replay], replay_anims)

    c = Casts()
    add_layer(layers, "message_window", [c.plain("window_root", 0, MESSAGE_WINDOW_Y, [
        c.image("window", 0, 0, 1400, 150, L.crops("window")), text_cast(c, "sysfont0", 0, 0, 1300, 120)])],
              fades("window_root"))
    c = Casts()
    add_layer(layers, "index_toukou", [c.plain("index_root", 0, 500, [
        c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")), c.image("title", -520, 0, 640, 64, L.crops("title"))])],
              fades("index_root", loop=False))
    c = Casts()
    total = c.plain("total_root", -470, -262, [c.image("total_plate", 0, 0, 420, 70, L.crops("total_window"))] +
                    [c.image("list_num%d" % i, -150 + 26 * i, 0, 26, 40, L.crops("digits")) for i in range(3)] +
                    [c.image("total_num%d" % i, 60 + 26 * i, 0, 26, 40, L.crops("digits")) for i in range(3)])
    add_layer(layers, "total_panel", [total], fades("total_root", loop=False))
    arrow_layers(L, layers, (("arrow_up", 380), ("arrow_down", -188)))


def toukou_popup_scene(L):
    layers = L.scene("window03_popup")
    c = Casts()
    root = c.plain("null_popup_position", 0, 20, [
        c.image("window", 0, 0, 1000, 480, L.crops("popup_window")),
        text_cast(c, "sysfont1", 0, 120, 900, 160),
        c.plain("pos_window03_button_2", -220, -110), c.plain("pos_window03_button_1", 220, -110)])
    add_layer(layers, "window_popup_bg", [root], fades("null_popup_position", ["in"], ["out"], True) + [held("blank")])
    c = Casts()
    root = c.plain("window03_button_shadow", 0, 0, [
        c.image("window03_button_panel", 0, 0, 300, 110, L.crops("button_plates")),
        c.image("window03_button_logo_on", 0, 0, 240, 70, L.crops("button_logos")),
        c.image("window03_button_logo_off", 0, 0, 240, 70, L.crops("button_logos"), alpha=0),
        c.image("window03_button_frame", 0, 0, 320, 130, L.crops("button_frame"), alpha=0)])
    big = 1.06
    table = {"in_on": ((0, 255), (0.9, big), (255, 255), 12, False), "in_off": ((0, 255), (0.9, 1), (0, 0), 12, False),
             "on": ((255, 255), (1, big), (0, 255), 8, False), "off": ((255, 255), (big, 1), (255, 0), 8, False),
             "loop_on": ((255, 255), (big, big), (255, 255), 60, True),
             "loop_off": ((255, 255), (1, 1), (0, 0), 60, True),
             "press": ((255, 255), (0.95, big), (255, 255), 10, False),
             "out_on": ((255, 0), (big, 0.9), (255, 255), 10, False),
             "out_off": ((255, 0), (1, 0.9), (0, 0), 10, False)}
    add_layer(layers, "window03_button", [root],
              [pose("window03_button_shadow", a, sc, {"window03_button_frame": m}, e, lp, n)
               for n, (a, sc, m, e, lp) in table.items()])


def write_project(archive, L, sheets, extra=None):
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
            out.write(sheets[picture])
    if extra:
        name, drawing = extra
        with open(os.path.join(folder, name), "w") as out:
            out.write(drawing)


def main():
    L = StationProject("nubinubiBS", PICTURES, CELLS)
    station_scene(L)
    write_project("internet/nubinubiBS.narc", L, PICTURES, ("02-katagaki.dds.svg", KATAGAKI_ENTRY))
    P = StationProject("nubinubiBS_panel", PANEL_PICTURES, PANEL_CELLS)
    panel_scene(P)
    write_project("internet/nubinubiBS_panel.narc", P, PANEL_PICTURES)
    T = StationProject("toukou", TOUKOU_PICTURES, TOUKOU_CELLS)
    toukou_scene(T)
    toukou_popup_scene(T)
    write_project("internet/toukou.narc", T, TOUKOU_PICTURES)


if __name__ == "__main__":
    main()
