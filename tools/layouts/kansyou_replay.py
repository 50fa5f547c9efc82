"""The replay library's layers of the viewing screen (scene "kansyou" of kansyou.narc).

Called by kansyou.py, which writes the archive: `PICTURES` and `CELLS` join its picture list,
`setting_panel_anchors` adds the row places to its tab row and `replay_layers` appends the
layers. Rows of own replays "list_anatano_replay" and of everyone's "list_minnano_replay"
(the screen copies each to five rows), the marks "new" and "favstar", the scroll arrows, the
total and position numbers "total_panel", the list's white panels "replay", and the
information panel: "thumbnail" (background per play kind, the characters, the rule and mode
logos, the length), "thumbnail_mask", "playerinfo" (names with their windows and kind flags,
the player anchors), the player panels "player" and "player1" (the screen copies each to four)
and the user-information layers "userinfo_anatano" and "userinfo_minnano" with their tags.
Places, sizes and pictures are this file's choice.
"""

from charaselect import ACCENT, FONT, INK, PANEL, PAPER, Casts, anim, plate, strip, svg
from menus import GREY, fade_pair, frame, keys, labels, pose, text_cast

LIST_X = -430
ROW_Y = [200, 105, 10, -85, -180]
ROW_W, ROW_H = 760, 86
INFO_X = 420
THUMB_Y = 150
# The name lines under the thumbnail, their windows' height, the player tag and the winner's
# badge above each window, and the user-information plate under the names.
NAME_ROW_Y = [-84, -188]
NAME_H = 56
TAG_W, TAG_H = 70, 36
WIN_W, WIN_H = 64, 32
USER_Y, USER_H = -296, 140
TEAM_COLOURS = ["#8a90a0", "#e05a5a", "#3a8ed8", "#e0c040", "#5aa86a"]
FACE_COLOURS = ["#e05a5a", "#e08a3c", "#d8c040", "#7ab84a", "#3aa68a", "#3a8ed8", "#6a64c8", "#b45ac0"]
MODES = ["VERSUS", "SOLO", "SPECIAL A", "SPECIAL B"]
# The player tags, drawn once each: the players (and the tournament's entries) 1P to 8P, then
# the computer tag. The cast has a cell per tag number the page shows: 0-7 the players, 8 the
# common computer tag and 9-36 a tournament entry's computer by its level (entry n has levels
# 1 to n); every computer cell shows the one computer tag.
PLAYER_LOGOS = ["%dP" % (n + 1) for n in range(8)] + ["COM"]
PLAYER_LOGO_CELLS = 37
TAGS = ["CLOSE", "COMEBACK", "LONG CHAIN", "QUICK", "ALL CLEAR", "BIG ATTACK", "TEAMWORK", "UPSET", "CALM",
        "WILD", "CLASSIC"]


def digits10():
    rows = ['<text x="20" y="%d" font-family="%s" font-weight="bold" font-size="44" fill="%s" stroke="%s" '
            'stroke-width="2" paint-order="stroke" text-anchor="middle">%d</text>' % (i * 56 + 44, FONT, INK, PAPER, i)
            for i in range(10)]
    return svg(40, 560, "\n".join(rows))


# The thumbnail's character pictures: image i shows the character the replay panel puts
# there (0 for character 0, c for 1-2, c + 1 for 3-6, c + 2 for 7-23; images 3 and 8 are
# the second pictures of characters 2 and 6). They are the game's character pictures,
# drawn by the asset generator from a pictures recipe, one sheet of eight a row.
FACE_CHARACTERS = [0, 1, 2, 2, 3, 4, 5, 6, 6] + list(range(7, 24))
FACE_SIZE = 64
FACE_RECIPE = ("# The 24 characters' pictures, one sheet of eight a row, in the look of the tide skin.\n"
               "kind pictures\ncount 24\nsize %d\nstyle nubi/nubi2P/nubi_tide.dat.packed.pieces\n" % FACE_SIZE)


