"""The pieces the my-data row screens' layouts (tools/layouts/option.py, player.py) share: the
panels' fade and highlight, the title, the top panel, the tab strip's animations and arrows,
the row arrows, the help window, the OK panel, and the question, notice and saving windows
with their buttons. Places and sizes that differ between the screens are arguments.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nettop  # noqa: E402
from charaselect import Casts, anim, held  # noqa: E402
from menus import keys, pose, text_cast  # noqa: E402
from nettop import add_layer, window_animations  # noqa: E402


def fade(root, end_in=12, end_out=10):
    return [pose(root, (0, 255), (1, 1), {}, end_in, False, "in"), pose(root, (255, 0), (1, 1), {}, end_out, False, "out")]


def highlight(root, frame_cast):
    """The panels' highlight: the frame shows the focus."""
    big = 1.04
    table = {"on": ((255, 255), (1, big), (0, 255), 8, False), "off": ((255, 255), (big, 1), (255, 0), 8, False),
             "loop_on": ((255, 255), (big, big), (255, 255), 60, True),
             "loop_off": ((255, 255), (1, 1), (0, 0), 60, True),
             "in_off": ((0, 255), (0.9, 1), (0, 0), 14, False), "in": ((0, 255), (0.9, 1), (0, 0), 14, False),
             "out": ((255, 0), (1, 0.9), (0, 0), 10, False),
             "press": ((255, 255), (0.95, big), (255, 255), 10, False)}
    return [pose(root, alpha, scale, {frame_cast: marks}, end, loop, name)
            for name, (alpha, scale, marks, end, loop) in table.items()]


def index_title(L, layers, name):
    c = Casts()
    root = c.plain("index_root", 0, 500, [c.image("title_bar", 0, 0, 1920, 76, L.crops("title_bar")),
                                         c.image("title", -520, 0, 640, 64, L.crops("title"))])
    add_layer(layers, name, [root], fade("index_root"))


def top_panel(L, layers, name, width, height):
    c = Casts()
    root = c.plain("top_root", 0, 60, [c.image("top_panel", 0, 0, width, height, L.crops("top_panel"))])
    add_layer(layers, name, [root], fade("top_root"))


def tab_animations(tab_count):
    """The tab strip's animations: its fade, and per tab its lit frame coming, on, off and resting."""
    def lit(name, tab, level, end=10, loop=False):
        marks = {"tab_lit%d" % t: ((level[0], level[1]) if t == tab else (0, 0)) for t in range(tab_count)}
        return pose("setting_root", (255, 255), (1, 1), marks, end, loop, name)

    animations = fade("setting_root")
    for t in range(tab_count):
        animations += [lit("next_on%d" % t, t, (0, 255), 12), lit("on%d" % t, t, (110, 255)),
                       lit("off%d" % t, t, (255, 110)), lit("loop_off%d" % t, t, (110, 110), 60, True)]
    return animations


def tab_arrows(L, layers, x):
    """The tab strip's arrows at -x and x, nudged when pressed."""
    c = Casts()
    root = c.plain("arrow_root", 0, 400, [c.image("arrow_l", -x, 0, 60, 80, L.crop("arrows", 0)),
                                          c.image("arrow_r", x, 0, 60, 80, L.crop("arrows", 1))])
    # A track sets the position itself: a pressed arrow jumps out by 24 and slides back to
    # where it rests at the strip's end (ending at 0 would leave it over the middle tab).
    nudge = lambda name, cast, rest, dx: anim(name, 8, [{"cast": cast, "tracks": [keys("positionX", [(0, rest + dx), (8, rest)])]}])
    add_layer(layers, "setting_arrow", [root], fade("arrow_root") + [held("loop", 60, True),
                                                                    nudge("press_r", "arrow_r", x, 24),
                                                                    nudge("press_l", "arrow_l", -x, -24)])


