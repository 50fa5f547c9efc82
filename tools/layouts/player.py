#!/usr/bin/env python3
"""Writes the player screen's layout and pictures into assets/mydata/player/player.narc.

Scene "player": the tab strip "setteing_panel" (icon, character and decoration tabs, and the
places of every tab's rows, labels and arrows), its arrows "setting_arrow", the label panels
"base_pink_panel" and "base_pink_panel_icon" (labels 0-9 on "base_pink_panel_txt"), the value
panels "long_panel_bg" (backgrounds: focused 0-41, plain 42-83), "long_panel_location" (home
regions by display slot: plain 0-182, focused 183-365), "long_panel_rule" (focused 0-2, plain
3-5), "long_panel_chara" (focused 0-23, plain 24-47), "long_panel_icon" (the text cast
"sysfont"), "short_panel_cmn" (on/off 0-3, music plain 4-51 and focused 52-99) and
"short_panel_nubi" (skins plain 0-15, focused 16-31), the row arrows, the top panel
"playertop_panel", the help window "message_window", the title "index_player", the OK panel
"ok_panel", and the previews "mydeco_thumbnail" ("pattern_bg" 42 pictures, "pattern_nubi"
16), "mychara_thumbnail" ("dummy_chara_tex_l", texture 20, replaced by the portrait) and
"playericon_thumbnail" (the three "dummy_playericon_*_ll" textures, blank, replaced by the
icon's parts). The value pictures are drawn from the same tables the screen uses: the
backgrounds in menu order, the skins, the music slots, the region names of the home-area popup
and the rules; the stage and skin thumbnails are the stages' own pictures and the skins' own
colours, found through the match's background and skin tables (run this again after one of
them changes).
Scenes "window01" and "window02_popup1": the windows and buttons of the option screen's kind.
Names are those the screen looks up; places, sizes and pictures are this file's choice. Run it
again after a change and commit what it writes:

    python3 tools/layouts/player.py
"""

import json
import os
import re
import sys
from types import SimpleNamespace

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus  # noqa: E402
import option  # noqa: E402
from charaselect import ACCENT, FONT, INK, NAMES, PANEL, Casts, held, plate, strip, svg  # noqa: E402
from menus import frame, labels, pose, text_cast  # noqa: E402
from nettop import add_layer, hometown_names  # noqa: E402
from rowscreen import highlight, index_title, message_window, ok_panel, row_arrows, tab_animations  # noqa: E402
from rowscreen import tab_arrows, top_panel, window_scene  # noqa: E402

ASSETS = menus.ASSETS

# The built-in backgrounds in menu order, the music slots that hold music, as the screen has them.
BACKGROUND_ORDER = [3, 4, 5, 8, 7, 6, 9, 10, 11, 12, 13, 14, 21, 17, 18, 22, 32, 19, 20, 24, 33, 23, 26, 27, 28, 29,
                    25, 31, 30, 15, 16, 39, 40, 41, 42, 43, 34, 35, 36, 37, 38]
EMPTY_MUSIC_SLOTS = {0, 15, 34, 36}
RULES = ["CLASSIC", "BLAZE", "ANY RULE"]  # row values 3, 4, 5
LABELS = ["FRAME", "PICTURE", "BACKGROUND", "CHARACTER", "RULE", "HOME AREA", "STAGE", "PIECES", "MUSIC", "VOICES"]
def region_slot_names():
    """The name shown at each display slot: ids 0-99 in their slots, 100 in slot 182, 101-182 one down."""
    names = hometown_names()
    slots = []
    for slot in range(183):
        rid = 100 if slot == 182 else (slot + 1 if slot >= 100 else slot)
        slots.append("NOT SET" if rid == 0 else names.get(rid, "AREA %d" % rid))
    return slots


def background_names():
    return ["STAGE %d" % b for b in BACKGROUND_ORDER] + ["RANDOM"]


def music_texts():
    def music(value):
        if value == 50:
            return "RANDOM"
        if value == 51:
            return "NO MUSIC"
        slot = value - 4
        return "" if slot in EMPTY_MUSIC_SLOTS or slot < 0 else "TRACK %02d" % slot
    return ["ON", "OFF", "ON", "OFF"] + [music(v) for v in range(4, 52)]


def skin_texts():
    return ["PIECES %d" % (s + 1) for s in range(15)] + ["RANDOM"]


