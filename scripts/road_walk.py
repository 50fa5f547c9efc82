#!/usr/bin/env python3
"""Walk the cabinet road in the built game under Xvfb and measure it.

Starts build/src/tumbalo (built as ./run builds it) on a 1920x1080 Xvfb screen with a
fresh data folder whose settings ask for the frame-time log, presses the cabinet's keys
through XTest the way a player would (the attract screens, a coin, start, the cabinet entry
as a guest, the main menu, the single-player select, character select, the match against
the computer until its lives are gone, the continue question declined, the game over and
back to the attract screens), following the scenes in the log rather than guessing with
fixed sleeps where the log can tell. The match must play the rule asked for (the game notes
each scene's rule in the log); the walk stops when it does not, and the report names the rule
the match played. At the end it prints, per scene passed, the frames, the
50th/99th percentile and worst frame interval and busy time, and for each scene change the
time from the key press that caused it to the end of the new scene's first frame.

It keeps a screenshot of each scene (ImageMagick's import), the log and the game's output
in a folder it prints.

Usage: scripts/road_walk.py [--free-play] [--rule classic|blaze] [--out DIR] [--slow N]
       scripts/road_walk.py --report DIR   (the figures of a kept walk again)
Needs only python3, xvfb-run, ImageMagick and the X libraries (libX11, libXtst) through
ctypes.
"""

import argparse
import ctypes
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from frame_pacing import account_facts, drop_to, raised_class, thread_classes, POLICIES

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
GAME = os.path.join(BUILD, "src", "tumbalo")
INNER_FLAG = "ROAD_WALK_INNER"

ATTRACT = {0, 1, 3, 4}
SCENE_NAMES = {
    0: "logo", 1: "notice", 3: "title", 4: "demo", 5: "main menu", 6: "arcade match",
    7: "character select", 8: "pre-game settings", 9: "2-player match", 25: "cabinet entry",
    26: "game over",
}
# The match scenes of the road, and the rule families by their number in the match settings.
MATCH_SCENES = {6, 9}
RULE_NAMES = {1: "classic", 0: "blaze"}
# The frames a scene change takes before the new scene runs: the switch, the memory group
# and the making of the scene's root task; the frame after them is the new scene's first.
CHANGE_FRAMES = 3


def now_us():
    # The clock the game stamps its frames with.
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000


def end_process(process, sig, seconds):
    """Asks a process this tool started to end with `sig`; killed when it has not within
    `seconds`."""
    if process.poll() is not None:
        return
    process.send_signal(sig)
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# ---------------------------------------------------------------------------------------
# Keys through XTest


class Keyboard:
    """Presses keys on the X display through the XTest extension."""

    def __init__(self, display_name=None):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display_name.encode() if display_name else None)
        if not self.display:
            raise SystemExit("road_walk: cannot open the X display %r" % (display_name or os.environ.get("DISPLAY")))
        # The pointer in the middle of the screen, over the game's window (no window
        # manager: the keyboard follows the pointer).
        self.xtst.XTestFakeMotionEvent(self.display, -1, 960, 540, 0)
        self.x11.XSync(self.display, 0)
        self.held = set()

    def _code(self, name):
        sym = self.x11.XStringToKeysym(name.encode())
        code = self.x11.XKeysymToKeycode(self.display, sym) if sym else 0
        if not code:
            raise SystemExit("road_walk: no key code for %r" % name)
        return code

    def set(self, name, down):
        """The key goes down or up; returns the time the server had the event."""
        self.xtst.XTestFakeKeyEvent(self.display, self._code(name), 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)
        if down:
            self.held.add(name)
        else:
            self.held.discard(name)
        return now_us()

    def press(self, name, hold=0.06):
        """A press a frame-based game sees (held for a few frames); returns its down time."""
        t = self.set(name, True)
        time.sleep(hold)
        self.set(name, False)
        return t

    def release_all(self):
        for name in list(self.held):
            self.set(name, False)

    def close(self):
        self.x11.XCloseDisplay(self.display)


# ---------------------------------------------------------------------------------------
# The frame-time log


class FrameLog:
    """Follows the game's frame-time log as it is written (at each scene change)."""

    def __init__(self, path):
        self.path = path
        self.records = []  # (frame, interval_us, busy_us, scene, start_us)
        self.screens = []  # the menu screen on top during each record (-1 outside the menus)
        self.rules = []  # (scene, rule) of each scene entered, from the game's notes
        # Where the menus stand, from the game's last note: screen, cursor, popup, popup cursor
        # (the screen -1 outside the menus).
        self.stop = (-1, -1, "-", -1)
        # Where a match scene's menu stands: the item under the cursor, the cursor and the
        # replay save window's cursor (-1 each where there is none); None outside a match.
        self.match_menu = None
        self.priority = None
        # (hash, winner team) of each game a match scene played, from the game's notes (the
        # hash taken on the frame the game's winner was decided; replays' games left out).
        self.games = []
        self._file = None
        self._rest = ""

    def poll(self):
        if self._file is None:
            if not os.path.exists(self.path):
                return
            self._file = open(self.path, "r")
        text = self._rest + self._file.read()
        lines = text.split("\n")
        self._rest = lines.pop()  # a line not yet complete
        for line in lines:
            if line.startswith("# scene "):
                # "# scene S rule R": the rule family of the scene just entered.
                fields = line.split()
                if len(fields) >= 5 and fields[3] == "rule":
                    self.rules.append((int(fields[2]), int(fields[4])))
                continue
            if line.startswith("# screen "):
                # "# screen S cursor C popup NAME cursor P"
                fields = line.split()
                if len(fields) >= 9:
                    self.stop = (int(fields[2]), int(fields[4]), fields[6], int(fields[8]))
                continue
            if line.startswith("# priority "):
                # "# priority CLASS driver threads raised N": what the system granted the game.
                self.priority = line[2:]
                continue
            if line.startswith("# game hash "):
                # "# game hash H winner W"
                fields = line.split()
                if len(fields) >= 6:
                    self.games.append((fields[3], int(fields[5])))
                continue
            if line.startswith("# match menu "):
                # "# match menu item I cursor C dialog D"
                fields = line.split()
                if len(fields) >= 9:
                    self.match_menu = (int(fields[4]), int(fields[6]), int(fields[8]))
                continue
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) < 5:
                raise SystemExit("road_walk: the log has no frame start times (an older game?): %r" % line)
            record = tuple(int(f) for f in fields[:5])
            if self.records and self.records[-1][3] != record[3]:
                # A new scene: its menus (if any) note their screen once they run.
                self.stop = (-1, -1, "-", -1)
                self.match_menu = None
            self.records.append(record)
            self.screens.append(self.stop[0])

    def scene(self):
        return self.records[-1][3] if self.records else None

    def key(self, i):
        """Where record i ran: its scene and the menu screen on top (-1 outside the menus)."""
        return (self.records[i][3], self.screens[i])

    def match_rule(self):
        """The rule family the last match scene played (its name), None before one."""
        for scene, rule in reversed(self.rules):
            if scene in MATCH_SCENES:
                return RULE_NAMES.get(rule, "rule %d" % rule)
        return None

    def close(self):
        if self._file:
            self._file.close()


# ---------------------------------------------------------------------------------------
# The walk


class WalkFailed(Exception):
    pass


