#!/usr/bin/env python3
"""Writes the club room list's layout ("internet/club.narc") into assets/.

Scene "club": the heading "index_club"; the six-tab "setting_panel" on the left with its tab
arrows "arrow_lr"; the room row "list" (copied once per visible row; its "null_list_offset"
is moved onto the anchors "pos_list0"-"pos_list4" of "list_offset") with the room name, the
member count, the empty-list message, the room-tag, near and latency-filter marks and the two
panel casts; the scroll arrows "arrow_ud02"; the info panel "info_panel" with the player's
icon (textures "dummy_playericon_*_ll", which the screen replaces), the rule family, the room
tag and the places of the nine rule rows of each family; the four rule-row forms
"info_panel_num0", "info_panel_num00", "info_panel_num000" and "info_panel_txt"; the marks
"latencyfilter_icon", "roomkey_icon" and "style_icon"; the registration number
"touroku_panel". Layers, casts and animations are the names the screen looks up; places,
sizes and pictures are this file's choice. Run it again after a change and commit what it
writes:

    python3 tools/layouts/club.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from charaselect import ACCENT, FONT, INK, PAPER, Casts, anim, dark, held, plate, strip, svg  # noqa: E402
from menus import GREY, MenuLayout, fade_pair, keys, labels, pose, text_cast, write  # noqa: E402

# The panels' blue (the character select's PANEL name is taken by its panel sizes further down
# that file, so it is not imported).
PANEL = "#2f5f9e"

TABS = ["ALL ROOMS", "NEAR YOU", "OPEN SEATS", "YOUR RANK", "FREE RULES", "WITH KEY"]
# Room tags 0-4 as rows and the info panel show them; 5 is the panel's "no room".
TAGS = ["FRIENDLY", "SERIOUS", "BEGINNERS", "EXPERTS", "ANYONE", "NO ROOM"]
# The rule names by rule id (0-10) and the text values of the text-kind rules (11 the fixed
# image of rules that are not custom).
RULE_NAMES = ["WINS", "STYLE", "RULE", "MARGIN", "SETS", "GARBAGE", "ERASE", "POWER", "GAUGE", "POINTS", "BONUS"]
RULE_TEXTS = ["OFF", "ON", "-", "FREE", "", "", "", "", "", "", "", "STANDARD"]

TAB_X, TAB_TOP, TAB_STEP = -700, 250, 92
LIST_X, LIST_TOP, LIST_STEP = -60, 300, 124
# The info panel ends at y -290: the lower right under it is where the waiting logo (its own
# layout's place, a 160 square around (720, -372), clear of the guide bar) turns while the
# list loads, so the logo covers nothing of this screen. From the top: the player's icon beside the rule family
# and the room tag, the room's marks, the rule rows, the registration number.
INFO_X, INFO_Y, INFO_SIZE = 660, 70, (540, 720)
INFO_ROWS_TOP, INFO_ROWS_STEP = 185, 47
MARKS_Y = 262
TOUROKU_Y = -250
ROW_SIZE = (880, 112)
# Image flag: the cast's place is the middle of the box's left edge (pivot 3 of the 3 x 3 grid).
PIVOT_LEFT_MIDDLE = 3 << 19


def row_panels():
    """Row panel patterns 0 plain, 1 cursor, 2 marked, 3 and 4 plain again."""
    colours = ["#eef1f8", "#ffe6b0", "#d8ecd8", "#eef1f8", "#eef1f8"]
    w, h = ROW_SIZE[0] // 2, ROW_SIZE[1] // 2
    rows = ['<rect x="1" y="%d" width="%d" height="%d" rx="9" fill="%s" stroke="%s" stroke-width="2"/>'
            % (i * h + 1, w - 2, h - 2, colour, INK) for i, colour in enumerate(colours)]
    return svg(w, h * len(colours), "\n".join(rows))


def row_frames():
    """The cursor's outline on pattern 1, nothing on the others."""
    w, h = ROW_SIZE[0] + 20, ROW_SIZE[1] + 20
    rows = []
    for i in range(5):
        if i == 1:
            rows.append('<rect x="5" y="%d" width="%d" height="%d" rx="20" fill="none" stroke="%s" stroke-width="8"/>'
                        % (i * h + 5, w - 10, h - 10, ACCENT))
    return svg(w, h * 5, "\n".join(rows))


