// The World script type and, registered with it, the recipe and resource functions. Every method
// converts its arguments, calls the world's own operation and converts the result back.
#include "Source/Game/lua/LuaWorld.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DropRecipeOnDieBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/lua/LuaBinding.h"
#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/lua/LuaVector.h"
#include "Source/Game/lua/WorldBinding.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/PathUtils.h"
#include "core/Properties.h"

#include <memory>
#include <string>
#include <vector>

namespace WorldMembers
{
using LuaBinding::ArgCell;
using LuaBinding::ArgFlag;
using LuaBinding::ArgInt;
using LuaBinding::ArgNumber;
using LuaBinding::ArgText;
using LuaBinding::Bind;

// Lets scripts act on the game world through World handles and three global functions. A handle is
// a userdata with a bare World pointer: New fills it from CurrentWorld, and Self fetches and
// checks it at the start of each handle method, whose own arguments begin at index 2. The globals
// take no handle, so theirs begin at index 1. RegisterBody binds both kinds to a state. The last
// two functions are for C++ callers and work as a pair, moving the world's home cell for a while
// and putting it back.
World& Self(lua_State* state, const char* method)
{
    const auto* handle = static_cast<const luaWorld*>(LuaBinding::CheckHandle(state, 1, kWorldType, method));
    if (!handle->world)
        throw LuaBinding::ScriptError(std::string("'") + method + "' called on a World handle made without a world");
    return *handle->world;
}

// Scripts see cells as float Vectors; whole numbers are exact up to 16777216.
void PushCell(lua_State* state, const CellPos& cell)
{
    PushVector(state, luaVector{static_cast<float>(cell.x), static_cast<float>(cell.y)});
}

int New(lua_State* state)
{
    if (!LuaBinding::IsDefaultConstruction(state, kWorldType))
        throw LuaBinding::ScriptError(LuaBinding::kNoMatchingCall);
    auto* handle = static_cast<luaWorld*>(lua_newuserdata(state, sizeof(luaWorld)));
    // The pointer is copied once: a handle does not follow later changes of CurrentWorld. It may
    // be null here, and then Self refuses the handle's first method call.
    handle->world = CurrentWorld;
    luaL_setmetatable(state, kWorldType);
    return 1;
}

int GetSize(lua_State* state)
{
    const World& world = Self(state, "getSize");
    PushCell(state, CellPos{world.GetWidth(), world.GetHeight()});
    return 1;
}

int FindBlockId(lua_State* state)
{
    const World& world = Self(state, "findBlockId");
    lua_pushinteger(state, world.FindBlockTypeIndex(HashString(ArgText(state, 2))));
    return 1;
}

// The flag picks the layer and id -1 clears the cell: setBlock(3, 4, 7, true) goes to PlaceBlock,
// setBlock(3, 4, -1, false) to SetBackBlock with -1. The arguments are converted before the world
// is touched, so a conversion that throws leaves the cell as it was.
int SetBlock(lua_State* state)
{
    World& world = Self(state, "setBlock");
    const int32_t x = ArgCell(state, 2);
    const int32_t y = ArgCell(state, 3);
    const int32_t id = ArgInt(state, 4);
    const bool front = ArgFlag(state, 5);
    if (front && id == -1)
        world.SetFrontBlock(x, y, -1, true);
    else if (front)
        world.PlaceBlock(x, y, id, true);
    else if (id == -1)
        world.SetBackBlock(x, y, -1);
    else
        world.SetBackBlockMatched(x, y, id);
    return 0;
}

int GetBlock(lua_State* state)
{
    const World& world = Self(state, "getBlock");
    const int32_t x = ArgCell(state, 2);
    const int32_t y = ArgCell(state, 3);
    lua_pushinteger(state, ArgFlag(state, 4) ? world.GetFrontBlockIndex(x, y) : world.GetBackBlockIndex(x, y));
    return 1;
}

// Differs from setBlock with id -1 on the front layer, which calls SetFrontBlock instead of
// breaking the block. On the back layer both make the same call.
int RemoveBlock(lua_State* state)
{
    World& world = Self(state, "removeBlock");
    const int32_t x = ArgCell(state, 2);
    const int32_t y = ArgCell(state, 3);
    if (ArgFlag(state, 4))
        // Broken as if dug: its drops, events and the water and neighbour updates.
        world.CrashBlock(x, y, -1, 0, 0, false, true);
    else
        world.SetBackBlock(x, y, -1);
    return 0;
}

int GetHomePosition(lua_State* state)
{
    PushCell(state, Self(state, "getHomePosition").GetHomeCell());
    return 1;
}

int GetShopPosition(lua_State* state)
{
    PushCell(state, Self(state, "getShopPosition").GetShopCell());
    return 1;
}

// Loads a level file into a temporary World and pastes it into the handle's world at an anchored
// position. A refused name or a failed load returns quietly with nothing pasted.
int PutRoom(lua_State* state)
{
    World& world = Self(state, "putRoom");
    const std::string name = ArgText(state, 2);
    const float x = ArgNumber(state, 3);
    const float y = ArgNumber(state, 4);
    const float anchorX = ArgNumber(state, 5);
    const float anchorY = ArgNumber(state, 6);
    const bool useStart = ArgFlag(state, 7);
    // A room name is one relative path inside the mod's "levels" folder; any other is as missing.
    if (!PathUtils::IsRelativeInside(name))
        return 0;
    // The folder is that of CurrentScriptMod at the time of the call, not of the mod that made the
    // handle.
    const std::string path = WideToUtf8(PathUtils::JoinAll(
        {Utf8ToWide(ModSystem::GetModPath(CurrentScriptMod)), Utf8ToWide("levels"), Utf8ToWide(name)}));
    // Owned by this call and destroyed on each way out, so nothing may keep a pointer to the room
    // past PasteArea.
    auto room = std::make_unique<World>();
    room->Reset();
    if (!room->LoadFromFile(path, &world))
        return 0;
    room->StretchByRegionMarks();
    // Read after the stretch, so that any change it makes to the bounds counts in the half sizes
    // below.
    const std::array<int32_t, 4>& bounds = room->GetUsedBounds();
    // Integer halves: bounds 2, 0, 13, 8 give 11 / 2 = 5 and 8 / 2 = 4.
    const int32_t halfW = (bounds[2] - bounds[0]) / 2;
    const int32_t halfH = (bounds[3] - bounds[1]) / 2;
    // The anchor shifts the target by that share of the half size: with halfW 5 and anchorX 1, x =
    // 100 gives 105. Position and shift are truncated separately, so x = 10.6 with anchorX 0.5
    // gives 10 + 2 = 12, where truncating the sum would give 13.
    const int32_t targetX =
        LuaBinding::TruncateToInt(x) + LuaBinding::TruncateToInt(static_cast<float>(halfW) * anchorX);
    const int32_t targetY =
        LuaBinding::TruncateToInt(y) + LuaBinding::TruncateToInt(static_cast<float>(halfH) * anchorY);
    world.PasteArea(targetX, targetY, *room, useStart, -1);
    return 0;
}

// Self serves here as a check of the handle alone; the answer comes from the level configuration,
// whichever world the handle holds.
int GetPlanet(lua_State* state)
{
    Self(state, "getPlanet");
    const std::string planet = LevelConfig::Instance()->GetPlanetType().Text();
    lua_pushlstring(state, planet.data(), planet.size());
    return 1;
}

int GetCoastPosition(lua_State* state)
{
    const World& world = Self(state, "getCoastPosition");
    const vec2i coast = LevelConfig::Instance()->GetVec2i("params/coastline");
    // The column is the second component of the setting and the row is the horizon: a coastline of
    // (10, 40) with the horizon at 25 gives Vector(40, 25).
    PushCell(state, CellPos{coast.y, world.GetHorizonRow()});
    return 1;
}

// Scans column x from row 0 and answers the row before the first blocked cell: blocked first at 12
// gives 11, blocked at 0 gives -1. With nothing blocked the loop stops at the height, so a world
// 100 rows high gives 99. An empty world gives -1.
int SearchSurfaceY(lua_State* state)
{
    const World& world = Self(state, "searchSurfaceY");
    const int32_t x = ArgInt(state, 2);
    const int32_t height = world.GetHeight();
    int32_t row = 0;
    if (height <= 0)
        row = 0;
    else
        while (row < height && !world.IsCellBlocked(x, row, false, false, CellPos{0, 0}))
            ++row;
    lua_pushinteger(state, row - 1);
    return 1;
}

int GetPlanetId(lua_State* state)
{
    const World& world = Self(state, "getPlanetId");
    lua_pushinteger(state, PlanetTypes::Instance()->FindIdByName(world.GetPlanetTypeHash()));
    return 1;
}

// Looks at the front layer only. The name at index 2 is hashed and parsed into a property value,
// and the cell follows at 3 and 4.
int CheckBlockProperty(lua_State* state)
{
    const World& world = Self(state, "checkBlockProperty");
    const int32_t property = static_cast<int32_t>(Properties::ParseNames(HashString(ArgText(state, 2))));
    lua_pushboolean(state, world.FrontBlockHasProperty(ArgCell(state, 3), ArgCell(state, 4), property));
    return 1;
}

int AddWater(lua_State* state)
{
    World& world = Self(state, "addWater");
    WorldBinding::AddWater(world, ArgCell(state, 2), ArgCell(state, 3), ArgCell(state, 4));
    return 0;
}

int SetWaterDeadline(lua_State* state)
{
    World& world = Self(state, "setWaterDeadline");
    WorldBinding::SetWaterDeadline(world, static_cast<double>(ArgNumber(state, 2)));
    return 0;
}

// Acts on the resource found by VoduvResource's own lookup, not through the handle's world. An
// unknown name is ignored. The flag can come back on through spawnRecipeScroll, which enables its
// recipe's product.
int DisallowResource(lua_State* state)
{
    Self(state, "disallowResource");
    if (VoduvResource* resource = VoduvResource::FindByName(HashString(ArgText(state, 2))))
        resource->enabled = 0;
    return 0;
}

// The creature goes through the MonstersManager singleton; the handle is checked but its world is
// not passed on.
int Spawn(lua_State* state)
{
    Self(state, "spawn");
    const std::string kind = ArgText(state, 2);
    const vec2i cell(ArgCell(state, 3), ArgCell(state, 4));
    MonstersManager::Instance()->CreateCreature(String(kind), cell, true, nullptr);
    return 0;
}

// An unknown item name returns before the cell arguments are even converted, so nothing is
// created.
int Instance(lua_State* state)
{
    World& world = Self(state, "instance");
    Item* item = world.FindItem(HashString(ArgText(state, 2)));
    if (!item)
        return 0;
    world.CreateItemEntity(item, CellPos{ArgCell(state, 3), ArgCell(state, 4)}, nullptr, -1);
    return 0;
}

// ---- The recipe and resource functions ----

int OpenRecipe(lua_State* state)
{
    Reciper::Instance()->OpenRecipe(HashString(ArgText(state, 1)));
    return 0;
}

// Works on CurrentWorld at the time of the call. It acts once per recipe: an enabled recipe
// returns early, so a second call with the same name drops no further scroll.
int SpawnRecipeScroll(lua_State* state)
{
    World* world = CurrentWorld;
    if (!world)
        return 0;
    // The world keeps blank records beyond its recipes for the recipe editor: an empty name is
    // no recipe's.
    const std::string name = ArgText(state, 1);
    Recipe* recipe = name.empty() ? nullptr : world->FindRecipe(HashString(name));
    if (!recipe || recipe->enabled)
        return 0;
    // Converted before the recipe is opened, so an argument that fails to convert leaves the
    // recipe closed.
    const float x = ArgNumber(state, 2);
    const float y = ArgNumber(state, 3);
    const int32_t scroll = world->FindResourceIndex(HashString("recipe"));
    // The recipe opens whether or not a scroll can drop.
    recipe->enabled = true;
    // A recipe may have no product. Enabling it also undoes an earlier disallowResource on it.
    if (VoduvResource* product = recipe->GetProduct())
        product->enabled = 1;
    // Turns the cell into the point at its centre: with a cell size of 32, x = 5 gives 32 * 5 + 16
    // = 176. An odd size rounds the half down.
    const int32_t size = world->GetCellSize();
    const int32_t half = size / 2;
    std::vector<DynamicEntity*> drops;
    world->DropResourcesAt(drops, scroll, recipe->index, 1, static_cast<float>(size) * x + static_cast<float>(half),
                           static_cast<float>(size) * y + static_cast<float>(half),
                           DropRecipeOnDieBehaviour::kScrollDropMode);
    // The list may come back empty, so it is tested before the first drop is marked.
    if (!drops.empty() && drops.front())
        drops.front()->SetMarked(true);
    return 0;
}

// The amount is passed on as given, negative ones included; an unknown resource is ignored.
int AddResource(lua_State* state)
{
    VoduvResource* resource = VoduvResource::FindByName(HashString(ArgText(state, 1)));
    if (!resource)
        return 0;
    resource->ChangeStock(ArgInt(state, 2), false);
    return 0;
}
} // namespace WorldMembers

