"""The Windows build's files as they ship, read with MinGW-w64's binutils and
ImageMagick, no Wine:

    package_test.py --program EXE --edition E --version V --icons DIR
        EXE, linked as the games are, imports only SDL2.dll and Windows' own
        DLLs, is relocatable at a random address of the whole 64-bit space
        with a data area that does not run (ASLR, DEP), and carries edition
        E's version information and the game's icon, every size showing the
        pixels of the desktop's DIR/SIZE.png.
    package_test.py --zip ZIP --version V --editions 1.0 1.01 --icons DIR
        The zip holds one folder, peltravonix-V-windows-x64, with the
        programs of the editions, each as above, SDL2.dll, which imports only
        Windows' own DLLs, and the texts with Windows' line ends: the README
        (plain ASCII), the licence and the font's notice as the repository
        has them, and the other notices. Where the games are not built yet
        (neither is in the zip), all the rest is checked and the test is
        skipped (77).
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

OBJDUMP = "x86_64-w64-mingw32-objdump"
WINDRES = "x86_64-w64-mingw32-windres"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# DLLs that every 64-bit Windows has in its system folder.
WINDOWS_DLLS = {name.lower() for name in [
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "dwmapi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll"]}
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
TEXTS = ["README.txt", "LICENSE.txt", "COPYRIGHT.txt", "THIRD-PARTY.txt", "SDL2-LICENSE.txt"]

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def pe_headers(path):
    run = subprocess.run([OBJDUMP, "-p", path], capture_output=True, text=True)
    check(run.returncode == 0, f"{path}: objdump: {run.stderr.strip()}")
    return run.stdout


def check_imports(path, allowed):
    names = re.findall(r"^\s*DLL Name: (\S+)$", pe_headers(path), re.M)
    check(names, f"{os.path.basename(path)} imports nothing")
    foreign = [name for name in names if name.lower() not in allowed]
    check(not foreign, f"{os.path.basename(path)} imports {', '.join(foreign)}, which Windows does not have")


def resources(path):
    """{(type, name): data} of a PE file's resources, read from the .res file
    that windres makes of them."""
    with tempfile.TemporaryDirectory() as folder:
        res = os.path.join(folder, "r.res")
        run = subprocess.run([WINDRES, f"--input={path}", f"--output={res}", "--output-format=res"],
                             capture_output=True, text=True)
        check(run.returncode == 0, f"{path}: windres: {run.stderr.strip()}")
        with open(res, "rb") as f:
            data = f.read()

    def ident(pos):
        if data[pos:pos + 2] == b"\xff\xff":
            return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
        end = pos
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[pos:end].decode("utf-16-le"), end + 2

    found = {}
    pos = 0
    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        kind, at = ident(pos + 8)
        name, _ = ident(at)
        if size:
            found[(kind, name)] = data[pos + header:pos + header + size]
        pos = (pos + header + size + 3) & ~3
    return found


def version_strings(block):
    """The StringFileInfo values of a VS_VERSIONINFO block."""
    values = {}

    def walk(pos, end):
        while pos < end:
            length, value_length, text = struct.unpack_from("<HHH", block, pos)
            if length == 0:
                return
            key_end = pos + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[pos + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            value_size = value_length * 2 if text else value_length
            if text and value_length:
                values[key] = block[value_at:value_at + value_size].decode("utf-16-le").rstrip("\0")
            walk((value_at + value_size + 3) & ~3, pos + length)
            pos = (pos + length + 3) & ~3
    walk(0, len(block))
    return values


def rgb(data, frame=None):
    """The RGB pixels of an image file's bytes, as ImageMagick reads them."""
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(data)
        f.flush()
        source = f.name if frame is None else f"{f.name}[{frame}]"
        run = subprocess.run(["convert", source, "-depth", "8", "rgb:-"], capture_output=True)
        check(run.returncode == 0, f"ImageMagick cannot read an icon image: {run.stderr.decode().strip()}")
        return run.stdout


