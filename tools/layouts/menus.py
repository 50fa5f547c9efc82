#!/usr/bin/env python3
"""Writes the menu screens' layouts and pictures into assets/.

The main menu ("menu/main_menu.narc"), the rule select of the select screens
("menu/ruleselect.narc"), the single-player select's style popup
("arcade_select/hitoride/hitoride.narc"), the multi-player select's style and
person-or-computer dialogs ("arcade_select/minnade/minnade.narc",
"arcade_select/person_com_select/person_com_select.narc"), the network error panels
("common/internet_error.narc", "common/minnade_error.narc") and the error screen's busy
icon ("common/window_error_icon.narc"). Layers, casts and animations are the names the
screens look up; places, sizes and pictures are this file's choice. It shares the
character select writer's drawing and layout helpers. Run it again after a change and
commit what it writes:

    python3 tools/layouts/menus.py
"""

import json
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from charaselect import (ACCENT, CAMERA, CENTRED, FONT, INK, PANEL, PAPER, Casts, anim, dark, held,  # noqa: E402
                         inherit_colour, plate, strip, svg, track)

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

PANEL_COLOURS = ["#4f8fd8", "#e07a3c", "#5aa86a", "#8a64c8"]
GREY = "#5a6070"


def panel_sheet(colours, width, height):
    """One flat plate per colour, stacked; each is drawn half size and stretched back."""
    w, h = width // 2, height // 2
    rows = ['<rect x="1" y="%d" width="%d" height="%d" rx="10" fill="%s" stroke="%s" stroke-width="2"/>'
            % (i * h + 1, w - 2, h - 2, colour, INK) for i, colour in enumerate(colours)]
    return svg(w, h * len(colours), "\n".join(rows))


def frame(width, height):
    return svg(width, height, '<rect x="5" y="5" width="%d" height="%d" rx="22" fill="none" stroke="%s" stroke-width="9"/>'
               '<rect x="5" y="5" width="%d" height="%d" rx="22" fill="none" stroke="%s" stroke-width="3"/>'
               % (width - 10, height - 10, ACCENT, width - 10, height - 10, INK))


