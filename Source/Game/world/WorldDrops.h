// Drops: how a block type's drop list and the game's hand-outs become dropped resource entities
// that fly off, fall and wait to be collected. The world's drop operations forward here; the
// dropped entities and the peers' cell queues stay the world's.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class DynamicEntity;
class World;

class WorldDrops
{
public:
    // Runs a resource's drop snippet with the event cell; true when the snippet asks that no
    // entity be made. The game script registers it; without one a snippet is not run.
    using SnippetRunner = bool (*)(const std::string& snippet, const CellPos& cell);
    static void SetSnippetRunner(SnippetRunner runner);
    static SnippetRunner GetSnippetRunner();

    explicit WorldDrops(World& world) : m_world(world) {}

    // One dropped entity of the resource at the point, appended to the dropped entities; null for
    // an unknown resource. The resource's drop snippet runs first, with the cell of the point;
    // no entity is made when the definition skips its drop or the snippet asks to.
    DynamicEntity* SpawnDroppedResource(int32_t resourceIndex, const vec2f& position, int32_t variant);
    // Throws out the drop list of the block type at the world point (x, y): with
    // "extract_random" one entry chosen by the weight of its chance, else every entry that wins
    // its chance, each as its number of units. Water resources whose container is not in stock
    // raise the water of the cell instead. Appends the distinct resources dropped to resources
    // (in the order of their first drop) and the entities made to entities when given.
    std::vector<int32_t>& DropBlockResources(std::vector<int32_t>& resources, int32_t blockIndex, int32_t x, int32_t y,
                                             std::vector<DynamicEntity*>* entities);
    // count units of the resource at the point, each a dropped entity with a random speed and
    // the rest state; variant -1 is the plain look. The entities made are appended to out.
    std::vector<DynamicEntity*>& DropResourcesAt(std::vector<DynamicEntity*>& out, int32_t resourceIndex,
                                                 int32_t variant, int32_t count, float x, float y, int32_t restState);
    // The drops of the block type at the cell centre; with includeParent and a base of shape
    // kind 0 the base's drops too. Returns out with the entities made appended; the distinct
    // resources go to resources when given.
    std::vector<DynamicEntity*>& DropBlockAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                 int32_t blockIndex, bool includeParent,
                                                 std::vector<int32_t>* resources);
    // DropBlockAtCell for the front block, else the back block, with includeParent.
    std::vector<DynamicEntity*>& DropCellBlock(std::vector<DynamicEntity*>& out, int32_t x, int32_t y);
    // One unit of the resource at the cell centre.
    std::vector<DynamicEntity*>& DropResourceAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                    int32_t resourceIndex);
    // Queues the cell of a dropped (or a moving) entity for the peers, once per cell: in a game of
    // the older network layer with a lobby, or with force in any network game.
    void QueueDropCell(int32_t x, int32_t y, bool force);
    void QueueDynamicCell(int32_t x, int32_t y, bool force);
    // Pulls the settled dropped resources lying at the cell toward the target, at most maximum of
    // them: each resource index goes to resources, and a resource that comes in a container takes
    // one container from stock (listed in containers; skipped when none is in stock). Each entity
    // taken stops, and vanishes after 0.2 s.
    void CollectDroppedAt(int32_t x, int32_t y, std::vector<int32_t>& resources, std::vector<int32_t>& containers,
                          int32_t maximum, const vec2f& target);
    // The cell of a world point (floor of the point over the cell size; a size below 1 counts as 1).
    CellPos PointToCell(const vec2f& point) const { return PointToCell(point, CellSize()); }
    static CellPos PointToCell(const vec2f& point, int32_t cellSize);

private:
    int32_t CellSize() const;

    World& m_world;
};
