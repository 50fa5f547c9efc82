#!/usr/bin/env python3
"""Writes the attract demo's ranking panel into assets/title/Advertisedemo.narc/:
00-Advertisedemo.json (the layout project) and 01-Advertisedemo.packed.texpack/ (its pictures, stored packed).

The scene "Advertisedemo" stands over the demo match, in the middle of the screen between the
two fields. Its layers: "Base" (the dark board), "Ranking_panel" (the nationwide heading),
"Ranking_panel2" (the home-region heading: the header text cast "panel2" and the region
picture "Todoufuken", one crop per home region 1-182), "Rank1" to "Rank4" (one page of five
rows each, the text casts "ID1".."ID5" for the names and "Rate1".."Rate5" for the ratings;
"in" slides a page in, "out" slides it away and fades it out, texts and all), "Start_Button" and "Fade". The names are the
ones the game looks up; places, sizes and pictures are this file's choice.

Run from the repository root: tools/layouts/advertisedemo.py.
"""

import json
import os
import shutil

CENTRED = 2097152
INK, PAPER, ACCENT, BOARD = "#1c2133", "#ffffff", "#f0a020", "#2f5f9e"
FONT = "Comfortaa"
REGIONS = 182
REGION_COLUMNS, REGION_ROWS = 14, 13
REGION_W, REGION_H = 64, 32

LEFT, TOP, WIDTH = 660, 250, 600
ROW_TOP, ROW_STEP, ROW_H = 150, 78, 64

TEXTURES = [("adv_board", 150, 160), ("adv_heading", 300, 48), ("adv_heading2", 300, 48), ("adv_row", 280, 32),
            ("adv_regions", REGION_COLUMNS * REGION_W, REGION_ROWS * REGION_H), ("adv_start", 320, 56),
            ("adv_fade", 16, 16)]


