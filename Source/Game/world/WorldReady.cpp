// The world's ready pass: after a world was loaded, read from an area file or generated, one pass
// over the grid makes its derived state (neighbour shapes, grass, block objects, lights, block
// instances, frozen water, entities standing for blocks) and finds its special places.
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCreatureSpawn.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/NeighbourMaskPass.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldLighting.h"
#include "Source/Game/world/WorldReadyHooks.h"
#include "Source/Game/world/WorldTaskHooks.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"

#include <algorithm>

namespace
{
// A lava light every this many columns along the lava's top row.
constexpr int32_t kLavaLightSpacing = 5;
constexpr int32_t kLavaLightRadius = 4;
const Color3i kLavaLightColour{255, 52, 23};
// Water of this many fifths and more freezes into an ice block.
constexpr int32_t kIceFromFifths = 4;
// Water of this many fifths puts a switched light out.
constexpr int32_t kQuenchingFifths = 3;

// Looks at the type's own values and at those of its direct base, but no further up. OnWorldReady
// uses the answer to decide which blocks are reported to the blocks manager.
bool TypeHasKeyedValues(const BlockType& type)
{
    if (!type.properties.Values().empty())
        return true;
    const BlockType* base = type.GetBase();
    return base && !base->properties.Values().empty();
}
} // namespace

// Grass needs a block that is dirt itself or through its base, nothing in either layer directly
// above, and a row not too far below the horizon. With horizon row 50 and a grassDeep of 3 the
// last row allowed is 54; without a level configuration the depth counts as 0.
bool World::CanGrassGrowAt(int32_t x, int32_t y) const
{
    const BlockType* type = GetBlockAt(x, y);
    if (!type)
        return false;
    const bool isDirt = type->HasProperty(Prop_dirt) || (type->GetBase() && type->GetBase()->HasProperty(Prop_dirt));
    if (!isDirt)
        return false;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t deep = level ? level->GetInt("params/grassDeep") : 0;
    if (y > m_level.horizonRow + deep + 1)
        return false;
    return !HasAnyBlock(x, y - 1);
}

