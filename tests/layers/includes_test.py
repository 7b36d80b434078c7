#!/usr/bin/env python3
"""The layer check on a small tree of its own: includes that go down the
layers pass; one that goes up or sideways is named, with its file and line."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "includes.py")

GOOD = {
    "platform/graph.cpp": '#include "platform/graph.h"\n#include "platform/internal.h"\n#include <vector>\n',
    "platform/fontgen/main.cpp": '#include "platform/cp852.h"\n',
    "game/common/globals.cpp": '#include "game/common/globals.h"\n#include "platform/system.h"\n',
    "game/screens/title.cpp": '#include "game/combat/aiming.h"\n#include "game/sounds/sounds.h"\n',
    "game/main.cpp": '#include "game/play.h"\n#include "game/screens/title.h"\n',
    "host/sdl/main.cpp": '#include "game/main.h"\n#include "host/terminal.h"\n',
    "host/headless/headless.cpp": '#include "host/text_output.h"\n#include "platform/host.h"\n',
    "tools/replay.cpp": '#include "game/main.h"\n#include "host/headless/headless.h"\n',
}
BAD = [
    ("platform/console.cpp", '#include "game/common/globals.h"\n', "platform/console.cpp:1: includes game/common/globals.h"),
    ("game/common/report.cpp", '\n#include "game/screens/sprites.h"\n', "game/common/report.cpp:2: includes game/screens"),
    ("game/sounds/sounds.cpp", '#include "game/combat/flight.h"\n', "game/sounds/sounds.cpp:1: includes game/combat"),
    ("game/scores/scores.cpp", '#include "game/play.h"\n', "game/scores/scores.cpp:1: includes game/play.h"),
    ("host/sdl/window.cpp", '#include "host/headless/headless.h"\n', "host/sdl/window.cpp:1: includes host/headless"),
    ("host/sdl/keys.cpp", '#include "game/main.h"\n', "host/sdl/keys.cpp:1: includes game/main.h"),
    ("host/terminal.cpp", '#include "host/sdl/window.h"\n', "host/terminal.cpp:1: includes host/sdl/window.h"),
    # The platform's private header, from every layer above it and from the
    # folders that may include anything else.
    ("game/main.cpp", '#include "platform/internal.h"\n', "game/main.cpp:1: includes platform/internal.h, which is private"),
    ("host/sdl/main.cpp", '#include "platform/internal.h"\n', "host/sdl/main.cpp:1: includes platform/internal.h"),
    ("tests/platform/graph_test.cpp", '#include "platform/internal.h"\n',
     "tests/platform/graph_test.cpp:1: includes platform/internal.h"),
    ("tools/replay.cpp", '#include "platform/internal.h"\n', "tools/replay.cpp:1: includes platform/internal.h"),
]


def make(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)


def check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        make(root, GOOD)
        run = check(root)
        if run.returncode != 0 or run.stdout:
            failures.append(f"includes down the layers refused: {run.stdout!r}")
    for path, text, expected in BAD:
        with tempfile.TemporaryDirectory() as root:
            make(root, dict(GOOD, **{path: text}))
            run = check(root)
            if run.returncode != 1 or expected not in run.stdout:
                failures.append(f"{path} {text.strip()!r}: exit {run.returncode}, said {run.stdout!r}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
