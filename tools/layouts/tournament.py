#!/usr/bin/env python3
"""Writes the tournament bracket screen's layouts into assets/tournament/.

"tournament/bracket.narc" (scene "bracket") holds the bracket tree, the eight seat lines
"chara_icon_pos1" ... "chara_icon_pos8" that grow from a seat to the final along their
"length" animation (frame 0 at the seat, 33 at a round-1 match, 60 at a round-2 match, 100
at the final), the versus mark, the seat markers and the entry arrows.
"tournament/entry_controller.narc" (scene "entry_controller") is the window that shows the
two participants of the next match. Names are those the screen looks up; places, sizes and
pictures are this file's choice. It shares the drawing helpers of the character select
script. Run it again after a change and commit what it writes:

    python3 tools/layouts/tournament.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import charaselect as cs  # noqa: E402
from charaselect import Casts, anim, fade, held, move, track, svg, strip, plate  # noqa: E402

INK, PAPER, ACCENT, PANEL = cs.INK, cs.PAPER, cs.ACCENT, cs.PANEL
# The eight players' colours, by roster index.
PLAYER_RGB = [(232, 72, 72), (64, 128, 232), (240, 196, 48), (72, 184, 96),
              (232, 120, 200), (96, 216, 216), (240, 140, 48), (160, 112, 232)]

SEAT_X = [-735 + 210 * s for s in range(8)]
SEAT_Y = -322          # the seat markers (the seat's face)
LINE_FROM = -250       # where a seat line starts, above its marker
ROUND_Y = [-140, 20, 180]
# The third-place participants stand apart and below the area's "3RD PLACE" label, with the
# versus mark between them.
THIRD = [(580, 310), (820, 310)]
THIRD_VS = (700, 310)
LINE = 10              # line thickness


def match_x(round_, index):
    """The x of match `index` of round 1-3."""
    span = 2 ** round_
    seats = SEAT_X[index * span:(index + 1) * span]
    return sum(seats) / len(seats)


def seat_path(seat):
    """The corners of seat `seat`'s line with their "length" frames: up, across, up, ..."""
    points = [(0, (SEAT_X[seat], LINE_FROM))]
    frames = [(20, 33), (45, 60), (75, 100)]
    for r in range(3):
        x0 = points[-1][1][0]
        mid, end = frames[r]
        points.append((mid, (x0, ROUND_Y[r])))
        points.append((end, (match_x(r + 1, seat >> (r + 1)), ROUND_Y[r])))
    return points


def segment(c, name, start, stop):
    """A line piece that grows from `start` to `stop` as its pivot's scale goes 0 to 1."""
    (x0, y0), (x1, y1) = start, stop
    vertical = x0 == x1
    length = abs(y1 - y0) if vertical else abs(x1 - x0)
    length = max(length, 1)
    sign = 1 if (y1 > y0 if vertical else x1 > x0) else -1
    pic = c.image(name + "_pic", 0 if vertical else sign * length / 2, sign * length / 2 if vertical else 0,
                  LINE if vertical else length + LINE, length + LINE if vertical else LINE, [[0, 0, 0]])
    return c.plain(name, x0, y0, [pic]), ("scaleY" if vertical else "scaleX")


