// Clusters of drops waiting to be found, their pointer icons and their clicks.
#include "Source/Game/items/DynamicEntityNotify.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/World.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <chrono>

// Landed drops that are not yet ready are gathered into clusters, each shown as one pointer icon
// that can be clicked. A repeating task set up in Start has RebuildClusters refill m_clusters from
// the world's dropped entities, and Render and OnClickCell work from that list until the next
// rebuild, so both may lag behind the world by one period. Clusters hold identifiers rather than
// references, so a click looks its drops up again among those the world still has.
REGISTER_GAME_BEHAVIOUR(DynamicEntityNotify)

namespace
{
// Render and OnClickCell share this test, so no click is taken at a zoom where the icons are not
// drawn; without a Scale it is false.
bool NotifyCloseZoom()
{
    const Scale* scale = Scale::InstanceIfExists();
    return scale && scale->IsCloseZoom();
}
} // namespace

DynamicEntityNotify::DynamicEntityNotify() = default;
DynamicEntityNotify::~DynamicEntityNotify() = default;

// May still be null when there is neither an owner's world nor a current one, so callers test the
// result.
World* DynamicEntityNotify::CurrentWorldOf() const
{
    World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    return world ? world : CurrentWorld;
}

void DynamicEntityNotify::Awake()
{
    m_radius = XmlParam::TextToInt(GetParam(HashString("radius")).c_str());
    if (m_radius == 0)
        m_radius = kDefaultRadius;
    m_size = XmlParam::TextToInt(GetParam(HashString("size")).c_str());
    if (m_size == 0)
        m_size = kDefaultSize;
}

void DynamicEntityNotify::Start()
{
    GetScheduler().Schedule([] { return std::chrono::milliseconds(kRebuildMilliseconds); },
                            [this](tsc::TaskContext context) {
                                if (const World* world = CurrentWorldOf())
                                    RebuildClusters(*world);
                                // Repeats even when there was no world, so that clustering starts
                                // once one exists.
                                context.Repeat();
                            });
    m_icon = Ref<Sprite>(new Sprite());
    // A failed load leaves m_icon empty, which Render tests; clusters are still built and
    // clickable.
    if (!m_icon->SetImage(std::string(kIconImage)))
        m_icon = Ref<Sprite>();
}

void DynamicEntityNotify::RebuildClusters(const World& world)
{
    // The clusters of the last rebuild are written over from the first on, so that their member
    // lists keep their storage; those left over at the end keep theirs among the spare ones.
    size_t used = 0;
    // Squared distances are compared, in 64 bits: radius 3 gives 9, so a drop 2 and 2 cells off
    // (8) joins and one 3 and 1 off (10) does not.
    const int64_t reach = static_cast<int64_t>(m_radius) * m_radius;
    for (const Ref<DynamicEntity>& entity : world.GetDroppedEntities())
    {
        if (entity->IsReady() || !entity->IsLanded() || entity->GetCollectState() != 0 || entity->GetThirdFlag() != 0)
            continue;
        const CellPos cell = world.PointToCell(entity->GetTransform()->GetPosition());
        if (world.IsCellHidden(cell) || world.IsCellBlockedAt(cell.x, cell.y))
            continue;
        // The first cluster in reach takes the drop, not the nearest, so the grouping depends on
        // the order of the world's list.
        Cluster* home = nullptr;
        for (size_t i = 0; i < used; ++i)
        {
            Cluster& cluster = m_clusters[i];
            const int64_t dx = cell.x - cluster.centre.x;
            const int64_t dy = cell.y - cluster.centre.y;
            if (dx * dx + dy * dy <= reach)
            {
                home = &cluster;
                break;
            }
        }
        if (!home)
        {
            if (used == m_clusters.size())
            {
                // May move the whole vector; no pointer into it is held here, as home is null.
                m_clusters.emplace_back();
                if (!m_spareMembers.empty())
                {
                    m_clusters.back().members = std::move(m_spareMembers.back());
                    m_spareMembers.pop_back();
                }
            }
            Cluster& made = m_clusters[used++];
            made.centre = cell;
            made.sum = cell;
            made.count = 1;
            made.members.clear();
            made.members.push_back(entity->GetIdentifier());
            // A slot written over must lose the mark of its earlier click, or the new cluster
            // would stay undrawn.
            made.clicked = 0;
            continue;
        }
        home->sum.x += cell.x;
        home->sum.y += cell.y;
        ++home->count;
        // The centre follows the mean, cut to whole cells: columns 10, 11 and 13 give 10, 10 and
        // then 34 / 3 = 11. Later drops are measured against the moved centre.
        home->centre = CellPos{home->sum.x / home->count, home->sum.y / home->count};
        home->members.push_back(entity->GetIdentifier());
    }
    // Afterwards the vector holds just the clusters in use, so readers need no separate count.
    while (m_clusters.size() > used)
    {
        m_spareMembers.push_back(std::move(m_clusters.back().members));
        m_spareMembers.back().clear();
        m_clusters.pop_back();
    }
}

void DynamicEntityNotify::Render()
{
    const World* world = CurrentWorldOf();
    if (!world || !m_icon || !NotifyCloseZoom())
        return;
    const vec2i own = m_icon->GetSize();
    const float larger = static_cast<float>(std::max(own.x, own.y));
    if (larger <= 0.0f)
        return;
    const float cell = static_cast<float>(world->GetCellSize());
    // The larger side becomes m_size and the proportions stay: 100 by 50 at size 50 is drawn 50 by
    // 25.
    const vec2f size(static_cast<float>(own.x) * m_size / larger, static_cast<float>(own.y) * m_size / larger);
    ::Render* render = ::Render::Instance();
    const Frustum* frustum = Frustum::InstanceIfExists();
    for (const Cluster& cluster : m_clusters)
    {
        if (cluster.clicked || !frustum || !frustum->IsCellVisible(vec2i(cluster.centre.x, cluster.centre.y)))
            continue;
        const vec2f centre(static_cast<float>(cluster.centre.x) * cell + cell * 0.5f,
                           static_cast<float>(cluster.centre.y) * cell + cell * 0.5f);
        render->PushTexture(kIconLayer, centre + world->GetCameraOffset() - size * 0.5f, size, false,
                            m_icon->GetTextureHandle(), true, 0.0f, Color4i(255, 255, 255, 255));
    }
}

bool DynamicEntityNotify::OnClickCell(const CellPos& cell, int32_t resource)
{
    // Any chosen resource: the icons are clicked for themselves.
    (void)resource;
    World* world = CurrentWorldOf();
    if (!world || !NotifyCloseZoom())
        return false;
    for (Cluster& cluster : m_clusters)
    {
        // Just the centre cell answers, however many cells the icon covers.
        if (!(cluster.centre == cell))
            continue;
        cluster.clicked = 1;
        // Drops gone since the last rebuild are simply not met here.
        for (const Ref<DynamicEntity>& entity : world->GetDroppedEntities())
            if (std::find(cluster.members.begin(), cluster.members.end(), entity->GetIdentifier()) !=
                cluster.members.end())
                entity->SetReady(true);
        return true;
    }
    return false;
}
