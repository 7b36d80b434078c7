"""A whole game played from gamepads alone, in a window on a virtual X
server: SDL's virtual pads through the host's real event path (pad_game).
The pad is plugged in while the title plays, pulled out at the difficulty
screen and another plugged in, and a second one while the first is still
in; the game is played to the end of round 1 and ended there, so that its
score is stored and the table shown, and the program left from the menu.
Checked: the exit code, the farewell on standard output, the score in the
score file, and, by the replay tool's picture of every wait for a key of the
run's recording, the score table on the screen, pixel for pixel as the
headless host shows the table of that score.

    pad_test.py --edition 1.01 PAD_GAME REPLAY [--edition 1.0 ...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SEED = 1
# Space ends the title, s starts a game, a the easy one, Space fires, Space
# leaves the battlefield after each exchange, k ends the game at the round's
# end, Space and k leave the table and then the program from the menu.
SCRIPT = "plug a start unplug plug lt plug a a b a b"
# The headless host's table of a score file holding the one score 2 (its k
# typed at the aim is not read).
TABLE_KEYS = "xsa<space>k<space><space>k<shot:table>"
TIMEOUT = 120
CLOCK_RATE = 10


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def play(edition, pad_game, replay, folder):
    with open(os.path.join(folder, "wyniki.ini"), "w"):
        pass
    recording = os.path.join(folder, "pads.rec")
    # What the desktop's libraries keep until the process ends is no leak of
    # the game's (LeakSanitizer, in the sanitizers' build).
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    # The game's clock ten times the system's: its delays, tunes and the
    # window kept after its end are not what is looked at here.
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", LSAN_OPTIONS=f"suppressions={suppressions}:print_suppressions=0",
               XDG_DATA_HOME=os.path.join(folder, "data"), PELTRAVONIX_TEST_CLOCK_RATE=str(CLOCK_RATE))
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", pad_game, str(SEED), SCRIPT, recording],
                         cwd=folder, env=env, capture_output=True, text=True, timeout=TIMEOUT)
    if run.returncode == 77:
        print(f"{edition}: no virtual X server or no virtual pad here: {run.stderr.strip()}")
        sys.exit(77)
    if run.returncode != 0:
        fail(f"{edition}: the game ended with {run.returncode}: {run.stderr!r}")
    if f"PELTRAVONIX v. {edition}" not in run.stdout or "DZIĘKUJĘ ZA GRĘ" not in run.stdout:
        fail(f"{edition}: no farewell on standard output: {run.stdout!r}")
    with open(os.path.join(folder, "wyniki.ini")) as scores:
        stored = scores.read()
    if stored.split() != ["2"]:
        fail(f"{edition}: the score file holds {stored!r}, not the game's 2 points")
    latency = [line for line in run.stdout.splitlines() if line.startswith("latency ")]
    print(f"{edition}: the game played from the pads; score 2 stored; {latency[-1]} ms of a clock {CLOCK_RATE} times "
          "the system's (mean, max)")

    # The replays store their scores in a score file as empty as the game's was.
    shots = os.path.join(folder, "shots")
    os.mkdir(shots)
    with open(os.path.join(folder, "wyniki.ini"), "w"):
        pass
    subprocess.run([replay, "--play", recording, "--key-wait-shots", "--shots", shots], cwd=folder,
                   capture_output=True, timeout=TIMEOUT)
    reference = os.path.join(folder, "reference")
    os.mkdir(reference)
    with open(os.path.join(folder, "wyniki.ini"), "w"):
        pass
    subprocess.run([replay, "--seed", str(SEED), "--keys", TABLE_KEYS, "--shots", reference], cwd=folder,
                   capture_output=True, timeout=TIMEOUT)
    with open(os.path.join(reference, "table.png"), "rb") as f:
        table = f.read()
    waits = sorted(os.listdir(shots))
    shown = [name for name in waits if open(os.path.join(shots, name), "rb").read() == table]
    if not shown:
        fail(f"{edition}: no wait for a key of the run shows the score table ({len(waits)} waits)")
    print(f"{edition}: the score table shown at the wait {shown[0]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--edition", nargs=3, action="append", metavar=("EDITION", "PAD_GAME", "REPLAY"),
                        required=True)
    args = parser.parse_args()
    if shutil.which("xvfb-run") is None:
        print("no xvfb-run here")
        sys.exit(77)
    for edition, pad_game, replay in args.edition:
        with tempfile.TemporaryDirectory() as folder:
            play(edition, pad_game, replay, folder)


if __name__ == "__main__":
    main()
