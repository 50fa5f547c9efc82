#!/usr/bin/env python3
"""Writes the match-start call into the match archive: assets/nubi/nubi2P/nubi2P.narc/
08-call.json (the layout project) and 09-call.texpack/ (its pictures).

The scene "call" has a band behind everything ("mainmenu"), one layer per display position
("typ_1p" to "typ_4p") with the position's picture and name tag, and the layer "Ready" with the
two words of the call and the picture of the fourth place ("dummy_chara_tex_LL_04", which the
match hides in a call of three). The pictures stand in two arrangements: over the four
fields of the row layout, one per display position, for three or four players, and as a pair
at the far left and the far right for two. The match picks the arrangement by playing one
animation on "typ_1p" to "typ_4p" and "mainmenu": "typ_red" for the pair, "typ_yellow" for the
row. Those layers have no "in" of their own, so they keep that animation while the match plays
the call's entry on the others: "in" is the whole call (the fourth picture slides in, "READY"
from frame 10, "GO!" from frame 100, all gone by frame 145), "in_short" the call of a game that
follows another, without the slide. Every arrangement animation runs as long as the call. The
match puts each player's large character picture over its position's stand-in texture (in
whichever layer a cast shows it); a call of two leaves the fourth picture in view, so its
stand-in is blank and nothing shows there.

Run from the repository root: tools/layouts/matchcall.py.
"""

import json
import os
import shutil

CENTRED = 2097152
INK = "#2b2d42"
PAPER = "#ffffff"
# Picture centres by display position. With three or four players the fields stand in one
# row, display position 0 at the left, so each picture stands over its player's field (field
# origins 142, 560, 980, 1398, 380 wide); a two-player call puts its pair at the screen's ends,
# over the left and the right field of that layout.
PICTURES = [(332, 520), (750, 520), (1170, 520), (1588, 520)]
PAIR = [(300, 520), (1620, 520)]
PAIR_SUFFIX = "_2p"
# The tag colour of each display position.
TAG_COLOURS = [(63, 114, 175), (232, 80, 91), (20, 177, 171), (249, 213, 110)]
# The animation that shows each arrangement (the match plays it on the arranged layers).
PAIR_ANIMATION = "typ_red"
ROW_ANIMATION = "typ_yellow"
TEXTURES = [("call_words", 640, 320), ("call_band", 64, 64), ("call_tag", 128, 48)] + \
    [("dummy_chara_tex_LL_%02d" % n, 256, 256) for n in range(1, 5)]


