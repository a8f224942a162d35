// Drops: how a block type's drop list and the game's hand-outs become dropped resource entities
// that fly off, fall and wait to be collected.
#include "Source/Game/world/WorldDrops.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldDropChanges.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldFrameState.h"
#include "core/Config.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// Keeps the order in which values first arrive, which DropBlockResources and DropBlockAtCell rely
// on for their resource lists.
void AddDistinct(std::vector<int32_t>& list, int32_t value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// One entry of the list, with a probability proportional to its chance (negative chances count as
// 0); the list's size when no entry has a chance.
size_t PickByWeight(const std::vector<BlockType::Drop>& drops)
{
    // The weights need not add up to 100, since the roll is scaled by their sum. Chances of 10, 0
    // and 30 give a total of 40; a roll of 25 passes the first entry, leaves 15, skips the second
    // and picks the third because 15 is below 30.
    float total = 0.0f;
    for (const BlockType::Drop& drop : drops)
        total += std::max(drop.chance, 0.0f);
    // An empty list and a list without positive chances both end here, so the caller must compare
    // the result with the list's size before indexing. The negated test also catches a total that
    // is not a number.
    if (!(total > 0.0f))
        return drops.size();
    float r = Random::Float() * total;
    size_t last = drops.size();
    for (size_t i = 0; i < drops.size(); ++i)
    {
        const float w = std::max(drops[i].chance, 0.0f);
        if (w <= 0.0f)
            continue;
        // Set only for entries with a weight, so the fallback after the loop can't return an entry
        // whose chance is 0.
        last = i;
        if (r < w)
            return i;
        r -= w;
    }
    // Rounding left r at the very end: the last entry with a weight.
    return last;
}

float ResourceSize() { return static_cast<float>(Config::Instance()->resourcesize); }

WorldDrops::SnippetRunner s_snippetRunner = nullptr;
} // namespace

void WorldDrops::SetSnippetRunner(SnippetRunner runner) { s_snippetRunner = runner; }

WorldDrops::SnippetRunner WorldDrops::GetSnippetRunner() { return s_snippetRunner; }

int32_t WorldDrops::CellSize() const { return m_world.m_grid.cellSize; }

DynamicEntity* WorldDrops::SpawnDroppedResource(int32_t resourceIndex, const vec2f& position, int32_t variant)
{
    // An index without a definition makes nothing; callers have to expect null here as well as
    // when the drop is skipped.
    const VoduvResource* resource = m_world.GetResource(resourceIndex);
    if (!resource)
        return nullptr;
    // The skip flag belongs to the drop snippet: without a snippet the drop falls as usual.
    bool skip = false;
    if (!resource->dropScript.empty())
    {
        skip = resource->skipDrop != 0;
        // The snippet may change the table; the definition is not read after it.
        const std::string snippet = resource->dropScript;
        // The snippet stands on the left of the "or" so that it runs even when skipDrop has
        // already decided the result. With the operands swapped, its side effects would be lost
        // for such resources.
        if (s_snippetRunner)
            skip = s_snippetRunner(snippet, PointToCell(position)) || skip;
    }
    if (skip)
        return nullptr;
    // This reference ends with the method, so the raw pointer returned stays valid only while the
    // world's list of dropped entities holds the entity.
    Ref<DynamicEntity> entity(new DynamicEntity(resourceIndex));
    entity->SetWorld(&m_world);
    entity->SetVariant(variant);
    entity->SetPosition(position);
    // In a network game the drop is this machine's player's.
    if (GameSession::IsNetworkGame())
        entity->SetOwner(NetworkHelper::GetLocalPlayerIndex());
    // World, variant, position and owner are set before the world receives the entity.
    m_world.AddDroppedEntity(entity.Get());
    if (NetNotifyFlag)
    {
        const CellPos cell = PointToCell(position);
        // Forced, so the cell is queued in any network game and not only for a peer with a lobby.
        QueueDropCell(cell.x, cell.y, true);
        if (GameSession::IsNetworkGame())
            m_world.GetFrameState().dropChanges.NoteCreated(entity->GetIdentifier());
    }
    return entity.Get();
}

