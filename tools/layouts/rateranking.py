#!/usr/bin/env python3
"""Writes the rate ranking screen's layout and pictures into assets/internet/rateranking.narc.

Scene "rateranking": the title "index_rateranking"; the tab selector "setting_panel" with the
tab names "tab_txt" (picture 2 x tab + 1 lit, 2 x tab plain) and the home-region names
"tab_txt1" (lit) and "tab_txt2" (plain), both tinting one sheet of one picture per region in the order the screen maps a
region code to (region 100 first, then 48-99, 101-182, the prefectures 1-47 and last "none"),
the names drawn from the region names file the text table is filled from, so text and picture
cannot disagree; its arrows "setting_arrow"; the list arrows "arrow_ud02"; the count of ranked
players "touroku_panel" ("touroku_num0"-"touroku_num5", ten digit pictures each); the message
window; the player window with its texts, character picture and name (24 pictures each) and
icon casts over the "dummy_playericon_*_m" textures; the league mark "league_comp" with its six
type poses; the row anchors "list_offset"; one list row "list" (the screen copies it five
times) with its plate and frame "list_panel0"/"list_panel1" (0 plain, 1 cursor, 2 the local
player) and its animations; the "new" badge, which the screen keeps hidden. Names are those the
screen looks up; places, sizes and pictures are this file's choice. Run it again after a change
and commit what it writes:

    python3 tools/layouts/rateranking.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cabinet_entry  # noqa: E402
from cabinet_entry import chara_faces, write_archive  # noqa: E402
import cabinet_overlays as co  # noqa: E402
from cabinet_overlays import Project, layer  # noqa: E402
from charaselect import ACCENT, FONT, INK, NAMES, PAPER, Casts, anim, held, inherit_colour, plate, strip, svg  # noqa: E402
from menus import frame, keys, labels, pose, text_cast  # noqa: E402
from nettop import hometown_names  # noqa: E402

BLUE = "#2f5f9e"
TABS = ["NATIONWIDE: TOP", "NATIONWIDE: AROUND YOU", "MY REGION: TOP", "MY REGION: AROUND YOU"]
REGION_PICTURES = 183
REGION_GRID = (8, 23)
REGION_CELL = (192, 32)


def region_picture(code):
    """The picture of a home region's name, as the screen maps a code to it."""
    if 1 <= code <= 47:
        return 134 + code
    if 48 <= code <= 99:
        return code - 47
    if code == 100:
        return 0
    if 101 <= code <= 182:
        return code - 48
    return 182


def region_texts():
    names = hometown_names()
    texts = [""] * REGION_PICTURES
    for code in range(1, 183):
        texts[region_picture(code)] = names[code]
    texts[region_picture(0)] = names[0]
    return texts


