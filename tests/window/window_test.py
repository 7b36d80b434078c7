"""The game in a real window on a virtual X server, driven by xdotool.

Each scenario starts its own Xvfb (1920x1080), runs the game as a player
would, reads the screen back from the X server and compares what the
window shows, pixel for pixel, with the same screens of the headless host
(the replay tool). Needs Xvfb, xdotool and ImageMagick; exits with 77 (the
test is skipped) when one of them is missing.

    window_test.py SCENARIO --game PATH --replay PATH --edition 1.01 [--generic-wait]
"""

import argparse
import ctypes
import functools
import gzip
import os
import pty
import re
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SCREEN = (1920, 1080)
WIDTH, HEIGHT = 640, 480
TIMEOUT = 60  # seconds for anything to show up, generous for sanitizer builds

GREEN = bytes.fromhex("00AA00")  # palette colour 2, the status row's text


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=TIMEOUT):
    """Calls probe() until it returns something true; that is returned."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        last = probe()
        if last:
            return last
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what}")


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM; Failure for anything else,
    an empty or cut-off one included."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.find(b"\n", pos)
            check(pos >= 0, "the PPM's header ends inside a comment")
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        check(end > pos, f"not a PPM: its {len(data)} bytes end before the header does")
        fields.append(data[pos:end])
        pos = end
    check(fields[0] == b"P6" and fields[1].isdigit() and fields[2].isdigit() and fields[3] == b"255",
          f"not an 8-bit PPM: {b' '.join(fields)[:40]!r}")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    check(len(pixels) == width * height * 3, "short PPM")
    return width, height, pixels


class Picture:
    """640x480 RGB pixels, row by row."""

    def __init__(self, rgb):
        self.rgb = rgb

    def at(self, x, y):
        i = (y * WIDTH + x) * 3
        return self.rgb[i:i + 3]

    def differing(self, other):
        """How many pixels differ; rows that are the same are not looked into."""
        count, row = 0, WIDTH * 3
        for start in range(0, len(self.rgb), row):
            mine, theirs = self.rgb[start:start + row], other.rgb[start:start + row]
            if mine != theirs:
                count += sum(1 for i in range(0, row, 3) if mine[i:i + 3] != theirs[i:i + 3])
        return count

    def green_mask(self, x0, y0, x1, y1):
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if self.at(x, y) == GREEN]


def axis_samples(size, enlarge, out):
    """What each of `out` window pixels along an axis shows of `size` picture
    pixels enlarged `enlarge` times: (first, second, weight of the second in
    256ths), the enlarged picture sampled at each window pixel's centre with
    a linear filter (host/sdl/geometry.cpp)."""
    enlarged = size * enlarge
    samples = []
    for x in range(out):
        i0, rest = divmod(max(0, (2 * x + 1) * enlarged - out), 2 * out)
        first, second = i0 // enlarge, min(i0 + 1, enlarged - 1) // enlarge
        weight = 0 if first == second else (256 * rest + out) // (2 * out)
        samples.append((first, second if weight else first, weight))
    return samples


@functools.cache
def mix(a, b, weight):
    """Colour `a` mixed with `b` by weight/256, channel by channel (the
    pictures have few colours: each mix is worked out once)."""
    if weight == 0:
        return a
    return bytes((ca * (256 - weight) + cb * weight + 128) >> 8 for ca, cb in zip(a, b))


def picture_area(w, h):
    """Where the window shows the picture in a drawable area of w x h: the
    largest whole multiple, unless that leaves more than a quarter unused,
    then the largest 4:3 that fits; (x, y, width, height)."""
    k = min(w // WIDTH, h // HEIGHT)
    pw, ph = WIDTH * k, HEIGHT * k
    if k == 0 or 4 * pw * ph < 3 * w * h:
        pw, ph = (w, w * 3 // 4) if w * 3 <= h * 4 else (h * 4 // 3, h)
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def scaled(picture, w, h):
    """The RGB rows of `picture` shown at w x h: enlarged by the smallest
    whole multiple at least that large, then, between multiples, brought down
    in one smooth step."""
    enlarge = max(1, -(-w // WIDTH))
    cols, rows = axis_samples(WIDTH, enlarge, w), axis_samples(HEIGHT, enlarge, h)
    lines = {}

    def line(y):
        if y not in lines:
            row = [picture.at(x, y) for x in range(WIDTH)]
            lines[y] = [mix(row[a], row[b], wt) for a, b, wt in cols]
        return lines[y]
    out = []
    for a, b, wt in rows:
        upper = line(a)
        out.append(b"".join(upper if wt == 0 else [mix(u, v, wt) for u, v in zip(upper, line(b))]))
    return out


class XImage(ctypes.Structure):
    """Xlib's XImage, up to its colour masks."""
    _fields_ = [(name, ctypes.c_int) for name in ["width", "height", "xoffset", "format"]] + \
        [("data", ctypes.c_void_p)] + \
        [(name, ctypes.c_int) for name in ["byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad", "depth",
                                           "bytes_per_line", "bits_per_pixel"]] + \
        [(name, ctypes.c_ulong) for name in ["red_mask", "green_mask", "blue_mask"]]


