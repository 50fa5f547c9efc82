#!/usr/bin/env python3
"""Frame pacing of one screen, measured as a player would meet it.

Runs build/src/tumbalo for a while on one screen that holds by itself (the 2-player match
against the computer of either rule, the 8-player scene of four computers, or the main
menu), with the frame-time log on, and prints the frame interval's 50th/99th percentile,
its worst, the share of frames later than 16.7 ms, the busy time, the processor time the
whole process took per frame, the load average before and after, and which scheduling
class and nice value the game's threads held (sampled while it ran).

Each account given with --users runs its own game at the same time, side by side under
the same load: by default the invoking account alone. Started by root, a named account
runs its game through setpriv with that account's ids, no supplementary groups and no
capabilities left at all (neither effective, inheritable, ambient nor in the bounding set),
which is what a player's desktop session has; its limits (RLIMIT_RTPRIO 0 on a stock
account) are printed beside the figures.

    scripts/frame_pacing.py --screen match --seconds 60 --users root,player
    scripts/frame_pacing.py --screen eight --busy 8          # eight busy loops meanwhile
    scripts/frame_pacing.py --screen match --cpus 0-3        # four cores (taskset)

The window is a 1920x1080 Xvfb screen of its own per game (--video offscreen: SDL's
offscreen driver, no X server). Needs python3, xvfb-run, and root for --users with
another account.
"""

import argparse
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
GAME = os.path.join(BUILD, "src", "tumbalo")

# The settings that put the game on each screen, and the scene whose frames are counted.
SCREENS = {
    "match": (["start_match = computer", "start_match_rule = classic"], 9),
    "match-blaze": (["start_match = computer", "start_match_rule = blaze"], 9),
    "eight": (["start_match = computers4", "start_match_rule = classic"], None),
    "menu": (["start_menu = 1"], 5),
}
POLICIES = {0: "normal", 1: "FIFO", 2: "RR", 3: "batch", 5: "idle", 6: "deadline"}
LATE_US = 16700


def raised_class(policy, nice):
    """A real-time class or a nice value under 0 (batch and idle threads run behind)."""
    return policy in (1, 2, 6) or (policy == 0 and nice < 0)


def thread_classes(pid):
    """{thread name: (policy, nice)} of the process's threads now."""
    out = {}
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tasks:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        # Fields from the third on: nice is the 19th, the policy the 41st.
        nice, policy = int(fields[16]), int(fields[38])
        out.setdefault(name, set()).add((policy, nice))
    return out


def process_cpu_seconds(pid):
    """User and system time of the whole process (all threads) so far, in seconds."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def account_facts(user):
    """What the account's game may do about its priority: capabilities and RLIMIT_RTPRIO."""
    probe = "grep CapEff /proc/self/status | tr -s '\\t ' ' '; echo RLIMIT_RTPRIO $(ulimit -r)"
    command = ["sh", "-c", probe]
    if user and os.geteuid() == 0 and user != "root":
        command = drop_to(user) + command
    return " ".join(subprocess.run(command, capture_output=True, text=True).stdout.split())


def drop_to(user):
    entry = pwd.getpwnam(user)
    return ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--clear-groups",
            "--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=-all", "--"]