// Walks the grid once and then the entity lists. The order matters: the grid pass turns some
// blocks into item entities, which the entity pass then reports and lights, and the light tree and
// the special places are made last from the finished lists.
void World::OnWorldReady()
{
    // A new fire manager replaces the last world's (app/WorldManagers.cpp).
    WorldReadyHooks::MakeManagers();
    // The background caves first, so that the pass below sees the walls they removed.
    CarveBackgroundCaves();
    m_edits.ready = 1;
    const bool editor = IsEditorWorld();
    // This is -1 when there is no such block type; freezing then still takes the water away but
    // places no ice.
    const int32_t ice = FindBlockTypeIndex(HashString("ice"));
    // The passes below append their lights to this list, so whatever it held before would
    // otherwise remain beside the new ones.
    m_lights->GetStaticLights().clear();
    bool allMined = true;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t frozenLine = level ? level->GetFrozenLine() : 0;
    const float frozenRadius = level ? level->GetFloat("params/biome1FrozenRadius") : 0.0f;
    // Stays null for an editor world, which switches off both places below that report blocks to
    // the manager.
    BlocksManager* blocks = editor ? nullptr : BlocksManager::InstanceIfExists();
    const int32_t count = m_grid.width * m_grid.height;
    // The masks come from the cells as the loop leaves them (it empties and changes cells as it
    // goes), each from one table look-up a neighbour.
    const NeighbourMaskPass masks(GetBlockTypes(), m_grid.width);

    // Cells are visited row by row from the top: at width 100, index 250 is column 50 of row 2.
    // The steps below rely on this, since the cell above is already settled and the cell below is
    // still to come.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = i % m_grid.width;
        const int32_t y = i / m_grid.width;
        const CellPos cell{x, y};
        WorldCell& c = m_grid.cells[static_cast<size_t>(i)];
        BlockType* front = GetBlockType(c.front);
        BlockType* back = GetBlockType(c.back);
        // Worlds from streams older than this version still hold sea water as blocks. Near and
        // above the horizon such a cell is emptied in both layers, and the rest of the pass is
        // skipped for it.
        if (m_edits.streamVersion < SaveVersion::kSeaWaterRemoved && y <= m_level.horizonRow + 2 && front &&
            front->HasProperty(Prop_sea_water))
        {
            SetFrontBlock(x, y, -1, false);
            SetBackBlock(x, y, -1);
            continue;
        }
        // One resource block in either layer is enough to withhold the achievement at the end.
        // This is tested before the steps below remove or convert the block.
        if ((front && front->HasProperty(Prop_resource)) || (back && back->HasProperty(Prop_resource)))
            allMined = false;
        // Cells at or above the horizon with no back block, and either no front block or one
        // marked as through, lose their hidden flag and so start out revealed.
        if ((!front || front->through) && !back && y <= m_level.horizonRow)
            c.flags = static_cast<uint16_t>(c.flags & ~CellFlags::kHidden);
        if (front)
            front->LoadImages();
        if (back)
            back->LoadImages();
        c.neighbourMask = masks.MaskAt(m_grid.cells.data(), m_grid.width, m_grid.height, x, y);

        // Set for a cell with no block in either layer. It skips the block steps, but the water
        // step still runs.
        bool finished = false;
        if (!front && !back)
            finished = true;
        else if (!editor && CanGrassGrowAt(x, y))
            c.flags = static_cast<uint16_t>(c.flags | CellFlags::kGrass);
        if (!finished && front)
        {
            front->CreateGameObject(vec2i(x, y), nullptr);
            // The marker block asks for a cave and is used up by it. The background grid has half
            // the resolution, so cell (41, 30) carves around (20, 15). Both layers are then
            // cleared and the remaining steps skipped.
            if (front->HasProperty(Prop_generate_hole))
            {
                // A hole in the background grid around the cell (the same carving as a background
                // cave's).
                CarveBackgroundCave(CellPos{x / 2, y / 2}, Random::Range(4, 6), 50.0f, false, true);
                SetFrontBlock(x, y, -1, false);
                SetBackBlock(x, y, -1);
                continue;
            }
            // Such a block lives on as an item entity. The entity remembers the block index, by
            // which the entity pass below recognises it and reports it to the blocks manager.
            if (front->item)
            {
                if (ItemEntity* entity = CreateItemEntity(front->item.Get(), InvalidCellPosition, nullptr, -1))
                {
                    entity->SetCellXY(x, y);
                    entity->SetBlockIndex(front->id);
                }
                // With the cell empty and front null, the later steps treat the cell as having no
                // front block and do not handle the block a second time.
                c.front = -1;
                front = nullptr;
            }
            else if (front->HasProperty(Prop_light) &&
                     (!front->HasProperty(Prop_switch) || front->HasProperty(Prop_door)))
                AddBlockLight(cell, *front);
            else if (front->HasProperty(Prop_light))
            {
                // A switched light: out under water; one that is out (a visible one that was out
                // when the game was saved, or one under water) gets its burning task.
                if (IWorldEnvironment::Get().GetWaterLevel(*this, cell) < kQuenchingFifths)
                {
                    // Without the alternate flag the light is burning and gets its light at once.
                    // With it the light is out, and only a cell that is not hidden gets the task.
                    if ((c.flags & CellFlags::kAlternate) == 0)
                    {
                        AddBlockLight(cell, *front);
                        // Relies on AddBlockLight having put its light at the end of the list.
                        m_lights->GetStaticLights().back().intensity = 1.0f;
                    }
                    else if ((c.flags & CellFlags::kHidden) == 0)
                        WorldTaskHooks::AddBurnLightTask(vec2i(cell.x, cell.y));
                }
                else
                {
                    // Enough water puts the light out whatever its saved state, and here the task
                    // is added for hidden cells as well.
                    c.flags = static_cast<uint16_t>(c.flags | CellFlags::kAlternate);
                    WorldTaskHooks::AddBurnLightTask(vec2i(cell.x, cell.y));
                }
            }
            else if (front->id == GetLavaIndex() && y == m_grid.height - 3 && i % kLavaLightSpacing == 0)
                AddStaticLight(cell, StaticLight::kLava, kLavaLightRadius, kLavaLightColour, 1.0f);
            else if (front->HasProperty(Prop_window))
                AddWindowLight(cell, *front);
        }
        if (!finished && front)
        {
            // This block stays only while a front block stands directly above it. As rows are
            // handled from the top, removing one also brings down a like block beneath it, which
            // is reached a row later.
            if (front->HasProperty(Prop_crash_up) && !HasFrontBlock(x, y - 1))
            {
                SetFrontBlock(x, y, -1, false);
                front = nullptr;
            }
            else
            {
                // The effect goes on the cell below, not on the block's own cell. The inside check
                // matters in the last row, where the index of the cell below would lie past the
                // end of the grid.
                if (front->HasProperty(Prop_can_fall) && IsInside(x, y + 1))
                    AddCellEffect(CellToIndex(x, y + 1), 1, 0, 0);
                // A block that is not marked as through covers the cell below, so that cell loses
                // its saved grass. It is visited later and gets the flag back only if
                // CanGrassGrowAt agrees, which needs nothing above it.
                if (!front->through)
                    ClearCellFlags(x, y + 1, CellFlags::kGrass | CellFlags::kGenerated);
            }
        }
        if (!finished && back && back->HasProperty(Prop_window))
            AddWindowLight(cell, *back);

        if (!editor)
        {
            const int32_t water = IWorldEnvironment::Get().GetWaterLevel(*this, cell);
            // Offsets from the middle of the grid, widened so that the squares cannot overflow.
            // Comparing squares avoids a root: with radius 100, offsets 60 and 70 give 3600 + 4900
            // = 8500, which is under 10000 and so inside.
            const int64_t dx = x - m_grid.width / 2;
            const int64_t dy = y - m_grid.height / 2;
            const bool inFrozenRing =
                frozenRadius > 0.0f && static_cast<float>(dy * dy + dx * dx) < frozenRadius * frozenRadius;
            // Dry cells are activated before the freezing test, so they never turn to ice, even
            // inside the frozen ring.
            if (water == 0)
                IWorldEnvironment::Get().ActivateCell(*this, cell);
            else if ((water <= 5 && y <= m_level.horizonRow - frozenLine) || inFrozenRing)
            {
                // The water goes first and ice follows only from four fifths upward; a smaller
                // amount just disappears. With horizon row 50 and a frozen line of 30 this reaches
                // cells in rows up to 20, besides those in the ring.
                IWorldEnvironment::Get().SetCellWater(*this, cell, 0);
                if (water >= kIceFromFifths && ice >= 0)
                    SetFrontBlock(x, y, ice, false);
            }
            else
                IWorldEnvironment::Get().ActivateCell(*this, cell);
        }
        // The water step may have put ice into the cell, so front can be out of date. Comparing
        // its id with the cell keeps the manager from being told of a block that has been
        // replaced.
        if (!finished && blocks && front && c.front == front->id && TypeHasKeyedValues(*front))
            blocks->OnBlockPlaced(cell, front->id, false);
    }

    if (!editor && m_edits.creatureTemplates)
    {
        std::vector<Ref<DynamicEntity>>& dropped = m_entities->droppedEntities;
        // Drops the loose entities lying in cells that are still hidden. This has to follow the
        // grid pass, which reveals the open cells above the horizon.
        dropped.erase(std::remove_if(dropped.begin(), dropped.end(),
                                     [&](const Ref<DynamicEntity>& e) {
                                         const vec2i at = e->GetTransform()->GetCell();
                                         return IsCellHidden(at.x, at.y);
                                     }),
                      dropped.end());
        std::vector<Ref<ItemEntity>>& placed = m_entities->itemEntities;
        // The index advances only when the entity stays. After an erase the next entity has moved
        // to position i, and stepping on would skip it.
        for (size_t i = 0; i < placed.size();)
        {
            const Ref<ItemEntity>& entity = placed[i];
            const Item* item = entity->GetItem();
            if (!item)
            {
                ++i;
                continue;
            }
            const vec2i at = entity->GetCellPos();
            // An entity whose template names a creature becomes that creature.
            if (!item->spawn.empty() && WorldCreatureSpawn::IsSet())
            {
                // The creature is made before the erase because the template and the reference to
                // the entity are reached through the list entry that is about to go. The cell was
                // copied beforehand.
                WorldCreatureSpawn::Spawn(item->spawn, CellPos{at.x, at.y});
                placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A block index other than -1 marks an entity that stands for a block, such as those
            // made in the grid pass.
            if (entity->GetBlockIndex() != -1 && blocks)
                blocks->OnBlockPlaced(CellPos{at.x, at.y}, entity->GetBlockIndex(), false);
            if (item->light > 0)
                AddItemLight(CellPos{at.x, at.y}, *item, StaticLight::kNormal);
            ++i;
        }
    }
    // Has to come after both passes, since each of them can still add lights to the list.
    RebuildStaticLightsTree();
    // The entity standing at the start (the colony's home) gives the start-object cell, which is
    // also the colony's home cell: where arrivals, ghosts and hauls home go.
    if (ItemEntity* start = FindItemEntityByGuid(m_level.startObjectId))
    {
        // If the start object is not found, both cells keep the values they had.
        m_level.startCell = CellPos{start->GetCellPos().x, start->GetCellPos().y};
        m_level.homeCell = m_level.startCell;
    }
    // The first shop in list order decides the cell. The search runs after the entity pass, so
    // entities that became creatures are no longer considered.
    if (ItemEntity* shop = FindItemEntity(Prop_shop))
        m_level.shopCell = CellPos{shop->GetCellPos().x, shop->GetCellPos().y};
    m_entities->SetWarehouses(CollectItemEntities(Prop_warehouse));
    if (allMined)
        StoreAchievements::SetAchievement("ACH_MINER_MASTER");
}