def face_texture():
    """The texture of the pictures sheet with one cell per thumbnail image."""
    cells = [[(c % 8) / 8, (c // 8) / 3, (c % 8 + 1) / 8, (c // 8 + 1) / 3] for c in FACE_CHARACTERS]
    return {"name": "faces", "width": 8 * FACE_SIZE, "height": 3 * FACE_SIZE, "cells": cells}


def player_logo_texture():
    """The player tags' strip with its rows and one cell per tag number."""
    rows = len(PLAYER_LOGOS)
    header = PICTURES["player_logos"].split('"')
    cells = [[0, min(i, rows - 1) / rows, 1, (min(i, rows - 1) + 1) / rows] for i in range(PLAYER_LOGO_CELLS)]
    return {"name": "player_logos", "width": int(header[3]), "height": int(header[5]), "cells": cells}


def star():
    return svg(60, 60, '<path d="M30 4 L37 22 L56 22 L41 34 L47 53 L30 42 L13 53 L19 34 L4 22 L23 22 Z" '
                       'fill="#f2c230" stroke="%s" stroke-width="3"/>' % INK)


def arrow(up):
    path = "M10 44 L40 10 L70 44 Z" if up else "M10 10 L40 44 L70 10 Z"
    return svg(80, 54, '<path d="%s" fill="%s" stroke="%s" stroke-width="4"/>' % (path, ACCENT, INK))


def flags():
    rows = ['<rect x="4" y="%d" width="40" height="40" rx="8" fill="%s" stroke="%s" stroke-width="3"/>'
            % (i * 48 + 4, c, INK) for i, c in enumerate(TEAM_COLOURS)]
    return svg(48, 48 * 5, "\n".join(rows))


PICTURES = {
    "row_own": plate(ROW_W, ROW_H, "#4f8fd8"),
    "row_everyone": plate(ROW_W, ROW_H, "#3aa68a"),
    "row_frame": frame((ROW_W + 20) // 2, (ROW_H + 20) // 2),
    "no_replay": labels(["NO REPLAY"], 400, 60, 34, fill=PANEL),
    "modes": strip(MODES, 150, 42, 20, plate="#f29cc0", fill=INK),
    "badge": labels(["", "TITLE"], 140, 50, 28, fill="#f2c230"),
    "new_mark": strip(["NEW!"], 110, 50, 30, plate="#e05a5a"),
    "star": star(),
    "arrow_up": arrow(True),
    "arrow_down": arrow(False),
    "digits10": digits10(),
    "total_labels": labels(["TOTAL", "No."], 160, 56, 34, fill=INK),
    "white_panel": plate(ROW_W + 60, 560, "#ffffff", 0.9, 18, 4),
    # Drawn small and stretched over the thumbnail: a plain backdrop per play kind.
    "thumb_tint": svg(190, 300, "".join('<rect x="1" y="%d" width="188" height="73" rx="6" fill="%s" stroke="%s" '
                                        'stroke-width="1"/>' % (75 * i + 1, colour, INK)
                                        for i, colour in enumerate(("#26324a", "#2c4a3a", "#4a2c4a", "#4a3a24")))),
    "faces": FACE_RECIPE,  # a recipe of the asset generator, not a drawing
    "rule_logos": strip(["CLASSIC", "BLAZE"], 220, 60, 32, plate="#e07a3c"),
    "rule_shadow": plate(220, 60, "#000000", 0.4),
    "mode_shadow": plate(200, 56, "#000000", 0.4),
    "colon": labels([":"], 24, 56, 44),
    "thumb_frame": frame(390, 160),
    "name_window": plate(360, 56, "#f6f8fc", 1, 18, 4),
    "name_window_own": plate(360, 56, "#e4eefc", 1, 18, 4),
    "name_shadow": plate(360, 56, "#000000", 0.3, 18, 4),
    "flags": flags(),
    "flag_shadow": plate(48, 48, "#000000", 0.3, 8),
    "player_logos": strip(PLAYER_LOGOS, 60, 32, 18, plate="#6a64c8"),
    "win": strip(["WIN"], 80, 40, 24, plate="#f2c230", fill=INK),
    "tags": strip(TAGS, 140, 32, 14, plate="#b45ac0"),
    "user_plate": plate(760, 150, "#eef1f8", 0.95, 18, 4),
}
CELLS = {"modes": 4, "badge": 2, "digits10": 10, "total_labels": 2, "thumb_tint": 4, "faces": len(FACE_CHARACTERS),
         "rule_logos": 2, "flags": 5, "player_logos": PLAYER_LOGO_CELLS, "tags": 11}


def setting_panel_anchors(panel_layer, c):
    """The row places on the tab row's root (own and everyone's rows share them)."""
    root = panel_layer["casts"][0]
    for kind in ("anatano", "minnano"):
        for r, y in enumerate(ROW_Y):
            root.setdefault("children", []).append(c.plain("pos_list_offset_%s%d" % (kind, r + 1), LIST_X, y))


def row_layer(L, layers, add_layer, name, picture):
    c = Casts()
    kids = [c.image("list_bg", 0, 0, ROW_W, ROW_H, L.crops(picture)),
            c.image("list_frame", 0, 0, ROW_W + 20, ROW_H + 20, L.crops("row_frame"), alpha=0),
            c.image("list_no_replay", 0, 0, 400, 60, L.crops("no_replay"), alpha=0),
            text_cast(c, "list_sysfont0", 60, 0, 500, 60),
            c.image("list_gamemode", -250, 0, 200, 56, L.crops("modes")),
            c.image("list_katagaki", 290, 0, 140, 50, L.crops("badge")),
            c.plain("pos_new_small_list", -370, 34), c.plain("pos_favstar", 340, 0)]
    root = c.plain("null_list_offset", 0, 0, kids)
    lit = {"list_frame": (255, 255), "list_no_replay": (0, 0), "list_bg": (255, 255)}
    dim = {"list_frame": (0, 0), "list_no_replay": (0, 0), "list_bg": (255, 255)}
    animations = [pose("null_list_offset", (255, 255), (1, 1.04), lit, 8, False, "on"),
                  pose("null_list_offset", (255, 255), (1.04, 1), dim, 8, False, "off"),
                  pose("null_list_offset", (255, 255), (1, 1), dim, 60, True, "loop_off"),
                  pose("null_list_offset", (255, 255), (0.97, 1.04), lit, 10, False, "press"),
                  pose("null_list_offset", (150, 150), (1, 1), {"list_frame": (0, 0), "list_no_replay": (255, 255),
                                                                 "list_bg": (90, 90)}, 60, True, "loop_no_replay")]
    add_layer(layers, name, [root], animations + fade_pair("null_list_offset"))


def thumbnail_layer(L, layers, add_layer):
    c = Casts()
    kids = [c.image("thumbnail_bg", 0, 0, 760, 300, L.crops("thumb_tint"))]
    kids += [c.image("thumbnail_chara%02d" % j, -270 + 180 * j, 10, 150, 150, L.crops("faces")) for j in range(4)]
    kids += [c.image("logo_big_shadow", -264, -116, 220, 60, L.crops("rule_shadow")),
             c.image("logo_big", -270, -110, 220, 60, L.crops("rule_logos")),
             c.image("logo_smale_shadow", -34, -116, 200, 56, L.crops("mode_shadow")),
             c.image("logo_smale", -40, -110, 200, 56, L.crops("modes")),
             c.image("time_m10", 200, -110, 40, 56, L.crops("digits10")),
             c.image("time_m1", 240, -110, 40, 56, L.crops("digits10")),
             c.image("time_colon", 270, -110, 24, 56, L.crops("colon")),
             c.image("time_s10", 300, -110, 40, 56, L.crops("digits10")),
             c.image("time_s1", 340, -110, 40, 56, L.crops("digits10"))]
    root = c.plain("thumbnail_root", INFO_X, THUMB_Y, kids)
    # Where the characters stand for each player count.
    places = {"1p": [0], "2p": [-150, 150], "2p_com": [-150, 150], "3p": [-220, 0, 220], "4p": [-270, -90, 90, 270]}

    def layout(name, count_name, fade):
        xs = places[count_name]
        bindings = [{"cast": "thumbnail_root", "tracks": [keys("alpha", [(0, 0 if fade else 255), (12, 255)])]}]
        for j in range(4):
            x = xs[j] if j < len(xs) else 0
            bindings.append({"cast": "thumbnail_chara%02d" % j,
                             "tracks": [keys("positionX", [(0, x)], "constant"),
                                        keys("alpha", [(0, 255 if j < len(xs) else 0)], "constant")]})
        return anim(name, 12, bindings)

    animations = [pose("thumbnail_root", (0, 255), (1, 1), {}, 12, False, "in_set")] + fade_pair("thumbnail_root")
    for count_name in places:
        animations += [layout("in_" + count_name, count_name, True), layout("on_" + count_name, count_name, False)]
    add_layer(layers, "thumbnail", [root], animations)

    c = Casts()
    root = c.plain("thumbnail_mask_root", INFO_X, THUMB_Y, [c.image("thumbnail_frame", 0, 0, 780, 320, L.crops("thumb_frame"))])
    add_layer(layers, "thumbnail_mask", [root], fade_pair("thumbnail_mask_root"))


def playerinfo_layer(L, layers, add_layer):
    c = Casts()
    kids = []
    for j in range(4):
        # Two names a line: players 0 and 1 on the first, 2 and 3 on the second, far enough
        # apart that a player's tag stands between the two lines.
        x, y = -190 + 380 * (j % 2), NAME_ROW_Y[j // 2]
        group = [c.image("name%d_window_shadow" % j, 6, -6, 360, NAME_H, L.crops("name_shadow")),
                 c.image("name%d_window" % j, 0, 0, 360, NAME_H, L.crops("name_window")),
                 c.image("name%d_window_shadow_a" % j, 6, -6, 360, NAME_H, L.crops("name_shadow")),
                 c.image("name%d_window_a" % j, 0, 0, 360, NAME_H, L.crops("name_window_own")),
                 c.image("name%d_flag_shadow" % j, -146, -4, 48, 48, L.crops("flag_shadow")),
                 c.image("name%d_flag" % j, -150, 0, 48, 48, L.crops("flags")),
                 c.image("name%d_flag_shadow_a" % j, -146, -4, 48, 48, L.crops("flag_shadow")),
                 c.image("name%d_flag_a" % j, -150, 0, 48, 48, L.crops("flags")),
                 text_cast(c, "name%d_sysfont" % j, 30, 0, 280, 48),
                 text_cast(c, "name%d_sysfont_a" % j, 30, 0, 280, 48)]
        kids.append(c.plain("name%d_group" % j, x, y, group))
        # The player panel stands on the upper edge of the player's name window, clear of it.
        kids.append(c.plain("pos_player%d" % j, x - 110, y + NAME_H // 2 + 4 + TAG_H // 2))
    root = c.plain("playerinfo_root", INFO_X, 0, kids)

    def shown(name, count, fade):
        bindings = [{"cast": "playerinfo_root", "tracks": [keys("alpha", [(0, 0 if fade else 255), (12, 255)])]}]
        for j in range(4):
            bindings.append({"cast": "name%d_group" % j, "tracks": [keys("alpha", [(0, 255 if j < count else 0)], "constant")]})
        return anim(name, 12, bindings)

    animations = [pose("playerinfo_root", (0, 255), (1, 1), {}, 12, False, "in_set")] + fade_pair("playerinfo_root")
    for suffix, count in (("1p", 1), ("2p", 2), ("2p_com", 2), ("3p", 3), ("4p", 4)):
        animations += [shown("in_" + suffix, count, True), shown("on_" + suffix, count, False)]
    add_layer(layers, "playerinfo", [root], animations)


def player_layer(L, layers, add_layer, name):
    c = Casts()
    # The winner's badge beside the player tag, clear of its widest text ("COM").
    root = c.plain("null_player", 0, 0, [c.image("player_logo", 0, 0, TAG_W, TAG_H, L.crops("player_logos")),
                                         c.image("win", TAG_W // 2 + 6 + WIN_W // 2, 0, WIN_W, WIN_H, L.crops("win"))])
    add_layer(layers, name, [root], fade_pair("null_player"))


def user_layers(L, layers, add_layer):
    for name, poster in (("userinfo_anatano", False), ("userinfo_minnano", True)):
        c = Casts()
        kids = [c.image("userinfo_plate", 0, 0, 760, USER_H, L.crops("user_plate")),
                c.image("userinfo_window_tag0", -250, 36, 240, 52, L.crops("tags")),
                c.image("userinfo_window_tag1", 0, 36, 240, 52, L.crops("tags"))]
        if poster:
            kids += [text_cast(c, "userinf_sysfont2", -120, -30, 460, 48),
                     text_cast(c, "userinf_sysfont1", 170, -30, 200, 48),
                     text_cast(c, "userinf_sysfont0", 320, -30, 100, 48)]
        root = c.plain(name + "_root", INFO_X, USER_Y, kids)
        add_layer(layers, name, [root], fade_pair(name + "_root"))


def white_panels(L, layers, add_layer):
    c = Casts()
    root = c.plain("replay_root", LIST_X, 10, [c.image("whitepanel_anatano", 0, 0, ROW_W + 60, 560, L.crops("white_panel")),
                                               c.image("whitepanel_minnano", 0, 0, ROW_W + 60, 560, L.crops("white_panel"))])
    add_layer(layers, "replay", [root], fade_pair("replay_root"))


def list_marks(L, layers, add_layer):
    c = Casts()
    add_layer(layers, "new", [c.plain("new_offset", 0, 0, [c.image("new_mark", 0, 0, 110, 50, L.crops("new_mark"))])],
              fade_pair("new_offset"))
    c = Casts()
    add_layer(layers, "favstar", [c.plain("null_favstar", 0, 0, [c.image("favstar_star", 0, 0, 60, 60, L.crops("star"))])],
              [pose("null_favstar", (255, 255), (1.3, 1), {}, 10, False, "on")] + fade_pair("null_favstar"))
    for side, y in (("up", 262), ("down", -250)):
        c = Casts()
        root = c.plain("arrow_%s_root" % side, LIST_X, y, [
            c.image("arrow_%s_shadow" % side, 4, -4, 80, 54, L.crops("arrow_" + side), alpha=90),
            c.image("arrow_%s_panel" % side, 0, 0, 80, 54, L.crops("arrow_" + side))])
        dy = 8 if side == "up" else -8
        add_layer(layers, "arrow_" + side, [root], fade_pair("arrow_%s_root" % side) + [
            anim("press", 10, [{"cast": "arrow_%s_panel" % side, "tracks": [keys("positionY", [(0, 0), (5, dy), (10, 0)])]}]),
            anim("loop", 60, [{"cast": "arrow_%s_panel" % side, "tracks": [keys("positionY", [(0, 0), (30, dy / 2), (60, 0)])]}],
                 True)])
    c = Casts()
    kids = [c.image("total_label", -300, 0, 160, 56, L.crop("total_labels", 0)),
            c.image("list_label", 40, 0, 160, 56, L.crop("total_labels", 1))]
    kids += [c.image("total_num%d" % i, -190 + 40 * i, 0, 40, 56, L.crops("digits10")) for i in range(3)]
    kids += [c.image("list_num%d" % i, 150 + 40 * i, 0, 40, 56, L.crops("digits10")) for i in range(3)]
    add_layer(layers, "total_panel", [c.plain("total_root", LIST_X, -320, kids)], fade_pair("total_root"))


def replay_layers(L, layers, add_layer):
    """Every layer of the replay library, in drawing order (later ones on top); their names."""
    first = len(layers)
    white_panels(L, layers, add_layer)
    row_layer(L, layers, add_layer, "list_anatano_replay", "row_own")
    row_layer(L, layers, add_layer, "list_minnano_replay", "row_everyone")
    list_marks(L, layers, add_layer)
    thumbnail_layer(L, layers, add_layer)
    playerinfo_layer(L, layers, add_layer)
    player_layer(L, layers, add_layer, "player")
    player_layer(L, layers, add_layer, "player1")
    user_layers(L, layers, add_layer)
    return [layer["name"] for layer in layers[first:]]
