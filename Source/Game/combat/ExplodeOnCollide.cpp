// The blast of a projectile at its first impact.
#include "Source/Game/combat/ExplodeOnCollide.h"

#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/combat/MExplosion.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlockType.h"
#include "Tarnex/portable/Portable.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

// Breaks the blocks around a projectile when it strikes. Awake reads the settings and hooks
// OnImpact into the first-collision callbacks of the owner's rigid body. OnImpact checks the
// remaining count and the speed, has BlastCells list the cells to visit and asks Threshold for the
// power at each. Blocks whose extract lies below that power are handed to MExplosion.
REGISTER_GAME_BEHAVIOUR(ExplodeOnCollide)

namespace
{
float BlastNumber(const String& text, float def)
{
    // Zero stands for "not set", so a key cannot be set to 0: a damping of "0" gives the default
    // 0.5. Infinite and NaN values fall back as well.
    const float value = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    return value == 0.0f || !std::isfinite(value) ? def : value;
}

// A blast wider than this many cells would walk more cells than a world has rows: it is held
// there.
constexpr float kLargestBlastRadius = 1000.0f;
} // namespace

void ExplodeOnCollide::Awake()
{
    m_damage = BlastNumber(GetParam(HashString("damage")), 10.0f);
    // Clamped before the cast, because converting a float outside the integer's range is
    // undefined. The cast drops the fraction: 2.7 becomes 2, and 0.5 becomes 0, for which
    // BlastCells lists no cells.
    m_radius = static_cast<int32_t>(
        std::clamp(BlastNumber(GetParam(HashString("radius")), 3.0f), -kLargestBlastRadius, kLargestBlastRadius));
    m_damping = BlastNumber(GetParam(HashString("damping")), 0.5f);
    // Despite the key's name, this is the speed the body must exceed.
    m_minimumSpeed = BlastNumber(GetParam(HashString("max_velocity")), 400.0f);
    // A negative count allows no blast at all, since OnImpact needs at least 1.
    m_maxCount =
        static_cast<int32_t>(std::clamp(BlastNumber(GetParam(HashString("max_count")), 1.0f), -1.0e9f, 1.0e9f));
    m_explodeAll = GetParam(HashString("explode_all")) == String("true");
    m_body = nullptr;
    if (GameObject* owner = GetOwner())
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (!m_body && behaviour && typeid(*behaviour) == typeid(RigidBodySimplyfied))
                m_body = static_cast<RigidBodySimplyfied*>(behaviour);
    if (m_body)
        m_body->m_firstCollisionCallbacks.push_back([this](const vec2f&) { OnImpact(); });
}

void ExplodeOnCollide::BlastCells(const CellPos& centre, int32_t radius, std::vector<CellPos>& out)
{
    out.clear();
    // 1.
    if (radius == 1)
    {
        // The general walk would add the cells above and below, so radius 1 is handled apart.
        out.push_back(centre);
        return;
    }
    if (radius < 1)
        return;
    // 2. The column first.
    for (int32_t i = -radius; i <= radius; ++i)
        out.push_back(CellPos{centre.x, centre.y + i});
    // Then the midpoint circle: the row offset n falls from the radius, the half-width a grows.
    int32_t n = radius;
    int32_t a = 0;
    // For radius 2 the error starts at -2 and (n, a) runs through (2, 0), (2, 1), (1, 2) and (0,
    // 2). Rows 2 and -2 get one cell on each side, the three rows between them two: 21 cells with
    // the column.
    int32_t error = 2 - 2 * radius;
    // Every step moves n or a, so the walk ends within 2 × radius + 2 steps.
    for (int32_t guard = 0; n >= 0 && guard <= 2 * radius + 2; ++guard)
    {
        const int32_t width = std::min(radius, a);
        // k starts at 1 because the column above already holds the middle cells.
        for (int32_t k = 1; k <= width; ++k)
        {
            out.push_back(CellPos{centre.x - k, centre.y + n});
            out.push_back(CellPos{centre.x + k, centre.y + n});
            // Row 0 is its own mirror image and would otherwise be added twice.
            if (n != 0)
            {
                out.push_back(CellPos{centre.x - k, centre.y - n});
                out.push_back(CellPos{centre.x + k, centre.y - n});
            }
        }
        // The second test needs the error from before the first branch changed it, together with
        // the changed one.
        const int32_t previous = error;
        if (previous <= a)
        {
            ++a;
            error += a * 2 + 1;
        }
        if (previous > -n || error > a)
        {
            --n;
            error += -n * 2 + 1;
        }
    }
}

float ExplodeOnCollide::Threshold(float distance, int32_t radius, float damage, float damping)
{
    // Up to 1.5 cells covers the centre and its eight neighbours, the diagonal ones being 1.41
    // away. With damage 10, damping 0.5 and radius 3, the power is 10 there, about 6.67 at
    // distance 2 and 5 at distance 3. Radius 0 gives full damage.
    const float d = distance <= 1.5f ? 0.0f : distance;
    const float t = radius != 0 ? d / static_cast<float>(radius) : 0.0f;
    return damping * damage * t + (1.0f - t) * damage;
}

void ExplodeOnCollide::OnImpact()
{
    // The count falls on every call, before the other tests, so an impact that is too slow uses
    // one up too.
    const int32_t before = m_maxCount--;
    if (before < 1 || !m_body || !GetOwner() || !GetTransform())
        return;
    const vec2f& v = m_body->m_velocity;
    // Written as a negated "greater than", so a NaN speed is refused, as is a speed exactly at the
    // minimum.
    if (!(v.x * v.x + v.y * v.y > m_minimumSpeed * m_minimumSpeed))
        return;
    World* world = GetOwner()->GetWorld();
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid)
        return;
    const vec2i own = GetTransform()->GetCell();
    const CellPos centre{own.x, own.y};
    BlastCells(centre, m_radius, m_cells);
    // The grid is asked again for every cell, so a repeated cell whose block has already gone is
    // simply skipped.
    for (const CellPos& cell : m_cells)
    {
        // 3. A cell outside the grid, or whose block is gone already, is passed over.
        const BlockType* block = grid->IsInside(cell.x, cell.y) ? grid->GetFrontBlock(cell.x, cell.y) : nullptr;
        if (!block)
            continue;
        const float dx = static_cast<float>(cell.x - centre.x);
        const float dy = static_cast<float>(cell.y - centre.y);
        if (block->extract < Threshold(std::sqrt(dx * dx + dy * dy), m_radius, m_damage, m_damping))
            MExplosion::CrashFromBlast(*world, cell, m_explodeAll);
    }
}