def labels(texts, width, height, size, fill=PAPER):
    """One text per row, no plate."""
    rows = ['<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" stroke="%s" '
            'stroke-width="2" paint-order="stroke" text-anchor="middle">%s</text>'
            % (width // 2, i * height + height // 2 + size // 3, FONT, size, fill, INK, text) for i, text in enumerate(texts)]
    return svg(width, height * len(texts), "\n".join(rows))


def rule_pictures():
    """Classic: four pieces of one colour in an L; Blaze: a flame over a row of pieces."""
    dot = lambda x, y, colour: '<circle cx="%d" cy="%d" r="26" fill="%s" stroke="%s" stroke-width="4"/>' % (x, y, colour, INK)
    classic = "".join(dot(x, y, "#5aa86a") for x, y in ((70, 50), (70, 110), (70, 170), (130, 170)))
    classic += "".join(dot(x, 170, c) for x, c in ((190, "#e0c040"), (250, "#e05050")))
    flame = ('<path d="M160 300 C90 280 80 220 120 170 C125 210 150 215 150 190 C150 150 170 120 200 90 '
             'C200 140 240 160 240 210 C240 260 210 295 160 300 Z" fill="#f07830" stroke="%s" stroke-width="4" '
             'transform="translate(0,-80)"/>' % INK)
    blaze = flame + "".join(dot(x, 200, c) for x, c in ((70, "#5aa86a"), (130, "#e05050"), (190, "#4f8fd8"), (250, "#e0c040")))
    return svg(320, 480, classic + '<g transform="translate(0,240)">%s</g>' % blaze)


def spinner():
    dots = []
    for k in range(8):
        a = k * math.pi / 4
        dots.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" fill-opacity="%.2f"/>'
                    % (48 + 32 * math.cos(a), 48 + 32 * math.sin(a), 5 + k * 0.6, ACCENT, 0.3 + k * 0.09))
    return svg(96, 96, "".join(dots))


PICTURES = {
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "menu_titles": strip(["MAIN MENU", "SINGLE PLAY", "PLAY WITH EVERYONE", "ONLINE CLUB"], 640, 64, 38),
    "panels": panel_sheet(PANEL_COLOURS, 600, 300),
    "panel_labels": labels(["SINGLE PLAY", "PLAY WITH EVERYONE", "MY DATA", "ONLINE"], 560, 90, 40),
    "panel_frame": frame(620, 320),
    "grey": plate(600, 300, GREY, 0.75),
    "window": plate(1400, 150, "#eef1f8"),
    "rule_panels": panel_sheet(["#4f8fd8", "#e0603a"], 600, 500),
    "rule_labels": labels(["CLASSIC", "BLAZE"], 520, 110, 72),
    "rule_frame": frame(620, 520),
    "rule_logos": strip(["CLASSIC RULE", "BLAZE RULE"], 560, 90, 48, plate=ACCENT, fill=INK),
    "rule_pictures": rule_pictures(),
    "hint_window": plate(1100, 640, "#f6f8fc"),
    "sub_label": strip(["CHOOSE A RULE"], 400, 48, 26, plate=ACCENT, fill=INK),
    "style_window": plate(900, 420, "#eef1f8"),
    "style_items": strip(["ONE PLAY", "WINNER STAYS"], 360, 80, 36),
    "vs_items": strip(["VERSUS", "TOURNAMENT"], 360, 120, 40),
    "vs_frame": frame(380, 140),
    "pc_window": plate(1000, 560, "#eef1f8"),
    "pc_plates": panel_sheet(["#4f8fd8", "#e0603a"], 560, 96),
    "pc_names": labels(["PLAYERS", "COMPUTERS"], 260, 70, 30),
    "pc_frame": frame(580, 116),
    "pc_grey": plate(560, 96, GREY, 1.0),
    "pc_arrows": labels(["&lt;", "&gt;"], 60, 80, 56, fill=ACCENT),
    "error_panel": plate(1100, 480, "#f6f8fc"),
    "ok_shadow": plate(320, 100, INK, 0.35, 40),
    "ok_outline": plate(320, 100, ACCENT, 1, 40),
    "ok_panel": plate(300, 84, "#3aa655", 1, 36),
    "ok_logo": labels(["OK"], 200, 70, 48),
    "spinner": spinner(),
}
CELLS = {"menu_titles": 4, "panels": 4, "panel_labels": 4, "rule_panels": 2, "rule_labels": 2, "rule_logos": 2,
         "rule_pictures": 2, "style_items": 2, "vs_items": 2, "pc_plates": 2, "pc_names": 2, "pc_arrows": 2}


class MenuLayout:
    """One layout project of pictures drawn here: its texture list and one scene."""

    def __init__(self, scene, pictures):
        self.scene = scene
        self.pictures = pictures
        self.layers = []

    def crops(self, picture, count=None):
        t = self.pictures.index(picture)
        return [[0, t, i] for i in range(count or CELLS.get(picture, 1))]

    def crop(self, picture, cell):
        return [[0, self.pictures.index(picture), cell]]

    def texture(self, picture):
        count = CELLS.get(picture, 1)
        header = PICTURES[picture].split('"')
        width, height = int(header[3]), int(header[5])
        return {"name": picture, "width": width, "height": height,
                "cells": [[0, i / count, 1, (i + 1) / count] for i in range(count)]}

    def json(self):
        return {"frameRate": 60, "startScene": 0, "camera": CAMERA,
                "textureLists": [{"name": self.scene, "textures": [self.texture(p) for p in self.pictures]}],
                "scenes": [{"name": self.scene, "id": 0, "width": 1920, "height": 1080, "layers": self.layers}]}

    def layer(self, name, casts, animations):
        for n, a in enumerate(animations, 1):
            a["id"] = n
        for cast in casts:
            inherit_colour(cast.get("children", []))
        self.layers.append({"name": name, "id": len(self.layers), "3d": True, "casts": casts, "animations": animations})


def text_cast(c, name, x, y, w, h, align_h=1):
    """A text box centred on its place (the screens put their texts by the box)."""
    cast = dark(c.text(name, x, y, w, h))
    cast["image"]["flags"] = CENTRED
    cast["userData"]["font_align_h"] = align_h
    return cast


# Rotation tracks hold whole angle units, 65536 to a turn; the scripts write radians.
ANGLE_UNITS_PER_RADIAN = 32768 / math.pi


def keys(prop, pairs, interpolation="linear"):
    if prop.startswith("rotation"):
        pairs = [(frame, round(value * ANGLE_UNITS_PER_RADIAN)) for frame, value in pairs]
    return track(prop, [list(p) for p in pairs], interpolation)


def pose(root, alpha, scale, marks, end=12, loop=False, name=None):
    """An animation of a panel: the root's alpha and scale from their first to their last
    values over `end` frames, and each mark cast's alpha held or moved the same way."""
    a0, a1 = alpha
    s0, s1 = scale
    bindings = [{"cast": root, "tracks": [keys("alpha", [(0, a0), (end, a1)]), keys("scaleX", [(0, s0), (end, s1)]),
                                          keys("scaleY", [(0, s0), (end, s1)])]}]
    for cast, (m0, m1) in marks.items():
        bindings.append({"cast": cast, "tracks": [keys("alpha", [(0, m0), (end, m1)])]})
    return anim(name, end, bindings, loop)


def panel_animations(root, frame_cast, grey_cast, greyed_forms, loop_end=60):
    """The standard panel animations (and their greyed forms): the frame shows the cursor,
    the grey plate a panel that cannot be chosen. The two resting loops hold one pose;
    `loop_end` is the length of one pass, for screens that wait for a pass to end."""
    big = 1.05
    table = {  # name: (alpha, scale, frame alpha, end, loop)
        "in_on": ((0, 255), (0.9, big), (255, 255), 14, False),
        "in_off": ((0, 255), (0.9, 1), (0, 0), 14, False),
        "back_in_on": ((0, 255), (1.1, big), (255, 255), 14, False),
        "back_in_off": ((0, 255), (1.1, 1), (0, 0), 14, False),
        "on": ((255, 255), (1, big), (0, 255), 8, False),
        "off": ((255, 255), (big, 1), (255, 0), 8, False),
        "loop_on": ((255, 255), (big, big), (255, 255), loop_end, True),
        "loop_off": ((255, 255), (1, 1), (0, 0), loop_end, True),
        "press": ((255, 255), (0.95, big), (255, 255), 10, False),
        "out_on": ((255, 0), (big, 0.9), (255, 255), 10, False),
        "out_off": ((255, 0), (1, 0.9), (0, 0), 10, False),
        "next_on": ((255, 0), (big, 1.25), (255, 255), 16, False),
        "next_off": ((255, 0), (1, 1), (0, 0), 12, False),
    }
    out = []
    for name, (alpha, scale, marks, end, loop) in table.items():
        out.append(pose(root, alpha, scale, {frame_cast: marks, grey_cast: (0, 0)}, end, loop, name))
        if greyed_forms and name not in ("press", "next_on"):
            out.append(pose(root, alpha, scale, {frame_cast: marks, grey_cast: (190, 190)}, end, loop, name + "_black"))
    if greyed_forms:
        out.append(pose(root, (255, 0), (1, 0.9), {frame_cast: (0, 0), grey_cast: (190, 190)}, 10, False, "out_black"))
    return out


def fade_pair(root):
    return [pose(root, (0, 255), (1, 1), {}, 12, False, "in"), pose(root, (255, 0), (1, 1), {}, 10, False, "out")]


# The help window's height on the screens whose guide bar shows Back on the left of its
# captions: the window's foot rests just above the bar, so it never covers an icon.
MESSAGE_WINDOW_Y = -376


def window_layer(L, name, cast_name, y):
    c = Casts()
    root = c.plain("window_root", 0, y, [c.image("window", 0, 0, 1400, 150, L.crops("window")),
                                         text_cast(c, cast_name, 0, 0, 1300, 120)])
    L.layer(name, [root], fade_pair("window_root") + [held("loop", 60, True)])


# -- The main menu -------------------------------------------------------------------------------

MENU_PANELS = ["hitoride_panel", "minnade_panel", "mydata_panel", "internet_panel"]
# The panels stand high enough that the help window below them rests on the guide bar
# without covering its controller panels or its captions.
MENU_PLACES = [(-330, 210), (330, 210), (-330, -130), (330, -130)]


def main_menu():
    L = MenuLayout("mainmenu", ["title_bar", "menu_titles", "panels", "panel_labels", "panel_frame", "grey", "window"])
    for i, (name, (x, y)) in enumerate(zip(MENU_PANELS, MENU_PLACES)):
        c = Casts()
        root = c.plain(name + "_root", x, y, [
            c.image(name + "_bg", 0, 0, 600, 300, L.crop("panels", i)),
            c.image(name + "_label", 0, 0, 560, 90, L.crop("panel_labels", i)),
            c.image(name + "_grey", 0, 0, 600, 300, L.crops("grey"), alpha=0),
            c.image(name + "_frame", 0, 0, 620, 320, L.crops("panel_frame"), alpha=0)])
        L.layer(name, [root], panel_animations(name + "_root", name + "_frame", name + "_grey", True))
    window_layer(L, "message_window", "sysfont", MESSAGE_WINDOW_Y)
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crop("menu_titles", 0))])
    L.layer("index_mainmenu", [root], fade_pair("index_root"))
    return L


