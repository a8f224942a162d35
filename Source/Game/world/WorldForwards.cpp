// The world's operations that only forward to its topic objects (the drops, the stock, the blocks on
// the move, the day and night cycle, level generation's steps) or restate another of its
// operations, kept out of World.h.
#include "Source/Game/world/World.h"

#include "Source/Game/render/Scale.h"
#include "Source/Game/world/WorldAreaPaste.h"

// Undoes the zoom first and the camera offset second, because the offset is in world units. At
// zoom 2 with an offset of 30, screen x 200 becomes 200 / 2 - 30 = 70. The zoom must not be 0.
vec2f World::ScreenToWorld(float x, float y) const
{
    const float zoom = Scale::GetZoom();
    return vec2f(x / zoom - m_view.cameraOffset.x, y / zoom - m_view.cameraOffset.y);
}

bool World::FrontBlockHasPropertyAt(const CellPos& c, int32_t property) const
{
    return FrontBlockHasProperty(c.x, c.y, property);
}

// The last argument is fixed to false; a caller that needs it true has to use GetCellWorkStatus
// itself.
int32_t World::GetCellWorkStatusAt(int32_t x, int32_t y, int32_t kinds) const
{
    return GetCellWorkStatus(CellPos{x, y}, kinds, false);
}

bool World::CanBuildResourceAt(int32_t x, int32_t y, int32_t resourceIndex, int32_t backResourceIndex)
{
    return CanBuildResource(CellPos{x, y}, resourceIndex, backResourceIndex);
}

// The index is that of the cell that changed, and the block above it is what gets examined. The
// result is 0 when the check was queued; any other value means one was already waiting for that
// cell.
int32_t World::AddCellEffect(int32_t gridIndex, uint8_t slow, uint8_t landed, int32_t row)
{
    return m_falling.AddFallCheck(gridIndex, slow, landed, row);
}

// The cycle advances only while the fog of war is on; otherwise its time stands still.
void World::UpdateDayNight(float dt)
{
    if (IsFogOfWar())
        m_dayNight.Update(dt, GetDayNightGradient());
}

// Rows grow downwards and the horizon row still counts as above ground: with the horizon at 100,
// row 100 gets the ambient light and row 101 the minimum.
int32_t World::GetDaylightStrength(int32_t row) const
{
    return row > m_level.horizonRow ? m_level.minimumLight : m_level.ambientLight;
}

// WorldStock is a temporary that ends with this statement, so whatever must last between calls has
// to be kept in the world and not in that object. The same holds for WorldAreaPaste and WorldDrops
// below.
bool World::ChangeResourceStock(int32_t index, int32_t delta, bool notify)
{
    return WorldStock(*this).ChangeResourceStock(index, delta, notify);
}

// ---- Level generation's steps (WorldAreaPaste.h) ----

void World::StampTemplate(int32_t x, int32_t y, World& stamp, bool useStartCell, int32_t thirdIndex)
{
    // The stamp is taken as a non-const world, unlike the area of PasteArea, so callers should not
    // count on it being unchanged afterwards.
    WorldAreaPaste(*this).StampTemplate(x, y, stamp, useStartCell, thirdIndex);
}

std::vector<ItemEntity*> World::PasteArea(int32_t x, int32_t y, const World& area, bool anchorAtStart,
                                          int32_t thirdIndex)
{
    // The pointers in the result are plain ones and hold no reference; a caller that keeps an
    // entity needs a Ref of its own.
    return WorldAreaPaste(*this).PasteArea(x, y, area, anchorAtStart, thirdIndex);
}

std::array<int32_t, 4> World::AreaRect(const World& area) { return WorldAreaPaste::AreaRect(area); }

void World::StretchByRegionMarks() { WorldAreaPaste(*this).StretchByRegionMarks(); }
void World::BuildSegmentPreview() { WorldAreaPaste(*this).StretchByRegionMarks(); }

// ---- Drops (WorldDrops.h) ----

std::vector<int32_t>& World::DropBlockResources(std::vector<int32_t>& resources, int32_t blockIndex, int32_t x,
                                                int32_t y, std::vector<DynamicEntity*>* entities)
{
    // The returned reference outlives the temporary WorldDrops, so it must refer to something
    // outside that object, such as the caller's list.
    return WorldDrops(*this).DropBlockResources(resources, blockIndex, x, y, entities);
}

std::vector<DynamicEntity*>& World::DropResourcesAt(std::vector<DynamicEntity*>& out, int32_t resourceIndex,
                                                    int32_t variant, int32_t count, float x, float y, int32_t restState)
{
    // The index, variant and count are neighbouring integers of one type, so swapping them
    // compiles without a word.
    return WorldDrops(*this).DropResourcesAt(out, resourceIndex, variant, count, x, y, restState);
}

std::vector<DynamicEntity*>& World::DropResources(std::vector<DynamicEntity*>& out, int32_t resourceIndex,
                                                  int32_t count, float x, float y, int32_t restState)
{
    // Passes -1 as the variant, for callers that have none to name, and otherwise takes the same
    // path as DropResourcesAt.
    return DropResourcesAt(out, resourceIndex, -1, count, x, y, restState);
}

void World::QueueDropCell(int32_t x, int32_t y, bool force) { WorldDrops(*this).QueueDropCell(x, y, force); }

void World::QueueDynamicCell(int32_t x, int32_t y, bool force) { WorldDrops(*this).QueueDynamicCell(x, y, force); }

void World::CollectDroppedAt(int32_t x, int32_t y, std::vector<int32_t>& resources, std::vector<int32_t>& containers,
                             int32_t maximum, const vec2f& target)
{
    WorldDrops(*this).CollectDroppedAt(x, y, resources, containers, maximum, target);
}

DynamicEntity* World::SpawnDroppedResource(int32_t resourceIndex, const vec2f& position, int32_t variant)
{
    // Here the variant comes last, after the position, while DropResourcesAt takes it straight
    // after the resource index.
    return WorldDrops(*this).SpawnDroppedResource(resourceIndex, position, variant);
}

std::vector<DynamicEntity*>& World::DropBlockAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                    int32_t blockIndex, bool includeParent,
                                                    std::vector<int32_t>* resources)
{
    return WorldDrops(*this).DropBlockAtCell(out, x, y, blockIndex, includeParent, resources);
}

std::vector<DynamicEntity*>& World::DropCellBlock(std::vector<DynamicEntity*>& out, int32_t x, int32_t y)
{
    return WorldDrops(*this).DropCellBlock(out, x, y);
}

std::vector<DynamicEntity*>& World::DropResourceAtCell(std::vector<DynamicEntity*>& out, int32_t x, int32_t y,
                                                       int32_t resourceIndex)
{
    return WorldDrops(*this).DropResourceAtCell(out, x, y, resourceIndex);
}
