#!/usr/bin/env python3
"""Writes the endless scene's layouts and pictures into assets/toko/toko.narc/.

Members: 0 the score project (scenes "Best_score", "Score" and "Opener"), 1 its pictures,
2 a texture the scene keeps for its life, 3 the new-record project (scene "newrecord"),
4 its pictures. Layers, casts and animations are the names the scene looks up; places,
sizes and pictures are this file's choice. Run it again after a change and commit what it
writes:

    python3 tools/layouts/toko.py
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cabinet_overlays as co  # noqa: E402
from cabinet_overlays import (ACCENT, DIGITS, INK, PAPER, Project, anim, cells, fade, layer, panel, pop,  # noqa: E402
                              pulse, steady, svg, text_cast, track)
from charaselect import Casts  # noqa: E402

ARCHIVE = "toko/toko.narc"
# The margin right of the challenger's field (the right one), from the screen's centre with
# y up. The count stays up while the next challenger plays, so it stands beside that field,
# never over it: the field spans 288..688 (its frame to 708) and the screen ends at 960.
OPENER_X, OPENER_Y = 834, 70
OPENER_W, OPENER_H = 232, 230
# The middle of the lower half of the player's field (the left one).
SCORE_X, SCORE_Y = -488, -160
TEAL = "#2a9d8f"

co.PICTURES.update({
    "toko_best": cells(["BEST"], 256, 72, 44, fill=PAPER, plate=TEAL, stroke=INK),
    "toko_wins_plate": panel(480, 260, "#2b2d42", 1),
    "toko_wins_label": cells(["WINS"], 320, 64, 44, fill=ACCENT, stroke=INK),
    "toko_digits": cells(DIGITS, 72, 104, 88, fill=PAPER, stroke=INK),
    "toko_opener_plate": panel(232, 230, TEAL, 0.92),
    "toko_lose_mark": cells(["RUN OVER"], 232, 56, 30, fill=PAPER, plate="#d83a3a", stroke=INK),
    "toko_record": cells(["NEW RECORD!"], 720, 140, 84, fill="#f9d56e", plate="#d83a3a", stroke=INK),
    "toko_record_glow": svg(900, 220, '<ellipse cx="450" cy="110" rx="440" ry="100" fill="#fff6cf" fill-opacity="0.55"/>'),
})
co.ROWS.update({"toko_digits": 10})

# A plain mark the scene keeps loaded (member 2).
SCENE_TEXTURE = svg(128, 128, '<circle cx="64" cy="64" r="56" fill="%s" stroke="%s" stroke-width="8"/>' % (TEAL, INK))


def score_project():
    P = Project("toko", ["toko_best", "toko_wins_plate", "toko_wins_label", "toko_digits", "toko_opener_plate",
                         "toko_lose_mark"])
    L = P.scene("Best_score")
    c = Casts()
    layer(L, "best_score", [c.image("best", -760, 470, 256, 72, P.crops("toko_best"))],
          [fade("in", "best", True), fade("out", "best", False, 20)])

    # The count of the run's wins stands over the lower half of the player's own field (the
    # left one, empty once the run is lost), under the LOSE mark and clear of the challenger.
    L = P.scene("Score")
    c = Casts()
    root = c.plain("score_root", SCORE_X, SCORE_Y, [c.image("plate", 0, 0, 480, 260, P.crops("toko_wins_plate")),
                                         c.image("label", 0, 70, 320, 64, P.crops("toko_wins_label")),
                                         text_cast(c, "num_score", 0, -40, 240, 104, "toko_digits", P, DIGITS, "000")])
    layer(L, "score_anime", [root], [pop("in", "score_root", 16), pulse("loop", "label", 60, 140)])

    # The count of wins stands in the margin beside the challenger's field: it stays up while
    # the next challenger plays, and nothing of that field may pass over or under it. It
    # comes in from the right and leaves upwards.
    L = P.scene("Opener")
    c = Casts()
    root = c.plain("opener_root", OPENER_X, OPENER_Y,
                   [c.image("plate", 0, 0, OPENER_W, OPENER_H, P.crops("toko_opener_plate")),
                    text_cast(c, "num_opener", 0, 28, 216, 104, "toko_digits", P, DIGITS, "000"),
                    c.image("label", 0, -66, 160, 40, P.crops("toko_wins_label"))])
    lose = c.image("lose", OPENER_X, OPENER_Y - OPENER_H // 2 - 40, OPENER_W, 56, P.crops("toko_lose_mark"))
    lose["color"] = [255, 255, 255, 0]
    layer(L, "opener_anime", [root, lose], [
        anim("in", 15, [{"cast": "opener_root", "tracks": [track("positionX", [[0, 1200], [15, OPENER_X]]),
                                                            track("alpha", [[0, 0], [15, 255]])]}]),
        # The count holds, then leaves upwards; the call sounds once it has passed frame 26.
        anim("out", 40, [{"cast": "opener_root", "tracks": [track("positionY", [[0, OPENER_Y], [24, OPENER_Y], [40, OPENER_Y + 180]]),
                                                             track("alpha", [[0, 255], [24, 255], [40, 0]])]}]),
        anim("lose", 60, [{"cast": "lose", "tracks": [track("alpha", [[0, 0], [10, 255], [50, 255], [60, 0]])]},
                          {"cast": "opener_root", "tracks": [track("alpha", [[0, 255], [50, 255], [60, 0]])]}]),
    ])
    return P


def record_project():
    P = Project("newrecord", ["toko_record", "toko_record_glow"])
    L = P.scene("newrecord")
    c = Casts()
    root = c.plain("record_root", 0, 300, [c.image("glow", 0, 0, 900, 220, P.crops("toko_record_glow")),
                                           c.image("mark", 0, 0, 720, 140, P.crops("toko_record"))])
    layer(L, "newrecord", [root], [pop("in", "record_root", 20), pulse("loop", "glow", 40, 90)])
    return P


def write_project(folder, index, project):
    pack = os.path.join(folder, "%02d-%s.texpack" % (index + 1, project.name))
    os.makedirs(pack)
    with open(os.path.join(folder, "%02d-%s.json" % (index, project.name)), "w") as out:
        json.dump(project.json(), out, separators=(",", ":"))
        out.write("\n")
    for picture in project.pictures:
        with open(os.path.join(pack, picture + ".dds.svg"), "w") as out:
            out.write(co.PICTURES[picture])


if __name__ == "__main__":
    folder = os.path.join(co.ASSETS, ARCHIVE)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    write_project(folder, 0, score_project())
    with open(os.path.join(folder, "02-toko_mark.dds.svg"), "w") as out:
        out.write(SCENE_TEXTURE)
    write_project(folder, 3, record_project())
