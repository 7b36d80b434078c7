"""A flood of keys into the real window: during the title, during the aiming
and during a shell's flight, KEYS keys each, typed through the X server's
test extension as fast as it takes them.

The game records its run (--record), which names every key it was handed
and whether the keyboard buffer kept it or dropped it, so the test sees:
every key sent reached the game, in the order sent; while the game reads
nothing (the title, a flight) the buffer keeps the first 15 and drops the
rest; the game lives through it, its memory stays where it was (within a
few MB), and the next key after each flood does what it always does, on the
screen. Needs Xvfb, xdotool, ImageMagick and the X test extension's library.

    flood_test.py --game PATH --replay PATH --edition 1.01 [--keys 10000]
"""

import argparse
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as w  # noqa: E402
from window_test import check  # noqa: E402

BUFFER = 15  # keystrokes the PC's keyboard buffer holds
# Letters that do nothing on any screen a flood can reach (the menu takes
# s and k, the end of a round n, k and w; the aiming fires on Space).
LETTERS = "abcdefghijlmopqrtuvxyz"
# How much the game's memory may grow over all the floods together.
MEMORY_MARGIN_KB = 4096
# The keys go in runs of CHUNK, each taken by the X server before a pause of
# PAUSE seconds: some 25 000 a second, a thousand times a typist's pace. (All
# at once, the window's event queue would hold the whole burst for a moment:
# some 10 MB for 10 000 keys, taken once and used again by later bursts.)
CHUNK = 100
PAUSE = 0.002
STATUS_LABELS = [(0, 0, 40, 16), (112, 0, 168, 16)]  # "kąt :" and "siła :"
ANGLE = (40, 0, 64, 16)


class Keyboard:
    """Keys pressed and released through the X server's test extension, as a
    keyboard sends them, without starting a program for each run of them."""

    def __init__(self, display_name):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        check(self.display, "cannot open the X display")
        self.codes = {}

    def code(self, name):
        if name not in self.codes:
            code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
            check(code != 0, f"no key for {name} on the X server")
            self.codes[name] = code
        return self.codes[name]

    def press(self, names):
        for i, name in enumerate(names):
            code = self.code(name)
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
            if i % CHUNK == CHUNK - 1:
                self.x11.XSync(self.display, 0)
                time.sleep(PAUSE)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def memory(pid):
    """(VmRSS, VmHWM) of a process, in kB."""
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def recorded_keys(path):
    """The recording's key events, in order: (kept, look, look kind, character)."""
    with open(path) as f:
        lines = f.read().splitlines()[3:]
    events = []
    for line in lines:
        e = line.split()
        if e[0] in ("key", "drop") and len(e) == 6:
            events.append((e[0] == "key", int(e[1]), e[2], int(e[4])))
    return events


