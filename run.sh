#!/usr/bin/env bash
# Builds the optimised game and starts it on the default content (main.pak next to the program).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
# A precompiled header counts for ccache by what it is made of, not by its bytes (cmake/QmTargets.cmake).
export CCACHE_PCH_EXTSUM=1
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target quarrymoot main_pak
cd "$BUILD"
exec ./quarrymoot "$@"
