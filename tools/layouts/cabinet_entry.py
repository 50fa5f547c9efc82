#!/usr/bin/env python3
"""Writes the cabinet entry's and the game over's layouts and pictures into assets/.

"menu/vyn3_entry.narc" holds five UI projects, one a screen of the entry (members: card or
guest 0-1, player information 2-3, card reading 4-5, payment 6-7, match mode 8-9);
"common/vyn3_gameover.narc" the game-over layout. Layers, casts and animations are the
names the entry and the game over look up; places, sizes and pictures are this file's
choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/cabinet_entry.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cabinet_overlays as co  # noqa: E402
from cabinet_overlays import ASSETS, Project, cells, fade, font_cast, layer, panel, pop, steady, text_cast  # noqa: E402
from charaselect import ACCENT, FONT, INK, NAMES, PAPER, Casts, anim, inherit_colour, svg, track  # noqa: E402

BLUE = "#2f5f9e"

# The access code is shown as the card's text stands: digits, both cases of letters, the marks
# a code may carry, and "?", which stands for a character the code page has no bytes for. The
# strip stays within 4096 pixels.
CODE_GLYPHS = ([str(d) for d in range(10)] + [chr(ord("A") + i) for i in range(26)] + [" "]
               + [chr(ord("a") + i) for i in range(26)] + list("-_./#+*?"))
# The text ends where its cast does: the longest code the card's block holds (27 characters,
# with a blank after every fourth, 33 cells of 40) fits the cast, and the plate holds the cast.
CODE_TEXT_WIDTH = 1360
CODE_PLATE_WIDTH = 1440
# The text's horizontal alignment, centred (bits 2-3 of its flags).
TEXT_CENTRED = 1 << 2
DIGITS = [str(d) for d in range(10)]
# The registration window is the title of the entry's yes/no question, drawn in front of the
# question's window (900 x 420 about the screen's centre, up to layout y 210): it stands in the
# gap between that window and the screen's index plate (from y 402 up), covering neither.
REGISTER_Y, REGISTER_W, REGISTER_H = 300, 1000, 128
CHARA_COLOURS = ["#e4572e", "#f3a712", "#29335c", "#669bbc", "#a8c686", "#c1292e", "#7b2d26", "#0b6e4f",
                 "#f4d35e", "#ee964b", "#5f0f40", "#0f4c5c", "#9a031e", "#3a86ff", "#8338ec", "#ff006e",
                 "#fb5607", "#2ec4b6", "#6a994e", "#bc4749", "#577590", "#b5838d", "#6d6875", "#264653"]


def option_plate(label, sub, width=520, height=300, fill=BLUE, label_y=None, sub_y=None):
    label_y = height // 2 if label_y is None else label_y
    sub_y = height // 2 + 60 if sub_y is None else sub_y
    return svg(width, height,
               '<rect x="3" y="3" width="%d" height="%d" rx="28" fill="%s" stroke="%s" stroke-width="6"/>'
               '<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="58" fill="%s" text-anchor="middle" '
               'stroke="%s" stroke-width="6" paint-order="stroke">%s</text>'
               '<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="28" fill="%s" text-anchor="middle">%s</text>'
               % (width - 6, height - 6, fill, INK, width // 2, label_y, FONT, PAPER, INK, label,
                  width // 2, sub_y, FONT, PAPER, sub))


def chara_faces():
    rows = []
    for i, colour in enumerate(CHARA_COLOURS):
        y = i * 96
        rows.append('<circle cx="48" cy="%d" r="42" fill="%s" stroke="%s" stroke-width="5"/>' % (y + 48, colour, INK))
        rows.append('<text x="48" y="%d" font-family="%s" font-weight="bold" font-size="44" fill="%s" '
                    'text-anchor="middle">%s</text>' % (y + 64, FONT, PAPER, NAMES[i][0]))
    return svg(96, 96 * len(CHARA_COLOURS), "\n".join(rows))


PICTURES = {
    "en_kard": option_plate("CARD", "records kept"),
    "en_guest": option_plate("GUEST", "no card", fill="#6a7a8c"),
    # The low plates keep their second line off the border.
    "en_access": option_plate("ACCESS CODE", "show your code", 640, 140, "#3a6b5c", label_y=64, sub_y=108),
    "en_message": panel(1320, 120, "#2b2d42", 0.88),
    "en_index": cells(["CARD OR GUEST", "CARD", "PLAYER", "HOW TO PLAY", "PAYMENT", "ACCESS CODE"], 720, 96, 54,
                      fill=PAPER, plate="#2b2d42", stroke=INK),
    "en_touch": cells(["TOUCH YOUR CARD", "READING...", "OK!"], 720, 120, 58, fill=INK, plate=ACCENT),
    "en_reader": svg(360, 240, '<rect x="30" y="20" width="300" height="200" rx="24" fill="#3b4256" stroke="%s" '
                     'stroke-width="6"/><rect x="90" y="60" width="180" height="120" rx="12" fill="%s" stroke="%s" '
                     'stroke-width="5"/><circle cx="300" cy="50" r="12" fill="#3aa655"/>' % (INK, ACCENT, INK)),
    "en_hint": cells(["HOLD THE CARD STILL"], 640, 72, 36, fill=PAPER, plate="#2b2d42"),
    "en_code_plate": panel(CODE_PLATE_WIDTH, 200, "#eef1f8", 0.96),
    "en_code_glyphs": cells(CODE_GLYPHS, 40, 56, 44, fill=INK),
    "en_register": panel(REGISTER_W, REGISTER_H, "#eef1f8", 0.96),
    "en_register_text": cells(["NEW CARD: REGISTER?", "REGISTER THIS CARD?", "UNKNOWN CARD: REGISTER?"], 900, 72, 44,
                              fill=INK),
    "en_button": cells(["AGREE", "RETRY"], 360, 110, 56, fill=PAPER, plate=BLUE, stroke=INK),
    "en_player": panel(1100, 560, "#eef1f8", 0.96),
    "en_faces": chara_faces(),
    "en_names": cells(NAMES, 240, 56, 34, fill=INK),
    "en_rule_labels": cells(["CLASSIC", "BLAZE"], 220, 56, 34, fill=PAPER, plate="#2b2d42"),
    "en_league": cells(["GRADE  /  RATING"], 520, 56, 30, fill=INK),
    "en_zenkoku": option_plate("NATIONWIDE", "online versus"),
    "en_tennai": option_plate("IN-SHOP", "versus in this arcade", fill="#7a4fa0"),
    "en_single": option_plate("SINGLE", "against the computer", 640, 140, "#3a6b5c", label_y=64, sub_y=108),
    "en_buy_life": option_plate("1 CREDIT", "LIVES", 560, 360, label_y=95, sub_y=255),
    "en_buy_time": option_plate("1 CREDIT", "MINUTES", 560, 360, label_y=95, sub_y=255),
    "en_digits": cells(DIGITS, 48, 72, 60, fill=PAPER, stroke=INK),
    "en_insert": cells(["INSERT COIN", "PRESS START"], 400, 64, 38, fill="#f9d56e", plate="#2b2d42"),
    "en_bonus": cells(["CARD BONUS +1 LIFE!"], 560, 80, 40, fill=INK, plate=ACCENT),
    "en_icon_shadow": svg(132, 132, '<rect x="0" y="0" width="132" height="132" rx="22" fill="#1c2133" opacity="0.35"/>'),
    "dummy_playericon_bg_m": svg(128, 128, '<rect x="0" y="0" width="128" height="128" rx="20" fill="#c9ced9"/>'),
    "dummy_playericon_chara_m": svg(128, 128, '<circle cx="64" cy="64" r="40" fill="#8a93a6"/>'),
    "dummy_playericon_frame_m": svg(128, 128, '<rect x="4" y="4" width="120" height="120" rx="20" fill="none" '
                                              'stroke="%s" stroke-width="8"/>' % INK),
    "go_title": cells(["GAME OVER"], 900, 200, 130, fill="#f9d56e", stroke=INK),
    "go_kard": cells(["YOUR CARD DATA IS SAVED"], 800, 80, 40, fill=PAPER, plate=BLUE),
}
ROWS = {"en_index": 6, "en_touch": 3, "en_code_glyphs": len(CODE_GLYPHS), "en_register_text": 3, "en_button": 2,
        "en_faces": 24, "en_names": 24, "en_rule_labels": 2, "en_digits": 10, "en_insert": 2}
co.PICTURES.update(PICTURES)
co.ROWS.update(ROWS)


# -- Animations ---------------------------------------------------------------------------------

def look(name, cast, on, frames, start_alpha=None, start_scale=None, loop=False):
    """The option's look: selected ("on") full and a little larger, else dimmed."""
    alpha = 255 if on else 150
    scale = 1.08 if on else 0.94
    a0 = alpha if start_alpha is None else start_alpha
    s0 = scale if start_scale is None else start_scale
    return anim(name, frames, [{"cast": cast, "tracks": [track("alpha", [[0, a0], [frames, alpha]]),
                                                         track("scaleX", [[0, s0], [frames, scale]]),
                                                         track("scaleY", [[0, s0], [frames, scale]])]}], loop)


