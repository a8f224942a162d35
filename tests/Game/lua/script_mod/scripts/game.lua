-- The stone porch: a greeting in lua.log when the script loads, and, when a new world is made, a
-- row of porch stones on the ground beside the colony's home with a brazier on it.
print("Stone porch: the script is loaded")

function create()
  local world = World.new()
  local home = world:getHomePosition()
  local stone = world:findBlockId("porch_stone")
  if stone < 0 then
    stone = world:findBlockId("stone")
  end
  if stone < 0 then
    print("Stone porch: this game has no stone")
    return
  end
  for dx = 2, 5 do
    local x = home.x + dx
    local y = world:searchSurfaceY(x)
    if y >= 0 then
      world:setBlock(x, y, stone, true)
    end
  end
  local x = home.x + 3
  world:instance("brazier", x, world:searchSurfaceY(x))
  print("Stone porch: laid beside the home at ", home)
end