def columns(*sheets):
    """Strips of equal size side by side (a texture may be at most 8192 pixels high)."""
    width, height = int(sheets[0].split('"')[3]), int(sheets[0].split('"')[5])
    body = "".join('<g transform="translate(%d 0)">%s</g>' % (width * n, sheet[sheet.index(">") + 1:sheet.rindex("</svg>")])
                   for n, sheet in enumerate(sheets))
    return svg(width * len(sheets), height, body)


def background_archives():
    """The archive of each built-in background id, read from the match's own table (Bg2P.cpp),
    so that a thumbnail shows the picture the match shows for that id."""
    source = open(os.path.join(ASSETS, "..", "src", "presentation", "Bg2P.cpp"), encoding="utf-8").read()
    table = source[source.index("kArchives[Bg2P::kBuiltIn] = {"):]
    table = table[:table.index("};")]
    return re.findall(r'"([^"]+\.narc)"', table)


def background_cell(archive, x, y, w, h, n):
    """The picture a background archive shows, fitted into a cell: its texture's drawing, or
    the four-corner wash of a background whose layout carries no texture."""
    folder = os.path.join(ASSETS, archive)
    packs = sorted(f for f in os.listdir(folder) if f.endswith(".texpack"))
    if packs:
        pack = os.path.join(folder, packs[0])
        drawing = open(os.path.join(pack, sorted(os.listdir(pack))[0]), encoding="utf-8").read()
        head = drawing[drawing.index("<svg"):drawing.index(">", drawing.index("<svg")) + 1]
        box = re.search(r'viewBox="([^"]+)"', head).group(1)
        body = drawing[len(drawing[:drawing.index(head)]) + len(head):drawing.rindex("</svg>")]
        # Each cell's drawing keeps its own gradients.
        body = re.sub(r'id="([^"]+)"', lambda m: 'id="c%d_%s"' % (n, m.group(1)), body)
        body = re.sub(r'url\(#([^)]+)\)', lambda m: "url(#c%d_%s)" % (n, m.group(1)), body)
        return ('<svg x="%d" y="%d" width="%d" height="%d" viewBox="%s" preserveAspectRatio="none">%s</svg>'
                % (x, y, w, h, box, body))
    layout = json.load(open(os.path.join(folder, sorted(f for f in os.listdir(folder) if f.endswith(".json"))[0])))
    cast = layout["scenes"][0]["layers"][0]["casts"][0]
    # Corners in the cell's vertex order: top-left, bottom-left, top-right, bottom-right.
    tl, bl, tr, br = cast["image"]["vertexColors"]
    steps, cells = 8, []
    for i in range(steps):
        for j in range(steps):
            u, v = (i + 0.5) / steps, (j + 0.5) / steps
            rgb = [round((tl[k] * (1 - v) + bl[k] * v) * (1 - u) + (tr[k] * (1 - v) + br[k] * v) * u) for k in range(3)]
            cells.append('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" fill="#%02x%02x%02x"/>'
                         % (x + i * w / steps, y + j * h / steps, w / steps + 0.5, h / steps + 0.5, *rgb))
    return "".join(cells)