std::vector<int32_t>& WorldDrops::DropBlockResources(std::vector<int32_t>& resources, int32_t blockIndex, int32_t x,
                                                     int32_t y, std::vector<DynamicEntity*>* entities)
{
    const BlockType* type = m_world.GetBlockType(blockIndex);
    if (!type)
        return resources;
    // Asked of the block or its base, and handed to each entity made below.
    const bool fallen = type->HasPropertyOrBase(Prop_tree);
    // A cell size of 0 or less becomes 1, which keeps the divisions below from dividing by zero.
    const int32_t size = CellSize() > 0 ? CellSize() : 1;
    const CellPos dropCell{x / size, y / size};
    const vec2f point(static_cast<float>(x), static_cast<float>(y));

    // Throws out one unit. The resource is looked up afresh on each call, and a unit that turns
    // into water or is skipped leaves both output lists untouched.
    auto dropOne = [&](int32_t resourceIndex) {
        const VoduvResource* resource = m_world.GetResource(resourceIndex);
        if (!resource)
            return;
        if (resource->HasProperty(Prop_water))
        {
            const VoduvResource* container = m_world.GetResource(resource->linkedResource);
            if (!container || container->GetStockCount() == 0)
            {
                // No vessel to hold it: the water runs into the cell.
                if (NetworkHelper::IsRemoteClient())
                    NetworkHelper::SendGameEvent(10, static_cast<float>(dropCell.x), static_cast<float>(dropCell.y), 0);
                else
                    IWorldEnvironment::Get().RaiseCellWater(m_world, dropCell);
                return;
            }
        }
        DynamicEntity* entity = SpawnDroppedResource(resourceIndex, point, -1);
        if (!entity)
            return;
        entity->SetFallenFromTree(fallen);
        entity->SetPosition(point);
        entity->SetSize(ResourceSize(), ResourceSize());
        entity->SetRandomSpeed();
        // Reached only once an entity exists, so the list names what really dropped, not what was
        // rolled.
        AddDistinct(resources, resourceIndex);
        if (entities)
            entities->push_back(entity);
    };

    const std::vector<BlockType::Drop>& drops = type->drops;
    if (type->HasProperty(Prop_extract_random))
    {
        if (drops.empty())
            return resources;
        const size_t picked = PickByWeight(drops);
        if (picked >= drops.size())
            return resources;
        const BlockType::Drop& drop = drops[picked];
        // The count is drawn once, when the loop starts; a draw of 0 or less drops nothing.
        for (int32_t n = drop.DrawCount(); n > 0; --n)
            dropOne(drop.resource);
        return resources;
    }
    for (const BlockType::Drop& drop : drops)
    {
        // The chance is a percentage here, not a weight, and each entry rolls on its own: with
        // chances of 50 and 25, both, one or neither may drop.
        if (Random::Float() * 100.0f > drop.chance)
            continue;
        for (int32_t n = drop.DrawCount(); n > 0; --n)
            dropOne(drop.resource);
    }
    return resources;
}

std::vector<DynamicEntity*>& WorldDrops::DropResourcesAt(std::vector<DynamicEntity*>& out, int32_t resourceIndex,
                                                         int32_t variant, int32_t count, float x, float y,
                                                         int32_t restState)
{
    if (!m_world.GetResource(resourceIndex))
        return out;
    const vec2f point(x, y);
    for (int32_t i = 0; i < count; ++i)
    {
        DynamicEntity* entity = SpawnDroppedResource(resourceIndex, point, variant);
        // A skipped unit is not made up for, so fewer than count entities may be appended.
        if (!entity)
            continue;
        entity->SetPosition(point);
        // The plain look takes the configured size; any other variant is sized by the cell, so a
        // cell size of 20 gives 12.
        const float size = variant == -1 ? ResourceSize() : 0.6f * static_cast<float>(CellSize());
        entity->SetSize(size, size);
        entity->SetRandomSpeed();
        entity->SetRestState(restState);
        out.push_back(entity);
    }
    return out;
}

std::vector<DynamicEntity*>& WorldDrops::DropBlockAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                         int32_t blockIndex, bool includeParent,
                                                         std::vector<int32_t>* resources)
{
    const BlockType* type = m_world.GetBlockType(blockIndex);
    if (!type)
        return out;
    std::vector<int32_t> dropped;
    // The cell's centre in world units: with a cell size of 20, column 3 gives 60 + 10 = 70.
    const int32_t cx = x * CellSize() + CellSize() / 2;
    const int32_t cy = y * CellSize() + CellSize() / 2;
    DropBlockResources(dropped, blockIndex, cx, cy, &out);
    const BlockType* base = type->GetBase();
    // The base's drops come on top of the block's own and share the same list, so a resource
    // dropped by both is listed once.
    if (includeParent && base && base->shapeKind == BlockType::kShapeNone)
        DropBlockResources(dropped, type->parentId, cx, cy, &out);
    // Merged rather than assigned, so a caller can gather the resources of several cells in one
    // list.
    if (resources)
        for (int32_t r : dropped)
            AddDistinct(*resources, r);
    return out;
}

