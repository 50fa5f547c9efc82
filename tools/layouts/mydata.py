#!/usr/bin/env python3
"""Writes the my-data screens' layouts and pictures into assets/mydata/.

"mydata/mydata/mydata.narc", scene "mydata": the four panels of the my-data menu
("player_panel", "seiseki_panel", "kansyou_panel", "option_panel") with the standard panel
animations, the help window "message_window" (text cast "sysfont0") and the title
"index_mydata".

"mydata/seiseki/seiseki.narc", scene "seiseki": the records screen. The tab row
"setting_panel" (four tabs, the anchors of the records panels and of the 3 x 14 trophy
panels), its arrows "setting_arrow", the records panel "seiseki_long_panel1", the trophy
panels "gold_collection", "silver_collection", "bronze_collection" (fourteen trophy pictures
and the locked one per image cast), the information panel "info_panel" with its forms
"league", "kigaru" and "medal" and its text casts, the sub-index "sub_index_panel0" (page
titles, medals, two digits) and the big trophy icons. Names are those the screens look up; places, sizes and pictures are this
file's choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/mydata.py
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from charaselect import ACCENT, FONT, INK, PANEL, Casts, anim, held, plate, strip, svg  # noqa: E402
from menus import MenuLayout, fade_pair, frame, labels, panel_animations, pose, text_cast, window_layer  # noqa: E402

MENU_PANELS = ["player_panel", "seiseki_panel", "kansyou_panel", "option_panel"]
MENU_LABELS = ["PLAYER", "RECORDS", "VIEWING", "OPTIONS"]
MENU_COLOURS = ["#4f8fd8", "#e07a3c", "#5aa86a", "#8a64c8"]


def mark(kind):
    """A simple mark per panel: a head, a bar chart, a play sign, a gear of lines."""
    if kind == 0:
        body = ('<circle cx="100" cy="70" r="38" fill="#f6f8fc" stroke="%s" stroke-width="6"/>'
                '<path d="M40 180 C40 120 160 120 160 180 Z" fill="#f6f8fc" stroke="%s" stroke-width="6"/>' % (INK, INK))
    elif kind == 1:
        body = "".join('<rect x="%d" y="%d" width="34" height="%d" fill="#f6f8fc" stroke="%s" stroke-width="5"/>'
                       % (30 + 50 * i, 180 - h, h, INK) for i, h in enumerate((60, 110, 150)))
    elif kind == 2:
        body = ('<rect x="20" y="40" width="160" height="120" rx="14" fill="#f6f8fc" stroke="%s" stroke-width="6"/>'
                '<path d="M80 70 L130 100 L80 130 Z" fill="%s"/>' % (INK, ACCENT))
    else:
        body = ('<circle cx="100" cy="100" r="50" fill="#f6f8fc" stroke="%s" stroke-width="6"/>'
                '<circle cx="100" cy="100" r="16" fill="%s"/>' % (INK, INK)
                + "".join('<rect x="92" y="20" width="16" height="34" fill="%s" transform="rotate(%d 100 100)"/>'
                          % (INK, a) for a in range(0, 360, 45)))
    return svg(200, 200, body)


PICTURES = {
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "title": strip(["MY DATA"], 640, 64, 38),
    "panels": menus.panel_sheet(MENU_COLOURS, 400, 560),
    "panel_labels": labels(MENU_LABELS, 380, 80, 40),
    "panel_frame": frame(420, 580),
    "grey": plate(400, 560, menus.GREY, 0.75),
    "window": plate(1400, 150, "#eef1f8"),
    "mark_player": mark(0),
    "mark_records": mark(1),
    "mark_viewing": mark(2),
    "mark_options": mark(3),
}
CELLS = {"panels": 4, "panel_labels": 4}


def mydata_menu():
    menus.PICTURES.update(PICTURES)
    menus.CELLS.update(CELLS)
    L = MenuLayout("mydata", list(PICTURES))
    marks = ["mark_player", "mark_records", "mark_viewing", "mark_options"]
    for i, name in enumerate(MENU_PANELS):
        c = Casts()
        root = c.plain(name + "_root", -690 + 460 * i, 40, [
            c.image(name + "_bg", 0, 0, 400, 560, L.crop("panels", i)),
            c.image(name + "_mark", 0, 60, 200, 200, L.crops(marks[i])),
            c.image(name + "_label", 0, -150, 380, 80, L.crop("panel_labels", i)),
            c.image(name + "_grey", 0, 0, 400, 560, L.crops("grey"), alpha=0),
            c.image(name + "_frame", 0, 0, 420, 580, L.crops("panel_frame"), alpha=0)])
        L.layer(name, [root], panel_animations(name + "_root", name + "_frame", name + "_grey", False))
    window_layer(L, "message_window", "sysfont0", menus.MESSAGE_WINDOW_Y)
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    L.layer("index_mydata", [root], fade_pair("index_root"))
    return L


# -- The records screen -------------------------------------------------------------------------

KINDS = ["gold", "silver", "bronze", "platinum"]
MEDAL = {"gold": "#e0b030", "silver": "#b8c0cc", "bronze": "#c07840", "platinum": "#9ad8e8"}
TAB_X = [-540, -180, 180, 540]
TAB_Y = 400
GRID_X, GRID_Y, GRID_STEP = -760, 230, 165
LONG_PANEL = [(-420, 170), (-420, -20)]
INFO = (430, -20)


def trophy_sheet(kind):
    """Fourteen trophies of a class (a medal with its own mark and number) and the locked one."""
    rows = []
    for i in range(15):
        y = i * 150
        if i == 14:
            rows.append('<circle cx="75" cy="%d" r="62" fill="#5a6070" stroke="%s" stroke-width="5"/>'
                        '<rect x="50" y="%d" width="50" height="40" rx="6" fill="#c8ccd6"/>'
                        '<path d="M58 %d V%d A17 17 0 0 1 92 %d V%d" fill="none" stroke="#c8ccd6" stroke-width="8"/>'
                        % (y + 75, INK, y + 72, y + 72, y + 56, y + 56, y + 72))
            continue
        points = 5 + i % 4
        star = " ".join("%.1f,%.1f" % (75 + (34 if k % 2 == 0 else 15) * math.sin(k * math.pi / points),
                                         y + 62 - (34 if k % 2 == 0 else 15) * math.cos(k * math.pi / points))
                        for k in range(2 * points))
        rows.append('<circle cx="75" cy="%d" r="62" fill="%s" stroke="%s" stroke-width="5"/>'
                    '<polygon points="%s" fill="#fffbe8" stroke="%s" stroke-width="3"/>'
                    '<text x="75" y="%d" font-family="%s" font-weight="bold" font-size="22" fill="%s" '
                    'text-anchor="middle">%d</text>' % (y + 75, MEDAL[kind], INK, star, INK, y + 122, FONT, INK, i + 1))
    return svg(150, 150 * 15, "\n".join(rows))


def digit_strip():
    return labels([str(d) for d in range(10)], 40, 56, 44, fill=INK)


SEISEKI_PICTURES = {
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "title": strip(["RECORDS"], 640, 64, 38),
    "tabs": strip(["RECORDS", "GOLD", "SILVER", "BRONZE"], 340, 70, 34),
    "tab_lit": frame(360, 90),
    "arrows": labels(["&lt;", "&gt;"], 60, 80, 64, fill=ACCENT),
    "long_panel": plate(640, 160, "#eef1f8"),
    "long_titles": strip(["RATED PLAY", "RATED PLAY", "CASUAL PLAY", "CASUAL PLAY"], 600, 64, 36,
                         plate="#4f8fd8", fill=INK),
    "long_frame": frame(660, 180),
    "info_window": plate(900, 560, "#f6f8fc"),
    "info_labels": labels(["WINS / MATCHES", "RANK", "RATING", "LEAGUE"], 360, 60, 32, fill=INK),
    "sub_titles": strip(["RATED PLAY", "CASUAL PLAY", "GOLD TROPHIES", "SILVER TROPHIES", "BRONZE TROPHIES"],
                        420, 60, 32, plate=ACCENT, fill=INK),
    "sub_medals": svg(60, 180, "".join('<circle cx="30" cy="%d" r="24" fill="%s" stroke="%s" stroke-width="4"/>'
                                       % (30 + 60 * i, MEDAL[k], INK) for i, k in enumerate(KINDS[:3]))),
    "sub_no": labels(["No."], 80, 56, 36, fill=INK),
    "digits": digit_strip(),
    "trophy_frame": frame(170, 170),
    "trophy_shadow": svg(80, 80, '<circle cx="40" cy="40" r="36" fill="%s" fill-opacity="0.25"/>' % INK),
}
for kind in KINDS:
    SEISEKI_PICTURES["trophies_" + kind] = trophy_sheet(kind)
SEISEKI_CELLS = {"tabs": 4, "arrows": 2, "long_titles": 4, "info_labels": 4, "sub_titles": 5, "sub_medals": 3,
                 "digits": 10}
for kind in KINDS:
    SEISEKI_CELLS["trophies_" + kind] = 15


def lit(name, alpha, marks, end=10, loop=False, scale=(1, 1)):
    return pose(name + "_root", alpha, scale, marks, end, loop)


def on_off(root):
    """The highlight pair every layer of the screen answers to after a press."""
    return [pose(root, (255, 255), (1, 1), {}, 1, False, "on"), pose(root, (255, 255), (1, 1), {}, 1, False, "off")]


def seiseki_screen():
    menus.PICTURES.update(SEISEKI_PICTURES)
    menus.CELLS.update(SEISEKI_CELLS)
    L = MenuLayout("seiseki", list(SEISEKI_PICTURES))

    # The tab row: four tabs, a lit frame per tab; the anchors of the panels.
    c = Casts()
    children = []
    for t, x in enumerate(TAB_X):
        children.append(c.image("tab%d" % t, x, TAB_Y, 340, 70, L.crop("tabs", t)))
        children.append(c.image("tab_lit%d" % t, x, TAB_Y, 360, 90, L.crops("tab_lit"), alpha=0))
    for i, (x, y) in enumerate(LONG_PANEL):
        children.append(c.plain("pos_seiseki_long_panel%d" % i, x, y))
    for kind in KINDS[:3]:
        for i in range(14):
            row, col = divmod(i, 5)
            children.append(c.plain("pos_%s_collection%d" % (kind, i), GRID_X + GRID_STEP * col, GRID_Y - GRID_STEP * row))
    root = c.plain("setting_root", 0, 0, children)

    def tabs(name, tab, level, end=10, loop=False):
        marks = {"tab_lit%d" % t: ((level[0], level[1]) if t == tab else (0, 0)) for t in range(4)}
        return pose("setting_root", (255, 255), (1, 1), marks, end, loop, name)

    animations = [pose("setting_root", (0, 255), (1, 1), {}, 12, False, "in"),
                  pose("setting_root", (255, 0), (1, 1), {}, 10, False, "out")] + on_off("setting_root")
    for t in range(4):
        animations += [tabs("next_on%d" % t, t, (0, 255)), tabs("on%d" % t, t, (110, 255)), tabs("off%d" % t, t, (255, 110)),
                       tabs("press%d" % t, t, (255, 255), 8), tabs("loop_off%d" % t, t, (110, 110), 60, True)]
    L.layer("setting_panel", [root], animations)

    c = Casts()
    root = c.plain("arrow_root", 0, TAB_Y, [c.image("arrow_l", -800, 0, 60, 80, L.crop("arrows", 0)),
                                            c.image("arrow_r", 800, 0, 60, 80, L.crop("arrows", 1))])
    # A track sets the position itself: a pressed arrow jumps out by 24 and slides back to
    # where it rests at the row's end.
    nudge = lambda name, cast, rest, dx: anim(name, 8, [{"cast": cast, "tracks": [menus.keys("positionX", [(0, rest + dx), (8, rest)])]}])
    L.layer("setting_arrow", [root], [pose("arrow_root", (0, 255), (1, 1), {}, 12, False, "in"),
                                      pose("arrow_root", (255, 0), (1, 1), {}, 10, False, "out"),
                                      held("loop", 60, True), nudge("press_r", "arrow_r", 800, 24),
                                      nudge("press_l", "arrow_l", -800, -24)])

    # The records panel (the screen copies it for the second).
    c = Casts()
    root = c.plain("seiseki_long_panel", 0, 0, [
        c.image("seiseki_long_panel_bg", 0, 0, 640, 160, L.crops("long_panel")),
        c.image("seiseki_long_panel_txt", 0, 0, 600, 64, L.crops("long_titles")),
        c.image("seiseki_long_panel_grey", 0, 0, 640, 160, L.crops("long_panel"), alpha=0),
        c.image("seiseki_long_panel_frame", 0, 0, 660, 180, L.crops("long_frame"), alpha=0)])
    L.layer("seiseki_long_panel1", [root],
            panel_animations("seiseki_long_panel", "seiseki_long_panel_frame", "seiseki_long_panel_grey", False))

    # The trophy panels of the three classes (the screen copies each thirteen times).
    for kind in KINDS[:3]:
        c = Casts()
        pics = L.crops("trophies_" + kind)
        root = c.plain("null_all", 0, 0, [
            c.image(kind + "_collection_shadow0", 6, -6, 150, 150, pics, alpha=60),
            c.image(kind + "_collection_shadow1", 3, -3, 150, 150, pics, alpha=60),
            c.image(kind + "_collection_on", 0, 0, 150, 150, pics),
            c.image(kind + "_collection_flame", 0, 0, 170, 170, pics, alpha=0),
            c.image(kind + "_collection_lit", 0, 0, 170, 170, L.crops("trophy_frame"), alpha=0)])
        L.layer(kind + "_collection", [root],
                panel_animations("null_all", kind + "_collection_lit", kind + "_collection_flame", False))

    # The platinum class has no page; its panel layer stays hidden.
    c = Casts()
    L.layer("platinum_collection", [c.plain("null_all", 0, 0)], on_off("null_all"))

    # The information panel: three forms over one window.
    c = Casts()
    x0, y0 = INFO
    label = lambda i, y: c.image("info_label%d" % i, -220, y, 360, 60, L.crop("info_labels", i))
    texts = [text_cast(c, "sysfont_wartime_career_cp", 200, 180, 440, 60),
             text_cast(c, "sysfont_rank", 200, 60, 440, 60),
             text_cast(c, "sysfont_rating", 200, -60, 440, 60),
             text_cast(c, "sysfont_league", 200, -180, 440, 60),
             text_cast(c, "sysfont_wartime_career_club", 200, 180, 440, 60),
             text_cast(c, "sysfont_trophy_name", 90, 170, 620, 70),
             text_cast(c, "sysfont_trophy_conditions", 0, 20, 820, 120),
             text_cast(c, "sysfont_trophy_conditions1", 0, -170, 820, 70)]
    labels_ = [label(0, 180), label(1, 60), label(2, -60), label(3, -180)]
    root = c.plain("info_root", x0, y0, [c.image("info_window", 0, 0, 900, 560, L.crops("info_window"))] + labels_ +
                   texts + [c.plain("pos_trophy_icon", -330, 170)])
    form = lambda name, shown: pose("info_root", (255, 255), (1, 1),
                                    {"info_label%d" % i: ((255, 255) if i in shown else (0, 0)) for i in range(4)},
                                    1, False, name)
    L.layer("info_panel", [root], [pose("info_root", (0, 255), (1, 1), {}, 12, False, "in"),
                                   pose("info_root", (255, 0), (1, 1), {}, 10, False, "out"),
                                   form("league", (0, 1, 2, 3)), form("kigaru", (0,)), form("medal", ())] +
            on_off("info_root"))

    # The sub-index over the information panel: a page title, or a medal with its number.
    c = Casts()
    root = c.plain("sub_root", x0, 330, [
        c.image("sub_index_txt_title", 0, 0, 420, 60, L.crops("sub_titles")),
        c.image("sub_index_txt_medal", -120, 0, 60, 60, L.crops("sub_medals")),
        c.image("sub_index_txt_medal_no", -40, 0, 80, 56, L.crops("sub_no")),
        c.image("sub_index_txt_medal_00", 30, 0, 40, 56, L.crops("digits")),
        c.image("sub_index_txt_medal_0", 70, 0, 40, 56, L.crops("digits"))])
    L.layer("sub_index_panel0", [root], fade_pair("sub_root") + on_off("sub_root"))

    # The big icon of the trophy under the cursor, one layer per class.
    for kind in KINDS:
        c = Casts()
        root = c.plain("icon_root_" + kind, 0, 0, [c.image(kind + "_collection_icon", 0, 0, 180, 180,
                                                           L.crops("trophies_" + kind))])
        L.layer("info_%s_collection_icon" % kind, [root], fade_pair("icon_root_" + kind) + on_off("icon_root_" + kind))

    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    L.layer("index_seiseki", [root], fade_pair("index_root") + on_off("index_root"))
    return L


if __name__ == "__main__":
    menus.write("mydata/mydata/mydata.narc", mydata_menu())
    menus.write("mydata/seiseki/seiseki.narc", seiseki_screen())
