// The giant worms' spawner: its parameters, its saved state in the creature block, the patch
// search over the recent digs and the placing of a worm near the digger.
#include "Source/Game/races/WormSpawner.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Worm.h"
#include "Source/Game/world/IWorldDigListener.h"
#include "Source/Game/world/WorldLevelState.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <vector>

namespace
{
// The species' hooks, at the places of the creature registry's fixed orders.
[[maybe_unused]] const bool s_wormSpawnReader =
    (MonstersManager::RegisterSpawnReader(Worm::kKind, &WormSpawner::LoadParams), true);
[[maybe_unused]] const bool s_wormSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 45, &WormSpawner::Update), true);
// Every file reaches the hook; the hook itself reads the versions that carry the state.
[[maybe_unused]] const bool s_wormSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateWorm, 0, &WormSpawner::Save, &WormSpawner::Load),
     true);
[[maybe_unused]] const bool s_wormNewGame = (MonstersManager::RegisterNewGameReset(&WormSpawner::Reset), true);
[[maybe_unused]] const bool s_wormDigListener =
    (IWorldDigListener::Install(&WormSpawner::HistorySeconds,
                                [](World& world, uint64_t diggerId) { WormSpawner::OnDig(world, diggerId); }),
     true);

// One recent dig of the patch search; taken once it joined a patch or seeded one.
struct RecentDig
{
    vec2i cell;
    bool taken = false;
};
// Kept between calls so that a dig in the steady state allocates nothing: the recent digs in
// history order, their indices sorted by column (the neighbours of a member lie within a few
// columns of it), the patch's queue and one member's candidates.
std::vector<RecentDig> s_recentDigs;
std::vector<int32_t> s_byColumn;
std::vector<int32_t> s_patchQueue;
std::vector<int32_t> s_candidates;
// Columns and rows within which a dig may lie of a patch member (the reach is a squared distance
// of 16).
constexpr int32_t kPatchReachColumns = 4;

