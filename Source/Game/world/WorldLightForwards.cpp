// The world's light queries, forwarded to its lighting (WorldLighting.h).
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldLighting.h"

// Each call goes straight to m_lights, so that object must exist before any light is asked for.
// Asking for daylight can reveal hidden cells on the way, which is why these queries are not
// const.
Color3i World::GetLightAt(const vec2f& point, uint16_t flags, int32_t blockIndex)
{
    return m_lights->GetLightAt(point, flags, blockIndex);
}
Color3i World::GetLightAtCell(const CellPos& cell, uint16_t flags, int32_t blockIndex)
{
    return m_lights->GetLightAtCell(cell, flags, blockIndex);
}
// Corners run (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1) in cell units.
void World::GetCellCornerLights(const CellPos& cell, uint16_t flags, Color3i corners[4])
{
    m_lights->GetCellCornerLights(cell, flags, corners);
}
// Until EndCornerLightPass the pointer's place is held and worked-out corners are reused, so
// movement shows in the next pass.
void World::BeginCornerLightPass() { m_lights->BeginCornerLightPass(); }
void World::EndCornerLightPass() { m_lights->EndCornerLightPass(); }
void World::NoteCellRevealed() { m_lights->NoteCellRevealed(); }
Color3i World::GetDynamicLightColor(const vec2f& point) { return m_lights->GetDynamicLightColor(point); }
bool World::IsCellLitFromNeighbour(const CellPos& cell, CellPos& neighbour) const
{
    return m_lights->IsCellLitFromNeighbour(cell, neighbour);
}
Color3i World::GetSkyLightAtCell(const CellPos& cell) { return m_lights->GetSkyLightAtCell(cell); }
Color3i World::GetSkyLightAt(const vec2f& point) { return m_lights->GetSkyLightAt(point); }
// Four rows below the horizon, so 20 gives 24; a horizon of 0 gives 0.
int32_t World::SkyLightBand() const { return m_lights->SkyLightBand(); }
bool World::SamplesInCell(const CellPos& cell, const vec2f samples[4]) const
{
    return m_lights->SamplesInCell(cell, samples);
}
// False leaves out unset: the fade then depends on the point's height, so each point needs
// GetSkyLightAt.
bool World::UniformCellSkyLight(const CellPos& cell, Color3i& out) { return m_lights->UniformCellSkyLight(cell, out); }
Color3i World::CornerDynamicLight(int32_t column, int32_t row, const vec2f& point)
{
    return m_lights->CornerDynamicLight(column, row, point);
}
// Appends without looking for an earlier light of the cell, and leaves the tree to
// RebuildStaticLightsTree.
void World::AddBlockLight(const CellPos& cell, const BlockType& type) { m_lights->AddBlockLight(cell, type); }
void World::RebuildStaticLightsTree() { m_lights->RebuildStaticLightsTree(); }
std::vector<StaticLight>& World::GetStaticLights() { return m_lights->GetStaticLights(); }
StaticLightsTree& World::GetStaticLightsTree() { return m_lights->GetStaticLightsTree(); }
