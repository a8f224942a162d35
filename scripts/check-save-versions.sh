#!/usr/bin/env bash
# Save versions are named: a reader compares a load version only with a constant of
# core/SaveVersion.h (or of the record-version headers that extend its namespace), never with a
# bare number, so every gate says what its version brought and the list stays in one place.
# The check reads every C++ source outside tests/ (tracked and untracked) and fails on a
# comparison of a version-named value (`version`, `fileVersion`, `ver`, `m_ver`,
# `FileUtils::GetLoadVersion()`, `header.GetVersion()` …) with a number, on either side of the
# operator and across a wrapped line. 0 passes: it is the "no version" sentinel, not a save
# version. Comments, string literals and preprocessor lines are not read. Tests stay out: they
# build the records of older files at literal versions by design.
# Each run first reads a table of cases below, so a scanner that misses one (another awk, a
# changed pattern) fails instead of passing everything.
# Prints every failure; silent when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

scanner='
    BEGIN {
      # A version-named identifier: ...Version / ...VERSION / ...Ver (camel case) or version / ver
      # alone or after an underscore; not "conversion", "server", "never".
      id = "([A-Za-z0-9_]*(Version|VERSION|Ver)|([A-Za-z0-9_]*_)?(version|ver))"
      args = "(\\([^()]*\\))?"
      op = "(>=|<=|==|!=|>|<)"
      # A number other than the sentinel 0 (decimal, hexadecimal, binary or octal).
      num = "([1-9]|0[xXbB0-9])"
      chain = "([A-Za-z_][A-Za-z0-9_]*(\\([^()]*\\)|\\[[^]]*\\])*(\\.|->|::))*"
      forward = "(^|[^A-Za-z0-9_])" id args "[ \t]*" op "[ \t]*[(]?[ \t]*-?" num "[A-Za-z0-9_]*"
      reverse = "(^|[^A-Za-z0-9_.])-?" num "[A-Za-z0-9_]*[ \t]*" op "[ \t]*" chain id "([^A-Za-z0-9_]|$)"
      opEnd = op "[ \t]*$"
      opStart = "^[ \t]*(" op "|[0-9])"
      bad = 0
    }
    FNR == 1 { inBlock = 0; prev = "" }
    {
      line = Strip($0)
      if (line ~ /[Vv][Ee][Rr]/) Scan(line, FNR, 0, length(line) + 1)
      # A comparison wrapped after or before its operator.
      if (prev != "" && (prev ~ opEnd || line ~ opStart)) {
        tail = length(prev) > 80 ? substr(prev, length(prev) - 79) : prev
        Scan(tail " " line, FNR - 1, length(tail), length(tail) + 1)
      }
      prev = line
    }
    END { exit bad }

    # The line without string and character literals, comments and preprocessor directives.
    function Strip(s,    at, rest) {
      if (inBlock) {
        at = index(s, "*/")
        if (at == 0) return ""
        s = substr(s, at + 2); inBlock = 0
      }
      if (s ~ /^[ \t]*#/) return ""
      gsub(/"([^"\\]|\\.)*"/, "\"\"", s)
      gsub(/\x27([^\x27\\]|\\.)\x27/, "0", s)
      while ((at = index(s, "/*")) > 0) {
        rest = substr(s, at + 2)
        if (index(rest, "*/") == 0) { s = substr(s, 1, at - 1); inBlock = 1; break }
        s = substr(s, 1, at - 1) " " substr(rest, index(rest, "*/") + 2)
      }
      sub(/\/\/.*/, "", s)
      return s
    }

    # Reports the comparisons in text that start at or before maxStart and end after minEnd.
    function Scan(text, lineNo, minEnd, maxStart,    offset, rest, found, start, stop, hit, kind) {
      offset = 0; rest = text
      while (rest != "") {
        found = 0
        if (match(rest, forward)) { start = RSTART; stop = RSTART + RLENGTH; found = 1; kind = "f" }
        if (match(rest, reverse) && (!found || RSTART < start)) { start = RSTART; stop = RSTART + RLENGTH; found = 1; kind = "r" }
        if (!found) return
        hit = substr(rest, start, stop - start)
        if (offset + start <= maxStart && offset + stop - 1 > minEnd && !TemplateArgument(substr(rest, 1, start), hit, kind))
          Report(lineNo, hit)
        offset += stop - 1; rest = substr(rest, stop)
      }
    }

    # "static_cast<Version>(3)" and "std::array<int, 3> version" close a template argument list
    # with ">": not a comparison.
    function TemplateArgument(before, hit, kind,    opens, closes, t, lead) {
      lead = hit; sub(/^[^A-Za-z0-9_-]/, "", lead)
      if (kind == "f") {
        if (lead !~ ("^" id args "[ \t]*>[^=]")) return 0
        t = before; sub(/[A-Za-z0-9_:]*$/, "", t); sub(/[ \t]*$/, "", t)
        if (t !~ /<$/) return 0
      } else {
        if (lead !~ ("^-?" num "[A-Za-z0-9_]*[ \t]*>[^=]")) return 0
        t = before; sub(/[ \t]*$/, "", t)
        if (t !~ /[<,]$/) return 0
      }
      t = before
      opens = gsub(/</, "<", t) - 2 * gsub(/<</, "<<", t) - gsub(/<=/, "<=", t)
      closes = gsub(/>/, ">", t) - 2 * gsub(/>>/, ">>", t) - gsub(/>=/, ">=", t) - gsub(/->/, "->", t)
      return opens > closes
    }

    function Report(lineNo, hit) {
      sub(/^[^A-Za-z0-9_-]/, "", hit)
      printf "%s:%d: \"%s\" compares a version with a bare number; name it in core/SaveVersion.h\n", FILENAME, lineNo, hit
      bad = 1
    }'

