"""Every test of a build has exactly one level (its ctest label: unit, game,
window, web or package; soak may stand beside it), so that scripts/test.sh
--quick, the ordinary run and --soak between them run every test. Names the
tests without a level and those with two.

    levels_test.py --ctest CTEST --build BUILD_DIR
"""

import argparse
import json
import subprocess
import sys

LEVELS = {"unit", "game", "window", "web", "package"}
MARKS = {"soak"}


def problems(tests):
    """What is wrong with the levels of `tests` (ctest's json-v1 list)."""
    found = []
    for test in tests:
        # GoogleTest's stand-in for a test program that a partial build left
        # out: no test of its own (and one that fails if run).
        if test["name"].endswith("_NOT_BUILT"):
            continue
        labels = set()
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels.update(prop["value"])
        levels = labels & LEVELS
        unknown = labels - LEVELS - MARKS
        if len(levels) != 1:
            found.append(f"{test['name']}: {'no level' if not levels else 'levels ' + ', '.join(sorted(levels))}")
        if unknown:
            found.append(f"{test['name']}: labels that are no level: {', '.join(sorted(unknown))}")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    run = subprocess.run([args.ctest, "--test-dir", args.build, "--show-only=json-v1"], capture_output=True,
                         text=True, timeout=120)
    if run.returncode != 0:
        print(f"FAILED: ctest --show-only: exit code {run.returncode}: {run.stderr}")
        return 1
    tests = json.loads(run.stdout)["tests"]
    found = problems(tests)
    # The check itself must see what it checks: a test of each kind of fault.
    fixture = [{"name": "none"}, {"name": "two", "properties": [{"name": "LABELS", "value": ["unit", "window"]}]},
               {"name": "odd", "properties": [{"name": "LABELS", "value": ["game", "slow"]}]},
               {"name": "fine", "properties": [{"name": "LABELS", "value": ["window", "soak"]}]},
               {"name": "game_tests_1_0_NOT_BUILT"}]
    if problems(fixture) != ["none: no level", "two: levels unit, window", "odd: labels that are no level: slow"]:
        print(f"FAILED: the check itself: {problems(fixture)}")
        return 1
    for line in found:
        print(line)
    if found:
        print(f"FAILED: {len(found)} of {len(tests)} tests")
        return 1
    print(f"{len(tests)} tests, each with one level")
    return 0


if __name__ == "__main__":
    sys.exit(main())
