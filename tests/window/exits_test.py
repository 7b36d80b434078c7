"""Leaving the game at every screen of a real window, every way there is.

Each case is a screen and a way out. The game is brought to the screen with
the keys a player would type, the screen is seen in the window (pixel for
pixel against the headless host's picture where the picture does not depend
on the random seed), and then the way out is taken:

    close    the window closed as a window manager closes it
    SIGINT, SIGTERM, SIGHUP
    twice    SIGTERM, and SIGINT again while the exit tune plays

Every case must end with exit code 0 and exactly the farewell screen on
standard output, and leave the score file as it was where nothing is
stored: empty, or holding the one line of the game stored before the score
table. The cases run side by side, each worker on an X server of its own.
A case where the computer hits the player's cannon before the screen is
reached (the game is lost, the menu follows) is tried again.

    exits_test.py --program 1.01 GAME REPLAY [--program 1.0 GAME REPLAY] [--workers 10]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stress_test  # noqa: E402
import window_test as wt  # noqa: E402

# The headless host's pictures of the screens, with keys that a window game
# is given the same way (the battlefield's own pixels depend on the seed).
REFERENCE_KEYS = "<shot:title>x<shot:menu>s<shot:difficulty>a<shot:aim><space>x<space>x<shot:round>k<shot:table>"
# Areas that show the same on every seed: (x0, y0, x1, y1).
ROUND_END_TEXTS = [(0, 0, 640, 100), (200, 170, 480, 240)]  # "tura nr. 1", the three choices
TABLE_TITLE = [(0, 0, 640, 40)]  # "Wyniki"
STATUS_LABELS = [(0, 0, 40, 16), (112, 0, 168, 16)]  # "kąt :" and "siła :"

STATES = ["title", "menu", "difficulty", "aiming", "flight", "after_shot", "round_end", "table_first",
          "table_second"]
WAYS = ["close", "SIGINT", "SIGTERM", "SIGHUP", "twice"]


class Lost(Exception):
    """The player's cannon was hit before the screen was reached."""


def areas_equal(picture, expected, areas):
    return all(picture.at(x, y) == expected.at(x, y) for x0, y0, x1, y1 in areas
               for y in range(y0, y1) for x in range(x0, x1))


def labels_shown(picture, ref):
    return all(picture.green_mask(*a) == ref["aim"].green_mask(*a) for a in STATUS_LABELS)


def battlefield(picture):
    """Sky, ground and cannons: more colours than a text screen's two."""
    return len({picture.rgb[i:i + 3] for i in range(0, len(picture.rgb), 3 * 97)}) > 3


class Case:
    def __init__(self, session, ref, state, way):
        self.s, self.ref, self.state, self.way = session, ref, state, way

    def keys(self, *keys):
        self.s.xdotool("key", *keys)

    def picture(self):
        return self.s.picture_in(self.s.screenshot(), self.x0, self.y0, 2)

    def until(self, what, test, timeout=wt.TIMEOUT):
        """Waits for a picture that passes `test`; the menu instead means the
        game was lost."""
        def probe():
            picture = self.picture()
            if picture is None:
                return None
            if self.playing and picture.differing(self.ref["menu"]) == 0:
                raise Lost()
            if test(picture):
                return picture
            time.sleep(0.1)
            return None
        return wt.wait_for(what, probe, timeout)

    def reach(self):
        """Brings the game to the case's screen; returns the window."""
        s, ref = self.s, self.ref
        self.playing = False
        s.start_game()
        wid = s.window()
        self.x0, self.y0, _, _ = s.geometry(wid)
        steps = STATES.index(self.state)
        self.until("the title", lambda p: p.differing(ref["title"]) <= 600)
        if steps >= 1:
            self.keys("x")
            self.until("the menu", lambda p: p.differing(ref["menu"]) == 0)
        if steps >= 2:
            self.keys("s")
            self.until("the difficulty screen", lambda p: p.differing(ref["difficulty"]) == 0)
        if steps >= 3:
            self.keys("a")
            self.playing = True
            self.until("the status row", lambda p: labels_shown(p, ref))
        if steps >= 4:
            self.keys("space")
            time.sleep(0.2)  # the shell is under way: the default aim flies for about a second
        if steps >= 5:
            # The computer aims and fires (its aim shows the status row in
            # its own colour); then the battlefield stands still, waiting for
            # a key.
            last = [None]

            def still(picture):
                same = last[0] is not None and picture.rgb == last[0].rgb
                last[0] = picture
                time.sleep(0.7)
                return same and battlefield(picture)
            self.until("the wait after the exchange", still)
        if steps >= 6:
            self.keys("x", "space", "x")
            self.until("the round's end", lambda p: areas_equal(p, ref["round"], ROUND_END_TEXTS))
        if steps >= 7:
            self.playing = False
            self.keys("k")
            self.until("the score table", lambda p: areas_equal(p, ref["table"], TABLE_TITLE))
        if steps >= 8:
            self.keys("x")  # read by the table, which then waits for one more
            time.sleep(0.3)
        return wid

    def leave(self, wid):
        game = self.s.game
        if self.way == "close":
            self.s.close_window(wid)
        elif self.way == "twice":
            game.send_signal(signal.SIGTERM)
            time.sleep(0.15)  # the exit tune lasts longer than this
            game.send_signal(signal.SIGINT)
        else:
            game.send_signal(getattr(signal, self.way))
        return stress_test.Run(self.s, self.way).wait_end(wid)


