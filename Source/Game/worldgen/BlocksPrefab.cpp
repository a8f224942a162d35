// Block prefabs stamped into the running world, and the lighthouse's ship loader.
#include "Source/Game/worldgen/BlocksPrefab.h"

#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksPrefabBehaviuor.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"

#include <algorithm>
#include <memory>

namespace
{
// The lighthouse's ship: the prefab of its "ship" parameter under the object name "ship".
GameObject* PlaceShip(const String& name, Transform* parent, World* world, const vec2i& cell)
{
    if (!world)
        return nullptr;
    return BlocksPrefab::Load("ship", parent, BlocksPrefab::FileOfName(name.c_str()), *world, CellPos{cell.x, cell.y});
}

// Runs during static initialisation: the comma expression stores the function pointer in the
// lighthouse's services and then yields true, so the constant exists for that side effect and
// needs no caller.
const bool s_shipLoaderInstalled = (PirateLighthouseEntity::GetServices().placePrefab = &PlaceShip, true);
} // namespace

std::string BlocksPrefab::FileOfName(const std::string& name)
{
    std::string file = kDefaultNamePrefix + name;
    // The dot counts as an extension only in the last path part. "ship" gives "prefab_ship.map",
    // "ship.map" gives "prefab_ship.map" too, and "a.b/ship" gives "prefab_a.b/ship.map" because
    // its dot stands before the slash.
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        file += ".map";
    return file;
}

GameObject* BlocksPrefab::Load(const std::string& name, Transform* parent, const std::string& fileName, World& game,
                               const CellPos& cell)
{
    // Tested before the name is joined to "levels/" and before anything is allocated, so a refusal
    // leaves the running world as it was.
    if (!PathUtils::IsRelativeInside(fileName))
    {
        CoreServices::Log(CoreServices::kError,
                          "BlocksPrefab: '" + fileName + "' is not a file inside levels; nothing is placed");
        return nullptr;
    }
    // The prefab's world lives only for this call. Build copies indices, cells and item names out
    // of it, so no pointer into it may be kept in the object that is returned.
    auto prefab = std::make_unique<World>();
    prefab->Reset();
    if (!prefab->LoadFromFile("levels/" + fileName, &game))
    {
        CoreServices::Log(CoreServices::kError, "BlocksPrefab: levels/" + fileName + " cannot be read");
        return nullptr;
    }
    // Area files carry no random value records yet: the world has nothing to draw for them.
    return Build(name.empty() ? kDefaultNamePrefix + fileName : name, parent, prefab.get(), &game, cell);
}

