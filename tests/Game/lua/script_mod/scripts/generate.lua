-- The stone porch's mark on a new world: a tower of five stones on the ground eight columns to the
-- right of the home, and a porch guard on the ground beside it, who patrols by scripts/patrol.lua.
function generate()
  local world = World.new()
  local stone = world:findBlockId("stone")
  if stone < 0 then
    return
  end
  local x = world:getHomePosition().x + 8
  local top = world:searchSurfaceY(x)
  for i = 0, 4 do
    world:setBlock(x, top - i, stone, true)
  end
  world:spawn("porch_guard", x + 2, world:searchSurfaceY(x + 2))
  print("Stone porch: a tower stands at column ", x)
end
