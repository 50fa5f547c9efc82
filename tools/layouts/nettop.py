#!/usr/bin/env python3
"""Writes the online top menu's layout and pictures into assets/menu/nettop.narc.

Scene "nettop": the title "index_nettop", the description window "message_window" (text cast
"sysfont0") and the five panels "puzzleleague_panel", "club_panel", "kakunin_panel",
"mydata_panel" and "nubinubibs_panel" with the lobby's animation pairs; the sign-in panel
shows the texture "dummy_nettop_kakunin", which the screen replaces by the archive's entry 2.
Scene "hometown_popup": the home-region window with its locators, the area and region
buttons (one picture per region list value and area code, the names drawn from the region
names file the text table is filled from, so text and picture cannot disagree), both arrows
and the OK button. Scene "online_01_popup": the disconnect question with its two buttons.
Names are those the screens look up; places, sizes and pictures are this file's choice. Run it
again after a change and commit what it writes:

    python3 tools/layouts/nettop.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cabinet_overlays import Project  # noqa: E402
from charaselect import ACCENT, FONT, INK, PAPER, Casts, anim, held, inherit_colour, plate, strip, svg  # noqa: E402
from menus import GREY, MESSAGE_WINDOW_Y, fade_pair, frame, keys, labels, panel_animations, pose, text_cast  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
NAMES_FILE = os.path.join(ASSETS, "vost", "text", "network", "networkpopJapanese.mtx.names")

# The region list values the popup shows and the area codes of its nine areas; the game maps a
# list value to its home-region code as below (values 8 and 9-189; 0 and the rest: none).
LIST_END = 191
AREAS = {0: "Not set", 190: "Home Areas", 2: "Northlands", 3: "Isles", 4: "Westlands", 5: "Southlands",
         6: "Eastlands", 7: "Far Coast", 1: "Overseas"}


def region_code(value):
    if value == 8:
        return 100
    if 9 <= value <= 107:
        return value - 8
    if 108 <= value <= 189:
        return value - 7
    return 0


def hometown_names():
    names, section = {}, None
    with open(NAMES_FILE, encoding="utf-8") as source:
        for line in source:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                section = line
                continue
            if section == "[hometowns]":
                code, name = line.split(" ", 1)
                names[int(code)] = name
    return names


def logo_texts():
    """Picture cell k: the area of code k where an area has it, else the region of list value k."""
    names = hometown_names()
    texts = []
    for k in range(LIST_END):
        if k in AREAS:
            texts.append(AREAS[k])
        elif region_code(k):
            texts.append(names[region_code(k)])
        else:
            texts.append("")
    return texts


GRID = (8, 24)   # columns and rows of the name sheet
NAME_CELL = (160, 32)


def name_sheet(texts, fill):
    w, h = NAME_CELL
    rows = []
    for k, text in enumerate(texts):
        if not text:
            continue
        x, y = (k % GRID[0]) * w, (k // GRID[0]) * h
        rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="21" fill="%s" '
                    'text-anchor="middle">%s</text>' % (x + w // 2, y + h // 2 + 7, FONT, fill, text))
    return svg(w * GRID[0], h * GRID[1], "\n".join(rows))


def dim(cast):
    """The unlit form of a name: greyed."""
    cast["color"] = [200, 208, 224, cast.get("color", [255, 255, 255, 255])[3]]
    return cast


def lit_and_dim(texts, width, height, size):
    """Two rows per text: lit (the button under the cursor) and dim (the other), as the main
    menu's question shows its buttons, so the cursor's button stands out by its fill and not
    by its ring alone."""
    rows = []
    for i, text in enumerate(texts):
        for k, (plate_fill, ink) in enumerate(((ACCENT, INK), (DIM_PLATE, GREY))):
            y = (2 * i + k) * height
            rows.append('<rect x="2" y="%d" width="%d" height="%d" rx="%d" fill="%s" stroke="%s" stroke-width="3"/>'
                        % (y + 2, width - 4, height - 4, height // 3, plate_fill, INK))
            rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" '
                        'text-anchor="middle">%s</text>' % (width // 2, y + height // 2 + size // 3, FONT, size, ink, text))
    return svg(width, height * 2 * len(texts), "\n".join(rows))


def focus_ring(width, height):
    """The thick warm ring around the button under the cursor."""
    return svg(width, height, '<rect x="6" y="6" width="%d" height="%d" rx="%d" fill="none" stroke="%s" stroke-width="12"/>'
               % (width - 12, height - 12, (height - 12) // 2, ACCENT))


def arrow(right):
    path = "M10 8 L50 40 L10 72 Z" if right else "M50 8 L10 40 L50 72 Z"
    return svg(60, 80, '<path d="%s" fill="%s" stroke="%s" stroke-width="4"/>' % (path, ACCENT, INK))


def sign_in_mark(fill):
    """A key over a check plate: the sign-in check."""
    return svg(200, 200, '<circle cx="100" cy="100" r="90" fill="%s" stroke="%s" stroke-width="6"/>'
               '<circle cx="72" cy="100" r="28" fill="none" stroke="%s" stroke-width="14"/>'
               '<path d="M98 100 H160 M140 100 V128 M158 100 V122" stroke="%s" stroke-width="14" fill="none"/>'
               % (fill, INK, INK, INK))


def station_mark():
    return svg(200, 200, '<rect x="40" y="70" width="120" height="90" rx="12" fill="%s" stroke="%s" stroke-width="6"/>'
               '<path d="M70 40 L100 70 L130 40" stroke="%s" stroke-width="8" fill="none"/>'
               '<path d="M90 95 L125 115 L90 135 Z" fill="%s"/>' % (PAPER, INK, INK, ACCENT))


# The tide skin's piece colours, for the little characters the panels' pictures show.
BLOBS = ["#f2603a", "#3cc46a", "#23379e", "#ffd23f", "#8a3fc2"]
# The plate of a question's button that is not under the cursor.
DIM_PLATE = "#d5dbe8"


def blob(x, y, r, fill):
    """A little round character: body, two eyes."""
    return ('<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="4"/>'
            '<circle cx="%g" cy="%g" r="%g" fill="%s"/><circle cx="%g" cy="%g" r="%g" fill="%s"/>'
            % (x, y, r, fill, INK, x - r * 0.35, y - r * 0.15, r * 0.14, INK, x + r * 0.35, y - r * 0.15, r * 0.14, INK))


def league_picture():
    """The league: a winners' podium, a cup on its top step and a character on each step."""
    steps = [(150, 214, 48, 2, BLOBS[2]), (220, 192, 70, 1, BLOBS[0]), (290, 228, 34, 3, BLOBS[1])]
    body = []
    for x, top, height, place, colour in steps:
        body.append('<rect x="%d" y="%d" width="70" height="%d" fill="%s" stroke="%s" stroke-width="4"/>'
                    '<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="30" fill="%s" '
                    'text-anchor="middle">%d</text>' % (x - 35, top, height, PAPER, INK, x, top + height // 2 + 11, FONT, INK, place))
        body.append(blob(x, top - 22, 20, colour))
    body.append('<path d="M202 108 h36 q0 26 -18 30 q-18 -4 -18 -30 Z" fill="%s" stroke="%s" stroke-width="4"/>'
                '<rect x="213" y="137" width="14" height="9" fill="%s" stroke="%s" stroke-width="3"/>'
                % (ACCENT, INK, ACCENT, INK))
    return "".join(body)


def club_picture():
    """The club: a round table of friends under a pennant."""
    body = ['<path d="M150 104 V150 M150 104 L206 116 L150 128" fill="%s" stroke="%s" stroke-width="4"/>' % (PAPER, INK)]
    for k, (x, y) in enumerate([(162, 196), (220, 180), (278, 196), (190, 226), (250, 226)]):
        body.append(blob(x, y, 24, BLOBS[k]))
    return "".join(body)


def mydata_picture():
    """My data: the player's card, a character's picture beside the lines of a record."""
    return ('<rect x="130" y="112" width="180" height="130" rx="14" fill="%s" stroke="%s" stroke-width="4"/>'
            '<rect x="146" y="130" width="62" height="62" rx="10" fill="#dfe6f5" stroke="%s" stroke-width="3"/>%s'
            '<path d="M222 140 H292 M222 162 H280 M222 184 H292 M146 212 H292" stroke="%s" stroke-width="8" '
            'stroke-linecap="round"/>' % (PAPER, INK, INK, blob(177, 164, 20, BLOBS[4]), INK))


def panel_picture(fill, drawing):
    """An online panel's picture: its plate, and under the label place the drawing of what the
    panel leads to."""
    return svg(440, 280, '<rect x="2" y="2" width="436" height="276" rx="18" fill="%s" stroke="%s" stroke-width="4"/>%s'
               % (fill, INK, drawing))


PANEL_COLOURS = {"puzzleleague_panel": "#4f8fd8", "club_panel": "#e07a3c", "kakunin_panel": "#5aa86a",
                 "mydata_panel": "#8a64c8", "nubinubibs_panel": "#d0a030"}
PANEL_LABELS = {"puzzleleague_panel": "PUZZLE LEAGUE", "club_panel": "CLUB", "kakunin_panel": "SIGN-IN CHECK",
                "mydata_panel": "MY DATA", "nubinubibs_panel": "BROADCAST STATION"}
# Places: league and club on the top row, the sign-in check and my data below, the station
# tall on the right (the cursor table's neighbours follow this).
PANEL_PLACES = {"puzzleleague_panel": (-560, 170, 440, 280), "club_panel": (-80, 170, 440, 280),
                "kakunin_panel": (-560, -150, 440, 280), "mydata_panel": (-80, -150, 440, 280),
                "nubinubibs_panel": (440, 10, 480, 600)}

PICTURES = {
    "title_bar": plate(1920, 76, "#2f5f9e", 1, 0),
    "title": strip(["ONLINE"], 640, 64, 38),
    "window": plate(1400, 150, "#eef1f8"),
    "panel_league": panel_picture(PANEL_COLOURS["puzzleleague_panel"], league_picture()),
    "panel_club": panel_picture(PANEL_COLOURS["club_panel"], club_picture()),
    "panel_kakunin": plate(440, 280, PANEL_COLOURS["kakunin_panel"]),
    "panel_mydata": panel_picture(PANEL_COLOURS["mydata_panel"], mydata_picture()),
    "panel_station": plate(480, 600, PANEL_COLOURS["nubinubibs_panel"]),
    "panel_labels": labels([PANEL_LABELS[n] for n in PANEL_PLACES], 440, 70, 34),
    "panel_frame": frame(460, 300),
    "station_frame": frame(500, 620),
    "dummy_nettop_kakunin": sign_in_mark(GREY),
    "station_mark": station_mark(),
    "popup_window": plate(1000, 560, "#f6f8fc"),
    "popup_titles": strip(["HOME AREA", "REGION"], 300, 56, 30, plate=ACCENT, fill=INK),
    "white_box": plate(620, 90, INK, 0.85),
    "button_plate": plate(440, 84, "#4f8fd8", 1, 36),
    "button_frame": frame(460, 104),
    "names": name_sheet(logo_texts(), PAPER),
    "arrow_right": arrow(True),
    "arrow_left": arrow(False),
    "ok_plate": plate(300, 84, "#3aa655", 1, 36),
    "ok_label": labels(["SUBMIT"], 260, 70, 40),
    "question_window": plate(1000, 480, "#f6f8fc"),
    # Cells 0-1 YES lit and dim, 2-3 NO lit and dim (the question picks them by its cursor).
    "yes_no": lit_and_dim(["YES", "NO"], 260, 80, 40),
    "question_focus": focus_ring(300, 116),
}
CELLS = {"panel_labels": 5, "popup_titles": 2, "yes_no": 4}
GRIDS = {"names": GRID}
KAKUNIN_ENTRY = sign_in_mark("#5aa86a")


class NettopLayout(Project):
    """The project: one texture list (the name sheet cut in a grid) for its three scenes."""

    def __init__(self):
        super().__init__("nettop", list(PICTURES))

    def crops(self, picture, count=None):
        t = self.pictures.index(picture)
        n = count or CELLS.get(picture) or (LIST_END if picture in GRIDS else 1)
        return [[0, t, i] for i in range(n)]

    def crop(self, picture, cell):
        return [[0, self.pictures.index(picture), cell]]

    def texture(self, picture):
        header = PICTURES[picture].split('"')
        width, height = int(header[3]), int(header[5])
        if picture in GRIDS:
            cols, rows = GRIDS[picture]
            cells = [[(i % cols) / cols, (i // cols) / rows, (i % cols + 1) / cols, (i // cols + 1) / rows]
                     for i in range(LIST_END)]
        else:
            count = CELLS.get(picture, 1)
            cells = [[0, i / count, 1, (i + 1) / count] for i in range(count)]
        return {"name": picture, "width": width, "height": height, "cells": cells}


def add_layer(layers, name, casts, animations):
    for n, a in enumerate(animations, 1):
        a["id"] = n
    for cast in casts:
        inherit_colour(cast.get("children", []))
    layers.append({"name": name, "id": len(layers), "3d": True, "casts": casts, "animations": animations})


def nettop_scene(L):
    layers = L.scene("nettop")
    pictures = {"puzzleleague_panel": "panel_league", "club_panel": "panel_club", "kakunin_panel": "panel_kakunin",
                "mydata_panel": "panel_mydata", "nubinubibs_panel": "panel_station"}
    for i, (name, (x, y, w, h)) in enumerate(PANEL_PLACES.items()):
        c = Casts()
        tall = name == "nubinubibs_panel"
        children = [c.image(name + "_bg", 0, 0, w, h, L.crops(pictures[name])),
                    c.image(name + "_label", 0, h // 2 - 60, 440, 70, L.crop("panel_labels", i))]
        if name == "kakunin_panel":
            children.append(c.image(name + "_mark", 0, -30, 160, 160, L.crops("dummy_nettop_kakunin")))
        if tall:
            children.append(c.image(name + "_mark", 0, -40, 240, 240, L.crops("station_mark")))
        children += [c.plain(name + "_grey"),
                     c.image(name + "_frame", 0, 0, w + 20, h + 20, L.crops("station_frame" if tall else "panel_frame"),
                             alpha=0)]
        root = c.plain(name + "_root", x, y, children)
        # A decide waits until every panel's animation has ended, a resting loop after one
        # pass: the still loops last no longer than the decided panel's "press".
        add_layer(layers, name, [root], panel_animations(name + "_root", name + "_frame", name + "_grey", False,
                                                         loop_end=10))
    c = Casts()
    root = c.plain("window_root", 0, MESSAGE_WINDOW_Y, [c.image("window", 0, 0, 1400, 150, L.crops("window")),
                                           text_cast(c, "sysfont0", 0, 0, 1300, 120)])
    add_layer(layers, "message_window", [root], fade_pair("window_root") + [held("loop", 60, True)])
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    add_layer(layers, "index_nettop", [root], fade_pair("index_root"))


def window_animations(root):
    return [pose(root, (0, 255), (0.9, 1), {}, 12, False, "in"), pose(root, (255, 0), (1, 0.9), {}, 10, False, "out"),
            held("loop", 60, True)]


def button_animations(root, frame_cast):
    """The popup buttons' animations: the frame marks the cursor."""
    big = 1.05
    table = {
        "in_on": ((0, 255), (0.9, big), (255, 255), 12), "in_off": ((0, 255), (0.9, 1), (0, 0), 12),
        "on": ((255, 255), (1, big), (0, 255), 8), "off": ((255, 255), (big, 1), (255, 0), 8),
        "loop_on": ((255, 255), (big, big), (255, 255), 60), "loop_off": ((255, 255), (1, 1), (0, 0), 60),
        "press": ((255, 255), (0.95, big), (255, 255), 10),
        "out_on": ((255, 0), (big, 0.9), (255, 255), 10), "out_off": ((255, 0), (1, 0.9), (0, 0), 10),
    }
    return [pose(root, alpha, scale, {frame_cast: marks}, end, name.startswith("loop"), name)
            for name, (alpha, scale, marks, end) in table.items()]


def hometown_scene(L):
    layers = L.scene("hometown_popup")
    c = Casts()
    root = c.plain("null_popup_position", 0, 20, [
        c.image("window", 0, 0, 1000, 560, L.crops("popup_window")),
        c.image("syusin_logo", 0, 220, 300, 56, L.crop("popup_titles", 0)),
        c.image("tiiki_logo", 0, 30, 300, 56, L.crop("popup_titles", 1)),
        c.image("white_box_01_black", 0, -40, 620, 90, L.crops("white_box")),
        c.plain("pos_hometwon_button1", 0, 140), c.plain("pos_hometwon_button2", 0, -50),
        c.plain("pos_right_arrow1", 300, 140), c.plain("pos_right_arrow2", 300, -50),
        c.plain("pos_left_arrow1", -300, 140), c.plain("pos_left_arrow2", -300, -50)])
    add_layer(layers, "window_popup_bg", [root], window_animations("null_popup_position"))

    c = Casts()
    root = c.plain("hometown_button", 0, 0, [
        c.image("hometown_button_plate", 0, 0, 440, 84, L.crops("button_plate")),
        c.image("hometown_button_logo_on", 0, 0, 400, 80, L.crops("names")),
        dim(c.image("hometown_button_logo_off", 0, 0, 400, 80, L.crops("names"), alpha=0)),
        c.image("hometown_button_frame", 0, 0, 460, 104, L.crops("button_frame"), alpha=0)])
    add_layer(layers, "hometown_button", [root], button_animations("hometown_button", "hometown_button_frame"))

    for name, picture, sign in (("right_arrow_button", "arrow_right", 1), ("left_arrow_button", "arrow_left", -1)):
        c = Casts()
        root = c.plain("null_arrow_button", 0, 0, [c.image(name + "_mark", 0, 0, 60, 80, L.crops(picture))])
        nudge = lambda anim_name, x0: anim(anim_name, 8, [{"cast": name + "_mark",
                                                           "tracks": [keys("positionX", [(0, x0), (8, 0)])]}])
        add_layer(layers, name, [root], [pose("null_arrow_button", (0, 255), (0.6, 1), {}, 10, False, "in_on"),
                                         held("loop", 60, True), pose("null_arrow_button", (255, 255), (1, 1.15), {}, 6,
                                                                      False, "on"),
                                         pose("null_arrow_button", (255, 255), (1.15, 1), {}, 6, False, "press"),
                                         nudge("press_r", 24 * sign), nudge("press_l", 24 * sign)])

    c = Casts()
    root = c.plain("null_ok_button", 0, -200, [
        c.image("ok_plate", 0, 0, 300, 84, L.crops("ok_plate")),
        c.image("ok_label", 0, 0, 260, 70, L.crops("ok_label")),
        c.image("ok_frame", 0, 0, 320, 104, L.crops("button_frame"), alpha=0)])
    add_layer(layers, "hometown_ok_button", [root], button_animations("null_ok_button", "ok_frame"))


def question_scene(L):
    layers = L.scene("online_01_popup")
    c = Casts()
    root = c.plain("null_popup_position", 0, 20, [
        c.image("window", 0, 0, 1000, 480, L.crops("question_window")),
        text_cast(c, "sysfont1", 0, 80, 900, 200),
        c.plain("pos_online_01_button1", -220, -140), c.plain("pos_online_01_button2", 220, -140)])
    add_layer(layers, "window_popup_bg", [root], window_animations("null_popup_position"))
    c = Casts()
    root = c.plain("online_01_button_button", 0, 0, [
        c.image("online_01_button_panel", 0, 0, 280, 90, L.crops("button_plate")),
        c.image("online_01_button_logo", 0, 0, 260, 80, L.crops("yes_no")),
        c.image("online_01_button_frame", 0, 0, 300, 116, L.crops("question_focus"), alpha=0)])
    add_layer(layers, "online_01_button", [root], button_animations("online_01_button_button", "online_01_button_frame"))


def write():
    L = NettopLayout()
    nettop_scene(L)
    hometown_scene(L)
    question_scene(L)
    folder = os.path.join(ASSETS, "menu", "nettop.narc")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pack = os.path.join(folder, "01-nettop.packed.texpack")
    os.makedirs(pack)
    with open(os.path.join(folder, "00-nettop.json"), "w") as out:
        json.dump(L.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in L.pictures:
        with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
            out.write(PICTURES[picture])
    with open(os.path.join(folder, "02-kakunin.dds.svg"), "w") as out:
        out.write(KAKUNIN_ENTRY)


if __name__ == "__main__":
    write()
