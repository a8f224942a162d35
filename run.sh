#!/usr/bin/env bash
# Builds the optimised game and starts it on the default content (main.pak next to the program).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target quarrymoot main_pak
cd "$BUILD"
exec ./quarrymoot "$@"
