#!/usr/bin/env bash
# Builds the test build (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
# A precompiled header counts for ccache by what it is made of, not by its bytes (cmake/QmTargets.cmake).
export CCACHE_PCH_EXTSUM=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
BUILD=build/test
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON >/dev/null
# The repository's own guard: SDL headers stay inside the engine's platform folders.
if git rev-parse --git-dir >/dev/null 2>&1; then
  bad=$(git grep -lE '#include *[<"]SDL' -- ':!Tarnex/src/Platform/SDL2' ':!Tarnex/src/Render/SDL' \
        ':!Tarnex/src/Sound/SDL' ':!tests' ':!tools' || true)
  if [ -n "$bad" ]; then echo "SDL included outside the engine's platform folders:"; echo "$bad"; exit 1; fi
  # The order of the game's folders: each includes only its layer and those beneath it, save the
  # listed includes of today (scripts/game-layers-allowed.txt), a list that only shrinks.
  if ! ./scripts/check-game-layers.sh; then echo "A game folder includes a folder above it, or the allow-list is stale (see above)."; exit 1; fi
  # The files that include the whole world (Source/Game/world/World.h): a ceiling that only falls
  # (scripts/world-includers-ceiling.txt).
  if ! ./scripts/check-world-includers.sh; then echo "The number of World.h includers moved off its ceiling (see above)."; exit 1; fi
  # Save-version gates name their version (core/SaveVersion.h), never a bare number.
  if ! ./scripts/check-save-versions.sh; then echo "A load version is compared with a bare number (see above)."; exit 1; fi
  # No comment says a step waits for a subsystem that exists (scripts/check-stand-ins.sh -l
  # lists every stand-in comment).
  if ! ./scripts/check-stand-ins.sh; then echo "A comment waits for a subsystem that exists (see above)."; exit 1; fi
  # The house layout of the C++ sources (.clang-format).
  ./scripts/check-format.sh
fi
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" --timeout 300
