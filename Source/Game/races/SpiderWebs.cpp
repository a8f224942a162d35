// The spiders' web clusters (the web block's hooks, joining and leaving, the upkeep that extends
// the webs and the births) and the spiders of abandoned tunnels, with their saved state.
#include "Source/Game/races/SpiderWebs.h"

#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Spider.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/world/Web.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// The comma expression runs the registration while the program's statics are initialised and then
// yields true, so the constant exists only to give that call a place to run. Nothing reads it,
// hence the attribute. The hook, state and web registrations below work the same way.
[[maybe_unused]] const bool s_spiderSpawnReader =
    (MonstersManager::RegisterSpawnReader(Spider::kKind, &SpiderWebs::LoadSpawnParams), true);
// With the species that stay off biome levels, after the goblins.
[[maybe_unused]] const bool s_spiderSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::NotOnBiome, 60, &SpiderWebs::UpdateSpawning),
     true);
[[maybe_unused]] const bool s_spiderSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateSpider, 0, &SpiderWebs::SaveSpawnState,
                                         &SpiderWebs::LoadSpawnState),
     true);
// The web block's instance tells the clusters.
[[maybe_unused]] const bool s_webHooks = (
    Web::GetHooks().created = [](const CellPos& cell) { SpiderWebs::OnWebCreated(vec2i(cell.x, cell.y)); },
    Web::GetHooks().attacked = [](const CellPos& cell,
                                  IEnemyBase* attacker) { SpiderWebs::OnWebAttacked(vec2i(cell.x, cell.y), attacker); },
    Web::GetHooks().removed = [](const CellPos& cell) { SpiderWebs::OnWebRemoved(vec2i(cell.x, cell.y)); }, true);

// Closes the saved block; LoadSpawnState reads it but accepts whatever value it finds.
constexpr int32_t kSpiderEndMark = 0x7FFFFFFF;
// Seconds between arming and the first search for a tunnel. Reset and LoadSpawnParams put the
// timer back to it as well.
constexpr float kSpiderArmedTimer = 10.0f;
constexpr float kSpiderFadeIn = 0.6f;

// The lists of the tunnel search, kept so that steady frames allocate nothing.
std::vector<vec2i>& SpiderCells()
{
    // One list serves every call, so a caller has to clear it before filling it and must not keep
    // the reference's contents from one frame to the next.
    static std::vector<vec2i> s_cells;
    return s_cells;
}
std::vector<vec2i>& TunnelCandidates()
{
    static std::vector<vec2i> s_cells;
    return s_cells;
}

// Returns null when there is no manager or the manager makes no creature; the fade is added only
// to a creature that was made.
Creature* CreateFadingSpider(const vec2i& cell)
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    Creature* made = monsters ? monsters->CreateCreature(String(Spider::kKind), cell, true, nullptr) : nullptr;
    if (made)
    {
        made->StopAll();
        made->AddAnimation(new AniFadeIn(kSpiderFadeIn));
    }
    return made;
}

bool IsSpiderEnabled()
{
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    return monsters && monsters->IsCreatureEnabled(HashString(Spider::kKind));
}
} // namespace

// ---- Boxes and ids ----

void SpiderWebs::CellBox::Include(const vec2i& cell, int32_t margin)
{
    // An empty box has to take the new corners as they are: merging with the default corners (0,
    // 0) and (-1, -1) would stretch it to the origin. For example, cell (10, 5) with margin 2
    // gives (8, 3) to (12, 7), and adding (12, 7) then widens it to (8, 3) to (14, 9).
    const vec2i low(cell.x - margin, cell.y - margin);
    const vec2i high(cell.x + margin, cell.y + margin);
    if (IsEmpty())
    {
        min = low;
        max = high;
        return;
    }
    min = vec2i(std::min(min.x, low.x), std::min(min.y, low.y));
    max = vec2i(std::max(max.x, high.x), std::max(max.y, high.y));
}

uint64_t SpiderWebs::MakeClusterId()
{
    // The bytes are taken as signed, so 200 becomes -56 and is sign-extended to 64 bits before the
    // addition. The unsigned arithmetic wraps modulo 2^64, which is well defined.
    uint64_t id = 5381;
    for (int32_t i = 0; i < 64; ++i)
    {
        const auto v = static_cast<int8_t>(static_cast<uint8_t>(Random::Range(1, 255)));
        id = id * 33 + static_cast<uint64_t>(static_cast<int64_t>(v));
    }
    return id;
}

