"""The games' command line, and games recorded in a real window and played
back, on a virtual X server driven by xdotool.

    record_test.py SCENARIO --game PATH --replay PATH --edition 1.01

Exits with 77 (the test is skipped) when Xvfb, xdotool or ImageMagick is
missing for a scenario that needs them.
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as w  # noqa: E402
from window_test import check  # noqa: E402

USAGE_EXIT = 64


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


SCENARIOS = {
    "command_line": (scenario_command_line, False),
    "data_home": (scenario_data_home, True),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--edition", required=True)
    args = parser.parse_args()
    scenario, needs_x = SCENARIOS[args.scenario]
    missing = [tool for tool in (["Xvfb", "xdotool", "import", "convert"] if needs_x else [])
               if shutil.which(tool) is None]
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return 77
    session = w.Session(args)
    try:
        if needs_x:
            session.start_x()
        scenario(session)
    except w.Failure as failure:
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
