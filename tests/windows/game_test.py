"""Whole games of the program for Windows, under Wine in a real window on a
virtual X server, against the Linux build's headless host.

    game_test.py whole_game --game PATH.exe --replay PATH --recorder PATH --edition 1.01
    game_test.py exits --game PATH.exe --replay PATH --recorder PATH --edition 1.01 [--states S,S...]

whole_game  a game of twenty rounds recorded on the headless host (every
            shell of the player's hits, seed 2), stored from its end screen
            ("m"), and left from the menu, played back with --play at full
            speed (PELTRAVONIX_TEST_FAST_PLAYBACK): the score
            file's bytes and standard output's bytes are those of the replay
            tool playing the same recording
exits       the window closed at screens of the window tests' exits
            (tests/window/exits_test.py), one game after another in one Wine
            prefix: exit code 0, exactly the farewell, and the score file
            as it was where nothing is stored; at one screen of each way
            the program waits on Windows (STATES), or at those --states names

RECORDER is record_keys, which writes the recording of a key script's run.
Exits with 77 (skipped) when Wine or an X tool is missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402
from wine import check, wt  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import exits_test  # noqa: E402

# Scores already there, which the game's own line follows.
SCORES = b"12\r\n3\r\n"

# The screens the window is closed at: one of each way the program waits on
# Windows, where the close must reach it, and both that follow the score
# file's write. What the game does on a close at the other screens (the
# difficulty, the aiming, after a shot, a round's end, the game's end: each
# a wait for a key like the menu's, nothing written) is its own code, the
# same on every system, which the Linux build's exits test closes at.
STATES = ["title",  # the animation's display frames, a look at the keys after each
          "menu",  # a wait for a key
          "flight",  # the shell's display frames, with no look at the keys
          "table_first",  # a wait for a key after the score file's write
          "table_second"]  # looks at the keys that became a wait for one


def game_folder(session, name, recording):
    """A folder for a game to play `recording` in, holding SCORES."""
    folder = os.path.join(session.dir, name)
    os.mkdir(folder)
    with open(os.path.join(folder, "wyniki.ini"), "wb") as f:
        f.write(SCORES)
    with open(os.path.join(folder, "game.rec"), "w", newline="") as f:
        f.write(recording)
    return folder


def play_back(session, recording):
    """The game plays `recording` at full speed in a folder of its own
    holding SCORES, in the window; its exit code, standard output's bytes,
    standard error and the score file's bytes."""
    folder = game_folder(session, "windows", recording)
    session.game = subprocess.Popen(session.command("--play", "game.rec"), cwd=folder,
                                    env=session.fast_env(),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # At full speed the game may be over before its window could be looked
    # for: its exit code, output and score file are what is compared.
    out, err = session.game.communicate(timeout=wt.TIMEOUT)
    code = session.game.returncode
    session.game = None
    session.game_err = err.decode(errors="replace")
    with open(os.path.join(folder, "wyniki.ini"), "rb") as f:
        return code, out, session.game_err, f.read()


def replayed(session, recording):
    """The replay tool (Linux, headless) plays `recording` the same way: its
    exit code, standard output's bytes and the score file's bytes."""
    folder = game_folder(session, "linux", recording)
    run = subprocess.run([session.args.replay, "--play", "game.rec"], cwd=folder, capture_output=True,
                         timeout=wt.TIMEOUT)
    check(run.returncode == 0, f"the replay tool ended with {run.returncode}: {run.stderr.decode()}")
    with open(os.path.join(folder, "wyniki.ini"), "rb") as f:
        return run.stdout, f.read()


def whole_game(args):
    """The recording of the whole game, made on the headless host."""
    shots = exits_test.winning_shots(args.recorder, args.edition)
    folder = tempfile.mkdtemp(prefix="game_test.")
    try:
        run = subprocess.run([args.recorder, str(exits_test.SEED), exits_test.game_keys(shots) + "mxk", "game.rec"],
                             cwd=folder, capture_output=True, timeout=wt.TIMEOUT)
        check(run.returncode == 0, f"recording the game: exit code {run.returncode}: {run.stderr.decode()}")
        with open(os.path.join(folder, "game.rec"), newline="") as f:
            return f.read()
    finally:
        shutil.rmtree(folder)


def scenario_whole_game(session):
    recording = session.args.prepared
    linux_out, linux_scores = replayed(session, recording)
    check(linux_scores.startswith(SCORES) and linux_scores != SCORES,
          f"the replay tool stored no score: {linux_scores!r}")

    started = time.monotonic()
    code, out, err, scores = play_back(session, recording)
    print(f"the game played back under Wine in {time.monotonic() - started:.1f} s")
    check(code == 0, f"the game ended with {code}: {err}")
    check(scores == linux_scores, f"the score file holds {scores!r}, the Linux build's {linux_scores!r}")
    check(out == linux_out, f"standard output differs from the Linux build's: {out!r}")
    check("did not go as recorded" not in err, "the game played back went otherwise: " + err)


def scenario_exits(session):
    args = session.args
    edition = args.prepared
    failed = []
    for state in args.states:
        started = time.monotonic()
        try:
            verdict = exits_test.run_case(session, edition, state, "close")
        except (wt.Failure, subprocess.TimeoutExpired) as failure:
            verdict = str(failure)
            if session.game is not None:
                session.game.kill()
                session.finish_game()
        print(f"{state:>12}: {'ok' if verdict is None else 'FAILED'} ({time.monotonic() - started:.1f} s)")
        if verdict is not None:
            failed.append(f"{state}: {verdict}")
    check(not failed, "closing the window: " + "; ".join(failed))


SCENARIOS = {"whole_game": scenario_whole_game, "exits": scenario_exits}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--edition", required=True)
    parser.add_argument("--states", type=lambda s: s.split(","), default=STATES,
                        help="the screens the window is closed at (exits), of " + ",".join(exits_test.STATES))
    args = parser.parse_args()
    unknown = set(args.states) - set(exits_test.STATES)
    if unknown:
        parser.error("unknown screens: " + ",".join(sorted(unknown)))
    if wine.missing_wine_tools():
        return 77
    # What the game is compared with is made before the Wine prefix: made
    # after it (seconds of the recorder and the replay tool), each start of
    # the game in that prefix took about 10 s more and each close 4 s more
    # (seen with Debian 12's Wine; not after a plain wait of as long).
    try:
        if args.scenario == "whole_game":
            args.prepared = whole_game(args)
        else:
            args.prepared = exits_test.prepare(args.edition, args.game, args.replay, args.recorder)
            args.prepared["args"] = args  # the .exe's session arguments
    except (wt.Failure, subprocess.SubprocessError, OSError) as failure:
        print(f"FAILED: {failure}")
        return 1
    return wine.run_scenario(args, SCENARIOS[args.scenario])


if __name__ == "__main__":
    sys.exit(main())