def svg(width, height, comment, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n%s\n</svg>\n' % (width, height, width, height, comment, body))


def words():
    text = ('  <text x="320" y="%d" font-family="Comfortaa" font-weight="bold" font-size="%d" text-anchor="middle" '
            'fill="%s" stroke="%s" stroke-width="12" paint-order="stroke" stroke-linejoin="round">%s</text>')
    return svg(640, 320, "The two words of the match-start call, one per half.",
               text % (120, 110, "#f9d56e", INK, "READY") + "\n" + text % (280, 130, "#e8505b", INK, "GO!"))


def band():
    return svg(64, 64, "The dark band behind the call, stretched across the screen.",
               '  <rect width="64" height="64" fill="%s" fill-opacity="0.7"/>' % INK)


def tag():
    return svg(128, 48, "A player's name tag under its picture; white so the match can tint it.",
               '  <rect x="3" y="3" width="122" height="42" rx="21" fill="%s" stroke="%s" stroke-width="5"/>' % (PAPER, INK))


def dummy(n):
    if n == 4:
        # Blank: the pair arrangement leaves the fourth place's picture in view, and without a
        # fourth player nothing may show there.
        return svg(256, 256, "The stand-in picture of position 4: blank, replaced by the player's character.", "")
    return svg(256, 256, "The stand-in picture of position %d, replaced by the player's character." % n,
               '  <circle cx="128" cy="140" r="96" fill="#8d99ae" stroke="%s" stroke-width="8"/>\n'
               '  <text x="128" y="176" font-family="Comfortaa" font-weight="bold" font-size="110" '
               'text-anchor="middle" fill="%s">?</text>' % (INK, PAPER))


def texture_index(name):
    return [t[0] for t in TEXTURES].index(name)


def image(cid, name, x, y, w, h, texture, cells=1, cell=0, alpha=None):
    cast = {"name": name, "id": cid, "kind": "image", "position": [x, y, 0],
            "image": {"flags": CENTRED, "width": w, "height": h,
                      "crops": [[0, texture_index(texture), cell]]}}
    if alpha is not None:
        cast["color"] = [255, 255, 255, alpha]
    return cast


def track(prop, keys, interpolation="linear"):
    return {"property": prop, "interpolation": interpolation, "first": keys[0][0], "last": keys[-1][0], "keys": keys}


def anim(aid, name, end, bindings):
    return {"name": name, "id": aid, "end": end, "loop": False, "bindings": bindings}


SHOW = [[0, 0], [6, 255], [132, 255], [145, 0]]
FADE = [[0, 0], [8, 255], [132, 255], [145, 0]]


def tag_cast(cid, name, x, y, rgb):
    # A white plate under a picture, tinted in its position's colour.
    plate = image(cid + 1, name, 0, 0, 128, 48, "call_tag", alpha=0)
    plate["color"] = [rgb[0], rgb[1], rgb[2], 0]
    return {"name": name + "_root", "id": cid, "kind": "plain", "position": [x, y + 190, 0], "children": [plate]}


def ready_layer():
    x, y = PICTURES[3]
    fourth = "dummy_chara_tex_LL_04"
    casts = [image(4, fourth, x, y, 320, 320, fourth, alpha=0),
             image(2, "ready", 960, 540, 640, 160, "call_words", cells=2, cell=0, alpha=0),
             image(3, "go", 960, 540, 640, 160, "call_words", cells=2, cell=1, alpha=0)]

    def tracks(slide):
        b = [{"cast": "ready", "tracks": [track("alpha", [[0, 0], [10, 0], [16, 255], [96, 255], [100, 0]]),
                                          track("scaleX", [[10, 1.6], [16, 1.0]]),
                                          track("scaleY", [[10, 1.6], [16, 1.0]])]},
             {"cast": "go", "tracks": [track("alpha", [[0, 0], [100, 0], [104, 255], [132, 255], [145, 0]]),
                                       track("scaleX", [[100, 0.4], [106, 1.2], [110, 1.0]]),
                                       track("scaleY", [[100, 0.4], [106, 1.2], [110, 1.0]])]}]
        picture = [track("alpha", SHOW if slide else [[0, 0], [1, 255], [132, 255], [145, 0]])]
        if slide:
            picture.append(track("positionX", [[0, 2220], [20, x]]))
        b.append({"cast": fourth, "tracks": picture})
        return b

    return {"name": "Ready", "id": 1, "casts": casts,
            "animations": [anim(1, "in", 145, tracks(True)), anim(2, "in_short", 145, tracks(False))]}


def band_layer():
    cast = image(1, "band", 960, 540, 1920, 420, "call_band", alpha=0)
    fade = [{"cast": "band", "tracks": [track("alpha", FADE)]}]
    return {"name": "mainmenu", "id": 0, "casts": [cast],
            "animations": [anim(1, PAIR_ANIMATION, 145, fade), anim(2, ROW_ANIMATION, 145, fade)]}


def position_layer(position, lid):
    # The position's picture and tag in the row and, for positions 0 and 1, in the pair; the
    # fourth place's picture is in "Ready". Each arrangement animation shows its own casts;
    # the others keep their alpha of 0.
    rgb = TAG_COLOURS[position]
    texture = "dummy_chara_tex_LL_%02d" % (position + 1)
    row, pair = [], []
    casts = []
    x, y = PICTURES[position]
    if position < 3:
        casts.append(image(1, "picture", x, y, 320, 320, texture, alpha=0))
        row.append(("picture", SHOW))
    casts.append(tag_cast(2, "tag_plate", x, y, rgb))
    row.append(("tag_plate", FADE))
    if position < len(PAIR):
        px, py = PAIR[position]
        casts.append(image(4, "picture" + PAIR_SUFFIX, px, py, 320, 320, texture, alpha=0))
        casts.append(tag_cast(5, "tag_plate" + PAIR_SUFFIX, px, py, rgb))
        pair += [("picture" + PAIR_SUFFIX, SHOW), ("tag_plate" + PAIR_SUFFIX, FADE)]

    def shown(casts_keys):
        return [{"cast": name, "tracks": [track("alpha", keys)]} for name, keys in casts_keys]

    animations = [anim(1, PAIR_ANIMATION, 145, shown(pair)), anim(2, ROW_ANIMATION, 145, shown(row))]
    return {"name": "typ_%dp" % (position + 1), "id": lid, "casts": casts, "animations": animations}


def project():
    lists = [{"name": "call", "textures": [{"name": n, "width": w, "height": h,
                                            "cells": [[0, 0, 1, 0.5], [0, 0.5, 1, 1]] if n == "call_words"
                                            else [[0, 0, 1, 1]]} for n, w, h in TEXTURES]}]
    # Drawn in this order: the band, the pictures and tags, then the words over them.
    layers = [band_layer()] + [position_layer(p, 2 + p) for p in range(4)] + [ready_layer()]
    return {"frameRate": 60, "startScene": 0, "textureLists": lists,
            "scenes": [{"name": "call", "id": 0, "width": 1920, "height": 1080, "layers": layers}]}


def main():
    folder = os.path.join("assets", "nubi", "nubi2P", "nubi2P.narc")
    with open(os.path.join(folder, "08-call.json"), "w") as f:
        json.dump(project(), f, indent=1)
        f.write("\n")
    pack = os.path.join(folder, "09-call.texpack")
    shutil.rmtree(pack, ignore_errors=True)
    os.makedirs(pack)
    pictures = {"call_words": words(), "call_band": band(), "call_tag": tag()}
    for n in range(1, 5):
        pictures["dummy_chara_tex_LL_%02d" % n] = dummy(n)
    for name, text in pictures.items():
        with open(os.path.join(pack, name + ".dds.svg"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
