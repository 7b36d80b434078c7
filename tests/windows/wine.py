"""Programs built for Windows, run under Wine in a real window on a virtual
X server: a Session of tests/window/window_test.py whose program is a .exe.

WineSession has the Session's methods and their meaning (start_x, command,
start_game, finish_game, window, geometry, screenshot, shown, xdotool,
close_window, stop), so a scenario written for the Linux programs can be
given a .exe: args.game is then the .exe. Its X server keeps the window
states that a window manager would (window_states.py), which Wine waits two
seconds for at each window's end. Each session makes a Wine prefix of its own in
its temporary folder, quietly (no Mono or Gecko installer is offered) and
timed (boot_seconds): a copy of the prefix that PELTRAVONIX_WINE_PREFIX
names where one is there (the tests' fixture windows.prefix boots it,
with `wine.py prefix`, and keeps it while Wine stays the same), else booted afresh; finish_game also keeps standard output's bytes as the
program wrote them (game_out). Wine's own messages are turned off.

    from wine import WineSession, missing_wine_tools

Run as a program, it plays one of the window tests' scenarios that apply on
Windows with a .exe (the others are POSIX signals, the terminal, threads and
system calls of Linux, X servers and sound servers that hang):

    wine.py SCENARIO --game PATH.exe --replay PATH --edition 1.01 [--font PATH]
    wine.py prefix      (boots the prefix PELTRAVONIX_WINE_PREFIX names for copying)
"""

import fcntl
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import window_test as wt  # noqa: E402
from window_test import check  # noqa: E402


def _first(*candidates):
    for candidate in candidates:
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


# Debian keeps wine64 and its server outside the path.
WINE = _first(shutil.which("wine64"), "/usr/lib/wine/wine64", shutil.which("wine"))
WINESERVER = _first(shutil.which("wineserver"), "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver")


def missing_wine_tools():
    """True, having said which, when Wine or a tool of the real window tests
    is missing (the test is then skipped, with 77)."""
    if wt.missing_x_tools():
        return True
    if WINE is None or WINESERVER is None:
        print("skipped: Wine is not installed (the Debian package wine64)")
        return True
    return False


def windows_path(path):
    """The Windows name of a Linux path under Wine, whose drive Z: is /."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# In a prefix booted for copying: the version of the Wine that booted it,
# written once it is whole.
PREFIX_MADE = "made-by-wine"


def link_or_copy(source, target):
    """A hard link, or a copy where the two lie on different file systems."""
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def copy_prefix(template, prefix):
    """A booted prefix's copy: its files in drive_c (the system's DLLs,
    700 MB, which no program here writes) linked, the registry and the rest
    of the top copied, as the sessions' own Wine writes them."""
    os.mkdir(prefix)
    for name in os.listdir(template):
        source, target = os.path.join(template, name), os.path.join(prefix, name)
        if name == "drive_c":
            shutil.copytree(source, target, symlinks=True, copy_function=link_or_copy)
        elif os.path.isdir(source) and not os.path.islink(source):
            shutil.copytree(source, target, symlinks=True)
        else:
            shutil.copy2(source, target, follow_symlinks=False)


