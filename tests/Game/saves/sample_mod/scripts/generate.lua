-- Stone fields' mark on a new world: a cairn of three stones on the ground ten columns left of the
-- home (right of it when the world is too narrow there), and a field warden beside the cairn on
-- the home's side, who walks his round by scripts/warden.lua.
function generate()
  local world = World.new()
  local stone = world:findBlockId("stone")
  if stone < 0 then
    return
  end
  local home = world:getHomePosition()
  local x = home.x - 10
  if x < 12 then
    x = home.x + 10
  end
  local top = world:searchSurfaceY(x)
  if top < 3 then
    return
  end
  for i = 0, 2 do
    world:setBlock(x, top - i, stone, true)
  end
  local side = 1
  if x > home.x then
    side = -1
  end
  world:spawn("field_warden", x + side, world:searchSurfaceY(x + side))
  print("Stone fields: a cairn stands at column ", x)
end
