"""The installed game started as the desktop's menu starts it, on a virtual X
server: the menu entry's Exec line, standard output and error not a
terminal, the home folder as the current directory. It plays a game to the
score table with xdotool, checks that the score lands in the data folder,
that the farewell then stands in the window exactly as the PC showed it,
and that the window carries the installed icon. Prints the time from the
command to the first picture. Exits with 2 when the computer won the game
(nothing is stored then; the caller plays again).

    play_installed.py DESKTOP_FILE ICON_PNG
"""

import os
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import window_test as w  # noqa: E402

FONT = "/usr/share/consolefonts/Uni2-VGA16.psf.gz"
SKY = bytes.fromhex("5555FF")  # the title's light blue
KEYS = ["space", "k"]  # every screen of a game takes or ignores both


class Lost(Exception):
    """The game ended before a score was stored: the computer hit first."""


class Args:
    edition = None


def exec_line(desktop_file):
    for line in open(desktop_file, encoding="utf-8"):
        if line.startswith("Exec="):
            return shlex.split(line[len("Exec="):].strip())
    raise w.Failure(f"{desktop_file} has no Exec line")


def window_icon(session, wid):
    """The window's _NET_WM_ICON as (width, height, 0xAARRGGBB values)."""
    text = subprocess.run(["xprop", "-id", wid, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                          env=session.env, capture_output=True, text=True, timeout=w.TIMEOUT).stdout
    values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
    return values[0], values[1], values[2:]


def png_argb(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    width, height, rgb = w.read_ppm(ppm)
    return width, height, [0xFF000000 | int.from_bytes(rgb[i:i + 3], "big") for i in range(0, len(rgb), 3)]


def main():
    desktop_file, icon_png = sys.argv[1], sys.argv[2]
    command = exec_line(desktop_file)
    Args.edition = command[0].rsplit("-", 1)[1]
    session = w.Session(Args)
    try:
        session.start_x()
        home = session.dir
        data = os.path.join(home, "data")  # not there yet: the game makes it
        env = dict(session.env, HOME=home, XDG_DATA_HOME=data,
                   PATH="/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games")
        session.env = env
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            started = time.monotonic()
            game = subprocess.Popen(command, cwd=home, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            session.game = game
            wid = session.window()
            x0, y0, _, _ = session.geometry(wid)
            w.wait_for("the title", lambda: (lambda p: p is not None and p.at(0, 0) == SKY)(
                session.picture_in(session.screenshot(), x0, y0, 2)))
            first_picture = time.monotonic() - started

            width, height, icon = window_icon(session, wid)
            w.check((width, height, icon) == png_argb(icon_png), f"the window's icon is not {icon_png}")

            session.xdotool("key", "x")
            session.xdotool("key", "s")
            session.xdotool("key", "a")
            scores = os.path.join(data, "peltravonix", "wyniki.ini")
            pressed = 0
            end = time.monotonic() + 300
            while not (os.path.exists(scores) and os.path.getsize(scores) > 0):
                if game.poll() is not None:
                    raise Lost()
                w.check(time.monotonic() < end, "no score stored after five minutes of play")
                session.xdotool("key", KEYS[pressed % 2])
                pressed += 1
                time.sleep(0.4)
            with open(scores, "rb") as f:
                stored = f.read()
            w.check(stored.endswith(b"\r\n") and stored[:-2].isdigit(), f"the score file holds {stored!r}")
            w.check(not os.path.exists(os.path.join(home, "wyniki.ini")), "a score file in the home folder")

            # The table's two keys, the second the menu's: leave. Keys already
            # pressed may have done that, and a key pressed while the farewell
            # stands would take it away: first a look, then one key at a time,
            # until the farewell is seen in the window. It is checked against what the
            # game wrote to standard output once it has ended.
            def farewell_shown():
                picture = session.picture_in(session.screenshot(), x0, y0, 2)
                box = (w.WIDTH // 2, w.TEXT_TOP + 10 * 16 + 8)
                return picture if picture is not None and picture.at(*box) == w.GREY else None
            picture = None
            for attempt in range(3):
                if attempt > 0:
                    session.xdotool("key", "k")
                try:
                    picture = w.wait_for("the farewell in the window", farewell_shown, timeout=5)
                except w.Failure:
                    pass
                if picture is not None or game.poll() is not None:
                    break
            w.check(picture is not None, "the farewell was not seen in the window")
            session.xdotool("key", "x")  # ends the farewell's three seconds
            code = game.wait(timeout=w.TIMEOUT)
            session.game = None
            out.seek(0)
            err.seek(0)
            output, errors = out.read().decode(), err.read().decode(errors="replace")
        w.check(code == 0, f"exit code {code}; standard error:\n{errors}")
        w.check("DZIĘKUJĘ ZA GRĘ" in output, f"the farewell is not on standard output:\n{output}")
        problems = w.text_screen_problems(picture, output.split("\n"), w.farewell_colours, w.console_font(FONT))
        w.check(not problems, "the farewell in the window: " + "; ".join(problems[:5]))
        print(f"score {stored[:-2].decode()} stored in {scores}; {pressed} keys of play")
        print(f"first picture {first_picture:.2f} s after the menu's command")
    except Lost:
        print("the computer won the game, so nothing was stored")
        return 2
    except w.Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        session.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