class WineSession(wt.Session):
    # Windows has no file size limit of a process (a Linux one kills Wine).
    DISK_FULL, FILE_TOO_LARGE = "Disk full", None

    def __init__(self, args):
        super().__init__(args)
        self.prefix = os.path.join(self.dir, "wine")
        self.boot_seconds = None
        self.game_out = b""
        self.window_states = None

    def start_x(self):
        """The X server with the window states that Wine waits for kept
        (window_states.py), then a fresh Wine prefix on it."""
        super().start_x()
        self.window_states = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "window_states.py")],
            env=self.env, stdout=subprocess.PIPE, text=True)
        check(self.window_states.stdout.readline() == "ready\n", "window_states.py did not start")
        self.env.update(WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        # On a copy of a booted prefix, wineboot only starts the prefix's
        # server and services (under a second, against 5 to 10 s to make
        # one), which every program started later finds running: without
        # them each start and end of a game takes 2 s longer.
        start = time.monotonic()
        template = os.environ.get("PELTRAVONIX_WINE_PREFIX")
        if template and os.path.isfile(os.path.join(template, PREFIX_MADE)):
            copy_prefix(template, self.prefix)
        self.boot()
        self.boot_seconds = time.monotonic() - start

    def boot(self):
        # Its messages go to a file: the prefix's processes that it leaves
        # running would hold a pipe open.
        log = os.path.join(self.dir, "wineboot.log")
        with open(log, "wb") as out:
            boot = subprocess.run([WINE, "wineboot", "--init"], env=self.env, stdout=out, stderr=out,
                                  timeout=wt.TIMEOUT * 3)
        with open(log, "rb") as out:
            check(boot.returncode == 0, f"wineboot failed ({boot.returncode}): {out.read().decode(errors='replace')}")

    def command(self, *options):
        return [WINE, os.path.abspath(self.args.game), *options]

    def finish_game(self):
        out, err = self.game.communicate(timeout=wt.TIMEOUT)
        code = self.game.returncode
        self.game = None
        self.game_out = out
        self.game_err = err.decode(errors="replace")
        return code, out.decode(errors="replace"), self.game_err

    def program_name(self):
        return os.path.splitext(os.path.basename(self.args.game))[0]

    def expect_event_wait(self, how):
        """The game waits for a key without using the processor (the Windows
        wait is the system's, not a system call of Linux to look for)."""
        def cpu_seconds():
            with open(f"/proc/{self.game.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

        def idle():
            before = cpu_seconds()
            time.sleep(1)
            return cpu_seconds() - before < 0.05
        wt.wait_for(f"{how}: the game waiting for a key without using the processor", idle)

    def stop(self):
        """Every process of the prefix ended, its server too, then the X
        server, then the folder."""
        if self.game is not None and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.env is not None and os.path.isdir(self.prefix):
            subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True, timeout=wt.TIMEOUT)
            subprocess.run([WINESERVER, "-w"], env=self.env, capture_output=True, timeout=wt.TIMEOUT)
        if self.window_states is not None:
            self.window_states.kill()
            self.window_states.wait()
            self.window_states.stdout.close()
        super().stop()


def run_scenario(args, scenario):
    """Runs one scenario in a WineSession of its own: 0 passed, 1 failed, 77
    when Wine or an X tool is missing."""
    if missing_wine_tools():
        return 77
    return wt.run_scenario(args, scenario, True, WineSession)


def with_fast_clock(scenario):
    """`scenario` with the game's clock ten times as fast, for one that
    times nothing of the game's: its final screen stays 0.3 s in the window
    after the menu's k, not 3 s."""
    def run(session):
        session.env["PELTRAVONIX_TEST_CLOCK_RATE"] = "10"
        scenario(session)
    return run


# The window tests' scenarios that apply to a program for Windows.
SCENARIOS = {"play": wt.SCENARIOS["play"], "farewell": wt.SCENARIOS["farewell"],
             **{name: with_fast_clock(wt.SCENARIOS[name]) for name in ["resize", "full_screen", "stdout_full"]}}

def make_prefix():
    """Boots the prefix that PELTRAVONIX_WINE_PREFIX names for the sessions
    to copy, unless the same Wine booted it before: 0 done, 77 when Wine or
    an X tool is missing. Test runs side by side in one build folder take
    turns at it; the one that finds it made keeps it."""
    if missing_wine_tools():
        return 77
    template = os.environ.get("PELTRAVONIX_WINE_PREFIX")
    if not template:
        print("wine.py prefix: PELTRAVONIX_WINE_PREFIX names no folder to boot the prefix in")
        return 64
    wine = subprocess.run([WINE, "--version"], capture_output=True, text=True, timeout=wt.TIMEOUT).stdout
    marker = os.path.join(template, PREFIX_MADE)
    with open(template + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isfile(marker):
            with open(marker) as f:
                if f.read() == wine:
                    print(f"the prefix that {wine.strip()} booted before is kept")
                    return 0
        shutil.rmtree(template, ignore_errors=True)
        session = WineSession(None)
        session.prefix = template
        try:
            session.start_x()
        finally:
            session.stop()
        with open(marker, "w") as f:
            f.write(wine)
    print(f"the prefix booted in {session.boot_seconds:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(make_prefix() if sys.argv[1:] == ["prefix"] else wt.main(SCENARIOS, run_scenario))