def option_animations(cast="root"):
    anims = []
    for on in (True, False):
        suffix = "on" if on else "off"
        anims.append(look("in_" + suffix, cast, on, 14, 0, 0.6))
        anims.append(look("back_in_" + suffix, cast, on, 10, 0, 1.0))
        anims.append(look("loop_" + suffix, cast, on, 30, loop=True))
        anims.append(look("next_" + suffix, cast, on, 12, None, None))
        anims[-1]["bindings"][0]["tracks"][0]["keys"] = [[0, 255 if on else 150], [12, 0]]
        anims.append(look("out_" + suffix, cast, on, 12, None, None))
        anims[-1]["bindings"][0]["tracks"][0]["keys"] = [[0, 255 if on else 150], [12, 0]]
    anims.append(anim("press", 14, [{"cast": cast, "tracks": [track("scaleX", [[0, 1.25], [14, 1.08]]),
                                                              track("scaleY", [[0, 1.25], [14, 1.08]])]}]))
    return anims


def plain_animations(cast, extra=()):
    return [fade("in", cast, True), steady("loop"), fade("out", cast, False), fade("next", cast, False)] + list(extra)


def option_layer(P, L, name, picture, x, y, w, h, children=()):
    c = Casts()
    root = c.plain("root", x, y, [c.image("plate", 0, 0, w, h, P.crops(picture))] + [f(c) for f in children])
    # The entry greys an option by its root's colour: the plate and its label follow it.
    inherit_colour(root.get("children", []))
    layer(L, name, [root], option_animations(), hidden=True)


