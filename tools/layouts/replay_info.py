#!/usr/bin/env python3
"""Writes the replay's battle history layout and pictures into assets/nubi/replay/.

"nubi/replay/replay_info.narc" members 0 and 1 hold scene "battle_history": layer
"battle_history" (the band, the lanes and their anchors "null_1p".."null_4p"), layer
"scroll" (the scroll bar) and layer "ref_btn" (one event box, copied for every box shown).
Members 2 and 3 hold scene "replay_2p", members 4 and 5 scene "replay_4p": layer "info",
one player's profile panel (grade, rating, hometown, affiliation and the two rankings),
drawn around its root cast, which the game moves to the panel's place.
The names are the ones the game looks up; places, sizes and pictures are this file's choice.
The layers are 2D, in screen pixels with y down. Run it again after a change and commit
what it writes:

    python3 tools/layouts/replay_info.py
"""

import json
import os
import shutil

from charaselect import CENTRED, Casts, anim, svg, track

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "nubi", "replay")
INK, PAPER, FONT = "#1c2133", "#ffffff", "Comfortaa"
PLAYER_COLOURS = ["#e0483c", "#3c7fe0", "#e0b43c", "#3cb45a"]

BOX_W, BOX_H = 230, 112
LANES_2P = [440, 660]
LANES_4P = [352, 484, 616, 748]
BAR_LEFT, BAR_WIDTH, BAR_Y = 160, 1600, 826


# -- Pictures ---------------------------------------------------------------------------------

def rounded(width, height, radius, fill, stroke=INK, stroke_width=4, opacity=1):
    return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" fill-opacity="%g" stroke="%s" '
            'stroke-width="%g"/>' % (stroke_width / 2, stroke_width / 2, width - stroke_width, height - stroke_width,
                                     radius, fill, opacity, stroke, stroke_width))


