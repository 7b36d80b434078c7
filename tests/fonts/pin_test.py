"""The font pin, run as the build runs it: fontgen makes the glyph tables from
two small fonts made here, then the pin check compares fonts and glyphs with
the pins taken from the first pair.

  pin_test.py --fontgen FONTGEN --check fonts_pinned.cmake --cmake CMAKE

A font whose glyphs for the game's bytes differ stops with an error naming
the table, the font file and the bytes; a font that differs only in a glyph
the game does not use is named with its checksums and goes through, the
generated tables as before.
"""
import argparse
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

# Every code point of the game's code page lies in these ranges.
COVERED = [(0x0001, 0x02FF), (0x2000, 0x266F)]
UNUSED = 0x4E00  # a code point outside the code page


def glyph(height, pattern):
    return bytes((pattern + 17 * row) & 0xFF for row in range(height))


def psf2(height, glyphs):
    """A PSF2 font 8 pixels wide: `glyphs` is a list of (bitmap, code points),
    the first glyph of a code point being the one it takes."""
    header = struct.pack("<4sIIIIIII", b"\x72\xb5\x4a\x86", 0, 32, 1, len(glyphs), height, height, 8)
    bitmaps = b"".join(bitmap for bitmap, _ in glyphs)
    table = b"".join("".join(map(chr, cps)).encode() + b"\xff" for _, cps in glyphs)
    return header + bitmaps + table


def font(height, a=0x41, a_ogonek=0x42, unused=0x43):
    """A font with its own glyphs for 'A' (byte 0x41) and 'ą' (byte 0xA5), one
    for a code point the game never shows, and one for all the rest."""
    rest = [cp for first, last in COVERED for cp in range(first, last + 1) if cp not in (0x41, 0x105)]
    return psf2(height, [(glyph(height, a), [0x41]), (glyph(height, a_ogonek), [0x105]),
                         (glyph(height, unused), [UNUSED]), (glyph(height, 0x10), rest)])


class Pin:
    def __init__(self, args, work):
        self.args, self.work = args, work

    def run(self, name, font8, font16, pin=None):
        """Writes the two fonts, makes the tables and runs the check (or pins
        them); returns the exit status, what it printed, the tables it put in
        place (None if none) and the fonts' paths by FONT8 and FONT16."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        paths = {}
        for key, data in (("FONT8", font8), ("FONT16", font16)):
            paths[key] = os.path.join(folder, key.lower() + ".psf")
            with open(paths[key], "wb") as f:
                f.write(data)
        generated = os.path.join(folder, "fonts.cpp.new")
        output = os.path.join(folder, "fonts.cpp")
        made = subprocess.run([self.args.fontgen, paths["FONT8"], paths["FONT16"], generated],
                              capture_output=True, text=True)
        if made.returncode != 0:
            sys.exit(f"{name}: fontgen failed: {made.stderr}")
        defines = [f"-DGENERATED={generated}", f"-DOUTPUT={output}", f"-DPINNED={self.pinned}"]
        if pin:
            defines.append("-DPIN=ON")
        else:
            for key, path in paths.items():
                defines += [f"-D{key}={path}", f"-D{key}_SHA256={self.sums[key]}"]
        checked = subprocess.run([self.args.cmake, *defines, "-P", self.args.check], capture_output=True, text=True)
        kept = None
        if os.path.exists(output):
            with open(output, encoding="utf-8") as f:
                kept = f.read()
        return checked.returncode, checked.stdout + checked.stderr, kept, paths

    def pin(self, font8, font16):
        self.pinned = os.path.join(self.work, "fonts.pinned")
        self.sums = {"FONT8": hashlib.sha256(font8).hexdigest(), "FONT16": hashlib.sha256(font16).hexdigest()}
        status, said, _, _ = self.run("pin", font8, font16, pin=True)
        if status != 0:
            sys.exit(f"pinning failed: {said}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fontgen", required=True)
    parser.add_argument("--check", required=True)
    parser.add_argument("--cmake", required=True)
    args = parser.parse_args()
    failures = []

    def expect(what, ok, said):
        if not ok:
            failures.append(f"{what}\n--- the check said:\n{said}")

    with tempfile.TemporaryDirectory(prefix="peltravonix-pin-") as work:
        pin = Pin(args, work)
        pin.pin(font(8), font(16))

        status, said, same, _ = pin.run("same", font(8), font(16))
        expect("the pinned fonts go through", status == 0 and same is not None, said)
        expect("the pinned fonts are not reported", "pinned" not in said, said)

        status, said, kept, paths = pin.run("unused", font(8), font(16, unused=0x99))
        changed = hashlib.sha256(font(16, unused=0x99)).hexdigest()
        expect("a changed glyph the game does not use goes through", status == 0, said)
        expect("... with the tables as before", kept == same, said)
        expect("... naming the font file and both checksums",
               f"{paths['FONT16']}: sha256 {changed}, pinned {pin.sums['FONT16']}" in said, said)
        expect("... not the unchanged one", paths["FONT8"] + ":" not in said, said)
        expect("... saying the game's glyphs are unchanged", "the glyphs the game uses are unchanged" in said, said)

        cases = [
            ("an 8x8 'A'", font(8, a=0x99), font(16), "kFont8x8 (from {FONT8}): the glyphs of bytes 0x41", "FONT8"),
            ("an 8x16 'ą'", font(8), font(16, a_ogonek=0x99),
             "kFont8x16 (from {FONT16}, short glyphs from {FONT8}): the glyphs of bytes 0xa5", "FONT16"),
        ]
        for what, font8, font16, message, key in cases:
            status, said, kept, paths = pin.run(key.lower() + "-used", font8, font16)
            expect(f"{what} changed stops the check", status != 0 and kept is None, said)
            expect("... naming the table, the font file and the byte", message.format(**paths) in said, said)
            changed = hashlib.sha256(font8 if key == "FONT8" else font16).hexdigest()
            expect("... and the file's checksums", f"{paths[key]}: sha256 {changed}, pinned {pin.sums[key]}" in said,
                   said)

    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
