#!/usr/bin/env python3
"""Writes the character select screen's layouts and pictures into assets/menu/.

The screen reads two UI projects: "menu/charaselect_icon.narc" (the grid, cursors, team
cursors and the timer) and one layout per layout kind, "menu/charaselect_1p/2p/4p/8p.narc"
(title, info panel, OK marks, key layout controls, description window). Layers, casts and
animations are the names the screen looks up; everything else (places, sizes, pictures) is
this file's choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/charaselect.py
"""

import itertools
import json
import os
import shutil

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "menu")
CAMERA = {"name": "ui", "id": 0, "eye": [0, 0, 1303.6753], "target": [0, 0, 0], "fov": 8192, "near": 1, "far": 10000}
CENTRED = 2097152  # image flag: the picture is centred on its cast

# The project's own 24 characters.
NAMES = ["Pim", "Tobo", "Rilla", "Mizu", "Kaspo", "Nell", "Quor", "Bixi", "Oda", "Vell", "Juno", "Fenn",
         "Arlo", "Sima", "Toru", "Wren", "Lumo", "Ziva", "Cade", "Hopi", "Rune", "Mako", "Elby", "Dax"]
# The character classes (bits 3-6 of each character's style byte).
CLASSES = [3, 2, 3, 4, 5, 7, 3, 5, 4, 2, 7, 3, 3, 2, 4, 6, 3, 4, 1, 1, 6, 8, 5, 4]
KEY_LAYOUTS = ["Normal A", "Normal B", "Arcade A", "Arcade B", "Table A", "Table B", "Expert A", "Expert B",
               "One hand"]
PLAYER_TAGS = ["PLAYER", "YOU"] + ["COM %d" % n for n in range(1, 9)]
LABELS = ["%dP" % n for n in range(1, 9)] + ["YOU", "COM"]

INK, PAPER, ACCENT, PANEL = "#1c2133", "#ffffff", "#f0a020", "#2f5f9e"
FONT = "Comfortaa"

CELL = 124  # grid spacing
ICON = 116  # grid picture size
SEATS = [1, 2, 4, 8]

# The team window of the four-player layout: its size and centre, the teams' columns, the
# height of their heads and the places of a team cursor's parts about its icon.
TEAM_WINDOW = (1440, 560)
TEAM_WINDOW_AT = (0, 160)
TEAM_X = [-540, -180, 180, 540]
TEAM_HEAD_Y = 390
TEAM_ICON = 72
TEAM_ARROW_X = 52
TEAM_LABEL_X = -108
OK_RIGHT = (216, 32)  # the OK's picture: centred on the icon, its mark right of the arrow's place


def team_row_y(slot):
    """Each player's row in the team window, slot 0 at the top. The layout seats four
    players; the rows of slots 4-7 would fall below the window and are never shown."""
    return 275 - 100 * slot


# -- Pictures ---------------------------------------------------------------------------------

def svg(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (width, height, width, height, body))