def check_program(path, edition, version, icons):
    name = os.path.basename(path)
    headers = pe_headers(path)
    for flag in ["HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"]:
        check(re.search(rf"^\s+{flag}$", headers, re.M), f"{name} is not marked {flag}")
    check_imports(path, WINDOWS_DLLS | {"sdl2.dll"})

    found = resources(path)
    version_blocks = [data for (kind, _), data in found.items() if kind == RT_VERSION]
    check(len(version_blocks) == 1, f"{name} has {len(version_blocks)} version blocks")
    strings = version_strings(version_blocks[0])
    wanted = {"FileDescription": f"PELTRAVONIX {edition}", "FileVersion": edition, "ProductName": "PELTRAVONIX",
              "ProductVersion": version, "OriginalFilename": f"peltravonix-{edition}.exe"}
    for key, value in wanted.items():
        check(strings.get(key) == value, f"{name}: {key} is {strings.get(key)!r}, not {value!r}")

    groups = [data for (kind, _), data in found.items() if kind == RT_GROUP_ICON]
    check(len(groups) == 1, f"{name} has {len(groups)} icons")
    group = groups[0]
    count = struct.unpack_from("<H", group, 4)[0]
    sizes = []
    for i in range(count):
        width, _, _, _, _, bits, _, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        size = width or 256
        sizes.append(size)
        image = found.get((RT_ICON, ident))
        check(image is not None, f"{name}: the icon's {size}-pixel image is missing")
        # A PNG in place of a bitmap must be 32-bit RGBA (colour type 6).
        check(image[:8] == b"\x89PNG\r\n\x1a\n" and image[24:26] == b"\x08\x06" and bits == 32,
              f"{name}: the icon's {size}-pixel image is not a 32-bit RGBA PNG")
        with open(os.path.join(icons, f"{size}.png"), "rb") as f:
            check(rgb(image) == rgb(f.read()), f"{name}: the icon's {size}-pixel image differs from {size}.png")
    check(sizes == ICON_SIZES, f"{name}: the icon's sizes are {sizes}")


def check_zip(path, version, editions, icons):
    """The zip's contents; True when the games are in it."""
    check(os.path.exists(path), f"{path} was not made")
    folder = f"peltravonix-{version}-windows-x64/"
    programs = [f"peltravonix-{edition}.exe" for edition in editions]
    with zipfile.ZipFile(path) as z, tempfile.TemporaryDirectory() as out:
        names = z.namelist()
        outside = [n for n in names if not n.startswith(folder)]
        check(not outside, f"outside {folder}: {outside}")
        inside = {n[len(folder):] for n in names if n != folder}
        # Both games, or (until they build for Windows) neither.
        missing_games = [p for p in programs if p not in inside]
        check(len(missing_games) in (0, len(programs)), f"the zip lacks {', '.join(missing_games)}")
        expected = set(programs) | {"SDL2.dll"} | set(TEXTS)
        check(inside - set(missing_games) == expected - set(missing_games),
              f"the zip holds {sorted(inside)}, not {sorted(expected)}")
        z.extractall(out)
        here = os.path.join(out, folder)

        for text in TEXTS:
            with open(os.path.join(here, text), "rb") as f:
                data = f.read()
            check(data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n")
                  and data.count(b"\r") == data.count(b"\r\n"), f"{text}: not every line ends in CR LF")
        with open(os.path.join(here, "README.txt"), "rb") as f:
            readme = f.read()
        check(all(b < 0x80 for b in readme), "README.txt is not plain ASCII")
        for text in [b"wyniki.ini", b"%APPDATA%\\peltravonix", b"Alt+Enter"] + [p.encode() for p in programs]:
            check(text in readme, f"README.txt does not name {text.decode()}")
        for text, source in [("LICENSE.txt", "LICENSE"), ("COPYRIGHT.txt", "dist/copyright")]:
            with open(os.path.join(here, text), "rb") as f, open(os.path.join(ROOT, source), "rb") as g:
                check(f.read() == g.read().replace(b"\n", b"\r\n"), f"{text} is not {source}")

        check_imports(os.path.join(here, "SDL2.dll"), WINDOWS_DLLS)
        for edition, program in zip(editions, programs):
            if program not in missing_games:
                check_program(os.path.join(here, program), edition, version, icons)
    return not missing_games


def main():
    parser = argparse.ArgumentParser()
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--program")
    what.add_argument("--zip")
    parser.add_argument("--edition")
    parser.add_argument("--editions", nargs="+")
    parser.add_argument("--version", required=True)
    parser.add_argument("--icons", required=True)
    args = parser.parse_args()
    try:
        if args.program:
            check(os.path.exists(args.program), f"{args.program} was not made")
            check_program(args.program, args.edition, args.version, args.icons)
        elif not check_zip(args.zip, args.version, args.editions, args.icons):
            print("skipped: everything else in the zip passed, but the games are not in it: they do not build for "
                  "Windows until the desktop host has its Windows code")
            return 77
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