class Flood:
    def __init__(self, session, refs, count):
        self.s, self.refs, self.count = session, refs, count
        self.recording = os.path.join(session.dir, "game.rec")
        self.sent = 0  # keys typed so far, all of them letters or Space
        self.figures = []
        self.start_memory = None  # before the first flood

    def picture(self):
        return self.s.picture_in(self.s.screenshot(), self.x0, self.y0, 2)

    def arrived(self, what):
        """Waits until the game has been handed every key typed so far; its
        key events."""
        def probe():
            events = recorded_keys(self.recording)
            check(len(events) <= self.sent, f"{what}: {len(events)} keys recorded, {self.sent} typed")
            return events if len(events) == self.sent else None
        try:
            return w.wait_for(f"the game to be handed all {self.sent} keys {what}", probe)
        except w.Failure:
            raise w.Failure(f"{what}: {len(recorded_keys(self.recording))} of the {self.sent} keys typed reached "
                            "the game")

    def type(self, names):
        self.keyboard.press(names)
        self.sent += len(names)

    def flood(self, phase):
        """KEYS distinct letters in a row; the events they became."""
        before = memory(self.s.game.pid)
        if self.start_memory is None:
            self.start_memory = before
        start = self.sent
        letters = [LETTERS[i % len(LETTERS)] for i in range(self.count)]
        typed_at = time.monotonic()
        self.type(letters)
        typing = time.monotonic() - typed_at
        events = self.arrived(f"flooding {phase}")[start:]
        check(self.s.game.poll() is None, f"the game ended during the flood {phase}")
        check([chr(e[3]) for e in events] == letters, f"{phase}: the keys recorded are not the keys typed, in order")
        return before, events, typing

    def after(self, phase, before, events, typing):
        rss0, hwm0 = before
        rss1, hwm1 = memory(self.s.game.pid)
        drops = sum(1 for e in events if not e[0])
        self.figures.append(f"{phase}: {len(events)} keys typed in {typing:.2f} s, {drops} dropped; "
                            f"VmRSS {rss0} -> {rss1} kB, VmHWM {hwm0} -> {hwm1} kB")
        rss, hwm = self.start_memory
        check(rss1 - rss <= MEMORY_MARGIN_KB and hwm1 - hwm <= MEMORY_MARGIN_KB,
              f"after the flood {phase}: the memory grew from VmRSS {rss} kB, VmHWM {hwm} kB before the first "
              f"flood to {rss1} kB, {hwm1} kB")
        return drops

    def kept_while_busy(self, phase, events):
        """While the game reads nothing the buffer takes the first 15 keys,
        then drops every other until the game reads again."""
        first_drop = next((i for i, e in enumerate(events) if not e[0]), None)
        check(first_drop is not None, f"{phase}: no key was dropped")
        check(first_drop == BUFFER, f"{phase}: {first_drop} keys kept before the first was dropped, not {BUFFER}")
        check(all(e[2] != "wait" for e in events[:first_drop + 1]),
              f"{phase}: the game waited for a key before the buffer was full")

    def status_row(self, angle_of):
        def probe():
            picture = self.picture()
            return picture is not None and all(
                picture.green_mask(*a) == self.refs["aim"].green_mask(*a) for a in STATUS_LABELS) and \
                picture.green_mask(*ANGLE) == angle_of.green_mask(*ANGLE)
        return probe

    def run(self):
        s, refs = self.s, self.refs
        s.game = subprocess.Popen([s.args.game, "--record", self.recording], cwd=s.dir, env=s.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        wid = s.window()
        self.x0, self.y0, _, _ = s.geometry(wid)
        self.keyboard = Keyboard(s.env["DISPLAY"])
        try:
            # The title, while its tune plays: the first key ends it, and
            # stays in the buffer for the menu with the 14 after it.
            s.shown(self.x0, self.y0, 2, refs["title"], most_differing=600)
            before, events, typing = self.flood("during the title")
            self.kept_while_busy("the title", events)
            s.shown(self.x0, self.y0, 2, refs["menu"])
            self.after("the title", before, events, typing)
            self.type(["s"])
            s.shown(self.x0, self.y0, 2, refs["difficulty"])
            self.type(["a"])
            w.wait_for("the aiming", self.status_row(refs["aim"]))

            # The aiming reads every key as it comes and ignores letters.
            before, events, typing = self.flood("during the aiming")
            self.after("the aiming", before, events, typing)
            self.type(["Up"])
            w.wait_for("the angle 41 after the flood", self.status_row(refs["up"]))

            # A flight: the shell and then the computer's aim take a few
            # seconds in which the game reads nothing.
            self.type(["space"])
            fired = self.arrived("to fire")[-1]
            check(fired[0] and fired[3] == 32, "Space was not kept")
            before, events, typing = self.flood("during the flight")
            self.kept_while_busy("the flight", events)
            self.after("the flight", before, events, typing)
            # The exchange ends with a key (the first of those kept) and the
            # next aiming reads the rest; unless the computer hit, which
            # ends the round lost, and the menu reads them.
            def answered():
                picture = self.picture()
                if picture is None:
                    return None
                if picture.rgb == refs["menu"].rgb:
                    return "menu"
                return "aiming" if self.status_row(refs["aim"])() else None
            if w.wait_for("the aiming or the menu after the flight", answered) == "aiming":
                self.type(["Up"])
                w.wait_for("the angle 41 after the flight's flood", self.status_row(refs["up"]))
            else:
                self.type(["s"])
                s.shown(self.x0, self.y0, 2, refs["difficulty"])
        finally:
            self.keyboard.close()
        s.close_window(wid)
        code, out, err = s.finish_game()
        check(code == 0, f"closing the window after the floods: exit code {code}: {err}")
        check(out == w.farewell(s), "closing the window after the floods: the output is not the farewell")


def scenario_flood(session):
    _, refs = session.reference("<shot:title>x<shot:menu>s<shot:difficulty>a<shot:aim><up><shot:up>",
                                ["title", "menu", "difficulty", "aim", "up"])
    flood = Flood(session, refs, session.args.keys)
    try:
        flood.run()
    finally:
        for line in flood.figures:
            print(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--edition", required=True)
    parser.add_argument("--keys", type=int, default=10000)
    args = parser.parse_args()
    if ctypes.util.find_library("Xtst") is None:
        print("skipped: not installed: the X test extension's library (libXtst)")
        return 77
    return w.run_scenario(args, scenario_flood, True)


if __name__ == "__main__":
    sys.exit(main())
