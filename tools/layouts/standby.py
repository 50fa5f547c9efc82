#!/usr/bin/env python3
"""Writes the standby rooms' layouts into assets/: the greeting picker
("internet/standby_greeting.narc", and the same layout as "menu/multi_standby_greeting.narc"
for a local link) and the club standby room ("internet/standby_club_2p.narc",
"internet/standby_club_4p.narc").

Layers, casts and animations are the names the screens look up; places, sizes and pictures
are this file's choice. The greeting pictures are the greeting list's own drawings
(assets/internet/greeting.greetings); the club room's character pictures are character
select's. Run it again after a change and commit what it writes:

    python3 tools/layouts/standby.py
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
from charaselect import ACCENT, FONT, INK, PANEL, PAPER, Casts, anim, plate, strip, svg, write_elsewhere  # noqa: E402
from menus import MenuLayout, fade_pair, keys, labels, pose, text_cast, write  # noqa: E402
from standby_puzzleleague import StandbyLayout  # noqa: E402

GREETINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "internet",
                         "greeting.greetings")
ICON = 128


def greeting_bodies():
    """The fifteen greeting drawings, in number order, without their outer svg element."""
    names = sorted(n for n in os.listdir(GREETINGS) if n.endswith(".svg"))
    bodies = []
    for name in names:
        text = open(os.path.join(GREETINGS, name)).read()
        inner = re.sub(r"^\s*<svg[^>]*>", "", text, count=1)
        bodies.append(re.sub(r"</svg>\s*$", "", inner))
    return bodies


def greeting_sheet():
    """The greetings stacked one under the other, one cell each."""
    rows = ['<svg x="0" y="%d" width="%d" height="%d" viewBox="0 0 128 128">%s</svg>' % (i * ICON, ICON, ICON, body)
            for i, body in enumerate(greeting_bodies())]
    return svg(ICON, ICON * len(rows), "\n".join(rows))


def held(name, end=1, loop=False):
    return anim(name, end, [], loop)


def slide(root, name, x0, x1, end, loop=False):
    return anim(name, end, [{"cast": root, "tracks": [keys("positionX", [(0, x0), (end, x1)])]}], loop)


# -- The greeting picker ------------------------------------------------------------------------

PICKER_PICTURES = {
    "picker_window": plate(1240, 760, "#eef1f8"),
    "picker_title": strip(["CHOOSE A GREETING"], 640, 64, 34),
    "picker_frame": svg(160, 160, '<rect x="6" y="6" width="148" height="148" rx="22" fill="none" stroke="%s" '
                        'stroke-width="10"/><rect x="6" y="6" width="148" height="148" rx="22" fill="none" '
                        'stroke="%s" stroke-width="3"/>' % (ACCENT, INK)),
    "picker_tile": plate(160, 160, PAPER, 1, 22, 1),
    "greeting_sheet": greeting_sheet(),
}
PICKER_CELLS = {"greeting_sheet": 15}
COLUMNS, ROWS, STEP_X, STEP_Y = 5, 3, 210, 200


def picker():
    menus.PICTURES.update(PICKER_PICTURES)
    menus.CELLS.update(PICKER_CELLS)
    L = MenuLayout("standby_greeting", list(PICKER_PICTURES))

    c = Casts()
    root = c.plain("window_root", 0, -20, [c.image("window", 0, 0, 1240, 760, L.crops("picker_window")),
                                          c.image("title", 0, 330, 640, 64, L.crops("picker_title"))])
    L.layer("greeting_window", [root], [pose("window_root", (0, 255), (0.9, 1), {}, 12, False, "in"),
                                        held("loop", 60, True),
                                        pose("window_root", (255, 0), (1, 0.9), {}, 12, False, "out")])

    # The anchors: the icons follow them, so the whole grid slides in and out with them.
    c = Casts()
    anchors = []
    for i in range(COLUMNS * ROWS):
        row, column = divmod(i, COLUMNS)
        anchors.append(c.plain("pos_greeting%02d" % i, (column - 2) * STEP_X, 170 - row * STEP_Y))
    root = c.plain("pos_root", 0, -20, anchors)
    L.layer("greeting_list_pos", [root], [slide("pos_root", "in", 1400, 0, 16), held("loop", 60, True),
                                          slide("pos_root", "out", 0, -1400, 14)])

    # One icon; the picker makes fourteen copies of it in front of it.
    c = Casts()
    body = c.plain("icon_body", 0, 0, [c.image("tile", 0, 0, 160, 160, L.crops("picker_tile")),
                                       c.image("icon1", 4, -4, 136, 136, L.crops("greeting_sheet"), alpha=70),
                                       c.image("icon", 0, 0, 136, 136, L.crops("greeting_sheet")),
                                       c.image("frame", 0, 0, 160, 160, L.crops("picker_frame"))])
    root = c.plain("null_greeting_icon", 3000, 0, [body])
    L.layer("greeting_icon", [root], [
        pose("icon_body", (0, 255), (0.8, 1), {"frame": (0, 0)}, 14, False, "in"),
        pose("icon_body", (255, 255), (1, 1), {"frame": (0, 0)}, 60, True, "loop"),
        pose("icon_body", (255, 0), (1, 0.8), {"frame": (0, 0)}, 12, False, "out"),
        pose("icon_body", (255, 255), (1, 1.12), {"frame": (0, 255)}, 8, False, "on"),
        pose("icon_body", (255, 255), (1.12, 1), {"frame": (255, 0)}, 8, False, "off"),
        pose("icon_body", (255, 255), (0.9, 1.18), {"frame": (255, 255)}, 12, False, "press")])

    c = Casts()
    L.layer("time", [c.plain("time_root", 0, 420)], fade_pair("time_root") + [held("loop", 60, True)])
    return L


# -- The club standby room ----------------------------------------------------------------------

SLOT_COLOURS = ["#0e93cb", "#eb2e66", "#048733", "#ce7e00"]


def bars():
    """The line-quality icon: 1 to 4 bars lit (pattern 0 the worst line, 3 the best)."""
    rows = []
    for p in range(4):
        y = p * 64
        for b in range(4):
            h = 14 + b * 12
            colour = ["#e05050", "#e0c040", "#8cc040", "#3aa655"][p] if b <= p else "#c8ccd8"
            rows.append('<rect x="%d" y="%d" width="12" height="%d" rx="2" fill="%s" stroke="%s" stroke-width="2"/>'
                        % (6 + b * 16, y + 58 - h, h, colour, INK))
    return svg(72, 256, "\n".join(rows))


def tier_marks():
    """The league marks of the six best-rating tiers."""
    colours = ["#a0785a", "#c0c0c0", "#e0c040", "#60b0d0", "#8a64c8", "#e05050"]
    rows = []
    for t, colour in enumerate(colours):
        y = t * 96
        rows.append('<path d="M48 %d L86 %d L76 %d L48 %d L20 %d L10 %d Z" fill="%s" stroke="%s" stroke-width="4"/>'
                    % (y + 6, y + 26, y + 78, y + 90, y + 78, y + 26, colour, INK))
        rows.append('<text x="48" y="%d" font-family="%s" font-weight="bold" font-size="30" fill="%s" '
                    'text-anchor="middle">%d</text>' % (y + 60, FONT, PAPER, t + 1))
    return svg(96, 96 * 6, "\n".join(rows))


def digits_sheet():
    rows = ['<text x="40" y="%d" font-family="%s" font-weight="bold" font-size="92" fill="%s" stroke="%s" '
            'stroke-width="6" paint-order="stroke" text-anchor="middle">%d</text>' % (i * 110 + 92, FONT, PAPER, INK, i)
            for i in range(10)]
    return svg(80, 1100, "\n".join(rows))


def empty_picture(size=128):
    return svg(size, size, '<rect x="0" y="0" width="%d" height="%d" fill="#ffffff" fill-opacity="0"/>' % (size, size))


ROOM_PICTURES = {
    "room_bar": plate(1920, 76, PANEL, 1, 0),
    "room_titles": strip(["CLUB ROOM  -  CLASSIC", "CLUB ROOM  -  BLAZE"], 760, 64, 36),
    "room_key": strip(["KEY"], 120, 48, 26, plate=ACCENT, fill=INK),
    "room_key_box": plate(240, 56, PAPER),
    "panel_plates": menus.panel_sheet(SLOT_COLOURS, 640, 560),
    "info_plate": plate(600, 230, "#eef1f8"),
    "logos": strip(["YOU", "RIVAL"], 150, 52, 28, plate=ACCENT, fill=INK),
    "ready_badge": strip(["READY!"], 180, 64, 34, plate="#3aa655"),
    "waiting_plate": strip(["WAITING FOR A MEMBER"], 520, 80, 30, plate="#5a6070"),
    "bars": bars(),
    "tiers": tier_marks(),
    "balloon_frame": svg(150, 150, '<rect x="4" y="4" width="142" height="122" rx="26" fill="#ffffff" stroke="#ffffff" '
                         'stroke-width="6"/><path d="M60 124 L75 146 L90 124 Z" fill="#ffffff"/>'),
    "vs_mark": labels(["VS"], 200, 140, 110),
    "vs_seam": svg(96, 96, '<circle cx="48" cy="48" r="42" fill="%s" stroke="%s" stroke-width="6"/><text x="48" y="61" '
                   'font-family="%s" font-weight="bold" font-size="38" fill="%s" text-anchor="middle">VS</text>'
                   % (INK, ACCENT, FONT, PAPER)),
    "time_head": strip(["START IN"], 240, 50, 28, plate=ACCENT, fill=INK),
    "digits": digits_sheet(),
    "button_plate": plate(340, 96, "#2f5f9e", 1, 40),
    "button_frame": menus.frame(360, 116),
    "button_grey": plate(340, 96, "#5a6070", 0.85, 40),
    "button_logos": labels(["GREETING", "READY", "START", "NOT READY"], 320, 70, 40),
    "arrow": labels(["&lt;  &gt;"], 200, 80, 56),
    "thumb_plate": plate(180, 180, PAPER, 1, 22, 1),
    "greeting_01_bc3": empty_picture(),
    "greeting_02_bc3": empty_picture(),
    "greeting_03_bc3": empty_picture(),
    "greeting_04_bc3": empty_picture(),
    "greeting_tmb_01_bc3": empty_picture(),
    "greeting_tmb_02_bc3": empty_picture(),
    "greeting_tmb_03_bc3": empty_picture(),
}
# The texture list of the room: its own pictures and character select's character sheet.
ROOM_TEXTURES = list(ROOM_PICTURES) + ["characters"]
ROOM_CELLS = {"room_titles": 2, "panel_plates": 4, "characters": 24, "logos": 2, "bars": 4, "tiers": 6, "digits": 10,
              "button_logos": 4}


def fades(root, loop=True):
    out = [pose(root, (0, 255), (0.92, 1), {}, 12, False, "in"), pose(root, (255, 0), (1, 0.92), {}, 10, False, "out")]
    if loop:
        out.append(held("loop", 60, True))
    return out


def room_title(L):
    c = Casts()
    key = text_cast(c, "sysfont", 560, 0, 220, 48)
    root = c.plain("index_root", 0, 500, [
        c.image("index_bar", 0, 0, 1920, 76, L.crops("room_bar")),
        c.image("sab_index_logo", -480, 0, 760, 64, L.crops("room_titles")),
        c.image("pw", 380, 0, 120, 48, L.crops("room_key")),
        c.image("pw_box", 560, 0, 240, 56, L.crops("room_key_box")),
        key])
    L.layer("index_room", [root], fades("index_root"))


# The four-column room: panel centres, and the seams between neighbours where the VS marks
# sit, just above the panels' top edge (clear of the names, balloons and league marks).
COLUMNS_4P = (-705, -235, 235, 705)
SEAMS_4P = (-470, 0, 470)
SEAM_Y, SEAM_SIZE = 360, 84


def room_centre(L, count):
    c = Casts()
    if count == 2:
        # Two players: the mark and the countdown between the panels.
        time_at = (0, -40)
        L.layer("vs_panel", [c.plain("vs_root", 0, 190, [c.image("vs", 0, 0, 200, 140, L.crops("vs_mark"))])],
                fades("vs_root"))
        c = Casts()
        L.layer("3p_vs", [c.plain("vs3_root", 0, 190)], fades("vs3_root"))
    else:
        # Three or four players: a round mark on each seam between two members' panels, at
        # face height. The seams of the first three panels are there in every such room; the
        # fourth panel carries its own seam's mark, so a room of three shows none beside its
        # empty column. "3p_vs" has nothing left to draw.
        time_at = (700, -250)
        seams = [c.image("vs%d" % k, x, 0, SEAM_SIZE, SEAM_SIZE, L.crops("vs_seam")) for k, x in enumerate(SEAMS_4P[:2])]
        L.layer("vs_panel", [c.plain("vs_root", 0, SEAM_Y, seams)], fades("vs_root"))
        c = Casts()
        L.layer("3p_vs", [c.plain("vs3_root", 0, SEAM_Y)], fades("vs3_root"))
    c = Casts()
    root = c.plain("time_root", time_at[0], time_at[1], [c.image("time_head", 0, 80, 240, 50, L.crops("time_head")),
                                           c.image("time_number0", -40, -20, 80, 110, L.crops("digits")),
                                           c.image("time_number1", 40, -20, 80, 110, L.crops("digits"))])
    L.layer("time", [root], fades("time_root"))


def room_lists(L, entry_at, panel_size):
    """The layers the room copies once per player: the waiting plate, the ready mark and the
    line-quality icon."""
    c = Casts()
    root = c.plain("entry_root", entry_at[0], entry_at[1], [c.image("mark_club", 0, 0, 520, 80, L.crops("waiting_plate"))])
    pulse = anim("loop", 90, [{"cast": "entry_root", "tracks": [keys("alpha", [(0, 255), (45, 150), (90, 255)])]}], True)
    L.layer("sankauketuke", [root], [pose("entry_root", (0, 255), (0.9, 1), {}, 12, False, "in"), pulse,
                                     pose("entry_root", (255, 0), (1, 0.9), {}, 10, False, "out")])
    c = Casts()
    mark = c.plain("mark_ok", 2000, 0, [c.image("ready_badge", 0, 0, 180, 64, L.crops("ready_badge"))])
    L.layer("mark_ok", [mark], [pose("ready_badge", (0, 255), (1.6, 1), {}, 10, False, "in"),
                                pose("ready_badge", (255, 255), (1, 1), {}, 60, True, "loop"),
                                pose("ready_badge", (255, 0), (1, 1.3), {}, 8, False, "out")])
    c = Casts()
    icon = c.plain("pos", 2000, 0, [c.image("latency_icon", 0, 0, 54, 192 // 4, L.crops("bars"))])
    tags = [anim("typ_%dp" % (k + 1), 1, [{"cast": "latency_icon", "tracks": [keys("alpha", [(0, 255)], "constant")]}])
            for k in range(4)]
    L.layer("latency_icon", [icon], tags + [held("in", 1), held("loop", 60, True), held("out", 10)])


# How far the button row stands aside while out: its nearest button wholly off the screen.
BUTTONS_AWAY = 1800


def room_buttons(L, count):
    c = Casts()
    body = c.plain("button_body", 0, 0, [c.image("button_plate", 0, 0, 340, 96, L.crops("button_plate")),
                                         c.image("button_logo_off", 0, 0, 320, 70, L.crops("button_logos"), alpha=150),
                                         c.image("button_logo_on", 0, 0, 320, 70, L.crops("button_logos")),
                                         c.image("button_grey", 0, 0, 340, 96, L.crops("button_grey")),
                                         c.image("button_frame", 0, 0, 360, 116, L.crops("button_frame"))])
    # "loop_black": the button that cannot be pressed now, greyed.
    dark = pose("button_body", (255, 255), (1, 1), {"button_frame": (0, 0), "button_grey": (190, 190)}, 60, True,
                "loop_black")
    L.layer("button", [c.plain("button_panel_shadow", 2000, 0, [body])],
            menus.panel_animations("button_body", "button_frame", "button_grey", False) + [dark])
    y = -378
    for name, casts in (("pos_button_2", [("pos_button2_0", -220), ("pos_button2_1", 220), ("pos_button_0", -220),
                                          ("pos_button_1", 220)]),
                        ("pos_button_3", [("pos_button3_0", -400), ("pos_button3_1", 0), ("pos_button3_2", 400),
                                          ("pos_button_0", -400), ("pos_button_1", 0), ("pos_button_2", 400)])):
        if count == 2:
            casts = [p for p in casts if "button2" in p[0] or "button3" in p[0]]
        else:
            casts = [p for p in casts if "button2" not in p[0] and "button3" not in p[0]]
        # The row comes in from the left and goes out to the right at its own height, between
        # the panels and the guide bar: no button is ever drawn over the bar.
        c = Casts()
        root = c.plain(name + "_root", 0, y, [c.plain(n, x, 0) for n, x in casts])
        L.layer(name, [root], [anim("in", 14, [{"cast": name + "_root", "tracks": [keys("positionX", [(0, -BUTTONS_AWAY), (14, 0)])]}]),
                               held("loop", 60, True),
                               anim("out", 12, [{"cast": name + "_root", "tracks": [keys("positionX", [(0, 0), (12, BUTTONS_AWAY)])]}])])


def room_strip(L):
    for i in range(3):
        n = i + 1
        c = Casts()
        plain = [c.image(name % n, 0, 0, 180, 180, L.crops("thumb_plate"), alpha=a) for name, a in
                 (("greeting_frame0_tmb%d", 255), ("greeting_frame0_shadow_tmb%d", 80), ("greeting_frame_tmb%d", 255),
                  ("greeting_frame_shadow_tmb%d", 80), ("greeting_panel_tmb%d", 255))]
        chara = [c.image(name % n, 0, 0, 180, 180, L.crops("thumb_plate"), alpha=a, hidden=True) for name, a in
                 (("greeting_chara_frame0_tmb%d", 255), ("greeting_chara_frame0_shadow_tmb%d", 80),
                  ("greeting_chara_frame_tmb%d", 255), ("greeting_chara_frame_shadow_tmb%d", 80),
                  ("greeting_chara_panel_tmb%d", 255), ("greeting_chara_tmb%d", 255), ("greeting_chara_shadow2_tmb%d", 80))]
        picture = c.image("greeting_tmb_picture%d" % n, 0, 0, 150, 150, L.crops("greeting_tmb_0%d_bc3" % n))
        root = c.plain("tmb_root%d" % n, (i - 1) * 220, -250, plain + chara + [picture])
        L.layer("greeting_tmb%d" % n, [root], fades("tmb_root%d" % n))
    c = Casts()
    L.layer("greeting_tmb_arrow", [c.plain("arrow_root", 0, -250, [c.image("arrow", 0, 0, 200, 80, L.crops("arrow"))])],
            [held("off", 1), pose("arrow_root", (255, 255), (1.2, 1), {}, 8, False, "press_r"),
             pose("arrow_root", (255, 255), (1.2, 1), {}, 8, False, "press_l")])


def balloon_layer(L, slot, x, y, size):
    c = Casts()
    frame = c.image("greeting_frame_%dp" % (slot + 1), 0, 0, size, size, L.crops("balloon_frame"))
    picture = c.image("greeting_picture_%dp" % (slot + 1), 0, size * 0.06, size * 0.8, size * 0.8,
                      L.crops("greeting_0%d_bc3" % (slot + 1)))
    root = c.plain("balloon_root_%dp" % (slot + 1), x, y, [frame, picture])
    L.layer("greeting_%dp" % (slot + 1), [root],
            [pose(root["name"], (0, 255), (0.3, 1), {}, 12, False, "in"), held("loop", 60, True),
             pose(root["name"], (255, 0), (1, 0.5), {}, 10, False, "out")])


def league_layer(L, slot, x, y):
    c = Casts()
    root = c.plain("league_root_%dp" % (slot + 1), x, y, [c.image("league_mark", 0, 0, 88, 88, L.crops("tiers", 6))])
    kinds = [anim("typ_icon%d" % (t + 1), 1, [{"cast": "league_mark", "tracks": [keys("crop0", [(0, t)], "constant")]}])
             for t in range(6)]
    L.layer("league_comp_%dp" % (slot + 1), [root], fades(root["name"]) + kinds)


def info_casts(c, L, slot, x, y, width):
    p = slot + 1
    return [c.image("info_plate_%dp" % p, x, y, width, 230, L.crops("info_plate")),
            text_cast(c, "machiuke_%dp_sysfont1" % p, x, y + 70, width - 40, 56),
            text_cast(c, "machiuke_%dp_sysfont2" % p, x - width / 4, y + 5, width / 2 - 30, 44),
            text_cast(c, "machiuke_%dp_sysfont3" % p, x + width / 4, y + 5, width / 2 - 30, 44),
            text_cast(c, "machiuke_%dp_sysfont4" % p, x - 30, y - 65, width / 2, 44),
            c.plain("pos_latency_icon", x + width / 2 - 60, y - 65)]


def standby_2p():
    menus.PICTURES.update(ROOM_PICTURES)
    menus.CELLS.update(ROOM_CELLS)
    # The room shows each member's character with character select's own pictures (the sheet of
    # 24 that the asset generator draws from its recipe), as the league standby room does.
    L = StandbyLayout("standby_club_2p", ROOM_TEXTURES)
    room_title(L)
    for slot, x in enumerate((-470, 470)):
        p = slot + 1
        c = Casts()
        panel = c.plain("panel_root_%dp" % p, x, 40, [c.image("panel_plate", 0, 0, 700, 600, L.crop("panel_plates", slot))])
        L.layer("machiuke_panel_%dp" % p, [panel], fades(panel["name"]))
        c = Casts()
        base = c.plain("chara_root_%dp" % p, x, 160, [
            c.image("%dp_chara" % p, 0, 0, 250, 250, L.crops("characters")),
            c.image("%dp_logo" % p, -250, 140, 150, 52, L.crops("logos")),
            c.plain("pos_kettei_%dp" % p, -210, 20)])
        L.layer("machiuke_chara_%dp" % p, [base], fades(base["name"]))
        c = Casts()
        info = c.plain("info_root_%dp" % p, x, -150, info_casts(c, L, slot, 0, 0, 620))
        L.layer("machiuke_info_%dp" % p, [info], fades(info["name"]))
        balloon_layer(L, slot, x + 150, 200, 250)
        league_layer(L, slot, x + 260, 20)
    room_lists(L, (470, 40), 600)
    room_centre(L, 2)
    room_buttons(L, 2)
    room_strip(L)
    return L


def standby_4p():
    menus.PICTURES.update(ROOM_PICTURES)
    menus.CELLS.update(ROOM_CELLS)
    L = StandbyLayout("standby_club_4p", ROOM_TEXTURES)
    room_title(L)
    xs = COLUMNS_4P
    for slot, x in enumerate(xs):
        p = slot + 1
        c = Casts()
        # The ready mark sits between the character's name and the information plate.
        casts = [c.image("panel_plate", 0, 0, 450, 600, L.crop("panel_plates", slot)),
                 c.image("%dp_chara" % p, 0, 140, 200, 200, L.crops("characters")),
                 c.image("%dp_logo" % p, -140, 255, 130, 46, L.crops("logos")),
                 c.plain("pos_kettei_%dp" % p, 0, 2)]
        casts += info_casts(c, L, slot, 0, -150, 420)
        if slot == 3:
            # The mark on the seam to the third panel comes and goes with the fourth member.
            casts.append(c.image("vs_4p", SEAMS_4P[2] - x, SEAM_Y - 40, SEAM_SIZE, SEAM_SIZE, L.crops("vs_seam")))
        base = c.plain("base_root_%dp" % p, x, 40, casts)
        L.layer("machiuke_%dp" % p, [base], fades(base["name"]))
        # The greeting balloon at the face's upper right, so the face and name stay in sight.
        balloon_layer(L, slot, x + 140, 240, 140)
        league_layer(L, slot, x + 170, 120)
    c = Casts()
    L.layer("pos_sankauketuke", [c.plain("pos_root", 0, 0, [c.plain("pos_sankauketuke_%dp" % (s + 1), xs[s], 40)
                                                            for s in range(1, 4)])], [held("loop", 60, True)])
    room_lists(L, (0, 40), 420)
    # The waiting plate is narrower in four columns.
    room_centre(L, 4)
    room_buttons(L, 4)
    room_strip(L)
    return L


if __name__ == "__main__":
    write("internet/standby_greeting.narc", picker())
    write("menu/multi_standby_greeting.narc", picker())
    # Character select's writer knows the character sheet; it writes into assets/internet/.
    write_elsewhere(("internet",), ROOM_PICTURES, ROOM_CELLS, "standby_club_2p.narc", standby_2p())
    write_elsewhere(("internet",), ROOM_PICTURES, ROOM_CELLS, "standby_club_4p.narc", standby_4p())
