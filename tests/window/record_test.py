"""The games' command line, games recorded in a real window and played
back, one recording played by every host (the page in headless Chromium
too), and a game stuck at its score file, on a virtual X server driven by
xdotool.

    record_test.py SCENARIO --game PATH --replay PATH --edition 1.01
        [--node PATH --page-side tests/web/hosts.mjs --site DIR --chromium PATH]

Exits with 77 (the test is skipped) when Xvfb, xdotool or ImageMagick is
missing for a scenario that needs them.
"""

import argparse
import concurrent.futures
import fcntl
import os
import resource
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as w  # noqa: E402
from window_test import check  # noqa: E402

USAGE_EXIT = 64
# The games in the window run their clock this many times faster than the
# system's (the speaker silent): what the scenarios check are keys, looks,
# pictures and files, not the game's pace; window_play's playback at the
# recorded pace is timed against the game's clock.
CLOCK_RATE = 4
CLOCK_RATE_VARIABLE = "PELTRAVONIX_TEST_CLOCK_RATE"


def run_game(session, *args, env=None, cwd=None):
    return subprocess.run([session.args.game, *args], cwd=cwd or session.dir, env=env or session.env,
                          capture_output=True, text=True, timeout=w.TIMEOUT)


def scenario_command_line(session):
    """--help and --version answer and leave; anything the game does not
    understand is refused with the usage line and 64, before any window."""
    program = f"peltravonix-{session.args.edition}"
    usage = f"usage: {program} [--record FILE | --play FILE] [--data-home] [--help] [--version]\n"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    run = run_game(session, "--help", env=env)
    check(run.returncode == 0 and run.stdout.startswith(usage) and "--data-home" in run.stdout and not run.stderr,
          f"--help: {run.returncode} {run.stdout!r} {run.stderr!r}")
    run = run_game(session, "--version", env=env)
    check((run.returncode, run.stdout) == (0, f"PELTRAVONIX {session.args.edition}\n"), f"--version: {run}")
    for args, reason in [(["--bogus"], "unknown argument '--bogus'"), (["wyniki.ini"], "unknown argument 'wyniki.ini'"),
                         (["--record"], "--record needs a file name"),
                         (["--record", "a", "--play", "b"], "--record and --play can't be given together")]:
        run = run_game(session, *args, env=env)
        check(run.returncode == USAGE_EXIT, f"{args}: exit code {run.returncode}")
        check(run.stderr == f"{program}: {reason}\n{usage}", f"{args}: {run.stderr!r}")
        check(run.stdout == "", f"{args}: wrote {run.stdout!r}")
    check(os.listdir(session.dir) == [], "a refused command line left files behind")
    # A pipe is no recording, nor a link to one: refused at once, not waited on.
    os.mkfifo(os.path.join(session.dir, "pipe.rec"))
    os.symlink("pipe.rec", os.path.join(session.dir, "link.rec"))
    for name in ["pipe.rec", "link.rec"]:
        run = run_game(session, "--play", name, env=env)
        refused = (USAGE_EXIT, "", f"{program}: cannot read {name}: not a file\n")
        check((run.returncode, run.stdout, run.stderr) == refused, f"--play {name}: {run.returncode} {run.stderr!r}")


