#!/usr/bin/env python3
"""Writes the layouts and pictures of the match's cut-ins and result windows into assets/.

What it writes:
  cutin/cutin_4p/cutin_4p.narc              the cut-ins of matches of three and four players
  cutin/cutin_2p|4p/cutin_chara_tex_*.narc  each character's cut-in pictures (recipes)
  nubi/sousai_4p/sousai_4p.narc             the offset bars of three and four players
  nubi/sousai_2p|4p/sousai_chara_tex_*.narc each character's offset picture (recipes)
  nubi/nubi2P/nubi2P.narc members 23, 24    the finish cut-in
  nubi/result/result_01 .. result_05        the winner dialogue and the point displays
  vost/text/win_dialogue, vost/text/ingame  their fonts and text tables

Layers, casts, animations and texture names are the names the game looks up; places, sizes
and pictures are this file's choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/results.py
"""

import json
import os
import shutil

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
CENTRED = 2097152  # image flag: the picture is centred on its cast
TEXT_MODE = 256  # image flag: the cast shows a text of glyphs
TEXT_CENTRED = 1 << 2  # text flag: the text stands in the middle of its cast
INK, PAPER, ACCENT, PANEL, DARK = "#1c2133", "#ffffff", "#f0a020", "#2f5f9e", "#101522"
FONT = "Comfortaa"
STYLE = "nubi/nubi2P/nubi_tide.dat.packed.pieces"

# Character codes by character id (they name the per-character archives).
CODES = ["k04", "k03", "k16", "k08", "k22", "k19", "k20", "k13", "k06", "k09", "k17", "k14",
         "k23", "k02", "k12", "k15", "k07", "k24", "k10", "k21", "k05", "k18", "k11", "k01"]


# -- Files ------------------------------------------------------------------------------------

def write(relative, text):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def fresh(relative):
    path = os.path.join(ROOT, relative)
    if os.path.isdir(path):
        shutil.rmtree(path)
    os.makedirs(path)


def svg(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (width, height, width, height, body))


def plate(width, height, fill, opacity=1.0, radius=16):
    return svg(width, height, '<rect x="2" y="2" width="%d" height="%d" rx="%d" fill="%s" fill-opacity="%s" '
               'stroke="%s" stroke-width="4"/>' % (width - 4, height - 4, radius, fill, opacity, INK))