def name_sheet(texts, fill):
    w, h = REGION_CELL
    rows = []
    for k, text in enumerate(texts):
        x, y = (k % REGION_GRID[0]) * w, (k // REGION_GRID[0]) * h
        rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="21" fill="%s" '
                    'text-anchor="middle">%s</text>' % (x + w // 2, y + h // 2 + 7, FONT, fill, text))
    return svg(w * REGION_GRID[0], h * REGION_GRID[1], "\n".join(rows))


def tab_names():
    """Picture 2t plain, 2t + 1 lit."""
    rows = []
    for t, text in enumerate(TABS):
        for lit in (0, 1):
            y = (2 * t + lit) * 64
            rows.append('<text x="300" y="%d" font-family="%s" font-weight="bold" font-size="34" fill="%s" '
                        'stroke="%s" stroke-width="%d" paint-order="stroke" text-anchor="middle">%s</text>'
                        % (y + 44, FONT, PAPER if lit else "#c9d3e6", INK, 5 if lit else 2, text))
    return svg(600, 64 * 8, "\n".join(rows))


def digits():
    rows = ['<text x="24" y="%d" font-family="%s" font-weight="bold" font-size="52" fill="%s" stroke="%s" '
            'stroke-width="4" paint-order="stroke" text-anchor="middle">%d</text>' % (d * 64 + 52, FONT, PAPER, INK, d)
            for d in range(10)]
    return svg(48, 640, "\n".join(rows))


def row_plates():
    """Plain, cursor and the local player's row."""
    colours = ["#eef1f8", "#ffe9a8", "#cfe6ff"]
    rows = ['<rect x="3" y="%d" width="814" height="98" rx="20" fill="%s" stroke="%s" stroke-width="4"/>'
            % (i * 104 + 3, colour, INK) for i, colour in enumerate(colours)]
    return svg(820, 312, "\n".join(rows))


def row_frames():
    """No frame, the cursor's, the local player's."""
    rows = ['<rect x="6" y="%d" width="828" height="112" rx="24" fill="none" stroke="%s" stroke-width="%d"/>'
            % (i * 124 + 6, colour, width) for i, (colour, width) in enumerate([("none", 0), (ACCENT, 10),
                                                                                  ("#4f8fd8", 6)])]
    return svg(840, 372, "\n".join(rows))


def league_marks():
    colours = ["#c98a3c", "#b8c2cc", "#f2c94c", "#56ccf2", "#bb6bd9", "#eb5757"]
    rows = []
    for i, colour in enumerate(colours):
        y = i * 80
        rows.append('<path d="M40 %d L72 %d L64 %d L40 %d L16 %d L8 %d Z" fill="%s" stroke="%s" stroke-width="4"/>'
                    % (y + 6, y + 22, y + 62, y + 74, y + 62, y + 22, colour, INK))
    return svg(80, 480, "\n".join(rows))


def arrow(d, fill):
    paths = {"l": "M50 8 L10 40 L50 72 Z", "r": "M10 8 L50 40 L10 72 Z",
             "u": "M8 50 L40 10 L72 50 Z", "d": "M8 10 L40 50 L72 10 Z"}
    w, h = (60, 80) if d in "lr" else (80, 60)
    return svg(w, h, '<path d="%s" fill="%s" stroke="%s" stroke-width="4"/>' % (paths[d], fill, INK))


PICTURES = {
    "title_bar": plate(1920, 76, BLUE, 1, 0),
    "title": strip(["RATE RANKING"], 640, 64, 38),
    "tab_plate": plate(700, 130, "#3b4f7a"),
    "tab_names": tab_names(),
    "region_names": name_sheet(region_texts(), PAPER),
    "tab_frame": frame(720, 150),
    "arrow_l": arrow("l", ACCENT),
    "arrow_r": arrow("r", ACCENT),
    "arrow_u": arrow("u", ACCENT),
    "arrow_d": arrow("d", ACCENT),
    "arrow_shadow_u": arrow("u", "#1c2133"),
    "arrow_shadow_d": arrow("d", "#1c2133"),
    "count_plate": plate(560, 110, "#3b4f7a"),
    "count_label": labels(["RANKED PLAYERS"], 240, 40, 24),
    "digits": digits(),
    "window": plate(1400, 130, "#eef1f8"),
    "player_plate": plate(720, 600, "#eef1f8"),
    "player_labels": labels(["GRADE", "RATING", "HOME", "LEAGUE"], 180, 50, 28, fill=INK),
    "faces": chara_faces(),
    "chara_names": labels(NAMES, 260, 50, 30, fill=INK),
    "icon_shadow": svg(132, 132, '<rect x="0" y="0" width="132" height="132" rx="22" fill="#1c2133" opacity="0.35"/>'),
    "dummy_playericon_bg_m": svg(128, 128, '<rect x="0" y="0" width="128" height="128" rx="20" fill="#c9ced9"/>'),
    "dummy_playericon_chara_m": svg(128, 128, '<circle cx="64" cy="64" r="40" fill="#8a93a6"/>'),
    "dummy_playericon_frame_m": svg(128, 128, '<rect x="4" y="4" width="120" height="120" rx="20" fill="none" '
                                              'stroke="%s" stroke-width="8"/>' % INK),
    "league_marks": league_marks(),
    "row_plates": row_plates(),
    "row_frames": row_frames(),
    "row_icon": svg(64, 64, '<rect x="0" y="0" width="64" height="64" rx="12" fill="#c9ced9"/>'),
    "new_badge": strip(["NEW"], 120, 48, 28, plate="#e05050"),
}
ROWS = {"region_names": REGION_PICTURES, "tab_names": 8, "digits": 10, "player_labels": 4, "faces": 24, "chara_names": 24, "league_marks": 6,
        "row_plates": 3, "row_frames": 3}


co.PICTURES.update(PICTURES)
co.ROWS.update(ROWS)


class RateRankingLayout(Project):
    """The project: one texture list; the region name sheet is cut in a grid."""

    def __init__(self):
        super().__init__("rateranking", list(PICTURES))

    def texture(self, picture):
        texture = super().texture(picture)
        if picture == "region_names":
            cols, rows = REGION_GRID
            texture["cells"] = [[(i % cols) / cols, (i // cols) / rows, (i % cols + 1) / cols, (i // cols + 1) / rows]
                                for i in range(REGION_PICTURES)]
        return texture


def tinted(cast, rgb):
    """One name sheet serves the lit and the plain names: each cast tints it."""
    cast["color"] = rgb + [255]
    return cast


def add(layers, name, casts, animations, hidden=False):
    for cast in casts:
        inherit_colour(cast.get("children", []))
    layer(layers, name, casts, animations, hidden)


def fades(root, extra=()):
    return [pose(root, (0, 255), (0.95, 1), {}, 12, False, "in"), pose(root, (255, 0), (1, 0.95), {}, 10, False, "out"),
            held("loop", 60, True)] + list(extra)


def tab_animations(root, frame_cast):
    """The tab panel's looks per tab: lit with its frame, plain, pressed, the next tab sliding in."""
    out = []
    stems = ["%d" % t for t in range(4)] + ["_no_syussin%d" % t for t in range(2)]
    for stem in stems:
        out.append(pose(root, (255, 255), (1, 1.03), {frame_cast: (0, 255)}, 8, False, "on" + stem))
        out.append(pose(root, (255, 255), (1.03, 1), {frame_cast: (255, 0)}, 8, False, "off" + stem))
        out.append(pose(root, (255, 255), (0.95, 1.03), {frame_cast: (255, 255)}, 10, False, "press" + stem))
        nxt = anim("next_on" + stem, 10, [{"cast": root, "tracks": [keys("positionX", [(0, -360), (4, -410), (10, -400)]),
                                                                     keys("alpha", [(0, 120), (10, 255)])]}])
        out.append(nxt)
    return out


def row_animations(root, frame_cast):
    """A row's looks: plain, lit (the cursor), and without data (dimmed); in and out of each."""
    table = {  # name: (alpha, scale, frame alpha, end, loop)
        "loop_off": ((255, 255), (1, 1), (0, 0), 60, True),
        "on": ((255, 255), (1, 1.02), (0, 255), 8, False),
        "loop_no_data": ((110, 110), (1, 1), (0, 0), 60, True),
        "in_off": ((0, 255), (0.9, 1), (0, 0), 10, False),
        "in_on": ((0, 255), (0.9, 1.02), (0, 255), 10, False),
        "in_no_data": ((0, 110), (0.9, 1), (0, 0), 10, False),
        "out_off": ((255, 0), (1, 0.9), (0, 0), 10, False),
        "out_on": ((255, 0), (1.02, 0.9), (255, 255), 10, False),
        "out_no_data": ((110, 0), (1, 0.9), (0, 0), 10, False),
    }
    return [pose(root, alpha, scale, {frame_cast: marks}, end, loop, name)
            for name, (alpha, scale, marks, end, loop) in table.items()]


LIST_X = -420
ROW_Y = [235 - 112 * i for i in range(5)]
PLAYER_X = 500


def scene(L):
    layers = L.scene("rateranking")
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    add(layers, "index_rateranking", [root], fades("index_root"))

    c = Casts()
    root = c.plain("tab_root", -400, 390, [
        c.image("tab_plate", 0, 0, 700, 130, L.crops("tab_plate")),
        c.image("tab_txt", 0, 24, 600, 64, L.crops("tab_names")),
        tinted(c.image("tab_txt1", 0, -32, 240, 40, L.crops("region_names"), hidden=True), [255, 233, 168]),
        tinted(c.image("tab_txt2", 0, -32, 240, 40, L.crops("region_names"), hidden=True), [201, 211, 230]),
        c.image("tab_frame", 0, 0, 720, 150, L.crops("tab_frame"), alpha=0)])
    add(layers, "setting_panel", [root], fades("tab_root", tab_animations("tab_root", "tab_frame")))

    c = Casts()
    nudge = lambda name, cast, x0, x1: anim(name, 8, [{"cast": cast, "tracks": [keys("positionX", [(0, x1), (8, x0)])]}])
    root = c.plain("tab_arrows", -400, 390, [c.image("arrow_left", -390, 0, 60, 80, L.crops("arrow_l")),
                                            c.image("arrow_right", 390, 0, 60, 80, L.crops("arrow_r"))])
    add(layers, "setting_arrow", [root], fades("tab_arrows", [
        nudge("press_l", "arrow_left", -390, -420), nudge("press_r", "arrow_right", 390, 420),
        pose("tab_arrows", (255, 0), (1, 1), {}, 6, False, "off")]))

    c = Casts()
    root = c.plain("list_arrows", LIST_X, 11, [
        c.image("arrow_up_shadow", 4, 285, 80, 60, L.crops("arrow_shadow_u"), alpha=90),
        c.image("arrow_up_panel", 0, 289, 80, 60, L.crops("arrow_u")),
        c.image("arrow_down_shadow", 4, -309, 80, 60, L.crops("arrow_shadow_d"), alpha=90),
        c.image("arrow_down_panel", 0, -305, 80, 60, L.crops("arrow_d"))])
    bump = lambda name, cast, y: anim(name, 8, [{"cast": cast, "tracks": [keys("positionY", [(0, y + (12 if y > 0 else -12)),
                                                                                              (8, y)])]}])
    add(layers, "arrow_ud02", [root], fades("list_arrows", [bump("press_up", "arrow_up_panel", 289),
                                                            bump("press_down", "arrow_down_panel", -305)]))

    c = Casts()
    children = [c.image("count_plate", 0, 0, 560, 110, L.crops("count_plate")),
                c.image("count_label", -150, 0, 240, 40, L.crops("count_label"))]
    for i in range(6):
        children.append(c.image("touroku_num%d" % i, 20 + 48 * i, 0, 48, 64, L.crops("digits")))
    root = c.plain("count_root", 540, 390, children)
    add(layers, "touroku_panel", [root], fades("count_root"))

    c = Casts()
    root = c.plain("window_root", 0, -385, [c.image("window", 0, 0, 1400, 130, L.crops("window")),
                                           text_cast(c, "sysfont0", 0, 0, 1300, 100)])
    add(layers, "message_window", [root], fades("window_root"))

    c = Casts()
    children = [c.image("player_plate", 0, 0, 720, 600, L.crops("player_plate")),
                c.image("chara", -230, 150, 160, 160, L.crops("faces")),
                c.image("chara_name", -230, 45, 260, 50, L.crops("chara_names")),
                c.image("dummy_playericon", 106, 194, 132, 132, L.crops("icon_shadow"))]
    for part in ("bg", "chara", "frame"):
        children.append(c.image("dummy_playericon_" + part, 100, 200, 128, 128, L.crops("dummy_playericon_%s_m" % part)))
    name = text_cast(c, "sysfont0", 100, 80, 500, 56)
    children.append(name)
    for i, (cast_name, y) in enumerate([("danni_sysfont", -20), ("reito_sysfont", -90), ("syusinti_sysfont", -160),
                                        ("syozoku_sysfont", -230)]):
        children.append(c.image("label%d" % i, -220, y, 180, 50, L.crops("player_labels", i, 1)))
        text = text_cast(c, cast_name, 110, y, 420, 50, align_h=0)
        text["userData"]["font_type"] = 3
        children.append(text)
    root = c.plain("player_root", PLAYER_X, 30, children)
    add(layers, "player_window", [root], fades("player_root"))

    c = Casts()
    marks = [c.image("league_mark%d" % i, 0, 0, 80, 80, L.crops("league_marks", i, 1), alpha=255 if i == 0 else 0)
             for i in range(6)]
    root = c.plain("league_root", PLAYER_X + 290, 230, marks)
    types = [anim("typ_icon%d" % (k + 1), 1, [{"cast": "league_mark%d" % i, "tracks": [keys("alpha", [(0, 255 if i == k else 0)],
                                                                                           "constant")]}
                                              for i in range(6)]) for k in range(6)]
    # "loop" brings the mark up whatever the fades left and keeps the type pose's marks.
    shown = anim("loop", 60, [{"cast": "league_root", "tracks": [keys("alpha", [(0, 255)], "constant"),
                                                                  keys("scaleX", [(0, 1)], "constant"),
                                                                  keys("scaleY", [(0, 1)], "constant")]}], True)
    add(layers, "league_comp", [root], fades("league_root")[:2] + [shown] + types)

    c = Casts()
    root = c.plain("list_offset_root", 0, 0, [c.plain("pos_list%d" % i, LIST_X, y) for i, y in enumerate(ROW_Y)])
    add(layers, "list_offset", [root], [held("loop", 60, True)])

    c = Casts()
    root = c.plain("null_list_offset", LIST_X, ROW_Y[0], [
        c.image("list_panel0", 0, 0, 820, 104, L.crops("row_plates")),
        c.image("list_panel1", 0, 0, 840, 124, L.crops("row_frames")),
        text_cast(c, "list_sysfont0", -330, 0, 120, 60),
        c.image("dummy_playericon_bg_list", -230, 0, 64, 64, L.crops("row_icon")),
        c.image("dummy_playericon_chara_list", -230, 0, 64, 64, L.crops("row_icon")),
        c.image("dummy_playericon_frame_list", -230, 0, 64, 64, L.crops("row_icon")),
        text_cast(c, "list_sysfont1", -20, 0, 380, 60, align_h=0),
        text_cast(c, "list_sysfont2", 300, 0, 160, 60),
        c.plain("pos_new_list", 360, 36)])
    add(layers, "list", [root], row_animations("null_list_offset", "list_panel1"))

    c = Casts()
    root = c.plain("new_root", 0, 0, [c.image("new_panel", 0, 0, 120, 48, L.crops("new_badge"))])
    add(layers, "new", [root], fades("new_root"), hidden=True)


def write():
    L = RateRankingLayout()
    scene(L)
    cabinet_entry.PICTURES.update(PICTURES)  # the archive writer reads its own module's pictures
    write_archive("internet/rateranking.narc", [L])


if __name__ == "__main__":
    write()