def simple_layer(P, L, name, casts_of, root="root"):
    c = Casts()
    layer(L, name, [c.plain(root, 0, 0, casts_of(c))], plain_animations(root), hidden=True)


# The help box sits above the guide bar (its top at screen y 992) with a gap and left of the
# countdown in the bottom right corner, its text centred in it: the menus place a text box
# by its top left corner.
MESSAGE_Y, MESSAGE_W, MESSAGE_H = -350, 1320, 120


def message_layer(P, L, font_name):
    def casts(c):
        text = font_cast(c, font_name, -MESSAGE_W // 2 + 40, MESSAGE_Y + MESSAGE_H // 2 - 10, MESSAGE_W - 80,
                         MESSAGE_H - 20)
        text["userData"]["font_align_h"] = 0
        return [c.image("message_plate", 0, MESSAGE_Y, MESSAGE_W, MESSAGE_H, P.crops("en_message")), text]
    simple_layer(P, L, "message_window", casts)


def index_layer(P, L, name, row):
    simple_layer(P, L, name, lambda c: [c.image("index_plate", 0, 450, 720, 96, P.crops("en_index", row, 1))])


# -- Screens ------------------------------------------------------------------------------------

def kard_mode_project():
    P = Project("vyn3_kard_or_guest", ["en_kard", "en_guest", "en_access", "en_message", "en_index"])
    L = P.scene("vyn3_kard_or_guest")
    option_layer(P, L, "kard", "en_kard", -330, 90, 520, 300)
    option_layer(P, L, "guest", "en_guest", 330, 90, 520, 300)
    option_layer(P, L, "access_code", "en_access", 0, -170, 640, 140)
    message_layer(P, L, "sysfont")
    index_layer(P, L, "index_guest", 0)
    return P


