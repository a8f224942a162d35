#!/usr/bin/env bash
# Checks that every C++ source in the repository is laid out by clang-format with the house style
# (.clang-format). With --fix it formats the files instead. Tables that read better as rows sit
# between "// clang-format off" and "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$FORMAT" >/dev/null 2>&1; then
  echo "check-format: $FORMAT is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

files() { git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.inl' '*.c'; }

if [ "${1:-}" = "--fix" ]; then
  files | xargs -0 -r -P "$(nproc)" -n 32 "$FORMAT" -i
  exit 0
fi

# clang-format names every line it would change; the report keeps one line per file.
report=$(files | xargs -0 -r -P "$(nproc)" -n 32 "$FORMAT" --dry-run -Werror 2>&1) && exit 0
bad=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -z "$bad" ]; then
  # Not a layout difference: clang-format itself failed.
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "These files are not laid out in the house style:"
echo "$bad"
echo "Run ./scripts/check-format.sh --fix (or clang-format -i on them)."
exit 1