def strip(texts, width, height, size, fill=PAPER, plate=PANEL):
    """One text per row on a rounded plate."""
    rows = []
    for i, text in enumerate(texts):
        y = i * height
        rows.append('<rect x="2" y="%d" width="%d" height="%d" rx="%d" fill="%s" stroke="%s" stroke-width="3"/>'
                    % (y + 2, width - 4, height - 4, height // 3, plate, INK))
        rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" '
                    'text-anchor="middle">%s</text>' % (width // 2, y + height // 2 + size // 3, FONT, size, fill, text))
    return svg(width, height * len(texts), "\n".join(rows))


def plate(width, height, fill, opacity=1, radius=18, shrink=2):
    """A flat plate for a cast of width x height, drawn `shrink` times smaller (and stretched
    back evenly, so its corners keep their shape): large plates are most of what the screen
    unpacks when it opens."""
    w, h = width // shrink, height // shrink
    return svg(w, h, '<rect x="1" y="1" width="%d" height="%d" rx="%g" fill="%s" fill-opacity="%s" '
               'stroke="%s" stroke-width="%g"/>' % (w - 2, h - 2, radius / shrink, fill, opacity, INK, 4 / shrink))


def stars_strip():
    """Rows 0-7: classes 1-8 as a row of stars; rows 8-15: "Class N". The layouts name a
    character's rows through its class."""
    rows = []
    for c in range(1, 9):
        y = (c - 1) * 32
        for k in range(8):
            colour = ACCENT if k < c else "#c8ccd8"
            rows.append('<circle cx="%d" cy="%d" r="10" fill="%s" stroke="%s" stroke-width="2"/>' % (20 + k * 28, y + 16, colour, INK))
        rows.append('<text x="120" y="%d" font-family="%s" font-size="22" fill="%s" text-anchor="middle">Class %d</text>'
                    % ((7 + c) * 32 + 24, FONT, INK, c))
    return svg(240, 32 * 16, "\n".join(rows))


def digits():
    body = "\n".join('<text x="32" y="%d" font-family="%s" font-weight="bold" font-size="64" fill="%s" '
                     'text-anchor="middle">%d</text>' % (i * 80 + 62, FONT, INK, i) for i in range(10))
    return svg(64, 800, body)


PICTURES = {
    "ring": svg(128, 128, '<rect x="5" y="5" width="118" height="118" rx="16" fill="none" stroke="%s" stroke-width="9"/>'
                '<rect x="5" y="5" width="118" height="118" rx="16" fill="none" stroke="%s" stroke-width="3"/>' % (ACCENT, INK)),
    "lock": svg(64, 64, '<rect x="12" y="28" width="40" height="30" rx="6" fill="%s"/>'
                '<path d="M20 28 v-8 a12 12 0 0 1 24 0 v8" fill="none" stroke="%s" stroke-width="6"/>' % (INK, INK)),
    "ok": svg(96, 48, '<rect x="2" y="2" width="92" height="44" rx="20" fill="#3aa655" stroke="%s" stroke-width="3"/>'
              '<text x="48" y="34" font-family="%s" font-weight="bold" font-size="28" fill="%s" text-anchor="middle">OK</text>'
              % (INK, FONT, PAPER)),
    "arrow": svg(64, 32, '<path d="M4 16 L26 2 V30 Z" fill="%s" stroke="%s" stroke-width="2"/>'
                 '<path d="M60 16 L38 2 V30 Z" fill="%s" stroke="%s" stroke-width="2"/>' % (ACCENT, INK, ACCENT, INK)),
    "ok_right": svg(OK_RIGHT[0], OK_RIGHT[1],
                    '<rect x="%d" y="1" width="62" height="30" rx="14" fill="#3aa655" stroke="%s" stroke-width="2"/>'
                    '<text x="%d" y="24" font-family="%s" font-weight="bold" font-size="20" fill="%s" text-anchor="middle">OK</text>'
                    % (OK_RIGHT[0] - 64, INK, OK_RIGHT[0] - 33, FONT, PAPER)),
    "board": plate(TEAM_WINDOW[0], TEAM_WINDOW[1], "#dfe6f5", 0.92, shrink=3),
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "timer_bg": plate(150, 76, "#eef1f8", shrink=1),
    "control_bg": plate(340, 56, "#eef1f8"),
    # Over the key layout control while it is open: what the second decide is for.
    "control_head": strip(["CHOOSE CONTROLS, THEN DECIDE"], 340, 30, 16, plate=ACCENT, fill=INK),
    "window": plate(440, 640, "#eef1f8"),
    "line": svg(64, 8, '<rect x="0" y="2" width="64" height="4" fill="%s"/>' % ACCENT),
    "labels": strip(LABELS, 96, 36, 22, plate=ACCENT, fill=INK),
    "digits": digits(),
    "names": strip(NAMES, 256, 44, 28),
    "traits": stars_strip(),
    "keys": strip(KEY_LAYOUTS, 280, 44, 24),
    "tags": strip(PLAYER_TAGS, 160, 40, 22, plate=ACCENT, fill=INK),
    "teams": strip(["TEAM A", "TEAM B", "TEAM C", "TEAM D"], 160, 40, 22),
    "titles": strip(["CHARACTER SELECT", "TEAM SELECT"], 640, 64, 38),
    "rules": strip(["CLASSIC", "BLAZE"], 200, 48, 26, plate=ACCENT, fill=INK),
}
ICONS = ("# The 24 characters' pictures, one sheet of eight a row, in the look of the tide skin.\n"
         "kind pictures\ncount 24\nsize %d\nstyle nubi/nubi2P/nubi_tide.dat.packed.pieces\n")
CELLS = {"labels": 10, "digits": 10, "names": 24, "traits": 48, "keys": 9, "tags": 10, "teams": 4, "titles": 2, "rules": 2}


class Layout:
    """One layout project: its texture list and one scene."""

    def __init__(self, scene, pictures, picture_size=128):
        self.scene = scene
        self.picture_size = picture_size
        self.pictures = pictures + ["characters"]
        self.layers = []

    def crops(self, picture, count=1):
        t = self.pictures.index(picture)
        return [[0, t, i] for i in range(count)]

    def texture(self, picture):
        if picture == "characters":
            return {"name": "characters", "width": 8 * self.picture_size, "height": 3 * self.picture_size,
                    "cells": [[(i % 8) / 8, (i // 8) / 3, (i % 8 + 1) / 8, (i // 8 + 1) / 3] for i in range(24)]}
        if picture == "traits":
            rows = [c - 1 for c in CLASSES] + [8 + c - 1 for c in CLASSES]
            return {"name": "traits", "width": 240, "height": 512, "cells": [[0, r / 16, 1, (r + 1) / 16] for r in rows]}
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
        self.layers.append({"name": name, "id": len(self.layers), "3d": True, "casts": casts, "animations": animations})


class Casts:
    """Numbers the casts of one layer."""

    def __init__(self):
        self.next = 1

    def plain(self, name, x=0, y=0, children=None, hidden=False):
        cast = {"name": name, "id": self.next, "kind": "plain", "position": [x, y, 0]}
        self.next += 1
        if children:
            cast["children"] = children
        if hidden:
            cast["hidden"] = True
        return cast

    def image(self, name, x, y, w, h, crops, hidden=False, alpha=None):
        cast = {"name": name, "id": self.next, "kind": "image", "position": [x, y, 0],
                "image": {"flags": CENTRED, "width": w, "height": h, "crops": crops}}
        self.next += 1
        if hidden:
            cast["hidden"] = True
        if alpha is not None:
            cast["color"] = [255, 255, 255, alpha]
        return cast

    def text(self, name, x, y, w, h):
        cast = {"name": name, "id": self.next, "kind": "image", "position": [x, y, 0],
                "image": {"flags": 0, "width": w, "height": h, "crops": []},
                "userData": {"font_type": 0, "font_align_h": 1, "font_align_v": 1, "font_align_nl": 0}, "display": False}
        self.next += 1
        return cast


INHERIT_COLOUR = 0x20  # cast flag: the cast's colour (and alpha) is multiplied by its parent's


def inherit_colour(casts):
    """Children follow their parent's fades."""
    for cast in casts:
        cast["flags"] = cast.get("flags", 0) | INHERIT_COLOUR
        inherit_colour(cast.get("children", []))


def dark(cast):
    """A text cast whose text is drawn in ink rather than white."""
    cast["color"] = [28, 33, 51, 255]
    return cast


def track(prop, keys, interpolation="linear"):
    return {"property": prop, "interpolation": interpolation, "first": keys[0][0], "last": keys[-1][0], "keys": keys}


def anim(name, end, bindings, loop=False):
    return {"name": name, "end": end, "loop": loop, "bindings": bindings}


def fade(name, cast, into):
    keys = [[0, 0], [10, 255]] if into else [[0, 255], [10, 0]]
    return anim(name, 10, [{"cast": cast, "tracks": [track("alpha", keys)]}])


def move(name, cast, x, y):
    return anim(name, 1, [{"cast": cast, "tracks": [track("positionX", [[0, x]], "constant"),
                                                     track("positionY", [[0, y]], "constant")]}])


def held(name, end=1, loop=False):
    return anim(name, end, [], loop)


def cell_offset(cell):
    row, column = divmod(cell, 5)
    width = 4 if row == 4 else 5
    return ((column - (width - 1) / 2) * CELL, (2 - row) * CELL)


def overlap_names():
    for count in range(1, 5):
        for players in itertools.combinations(range(1, 9), count):
            yield "_".join(str(p) for p in players) + "p", count


# -- The icon project ---------------------------------------------------------------------------

GRID_AT = {"pos_1_2p": (0, 130), "pos_4p": (0, 170)}


def icon_layout():
    # The grid's pictures are shown smaller than the info panel's.
    L = Layout("charaselect_icon", ["ring", "lock", "ok_right", "arrow", "board", "labels", "digits", "timer_bg", "teams"], 96)
    c = Casts()
    # The team window stands between the title bar and the four-player info panels, clear of
    # both (and of the timer at the top right): the panels show each player's team as it is
    # chosen.
    board = [c.image("board", 0, 0, TEAM_WINDOW[0], TEAM_WINDOW[1], L.crops("board"))]
    board += [c.image("team_head%d" % t, TEAM_X[t] - TEAM_WINDOW_AT[0], TEAM_HEAD_Y - TEAM_WINDOW_AT[1], 200, 48,
                      [[0, L.pictures.index("teams"), t]]) for t in range(4)]
    L.layer("teamselecct_bg", [c.plain("team_root", *TEAM_WINDOW_AT, board)],
            [fade("in", "team_root", True), fade("out", "team_root", False)])

    c = Casts()
    L.layer("pos_team_cursor", [c.plain("pos_cursor%d" % (team + slot * 4 + 1), TEAM_X[team], team_row_y(slot))
                                for slot in range(8) for team in range(4)], [])

    c = Casts()
    # The screen puts "team_icon", "cursor_nul" and "icon_ok" each on the team cursor's place,
    # so the three stand side by side at the root; the labels hang on "cursor_nul", to the
    # left of the icon, where the left arrow does not reach.
    # Frame 0 the player's number, 1 the own-player label, from 2 on a computer's.
    label_crops = lambda n: [L.crops("labels", 10)[n], L.crops("labels", 10)[8]] + [L.crops("labels", 10)[9]] * 8
    labels = [c.image("cursor%dp_team" % (n + 1), TEAM_LABEL_X, 0, 72, 28, label_crops(n), alpha=0) for n in range(8)]
    # The tournament bracket's badges: frame 0 the player's number, then a computer's label.
    # Each set hangs on a group of its own: the team cursor fades the bracket's group out, the
    # bracket look ("typ_bracket") swaps the two, so "1p" ... "8p" light only the set in use.
    bracket_crops = lambda n: [L.crops("labels", 10)[n]] + [L.crops("labels", 10)[9]] * 8
    bracket = [c.image("cursor%dp_bracket" % (n + 1), 0, -50, 72, 28, bracket_crops(n), alpha=0) for n in range(8)]
    inherit_colour(labels + bracket)
    team_group = c.plain("team_labels", 0, 0, labels)
    bracket_group = c.plain("bracket_labels", 0, 0, bracket)
    bracket_group["color"] = [255, 255, 255, 0]
    team_casts = [c.image("team_icon", 2000, 0, TEAM_ICON, TEAM_ICON, L.crops("characters", 24)),
                  c.plain("cursor_nul", 2000, 0, [team_group, bracket_group]),
                  # The OK beside the icon, where the right arrow was: shown once the team is decided.
                  c.image("icon_ok", 2000, 0, OK_RIGHT[0], OK_RIGHT[1], L.crops("ok_right"), alpha=0)]
    # "1p" ... "8p" light player n's label of both sets; the groups decide which set is seen.
    own = lambda n: anim("%dp" % n, 1, [{"cast": "cursor%dp_%s" % (k, kind), "tracks": [track("alpha", [[0, 255 if k == n else 0]], "constant")]}
                                        for kind in ("team", "bracket") for k in range(1, 9)])
    ok = lambda name, end, shown, loop, extra=(): anim(name, end, [{"cast": "icon_ok", "tracks": [track("alpha", [[0, 255 if shown else 0]], "constant")]}] + list(extra), loop)
    # On the bracket the icon stands alone: no OK mark, no team labels; a lost entrant is dimmed.
    typ_bracket = anim("typ_bracket", 1, [{"cast": name, "tracks": [track("alpha", [[0, a]], "constant")]}
                                          for name, a in (("icon_ok", 0), ("team_labels", 0), ("bracket_labels", 255))])
    tint = lambda name, v: anim(name, 1, [{"cast": "team_icon", "tracks": [track("red", [[0, v]], "constant"), track("green", [[0, v]], "constant"),
                                                                              track("blue", [[0, v]], "constant")]}])
    pop = {"cast": "team_icon", "tracks": [track("scaleX", [[0, 1.3], [8, 1]]), track("scaleY", [[0, 1.3], [8, 1]])]}
    L.layer("team_cursor_icon", team_casts,
            [own(n) for n in range(1, 9)] + [ok("loop_on", 30, False, True), ok("loop_off", 30, False, True),
                                             ok("press", 8, True, False, [pop]),
                                             typ_bracket, tint("win_bracket", 255), tint("lose_bracket", 110)])

    c = Casts()
    L.layer("arrow", [c.plain("arrow_l", 2000, 0, [c.image("arrow_l01", -TEAM_ARROW_X, 0, 24, 32, L.crops("arrow"))]),
                      c.plain("arrow_r", 2000, 0, [c.image("arrow_r01", TEAM_ARROW_X, 0, 24, 32, L.crops("arrow"))])],
            [held("loop", 30, True)])

    c = Casts()
    cells = [c.image("icon%d" % (n + 1), *cell_offset(n), ICON, ICON, [L.crops("characters", 24)[n]]) for n in range(24)]
    locks = [c.image("lock%d" % (n + 1), cell_offset(n)[0] + 36, cell_offset(n)[1] - 36, 40, 40, L.crops("lock"), hidden=True)
             for n in range(24)]
    root = c.plain("icon_root", *GRID_AT["pos_1_2p"], cells + locks)
    L.layer("chara_icon", [root], [move(k, "icon_root", *v) for k, v in GRID_AT.items()] +
            [fade("in", "icon_root", True), fade("out", "icon_root", False), held("loop", 60, True)])

    c = Casts()
    L.layer("pos_chara_cursor", [c.plain("pos_cursor_nul", *GRID_AT["pos_1_2p"])] +
            [c.plain("pos_cursor%d" % (n + 1), *cell_offset(n)) for n in range(24)],
            [move(k, "pos_cursor_nul", *v) for k, v in GRID_AT.items()])

    c = Casts()
    ring = c.plain("cursor_nul", 2000, 0, [c.image("ring", 0, 0, 132, 132, L.crops("ring"))])
    grow = lambda name, count: anim(name, 1, [{"cast": "ring", "tracks": [
        track("scaleX", [[0, 1 + 0.05 * (count - 1)]], "constant"), track("scaleY", [[0, 1 + 0.05 * (count - 1)]], "constant")]}])
    L.layer("chara_cursor", [ring], [grow(name, count) for name, count in overlap_names()])

    c = Casts()
    # The player's label sits inside the foot of the ring: above the ring it would stand on
    # the title bar over the grid's top row in the four-player layout.
    tag = lambda n: c.image("cursor%dp" % n, 0, -50, 72, 28, label_crops(n - 1), alpha=0)
    show = lambda n: anim("%dp" % n, 1, [{"cast": "cursor%dp" % k, "tracks": [track("alpha", [[0, 255 if k == n else 0]], "constant")]}
                                         for k in range(1, 9)])
    L.layer("chara_cursor_p", [c.plain("cursor_nul", 2000, 0, [tag(n) for n in range(1, 9)])],
            [show(n) for n in range(1, 9)] + [held("loop_on", 30, True), held("loop_off", 30, True)])

    c = Casts()
    # The timer stands in the gap between the title bar (its foot at y 462) and the top of the
    # info panels (y 380).
    timer = c.plain("time_root", 820, 421, [c.image("time_bg", 0, 0, 150, 76, L.crops("timer_bg")),
                                             c.image("time_number0", -28, 0, 48, 60, L.crops("digits", 10)),
                                             c.image("time_number1", 28, 0, 48, 60, L.crops("digits", 10))])
    L.layer("time", [timer], [fade("in", "time_root", True), fade("out", "time_root", False),
                              move("pos_chara", "time_root", 820, 421),
                              # The team window leaves the timer where it stood.
                              move("pos_team", "time_root", 820, 421)])
    # The grid, the team window and the timer come and go by fading their root casts: their
    # pictures fade with them (the grid must be gone while the team window is up).
    for layer in L.layers:
        for cast in layer["casts"]:
            inherit_colour(cast.get("children", []))
    return L


# -- The layout projects ----------------------------------------------------------------------

# Per kind: seat centres, panel size, and the element places inside a seat.
SEAT_PLACES = {
    0: [(690, 60)],
    1: [(-690, 60), (690, 60)],
    2: [(-690, -290), (-230, -290), (230, -290), (690, -290)],
    3: [(x, y) for y in (-215, -375) for x in (-690, -230, 230, 690)],
}
PANEL = {0: (440, 640), 1: (440, 640), 2: (440, 300), 3: (440, 150)}
for _kind, (_w, _h) in PANEL.items():
    PICTURES["panel_%d" % _kind] = plate(_w, _h, "#eef1f8")
ELEMENTS = {  # name: (x, y, w, h) per kind
    "chara": {0: (0, 150, 256, 256), 1: (0, 150, 256, 256), 2: (-120, 20, 150, 150), 3: (-160, 0, 110, 110)},
    "chara_name": {0: (0, -30, 320, 56), 1: (0, -30, 320, 56), 2: (80, 80, 220, 40), 3: (60, 40, 200, 34)},
    "chara_spec": {0: (0, -90, 240, 32), 1: (0, -90, 240, 32), 2: (80, 30, 200, 26), 3: (60, 2, 180, 22)},
    "chara_spec_name": {0: (0, -130, 200, 28), 1: (0, -130, 200, 28), 2: (80, -5, 160, 24), 3: (60, -26, 150, 20)},
    "control_txt": {0: (0, -200, 280, 44), 1: (0, -200, 280, 44), 2: (80, -100, 220, 36), 3: (60, -52, 200, 30)},
    "player": {1: (-130, 280, 150, 40), 2: (-130, 120, 130, 34), 3: (-160, 58, 100, 28)},
    "team": {2: (80, -55, 150, 36)},
}


# The OK mark per kind, from the seat's centre: in the four-player panels it stands under the
# character's picture, clear of the name, the character's name and the player tag in the
# panel's top row, which the top-right corner of the others would cover.
MARK_OK = {2: (-120, -100), 3: (190, 35)}
# The OK mark's size per kind: the eight-player panels are low and full, so their mark is a
# small one in the strip right of the names, covering none of them.
MARK_OK_SIZE = {3: (56, 28)}


# The key layout control per kind: its centre from the seat's centre and its size. It lies
# over the seat's own key layout line and inside the panel: in the four- and eight-player
# layouts the panels stand on the guide bar, so a control hung lower would cover the bar.
CONTROL = {0: (0, -250, 340, 56), 1: (0, -250, 340, 56), 2: (0, -105, 340, 56), 3: (60, -50, 300, 44)}


def seat_casts(L, c, kind, seat):
    suffix = "" if kind == 0 else "_%dp" % (seat + 1)
    x, y = SEAT_PLACES[kind][seat]
    w, h = PANEL[kind]
    crops = {"chara": L.crops("characters", 24), "chara_name": L.crops("names", 24), "chara_spec": L.crops("traits", 48),
             "chara_spec_name": L.crops("traits", 48), "control_txt": L.crops("keys", 9), "player": L.crops("tags", 10),
             "team": L.crops("teams", 4)}
    children = [c.image("bg" + suffix, 0, 0, w, h, L.crops("panel_%d" % kind))]
    for name, places in ELEMENTS.items():
        if kind in places:
            ex, ey, ew, eh = places[kind]
            children.append(c.image(name + suffix, ex, ey, ew, eh, crops[name]))
    if kind == 0:
        children.append(c.plain("user_name", 0, h / 2 - 30))
    else:
        children.append(c.image("line" + suffix, 0, -h / 2 + 6, w - 40, 6, L.crops("line")))
        children.append(c.plain("user_name" + suffix, 40, PANEL[kind][1] / 2 - 30))
    names_at = (40, h / 2 - 30) if kind != 0 else (0, h / 2 - 30)
    children.append(dark(c.text("sysfont_%dp" % (seat + 1), names_at[0], names_at[1], 220, 30)))
    if kind == 1:
        # The player's grade and rating, between the class and the key layout.
        children.append(dark(c.text("sysfont_dani_%dp" % (seat + 1), -60, -162, 240, 30)))
        children.append(dark(c.text("sysfont_reito_%dp" % (seat + 1), 130, -162, 120, 30)))
    children.append(c.plain("pos_mark_ok_%dp" % (seat + 1), *MARK_OK.get(kind, (w / 2 - 60, h / 2 - 40))))
    if kind == 3:
        children.append(c.plain("pos_control_select_%dp" % (seat + 1), CONTROL[3][0], CONTROL[3][1]))
    # The key layout control and the OK mark are placed from these in layout coordinates.
    for child in children:
        if child["name"].startswith("pos_"):
            child["position"] = [x + child["position"][0], y + child["position"][1], 0]
    inner = [ch for ch in children if not ch["name"].startswith("pos_")]
    places = [ch for ch in children if ch["name"].startswith("pos_")]
    return [c.plain("null_chara%dp" % (seat + 1), x, y, inner)] + places


def kind_layout(kind):
    n = SEATS[kind]
    scene = "charaselect_%dp" % n
    L = Layout(scene, ["panel_%d" % kind, "names", "traits", "keys", "tags", "teams", "titles", "rules", "ok", "arrow", "line",
                       "title_bar", "control_bg", "control_head"] + (["window"] if kind == 0 else []))
    c = Casts()
    title = c.plain("title_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                          c.image("mainmenu_logo", -520, 0, 640, 64, L.crops("titles", 2)),
                                          c.image("sab_index_logo", 760, 0, 200, 48, L.crops("rules", 2))])
    L.layer("index_charaselect_%dp" % n, [title], [fade("in", "title_root", True), fade("out", "title_root", False)])
    if kind == 0:
        c = Casts()
        window = c.plain("window_root", -690, 60, [c.image("window", 0, 0, 440, 640, L.crops("window")),
                                                   dark(c.text("sysfont", 0, 0, 400, 600))])
        L.layer("message_window", [window], [fade("in", "window_root", True), fade("out", "window_root", False)])
    c = Casts()
    seats = []
    for seat in range(n):
        seats += seat_casts(L, c, kind, seat)
    # The name texts of all eight players are bound in every layout; seats it lacks are off screen.
    seats += [c.text("sysfont_%dp" % (seat + 1), 2000, 0, 220, 30) for seat in range(n, 8)]
    info = c.plain("info_root", 0, 0, seats)
    anims = [fade("in", "info_root", True), fade("out", "info_root", False)]
    anims += [move(name, "info_root", 0, 0) for name in ("pos_1p", "pos_2p", "pos_4p")]
    anims += [held("style_%dp" % s) for s in range(1, 9)]
    L.layer("chara_info", [info], anims)
    c = Casts()
    ok_w, ok_h = MARK_OK_SIZE.get(kind, (96, 48))
    L.layer("mark_ok", [c.image("mark_ok", 2000, 0, ok_w, ok_h, L.crops("ok"))],
            [fade("in", "mark_ok", True), fade("out", "mark_ok", False)])
    c = Casts()
    # The control is moved to the seat's centre, or in the eight-player layout to its own
    # place, and hangs from there to its spot in the panel.
    x, y, w, h = CONTROL[kind]
    if kind == 3:
        x = y = 0
    head = h * 15 // 28  # 30 over the panels' control, 23 in the eight-player layout
    control = c.plain("null_control", 2000, 0, [c.image("control_bg", x, y, w, h, L.crops("control_bg")),
                                               c.image("control_arrows", x, y, w - 20, h * 5 // 7, L.crops("arrow")),
                                               c.image("control_txt", x, y, w - 80, h * 11 // 14, L.crops("keys", 9)),
                                               c.image("control_head", x, y + (h + head) // 2 + 2, w, head,
                                                       L.crops("control_head"))])
    press = lambda name, x: anim(name, 6, [{"cast": "control_arrows", "tracks": [track("positionX", [[0, x], [6, 0]])]}])
    L.layer("control_select", [control], [fade("in", "null_control", True), fade("out", "null_control", False),
                                          press("press_r", 8), press("press_l", -8)])
    return L


def write(archive, layout):
    folder = os.path.join(ROOT, archive)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pack = os.path.join(folder, "01-%s.packed.texpack" % layout.scene)
    os.makedirs(pack)
    with open(os.path.join(folder, "00-%s.json" % layout.scene), "w") as out:
        json.dump(layout.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in layout.pictures:
        if picture == "characters":
            with open(os.path.join(pack, "characters.dds.icons"), "w") as out:
                out.write(ICONS % layout.picture_size)
        else:
            with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
                out.write(PICTURES[picture])

def write_elsewhere(folder, pictures, cells, archive, layout):
    """Writes a layout of another screen that borrows this screen's painters: into the asset
    folder given by its path parts below assets/, with its own pictures and cell counts added
    for the call only."""
    global ROOT
    saved_root, saved_pictures, saved_cells = ROOT, dict(PICTURES), dict(CELLS)
    ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", *folder)
    PICTURES.update(pictures)
    CELLS.update(cells)
    try:
        write(archive, layout)
    finally:
        ROOT = saved_root
        PICTURES.clear()
        PICTURES.update(saved_pictures)
        CELLS.clear()
        CELLS.update(saved_cells)


if __name__ == "__main__":
    write("charaselect_icon.narc", icon_layout())
    for kind in range(4):
        write("charaselect_%dp.narc" % SEATS[kind], kind_layout(kind))
