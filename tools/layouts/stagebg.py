#!/usr/bin/env python3
"""Writes the stage backgrounds of the match into assets/ingame_bg/.

Each background is a layout project (member 0) with one scene that fills the screen with one
picture, and the picture's texture pack (member 1). The pictures are drawn at a quarter of
the screen size and scaled up: a sky gradient, a far and a near ground line, and a scatter of
blobs or shapes, each background with its own palette and motif. Backgrounds 36 to 40 carry
no texture at all: a four-corner colour wash drawn straight by the layout.

Run from the repository root: tools/layouts/stagebg.py. Background 1 is drawn by hand and
is left alone.
"""

import json
import math
import os
import random
import shutil

NUMBERS = list(range(2, 13)) + list(range(14, 46))
# Rows 34 to 38 of the match's background table: layouts without textures.
WASHES = {36, 37, 38, 39, 40}
INK = "#2b2d42"
PIECES = ["#e8505b", "#f9d56e", "#14b1ab", "#3f72af", "#9d65c9"]

# (top, middle, bottom) of the sky and the two ground colours, by a hue family.
PALETTES = [
    ("#1d2b53", "#3f72af", "#9fd3e6", "#2e5e4e", "#1e3d33"),
    ("#3a2f6b", "#c76b8f", "#f6c38a", "#5b3f7a", "#2b2d42"),
    ("#0f3443", "#34a1a1", "#c9eee4", "#1c6e6a", "#0f3443"),
    ("#4a1942", "#c43a5c", "#ffb677", "#6b2145", "#3a1131"),
    ("#13293d", "#1b4965", "#62b6cb", "#2c3e50", "#101d2b"),
    ("#2d3047", "#93b7be", "#e0ca3c", "#48415d", "#2d3047"),
    ("#0b132b", "#3a506b", "#6fffe9", "#1c2541", "#0b132b"),
    ("#582f0e", "#b6ad90", "#ede0d4", "#7f4f24", "#4a2c0b"),
]
MOTIFS = ["blobs", "stars", "stripes", "rings", "diamonds", "bubbles"]


def svg_picture(number):
    rng = random.Random(number * 7919)
    top, middle, bottom, far, near = PALETTES[number % len(PALETTES)]
    motif = MOTIFS[number % len(MOTIFS)]
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="480" height="270" viewBox="0 0 480 270">',
             '  <!-- Stage background %d: a %s motif over a three-colour sky; drawn at four times its size. -->'
             % (number, motif),
             '  <defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">',
             '    <stop offset="0" stop-color="%s"/><stop offset="0.6" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
             % (top, middle, bottom),
             '  </linearGradient></defs>',
             '  <rect width="480" height="270" fill="url(#sky)"/>']
    shapes = []
    for i in range(14):
        x, y = rng.uniform(10, 470), rng.uniform(10, 170)
        colour = PIECES[rng.randrange(5)]
        r = rng.uniform(4, 11)
        if motif == "blobs":
            shapes.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" stroke="%s" stroke-width="2" opacity="0.55"/>'
                          % (x, y, r, colour, INK))
        elif motif == "stars":
            pts = " ".join("%.1f,%.1f" % (x + (r if k % 2 == 0 else r / 2.4) * math.sin(k * math.pi / 5),
                                          y - (r if k % 2 == 0 else r / 2.4) * math.cos(k * math.pi / 5))
                           for k in range(10))
            shapes.append('<polygon points="%s" fill="#ffffff" opacity="0.6"/>' % pts)
        elif motif == "stripes":
            shapes.append('<rect x="%.1f" y="0" width="%.1f" height="270" fill="%s" opacity="0.12"/>'
                          % (i * 36, 14, "#ffffff"))
        elif motif == "rings":
            shapes.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="none" stroke="%s" stroke-width="2.5" opacity="0.5"/>'
                          % (x, y, r * 1.5, colour))
        elif motif == "diamonds":
            shapes.append('<path d="M%.1f %.1f l%.1f %.1f l%.1f %.1f l%.1f %.1f Z" fill="%s" opacity="0.45"/>'
                          % (x, y - r, r, r, -r, r, -r, -r, colour))
        else:
            shapes.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffffff" opacity="0.25"/>' % (x, y, r / 2))
    parts.append("  " + "\n  ".join(shapes))
    h1, h2 = rng.uniform(180, 205), rng.uniform(215, 232)
    parts.append('  <path d="M0 %.0f Q80 %.0f 160 %.0f T320 %.0f T480 %.0f V270 H0 Z" fill="%s"/>'
                 % (h1, h1 - 30, h1 + 5, h1 - 4, h1 + 2, far))
    parts.append('  <path d="M0 %.0f Q100 %.0f 200 %.0f T400 %.0f T480 %.0f V270 H0 Z" fill="%s"/>'
                 % (h2, h2 - 22, h2 + 4, h2 - 2, h2 + 3, near))
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


def rgba(colour):
    return [int(colour[1:3], 16), int(colour[3:5], 16), int(colour[5:7], 16), 255]


def project(number):
    name = "bg_%04d" % number
    if number in WASHES:
        top, middle, bottom, far, near = PALETTES[number % len(PALETTES)]
        cast = {"name": "bg", "id": 1, "kind": "image", "position": [960, 540, 0],
                "image": {"flags": 2097152, "width": 1920, "height": 1080, "crops": [],
                          "vertexColors": [rgba(top), rgba(near), rgba(middle), rgba(far)]}}
        lists = []
    else:
        cast = {"name": "bg", "id": 1, "kind": "image", "position": [960, 540, 0],
                "image": {"flags": 2097152, "width": 1920, "height": 1080, "crops": [[0, 0, 0]]}}
        lists = [{"name": name, "textures": [{"name": name, "width": 480, "height": 270, "cells": [[0, 0, 1, 1]]}]}]
    return {"frameRate": 60, "startScene": 0, "textureLists": lists,
            "scenes": [{"name": name, "id": 0, "width": 1920, "height": 1080,
                        "layers": [{"name": "bg", "id": 0, "casts": [cast], "animations": []}]}]}


def main():
    root = os.path.join("assets", "ingame_bg")
    for number in NUMBERS:
        name = "bg_%04d" % number
        folder = os.path.join(root, name + ".narc")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(os.path.join(folder, "00-%s.json" % name), "w") as f:
            json.dump(project(number), f, indent=1)
            f.write("\n")
        if number in WASHES:
            continue
        pack = os.path.join(folder, "01-%s.packed.texpack" % name)
        os.makedirs(pack)
        with open(os.path.join(pack, "%s.dds.svg" % name), "w") as f:
            f.write(svg_picture(number))


if __name__ == "__main__":
    main()
