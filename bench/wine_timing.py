"""What running the Windows build under Wine costs, measured on the SDL2
probe of tests/windows (a 640x480 window of colour bars): a fresh Wine
prefix's making, and the time from starting the program to its first picture
in the window under Wine against the same program built for Linux; and
whether SDL's disk audio driver records a tone exactly under Wine.

    python3 bench/wine_timing.py --exe build/windows/tests/windows/sdl_probe.exe \
        --native build/tests/windows/sdl_probe [--runs 5]

Each run has an X server of its own (Xvfb). "first output" is when the
program's first byte reached its standard output, which it writes right after
its first picture was handed to the display; "picture seen" is when a
screenshot first showed the bars whole (screenshots take a while, so it is
later by up to one screenshot's time). Under Wine, the first program right
after the prefix was made, a later one, and one started when no process of
Wine's runs (its server and desktop start with it, as on a machine where
Wine was idle).
"""

import argparse
import os
import statistics
import subprocess
import sys
import threading
import time
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "windows"))
import probe_test  # noqa: E402
import wine  # noqa: E402
from wine import wt  # noqa: E402


def first_picture(session):
    """(first output, picture seen) in seconds after the program's start; the
    program is then ended by a key."""
    started = time.monotonic()
    session.start_game()
    first = {}

    def read_first_byte():
        session.game.stdout.read(1)
        first["output"] = time.monotonic() - started
    reader = threading.Thread(target=read_first_byte)
    reader.start()
    wid = session.window()
    x0, y0, _, _ = session.geometry(wid)
    session.shown(x0, y0, 1, probe_test.BARS)
    seen = time.monotonic() - started
    reader.join(timeout=wt.TIMEOUT)
    session.xdotool("key", "x")
    session.game.communicate(timeout=wt.TIMEOUT)
    session.game = None
    return first.get("output"), seen


def summary(label, values):
    values = [v for v in values if v is not None]
    print(f"  {label:<34} median {statistics.median(values):6.3f} s  (min {min(values):.3f}, max {max(values):.3f}, "
          f"{len(values)} runs)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="sdl_probe.exe of the Windows build")
    parser.add_argument("--native", required=True, help="sdl_probe of the Linux build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    args.exe, args.native = os.path.abspath(args.exe), os.path.abspath(args.native)
    if wine.missing_wine_tools():
        return 77

    boots, wine_first, wine_later, wine_idle, linux = [], [], [], [], []
    for _ in range(args.runs):
        session = wine.WineSession(types.SimpleNamespace(game=args.exe, edition="probe"))
        try:
            session.start_x()
            boots.append(session.boot_seconds)
            wine_first.append(first_picture(session))
            wine_later.append(first_picture(session))
            # Wine's processes ended, as on a machine where Wine was idle.
            subprocess.run([wine.WINESERVER, "-k"], env=session.env, check=True)
            subprocess.run([wine.WINESERVER, "-w"], env=session.env, check=True)
            wine_idle.append(first_picture(session))
        finally:
            session.stop()
        session = wt.Session(types.SimpleNamespace(game=args.native, edition="probe"))
        try:
            session.start_x()
            linux.append(first_picture(session))
        finally:
            session.stop()

    print("A fresh Wine prefix (wineboot --init):")
    summary("made in", boots)
    for label, runs in [("Wine, first program in the prefix", wine_first), ("Wine, a later program", wine_later),
                        ("Wine, no Wine process running", wine_idle), ("Linux", linux)]:
        print(f"{label}, from the start to:")
        summary("first output", [r[0] for r in runs])
        summary("picture seen", [r[1] for r in runs])

    session = wine.WineSession(types.SimpleNamespace(game=args.exe, edition="probe"))
    try:
        session.start_x()
        probe_test.scenario_tone(session)
        print("SDL's disk audio driver under Wine: a 250 ms tone recorded exact to the sample")
    except wt.Failure as failure:
        print(f"SDL's disk audio driver under Wine: {failure}")
    finally:
        session.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