@functools.cache
def x11_library():
    """Xlib, with the calls the tests make of it."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    return x11


class Session:
    # The words for a write refused on a full disk (the system's), and past
    # the file size limit (the program's own; None: the system has no such
    # limit).
    DISK_FULL, FILE_TOO_LARGE = "No space left on device", "the file size limit was reached"

    def __init__(self, args):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="window_test.")
        self.xvfb = None
        self.env = None
        self.game = None
        self.game_err = ""

    def start_x(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], TIMEOUT)
            check(ready, "Xvfb did not start")
            chunk = os.read(read_fd, 16)
            check(chunk, "Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.env = dict(os.environ)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("SDL_AUDIODRIVER", None)
        # The game's settings (the volume) are the test's own.
        self.env["XDG_DATA_HOME"] = os.path.join(self.dir, "data")
        if getattr(self.args, "generic_wait", False):
            self.env["PELTRAVONIX_GENERIC_EVENT_WAIT"] = "1"
        # Leaks of the desktop's libraries are theirs, not the game's.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        self.env["LSAN_OPTIONS"] = f"suppressions={suppressions}:print_suppressions=0"

    def stop(self):
        if self.game is not None and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    # The headless host's screens, for comparison.
    def reference(self, keys, names, no_display=False, seed=None):
        shots = os.path.join(self.dir, "shots")
        os.makedirs(shots, exist_ok=True)
        command = [self.args.replay, "--keys", keys, "--shots", shots]
        if no_display:
            command.append("--no-display")
        if seed is not None:
            command += ["--seed", str(seed)]
        run = subprocess.run(command, cwd=self.dir, capture_output=True, timeout=TIMEOUT)
        pictures = {}
        for name in names:
            ppm = subprocess.run(["convert", os.path.join(shots, name + ".png"), "-depth", "8", "ppm:-"],
                                 capture_output=True, check=True).stdout
            width, height, rgb = read_ppm(ppm)
            check((width, height) == (WIDTH, HEIGHT), f"reference {name} is {width}x{height}")
            pictures[name] = Picture(rgb)
        return run, pictures

    def xdotool(self, *words):
        return subprocess.run(["xdotool", *words], env=self.env, capture_output=True, text=True,
                              timeout=TIMEOUT).stdout

    def command(self, *options):
        """The command line that starts the game with `options`."""
        return [self.args.game, *options]

    def start_game(self, *options, **kwargs):
        kwargs.setdefault("env", self.env)
        self.game = subprocess.Popen(self.command(*options), cwd=self.dir, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, **kwargs)

    def fast_env(self):
        """The game's environment with a recording it plays back (--play)
        brought to its end at full speed."""
        return {**self.env, "PELTRAVONIX_TEST_FAST_PLAYBACK": "1"}

    def finish_game(self):
        out, err = self.game.communicate(timeout=TIMEOUT)
        code = self.game.returncode
        self.game = None
        self.game_err = err.decode(errors="replace")
        return code, out.decode(), self.game_err

    def window(self):
        title = f"^PELTRAVONIX {self.args.edition}$"
        wid = wait_for("the window", lambda: self.xdotool("search", "--name", title).split())[0]
        self.xdotool("windowfocus", "--sync", wid)
        return wid

    def geometry(self, wid):
        fields = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", wid).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def screenshot(self):
        """The whole screen's RGB pixels, read from the X server in this
        process (a program started for each would cost the busy machine
        several times as much)."""
        x11 = x11_library()
        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        check(display, "cannot open the X display")
        try:
            image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, SCREEN[0], SCREEN[1],
                                  ctypes.c_ulong(-1).value, 2)  # all planes, ZPixmap
            check(image, "the X server gave no picture of the screen")
            try:
                i = image.contents
                check((i.width, i.height, i.bits_per_pixel, i.byte_order, i.red_mask, i.green_mask, i.blue_mask) ==
                      (*SCREEN, 32, 0, 0xFF0000, 0xFF00, 0xFF),
                      f"the screen's pixels are not 32-bit BGRX: {i.width}x{i.height}, {i.bits_per_pixel} bits")
                raw = ctypes.string_at(i.data, i.bytes_per_line * i.height)
                if i.bytes_per_line != SCREEN[0] * 4:
                    raw = b"".join(raw[y * i.bytes_per_line:y * i.bytes_per_line + SCREEN[0] * 4]
                                   for y in range(SCREEN[1]))
            finally:
                x11.XDestroyImage(image)
        finally:
            x11.XCloseDisplay(display)
        rgb = bytearray(SCREEN[0] * SCREEN[1] * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return bytes(rgb)

    @staticmethod
    def picture_in(shot, x0, y0, k):
        """The picture shown with its top-left at (x0, y0), each pixel k x k;
        None where the blocks are not of one colour (not a crisp whole
        multiple)."""
        rows = []
        for y in range(HEIGHT):
            line_start = ((y0 + y * k) * SCREEN[0] + x0) * 3
            line = shot[line_start:line_start + WIDTH * k * 3]
            # Every k-th pixel of the line, channel by channel.
            row = bytearray(WIDTH * 3)
            for c in range(3):
                row[c::3] = line[c::3 * k]
            if k > 1:
                scaled = bytearray(len(line))
                for j in range(k):
                    for c in range(3):
                        scaled[3 * j + c::3 * k] = row[c::3]
                if scaled != line:
                    return None
                for dy in range(1, k):
                    start = ((y0 + y * k + dy) * SCREEN[0] + x0) * 3
                    if shot[start:start + WIDTH * k * 3] != line:
                        return None
            rows.append(bytes(row))
        return Picture(b"".join(rows))

    def shown_scaled(self, x0, y0, rows, what):
        """Waits until the screen shows `rows` (from scaled()) with its
        top-left at (x0, y0), pixel for pixel."""
        def probe():
            shot = self.screenshot()
            width = len(rows[0])
            for y, row in enumerate(rows):
                start = ((y0 + y) * SCREEN[0] + x0) * 3
                if shot[start:start + width] != row:
                    return None
            return shot
        return wait_for(what, probe)

    def shown(self, x0, y0, k, expected=None, most_differing=0):
        """Waits until the window shows `expected` (at most `most_differing`
        pixels differing), or any crisp picture; returns the picture."""
        def probe():
            picture = self.picture_in(self.screenshot(), x0, y0, k)
            if picture is None or expected is None:
                return picture
            return picture if picture.differing(expected) <= most_differing else None
        return wait_for("the expected picture in the window", probe)

    def expect_event_wait(self, how):
        expect_event_wait(self, how)

    def program_name(self):
        """The program's name in its messages."""
        return os.path.basename(self.args.game)

    def close_window(self, wid):
        """What a window manager sends when the player closes the window."""
        x11 = x11_library()

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        check(display, "cannot open the X display")
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(wid)
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)


PPOLL, POLL = "271", "7"  # system calls (x86-64)


def main_thread_call(pid):
    """The system call the game's main thread (the program's) is in and its
    arguments, or [] when it is running or gone."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            call = f.read().split()
    except OSError:
        return []
    return call if call and call[0] != "running" else []


def expect_event_wait(session, how):
    """The game waits for a key the way the session asks for: on the X
    connection and its own wake-up together, without a time limit, or in
    SDL's own wait (a poll of the X connection a few milliseconds at a
    time)."""
    generic = session.env.get("PELTRAVONIX_GENERIC_EVENT_WAIT") == "1"

    def waiting():
        call = main_thread_call(session.game.pid)
        if generic:
            return call[:1] == [POLL]
        return call[:1] == [PPOLL] and call[3] == "0x0"
    wait_for(f"{how}: the game waiting for a key in {'SDL' if generic else 'the X connection'}'s wait", waiting)


def threads(pid):
    """The names of the process's threads."""
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return sorted(names)