# -- The rule select ---------------------------------------------------------------------------

def rule_select():
    L = MenuLayout("ruleselect", ["title_bar", "menu_titles", "sub_label", "rule_panels", "rule_labels", "rule_frame",
                                  "rule_logos", "rule_pictures", "window", "hint_window"])
    for i, name in enumerate(["nubitwo_panel", "blaze_panel"]):
        c = Casts()
        x = -380 if i == 0 else 380
        root = c.plain(name + "_root", x, 70, [
            c.image(name + "_bg", 0, 0, 600, 500, L.crop("rule_panels", i)),
            c.image(name + "_picture", 0, 40, 320, 240, L.crop("rule_pictures", i)),
            c.image(name + "_label", 0, -170, 520, 110, L.crop("rule_labels", i)),
            c.plain(name + "_grey"),
            c.image(name + "_frame", 0, 0, 620, 520, L.crops("rule_frame"), alpha=0)])
        L.layer(name, [root], panel_animations(name + "_root", name + "_frame", name + "_grey", False))
    for i, name in enumerate(["slogo_nubitwo", "slogo_blaze"]):
        c = Casts()
        root = c.plain(name + "_root", 560, 390, [c.image(name + "_logo", 0, 0, 560, 90, L.crop("rule_logos", i))])
        L.layer(name, [root], fade_pair(name + "_root"))

    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("index_title", -520, 0, 640, 64, L.crops("menu_titles")),
                                         c.image("index_sub", 620, 0, 400, 48, L.crops("sub_label"))])
    title = lambda name, cell: anim(name, 1, [{"cast": "index_title", "tracks": [keys("crop0", [(0, cell)], "constant")]}])
    sub = lambda name, alpha: anim(name, 1, [{"cast": "index_sub", "tracks": [keys("alpha", [(0, alpha)], "constant")]}])
    L.layer("index", [root], fade_pair("index_root") + [title("typ_hitoride", 1), title("typ_minnade", 2), title("typ_internet", 3),
                                                        sub("sab_index_off", 0), sub("sab_index_on", 255)])
    # Higher than the main menu's: the rule selects' guide bar carries the hint button, whose
    # icon the window would cover at the main menu's height.
    window_layer(L, "message_window", "sysfont0", -360)

    c = Casts()
    root = c.plain("hint_root", 0, 40, [c.image("hint_window", 0, 0, 1100, 640, L.crops("hint_window")),
                                        c.image("hint_logo", 0, 230, 560, 90, L.crops("rule_logos")),
                                        c.image("hint_picter", -330, -40, 320, 240, L.crops("rule_pictures")),
                                        text_cast(c, "sysfont1", 170, -40, 620, 360, 0)])
    cell = lambda name, k: anim(name, 1, [{"cast": cast, "tracks": [keys("crop0", [(0, k)], "constant")]}
                                          for cast in ("hint_logo", "hint_picter")])
    L.layer("window_hint", [root], [pose("hint_root", (0, 255), (0.9, 1), {}, 12, False, "in"),
                                    pose("hint_root", (255, 0), (1, 0.9), {}, 10, False, "out"),
                                    cell("typ_nubitwo", 0), cell("typ_blaze", 1)])
    return L