int64_t DigDistanceSquared(const vec2i& a, const vec2i& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

namespace WormSpawner
{
State& GetState()
{
    static State s_state;
    return s_state;
}

void Reset() { GetState() = State(); }

void LoadParams(const TiXmlElement* element)
{
    if (!element)
        return;
    State& state = GetState();
    state.spawnDelay = static_cast<float>(XmlParam::ReadInt(element, "params/spawn_time", 1200));
    state.killedDelay = static_cast<float>(XmlParam::ReadInt(element, "params/killed_spawn_time", 0));
    state.crashCount = XmlParam::ReadInt(element, "params/crash_count", 0);
    state.recentWindow = static_cast<float>(XmlParam::ReadInt(element, "params/estimated_time", 0));
    state.depthPercent = static_cast<int32_t>(XmlParam::ReadFloat(element, "params/spawn_deep", 0.0f));
    state.cooldown = 0.0f;
    state.reserved = 0;
}

bool Save(IByteStream& stream)
{
    const State& state = GetState();
    bool ok = FileUtils::WriteRaw8(stream, state.reserved);
    ok = FileUtils::WriteFloat32(stream, state.cooldown) && ok;
    ok = FileUtils::WriteInt(stream, kMarker) && ok;
    return ok;
}

bool Load(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kWormSpawnStateMissing && version < SaveVersion::kWormSpawnState)
        return true;
    uint8_t reserved = 0;
    float cooldown = 0.0f;
    int32_t marker = 0;
    if (!FileUtils::ReadRaw8(stream, reserved) || !FileUtils::ReadFloat32(stream, cooldown) ||
        !FileUtils::ReadInt(stream, marker))
        return false;
    State& state = GetState();
    state.reserved = reserved;
    state.cooldown = cooldown;
    return true;
}

void Update(float dt) { GetState().cooldown -= dt; }

float HistorySeconds() { return GetState().recentWindow; }

int32_t FindPatch(World& world, float clock)
{
    const State& state = GetState();
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!cells || cells->GetWidth() <= 0)
        return 0;
    const int32_t width = cells->GetWidth();
    s_recentDigs.clear();
    for (const WorldDigRecord& dig : GroundShaping::DigHistory(world))
        if (clock - dig.time < state.recentWindow)
            s_recentDigs.push_back(RecentDig{vec2i(dig.index % width, dig.index / width), false});
    s_byColumn.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(s_recentDigs.size()); ++i)
        s_byColumn.push_back(i);
    // By column, then row, then history order.
    const auto before = [](int32_t a, int32_t b) {
        const vec2i& ca = s_recentDigs[static_cast<size_t>(a)].cell;
        const vec2i& cb = s_recentDigs[static_cast<size_t>(b)].cell;
        if (ca.x != cb.x)
            return ca.x < cb.x;
        return ca.y != cb.y ? ca.y < cb.y : a < b;
    };
    std::sort(s_byColumn.begin(), s_byColumn.end(), before);
    const auto cellOf = [](int32_t index) -> const vec2i& { return s_recentDigs[static_cast<size_t>(index)].cell; };
    for (int32_t seed = 0; seed < static_cast<int32_t>(s_recentDigs.size()); ++seed)
    {
        if (s_recentDigs[static_cast<size_t>(seed)].taken)
            continue;
        s_recentDigs[static_cast<size_t>(seed)].taken = true;
        int32_t size = 1;
        s_patchQueue.clear();
        s_patchQueue.push_back(seed);
        for (size_t next = 0; next < s_patchQueue.size() && size < kPatchLimit; ++next)
        {
            const vec2i member = s_recentDigs[static_cast<size_t>(s_patchQueue[next])].cell;
            // The remaining digs near the member, taken in history order as a scan of the whole
            // list would meet them.
            s_candidates.clear();
            for (int32_t column = member.x - kPatchReachColumns; column <= member.x + kPatchReachColumns; ++column)
            {
                const vec2i low(column, member.y - kPatchReachColumns);
                auto at = std::lower_bound(s_byColumn.begin(), s_byColumn.end(), low,
                                           [&cellOf](int32_t index, const vec2i& cell) {
                                               const vec2i& c = cellOf(index);
                                               return c.x != cell.x ? c.x < cell.x : c.y < cell.y;
                                           });
                for (; at != s_byColumn.end() && cellOf(*at).x == column &&
                       cellOf(*at).y <= member.y + kPatchReachColumns;
                     ++at)
                {
                    const RecentDig& dig = s_recentDigs[static_cast<size_t>(*at)];
                    if (!dig.taken && DigDistanceSquared(dig.cell, member) <= kPatchReachSquared)
                        s_candidates.push_back(*at);
                }
            }
            std::sort(s_candidates.begin(), s_candidates.end());
            for (const int32_t index : s_candidates)
            {
                if (size >= kPatchLimit)
                    break;
                s_recentDigs[static_cast<size_t>(index)].taken = true;
                ++size;
                s_patchQueue.push_back(index);
            }
        }
        if (size >= state.crashCount)
            return size;
    }
    return 0;
}

bool OnDig(World& world, uint64_t diggerId)
{
    State& state = GetState();
    if (NetworkHelper::IsHlkGameRunning() || NetworkHelper::IsRemoteClient() || state.cooldown > 0.0f)
        return false;
    const IGameWorld* cells = IGameWorld::Of(&world);
    const std::vector<WorldDigRecord>& history = GroundShaping::DigHistory(world);
    if (!cells || history.empty() || cells->GetWidth() <= 0)
        return false;
    const int32_t width = cells->GetWidth();
    const vec2i newest(history.back().index % width, history.back().index / width);
    if (newest.y < cells->GetHeight() * state.depthPercent / 100)
        return false;
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (!monsters || monsters->CountCreaturesOfType(Worm::kTypeWorm) > 0)
        return false;
    if (FindPatch(world, GroundShaping::WorldClockNow()) == 0)
        return false;

    vec2i base = newest;
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
        if (const IEnemyBase* digger = diggerId != 0 ? enemies->FindById(diggerId) : nullptr)
            base = digger->GetCell();
    const vec2i cell(Random::Range(base.x - kSpawnSpread, base.x + kSpawnSpread), base.y);
    Creature* made = monsters->CreateCreature(String(Worm::kKind), cell, true, nullptr);
    if (Worm* worm = dynamic_cast<Worm*>(made))
        worm->SetDirection(base.x < cell.x ? -1 : 1);
    state.cooldown = state.spawnDelay;
    return made != nullptr;
}
} // namespace WormSpawner