// The light carries its position twice, as a cell and as the pixel at the middle of that cell:
// column 3 with a cell size of 20 gives 60 + 10 = 70. The list holds the light by value, so the
// local one can go.
void World::AddStaticLight(const CellPos& cell, int32_t kind, int32_t radius, const Color3i& colour, float intensity)
{
    StaticLight light;
    light.x = cell.x;
    light.y = cell.y;
    light.kind = kind;
    light.radius = radius;
    light.red = colour.r;
    light.green = colour.g;
    light.blue = colour.b;
    light.intensity = intensity;
    const float size = static_cast<float>(m_grid.cellSize);
    light.centreX = static_cast<float>(cell.x) * size + size / 2.0f;
    light.centreY = static_cast<float>(cell.y) * size + size / 2.0f;
    m_lights->GetStaticLights().push_back(light);
}

// The window property itself holds the radius, cut to a whole number, so 4.7 becomes 4. The light
// is white daylight at full intensity.
void World::AddWindowLight(const CellPos& cell, const BlockType& type)
{
    AddStaticLight(cell, StaticLight::kDaylight,
                   static_cast<int32_t>(type.properties.GetFloat(Prop_window, 0.0f, 4.0f)), Color3i(255, 255, 255),
                   1.0f);
}

// The light is white unless the template has a property that really is a colour; one of another
// kind is ignored. Radius and intensity come from the template.
void World::AddItemLight(const CellPos& cell, const Item& item, int32_t kind)
{
    Color3i colour(255, 255, 255);
    if (const PropertyValue& value = item.properties.FindValue(Prop_color); value.kind == PropertyValue::KindColor)
    {
        // A colour written with fractions is on the 0..1 scale.
        const float scale = value.value.type == SimpleVariant::Color1 ? 255.0f : 1.0f;
        // Fractions are scaled to 0..255 and cut, not rounded: 0.5 gives 127.5 and so 127. Colours
        // already on the larger scale pass with a factor of 1.
        colour = Color3i(static_cast<int32_t>(value.value.FloatAt(0) * scale),
                         static_cast<int32_t>(value.value.FloatAt(1) * scale),
                         static_cast<int32_t>(value.value.FloatAt(2) * scale));
    }
    AddStaticLight(cell, kind, item.light, colour, item.lightIntensity);
}