def style_popup():
    L = MenuLayout("style_select01_popup", ["style_window", "style_items"])
    c = Casts()
    root = c.plain("mode_root", 0, 0, [c.image("style_window", 0, 0, 900, 420, L.crops("style_window")),
                                       text_cast(c, "sysfont2", 0, -150, 820, 60)])
    L.layer("window_mode_select", [root], fade_pair("mode_root"))
    for i, name in enumerate(["window_one_play", "window_kachnuki"]):
        c = Casts()
        root = c.plain(name + "_root", -200 + 400 * i, 30, [c.image(name + "_item", 0, 0, 360, 80, L.crop("style_items", i))])
        L.layer(name, [root], [pose(name + "_root", (0, 255), (1, 1), {}, 10, False, "in_off"),
                               pose(name + "_root", (255, 0), (1, 1), {}, 10, False, "out_off")])
    return L


def minnade_style_popup():
    """The multi-player select's style dialog: a window and the versus and tournament panels."""
    L = MenuLayout("style_select01_popup", ["style_window", "vs_items", "vs_frame"])
    c = Casts()
    root = c.plain("mode_root", 0, 0, [c.image("style_window", 0, 0, 900, 420, L.crops("style_window")),
                                       text_cast(c, "sysfont2", 0, -140, 820, 90)])
    # The window rests in "off" whichever style is chosen.
    L.layer("window_mode_select", [root], fade_pair("mode_root") + [held("off")])
    for i, name in enumerate(["window_vs", "window_tournament"]):
        c = Casts()
        root = c.plain(name + "_root", -200 + 400 * i, 40, [
            c.image(name + "_item", 0, 0, 360, 120, L.crop("vs_items", i)),
            c.plain(name + "_grey"),
            c.image(name + "_frame", 0, 0, 380, 140, L.crops("vs_frame"), alpha=0)])
        L.layer(name, [root], panel_animations(name + "_root", name + "_frame", name + "_grey", False))
    return L


