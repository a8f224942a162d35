#!/usr/bin/env bash
# Lists the comments of Source/ that say a step is a stand-in or waits for a subsystem still to
# come, and fails when one of them names a subsystem that exists: such a comment is stale, and
# either the real call is wired or the comment says what the code does.
# A comment block (consecutive // lines) counts when it calls itself a stand-in, or says that
# something "comes with", "waits for" or is "kept until" a named subsystem, or is "not built yet".
# The table below pairs a phrase naming a subsystem with the file that shows it exists.
# Prints the list (with -l, or on failure) and the stale blocks; silent otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

list=0
[ "${1:-}" = "-l" ] && list=1

# phrase (an extended regular expression, matched case-insensitively) | file or folder
table='
minimap                                  | Source/Game/render/MiniMap.h
zombie species                           | Source/Game/races/Zombie.h
madness rider                            | Source/Game/races/MadnessRider.h
quest manager                            | Source/Game/quests/QuestsManager.h
heads-up display                         | Source/Game/hud/FastPanelDialog.h
world editor                             | Source/Game/editor/WorldEditor.h
match statistics                         | Source/Game/net/MatchStatistics.h
(multiplayer|network) (layer|layers)     | Source/Game/net/HLK_Server.h
second network layer.s (client|server)   | Source/Game/net/HLK_Client.h
multiplayer lobby                        | Source/Game/net/HLK_Lobby.h
server browser|server list               | Source/Game/net/HLK_ServerBrowser.h
game chat                                | Source/Game/net/GameChat.h
lua|mod scripts                          | Source/Game/lua
'

python3 - "$list" "$table" <<'EOF'
import os, re, subprocess, sys

show_all = sys.argv[1] == "1"
rows = []
for line in sys.argv[2].splitlines():
    if "|" not in line or not line.strip():
        continue
    phrase, evidence = line.rsplit("|", 1)
    rows.append((re.compile(phrase.strip(), re.I), evidence.strip()))

marker = re.compile(
    r"stand-ins?\b|standins?\b|\bcomes? with (the|its|their)\b|\bwaits? for (the|its|their)\b"
    r"|\bkept until\b|\bnot built (yet|here)\b|\bstill to come\b", re.I)
# Ordinary uses of the same words that say nothing about a missing subsystem.
ordinary = re.compile(
    r"waits? for (the|its) (next|path|bite|cabin|tick|timer|answer|reply|ghost|end|turn|fade|"
    r"searches|drops|animation|sound)\b", re.I)

files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "Source"],
                       capture_output=True, text=True, check=True).stdout.split()
listed, stale = [], []
for path in files:
    if not path.endswith((".h", ".cpp")):
        continue
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        if "//" not in lines[i]:
            i += 1
            continue
        start = i
        block = []
        while i < len(lines) and (lines[i].lstrip().startswith("//") or (i == start and "//" in lines[i])):
            block.append(lines[i].split("//", 1)[1].strip())
            i += 1
        text = " ".join(block)
        found = [m for m in marker.finditer(text) if not ordinary.match(text, m.start())]
        if not found:
            continue
        where = f"{path}:{start + 1}"
        listed.append(f"{where}: {text}")
        for phrase, evidence in rows:
            if phrase.search(text) and os.path.exists(evidence):
                stale.append(f"{where}: names '{phrase.pattern}', which exists ({evidence})")

if show_all or stale:
    print(f"{len(listed)} comments say a step is a stand-in or waits for a subsystem:")
    for entry in listed:
        print("  " + entry)
if stale:
    print(f"{len(stale)} of them name a subsystem that exists: wire the call or say what the code does.")
    for entry in stale:
        print("  " + entry)
    sys.exit(1)
EOF
