#!/usr/bin/env bash
# The order of the game's folders: the base of Source/Game (objects/, render/, net/'s identities
# and saves/) includes no game folder above it. Each base part may include only the parts below:
#   saves            -> saves
#   net identities   -> net identities
#   objects          -> objects, net identities
#   render           -> render, objects, net identities
# Any base part may also include the world's light type header (world/WorldTypes.h and the two
# cell records it includes): plain records and constants that include nothing of the game.
# A base part reaches anything higher through an interface or a service it owns
# (objects/IGameWorld.h, objects/ObjectServices.h).
# Prints every include that breaks the order and fails; silent when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

# The part a game path belongs to: a base part, "types" (the world's light types) or "higher".
part_of() {
  case "$1" in
    Source/Game/saves/*) echo saves ;;
    Source/Game/net/BaseIdentifierItem.* | Source/Game/net/NetworkHelper.* | Source/Game/net/SynchronizersFactory.*)
      echo net ;;
    Source/Game/objects/*) echo objects ;;
    Source/Game/render/*) echo render ;;
    Source/Game/world/WorldTypes.h | Source/Game/world/WorldCell.h | Source/Game/world/BackgroundCell.h) echo types ;;
    *) echo higher ;;
  esac
}

allowed() {
  local from=$1 to=$2
  [ "$to" = types ] && return 0
  case "$from" in
    saves) [ "$to" = saves ] ;;
    net) [ "$to" = net ] ;;
    objects) [ "$to" = objects ] || [ "$to" = net ] ;;
    render) [ "$to" = render ] || [ "$to" = objects ] || [ "$to" = net ] ;;
    *) return 0 ;;
  esac
}

bad=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  from=$(part_of "$file")
  case "$from" in higher | types) continue ;; esac
  while IFS=: read -r line target; do
    to=$(part_of "$target")
    if ! allowed "$from" "$to"; then
      echo "$file:$line: includes $target ($from may not include $to)"
      bad=1
    fi
  done < <(grep -n -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"Source/Game/[^"]*"' "$file" |
           sed -E 's/^([0-9]+):.*"(Source\/Game\/[^"]*)"/\1:\2/')
done < <(git ls-files --cached --others --exclude-standard -- 'Source/Game/*.h' 'Source/Game/*.cpp')
exit $bad