def run_case(session, ref, farewell, state, way):
    """None when the case holds, else what is wrong."""
    scores = os.path.join(session.dir, "wyniki.ini")
    with open(scores, "wb"):
        pass
    case = Case(session, ref, state, way)
    try:
        wid = case.reach()
    except Lost:
        session.game.kill()
        session.finish_game()
        raise
    code, out, err = case.leave(wid)
    with open(scores, "rb") as f:
        stored = f.read()
    problems = []
    if code != 0:
        problems.append(f"exit code {code}")
    if out != farewell:
        problems.append(f"the output is not the farewell:\n{out}")
    if state.startswith("table"):
        if not re.fullmatch(rb"[0-9]+\r\n", stored):
            problems.append(f"the score file holds {stored!r}, not the game's one line")
    elif stored:
        problems.append(f"the score file holds {stored!r}, though nothing was stored")
    if "X Error" in err:
        problems.append("an X error: " + err)
    os.remove(scores)
    return "; ".join(problems) or None


def worker(edition, cases, lock, results):
    session = wt.Session(edition["args"])
    try:
        session.start_x()
        while True:
            with lock:
                if not cases:
                    return
                state, way, tries = cases.pop()
            try:
                verdict = run_case(session, edition["ref"], edition["farewell"], state, way)
            except Lost:
                with lock:
                    if tries < 3:
                        cases.append((state, way, tries + 1))
                        continue
                verdict = "lost three times"
            except (wt.Failure, subprocess.TimeoutExpired) as failure:
                verdict = str(failure)
                if session.game is not None:
                    session.game.kill()
                    session.finish_game()
            with lock:
                results[(edition["args"].edition, state, way)] = verdict
    finally:
        session.stop()


def prepare(edition, game, replay):
    args = types.SimpleNamespace(edition=edition, game=game, replay=replay)
    session = wt.Session(args)
    try:
        farewell = wt.farewell(session)
        with open(os.path.join(session.dir, "wyniki.ini"), "wb"):
            pass
        # Seed 2: the computer misses in round 1 at the default aim.
        _, ref = session.reference(REFERENCE_KEYS, ["title", "menu", "difficulty", "aim", "round", "table"],
                                     seed=2)
    finally:
        session.stop()
    return {"args": args, "ref": ref, "farewell": farewell}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", nargs=3, action="append", required=True, metavar=("EDITION", "GAME", "REPLAY"))
    parser.add_argument("--workers", type=int, default=10)
    args = parser.parse_args()
    missing = [tool for tool in ["Xvfb", "xdotool", "import", "convert"] if shutil.which(tool) is None]
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return 77
    started = time.monotonic()
    editions = [prepare(*program) for program in args.program]
    lock, results, threads = threading.Lock(), {}, []
    queues = [[(state, way, 1) for state in STATES for way in WAYS] for _ in editions]
    for edition, cases in zip(editions, queues):
        for _ in range(max(1, args.workers // len(editions))):
            threads.append(threading.Thread(target=worker, args=(edition, cases, lock, results)))
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    failed = 0
    for edition in editions:
        name = edition["args"].edition
        print(f"{name}: " + " ".join(f"{w:>8}" for w in WAYS))
        for state in STATES:
            marks = [results.get((name, state, w), "not run") for w in WAYS]
            print(f"  {state:>12}: " + " ".join(f"{'ok' if m is None else 'FAILED':>8}" for m in marks))
            for way, mark in zip(WAYS, marks):
                if mark is not None:
                    failed += 1
                    print(f"    {state} x {way}: {mark}")
    print(f"{sum(len(STATES) * len(WAYS) for _ in editions)} cases, {time.monotonic() - started:.0f} s")
    if failed:
        print(f"FAILED: {failed} cases")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
