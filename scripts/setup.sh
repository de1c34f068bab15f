#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (as root); a no-op when all is present.
# The 64-bit wine, compiler and GStreamer plugins serve machines whose kernel runs no 32-bit programs:
# there the Windows tests run a 64-bit build of the same sources under wine64.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS="cmake make g++ googletest libgtest-dev pxlib-dev clang libclang-rt-14-dev
      g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
      wine wine32:i386 wine64 fonts-wine
      gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
      gstreamer1.0-plugins-ugly:i386 gstreamer1.0-libav:i386
      g++-mingw-w64-x86-64-posix gstreamer1.0-plugins-base:amd64 gstreamer1.0-plugins-good:amd64
      gstreamer1.0-plugins-ugly:amd64 gstreamer1.0-libav:amd64
      xvfb xdotool x11-utils imagemagick pulseaudio pulseaudio-utils sox lame ffmpeg locales python3"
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
# Wine reads Unix file names in the locale's character set: without the generated Russian
# UTF-8 locale, Cyrillic file names reach a program run with LC_ALL=ru_RU.UTF-8 garbled.
locale -a | grep -qx 'ru_RU.utf8' || localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