def scenario_data_home(session):
    """--data-home runs the game in $XDG_DATA_HOME/peltravonix, or in
    ~/.local/share/peltravonix when XDG_DATA_HOME is unset or relative, made
    with its parents; a folder that can't be made is a clear error and 1."""
    home = os.path.join(session.dir, "home")
    os.mkdir(home)
    for xdg, expected in [(None, os.path.join(home, ".local/share/peltravonix")),
                          ("relative/data", os.path.join(home, ".local/share/peltravonix")),
                          (os.path.join(session.dir, "xdg/data"), os.path.join(session.dir, "xdg/data/peltravonix"))]:
        env = dict(session.env, HOME=home)
        env.pop("XDG_DATA_HOME", None)
        if xdg is not None:
            env["XDG_DATA_HOME"] = xdg
        session.game = subprocess.Popen([session.args.game, "--data-home"], cwd=session.dir, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        wid = session.window()
        x0, y0, _, _ = session.geometry(wid)
        session.shown(x0, y0, 2)
        cwd = os.readlink(f"/proc/{session.game.pid}/cwd")
        check(cwd == expected, f"XDG_DATA_HOME={xdg}: the game runs in {cwd}, not {expected}")
        session.game.kill()
        session.game.communicate()
        session.game = None
    blocker = os.path.join(session.dir, "blocker")
    with open(blocker, "w") as f:
        f.write("a file where the folder should be\n")
    run = run_game(session, "--data-home", env=dict(session.env, XDG_DATA_HOME=blocker))
    program = f"peltravonix-{session.args.edition}"
    check(run.returncode == 1, f"a file in the way: exit code {run.returncode}")
    check(run.stderr == f"{program}: cannot make the folder {blocker}/peltravonix: Not a directory\n",
          f"a file in the way: {run.stderr!r}")


RED = bytes.fromhex("AA0000")  # palette colour 4: the computer's labels over the status row
PPOLL = "271"  # the system call the game waits for events in (x86-64)
SCORES = "12\r\n3\r\n"
ROUNDS = 20  # a game's most; the 20th round's end screen is the game's end


def waits_without_limit(pid):
    """Whether the game's main thread (the program's, its only one while it
    is silent) is blocked waiting for events with no time limit: a wait for a
    key (its delays and retrace waits have a limit)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            call = f.read().split()
    except OSError:
        return False
    return len(call) > 3 and call[0] == PPOLL and call[3] == "0x0"


def sleeps_of(pid):
    """How many times the game's main thread has gone to sleep (its voluntary
    context switches): the same count at two moments it was blocked means it
    never woke in between."""
    try:
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            return next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches:"))
    except (OSError, StopIteration):
        return None


def asleep_for(pid, seconds):
    """Waits until the game's main thread has slept in one wait for events
    `seconds` on end."""
    since = {}

    def probe():
        call, sleeps = w.main_thread_call(pid), sleeps_of(pid)
        if call[:1] != [PPOLL] or sleeps is None:
            since.clear()
        elif since.get("sleeps") != sleeps:
            since.update(sleeps=sleeps, at=time.monotonic())
        else:
            return time.monotonic() - since["at"] >= seconds
        return False
    w.wait_for(f"the game asleep for {seconds} s", probe)


def open_for_writing(pid, path):
    """Whether the process has the file at `path` open for reading and
    writing, as the score file is while a score is appended to it."""
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                with open(f"/proc/{pid}/fdinfo/{fd}") as f:
                    fields = dict(line.split(":", 1) for line in f if ":" in line)
                flags = int(fields["flags"], 8)
                if flags & os.O_ACCMODE == os.O_RDWR:
                    return True
    except OSError:
        pass
    return False


class Player:
    """Plays the game in the window as a person would: looks at the screen,
    presses a key when the game waits for one, and now and then types while
    it is busy. At the end of its last round it presses `ending`: "k" ends
    the game and stores its score (after round 20 it leaves the program),
    "w" leaves the program. It looks at the first menu for `think` seconds
    before its choice."""

    def __init__(self, session, refs, rounds, busy_keys, ending="k", think=0):
        self.s = session
        self.refs = refs
        self.rounds = rounds
        self.busy_keys = busy_keys
        self.ending = ending
        self.think = think
        self.leaving = False  # the last key pressed leaves the program
        self.waits = []  # (picture, key) at every wait for a key
        self.rounds_done = 0
        self.menu_seen = 0
        self.fired = 0
        self.seen_asleep = None  # the main thread's sleeps when its last wait was seen

    def picture(self):
        return self.s.picture_in(self.s.screenshot(), self.x0, self.y0, 2)

    def key_wait(self):
        """The picture once the game waits for a key: the program's thread
        blocked on its wait without a time limit, and not woken while two
        pictures taken meanwhile came out the same. The thread must have gone
        to sleep again since the last wait was seen, so a key pressed there
        and not yet taken never makes that wait count twice. None when the
        game has ended."""
        pid = self.s.game.pid
        end = time.monotonic() + w.TIMEOUT
        while time.monotonic() < end:
            if self.s.game.poll() is not None:
                return None
            sleeps = sleeps_of(pid)
            if not waits_without_limit(pid) or sleeps in (None, self.seen_asleep):
                time.sleep(0.01)
                continue
            before = self.picture()
            after = self.picture()
            if (before is not None and after is not None and before.rgb == after.rgb and
                    waits_without_limit(pid) and sleeps_of(pid) == sleeps):
                self.seen_asleep = sleeps
                return after
        raise w.Failure("the game never waited for a key")

    def press(self, key):
        self.s.xdotool("key", key)

    def choose(self, picture):
        labels = (0, 0, 40, 16)
        if picture.rgb == self.refs["menu"].rgb:
            self.menu_seen += 1
            self.leaving = self.menu_seen > 1
            return "s" if self.menu_seen == 1 else "k"
        if picture.rgb == self.refs["difficulty"].rgb:
            return "a"
        if picture.green_mask(*labels) == self.refs["aim"].green_mask(*labels):
            return "Up" if self.fired % 3 == 0 and self.fired > 0 and self.last != "Up" else "space"
        reds = sum(1 for y in range(16) for x in range(40) if picture.at(x, y) == RED)
        if 0 < reds < 40 * 16:
            return "space"  # the computer's labels: the exchange is over
        # A text screen: the end of a round, of the game, or the score table.
        if self.waits and self.waits[-1][0].rgb == picture.rgb:
            return "m"  # the last key did nothing: the end of the 20th round
        self.rounds_done += 1
        if self.rounds_done < self.rounds:
            return "n"
        self.leaving = self.ending == "w" or self.rounds_done == ROUNDS
        return self.ending

    def play(self, stop_after=None):
        """Plays until the game ends, or until it waits for a key after
        `stop_after` waits (the picture then is returned)."""
        self.wid = self.s.window()
        self.x0, self.y0, _, _ = self.s.geometry(self.wid)
        # A key during the title's tune ends the title; the menu ignores it.
        self.s.shown(self.x0, self.y0, 2)
        self.press("x")
        self.last = None
        while True:
            picture = self.key_wait()
            if picture is None or len(self.waits) == stop_after:
                return picture
            key = self.choose(picture)
            self.waits.append((picture, key))
            if len(self.waits) == 1:
                time.sleep(self.think)
            self.press(key)
            self.last = key
            if self.leaving:
                # What the window shows after the program's end (the
                # farewell, until a key or for three seconds) is no wait of
                # the game's.
                return None
            if key == "space" and picture.green_mask(0, 0, 40, 16):
                self.fired += 1
                if self.fired <= self.busy_keys:
                    # A burst of 20 as the shell leaves: the game reads no
                    # key until the exchange's end, whatever the shot and the
                    # computer's aim, so 5 or more find the buffer full.
                    self.s.xdotool("type", "--delay", "1", "z" * 20)


def references(session):
    _, refs = session.reference("x<shot:menu>s<shot:difficulty>a<shot:aim>", ["menu", "difficulty", "aim"])
    return refs


def record_game(session, folder, rounds, busy_keys, refs, ending="k", stop_after=None, env=None, think=0):
    """A game played in the window with --record in `folder` (its window
    closed at the wait after `stop_after` waits, when given; the player
    pausing `think` seconds at the menu); the player's waits, the exit code
    and what the game printed."""
    os.makedirs(folder)
    with open(os.path.join(folder, "wyniki.ini"), "w", newline="") as f:
        f.write(SCORES)
    session.game = subprocess.Popen([session.args.game, "--record", "game.rec"], cwd=folder, env=env or session.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    player = Player(session, refs, rounds, busy_keys, ending, think)
    if player.play(stop_after) is not None:
        session.close_window(player.wid)
    code, out, err = session.finish_game()
    check(code == 0 and not err, f"the recorded game ended with {code}: {err}")
    return player, out


def replay(session, folder, recording):
    """The replay tool plays `recording` in `folder`: its run and the
    pictures at its waits for a key, by look."""
    os.makedirs(os.path.join(folder, "shots"))
    with open(os.path.join(folder, "wyniki.ini"), "w", newline="") as f:
        f.write(SCORES)
    run = subprocess.run([session.args.replay, "--play", recording, "--shots", "shots", "--key-wait-shots"],
                         cwd=folder, capture_output=True, timeout=w.TIMEOUT)
    shots = {}
    for name in os.listdir(os.path.join(folder, "shots")):
        ppm = subprocess.run(["convert", os.path.join(folder, "shots", name), "-depth", "8", "ppm:-"],
                             capture_output=True, check=True).stdout
        shots[int(name[len("look-"):-len(".png")])] = w.Picture(w.read_ppm(ppm)[2])
    return run, [shots[look] for look in sorted(shots)]


def recorded_events(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return lines[:3], [line.split() for line in lines[3:]]


def key_waits_of(events):
    """The looks at which the game waited for a key and got one the player
    pressed for it (a 'z' typed while the game was busy may also end one)."""
    looks = []
    for e in events:
        if e[2] == "wait" and e[0] == "key" and (not looks or looks[-1][0] != e[1]):
            looks.append((e[1], e[4]))
    return looks


def compare_game(session, name, rounds, busy_keys, refs, ending="k", **how):
    """One game recorded in the window (record_game, `how` its stop, its
    environment and the player's pause at the menu) and replayed, checked to
    give the window's pictures at every wait for a key, output and score
    file; the player, the recorded events, the score file and the output."""
    played = os.path.join(session.dir, name, "window")
    player, out = record_game(session, played, rounds, busy_keys, refs, ending, **how)
    recording = os.path.join(played, "game.rec")
    run, shots = replay(session, os.path.join(session.dir, name, "replay"), recording)
    check(run.returncode == 0, f"{name}: the replay ended with {run.returncode}: {run.stderr.decode()}")
    check(run.stdout.decode() == out, f"{name}: the replay printed something else")
    _, events = recorded_events(recording)
    waits = key_waits_of(events)
    # Only the player's own waits: those a busy 'z' (122) ended are left out.
    kept = [i for i, (_, ch) in enumerate(waits) if ch != "122"]
    check(len(kept) == len(player.waits),
          f"{name}: {len(player.waits)} waits in the window, {len(kept)} recorded: "
          f"{[k for _, k in player.waits]} against {[waits[i] for i in kept]}; the recording:\n" +
          "\n".join(" ".join(e) for e in events))
    for n, i in enumerate(kept):
        differing = shots[i].differing(player.waits[n][0])
        check(differing == 0, f"{name}: wait {n + 1} (look {waits[i][0]}, key {player.waits[n][1]}): "
                              f"{differing} pixels differ")
    with open(os.path.join(played, "wyniki.ini"), newline="") as f:
        window_scores = f.read()
    with open(os.path.join(session.dir, name, "replay", "wyniki.ini"), newline="") as f:
        check(f.read() == window_scores, f"{name}: the score files differ")
    return player, events, window_scores, out


def scenario_record_replay(session):
    """A game played in the window with keys at its waits, during the title
    tune, and bursts during flights that overflow the buffer, recorded and
    played by the replay tool: the same picture at every wait for a key, the
    same output and score file. In edition 1.01 the delays a key typed at the
    window can reach (the title's tune, the shot's sound as the shell leaves)
    are so short that at a faster clock they are over before xdotool's keys
    arrive: there the keys of a busy game come in a game of its own at the
    system's clock, its window closed once the first exchange is over, and
    the whole round in another at the faster clock."""
    refs = references(session)
    if session.args.edition == "1.01":
        # The menu's, the difficulty's and the first aim's waits, then the
        # window closed at the next.
        _, events, _, _ = compare_game(session, "busy", 1, 1, refs, stop_after=3,
                                       env={**session.env, CLOCK_RATE_VARIABLE: "1"})
        compare_game(session, "game", 1, 2, refs)
    else:
        _, events, _, _ = compare_game(session, "game", 1, 2, refs)
    kinds = {e[2] for e in events}
    check(sum(1 for e in events if e[0] == "drop") >= 5, "the burst lost no key")
    busy = {"delay"} | ({"retrace"} if session.args.edition == "1.01" else set())
    check(busy <= kinds, f"no key arrived while the game was busy: {kinds}")


def scenario_killed(session):
    """A recording cut short by SIGKILL is readable and replays up to its
    last key, then waits for the next."""
    refs = references(session)
    # A game the computer wins before the fifth wait goes back to the menu,
    # which the player leaves: it is played again.
    for attempt in range(3):
        folder = os.path.join(session.dir, f"window{attempt}")
        os.makedirs(folder)
        session.game = subprocess.Popen([session.args.game, "--record", "game.rec"], cwd=folder, env=session.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        player = Player(session, refs, ROUNDS, 1)
        last = player.play(stop_after=5)
        if last is not None:
            break
        session.finish_game()
    check(last is not None, "the window did not wait after the last key in three games")
    session.game.send_signal(signal.SIGKILL)
    session.game.wait()
    session.game = None
    recording = os.path.join(folder, "game.rec")
    run, shots = replay(session, os.path.join(session.dir, "replay"), recording)
    check(run.returncode == 125, f"the cut recording's replay ended with {run.returncode}")
    check(b"the recording ends while the program waits for a key" in run.stderr, run.stderr.decode())
    # As in a whole game, a wait that a busy 'z' of the burst ended (when the
    # burst was still arriving as the game reached it) is no wait of the player's.
    _, events = recorded_events(recording)
    waits = key_waits_of(events)
    kept = [i for i, (_, ch) in enumerate(waits) if ch != "122"]
    check(len(shots) == len(waits) and len(kept) == 5 and
          all(shots[i].differing(player.waits[n][0]) == 0 for n, i in enumerate(kept)),
          f"the cut recording's waits differ: {len(shots)} shots, {len(kept)} of the player's waits recorded")


def scenario_window_play(session):
    """A game left from its first round's end screen ("w"), recorded in the
    window and replayed (the farewell the window shows then is no wait of
    the game's), and played back with --play in the window at its original
    speed, deaf to the player's keys but Esc: the same output and score file
    as the game recorded; Esc leaves it as closing the window does."""
    refs = references(session)
    # A playback that did not wait for the recorded moments would come out
    # shorter than the game by the player's pause at the menu, at the least.
    _, events, scores, out = compare_game(session, "window", 1, 1, refs, ending="w", think=1)
    recording = os.path.join(session.dir, "window", "window", "game.rec")
    span = float(events[-1][3]) / 1000

    folder = os.path.join(session.dir, "playback")
    os.makedirs(folder)
    with open(os.path.join(folder, "wyniki.ini"), "w", newline="") as f:
        f.write(SCORES)
    start = time.monotonic()
    session.game = subprocess.Popen([session.args.game, "--play", recording], cwd=folder, env=session.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    session.window()
    for key in ["k", "w", "s", "space", "Up"]:  # the player's keys go nowhere
        time.sleep(0.4)
        session.xdotool("key", key)
    # At the original speed it takes as long as the game did.
    played_out, err = session.game.communicate(timeout=span / CLOCK_RATE + w.TIMEOUT)
    code, played_out, err = session.game.returncode, played_out.decode(), err.decode(errors="replace")
    session.game = None
    took = time.monotonic() - start
    check(code == 0 and not err, f"the playback ended with {code}: {err}")
    check(played_out == out, "the playback printed something else")
    with open(os.path.join(folder, "wyniki.ini"), newline="") as f:
        check(f.read() == scores, "the playback's score file differs")
    check(took * CLOCK_RATE >= span,
          f"the playback took {took * CLOCK_RATE:.1f} s of the clock, the game {span:.1f} s to its last key")

    # Esc: the exit tune and the farewell at once, nothing stored.
    with open(os.path.join(folder, "wyniki.ini"), "w", newline="") as f:
        f.write(SCORES)
    session.game = subprocess.Popen([session.args.game, "--play", recording], cwd=folder, env=session.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wid = session.window()
    x0, y0, _, _ = session.geometry(wid)
    session.shown(x0, y0, 2)
    session.xdotool("key", "Escape")
    code, esc_out, _ = session.finish_game()
    w.expect_farewell(session, code, esc_out, "Esc during --play")
    with open(os.path.join(folder, "wyniki.ini"), newline="") as f:
        check(f.read() == SCORES, "Esc stored a score")

    # Esc in a recorded pause of ten minutes (every event ten minutes later
    # than the player pressed it): the farewell at once, not at the pause's
    # end.
    paused = os.path.join(folder, "paused.rec")
    header, events = recorded_events(recording)
    with open(paused, "w", newline="") as f:
        f.write("".join(line + "\n" for line in header))
        for event in events:
            f.write(" ".join(event[:3] + [repr(float(event[3]) + 600000)] + event[4:]) + "\n")
    session.game = subprocess.Popen([session.args.game, "--play", paused], cwd=folder, env=session.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    session.window()
    # The playback waits for its first key at the menu: the program's
    # thread asleep far longer than any delay of the title sleeps.
    asleep_for(session.game.pid, 0.5)
    session.xdotool("key", "Escape")
    code, esc_out, _ = session.finish_game()
    w.expect_farewell(session, code, esc_out, "Esc in a recorded pause")


def beside_page(session, how, work):
    """work() while the page's side of a round trip (tests/web/hosts.mjs,
    its options `how`) runs in headless Chromium, its score file SCORES at
    the start; what work() gave, once both have ended well."""
    scores = os.path.join(session.dir, "scores.ini")
    with open(scores, "w", newline="") as f:
        f.write(SCORES)
    page = subprocess.Popen([session.args.node, session.args.page_side, "--edition", session.args.edition,
                             "--site", session.args.site, "--chromium", session.args.chromium, "--scores", scores,
                             *how], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        result = work()
        out, _ = page.communicate(timeout=5 * w.TIMEOUT)
    except BaseException:
        page.terminate()
        page.communicate()
        raise
    check(page.returncode == 0, f"the page: {out}")
    return result


def contents(path):
    with open(path, "rb") as f:
        return f.read()


def scenario_hosts(session):
    """One recording, every host. A game recorded in the window plays in the
    replay tool and in the page: the same picture at every wait for a key
    (the page's and the replay tool's byte for byte) and the same score
    file. A game recorded in the page plays in the replay tool and in the
    window (--play, at full speed): the same output and score file, and the
    window, its playback stopped at each wait for a key, shows the replay
    tool's picture of that wait. The page records its game while the window
    plays its own, and plays the window's while the window plays the page's."""
    refs = references(session)
    page_recording = os.path.join(session.dir, "page.rec")
    made = os.path.join(session.dir, "page-record")
    window_scores = beside_page(session, ["--record", page_recording, "--out", made],
                                lambda: compare_game(session, "window", 1, 0, refs)[2])
    recording = os.path.join(session.dir, "window", "window", "game.rec")
    played = os.path.join(session.dir, "page-play")
    beside_page(session, ["--play", recording, "--out", played],
                lambda: page_recording_elsewhere(session, page_recording, contents(os.path.join(made, "wyniki.ini"))))

    replayed = os.path.join(session.dir, "window", "replay", "shots")
    names = sorted(os.listdir(replayed))
    shown = sorted(n for n in os.listdir(played) if n.endswith(".png"))
    check(shown == names, f"the page waited for keys at {shown}, the replay tool at {names}")
    for name in names:
        check(contents(os.path.join(played, name)) == contents(os.path.join(replayed, name)),
              f"the window's recording in the page: {name} is not the replay tool's")
    # A game the computer won never opens the score file: the page then has none in memory.
    page_scores = os.path.join(played, "wyniki.ini")
    check((contents(page_scores) if os.path.exists(page_scores) else SCORES.encode()) == window_scores.encode("latin-1"),
          "the window's recording in the page: the score files differ")
    print(f"window -> replay tool, page: {len(names)} waits for a key, the same pictures and score file")


def page_recording_elsewhere(session, recording, page_scores):
    """The page's recording, which stored `page_scores`, in the replay tool
    and in the window, whole and stopped at each wait for a key."""
    run, shots = replay(session, os.path.join(session.dir, "page-replay"), recording)
    check(run.returncode == 0, f"the page's recording in the replay tool ended with {run.returncode}: {run.stderr}")
    check(contents(os.path.join(session.dir, "page-replay", "wyniki.ini")) == page_scores,
          "the page's recording in the replay tool: the score files differ")
    folder = os.path.join(session.dir, "page-window")
    os.makedirs(folder)
    with open(os.path.join(folder, "wyniki.ini"), "w", newline="") as f:
        f.write(SCORES)
    fast = session.fast_env()
    # At full speed the game to its end may be over before its window could
    # be looked for: what it printed and stored are what is compared.
    session.game = subprocess.Popen([session.args.game, "--play", recording], cwd=folder, env=fast,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    code, out, err = session.finish_game()
    check(code == 0 and not err, f"the page's recording in the window ended with {code}: {err}")
    check(out == run.stdout.decode(), "the page's recording in the window printed something else")
    check(contents(os.path.join(folder, "wyniki.ini")) == page_scores,
          "the page's recording in the window: the score files differ")
    # Stopped at each wait for a key: the recording up to the key that ended it.
    with open(recording, newline="") as f:
        lines = f.read().splitlines(keepends=True)
    header, events = lines[:3], lines[3:]
    looks = [look for look, _ in key_waits_of([e.split() for e in events])]
    check(len(looks) == len(shots), f"{len(looks)} waits for a key recorded, {len(shots)} shots of the replay tool")
    for n, look in enumerate(looks):
        first = next(i for i, e in enumerate(events) if e.split()[:3] == ["key", look, "wait"])
        cut = os.path.join(session.dir, f"page-cut-{n}.rec")
        with open(cut, "w", newline="") as f:
            f.write("".join(header + events[:first]))
        with open(os.path.join(folder, "wyniki.ini"), "w", newline="") as f:
            f.write(SCORES)
        session.game = subprocess.Popen([session.args.game, "--play", cut], cwd=folder, env=fast,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        wid = session.window()
        x0, y0, _, _ = session.geometry(wid)
        try:
            session.shown(x0, y0, 2, shots[n])
        except w.Failure:
            raise w.Failure(f"the page's recording in the window, stopped at wait {n + 1} (look {look}), "
                            "never showed the replay tool's picture of it")
        # Its picture is what is compared: how the program then ends is not.
        session.game.kill()
        session.game.wait()
        session.game = None
    print(f"page -> replay tool, window: {len(looks)} waits for a key, the same pictures and score file")


class Storing(Exception):
    """The player ended the game at a round's end: its score is stored next."""


class StoringPlayer(Player):
    """Plays one round and ends the game at its end screen."""

    def __init__(self, session, refs):
        super().__init__(session, refs, 1, 0)

    def press(self, key):
        super().press(key)
        if key == "k" and self.rounds_done == self.rounds and self.menu_seen == 1:
            raise Storing()


def storing(session, refs):
    """A game played until it stores its score; played again when the computer
    wins first (a lost game stores nothing, and the player then leaves)."""
    for _ in range(3):
        session.game = subprocess.Popen([session.args.game], cwd=session.dir, env=session.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        player = StoringPlayer(session, refs)
        try:
            player.play()
        except Storing:
            return player
        session.finish_game()
    raise w.Failure("the computer won three games in a row")


def scenario_stuck(session):
    """A game that cannot store its score, as another program holds the score
    file's lock, keeps trying with its window live; the window's close or
    SIGTERM then ends it within two seconds with one line on standard error
    and the request's exit code, and the score file is as it was. Each way
    has a game of its own, the two played at once, the second on an X
    server of its own."""
    refs = references(session)
    other = w.Session(session.args)
    try:
        other.start_x()
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            ways = [pool.submit(stuck_game, session, refs, "close", 1, "the window was closed"),
                    pool.submit(stuck_game, other, refs, "SIGTERM", 143, "SIGTERM came")]
            for way in ways:
                way.result()
    finally:
        other.stop()


def stuck_game(session, refs, way, code, why):
    """A game of the session's, stuck at its score file, ended by `way`."""
    path = os.path.join(session.dir, "wyniki.ini")
    program = f"peltravonix-{session.args.edition}"
    with open(path, "w", newline="") as f:
        f.write(SCORES)
    with open(path, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        player = storing(session, refs)
        w.wait_for("the game waiting for the score file's lock", lambda: open_for_writing(session.game.pid, path))
        time.sleep(0.3)
        check(session.game.poll() is None, f"{way}: the game did not wait for the lock")
        asked = time.monotonic()
        if way == "close":
            session.close_window(player.wid)
        else:
            session.game.send_signal(signal.SIGTERM)
        out, err = session.game.communicate(timeout=w.TIMEOUT)
        took = time.monotonic() - asked
        ended, session.game = session.game.returncode, None
        check(ended == code, f"{way}: exit code {ended}")
        expected = (f"{program}: {why} while waiting for {path}, which another program has locked "
                    f"(nothing was written to it); ended with exit code {code}\n")
        check(err.decode(errors="replace") == expected, f"{way}: standard error {err!r}")
        check(out == b"", f"{way}: the program wrote {out!r}")
        check(took < 2, f"{way}: the process ended {took:.2f} s after the request")
        print(f"{way}: ended {took * 1000:.0f} ms after the request")
        with open(path, newline="") as f:
            check(f.read() == SCORES, f"{way}: the score file changed")


# Seed 2's first round won with two hits, the score stored from the round's
# end screen, the table's two keys, the menu's k.
HIT = "<up><up><pgdn><pgdn><space>"
STORING_KEYS = f"xsa{HIT}x{HIT}xkxxk"


def scenario_size_limit(session):
    """The game under a limit on the size of files (ulimit -f 2, 2 KB) starts
    and plays: a recording that reaches the limit stops there with one line on
    standard error, whole lines in it, and the game goes on to its farewell;
    the score file at the limit gets the run time's error 101 with the reason
    in plain words, and keeps its bytes."""
    program = f"peltravonix-{session.args.edition}"
    limit = 2048

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    folder = os.path.join(session.dir, "recording")
    os.makedirs(folder)
    session.game = subprocess.Popen([session.args.game, "--record", "game.rec"], cwd=folder, env=session.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limited)
    wid = session.window()
    x0, y0, _, _ = session.geometry(wid)
    session.shown(x0, y0, 2)
    session.xdotool("key", "x", "s", "a")
    recording = os.path.join(folder, "game.rec")
    # Each key at the aim is a line of the recording: 30 bytes or so; keys
    # until it is near its limit, 160 at most.
    for _ in range(8):
        if os.path.getsize(recording) > limit - 40:
            break
        session.xdotool("key", "--delay", "30", *(["Up"] * 20))
    w.wait_for("the recording at its limit", lambda: os.path.getsize(recording) > limit - 40)
    session.xdotool("key", "--delay", "30", *(["Down"] * 10))
    session.close_window(wid)
    code, out, err = session.finish_game()
    check(code == 0 and "DZIĘKUJĘ ZA GRĘ" in out, f"the recording game ended with {code}: {out!r}")
    check(err == f"{program}: the recording game.rec stops here: the file size limit was reached\n",
          f"the recording game's standard error: {err!r}")
    size = os.path.getsize(recording)
    check(limit - 40 < size <= limit, f"the recording stopped at {size} bytes")
    run = subprocess.run([session.args.replay, "--play", recording], cwd=folder, capture_output=True,
                         timeout=w.TIMEOUT)
    check(run.returncode == 125 and b"the recording ends while the program waits for a key" in run.stderr,
          f"the recording at its limit replays with {run.returncode}: {run.stderr!r}")

    folder = os.path.join(session.dir, "scores")
    os.makedirs(folder)
    record = subprocess.run([session.args.recorder, "2", STORING_KEYS, "store.rec"], cwd=folder,
                            capture_output=True, timeout=w.TIMEOUT)
    check(record.returncode == 0, f"{session.args.recorder}: {record.returncode} {record.stderr!r}")
    path = os.path.join(folder, "wyniki.ini")
    before = b"7\r\n" * 682 + b"12"
    with open(path, "wb") as f:
        f.write(before)
    session.game = subprocess.Popen([session.args.game, "--play", "store.rec"], cwd=folder, env=session.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limited)
    code, out, err = session.finish_game()
    check(code == 101 and out.endswith("Runtime error 101 at 0000:0012.\n"),
          f"the game storing at the limit ended with {code}: {out!r}")
    check(err.startswith(f"{path}: cannot write the new line to it: the file size limit was reached\n"),
          f"the game storing at the limit: standard error {err!r}")
    with open(path, "rb") as f:
        check(f.read() == before, "the score file at the limit changed")


SCENARIOS = {
    "command_line": (scenario_command_line, False),
    "data_home": (scenario_data_home, True),
    "record_replay": (scenario_record_replay, True),
    "killed": (scenario_killed, True),
    "window_play": (scenario_window_play, True),
    "stuck": (scenario_stuck, True),
    "hosts": (scenario_hosts, True),
    "size_limit": (scenario_size_limit, True),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--edition", required=True)
    # The page's side of the scenario hosts (the web build).
    parser.add_argument("--node")
    parser.add_argument("--page-side")
    parser.add_argument("--site")
    parser.add_argument("--chromium")
    parser.add_argument("--recorder", help="record_keys, which writes the recording of a key script's run")
    args = parser.parse_args()
    scenario, needs_x = SCENARIOS[args.scenario]
    os.environ[CLOCK_RATE_VARIABLE] = str(CLOCK_RATE)
    return w.run_scenario(args, scenario, needs_x)


if __name__ == "__main__":
    sys.exit(main())
