"""Leaving the game many times over while the machine is busy.

Several games run at once, each on an X server of its own, while processes
of no use keep the processor busy. Each way out is taken QUITS times:

    menu      x on the title, k on the menu a moment later, more keys after it
    title     k on the title
    close     the window closed on the title or the menu
    error     a game ended from the round's end screen where the score file
              is a folder: the run-time error report, then a burst of keys
              at the window that waits for one

Every run must end with its exit code and its text (the farewell, or the
report), and nothing on standard error from the X server.

    stress_test.py --game PATH --replay PATH --edition 1.01 [--quits 50] [--games 6]
"""

import argparse
import os
import random
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as wt  # noqa: E402

# Ends a game from the round's end screen: title, menu, easy, two exchanges
# fired at once, then k (end the game) stores the score, which fails with
# error 5 (access denied) where the score file is a folder.
ERROR_KEYS = ["x", "s", "a", "space", "space", "space", "space", "k"]


class Run:
    def __init__(self, session, way):
        self.session = session
        self.way = way

    def keys(self, *keys):
        # To the focused window (session.window() focused it), as a player's
        # keyboard sends them: events sent to the window itself all carry
        # the same time, and SDL takes a key repeated that way for one.
        self.session.xdotool("key", *keys)

    def go(self):
        s = self.session
        if self.way == "error":
            os.mkdir(os.path.join(s.dir, "wyniki.ini"))
            # The exchanges played at ten times the pace: the way out is
            # from the report's window, which waits for a key however fast
            # the clock.
            s.start_game(env={**s.env, "PELTRAVONIX_TEST_CLOCK_RATE": "10"})
        else:
            s.start_game()
        wid = s.window()
        time.sleep(random.uniform(0.1, 0.9))
        if self.way == "menu":
            self.keys("x")
            time.sleep(0.5)
            self.keys("k", "k", "s", "x")
        elif self.way == "title":
            self.keys("k")
        elif self.way == "close":
            if random.random() < 0.5:
                self.keys("x")
                time.sleep(0.2)
            s.close_window(wid)
        elif self.way == "error":
            self.keys(*ERROR_KEYS)
            # Two exchanges later the report stands in the window, which
            # waits for a key.
            time.sleep(3)
            self.keys(*["space", "a", "Up", "k"] * 3)
        wt.leave_end_screen(s)
        return s.finish_game()


def worker(args, ways, results, lock, expected):
    session = wt.Session(args)
    try:
        session.start_x()
        while True:
            with lock:
                if not ways:
                    return
                way = ways.pop()
            run = Run(session, way)
            try:
                code, out, err = run.go()
            except (wt.Failure, subprocess.TimeoutExpired) as failure:
                code, out, err = None, "", str(failure)
                if session.game is not None:
                    session.game.kill()
                    session.game.communicate()
                    session.game = None
            verdict = judge(way, code, out, err, expected)
            with lock:
                results.setdefault(way, {}).setdefault(verdict, 0)
                results[way][verdict] += 1
                if verdict not in ("ok", "lost"):
                    print(f"{way}: {verdict}: exit {code}\n{err}", flush=True)
                elif verdict == "lost":
                    ways.append(way)  # the player's cannon was hit: nothing stored, try again
            path = os.path.join(session.dir, "wyniki.ini")
            if os.path.isdir(path):
                os.rmdir(path)
            elif os.path.exists(path):
                os.remove(path)
    finally:
        session.stop()


def judge(way, code, out, err, expected):
    if "X Error" in err or "BadWindow" in err:
        return "X error"
    if way == "error":
        if code == 0 and out == expected["farewell"]:
            return "lost"
        if code == 5 and out == expected["error"]:
            return "ok"
        return "wrong end"
    return "ok" if code == 0 and out == expected["farewell"] else "wrong end"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--edition", required=True)
    parser.add_argument("--quits", type=int, default=50)
    parser.add_argument("--games", type=int, default=6)
    args = parser.parse_args()
    if wt.missing_x_tools():
        return 77

    reference = wt.Session(args)
    try:
        farewell = wt.farewell(reference)
        os.mkdir(os.path.join(reference.dir, "wyniki.ini"))
        run, _ = reference.reference(" ".join(f"<{k}>" if len(k) > 1 else k for k in ERROR_KEYS), [])
        error = run.stdout.decode()
        if run.returncode != 5 or not error.startswith("Runtime error 005"):
            print(f"FAILED: the headless run ends with {run.returncode}: {error!r}")
            return 1
    finally:
        reference.stop()
    expected = {"farewell": farewell, "error": error}

    ways = [w for w in ("menu", "title", "close", "error") for _ in range(args.quits)]
    random.shuffle(ways)
    results, lock = {}, threading.Lock()
    burners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(2)]
    started = time.monotonic()
    try:
        threads = [threading.Thread(target=worker, args=(args, ways, results, lock, expected))
                   for _ in range(args.games)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        for b in burners:
            b.kill()
            b.wait()
    seconds = time.monotonic() - started
    failed = False
    for way in ("menu", "title", "close", "error"):
        counts = results.get(way, {})
        print(f"{way}: " + ", ".join(f"{v} {k}" for k, v in sorted(counts.items())))
        failed |= any(k not in ("ok", "lost") for k in counts) or counts.get("ok", 0) != args.quits
    print(f"{args.games} games at once, {seconds:.0f} s")
    if failed:
        print("FAILED")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
