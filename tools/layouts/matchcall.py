#!/usr/bin/env python3
"""Writes the match-start call into the match archive: assets/nubi/nubi2P/nubi2P.narc/
08-call.json (the layout project) and 09-call.texpack/ (its pictures).

The scene "call" has the layer "Ready" (the two words of the call and the pictures in two
arrangements: "dummy_chara_tex_LL_01" to "_04" stand left to right over the four fields of the
row layout, one per display position, and "dummy_chara_tex_LL_01_2p" and "_02_2p" stand at the
far left and the far right for a two-player call; the match hides the arrangement it does not
use), one name-tag layer per display position ("typ_1p" to "typ_4p": a tag under each of the
position's pictures, which the match tints with its player's colour through the animations
"typ_blue", "typ_red", "typ_green" and "typ_yellow") and a band behind everything ("mainmenu"). The colour animations run as long as the call. "in" is the whole call: the pictures slide in, "READY" from
frame 10, "GO!" from frame 100, all gone by frame 145. "in_short" is the call of a game that
follows another: no slide, the same words at the same frames. The match puts each player's
large character picture over its position's dummy picture.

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
COLOURS = {"typ_blue": (63, 114, 175), "typ_red": (232, 80, 91), "typ_green": (20, 177, 171),
           "typ_yellow": (249, 213, 110)}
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


def ready_layer():
    places = [("dummy_chara_tex_LL_%02d" % n, n, x, y) for n, (x, y) in enumerate(PICTURES, 1)]
    places += [("dummy_chara_tex_LL_%02d%s" % (n, PAIR_SUFFIX), n, x, y) for n, (x, y) in enumerate(PAIR, 1)]
    casts = [image(cid, name, x, y, 320, 320, "dummy_chara_tex_LL_%02d" % n, alpha=0)
             for cid, (name, n, x, y) in enumerate(places, 4)]
    # The words come after the pictures, so they are drawn over the inner faces of the row.
    casts += [image(2, "ready", 960, 540, 640, 160, "call_words", cells=2, cell=0, alpha=0),
              image(3, "go", 960, 540, 640, 160, "call_words", cells=2, cell=1, alpha=0)]

    def words_tracks(slide):
        b = [{"cast": "ready", "tracks": [track("alpha", [[0, 0], [10, 0], [16, 255], [96, 255], [100, 0]]),
                                          track("scaleX", [[10, 1.6], [16, 1.0]]),
                                          track("scaleY", [[10, 1.6], [16, 1.0]])]},
             {"cast": "go", "tracks": [track("alpha", [[0, 0], [100, 0], [104, 255], [132, 255], [145, 0]]),
                                       track("scaleX", [[100, 0.4], [106, 1.2], [110, 1.0]]),
                                       track("scaleY", [[100, 0.4], [106, 1.2], [110, 1.0]])]}]
        for name, _, x, _ in places:
            tracks = [track("alpha", [[0, 0], [6 if slide else 1, 255], [132, 255], [145, 0]])]
            if slide:
                start = -300 if x < 960 else 2220
                tracks.append(track("positionX", [[0, start], [20, x]]))
            b.append({"cast": name, "tracks": tracks})
        return b

    return {"name": "Ready", "id": 1, "casts": casts,
            "animations": [anim(1, "in", 145, words_tracks(True)), anim(2, "in_short", 145, words_tracks(False))]}


def band_layer():
    cast = image(1, "band", 960, 540, 1920, 420, "call_band", alpha=0)
    fade = [{"cast": "band", "tracks": [track("alpha", [[0, 0], [8, 255], [132, 255], [145, 0]])]}]
    return {"name": "mainmenu", "id": 0, "casts": [cast],
            "animations": [anim(1, "in", 145, fade), anim(2, "in_short", 145, fade)]}


def tag_layer(position, lid):
    # A tag under each picture of the position: the row's, and the pair's for positions 0 and 1.
    places = [("tag", "tag_plate", PICTURES[position])]
    if position < len(PAIR):
        places.append(("tag" + PAIR_SUFFIX, "tag_plate" + PAIR_SUFFIX, PAIR[position]))
    casts = [{"name": tag, "id": 1 + 2 * i, "kind": "plain", "position": [x, y + 190, 0],
              "children": [image(2 + 2 * i, plate, 0, 0, 128, 48, "call_tag", alpha=0)]}
             for i, (tag, plate, (x, y)) in enumerate(places)]
    plates = [plate for _, plate, _ in places]
    # The tags come and go with the call; "in" and "in_short" show them untinted, and the
    # colour animations that the match plays over them instead tint them as they come.
    fade = track("alpha", [[0, 0], [8, 255], [132, 255], [145, 0]])
    animations = [anim(n, name, 145, [{"cast": plate, "tracks": [
        fade, track("red", [[0, rgb[0]], [145, rgb[0]]], "constant"), track("green", [[0, rgb[1]], [145, rgb[1]]], "constant"),
        track("blue", [[0, rgb[2]], [145, rgb[2]]], "constant")]} for plate in plates])
        for n, (name, rgb) in enumerate(COLOURS.items(), 1)]
    shown = [{"cast": plate, "tracks": [fade]} for plate in plates]
    animations += [anim(5, "in", 145, shown), anim(6, "in_short", 145, shown)]
    return {"name": "typ_%dp" % (position + 1), "id": lid, "casts": casts, "animations": animations}


def project():
    lists = [{"name": "call", "textures": [{"name": n, "width": w, "height": h,
                                            "cells": [[0, 0, 1, 0.5], [0, 0.5, 1, 1]] if n == "call_words"
                                            else [[0, 0, 1, 1]]} for n, w, h in TEXTURES]}]
    layers = [band_layer(), ready_layer()]
    layers += [tag_layer(p, 2 + p) for p in range(4)]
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