def stage_thumbs():
    """Each built-in background in menu order, drawn from the picture the match shows for it;
    the last cell, random, a question mark. Two columns of 21."""
    archives = background_archives()
    cells = []
    for i, b in enumerate(BACKGROUND_ORDER + [None]):
        x, y = 480 * (i // 21), (i % 21) * 270
        if b is None:
            cells.append('<g transform="translate(%d 0)"><rect x="0" y="%d" width="480" height="270" fill="#3a4058"/>'
                         '<text x="240" y="%d" font-family="%s" font-weight="bold" font-size="120" fill="#f6f8fc" '
                         'text-anchor="middle">?</text></g>' % (x, y, y + 180, FONT))
            continue
        cells.append(background_cell(archives[b], x, y, 480, 270, i))
    return svg(960, 270 * 21, "\n".join(cells)).replace('width="960" height="5670"', 'width="320" height="1890"')


def skin_looks():
    """Each built-in skin's first three piece colours and corner, read from the skin's own recipe
    through the game's skin table (CurrentSkin.cpp), so a thumbnail shows that skin's pieces."""
    source = open(os.path.join(ASSETS, "..", "src", "presentation", "CurrentSkin.cpp"), encoding="utf-8").read()
    table = source[source.index("kBuiltInFiles[kBuiltInSkins] = {"):]
    looks = []
    for data in re.findall(r'"([^"]+\.dat)"', table[:table.index("};")]):
        recipe = {}
        for line in open(os.path.join(ASSETS, data + ".packed.pieces"), encoding="utf-8"):
            words = line.split()
            if len(words) >= 2 and not line.startswith("#"):
                recipe[words[0]] = words[1]
        looks.append(([recipe["colour%d" % n] for n in (1, 2, 3)], float(recipe.get("corner", 0.36))))
    return looks


def skin_thumbs():
    """Three pieces of each skin in its own colours and corners; the last cell, random, a
    question mark."""
    cells = []
    for s, look in enumerate(skin_looks() + [None]):
        y = s * 160
        if look is None:
            cells.append('<text x="80" y="%d" font-family="%s" font-weight="bold" font-size="90" fill="%s" '
                         'text-anchor="middle">?</text>' % (y + 112, FONT, INK))
            continue
        colours, corner = look
        cells.append("".join('<rect x="%d" y="%d" width="56" height="56" rx="%.1f" fill="%s" stroke="%s" stroke-width="4"/>'
                             % (x, y + yy, 56 * corner, c, INK) for (x, yy), c in zip(((20, 20), (84, 20), (20, 84)), colours)))
    return svg(160, 160 * 16, "\n".join(cells))


def portrait_stand_in():
    return svg(360, 360, '<rect width="360" height="360" rx="24" fill="#dfe3ec"/><circle cx="180" cy="140" r="70" '
                         'fill="#b8c0cc"/><path d="M60 340 C60 220 300 220 300 340 Z" fill="#b8c0cc"/>')


def icon_stand_in():
    """Blank: the thumbnail shows once the first of the icon's parts (the frame) is in place,
    while the picture and the background may still be on their way, and a part not yet in
    place must show nothing rather than a picture nobody chose."""
    return svg(256, 256, "")


PICTURES = {
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "title": strip(["PLAYER"], 640, 64, 38),
    "tabs": strip(["ICON", "CHARACTER", "DECORATION"], 360, 70, 32),
    "tab_lit": frame(380, 90),
    "arrows": labels(["&lt;", "&gt;"], 60, 80, 64, fill=ACCENT),
    "top_panel": plate(850, 310, "#f6f8fc", 0.92, 9),
    "label_panel": plate(360, 80, "#f0a0c0"),
    "labels": labels(LABELS, 340, 60, 30, fill=INK),
    "value_panel": plate(520, 80, "#eef1f8"),
    "short_panel": plate(380, 80, "#eef1f8"),
    "bg_values": labels(background_names(), 240, 24, 17, fill=INK),
    "region_values": columns(*(labels(region_slot_names()[61 * n:61 * n + 61], 240, 24, 17, fill=INK) for n in range(3))),
    "rule_values": labels(RULES, 240, 24, 17, fill=INK),
    "chara_values": labels([n.upper() for n in NAMES], 240, 24, 17, fill=INK),
    "short_values": labels(music_texts(), 240, 24, 17, fill=INK),
    "skin_values": labels(skin_texts(), 240, 24, 17, fill=INK),
    "value_frame": frame(540, 100),
    "short_frame": frame(400, 100),
    "window": plate(700, 75, "#eef1f8", 1, 9),
    "stage_thumbs": stage_thumbs(),
    # Texture 20: the portrait's place, which the screen replaces.
    "dummy_chara_tex_l": portrait_stand_in(),
    "skin_thumbs": skin_thumbs().replace('width="160" height="2560"', 'width="80" height="1280"'),
    "thumb_frame": frame(500, 290),
    "dummy_playericon_bg_ll": icon_stand_in(),
    "dummy_playericon_chara_ll": icon_stand_in(),
    "dummy_playericon_frame_ll": icon_stand_in(),
    "ok_plate": plate(300, 84, "#3aa655", 1, 36),
    "ok_logo": labels(["OK"], 200, 70, 48),
    "ok_frame": frame(320, 104),
    "popup_window": plate(500, 210, "#f6f8fc", 1, 9),
    "saving_window": plate(450, 120, "#f6f8fc", 1, 9),
    "button_plate": plate(280, 90, PANEL),
    "yes_no": labels(["YES", "NO"], 260, 80, 44),
    "button_frame": frame(300, 110),
}
CELLS = {"tabs": 3, "arrows": 2, "labels": 10, "bg_values": 42, "region_values": 183, "rule_values": 3,
         "chara_values": 24, "short_values": 52, "skin_values": 16, "stage_thumbs": 42, "skin_thumbs": 16,
         "yes_no": 2}
# The image patterns of the value casts and the cell each shows: a focused value shows the same
# name as the plain one (the panel's frame marks the focus).
CROPS = {
    "bg_values": [i % 42 for i in range(84)],  # focused 0-41, plain 42-83
    "region_values": [i % 183 for i in range(366)],  # plain 0-182, focused 183-365
    "rule_values": [i % 3 for i in range(6)],  # focused 0-2, plain 3-5
    "chara_values": [i % 24 for i in range(48)],  # focused 0-23, plain 24-47
    "short_values": [i if i < 52 else i - 48 for i in range(100)],  # plain 0-51, focused 2-3 and 52-99
    "skin_values": [i % 16 for i in range(32)],  # plain 0-15, focused 16-31
}
PORTRAIT_TEXTURE = 20
# Sheets laid out in columns, filled top to bottom then left to right.
GRID_COLUMNS = {"region_values": 3, "stage_thumbs": 2}

TABS = ["icon", "chara", "deco"]
TAB_X = [-480, 0, 480]
ROW_Y = [230, 120, 10, -100]
LABEL_X, VALUE_X, SHORT_X, ARROW_DX = -640, -150, -220, 290
THUMB = (520, 60)


class PlayerLayout(option.OptionLayout):
    def __init__(self):
        option.Project.__init__(self, "player", list(PICTURES))
        assert self.pictures.index("dummy_chara_tex_l") == PORTRAIT_TEXTURE

    def crops(self, picture, count=None):
        t = self.pictures.index(picture)
        if picture in CROPS:
            return [[0, t, cell] for cell in CROPS[picture]]
        return [[0, t, i] for i in range(count or CELLS.get(picture, 1))]

    def texture(self, picture):
        count = CELLS.get(picture, 1)
        cols = GRID_COLUMNS.get(picture, 1)
        per = count // cols
        header = PICTURES[picture].split('"')
        width, height = int(header[3]), int(header[5])
        cells = [[(i // per) / cols, (i % per) / per, (i // per + 1) / cols, (i % per + 1) / per] for i in range(count)]
        return {"name": picture, "width": width, "height": height, "cells": cells}


def tab_strip(L, layers):
    c = Casts()
    children = []
    for t, x in enumerate(TAB_X):
        children.append(c.image("tab%d" % t, x, 400, 360, 70, L.crop("tabs", t)))
        children.append(c.image("tab_lit%d" % t, x, 400, 380, 90, L.crops("tab_lit"), alpha=0))
    for t, tab in enumerate(TABS):
        rows = 4 if tab == "deco" else 3
        for n in range(rows):
            y = ROW_Y[n]
            short = tab == "deco" and n > 0
            value_x = SHORT_X if short else VALUE_X
            half = 200 if short else ARROW_DX
            children.append(c.plain("pos_base_pink_panel_%s%d" % (tab, n), LABEL_X, y))
            if short:
                children.append(c.plain("pos_short_panel_deco%d" % (n - 1), value_x, y))
            else:
                children.append(c.plain("pos_long_panel_%s%d" % (tab, n), value_x, y))
            children += [c.plain("pos_arrow_left_%s%d" % (tab, n), value_x - half, y),
                         c.plain("pos_arrow_right_%s%d" % (tab, n), value_x + half, y)]
    root = c.plain("setting_root", 0, 0, children)
    add_layer(layers, "setteing_panel", [root], tab_animations(3))


def value_panel(L, layers, name, move_cast, picture, short):
    c = Casts()
    width = 360 if short else 500
    back = "short_panel" if short else "value_panel"
    frame_picture = "short_frame" if short else "value_frame"
    children = [c.image(name + "_plate", 0, 0, width + 20, 80, L.crops(back))]
    if picture:
        children.append(c.image(move_cast + "_txt", 0, 0, width, 40, L.crops(picture)))
    else:
        children.append(text_cast(c, "sysfont", 0, 0, width - 20, 60))
    children.append(c.image(name + "_frame", 0, 0, width + 40, 100, L.crops(frame_picture), alpha=0))
    root = c.plain(move_cast, 0, 0, children)
    add_layer(layers, name, [root], highlight(move_cast, name + "_frame"))


def player_scene(L):
    layers = L.scene("player")

    index_title(L, layers, "index_player")
    top_panel(L, layers, "playertop_panel", 1700, 620)
    tab_strip(L, layers)
    tab_arrows(L, layers, 720)

    for name in ("base_pink_panel", "base_pink_panel_icon"):
        c = Casts()
        root = c.plain("null_base_pink_panel", 0, 0, [
            c.image(name + "_bg", 0, 0, 360, 80, L.crops("label_panel")),
            c.image("base_pink_panel_txt", 0, 0, 340, 60, L.crops("labels")),
            c.image(name + "_frame", 0, 0, 380, 100, L.crops("value_frame"), alpha=0)])
        add_layer(layers, name, [root], highlight("null_base_pink_panel", name + "_frame"))

    value_panel(L, layers, "long_panel_bg", "long_panel", "bg_values", False)
    value_panel(L, layers, "long_panel_location", "long_panel", "region_values", False)
    value_panel(L, layers, "long_panel_rule", "long_panel", "rule_values", False)
    value_panel(L, layers, "long_panel_chara", "long_panel", "chara_values", False)
    value_panel(L, layers, "long_panel_icon", "long_panel", None, False)
    value_panel(L, layers, "short_panel_cmn", "short_panel", "short_values", True)
    value_panel(L, layers, "short_panel_nubi", "short_panel", "skin_values", True)

    row_arrows(L, layers)
    # Its foot stays above the guide bar (whose top is at -452), so no caption hides behind it.
    message_window(L, layers, -370, 150, 120)
    ok_panel(L, layers, -330, -240)

    thumb_in_out = lambda root: [pose(root, (0, 255), (0.85, 1), {}, 14, False, "in"),
                                 pose(root, (255, 0), (1, 0.85), {}, 10, False, "out")]
    c = Casts()
    root = c.plain("deco_root", THUMB[0], THUMB[1], [
        c.image("pattern_bg", 0, 30, 480, 270, L.crops("stage_thumbs")),
        # The skin's corner of the thumbnail, inside the stage's frame.
        c.image("pattern_nubi", 165, -40, 120, 120, L.crops("skin_thumbs")),
        c.image("deco_frame", 0, 30, 500, 290, L.crops("thumb_frame"))])
    add_layer(layers, "mydeco_thumbnail", [root], thumb_in_out("deco_root") + [held("loop", 60, True)])

    c = Casts()
    root = c.plain("chara_root", THUMB[0], THUMB[1], [c.image("dummy_chara_tex_l", 0, 0, 360, 360,
                                                              L.crops("dummy_chara_tex_l"))])
    add_layer(layers, "mychara_thumbnail", [root], thumb_in_out("chara_root"))

    c = Casts()
    root = c.plain("icon_root", THUMB[0], THUMB[1], [
        c.image("dummy_playericon_bg_ll", 0, 0, 256, 256, L.crops("dummy_playericon_bg_ll")),
        c.image("dummy_playericon_chara_ll", 0, 0, 256, 256, L.crops("dummy_playericon_chara_ll")),
        c.image("dummy_playericon_frame_ll", 0, 0, 256, 256, L.crops("dummy_playericon_frame_ll"))])
    add_layer(layers, "playericon_thumbnail", [root], thumb_in_out("icon_root"))


def write():
    option.PICTURES.update(PICTURES)
    option.CELLS.update(CELLS)
    menus.PICTURES.update(PICTURES)
    L = PlayerLayout()
    player_scene(L)
    window_scene(L, "window01", "popup_window", 420, True)
    window_scene(L, "window02_popup1", "saving_window", 240, False)
    # The menus' writer names the files after the first scene.
    menus.write("mydata/player/player.narc", SimpleNamespace(scene="player", json=L.json, pictures=L.pictures))

if __name__ == "__main__":
    write()


# -- The icon-name table ------------------------------------------------------------------------

ICON_TEXT = os.path.join(ASSETS, "vost", "text", "mydata")
ICON_NAMES = """# The player icon's part names (row 0 the 30 frames, row 1 the 156 pictures, row 2 the 30
# backgrounds). The generator writes them from its icon-part table (tools/assetgen/IconParts.cpp),
# the table the icon pictures are painted from, so a name always describes its picture.
"""


def write_icon_names():
    with open(os.path.join(ICON_TEXT, "myiconJapanese.mtx.iconnames"), "w", encoding="utf-8") as out:
        out.write(ICON_NAMES)
    old = os.path.join(ICON_TEXT, "myiconJapanese.mtx.messages")
    if os.path.exists(old):
        os.remove(old)
    with open(os.path.join(ICON_TEXT, "mydata_F0Japanese.narc.font"), encoding="utf-8") as source:
        font = source.read().replace("my-data screens' running text", "player icon's part names")
    with open(os.path.join(ICON_TEXT, "myicon_F0Japanese.narc.font"), "w", encoding="utf-8") as out:
        out.write(font)


if __name__ == "__main__":
    write_icon_names()