def leave_end_screen(session):
    """Waits for the game to end, with a key now and then for the window
    that stays after the program's end (three seconds on its own where
    standard output is no terminal)."""
    end = time.monotonic() + TIMEOUT
    while session.game.poll() is None and time.monotonic() < end:
        time.sleep(0.3)
        if session.game.poll() is None:
            session.xdotool("key", "space")


def farewell(session):
    run, _ = session.reference("xk", [])
    check(run.returncode == 0, "the headless farewell run failed")
    return run.stdout.decode()


def expect_farewell(session, code, out, how):
    check(code == 0, f"{how}: exit code {code}")
    check(out == farewell(session), f"{how}: the output is not the farewell screen:\n{out}")
    version = f"PELTRAVONIX v. {session.args.edition}"
    check(version in out and "DZIĘKUJĘ ZA GRĘ" in out, f"{how}: no farewell box")
    check(not os.path.exists(os.path.join(session.dir, "wyniki.ini")), f"{how}: a score file was written")


def scenario_play(session):
    """The window opens at twice 640x480 in the middle of the screen; the
    title, the menu, the difficulty screen and the status row show exactly
    the headless host's pixels; letters and extended keys reach the game;
    closing the window ends it with the farewell and code 0."""
    _, ref = session.reference("<shot:title>x<shot:menu>s<shot:difficulty>a<shot:aim><up><shot:up>",
                               ["title", "menu", "difficulty", "aim", "up"])
    session.start_game()
    wid = session.window()
    x0, y0, w, h = session.geometry(wid)
    check((w, h) == (1280, 960), f"the window is {w}x{h}, not 1280x960")
    check((x0, y0) == ((SCREEN[0] - w) // 2, (SCREEN[1] - h) // 2), f"the window is at {x0},{y0}")

    # The title; its cannons may already be crossing it.
    title = session.shown(x0, y0, 2, ref["title"], most_differing=600)
    check(title.at(0, 0) == bytes.fromhex("5555FF"), "the title's background is not light blue")

    session.xdotool("key", "x")  # ends the title; the menu ignores it
    session.shown(x0, y0, 2, ref["menu"])
    session.expect_event_wait("the menu")
    session.xdotool("key", "s")
    session.shown(x0, y0, 2, ref["difficulty"])
    session.xdotool("key", "a")

    # The battlefield is the clock's; the status row's texts are not.
    labels = [(0, 0, 40, 16), (112, 0, 168, 16)]  # "kąt :" and "siła :"
    angle = (40, 0, 64, 16)

    def row_like(expected, areas):
        def probe():
            picture = session.picture_in(session.screenshot(), x0, y0, 2)
            return picture is not None and all(
                picture.green_mask(*a) == expected.green_mask(*a) and expected.green_mask(*a) for a in areas)
        return probe
    wait_for("the status row", row_like(ref["aim"], labels + [angle]))
    session.xdotool("key", "Up")
    wait_for("the angle 41", row_like(ref["up"], [angle]))

    session.close_window(wid)
    code, out, _ = session.finish_game()
    expect_farewell(session, code, out, "closing the window")


def scenario_signal(session):
    """A termination signal while the title plays ends the game as its way
    out does."""
    _, ref = session.reference("<shot:title>", ["title"])
    session.start_game()
    wid = session.window()
    x0, y0, _, _ = session.geometry(wid)
    session.shown(x0, y0, 2, ref["title"], most_differing=600)
    session.game.send_signal(signal.SIGTERM)
    code, out, _ = session.finish_game()
    expect_farewell(session, code, out, "SIGTERM")


def scenario_threads(session):
    """The game runs on one thread, and SDL's sound thread beside it while
    the speaker sounds and a second after: two threads during the title
    tune, one at the silent menu, never more."""
    session.env["SDL_AUDIODRIVER"] = "disk"
    session.env["SDL_DISKAUDIOFILE"] = "/dev/null"
    session.start_game()
    pid = session.game.pid
    program = os.path.basename(session.args.game)[:15]
    session.window()
    # ThreadSanitizer runs a thread of its own in the program.
    with open(f"/proc/{pid}/maps") as f:
        own = [program] if "libtsan" in f.read() else []
    seen = set()

    def count(wanted, what):
        def probe():
            names = threads(pid)
            seen.add(tuple(names))
            return names == sorted(wanted + own)
        wait_for(what, probe)
    count([program, "SDLAudioP2"], "the sound thread beside the program's during the title tune")
    session.xdotool("key", "x")  # the menu, silent
    count([program], "the program's thread alone at the silent menu")
    session.xdotool("key", "k")  # the exit tune, then the farewell
    leave_end_screen(session)
    code, out, _ = session.finish_game()
    expect_farewell(session, code, out, "the menu's k")
    check(all(len(names) <= 2 + len(own) for names in seen), f"more threads than two: {sorted(seen)}")


def expect_black_around(shot, window, area, how):
    """The window's pixels just outside the picture's area, and its corners,
    are black."""
    x0, y0, w, h = window
    left, top, pw, ph = area
    for x, y in [(x0, y0), (x0 + w - 1, y0 + h - 1), (left - 1, top), (left + pw, top + ph - 1),
                 (left, top - 1), (left + pw - 1, top + ph)]:
        inside = left <= x < left + pw and top <= y < top + ph
        if x0 <= x < x0 + w and y0 <= y < y0 + h and not inside:
            i = (y * SCREEN[0] + x) * 3
            check(shot[i:i + 3] == BLACK, f"{how}: the bar at {x},{y} is not black")


def scenario_resize(session):
    """A window resized shows the picture centred on black at the largest
    whole multiple that fits where that fills three quarters of it or more,
    and otherwise as large as fits, enlarged by a whole multiple and brought
    down in one smooth step: every window pixel as that scaling gives it, so
    every pixel of the game shows in its own colour. The game goes on and
    leaves by its menu."""
    _, ref = session.reference("x<shot:menu>", ["menu"])
    session.start_game()
    wid = session.window()
    session.xdotool("key", "x")
    session.xdotool("windowmove", wid, "0", "0")  # room for the largest size on the screen
    for size in [(700, 540), (1000, 700), (1800, 1050), (500, 400)]:
        session.xdotool("windowsize", wid, str(size[0]), str(size[1]))
        window = wait_for(f"the size {size}",
                          lambda: (lambda g: g if g[2:] == size else None)(session.geometry(wid)))
        x, y, pw, ph = picture_area(*size)
        area = (window[0] + x, window[1] + y, pw, ph)
        shot = session.shown_scaled(area[0], area[1], scaled(ref["menu"], pw, ph),
                                    f"the menu at {pw}x{ph} in a window of {size[0]}x{size[1]}")
        expect_black_around(shot, window, area, f"{size[0]}x{size[1]}")
    session.xdotool("key", "k")
    leave_end_screen(session)
    code, out, _ = session.finish_game()
    expect_farewell(session, code, out, "the menu's k")


def scenario_full_screen(session):
    """Alt+Enter and F11 under a bare X server (no window manager, so the
    window may keep its size in full screen): each time the screen shows the
    whole picture, 4:3, centred on black, and leaving full screen gives the
    window back its size."""
    _, ref = session.reference("x<shot:menu>", ["menu"])
    session.start_game()
    wid = session.window()
    session.xdotool("key", "x")
    window = session.geometry(wid)
    # Full screen at 1920x1080 shows the picture 1080 high, centred (twice
    # would leave 41 % of the screen unused); a full screen not granted
    # leaves the window at twice 640x480.
    rows = scaled(ref["menu"], 1440, 1080)
    left, top = (SCREEN[0] - 1440) // 2, 0
    session.shown(window[0], window[1], 2, ref["menu"])
    for key in ["alt+Return", "F11"]:
        for full in [True, False]:
            how = f"{key} {'into' if full else 'out of'} full screen"
            session.xdotool("key", key)
            time.sleep(0.5)  # the key reaches the game, and the picture what follows it
            if full:
                wanted = session.geometry(wid)
                check(wanted in ((0, 0) + SCREEN, window), f"{how}: the window is at {wanted}")
            if full and wanted != window:
                try:
                    shot = session.shown_scaled(left, top, rows, how)
                except Failure:
                    raise Failure(f"{how}: the whole picture is not shown 1440x1080 at {left},{top}")
                expect_black_around(shot, wanted, (left, top, 1440, 1080), how)
            else:
                wait_for(f"the window's size after {how}", lambda: session.geometry(wid) == window)
                session.shown(window[0], window[1], 2, ref["menu"])
                expect_black_around(session.screenshot(), window, window, how)
    session.xdotool("key", "k")
    leave_end_screen(session)
    code, out, _ = session.finish_game()
    expect_farewell(session, code, out, "the menu's k")


BLACK, WHITE, GREY = bytes.fromhex("000000"), bytes.fromhex("FFFFFF"), bytes.fromhex("AAAAAA")
TEXT_TOP = (HEIGHT - 400) // 2  # the 80x25 text screen's 400 rows, centred in the picture


def farewell_colours(row, col):
    """(foreground, background) of a cell of the farewell screen, from 0."""
    in_box = 9 <= row <= 13 and 19 <= col <= 61
    shadow = (10 <= row <= 13 and col == 62) or (row == 14 and 20 <= col <= 62)
    if in_box or shadow:
        return BLACK, GREY
    return WHITE, BLACK


def console_font(path):
    """The glyphs (16 rows of 8 bits each) of a PSF1 console font (gzipped
    when its name ends in .gz) by the Unicode character each shows."""
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".gz"):
        data = gzip.decompress(data)
    check(data[:2] == b"\x36\x04" and data[3] == 16 and data[2] & 2, f"{path} is not an 8x16 PSF1 font with Unicode")
    count = 512 if data[2] & 1 else 256
    glyphs = [data[4 + i * 16:4 + (i + 1) * 16] for i in range(count)]
    font = {}
    pos, glyph, in_sequence = 4 + count * 16, 0, False
    while glyph < count:
        code = int.from_bytes(data[pos:pos + 2], "little")
        pos += 2
        if code == 0xFFFF:
            glyph, in_sequence = glyph + 1, False
        elif code == 0xFFFE:
            in_sequence = True
        elif not in_sequence:
            font.setdefault(chr(code), glyphs[glyph])
    return font


def text_screen_problems(picture, lines, colours, font):
    """What is wrong with the 80x25 text screen shown in `picture` (8x16
    cells, black above and below) for the characters `lines`, each cell in
    its font glyph and `colours(row, col)`."""
    problems = []
    for y in list(range(TEXT_TOP)) + list(range(TEXT_TOP + 400, HEIGHT)):
        if any(picture.at(x, y) != BLACK for x in range(WIDTH)):
            problems.append(f"row {y} outside the text screen is not black")
            break
    for row in range(25):
        for col in range(80):
            line = lines[row] if row < len(lines) else ""
            char = line[col] if col < len(line) else " "
            fg, bg = colours(row, col)
            glyph = font[char]
            for y in range(16):
                shown = [picture.at(col * 8 + x, TEXT_TOP + row * 16 + y) for x in range(8)]
                if shown != [fg if glyph[y] & (0x80 >> x) else bg for x in range(8)]:
                    problems.append(f"cell {col + 1},{row + 1} ({char!r}) differs in its row {y}")
                    break
    return problems


def scenario_farewell(session):
    """With standard output not a terminal (started from a menu), the window
    shows the farewell screen after the program's end, the PC's 80x25 text
    screen in its colours, until a click; standard output still gets it."""
    lines = farewell(session).split("\n")
    session.start_game()
    wid = session.window()
    x0, y0, _, _ = session.geometry(wid)
    session.xdotool("key", "x")
    time.sleep(0.5)
    session.xdotool("key", "k")

    def farewell_shown():
        picture = session.picture_in(session.screenshot(), x0, y0, 2)
        return picture if picture is not None and picture.at(WIDTH // 2, TEXT_TOP + 10 * 16 + 8) == GREY else None
    picture = wait_for("the farewell in the window", farewell_shown)
    # The click comes first: the window lingers only 3 s on its own, and
    # reading the picture's 2000 cells takes a while on a busy machine.
    check(session.game.poll() is None, "the game did not keep its window open for the farewell")
    session.xdotool("mousemove", "--window", wid, "100", "100", "click", "1")
    code, out, _ = session.finish_game()
    expect_farewell(session, code, out, "the menu's k, then a click")
    problems = text_screen_problems(picture, lines, farewell_colours, console_font(session.args.font))
    check(not problems, "the farewell in the window: " + "; ".join(problems[:5]))


def scenario_terminal(session):
    """In a terminal the farewell screen is drawn with colours, and the
    cursor is left on the line below it."""
    main, secondary = pty.openpty()
    session.game = subprocess.Popen(session.command(), cwd=session.dir, env=dict(session.env, TERM="xterm"),
                                    stdin=secondary, stdout=secondary, stderr=subprocess.PIPE)
    os.close(secondary)
    session.window()
    session.xdotool("key", "x")
    time.sleep(0.5)
    session.xdotool("key", "k")
    output = b""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        ready, _, _ = select.select([main], [], [], 1)
        if not ready:
            if session.game.poll() is not None:
                break
            continue
        try:
            chunk = os.read(main, 65536)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    code = session.game.wait(timeout=TIMEOUT)
    session.game = None
    os.close(main)
    check(code == 0, f"exit code {code}")
    text = output.decode()
    plain = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", text).replace("\r", "")
    check("DZIĘKUJĘ ZA GRĘ" in plain, "no farewell box in the terminal")
    check("\x1b[0;97;40m▒" in text, "the shade is not drawn white on black")
    check("\x1b[0;30;47m" in text, "the box is not drawn black on light grey")
    lines = plain.split("\n")
    check(lines[-1] == "" and len([l for l in lines if "▒" in l]) == 24,
          "the farewell's 24 rows are not followed by the cursor's empty line")


def scenario_no_display(session):
    """With no display at all, and with SDL's drivers that show nothing or a
    driver SDL does not have, the graphics start fails and error 1 is
    reported, as on the headless host without a display adapter; one line on
    standard error says why, in SDL's words where SDL has any, and nothing
    else does (no library's line before it, where no Wayland display can be
    reached for want of XDG_RUNTIME_DIR)."""
    run, _ = session.reference("", [], no_display=True)
    expected, expected_code = run.stdout.decode(), run.returncode
    check(expected == "błąd nr. 1:brak karty graficznej\n", f"headless: {expected!r}")
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
    program = os.path.basename(session.args.game)
    for label, extra, why in [
            ("no X server", {}, "SDL found no display to show one on (only its 'offscreen' driver, which shows nothing)"),
            ("offscreen driver", {"SDL_VIDEODRIVER": "offscreen"},
             "SDL's video driver 'offscreen', asked for with SDL_VIDEODRIVER, shows nothing to anyone"),
            ("dummy driver", {"SDL_VIDEODRIVER": "dummy"},
             "SDL's video driver 'dummy', asked for with SDL_VIDEODRIVER, shows nothing to anyone"),
            ("a driver SDL does not have", {"SDL_VIDEODRIVER": "nonexistent"},
             "SDL could not start its video: nonexistent not available")]:
        run = subprocess.run([session.args.game], cwd=session.dir, env=dict(env, **extra), capture_output=True,
                             timeout=TIMEOUT)
        check(run.returncode == expected_code, f"{label}: exit code {run.returncode}, not {expected_code}")
        check(run.stdout.decode() == expected, f"{label}: {run.stdout.decode()!r}")
        check(run.stderr.decode() == f"{program}: no window: {why}\n", f"{label}: standard error {run.stderr.decode()!r}")


def scenario_no_sound(session):
    """A sound device that cannot be opened leaves the game silent, and one
    line on standard error says why in SDL's words where the device was
    asked for (SDL_AUDIODRIVER); a machine with no sound card is no error,
    and nothing is said."""
    program = os.path.basename(session.args.game)
    for label, driver, err in [
            ("a driver SDL does not have", "nonexistent",
             f"{program}: no sound: SDL could not open the sound device: Audio target 'nonexistent' not available\n"),
            ("the machine's own sound card, or none", None, "")]:
        if driver is None:
            session.env.pop("SDL_AUDIODRIVER", None)
        else:
            session.env["SDL_AUDIODRIVER"] = driver
        session.start_game()
        wid = session.window()
        x0, y0, _, _ = session.geometry(wid)
        session.shown(x0, y0, 2)
        session.xdotool("key", "x")
        time.sleep(0.5)
        session.xdotool("key", "k")
        leave_end_screen(session)
        code, out, game_err = session.finish_game()
        expect_farewell(session, code, out, label)
        check(game_err == err, f"{label}: standard error {game_err!r}")


def silent_server(path):
    """A server on the Unix socket `path` that takes connections and never
    answers."""
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(8)
    server.settimeout(TIMEOUT)
    return server


def expect_signal_ends_slow_work(session, server, doing):
    """The game, held by `server`, answers a termination signal two seconds
    later with one line on standard error saying it came while `doing`, and
    128 and the signal's number."""
    held = server.accept()[0]
    time.sleep(0.5)
    check(session.game.poll() is None, "the game ended by itself")
    asked = time.monotonic()
    session.game.send_signal(signal.SIGTERM)
    code, _, err = session.finish_game()
    took = time.monotonic() - asked
    held.close()
    program = os.path.basename(session.args.game)
    check(code == 143, f"exit code {code}")
    check(err == f"{program}: SIGTERM came while {doing}, which did not end within 2 s; ended with exit code 143\n",
          f"standard error {err!r}")
    check(2 <= took < 3, f"the game ended {took:.1f} s after the signal, not 2")


def scenario_sound_server_hangs(session):
    """A sound server that takes the connection and never answers holds the
    opening of the sound device for half a minute, in which the program can
    answer nothing: a termination signal then still ends the game two seconds
    later."""
    path = os.path.join(session.dir, "sound-server")
    server = silent_server(path)
    session.env.update(PULSE_SERVER=f"unix:{path}", SDL_AUDIODRIVER="pulseaudio")
    try:
        session.start_game()
        wid = session.window()
        x0, y0, _, _ = session.geometry(wid)
        session.shown(x0, y0, 2)  # the first picture is up: the device is opened next
        expect_signal_ends_slow_work(session, server, "opening the sound device")
    finally:
        server.close()


def scenario_display_hangs(session):
    """An X server that takes the connection and never answers holds the
    opening of the window for ever: a termination signal still ends the game
    two seconds later."""
    # A display number of our own, claimed the way X servers claim theirs.
    number = next(n for n in range(300, 400) if not os.path.exists(f"/tmp/.X{n}-lock"))
    lock = f"/tmp/.X{number}-lock"
    with open(os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444), "w") as f:
        f.write(f"{os.getpid():10d}\n")
    path = f"/tmp/.X11-unix/X{number}"
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    try:
        server = silent_server(path)
        try:
            env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
            session.game = subprocess.Popen(session.command(), cwd=session.dir,
                                            env=dict(env, DISPLAY=f":{number}"), stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE)
            expect_signal_ends_slow_work(session, server, "opening the window")
        finally:
            server.close()
    finally:
        for leftover in (path, lock):
            if os.path.exists(leftover):
                os.remove(leftover)


def scenario_stdout_full(session):
    """Standard output on a full device, or in a file that may not grow past
    a limit: the farewell cannot be written, so the run-time error report for
    it goes to standard error and its number (101) is the exit code."""
    program = session.program_name()
    limited = os.path.join(session.dir, "limited.txt")
    for label, path, limit, reason in [("a full device", "/dev/full", None, session.DISK_FULL),
                                       ("a file size limit", limited, 100, session.FILE_TOO_LARGE)]:
        if reason is None:
            continue  # no such limit on the system
        def limit_size(size=limit):
            if size is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        with open(path, "wb") as out:
            session.game = subprocess.Popen(session.command(), cwd=session.dir, env=session.env, stdout=out,
                                            stderr=subprocess.PIPE, preexec_fn=limit_size)
        session.window()
        session.xdotool("key", "x")
        time.sleep(0.5)
        session.xdotool("key", "k")
        leave_end_screen(session)  # the report stays in the window
        _, err = session.game.communicate(timeout=TIMEOUT)
        code = session.game.returncode
        session.game = None
        err = err.decode(errors="replace")
        check(code == 101, f"{label}: exit code {code} {err!r}")
        # (Libraries that make files of their own may say so too, under a limit.)
        check(re.search(r"^Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.\n" + re.escape(program) +
                        ": the text screen could not be written to standard output: " + reason + "$", err, re.M),
              f"{label}: standard error {err!r}")


def scenario_renderer_placement(session):
    """SDL's OpenGL renderer, in a window whose full screen was asked for and
    not granted (no window manager), draws the picture's rectangle where it
    belongs in the window's real size, though SDL takes the window for the
    screen's size."""
    program = subprocess.Popen([session.args.placement], env=session.env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    try:
        line = program.stdout.readline()
        if not line:
            raise Failure(f"the renderer's program ended with {program.wait()}")
        x0, y0, w, h, sdl_w, sdl_h = map(int, line.split())
        check((w, h) != (sdl_w, sdl_h), f"full screen was granted: SDL and the X server agree on {w}x{h}")
        k = min(w // WIDTH, h // HEIGHT)
        left, top = x0 + (w - WIDTH * k) // 2, y0 + (h - HEIGHT * k) // 2
        right, bottom = left + WIDTH * k - 1, top + HEIGHT * k - 1
        shot = session.screenshot()

        def colour(x, y):
            i = (y * SCREEN[0] + x) * 3
            return shot[i:i + 3]
        red = bytes.fromhex("FF0000")
        for x, y in [(left, top), (right, top), (left, bottom), (right, bottom), ((left + right) // 2, top)]:
            check(colour(x, y) == red, f"({x},{y}) of the picture's place is not drawn")
        for x, y in [(left - 1, top), (left, top - 1), (right + 1, bottom), (right, bottom + 1)]:
            check(not (0 <= x < SCREEN[0] and 0 <= y < SCREEN[1]) or colour(x, y) != red,
                  f"({x},{y}), outside the picture's place, is drawn")
    finally:
        program.stdin.close()
        program.wait(timeout=TIMEOUT)


def scenario_ppm(session):
    """Screenshots and pictures are read as binary PPMs: a small one is read
    exactly, and what a tool gives when it printed nothing or was cut short
    is a clear failure within a second, not a wait."""
    good = b"P6\n# made by hand\n2 1\n255\n" + bytes(range(6))
    check(read_ppm(good) == (2, 1, bytes(range(6))), "a 2x1 PPM is misread")

    def too_long(*_):
        raise Failure("reading the PPM did not end")
    previous = signal.signal(signal.SIGALRM, too_long)
    try:
        for label, data in [("nothing", b""), ("blanks", b" \n\t"), ("the magic alone", b"P6"),
                            ("no maximum", b"P6 2 1"), ("a comment to the end", b"P6 2 # no line end"),
                            ("text pixels", b"P3 2 1 255\n0 0 0 1 1 1\n"), ("no numbers", b"P6 a b 255\n" + bytes(6)),
                            ("too few pixels", good[:-1])]:
            signal.alarm(1)
            try:
                read_ppm(data)
            except Failure as failure:
                check("did not end" not in str(failure), f"{label}: {failure}")
                continue
            finally:
                signal.alarm(0)
            raise Failure(f"{label}: read as a picture")
    finally:
        signal.signal(signal.SIGALRM, previous)


def scenario_presenters(session):
    """Both presenters, the window's own framebuffer (what virtual X servers
    use) and the graphics card's renderer, show the battlefield at a whole
    multiple and at sizes between as the scaling gives it: every window
    pixel, the renderer's within `tolerance` of each channel (the card's
    filter rounds in its own way), so every pixel of the game, down to a
    single star, shows in its own colour."""
    _, ref = session.reference("xsa<shot:aim>", ["aim"])
    picture_png = os.path.join(session.dir, "shots", "aim.png")
    for kind, tolerance in [("surface", 0), ("renderer", 2)]:
        for size in [(1280, 960), (1000, 700), (1800, 1050), (500, 400)]:
            # Mesa's driver, unloaded when the program ends, leaves allocations
            # that LeakSanitizer can name no library of: the renderer's leaks
            # are not looked for (renderer_placement, Mesa alone, runs without
            # the sanitizers).
            env = dict(session.env, LSAN_OPTIONS="detect_leaks=0") if kind == "renderer" else session.env
            program = subprocess.Popen([session.args.scaling, kind, picture_png, str(size[0]), str(size[1])],
                                       env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
            try:
                line = program.stdout.readline()
                if not line:
                    code = program.wait()
                    check(code == 77 and kind == "renderer", f"{kind}: the presenter's program ended with {code}")
                    print(f"{kind}: no renderer that waits for the vertical blank here; not tried")
                    break
                window = tuple(map(int, line.split()))
                check(window[2:] == size, f"{kind}: the window is {window[2:]}, not {size}")
                x, y, pw, ph = picture_area(*size)
                left, top = window[0] + x, window[1] + y
                expected = scaled(ref["aim"], pw, ph)
                shot = session.screenshot()
                worst = 0
                for row, want in enumerate(expected):
                    start = ((top + row) * SCREEN[0] + left) * 3
                    got = shot[start:start + len(want)]
                    if got != want:
                        worst = max(worst, max(abs(a - b) for a, b in zip(got, want)))
                check(worst <= tolerance, f"{kind} at {size[0]}x{size[1]}: a channel {worst} off the scaling")
                expect_black_around(shot, window, (left, top, pw, ph), f"{kind} at {size[0]}x{size[1]}")
                print(f"{kind} at {size[0]}x{size[1]} ({pw}x{ph}): at most {worst} off in a channel")
            finally:
                program.stdin.close()
                err = program.stderr.read()
                program.wait(timeout=TIMEOUT)
            # The renderer makes the window's X window anew: the window's size
            # must be asked of the new one.
            check(not err, f"{kind} at {size[0]}x{size[1]}: standard error {err!r}")


def scenario_screenshot(session):
    """F8 saves the picture as the game drew it, in the folder the game runs
    in, under a name of the time: at the menu's wait the same bytes as the
    replay tool's shot of that wait in the run's recording, twice in one
    second two files; the farewell in the window as the replay tool's end
    shot. The key reaches no screen of the game, and each file is said on
    standard error."""
    _, ref = session.reference("x<shot:menu>", ["menu"])
    recording = os.path.join(session.dir, "run.rec")
    session.start_game("--record", recording)
    wid = session.window()
    x0, y0, _, _ = session.geometry(wid)
    session.xdotool("key", "x")
    session.shown(x0, y0, 2, ref["menu"])

    def made():
        return sorted(n for n in os.listdir(session.dir) if n.startswith("peltravonix-") and n.endswith(".png"))
    session.xdotool("key", "F8", "F8")
    menu_shots = wait_for("two screenshots", lambda: (lambda n: n if len(n) == 2 else None)(made()))
    session.xdotool("key", "k")
    text_shots = []
    deadline = time.monotonic() + 2.5  # the farewell stays three seconds
    while time.monotonic() < deadline and session.game.poll() is None:
        session.xdotool("key", "F8")
        time.sleep(0.3)
    code, out, err = session.finish_game()
    expect_farewell(session, code, out, "the menu's k after F8")
    text_shots = [n for n in made() if n not in menu_shots]
    check(text_shots, "no screenshot of the farewell")
    for name in made():
        check(f"screenshot saved in {os.path.join(session.dir, name)}" in err, f"{name} not said: {err!r}")
    stamps = [n[:-4].split("-", 1)[1] for n in menu_shots]
    check(stamps[0] != stamps[1] or menu_shots[1].endswith("-2.png"), f"two shots in a second: {menu_shots}")

    shots = os.path.join(session.dir, "replayed")
    os.mkdir(shots)
    subprocess.run([session.args.replay, "--play", recording, "--key-wait-shots", "--end-shot", "--shots", shots],
                   cwd=session.dir, capture_output=True, timeout=TIMEOUT)
    looks = sorted((n for n in os.listdir(shots) if n.startswith("look-")), key=lambda n: int(n[5:-4]))
    check(looks, "the replay tool saved no wait")

    def read(*path):
        with open(os.path.join(*path), "rb") as f:
            return f.read()
    menu = read(shots, looks[-1])  # the menu's wait, which k ended
    for name in menu_shots:
        check(read(session.dir, name) == menu, f"{name} is not the replay tool's shot of the menu's wait")
    end = read(shots, "end.png")
    check(any(read(session.dir, n) == end for n in text_shots), "no screenshot is the replay tool's end shot")


def tunes(samples):
    """The tunes in a sound card's samples: runs of sound between silences of
    a tenth of a second or more, each (first sample, its samples)."""
    found, start, quiet = [], None, 0
    for i, v in enumerate(samples):
        if v != 0:
            if start is None:
                start = i
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet >= 4800:
                found.append((start, samples[start:i - quiet + 1]))
                start = None
    if start is not None:
        found.append((start, samples[start:len(samples) - quiet]))
    return found


def scenario_volume(session):
    """F9 and F10 change the volume in steps of 10 % (F7 mutes and gives it
    back), kept for the next run in the settings file: the farewell's tune at
    50 % is the same samples as at 100 %, halved, not one sample earlier or
    later. A settings file that is no settings file is said and the game's
    level taken."""
    import array
    settings = os.path.join(session.env["XDG_DATA_HOME"], "peltravonix", "settings.ini")

    def sound_device_open():
        return any(name.startswith("SDLAudio") for name in threads(session.game.pid))

    def run(name, keys):
        sound = os.path.join(session.dir, name)
        session.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound)
        session.start_game()
        session.window()
        # SDL's disk driver starts its file afresh each time the device
        # opens: x cuts the title tune short, and once the device has closed
        # after it, the file holds the farewell's tune alone.
        wait_for("the sound device opened for the title tune", sound_device_open)
        session.xdotool("key", "x")
        wait_for("the sound device closed after the title tune", lambda: not sound_device_open())
        session.xdotool("key", *keys, "k")
        leave_end_screen(session)
        code, out, err = session.finish_game()
        expect_farewell(session, code, out, f"the run {name}")
        samples = array.array("h")
        with open(sound, "rb") as f:
            samples.frombytes(f.read())
        return tunes(samples.tolist()), err

    # From a damaged settings file at the game's own level, 100 %, to 50 %.
    os.makedirs(os.path.dirname(settings))
    with open(settings, "w") as f:
        f.write("volume=loud\n")
    half, err = run("half.raw", ["F9"] * 6 + ["F10"])
    check(f"{settings}: line 1: the volume is not 0 to 200 in steps of 10; the volume is the game's own" in err,
          f"a damaged settings file not said: {err!r}")
    with open(settings) as f:
        check(f.read() == "# PELTRAVONIX: the desktop game's own settings\nvolume=50\nmute=no\n",
              "the settings file does not keep 50 %")
    full, _ = run("full.raw", ["F10"] * 5 + ["F7", "F7"])  # from the 50 % kept to 100 %
    check(len(half) == 1 and len(full) == 1, f"not the farewell's tune alone: {len(half)}, {len(full)} tunes")
    half, full = half[0][1], full[0][1]
    check(len(full) == len(half), f"the farewell's tune: {len(full)} samples at 100 %, {len(half)} at 50 %")
    off = sum(1 for a, b in zip(full, half) if int(a * 50 / 100) != b)
    check(off == 0, f"the farewell's tune: {off} samples at 50 % are not half the samples at 100 %")
    check(max(map(abs, full)) > 5000, "the farewell's tune is not heard at 100 %")
    print(f"the farewell's tune: {len(full)} samples, the same at 50 %, halved")


def scenario_stop(session):
    """Ctrl+Z in the terminal (SIGTSTP) during the title tune silences the
    speaker and stops the game; continued two seconds later it goes on as if
    the stop had not been: its sound is the tune of a run without the stop,
    sample for sample, with the silence of the stop inside it, every tone
    keeping its length."""
    import array

    def sound(name, stop):
        path = os.path.join(session.dir, name)
        session.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=path)
        # A process group of its own, as a shell's job has: the system stops
        # a group that a shell could continue.
        session.start_game(process_group=0)
        samples = array.array("h")

        def heard():
            with open(path, "rb") as f:
                data = f.read()
            return any(data[:len(data) // 2 * 2])
        wait_for("the title tune", lambda: os.path.exists(path) and heard())
        if stop:
            time.sleep(0.05)
            session.game.send_signal(signal.SIGTSTP)
            state = lambda: open(f"/proc/{session.game.pid}/stat").read().rsplit(")", 1)[1].split()[0]
            wait_for("the game stopped", lambda: state() == "T", timeout=5)
            time.sleep(2)
            session.game.send_signal(signal.SIGCONT)
        time.sleep(1.5)  # the tune played out, the speaker silent since
        with open(path, "rb") as f:
            samples.frombytes(f.read())
        session.game.send_signal(signal.SIGTERM)
        code, out, _ = session.finish_game()
        expect_farewell(session, code, out, f"SIGTERM after the run {name}")
        samples = samples.tolist()
        first = next(i for i, v in enumerate(samples) if v != 0)
        last = max(i for i, v in enumerate(samples) if v != 0)
        return samples[first:last + 1]

    plain = sound("plain.raw", False)
    stopped = sound("stopped.raw", True)
    # The tune is unbroken sound: a run of silence inside it (a millisecond
    # or more) is the stop's.
    gaps, heard, run = [], [], 0
    for v in stopped + [1]:
        if v == 0:
            run += 1
            continue
        if run >= 48:
            gaps.append(run)
        else:
            heard += [0] * run
        run = 0
        heard.append(v)
    heard.pop()
    check(len(plain) == 920 * 48, f"the tune without a stop: {len(plain)} samples, not 920 ms")
    check(len(heard) == len(plain), f"the tune stopped: {len(heard)} samples heard, {len(plain)} without the stop")
    check(heard == plain, "the tune stopped is not the tune without the stop, sample for sample")
    check(gaps, "the tune stopped has no silence of the stop in it")
    print(f"the tune: {len(plain)} samples; stopped, the same, with {len(gaps)} silence(s) of "
          f"{gaps} samples inside it")


SCENARIOS = {
    "volume": scenario_volume,
    "stop": scenario_stop,
    "screenshot": scenario_screenshot,
    "presenters": scenario_presenters,
    "play": scenario_play,
    "signal": scenario_signal,
    "resize": scenario_resize,
    "threads": scenario_threads,
    "full_screen": scenario_full_screen,
    "terminal": scenario_terminal,
    "farewell": scenario_farewell,
    "no_display": scenario_no_display,
    "no_sound": scenario_no_sound,
    "sound_server_hangs": scenario_sound_server_hangs,
    "display_hangs": scenario_display_hangs,
    "stdout_full": scenario_stdout_full,
    "ppm": scenario_ppm,
    "renderer_placement": scenario_renderer_placement,
}
# Scenarios that need no X server.
WITHOUT_X = {"no_display", "display_hangs", "ppm"}


def main(scenarios=SCENARIOS, run=None):
    """Runs the scenario the command line names, of `scenarios`, with
    run(args, scenario) when given (another system's session)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(scenarios))
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--edition", required=True)
    parser.add_argument("--font", help="the 8x16 console font the game's fonts are made from (PSF)")
    parser.add_argument("--placement", help="renderer_placement, which draws with SDL's OpenGL renderer")
    parser.add_argument("--scaling", help="presenter_scaling, which shows a picture through either presenter")
    parser.add_argument("--generic-wait", action="store_true",
                        help="the game waits for events as it does on no X server (PELTRAVONIX_GENERIC_EVENT_WAIT)")
    args = parser.parse_args()
    if run is not None:
        return run(args, scenarios[args.scenario])
    return run_scenario(args, scenarios[args.scenario], args.scenario not in WITHOUT_X)


def missing_x_tools():
    """True, having said which, when a tool that the tests in a real window
    need is not installed (the test is then skipped, with 77)."""
    missing = [tool for tool in ["Xvfb", "xdotool", "convert"] if shutil.which(tool) is None]
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
    return bool(missing)


def run_scenario(args, scenario, needs_x, session_type=Session):
    """Runs one scenario in a session of its own (on its own X server when it
    needs one): 0 passed, 1 failed, 77 when a tool it needs is missing."""
    if needs_x and missing_x_tools():
        return 77
    session = session_type(args)
    try:
        if needs_x:
            session.start_x()
        scenario(session)
    except (Failure, subprocess.TimeoutExpired) as failure:
        # A program that never ended is a failure like any other, said in
        # one line rather than a traceback.
        print(f"FAILED: {failure}")
        if session.game is not None:
            session.game.kill()
            _, err = session.game.communicate()
            session.game_err = err.decode(errors="replace") if err else ""
            session.game = None
        if session.game_err:
            print("the game's standard error:\n" + session.game_err)
        return 1
    finally:
        session.stop()
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