def kard_read_project():
    P = Project("vyn3_kard_read", ["en_touch", "en_reader", "en_hint", "en_message", "en_index", "en_code_plate",
                                   "en_code_glyphs", "en_register", "en_register_text"])
    L = P.scene("vyn3_kard_read")
    simple_layer(P, L, "card_waiting", lambda c: [c.image("reader", 0, 90, 360, 240, P.crops("en_reader")),
                                                   c.image("touch", 0, -110, 720, 120, P.crops("en_touch", 0, 1))])
    simple_layer(P, L, "card_reading", lambda c: [c.image("reading", 0, -110, 720, 120, P.crops("en_touch", 1, 1))])
    c = Casts()
    layer(L, "card_success", [c.plain("root", 0, 0, [c.image("success", 0, -110, 720, 120, P.crops("en_touch", 2, 1))])],
          [pop("oneshot", "root", 16), steady("loop"), fade("out", "root", False)], hidden=True)
    message_layer(P, L, "sysfont0")
    simple_layer(P, L, "slogo_kard", lambda c: [c.image("slogo", -720, 300, 360, 240, P.crops("en_reader"))])
    simple_layer(P, L, "window_hint", lambda c: [c.image("hint", 0, -236, 640, 72, P.crops("en_hint"))])
    index_layer(P, L, "index", 1)
    index_layer(P, L, "index_access_code", 5)

    def code_casts(c):
        plate = c.image("code_plate", 0, 40, CODE_PLATE_WIDTH, 200, P.crops("en_code_plate"))
        code = text_cast(c, "access_code_text", 0, 40, CODE_TEXT_WIDTH, 56, "en_code_glyphs", P, CODE_GLYPHS)
        code["image"]["text"]["flags"] = TEXT_CENTRED  # a short code stands in the middle of the plate
        return [plate, code]
    simple_layer(P, L, "card_access_code", code_casts)
    L = P.scene("vyn3_kard_register")
    simple_layer(P, L, "window", lambda c: [c.image("register_plate", 0, REGISTER_Y, REGISTER_W, REGISTER_H,
                                                    P.crops("en_register")),
                                             c.image("text", 0, REGISTER_Y, 900, 72, P.crops("en_register_text"))])
    return P


# The icon's place in the player window and the placeholders of its three parts (the size
# "M" icon textures take their place).
ICON_X, ICON_Y = -470, 170
ICON_PLACEHOLDERS = ["dummy_playericon_bg_m", "dummy_playericon_chara_m", "dummy_playericon_frame_m"]
# The player window's plate (centre and size) and the lines of its two rule rows.
PLATE_X, PLATE_Y, PLATE_W, PLATE_H = -260, 40, 1100, 560
PROFILE_ROWS_Y = (-20, -120)
PROFILE_TEXT_H = 56
# The grade's and the rating's boxes (left edge, width): right of the rule's label, both well
# inside the plate's right border (x 290), with room for the longest grade name and for the
# widest rating a record holds (five digits, up to 50000).
GRADE_BOX = (-250, 250)
RATING_BOX = (30, 220)