def seat_line_layer(L, seat):
    c = Casts()
    path = seat_path(seat)
    pieces, bindings = [], []
    for k in range(1, len(path)):
        (f0, p0), (f1, p1) = path[k - 1], path[k]
        cast, prop = segment(c, "seg%d" % k, p0, p1)
        for child in cast["children"]:
            child["image"]["crops"] = L.crops("line")
        pieces.append(cast)
        keys = [[0, 0]] if f0 == 0 else [[0, 0], [f0, 0]]
        keys += [[f1, 1], [100, 1]] if f1 < 100 else [[f1, 1]]
        bindings.append({"cast": cast["name"], "tracks": [track(prop, keys)]})
    line = c.plain("null_line", 0, 0, pieces)
    text = cs.dark(c.text("sysfont", 0, 64, 180, 40))
    # The ring that marks a participant of the current match (only "loop_active" shows it).
    glow = c.image("glow", 0, 0, 112, 112, L.crops("glow"), alpha=0)
    chara = c.plain("null_chara", SEAT_X[seat], SEAT_Y, [text, glow])
    anchor = c.plain("pos_base", SEAT_X[seat], SEAT_Y)
    # The participant's badge starts on the seat's own face, which it covers, so that a seat
    # shows its character once; it leaves the face behind as it climbs the line.
    climb = [(0, (SEAT_X[seat], SEAT_Y))] + path[1:]
    bindings.append({"cast": "null_chara", "tracks": [track("positionX", [[f, p[0]] for f, p in climb]),
                                                      track("positionY", [[f, p[1]] for f, p in climb])]})
    # A player's colour on the line; it carries the growth too, so that posing the colour at
    # the line's frame keeps both.
    colour = lambda n: anim("typ_%dp" % (n + 1), 100, bindings + [{"cast": piece["children"][0]["name"], "tracks": [
        track("red", [[0, PLAYER_RGB[n][0]]], "constant"), track("green", [[0, PLAYER_RGB[n][1]]], "constant"),
        track("blue", [[0, PLAYER_RGB[n][2]]], "constant")]} for piece in pieces])
    third = lambda name, at: anim(name, 1, [{"cast": "null_chara", "tracks": [
        track("positionX", [[0, at[0]]], "constant"), track("positionY", [[0, at[1]]], "constant")]}])
    text_alpha = lambda name, a: anim(name, 1, [{"cast": "sysfont", "tracks": [track("alpha", [[0, a]], "constant")]}])
    # The highlight of a participant: the line itself stays with the seat lines; the ring at
    # its end pulses.
    grey = anim("loop_active", 40, [{"cast": "null_line", "tracks": [track("alpha", [[0, 0]], "constant")]},
                                    {"cast": "glow", "tracks": [track("alpha", [[0, 255], [20, 110], [40, 255]])]}],
                loop=True)
    # The badges, faces and seat markers take the alpha of "null_chara" as the bracket comes in.
    chara_fade = lambda name, keys: anim(name, 10, [{"cast": "null_chara", "tracks": [track("alpha", keys)]}])
    L.layer("chara_icon_pos%d" % (seat + 1), [line, chara, anchor],
            [anim("length", 100, bindings), text_alpha("on_text", 255), text_alpha("off_text", 0), held("typ_normal"),
             chara_fade("in", [[0, 0], [10, 255]]), held("loop", 60, True), chara_fade("out", [[0, 255], [10, 0]]), grey, third("move_third_l", THIRD[0]),
             third("move_third_r", THIRD[1])] + [colour(n) for n in range(8)])