def person_com_select():
    """The person-or-computer dialog: a window with two selector places and an OK button; the
    screen clones the "selector" and "arrow" layers once per place."""
    L = MenuLayout("person_com_select", ["pc_window", "pc_plates", "pc_names", "pc_frame", "pc_grey", "pc_arrows",
                                         "ok_shadow", "ok_outline", "ok_panel", "ok_logo"])
    c = Casts()
    root = c.plain("pc_root", 0, 40, [c.image("pc_window", 0, 0, 1000, 560, L.crops("pc_window")),
                                      text_cast(c, "sysfont2", 0, 210, 900, 80),
                                      c.plain("null_selector1", 0, 90), c.plain("null_selector2", 0, -40),
                                      c.plain("null_arrow1", 0, 90), c.plain("null_arrow2", 0, -40)])
    L.layer("window_mode_select", [root], fade_pair("pc_root") + [held("loop", 60, True)])

    c = Casts()
    # A place that cannot be chosen turns its plate grey: the grey plate covers the coloured
    # one, and the label stays on top of it, dimmed but readable.
    root = c.plain("null_set", 0, 0, [c.image("set_plate", 0, 0, 560, 96, L.crops("pc_plates")),
                                      c.image("set_grey", 0, 0, 560, 96, L.crops("pc_grey"), alpha=0),
                                      c.image("set_name", -120, 0, 260, 70, L.crops("pc_names")),
                                      text_cast(c, "sysfont", 130, 0, 240, 70),
                                      c.image("set_frame", 0, 0, 580, 116, L.crops("pc_frame"), alpha=0)])
    state = lambda name, frame_alpha, grey_alpha, name_alpha: anim(name, 1, [
        {"cast": "set_frame", "tracks": [keys("alpha", [(0, frame_alpha)], "constant")]},
        {"cast": "set_grey", "tracks": [keys("alpha", [(0, grey_alpha)], "constant")]},
        {"cast": "set_name", "tracks": [keys("alpha", [(0, name_alpha)], "constant")]}])
    L.layer("selector", [root], [state("style_exist_on", 255, 0, 255), state("style_exist_off", 0, 0, 255),
                                 state("style_not", 0, 255, 170)])

    c = Casts()
    root = c.plain("null_all", 0, 0, [c.image("arrow_l", -320, 0, 60, 80, L.crop("pc_arrows", 0)),
                                      c.image("arrow_r", 320, 0, 60, 80, L.crop("pc_arrows", 1))])
    nudge = lambda name, cast, x0, x1: anim(name, 8, [{"cast": cast, "tracks": [keys("positionX", [(0, x0), (8, x1)])]}])
    L.layer("arrow", [root], fade_pair("null_all") + [held("loop", 60, True), nudge("press_l", "arrow_l", -350, -320),
                                                        nudge("press_r", "arrow_r", 350, 320)])

    c = Casts()
    root = c.plain("null_ok", 0, -190, [c.image("ok_shadow", 8, -8, 320, 100, L.crops("ok_shadow")),
                                        c.plain("ok_grey"),
                                        c.image("ok_outline", 0, 0, 320, 100, L.crops("ok_outline"), alpha=0),
                                        c.image("ok_panel", 0, 0, 300, 84, L.crops("ok_panel")),
                                        c.image("ok_logo", 0, 0, 200, 70, L.crops("ok_logo"))])
    L.layer("window02_button", [root], panel_animations("null_ok", "ok_outline", "ok_grey", False))
    return L