// ---- Clusters ----

SpiderWebs::Cluster* SpiderWebs::FindClusterAt(const vec2i& cell)
{
    // Boxes can overlap because of their margins, and then list order decides. The result points
    // into s_clusters, so it must not be used after a cluster has been added or erased.
    for (Cluster& cluster : s_clusters)
        if (cluster.bounds.Contains(cell))
            return &cluster;
    return nullptr;
}

SpiderWebs::Cluster* SpiderWebs::FindCluster(uint64_t id)
{
    // Id 0 marks a spider that belongs to no cluster; Leave sets it.
    if (id == 0)
        return nullptr;
    for (Cluster& cluster : s_clusters)
        if (cluster.id == id)
            return &cluster;
    return nullptr;
}

// There is no test for an earlier membership: a spider must have left its old cluster first, and
// joining the same one twice would count and list it twice.
void SpiderWebs::Join(Spider& spider, Cluster& cluster)
{
    spider.SetClusterId(cluster.id);
    ++cluster.spiderCount;
    cluster.spiders.push_back(std::make_unique<SafeRef<Spider>>(&spider));
}

void SpiderWebs::Leave(Spider& spider)
{
    // The cluster must be looked up before the id is cleared, since the id is the only link from
    // the spider to it. A spider whose cluster no longer exists just loses its id.
    Cluster* cluster = FindCluster(spider.GetClusterId());
    spider.SetClusterId(0);
    if (!cluster)
        return;
    cluster->spiderCount = std::max(0, cluster->spiderCount - 1);
    std::erase_if(cluster->spiders,
                  [&spider](const std::unique_ptr<SafeRef<Spider>>& ref) { return ref->Get() == &spider; });
}

void SpiderWebs::DropGone(Cluster& cluster)
{
    // The count falls by the number of references removed, not to the list's size: with a count of
    // 3 and one of three references reading null, it becomes 2.
    const size_t before = cluster.spiders.size();
    std::erase_if(cluster.spiders, [](const std::unique_ptr<SafeRef<Spider>>& ref) { return ref->Get() == nullptr; });
    const auto gone = static_cast<int32_t>(before - cluster.spiders.size());
    cluster.spiderCount = std::max(0, cluster.spiderCount - gone);
}

// ---- The web block's hooks ----

void SpiderWebs::OnWebCreated(const vec2i& cell)
{
    // Clusters are kept on the host only, so a remote client's list stays untouched by web blocks.
    if (NetworkHelper::IsRemoteClient())
        return;
    if (Cluster* cluster = FindClusterAt(cell))
    {
        cluster->webCells.push_back(cell);
        // The margin of 2 makes a later web up to two cells outside the box's outermost webs fall
        // into this same cluster instead of founding another.
        cluster->bounds.Include(cell, 2);
        // Must come before the count is read, or spiders that are gone would raise the size needed
        // for a birth.
        DropGone(*cluster);
        const int32_t count = cluster->spiderCount;
        // One spider needs 5 cells, two need 11 and three need 21. The test is for equality, so
        // further cells beyond the size do not bring a birth each. The 64-bit product cannot
        // overflow for any 32-bit count.
        if (count >= 1 && static_cast<int64_t>(cluster->webCells.size()) == static_cast<int64_t>(count) * count * 2 + 3)
        {
            // Every spider of the cluster levels up, and one is born in the web; it joins on its
            // first update.
            for (const auto& ref : cluster->spiders)
                if (Spider* spider = ref->Get())
                    spider->LevelUp();
            const vec2i at =
                cluster->webCells[static_cast<size_t>(Random::Int(static_cast<int32_t>(cluster->webCells.size())))];
            CreateFadingSpider(at);
        }
        return;
    }
    // A new cluster starts with no spiders; they are added through Join. Its timer starts at the
    // full period, so the first extension is not due at once.
    Cluster cluster;
    cluster.id = MakeClusterId();
    cluster.webCells.push_back(cell);
    cluster.bounds.Include(cell, 2);
    cluster.webTimer = s_spawnWebTime;
    cluster.webPeriod = s_spawnWebTime;
    s_clusters.push_back(std::move(cluster));
}

