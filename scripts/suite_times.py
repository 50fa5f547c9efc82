#!/usr/bin/env python3
"""The suite's time per test, from the JUnit file ctest writes with --output-junit:

    ctest --preset default -j 4 --output-junit suite.xml   (the file lands in build/)
    scripts/suite_times.py build/suite.xml [earlier.xml]

prints the number of tests, the sum of their times, the failures and the slowest (ten unless
--top says otherwise). Given a second, earlier file it shows both side by side: the sums and
the tests whose time changed most."""

import argparse
import sys
import xml.etree.ElementTree as ElementTree


def read(path):
    """{test name: (seconds, status)} of one run."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        raise SystemExit("suite_times: %s: %s" % (path, error))
    tests = {}
    for case in root.iter("testcase"):
        name = case.get("name")
        if not name:
            continue
        try:
            seconds = float(case.get("time", "0"))
        except ValueError:
            seconds = 0.0
        status = case.get("status", "run")
        if case.find("failure") is not None or case.find("error") is not None:
            status = "fail"
        elif case.find("skipped") is not None:
            status = "skipped"
        tests[name] = (seconds, status)
    return tests


def summary(label, tests, top):
    total = sum(seconds for seconds, _ in tests.values())
    failed = sorted(name for name, (_, status) in tests.items() if status == "fail")
    print("%s: %d tests, %.1f s in all, %d failed%s" % (
        label, len(tests), total, len(failed), (": " + " ".join(failed)) if failed else ""))
    for name, (seconds, _) in sorted(tests.items(), key=lambda item: -item[1][0])[:top]:
        print("  %8.1f s  %s" % (seconds, name))
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("junit", help="the run to show")
    parser.add_argument("earlier", nargs="?", help="an earlier run to compare with")
    parser.add_argument("--top", type=int, default=10, help="how many of the slowest to list (10)")
    args = parser.parse_args()
    now = read(args.junit)
    if not args.earlier:
        summary("run", now, args.top)
        return 0
    before = read(args.earlier)
    total_before = summary("earlier", before, args.top)
    total_now = summary("now", now, args.top)
    print("sum: %.1f s -> %.1f s (%+.1f s)" % (total_before, total_now, total_now - total_before))
    changes = [(now[name][0] - before[name][0], name) for name in now if name in before]
    changes.sort()
    print("largest changes:")
    for delta, name in changes[:args.top]:
        print("  %+8.1f s  %s (%.1f -> %.1f)" % (delta, name, before[name][0], now[name][0]))
    gone = sorted(set(before) - set(now))
    new = sorted(set(now) - set(before))
    if gone:
        print("only earlier: " + " ".join(gone))
    if new:
        print("only now: " + " ".join(new))
    return 0


if __name__ == "__main__":
    sys.exit(main())
