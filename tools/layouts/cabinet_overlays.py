#!/usr/bin/env python3
"""Writes the cabinet overlays' layouts and pictures into assets/.

The overlays read three UI projects: "common/vyn3_system.narc" (credits, network icon,
countdown, closing notice, offline warning, matching group, press-start prompt and
new-challenger banner), "common/info_command.narc" (the information banner) and
"nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc" (lives, play timer, match icon, score,
result lives and the hold-to-quit gauge). Layers, casts and animations are the names the
overlays look up; places, sizes and pictures are this file's choice. Run it again after a
change and commit what it writes:

    python3 tools/layouts/cabinet_overlays.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from charaselect import CAMERA, CENTRED, FONT, INK, PAPER, ACCENT, Casts, anim, svg, track  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
TEXT_MODE = 256  # image flag: the cast shows a text of glyphs
ALERT = "#d83a3a"
# Glyph scale of the closing notice and the offline warning: as large as three lines of the
# warning allow in the strip below the fields (about 20 pixels a letter, 26 a line).
SYSTEM_TEXT_SCALE = 0.69
GOOD = "#3aa655"


# -- Pictures ---------------------------------------------------------------------------------

def cells(texts, width, height, size, fill=INK, plate=None, stroke=None):
    """One picture a row: a text, on a rounded plate when one is given."""
    rows = []
    for i, text in enumerate(texts):
        y = i * height
        if plate:
            rows.append('<rect x="2" y="%d" width="%d" height="%d" rx="%d" fill="%s" stroke="%s" stroke-width="3"/>'
                        % (y + 2, width - 4, height - 4, height // 3, plate, INK))
        outline = ' stroke="%s" stroke-width="6" paint-order="stroke"' % stroke if stroke else ""
        rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s"%s '
                    'text-anchor="middle">%s</text>' % (width // 2, y + height // 2 + size // 3, FONT, size, fill, outline, text))
    return svg(width, height * len(texts), "\n".join(rows))


def panel(width, height, fill, opacity=0.92):
    return svg(width, height, '<rect x="2" y="2" width="%d" height="%d" rx="14" fill="%s" fill-opacity="%s" '
               'stroke="%s" stroke-width="4"/>' % (width - 4, height - 4, fill, opacity, INK))


def network_icons():
    """Row 0 idle, row 1 offline (a cut link), row 2 online."""
    rows = []
    for i, colour in enumerate(["#9aa0b0", ALERT, GOOD]):
        y = i * 64
        rows.append('<circle cx="32" cy="%d" r="27" fill="%s" stroke="%s" stroke-width="4"/>' % (y + 32, colour, INK))
        for r in (8, 15, 22):
            rows.append('<path d="M%d %d a%d %d 0 0 1 %d 0" fill="none" stroke="%s" stroke-width="4"/>'
                        % (32 - r, y + 44, r, r, 2 * r, PAPER))
        if i == 1:
            rows.append('<path d="M14 %d L50 %d" stroke="%s" stroke-width="6"/>' % (y + 14, y + 50, INK))
    return svg(64, 192, "\n".join(rows))


def hearts():
    """Row 0 a life, row 1 a used one."""
    path = "M32 56 C8 38 4 24 12 14 C20 4 30 8 32 16 C34 8 44 4 52 14 C60 24 56 38 32 56 Z"
    rows = []
    for i, colour in enumerate([ALERT, "#c8ccd8"]):
        rows.append('<path transform="translate(0 %d)" d="%s" fill="%s" stroke="%s" stroke-width="4"/>'
                    % (i * 64, path, colour, INK))
    return svg(64, 128, "\n".join(rows))


def quit_help():
    """The hold-to-quit help as a pad shows it: the quit key is the pad's X (the cabinet's third
    button), a round mark in the line like the guide bar's marks, which the keyboard's picture
    turns into the key cap of the same button (see KEY_PICTURES)."""
    font = 'font-family="%s" font-weight="bold" font-size="28" fill="%s"' % (FONT, PAPER)
    return svg(400, 56, "\n".join([
        '<rect x="2" y="2" width="396" height="52" rx="18" fill="#2b2d42" stroke="%s" stroke-width="3"/>' % INK,
        '<text x="158" y="38" text-anchor="end" %s>HOLD</text>' % font,
        '<circle cx="184" cy="28" r="17" fill="#3f7fc4" stroke="%s" stroke-width="3"/>' % INK,
        '<text x="184" y="35" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="20" '
        'fill="%s">X</text>' % PAPER,
        '<text x="212" y="38" %s>TO QUIT</text>' % font]))


def gauge():
    return svg(256, 32, '<rect x="2" y="2" width="252" height="28" rx="12" fill="%s" stroke="%s" stroke-width="4"/>'
               % (ACCENT, INK))


DIGITS = [str(d) for d in range(10)]
GLYPHS = DIGITS + [" ", "/"]
LETTERS = [chr(ord("A") + i) for i in range(26)]

PICTURES = {
    "sys_icon": network_icons(),
    "sys_label_credit": cells(["CREDIT"], 100, 40, 24, fill=PAPER, stroke=INK),
    "sys_label_free": cells(["FREE PLAY"], 170, 40, 24, fill=PAPER, stroke=INK),
    "sys_digits": cells(DIGITS, 64, 80, 64, fill=PAPER, stroke=INK),
    # The credit count's glyphs are cut like the word beside it (a 40-pixel row, 24-point
    # letters on the same baseline), so that "CREDIT 3" reads as one line of one font.
    "sys_glyphs": cells(GLYPHS, 20, 40, 24, fill=PAPER, stroke=INK),
    "sys_time_plate": panel(176, 128, "#2b2d42", 0.7),
    "sys_panel": panel(520, 70, PAPER),
    "sys_warning": panel(640, 86, "#ffe9a8"),
    "sys_groups": cells(LETTERS, 96, 64, 40, fill=INK, plate=ACCENT),
    "press_start": cells(["PRESS START"], 512, 96, 46, fill="#f9d56e", plate="#2b2d42", stroke="#2b2d42"),
    "newchallenger": cells(["A NEW CHALLENGER!"], 960, 160, 78, fill="#f9d56e", plate=ALERT, stroke=INK),
    "info_plate": panel(1200, 96, "#2b2d42", 0.85),
    "lt_digits": cells(DIGITS, 48, 64, 52, fill=PAPER, stroke=INK),
    "lt_colon": cells([":"], 24, 64, 52, fill=PAPER, stroke=INK),
    "lt_hearts": hearts(),
    # The second cell shows while no opponent is looked for (the single play never looks):
    # it names the matching, so that nobody reads it as the play timer standing still.
    "lt_match": cells(["MATCHING", "NO MATCHING"], 224, 48, 24, fill=INK, plate=PAPER),
    "lt_best": cells(["BEST"], 90, 48, 30, fill=PAPER, stroke=INK),
    "lt_record": cells(["NEW RECORD!"], 320, 56, 34, fill=ACCENT, stroke=INK),
    "lt_score_glyphs": cells(DIGITS, 32, 48, 36, fill=PAPER, stroke=INK),
    "lt_streak": cells(["STREAK LIMIT"], 320, 56, 30, fill=PAPER, plate=ACCENT),
    "lt_help": quit_help(),
    "lt_gauge": gauge(),
    "pop_window": panel(900, 420, "#eef1f8", 1),
    # Titles by the dialog's logo row: the match's continue questions open with rows 0 and 1
    # (both take title 0) and its quit question with row 5.
    "pop_titles": cells(["CONTINUE?", "QUESTION", "NOTICE", "CARD", "INSERT COIN", "QUIT?"], 640, 64, 40, fill=PAPER,
                        plate="#2f5f9e"),
    "pop_button": panel(280, 88, PAPER, 1),
    # The mark of the chosen button: a thick warm ring around its plate.
    "pop_focus": svg(312, 120, '<rect x="6" y="6" width="300" height="108" rx="22" fill="none" stroke="#f0a020" '
                     'stroke-width="12"/>'),
    "pop_labels": cells(["YES", "NO", "OK", "BACK", "NEXT", "RETRY", "CARD", "GUEST", "CONTINUE", "END"], 240, 56, 34),
    "pop_mask": panel(280, 88, "#2b2d42", 0.6),
    "pop_balloon": svg(300, 120, '<rect x="2" y="2" width="296" height="116" rx="20" fill="#fff6cf" stroke="%s" '
                       'stroke-width="4"/><text x="110" y="70" font-family="%s" font-weight="bold" font-size="26" '
                       'fill="%s" text-anchor="middle">INSERT COIN</text>' % (INK, FONT, INK)),
}
# Pictures for a player on the keyboard, made by the asset generator from the pad's picture
# named here: each round button mark becomes the key cap of the keyboard key of that button.
KEY_PICTURES = {"lt_help_keys": "lt_help"}
# Cells narrower than their picture's row, centred in it: the credit count's space is half a
# digit wide, so that a credit partly paid past ten ("12 1/2") fits the count's cast.
NARROW_CELLS = {"sys_glyphs": {GLYPHS.index(" "): 0.5}}
ROWS = {"sys_icon": 3, "sys_digits": 10, "sys_glyphs": len(GLYPHS), "sys_groups": 26,
        "lt_digits": 10, "lt_hearts": 2, "lt_match": 2, "lt_score_glyphs": 10, "pop_titles": 6, "pop_labels": 10}


class Project:
    """One layout project: its texture list and its scenes."""

    def __init__(self, name, pictures):
        self.name = name
        self.pictures = pictures
        self.scenes = []

    def crops(self, picture, first=0, count=None):
        t = self.pictures.index(picture)
        count = ROWS.get(picture, 1) if count is None else count
        return [[0, t, i] for i in range(first, first + count)]

    def texture(self, picture):
        count = ROWS.get(picture, 1)
        header = PICTURES[KEY_PICTURES.get(picture, picture)].split('"')
        width, height = int(header[3]), int(header[5])
        narrow = NARROW_CELLS.get(picture, {})
        cells = []
        for i in range(count):
            if i in narrow:
                margin = (1 - narrow[i]) / 2
                cells.append([margin, i / count, 1 - margin, (i + 1) / count])
            else:
                cells.append([0, i / count, 1, (i + 1) / count])
        return {"name": picture, "width": width, "height": height, "cells": cells}

    def scene(self, name):
        layers = []
        self.scenes.append({"name": name, "id": len(self.scenes), "width": 1920, "height": 1080, "layers": layers})
        return layers

    def json(self):
        return {"frameRate": 60, "startScene": 0, "camera": CAMERA,
                "textureLists": [{"name": self.name, "textures": [self.texture(p) for p in self.pictures]}],
                "scenes": self.scenes}


def layer(layers, name, casts, animations, hidden=False):
    for n, a in enumerate(animations, 1):
        a["id"] = n
    entry = {"name": name, "id": len(layers), "3d": True, "casts": casts, "animations": animations}
    if hidden:
        entry["hidden"] = True
    layers.append(entry)


def text_cast(c, name, x, y, w, h, glyph_picture, project, characters, string=""):
    """A cast drawn as glyphs of a picture strip."""
    t = project.pictures.index(glyph_picture)
    glyphs = [{"code": ord(ch), "cell": [0, t, i]} for i, ch in enumerate(characters)]
    cast = {"name": name, "id": c.next, "kind": "image", "position": [x, y, 0],
            "image": {"flags": TEXT_MODE | CENTRED, "width": w, "height": h, "crops": [],
                      "text": {"string": string, "glyphs": glyphs, "flags": 0}}}
    c.next += 1
    return cast


def font_cast(c, name, x, y, w, h, scale=1.0):
    """Where a text box writes: its place, size, glyph scale and alignment, never drawn itself."""
    cast = {"name": name, "id": c.next, "kind": "image", "position": [x, y, 0],
            "image": {"flags": CENTRED, "width": w, "height": h, "crops": []},
            "userData": {"font_type": 0, "font_align_h": 1, "font_align_v": 1}, "display": False}
    if scale != 1.0:
        cast["scale"] = [scale, scale, 1]
    c.next += 1
    return cast


def fade(name, cast, into, frames=10):
    keys = [[0, 0], [frames, 255]] if into else [[0, 255], [frames, 0]]
    return anim(name, frames, [{"cast": cast, "tracks": [track("alpha", keys)]}])


def pop(name, cast, frames=10):
    return anim(name, frames, [{"cast": cast, "tracks": [track("alpha", [[0, 0], [frames, 255]]),
                                                          track("scaleX", [[0, 1.6], [frames, 1]]),
                                                          track("scaleY", [[0, 1.6], [frames, 1]])]}])


def pulse(name, cast, frames=60, low=110):
    return anim(name, frames, [{"cast": cast, "tracks": [track("alpha", [[0, 255], [frames // 2, low], [frames, 255]])]}],
                loop=True)


def steady(name, frames=30, loop=True):
    return anim(name, frames, [], loop)


def slide(name, cast, x0, x1, frames=15):
    return anim(name, frames, [{"cast": cast, "tracks": [track("positionX", [[0, x0], [frames, x1]])]}])


# -- System display ---------------------------------------------------------------------------

# pos_win_2 holds the match's continue countdown above the titled dialog, clear of its title,
# in the 192-pixel gap between the two fields' next-piece windows (x 856..1048 of the screen,
# down to y 441), so it covers neither; the plate is narrower than that gap.
ANCHORS = [("pos_tl", -780, 400), ("pos_tc", 0, 400), ("pos_tr", 780, 400),
           ("pos_ml", -780, 0), ("pos_mc", 0, 0), ("pos_mr", 780, 0),
           ("pos_bl", -780, -380), ("pos_bc", 0, -380), ("pos_br", 780, -380),
           ("pos_win_1", 0, 170), ("pos_win_2", -8, 352)]


def system_project():
    P = Project("vyn3_system", ["sys_icon", "sys_label_credit", "sys_label_free", "sys_digits", "sys_glyphs", "sys_time_plate", "sys_panel",
                                "sys_warning", "sys_groups", "press_start", "newchallenger"])
    L = P.scene("vyn3_system")
    c = Casts()
    layer(L, "networkicon", [c.image("icon", 900, 500, 48, 48, P.crops("sys_icon"))], [])
    # The credits sit at the bottom edge just right of the middle: the top belongs to the
    # screen titles, the match's frames and play timer; at the bottom they stand on the guide
    # bar between its fourth controller panel (which ends at x 917) and its captions, below
    # the match's name plates and hold-to-quit gauge, right of the handicap menu's all-OK
    # button (which ends at x 1000), left of the closing notice (from x 1215) and of the
    # guide bar's longest captions (from x 1230). The count is written from its cast's left
    # edge, and the cast is wide enough for a credit past ten that is partly paid ("12 1/2",
    # five glyph cells of 20 pixels and a space of 10); the word beside it is cut close to its
    # letters to leave the count that room.
    c = Casts()
    layer(L, "credit", [c.image("credit_label_credit", 90, -512, 100, 40, P.crops("sys_label_credit")),
                        c.image("credit_label_freeplay", 140, -512, 170, 40, P.crops("sys_label_free")),
                        text_cast(c, "credit_num", 197, -512, 112, 40, "sys_glyphs", P, GLYPHS)], [])
    c = Casts()
    offset = c.plain("offset", 0, 0, [c.image("time_plate", 0, 0, 176, 128, P.crops("sys_time_plate")),
                                      c.image("time_number0", -36, 0, 64, 80, P.crops("sys_digits")),
                                      c.image("time_number1", 36, 0, 64, 80, P.crops("sys_digits"))])
    anchors = [c.plain(name, x, y) for name, x, y in ANCHORS]
    layer(L, "time", [offset] + anchors, [pop("in", "offset"), fade("out", "offset", False)], hidden=True)
    c = Casts()
    # The offline warning sits under the left field of a match and the closing notice under
    # the right one (both can show at once, the attract demonstration match included): below
    # the frames even while a field swings from a hit or is shaken sideways, either side of
    # the win-point bar between the fields, and below the title's wordmark, its press-start
    # prompts and its version. Their texts are drawn small to fit that strip.
    layer(L, "closing_time", [c.image("closing_plate", 515, -504, 520, 70, P.crops("sys_panel")),
                              font_cast(c, "SystemFont01", 515, -504, 504, 62, SYSTEM_TEXT_SCALE)], [], hidden=True)
    c = Casts()
    # The warning starts right of the matching group's letter in the bottom left corner and
    # ends left of the win-point bar between the fields (from x 768).
    layer(L, "warning_offline", [c.image("warning_plate", -516, -496, 640, 86, P.crops("sys_warning")),
                                 font_cast(c, "SystemFont01", -516, -496, 624, 80, SYSTEM_TEXT_SCALE)], [], hidden=True)
    c = Casts()
    layer(L, "match_group", [c.image("Cast_0069", -880, -505, 72, 48, P.crops("sys_groups"))], [], hidden=True)
    c = Casts()
    press = c.image("press", 0, -300, 512, 96, P.crops("press_start"))
    layer(L, "press_start", [press],
          [fade("in", "press", True), pulse("loop", "press"),
           anim("press", 12, [{"cast": "press", "tracks": [track("alpha", [[0, 255], [12, 0]]),
                                                            track("scaleX", [[0, 1], [12, 1.3]]),
                                                            track("scaleY", [[0, 1], [12, 1.3]])]}])], hidden=True)
    c = Casts()
    layer(L, "newchallenger", [c.image("banner", 0, 120, 960, 160, P.crops("newchallenger"))],
          [slide("in", "banner", -1500, 0, 15), pulse("loop", "banner", 30, 180), slide("out", "banner", 0, 1500, 15)],
          hidden=True)
    return P


# -- Information banner ---------------------------------------------------------------------

def info_project():
    P = Project("info_command", ["info_plate"])
    L = P.scene("info_command")
    c = Casts()
    root = c.plain("info_root", 0, 440, [c.image("info_plate", 0, 0, 1200, 96, P.crops("info_plate")),
                                         font_cast(c, "sysfont", -560, 0, 1100, 64)])
    root["children"][1]["userData"]["font_align_h"] = 0
    layer(L, "info_command", [root], [slide("in", "info_root", -1600, 0, 18), steady("loop", 60),
                                      slide("out", "info_root", 0, 1600, 18)])
    return P


# -- Life and timer display -----------------------------------------------------------------

def life_animations(prefix_cast):
    """life_N shows N of three hearts full (picture 0) and the rest used (picture 1);
    life_NtoM pops the changing heart and swaps its picture half way."""
    def heart_tracks(k, full):
        return {"cast": "%s%d" % (prefix_cast, k), "tracks": [track("crop0", [[0, 0 if full else 1]], "constant")]}

    anims = [fade("in", prefix_cast + "_root", True), fade("out", prefix_cast + "_root", False)]
    for n in range(4):
        anims.append(anim("life_%d" % n, 1, [heart_tracks(k, k <= n) for k in range(1, 4)]))
    for n in range(4):
        for m in (n - 1, n + 1):
            if m < 0 or m > 3:
                continue
            bindings = [heart_tracks(k, k <= min(n, m)) for k in range(1, 4)]
            k = max(n, m)
            keys = [[0, 0], [10, 1]] if m < n else [[0, 1], [10, 0]]
            bindings[k - 1] = {"cast": "%s%d" % (prefix_cast, k),
                               "tracks": [track("crop0", keys, "constant"), track("scaleX", [[0, 1], [10, 1.4], [20, 1]]),
                                          track("scaleY", [[0, 1], [10, 1.4], [20, 1]])]}
            anims.append(anim("life_%dto%d" % (n, m), 20, bindings))
    return anims


def hearts_casts(c, P, prefix, x, y, extra=()):
    return c.plain(prefix + "_root", x, y, [c.image("%s%d" % (prefix, k), (k - 2) * 70, 0, 60, 60, P.crops("lt_hearts"))
                                            for k in range(1, 4)] + list(extra))


MATCH_X, MATCH_Y, MATCH_W, MATCH_H = 862, 400, 176, 38


def life_layers(P, L, score_attack):
    c = Casts()
    layer(L, "life", [hearts_casts(c, P, "heart", -780, 470)], life_animations("heart"), hidden=True)
    c = Casts()
    digits = [("timer_min_10", -84), ("timer_min_01", -36), ("timer_sec_10", 36), ("timer_sec_01", 84)]
    casts = [c.image(name, x, 0, 48, 64, P.crops("lt_digits")) for name, x in digits]
    casts.append(c.image("timer_colon", 0, 0, 24, 64, P.crops("lt_colon")))
    layer(L, "timer_digital", [c.plain("timer_root", 0, 480, casts)],
          [steady("loop"), anim("warning", 30, [{"cast": "timer_root", "tracks": [
              track("scaleX", [[0, 1], [15, 1.15], [30, 1]]), track("scaleY", [[0, 1], [15, 1.15], [30, 1]])]}], loop=True)],
          hidden=True)
    # The matching state stands in the strip right of the right field, below the score: clear
    # of that field's frame and of what shows over the field (the endless mode's count of wins).
    c = Casts()
    layer(L, "match_icon", [c.image("match_on", MATCH_X, MATCH_Y, MATCH_W, MATCH_H, P.crops("lt_match", 0, 1))],
          [pulse("loop", "match_on")], hidden=True)
    c = Casts()
    layer(L, "match_stop", [c.image("match_off", MATCH_X, MATCH_Y, MATCH_W, MATCH_H, P.crops("lt_match", 1, 1))],
          [steady("loop")], hidden=True)
    if score_attack:
        c = Casts()
        # The best score of the play, named as such: the field's own score counts the game.
        best = text_cast(c, "text", 700, 470, 280, 48, "lt_score_glyphs", P, DIGITS, "00000000")
        best["children"] = [c.image("best_label", -195, 0, 90, 48, P.crops("lt_best"))]
        layer(L, "best_score", [best], [fade("in", "text", True)], hidden=True)
        c = Casts()
        layer(L, "new_record", [c.image("record", 700, 420, 320, 56, P.crops("lt_record"))], [pulse("loop", "record")],
              hidden=True)


def life_timer_project():
    P = Project("vyn3_life_and_timer", ["lt_digits", "lt_colon", "lt_hearts", "lt_match", "lt_record", "lt_score_glyphs", "lt_best",
                                        "lt_streak", "lt_help", "lt_gauge", "lt_help_keys"])
    life_layers(P, P.scene("vyn3_life_and_timer"), False)
    life_layers(P, P.scene("vyn3_life_and_timer_score_attack"), True)
    L = P.scene("vyn3_result_life")
    c = Casts()
    streak = c.image("Rensho", 0, -90, 320, 56, P.crops("lt_streak"))
    root = hearts_casts(c, P, "result_heart", 0, 0, [streak])
    layer(L, "result_life", [root], life_animations("result_heart"), hidden=True)
    L = P.scene("vyn3_termination")
    c = Casts()
    fill = c.image("gauge", 0, -40, 256, 32, P.crops("lt_gauge"))
    fill["scale"] = [0, 1, 1]  # empty until the quit key is held
    # Between the two name plates under the fields (they end 212 pixels either side of the
    # middle), its gauge below it. The help names the quit key on the device the player last
    # used: the display shows one of its two pictures.
    help_root = c.plain("help_root", 0, -420, [c.image("help", 0, 0, 400, 56, P.crops("lt_help")),
                                               c.image("help_keys", 0, 0, 400, 56, P.crops("lt_help_keys")), fill])
    layer(L, "termination_help", [help_root],
          [fade("in", "help_root", True), steady("loop"),
           anim("hold", 60, [{"cast": "gauge", "tracks": [track("scaleX", [[0, 0], [60, 1]])]}]),
           fade("out", "help_root", False)], hidden=True)
    return P


# -- System dialog ----------------------------------------------------------------------------

def window_layers(P, L, titled):
    c = Casts()
    casts = [c.image("window_plate", 0, 0, 900, 420, P.crops("pop_window")),
             c.image("window_logo", 0, 250 if titled else 160, 640, 64, P.crops("pop_titles")),
             c.plain("pos_01__button1", 0, -130), c.plain("pos_02__button1", 190, -130),
             c.plain("pos_02__button2", -190, -130), font_cast(c, "sysfont1", 0, 40, 820, 160)]
    casts[-1]["color"] = [28, 33, 51, 255]  # the question is written in ink
    if not titled:
        casts[1]["hidden"] = True
    root = c.plain("window_root", 0, 0, casts)
    layer(L, "window", [root], [pop("in", "window_root", 12), steady("loop", 60), fade("out", "window_root", False, 10)])
    c = Casts()
    button = c.image("offset", 0, -130, 280, 88, P.crops("pop_button"))
    button["children"] = [c.image("button_logo_on", 0, 0, 240, 56, P.crops("pop_labels")),
                          c.image("button_logo_off", 0, 0, 240, 56, P.crops("pop_labels")),
                          c.image("button_focus", 0, 0, 312, 120, P.crops("pop_focus")),
                          c.image("button_mask", 0, 0, 280, 88, P.crops("pop_mask"), hidden=True)]

    def look(name, on, frames=1):
        a, b = (255, 0) if on else (0, 255)
        scale = 1.08 if on else 1.0
        held = lambda v: [[0, v], [frames, v]]
        # The chosen button wears the ring, so that the choice is plain to see.
        return anim(name, frames, [{"cast": "button_logo_on", "tracks": [track("alpha", held(a), "constant")]},
                                   {"cast": "button_logo_off", "tracks": [track("alpha", held(b), "constant")]},
                                   {"cast": "button_focus", "tracks": [track("alpha", held(a), "constant")]},
                                   {"cast": "offset", "tracks": [track("scaleX", held(scale), "constant"),
                                                                 track("scaleY", held(scale), "constant")]}])
    layer(L, "button", [button],
          [look("on", True), look("off", False), look("to_on", True, 6), look("to_off", False, 6),
           pop("in_on", "offset", 12), fade("out_on", "offset", False, 10),
           anim("press", 12, [{"cast": "offset", "tracks": [track("scaleX", [[0, 1.2], [12, 1.0]]),
                                                            track("scaleY", [[0, 1.2], [12, 1.0]])]}])])


def popup_project():
    P = Project("vyn3_window_popup", ["pop_window", "pop_titles", "pop_button", "pop_labels", "pop_mask", "pop_balloon", "pop_focus",
                                      "sys_digits"])
    window_layers(P, P.scene("window_popup"), False)
    window_layers(P, P.scene("window_and_title_popup"), True)
    L = P.scene("baloon_insert_coin")
    c = Casts()
    root = c.plain("offset", 0, 0, [c.image("balloon", 0, -115, 300, 120, P.crops("pop_balloon")),
                                    c.image("count", 100, -115, 48, 60, P.crops("sys_digits"))])
    layer(L, "baloon", [root], [pop("in", "offset", 10), pulse("loop", "balloon", 40, 200), fade("out", "offset", False)],
          hidden=True)
    return P


def write(archive, project):
    folder = os.path.join(ASSETS, archive)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pack = os.path.join(folder, "01-%s.texpack" % project.name)
    os.makedirs(pack)
    with open(os.path.join(folder, "00-%s.json" % project.name), "w") as out:
        json.dump(project.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in project.pictures:
        if picture in KEY_PICTURES:
            with open(os.path.join(pack, picture + ".dds.keycaps"), "w") as out:
                out.write("# %s for a player on the keyboard: each button mark becomes its key's cap.\n"
                          "pad %s.dds.svg\n" % (KEY_PICTURES[picture], KEY_PICTURES[picture]))
            continue
        with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
            out.write(PICTURES[picture])


if __name__ == "__main__":
    write("common/vyn3_system.narc", system_project())
    write("common/info_command.narc", info_project())
    write("nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc", life_timer_project())
    write("common/vyn3_window_popup.narc", popup_project())
