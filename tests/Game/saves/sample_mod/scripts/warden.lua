-- The field warden's round: from the cell where he rose beside his cairn to five columns nearer
-- the colony's home and back, each destination on the ground of its column. Without this script
-- he would stand at his cairn.
local logic = getLogic()
local world = World.new()
local out = true

function onDestPointRequest()
  local x = logic:getSpawnCell().x
  if out then
    if world:getHomePosition().x < x then
      x = x - 5
    else
      x = x + 5
    end
  end
  out = not out
  logic:setDest(x, world:searchSurfaceY(x))
end