void SpiderWebs::OnWebAttacked(const vec2i& cell, IEnemyBase* attacker)
{
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (!monsters)
        return;
    // The search goes through the spiders' own web lists, not the clusters, so it does not depend
    // on the host-only cluster data. It returns straight after the hit, so the creature list is
    // not walked any further once ApplyDamage has run.
    for (Creature* creature : monsters->GetCreatures())
    {
        auto* spider = dynamic_cast<Spider*>(creature);
        if (!spider || spider->IsDying())
            continue;
        const std::vector<vec2i>& web = spider->GetWebCells();
        if (std::find(web.begin(), web.end(), cell) == web.end())
            continue;
        spider->ApplyDamage(attacker, 0.0f, 0);
        return;
    }
}

void SpiderWebs::OnWebRemoved(const vec2i& cell)
{
    if (NetworkHelper::IsRemoteClient())
        return;
    Cluster* cluster = FindClusterAt(cell);
    if (!cluster)
        return;
    const auto it = std::find(cluster->webCells.begin(), cluster->webCells.end(), cell);
    if (it != cluster->webCells.end())
        cluster->webCells.erase(it);
    // Include can only grow a box, so shrinking it means starting from an empty one. With no web
    // cells left the box stays empty, matches no cell, and the cluster waits for UpkeepClusters to
    // erase it.
    cluster->bounds = CellBox{};
    for (const vec2i& web : cluster->webCells)
        cluster->bounds.Include(web, 1);
}

// ---- Spawn hooks ----

void SpiderWebs::Reset()
{
    // Unlike LoadSpawnParams without a node, this also returns the four parameters to their
    // defaults.
    s_clusters.clear();
    s_armed = false;
    s_spawnTimer = kSpiderArmedTimer;
    s_spawnDeep = 0.0f;
    s_spawnRadius = 20;
    s_unattendedTime = 600.0f;
    s_spawnWebTime = 150.0f;
}

void SpiderWebs::LoadSpawnParams(const TiXmlElement* spawn)
{
    // Without a node the parameters keep their present values, while the armed flag, timer and
    // clusters below are still reset.
    if (spawn)
    {
        s_spawnDeep = XmlParam::ReadFloat(spawn, "params/spawn_deep", 0.0f);
        s_spawnRadius = XmlParam::ReadInt(spawn, "params/spawn_radius", 20);
        s_unattendedTime = XmlParam::ReadFloat(spawn, "params/unattended_time", 600.0f);
        s_spawnWebTime = XmlParam::ReadFloat(spawn, "params/spawn_web_time", 150.0f);
    }
    s_armed = false;
    s_spawnTimer = kSpiderArmedTimer;
    s_clusters.clear();
}