class Walker:
    def __init__(self, args, data_dir, out_dir, keyboard=True, display=None):
        # The X display of the game's window (None: $DISPLAY).
        self.display = display
        self.args = args
        self.out_dir = out_dir
        self.log = FrameLog(os.path.join(data_dir, "frame_times.txt"))
        self.keys = Keyboard(display) if keyboard else None
        self.game = None
        self.data_dir = data_dir
        # (down time, key)
        self.presses = []
        # scene visit index -> the press meant to end it (its down time)
        self.triggers = {}
        self.shots = []
        self.last_scene = None
        self.deadline = time.monotonic() + args.timeout
        # thread name -> {(policy, nice)} seen while the game ran
        self.classes = {}
        self.sampled = 0.0

    # The game

    def start_game(self):
        env = dict(os.environ)
        if self.display:
            env["DISPLAY"] = self.display
        env["TUMBALO_DATA_DIR"] = self.data_dir + "/"
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        out = open(os.path.join(self.out_dir, "game_output.txt"), "w")
        self.game = subprocess.Popen([GAME], cwd=BUILD, env=env, stdout=out, stderr=subprocess.STDOUT)
        # For a profiler to attach to.
        with open(os.path.join(self.out_dir, "game.pid"), "w") as f:
            f.write("%d\n" % self.game.pid)
        print("road_walk: the game runs as process %d; its output goes to %s" % (self.game.pid, self.out_dir),
              file=sys.stderr, flush=True)

    def stop_game(self):
        if self.game is not None:
            # SIGTERM ends the game through its orderly shut-down, which writes the rest of the log.
            end_process(self.game, signal.SIGTERM, 20)

    # Following the log

    def visits(self):
        """(scene, index of its first record) for each scene passed so far."""
        result = []
        for i, r in enumerate(self.log.records):
            key = self.visit_key(i)
            if not result or result[-1][0] != key:
                result.append((key, i))
        return result

    def visit_key(self, i):
        return self.log.records[i][3]

    def visit_name(self, key):
        return "%d %s" % (key, SCENE_NAMES.get(key, ""))

    def change_frames(self, visits, v):
        """The frames of the change into visit v before the new place runs."""
        return CHANGE_FRAMES

    def step(self, seconds=0.02):
        if time.monotonic() > self.deadline:
            raise WalkFailed("the walk took longer than %d s" % self.args.timeout)
        if self.game.poll() is not None:
            raise WalkFailed("the game ended (status %d)" % self.game.returncode)
        time.sleep(seconds)
        if time.monotonic() - self.sampled > 1.0:
            # The scheduling class and nice value the game's threads hold, once a second.
            self.sampled = time.monotonic()
            for name, seen in thread_classes(self.game.pid).items():
                self.classes.setdefault(name, set()).update(seen)
        self.log.poll()
        scene = self.log.scene()
        if self.args.early_shots and scene is not None and scene != self.last_scene:
            # What the new scene shows right after the change (a scene that opens on a wait
            # shows it here).
            self.last_scene = scene
            self.screenshot("at_change")

    def wait_for(self, want, seconds, what):
        """Waits until the scene in the log is one of `want`; returns False after `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.step()
            if self.log.scene() in want:
                return True
        return False

    def require(self, want, seconds, what):
        if not self.wait_for(want, seconds, what):
            raise WalkFailed("%s: still in scene %s after %d s" % (what, self.log.scene(), seconds))

    def wait(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.step()

    def screenshot(self, label):
        name = "%02d_scene%s_%s.png" % (len(self.shots), self.log.scene(), label)
        t = now_us()
        subprocess.run(["import"] + (["-display", self.display] if self.display else []) +
                       ["-window", "root", os.path.join(self.out_dir, name)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.shots.append((name, t, now_us()))

    def press(self, key):
        t = self.keys.press(key)
        self.presses.append((t, key))
        return t

    def leave_by(self, keys, gap, want, what, retry_key="z", retries=4):
        """Presses `keys` (gap seconds apart) on the current scene; the last is taken as the
        press that changes the scene, which is awaited. Should the scene stay, `retry_key`
        is pressed again (and counted as the cause) a few times."""
        visit = len(self.visits()) - 1
        for i, key in enumerate(keys):
            if i:
                self.wait(gap)
            t = self.press(key)
        self.triggers[visit] = t
        for _ in range(retries):
            if self.wait_for(want, self.args.change_wait, what):
                return
            self.triggers[visit] = self.press(retry_key)
        self.require(want, self.args.change_wait, what)

    def settle_and_shoot(self, label, seconds=1.5):
        self.wait(seconds)
        self.screenshot(label)

    def walk(self):
        self.start_game()
        # Attract: the notice, the logos, the title, then the demo after its idle time.
        self.require({1, 0, 3}, 60 * self.args.slow, "the game's first screens")
        self.settle_and_shoot("first")
        seen = {self.log.scene()}
        while self.log.scene() != 3:
            self.require({0, 1, 3} - {self.log.scene()}, 30 * self.args.slow, "the attract screens")
            if self.log.scene() not in seen:
                seen.add(self.log.scene())
                self.settle_and_shoot(SCENE_NAMES.get(self.log.scene(), "attract"))
        self.settle_and_shoot("title")
        self.require({4, 9, 0}, 40 * self.args.slow, "the demo after the title")
        # Well into the demo: a start press during its start call is kept until play starts.
        self.settle_and_shoot("demo", 8)
        if self.log.scene() not in ATTRACT | {9}:
            raise WalkFailed("the demo left for scene %s" % self.log.scene())
        # A coin (paid play), then start.
        if not self.args.free_play:
            self.press("5")
            self.wait(1.0)
        self.leave_by(["Return"], 0, {25}, "start on the demo")
        # The cabinet entry: guest, single play, then the payment screen (free or paid).
        self.settle_and_shoot("entry")
        self.leave_by(["z", "z", "z"], 1.5, {5}, "the cabinet entry")
        # A single play opens the menus on the single-player select, where the rule is chosen:
        # its cursor starts on classic (the left panel), and left and right both move to the
        # other panel, so only Blaze takes a move.
        self.settle_and_shoot("single_player_select")
        keys = ["z"] if self.args.rule == "classic" else ["Right", "z"]
        self.leave_by(keys, 0.8, {7, 8}, "the single-player select")
        # Character select (and the pre-game settings where the road passes them).
        self.settle_and_shoot("character_select")
        self.leave_by(["z"], 0, {6, 8, 9}, "character select")
        if self.log.scene() == 8:
            self.settle_and_shoot("pre_game_settings")
            self.leave_by(["z"], 0, {6, 9}, "the pre-game settings")
        # The match: the pieces are let fall (Down held) until the lives are gone; Z now and
        # then turns a piece and, once the continue question is up, answers its default (no).
        self.settle_and_shoot("match", 4)
        played = self.log.match_rule()
        if played != self.args.rule:
            raise WalkFailed("the match plays %s, not the %s rule the walk asked for" % (played, self.args.rule))
        self.keys.set("Down", True)
        match_visit = len(self.visits()) - 1
        shot_at = time.monotonic() + 30
        while self.log.scene() in (6, 9):
            self.triggers[match_visit] = self.press("z")
            if self.wait_for({26} | ATTRACT, self.args.match_press_gap, "the match"):
                break
            if time.monotonic() > shot_at:
                self.screenshot("match_later")
                shot_at = time.monotonic() + 30
        self.keys.set("Down", False)
        # The game over, then the attract screens.
        if self.log.scene() == 26:
            self.settle_and_shoot("game_over")
            if not self.wait_for(ATTRACT, 8, "the game over"):
                self.leave_by(["z"], 0, ATTRACT, "the game over")
        self.settle_and_shoot("back_in_attract", 2)

    # What the walk did, kept beside the log so that the figures can be made again (--report)

    def save_timeline(self):
        with open(os.path.join(self.out_dir, "presses.txt"), "w") as f:
            for t, key in self.presses:
                f.write("%d %s\n" % (t, key))
        with open(os.path.join(self.out_dir, "triggers.txt"), "w") as f:
            for visit, t in sorted(self.triggers.items()):
                f.write("%d %d\n" % (visit, t))
        with open(os.path.join(self.out_dir, "shots.txt"), "w") as f:
            for name, t0, t1 in self.shots:
                f.write("%s %d %d\n" % (name, t0, t1))

    def load_timeline(self):
        def rows(name):
            path = os.path.join(self.out_dir, name)
            if not os.path.exists(path):
                return []
            with open(path) as f:
                return [line.split() for line in f if line.strip()]
        self.presses = [(int(t), key) for t, key in rows("presses.txt")]
        self.triggers = {int(v): int(t) for v, t in rows("triggers.txt")}
        self.shots = [(name, int(t0), int(t1)) for name, t0, t1 in rows("shots.txt")]

    # Figures

    def during_shot(self, r):
        """Whether the frame overlaps a screenshot (the X server is busy copying the screen)."""
        return any(r[4] < t1 and r[4] + r[1] > t0 for _, t0, t1 in self.shots)

    def report(self):
        records = self.log.records
        visits = self.visits()
        lines = []
        out = lines.append
        out("%-3s %-26s %7s %8s %8s %8s %6s %8s %8s %8s" % (
            "#", "scene", "frames", "p50 ms", "p99 ms", "worst", ">16.7", "busy50", "busy99", "busyMax"))
        for v, (key, first) in enumerate(visits):
            last = visits[v + 1][1] if v + 1 < len(visits) else len(records) - 1  # the last is cut by the end
            if v + 1 < len(visits) and self.change_frames(visits, v + 1) == 0:
                # Within the menus the next screen is made in this place's last frame: that
                # frame is the change's set-up (its line shows it), not one of this place's.
                last -= 1
            # The place's own frames, after those of the change into it, without the frames
            # a screenshot was taken in.
            own = [r for r in records[first + (self.change_frames(visits, v) if v else 0):last]
                   if not self.during_shot(r)]
            intervals = sorted(r[1] for r in own)
            busy = sorted(r[2] for r in own)
            name = self.visit_name(key)
            if not intervals:
                out("%-3d %-26s %7d" % (v, name, 0))
                continue
            # The p99 with three decimals: the target leaves 33 us above the period.
            out("%-3d %-26s %7d %8.2f %8.3f %8.2f %6d %8.2f %8.2f %8.2f" % (
                v, name, len(own), pct(intervals, 50) / 1000, pct(intervals, 99) / 1000, intervals[-1] / 1000,
                sum(1 for x in intervals if x > 16700), pct(busy, 50) / 1000, pct(busy, 99) / 1000,
                busy[-1] / 1000))
        out("")
        out("%-3s %-26s %-5s %9s %7s %9s %8s %8s %s" % (
            "#", "change into", "from", "ms", "frames", "60fps ms", "set-up", "others",
            "frames over 100 ms (in the change / first 2 s of the scene)"))
        for v in range(1, len(visits)):
            out(self.change_line(v, visits))
        return "\n".join(lines)

    def change_cause(self, v, visits, end):
        """Where the change into visit v is timed from: (time, "key") from the press meant to
        end the visit before, else (the end of that visit, "self")."""
        records = self.log.records
        first = visits[v][1]
        press = self.triggers.get(v - 1)
        if press is not None and press <= end:
            return press, "key"
        return records[first - 1][4] + records[first - 1][1], "self"

    def change_line(self, v, visits):
        """The change into visit v: from the key press that caused it (or, without one, from
        the end of the scene before) to the end of the new scene's first frame; the frames
        in between, what they take at 60 frames a second, and the long frames of the change
        and of the new scene's first two seconds."""
        records = self.log.records
        key, first = visits[v]
        name = self.visit_name(key)
        change = self.change_frames(visits, v)
        shown = first + change
        if shown >= len(records):
            return "%-3d %-26s the log ends" % (v, name)
        end = records[shown][4] + records[shown][1]
        start, cause = self.change_cause(v, visits, end)
        # The frames from the one the press fell in to the new scene's first.
        begin = first - 1
        while begin > 0 and records[begin][4] > start:
            begin -= 1
        frames = shown + 1 - begin
        settled = end + 2_000_000
        in_change = [r[1] // 1000 for r in records[begin:shown + 1] if r[1] > 100_000 and not self.during_shot(r)]
        after = [r[1] // 1000 for r in records[shown + 1:] if r[4] < settled and r[1] > 100_000 and not self.during_shot(r)]
        # The frame that makes the new scene (its set-up) apart from the mean of the others
        # (fades and the old scene's last frames: what drawing costs).
        made = records[max(first + change - 1, 0)]
        setup = "%.0f%s" % (made[1] / 1000, "*" if self.during_shot(made) else "")
        others = [r[1] for i, r in enumerate(records[begin:shown + 1], begin) if i != first + change - 1]
        mean = sum(others) / len(others) / 1000 if others else 0
        return "%-3d %-26s %-5s %9.0f %7d %9.0f %8s %8.1f %s / %s" % (
            v, name, cause, (end - start) / 1000, frames, frames * 16.667, setup, mean,
            " ".join(map(str, in_change)) or "-", " ".join(map(str, after)) or "-")


# ---------------------------------------------------------------------------------------
# The online road: the lab, the peer cabinet and this cabinet


# The result menu's item that saves the match's replay, and the replay menu's item that goes
# back to the library.
REPLAY_ITEM = 20
REPLAY_RETURN_ITEM = 11
# The viewing screen's window over a replay row.
REPLAY_WINDOW = "MydataKansyou_Popup"
# The scenes whose root is the menu sequence (the screen on top is noted in the log).
MENU_SCENES = {5, 11, 12, 13, 14, 15, 16, 18, 19}
SCREEN_NAMES = {
    1: "main menu", 4: "my data", 5: "player", 6: "records", 7: "options", 8: "viewing", 9: "online top",
    10: "end classic", 11: "end Blaze", 12: "league", 13: "club rooms", 15: "club area", 16: "room making",
    17: "league search", 18: "club search", 19: "league standby", 20: "club standby", 24: "station",
    25: "replay posting", 26: "rate ranking", 29: "replay posting",
}
ONLINE_SCENE_NAMES = dict(SCENE_NAMES)
ONLINE_SCENE_NAMES.update({
    11: "online menus", 17: "network error", 18: "club standby", 19: "online top", 20: "replay",
    27: "network versus transit"})


class Lab:
    """tools/onlinelab with its peer cabinet; its lines are kept with the time they came."""

    def __init__(self, out_dir, peer, rule, folder):
        self.lines = []  # (monotonic us, line)
        self.folder = folder
        command = [os.path.join(BUILD, "tools", "onlinelab", "onlinelab"), "--folder", folder]
        if peer:
            command += ["--peer", peer, "--rule", rule]
        self.output = open(os.path.join(out_dir, "lab_output.txt"), "w")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        bufsize=1)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append((now_us(), line.rstrip("\n")))
            self.output.write("%d %s" % (now_us(), line))
            self.output.flush()

    def wait_ready(self, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if any("TUMBALO_DATA_DIR=" in line for _, line in self.lines):
                return
            if self.process.poll() is not None:
                raise SystemExit("road_walk: the lab ended: %s" % "\n".join(l for _, l in self.lines))
            time.sleep(0.05)
        raise SystemExit("road_walk: the lab printed no cabinet command in %d s" % seconds)

    def peer_times(self, screen):
        """When the peer's walker reported reaching `screen` (monotonic us), in order."""
        want = "walker: scene 5 screen %d " % screen
        return [t for t, line in self.lines if line.startswith(want)]

    def stop(self):
        # The lab ends the peer and the relay it started, then itself.
        end_process(self.process, signal.SIGINT, 30)
        self.reader.join(timeout=5)
        self.output.close()


def with_frame_log(folder):
    """The lab's cabinet folder, its settings asking for the frame-time log."""
    path = os.path.join(folder, "cabinet_settings.txt")
    with open(path, "a") as f:
        f.write("frame_log = 1\n")
    return folder


class OnlineWalker(Walker):
    """Walks the online road: the main menu's online panel, the league or a club room
    against the peer cabinet, the match, the lobby, the rate ranking, my data and back."""

    def __init__(self, args, data_dir, out_dir, lab=None, display=None, tag="", keyboard=True):
        self.tag = tag
        Walker.__init__(self, args, data_dir, out_dir, keyboard=keyboard, display=display)
        self.lab = lab
        self.place, self.place_seen, self.place_shot = None, 0.0, True
        self.notes = []  # what the walk met that a person would want to know

    # Places are (scene, screen)

    def visit_key(self, i):
        return self.log.key(i)

    def visit_name(self, key):
        scene, screen = key
        if screen >= 0:
            return "%d/%d %s" % (scene, screen, SCREEN_NAMES.get(screen, ""))
        return "%d %s" % (scene, ONLINE_SCENE_NAMES.get(scene, ""))

    def change_frames(self, visits, v):
        # Within the menus the new screen runs in the frame after the one that made it.
        return CHANGE_FRAMES if visits[v][0][0] != visits[v - 1][0][0] else 0

    def change_cause(self, v, visits, end):
        # The place the walk is at is known from the notes before its frames are written, so
        # the cause is found afterwards: the last press during the place before (a press in
        # an earlier place led to that one), if any.
        records = self.log.records
        first = visits[v][1]
        since = records[visits[v - 1][1]][4]
        pressed = [t for t, _ in self.presses if since <= t <= end]
        if pressed:
            return pressed[-1], "key"
        return records[first - 1][4] + records[first - 1][1], "self"

    def where(self):
        """(scene, screen, cursor, popup, popup cursor) as the log has it now."""
        return (self.log.scene(),) + self.log.stop

    def step(self, seconds=0.02):
        Walker.step(self, seconds)
        # A screenshot of each place, once it has shown for a second. The place comes from the
        # notes: within a scene the game writes its frame records out only with the next note.
        place = self.where()[:2]
        if place[0] is None:
            return
        if place != self.place:
            self.place, self.place_seen, self.place_shot = place, time.monotonic(), False
        elif not self.place_shot and time.monotonic() - self.place_seen > 1.0:
            self.place_shot = True
            self.screenshot(self.visit_name(place).split(" ", 1)[-1].replace(" ", "_") or "scene")

    def screenshot(self, label):
        scene, screen = self.where()[:2]
        name = "%s%02d_scene%s_screen%d_%s.png" % (self.tag, len(self.shots), scene, screen, label)
        t = now_us()
        subprocess.run(["import"] + (["-display", self.display] if self.display else []) +
                       ["-window", "root", os.path.join(self.out_dir, name)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.shots.append((name, t, now_us()))

    def until(self, test, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.step()
            if test(self.where()):
                return
        raise WalkFailed("%s: still at %s after %d s" % (what, self.where(), seconds))

    def at_screen(self, screen, seconds, what, popup=None):
        self.until(lambda w: w[1] == screen and (popup is None or w[3] == popup), seconds, what)

    def decide_to(self, test, what, key="z", seconds=None):
        """Presses `key` as the press that leaves this place, until `test` holds (pressed again
        after the change wait)."""
        visit = len(self.visits()) - 1
        for _ in range(4):
            self.triggers[visit] = self.press(key)
            try:
                self.until(test, seconds or self.args.change_wait, what)
                return
            except WalkFailed:
                pass
        raise WalkFailed("%s: still at %s" % (what, self.where()))

    def cursor_to(self, target, keys, what, popup=False, patience=3.0):
        """Presses `keys` in turn (each awaited up to `patience` seconds) until the cursor (or
        the popup's) is on `target`. After a move it waits out the new cursor's light (8
        frames on the panel screens): a screen takes no decide while that press is pending,
        and the walk would wait the change wait for nothing."""
        index = 4 if popup else 2
        for i, key in enumerate(keys):
            if self.where()[index] == target:
                if i:
                    self.wait(0.3)
                return
            before = self.where()[index]
            self.press(key)
            end = time.monotonic() + patience
            while time.monotonic() < end and self.where()[index] == before:
                self.step()
        if self.where()[index] != target:
            raise WalkFailed("%s: the cursor is on %d, not %d" % (what, self.where()[index], target))
        self.wait(0.3)

    def close_popups(self, names, seconds=3):
        """Answers the popups among `names` that open within `seconds` with decide."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.step()
            if self.where()[3] in names:
                popup = self.where()[3]
                self.settle_and_shoot("popup_" + popup, 0.8)
                self.press("z")
                self.until(lambda w: w[3] != popup, self.args.change_wait, "the popup %s" % popup)
                end = time.monotonic() + seconds

    def walk(self):
        self.start_game()
        self.at_screen(1, 90 * self.args.slow, "the main menu")
        self.to_lobby()
        try:
            self.lobby_tour(replay=False)
        except WalkFailed as e:
            # The match is the road's main part: a tour that stopped is told, the walk goes on.
            self.notes.append("the lobby tour before the match stopped: %s" % e)
            raise
        # The online panel again (the cursor stayed on it) and yes to its question.
        self.cursor_to(3, ["Right", "Down", "Right", "Down"], "the main menu")
        self.decide_to(lambda w: w[3] == "MainMenuQuestion", "the online panel again")
        self.decide_to(lambda w: w[1] == 9, "yes to the online question")
        self.close_popups({"CheckPopup"}, 3)
        if self.args.peer == "club":
            self.club_match()
        else:
            self.league_match()
        self.after_match()
        self.lobby_tour(replay=True)

    def to_lobby(self):
        # The main menu: its first-visit notice, then the online panel (0 1 / 2 3) and yes.
        self.close_popups({"MainMenuNotice"}, 4)
        self.cursor_to(3, ["Right", "Down", "Right", "Down"], "the main menu")
        self.press("z")
        self.until(lambda w: w[3] == "MainMenuQuestion", self.args.change_wait, "the online question")
        self.settle_and_shoot("online_question", 0.8)
        self.decide_to(lambda w: w[1] == 9, "yes to the online question")
        # Connecting, the home region of the first visit (SUBMIT under AREA and REGION), the notice.
        end = time.monotonic() + 60
        while time.monotonic() < end:
            self.step()
            popup = self.where()[3]
            if popup == "InternetMenuPopupShussinchiMainMenu":
                self.settle_and_shoot("home_region", 0.8)
                self.cursor_to(2, ["Down", "Down", "Down"], "the home region", popup=True)
                self.press("z")
                self.until(lambda w: w[3] != popup, self.args.change_wait, "the home region")
            elif popup == "CheckPopup":
                self.settle_and_shoot("online_notice", 0.8)
                self.press("z")
                self.until(lambda w: w[3] != popup, self.args.change_wait, "the notice")
                break
        self.wait(1)

    def league_match(self):
        self.cursor_to(0, ["Up", "Left", "Left"], "the online top")
        self.decide_to(lambda w: w[1] == 12, "the league panel")
        # The league's news ("the season is over" here), then the search.
        self.close_popups({"CheckPopup"}, 4)
        self.cursor_to(0, ["Up", "Up"], "the league")
        self.decide_to(lambda w: w[1] == 17, "the search")
        self.search_started = now_us()
        # The search until the standby room.
        self.until(lambda w: w[1] == 19, 180, "the league search")
        self.standby_entered = now_us()
        self.standby_to_match(19)

    def club_match(self):
        """The club area of the classic rule, a room of its own (button 3 makes it) and its
        wait until the peer joins, then the club standby."""
        self.cursor_to(1, ["Right", "Up", "Right"], "the online top")
        self.decide_to(lambda w: w[1] == 15, "the club panel")
        self.close_popups({"CheckPopup"}, 4)
        self.decide_to(lambda w: w[1] == 13, "the club area")
        self.close_popups({"CheckPopup"}, 4)
        self.decide_to(lambda w: w[1] in (16, 18, 20), "making a room", key="a", seconds=20)
        if self.where()[1] == 16:
            self.decide_to(lambda w: w[1] in (18, 20), "the room's settings")
        self.search_started = now_us()
        self.until(lambda w: w[1] == 20, 180, "the club wait")
        self.standby_entered = now_us()
        self.standby_to_match(20)

    def standby_to_match(self, standby):
        self.settle_and_shoot("standby_both", 2)
        # Ready (under the cursor as the room opens), the countdown, then character select.
        if standby == 20:
            # The club room's owner (this cabinet made the room) starts the match from the
            # button right of READY once both are ready (the room keeps its button cursor to
            # itself, so the move is not awaited in the log).
            self.press("z")
            self.wait(3)
            self.press("Right")
            self.settle_and_shoot("both_ready", 1)
        self.decide_to(lambda w: w[0] != 5 or w[1] != standby, "ready", seconds=30)
        self.until(lambda w: w[0] in (7, 9, 17, 26), 60, "the countdown")
        if self.where()[0] in (17, 26):
            self.settle_and_shoot("network_error", 1.5)
            raise WalkFailed("the standby room's countdown ended in the network error scene")
        if self.where()[0] == 7:
            # What the first frames of character select show.
            for _ in range(3):
                self.screenshot("character_select_early")
                self.wait(0.3)
            self.settle_and_shoot("character_select", 1.5)
            self.decide_to(lambda w: w[0] != 7, "character select")
        if self.where()[0] not in (9,):
            self.until(lambda w: w[0] in (9, 17), 60, "the match")
        if self.where()[0] == 17:
            self.settle_and_shoot("network_error", 1.5)
            raise WalkFailed("character select ended in the network error scene")
        for _ in range(3):
            self.screenshot("match_start")
            self.wait(0.3)
        # The match: the pieces fall with Down held, Z turns one now and then and moves the
        # result on, until the result menu (or the replay save) takes input.
        self.keys.set("Down", True)
        visit = len(self.visits()) - 1
        end = time.monotonic() + 300
        while self.log.scene() == 9 and not self.match_menu_up() and time.monotonic() < end:
            self.triggers[visit] = self.press("z")
            self.wait(1.0)
        self.keys.set("Down", False)
        if self.log.scene() == 9 and not self.match_menu_up():
            raise WalkFailed("the match did not end in 300 s")
        if self.log.scene() == 17:
            self.settle_and_shoot("network_error", 1.5)
            raise WalkFailed("the match ended in the network error scene")

    def match_menu_up(self):
        menu = self.log.match_menu
        return menu is not None and (menu[0] >= 0 or menu[2] >= 0)

    def match_menu_to(self, wanted, what, seconds=20):
        """Down along the match scene's menu until `wanted` is under the cursor, then decide."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            menu = self.log.match_menu
            if menu is None or menu[0] < 0:
                self.step()
                continue
            if menu[0] == wanted:
                visit = len(self.visits()) - 1
                self.triggers[visit] = self.press("z")
                return
            self.press("Down")
            self.wait(0.3)
        raise WalkFailed("%s: no item %d under the cursor (at %s)" % (what, wanted, self.log.match_menu))

    def after_match(self):
        """The result, then the result menu: the replay saved first (its question answered
        yes, its notices closed), then the item the menu opened on, which after a league match
        searches again and so meets the peer (searching again too) in the standby room once
        more: the walk leaves the standby room (back, without readying) and goes back through
        the area's screens to the online top."""
        end = time.monotonic() + 180
        first_item = None
        saving = saved = False
        downs = 0
        while time.monotonic() < end:
            scene, screen, _, popup, _ = self.where()
            if scene == 17:
                self.settle_and_shoot("network_error", 1.5)
                raise WalkFailed("after the match: the network error scene")
            visit = len(self.visits()) - 1
            menu = self.log.match_menu
            if scene in MATCH_SCENES and menu is not None:
                item, cursor, dialog = menu
                if dialog >= 0:
                    # The save's question starts on no (1); Right takes the cursor to yes.
                    if not saving:
                        self.settle_and_shoot("replay_save", 1.0)
                    saving = True
                    self.press("Right" if dialog == 1 else "z")
                    self.wait(0.6)
                    continue
                if saving:
                    saving, saved = False, True
                if item >= 0:
                    if first_item is None:
                        first_item = item
                        self.settle_and_shoot("result_menu", 1.0)
                    # The replay item until the replay is saved, then the item the menu
                    # opened on (or the next one, if that was the replay's). A menu that went
                    # round without it has no replay to save.
                    if not saved and downs > 12:
                        saved = True
                    if not saved:
                        wanted = item == REPLAY_ITEM
                    else:
                        wanted = item != REPLAY_ITEM if first_item == REPLAY_ITEM else item == first_item
                    if not wanted:
                        downs += 1
                        self.press("Down")
                        self.wait(0.3)
                        continue
                    self.triggers[visit] = self.press("z")
                    self.wait(1.0)
                    continue
                self.step()
                continue
            if scene in MENU_SCENES and popup == "-":
                if screen == 9:
                    return
                if screen in (17, 18):
                    # A search takes no buttons: it ends in a standby room or its time-out.
                    self.step()
                    continue
                if screen in (19, 20, 12, 13, 15, 16):
                    self.settle_and_shoot("back_after_match", 1.0)
                    self.decide_to(lambda w, s=screen: w[1] != s or w[3] != "-", "back after the match", key="x")
                    continue
            self.settle_and_shoot("after_match", 1.5)
            self.triggers[visit] = self.press("z")
            self.wait(1.5)
        raise WalkFailed("after the match: still at %s" % (self.where(),))

    # Two windows, both walked here (--two)

    def walk_two(self, role, host_waits, both_done):
        """One of two cabinets: the club (the host makes a room and waits in it, the guest joins
        it once the host waits), the club standby, then back to the league and its standby."""
        self.start_game()
        self.at_screen(1, 90 * self.args.slow, "the main menu")
        self.to_lobby()
        # The club panel, the club area of the classic rule (on the left), its room list.
        self.cursor_to(1, ["Right", "Up", "Right"], "the online top")
        self.decide_to(lambda w: w[1] == 15, "the club panel")
        self.close_popups({"CheckPopup"}, 4)
        self.decide_to(lambda w: w[1] == 13, "the club area")
        self.close_popups({"CheckPopup"}, 4)
        if role == "guest" and not host_waits.wait(300):
            raise WalkFailed("the host cabinet never waited in the club")
        # The host makes a room (button 3) and waits in it; the guest takes the room under the
        # cursor; both go through the club's matching wait to the standby room.
        if role == "host":
            self.decide_to(lambda w: w[1] in (16, 18, 20), "making a room", key="a")
        else:
            self.decide_to(lambda w: w[1] in (16, 18, 20), "a room of the list")
        if self.where()[1] == 16:
            self.decide_to(lambda w: w[1] in (18, 20), "the room's settings")
        if self.where()[1] == 18:
            self.settle_and_shoot("club_wait", 1.0)
        host_waits.set()
        self.until(lambda w: w[1] == 20, 120, "the club standby")
        self.settle_and_shoot("club_standby", 2)
        both_done.wait(120)
        # Back out of the room to the online top, then the league and its search.
        self.decide_to(lambda w: w[1] in (9, 13, 15) and w[3] == "-", "leaving the club standby", key="x",
                       seconds=15)
        for _ in range(4):
            if self.where()[1] == 9:
                break
            self.decide_to(lambda w: w[1] == 9 or w[3] != "-", "back to the online top", key="x", seconds=8)
            self.close_popups({"CheckPopup"}, 2)
        self.cursor_to(0, ["Left", "Up", "Left"], "the online top")
        self.decide_to(lambda w: w[1] == 12, "the league panel")
        self.close_popups({"CheckPopup"}, 4)
        self.cursor_to(0, ["Up", "Up"], "the league")
        self.decide_to(lambda w: w[1] == 17, "the search")
        self.until(lambda w: w[1] == 19, 180, "the league search")
        self.settle_and_shoot("league_standby", 2)

    # The lobby's other screens and my data

    def seek(self, target, what, keys=("Right", "Right", "Right", "Down", "Left", "Left", "Left", "Up")):
        """Moves the cursor to `target` on a panel screen whose layout the walk does not know:
        right along the row, then down and back along the next, until it is there."""
        self.cursor_to(target, keys * 2, what, patience=1.5)

    def back_to(self, screens, what, seconds=8):
        """Back (X) until one of `screens` is on top with no popup; a question is answered yes."""
        for _ in range(4):
            if self.where()[1] in screens and self.where()[3] == "-":
                return
            if self.where()[3] != "-":
                self.settle_and_shoot("popup_" + self.where()[3], 0.8)
                self.decide_to(lambda w: w[3] == "-" or w[1] in screens, "%s: the question" % what, seconds=seconds)
                continue
            self.decide_to(lambda w: w[1] in screens or w[3] != "-", what, key="x", seconds=seconds)
        if not (self.where()[1] in screens and self.where()[3] == "-"):
            raise WalkFailed("%s: still at %s" % (what, self.where()))

    def lobby_tour(self, replay):
        """From the online top: the rate ranking, my data (records, viewing with the replay
        library and, after a match, its replay, the sound test, options, player) and back to
        the main menu through the disconnect question."""
        self.at_screen(9, 30, "the online top")
        # The rate ranking (the league's second button): its waiting logo, then its failure.
        self.cursor_to(0, ["Up", "Left", "Left"], "the online top")
        self.decide_to(lambda w: w[1] == 12, "the league panel")
        self.close_popups({"CheckPopup"}, 3)
        self.cursor_to(1, ["Down"], "the league")
        self.decide_to(lambda w: w[1] == 26, "the rate ranking")
        self.settle_and_shoot("rate_ranking", 4)
        self.back_to({12}, "leaving the rate ranking")
        self.back_to({9}, "leaving the league")
        # My data.
        self.seek(3, "the online top")
        self.decide_to(lambda w: w[1] == 4, "the my-data panel")
        self.close_popups({"CheckPopup"}, 3)
        for panel, screen, name in ((1, 6, "records"), (2, 8, "viewing"), (3, 7, "options"), (0, 5, "player")):
            self.seek(panel, "my data")
            self.decide_to(lambda w, screen=screen: w[1] == screen, "the %s panel" % name)
            self.settle_and_shoot(name, 2)
            if screen == 8:
                self.viewing(replay)
            self.back_to({4}, "leaving %s" % name)
        self.back_to({9}, "leaving my data")
        # Back on the online top asks whether to disconnect (on "no" as it opens); yes leads to
        # the main menu.
        self.decide_to(lambda w: w[3] != "-" or w[1] == 1, "back on the online top", key="x")
        if self.where()[3] != "-":
            self.settle_and_shoot("disconnect_question", 0.8)
            self.cursor_to(1, ["Left", "Right", "Up", "Down"], "the disconnect question", popup=True)
            self.press("z")
            self.until(lambda w: w[1] == 1, 30, "yes to the disconnect question")
        self.settle_and_shoot("main_menu_again", 2)

    def viewing(self, replay):
        """The viewing screen opens on tab 0, the own replays: after a match the saved replay
        is watched to its end and the screen comes back; then the sound test (the tab to the
        left, wrapping) plays its first track."""
        if replay:
            self.press("Down")
            self.wait(1)
            self.settle_and_shoot("replay_library", 0.5)
            # The row's window: delete, play (the middle one; right steps, wrapping), cancel.
            self.decide_to(lambda w: w[3] == REPLAY_WINDOW or w[0] not in MENU_SCENES, "the replay's window")
            if self.where()[3] == REPLAY_WINDOW:
                self.settle_and_shoot("replay_window", 0.8)
                self.cursor_to(1, ["Right", "Right", "Right"], "the replay's window", popup=True)
                self.decide_to(lambda w: w[0] not in MENU_SCENES, "the replay", seconds=30)
            self.settle_and_shoot("replay", 3)
            # Its fastest speed (right steps it up), then the menu over its end: back to the
            # library.
            end = time.monotonic() + 400
            while not self.match_menu_up() and self.where()[0] not in MENU_SCENES:
                if time.monotonic() > end:
                    raise WalkFailed("the replay's end: still at %s" % (self.where(),))
                self.press("Right")
                self.wait(1.0)
            if self.match_menu_up():
                self.settle_and_shoot("replay_menu", 1.0)
                self.match_menu_to(REPLAY_RETURN_ITEM, "the replay's menu")
            self.until(lambda w: w[1] == 8, 60, "the replay library again")
            self.settle_and_shoot("replay_library_again", 2)
            self.press("x")
            self.wait(1)
        self.press("Left")
        self.wait(1.5)
        self.press("Down")
        self.wait(1)
        self.press("z")
        self.settle_and_shoot("sound_test", 3)
        self.press("x")
        self.wait(1)

    def standby_figure(self):
        """Seconds from the second cabinet's search to both in the standby room, or None."""
        if not self.lab or not hasattr(self, "standby_entered"):
            return None
        search, standby = (18, 20) if self.args.peer == "club" else (17, 19)
        peer_search = [t for t in self.lab.peer_times(search) if t <= self.standby_entered]
        peer_standby = [t for t in self.lab.peer_times(standby) if t >= (peer_search[-1] if peer_search else 0)]
        if not peer_search or not peer_standby:
            return None
        second_search = max(self.search_started, peer_search[-1])
        both = max(self.standby_entered, peer_standby[0])
        return (both - second_search) / 1e6, self.search_started, peer_search[-1]


def out_base():
    """The build folder, or a folder of the temporary ones where this account cannot write there."""
    if os.access(BUILD, os.W_OK):
        return BUILD
    return os.path.join(tempfile.gettempdir(), "tumbalo_%s" % pwd.getpwuid(os.geteuid()).pw_name)


def pct(sorted_values, p):
    # Nearest rank, as scripts/frame_times.sh takes it.
    rank = max(1, -(-p * len(sorted_values) // 100))
    return sorted_values[rank - 1]


def settings_text(args):
    lines = ["frame_log = 1", "free_play = %d" % (1 if args.free_play else 0), "coins_per_credit = 1",
             "game_cost = 1"]
    return "\n".join(lines) + "\n"


def summary(walker, first_line):
    raised = sorted({"%s %s nice %d" % (name, POLICIES.get(policy, policy), nice)
                     for name, seen in walker.classes.items() for policy, nice in seen if raised_class(policy, nice)})
    user = pwd.getpwuid(os.geteuid()).pw_name
    if walker.game is not None:
        account = "the game ran as %s (%s); it noted: %s; threads seen raised: %s" % (
            user, account_facts(None), walker.log.priority or "no priority note", ", ".join(raised) if raised else "none")
    else:
        account = "the game noted: %s" % (walker.log.priority or "no priority note")
    text = [first_line, account,
            "rule played in the match: %s" % (walker.log.match_rule() or "none (no match reached)"),
            "scenes: " + " ".join(str(s) for s, _ in walker.visits()), walker.report()]
    text.append("frames and times of a scene leave out the %d frames of the change into it, within the menus the"
                " frame that makes the next screen, and the frames a screenshot was taken in; a change is timed from"
                " the key press (or the end of the scene before) to the end of the new scene's first frame; 60fps ms: what its frames take at 60"
                " frames a second; set-up: the frame that makes the new scene, ms (* a screenshot was taken in"
                " it); others: the mean of its other frames, ms" % CHANGE_FRAMES)
    text.append("screenshots, log and game output: %s" % walker.out_dir)
    return "\n".join(text)


def run_walk(walker, walk):
    """Runs `walk`, then ends the game and keeps its log and timeline beside the report; the
    reason the walk stopped, None when it went through."""
    failure = None
    try:
        walk()
    except WalkFailed as e:
        failure = str(e)
    finally:
        walker.keys.release_all()
        walker.stop_game()
        walker.keys.close()
    walker.log.poll()
    walker.log.close()
    if os.path.exists(walker.log.path):
        shutil.copyfile(walker.log.path, os.path.join(walker.out_dir, "frame_times.txt"))
    walker.save_timeline()
    return failure


def finish_report(out_dir, report, failure):
    if failure:
        report += "\nTHE WALK STOPPED: %s" % failure
    with open(os.path.join(out_dir, "report.txt"), "w") as f:
        f.write(report + "\n")
    print(report)
    return 1 if failure else 0


def inner(args):
    out_dir = os.path.abspath(args.out or os.path.join(out_base(), "road_walk", time.strftime("%Y%m%d-%H%M%S")))
    os.makedirs(out_dir, exist_ok=True)
    data_dir = tempfile.mkdtemp(prefix="tumbalo_road_walk_")
    with open(os.path.join(data_dir, "cabinet_settings.txt"), "w") as f:
        f.write(settings_text(args))
    load_before = os.getloadavg()
    walker = Walker(args, data_dir, out_dir)
    failure = run_walk(walker, walker.walk)
    load_after = os.getloadavg()
    shutil.rmtree(data_dir, ignore_errors=True)

    report = summary(walker, "road walk: %s play, %s rule, %d processors (%d usable), load (1 min) %.2f before, "
                     "%.2f after" % ("free" if args.free_play else "paid", args.rule, os.cpu_count() or 0,
                                     len(os.sched_getaffinity(0)), load_before[0], load_after[0]))
    return finish_report(out_dir, report, failure)


PEER_GAME = re.compile(r"^walker: game (\d+) ended, winner team (-?\d+), hash ([0-9a-f]{16})$")


def compare_games(mine, theirs, who, expected=True):
    """A report line on whether two cabinets played the same games ((hash, winner) each), and
    the failure when they did not (or played none where a match was expected)."""
    if not expected and not mine and not theirs:
        return "games: none played", None
    if mine and mine == theirs:
        return "games: %d, identical on both cabinets" % len(mine), None
    text = "games not identical: this cabinet %s, %s %s" % (
        " ".join("%s/%d" % g for g in mine) or "none", who, " ".join("%s/%d" % g for g in theirs) or "none")
    return text, text


def peer_games(lab):
    """The games the peer's walker reported, (hash, winner) each, in order."""
    games = []
    for _, line in lab.lines:
        m = PEER_GAME.match(line)
        if m:
            games.append((m.group(3), int(m.group(2))))
    return games


def inner_online(args):
    out_dir = os.path.abspath(args.out or os.path.join(out_base(), "road_walk_online", time.strftime("%Y%m%d-%H%M%S")))
    os.makedirs(out_dir, exist_ok=True)
    load_before = os.getloadavg()
    lab = Lab(out_dir, args.peer, args.rule, os.path.join(out_dir, "lab"))
    failure = None
    walker = None
    try:
        lab.wait_ready()
        data_dir = with_frame_log(os.path.join(lab.folder, "cabinet1"))
        walker = OnlineWalker(args, data_dir, out_dir, lab=lab)
        failure = run_walk(walker, walker.walk)
    finally:
        lab.stop()
    load_after = os.getloadavg()

    report = summary(walker, "online road walk: %s against the peer, %d processors (%d usable), load (1 min) "
                     "%.2f before, %.2f after" % (args.peer, os.cpu_count() or 0, len(os.sched_getaffinity(0)),
                                                  load_before[0], load_after[0]))
    figure = walker.standby_figure()
    if figure:
        report += ("\nstandby room: both cabinets there %.1f s after the second one's search (this cabinet's search "
                   "%s the peer's)" % (figure[0], "after" if figure[1] >= figure[2] else "before"))
    else:
        report += "\nstandby room: not reached by both"
    report += "\nthe peer's road (scene/screen): " + " ".join(
        "%s/%s" % (line.split()[2], line.split()[4]) for _, line in lab.lines if line.startswith("walker: scene "))
    if walker is not None:
        line, differ = compare_games(walker.log.games, peer_games(lab), "the peer")
        report += "\n" + line
        failure = failure or differ
    return finish_report(out_dir, report, failure)


def start_second_display():
    """A second Xvfb screen of 1920x1080 for the second window; (process, display name)."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten",
                                "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        process.kill()
        raise SystemExit("road_walk: a second Xvfb screen does not start")
    return process, ":" + number


def inner_two(args):
    out_dir = os.path.abspath(args.out or os.path.join(out_base(), "road_walk_online", "two-" + time.strftime("%Y%m%d-%H%M%S")))
    os.makedirs(out_dir, exist_ok=True)
    lab = Lab(out_dir, None, args.rule, os.path.join(out_dir, "lab"))
    xvfb, second = start_second_display()
    walkers = []
    failures = {}
    try:
        lab.wait_ready()
        displays = [os.environ.get("DISPLAY"), second]
        for n in (1, 2):
            folder = os.path.join(out_dir, "cabinet%d" % n)
            os.makedirs(folder, exist_ok=True)
            walkers.append(OnlineWalker(args, with_frame_log(os.path.join(lab.folder, "cabinet%d" % n)), folder,
                                        lab=lab, display=displays[n - 1], tag="cabinet%d_" % n))
        host_waits = threading.Event()
        both_done = threading.Barrier(2)

        def run(walker, role):
            def walk():
                try:
                    walker.walk_two(role, host_waits, both_done)
                except threading.BrokenBarrierError:
                    raise WalkFailed("the other cabinet stopped")
            failure = run_walk(walker, walk)
            if failure:
                failures[walker.tag] = failure
                # The other cabinet waits for this one no longer.
                host_waits.set()
                both_done.abort()

        threads = [threading.Thread(target=run, args=(w, role)) for w, role in zip(walkers, ("host", "guest"))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        lab.stop()
        xvfb.terminate()
        xvfb.wait()
    text = []
    for w in walkers:
        text.append(summary(w, "%s: places %s" % (w.tag.rstrip("_"), " ".join(w.visit_name(k).split(" ")[0]
                                                                              for k, _ in w.visits()))))
        if w.tag in failures:
            text.append("THE WALK OF %s STOPPED: %s" % (w.tag.rstrip("_"), failures[w.tag]))
    if len(walkers) == 2:
        line, differ = compare_games(walkers[0].log.games, walkers[1].log.games, "the other", expected=False)
        text.append(line)
        if differ:
            failures["games"] = differ
    report = "\n\n".join(text)
    with open(os.path.join(out_dir, "report.txt"), "w") as f:
        f.write(report + "\n")
    print(report)
    return 1 if failures else 0


def report_again(args):
    """The figures of a walk kept in a folder, made again (after a change to this tool)."""
    out_dir = os.path.abspath(args.report)
    online = os.path.exists(os.path.join(out_dir, "game.pid")) and os.path.isdir(os.path.join(out_dir, "lab")) or \
        os.path.isdir(os.path.join(os.path.dirname(out_dir), "lab"))
    walker = (OnlineWalker(args, out_dir, out_dir, keyboard=False) if online
              else Walker(args, out_dir, out_dir, keyboard=False))
    walker.log.poll()
    walker.log.close()
    walker.load_timeline()
    if not walker.log.records:
        raise SystemExit("road_walk: no frame log in %s" % out_dir)
    print(summary(walker, "road walk kept in %s" % out_dir))
    return 0


def main():
    parser = argparse.ArgumentParser(description="Walk the cabinet road in the built game under Xvfb.")
    parser.add_argument("--free-play", action="store_true", help="free play: no coin (default: a paid play)")
    parser.add_argument("--rule", choices=["classic", "blaze"], default="classic")
    parser.add_argument("--out", help="folder for screenshots, log and report (default build/road_walk/<time>)")
    parser.add_argument("--timeout", type=int, default=900, help="seconds the whole walk may take")
    parser.add_argument("--change-wait", type=float, default=8.0,
                        help="seconds a scene change is awaited after its key before it is pressed again")
    parser.add_argument("--match-press-gap", type=float, default=4.0,
                        help="seconds between the presses of Z during the match")
    parser.add_argument("--slow", type=float, default=1.0,
                        help="scale the waits for the attract screens, which run by frames (a loaded machine "
                             "that draws 20 frames a second needs 3)")
    parser.add_argument("--early-shots", action="store_true",
                        help="also a screenshot as soon as the log shows a new scene")
    parser.add_argument("--online", action="store_true",
                        help="walk the online road against a second cabinet of the lab (tools/onlinelab)")
    parser.add_argument("--peer", choices=["league", "club"], default="league",
                        help="with --online: where the second cabinet goes (default league)")
    parser.add_argument("--two", action="store_true",
                        help="two windows (the second on a screen of its own), both walked here: the club wait, the "
                             "club standby and the league standby of both")
    parser.add_argument("--report", metavar="DIR", help="print the figures of a walk kept in DIR again, walk nothing")
    parser.add_argument("--user", help="the account the walk and the game run as (default: the invoking one; "
                        "root started through sudo walks as the account that called sudo)")
    args = parser.parse_args()
    if args.report:
        return report_again(args)
    user = args.user or (os.environ.get("SUDO_USER") if os.geteuid() == 0 else None)
    if user and user != pwd.getpwuid(os.geteuid()).pw_name:
        # Again as that account, with no capabilities: what a player's session has.
        if os.geteuid() != 0:
            raise SystemExit("road_walk: only root can walk as %s" % user)
        entry = pwd.getpwnam(user)
        env = dict(os.environ, HOME=entry.pw_dir, USER=user, LOGNAME=user)
        env.pop("SUDO_USER", None)
        argv = [a for i, a in enumerate(sys.argv[1:]) if a != "--user" and (i == 0 or sys.argv[i] != "--user")
                and not a.startswith("--user=")]
        # This interpreter may live where that account cannot read (a version manager under
        # root's home): the system's, found on the system's own path.
        env["PATH"] = "/usr/local/bin:/usr/bin:/bin"
        python = shutil.which("python3", path=env["PATH"]) or sys.executable
        return subprocess.call(drop_to(user) + [python, os.path.abspath(__file__)] + argv, env=env)
    args.online = args.online or args.two
    if args.online and not os.access(os.path.join(BUILD, "tools", "onlinelab", "onlinelab"), os.X_OK):
        raise SystemExit("road_walk: the lab is not built (cmake --build --preset default --target onlinelab)")
    if not os.access(GAME, os.X_OK):
        raise SystemExit("road_walk: %s is not built (./run or cmake --build --preset default --target tumbalo)" % GAME)
    if os.environ.get(INNER_FLAG) == "1":
        if args.two:
            return inner_two(args)
        return inner_online(args) if args.online else inner(args)
    # Again, inside a 1920x1080 Xvfb screen of its own.
    if not shutil.which("xvfb-run"):
        raise SystemExit("road_walk: xvfb-run is not installed")
    env = dict(os.environ)
    env[INNER_FLAG] = "1"
    command = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", sys.executable, os.path.abspath(__file__)]
    return subprocess.call(command + sys.argv[1:], env=env)


if __name__ == "__main__":
    sys.exit(main())
