#!/usr/bin/env python3
"""Fails when a Windows file imports a function that the oldest Windows it claims lacks.

The claim is the subsystem version in the file's PE header (5.1: Windows XP). What that Windows
lacks is read from the mingw-w64 headers themselves: the functions they declare with _WIN32_WINNT
at the newest Windows they know but hide with _WIN32_WINNT at the claimed version. Imports that
no header declares (the C run time's own entry points) are not judged.
Usage: old_windows_imports.py FILE...   (prints "ok:" or "FAIL:" lines; exit 1 on a failure)"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The headers of every DLL the programs may import (tests/e2e/player_imports.sh names them).
HEADERS = ["windows.h", "commctrl.h", "commdlg.h", "mmsystem.h", "shellapi.h", "shlobj.h", "shlwapi.h",
           "objbase.h", "oleauto.h", "winver.h"]
TOOLS = {"pei-i386": "i686-w64-mingw32", "pei-x86-64": "x86_64-w64-mingw32"}


def compiler(prefix):
    for suffix in ("-gcc", "-gcc-win32", "-gcc-posix"):
        if shutil.which(prefix + suffix):
            return prefix + suffix
    sys.exit(f"old_windows_imports: no {prefix} C compiler")


def declared(cc, defines):
    """The names of the functions the headers declare under DEFINES (GCC's -aux-info list)."""
    with tempfile.TemporaryDirectory() as tmp:
        src, aux = os.path.join(tmp, "h.c"), os.path.join(tmp, "h.aux")
        with open(src, "w") as f:
            f.writelines(f"#include <{h}>\n" for h in HEADERS)
        subprocess.run([cc, *defines, "-fsyntax-only", "-aux-info", aux, src], check=True)
        with open(aux, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    names = set()
    for line in lines:
        decl = line.partition("*/")[2]
        # the name is the first identifier before its parameter list: "T (*name (int)) (void)" too
        m = re.search(r"([A-Za-z_]\w*) \((?!\*)", decl)
        if m:
            names.add(m.group(1))
    return names


def hidden(cc, version, cache={}):
    key = (cc, version)
    if key not in cache:
        newest = declared(cc, ["-DNTDDI_VERSION=WDK_NTDDI_VERSION"])
        old = declared(cc, [f"-D_WIN32_WINNT=0x{version:04x}", f"-DWINVER=0x{version:04x}"])
        cache[key] = newest - old
    return cache[key]


def pe(prefix, path):
    text = subprocess.run([prefix + "-objdump", "-p", path], check=True, capture_output=True, text=True).stdout
    major = int(re.search(r"^MajorSubsystemVersion\s+(\d+)", text, re.M).group(1))
    minor = int(re.search(r"^MinorSubsystemVersion\s+(\d+)", text, re.M).group(1))
    imports, dll = [], None
    for line in text.splitlines():
        if m := re.match(r"\s*DLL Name: (\S+)", line):
            dll = m.group(1)
        elif dll and (m := re.match(r"\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", line)):
            imports.append((dll, m.group(1)))
        elif not line.strip():
            dll = None
    return major << 8 | minor, imports


def main(paths):
    failed = 0
    for path in paths:
        head = subprocess.run(["x86_64-w64-mingw32-objdump" if shutil.which("x86_64-w64-mingw32-objdump") else "i686-w64-mingw32-objdump", "-f", path], capture_output=True, text=True).stdout
        fmt = re.search(r"file format (\S+)", head)
        prefix = TOOLS.get(fmt.group(1) if fmt else "")
        if not prefix:
            print(f"FAIL: {path}: not a Windows file")
            failed += 1
            continue
        version, imports = pe(prefix, path)
        if not imports:
            print(f"FAIL: {path}: no imports read")
            failed += 1
            continue
        lacking = hidden(compiler(prefix), version)
        bad = [f"{dll}!{name}" for dll, name in imports if name in lacking]
        label = f"{os.path.basename(path)} (claims Windows {version >> 8}.{version & 0xff})"
        if bad:
            print(f"FAIL: {label} imports what that Windows lacks: {' '.join(bad)}")
            failed += 1
        else:
            print(f"ok: {label}: {len(imports)} imports, none newer")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.splitlines()[-1])
    sys.exit(main(sys.argv[1:]))