# The cases: each line that ends in "// flagged" must be reported (a wrapped comparison on the line
# where it begins), and no other.
cases=$(mktemp --suffix=.cpp)
trap 'rm -f "$cases"' EXIT
cat >"$cases" <<'CASES'
if (version >= 123) // flagged
if (ver < 45) // flagged
if (header.GetVersion() > 7) // flagged
if (FileUtils::GetLoadVersion() >= 79 && ok) // flagged
if (79 <= FileUtils::GetLoadVersion()) // flagged
if (m_fileVersion != 0x10) // flagged
if (ok && m_items[2].version == 425) // flagged
if (p->loadVer > 3) // flagged
if (save_version < 12u) // flagged
if (FILE_VERSION == 2) // flagged
if (GetVersion(stream, 2) > 7) // flagged
if (version > -1) // flagged
if (a < b && version > 3) // flagged
if (version >= 266 && version <= 292) // flagged
const bool old = version >= // flagged
                 266;
const bool older = version // flagged
                   < 200;
if (version >= SaveVersion::kCurrent && fileVersion < kOldestVersion && version>=SaveVersion::kX)
if (version == 0 || version > 0)
if (conversion >= 0x80 || m_never != 1 || server > 2 || m_vertexCount > 3 || kVersions[2] > 1)
x = version << 3; y = version >> 3;
// version > 3 in a comment
Log("version > 3"); /* version > 3 */
/* a comment of
   two lines, version > 3 */
#if LIB_VERSION > 3
#endif
auto v = static_cast<Version>(3);
std::array<int, 3> version{};
CASES
expected=$(grep -n '// flagged$' "$cases" | cut -d: -f1 | tr '\n' ' ')
actual=$(awk "$scanner" "$cases" | cut -d: -f2 | sort -nu | tr '\n' ' ' || true)
if [ "$actual" != "$expected" ]; then
  echo "check-save-versions: the scanner reports the lines $actual of its cases; expected $expected" >&2
  exit 1
fi

# The files that name a version at all (git grep skips files deleted from the work tree).
{ git grep -z -l --untracked -I -i -e ver -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inl' ':!tests/' ':!core/SaveVersion.h' || true; } |
  xargs -0 -r awk "$scanner" || exit 1