namespace WorldMembers
{
// Has the shape of a Lua C function because LuaBinding::Register takes it as its body. The class
// is made first, as the methods are added to it.
int RegisterBody(lua_State* state)
{
    LuaBinding::NewClass(state, kWorldType, "World");
    // No null entry ends this table, unlike the Vector's: the range loop below visits each
    // element, and a terminator would reach AddMethod with a null name.
    static const luaL_Reg kMethods[] = {{"getSize", Bind<GetSize>},
                                        {"findBlockId", Bind<FindBlockId>},
                                        {"setBlock", Bind<SetBlock>},
                                        {"getBlock", Bind<GetBlock>},
                                        {"removeBlock", Bind<RemoveBlock>},
                                        {"getHomePosition", Bind<GetHomePosition>},
                                        {"getShopPosition", Bind<GetShopPosition>},
                                        {"putRoom", Bind<PutRoom>},
                                        {"getPlanet", Bind<GetPlanet>},
                                        {"getCoastPosition", Bind<GetCoastPosition>},
                                        {"searchSurfaceY", Bind<SearchSurfaceY>},
                                        {"getPlanetId", Bind<GetPlanetId>},
                                        {"checkBlockProperty", Bind<CheckBlockProperty>},
                                        {"addWater", Bind<AddWater>},
                                        {"setWaterDeadline", Bind<SetWaterDeadline>},
                                        {"disallowResource", Bind<DisallowResource>},
                                        {"spawn", Bind<Spawn>},
                                        {"instance", Bind<Instance>},
                                        {"new", Bind<New>}};
    for (const luaL_Reg& method : kMethods)
        LuaBinding::AddMethod(state, kWorldType, method.name, method.func);
    // These become plain globals, so scripts call them without a World handle.
    for (const luaL_Reg& function :
         {luaL_Reg{"openRecipe", Bind<OpenRecipe>}, luaL_Reg{"spawnRecipeScroll", Bind<SpawnRecipeScroll>},
          luaL_Reg{"addResource", Bind<AddResource>}})
    {
        lua_pushcfunction(state, function.func);
        LuaBinding::SetGlobal(state, function.name);
    }
    return 0;
}
} // namespace WorldMembers

// Does nothing when the state could not be created.
void LuaState::RegisterWorldUsertype()
{
    if (m_state)
        LuaBinding::Register(m_state, WorldMembers::RegisterBody);
}

// Returns the home cell read before the change, which the caller must keep for RestoreHome. If the
// start object is not found, the home stays as it was and restoring it changes nothing.
CellPos LendStartObjectAsHome(World& world)
{
    const CellPos home = world.GetHomeCell();
    if (const ItemEntity* start = world.FindItemEntityByGuid(world.GetStartObjectId()))
        world.SetHomeCell(CellPos{start->GetCellPos().x, start->GetCellPos().y});
    return home;
}

// Expects the cell that LendStartObjectAsHome returned for the same world. Nested loans must be
// given back in reverse order, or an inner loan's cell stays as the home.
void RestoreHome(World& world, const CellPos& home) { world.SetHomeCell(home); }
