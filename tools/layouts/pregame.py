#!/usr/bin/env python3
"""Writes the pre-game settings screen's layouts and pictures into assets/menu/.

The screen reads a common project, "menu/pregame_cmn.narc" (buttons, rule items, arrows, the
handicap balloons, the game and decoration pages), one player panel per layout size,
"menu/pregame_1p2p/4p/8p.narc", and two archives of character pictures,
"menu/pregame_chr1p2p.narc" and "menu/pregame_chr4p.narc" (member n: character n). Layers,
casts and animations are the names the screen looks up; places, sizes and pictures are this
file's choice. It shares the drawing helpers of the character select script. Run it again
after a change and commit what it writes:

    python3 tools/layouts/pregame.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import charaselect as cs  # noqa: E402
from charaselect import Casts, anim, fade, held, move, track, svg, strip, plate  # noqa: E402

INK, PAPER, ACCENT, PANEL = cs.INK, cs.PAPER, cs.ACCENT, cs.PANEL

# Setting names by setting id (0-23); the screen shows ids 0-9 and 11.
SETTING_NAMES = ["Games per set", "Margin time", "Sets to win", "Extra rule", "Blaze count", "Blaze power",
                 "Quick drop", "Chain binding", "Target points", "Erase count", "-", "Third place",
                 "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"]
DECO_NAMES = ["Stage", "Skin", "Music", "Voices"]
BUTTONS = [("top_btn_start", "START"), ("top_btn_handset", "HANDICAP"), ("top_btn_gameset", "GAME RULES"),
           ("top_btn_reset", "RESET"), ("top_btn_picset", "DECORATION")]
STAGE_ICONS = ["Stage %d" % (n + 1) for n in range(41)] + ["Random"]
SKIN_ICONS = ["Skin %d" % (n + 1) for n in range(15)] + ["Random"]
LEVEL_COLOURS = ["#5fb0e8", "#5fcf8a", "#f0d040", "#f09a40", "#e85a5a"]
# The handicap levels by the names the handicap menu before a game gives them (2: the plain
# game).
LEVEL_NAMES = ["EASY+", "EASY", "NORMAL", "HARD", "HARD+"]
SEATS = {"1p2p": 2, "4p": 4, "8p": 8}


def levels_strip():
    rows = []
    for i, colour in enumerate(LEVEL_COLOURS):
        rows.append('<rect x="2" y="%d" width="92" height="40" rx="12" fill="%s" stroke="%s" stroke-width="3"/>'
                    % (i * 44 + 2, colour, INK))
        rows.append('<text x="48" y="%d" font-family="%s" font-weight="bold" font-size="19" fill="%s" '
                    'text-anchor="middle">%s</text>' % (i * 44 + 29, cs.FONT, INK, LEVEL_NAMES[i]))
    return svg(96, 44 * 5, "\n".join(rows))


def balloon_strip():
    """Three balloons: the tail on the left, in the middle and on the right."""
    rows = []
    for i, tail in enumerate((40, 100, 160)):
        y = i * 120
        rows.append('<rect x="4" y="%d" width="192" height="90" rx="24" fill="%s" stroke="%s" stroke-width="4"/>'
                    % (y + 4, PAPER, INK))
        rows.append('<path d="M%d %d l14 24 l14 -24 z" fill="%s" stroke="%s" stroke-width="4"/>'
                    % (tail - 14, y + 92, PAPER, INK))
    return svg(200, 360, "\n".join(rows))


def face():
    return svg(128, 128, '<circle cx="64" cy="64" r="56" fill="#c8d4ea" stroke="%s" stroke-width="6"/>'
               '<circle cx="44" cy="56" r="8" fill="%s"/><circle cx="84" cy="56" r="8" fill="%s"/>'
               '<path d="M40 86 q24 18 48 0" fill="none" stroke="%s" stroke-width="6"/>' % (INK, INK, INK, INK))


def arrows(vertical):
    if vertical:
        return svg(32, 64, '<path d="M16 4 L30 26 H2 Z" fill="%s" stroke="%s" stroke-width="2"/>'
                   '<path d="M16 60 L30 38 H2 Z" fill="%s" stroke="%s" stroke-width="2"/>' % (ACCENT, INK, ACCENT, INK))
    return cs.PICTURES["arrow"]


PICTURES = {
    "button": plate(300, 84, PANEL, 1, shrink=2),
    "button_frame": svg(152, 42, '<rect x="2" y="2" width="148" height="38" rx="10" fill="none" stroke="%s" '
                        'stroke-width="4"/>' % ACCENT),
    "button_names": strip([b[1] for b in BUTTONS] + ["BACK", "RESET"], 300, 84, 34),
    "board": plate(1100, 520, "#dfe6f5", 0.94, shrink=3),
    "item": plate(900, 72, "#eef1f8", 1, shrink=2),
    "item_frame": svg(450, 36, '<rect x="2" y="2" width="446" height="32" rx="8" fill="none" stroke="%s" '
                      'stroke-width="4"/>' % ACCENT),
    "setting_names": strip(SETTING_NAMES, 400, 56, 28),
    "deco_names": strip(DECO_NAMES, 400, 56, 28),
    "help": plate(1100, 64, "#fff8e0", 1, shrink=2),
    "arrow": arrows(False),
    "arrow_v": arrows(True),
    "balloon": balloon_strip(),
    "levels": levels_strip(),
    "ok": cs.PICTURES["ok"],
    "rules": cs.PICTURES["rules"],
    "stage_icons": strip(STAGE_ICONS, 240, 48, 26),
    "skin_icons": strip(SKIN_ICONS, 240, 48, 26),
    "titles": strip(["MATCH SETTINGS"], 640, 64, 38),
    "title_bar": cs.PICTURES["title_bar"],
}
CELLS = {"button_names": 7, "setting_names": 24, "deco_names": 4, "balloon": 3, "levels": 5, "rules": 2,
         "stage_icons": 42, "skin_icons": 16, "arrow_v": 2}


class Layout(cs.Layout):
    """A layout of this screen: the pictures above, and per-player faces first when asked."""

    def __init__(self, scene, pictures, faces=0, characters=False):
        self.faces = ["face%d" % (n + 1) for n in range(faces)]
        super().__init__(scene, self.faces + pictures)
        if not characters:
            self.pictures.remove("characters")

    def texture(self, picture):
        if picture.startswith("face"):
            return {"name": picture, "width": 128, "height": 128, "cells": [[0, 0, 1, 1]]}
        if picture in PICTURES:
            count = CELLS.get(picture, 1)
            header = PICTURES[picture].split('"')
            width, height = int(header[3]), int(header[5])
            return {"name": picture, "width": width, "height": height,
                    "cells": [[0, i / count, 1, (i + 1) / count] for i in range(count)]}
        return super().texture(picture)


def alpha(cast, value):
    return track("alpha", [[0, value]], "constant") if cast else None


def set_alpha(name, end, casts):
    """One animation that sets the alpha of each (cast, value)."""
    return anim(name, end, [{"cast": c, "tracks": [track("alpha", [[0, v]], "constant")]} for c, v in casts])


def bump(name, cast, end=8):
    return anim(name, end, [{"cast": cast, "tracks": [track("scaleX", [[0, 1.15], [end, 1]]),
                                                       track("scaleY", [[0, 1.15], [end, 1]])]}])


def fade_with(name, cast, into, extra):
    keys = [[0, 0], [10, 255]] if into else [[0, 255], [10, 0]]
    return anim(name, 10, [{"cast": cast, "tracks": [track("alpha", keys)]}] +
                [{"cast": c, "tracks": [track("alpha", [[0, v]], "constant")]} for c, v in extra])


def positions(name, places):
    """One animation that puts each named cast at its place."""
    return anim(name, 1, [{"cast": c, "tracks": [track("positionX", [[0, x]], "constant"),
                                                  track("positionY", [[0, y]], "constant")]} for c, (x, y) in places])


# -- The common project -----------------------------------------------------------------------

BUTTON_ROW = -150
BUTTON_X = {"pos_normal": [-640, -320, 0, 320, 640], "pos_challenge": [-200, 2000, 2000, 2000, 200],
            "pos_tokoton": [-400, 0, 2000, 2000, 400]}
ITEM_Y = [300, 220, 140, 60, -20]
# Handicap balloon places above the player panels, per layout size.
PANEL_X = {"1p": [0, 0], "2p": [-480, 480], "4p": [-690, -230, 230, 690],
           "8p": [-690, -230, 230, 690, -690, -230, 230, 690]}
PANEL_Y = {"1p": [-330, -330], "2p": [-330, -330], "4p": [-330] * 4, "8p": [-265] * 4 + [-415] * 4}


def button_layer(L, name, label):
    c = Casts()
    root = c.plain("null_btn_set", 0, BUTTON_ROW, [
        c.image("button_bg", 0, 0, 300, 84, L.crops("button")),
        c.image("button_name", 0, 0, 300, 84, [L.crops("button_names", 7)[label]]),
        c.image("button_frame", 0, 0, 304, 88, L.crops("button_frame"), alpha=0)])
    anims = [fade_with("in_on", "null_btn_set", True, [("button_frame", 255)]),
             fade_with("in_off", "null_btn_set", True, [("button_frame", 0)]),
             fade_with("out_on", "null_btn_set", False, []), fade_with("out_off", "null_btn_set", False, []),
             set_alpha("on", 4, [("button_frame", 255)]), set_alpha("off", 4, [("button_frame", 0)]),
             bump("press", "null_btn_set")]
    L.layer(name, [root], anims)


def item_layer(L, name, names, count):
    # The screen places "null_set"; the animations move and fade the body inside it.
    c = Casts()
    body = c.plain("item_body", 0, 0, [
        c.image("item_bg", 0, 0, 900, 72, L.crops("item")),
        c.image("item_frame", 0, 0, 904, 76, L.crops("item_frame"), alpha=0),
        c.image("set_name", -220, 0, 400, 56, L.crops(names, count)),
        cs.dark(c.text("sysfont", 250, 0, 300, 56))])
    root = c.plain("null_set", 0, 0, [body])
    anims = [fade("in", "item_body", True), fade("out", "item_body", False),
             # A row with no setting behind it is not shown at all.
             set_alpha("style_not", 1, [("set_name", 0), ("item_frame", 0), ("item_bg", 0)]),
             set_alpha("style_exist_off", 1, [("set_name", 255), ("item_frame", 0), ("item_bg", 255)]),
             set_alpha("style_exist_on", 1, [("set_name", 255), ("item_frame", 255), ("item_bg", 255)]),
             move("in_hande", "item_body", 0, 2000), move("out_hande", "item_body", 0, 0)]
    L.layer(name, [root], anims)


def lr_arrow_layer(L, name, casts):
    c = Casts()
    kids = [c.plain(casts[0], 0, 0, [c.image(casts[0] + "_pic", 480, 0, 64, 32, L.crops("arrow"))])]
    if len(casts) > 1:
        kids.append(c.plain(casts[1], 0, 0, [c.image(casts[1] + "_pic", -480, 0, 64, 32, L.crops("arrow"))]))
    shift = lambda n, d: anim(n, 6, [{"cast": kids[0]["children"][0]["name"],
                                       "tracks": [track("scaleX", [[0, 1.3], [6, 1]]), track("scaleY", [[0, 1.3], [6, 1]])]}])
    L.layer(name, kids, [fade("in", casts[0], True), fade("out", casts[0], False), held("loop", 30, True),
                         shift("press_l", -1), shift("press_r", 1)])


def common_layout():
    L = Layout("gamesetting_cmn", list(PICTURES))
    c = Casts()
    L.layer("title", [c.plain("title_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                                    c.image("title_text", -520, 0, 640, 64, L.crops("titles"))])], [])
    for n, (name, _) in enumerate(BUTTONS):
        button_layer(L, name, n)
    # Each button's row positions by name; the screen plays them before "in".
    for layer in L.layers:
        if layer["name"].startswith("top_btn_"):
            index = [b[0] for b in BUTTONS].index(layer["name"])
            for pos, xs in BUTTON_X.items():
                layer["animations"].append(positions(pos, [("null_btn_set", (xs[index], BUTTON_ROW))]))
            for n, a in enumerate(layer["animations"], 1):
                a["id"] = n

    c = Casts()
    board = c.plain("top_root", 0, 160, [c.image("top_board", 0, 0, 1100, 440, L.crops("board")),
                                         c.image("mode_name", 440, 200, 200, 48, L.crops("rules", 2))])
    places = [c.plain("pos_top_set%d" % (n + 1), 0, y) for n, y in enumerate(ITEM_Y)]
    L.layer("pos_top", [board] + places,
            [fade("in", "top_root", True), fade("out", "top_root", False), move("pos_top1p", "top_root", 0, 160),
             move("pos_top2p_4p", "top_root", 0, 160), move("in_hande", "top_root", 0, 2000),
             move("out_hande", "top_root", 0, 160)])
    item_layer(L, "top_set", "setting_names", 24)
    c = Casts()
    L.layer("top_set_arrow", [c.plain("null_all", 0, 0, [c.image("arrow_r", 480, 0, 64, 32, L.crops("arrow")),
                                                          c.image("arrow_l", -480, 0, 64, 32, L.crops("arrow"))])],
            [fade("in", "null_all", True), fade("out", "null_all", False), held("loop", 30, True),
             bump("press_l", "arrow_l", 6), bump("press_r", "arrow_r", 6)])
    c = Casts()
    L.layer("top_arrow_l", [c.plain("up_root", 0, BUTTON_ROW + 70, [c.image("up", 0, 0, 32, 32, [L.crops("arrow_v", 2)[0]])])],
            [fade("in", "up_root", True), fade("out", "up_root", False), held("loop", 30, True), bump("press", "up_root")])
    c = Casts()
    L.layer("top_set_text", [c.plain("help_root", 0, 420, [c.image("help_bg", 0, 0, 1100, 64, L.crops("help")),
                                                           cs.dark(c.text("sysfont", 0, 0, 1060, 56))])],
            [fade("in", "help_root", True), fade("out", "help_root", False)])
    c = Casts()
    L.layer("top_new_rule", [c.plain("new_rule", 2000, 0)], [])

    # The handicap page.
    c = Casts()
    hand = [c.plain("pos_hand%dp" % (n + 1), 0, 0) for n in range(8)]
    layouts = {"pos_hand_1p": "1p", "pos_hand_2p": "2p", "pos_hand_4p": "4p", "pos_hand_8p": "8p"}
    L.layer("pos_handset", [c.plain("hand_root", 0, 0)] + hand,
            [fade("in", "hand_root", True), fade("out", "hand_root", False)] +
            [positions(name, [("pos_hand%dp" % (n + 1), (PANEL_X[k][n] if n < len(PANEL_X[k]) else 2000,
                                                          PANEL_Y[k][n] + 190 if n < len(PANEL_Y[k]) else 0))
                              for n in range(8)]) for name, k in layouts.items()])
    for name in ("handset_1p_2p", "handset_2p_3p_4p", "handset_left_8p", "handset_right_8p"):
        c = Casts()
        small = name.endswith("8p")
        scale = 0.75 if small else 1.0
        root = c.plain("null_hand", 2000, 0, [
            c.image("hand_bg", 0, 0, 200 * scale, 120 * scale, L.crops("balloon", 3)),
            c.image("lv_bg", 0, 8, 96 * scale, 44 * scale, L.crops("levels", 5)),
            c.image("lv_bg01", -70 * scale, 8, 20, 20, L.crops("levels", 5), alpha=0),
            c.image("lv_bg02", 70 * scale, 8, 20, 20, L.crops("levels", 5), alpha=0),
            c.image("lv_mg", 0, 8, 96 * scale, 44 * scale, L.crops("levels", 5), alpha=0)])
        L.layer(name, [root], [fade("in", "null_hand", True), fade("out", "null_hand", False)])
    for name in ("handset_arrow", "handset_arrow_8p"):
        c = Casts()
        up = c.plain("null_arrow_up_offset", 2000, 0, [c.image("arrow_up", 0, 58, 32, 32, [L.crops("arrow_v", 2)[0]])])
        down = c.plain("null_arrow_down_offset", 2000, 0, [c.image("arrow_down", 0, -42, 32, 32, [L.crops("arrow_v", 2)[1]])])
        L.layer(name, [up, down], [fade("in", "arrow_up", True), fade("out", "arrow_up", False), held("loop", 30, True),
                                   bump("press_up", "arrow_up", 6), bump("press_down", "arrow_down", 6)] +
                [held("style_%dp" % n) for n in range(1, 9)])
    c = Casts()
    L.layer("mark_ok", [c.image("mark_ok", 2000, 0, 96, 48, L.crops("ok"))], [fade("in", "mark_ok", True), fade("out", "mark_ok", False)])

    # The game settings page.
    c = Casts()
    game = c.plain("gameset_root", 0, 140, [c.image("gameset_board", 0, 0, 1100, 520, L.crops("board")),
                                            c.image("mode_name", 440, 230, 200, 48, L.crops("rules", 2)),
                                            c.image("gameset_help", 0, -300, 1100, 64, L.crops("help")),
                                            cs.dark(c.text("sysfont", 0, -300, 1060, 56))])
    places = [c.plain("pos_gameset_set%d" % (n + 1), 0, y + 20) for n, y in enumerate(ITEM_Y)]
    places += [c.plain("pos_gameset_btn_reset", -200, -240), c.plain("pos_gamepicset_btn", 200, -240)]
    L.layer("pos_gameset", [game] + places, [fade("in", "gameset_root", True), fade("out", "gameset_root", False)])
    item_layer(L, "gameset_set", "setting_names", 24)
    lr_arrow_layer(L, "gamepicset_arrow", ["null_tab_arrow_right", "null_tab_arrow_left"])
    for name, label in (("gamepicset_btn", 5), ("gameset_btn_reset", 6)):
        button_layer(L, name, label)

    # The decoration page.
    c = Casts()
    pic = c.plain("picset_root", 0, 140, [c.image("picset_board", 0, 0, 1100, 520, L.crops("board")),
                                          c.image("mode_name", 440, 230, 200, 48, L.crops("rules", 2)),
                                          c.image("pic_bg", 300, -240, 240, 48, L.crops("stage_icons", 42), hidden=True),
                                          c.image("skin_nb", 300, -240, 240, 48, L.crops("skin_icons", 16), hidden=True),
                                          c.image("picset_help", -120, -300, 700, 64, L.crops("help")),
                                          cs.dark(c.text("sysfont", -120, -300, 660, 56))])
    places = [c.plain("pos_picset_set%d" % (n + 1), 0, y + 20) for n, y in enumerate(ITEM_Y[:4])]
    places += [c.plain("pos_gamepicset_btn", 0, -240)]
    styles = [set_alpha("style_nothing", 1, [("pic_bg", 0), ("skin_nb", 0)]),
              set_alpha("style_bg", 1, [("pic_bg", 255), ("skin_nb", 0)]),
              set_alpha("style_nubi", 1, [("pic_bg", 0), ("skin_nb", 255)]),
              set_alpha("style_bgm_se", 1, [("pic_bg", 0), ("skin_nb", 0)])]
    L.layer("pos_picset", [pic] + places, [fade("in", "picset_root", True), fade("out", "picset_root", False)] + styles)
    item_layer(L, "picset_set", "deco_names", 4)
    return L


# -- The player panels ---------------------------------------------------------------------------

PANEL_SIZE = {"1p2p": (440, 200), "4p": (440, 200), "8p": (440, 150)}
PANEL_PICTURES = ["panel", "names", "tags", "teams", "levels", "ok", "line"]


def panel_layout(size):
    seats = SEATS[size]
    faces = 0 if size == "8p" else 4
    L = Layout("gamesetting_" + size, PANEL_PICTURES, faces, characters=not faces)
    w, h = PANEL_SIZE[size]
    c = Casts()
    children = []
    for seat in range(seats):
        if size == "1p2p":
            x, y = PANEL_X["2p"][seat], PANEL_Y["2p"][seat]
        else:
            x, y = PANEL_X[size][seat], PANEL_Y[size][seat]
        p = "_%dp" % (seat + 1)
        kids = [c.image("bg" + p, 0, 0, w, h, L.crops("panel"))]
        if faces:
            kids.append(c.image("chara" + p, -150, 10, 110, 110, L.crops("face%d" % (seat + 1))))
        else:
            kids.append(c.image("chara" + p, -150, 0, 100, 100, L.crops("characters", 24)))
        kids += [c.image("chara_name" + p, 40, 30, 220, 40, L.crops("names", 24)),
                 c.image("player" + p, -150, h / 2 - 20, 120, 30, L.crops("tags", 10)),
                 c.image("lv_bg" + p, 130, -40, 96, 44, L.crops("levels", 5)),
                 c.image("lv_bg" + p + "01", 130, -40, 20, 20, L.crops("levels", 5), alpha=0),
                 c.image("lv_mg" + p, 130, -40, 96, 44, L.crops("levels", 5), alpha=0),
                 c.image("line" + p, 0, -h / 2 + 6, w - 40, 6, L.crops("line"))]
        if size == "4p":
            kids.append(c.image("team" + p, 0, -40, 150, 36, L.crops("teams", 4), hidden=True))
        kids.append(c.plain("user_name" + p, 40, -30))
        if size != "8p":
            kids.append(cs.dark(c.text("sysfont" + p, 40, -30, 220, 30)))
        children.append(c.plain("null_chara" + p, x, y, kids))
        children.append(c.plain("pos_mark_ok" + p, x + w / 2 - 60, y + h / 2 - 30))
    # The four name texts are bound in every layout with them; seats it lacks are off screen.
    if size != "8p":
        children += [cs.dark(c.text("sysfont_%dp" % (seat + 1), 2000, 0, 220, 30)) for seat in range(seats, 4)]
    root = c.plain("info_root", 0, 0, children)
    anims = [fade("in", "info_root", True), fade("out", "info_root", False),
             fade("in_style_1p", "info_root", True), fade("in_style_2p", "info_root", True),
             fade("out_style_1p", "info_root", False), fade("out_style_2p", "info_root", False),
             held("in_hande"), held("out_hande")]
    if size == "8p":
        for seat in range(seats):
            anims.append(set_alpha("on_%dp" % (seat + 1), 1, [("null_chara_%dp" % (seat + 1), 255)]))
            anims.append(set_alpha("off_%dp" % (seat + 1), 1, [("null_chara_%dp" % (seat + 1), 80)]))
    L.layer("chara_info", [root], anims)
    c = Casts()
    L.layer("mark_ok", [c.image("mark_ok", 2000, 0, 96, 48, L.crops("ok"))], [fade("in", "mark_ok", True), fade("out", "mark_ok", False)])
    return L


PANEL_PICTURE_SOURCES = {
    "panel": plate(440, 200, "#eef1f8"),
    "names": cs.PICTURES["names"], "tags": cs.PICTURES["tags"], "teams": cs.PICTURES["teams"],
    "levels": levels_strip(), "ok": cs.PICTURES["ok"], "line": cs.PICTURES["line"],
}
PANEL_CELLS = {"names": 24, "tags": 10, "teams": 4, "levels": 5}


def write(archive, layout, sources, cells):
    """As the character select script writes, with this screen's pictures."""
    saved_pictures, saved_cells = dict(cs.PICTURES), dict(cs.CELLS)
    cs.PICTURES.update(sources)
    cs.CELLS.update(cells)
    PICTURES.update({k: v for k, v in sources.items() if k not in PICTURES})
    CELLS.update(cells)
    for face_name in layout.faces:
        cs.PICTURES[face_name] = face()
    try:
        cs.write(archive, layout)
    finally:
        cs.PICTURES.clear()
        cs.PICTURES.update(saved_pictures)
        cs.CELLS.clear()
        cs.CELLS.update(saved_cells)


def write_icons(archive, size):
    path = os.path.join(cs.ROOT, archive + ".icons")
    with open(path, "w") as out:
        out.write("# The 24 characters' pictures of the pre-game player panel, member n character n.\n"
                  "kind pictures\ncount 24\nsize %d\nstyle nubi/nubi2P/nubi_tide.dat.packed.pieces\n" % size)


if __name__ == "__main__":
    write("pregame_cmn.narc", common_layout(), PICTURES, CELLS)
    PANEL_ONLY = dict(PANEL_PICTURE_SOURCES)
    for size in SEATS:
        write("pregame_%s.narc" % size, panel_layout(size), PANEL_ONLY, PANEL_CELLS)
    write_icons("pregame_chr1p2p.narc", 128)
    write_icons("pregame_chr4p.narc", 96)