class Run:
    def __init__(self, spec, args, out_dir):
        # "account" or "account:NAME=VALUE:..." (variables for this game alone).
        user, *variables = spec.split(":")
        self.label = spec
        self.user = user
        self.args = args
        self.classes = {}
        self.cpu_samples = []  # (monotonic us, processor seconds of the game so far)
        self.folder = tempfile.mkdtemp(prefix="tumbalo_pacing_%s_" % user, dir=out_dir)
        os.chmod(self.folder, 0o755)
        with open(os.path.join(self.folder, "run.txt"), "w") as f:
            f.write(spec + "\n")
        settings, self.scene = SCREENS[args.screen]
        with open(os.path.join(self.folder, "cabinet_settings.txt"), "w") as f:
            f.write("\n".join(["frame_log = 1", "free_play = 1"] + settings) + "\n")
        entry = pwd.getpwnam(user)
        if os.geteuid() == 0:
            os.chown(self.folder, entry.pw_uid, entry.pw_gid)
            os.chown(os.path.join(self.folder, "cabinet_settings.txt"), entry.pw_uid, entry.pw_gid)
        env = dict(os.environ, TUMBALO_DATA_DIR=self.folder + "/", SDL_AUDIODRIVER="dummy", HOME=entry.pw_dir,
                   USER=user, LOGNAME=user)
        env.update(v.split("=", 1) for v in variables)
        command = [GAME]
        if args.video == "offscreen":
            env["SDL_VIDEODRIVER"] = "offscreen"
        else:
            command = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"] + command
        if args.cpus:
            command = ["taskset", "-c", args.cpus] + command
        if user != pwd.getpwuid(os.geteuid()).pw_name:
            if os.geteuid() != 0:
                raise SystemExit("frame_pacing: only root can run a game as %s" % user)
            command = drop_to(user) + command
        self.output = open(os.path.join(self.folder, "game_output.txt"), "w")
        # A process group of its own, so the X server and the game end together.
        # The game reads its assets from the build folder.
        self.process = subprocess.Popen(command, cwd=BUILD, env=env, stdout=self.output,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def game_pid(self):
        """The game's own process (under xvfb-run it is a grandchild)."""
        try:
            out = subprocess.run(["pgrep", "-g", str(self.process.pid), "-x", "tumbalo"], capture_output=True,
                                 text=True).stdout.split()
        except OSError:
            return None
        return int(out[0]) if out else None

    def sample(self):
        pid = self.game_pid()
        if pid:
            cpu = process_cpu_seconds(pid)
            if cpu is not None:
                self.cpu_samples.append((time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000, cpu))
            for name, seen in thread_classes(pid).items():
                self.classes.setdefault(name, set()).update(seen)
        return pid

    def stop(self):
        pid = self.sample()
        if pid:
            os.kill(pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.output.close()

    def figures(self, skip):
        path = os.path.join(self.folder, "frame_times.txt")
        rows = []
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith("#"):
                        continue
                    parts = line.split()
                    rows.append((int(parts[1]), int(parts[2]), int(parts[3]), int(parts[4])))
        except OSError:
            return None, 0
        total = len(rows)
        scene = self.scene
        if scene is None and rows:
            # The scene that ran longest.
            counts = {}
            for r in rows:
                counts[r[2]] = counts.get(r[2], 0) + 1
            scene = max(counts, key=counts.get)
        frames = [r for r in rows if r[2] == scene][skip:]
        return frames, total

    def cpu_per_frame(self, frames):
        """Processor time of the whole process (every thread) per frame, ms, over the samples
        taken while the counted frames ran; None without two such samples."""
        if not frames:
            return None
        inside = [c for c in self.cpu_samples if frames[0][3] <= c[0] <= frames[-1][3] + frames[-1][0]]
        if len(inside) < 2:
            return None
        (t0, c0), (t1, c1) = inside[0], inside[-1]
        count = sum(1 for f in frames if t0 <= f[3] < t1)
        return (c1 - c0) * 1000 / count if count else None

    def priority_text(self):
        raised = []
        for name, seen in sorted(self.classes.items()):
            for policy, nice in seen:
                if raised_class(policy, nice):
                    raised.append("%s %s nice %d" % (name, POLICIES.get(policy, policy), nice))
        return "raised: " + ", ".join(sorted(set(raised))) if raised else "no thread raised"


def pct(values, p):
    rank = max(1, -(-p * len(values) // 100))
    return values[rank - 1]


def busy_loops(count):
    code = "import signal,sys\nsignal.signal(signal.SIGTERM, lambda *a: sys.exit(0))\nwhile True: pass\n"
    return [subprocess.Popen([sys.executable, "-c", code]) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser(description="Frame pacing of one screen, as a player would meet it.")
    parser.add_argument("--screen", choices=sorted(SCREENS), default="match")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--skip", type=int, default=300, help="frames of the scene left out at its start")
    parser.add_argument("--users", default=None,
                        help="accounts that each run a game at the same time, each as ACCOUNT or "
                             "ACCOUNT:NAME=VALUE:... with variables for its game alone (default: the invoking one)")
    parser.add_argument("--busy", type=int, default=0, help="busy loops started for the run (a known load)")
    parser.add_argument("--cpus", help="the processors the games may use (taskset list, e.g. 0-3)")
    parser.add_argument("--video", choices=["offscreen", "xvfb"], default="offscreen")
    parser.add_argument("--keep", help="folder to keep the logs in (default: a temporary one, removed)")
    args = parser.parse_args()
    if not os.access(GAME, os.X_OK):
        raise SystemExit("frame_pacing: %s is not built" % GAME)
    users = (args.users or pwd.getpwuid(os.geteuid()).pw_name).split(",")

    out_dir = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="tumbalo_pacing_")
    os.makedirs(out_dir, exist_ok=True)
    os.chmod(out_dir, 0o755)
    loops = busy_loops(args.busy)
    load_before = os.getloadavg()
    runs = []
    try:
        runs = [Run(user, args, out_dir) for user in users]
        end = time.monotonic() + args.seconds
        loads = []
        while time.monotonic() < end:
            time.sleep(1)
            for run in runs:
                run.sample()
            loads.append(os.getloadavg()[0])
        for run in runs:
            run.stop()
    finally:
        for p in loops:
            p.terminate()
        for p in loops:
            p.wait()
    load_after = os.getloadavg()

    print("screen %s, %.0f s, %s, %d busy loops, processors %s of %d, load (1 min) %.2f before, %.2f after, "
          "%.2f mean" % (args.screen, args.seconds, args.video, args.busy, args.cpus or "all", os.cpu_count(),
                         load_before[0], load_after[0], sum(loads) / max(1, len(loads))))
    status = 0
    for run in runs:
        frames, total = run.figures(args.skip)
        print("%s (%s): %s" % (run.label, account_facts(run.user), run.priority_text()))
        with open(os.path.join(run.folder, "game_output.txt"), errors="replace") as f:
            missing = [line for line in f if "not found" in line or "cannot read" in line or "broken" in line]
        if missing:
            print("  the game missed %d assets (the figures are not the game's): %s" % (len(missing), missing[0].strip()))
            status = 1
        if not frames:
            print("  no frames of the screen after the first %d (log in %s)" % (args.skip, run.folder))
            status = 1
            continue
        intervals = sorted(f[0] for f in frames)
        busy = sorted(f[1] for f in frames)
        late = sum(1 for v in intervals if v > LATE_US)
        per_frame = run.cpu_per_frame(frames)
        cpu = " processor time per frame %.2f ms" % per_frame if per_frame else ""
        print("  %d frames: interval p50 %.2f p99 %.2f worst %.2f ms, late %.1f%% (%d); busy p50 %.2f p99 %.2f ms;%s"
              % (len(frames), pct(intervals, 50) / 1000, pct(intervals, 99) / 1000, intervals[-1] / 1000,
                 100.0 * late / len(frames), late, pct(busy, 50) / 1000, pct(busy, 99) / 1000, cpu))
    if not args.keep:
        shutil.rmtree(out_dir, ignore_errors=True)
    else:
        print("logs kept in %s" % out_dir)
    return status


if __name__ == "__main__":
    sys.exit(main())
