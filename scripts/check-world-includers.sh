#!/usr/bin/env bash
# The number of files in Source/ that include the whole world (Source/Game/world/World.h) may only
# fall. Files that only ask the world about its cells, blocks and entities include
# objects/IGameWorld.h and the world's type headers instead (world/WorldTypes.h, world/WorldCell.h).
# The ceiling is the count in scripts/world-includers-ceiling.txt: the check fails when the count
# rises above it, and asks for the ceiling to be lowered when the count falls below it, so that a
# narrowed include stays narrowed. Prints the failure; silent when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

ceiling_file=scripts/world-includers-ceiling.txt
[ -f "$ceiling_file" ] || { echo "$ceiling_file is missing"; exit 1; }
ceiling=$(grep -v '^[[:space:]]*#' "$ceiling_file" | tr -d '[:space:]')
case "$ceiling" in
'' | *[!0-9]*) echo "$ceiling_file holds no number"; exit 1 ;;
esac

# Untracked files count too: a new file is checked before it is added.
count=$(git grep --untracked -l -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"Source/Game/world/World\.h"' \
  -- 'Source/*.h' 'Source/*.cpp' | wc -l)

if [ "$count" -gt "$ceiling" ]; then
  echo "$count files in Source/ include Source/Game/world/World.h, more than the ceiling of $ceiling" \
    "($ceiling_file). Include objects/IGameWorld.h and the world's type headers where a file only asks" \
    "the world about its cells, blocks and entities."
  exit 1
fi
if [ "$count" -lt "$ceiling" ]; then
  echo "$count files in Source/ include Source/Game/world/World.h, fewer than the ceiling of $ceiling:" \
    "lower the ceiling in $ceiling_file to $count."
  exit 1
fi
