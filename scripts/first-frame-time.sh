#!/usr/bin/env bash
# Measures how long the release game takes from its launch to its first frame of play on the
# default content, headless: builds the release game and its start benchmark, runs the benchmark
# RUNS times (default 10; one start per process) and prints each time and the median.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-10}
export CCACHE_BASEDIR="$PWD"
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target main_pak bench_GameStartBench >/dev/null
times=()
for ((i = 0; i < RUNS; i++)); do
  line=$("$BUILD/bench/bench_GameStartBench" --benchmark_format=csv 2>/dev/null | grep '^"BM_GameStartToFirstPlayFrame')
  # Columns: name, iterations, real_time, cpu_time, time_unit, ..., from_launch_ms last.
  engine_ms=$(echo "$line" | cut -d, -f3)
  launch_ms=$(echo "$line" | awk -F, '{print $NF}')
  echo "run $((i + 1)): ${engine_ms} ms from the engine's creation, ${launch_ms} ms from launch"
  times+=("$launch_ms")
done
printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "median from launch: %.1f ms over %d runs\n", m, NR}'
