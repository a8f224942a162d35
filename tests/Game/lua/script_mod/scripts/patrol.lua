-- The porch guard's patrol: to six columns right of its spawn cell and back, each destination on
-- the ground of its column.
local logic = getLogic()
local world = World.new()
local outward = true

function onDestPointRequest()
  local spawn = logic:getSpawnCell()
  local x = spawn.x
  if outward then
    x = x + 6
  end
  outward = not outward
  logic:setDest(x, world:searchSurfaceY(x))
end