def player_info_project():
    P = Project("vyn3_kard_player_info", ["en_button", "en_player", "en_faces", "en_names", "en_rule_labels",
                                          "en_league", "en_message", "en_index", "en_icon_shadow"]
                + ICON_PLACEHOLDERS)
    L = P.scene("vyn3_kard_player_info")
    simple_layer(P, L, "button_panel_window", lambda c: [c.image("panel", 620, -120, 420, 300, P.crops("en_player"))])
    option_layer(P, L, "agree_button", "en_button", 620, -60, 360, 110)
    L[-1]["casts"][0]["children"][0]["image"]["crops"] = P.crops("en_button", 0, 1)
    option_layer(P, L, "retry_button", "en_button", 620, -190, 360, 110)
    L[-1]["casts"][0]["children"][0]["image"]["crops"] = P.crops("en_button", 1, 1)

    def player_casts(c):
        casts = [c.image("player_plate", PLATE_X, PLATE_Y, PLATE_W, PLATE_H, P.crops("en_player")),
                 c.image("chara", -640, 160, 96, 96, P.crops("en_faces")),
                 c.image("chara_name", -640, 80, 240, 56, P.crops("en_names")),
                 c.image("classic_label", -380, PROFILE_ROWS_Y[0], 220, 56, P.crops("en_rule_labels", 0, 1)),
                 c.image("blaze_label", -380, PROFILE_ROWS_Y[1], 220, 56, P.crops("en_rule_labels", 1, 1))]
        # The name is centred on its cast's place: the longest name a card brings (17
        # characters) stays clear of the icon on its left and of the plate's border.
        name = font_cast(c, "sysfont0", -140, 180, 600, 64)
        name["color"] = [28, 33, 51, 255]
        casts.append(name)
        # Each rule's row: its label, then the grade and the rating, each centred in a box of
        # its own on the label's line. The screen places these texts by the box's top-left
        # corner (x right, y up), not centred on the cast's place.
        for row, (grade_cast, rating_cast) in zip(PROFILE_ROWS_Y, [("danni_sysfont", "reito_sysfont"),
                                                                   ("blaze_danni_sysfont", "blaze_reito_sysfont")]):
            for cast_name, (left, width) in [(grade_cast, GRADE_BOX), (rating_cast, RATING_BOX)]:
                text = font_cast(c, cast_name, left, row + PROFILE_TEXT_H // 2, width, PROFILE_TEXT_H)
                text["color"] = [28, 33, 51, 255]
                casts.append(text)
        # The player's icon left of the name: a shadow, then background, picture and frame,
        # each drawn with a placeholder texture the game replaces by the icon's parts.
        casts.append(c.image("dummy_playericon", ICON_X + 6, ICON_Y - 6, 132, 132, P.crops("en_icon_shadow"), hidden=True))
        for part, picture in zip(("dummy_playericon_bg", "dummy_playericon_chara", "dummy_playericon_frame"),
                                 ICON_PLACEHOLDERS):
            casts.append(c.image(part, ICON_X, ICON_Y, 128, 128, P.crops(picture), hidden=True))
        return casts
    simple_layer(P, L, "player_window", player_casts)
    simple_layer(P, L, "league_comp", lambda c: [c.image("league", -60, 60, 520, 56, P.crops("en_league"))])
    message_layer(P, L, "sysfont0")
    index_layer(P, L, "index", 2)
    return P


def match_mode_project():
    P = Project("vyn3_zenkoku_tennai", ["en_zenkoku", "en_tennai", "en_single", "en_message", "en_index"])
    L = P.scene("vyn3_zenkoku_tennai")
    option_layer(P, L, "zenkoku", "en_zenkoku", -330, 90, 520, 300)
    option_layer(P, L, "tennai", "en_tennai", 330, 90, 520, 300)
    option_layer(P, L, "single", "en_single", 0, -170, 640, 140)
    message_layer(P, L, "sysfont")
    index_layer(P, L, "index_guest", 3)
    return P


def credit_project():
    P = Project("vyn3_payment", ["en_buy_life", "en_buy_time", "en_digits", "en_insert", "en_bonus", "en_message",
                                 "en_index"])
    L = P.scene("vyn3_payment")
    for name, picture in (("buy_life", "en_buy_life"), ("buy_time", "en_buy_time")):
        option_layer(P, L, name, picture, 0, 60, 560, 360,
                     [lambda c: text_cast(c, "creadit_num", 0, 5, 80, 72, "en_digits", P, DIGITS, "2"),
                      lambda c: c.image("insertcoin_text", 0, -135, 400, 64, P.crops("en_insert"))])
    simple_layer(P, L, "kard_bonus", lambda c: [c.image("bonus", 0, 300, 560, 80, P.crops("en_bonus"))])
    message_layer(P, L, "sysfont")
    index_layer(P, L, "index_guest", 4)
    return P


def gameover_project():
    P = Project("vyn3_gameover", ["go_title", "go_kard"])
    L = P.scene("vyn3_gameover")
    c = Casts()
    casts = [c.image("title", 0, 80, 900, 200, P.crops("go_title")), c.image("kard", 0, -120, 800, 80, P.crops("go_kard"))]
    # One animation of three seconds: the scene goes on when it has ended (or on decide).
    show = anim("in", 180, [{"cast": "title", "tracks": [track("alpha", [[0, 0], [30, 255], [180, 255]]),
                                                         track("scaleX", [[0, 1.4], [30, 1]]),
                                                         track("scaleY", [[0, 1.4], [30, 1]])]},
                            {"cast": "kard", "tracks": [track("alpha", [[0, 0], [40, 0], [60, 255], [180, 255]])]}])
    layer(L, "gameover", casts, [show])
    return P


def write_archive(archive, members):
    """Each project and its texture pack, packed: flat pictures shrink to a small part."""
    folder = os.path.join(ASSETS, archive)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for i, project in enumerate(members):
        pack = os.path.join(folder, "%02d-%s.packed.texpack" % (2 * i + 1, project.name))
        os.makedirs(pack)
        with open(os.path.join(folder, "%02d-%s.json" % (2 * i, project.name)), "w") as out:
            json.dump(project.json(), out, separators=(",", ":"))
            out.write("\n")
        for picture in project.pictures:
            with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
                out.write(PICTURES[picture])


if __name__ == "__main__":
    write_archive("menu/vyn3_entry.narc",
                  [kard_mode_project(), player_info_project(), kard_read_project(), credit_project(), match_mode_project()])
    write_archive("common/vyn3_gameover.narc", [gameover_project()])
