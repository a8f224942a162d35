// Skeleton-drawn blocks and their four states.
#include "Source/Game/world/SpineBlock.h"

#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"
#include "framework/engDraw.h"

#include <cstdlib>

SpineBlock::SpineBlock(World* world, const vec2i& cell, int32_t blockIndex)
    : BlockInstance(CellPos{cell.x, cell.y}, blockIndex), m_world(world)
{
}

SpineBlock::~SpineBlock() = default;

void SpineBlock::SetState(int32_t state)
{
    // Without a skeleton the state stays at -1, which Draw takes as nothing to show. The same
    // state again is ignored, so a second hit during a hit does not start its animation over.
    if (!m_skeleton || state == m_state)
        return;
    m_state = state;
    if (state < 0 || state > kWaves)
        return;
    const BlockType* type = m_world ? m_world->GetBlockType(m_blockType) : nullptr;
    if (!type)
        return;
    // The four animation names are read by counting on from Prop_param2, so those properties must
    // stay next to each other in the enum, in the order of the state constants.
    String animation = type->properties.GetString(static_cast<PropertyEnum>(Prop_param2 + state));
    if (animation.empty())
        animation = type->properties.GetString(Prop_param2);
    // Only the hit gets false here: it must come to an end for Update to see IsAnimationFinished
    // and go back to idle.
    m_skeleton->SetAnimationByName(animation, state != kHit);
}

void SpineBlock::Update(float dt)
{
    if (m_firstUpdate)
    {
        // Cleared before the skeleton is made, so a type without a usable skeleton is not tried
        // again every frame.
        m_firstUpdate = false;
        const BlockType* type = m_world ? m_world->GetBlockType(m_blockType) : nullptr;
        if (type)
            m_skeleton =
                SpineAnimator::Instance()->CreateEntity(HashString(type->properties.GetString(Prop_param1)), 0);
        if (m_skeleton)
        {
            m_skeleton->SetSpeed(1.2f - 0.4f * Random::Float());
            for (int i = 0; i < 10; ++i)
                m_skeleton->Update(10.0f * Random::Float(), true);
        }
        SetState(kIdle);
    }
    if (m_skeleton && Scale::Instance()->IsDetailVisible() && Frustum::Instance()->IsCellVisible(At()))
        m_skeleton->Update(dt, true);
    // This comes before the tornado test, so a hit that ends beside a tornado passes through idle
    // and enters the tornado state in the same call.
    if (m_state == kHit && (!m_skeleton || m_skeleton->IsAnimationFinished()))
        SetState(kIdle);
    IWorldEnvironment::Tornado tornado;
    // Only the distance in columns counts, whatever the row: a tornado of size 2 reaches blocks up
    // to 12 columns away.
    if (IWorldEnvironment::Get().FindNearestTornado(At(), tornado) && tornado.lifetime > 0.0f &&
        6.0f * tornado.size >= static_cast<float>(std::abs(tornado.cell.x - m_cell.x)))
    {
        SetState(kTornado);
        return;
    }
    if (m_state == kTornado)
        SetState(kIdle);
}

namespace
{
SpineBlock::WaveQuery s_waveQuery = nullptr;
} // namespace

void SpineBlock::SetWaveQuery(WaveQuery query) { s_waveQuery = query; }

void SpineBlock::UpdateOnceASecond()
{
    const bool waves = s_waveQuery && s_waveQuery();
    // A hit or a tornado is not interrupted by waves. The block returns to idle first and takes
    // the waves state at a later once-a-second call.
    if (m_state == kIdle && waves)
        SetState(kWaves);
    else if (m_state == kWaves && !waves)
        SetState(kIdle);
}

void SpineBlock::OnAttack()
{
    if (Frustum::Instance()->IsCellVisible(At()))
        SetState(kHit);
}

void SpineBlock::Draw(float offsetX, float offsetY, bool skip)
{
    if (skip || m_state == -1 || !Frustum::Instance()->IsCellVisible(At()) || !m_skeleton ||
        !Scale::Instance()->IsDetailVisible() || !m_world)
        return;
    const float zoom = Scale::GetZoom();
    const float cellSize = static_cast<float>(m_world->GetRenderView().cellSize);
    const CellPos at{m_cell.x, m_cell.y};
    const Color3i light = m_world->GetLightAtCell(at, m_world->GetCellFlagsAt(at), m_blockType);
    engDraw::Instance()->SetColorRGBA(light.r, light.g, light.b, 255);
    m_skeleton->SetScale(zoom);
    // The offset is in unzoomed units and is scaled together with the cell. With a cell size of
    // 40, zoom 0.5 and no offset, cell (3, 2) is drawn at (70, 60).
    m_skeleton->Draw(vec2f(((static_cast<float>(m_cell.x) + 0.5f) * cellSize + offsetX) * zoom,
                           ((static_cast<float>(m_cell.y) + 1.0f) * cellSize + offsetY) * zoom));
}
