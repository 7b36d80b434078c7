"""Plays games in a real window (Xvfb, xdotool) with --record, replays each
with the replay tool and counts those whose pictures at every wait for a
key, output and score file are the window's; prints each recording's size
and the replay's real time, and the whole run's.

    record_games.py --game PATH --replay PATH --edition 1.01 --games 20 --rounds 2 --parallel 5
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))
import record_test as r  # noqa: E402
import window_test as w  # noqa: E402


def one_game(args, n):
    # The game seeds itself from the clock in hundredths of a second: games
    # started together would be one game played several times.
    time.sleep((n - 1) % args.parallel)
    session = w.Session(args)
    try:
        session.start_x()
        refs = r.references(session)
        _, events, _, _ = r.compare_game(session, f"game{n}", args.rounds, 2, refs)
        recording = os.path.join(session.dir, f"game{n}", "window", "game.rec")
        header, _ = r.recorded_events(recording)
        size = os.path.getsize(recording)
        start = time.monotonic()
        subprocess.run([args.replay, "--play", recording], cwd=os.path.join(session.dir, f"game{n}", "replay"),
                       capture_output=True, check=True)
        took = time.monotonic() - start
        rounds = sum(1 for e in events if e[0] == "key" and e[4] == "110") + 1
        return n, True, (f"{header[2]}, {size} bytes, {len(events)} keys, about {rounds} rounds, "
                         f"replayed in {took * 1000:.0f} ms")
    except (w.Failure, subprocess.SubprocessError) as failure:
        return n, False, str(failure)[:400]
    finally:
        if session.game is not None:
            session.game.kill()
        session.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--edition", required=True)
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--parallel", type=int, default=4)
    args = parser.parse_args()
    exact = 0
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
        for n, same, what in pool.map(lambda n: one_game(args, n), range(1, args.games + 1)):
            exact += same
            print(f"game {n}: {'exact' if same else 'DIFFERS'}: {what}", flush=True)
    print(f"{exact} of {args.games} games replay exactly, in {time.monotonic() - start:.0f} s")
    return 0 if exact == args.games else 1


if __name__ == "__main__":
    sys.exit(main())
