// The rail block's instance: membership in the rail segments and the end stops.
#include "Source/Game/buildings/Rail.h"

#include "Source/Game/buildings/RailManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"

namespace
{
// The factory handed to the blocks manager below. The Rail constructor registers the cell by
// itself, so a caller needs no further step to make the rail part of a segment.
Ref<BlockInstance> MakeRail(const CellPos& cell, int32_t blockType)
{
    return Ref<BlockInstance>(new Rail(cell, blockType));
}

// The blocks manager makes rails of this class from program start on.
const bool kRailMakerInstalled = (BlocksManager::SetRailMaker(&MakeRail), true);

constexpr float kEndStopSize = 60.0f;
// The instances' pass 1 runs while layer 80 draws; the end stops go on the layer after it.
constexpr int32_t kRailDrawLayer = 81;
} // namespace

Rail::Rail(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType), m_world(CurrentWorld)
{
    (void)kRailMakerInstalled;
    // Needs the cell already set by the base constructor, since AddRail reads it from the rail.
    RailManager::Instance()->AddRail(this);
}

Rail::~Rail()
{
    // Asks only for an existing manager, so a rail that outlives it does not create a new one
    // while being destroyed.
    if (RailManager* rails = RailManager::InstanceIfExists())
        rails->RemoveRail(this);
}

void Rail::SetCell(const CellPos& oldCell, const CellPos& newCell)
{
    RailManager* rails = RailManager::Instance();
    // RemoveRail reads the cell from the rail itself, so it must run before the base class moves
    // it, and AddRail after.
    rails->RemoveRail(this);
    BlockInstance::SetCell(oldCell, newCell);
    rails->AddRail(this);
}

void Rail::Draw(float x, float y, int32_t pass)
{
    if (pass != 1)
        return;
    World* world = CurrentWorld;
    ::Render* render = ::Render::InstanceIfExists();
    const Frustum* frustum = Frustum::Instance();
    if (!world || !render || !frustum || !frustum->IsCellVisible(vec2i(m_cell.x, m_cell.y)))
        return;
    const BlockType* type = world->GetBlockType(m_blockType);
    if (!type || type->GetImages().size() < 2)
        return;
    const Rails* segment = RailManager::Instance()->Find(vec2i(m_cell.x, m_cell.y));
    // A segment of one cell has its first cell equal to its last and gets no end stop.
    if (!segment || segment->GetFirst() == segment->GetLast())
        return;
    const bool first = m_cell.x == segment->GetFirst();
    const bool last = m_cell.x == segment->GetLast();
    if (!first && !last)
        return;
    engImage* image = type->GetImages()[1].get();
    if (!image)
        return;
    const Color3i light = world->GetLightAtCell(m_cell, 0, -1);
    const float cell = static_cast<float>(world->GetCellSize());
    // The middle of the cell in pixels: with a cell size of 60, column 3 gives 3 * 60 + 30 = 210
    // plus the offset x. The picture's corner then lies half its size up and left of that.
    const vec2f centre(static_cast<float>(m_cell.x) * cell + cell * 0.5f + x,
                       static_cast<float>(m_cell.y) * cell + cell * 0.5f + y);
    render->PushImage(kRailDrawLayer, centre - vec2f(kEndStopSize, kEndStopSize) * 0.5f,
                      vec2f(kEndStopSize, kEndStopSize), last, image, true, 0.0f,
                      Color4i(light.r, light.g, light.b, 255));
}
