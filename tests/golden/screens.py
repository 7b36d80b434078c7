#!/usr/bin/env python3
"""The key screens as the player sees them, kept here and compared byte for byte.

One fixed game is replayed on the headless host (fixed seed, fixed keys, a
small score file): it visits the title, the menu, the difficulty screen, a
night and a day battlefield, the end of round 1, all 20 rounds to the end of
the game, the score table and the farewell. Every screen's shot (a 16-colour
indexed PNG) and the texts of the round end, game end and score table (as the
game draws them, read from the trace) and of the farewell (as printed) must be
the files kept in this folder, byte for byte. Both editions show the same
screens but the farewell, which names the edition: the farewell has a file per
edition, everything else one file for both.

  screens.py check --replay EDITION TOOL --out DIR
      Replays the game and compares. A screen that differs leaves, in DIR,
      what the tool made now (NAME.png, NAME.txt) and for a picture also
      NAME.diff.png: the picture now, dimmed, with the pixels that differ in
      magenta.

  screens.py update --replay 1.01 TOOL --replay 1.0 TOOL --out DIR
      Makes the kept files again, deliberately, after a change that is meant
      to change what a screen shows: `cmake --build build --target
      golden-screens` runs it with both editions' replay tools. The editions
      must agree on every screen they share.
"""

import argparse
import difflib
import json
import os
import struct
import subprocess
import sys
import zlib

GOLDEN = os.path.dirname(os.path.abspath(__file__))

SEED = 8  # round 1 is night, round 2 day, and the player is never hit in 20 rounds
# Every exchange is played with the aim left as it starts (Space fires), and
# ended with "x". No key here has an extended code, so each key is one
# character read; a shot in front of a key is the screen that reads that key.
EXCHANGE = "<space>x"
ROUND = EXCHANGE * 2
KEYS = ("<shot:title>x<shot:menu>s<shot:difficulty>a"
        "<shot:battlefield-night>" + ROUND + "<shot:round-end>n"
        "<shot:battlefield-day>" + ROUND + "n" +
        (ROUND + "n") * 17 +
        ROUND + "<shot:game-end>m<shot:score-table>xk")
# Two games stored before this one, so the table sorts.
SCORE_FILE = b"7\r\n12\r\n"

# The screens whose texts are kept as well, from the game's own calls.
TEXT_SCREENS = ("round-end", "game-end", "score-table")


def key_reads_of_shots(keys):
    """The shot names by the number of the key read (from 1) at which each is taken."""
    shots, pending, reads, i = {}, [], 0, 0
    while i < len(keys):
        if keys[i] == "<":
            end = keys.index(">", i)
            item, i = keys[i + 1:end], end + 1
            if item.startswith("shot:"):
                pending.append(item[5:])
                continue
            if item != "space":
                raise ValueError(f"<{item}>: this script keeps to keys of one character")
        else:
            i += 1
        reads += 1
        for name in pending:
            shots[name] = reads
        pending = []
    return shots


def screen_texts(trace_path, keys):
    """The texts each of TEXT_SCREENS draws, one "(x, y) text" a line, from the trace."""
    wanted = {read: name for name, read in key_reads_of_shots(keys).items() if name in TEXT_SCREENS}
    texts, screen, reads = {}, [], 0
    with open(trace_path, encoding="utf-8") as trace:
        for line in trace:
            if '"op":"ClearDevice"' in line:
                screen = []
            elif '"op":"OutTextXY"' in line:
                call = json.loads(line)
                screen.append(f"({call['x']}, {call['y']}) {call['text']}\n")
            elif '"op":"ReadKey"' in line:
                reads += 1
                if reads in wanted:
                    texts[wanted[reads]] = "".join(screen)
    return texts


