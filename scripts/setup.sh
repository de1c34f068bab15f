#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (as root); a no-op when all is present.
# The 64-bit wine, compiler and GStreamer plugins serve machines whose kernel runs no 32-bit programs:
# there the everyday Windows tests run a 64-bit build of the same sources under wine64, and the
# shipped 32-bit files run under 32-bit wine emulated by qemu-user (from bookworm-backports).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS="cmake make g++ googletest libgtest-dev pxlib-dev clang libclang-rt-14-dev
      g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
      wine wine32:i386 wine64 fonts-wine
      gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
      gstreamer1.0-plugins-ugly:i386 gstreamer1.0-libav:i386
      g++-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-win32 gstreamer1.0-plugins-base:amd64 gstreamer1.0-plugins-good:amd64
      gstreamer1.0-plugins-ugly:amd64 gstreamer1.0-libav:amd64
      xvfb xdotool x11-utils imagemagick pulseaudio pulseaudio-utils sox lame ffmpeg locales python3
      clang-format"
missing=""
dpkg --print-foreign-architectures | grep -qx i386 || { dpkg --add-architecture i386; missing="i386"; }
for p in $PKGS; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing:$missing"
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $PKGS
fi
# Wine reads Unix file names in the locale's character set: without the generated UTF-8
# locales, file names beyond ASCII reach a program run with LC_ALL=ru_RU.UTF-8 (code page 1251)
# or LC_ALL=en_US.UTF-8 (1252) garbled.
for loc in ru_RU en_US; do
  locale -a | grep -qx "$loc.utf8" || localedef -i $loc -f UTF-8 $loc.UTF-8
done

# 32-bit wine where the kernel runs no 32-bit programs: qemu-i386 runs it, and it must be qemu-user
# 8 or later (bookworm's 7.2 cannot start the 32-bit wine loader). bookworm-backports has it; an
# apt preference keeps everything else from coming from there.
/usr/lib/wine/wine --version >/dev/null 2>&1 && exit 0
qemu=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
if [ -n "$qemu" ] && dpkg --compare-versions "$qemu" ge 1:8; then
  exit 0
fi
echo "setup: this kernel runs no 32-bit programs; the 32-bit tests run 32-bit wine under qemu-user 8"
echo "setup: or later, which comes from bookworm-backports (only qemu-user: pinned by an apt preference)"
# write_file PATH: stdin to PATH unless it holds exactly that already
write_file() {
  local text; text=$(cat)
  [ -f "$1" ] && [ "$(cat "$1")" = "$text" ] && return 0
  echo "setup: writing $1"
  printf '%s\n' "$text" >"$1"
}
write_file /etc/apt/sources.list.d/bookworm-backports.sources <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
write_file /etc/apt/preferences.d/bookworm-backports.pref <<'PREF'
# Nothing from bookworm-backports unless it is named below.
Package: *
Pin: release n=bookworm-backports
Pin-Priority: 100

# 32-bit wine under emulation: qemu-user 8 or later.
Package: qemu-user
Pin: release n=bookworm-backports
Pin-Priority: 500
PREF
# every source at once: an update that saw only the backports list would drop the others
echo "setup: apt-get update (all sources)"
apt-get update -qq
echo "setup: installing qemu-user from bookworm-backports"
apt-get install -y -qq --no-install-recommends qemu-user
qemu=$(dpkg-query -W -f='${Version}' qemu-user)
dpkg --compare-versions "$qemu" ge 1:8 || { echo "setup: got qemu-user $qemu, need 8 or later" >&2; exit 1; }
echo "setup: qemu-user $qemu installed"
kernel=$(uname -r | cut -d- -f1)
if ! printf '6.7\n%s\n' "$kernel" | sort -V -C; then
  echo "setup: Linux $kernel gives a user namespace no binfmt_misc of its own (6.7 or later does):" \
       "the 32-bit tests cannot run here" >&2
fi