def words(texts, width, height, size, fill=PAPER, stroke=INK):
    """One word per row; each row is one cell of the texture."""
    rows = []
    for i, text in enumerate(texts):
        rows.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="%s" stroke="%s" '
                    'stroke-width="3" paint-order="stroke" text-anchor="middle">%s</text>'
                    % (width // 2, i * height + height // 2 + size // 3, FONT, size, fill, stroke, text))
    return svg(width, height * len(texts), "\n".join(rows))


def stand_in(size, label):
    """The picture a character's own picture replaces."""
    return svg(size, size, '<rect x="4" y="4" width="%d" height="%d" rx="24" fill="#5a6a8a" stroke="%s" stroke-width="6"/>'
               '<text x="%d" y="%d" font-family="%s" font-size="%d" fill="%s" text-anchor="middle">%s</text>'
               % (size - 8, size - 8, INK, size // 2, size // 2 + 10, FONT, size // 8, PAPER, label))


def rows_cells(count):
    return [[0, i / count, 1, (i + 1) / count] for i in range(count)]


class Project:
    """A layout with one texture list; pictures go into its texture pack."""

    def __init__(self, name):
        self.name = name
        self.textures = []
        self.pictures = {}
        self.scenes = []

    def texture(self, name, width, height, picture, cells=None):
        self.textures.append({"name": name, "width": width, "height": height, "cells": cells or [[0, 0, 1, 1]]})
        self.pictures[name] = picture
        return len(self.textures) - 1

    def save(self, folder, layout_member, pack_member):
        fresh(folder)
        layout = {"frameRate": 60, "startScene": 0, "textureLists": [{"name": self.name, "textures": self.textures}],
                  "scenes": self.scenes}
        write(os.path.join(folder, "%s.json" % layout_member), json.dumps(layout, indent=1) + "\n")
        for name, picture in self.pictures.items():
            write(os.path.join(folder, "%s.texpack" % pack_member, "%s.dds.svg" % name), picture)


def image(name, cid, x, y, w, h, tex, cell=0, hidden=False, user=None, patterns=0):
    """An image cast showing one cell; with `patterns`, its crop table lists that many cells
    of the texture, the image patterns the game picks from (cell `cell` shown first)."""
    crops = [[0, tex, i] for i in range(patterns)] if patterns else [[0, tex, cell]]
    cast = {"name": name, "id": cid, "kind": "image", "position": [x, y, 0],
            "image": {"flags": CENTRED, "width": w, "height": h, "crops": crops}}
    if hidden:
        cast["hidden"] = True
    if user:
        cast["userData"] = user
    return cast


def glyph_text(name, cid, x, y, w, h, tex, characters, string=""):
    """An image cast that shows a text of glyphs, one cell of the texture a character, in the
    middle of the cast."""
    glyphs = [{"code": ord(ch), "cell": [0, tex, i]} for i, ch in enumerate(characters)]
    return {"name": name, "id": cid, "kind": "image", "position": [x, y, 0],
            "image": {"flags": TEXT_MODE | CENTRED, "width": w, "height": h, "crops": [],
                      "text": {"string": string, "glyphs": glyphs, "flags": TEXT_CENTRED}}}


def plain(name, cid, x, y, user=None, children=None):
    cast = {"name": name, "id": cid, "kind": "plain", "position": [x, y, 0]}
    if user:
        cast["userData"] = user
    if children:
        cast["children"] = children
    return cast


def anchor(name, cid, x, y, user=None):
    """Where a text stands: the game places texts by a cast's position around the screen
    centre with y up, so the anchor at screen pixel (x, y) holds (x - 960, 540 - y)."""
    return plain(name, cid, x - 960, 540 - y, user=user)


def track(prop, keys, last):
    return {"property": prop, "interpolation": "linear", "first": 0, "last": last, "keys": keys}


def anim(name, aid, end, bindings, loop=False):
    return {"name": name, "id": aid, "end": end, "loop": loop, "bindings": bindings}


def fade(cast, end, start, stop):
    return {"cast": cast, "tracks": [track("alpha", [[0, start], [end, stop]], end)]}


def in_loop_out(root, extra=None, in_end=20, loop_end=40, out_end=16):
    """The usual trio on a root cast: "in" fades and grows in, "loop" breathes, "out" fades."""
    animations = [
        anim("in", 1, in_end, [{"cast": root, "tracks": [track("alpha", [[0, 0], [in_end, 255]], in_end),
                                                         track("scaleY", [[0, 0.2], [in_end, 1.0]], in_end)]}]),
        anim("loop", 2, loop_end, [{"cast": root, "tracks": [track("scaleX", [[0, 1.0], [loop_end // 2, 1.02],
                                                                               [loop_end, 1.0]], loop_end)]}]),
        anim("out", 3, out_end, [fade(root, out_end, 255, 0)]),
    ]
    return animations + (extra or [])


def layer(name, lid, casts, animations, hidden=False):
    out = {"name": name, "id": lid, "casts": casts, "animations": animations}
    if hidden:
        out["hidden"] = True
    return out


def scene(name, layers):
    return {"name": name, "id": 0, "width": 1920, "height": 1080, "layers": layers}


def pose(name, aid, cast, prop_values, end=1):
    """A one-frame pose animation: each (property, value) held."""
    return anim(name, aid, end, [{"cast": cast, "tracks": [track(p, [[0, v], [end, v]], end) for p, v in prop_values]}])


# -- Cut-ins ----------------------------------------------------------------------------------

def merge_entry_motion(layout):
    """A cut-in layer plays one animation: the one its player's position (or colour) picks.
    Each of those carries the entry motion of "in" as well, so the picture still flies in."""
    for s in layout["scenes"]:
        for l in s["layers"]:
            entry = next((a for a in l["animations"] if a["name"] == "in"), None)
            if not entry:
                continue
            for a in l["animations"]:
                if a["name"] == "in":
                    continue
                for b in entry["bindings"]:
                    target = next((t for t in a["bindings"] if t["cast"] == b["cast"]), None)
                    if target is None:
                        target = {"cast": b["cast"], "tracks": []}
                        a["bindings"].append(target)
                    have = {t["property"] for t in target["tracks"]}
                    target["tracks"] += [dict(t) for t in b["tracks"] if t["property"] not in have]
                a["end"] = max(a["end"], entry["end"])
    return layout


def cutin_2p():
    """The two-player cut-ins: their position and colour animations take the entry motion."""
    path = os.path.join(ROOT, "cutin/cutin_2p/cutin_2p.narc/00-cutin_2p.json")
    layout = merge_entry_motion(json.load(open(path)))
    write("cutin/cutin_2p/cutin_2p.narc/00-cutin_2p.json", json.dumps(layout, indent=1) + "\n")


# Where the fields of three and four players stand (the row of the 8-player layout): left edges
# by display position, 380 wide, from y 240; a cut-in stands over the middle of its field.
ROW_FIELD_LEFTS = (142, 560, 980, 1398)
ROW_FIELD_WIDTH = 380
ROW_CUTIN_Y = 540


def cutin_4p():
    """The cut-ins of three and four players: the two-player scenes, each over its player's field.
    Every position animation puts the picture at the screen's top-left corner, and the scene
    "layouts" moves a player's whole cut-in from there to its field (casts "1p" to "4p"). The
    Blaze cut-in plays "typ_1p" for every player, so the place cannot come from the position
    animations."""
    source = json.load(open(os.path.join(ROOT, "cutin/cutin_2p/cutin_2p.narc/00-cutin_2p.json")))
    text = json.dumps(source).replace("_2p_", "_4p_").replace("cutin_2p", "cutin_4p")
    layout = json.loads(text)
    for s in layout["scenes"]:
        for l in s["layers"]:
            for a in l["animations"]:
                if a["name"] in ("typ_1p", "typ_2p", "typ_3p", "typ_4p"):
                    for b in a["bindings"]:
                        for t in b["tracks"]:
                            if t["property"] in ("positionX", "positionY"):
                                t["keys"] = [[k[0], 0] for k in t["keys"]]
    casts = [plain("%dp" % (n + 1), n + 1, left + ROW_FIELD_WIDTH // 2, ROW_CUTIN_Y)
             for n, left in enumerate(ROW_FIELD_LEFTS)]
    places = scene("layouts", [layer("layouts", 0, casts, [])])
    places["id"] = len(layout["scenes"])
    layout["scenes"].append(places)
    folder = "cutin/cutin_4p/cutin_4p.narc"
    fresh(folder)
    write(os.path.join(folder, "00-cutin_4p.json"), json.dumps(layout, indent=1) + "\n")
    pack_from = os.path.join(ROOT, "cutin/cutin_2p/cutin_2p.narc/01-cutin_2p.packed.texpack")
    for name in os.listdir(pack_from):
        with open(os.path.join(pack_from, name)) as f:
            write(os.path.join(folder, "01-cutin_4p.packed.texpack", name.replace("_2p_", "_4p_")), f.read())


def picture_recipes():
    """Each character's cut-in pictures (entry 0 Blaze, 1 counter-attack, 2-4 the chain
    kinds) and offset picture, drawn as that character."""
    # The generator finds the character a code names in the game's code table.
    def recipe(count, code, size):
        return ("# The pictures of character %s.\nkind pictures\ncount %d\ncode %s\nsize %d\nstyle %s\n"
                % (code[:3], count, code, size, STYLE))
    two_p_variants = list(CODES) + ["k16_2p", "k20_2p"]
    for code in two_p_variants:
        write("cutin/cutin_2p/cutin_chara_tex_2p_%s.narc.icons" % code, recipe(5, code, 128))
        write("nubi/sousai_2p/sousai_chara_tex_%s.narc.icons" % code, recipe(1, code, 128))
    for code in CODES:
        write("cutin/cutin_4p/cutin_chara_tex_4p_%s.narc.icons" % code, recipe(5, code, 96))
        write("nubi/sousai_4p/sousai_chara_tex_%s.narc.icons" % code, recipe(1, code, 96))


def sousai_4p():
    """One small offset bar per player; each player's cut-in keeps only its own layer."""
    p = Project("sousai_4p")
    frame = p.texture("sousai_frame", 512, 48, plate(512, 48, DARK, 0.85))
    left = p.texture("sousai_bar_left", 256, 24, plate(256, 24, "#3d8df0", radius=10))
    right = p.texture("sousai_bar_right", 256, 24, plate(256, 24, "#f04d3d", radius=10))
    word = p.texture("sousai_word", 256, 48, words(["OFFSET"], 256, 48, 32, ACCENT))
    dummies = [p.texture("dummy_sousai_chara_tex_%dp" % (i + 1), 96, 96, stand_in(96, "%dP" % (i + 1))) for i in range(4)]
    layers = []
    places = [(480, 120), (1440, 120), (480, 660), (1440, 660)]
    for i, (x, y) in enumerate(places):
        casts = [plain("root", 1, 0, 0, children=[
            image("frame", 2, x, y, 512, 48, frame),
            image("bar_left", 3, x - 128, y, 256, 24, left),
            image("bar_right", 4, x + 128, y, 256, 24, right),
            image("word", 5, x, y - 44, 256, 48, word),
            image("chara", 6, x - 300, y, 96, 96, dummies[i]),
        ])]
        animations = [
            anim("in", 1, 16, [{"cast": "root", "tracks": [track("alpha", [[0, 0], [16, 255]], 16)]}]),
            anim("loop", 2, 24, [{"cast": "word", "tracks": [track("scaleX", [[0, 1.0], [12, 1.1], [24, 1.0]], 24)]}]),
            anim("length", 3, 100, [
                {"cast": "bar_left", "tracks": [track("scaleX", [[0, 0.0], [100, 2.0]], 100),
                                                track("positionX", [[0, x - 256], [100, x]], 100)]},
                {"cast": "bar_right", "tracks": [track("scaleX", [[0, 2.0], [100, 0.0]], 100),
                                                 track("positionX", [[0, x + 256], [100, x]], 100)]}]),
            anim("out_win", 4, 24, [fade("root", 24, 255, 0)]),
            anim("out_lose", 5, 24, [fade("root", 24, 255, 0)]),
            anim("out_draw", 6, 24, [fade("root", 24, 255, 0)]),
        ]
        layers.append(layer("sousai_%dp" % (i + 1), i, casts, animations))
    p.scenes = [scene("sousai_4p", layers)]
    p.save("nubi/sousai_4p/sousai_4p.narc", "00-sousai_4p", "01-sousai_4p.packed")


def finish():
    """The finish cut-in of a decided match: a band with its word ("in", "loop" twice, "out")."""
    p = Project("finish")
    band = p.texture("finish_band", 1024, 160, plate(1024, 160, DARK, 0.85, radius=24))
    word = p.texture("finish_word", 640, 128, words(["FINISH!"], 640, 128, 96, ACCENT))
    casts = [plain("root", 1, 0, 0, children=[image("band", 2, 960, 540, 1920, 200, band),
                                               image("word", 3, 960, 540, 640, 128, word)])]
    animations = [
        anim("in", 1, 18, [{"cast": "band", "tracks": [track("scaleY", [[0, 0.0], [10, 1.0]], 18)]},
                           {"cast": "word", "tracks": [track("scaleX", [[0, 3.0], [18, 1.0]], 18),
                                                       track("alpha", [[0, 0], [18, 255]], 18)]}]),
        # Not a looping animation: the cut-in counts its ends and rewinds it.
        anim("loop", 2, 30, [{"cast": "word", "tracks": [track("scaleX", [[0, 1.0], [15, 1.08], [30, 1.0]], 30),
                                                         track("scaleY", [[0, 1.0], [15, 1.08], [30, 1.0]], 30)]}]),
        anim("out", 3, 16, [fade("root", 16, 255, 0)]),
    ]
    p.scenes = [scene("finish", [layer("finish", 0, casts, animations)])]
    folder = "nubi/nubi2P/nubi2P.narc"
    for stale in ("23-finish.json", "24-finish.texpack"):
        path = os.path.join(ROOT, folder, stale)
        if os.path.isdir(path):
            shutil.rmtree(path)
    layout = {"frameRate": 60, "startScene": 0, "textureLists": [{"name": "finish", "textures": p.textures}],
              "scenes": p.scenes}
    write(os.path.join(folder, "23-finish.json"), json.dumps(layout, indent=1) + "\n")
    for name, picture in p.pictures.items():
        write(os.path.join(folder, "24-finish.texpack", "%s.dds.svg" % name), picture)


# -- Result windows ---------------------------------------------------------------------------

def typ_poses(cast, first_id, count, x0, step):
    return [pose("typ_%dp" % (i + 1), first_id + i, cast, [("positionX", x0 + i * step)]) for i in range(count)]


def tournament_end(root, aid, end=30):
    """The champion page of a tournament: the dialogue comes in slower and larger."""
    return anim("in_tournament_end", aid, end, [{"cast": root, "tracks": [
        track("alpha", [[0, 0], [end, 255]], end), track("scaleX", [[0, 1.4], [end, 1.0]], end),
        track("scaleY", [[0, 1.4], [end, 1.0]], end)]}])


# The winner dialogue's panel: its centre in screen pixels and its size. The league display,
# which comes up over it, stands on the same centre.
DIALOGUE_X, DIALOGUE_Y = 960, 560
DIALOGUE_W, DIALOGUE_H = 1100, 560


def centred_on(root, cid, x, y, children):
    """A root at screen pixel (x, y) over `children`, made at their screen pixels: what the
    root plays (growing in, breathing) it plays around that place."""
    for child in children:
        child["position"][0] -= x
        child["position"][1] -= y
    return plain(root, cid, x, y, children=children)


def texts_centred_on(root, cid, y, children):
    """The same for texts: a root at screen row y as text anchors hold it (around the screen's
    centre, y up) over `children`, anchors made at their screen pixels."""
    for child in children:
        child["position"][1] += y - 540
    return plain(root, cid, 0, 540 - y, children=children)


def on_panel(root, cid, children):
    return centred_on(root, cid, DIALOGUE_X, DIALOGUE_Y, children)


def texts_on_panel(root, cid, children):
    return texts_centred_on(root, cid, DIALOGUE_Y, children)


PREVIEW_GLYPHS = "AEMN"


def result_01():
    """The winner dialogue: the winner's picture, a heading with two stars, the name and icon.
    Every part stands on a root at the panel's centre and plays the same entry on it, so the
    whole dialogue grows in around that centre: nothing of it stands at its resting place off
    the panel while the panel is still coming in. The name follows its cast (a text anchor
    around the screen's centre with y up), so its root is the same centre in those terms."""
    p = Project("result_01")
    panel = p.texture("result_panel", 512, 256, plate(512, 256, PANEL, radius=28))
    # Two headings: the winner of a match, and the end of a single arcade play, which shows
    # its player however the play ended.
    heading = p.texture("result_heading", 512, 192, words(["WINNER", "RESULT"], 512, 96, 72, ACCENT), rows_cells(2))
    star = p.texture("result_star", 64, 64, svg(64, 64, '<polygon points="32,2 40,24 62,24 44,38 51,60 32,47 13,60 20,38 2,24 24,24" '
                                                      'fill="%s" stroke="%s" stroke-width="3"/>' % (ACCENT, INK)))
    chara = p.texture("dummy_chr_result", 256, 256, stand_in(256, "winner"))
    frame = p.texture("dummy_playericon_frame_m", 96, 96, stand_in(96, "frame"))
    bg = p.texture("dummy_playericon_bg_m", 96, 96, stand_in(96, "bg"))
    icon = p.texture("dummy_playericon_chara_m", 96, 96, stand_in(96, "icon"))
    preview = p.texture("text_winner_glyphs", 40, 4 * 48, words(list(PREVIEW_GLYPHS), 40, 48, 40), rows_cells(4))

    # The name: its root at the panel's centre as a text anchor holds it, the name beside it
    # where it stands on the panel. The text takes its cast's own alpha, so the cast fades.
    name_root = texts_on_panel("name_text_root", 1, [
        anchor("Ms_Systemfont", 2, 1130, 640, user={"font_align_h": 0, "font_align_v": 1})])
    # The same entry as the other parts; it is held four frames longer, so the dialogue,
    # which waits on this layer, takes the entry as ended once every part has come in.
    name_animations = [
        anim("in", 1, 24, [{"cast": "name_text_root", "tracks": [track("scaleY", [[0, 0.2], [20, 1.0], [24, 1.0]], 24)]},
                           {"cast": "Ms_Systemfont", "tracks": [track("alpha", [[0, 0], [20, 255], [24, 255]], 24)]}]),
        anim("loop", 2, 40, [{"cast": "name_text_root", "tracks": [
            track("scaleX", [[0, 1.0], [20, 1.02], [40, 1.0]], 40)]}]),
        anim("out", 3, 16, [fade("Ms_Systemfont", 16, 255, 0)]),
    ]
    layers = [
        layer("bg", 0, [on_panel("bg_root", 1, [
            image("panel", 2, 960, 560, DIALOGUE_W, DIALOGUE_H, panel)])],
              in_loop_out("bg_root", typ_poses("bg_root", 10, 8, DIALOGUE_X, 0) + [tournament_end("bg_root", 20)])),
        # "text_winner" holds the editor's preview of where the winner's name goes; the
        # dialogue clears it, as the name is written in the system font on "Ms_Systemfont".
        layer("Charactor", 1, [on_panel("chara_root", 1, [
            image("chara", 2, 700, 560, 420, 420, chara),
            glyph_text("text_winner", 3, 1180, 420, 240, 48, preview, PREVIEW_GLYPHS, "NAME")])],
              in_loop_out("chara_root", [tournament_end("chara_root", 10)])),
        layer("Midasi", 2, [on_panel("heading_root", 1, [
            image("heading", 2, 960, 330, 512, 96, heading, patterns=2)])],
              in_loop_out("heading_root")),
        layer("Midasi_Star1", 3, [on_panel("star1_root", 1, [
            image("star1", 2, 660, 330, 64, 64, star)])], in_loop_out("star1_root")),
        layer("Midasi_Star2", 4, [on_panel("star2_root", 1, [
            image("star2", 2, 1260, 330, 64, 64, star)])], in_loop_out("star2_root")),
        layer("username", 5, [on_panel("name_root", 1, [
            image("icon_bg", 2, 1060, 640, 96, 96, bg),
            image("icon_chara", 3, 1060, 640, 96, 96, icon),
            image("icon_frame", 4, 1060, 640, 96, 96, frame)])],
              in_loop_out("name_root", typ_poses("name_root", 10, 8, DIALOGUE_X, 0))),
        # Watched by the dialogue: its "in" ends last.
        layer("Systemfont", 6, [name_root], name_animations),
    ]
    p.scenes = [scene("result_01", layers)]
    p.save("nubi/result/result_01/result_01.narc", "00-result_01", "01-result_01.packed")


def result_02():
    """The normal display: how the match was finished ("finish", six patterns) or the reward
    of a network match ("reward")."""
    p = Project("result_02")
    panel = p.texture("point_panel", 512, 128, plate(512, 128, PANEL))
    finishes = p.texture("point_finish", 512, 576,
                         words(["FINISH!", "CHAIN FINISH", "ATTACK FINISH", "SPECIAL FINISH", "FINISH!", "TOP OUT"], 512, 96, 52, ACCENT),
                         rows_cells(6))
    reward = p.texture("point_reward", 512, 96, words(["REWARD"], 512, 96, 56, ACCENT))
    pattern = anim("pattern", 4, 5, [{"cast": "finish_word", "tracks": [
        {"property": "crop0", "interpolation": "constant", "first": 0, "last": 5,
         "keys": [[i, i] for i in range(6)]}]}])
    # The display writes the chain number once, where its cast stands when the display is
    # built, and the number does not move after: the banner grows in and breathes around its
    # own centre (the root stands there), so the number is on the banner from the first frame
    # of its entry, and the number's cast stands beside the root, not moved by it.
    layers = [
        layer("finish", 0, [plain("finish_root", 1, 960, 960, children=[
            image("finish_panel", 2, 0, 0, 900, 150, panel), image("finish_word", 3, 0, 0, 512, 96, finishes, patterns=6)]),
            anchor("num_info_rensa", 4, 1300, 960, user={"font_type": 1, "font_align_h": 1, "font_align_v": 1})],
              in_loop_out("finish_root", [pattern])),
        layer("reward", 1, [plain("reward_root", 1, 0, 0, children=[
            image("reward_panel", 2, 960, 960, 900, 150, panel),
            image("reward_word", 3, 960, 960, 512, 96, reward)])], in_loop_out("reward_root")),
    ]
    p.scenes = [scene("result_02", layers)]
    p.save("nubi/result/result_02/result_02.narc", "00-result_02", "01-result_02.packed")


def result_05():
    """The single-play display: score, a new-record mark and the consecutive wins."""
    p = Project("result_05")
    panel = p.texture("single_panel", 512, 256, plate(512, 256, PANEL, radius=28))
    labels = p.texture("single_labels", 384, 192, words(["SCORE", "WINS"], 384, 96, 52), rows_cells(2))
    record = p.texture("single_record", 384, 96, words(["NEW RECORD!"], 384, 96, 48, ACCENT))
    num = {"font_type": 1, "font_align_h": 2, "font_align_v": 1}
    # It comes up while the result dialogue (whose panel spans y 280..840) is still shown, so it
    # stands as one row under that panel, where the normal display's finish panel stands too:
    # each number right of its label, the new-record mark at the row's end. As there, the
    # numbers are written once where their casts stand: the row grows in around its own centre
    # and the numbers' casts stand beside its root.
    casts = [plain("single_root", 1, 960, 960, children=[
        image("panel", 2, 0, 0, 1560, 150, panel),
        image("label_score", 3, 360 - 960, 0, 300, 75, labels, 0), image("label_wins", 4, 1080 - 960, 0, 300, 75, labels, 1),
        image("new_score", 7, 1560 - 960, 0, 300, 75, record, hidden=True)]),
        anchor("num_score", 5, 880, 960, user=num), anchor("num_kachinuki", 6, 1340, 960, user=num)]
    p.scenes = [scene("result_05", [layer("result05", 0, casts, in_loop_out("single_root"))])]
    p.save("nubi/result/result_05/result_05.narc", "00-result_05", "01-result_05.packed")


# The league display stands while the winner dialogue still shows, on the same draw layer and
# drawn behind it: it is a band under the dialogue's panel (which spans y 280..840), where the
# point displays after it stand too, clear of the credit line at the foot of the screen. Its
# centre and size in screen pixels.
BAND_X, BAND_Y = 960, 940
BAND_W, BAND_H = 1840, 186
# The box of the player's totals in the band: its centre and size, and where its four texts
# stand in it (columns and rows from its top-left corner): wins and losses on the first row,
# rank and rating on the second, each named by a label at its left.
LEAGUE_BOX_X, LEAGUE_BOX_Y = 1000, 940
LEAGUE_BOX_W, LEAGUE_BOX_H = 720, 164
LEAGUE_TEXT_COLUMNS = (250, 590)
LEAGUE_TEXT_ROWS = (50, 114)
LEAGUE_LABELS = (("WINS", "LOSSES"), ("RANK", "RATING"))
LEAGUE_LABEL_X = (24, 370)
DIGITS = "0123456789"


def league_box():
    """The box of the player's totals, drawn at its own size with the labels of its texts."""
    labels = ['<text x="%d" y="%d">%s</text>' % (LEAGUE_LABEL_X[column], LEAGUE_TEXT_ROWS[row] + 8,
                                                 LEAGUE_LABELS[row][column])
              for column in range(2) for row in range(2)]
    return svg(LEAGUE_BOX_W, LEAGUE_BOX_H,
               "<!-- The league result's box, drawn at its own size: what each of the four texts over it is\n"
               "     (the player's league wins and losses, rank and rating; the texts stand at x %d and %d). -->\n"
               '<rect x="4" y="4" width="%d" height="%d" rx="28" fill="%s" fill-opacity="1.0" stroke="%s" '
               'stroke-width="6"/>\n'
               '<g font-family="%s" font-weight="bold" font-size="22" fill="#f2b233">\n%s\n</g>'
               % (LEAGUE_TEXT_COLUMNS + (LEAGUE_BOX_W - 8, LEAGUE_BOX_H - 8, PANEL, INK, FONT, "\n".join(labels))))


def result_04():
    """The league display: one status layer per league outcome, the totals, rank and rating,
    as a band under the winner dialogue's panel (see BAND_X). The outcome stands at the band's
    left (its heading over the result, the arrow beside it), the totals in the middle, the
    matches left at the right. Like the dialogue it grows in around its centre, texts with it."""
    p = Project("result_04")
    window = p.texture("league_window", 920, 106, plate(920, 106, PANEL, radius=24))
    box = p.texture("league_panel", LEAGUE_BOX_W, LEAGUE_BOX_H, league_box())
    status = p.texture("league_status", 640, 480,
                       words(["LEAGUE MATCH", "PROMOTED!", "DEMOTED", "STAYED UP", "NOT PROMOTED"], 640, 96, 60, ACCENT),
                       rows_cells(5))
    result = p.texture("league_result", 384, 192, words(["WIN", "LOSE"], 384, 96, 64), rows_cells(2))
    leagues = p.texture("league_numbers", 256, 960, words(["League %d" % n for n in range(1, 16)], 256, 64, 40),
                        rows_cells(15))
    arrows = p.texture("league_arrows", 128, 256, svg(128, 256,
                       '<polygon points="64,8 120,120 8,120" fill="#3dd06a" stroke="%s" stroke-width="4"/>'
                       '<polygon points="64,248 120,136 8,136" fill="#f04d3d" stroke="%s" stroke-width="4"/>' % (INK, INK)),
                       rows_cells(2))
    left = p.texture("league_left", 384, 64, words(["matches left"], 384, 64, 36))
    count_plate = p.texture("league_count_plate", 128, 96, plate(128, 96, DARK, radius=20))
    digits = p.texture("league_digits", 32, 480, words(list(DIGITS), 32, 48, 40), rows_cells(10))

    heading_y, result_y = 893, 985
    layers = [layer("SubStatus", 5, [centred_on("sub_root", 1, BAND_X, BAND_Y, [
        image("league_window", 2, BAND_X, BAND_Y, BAND_W, BAND_H, window),
        image("sub_panel", 3, LEAGUE_BOX_X, LEAGUE_BOX_Y, LEAGUE_BOX_W, LEAGUE_BOX_H, box)])],
        in_loop_out("sub_root"), hidden=True)]
    for i in range(5):
        name = "Status%02d" % (i + 1)
        casts = [image(name + "_heading", 2, 330, heading_y, 520, 78, status, i)]
        if i == 0:
            # The count of matches left is the cast's own text, on a plate of its own.
            casts += [image("Status01_Win", 3, 250, result_y, 288, 72, result, 0),
                      image("Status01_WinShadow", 4, 253, result_y + 3, 288, 72, result, 0),
                      image("Status01_Lose", 5, 250, result_y, 288, 72, result, 1),
                      image("Status01_LoseShadow", 6, 253, result_y + 3, 288, 72, result, 1),
                      image("Status01_RenshoLimit", 7, 1560, BAND_Y, 300, 50, left),
                      image("Cast_0129", 8, 1775, BAND_Y, 120, 84, count_plate),
                      glyph_text("Font_RenshoLimit", 9, 1775, BAND_Y, 100, 48, digits, DIGITS)]
        if i in (1, 2):
            casts.append(image("Status%02d_League" % (i + 1), 3, 250, result_y, 256, 64, leagues, patterns=15))
        layers.append(layer(name, i, [centred_on(name + "_root", 1, BAND_X, BAND_Y, casts)],
                            in_loop_out(name + "_root"), hidden=True))
    # The texts on the box.
    box_left, box_top = LEAGUE_BOX_X - LEAGUE_BOX_W // 2, LEAGUE_BOX_Y - LEAGUE_BOX_H // 2
    texts = [anchor("SystemFont%02d" % (i + 1), i + 2, box_left + LEAGUE_TEXT_COLUMNS[i % 2],
                    box_top + LEAGUE_TEXT_ROWS[i // 2],
                    user={"font_type": 0 if i != 2 else 1, "font_align_h": 1, "font_align_v": 1}) for i in range(4)]
    layers.append(layer("SystemFont", 6, [texts_centred_on("font_root", 1, BAND_Y, texts)], in_loop_out("font_root"),
                        hidden=True))
    # Right of the result, under the end of the heading.
    layers.append(layer("Arrow_up", 7, [image("arrow_up", 1, 540, result_y, 88, 88, arrows, 0)],
                        in_loop_out("arrow_up"), hidden=True))
    layers.append(layer("Arrow_down", 8, [image("arrow_down", 1, 540, result_y, 88, 88, arrows, 1)],
                        in_loop_out("arrow_down"), hidden=True))
    p.scenes = [scene("result_04", layers)]
    p.save("nubi/result/result_04/result_04.narc", "00-result_04", "01-result_04.packed")


def result_03():
    """The set display: the games of every side, with team flags and icons."""
    p = Project("result_03")
    panel = p.texture("set_panel", 512, 256, plate(512, 256, PANEL, radius=28))
    flags = p.texture("set_flags", 128, 960, svg(128, 960, "\n".join(
        '<rect x="8" y="%d" width="112" height="48" rx="8" fill="hsl(%d,70%%,55%%)" stroke="%s" stroke-width="3"/>'
        '<text x="64" y="%d" font-family="%s" font-size="28" fill="%s" text-anchor="middle">%d</text>'
        % (i * 64 + 8, i * 24, INK, i * 64 + 42, FONT, INK, i + 1) for i in range(15))), rows_cells(15))
    icons = p.texture("set_icons", 128, 2688, svg(128, 2688, "\n".join(
        '<circle cx="64" cy="%d" r="52" fill="hsl(%d,55%%,60%%)" stroke="%s" stroke-width="4"/>'
        '<text x="64" y="%d" font-family="%s" font-size="34" fill="%s" text-anchor="middle">%s</text>'
        % (i * 64 + 32, (i * 37) % 360, INK, i * 64 + 44, FONT, INK, ("P%d" % (i % 8 + 1)) if i < 12 else "C")
        for i in range(42))), [[0, i / 42, 1, (i + 1) / 42] for i in range(42)])
    sizes = [("size_2team", 2), ("size_3team", 3), ("size_4team", 4)]

    def size_poses(root, spread):
        return [pose(name, 10 + k, root, [("scaleX", spread[k])]) for k, (name, _) in enumerate(sizes)]

    main_casts = [plain("set_root", 1, 0, 0, children=[
        image("panel", 2, 960, 540, 1200, 520, panel),
        anchor("sysfont_set", 3, 960, 340, user={"font_type": 1, "font_align_h": 1, "font_align_v": 1})] + [
        image("pattern_flag_%d" % (i + 1), 4 + i, 600 + i * 240, 440, 112, 48, flags, hidden=True, patterns=15) for i in range(4)] + [
        anchor("sysfont_%d" % (i + 1), 8 + i, 600 + i * 240, 700, user={"font_type": 0, "font_align_h": 1}) for i in range(4)])]
    layers = [layer("result_03", 0, main_casts, in_loop_out("set_root", size_poses("set_root", [1.0, 1.0, 1.0])))]
    for g in range(4):
        root = "icons_%d" % (g + 1)
        casts = [plain(root, 1, 0, 0, children=[
            image("pattern_icon_%d" % (m + 1), 2 + m, 560 + g * 240 + m * 40, 560, 96, 96, icons, patterns=42) for m in range(3)])]
        people = [pose("person_%d" % (n + 1), 20 + n, root, [("scaleY", 1.0)]) for n in range(3)]
        layers.append(layer("icon_%d" % (g + 1), g + 1, casts, in_loop_out(root, size_poses(root, [1.0, 1.0, 1.0]) + people)))
    p.scenes = [scene("result_03", layers)]
    p.save("nubi/result/result_03/result_03.narc", "00-result_03", "01-result_03.packed")


# -- Texts ------------------------------------------------------------------------------------

FONT_FACES = ("font /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf\n"
              "font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n")


def font(path, comment, size, codes="0x20-0x7E", text_file=None, page=256):
    extra = "text %s\n" % text_file if text_file else ""
    write(path, "# %s\n%ssize %d\npage %d\ncodes %s\n%s" % (comment, FONT_FACES, size, page, codes, extra))


def lobby_rank_names():
    """The rank names the lobby's panels and the records page show (the network popup table's
    entries 211-270, rank 1 first): the league display names a rank the same way."""
    entries, index = {}, None
    with open(os.path.join(ROOT, "vost/text/network/networkpopJapanese.mtx.messages")) as f:
        for line in f.read().split("[row 1]")[0].splitlines():
            if line.startswith("# ") and line[2:].isdigit():
                index = int(line[2:])
            elif index is not None and not line.startswith("#") and line.strip():
                entries[index] = line
                index = None
    return [entries[210 + rank] for rank in range(1, 61)]


RANKS = lobby_rank_names()


def texts():
    write("vost/text/win_dialogue/vs_winJapanese.mtx.messages",
          "# The winner dialogue.\n[row 0]\nWINNER\n")
    font("vost/text/win_dialogue/vs_win_F1Japanese.narc.font", "The winner dialogue's face.", 28)
    write("vost/text/win_dialogue/net_resultJapanese.mtx.messages",
          "# The league display. Row 1: the rank names, rank 1 first (%d ranks).\n[row 0]\nLEAGUE\n[row 1]\n%s\n"
          % (len(RANKS), "\n".join(RANKS)))
    for n, size in ((0, 28), (1, 28)):
        font("vost/text/win_dialogue/net_result_F%dJapanese.narc.font" % n, "The league display's face %d." % n, size)
    write("vost/text/ingame/ingameJapanese.mtx.messages",
          "# The texts of the match screen. Row 0: 0 the number on a set plate (sets won), where %d\n"
          "# stands for the number; 1 the set display's heading.\n[row 0]\n%d\nGAMES WON\n")
    font("vost/text/ingame/ingame_F0Japanese.narc.font", "The in-match face 0.", 28)
    font("vost/text/ingame/ingame_F1Japanese.narc.font",
         "The match screen's number and heading face: the rounded title face, printable ASCII.", 40, page=512)


def main():
    cutin_2p()
    cutin_4p()
    picture_recipes()
    sousai_4p()
    finish()
    result_01()
    result_02()
    result_03()
    result_04()
    result_05()
    texts()


if __name__ == "__main__":
    main()
