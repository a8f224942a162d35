#!/usr/bin/env bash
# The order of the game's folders: every file of Source/Game includes only its own layer and the
# layers beneath it. The table below gives each folder its layer and rank, bottom first; a file
# that belongs to a lower layer than its folder (net identities, the world's type headers, the
# placed-entity base) is listed by its path, and the longest matching path wins. An include is in
# order when it stays in its layer or reaches a lower rank; two layers of one rank stand side by
# side and include neither each other.
# A lower layer that must act on a higher one owns an interface or an event that the higher one
# registers (objects/IGameWorld.h, objects/ObjectServices.h, render/LightWorld.h, net/GameSession.h,
# world/IWorldEnvironment.h).
# Today's includes against the order are listed in scripts/game-layers-allowed.txt (one line each,
# "file -> included header"). The list may only shrink: the check fails on an include against the
# order that is not on it, and on a line of it that no longer occurs (remove the line when the
# include is mended). Prints every failure; silent when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

allow_list=scripts/game-layers-allowed.txt

# path prefix under Source/Game/          layer            rank
layers='
saves/                                    saves            10
net/BaseIdentifierItem.                   net-identities   11
net/NetworkHelper.                        net-identities   11
net/SynchronizersFactory.                 net-identities   11
net/GameSession.                          net-identities   11
net/NetworkParamsManager.                 net-identities   11
net/Lobby.                                net-identities   11
net/NetPositionSync.                      net-identities   11
net/NetMessages.                          net-identities   11
net/HLK_Players.                          net-identities   11
net/PlayerColorTable.                     net-identities   11
net/MatchStatistics.                      net-identities   11
net/INetwork.h                            net-identities   11
net/GameModes.                            net-identities   11
objects/                                  objects          12
render/                                   render           13
net/GameChat.                             net-chat         14
world/WorldTypes.h                        definitions      20
world/WorldCell.h                         definitions      20
world/BackgroundCell.h                    definitions      20
world/CellMarks.                          definitions      20
world/PlanetTypes.                        definitions      20
world/BlockType.                          definitions      20
world/IWorldEnvironment.h                 definitions      20
world/BlockInstance.h                     definitions      20
world/LevelWaterHooks.h                   definitions      20
items/Item.                               definitions      20
items/Recipe.                             definitions      20
items/Reciper.                            definitions      20
items/RecipeServices.                     definitions      20
items/TechNode.                           definitions      20
items/VoduvTreeEntry.                     definitions      20
items/VoduvResource.                      definitions      20
net/HLK_CargoController.                  definitions      20
net/HLK_ImportResourcesManager.           definitions      20
world/                                    world            30
items/ItemEntity                          world            30
items/DynamicEntity                       world            30
environment/                              environment      30
ai/                                       ai               40
items/                                    items            50
combat/                                   combat           60
buildings/                                buildings        70
creatures/                                creatures        80
dwarves/                                  dwarves          80
races/                                    races            85
worldgen/                                 worldgen         89
hud/                                      hud              90
quests/                                   quests           91
menus/                                    menus            92
lua/                                      lua              93
net/                                      net-sessions     94
tools/                                    tools            95
editor/                                   editor           97
app/                                      app              100
'

[ -f "$allow_list" ] || { echo "$allow_list is missing"; exit 1; }

# Every game include as "file:line:target", untracked files too (a new file is checked before it
# is added).
git grep --untracked -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"Source/Game/[^"]*"' \
  -- 'Source/Game/*.h' 'Source/Game/*.cpp' |
  sed -E 's/^([^:]*):([0-9]+):.*"(Source\/Game\/[^"]*)".*/\1:\2:\3/' |
  awk -v layers="$layers" -v allow_list="$allow_list" '
    BEGIN {
      n = split(layers, rows, "\n")
      for (i = 1; i <= n; i++) {
        if (split(rows[i], f, " ") == 3) { prefix[++count] = "Source/Game/" f[1]; name[count] = f[2]; rank[count] = f[3] }
      }
      while ((getline line < allow_list) > 0) {
        if (line ~ /^[[:space:]]*(#|$)/) continue
        allowed[line] = 1
      }
    }
    # The table row of a path: the longest prefix that matches.
    function row(path,    i, best, len) {
      best = 0; len = -1
      for (i = 1; i <= count; i++)
        if (index(path, prefix[i]) == 1 && length(prefix[i]) > len) { best = i; len = length(prefix[i]) }
      return best
    }
    {
      split($0, p, ":"); file = p[1]; at = p[2]; target = p[3]
      a = row(file); b = row(target)
      if (a == 0) { print file ": the folder has no layer in scripts/check-game-layers.sh"; bad = 1; next }
      if (b == 0) { print file ":" at ": includes " target ", whose folder has no layer"; bad = 1; next }
      if (name[a] == name[b] || rank[b] + 0 < rank[a] + 0) next
      key = file " -> " target
      seen[key] = 1
      if (!(key in allowed)) {
        print file ":" at ": includes " target " (" name[a] " may not include " name[b] ")"
        bad = 1
      }
    }
    END {
      for (key in allowed)
        if (!(key in seen)) {
          print allow_list ": \"" key "\" no longer occurs; remove the line"
          bad = 1
        }
      exit bad
    }'
