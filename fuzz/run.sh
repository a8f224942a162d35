#!/usr/bin/env bash
# Runs the fuzz targets: fuzz/run.sh [TARGET] [SECONDS]
# Without TARGET (or with "all") every fuzz/<target>.cpp runs in turn, each for SECONDS (default
# 60). Builds the clang fuzz configuration in build/fuzz first. New inputs go to
# build/fuzz/work/<target>/ (the seed corpus in the repository is only read); a crash, leak,
# timeout or out-of-memory input is written to build/fuzz/artifacts/<target>/ and stops the run
# with a non-zero exit. A file fuzz/<target>.dict is passed as the target's dictionary.
# Extra libFuzzer options can be given in FUZZ_FLAGS (for example FUZZ_FLAGS="-jobs=2").
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
TARGET=${1:-all}
SECONDS_EACH=${2:-60}
BUILD=build/fuzz

./scripts/install-deps.sh
export CCACHE_BASEDIR="$ROOT"
# A precompiled header counts for ccache by what it is made of, not by its bytes (cmake/QmTargets.cmake).
export CCACHE_PCH_EXTSUM=1
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/bin/llvm-symbolizer-16}

if [ "$TARGET" = all ]; then
  targets=()
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
else
  [ -f "fuzz/$TARGET.cpp" ] || { echo "fuzz/run.sh: no target fuzz/$TARGET.cpp" >&2; exit 2; }
  targets=("$TARGET")
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$BUILD" -j "${JOBS:-3}" --target "${build_targets[@]}"

for t in "${targets[@]}"; do
  work="$BUILD/work/$t"
  artifacts="$BUILD/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  seeds=()
  for d in "fuzz/corpus/$t" "fuzz/regressions/$t"; do
    [ -d "$d" ] && seeds+=("$d")
  done
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=("-dict=fuzz/$t.dict")
  echo "== fuzz $t for ${SECONDS_EACH}s"
  # shellcheck disable=SC2086
  "$BUILD/fuzz/fuzz_$t" "$work" "${seeds[@]}" "${dict[@]}" \
    -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-}
done
