"""Every test of a build has exactly one level (its ctest label: unit, game,
window, web or package; soak may stand beside it), so that scripts/test.sh
--quick, the ordinary run and --soak between them run every test; and every
unit, game and package test, which keeps a processor busy, takes the slots
of a busy test (ctest's PROCESSORS), so that none is run two to a processor.
Names the tests without a level, those with two and those that take too few
slots.

    levels_test.py --ctest CTEST --build BUILD_DIR --busy-slots N
"""

import argparse
import json
import subprocess
import sys

LEVELS = {"unit", "game", "window", "web", "package"}
MARKS = {"soak"}
BUSY_LEVELS = {"unit", "game", "package"}


def problems(tests, busy_slots):
    """What is wrong with the levels and slots of `tests` (ctest's json-v1
    list)."""
    found = []
    for test in tests:
        # GoogleTest's stand-in for a test program that a partial build left
        # out: no test of its own (and one that fails if run).
        if test["name"].endswith("_NOT_BUILT"):
            continue
        labels, slots = set(), 1
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels.update(prop["value"])
            if prop["name"] == "PROCESSORS":
                slots = prop["value"]
        levels = labels & LEVELS
        unknown = labels - LEVELS - MARKS
        if len(levels) != 1:
            found.append(f"{test['name']}: {'no level' if not levels else 'levels ' + ', '.join(sorted(levels))}")
        if unknown:
            found.append(f"{test['name']}: labels that are no level: {', '.join(sorted(unknown))}")
        if levels & BUSY_LEVELS and slots < busy_slots:
            found.append(f"{test['name']}: {slots} slot of ctest's, not the {busy_slots} of a busy test")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--busy-slots", type=int, required=True)
    args = parser.parse_args()
    run = subprocess.run([args.ctest, "--test-dir", args.build, "--show-only=json-v1"], capture_output=True,
                         text=True, timeout=120)
    if run.returncode != 0:
        print(f"FAILED: ctest --show-only: exit code {run.returncode}: {run.stderr}")
        return 1
    tests = json.loads(run.stdout)["tests"]
    found = problems(tests, args.busy_slots)
    # The check itself must see what it checks: a test of each kind of fault.
    fixture = [{"name": "none"}, {"name": "two", "properties": [{"name": "LABELS", "value": ["unit", "window"]}]},
               {"name": "odd", "properties": [{"name": "LABELS", "value": ["game", "slow"]}]},
               {"name": "fine", "properties": [{"name": "LABELS", "value": ["window", "soak"]}]},
               {"name": "busy", "properties": [{"name": "LABELS", "value": ["game"]}, {"name": "PROCESSORS", "value": 2}]},
               {"name": "idle", "properties": [{"name": "LABELS", "value": ["unit"]}]},
               {"name": "game_tests_1_0_NOT_BUILT"}]
    expected = ["none: no level", "two: levels unit, window", "two: 1 slot of ctest's, not the 2 of a busy test",
                "odd: labels that are no level: slow", "odd: 1 slot of ctest's, not the 2 of a busy test",
                "idle: 1 slot of ctest's, not the 2 of a busy test"]
    if problems(fixture, 2) != expected:
        print(f"FAILED: the check itself: {problems(fixture, 2)}")
        return 1
    for line in found:
        print(line)
    if found:
        print(f"FAILED: {len(found)} of {len(tests)} tests")
        return 1
    print(f"{len(tests)} tests, each with one level, the busy ones taking {args.busy_slots} slots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
