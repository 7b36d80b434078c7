"""SDL2 for Windows, the toolchain and the Wine harness, on a small program
(sdl_probe.exe) run under Wine in a real window on a virtual X server: its
picture exact in the window, its standard output's bytes as written, its
standard error, its exit code, a key and a closed window reaching it, and a
tone in SDL's disk recording exact to the sample.

    probe_test.py [SCENARIO...] --exe sdl_probe.exe

The scenarios (all of them unless named) run one after another in one Wine
prefix, each one's failure said with its name.
"""

import argparse
import os
import struct
import subprocess
import sys
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402
from wine import check, windows_path, wt  # noqa: E402

# The 16 colours of the palette, as the probe shows them: bars 40 pixels wide.
PALETTE = ["000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
           "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF"]
BARS = wt.Picture(b"".join(bytes.fromhex(colour) * 40 for colour in PALETTE) * wt.HEIGHT)
OUTPUT = b"line\nwindows line\r\nend of text \x1a after it\n"

RATE = 48000
AMPLITUDE = 8000


def scenario_window(session):
    """The bars stand in the window pixel for pixel; standard output holds
    the bytes written, unchanged by any text mode; a key ends the program
    with its exit code, 7."""
    started = time.monotonic()
    session.start_game()
    wid = session.window()
    x0, y0, w, h = session.geometry(wid)
    check((w, h) == (wt.WIDTH, wt.HEIGHT), f"the window is {w}x{h}")
    session.shown(x0, y0, 1, BARS)
    print(f"prefix made in {session.boot_seconds:.2f} s; the picture shown {time.monotonic() - started:.2f} s "
          "after the start")
    session.xdotool("key", "x")
    code, _, err = session.finish_game()
    check(code == 7, f"exit code {code}, not 7")
    check(session.game_out == OUTPUT, f"standard output {session.game_out!r}, not {OUTPUT!r}")
    check("probe\n" in err.replace("\r\n", "\n"), f"standard error {err!r}")


def scenario_close(session):
    """The window closed as a window manager closes it ends the program with
    exit code 0."""
    session.start_game()
    wid = session.window()
    x0, y0, _, _ = session.geometry(wid)
    session.shown(x0, y0, 1, BARS)
    session.close_window(wid)
    code, _, _ = session.finish_game()
    check(code == 0, f"exit code {code}, not 0")


def scenario_tone(session):
    """A 1000 Hz tone of 250 ms through SDL's disk audio driver: the file
    holds a tenth of a second of silence, then exactly 12000 samples of the
    square wave, then silence."""
    recording = os.path.join(session.dir, "sound.raw")
    session.start_game("--tone", "1000", "250", "--exit-after-tone",
                       env={**session.env, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": windows_path(recording)})
    code, _, err = session.finish_game()
    check(code == 0, f"exit code {code}: {err}")
    with open(recording, "rb") as f:
        data = f.read()
    samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
    lead, length, half = RATE // 10, 250 * RATE // 1000, RATE // 2000
    check(len(samples) > lead + length, f"only {len(samples)} samples recorded")
    expected = [0] * lead + [AMPLITUDE if (i // half) % 2 == 0 else -AMPLITUDE for i in range(length)]
    expected += [0] * (len(samples) - len(expected))
    wrong = [i for i, (got, want) in enumerate(zip(samples, expected)) if got != want]
    check(not wrong, f"{len(wrong)} samples differ, the first at {wrong[:1]}: the tone's samples from "
          f"{next((i for i, v in enumerate(samples) if v), None)}, {sum(1 for v in samples if v)} of them")


SCENARIOS = {"window": scenario_window, "close": scenario_close, "tone": scenario_tone}


def scenarios_in_turn(names):
    """A scenario that runs the scenarios `names` in one session."""
    def run(session):
        failed = []
        for name in names:
            try:
                SCENARIOS[name](session)
                print(f"{name}: ok")
            except (wt.Failure, subprocess.TimeoutExpired) as failure:
                print(f"{name}: FAILED")
                failed.append(f"{name}: {failure}")
                if session.game is not None:
                    session.game.kill()
                    session.finish_game()
                    print(f"the probe's standard error:\n{session.game_err}")
        check(not failed, "; ".join(failed))
    return run


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenarios", nargs="*", metavar="SCENARIO",
                        help="of " + ", ".join(SCENARIOS) + "; all of them when none is named")
    parser.add_argument("--exe", required=True)
    options = parser.parse_args()
    unknown = set(options.scenarios) - set(SCENARIOS)
    if unknown:
        parser.error("unknown scenarios: " + ", ".join(sorted(unknown)))
    if not os.path.exists(options.exe):
        print(f"skipped: {options.exe} is not built")
        return 77
    # The Session's window is "PELTRAVONIX <edition>".
    args = types.SimpleNamespace(game=options.exe, edition="probe")
    return wine.run_scenario(args, scenarios_in_turn(options.scenarios or list(SCENARIOS)))


if __name__ == "__main__":
    sys.exit(main())
