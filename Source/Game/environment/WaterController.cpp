// The surfaces of large inland water.
#include "Source/Game/environment/WaterController.h"

#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "core/BBox.h"

#include <algorithm>
#include <chrono>

// Mirrors the absorption records of the water as scene objects, one for each merged rectangle.
// Start schedules Refresh, which copies the records into areas, lets MergeAreas build the
// rectangles and compares them with the entries kept from the previous run. An entry that overlaps
// a rectangle lives on, one that matches nothing is removed, and a new or altered one gets a fresh
// surface. The order matters: entries are marked stale, matched, swept and only then given
// objects.
REGISTER_GAME_BEHAVIOUR(WaterController)

namespace
{
constexpr float kControllerSurfaceCell = 60.0f;
} // namespace

WaterController::~WaterController()
{
    // The surface objects belong to the scene; they stay when the controller goes.
    m_entries.clear();
}

void WaterController::Start()
{
    GetScheduler().Schedule([] { return std::chrono::milliseconds(1000); },
                            [this](tsc::TaskContext context) {
                                Refresh();
                                context.Repeat();
                            });
}

// Both ends are inclusive: columns 1 to 3 and 3 to 5 overlap, 1 to 3 and 4 to 5 do not. The
// heights have to meet as well.
bool WaterController::Overlaps(const Rect& a, const Rect& b)
{
    return a.minColumn <= b.maxColumn && b.minColumn <= a.maxColumn && a.bottom <= b.top && b.bottom <= a.top;
}

// Takes the areas by value because merging uses the list up. With deadline 5, column 2 at heights
// 3 to 8 is clamped to 3 to 5; column 3 at 1 to 4 then joins it, giving columns 2 to 3 and heights
// 1 to 5.
void WaterController::MergeAreas(std::vector<Area> areas, int32_t deadline, std::vector<Rect>& out)
{
    out.clear();
    while (!areas.empty())
    {
        Area area = areas.back();
        areas.pop_back();
        if (area.bottom > deadline)
            continue;
        Rect rect{area.x, area.x, std::min(area.top, deadline), area.bottom};
        for (size_t i = 0; i < areas.size();)
        {
            const Area& other = areas[i];
            const int32_t top = std::min(other.top, deadline);
            // An area wholly above the deadline cannot join here, because the rectangle's top
            // stays at or below the deadline and the area's bottom lies above it.
            if (other.x >= rect.minColumn - 1 && other.x <= rect.maxColumn + 1 && rect.bottom <= top &&
                other.bottom <= rect.top)
            {
                rect.minColumn = std::min(rect.minColumn, other.x);
                rect.maxColumn = std::max(rect.maxColumn, other.x);
                rect.top = std::max(rect.top, top);
                rect.bottom = std::min(rect.bottom, other.bottom);
                areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0; // a wider rectangle may reach areas passed over before
            }
            else
                ++i;
        }
        out.push_back(rect);
    }
}

void WaterController::DestroySurface(Entry& entry)
{
    if (entry.surface && entry.surface->GetOwner())
        GameObject::Destroy(entry.surface->GetOwner());
    entry.surface = nullptr;
}

void WaterController::Refresh()
{
    World* world = GetOwner() ? GetOwner()->GetWorld() : CurrentWorld;
    Water* water = world ? Water::FindFor(*world) : nullptr;
    // Leaves before any entry is touched, so surfaces that already exist stay as they are.
    if (!water || water->GetDeadline() == 0)
        return;
    m_areas.clear();
    for (const Water::ColumnRecord& record : water->GetAbsorptionRecords())
        m_areas.push_back(Area{record.x, record.top, record.bottom});
    MergeAreas(m_areas, water->GetDeadline(), m_rects);

    for (Entry& entry : m_entries)
        entry.stale = true;
    for (const Rect& rect : m_rects)
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& entry) { return Overlaps(entry.rect, rect); });
        if (it == m_entries.end())
        {
            // A new entry starts as changed and without a surface, so the last loop creates its
            // object.
            m_entries.push_back(Entry{nullptr, rect, false, true});
            continue;
        }
        if (it->rect == rect)
        {
            it->stale = false;
            it->changed = false;
        }
        else
        {
            it->rect = rect;
            it->stale = false;
            it->changed = true;
        }
    }
    for (size_t i = 0; i < m_entries.size();)
    {
        if (m_entries[i].stale)
        {
            DestroySurface(m_entries[i]);
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    GameObjectManager* objects = GameObjectManager::Instance();
    for (Entry& entry : m_entries)
    {
        if (!entry.changed)
            continue;
        // A changed rectangle gets a new object instead of a resized one, so the old one has to go
        // first.
        DestroySurface(entry);
        auto* surface = static_cast<DynamicWater*>(
            objects->CreateObjectWithBehaviour(new DynamicWater(), String(kSurfaceTemplate), false));
        GameObject* owner = surface->GetOwner();
        const vec2f corner = Water::UnitToPoint(*world, vec2i(entry.rect.minColumn, entry.rect.top));
        // The column count includes both ends: columns 3 to 5 give 3 * 60 = 180 in width. The
        // height is one cell however deep the water is.
        const vec2f size(static_cast<float>(entry.rect.maxColumn - entry.rect.minColumn + 1) * kControllerSurfaceCell,
                         kControllerSurfaceCell);
        owner->GetSizeRect() = BBox::FromCornerSize(corner, size);
        owner->GetTransform()->SetPosition(corner);
        entry.surface = surface;
        entry.changed = false;
    }
}