std::vector<DynamicEntity*>& WorldDrops::DropCellBlock(std::vector<DynamicEntity*>& out, int32_t x, int32_t y)
{
    const int32_t front = m_world.GetFrontBlockIndex(x, y);
    // A negative front index means no front block, and the back block is dropped instead.
    return DropBlockAtCell(out, x, y, front >= 0 ? front : m_world.GetBackBlockIndex(x, y), true, nullptr);
}

std::vector<DynamicEntity*>& WorldDrops::DropResourceAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                            int32_t resourceIndex)
{
    const float size = static_cast<float>(CellSize());
    return DropResourcesAt(out, resourceIndex, -1, 1, static_cast<float>(x) * size + static_cast<float>(CellSize() / 2),
                           static_cast<float>(y) * size + static_cast<float>(CellSize() / 2), 0);
}

namespace
{
void QueueCellOnce(std::vector<CellPos>& queue, int32_t x, int32_t y, bool force)
{
    // Outside a network game nothing is queued, even with force.
    if (!(GameSession::IsNetworkPeerWithLobby() || (force && GameSession::IsNetworkGame())))
        return;
    const CellPos cell{x, y};
    if (std::find(queue.begin(), queue.end(), cell) == queue.end())
        queue.push_back(cell);
}
} // namespace

CellPos WorldDrops::PointToCell(const vec2f& point, int32_t cellSize)
{
    const float size = static_cast<float>(cellSize > 0 ? cellSize : 1);
    // Floor rather than a plain cast, which rounds toward zero: with a cell size of 20, x = -5
    // belongs to cell -1, while a cast would put it in cell 0 together with x = 5.
    return CellPos{static_cast<int32_t>(std::floor(point.x / size)), static_cast<int32_t>(std::floor(point.y / size))};
}

void NoteDropMoved(World& world, const DynamicEntity& drop)
{
    // Limited to the local player's drops, so a drop owned by another player is not noted here.
    if (NetNotifyFlag && GameSession::IsNetworkGame() && NetworkHelper::IsLocalPlayer(drop.GetOwner()))
        world.GetFrameState().dropChanges.NoteMoved(drop.GetIdentifier());
}

void WorldDrops::QueueDropCell(int32_t x, int32_t y, bool force)
{
    QueueCellOnce(m_world.m_edits.dropCells, x, y, force);
}

void WorldDrops::QueueDynamicCell(int32_t x, int32_t y, bool force)
{
    QueueCellOnce(m_world.m_edits.dynamicCells, x, y, force);
}

void WorldDrops::CollectDroppedAt(int32_t x, int32_t y, std::vector<int32_t>& resources,
                                  std::vector<int32_t>& containers, int32_t maximum, const vec2f& target)
{
    // Used for both the flight and the remaining life, so the entity vanishes as it reaches the
    // target.
    constexpr float kFlightSeconds = 0.2f;
    int32_t taken = 0;
    for (const Ref<DynamicEntity>& entity : m_world.GetDroppedEntities())
    {
        if (taken >= maximum)
            break;
        // Entities still flying, on their way to someone or already leaving are skipped; the
        // fights and the creatures that carry resources come with the creatures.
        if (entity->IsDestroyed() || !entity->IsLanded() || entity->GetLifeTime() >= 0.0f ||
            !(PointToCell(entity->GetTransform()->GetPosition()) == CellPos{x, y}))
            continue;
        const VoduvResource* resource = m_world.GetResource(entity->GetResource());
        if (!resource)
            continue;
        if (resource->linkedResource >= 0)
        {
            // Asked again for each entity, because the line below uses up a container each time.
            // With one container left and two such drops in the cell, the first is taken and the
            // second stays, without counting toward maximum.
            if (m_world.GetStockCount(resource->linkedResource) <= 0)
                continue;
            m_world.ChangeResourceStock(resource->linkedResource, -1, false);
            containers.push_back(resource->linkedResource);
        }
        // One entry per entity, repeats included, so the caller can count units.
        resources.push_back(entity->GetResource());
        entity->Stop();
        entity->FlyTo(target, kFlightSeconds);
        // This also marks the entity as taken: the check above skips a life time of 0 or more, so
        // a later call during the flight can't collect it twice.
        entity->SetLifeTime(kFlightSeconds);
        ++taken;
    }
}
