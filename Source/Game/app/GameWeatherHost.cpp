// The running game's answers to the weather: the world's cells rain passes and snow settles on,
// what stands on a cell, the built rooms, the day clock, and the tornado that starts instead of a
// rain; and the rain spell's cast.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/CombatTypes.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// Empties the cell's back or front layer and mends its neighbours' borders; the block type that
// stood there, null for none. The cell lies in the grid.
const BlockType* EmptyLayer(World& world, const CellPos& cell, bool back)
{
    // The pointer is used without a null test, so a caller must first make sure that GetCell finds
    // the cell, as UprootBush and TakeBuiltBlock do.
    const WorldCell* at = world.GetCell(cell.x, cell.y);
    // The type is read before the layer is set to -1, since the cell no longer tells afterwards
    // what stood there, and both callers need it for the drops.
    const BlockType* type = world.GetBlockType(back ? at->back : at->front);
    if (back)
        world.SetBackBlock(cell.x, cell.y, -1);
    else
        world.SetFrontBlock(cell.x, cell.y, -1, false);
    world.UpdateNeighbourMasks(cell.x, cell.y);
    return type;
}

// The host keeps no state of its own: an answer comes from the world passed in, or from
// CurrentWorld and the managers, which are looked up anew on each call. A manager that does not
// exist therefore gives a neutral answer (false, null or a default) instead of a stale pointer.
class GameWeatherHost final : public IWeatherHost
{
public:
    Climate GetClimate() const override
    {
        Climate climate;
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        // Without a level description the caller gets a Climate with its default values.
        if (!level)
            return climate;
        climate.rainInterval = level->rainInterval;
        climate.rainDuration = level->rainDuration;
        climate.lightRainWeight = level->mrain;
        climate.rainWeight = level->rain;
        climate.stormWeight = level->storm;
        climate.cold = level->GetTemperatureIndex() == kColdTemperature;
        climate.underground = level->Has("params/underground");
        climate.frozenLine = level->GetFrozenLine();
        climate.planetType = level->GetPlanetIndex();
        return climate;
    }
    std::pair<int32_t, int32_t> GetLandRange(const World& world) const override
    {
        // The land is row 0 of the level prism; a prism that has no rows yet counts as none.
        if (const LevelPrism* prism = LevelPrism::InstanceIfExists(); prism && prism->GetRows() > 0)
            return prism->GetRowRange(0);
        // Without a prism the whole width is land: a width of 100 gives columns 0 to 99. The max
        // keeps a world of width 0 at {0, 0} instead of {0, -1}.
        return {0, std::max(world.GetWidth() - 1, 0)};
    }
    bool LetsWeatherThrough(const World& world, int32_t x, int32_t y) const override
    {
        return world.LetsWeatherThrough(x, y);
    }
    int32_t GetColumnCache(const World& world, int32_t column) const override { return world.GetColumnCache(column); }
    void SetColumnCache(World& world, int32_t column, int32_t row) override { world.ResetColumnCache(column, row); }
    bool CanHoldSnow(const World& world, int32_t x, int32_t y) const override { return world.CanHoldSnow(x, y); }
    bool IsCellFilled(const World& world, int32_t x, int32_t y) const override { return world.IsCellFilled(x, y); }
    bool IsCellOccupied(const World& world, const CellPos& cell) const override
    {
        // The tests run in turn and the first hit answers: enemies, then creatures, then item
        // entities. A missing manager only skips its own test.
        if (const AIManager* ai = AIManager::InstanceIfExists(); ai && ai->FindEnemiesAtCell(cell))
            return true;
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists();
            monsters && monsters->FindCreatureAt(vec2i(cell.x, cell.y), nullptr))
            return true;
        return world.FindItemEntityAt(cell, 0) != nullptr;
    }
    int32_t FindSnowBlock(const World& world) const override { return world.FindBlockTypeIndex(HashString("snow")); }
    void PutFrontBlock(World& world, const CellPos& cell, int32_t blockIndex) override
    {
        world.SetFrontBlock(cell.x, cell.y, blockIndex, false);
        // The neighbours' masks depend on what stands here, so they are renewed after each change
        // of the block, as EmptyLayer does too.
        world.UpdateNeighbourMasks(cell.x, cell.y);
    }
    int32_t GetTopUsedRow(const World& world) const override { return world.GetUsedBounds()[1]; }
    float GetPhaseTime(const World& world) const override { return world.GetDayNight().GetClock().phaseTimer; }
    bool IsInBuiltRoom(const CellPos& cell) const override
    {
        // The caller passes no world here, so the registry is that of CurrentWorld; without a
        // registry no cell counts as a room.
        const IRoomRegistry* rooms = IRoomRegistry::Of(CurrentWorld);
        return rooms && rooms->IsRoomCell(cell);
    }
    int32_t GetTornadoGroundRow(const World& world, int32_t column) const override
    {
        const int32_t horizon = world.GetHorizonRow();
        // The search starts one row before the top used row, but not below 0, and stops short of
        // the horizon. With a top row of 12 and a horizon of 40 it looks at rows 11 to 39 and
        // returns the first with dirt or sand. If none has them, or the start already lies at the
        // horizon or past it, the horizon row is the answer.
        for (int32_t row = std::max(world.GetUsedBounds()[1] - 1, 0); row < horizon; ++row)
            if (world.BlockHasAnyProperty(column, row, true, {Prop_dirt, Prop_sand}))
                return row;
        return horizon;
    }
    void SpawnTornado() override
    {
        // The scorpion sphinx's death ends the tornadoes for good.
        if (Blackboard::GetValue(HashString("tornado_off")).AsBool(false))
            return;
        World* world = CurrentWorld;
        const LevelPrism* prism = LevelPrism::InstanceIfExists();
        if (!world || !prism)
            return;
        const auto [left, right] = prism->GetRowRange(0);
        // Both ends of the land are drawn in by kEdgeColumns: land from column 0 to 199 passes 20
        // and 179 as the bounds.
        const int32_t column = Random::Range(left + kEdgeColumns, right - kEdgeColumns);
        const int32_t row = GetTornadoGroundRow(*world, column);
        // The tornado's item is found by its property, not by a name; a world without such an item
        // gets no tornado.
        Item* item = world->FindItemWithProperty(Prop_tornado);
        if (!item)
            return;
        auto* tornado = dynamic_cast<TornadoEntity*>(world->CreateItemEntity(item, CellPos{column, row}, nullptr, -1));
        if (!tornado)
            return;
        // The event is added only once the tornado really stands, and it carries the same cell, so
        // that it points at the right place.
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new InfoEvent(kTornadoEventKind, vec2i(column, row)));
    }

    Entity* SpawnDrop(World& world, int32_t resource, const vec2f& at) override
    {
        return world.SpawnDroppedResource(resource, at, -1);
    }
    Entity* FindDrop(const World& world, uint64_t id) const override
    {
        // An id of 0 stands for no drop and is answered without a search.
        return id != 0 ? world.FindDroppedByGuid(id) : nullptr;
    }
    Entity* FindFreeDrop(const World& world, const std::function<bool(const vec2f& at)>& accept) const override
    {
        // The first fitting drop in the world's order is returned, not the nearest. The caller's
        // accept runs last, so it is asked only about drops that are otherwise free. The drop is
        // not marked here: until SetDropCaptured is called, the next search can return it again.
        for (const Ref<DynamicEntity>& drop : world.GetDroppedEntities())
            if (drop && !drop->IsDestroyed() && !drop->IsCaptured() && !drop->IsFlying() &&
                drop->GetCollectState() == 0 && !drop->IsOnTable() && accept(drop->GetTransform()->GetPosition()))
                return drop.Get();
        return nullptr;
    }
    void SetDropCaptured(Entity& drop, bool captured) override
    {
        if (auto* entity = dynamic_cast<DynamicEntity*>(&drop))
            entity->SetCaptured(captured);
    }
    bool IsDropCaptured(const Entity& drop) const override
    {
        const auto* entity = dynamic_cast<const DynamicEntity*>(&drop);
        return entity && entity->IsCaptured();
    }
    void ThrowDrop(Entity& drop, const vec2f& velocity) override
    {
        if (auto* entity = dynamic_cast<DynamicEntity*>(&drop))
        {
            // With the capture cleared, FindFreeDrop may offer the drop again once its other
            // conditions hold.
            entity->SetCaptured(false);
            entity->SetLanded(false);
            entity->SetVelocity(velocity);
        }
    }

    GameObject* CatchCreature(const World& world, const std::function<bool(const vec2f& at)>& accept,
                              uint64_t& id) override
    {
        (void)world;
        EnemyManager* enemies = EnemyManager::InstanceIfExists();
        if (!enemies)
            return nullptr;
        for (IEnemyBase* object : enemies->GetActive())
        {
            auto* creature = dynamic_cast<AI*>(object);
            if (!creature || !IsCatchable(*creature, *object) || !accept(creature->GetPosition()))
                continue;
            // The id is written only when a creature is caught; otherwise the caller's value stays
            // as it was. It is the network id by which CatchCreatureById finds the same creature.
            id = object->GetNetworkId();
            // Hold takes the creature off the manager's active list, the one this loop goes
            // through, so the method returns right after it and does not walk on.
            Hold(*creature, *object, *enemies);
            return creature;
        }
        return nullptr;
    }
    GameObject* CatchCreatureById(uint64_t id) override
    {
        EnemyManager* enemies = EnemyManager::InstanceIfExists();
        IEnemyBase* object = enemies && id != 0 ? enemies->FindById(id) : nullptr;
        // A missing manager, an id of 0 or an unknown id all leave object null, and a cast of null
        // gives null. The one test of creature below thus also covers object and enemies before
        // they are dereferenced.
        auto* creature = dynamic_cast<AI*>(object);
        if (!creature || !IsCatchable(*creature, *object))
            return nullptr;
        Hold(*creature, *object, *enemies);
        return creature;
    }
    bool CarryCreature(GameObject& object, const vec2f& target, float share, float turn, float visibility,
                       vec2f& at) override
    {
        auto* creature = dynamic_cast<AI*>(&object);
        if (!creature)
            return false;
        const vec2f& position = creature->GetExactPosition();
        // The creature covers a share of the way that is left: from x 100 towards 200 with a share
        // of 0.25 it comes to 125, and with the same share next to 143.75.
        creature->SetExactPosition(position + (target - position) * share);
        // The remainder keeps the angle from growing without end: 350 plus a turn of 20 gives 10.
        // fmod keeps the sign, so a negative angle stays negative.
        creature->SetRotation(std::fmod(creature->GetRotation() + turn, 360.0f));
        // Visibility becomes the alpha value; it is clamped first so that the result stays within
        // 0 to 255. A visibility of 0.5 gives 127, as the fraction is cut off.
        creature->SetColor(Color4i(255, 255, 255, static_cast<int32_t>(std::clamp(visibility, 0.0f, 1.0f) * 255.0f)));
        // Hold does not touch these flags, so they go off with the first carrying step and are set
        // again on each one.
        SetCarriedFlags(*creature, false);
        at = creature->GetExactPosition();
        return true;
    }
    void ReleaseCreature(GameObject& object, const vec2f& velocity) override
    {
        auto* creature = dynamic_cast<AI*>(&object);
        if (!creature)
            return;
        // This undoes what Hold and CarryCreature did: the flags, the held mark, the turn and the
        // faded colour. While the held mark stands, IsCatchable refuses the creature, so it must
        // be cleared before the creature can be caught again.
        SetCarriedFlags(*creature, true);
        creature->SetHeld(false);
        creature->SetRotation(0.0f);
        // Let go behind the funnel it would stay unseen: it is drawn in full again.
        creature->SetColor(Color4i(255, 255, 255, 255));
        creature->SetVelocity(velocity);
        // Back among the attackable objects, so that it can be fought and counted again.
        if (auto* enemy = dynamic_cast<IEnemyBase*>(creature); enemy && !creature->IsDestroyed())
            if (EnemyManager* enemies = EnemyManager::InstanceIfExists(); enemies && !enemies->Contains(enemy))
                enemies->AddActive(enemy);
    }
    bool FindItemEntityAt(const World& world, const CellPos& cell) const override
    {
        // A tornado does not shield the cells of its own funnel.
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (entity && !entity->IsDestroyed() && !dynamic_cast<const TornadoEntity*>(entity.Get()) &&
                entity->ContainsCell(vec2i(cell.x, cell.y)))
                return true;
        return false;
    }
    int32_t CheckDigPlacement(const World& world, const CellPos& cell) const override
    {
        return world.CheckPlacement(cell, true, true);
    }
    void UprootBush(World& world, const CellPos& cell, bool back, std::vector<Entity*>& drops) override
    {
        // EmptyLayer needs an existing cell, so a position outside the grid ends here and leaves
        // drops as it was.
        if (!world.GetCell(cell.x, cell.y))
            return;
        const BlockType* type = EmptyLayer(world, cell, back);
        if (!type)
            return;
        const auto size = static_cast<float>(world.GetCellSize());
        // Half a cell is added to reach the middle: cell 3 with a cell size of 64 gives (3 + 0.5)
        // * 64 = 224.
        const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
        // Each entry of the block's drop list is spawned once. What was made is appended to the
        // caller's list, whose earlier entries stay; a spawn that gives null is left out.
        for (const BlockType::Drop& drop : type->drops)
            if (Entity* made = world.SpawnDroppedResource(drop.resource, centre, -1))
                drops.push_back(made);
    }
    Entity* TakeBuiltBlock(World& world, const CellPos& cell, bool back) override
    {
        if (!world.GetCell(cell.x, cell.y))
            return nullptr;
        const BlockType* type = EmptyLayer(world, cell, back);
        // From here to the blocks manager's notice the steps run even if the layer was already
        // empty. They come after EmptyLayer, so the water and the manager meet the cell with the
        // block gone.
        world.WakeWaterAround(cell.x, cell.y);
        world.ClearCellFlags(cell.x, cell.y, kTakenCellFlags);
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnBlockRemoved(cell, false);
        // Null does not mean that nothing was taken: a block without a drop resource is removed
        // all the same. Unlike UprootBush, only the block's first drop resource is spawned.
        if (!type || type->firstDropResourceIndex < 0)
            return nullptr;
        const auto size = static_cast<float>(world.GetCellSize());
        return world.SpawnDroppedResource(
            type->firstDropResourceIndex,
            vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size), -1);
    }

