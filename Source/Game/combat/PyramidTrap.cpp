// The pyramid trap's collapse and refill, and its maker in the blocks manager.
#include "Source/Game/combat/PyramidTrap.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "framework/engDraw.h"

#include <cmath>

namespace
{
// Gives the blocks manager a maker for trap blocks and runs each trap through its stages. Update
// first watches the cell above, then lets the collapse play, then refills the cell if its type
// asks for that, and stops for good; m_triggered and m_finished carry the stage from frame to
// frame. The constructor may leave the skeleton empty, in which case the trap still works but ends
// on the update after its trigger. Draw changes no stage and shows the collapse alone.
Ref<BlockInstance> MakePyramidTrap(World* world, const CellPos& cell, int32_t blockType)
{
    return Ref<BlockInstance>(new PyramidTrap(world, cell, blockType));
}

// The blocks manager makes pyramid traps of this class from program start on.
const bool kPyramidTrapMakerInstalled = (BlocksManager::SetPyramidTrapMaker(&MakePyramidTrap), true);

bool IsSeenCloseUp(const CellPos& cell)
{
    Scale* scale = Scale::InstanceIfExists();
    Frustum* frustum = Frustum::InstanceIfExists();
    return scale && frustum && scale->IsCloseZoom() && frustum->IsCellVisible(vec2i(cell.x, cell.y));
}
} // namespace

PyramidTrap::PyramidTrap(World* world, const CellPos& cell, int32_t blockType)
    : BlockInstance(cell, blockType), m_world(world)
{
    const BlockType* type = m_world ? m_world->GetBlockType(blockType) : nullptr;
    if (!type)
        return;
    const String name = type->properties.GetString(static_cast<PropertyEnum>(Prop_param1));
    if (!name.empty())
        if (SpineAnimator* animator = SpineAnimator::InstanceIfExists())
            m_skeleton = animator->CreateEntity(HashString(name), 0);
}

PyramidTrap::~PyramidTrap() = default;

void PyramidTrap::Update(float dt)
{
    // The type comes from the instance's own m_blockType, not from the cell, so it is still known
    // after the trigger has emptied the cell.
    const BlockType* type = m_world ? m_world->GetBlockType(m_blockType) : nullptr;
    if (m_finished || !type || !type->HasProperty(Prop_pyramid_trap))
        return;
    // A trap without a skeleton has no collapse to wait for.
    if (m_triggered && (!m_skeleton || m_skeleton->IsAnimationFinished()))
    {
        // Without Prop_recover the cell stays empty, but the trap finishes all the same.
        if (type->HasProperty(Prop_recover))
        {
            m_world->SetFrontBlock(m_cell.x, m_cell.y, m_world->FindBlockTypeIndex(HashString(kRecoverBlock)), false);
            m_world->UpdateNeighbourMasks(m_cell.x, m_cell.y);
        }
        m_finished = true;
        return;
    }
    const AIManager* jobs = AIManager::InstanceIfExists();
    const AI* creature = jobs ? jobs->FindEnemiesAtCell(CellPos{m_cell.x, m_cell.y - 1}) : nullptr;
    if (creature)
    {
        const float size = static_cast<float>(m_world->GetCellSize());
        const float centre = (static_cast<float>(m_cell.x) + 0.5f) * size;
        // With cells of 60 units, for example, column 4 has its centre at 270, so a creature on
        // the ground sets the trap off from 255 to 285. One in the air sets it off anywhere in the
        // cell above.
        if (std::fabs(creature->GetPosition().x - centre) <= kTriggerReach || !creature->IsOnGround())
        {
            // Index -1 takes the front block away; the neighbour masks follow the change, as they
            // do after the refill.
            m_world->SetFrontBlock(m_cell.x, m_cell.y, -1, false);
            m_world->UpdateNeighbourMasks(m_cell.x, m_cell.y);
            m_triggered = true;
            if (m_skeleton)
                m_skeleton->SetAnimationByName(type->properties.GetString(static_cast<PropertyEnum>(Prop_param2)),
                                               false);
        }
    }
    // The collapse moves on only while it is seen, so a recovering trap with a skeleton waits for
    // that before it refills.
    if (m_skeleton && IsSeenCloseUp(m_cell))
        m_skeleton->Update(dt, true);
}

void PyramidTrap::Draw(float x, float y, int32_t pass)
{
    if (pass != 1 || !m_triggered || !m_skeleton || !m_world || !IsSeenCloseUp(m_cell))
        return;
    const float zoom = Scale::GetZoom();
    const float size = static_cast<float>(m_world->GetCellSize());
    const Color3i light = m_world->GetLightAtCell(m_cell, m_world->GetCellFlagsAt(m_cell), m_blockType);
    engDraw::Instance()->SetColorRGBA(light.r, light.g, light.b, 255);
    m_skeleton->SetScale(zoom);
    // The offset is added in world units, before the zoom. For cell (2, 3) of 60 units, offset (0,
    // 0) and zoom 2 this gives (300, 480).
    m_skeleton->Draw(vec2f(((static_cast<float>(m_cell.x) + 0.5f) * size + x) * zoom,
                           ((static_cast<float>(m_cell.y) + 1.0f) * size + y) * zoom));
}