def marks(texts, width, height, size, fill):
    """Cell 0 empty, then one small badge per text."""
    rows = []
    for i, text in enumerate(texts, 1):
        y = i * height
        rows.append('<rect x="3" y="%d" width="%d" height="%d" rx="%d" fill="%s" stroke="%s" stroke-width="2"/>'
                    % (y + 3, width - 6, height - 6, height // 3, fill, INK))
        rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" '
                    'text-anchor="middle">%s</text>' % (width // 2, y + height // 2 + size // 3, FONT, size, PAPER, text))
    return svg(width, height * (len(texts) + 1), "\n".join(rows))


def digit_strip(size, height):
    body = "\n".join('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" '
                     'text-anchor="middle">%d</text>' % (size // 2, i * height + height // 2 + size // 3, FONT, size, INK, i)
                     for i in range(10))
    return svg(size, height * 10, body)


def arrow(direction):
    paths = {"l": "M50 8 L10 40 L50 72 Z", "r": "M10 8 L50 40 L10 72 Z"}
    if direction in paths:
        return svg(60, 80, '<path d="%s" fill="%s" stroke="%s" stroke-width="4"/>' % (paths[direction], ACCENT, INK))
    path = "M8 50 L40 10 L72 50 Z" if direction == "u" else "M8 10 L40 50 L72 10 Z"
    return svg(80, 60, '<path d="%s" fill="%s" stroke="%s" stroke-width="4"/>' % (path, ACCENT, INK))


def shadow(direction):
    path = {"u": "M8 50 L40 10 L72 50 Z", "d": "M8 10 L40 50 L72 10 Z"}[direction]
    return svg(80, 60, '<path d="%s" fill="%s" fill-opacity="0.35"/>' % (path, INK))


def icon_part(kind):
    """Stand-ins the player icon's parts replace: a grey ground, a face, a ring."""
    if kind == "bg":
        return svg(128, 128, '<rect x="2" y="2" width="124" height="124" rx="14" fill="#c8ccd8"/>')
    if kind == "chara":
        return svg(128, 128, '<circle cx="64" cy="58" r="30" fill="%s"/><rect x="28" y="92" width="72" height="30" rx="14" '
                   'fill="%s"/>' % (GREY, GREY))
    return svg(128, 128, '<rect x="4" y="4" width="120" height="120" rx="14" fill="none" stroke="%s" stroke-width="6"/>'
               % INK)


PICTURES = {
    "club_bar": plate(1920, 76, PANEL, 1, 0),
    "club_title": strip(["CLUB ROOMS"], 640, 64, 38),
    "tab_panel": plate(400, 640, "#eef1f8"),
    "tab_labels": labels(TABS, 340, 72, 30, fill=PAPER),
    "tab_plate": plate(360, 80, PANEL, 1, 24),
    "tab_cursor": svg(380, 100, '<rect x="5" y="5" width="370" height="90" rx="26" fill="none" stroke="%s" stroke-width="9"/>'
                      % ACCENT),
    "arrow_l": arrow("l"),
    "arrow_r": arrow("r"),
    "arrow_u": arrow("u"),
    "arrow_d": arrow("d"),
    "shadow_u": shadow("u"),
    "shadow_d": shadow("d"),
    "row_panels": row_panels(),
    "row_frames": row_frames(),
    "tag_marks": marks(TAGS[:5], 200, 48, 22, "#5aa86a"),
    "near_marks": marks(["NEAR"], 120, 48, 22, "#4f8fd8"),
    "filter_marks": marks(["FILTER"], 120, 48, 22, "#8a64c8"),
    "info_bg": plate(INFO_SIZE[0], INFO_SIZE[1], "#f6f8fc"),
    "info_mode": strip(["CLASSIC", "BLAZE"], 300, 56, 30, plate=ACCENT, fill=INK),
    "info_tags": strip(TAGS, 300, 48, 24, plate="#5aa86a"),
    "rule_names": labels(RULE_NAMES, 220, 44, 24, fill=INK),
    "rule_texts": labels(RULE_TEXTS, 200, 44, 24, fill=INK),
    "rule_digits": digit_strip(34, 44),
    "key_marks": strip(["NO KEY", "KEY"], 140, 48, 22, plate=GREY),
    "style_marks": strip(["STYLE"], 140, 48, 22, plate="#e07a3c"),
    "filter_badge": strip(["LATENCY FILTER"], 210, 48, 19, plate="#8a64c8"),
    "touroku_label": strip(["ROOM NO."], 200, 48, 24, plate=PANEL),
    "touroku_digits": digit_strip(40, 56),
    "dummy_playericon_bg_ll": icon_part("bg"),
    "dummy_playericon_chara_ll": icon_part("chara"),
    "dummy_playericon_frame_ll": icon_part("frame"),
}
CELLS = {"tab_labels": len(TABS), "row_panels": 5, "row_frames": 5, "tag_marks": 6, "near_marks": 2, "filter_marks": 2,
         "info_mode": 2, "info_tags": len(TAGS), "rule_names": len(RULE_NAMES), "rule_texts": len(RULE_TEXTS),
         "rule_digits": 10, "key_marks": 2, "touroku_digits": 10}


def tab_y(k):
    return TAB_TOP - k * TAB_STEP


def constant(cast, prop, value, end=1):
    """A value held over a whole animation (a track holds only up to its last key)."""
    return {"cast": cast, "tracks": [keys(prop, [(0, value), (end, value)], "constant")]}


def setting_panel(L):
    c = Casts()
    tabs = []
    for k in range(len(TABS)):
        tabs.append(c.image("tab_plate%d" % k, 0, tab_y(k), 360, 80, L.crops("tab_plate")))
        tabs.append(c.image("tab_label%d" % k, 0, tab_y(k), 340, 72, L.crop("tab_labels", k)))
    root = c.plain("setting_root", TAB_X, 0, [c.image("tab_panel", 0, 20, 400, 640, L.crops("tab_panel"))] + tabs +
                   [c.image("tab_cursor", 0, tab_y(0), 380, 100, L.crops("tab_cursor"))])
    animations = fade_pair("setting_root") + [held("in_set"), anim("loop_off0", 1, [constant("tab_cursor", "positionY", tab_y(0)),
                                                                                    constant("tab_cursor", "alpha", 110)])]
    for k in range(len(TABS)):
        y = tab_y(k)
        # The cursor's place shows the tab; its strength shows whether the panel has the focus.
        # Nothing follows these two, so they hold their pose as loops.
        held_pose = lambda name, alpha: anim(name, 60, [{"cast": "tab_cursor", "tracks": [
            keys("positionY", [(0, y), (60, y)]), keys("alpha", [(0, alpha), (60, alpha)])]}], True)
        animations.append(held_pose("on%d" % k, 255))
        animations.append(held_pose("off%d" % k, 90))
        animations.append(anim("next_on%d" % k, 8, [{"cast": "tab_cursor", "tracks": [
            keys("positionY", [(0, y + (TAB_STEP / 2)), (8, y)]), keys("alpha", [(0, 160), (8, 255)])]}]))
    L.layer("setting_panel", [root], animations)

    c = Casts()
    root = c.plain("arrow_lr_root", TAB_X, 20, [c.image("tab_arrow_left", -215, 0, 60, 80, L.crops("arrow_l")),
                                                           c.image("tab_arrow_right", 215, 0, 60, 80, L.crops("arrow_r"))])
    nudge = lambda name, cast, x0, x1: anim(name, 8, [{"cast": cast, "tracks": [keys("positionX", [(0, x0), (8, x1)])]}])
    L.layer("arrow_lr", [root], fade_pair("arrow_lr_root") + [
        held("off"), anim("loop", 40, [{"cast": "arrow_lr_root", "tracks": [keys("alpha", [(0, 255), (20, 170), (40, 255)])]}], True),
        nudge("press_l", "tab_arrow_left", -235, -215), nudge("press_r", "tab_arrow_right", 235, 215)])


def empty_message(c):
    """The empty-list message's box: placed from its left edge's middle (the screen's anchor),
    so the cast is not centred on its place; the text is centred in the box."""
    cast = dark(c.text("list_sysfont2", -400, 0, 800, 60))
    cast["userData"]["font_align_h"] = 1
    return cast


def name_cast(c):
    """The room name's box, 600 wide at the row's left: its place is the middle of its left
    edge, where the row's text control starts the name (left-aligned, centred in height)."""
    cast = dark(c.text("list_sysfont0", -400, -22, 600, 50))
    cast["image"]["flags"] = PIVOT_LEFT_MIDDLE
    cast["userData"]["font_align_h"] = 0
    return cast


def row_layer(L):
    c = Casts()
    w, h = ROW_SIZE
    root = c.plain("null_list_offset", 0, 0, [
        c.image("list_panel0", 0, 0, w, h, L.crops("row_panels")),
        c.image("list_panel1", 0, 0, w + 20, h + 20, L.crops("row_frames")),
        c.image("roomtag_txt", -310, 22, 200, 48, L.crops("tag_marks")),
        c.image("near_icon", 250, 22, 120, 48, L.crops("near_marks")),
        c.image("latencyfilter_icon", 375, 22, 120, 48, L.crops("filter_marks")),
        name_cast(c),
        text_cast(c, "list_sysfont1", 330, -22, 160, 50),
        empty_message(c)])
    marks_alpha = lambda a0, a1, end: [{"cast": cast, "tracks": [keys("alpha", [(0, a0), (end, a1)])]}
                                       for cast in ("roomtag_txt", "near_icon", "latencyfilter_icon")]
    frame = lambda a0, a1, end: {"cast": "list_panel1", "tracks": [keys("alpha", [(0, a0), (end, a1)])]}
    animations = []
    table = {  # name: (root alpha, scale, frame alpha, end, loop)
        "in_on": ((0, 255), (0.92, 1.03), (255, 255), 10, False),
        "in_off": ((0, 255), (0.92, 1), (0, 0), 10, False),
        "out_on": ((255, 0), (1.03, 0.92), (255, 255), 8, False),
        "out_off": ((255, 0), (1, 0.92), (0, 0), 8, False),
        "on": ((255, 255), (1, 1.03), (0, 255), 6, False),
        "off": ((255, 255), (1.03, 1), (255, 0), 6, False),
        "loop_on": ((255, 255), (1.03, 1.03), (255, 255), 60, True),
        "loop_off": ((255, 255), (1, 1), (0, 0), 60, True),
        "press": ((255, 255), (0.96, 1.03), (255, 255), 10, False),
    }
    for name, (alpha, scale, frame_alpha, end, loop) in table.items():
        a = pose("null_list_offset", alpha, scale, {}, end, loop, name)
        a["bindings"] += [frame(frame_alpha[0], frame_alpha[1], end)] + marks_alpha(255, 255, end)
        animations.append(a)
    # A row without a room: a faint plate and no marks.
    for name, alpha, end, loop in (("in_no_date", (0, 110), 10, False), ("out_no_date", (110, 0), 8, False),
                                   ("loop_no_date", (110, 110), 60, True)):
        a = pose("null_list_offset", alpha, (1, 1), {}, end, loop, name)
        a["bindings"] += [frame(0, 0, end)] + marks_alpha(0, 0, end)
        animations.append(a)
    L.layer("list", [root], animations)

    c = Casts()
    L.layer("list_offset", [c.plain("list_offset_root", 0, 0, [
        c.plain("pos_list%d" % i, LIST_X, LIST_TOP - i * LIST_STEP) for i in range(5)])], [held("loop", 60, True)])

    c = Casts()
    top, bottom = LIST_TOP + 86, LIST_TOP - 4 * LIST_STEP - 86
    root = c.plain("arrow_ud_root", LIST_X, 0, [
        c.image("arrow_up_shadow", 4, top - 4, 80, 60, L.crops("shadow_u")),
        c.image("arrow_up_panel", 0, top, 80, 60, L.crops("arrow_u")),
        c.image("arrow_down_shadow", 4, bottom - 4, 80, 60, L.crops("shadow_d")),
        c.image("arrow_down_panel", 0, bottom, 80, 60, L.crops("arrow_d"))])
    bob = lambda name, cast, y0, y1: anim(name, 8, [{"cast": cast, "tracks": [keys("positionY", [(0, y0), (8, y1)])]}])
    L.layer("arrow_ud02", [root], fade_pair("arrow_ud_root") + [
        held("off"), held("loop", 60, True), bob("press_up", "arrow_up_panel", top + 16, top),
        bob("press_down", "arrow_down_panel", bottom - 16, bottom)])


def info_layers(L):
    c = Casts()
    rows = []
    for i in range(9):
        y = INFO_ROWS_TOP - i * INFO_ROWS_STEP - INFO_Y
        rows.append(c.plain("pos_info_nubi2_%d" % i, -30, y))
        rows.append(c.plain("pos_info_blaze_%d" % i, -30, y))
    root = c.plain("info_root", INFO_X, INFO_Y, [
        c.image("info_bg", 0, 0, INFO_SIZE[0], INFO_SIZE[1], L.crops("info_bg")),
        c.image("dummy_playericon_bg0", -170, 290, 128, 128, L.crops("dummy_playericon_bg_ll")),
        c.image("dummy_playericon_chara0", -170, 290, 128, 128, L.crops("dummy_playericon_chara_ll")),
        c.image("dummy_playericon_frame0", -170, 290, 128, 128, L.crops("dummy_playericon_frame_ll")),
        c.image("info_panel_ingame_mode_txt", 90, 320, 300, 56, L.crops("info_mode")),
        c.image("info_panel_roomtag_txt", 90, 255, 300, 48, L.crops("info_tags"))] + rows)
    L.layer("info_panel", [root], [pose("info_root", (0, 255), (0.95, 1), {}, 12, False, "in_nubi2"),
                                   pose("info_root", (0, 255), (0.95, 1), {}, 12, False, "in_blaze"),
                                   pose("info_root", (255, 0), (1, 0.95), {}, 10, False, "out")])

    forms = [("info_panel_num0", "0", 1), ("info_panel_num00", "00", 2), ("info_panel_num000", "000", 3)]
    for layer, tag, count in forms:
        c = Casts()
        digits = [c.image("rule_num%s%s" % (tag, "abc"[k]), 200 - k * 24, 0, 34, 44, L.crops("rule_digits"))
                  for k in range(count)]
        root = c.plain("null_rule_panel%s" % tag, 0, 0, [c.image("rule_txt%sa" % tag, -80, 0, 220, 44,
                                                                 L.crops("rule_names"))] + digits)
        L.layer(layer, [root], [held("loop", 60, True)])
    c = Casts()
    root = c.plain("null_rule_panel", 0, 0, [c.image("rule_txt0", -80, 0, 220, 44, L.crops("rule_names")),
                                             c.image("rule_txt1", 150, 0, 200, 44, L.crops("rule_texts"))])
    L.layer("info_panel_txt", [root], [held("loop", 60, True)])

    c = Casts()
    root = c.plain("filter_root", INFO_X + 155, MARKS_Y, [c.image("filter_badge", 0, 0, 210, 48, L.crops("filter_badge"))])
    L.layer("latencyfilter_icon", [root], fade_pair("filter_root"))
    c = Casts()
    root = c.plain("key_root", INFO_X - 190, MARKS_Y, [c.image("key_mark", 0, 0, 140, 48, L.crops("key_marks"))])
    cell = lambda name, k, a0, a1: anim(name, 10, [constant("key_mark", "crop0", k, 10),
                                                   {"cast": "key_root", "tracks": [keys("alpha", [(0, a0), (10, a1)])]}])
    L.layer("roomkey_icon", [root], [cell("in_no_key", 0, 0, 255), cell("in_key", 1, 0, 255),
                                     cell("out_no_key", 0, 255, 0), cell("out_key", 1, 255, 0)])
    c = Casts()
    root = c.plain("style_root", INFO_X - 40, MARKS_Y, [c.image("style_mark", 0, 0, 140, 48, L.crops("style_marks"))])
    L.layer("style_icon", [root], [pose("style_root", (0, 255), (1, 1), {}, 10, False, "in_nubi"),
                                   pose("style_root", (255, 0), (1, 1), {}, 10, False, "out_nubi")])

    c = Casts()
    digits = [c.image("touroku_num%d" % k, 170 - k * 40, 0, 40, 56, L.crops("touroku_digits")) for k in range(6)]
    root = c.plain("touroku_root", INFO_X, TOUROKU_Y, [c.image("touroku_label", -150, 0, 200, 48, L.crops("touroku_label"))]
                   + digits)
    L.layer("touroku_panel", [root], fade_pair("touroku_root"))


def club():
    menus.PICTURES.update(PICTURES)
    menus.CELLS.update(CELLS)
    L = MenuLayout("club", list(PICTURES))
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("index_bar", 0, 0, 1920, 76, L.crops("club_bar")),
                                         c.image("index_club_logo", -520, 0, 640, 64, L.crops("club_title"))])
    L.layer("index_club", [root], fade_pair("index_root"))
    setting_panel(L)
    info_layers(L)
    row_layer(L)
    return L


if __name__ == "__main__":
    write("internet/club.narc", club())