# -- The network error screen ----------------------------------------------------------------

def error_panel(scene):
    L = MenuLayout(scene, ["error_panel", "ok_shadow", "ok_outline", "ok_panel", "ok_logo"])
    c = Casts()
    # The error screen puts its text by the box with no offset of its own, so this box is
    # placed by its top-left corner (x right, y up), not centred on its place; its middle sits
    # below the countdown at the top of the panel.
    text = dark(c.text("tuushin_panel_sysfont", -500, -40 + 150, 1000, 300))
    root = c.plain("panel_root", 0, 60, [c.image("tuushin_panel_bg", 0, 0, 1100, 480, L.crops("error_panel")), text])
    L.layer("tuushin_panel", [root], [pose("panel_root", (0, 255), (0.9, 1), {}, 14, False, "in"),
                                      pose("panel_root", (255, 0), (1, 0.9), {}, 10, False, "out"),
                                      held("loop", 60, True)])
    c = Casts()
    root = c.plain("null_ok_button", 0, -240, [c.image("ok_button_shadow", 8, -8, 320, 100, L.crops("ok_shadow")),
                                                c.image("ok_button_outline", 0, 0, 320, 100, L.crops("ok_outline")),
                                                c.image("ok_button_panel", 0, 0, 300, 84, L.crops("ok_panel")),
                                                c.image("ok_button_logo", 0, 0, 200, 70, L.crops("ok_logo")),
                                                c.plain("null_ok_button_panel", 0, 0)])
    L.layer("ok_button", [root], [pose("null_ok_button", (0, 255), (0.8, 1), {}, 10, False, "in"),
                                  pose("null_ok_button", (255, 255), (0.9, 1), {}, 10, False, "press"),
                                  pose("null_ok_button", (255, 0), (1, 1), {}, 10, False, "out")])
    return L


def error_icon():
    L = MenuLayout("window_error_icon", ["spinner"])
    c = Casts()
    root = c.plain("icon_root", 0, 0, [c.image("icon", 0, 0, 96, 96, L.crops("spinner"))])
    spin = anim("loop", 48, [{"cast": "icon", "tracks": [keys("rotation", [(0, 0.0), (48, -2 * math.pi)])]}], True)
    L.layer("window_error_icon", [root], [pose("icon_root", (0, 255), (0.5, 1), {}, 10, False, "in"), spin,
                                          pose("icon_root", (255, 0), (1, 0.5), {}, 10, False, "out")])
    return L


def write(archive, layout):
    folder = os.path.join(ASSETS, archive)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pack = os.path.join(folder, "01-%s.packed.texpack" % layout.scene)
    os.makedirs(pack)
    with open(os.path.join(folder, "00-%s.json" % layout.scene), "w") as out:
        json.dump(layout.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in layout.pictures:
        with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
            out.write(PICTURES[picture])


if __name__ == "__main__":
    write("menu/main_menu.narc", main_menu())
    write("menu/ruleselect.narc", rule_select())
    write("arcade_select/hitoride/hitoride.narc", style_popup())
    write("arcade_select/minnade/minnade.narc", minnade_style_popup())
    write("arcade_select/person_com_select/person_com_select.narc", person_com_select())
    write("common/internet_error.narc", error_panel("internet_error"))
    write("common/minnade_error.narc", error_panel("minnade_error"))
    write("common/window_error_icon.narc", error_icon())
