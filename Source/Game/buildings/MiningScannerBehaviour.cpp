// The deposit search of the mine table.
#include "Source/Game/buildings/MiningScannerBehaviour.h"

#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <climits>

void MiningScannerBehaviour::Awake()
{
    const String& text = GetParam(HashString("radius"));
    const long value = text.empty() ? 0 : EngStrToInt(text.c_str(), 10);
    m_radius = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    // A negative radius passes this test and acts like its positive twin, since AddCell uses only
    // the square.
    if (m_radius == 0)
        m_radius = kDefaultRadius;
}

void MiningScannerBehaviour::Update(float dt)
{
    (void)dt;
    const GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(owner ? owner->GetWorld() : nullptr);
    if (!world || m_reported)
        return;
    const int32_t width = world->GetWidth();
    const int32_t total = width * world->GetHeight();
    // The first update looks at cells 0 to 200, the next at 201 to 401; the position persists
    // between calls.
    for (int32_t looked = -1; m_scanPosition < total && looked < m_cellBudget; ++looked)
    {
        ++m_scanPosition;
        // The last cell, total - 1, still passes the loop condition, so the increment can reach
        // total. That value ends the search below; an empty grid gets here at once and reports no
        // centres.
        if (m_scanPosition >= total)
            break;
        const int32_t x = m_scanPosition % width;
        const int32_t y = m_scanPosition / width;
        if (!world->TestCellFlags(x, y, CellFlags::kHidden))
            continue;
        const BlockType* type = world->GetFrontBlock(x, y);
        if (type && type->HasProperty(Prop_resource) && type->firstDropResourceIndex == m_resource)
            AddCell(x, y);
    }
    if (m_scanPosition < total)
        return;
    // Set before the callbacks run, so a further update returns early instead of reporting twice.
    m_reported = true;
    std::vector<CellPos> centres;
    centres.reserve(m_clusters.size());
    for (const Cluster& c : m_clusters)
        centres.push_back(CellPos{c.centreX, c.centreY});
    for (const ResultCallback& callback : m_callbacks)
        if (callback)
        {
            const std::vector<CellPos> copy = centres;
            callback(copy);
        }
    GameBehaviour::Destroy(this);
}

// A cell joins the first cluster in range, not the nearest, so the grouping depends on the
// row-by-row scan order.
void MiningScannerBehaviour::AddCell(int32_t x, int32_t y)
{
    // Squares in 64 bits: a radius from data may be anything an integer holds.
    const int64_t limit = static_cast<int64_t>(m_radius) * m_radius;
    for (Cluster& c : m_clusters)
    {
        const int64_t dx = static_cast<int64_t>(c.centreX) - x;
        const int64_t dy = static_cast<int64_t>(c.centreY) - y;
        if (dy * dy + dx * dx > limit)
            continue;
        ++c.count;
        c.sumX += x;
        c.sumY += y;
        // Dividing the full sums keeps rounding from building up: x values 4, 7 and 7 give 4, 5,
        // then 18 / 3 = 6.
        c.centreX = c.sumX / c.count;
        c.centreY = c.sumY / c.count;
        return;
    }
    m_clusters.push_back(Cluster{x, y, x, y, 1});
}