def svg(width, height, comment, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n%s\n</svg>\n' % (width, height, width, height, comment, body))


def plate(width, height, fill, opacity, comment):
    return svg(width, height, comment, '  <rect x="1" y="1" width="%d" height="%d" rx="%d" fill="%s" '
               'fill-opacity="%g" stroke="%s" stroke-width="2"/>' % (width - 2, height - 2, height // 5, fill, opacity, INK))


def heading(text, comment):
    return svg(300, 48, comment,
               '  <rect x="2" y="2" width="296" height="44" rx="14" fill="%s" stroke="%s" stroke-width="3"/>\n'
               '  <text x="150" y="33" font-family="%s" font-weight="bold" font-size="26" fill="%s" '
               'text-anchor="middle">%s</text>' % (ACCENT, INK, FONT, INK, text))


def regions():
    """One numbered badge per home region, in reading order."""
    parts = []
    for i in range(REGIONS):
        x, y = (i % REGION_COLUMNS) * REGION_W, (i // REGION_COLUMNS) * REGION_H
        parts.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="8" fill="%s" stroke="%s" stroke-width="2"/>'
                     % (x + 2, y + 2, REGION_W - 4, REGION_H - 4, BOARD, INK))
        parts.append('  <text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="18" fill="%s" '
                     'text-anchor="middle">%d</text>' % (x + REGION_W // 2, y + 23, FONT, PAPER, i + 1))
    return svg(REGION_COLUMNS * REGION_W, REGION_ROWS * REGION_H, "The home-region badges 1-182.", "\n".join(parts))


def pictures():
    return {
        "adv_board": plate(150, 160, INK, 0.78, "The board behind the ranking, stretched to its size."),
        "adv_heading": heading("RANKING", "The nationwide ranking's heading."),
        "adv_heading2": heading("", "The home-region ranking's heading plate; the date and title are text."),
        "adv_row": plate(280, 32, BOARD, 0.9, "One row of a page."),
        "adv_regions": regions(),
        "adv_start": svg(320, 56, "The start prompt.",
                         '  <text x="160" y="40" font-family="%s" font-weight="bold" font-size="34" fill="%s" '
                         'stroke="%s" stroke-width="6" paint-order="stroke" text-anchor="middle">PRESS START</text>'
                         % (FONT, ACCENT, INK)),
        "adv_fade": svg(16, 16, "Black, for the panel's fade.", '  <rect width="16" height="16" fill="#000000"/>'),
    }


def texture_index(name):
    return [t[0] for t in TEXTURES].index(name)


def image(cid, name, x, y, w, h, texture, crops=None):
    return {"name": name, "id": cid, "kind": "image", "position": [x, y, 0],
            "image": {"flags": CENTRED, "width": w, "height": h,
                      "crops": crops or [[0, texture_index(texture), 0]]}}


def plain(cid, name, x, y, children=None):
    cast = {"name": name, "id": cid, "kind": "plain", "position": [x, y, 0]}
    if children:
        cast["children"] = children
    return cast


def text_place(sx, sy, parent_x=0, parent_y=0):
    """The position of a text cast under a parent at (parent_x, parent_y) that writes at the
    screen point (sx, sy)."""
    return sx - 960 - parent_x, 540 - sy - parent_y


def track(prop, keys):
    return {"property": prop, "interpolation": "linear", "first": keys[0][0], "last": keys[-1][0], "keys": keys}


def anim(aid, name, end, bindings):
    return {"name": name, "id": aid, "end": end, "loop": False, "bindings": bindings}


def page_layer(page, lid):
    cx = LEFT + WIDTH // 2
    rows = []
    for r in range(5):
        y = ROW_TOP + r * ROW_STEP - 540 + TOP + 30
        rows.append(image(10 + r, "row%d" % (r + 1), 0, y, WIDTH - 40, ROW_H, "adv_row"))
        # Texts are laid out from their cast, read in world terms (origin at the screen's
        # centre, y up) while the pictures stand in screen pixels: the name on the left half,
        # the rating on the right, both on the row's middle line.
        # Centred on that line.
        for cid, name, sx in ((20 + r, "ID%d", cx - WIDTH // 2 + 60), (30 + r, "Rate%d", cx + 70)):
            text = plain(cid, name % (r + 1), *text_place(sx, 540 + y, cx, 540))
            text["userData"] = {"font_align_v": 1}
            rows.append(text)
    root = plain(1, "page", cx, 540, rows)
    # A page comes in from the right and goes out to the left, fading as it moves: a page
    # that went out stays in its layer, so it must end unseen. Each row and text fades with
    # its own cast (a text follows its cast's own colour).
    faded = [c["name"] for c in rows]
    fade_in = [{"cast": name, "tracks": [track("alpha", [[0, 0], [12, 255]])]} for name in faded]
    fade_out = [{"cast": name, "tracks": [track("alpha", [[0, 255], [12, 0]])]} for name in faded]
    slide_in = [{"cast": "page", "tracks": [track("positionX", [[0, cx + 240], [12, cx]])]}] + fade_in
    slide_out = [{"cast": "page", "tracks": [track("positionX", [[0, cx], [12, cx - 240]])]}] + fade_out
    return {"name": "Rank%d" % (page + 1), "id": lid, "casts": [root],
            "animations": [anim(1, "in", 12, slide_in), anim(2, "out", 12, slide_out)]}


def header_text(cx):
    """The home-region heading's text (date and title), centred in the room right of the
    region picture."""
    picture_right = LEFT + 70 + 96 // 2
    plate_right = cx + 280
    cast = plain(3, "panel2", *text_place((picture_right + plate_right) // 2, TOP + 60))
    cast["userData"] = {"font_align_h": 1, "font_align_v": 1}
    return cast


def project():
    cx = LEFT + WIDTH // 2
    crops = [[0, texture_index("adv_regions"), i] for i in range(REGIONS)]
    # Drawn in this order: the board behind, the fade in front.
    layers = [
        {"name": "Base", "id": 0, "casts": [image(1, "board", cx, TOP + 290, WIDTH, 560, "adv_board")]},
        {"name": "Ranking_panel", "id": 1, "casts": [image(1, "heading", cx, TOP + 60, 420, 64, "adv_heading")]},
        {"name": "Ranking_panel2", "id": 2, "casts": [
            image(1, "heading", cx, TOP + 60, 560, 64, "adv_heading2"),
            image(2, "Todoufuken", LEFT + 70, TOP + 60, 96, 48, "adv_regions", crops),
            header_text(cx)]},
    ]
    layers += [page_layer(p, 3 + p) for p in range(4)]
    layers.append({"name": "Start_Button", "id": 7, "casts": [image(1, "start", cx, TOP + 600, 320, 56, "adv_start")]})
    layers.append({"name": "Fade", "id": 8, "hidden": True,
                   "casts": [image(1, "fade", 960, 540, 1920, 1080, "adv_fade")]})
    cells = {"adv_regions": [[(i % REGION_COLUMNS) / REGION_COLUMNS, (i // REGION_COLUMNS) / REGION_ROWS,
                              (i % REGION_COLUMNS + 1) / REGION_COLUMNS, (i // REGION_COLUMNS + 1) / REGION_ROWS]
                             for i in range(REGIONS)]}
    lists = [{"name": "Advertisedemo", "textures": [{"name": n, "width": w, "height": h, "cells": cells.get(n, [[0, 0, 1, 1]])}
                                                    for n, w, h in TEXTURES]}]
    return {"frameRate": 60, "startScene": 0, "textureLists": lists,
            "scenes": [{"name": "Advertisedemo", "id": 0, "width": 1920, "height": 1080, "layers": layers}]}


def main():
    folder = os.path.join("assets", "title", "Advertisedemo.narc")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "00-Advertisedemo.json"), "w") as f:
        json.dump(project(), f, indent=1)
        f.write("\n")
    pack = os.path.join(folder, "01-Advertisedemo.packed.texpack")
    shutil.rmtree(pack, ignore_errors=True)
    os.makedirs(pack)
    for name, text in pictures().items():
        with open(os.path.join(pack, name + ".dds.svg"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
