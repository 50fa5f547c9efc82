#!/usr/bin/env python3
"""Writes the characters' voice banks into assets/sound/voice/.

Each of the 24 characters has two voices ("voiceNN_bank.sfx" and the other voice
"voiceNNc_bank.sfx"): 40 short wordless calls, one per voice index the match speaks (chain
calls, the start and win calls, damage and loss). They are tones, not speech: a character's
calls share its pitch and timbre, the other voice sits a fifth higher with a brighter wave.
The match plays a voice's calls by cue (character + 1) * 1000 + index.

Run from the repository root: tools/soundgen/voicebanks.py.
"""

import os

CALLS = 40
WAVES = ["sine", "triangle", "square", "saw"]


def bank(character, other):
    base = 180.0 * (2 ** ((character % 12) / 12.0)) * (1.5 if other else 1.0) * (1.0 if character < 12 else 1.25)
    wave = WAVES[(character + (2 if other else 0)) % 4]
    lines = ["# Character %d's %s voice: %d wordless calls around %.0f Hz (written by"
             % (character, "other" if other else "first", CALLS, base),
             "# tools/soundgen/voicebanks.py).", "", "entries %d" % CALLS, "rate 16000", ""]
    for i in range(CALLS):
        # Rising calls for chains and the start, falling ones for damage and loss.
        rise = i % 3 != 2
        start = base * (1.0 + 0.04 * (i % 7))
        end = start * (1.35 if rise else 0.7)
        length = 0.12 + 0.01 * (i % 5)
        lines.append("effect %d call%02d" % (i, i))
        lines.append("  %s freq %.1f>%.1f len %.3f attack 0.008 decay %.3f gain 0.30 lowpass 3000"
                     % (wave, start, end, length, length * 0.5))
        lines.append("  sine freq %.1f>%.1f len %.3f attack 0.008 decay %.3f gain 0.25"
                     % (start * 2, end * 2, length, length * 0.4))
    return "\n".join(lines) + "\n"


def main():
    folder = os.path.join("assets", "sound", "voice")
    os.makedirs(folder, exist_ok=True)
    for character in range(24):
        for other in (False, True):
            name = "voice%02d%s_bank.sfx" % (character, "c" if other else "")
            with open(os.path.join(folder, name), "w") as f:
                f.write(bank(character, other))


if __name__ == "__main__":
    main()