private:
    // Slugs and toads, and ghosts, are never caught.
    static constexpr int32_t kGhostType = 0x8C08;
    // A taken block leaves its cell neither built nor lit.
    static constexpr uint16_t kTakenCellFlags = 0x0040 | 0x0080 | 0x0008;

    // Both parameters must be the same creature, seen through its two base types. The held test
    // keeps a creature that is already being carried from being caught a second time.
    static bool IsCatchable(const AI& creature, const IEnemyBase& object)
    {
        const int32_t type = object.GetType();
        return !creature.IsDestroyed() && !creature.IsHeld() && type != Combat::kTypeSlug && type != kGhostType;
    }
    // The caller must have asked IsCatchable first, as nothing is tested here. The creature leaves
    // the active list until ReleaseCreature puts it back.
    static void Hold(AI& creature, IEnemyBase& object, EnemyManager& enemies)
    {
        creature.SetHeld(true);
        // The farm's mark exists only on a Creature; any other AI is held without this step.
        if (auto* animal = dynamic_cast<Creature*>(&creature))
            animal->SetCaughtByFarm(false);
        enemies.RemoveActive(&object);
    }
    // While carried a creature neither collides, falls nor walks.
    static void SetCarriedFlags(AI& creature, bool on)
    {
        // The earlier values are not stored, so a release switches all three on.
        creature.SetCollides(on);
        creature.SetGravity(on);
        creature.SetWalks(on);
    }

    // A tornado starts at least this many columns inside the land.
    static constexpr int32_t kEdgeColumns = 20;
    static constexpr int32_t kTornadoEventKind = 44;
    // The level temperature that snows.
    static constexpr int32_t kColdTemperature = 0;
};

// Only the address is handed to IWeatherHost, so the object has static storage. It stands before
// the line that installs it because the statics of one file are initialised in the order they are
// written.
GameWeatherHost s_weatherHost;
// The comma expression calls Set while the program's statics are initialised and then yields true;
// the constant exists only to make that call happen.
const bool s_weatherHostInstalled = (IWeatherHost::Set(&s_weatherHost), true);

// The rain spell: a rain at the clicked cell's centre; refused while a shower is active.
const bool s_rainCastRegistered =
    (SpellCasts::Register(Prop_magic_rain,
                          [](World& world, const CellPos& cell, Item*) {
                              const auto size = static_cast<float>(world.GetCellSize());
                              const vec2f point((static_cast<float>(cell.x) + 0.5f) * size,
                                                (static_cast<float>(cell.y) + 0.5f) * size);
                              // The answer of SummonRain is passed on as the result of the cast,
                              // so the caster learns of a refusal.
                              return Weather::Instance()->SummonRain(point);
                          }),
     true);
} // namespace
