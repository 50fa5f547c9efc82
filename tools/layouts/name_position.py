#!/usr/bin/env python3
"""Writes the 2-player match's name positions and name plates:

- assets/nubi/vyn3_name_position/vyn3_name_position.narc/ (00 the layout project, 01 its
  texture pack): scene and layer "vyn3_name_position" with the text casts "sysfont0" (the
  left-hand player's name) and "sysfont1" (the right-hand player's), each centred on the
  plate the match draws under it;
- assets/nubi/nubi2P/nubi2P.narc/40-name_plate.svg: the four players' name plates, one
  552 x 56 cell a row at (4, 4 + 64 p).

The names are the ones the game looks up; places and pictures are this file's choice. Run
from the repository root: tools/layouts/name_position.py.
"""

import json
import os
import shutil

INK = "#1c2133"
PLAYER_COLOURS = ["#3f72af", "#e8505b", "#14b1ab", "#f9d56e"]
PLATE_X = [198, 1174]
PLATE_Y, PLATE_W, PLATE_H = 950, 552, 56


def svg(width, height, comment, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n%s\n</svg>\n' % (width, height, width, height, comment, body))


def plates():
    rows = []
    for p, colour in enumerate(PLAYER_COLOURS):
        y = 4 + 64 * p
        rows.append('  <rect x="6" y="%d" width="548" height="52" rx="26" fill="%s" fill-opacity="0.85" stroke="%s" '
                    'stroke-width="4"/>' % (y + 2, colour, INK))
    return svg(560, 256, "The name plates of players 1 to 4 (cells of 552 x 56 at 4, 4 + 64 p).", "\n".join(rows))


def project():
    casts = []
    for i, x in enumerate(PLATE_X):
        # Text casts are read in world terms (origin at the screen's centre, y up), unlike
        # pictures, which this camera-less layout places in screen pixels.
        cx, cy = x + PLATE_W // 2, PLATE_Y + PLATE_H // 2
        casts.append({"name": "sysfont%d" % i, "id": i + 1, "kind": "plain",
                      "position": [cx - 960, 540 - cy, 0],
                      "userData": {"font_align_h": 1, "font_align_v": 1}})
    layer = {"name": "vyn3_name_position", "id": 0, "casts": casts, "animations": []}
    lists = [{"name": "vyn3_name_position", "textures": [{"name": "name_dot", "width": 8, "height": 8,
                                                         "cells": [[0, 0, 1, 1]]}]}]
    return {"frameRate": 60, "startScene": 0, "textureLists": lists,
            "scenes": [{"name": "vyn3_name_position", "id": 0, "width": 1920, "height": 1080, "layers": [layer]}]}


def main():
    folder = os.path.join("assets", "nubi", "vyn3_name_position", "vyn3_name_position.narc")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "00-vyn3_name_position.json"), "w") as f:
        json.dump(project(), f, indent=1)
        f.write("\n")
    pack = os.path.join(folder, "01-vyn3_name_position.texpack")
    shutil.rmtree(pack, ignore_errors=True)
    os.makedirs(pack)
    with open(os.path.join(pack, "name_dot.dds.svg"), "w") as f:
        f.write(svg(8, 8, "A placeholder picture: the layout holds only text places.",
                    '  <rect width="8" height="8" fill="#ffffff" fill-opacity="0"/>'))
    with open(os.path.join("assets", "nubi", "nubi2P", "nubi2P.narc", "40-name_plate.svg"), "w") as f:
        f.write(plates())


if __name__ == "__main__":
    main()
