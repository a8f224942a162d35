// The running game's answers to the trees: the grid's trunk columns and block changes, the block
// registry, the land outline, the rooms, the dwarves' jobs, the placed entities, the level's tree
// settings and the Halloween season.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldGenerationLists.h"
#include "core/BBox.h"

namespace
{
// Passes each question or request from the trees to the world they name, or to the manager that
// holds the answer. The managers are mostly looked up on each call through InstanceIfExists, and a
// missing one gives a neutral answer such as false, zero, an empty text or default settings.
// Nothing about the game is kept between calls; the one data member is a scratch list for an
// object search. Callers speak in grid cells, and lights and object searches turn these into world
// units with the cell size. One instance registers itself during static initialisation.
class GameVegetationHost final : public IVegetationHost
{
public:
    bool GetColumnSpan(const World& world, int32_t x, int32_t y, int32_t& top, int32_t& bottom) const override
    {
        return world.GetColumnSpan(x, y, top, bottom);
    }
    void PlaceBlock(World& world, const CellPos& cell, int32_t blockIndex, bool randomVariant) override
    {
        world.PlaceBlock(cell.x, cell.y, blockIndex, randomVariant);
    }
    void SetFrontBlock(World& world, const CellPos& cell, int32_t blockIndex, bool randomVariant) override
    {
        world.SetFrontBlock(cell.x, cell.y, blockIndex, randomVariant);
    }
    void CrashBlock(World& world, const CellPos& cell) override
    {
        world.CrashBlock(cell.x, cell.y, -1, 0, 0, false, true);
    }
    // Copies just the front block's half of the variants byte, so the target keeps its other half.
    // With 0x35 in the source and 0x72 in the target, the target ends as 0x32. If either cell is
    // missing nothing is changed.
    void CopyFrontVariant(World& world, const CellPos& from, const CellPos& to) override
    {
        const WorldCell* source = world.GetCell(from);
        const WorldCell* target = world.GetCell(to);
        if (!source || !target)
            return;
        const uint8_t front = source->variants & kFrontVariantMask;
        world.SetCellVariant(to.x, to.y, static_cast<uint8_t>((target->variants & ~kFrontVariantMask) | front));
    }
    void OnBlockPlaced(World& world, const CellPos& cell, int32_t blockIndex) override
    {
        (void)world;
        // Only the registry is told here; the grid itself is not touched. Without a registry the
        // call does nothing.
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnBlockPlaced(cell, blockIndex, false);
    }
    int32_t FindBlockTypeIndex(const World& world, const std::string& name) const override
    {
        // The world finds block types by the hash of their name, so the text is hashed first.
        return world.FindBlockTypeIndex(HashString(name.c_str()));
    }
    // Both ends of the range are inclusive: with no outline, a world 100 cells wide gives {0, 99}
    // for whatever row is asked. No world is passed in, so the fallback reads CurrentWorld, and
    // gives {0, 0} when there is none.
    std::pair<int32_t, int32_t> GetRowRange(int32_t row) const override
    {
        const LevelPrism* prism = LevelPrism::InstanceIfExists();
        // A level without an outline is land from edge to edge.
        if (!prism || prism->GetRows() == 0)
            return {0, CurrentWorld ? CurrentWorld->GetWidth() - 1 : 0};
        return prism->GetRowRange(row);
    }
    CellPos GetShopCell(const World& world) const override { return world.GetShopCell(); }
    bool IsInRoom(const World& world, const CellPos& cell) const override
    {
        const IRoomRegistry* rooms = IRoomRegistry::Of(&world);
        return rooms && rooms->IsRoomCell(cell);
    }
    bool HasDwarfJobAt(const CellPos& cell) const override
    {
        const AIManager* ai = AIManager::InstanceIfExists();
        return ai && ai->FindTask(cell, kJobMask);
    }
    // Wider than HasDwarfJobAt: a mark on the cell is enough, and the tasks are searched with the
    // order mask instead of the job mask. The cell's flags come first because they spare the
    // search; a missing cell still goes on to it.
    bool HasOrderAt(const World& world, const CellPos& cell) const override
    {
        const WorldCell* at = world.GetCell(cell);
        if (at && (at->flags & kOrderCellFlags))
            return true;
        const AIManager* ai = AIManager::InstanceIfExists();
        return ai && ai->FindTask(cell, CharTask::kOrderMask);
    }
    bool IsTakenByEntity(const World& world, const CellPos& cell) const override
    {
        // Asks whether the entity covers the cell, not just whether it starts there. Traps do not
        // count as taking the cell.
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (entity && !entity->HasProperty(Prop_trap) && entity->ContainsCell(vec2i(cell.x, cell.y)))
                return true;
        return false;
    }
    float GetNewTreeParam() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        // Has is asked first, so a level that lacks the key gives 0, the same as having no level
        // at all.
        return level && level->Has(kNewTreeKey) ? level->GetFloat(kNewTreeKey) : 0.0f;
    }
    std::string GetVegetationTemplate() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level ? std::string(level->GetText(kVegetationKey).c_str()) : std::string();
    }
    // The leading :: is needed: without it the name would find this method and call itself without
    // end.
    bool IsHalloweenSeason() const override { return ::IsHalloweenSeason(); }
    // Each call appends one light, even if the cell already has one, and RemoveCellLight takes
    // away one, so the calls must be paired.
    void AddCellLight(World& world, const CellPos& cell, int32_t radius, const Color3i& colour,
                      float intensity) override
    {
        StaticLight light;
        light.x = cell.x;
        light.y = cell.y;
        light.radius = radius;
        light.red = colour.r;
        light.green = colour.g;
        light.blue = colour.b;
        light.intensity = intensity;
        const float size = static_cast<float>(world.GetCellSize());
        // The centre is the middle of the cell in world units: cell 3 with a cell size of 20 gives
        // 60 + 10 = 70.
        light.centreX = static_cast<float>(cell.x) * size + size / 2.0f;
        light.centreY = static_cast<float>(cell.y) * size + size / 2.0f;
        world.GetStaticLights().push_back(light);
        // Must follow the push_back: the tree has to take in the new light, and growing the vector
        // can move all the others in memory.
        world.RebuildStaticLightsTree();
    }
    void RemoveCellLight(World& world, const CellPos& cell) override
    {
        std::vector<StaticLight>& lights = world.GetStaticLights();
        for (size_t i = 0; i < lights.size(); ++i)
            if (lights[i].x == cell.x && lights[i].y == cell.y)
            {
                // The last light fills the gap, so removal shifts nothing but the list's order is
                // not kept. The loop stops here at the first light of the cell; the tree is
                // rebuilt only when one was removed.
                lights[i] = lights.back();
                lights.pop_back();
                world.RebuildStaticLightsTree();
                return;
            }
    }
    Color3i GetLightAtCell(World& world, const CellPos& cell, int32_t blockIndex) override
    {
        return world.GetLightAtCell(cell, world.GetCellFlagsAt(cell), blockIndex);
    }
    // Scans the active list of the enemy manager and picks creatures by type number. The limit is
    // a squared distance and is inclusive, unlike the one in IsNearBoost: a reach of 3 cells is
    // passed as 9, and a creature exactly 3 cells away counts.
    bool IsDwarfNear(const CellPos& cell, int64_t distanceSq) const override
    {
        const EnemyManager* enemies = EnemyManager::InstanceIfExists();
        if (!enemies)
            return false;
        for (const IEnemyBase* enemy : enemies->GetActive())
            if (enemy && enemy->IsAnyType({1, 35874, 41}) &&
                enemy->CellDistanceSqTo(vec2i(cell.x, cell.y)) <= distanceSq)
                return true;
        return false;
    }

    void SetCellExtraFlags(World& world, const CellPos& cell, uint8_t value) override
    {
        // Replaces the whole byte, so a caller that wants to keep some bits must merge them into
        // the value first.
        if (WorldCell* c = world.GetCell(cell))
            c->extraFlags = value;
    }
    bool HasForeignEntityAt(const World& world, const CellPos& cell) const override
    {
        // Entities that are magic, staging or a ladder do not count as foreign; HasItemEntityAt
        // accepts whatever entity is found.
        const ItemEntity* entity = world.FindItemEntityAt(cell, 0);
        return entity && !entity->HasProperty(Prop_magic) && !entity->HasProperty(Prop_staging) &&
               !entity->HasProperty(Prop_ladder);
    }
    void DrawCellPicture(World& world, const CellPos& cell, int32_t blockIndex, float x, float y, float width,
                         float height) override
    {
        // The cell only selects which variant's picture is used; the place and size on screen come
        // from the caller. Without a picture nothing is drawn.
        if (engImage* image = world.GetFrontVariantImage(cell.x, cell.y, blockIndex))
            Render::DrawQuadNowImage(x, y, width, height, false, image, true, 0.0f);
    }

    PlantSettings GetPlantSettings() const override
    {
        PlantSettings settings;
        if (const LevelConfig* level = LevelConfig::InstanceIfExists())
        {
            // With a level loaded, each default is overwritten by what the level answers, with no
            // Has check as in GetNewTreeParam. Without a level the defaults of PlantSettings
            // stand.
            settings.levelCoef = level->GetFloat("params/plantsLevelCoef");
            settings.harmlessDeep = level->GetInt("params/plantHarmlessDeep");
            settings.harmlessMaxPoints = level->GetInt("params/plantHarmlessMaxPoints");
            settings.harmlessSpawnTime = level->GetInt("params/plantHarmlessSpawnTime");
        }
        return settings;
    }
    // The dwarves' path planning offers no replanning through a cell yet: a dwarf walking into a
    // new plant finds it on its next path.
    void RepathThroughCell(const CellPos& cell) override { (void)cell; }
    bool HasAttackableAt(const World& world, const CellPos& cell) const override
    {
        const float size = static_cast<float>(world.GetCellSize());
        // The box is exactly one cell in world units: cell (2, 3) with a size of 20 starts at (40,
        // 60) and is 20 wide and high.
        const BBox box = BBox::FromCornerSize(
            vec2f(static_cast<float>(cell.x) * size, static_cast<float>(cell.y) * size), vec2f(size, size));
        // Emptied first, as hits left from an earlier call would make the answer true.
        m_found.clear();
        GameObjectManager::GetQuadTree()->QueryRect(box, m_found, kEveryKind);
        return !m_found.empty();
    }
    bool IsDark(World& world, const CellPos& cell) const override
    {
        const Color3i light = world.GetLightAtCell(cell, world.GetCellFlagsAt(cell), -1);
        // All three channels must be at zero or below; a light of (0, 0, 1) is already not dark.
        return light.r <= 0 && light.g <= 0 && light.b <= 0;
    }
    bool IsNearBoost(World& world, const CellPos& cell, int64_t distanceSq) const override
    {
        for (const WorldBoost& boost : world.GetBoosts())
        {
            // Widened to 64 bits before subtracting, so that neither the difference nor its square
            // can overflow 32 bits.
            const int64_t dx = static_cast<int64_t>(boost.cell.x) - cell.x;
            const int64_t dy = static_cast<int64_t>(boost.cell.y) - cell.y;
            // The limit is exclusive: a boost 3 and 4 cells away has 9 + 16 = 25, which is not
            // near for a distanceSq of 25. A distanceSq of 0 never matches.
            if (dx * dx + dy * dy < distanceSq)
                return true;
        }
        return false;
    }

    ResourceSettings GetResourceSettings() const override
    {
        ResourceSettings settings;
        if (const LevelConfig* level = LevelConfig::InstanceIfExists())
        {
            settings.timer = level->GetInt("params/crystalAndMushroomsTimer");
            settings.distance = level->GetInt("params/crystalAndMushroomsDistance");
            settings.iterMax = level->GetInt("params/crystalAndMushroomsIterMax");
        }
        return settings;
    }
    void CollectResourceCells(std::vector<CellPos>& out) const override
    {
        // Without a registry the caller's list is left as it was.
        if (const BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->CollectCellsWithProperty(Prop_cryst_mush_obj, out);
    }
    bool HasItemEntityAt(const World& world, const CellPos& cell) const override
    {
        return world.FindItemEntityAt(cell, 0) != nullptr;
    }
    int32_t GetPumpkinCount() const override
    {
        const PrizeManager* prizes = PrizeManager::InstanceIfExists();
        return prizes ? prizes->GetPumpkinCount() : 0;
    }
    // The prize set places the pumpkin: never on a biome level, outside the season or in view.
    void SpawnPumpkin(World& world, const CellPos& cell) override
    {
        (void)world;
        PrizeManager::Instance()->PlacePumpkin(vec2i(cell.x, cell.y));
    }

private:
    static constexpr uint32_t kEveryKind = 0xFFFFFFFFu;
    // Mutable because HasAttackableAt is const. It is shared by all calls on the one host, so its
    // contents mean nothing once that method has returned.
    mutable QuadTrees::QuadTree::PointList m_found;
    static constexpr const char* kNewTreeKey = "params/newTreeParam";
    static constexpr const char* kVegetationKey = "params/vegetationTemplate";
    static constexpr uint32_t kJobMask = 2;
    // The cell marks of an order: part of a dig mark, a dwarf striking it, an order on hold.
    static constexpr uint16_t kOrderCellFlags = CellFlags::kJob | CellFlags::kMarked | CellFlags::kOrdered;
    static constexpr uint8_t kFrontVariantMask = 0xF0;
};

// Must stand above the next line: objects in one source file are initialised in order of
// declaration. Being static, it outlives every ordinary use of the pointer handed to Set.
GameVegetationHost s_vegetationHost;
// The comma expression runs Set and then yields true, which lets the initialiser of a constant do
// the registration.
const bool s_vegetationHostInstalled = (IVegetationHost::Set(&s_vegetationHost), true);
} // namespace