def row_arrows(L, layers):
    """The arrows beside a row's value (the tabs clone them per row)."""
    for name, cast, cell, dx in (("setting_arrow_right", "null_arrow_R", 1, 20), ("setting_arrow_left", "null_arrow_L", 0, -20)):
        c = Casts()
        root = c.plain(cast, 0, 0, [c.image(cast + "_mark", 0, 0, 60, 80, L.crop("arrows", cell))])
        press = "press_r" if dx > 0 else "press_l"
        add_layer(layers, name, [root], [pose(cast, (0, 255), (0.6, 1), {}, 10, False, "in"),
                                         # The loop moves only the mark: the tabs pose the arrow at the
                                         # end of "in", whole, before they start it.
                                         anim("loop", 40, [{"cast": cast + "_mark",
                                                            "tracks": [keys("positionX", [(0, 0), (20, dx / 2), (40, 0)])]}],
                                              True),
                                         anim(press, 8, [{"cast": cast + "_mark",
                                                          "tracks": [keys("positionX", [(0, dx), (8, 0)])]}])])


def message_window(L, layers, y, height, text_height):
    """The help window at y, its text cast "sysfont_window"."""
    c = Casts()
    root = c.plain("window_root", 0, y, [c.image("window", 0, 0, 1400, height, L.crops("window")),
                                        text_cast(c, "sysfont_window", 0, 0, 1300, text_height)])
    add_layer(layers, "message_window", [root], fade("window_root") + [held("loop", 60, True)])


def ok_panel(L, layers, x, y):
    c = Casts()
    root = c.plain("ok_root", x, y, [c.image("ok_plate", 0, 0, 300, 84, L.crops("ok_plate")),
                                    c.image("ok_logo", 0, 0, 200, 70, L.crops("ok_logo")),
                                    c.image("ok_frame", 0, 0, 320, 104, L.crops("ok_frame"), alpha=0)])
    add_layer(layers, "ok_panel", [root], highlight("ok_root", "ok_frame"))


def button_animations(root, frame_cast):
    """The popup buttons' animations, with the OK button's plain in and out."""
    return nettop.button_animations(root, frame_cast) + [pose(root, (0, 255), (0.9, 1), {}, 12, False, "in"),
                                                         pose(root, (255, 0), (1, 0.9), {}, 10, False, "out")]


def window_scene(L, name, picture, height, buttons):
    layers = L.scene(name)
    c = Casts()
    children = [c.image("window", 0, 0, 1000 if buttons else 900, height, L.crops(picture)),
                text_cast(c, "sysfont1", 0, 60 if buttons else 0, 900, 160)]
    if buttons:
        children += [c.plain("pos_button_yes", -220, -120), c.plain("pos_button_no", 220, -120),
                     c.plain("pos_button_ok", 0, -120)]
    root = c.plain("null_popup_position", 0, 20, children)
    add_layer(layers, "window_popup_bg", [root], window_animations("null_popup_position"))
    if not buttons:
        return
    c = Casts()
    root = c.plain("null_ok_button", 0, 0, [
        c.image("yes_no_plate", 0, 0, 280, 90, L.crops("button_plate")),
        c.image("ok_button_logo_off", 0, 0, 260, 80, L.crops("yes_no")),
        c.image("ok_button_logo_on", 0, 0, 260, 80, L.crops("yes_no")),
        c.image("yes_no_frame", 0, 0, 300, 110, L.crops("button_frame"), alpha=0)])
    add_layer(layers, "button_yes_no", [root], button_animations("null_ok_button", "yes_no_frame"))
    c = Casts()
    root = c.plain("null_ok_button", 0, 0, [
        c.image("ok_button_plate", 0, 0, 300, 84, L.crops("ok_plate")),
        c.image("ok_button_logo_on", 0, 0, 200, 70, L.crops("ok_logo")),
        c.image("ok_button_frame", 0, 0, 320, 104, L.crops("button_frame"), alpha=0)])
    add_layer(layers, "button_ok", [root], button_animations("null_ok_button", "ok_button_frame"))