void SpiderWebs::UpkeepClusters(float dt)
{
    for (size_t i = 0; i < s_clusters.size(); ++i)
    {
        Cluster& cluster = s_clusters[i];
        DropGone(cluster);
        if (cluster.webTimer <= 0.0f)
        {
            // Each spider shortens the wait by a tenth of what remains: from 150 seconds, one
            // spider gives 135 and two give 121.5. The timer restarts even when no spider is there
            // to extend the web.
            float period = s_spawnWebTime;
            for (int32_t n = 0; n < cluster.spiderCount; ++n)
                period *= 0.9f;
            cluster.webTimer = period;
            cluster.webPeriod = period;
            if (!cluster.spiders.empty())
            {
                const size_t pick = static_cast<size_t>(Random::Int(static_cast<int32_t>(cluster.spiders.size())));
                if (Spider* spider = cluster.spiders[pick]->Get())
                    spider->ExtendWeb();
            }
        }
        else
            cluster.webTimer -= dt;
        // The cluster is indexed afresh because extending a web can lead to OnWebCreated, which
        // may add a cluster and move the vector's storage, leaving the reference above dangling.
        if (s_clusters[i].webCells.empty())
        {
            // Erasing shifts the later clusters down, so the pass stops here; they get their
            // upkeep on the next call, and at most one cluster is erased per call.
            s_clusters.erase(s_clusters.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void SpiderWebs::SpawnInTunnels(float dt)
{
    World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    const CrashVisitHistory* history = CrashVisitHistory::InstanceIfExists();
    if (!world || !grid || !history)
        return;
    if (!s_armed)
    {
        const CellPos last = history->GetLastCrashCell();
        // spawn_deep is a percentage of the world's height below the horizon: with the horizon at
        // row 20, a height of 200 and a value of 25, the last crash must be at row 70 or deeper.
        const float depth =
            static_cast<float>(grid->GetHorizonRow()) + static_cast<float>(grid->GetHeight()) * s_spawnDeep / 100.0f;
        // Cell (0, 0) is taken as no crash at all.
        if (!(last == CellPos{0, 0}) && grid->IsInside(last.x, last.y) && static_cast<float>(last.y) >= depth)
        {
            s_armed = true;
            s_spawnTimer = kSpiderArmedTimer;
        }
        return;
    }
    // Once armed, the flag stays set after a spawn, so later spiders wait for the timer alone and
    // need no new deep crash.
    s_spawnTimer -= dt;
    if (s_spawnTimer > 0.0f)
        return;
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (!monsters)
        return;
    std::vector<vec2i>& spiders = SpiderCells();
    spiders.clear();
    for (const Creature* creature : monsters->GetCreatures())
        if (creature->IsType(Spider::kTypeSpider) && !creature->IsDying())
            spiders.push_back(creature->GetCell());
    std::vector<vec2i>& candidates = TunnelCandidates();
    candidates.clear();
    const float now = GroundShaping::WorldClockNow();
    // Squared distances avoid a square root and are held in 64 bits. With a radius of 20 the limit
    // is 400, so a spider 12 cells across and 16 down (144 + 256) still counts as too near.
    const int64_t radiusSq = static_cast<int64_t>(s_spawnRadius) * s_spawnRadius;
    for (const CrashVisitHistory::Entry& entry : history->GetEntries())
    {
        // Only places whose recorded time lies at least unattended_time back go on to the other
        // tests.
        if (now - entry.time < s_unattendedTime)
            continue;
        const CellPos c = grid->IndexToCell(entry.index);
        const vec2i cell(c.x, c.y);
        if (!grid->IsInside(c.x, c.y) || c.y <= grid->GetHorizonRow() || grid->GetFrontBlockIndex(c.x, c.y) != -1)
            continue;
        const bool crowded = std::any_of(spiders.begin(), spiders.end(), [&](const vec2i& at) {
            const int64_t dx = static_cast<int64_t>(at.x) - cell.x;
            const int64_t dy = static_cast<int64_t>(at.y) - cell.y;
            return dx * dx + dy * dy <= radiusSq;
        });
        if (crowded || GroundShaping::IsHouseCell(*world, cell) || Water::GetWaterLevel(*world, c) > 2 ||
            !GroundShaping::IsOpenSky(*world, cell))
            continue;
        candidates.push_back(cell);
    }
    // The timer is left at or below zero, so the search repeats on the next frame until a place
    // qualifies.
    if (candidates.empty())
        return;
    CreateFadingSpider(candidates[static_cast<size_t>(std::rand()) % candidates.size()]);
    s_spawnTimer = s_unattendedTime;
}

void SpiderWebs::UpdateSpawning(float dt)
{
    // While the kind is disabled the upkeep stops too: no web is extended and no empty cluster is
    // erased.
    if (NetworkHelper::IsRemoteClient() || !IsSpiderEnabled())
        return;
    UpkeepClusters(dt);
    SpawnInTunnels(dt);
}

bool SpiderWebs::SaveSpawnState(IByteStream& stream)
{
    // The write calls stand to the left of "&& ok", so each one is made even after an earlier
    // failure. LoadSpawnState reads in this same order.
    bool ok = FileUtils::WriteRaw8(stream, s_armed ? 1 : 0);
    ok = FileUtils::WriteFloat32(stream, s_spawnTimer) && ok;
    ok = FileUtils::WriteInt(stream, kSpiderEndMark) && ok;
    return ok;
}

bool SpiderWebs::LoadSpawnState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the species hold no block: the fresh state stays.
    if (version >= SaveVersion::kCaveCrawlerSpawnStatesMissing && version < SaveVersion::kCaveCrawlerSpawnStates)
        return true;
    // Both values are read into locals first, so a failed read leaves the current flag and timer
    // as they were.
    uint8_t armed = 0;
    float timer = 0.0f;
    if (!FileUtils::ReadRaw8(stream, armed) || !FileUtils::ReadFloat32(stream, timer))
        return false;
    s_armed = armed != 0;
    s_spawnTimer = timer;
    // The end marker: any value, and a file that ends here still loads.
    int32_t mark = 0;
    (void)FileUtils::ReadInt(stream, mark);
    return true;
}
