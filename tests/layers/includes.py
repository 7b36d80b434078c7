#!/usr/bin/env python3
"""Checks that every #include "..." in the sources goes down the layers, never
up or sideways: the game over the platform, the hosts beside each other over
the platform; and that a folder's private header is included only inside
that folder. Prints each include that crosses a layer the wrong way and
exits 1; exits 0 when there is none.

    includes.py [ROOT]      ROOT: the top of the repository (default: here)
"""
import os
import re
import sys

# What the sources of each folder may include, by folder; the longest folder
# that holds a file decides. Folders not named here (tools, tests, bench,
# fuzz) may include anything but another folder's private header.
MAY_INCLUDE = {
    "platform": ["platform"],
    "game/common": ["game/common", "platform"],
    "game/sounds": ["game/sounds", "game/common", "platform"],
    "game/combat": ["game/combat", "game/sounds", "game/common", "platform"],
    "game/screens": ["game/screens", "game/combat", "game/sounds", "game/common", "platform"],
    "game/scores": ["game/scores", "game/common", "platform"],
    "game": ["game", "platform"],
    "host": ["host", "platform"],
    "host/sdl": ["host/sdl", "host", "platform"],
    "host/headless": ["host/headless", "host", "platform"],
    "host/web": ["host/web", "host", "platform"],
}
# A host's program entry starts the game: it may name the game's entry and
# its edition besides.
ENTRY_POINTS = {"host/sdl/main.cpp", "host/web/main.cpp"}
ENTRY_INCLUDES = {"game/main.h", "game/common/pacing.h"}

# Headers private to a folder: only the folder's own sources (and those of
# the folders under it) may include them, whatever their layer.
PRIVATE = {"platform/internal.h": "platform"}
# Where sources stand; the rules above apply to all of them.
SOURCE_FOLDERS = ["platform", "game", "host", "tools", "tests", "bench", "fuzz"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_rule(path):
    """The folder whose rule applies to `path`, or None."""
    folder = os.path.dirname(path)
    while folder:
        if folder in MAY_INCLUDE:
            return folder
        folder = os.path.dirname(folder)
    return None


def allowed(rule, included):
    """Whether a file under `rule` may include `included`. A folder named in
    the list covers only its own files, not those of folders below it that
    have a rule of their own ("game" is the game's top, not its subsystems)."""
    target = folder_rule(included) or os.path.dirname(included)
    return target in MAY_INCLUDE[rule] or (rule == "game" and target.startswith("game/"))


def sources(root):
    """The .cpp and .h files of the source folders, relative to `root`."""
    for folder in SOURCE_FOLDERS:
        top = os.path.join(root, folder)
        for d, _, names in os.walk(top):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(d, name), root)


def problem(path, included):
    """What is wrong with `path` including `included`, or None."""
    owner = PRIVATE.get(included)
    if owner is not None and not path.startswith(owner + "/"):
        return f"includes {included}, which is private to {owner}/"
    rule = folder_rule(path)
    if rule is None or (path in ENTRY_POINTS and included in ENTRY_INCLUDES) or allowed(rule, included):
        return None
    return f"includes {included}, but {rule}/ may include only " + ", ".join(f"{d}/" for d in MAY_INCLUDE[rule])


def violations(root):
    found = []
    for path in sorted(sources(root)):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                why = m and problem(path, m.group(1))
                if why:
                    found.append(f"{path}:{number}: {why}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = violations(root)
    for v in found:
        print(v)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