def cells_across(count, columns, rows):
    return [[(i % columns) / columns, (i // columns) / rows, (i % columns + 1) / columns, (i // columns + 1) / rows]
            for i in range(count)]


def player_icons():
    """37 round face badges: 0-7 the human seats and roster entries, 8 the common computer
    face, 9-36 the roster computers' own faces by level."""
    parts = []
    for i in range(40):
        x, y = (i % 8) * 64, (i // 8) * 64
        if i >= 37:
            continue
        if i < 8:
            fill, label = PLAYER_COLOURS[i % 4], "%dP" % (i + 1)
        elif i == 8:
            fill, label = "#7a7f96", "COM"
        else:
            fill, label = ["#8a5cc8", "#c85c9a", "#5cb8c8", "#c8905c"][i % 4], "C%d" % (i - 8)
        parts.append('<circle cx="%d" cy="%d" r="28" fill="%s" stroke="%s" stroke-width="4"/>' % (x + 32, y + 32, fill, INK))
        parts.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" '
                     'text-anchor="middle">%s</text>' % (x + 32, y + 40, FONT, 20 if len(label) > 2 else 24, PAPER, label))
    return svg(512, 320, "\n".join(parts))


def marks():
    """Cells of 32: 0 a filled gem, 1 an empty gem, 2 a star (clearing the field), 3 a burst
    (garbage taken), 4 a flame (Blaze)."""
    gem = "M 16 3 L 29 16 L 16 29 L 3 16 Z"
    body = [
        '<path d="%s" fill="#ffd84a" stroke="%s" stroke-width="3"/>' % (gem, INK),
        '<path transform="translate(32 0)" d="%s" fill="#ffffff" fill-opacity="0.25" stroke="%s" stroke-width="3"/>'
        % (gem, INK),
        '<path transform="translate(64 0)" d="M 16 2 L 20 12 L 30 12 L 22 19 L 25 29 L 16 23 L 7 29 L 10 19 L 2 12 '
        'L 12 12 Z" fill="#9ef0ff" stroke="%s" stroke-width="2.5"/>' % INK,
        '<path transform="translate(96 0)" d="M 16 2 L 19 11 L 29 8 L 22 16 L 29 24 L 19 21 L 16 30 L 13 21 L 3 24 '
        'L 10 16 L 3 8 L 13 11 Z" fill="#ff6a4a" stroke="%s" stroke-width="2.5"/>' % INK,
        '<path transform="translate(128 0)" d="M 16 2 C 24 10 28 16 24 24 C 22 29 10 29 8 24 C 5 17 10 14 12 8 '
        'C 14 12 16 13 16 2 Z" fill="#ff9a2a" stroke="%s" stroke-width="2.5"/>' % INK,
    ]
    return svg(256, 32, "\n".join(body))


def garbage():
    """Seven garbage signs from one blob (cell 0) to the largest heap (cell 6)."""
    body = []
    sizes = [7, 9, 10, 11, 12, 13, 14]
    fills = ["#d8d8e0", "#d8d8e0", "#b8bcd0", "#ffd84a", "#ff9a2a", "#e0483c", "#b04ce0"]
    for i, (r, fill) in enumerate(zip(sizes, fills)):
        body.append('<circle cx="%d" cy="16" r="%d" fill="%s" stroke="%s" stroke-width="3"/>' % (i * 32 + 16, r, fill, INK))
        body.append('<circle cx="%d" cy="14" r="2" fill="%s"/><circle cx="%d" cy="14" r="2" fill="%s"/>'
                    % (i * 32 + 12, INK, i * 32 + 20, INK))
    return svg(256, 32, "\n".join(body))


PICTURES = {
    "history_band": svg(16, 640, '<rect x="0" y="0" width="16" height="640" fill="#141a2c" fill-opacity="0.82"/>'
                        '<rect x="0" y="0" width="16" height="4" fill="#ffd84a"/>'
                        '<rect x="0" y="636" width="16" height="4" fill="#ffd84a"/>'),
    "history_title": svg(480, 64, rounded(480, 64, 24, "#26305a") +
                         '<text x="240" y="44" font-family="%s" font-weight="bold" font-size="34" fill="#ffd84a" '
                         'text-anchor="middle">BATTLE HISTORY</text>' % FONT),
    "history_lane": svg(64, 16, '<rect x="0" y="0" width="64" height="16" fill="#ffffff" fill-opacity="0.16"/>'),
    "history_box": svg(BOX_W, BOX_H, rounded(BOX_W, BOX_H, 16, "#ffffff", stroke_width=5)),
    "history_cursor": svg(BOX_W + 20, BOX_H + 20, rounded(BOX_W + 20, BOX_H + 20, 22, "none", "#ffd84a", 7)),
    "history_line": svg(32, 16, '<rect x="0" y="4" width="32" height="8" fill="#ffffff" stroke="%s" '
                        'stroke-width="2"/>' % INK),
    "history_bar": svg(64, 16, rounded(64, 16, 7, "#ffd84a", stroke_width=2)),
    "history_bar_back": svg(64, 16, rounded(64, 16, 7, "#ffffff", stroke_width=2, opacity=0.2)),
    "history_icons": player_icons(),
    "history_marks": marks(),
    "history_garbage": garbage(),
}
INFO_LABELS = ["GRADE", "RATING", "HOME", "CLUB", "AREA RANK", "NATION RANK"]


def info_labels():
    rows = ['<text x="64" y="%d" font-family="%s" font-weight="bold" font-size="13" fill="%s" '
            'text-anchor="middle">%s</text>' % (i * 16 + 13, FONT, INK, label) for i, label in enumerate(INFO_LABELS)]
    return svg(128, 96, "\n".join(rows))


PANEL_PICTURES = {
    "info_plate": svg(180, 48, rounded(180, 48, 16, "#ffffff", stroke_width=4)),
    "info_cell": svg(96, 40, rounded(96, 40, 10, "#ffffff", stroke_width=3)),
    "info_labels": info_labels(),
    "info_logo": svg(48, 48, '<circle cx="24" cy="24" r="21" fill="#ffd84a" stroke="%s" stroke-width="4"/>'
                     '<path d="M 24 10 L 28 20 L 38 20 L 30 27 L 33 37 L 24 31 L 15 37 L 18 27 L 10 20 L 20 20 Z" '
                     'fill="#ffffff" stroke="%s" stroke-width="2"/>' % (INK, INK)),
}
CELLS = {"history_icons": (37, 8, 5), "history_marks": (5, 8, 1), "history_garbage": (7, 8, 1),
         "info_labels": (6, 1, 6)}


class Project:
    def __init__(self, scene="battle_history", pictures=PICTURES):
        self.scene = scene
        self.source = pictures
        self.pictures = list(pictures)
        self.layers = []

    def crops(self, picture, count=1):
        t = self.pictures.index(picture)
        return [[0, t, i] for i in range(count)]

    def texture(self, picture):
        header = self.source[picture].split('"')
        width, height = int(header[3]), int(header[5])
        count, columns, rows = CELLS.get(picture, (1, 1, 1))
        return {"name": picture, "width": width, "height": height, "cells": cells_across(count, columns, rows)}

    def layer(self, name, casts, animations, hidden=False):
        for n, a in enumerate(animations, 1):
            a["id"] = n
        layer = {"name": name, "id": len(self.layers), "3d": False, "casts": casts, "animations": animations}
        if hidden:
            layer["hidden"] = True
        self.layers.append(layer)

    def json(self):
        return {"frameRate": 60, "startScene": 0,
                "textureLists": [{"name": self.scene, "textures": [self.texture(p) for p in self.pictures]}],
                "scenes": [{"name": self.scene, "id": 0, "width": 1920, "height": 1080, "layers": self.layers}]}


def fades(cast, frames=12):
    return [anim("in", frames, [{"cast": cast, "tracks": [track("alpha", [[0, 0], [frames, 255]])]}]),
            anim("loop", 60, [{"cast": cast, "tracks": [track("alpha", [[0, 255]], "constant")]}], loop=True),
            anim("out", frames, [{"cast": cast, "tracks": [track("alpha", [[0, 255], [frames, 0]])]}])]


def lanes_pose(name, lanes):
    bindings = []
    for p in range(4):
        shown = p < len(lanes)
        y = lanes[p] if shown else lanes[-1]
        bindings.append({"cast": "null_%dp" % (p + 1), "tracks": [track("positionY", [[0, y]], "constant")]})
        bindings.append({"cast": "lane_%dp" % (p + 1), "tracks": [track("positionY", [[0, y]], "constant"),
                                                                  track("display", [[0, 1 if shown else 0]], "constant")]})
    return anim(name, 1, bindings)


def history_layer(project):
    c = Casts()
    children = [c.image("band", 960, 540, 1920, 640, project.crops("history_band")),
                c.image("title", 960, 232, 480, 64, project.crops("history_title"))]
    for p in range(4):
        lane = c.image("lane_%dp" % (p + 1), 960, LANES_4P[p], 1920, BOX_H + 8, project.crops("history_lane"))
        lane["color"] = [int(PLAYER_COLOURS[p][k:k + 2], 16) for k in (1, 3, 5)] + [255]
        children.append(lane)
        children.append(c.plain("null_%dp" % (p + 1), 0, LANES_4P[p]))
    root = c.plain("root", children=children)
    project.layer("battle_history", [root],
                  fades("root") + [lanes_pose("typ_play_2p", LANES_2P), lanes_pose("typ_play_4p", LANES_4P)])


def scroll_layer(project):
    c = Casts()
    bar = c.image("bar", 0, 0, BAR_WIDTH, 14, project.crops("history_bar"))
    root = c.plain("root", children=[c.image("bar_back", 960, BAR_Y, BAR_WIDTH + 8, 18, project.crops("history_bar_back")),
                                     c.plain("bar_pos", BAR_LEFT, BAR_Y, children=[bar])])
    # "length" at frame 100 spans the whole track; "position" at frame 100 puts the bar's left
    # end at the track's right end (the layout scales it by the share not covered).
    length = anim("length", 100, [{"cast": "bar", "tracks": [track("positionX", [[0, 0], [100, BAR_WIDTH / 2]]),
                                                              track("scaleX", [[0, 0], [100, 1]])]}])
    position = anim("position", 100, [{"cast": "bar_pos", "tracks": [
        track("positionX", [[0, BAR_LEFT], [100, BAR_LEFT + BAR_WIDTH]])]}])
    project.layer("scroll", [root], fades("root") + [length, position])


def box_layer(project):
    c = Casts()
    left, top = -BOX_W / 2, -BOX_H / 2
    line = c.image("groupline", BOX_W / 2, 0, 1920, 10, project.crops("history_line"))
    box = c.image("box", 0, 0, BOX_W, BOX_H, project.crops("history_box"))
    cursor = c.image("cursor", 0, 0, BOX_W + 20, BOX_H + 20, project.crops("history_cursor"), hidden=False)
    icon = c.image("pattern_usericon", left + 30, top + 30, 44, 44, project.crops("history_icons", 37))
    time = c.text("sysfont_time", left + 58, top + 28, 120, 22)
    time["userData"] = {"font_align_h": 0, "font_align_v": 1}
    time["color"] = [200, 230, 255, 0]
    title = c.text("sysfont_title", left + 14, top + 62, 200, 30)
    title["userData"] = {"font_align_h": 0, "font_align_v": 1}
    title["color"] = [255, 255, 255, 0]
    marks = [c.image("pattern_icon_title_%d" % n, left + 22 + 24 * (n - 1), top + 94, 22, 22,
                     project.crops("history_marks", 2)) for n in range(1, 6)]
    t = project.pictures.index("history_marks")
    sixth = c.image("pattern_icon_title_6", left + 22, top + 94, 26, 26, [[0, t, 2], [0, t, 3], [0, t, 4]])
    garbage = [c.image("pattern_icon_ojyama_%d" % k, 26 + 16 * (k - 2), top + 94, 16, 16,
                       project.crops("history_garbage", 7)) for k in range(2, 8)]
    null_all = c.plain("null_all", children=[line, box, cursor, icon, time, title] + marks + [sixth] + garbage)
    root = c.plain("pos_timeline", children=[null_all])

    def pose(name, bindings):
        return anim(name, 1, bindings)

    def colour(name, rgb):
        return pose(name, [{"cast": "box", "tracks": [track("color", [[0, list(rgb) + [255]]], "constant")]}])

    def box_fade(name, into):
        keys = [[0, 0], [10, 255]] if into else [[0, 255], [10, 0]]
        return anim(name, 10, [{"cast": "null_all", "tracks": [track("alpha", keys)]}])

    animations = [
        box_fade("in_on", True), box_fade("in_off", True),
        anim("loop_on", 40, [{"cast": "cursor", "tracks": [track("alpha", [[0, 255], [20, 110], [40, 255]])]}], loop=True),
        anim("loop_off", 40, [{"cast": "null_all", "tracks": [track("alpha", [[0, 255]], "constant")]}], loop=True),
        box_fade("out_on", False), box_fade("out_off", False),
        pose("on_pause", [{"cast": "cursor", "tracks": [track("display", [[0, 1]], "constant")]},
                          {"cast": "box", "tracks": [track("scaleX", [[0, 1.06]], "constant"),
                                                     track("scaleY", [[0, 1.06]], "constant")]}]),
        pose("off_pause", [{"cast": "cursor", "tracks": [track("display", [[0, 0]], "constant")]},
                           {"cast": "box", "tracks": [track("scaleX", [[0, 1]], "constant"),
                                                      track("scaleY", [[0, 1]], "constant")]}]),
        colour("typ_normal", (96, 150, 236)), colour("typ_damage", (226, 92, 84)),
        colour("typ_blaze", (246, 156, 46)), colour("typ_start", (132, 136, 156)),
        # The screen is frames 0-100; boxes off either edge are posed at frames down to about
        # -56 and up to about 109, so the line runs on past both ends at the same rate.
        anim("length_timeline", 100, [{"cast": "pos_timeline", "tracks": [
            track("positionX", [[-60, -1152], [0, 0], [100, 1920], [110, 2112]])]}]),
        anim("length_groupline", 100, [{"cast": "groupline", "tracks": [
            track("positionX", [[0, BOX_W / 2], [100, BOX_W / 2 + 960]]), track("scaleX", [[0, 0], [100, 1]])]}]),
    ]
    project.layer("ref_btn", [root], animations)


def info_layer(project, width):
    """One profile panel of `width` around its root: the plate in the player's colour, the
    logo, and six cells (frame, label, text) in two rows of three."""
    c = Casts()
    children = [c.image("panel_color", 0, 0, width, 96, project.crops("info_plate")),
                c.image("player_logo", -width / 2 + 28, 0, 40, 40, project.crops("info_logo"))]
    labels = project.pictures.index("info_labels")
    names = ["dani", "rate", "syusshin", "league", "tiiki", "zenkoku"]
    cell_w = (width - 64) / 3
    for i, name in enumerate(names):
        x = -width / 2 + 54 + cell_w * (i % 3) + cell_w / 2
        y = -22 if i < 3 else 22
        children.append(c.image(name + "_panel", x, y, cell_w - 6, 40, project.crops("info_cell")))
        children.append(c.image(name + "_logo", x, y - 11, cell_w - 12, 14, [[0, labels, i]]))
        text = c.text(name + "_sysfont", x, y + 7, cell_w - 12, 22)
        text["userData"] = {"font_align_h": 1, "font_align_v": 1}
        text["color"] = [28, 33, 51, 0]
        children.append(text)
    root = c.plain("info_root", children=children)
    project.layer("info", [root], fades("info_root"))


def write(folder, first, project):
    pack = os.path.join(folder, "%02d-%s.texpack" % (first + 1, project.scene))
    os.makedirs(pack)
    with open(os.path.join(folder, "%02d-%s.json" % (first, project.scene)), "w") as out:
        json.dump(project.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in project.pictures:
        with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
            out.write(project.source[picture])


if __name__ == "__main__":
    folder = os.path.join(ROOT, "replay_info.narc")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    history = Project()
    history_layer(history)
    scroll_layer(history)
    box_layer(history)
    write(folder, 0, history)
    for first, scene, width in ((2, "replay_2p", 360), (4, "replay_4p", 330)):
        panel = Project(scene, PANEL_PICTURES)
        info_layer(panel, width)
        write(folder, first, panel)
