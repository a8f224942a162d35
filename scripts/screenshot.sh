#!/usr/bin/env bash
# Takes docs/screenshot.png from the real game: the optimised build (as ./run.sh makes it) runs
# on a virtual display for a few seconds with a fresh user folder, and the screen is captured.
# Needs Xvfb and scrot, which neither the build nor the tests use:
#   sudo apt-get install xvfb scrot
# SCREENSHOT_DELAY sets the seconds the game runs before the picture (default 5); arguments are
# passed to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in Xvfb scrot; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot: $tool is missing; install it with: sudo apt-get install xvfb scrot" >&2
    exit 1
  fi
done

export CCACHE_BASEDIR="$PWD"
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target quarrymoot main_pak

work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The display is as large as the game's window, so that the picture is the window; Xvfb picks a
# free display number and writes it to the file.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# A fresh user folder and no sound device: the picture of a first start.
XDG_DATA_HOME="$work/home" SDL_AUDIODRIVER=dummy "$BUILD/quarrymoot" "$@" &
game=$!
sleep "${SCREENSHOT_DELAY:-5}"
kill -0 "$game" 2>/dev/null || { echo "screenshot: the game ended before the picture" >&2; exit 1; }

mkdir -p docs
scrot --overwrite docs/screenshot.png
kill -TERM "$game"
wait "$game" || true
game=""
echo "screenshot: docs/screenshot.png"
