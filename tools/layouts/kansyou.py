#!/usr/bin/env python3
"""Writes the viewing screen's layout and pictures into assets/mydata/kansyou/kansyou.narc.

Scene "kansyou": the title "index_kansyou", the tab row "setting_panel" (four tabs with the
tab animations, the anchors of the sound test's panels, labels and arrows), the tab arrows
"setting_arrow_right" and "setting_arrow_left", the sound test's number panel "short_panel"
(bright and dim digits, the one- and two-digit poses), the voice character panel
"long_panel", the staff-roll panel "staff_roll_panel", the label panels
"base_pink_panel_small" and "base_pink_panel_large_snd", the music-note effect
"onpu_effect", the mascot "nubi" and the help bar "info_panel". The replay library's layers
stand here empty until the library fills them. Scenes "replay_menu01_popup" (the replay
menu: three buttons, logo pictures 0 play, 1 delete, 2 close), "replay_menu02_popup" (the
delete confirmation: logo 0 yes, 1 no), "replay_menu03_popup" (the wait) and
"replay_menu04_popup" (a notice with OK), each with the window "window_popup_bg" and its text
cast "sysfont1". Names are those the screen looks up; places, sizes and pictures are this
file's choice. Run it again after a change and commit what it writes:

    python3 tools/layouts/kansyou.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kansyou_replay  # noqa: E402
import menus  # noqa: E402
from cabinet_overlays import Project  # noqa: E402
from charaselect import ACCENT, FONT, INK, PANEL, PAPER, Casts, anim, plate, strip, svg  # noqa: E402
from menus import fade_pair, frame, keys, labels, panel_animations, pose, text_cast  # noqa: E402
from nettop import add_layer, button_animations, window_animations  # noqa: E402

ARCHIVE = "mydata/kansyou/kansyou.narc"
TABS = ["MY REPLAYS", "EVERYONE'S", "STAFF ROLL", "SOUND TEST"]
TAB_X = [-540, -180, 180, 540]
TAB_Y = 370
# Sound test rows: music, effect, voice character, voice number.
ROW_Y = [200, 60, -80, -220]
PANEL_X = -220
LABEL_X = -740
ARROW_LEFT_X, ARROW_RIGHT_X = -540, 100
CHARA_COLOURS = ["#e05a5a", "#e08a3c", "#d8c040", "#7ab84a", "#3aa68a", "#3a8ed8", "#6a64c8", "#b45ac0"]
REPLAY_LAYERS = ["arrow_up", "arrow_down", "replay", "thumbnail", "playerinfo", "userinfo_minnano",
                 "userinfo_anatano", "player", "player1", "new", "new_small", "list_minnano_replay",
                 "list_anatano_replay", "total_panel", "favstar", "thumbnail_mask"]


def digit_sheet():
    """Cells 2d: digit d bright; 2d + 1: the same digit dim."""
    rows = []
    for i in range(20):
        colour = PAPER if i % 2 == 0 else "#8a90a0"
        rows.append('<text x="24" y="%d" font-family="%s" font-weight="bold" font-size="50" fill="%s" stroke="%s" '
                    'stroke-width="2" paint-order="stroke" text-anchor="middle">%d</text>'
                    % (i * 64 + 50, FONT, colour, INK, i // 2))
    return svg(48, 64 * 20, "\n".join(rows))


def number_label_sheet():
    """Cell 0 bright, cell 1 dim."""
    rows = ['<text x="60" y="%d" font-family="%s" font-weight="bold" font-size="40" fill="%s" stroke="%s" '
            'stroke-width="2" paint-order="stroke" text-anchor="middle">No.</text>' % (i * 64 + 46, FONT, colour, INK)
            for i, colour in enumerate((PAPER, "#8a90a0"))]
    return svg(120, 128, "\n".join(rows))


def chara_sheet():
    """Per character two cells: a face with its number, bright then dim."""
    rows = []
    for c in range(24):
        for dim in (0, 1):
            y = (2 * c + dim) * 96
            colour = CHARA_COLOURS[c % len(CHARA_COLOURS)]
            opacity = 1 if dim == 0 else 0.45
            rows.append('<g opacity="%s"><circle cx="48" cy="%d" r="40" fill="%s" stroke="%s" stroke-width="4"/>'
                        '<circle cx="34" cy="%d" r="6" fill="%s"/><circle cx="62" cy="%d" r="6" fill="%s"/>'
                        '<path d="M30 %d Q48 %d 66 %d" fill="none" stroke="%s" stroke-width="4"/>'
                        '<text x="250" y="%d" font-family="%s" font-weight="bold" font-size="44" fill="%s" '
                        'stroke="%s" stroke-width="2" paint-order="stroke" text-anchor="middle">VOICE %02d</text></g>'
                        % (opacity, y + 48, colour, INK, y + 40, INK, y + 40, INK, y + 60, y + 74, y + 60, INK,
                           y + 64, FONT, PAPER, INK, c + 1))
    return svg(420, 96 * 48, "\n".join(rows))


def notes():
    body = ('<path d="M40 150 V40 L110 20 V130" fill="none" stroke="%s" stroke-width="10"/>'
            '<ellipse cx="28" cy="150" rx="24" ry="18" fill="%s" stroke="%s" stroke-width="4"/>'
            '<ellipse cx="98" cy="130" rx="24" ry="18" fill="%s" stroke="%s" stroke-width="4"/>'
            % (INK, ACCENT, INK, ACCENT, INK))
    return svg(140, 180, body)


def mascot():
    body = ('<ellipse cx="150" cy="190" rx="120" ry="100" fill="#7ac8e8" stroke="%s" stroke-width="8"/>'
            '<circle cx="110" cy="170" r="16" fill="%s"/><circle cx="190" cy="170" r="16" fill="%s"/>'
            '<path d="M110 225 Q150 255 190 225" fill="none" stroke="%s" stroke-width="8"/>'
            '<path d="M80 100 Q60 40 100 60 M220 100 Q240 40 200 60" fill="none" stroke="%s" stroke-width="8"/>'
            % (INK, INK, INK, INK, INK))
    return svg(300, 300, body)


def spinner():
    dots = "".join('<circle cx="%g" cy="%g" r="9" fill="%s" fill-opacity="%.2f"/>'
                   % (50 + 34 * __import__("math").sin(i * 0.785), 50 - 34 * __import__("math").cos(i * 0.785),
                      INK, 0.2 + 0.1 * i) for i in range(8))
    return svg(100, 100, dots)


PICTURES = {
    "title_bar": plate(1920, 76, PANEL, 1, 0),
    "title": strip(["VIEWING"], 640, 64, 38),
    "tabs": strip(TABS, 340, 70, 30),
    "tab_lit": frame(360, 90),
    "page": plate(1700, 660, "#eef1f8", 0.92),
    "arrows": labels(["&lt;", "&gt;"], 60, 80, 64, fill=ACCENT),
    "arrow_shadows": labels(["&lt;", "&gt;"], 60, 80, 64, fill=INK),
    "short_panel": plate(520, 110, "#4f8fd8"),
    "long_panel": plate(520, 110, "#5aa86a"),
    "panel_frame": frame(540, 130),
    "number_label": number_label_sheet(),
    "digits": digit_sheet(),
    "scene_label": labels(["SCENE"], 160, 64, 36),
    "chara": chara_sheet(),
    "staff_roll": strip(["STAFF ROLL"], 700, 160, 64, plate="#e07a3c"),
    "staff_frame": frame(720, 180),
    "label_small": strip(["MUSIC", "MUSIC", "EFFECT", "EFFECT"], 260, 110, 34, plate="#f29cc0", fill=INK),
    "label_large": strip(["VOICE", "VOICE"], 260, 250, 40, plate="#f29cc0", fill=INK),
    "notes": notes(),
    "mascot": mascot(),
    "info_bar": strip(["LEFT / RIGHT: CHANGE  |  DECIDE: PLAY  |  BACK: RETURN"], 1500, 64, 30, plate=PANEL),
    "window": plate(1100, 440, "#f6f8fc"),
    "button_plate": plate(280, 90, "#3aa655", 1, 30),
    "button_frame": frame(300, 110),
    "menu_logos": labels(["PLAY", "DELETE", "CLOSE"], 260, 80, 40),
    "yes_no": labels(["YES", "NO"], 260, 80, 44),
    "ok": labels(["OK"], 260, 80, 44),
    "spinner": spinner(),
}
PICTURES.update(kansyou_replay.PICTURES)
CELLS = {**kansyou_replay.CELLS, "tabs": 4, "arrows": 2, "arrow_shadows": 2, "number_label": 2, "digits": 20, "chara": 48,
         "label_small": 4, "label_large": 2, "menu_logos": 3, "yes_no": 2}


class KansyouLayout(menus.MenuLayout):
    """One texture list (the menus' pictures and cells) for the screen's five scenes."""

    json = Project.json

    def new_scene(self, name):
        return Project.scene(self, name)

    def __init__(self):
        menus.PICTURES.update(PICTURES)
        menus.CELLS.update(CELLS)
        super().__init__("kansyou", list(PICTURES))
        self.name = "kansyou"
        self.scenes = []

    def texture(self, picture):
        if picture == "faces":
            return kansyou_replay.face_texture()
        if picture == "player_logos":
            return kansyou_replay.player_logo_texture()
        return super().texture(picture)


def on_off(root):
    return [pose(root, (255, 255), (1, 1), {}, 8, False, "on"), pose(root, (255, 255), (1, 1), {}, 8, False, "off")]


def tab_row(L, layers):
    c = Casts()
    children = [c.image("page_plate", 0, -40, 1700, 660, L.crops("page"))]
    for t, x in enumerate(TAB_X):
        children.append(c.image("tab%d" % t, x, TAB_Y, 340, 70, L.crop("tabs", t)))
        children.append(c.image("tab_lit%d" % t, x, TAB_Y, 360, 90, L.crops("tab_lit"), alpha=0))
    anchors = {"pos_short_panel01": (PANEL_X, ROW_Y[0]), "pos_short_panel02": (PANEL_X, ROW_Y[1]),
               "pos_long_panel": (PANEL_X, ROW_Y[2]), "pos_short_panel03": (PANEL_X, ROW_Y[3]),
               "pos_staff_roll_panel": (-200, 0),
               "pos_base_pink_panel_small1": (LABEL_X, ROW_Y[0]), "pos_base_pink_panel_small2": (LABEL_X, ROW_Y[1]),
               "pos_base_pink_panel_large_snd": (LABEL_X, (ROW_Y[2] + ROW_Y[3]) / 2),
               "pos_setting_arrow_right": (830, TAB_Y), "pos_setting_arrow_left": (-830, TAB_Y)}
    for e, y in enumerate(ROW_Y):
        anchors["pos_setting_arrow_right%d" % (e + 1)] = (ARROW_RIGHT_X, y)
        anchors["pos_setting_arrow_left%d" % (e + 1)] = (ARROW_LEFT_X, y)
    for name, (x, y) in anchors.items():
        children.append(c.plain(name, x, y))
    root = c.plain("setting_root", 0, 0, children)

    def tabs(name, tab, level, end=10, loop=False):
        marks = {"tab_lit%d" % t: ((level[0], level[1]) if t == tab else (0, 0)) for t in range(4)}
        return pose("setting_root", (255, 255), (1, 1), marks, end, loop, name)

    animations = [pose("setting_root", (0, 255), (1, 1), {}, 12, False, "in"),
                  pose("setting_root", (255, 0), (1, 1), {}, 12, False, "out")]
    for t in range(4):
        animations += [tabs("next_on%d" % t, t, (0, 255)), tabs("on%d" % t, t, (110, 255)),
                       tabs("off%d" % t, t, (255, 110)), tabs("press%d" % t, t, (255, 255), 8),
                       tabs("loop_off%d" % t, t, (255, 255), 60, True)]
    add_layer(layers, "setting_panel", [root], animations)


def arrow(L, layers, side):
    c = Casts()
    cell = 1 if side == "right" else 0
    if side == "right":
        kids = [c.image("tab_arrow_right_shadow0", 4, -4, 60, 80, L.crop("arrow_shadows", cell), alpha=128),
                c.image("tab_arrow_right0", 0, 0, 60, 80, L.crop("arrows", cell))]
    else:
        kids = [c.image("tab_arrow_left_shadow0", -4, -4, 60, 80, L.crop("arrow_shadows", cell), alpha=128),
                c.image("tab_arrow_left_shadow1", 0, 0, 60, 80, L.crop("arrows", cell))]
    root_name = "null_setting_arrow_" + side
    root = c.plain(root_name, 0, 0, kids)
    press = "press_r" if side == "right" else "press_l"
    dx = 24 if side == "right" else -24
    nudge = anim(press, 10, [{"cast": kids[1]["name"], "tracks": [keys("positionX", [(0, 0), (5, dx), (10, 0)])]}])
    bob = anim("loop", 60, [{"cast": kids[1]["name"], "tracks": [keys("positionX", [(0, 0), (30, dx / 3), (60, 0)])]}],
               True)
    add_layer(layers, "setting_arrow_" + side, [root],
              [pose(root_name, (0, 255), (1, 1), {}, 12, False, "in"), pose(root_name, (255, 0), (1, 1), {}, 12, False, "out"),
               bob, nudge])


def number_panel(L, layers):
    c = Casts()
    kids = [c.image("short_panel_bg", 0, 0, 520, 110, L.crops("short_panel")),
            c.image("short_panel_txt_No", -120, 0, 120, 64, L.crops("number_label")),
            c.image("short_panel_txt_Scene", -120, 0, 160, 64, L.crops("scene_label"), alpha=0),
            c.image("short_panel_txt_tens", 10, 0, 48, 64, L.crops("digits")),
            c.image("short_panel_txt_ones", 58, 0, 48, 64, L.crops("digits")),
            c.image("short_panel_frame", 0, 0, 540, 130, L.crops("panel_frame"), alpha=0),
            c.image("short_panel_grey", 0, 0, 520, 110, L.crops("short_panel"), alpha=0)]
    root = c.plain("short_panel", 0, 0, kids)
    digits = lambda name, tens, ones, tens_alpha: anim(name, 1, [
        {"cast": "short_panel_txt_tens", "tracks": [keys("positionX", [(0, tens)], "constant"),
                                                     keys("alpha", [(0, tens_alpha)], "constant")]},
        {"cast": "short_panel_txt_ones", "tracks": [keys("positionX", [(0, ones)], "constant")]}])
    add_layer(layers, "short_panel", [root],
              panel_animations("short_panel", "short_panel_frame", "short_panel_grey", False) +
              [digits("typ_num_x", 16, 31, 0), digits("typ_num_xx", 16, 46, 255)])


def chara_panel(L, layers):
    c = Casts()
    kids = [c.image("long_panel_bg", 0, 0, 520, 110, L.crops("long_panel")),
            c.image("long_panel_txt_chara_", 0, 0, 420, 96, L.crops("chara")),
            c.image("long_panel_frame", 0, 0, 540, 130, L.crops("panel_frame"), alpha=0),
            c.image("long_panel_grey", 0, 0, 520, 110, L.crops("long_panel"), alpha=0)]
    add_layer(layers, "long_panel", [c.plain("long_panel", 0, 0, kids)],
              panel_animations("long_panel", "long_panel_frame", "long_panel_grey", False))


def staff_roll_panel(L, layers):
    c = Casts()
    kids = [c.image("staff_roll_panel_bg", 0, 0, 700, 160, L.crops("staff_roll")),
            c.image("staff_roll_panel_frame", 0, 0, 720, 180, L.crops("staff_frame"), alpha=0),
            c.image("staff_roll_panel_grey", 0, 0, 700, 160, L.crops("staff_roll"), alpha=0)]
    add_layer(layers, "staff_roll_panel", [c.plain("staff_roll_panel", 0, 0, kids)],
              panel_animations("staff_roll_panel", "staff_roll_panel_frame", "staff_roll_panel_grey", False))


def label_panels(L, layers):
    for layer, root, cast, picture, h in (("base_pink_panel_small", "null_base_pink_panel_small",
                                           "base_pink_panel_small_txt", "label_small", 110),
                                          ("base_pink_panel_large_snd", "null_base_pink_panel_large_snd",
                                           "base_pink_panel_large_txt", "label_large", 250)):
        c = Casts()
        node = c.plain(root, 0, 0, [c.image(cast, 0, 0, 260, h, L.crops(picture))])
        add_layer(layers, layer, [node], [pose(root, (255, 255), (1.0, 1.06), {}, 8, False, "on"),
                                          pose(root, (170, 170), (1.06, 1.0), {}, 8, False, "off")])


def effects(L, layers):
    c = Casts()
    # The notes rise inside the page, under the tab row and over the mascot.
    kids = [c.image("onpu%d" % i, x, y, 112, 144, L.crops("notes")) for i, (x, y) in enumerate(((0, 0), (150, 60),
                                                                                                 (-120, 90)))]
    root = c.plain("onpu_root", 560, 100, kids)
    rise = lambda name, end, loop: anim(name, end, [
        {"cast": "onpu_root", "tracks": [keys("positionY", [(0, 60), (end, 100 if not loop else 60)]),
                                         keys("alpha", [(0, 0 if name.startswith("in") else 255), (end // 2, 255),
                                                        (end, 255 if name != "in_short" else 0)])]}], loop)
    add_layer(layers, "onpu_effect", [root], [rise("in", 20, False), anim("loop", 60, [
        {"cast": "onpu%d" % i, "tracks": [keys("positionY", [(0, y0), (30, y0 + 20), (60, y0)])]}
        for i, y0 in enumerate((0, 60, 90))], True), rise("in_short", 24, False),
        pose("onpu_root", (255, 0), (1, 1), {}, 10, False, "out")])

    c = Casts()
    root = c.plain("nubi_root", 560, -160, [c.image("nubi_body", 0, 0, 300, 300, L.crops("mascot"))])
    add_layer(layers, "nubi", [root], [pose("nubi_root", (0, 255), (0.6, 1), {}, 14, False, "in"),
                                        anim("loop", 90, [{"cast": "nubi_body", "tracks": [
                                            keys("positionY", [(0, 0), (45, 14), (90, 0)])]}], True),
                                        pose("nubi_root", (255, 0), (1, 0.6), {}, 12, False, "out")])

    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    add_layer(layers, "index_kansyou", [root], fade_pair("index_root") + on_off("index_root"))

    c = Casts()
    root = c.plain("info_root", 0, -420, [c.image("info_bar", 0, 0, 1500, 64, L.crops("info_bar"))])
    add_layer(layers, "info_panel", [root], fade_pair("info_root") + on_off("info_root"))


def replay_placeholders(layers, drawn):
    """The replay library's layers that the library does not draw, empty."""
    for name in REPLAY_LAYERS:
        if name in drawn:
            continue
        c = Casts()
        add_layer(layers, name, [c.plain(name + "_root", 0, 0)], fade_pair(name + "_root") + on_off(name + "_root"))


def popup_scene(L, scene, anchors, button_layer, logos, extra=None):
    layers = L.new_scene(scene)
    c = Casts()
    kids = [c.image("window", 0, 0, 1100, 440, L.crops("window")), text_cast(c, "sysfont1", 0, 80, 1000, 180)]
    kids += [c.plain(name, x, y) for name, (x, y) in anchors]
    if extra:
        kids.append(extra(c))
    add_layer(layers, "window_popup_bg", [c.plain("null_popup_position", 0, 0, kids)],
              window_animations("null_popup_position"))
    if button_layer:
        c = Casts()
        root = c.plain("window03_button_shadow", 0, 0, [
            c.image("window03_button_panel", 0, 0, 280, 90, L.crops("button_plate")),
            c.image("window03_button_logo_off", 0, 0, 260, 80, L.crops(logos)),
            c.image("window03_button_logo_on", 0, 0, 260, 80, L.crops(logos), alpha=0),
            c.image("window03_button_frame", 0, 0, 300, 110, L.crops("button_frame"), alpha=0)])
        animations = button_animations("window03_button_shadow", "window03_button_frame")
        for a in animations:
            lit = a["name"] in ("in_on", "on", "loop_on", "press", "out_on")
            a["bindings"].append({"cast": "window03_button_logo_on",
                                  "tracks": [keys("alpha", [(0, 255 if lit else 0), (a["end"], 255 if lit else 0)])]})
        add_layer(layers, button_layer, [root], animations)


def write():
    L = KansyouLayout()
    layers = L.new_scene("kansyou")
    tab_row(L, layers)
    number_panel(L, layers)
    chara_panel(L, layers)
    staff_roll_panel(L, layers)
    label_panels(L, layers)
    effects(L, layers)
    arrow(L, layers, "right")
    arrow(L, layers, "left")
    kansyou_replay.setting_panel_anchors(next(layer for layer in layers if layer["name"] == "setting_panel"), Casts())
    replay_placeholders(layers, kansyou_replay.replay_layers(L, layers, add_layer))
    # Right from play reaches delete, left reaches close: delete stands right, close left.
    popup_scene(L, "replay_menu01_popup", [("pos_window03_button_%d" % (i + 1), (x, -120))
                                           for i, x in enumerate((340, 0, -340))], "window03_button", "menu_logos")
    popup_scene(L, "replay_menu02_popup", [("pos_window03_button2_1", (220, -120)),
                                           ("pos_window03_button2_2", (-220, -120))], "window03_button2", "yes_no")
    popup_scene(L, "replay_menu03_popup", [], None, None,
                lambda c: c.image("wait_spinner", 0, -100, 100, 100, L.crops("spinner")))
    popup_scene(L, "replay_menu04_popup", [("pos_window03_button2_1", (0, -120))], "window03_button2", "ok")

    folder = os.path.join(menus.ASSETS, ARCHIVE)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pack = os.path.join(folder, "01-kansyou.packed.texpack")
    os.makedirs(pack)
    with open(os.path.join(folder, "00-kansyou.json"), "w") as out:
        json.dump(L.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in L.pictures:
        recipe = picture == "faces"
        with open(os.path.join(pack, picture + (".dds.icons" if recipe else ".dds.svg")), "w") as out:
            out.write(PICTURES[picture])


if __name__ == "__main__":
    write()