def tree_picture():
    """The grey bracket tree behind the seat lines, in layout units (origin at the centre)."""
    w, h = 1920, 1080
    ox, oy = w / 2, h / 2
    lines = []
    for seat in range(8):
        path = [p for _, p in seat_path(seat)]
        d = "M%g %g " % (ox + path[0][0], oy - path[0][1]) + " ".join("L%g %g" % (ox + x, oy - y) for x, y in path[1:])
        lines.append('<path d="%s" fill="none" stroke="#9aa3b8" stroke-width="%d" stroke-linejoin="round"/>' % (d, LINE))
    lines.append('<path d="M%g %g L%g %g" stroke="#9aa3b8" stroke-width="%d"/>' % (ox, oy - ROUND_Y[2], ox, oy - ROUND_Y[2] - 70, LINE))
    return svg(w // 4, h // 4, '<g transform="scale(0.25)">%s</g>' % "\n".join(lines))


def bracket_layout():
    L = cs.Layout("bracket", ["tree", "line", "title", "trophy", "seat", "vs", "arrow", "third", "glow"])
    L.pictures.remove("characters")
    c = Casts()
    tree = c.image("tree", 0, 0, 1920, 1080, L.crops("tree"))
    title = c.image("title", 0, 470, 640, 72, L.crops("title"))
    trophy = c.image("trophy", 0, 330, 140, 140, L.crops("trophy"))
    third = c.image("third_area", 700, 330, 420, 170, L.crops("third"))
    root = c.plain("bracket_root", 0, 0, [tree, title, trophy, third])
    L.layer("bracket", [root],
            [fade("in", "bracket_root", True), held("loop", 60, True), fade("out", "bracket_root", False),
             anim("on_third", 1, [{"cast": "third_area", "tracks": [track("alpha", [[0, 255]], "constant")]}]),
             anim("off_third", 1, [{"cast": "third_area", "tracks": [track("alpha", [[0, 0]], "constant")]}]),
             anim("eff_trophy", 40, [{"cast": "trophy", "tracks": [track("scaleX", [[0, 1], [20, 1.6], [40, 1.3]]),
                                                                   track("scaleY", [[0, 1], [20, 1.6], [40, 1.3]])]}])])
    for seat in range(8):
        seat_line_layer(L, seat)
    c = Casts()
    vs = c.image("vs", 0, 0, 120, 60, L.crops("vs"))
    poses = []
    for n in range(7):
        r, i = (1, n) if n < 4 else ((2, n - 4) if n < 6 else (3, 0))
        poses.append(move("pos_%d" % (n + 1), "vs", match_x(r, i), ROUND_Y[r - 1] + 70))
    poses.append(move("pos_third", "vs", THIRD_VS[0], THIRD_VS[1]))
    L.layer("icon_vs", [vs], [anim("in", 12, [{"cast": "vs", "tracks": [track("scaleX", [[0, 2.5], [12, 1]]),
                                                                     track("scaleY", [[0, 2.5], [12, 1]]),
                                                                     track("alpha", [[0, 0], [12, 255]])]}]),
                              held("loop", 30, True), fade("out", "vs", False)] + poses)
    c = Casts()
    # The plate stands under the seat's face and the badge's label below it.
    base = c.plain("base", 0, -96, [c.image("plate_entry", 0, 0, 180, 52, [L.crops("seat", 2)[0]]),
                                    c.image("plate_none", 2000, 0, 180, 52, [L.crops("seat", 2)[1]])])
    L.layer("ref_base", [c.plain("null_all", 0, 0, [base])],
            [anim("typ_entry", 1, [{"cast": "plate_entry", "tracks": [track("positionX", [[0, 0]], "constant")]},
                                   {"cast": "plate_none", "tracks": [track("positionX", [[0, 2000]], "constant")]}]),
             anim("typ_no_entry", 1, [{"cast": "plate_entry", "tracks": [track("positionX", [[0, 2000]], "constant")]},
                                      {"cast": "plate_none", "tracks": [track("positionX", [[0, 0]], "constant")]}]),
             fade("in", "null_all", True), held("loop", 60, True), fade("out", "null_all", False)])
    c = Casts()
    L.layer("ref_arrow", [c.plain("arrow_l", 0, 0, [c.image("arrow_l01", -120, 0, 48, 32, [L.crops("arrow", 2)[0]])]),
                          c.plain("arrow_r", 0, 0, [c.image("arrow_r01", 120, 0, 48, 32, [L.crops("arrow", 2)[1]])])],
            [held("in", 10), held("loop", 30, True), held("out", 10)])
    return L


def controller_labels():
    """Patterns of the participant badge: 0-7 the players, then per roster index r and
    computer number b (1 <= b <= r) the computer's label."""
    names = ["%dP" % (n + 1) for n in range(8)]
    for r in range(1, 8):
        names += ["COM %d" % b for b in range(1, r + 1)]
    return names


def controller_layout():
    L = cs.Layout("entry_controller", ["window", "dummy_chara_tex_L_01", "dummy_chara_tex_L_02", "labels", "rounds",
                                       "numbers", "panel", "mark", "entry"])
    L.pictures.remove("characters")
    c = Casts()
    # The prompt's plate is the cast the screen shows and hides (a hidden cast hides only
    # itself; the text is the screen's own).
    # Tall enough for the prompt's two lines.
    prompt = c.image("null_text", 0, -300, 900, 116, L.crops("panel"))
    prompt["children"] = [cs.dark(c.text("sysfont1", 0, 0, 860, 100))]
    window = c.plain("window_root", 0, 0, [
        c.image("window", 0, 0, 1300, 560, L.crops("window")),
        c.image("title_round", -60, 220, 420, 72, L.crops("rounds", 4)),
        c.image("text_title_num", 220, 220, 72, 72, L.crops("numbers", 4)),
        c.image("pattern_icon1", -330, -200, 160, 44, L.crops("labels", 36)),
        c.image("pattern_icon2", 330, -200, 160, 44, L.crops("labels", 36)),
        c.image("vs_mark", 0, 0, 120, 60, L.crops("mark")), prompt])
    round_pose = lambda name, k: anim(name, 1, [{"cast": "title_round", "tracks": [track("crop0", [[0, k]], "constant")]}])
    lang = lambda name: held(name)
    L.layer("entry_controller", [window],
            [anim("in", 14, [{"cast": "window_root", "tracks": [track("alpha", [[0, 0], [14, 255]]),
                                                                track("scaleY", [[0, 0.1], [14, 1]])]}]),
             held("loop", 60, True), fade("out", "window_root", False),
             lang("pos_ja"), lang("pos_en"), lang("pos_tc"), lang("pos_kr"),
             round_pose("typ_normal", 0), round_pose("typ_semi", 1), round_pose("typ_final", 2), round_pose("typ_third", 3)])
    for k in (1, 2):
        c = Casts()
        x = -330 if k == 1 else 330
        panel = c.plain("chara_root", x, 20, [c.image("chara", 0, 0, 300, 300, L.crops("dummy_chara_tex_L_%02d" % k)),
                                              c.image("entry_mark", 0, -140, 200, 48, L.crops("entry"), alpha=0)])
        mark = lambda name, a: anim(name, 1, [{"cast": "entry_mark", "tracks": [track("alpha", [[0, a]], "constant")]}])
        L.layer("chara_%d" % k, [panel], [fade("in", "chara_root", True), held("loop_entry", 40, True),
                                           held("loop", 40, True), fade("out", "chara_root", False),
                                           mark("in_mark", 255), mark("out_mark", 0), mark("blank_mark", 0)])
    return L


PICTURES = {
    "tree": tree_picture(),
    "line": svg(8, 8, '<rect x="0" y="0" width="8" height="8" fill="%s"/>' % PAPER),
    "title": strip(["TOURNAMENT"], 640, 72, 44),
    "trophy": svg(140, 140, '<path d="M35 20 H105 V60 A35 35 0 0 1 35 60 Z" fill="%s" stroke="%s" stroke-width="5"/>'
                  '<rect x="62" y="94" width="16" height="22" fill="%s"/><rect x="40" y="114" width="60" height="16" rx="4" '
                  'fill="%s" stroke="%s" stroke-width="4"/>' % (ACCENT, INK, ACCENT, ACCENT, INK)),
    "seat": strip(["ENTRY", "-"], 180, 52, 26),
    "vs": strip(["VS"], 120, 60, 40, fill=INK, plate=ACCENT),
    "arrow": strip(["&lt;", "&gt;"], 48, 32, 26, fill=INK, plate=ACCENT),
    "third": svg(210, 85, '<rect x="1" y="1" width="208" height="83" rx="10" fill="#dfe6f5" fill-opacity="0.85" stroke="%s" '
                 'stroke-width="2"/><text x="105" y="22" font-family="%s" font-weight="bold" font-size="16" fill="%s" '
                 'text-anchor="middle">3RD PLACE</text>' % (INK, cs.FONT, INK)),
    "glow": svg(64, 64, '<circle cx="32" cy="32" r="27" fill="none" stroke="%s" stroke-width="6"/>'
                '<circle cx="32" cy="32" r="27" fill="none" stroke="%s" stroke-width="2"/>' % (ACCENT, PAPER)),
    "window": plate(1300, 560, "#eef1f8", 0.96, shrink=4),
    "dummy_chara_tex_L_01": svg(64, 64, '<rect width="64" height="64" fill="#c8d4ea"/>'),
    "dummy_chara_tex_L_02": svg(64, 64, '<rect width="64" height="64" fill="#c8d4ea"/>'),
    "labels": strip(controller_labels(), 160, 44, 24, plate=ACCENT, fill=INK),
    "rounds": strip(["ROUND 1", "SEMI-FINAL", "FINAL", "THIRD PLACE"], 420, 72, 40),
    "numbers": strip(["1", "2", "3", "4"], 72, 72, 44, plate=ACCENT, fill=INK),
    "panel": plate(900, 70, "#fff8e0", shrink=2),
    "mark": strip(["VS"], 120, 60, 40, fill=INK, plate=ACCENT),
    # A participant's mark once its controller is taken: it says the player is in, and must
    # not read as a second versus mark.
    "entry": strip(["OK!"], 200, 48, 34, fill=PAPER, plate=INK),
}
CELLS = {"seat": 2, "arrow": 2, "labels": 36, "rounds": 4, "numbers": 4}


def write(archive, layout):
    cs.write_elsewhere(("tournament",), PICTURES, CELLS, archive, layout)


if __name__ == "__main__":
    write("bracket.narc", bracket_layout())
    write("entry_controller.narc", controller_layout())
