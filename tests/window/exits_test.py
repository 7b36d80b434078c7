"""Leaving the game at every screen of a real window, every way there is.

Each case is a screen and a way out. The first screens (the title to a
shell in flight) are reached with the keys a player would type at the
window; the later ones (the wait after the exchange to the end of the game
after round 20) by playing back (--play) a game recorded on the headless
host with a fixed seed, in which every shell of the player's hits the
computer's cannon, which then never fires: the player cannot lose. The
recording is played at full speed (PELTRAVONIX_TEST_FAST_PLAYBACK) up to
the screen's wait for a key, from which the game goes on at its own pace:
the way out sees the screen's own timing. The screen is seen in the window, pixel for pixel against the
headless host's picture where the picture does not depend on the random
seed, and then the way out is taken:

    close    the window closed as a window manager closes it
    SIGINT, SIGTERM, SIGHUP
    twice    SIGTERM, and SIGINT again while the exit tune plays

Every case must end with exit code 0 and exactly the farewell screen on
standard output, and leave the score file as it was where nothing is
stored: empty, or holding the one line of the game stored before the score
table. The cases run side by side, each worker on an X server of its own,
the long games to the end first.

    exits_test.py --program 1.01 GAME REPLAY RECORDER [--program 1.0 ...] [--workers 20]

RECORDER is record_keys, which writes the recording of a key script's run.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import threading
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as wt  # noqa: E402

# The headless host's pictures of the first screens, with keys that a window
# game is given the same way (the battlefield's own pixels depend on the seed).
REFERENCE_KEYS = "<shot:title>x<shot:menu>s<shot:difficulty>a<shot:aim>"
STATUS_LABELS = [(0, 0, 40, 16), (112, 0, 168, 16)]  # "kąt :" and "siła :"

TYPED = ["title", "menu", "difficulty", "aiming", "flight"]
PLAYED = ["after_shot", "round_end", "table_first", "table_second", "game_end"]
STATES = TYPED + PLAYED
WAYS = ["close", "SIGINT", "SIGTERM", "SIGHUP", "twice"]

# The played games: seed 2 lets every round be won with shots that are over
# soon in both editions.
SEED = 2
KEY_MS = 20  # each aiming key beeps this long


def quickest_hit(recorder, keys, step_ms):
    """The keys (from the angle 40 and the power 500) and Space of the hit
    that is over soonest in the round that `keys` leave the player aiming
    in, or None. The recorder names the aims that hit, as the game flies the
    shell."""
    run = subprocess.run([recorder, "--hits", str(SEED), keys], capture_output=True, text=True, timeout=wt.TIMEOUT)
    wt.check(run.returncode == 0, f"{recorder} --hits: exit code {run.returncode}: {run.stderr}")
    best = None
    for line in run.stdout.splitlines():
        angle, power, steps = map(int, line.split())
        pages = (power - 500) // 30
        cost = steps * step_ms + KEY_MS * (abs(pages) + abs(angle - 40))
        if best is None or cost < best[0]:
            best = (cost, angle, pages)
    if best is None:
        return None
    _, angle, pages = best
    return (("<up>" if angle > 40 else "<down>") * abs(angle - 40) +
            ("<pgup>" if pages > 0 else "<pgdn>") * abs(pages) + "<space>")


def game_keys(shots):
    """The key script of a game of as many rounds as `shots`, each round's
    shot fired twice, up to the end of its last round."""
    return "xsa" + "n".join(shot + "x" + shot + "x" for shot in shots)


def winning_shots(recorder, edition):
    """For each of the 20 rounds of a game with seed SEED, the keys of a
    shot that hits (the computer's cannon stands in the same place for the
    round's second shot)."""
    step_ms = 70 if edition == "1.0" else 1000 / 59.94  # a flight step: a delay, or a display frame
    shots = []
    for round_no in range(1, 21):
        shot = quickest_hit(recorder, game_keys(shots) + ("n" if shots else ""), step_ms)
        wt.check(shot is not None, f"seed {SEED}, round {round_no}: no shell of the player's hits")
        shots.append(shot)
    return shots


def played_scripts(shots):
    """The key script that brings the game to each played screen."""
    first = "xsa" + shots[0]
    round_end = game_keys(shots[:1])
    return {
        "after_shot": first,
        "round_end": round_end,
        "table_first": round_end + "k",
        "table_second": round_end + "kx",
        "game_end": game_keys(shots),
    }


def labels_shown(picture, ref):
    return all(picture.green_mask(*a) == ref["aim"].green_mask(*a) for a in STATUS_LABELS)


class Case:
    def __init__(self, session, edition, state, way):
        self.s, self.edition, self.ref, self.state, self.way = session, edition, edition["ref"], state, way

    def keys(self, *keys):
        self.s.xdotool("key", *keys)

    def picture(self):
        return self.s.picture_in(self.s.screenshot(), self.x0, self.y0, 2)

    def until(self, what, test, timeout=wt.TIMEOUT):
        """Waits for a picture that passes `test`."""
        def probe():
            picture = self.picture()
            if picture is not None and test(picture):
                return picture
            time.sleep(0.05)
            return None
        return wt.wait_for(what, probe, timeout)

    def reach(self):
        """Brings the game to the case's screen; returns the window."""
        if self.state in PLAYED:
            return self.play_back()
        s, ref = self.s, self.ref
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
            self.until("the status row", lambda p: labels_shown(p, ref))
        if steps >= 4:
            self.keys("space")
            time.sleep(0.2)  # the shell is under way: the default aim flies for about a second
        return wid

    def play_back(self):
        """The recorded game up to the case's screen, at full speed."""
        s = self.s
        recording, _ = self.edition["played"][self.state]
        path = os.path.join(s.dir, "game.rec")
        with open(path, "w") as f:
            f.write(recording)
        s.start_game("--play", path, env=s.fast_env())
        wid = s.window()
        self.x0, self.y0, _, _ = s.geometry(wid)
        self.until(f"the {self.state} screen", lambda p: p.differing(self.ref[self.state]) == 0)
        if self.state == "table_second":
            time.sleep(0.3)  # the table has read its first key, and waits for one more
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
        wt.leave_end_screen(self.s)
        return self.s.finish_game()


def run_case(session, edition, state, way):
    """None when the case holds, else what is wrong."""
    session.args = edition["args"]
    scores = os.path.join(session.dir, "wyniki.ini")
    with open(scores, "wb"):
        pass
    case = Case(session, edition, state, way)
    wid = case.reach()
    code, out, err = case.leave(wid)
    with open(scores, "rb") as f:
        stored = f.read()
    problems = []
    if code != 0:
        problems.append(f"exit code {code}")
    if out != edition["farewell"]:
        problems.append(f"the output is not the farewell:\n{out}")
    if state.startswith("table"):
        if not re.fullmatch(rb"[0-9]+\r\n", stored):
            problems.append(f"the score file holds {stored!r}, not the game's one line")
    elif stored:
        problems.append(f"the score file holds {stored!r}, though nothing was stored")
    if "X Error" in err:
        problems.append("an X error: " + err)
    if "did not go as recorded" in err:
        problems.append("the game played back went otherwise: " + err)
    os.remove(scores)
    return "; ".join(problems) or None


def worker(args, cases, lock, results):
    session = wt.Session(args)  # each case sets the args of its edition
    try:
        session.start_x()
        while True:
            with lock:
                if not cases:
                    return
                edition, state, way = cases.pop()
            try:
                verdict = run_case(session, edition, state, way)
            except (wt.Failure, subprocess.TimeoutExpired) as failure:
                verdict = str(failure)
                if session.game is not None:
                    session.game.kill()
                    session.finish_game()
            with lock:
                results[(edition["args"].edition, state, way)] = verdict
    finally:
        session.stop()


def prepare(edition, game, replay, recorder):
    """What the cases of an edition compare with, and the recordings they
    play back with their spans (s)."""
    args = types.SimpleNamespace(edition=edition, game=game, replay=replay)
    session = wt.Session(args)
    try:
        farewell = wt.farewell(session)
        _, ref = session.reference(REFERENCE_KEYS, ["title", "menu", "difficulty", "aim"], seed=SEED)
        shots = winning_shots(recorder, edition)
        scripts = played_scripts(shots)
        # The first round and the table, then the whole game, each from an
        # empty score file as the cases start with.
        first = shots[0]
        for keys, names in [("xsa" + first + "<shot:after_shot>x" + first + "x<shot:round_end>k<shot:table_first>x"
                             "<shot:table_second>", ["after_shot", "round_end", "table_first", "table_second"]),
                            (scripts["game_end"] + "<shot:game_end>", ["game_end"])]:
            with open(os.path.join(session.dir, "wyniki.ini"), "wb"):
                pass
            _, pictures = session.reference(keys, names, seed=SEED)
            ref.update(pictures)
        played = {}
        folder = os.path.join(session.dir, "recording")
        os.mkdir(folder)
        for state in PLAYED:
            with open(os.path.join(folder, "wyniki.ini"), "wb"):
                pass
            run = subprocess.run([recorder, str(SEED), scripts[state], "game.rec"], cwd=folder, capture_output=True,
                                 timeout=wt.TIMEOUT)
            wt.check(run.returncode == 125, f"{recorder} {state}: exit code {run.returncode}: {run.stderr.decode()}")
            with open(os.path.join(folder, "game.rec")) as f:
                recording = f.read()
            played[state] = (recording, float(recording.splitlines()[-1].split()[3]) / 1000)
    finally:
        session.stop()
    return {"args": args, "ref": ref, "farewell": farewell, "played": played}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", nargs=4, action="append", required=True,
                        metavar=("EDITION", "GAME", "REPLAY", "RECORDER"))
    parser.add_argument("--workers", type=int, default=20)
    args = parser.parse_args()
    if wt.missing_x_tools():
        return 77
    started = time.monotonic()
    editions = [None] * len(args.program)
    failures = []

    def prepare_into(i, program):
        try:
            editions[i] = prepare(*program)
        except (wt.Failure, subprocess.SubprocessError, OSError) as failure:
            failures.append(f"{program[0]}: {failure}")
    threads = [threading.Thread(target=prepare_into, args=(i, p)) for i, p in enumerate(args.program)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    prepared = time.monotonic() - started
    # Taken from the end: the longest games first.
    cases = [(e, state, way) for e in editions for state in STATES if state != "game_end" for way in WAYS]
    cases += sorted(((e, "game_end", way) for e in editions for way in WAYS),
                    key=lambda c: c[0]["played"]["game_end"][1])
    lock, results = threading.Lock(), {}
    threads = [threading.Thread(target=worker, args=(editions[0]["args"], cases, lock, results))
               for _ in range(args.workers)]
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
        print(f"  the game to its end, {edition['played']['game_end'][1]:.0f} s as recorded, played back at full speed")
    print(f"{len(editions) * len(STATES) * len(WAYS)} cases, {time.monotonic() - started:.0f} s "
          f"({prepared:.0f} s of it to prepare)")
    if failed:
        print(f"FAILED: {failed} cases")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
