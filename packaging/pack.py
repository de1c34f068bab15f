#!/usr/bin/env python3
"""Packs the release archive so that the same inputs always give the same bytes.

Binaries are stripped into the archive (PE time stamp 0); texts get CR LF line ends, and a UTF-8
byte order mark when they are not plain ASCII, so that Notepad shows them right; @VERSION@ in a
text becomes the version. Entries go in name order, all dated SOURCE_DATE_EPOCH (UTC; the
earliest date a zip can hold when it is unset), with no owner or permission bits."""
import argparse
import os
import subprocess
import sys
import tempfile
import time
import zipfile

ZIP_EPOCH = (1980, 1, 1, 0, 0, 0)
FILE_ATTRIBUTE_ARCHIVE = 0x20


def entry_date():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        return ZIP_EPOCH
    return max(ZIP_EPOCH, time.gmtime(int(epoch))[:6])


def stripped(strip, path):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, os.path.basename(path))
        # the PE writer stamps the current time unless SOURCE_DATE_EPOCH says otherwise
        env = dict(os.environ, SOURCE_DATE_EPOCH="0")
        subprocess.run([strip, "--strip-all", "-o", out, path], check=True, env=env)
        with open(out, "rb") as f:
            return f.read()


def text(path, version):
    with open(path, encoding="utf-8") as f:
        body = f.read().replace("@VERSION@", version)
    body = body.replace("\r\n", "\n").replace("\n", "\r\n")
    data = body.encode("utf-8")
    return data if body.isascii() else b"\xef\xbb\xbf" + data


def pair(spec):
    name, sep, path = spec.partition("=")
    if not sep or not name or not path:
        raise argparse.ArgumentTypeError(f"expected NAME=PATH, got {spec!r}")
    return name, path


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--strip", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--binary", type=pair, action="append", default=[], help="NAME=PATH, stripped")
    ap.add_argument("--text", type=pair, action="append", default=[], help="NAME=PATH, CR LF")
    ap.add_argument("--file", type=pair, action="append", default=[], help="NAME=PATH, as it is")
    args = ap.parse_args()

    entries = {}
    for name, path in args.binary:
        entries[name] = stripped(args.strip, path)
    for name, path in args.text:
        entries[name] = text(path, args.version)
    for name, path in args.file:
        with open(path, "rb") as f:
            entries[name] = f.read()
    if len(entries) != len(args.binary) + len(args.text) + len(args.file):
        sys.exit("pack: the same name given twice")

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    tmp = args.out + ".part"
    date = entry_date()
    with zipfile.ZipFile(tmp, "w") as zf:
        for name in sorted(entries, key=str.lower):
            info = zipfile.ZipInfo(name, date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode bits
            # The MS-DOS "archive" attribute, as Windows writes it. Not 0: zipfile puts the Unix
            # mode 0600 into an entry whose attributes are 0.
            info.external_attr = FILE_ATTRIBUTE_ARCHIVE
            zf.writestr(info, entries[name], compresslevel=9)
    os.replace(tmp, args.out)
    print(f"pack: {args.out} ({len(entries)} files)")


if __name__ == "__main__":
    main()