def replay(edition, tool, out):
    """Plays the game with the edition's replay tool in out/run-EDITION; returns {file name: bytes}."""
    run = os.path.join(out, "run-" + edition)
    os.makedirs(run, exist_ok=True)
    with open(os.path.join(run, "wyniki.ini"), "wb") as scores:
        scores.write(SCORE_FILE)
    done = subprocess.run([os.path.abspath(tool), "--seed", str(SEED), "--keys", KEYS, "--shots", run, "--end-shot",
                           "--trace", "trace.jsonl"], cwd=run, capture_output=True, timeout=120)
    if done.returncode != 0 or done.stderr:
        sys.exit(f"{tool} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    files = {}
    for name in key_reads_of_shots(KEYS):
        with open(os.path.join(run, name + ".png"), "rb") as shot:
            files[name + ".png"] = shot.read()
    with open(os.path.join(run, "end.png"), "rb") as shot:
        files[f"farewell-{edition}.png"] = shot.read()
    files[f"farewell-{edition}.txt"] = done.stdout
    for name, text in screen_texts(os.path.join(run, "trace.jsonl"), KEYS).items():
        files[name + ".txt"] = text.encode("utf-8")
    missing = [name for name in TEXT_SCREENS if name + ".txt" not in files]
    if missing:
        sys.exit(f"{tool}: no key was read at the screens {missing}")
    return files


def read_png(data):
    """(width, height, rows of colours as (r, g, b)) of an indexed PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, palette = 8, b"", []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            if colour_type != 3 or body[12] != 0:
                raise ValueError("not an indexed, non-interlaced PNG")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 1] if x else 0
            up, corner = prior[x], prior[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        per_byte = 8 // depth
        indices = [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                   for x in range(width)]
        rows.append([palette[i] for i in indices])
        prior = line
    return width, height, rows


def write_diff_png(path, rows, differs):
    """The picture `rows` dimmed to a third, magenta at the (x, y) in `differs`."""
    palette = {(255, 0, 255): 0}
    data = bytearray()
    for y, row in enumerate(rows):
        data.append(0)
        for x, rgb in enumerate(row):
            shown = (255, 0, 255) if (x, y) in differs else tuple(c // 3 for c in rgb)
            data.append(palette.setdefault(shown, len(palette)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 3, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", bytes(sum(palette, ()))) +
                  chunk(b"IDAT", zlib.compress(bytes(data), 9)) + chunk(b"IEND", b""))


def explain_png(name, kept, now, out):
    """Why the picture `now` is not the one kept; leaves NAME.diff.png in `out` where pixels differ."""
    kept_w, kept_h, kept_rows = read_png(kept)
    now_w, now_h, now_rows = read_png(now)
    if (kept_w, kept_h) != (now_w, now_h):
        return f"{name}: {now_w}x{now_h} pixels, kept {kept_w}x{kept_h}"
    differs = {(x, y) for y in range(now_h) for x in range(now_w) if kept_rows[y][x] != now_rows[y][x]}
    if not differs:
        return f"{name}: the same pixels, written differently (another PNG encoder?): make the kept files again"
    write_diff_png(os.path.join(out, name[:-4] + ".diff.png"), now_rows, differs)
    xs, ys = [x for x, _ in differs], [y for _, y in differs]
    x, y = min(differs, key=lambda p: (p[1], p[0]))
    return (f"{name}: {len(differs)} of its pixels differ, within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}; "
            f"the first at ({x}, {y}) is #{bytes(now_rows[y][x]).hex()}, kept #{bytes(kept_rows[y][x]).hex()}; "
            f"see {os.path.join(out, name[:-4] + '.diff.png')}")


def check(edition, tool, out):
    files = replay(edition, tool, out)
    faults = []
    for name, now in sorted(files.items()):
        # What an earlier check left goes first.
        for left in (name, name[:-4] + ".diff.png"):
            if os.path.exists(os.path.join(out, left)):
                os.remove(os.path.join(out, left))
        path = os.path.join(GOLDEN, name)
        if not os.path.exists(path):
            faults.append(f"{name}: no kept file {path}")
            continue
        with open(path, "rb") as f:
            kept = f.read()
        if kept == now:
            continue
        with open(os.path.join(out, name), "wb") as f:
            f.write(now)
        if name.endswith(".png"):
            faults.append(explain_png(name, kept, now, out) + f"; now {os.path.join(out, name)}")
        else:
            diff = difflib.unified_diff(kept.decode("utf-8").splitlines(True), now.decode("utf-8").splitlines(True),
                                        f"kept {name}", f"now {name}")
            faults.append(f"{name} differs; now {os.path.join(out, name)}:\n" + "".join(diff))
    for fault in faults:
        print(f"edition {edition}: {fault}")
    if faults:
        print("If the change is meant, make the kept files again: cmake --build build --target golden-screens")
    return not faults


def update(tools, out):
    made = {}
    for edition, tool in tools:
        for name, data in replay(edition, tool, out).items():
            if name in made and made[name] != data:
                sys.exit(f"the editions differ on {name}: it needs a file per edition")
            made[name] = data
    for name, data in made.items():
        with open(os.path.join(GOLDEN, name), "wb") as f:
            f.write(data)
        print(f"{os.path.join(GOLDEN, name)}: {len(data)} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("check", "update"))
    parser.add_argument("--replay", nargs=2, action="append", required=True, metavar=("EDITION", "TOOL"))
    parser.add_argument("--out", required=True, help="folder for the runs and what differs")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if args.command == "update":
        update(args.replay, args.out)
        return 0
    return 0 if all([check(edition, tool, args.out) for edition, tool in args.replay]) else 1


if __name__ == "__main__":
    sys.exit(main())
