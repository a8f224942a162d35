// The block drawer of frame-animated blocks and the per-type list of their cells' players.
#include "Source/Game/world/AnimDrawer.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/BlockType.h"
#include "core/Random.h"

#include <vector>

AnimDrawer::AnimDrawer(World& world, const BlockType& type, const vec2i& cell, const vec2f& origin, bool play)
    : m_origin(origin), m_type(&type), m_cell(cell)
{
    for (const BlockType::AnimCell& cached : type.animCells)
        if (cached.x == cell.x && cached.y == cell.y)
        {
            m_player = cached.player;
            break;
        }
    if (!m_player)
    {
        Animator* animator = Animator::InstanceIfExists();
        if (!animator || !type.animation)
            return;
        m_player = animator->CreateEntity(type.animation);
        if (!m_player)
            return;
        const IGameWorld* grid = IGameWorld::Of(&world);
        const float s = static_cast<float>(grid ? grid->GetCellSize() : 0);
        m_player->SetDrawPosition(
            vec2f(s * (static_cast<float>(cell.x) + 0.5f), s * (static_cast<float>(cell.y) + 0.5f)));
        m_player->Play(type.animation->continuously);
        if (play && m_player->GetOrderCount() > 1)
            m_player->SetOrderPosition(Random::Range(0, m_player->GetOrderCount() - 1));
        type.animCells.push_back({cell.x, cell.y, m_player});
    }
    if (play && !m_player->IsPlaying())
        m_player->Play(m_type->animation ? m_type->animation->continuously : true);
    else if (!play && m_player->IsPlaying())
        m_player->Stop();
}

void AnimDrawer::Draw()
{
    if (!m_player)
        return;
    m_player->Draw(m_origin, 1.0f, false, 0);
    std::vector<BlockType::AnimCell>& cells = m_type->animCells;
    const Frustum* frustum = Frustum::Instance();
    size_t i = 0;
    while (i < cells.size())
    {
        if (frustum->IsCellVisible(vec2i(cells[i].x, cells[i].y)))
        {
            ++i;
            continue;
        }
        // The last record takes the place of the one that leaves, and is looked at next. A player
        // that leaves is taken off the catalogue's list by its destructor.
        if (i + 1 < cells.size())
            cells[i] = std::move(cells.back());
        cells.pop_back();
    }
}