GameObject* BlocksPrefab::Build(const std::string& name, Transform* parent, const World* prefab, World* game,
                                const CellPos& cell)
{
    if (!prefab || !game)
        return nullptr;
    // The prefab's object and entities live in the scene: it is made when there is none yet.
    GameObjectManager::Instance();
    auto* object = new GameObject(String(name.c_str()), true, true);
    object->SetForceSaveable(true);
    if (parent)
        object->GetTransform()->SetParent(parent);
    object->GetTransform()->SetCell(cell.x, cell.y);
    auto* record = new BlocksPrefabBehaviuor();
    object->AddComponent(record);
    std::vector<CellPos>& cells = record->GetCells();

    // The candidates for the depth layer. On planet index 1 the first land type is dropped, but
    // only when a second one exists, so this step never empties the list.
    std::vector<int32_t> lands = game->FindBlockTypesWithProperty(Prop_land);
    if (const LevelConfig* level = LevelConfig::InstanceIfExists();
        level && level->GetPlanetIndex() == 1 && lands.size() >= 2)
        lands.erase(lands.begin());
    // The prefab's block, its land matched to the land layer of the destination cell: a land block
    // takes that layer, a child of a land block the child at its place in the layer's family.
    const auto adapt = [&](const BlockType* type, int32_t index, const CellPos& at) {
        // No type means no block: the callers below pass -1 as the index in that case, and it
        // comes back unchanged as the sign to leave that layer alone.
        if (!type)
            return index;
        if (type->HasProperty(Prop_land))
            return game->PickDepthLayer(at, lands);
        const BlockType* base = type->GetBase();
        if (!base || !base->HasProperty(Prop_land))
            return index;
        const auto found = std::find(base->children.begin(), base->children.end(), type);
        // Assumes that a family's children follow their parent in the block table. A child at
        // position 2 with layer 40 becomes 40 + 1 + 2 = 43; one missing from its base's list has
        // position -1 and becomes the layer block itself.
        const int32_t position =
            found == base->children.end() ? -1 : static_cast<int32_t>(found - base->children.begin());
        const int32_t layer = game->PickDepthLayer(at, lands);
        // A layer without a child at that place keeps the prefab's own block.
        const int32_t matched = layer < 0 ? -1 : layer + 1 + position;
        return game->GetBlockType(matched) ? matched : index;
    };

    const std::array<int32_t, 4> rect = World::AreaRect(*prefab);
    const CellPos start = prefab->GetStartCell();
    bool lit = false;
    for (int32_t y = rect[1]; y < rect[1] + rect[3]; ++y)
        for (int32_t x = rect[0]; x < rect[0] + rect[2]; ++x)
        {
            const WorldCell* from = prefab->GetCell(x, y);
            // Shifts the prefab so that its start point falls on the cell. With start (10, 8) and
            // cell (100, 50), the prefab's (12, 7) lands on (102, 49).
            const CellPos d{cell.x + x - start.x, cell.y + y - start.y};
            if (!from || !game->IsInside(d))
                continue;
            const BlockType* front = game->GetBlockType(from->front);
            const BlockType* back = game->GetBlockType(from->back);
            const BlockType* ground = game->GetFrontBlock(d.x, d.y);
            const bool allDirt = front && back && ground && front->HasProperty(Prop_dirt) &&
                                 back->HasProperty(Prop_dirt) && ground->HasProperty(Prop_dirt);
            // A cell is left alone when prefab front, prefab back and present front are all dirt,
            // which keeps the local ground there, or when the present front block is marked as
            // unbreakable.
            if (!allDirt && !(ground && ground->HasProperty(Prop_no_break)))
            {
                const int32_t newFront = adapt(front, front ? from->front : -1, d);
                const int32_t newBack = adapt(back, back ? from->back : -1, d);
                // A back block clears the old front first, so a prefab cell with only a back opens
                // the place. A cell with only a front keeps the old back, and a cell with neither
                // is not touched or listed.
                if (newBack >= 0)
                {
                    game->SetFrontBlock(d.x, d.y, -1, false);
                    game->SetBackBlock(d.x, d.y, newBack);
                }
                if (newFront >= 0)
                    game->SetFrontBlock(d.x, d.y, newFront, true, object);
                if (newFront >= 0 || newBack >= 0)
                {
                    if (std::find(cells.begin(), cells.end(), d) == cells.end())
                        cells.push_back(d);
                    Water::SetCellWater(*game, d, 0);
                }
            }
            if (front && front->HasProperty(Prop_light))
            {
                game->AddBlockLight(d, *front);
                lit = true;
            }
        }
    // Once after the loop, since a rebuild for each light would repeat the work over the whole
    // tree.
    if (lit)
        game->RebuildStaticLightsTree();

    for (const Ref<ItemEntity>& entity : prefab->GetItemEntities())
    {
        const Item* item = entity ? entity->GetItem() : nullptr;
        // The prefab's item belongs to the temporary world, so its counterpart is looked up by
        // name in the running one; an item unknown there is skipped.
        Item* own = item ? game->FindItem(item->name) : nullptr;
        if (!own)
            continue;
        const vec2i& at = entity->GetCellPos();
        ItemEntity* made =
            game->CreateItemEntity(own, CellPos{cell.x + at.x - start.x, cell.y + at.y - start.y}, nullptr, -1);
        if (!made)
            continue;
        made->GetTransform()->SetParent(object->GetTransform());
        // The object's box grows with each entity, so in the end it covers the ones that were
        // made.
        object->GetSizeRect().ExpandToBox(made->GetSizeRect());
    }
    return object;
}
