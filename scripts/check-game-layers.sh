#!/usr/bin/env bash
# The order of the game's folders: the base of Source/Game (objects/, render/, net/'s identities
# and saves/) includes no game folder above it. Within the base, a layer includes only itself and
# the layers beneath it, so that the base has no cycle:
#   saves            -> saves
#   net identities   -> net identities
#   objects          -> objects, net identities, saves
#   render           -> render, objects, net identities, saves
# A base layer reaches anything higher through an interface or a service it owns
# (objects/IGameWorld.h, objects/ObjectServices.h, render/IRenderWorld.h, render/LightWorld.h).
# Prints every include that breaks the order and fails; silent when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layer a game path belongs to: a base layer or "higher".
layer_of() {
  case "$1" in
    Source/Game/saves/*) echo saves ;;
    Source/Game/net/BaseIdentifierItem.* | Source/Game/net/NetworkHelper.* | Source/Game/net/SynchronizersFactory.*)
      echo net ;;
    Source/Game/objects/*) echo objects ;;
    Source/Game/render/*) echo render ;;
    *) echo higher ;;
  esac
}

allowed() {
  local from=$1 to=$2
  case "$from" in
    saves) [ "$to" = saves ] ;;
    net) [ "$to" = net ] ;;
    objects) [ "$to" = objects ] || [ "$to" = net ] || [ "$to" = saves ] ;;
    render) [ "$to" = render ] || [ "$to" = objects ] || [ "$to" = net ] || [ "$to" = saves ] ;;
    *) return 0 ;;
  esac
}

bad=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  from=$(layer_of "$file")
  [ "$from" = higher ] && continue
  while IFS=: read -r line target; do
    to=$(layer_of "$target")
    if ! allowed "$from" "$to"; then
      echo "$file:$line: includes $target ($from may not include $to)"
      bad=1
    fi
  done < <(grep -n -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"Source/Game/[^"]*"' "$file" |
           sed -E 's/^([0-9]+):.*"(Source\/Game\/[^"]*)"/\1:\2/')
done < <(git ls-files --cached --others --exclude-standard -- 'Source/Game/*.h' 'Source/Game/*.cpp')
exit $bad
