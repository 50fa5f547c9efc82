#!/usr/bin/env python3
"""The processor time of every test of the suite, user and system, with the time of all the
processes each test started (forked cabinets, tools, the GL driver's threads):

    taskset -c 0,1 scripts/test_cpu.py -j 3 --out build/test_cpu.json [-R regex]
    scripts/test_cpu.py --show build/test_cpu.json [earlier.json]

It reads the tests as ctest knows them (`ctest --show-only=json-v1`: the command, working
folder, environment, fixtures and resource locks) and runs them itself, N at a time, the
longest first as ctest does, so that each test's resource use can be taken from its own wait
(ctest reports only wall time). A test's fixture set-ups run before it; tests holding the same
resource lock do not run together. Given a second, earlier file, --show lists both side by
side: the totals and the tests whose processor time changed most."""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def property_map(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def read_tests(preset, regex):
    shown = subprocess.run(["ctest", "--preset", preset, "--show-only=json-v1"], cwd=SOURCE,
                           capture_output=True, text=True, check=False)
    if shown.returncode != 0:
        raise SystemExit("test_cpu: ctest --show-only failed: " + shown.stderr.strip())
    tests = []
    for test in json.loads(shown.stdout)["tests"]:
        props = property_map(test)
        if "command" not in test:
            continue
        tests.append({
            "name": test["name"],
            "command": test["command"],
            "cwd": props.get("WORKING_DIRECTORY", SOURCE),
            "env": props.get("ENVIRONMENT", []),
            "cost": float(props.get("COST", 0)),
            "timeout": float(props.get("TIMEOUT", 0)),
            "locks": set(props.get("RESOURCE_LOCK", [])),
            "setup": set(props.get("FIXTURES_SETUP", [])),
            "required": set(props.get("FIXTURES_REQUIRED", [])),
        })
    if regex:
        chosen = {t["name"] for t in tests if re.search(regex, t["name"])}
        # The set-ups of the fixtures the chosen tests need run too.
        needed = set().union(*(t["required"] for t in tests if t["name"] in chosen)) if chosen else set()
        tests = [t for t in tests if t["name"] in chosen or t["setup"] & needed]
    return tests


def run(args):
    tests = read_tests(args.preset, args.regex)
    base_env = dict(os.environ)
    base_env.setdefault("SDL_VIDEODRIVER", "offscreen")
    base_env.setdefault("SDL_AUDIODRIVER", "dummy")
    base_env.setdefault("TUMBALO_REQUIRE_GL", "1")
    waiting = sorted(tests, key=lambda t: -t["cost"])
    running = {}  # pid -> (test, start, process)
    done = {}
    setups_left = {}
    for t in tests:
        for fixture in t["setup"]:
            setups_left[fixture] = setups_left.get(fixture, 0) + 1
    start_all = time.monotonic()
    own_start = os.times()

    def ready(t):
        if any(setups_left.get(f, 0) > 0 for f in t["required"]):
            return False
        held = set().union(*(r[0]["locks"] for r in running.values())) if running else set()
        return not (t["locks"] & held)

    while waiting or running:
        while len(running) < args.jobs:
            pick = next((t for t in waiting if ready(t)), None)
            if pick is None:
                break
            waiting.remove(pick)
            env = dict(base_env)
            for entry in pick["env"]:
                key, _, value = entry.partition("=")
                env[key] = value
            process = subprocess.Popen(pick["command"], cwd=pick["cwd"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
            running[process.pid] = (pick, time.monotonic(), process)
        if not running:
            break
        # Any child that ended; a test over its time is ended with its whole process group.
        pid, status, usage = os.wait4(-1, os.WNOHANG)
        if pid == 0:
            now = time.monotonic()
            for test, started, process in running.values():
                limit = test["timeout"] or args.timeout
                if now - started > limit:
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            time.sleep(0.05)
            continue
        if pid not in running:
            continue
        test, started, process = running.pop(pid)
        process.returncode = os.waitstatus_to_exitcode(status)
        wall = time.monotonic() - started
        done[test["name"]] = {"wall": round(wall, 2), "user": round(usage.ru_utime, 2),
                              "sys": round(usage.ru_stime, 2), "rc": process.returncode}
        for fixture in test["setup"]:
            setups_left[fixture] -= 1
        mark = "" if process.returncode == 0 else "  FAILED rc %d" % process.returncode
        print("%7.1f s  cpu %7.1f s  %s%s" % (wall, usage.ru_utime + usage.ru_stime, test["name"], mark), flush=True)
    own_end = os.times()
    result = {
        "jobs": args.jobs,
        "wall": round(time.monotonic() - start_all, 1),
        "cpu": round((own_end.children_user - own_start.children_user) + (own_end.children_system - own_start.children_system), 1),
        "load_end": open("/proc/loadavg").read().split()[0],
        "tests": done,
    }
    if args.out:
        with open(args.out, "w") as out:
            json.dump(result, out, indent=1, sort_keys=True)
    show(result, None, args.top)
    return 0 if all(d["rc"] == 0 for d in done.values()) else 1


def cpu(entry):
    return entry["user"] + entry["sys"]


def show(now, before, top):
    def summary(label, result):
        tests = result["tests"]
        failed = sorted(name for name, d in tests.items() if d["rc"] != 0)
        print("%s: %d tests, processor %.1f s (user+sys of each test summed: %.1f), wall %.1f s at -j %s%s" % (
            label, len(tests), result["cpu"], sum(cpu(d) for d in tests.values()), result["wall"], result["jobs"],
            (", failed: " + " ".join(failed)) if failed else ""))
        for name, d in sorted(tests.items(), key=lambda item: -cpu(item[1]))[:top]:
            print("  cpu %7.1f s (user %7.1f sys %6.1f)  wall %6.1f s  %s" % (cpu(d), d["user"], d["sys"], d["wall"], name))
    if before:
        summary("earlier", before)
    summary("now", now)
    if not before:
        return
    changes = sorted((cpu(now["tests"][n]) - cpu(before["tests"][n]), n) for n in now["tests"] if n in before["tests"])
    print("largest changes in processor time:")
    for delta, name in changes[:top]:
        print("  %+8.1f s  %s (%.1f -> %.1f)" % (delta, name, cpu(before["tests"][name]), cpu(now["tests"][name])))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-j", "--jobs", type=int, default=3, help="tests at once (3)")
    parser.add_argument("-R", "--regex", help="only the tests whose names match")
    parser.add_argument("--preset", default="default", help="ctest preset (default)")
    parser.add_argument("--timeout", type=float, default=300, help="seconds a test may take without its own limit (300)")
    parser.add_argument("--out", help="file for the figures (JSON)")
    parser.add_argument("--top", type=int, default=25, help="how many tests to list (25)")
    parser.add_argument("--show", nargs="+", metavar="FILE", help="show a file written earlier (and compare with a second)")
    args = parser.parse_args()
    if args.show:
        loaded = []
        for path in args.show[:2]:
            try:
                with open(path) as f:
                    loaded.append(json.load(f))
            except (OSError, ValueError) as error:
                raise SystemExit("test_cpu: %s: %s" % (path, error))
        show(loaded[0], loaded[1] if len(loaded) > 1 else None, args.top)
        return 0
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
