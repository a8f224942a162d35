// The zombies' night spawner: its parameters, its saved state in the creature block, the night
// countdown, the candidate cells and the groups.
#include "Source/Game/races/ZombieSpawner.h"

#include "Source/Game/creatures/Monster.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/SkeletonCreature.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "core/Utf8.h"
#include "core/XmlParam.h"
#include "framework/engLocal.h"
#include "framework/engLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// The species' hooks, at the places of the creature registry's fixed orders.
[[maybe_unused]] const bool s_zombieSpawnReader =
    (MonstersManager::RegisterSpawnReader(Zombie::kKind, &ZombieSpawner::LoadParams), true);
[[maybe_unused]] const bool s_zombieSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 30, &ZombieSpawner::Update), true);
// Every file reaches the hook; the hook itself reads the versions that carry the state.
[[maybe_unused]] const bool s_zombieSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateZombie, 0, &ZombieSpawner::Save,
                                         &ZombieSpawner::Load),
     true);

constexpr int32_t kZombieSpawnMarker = 0x7FFFFFFF;

// The countdown line last shown, with the whole seconds it shows.
struct CountdownText
{
    std::string line;
    String text;
    int32_t seconds = 0;
    bool made = false;
};
CountdownText& LastCountdownText()
{
    static CountdownText shown;
    return shown;
}
// Network games: the factor of the players' views and the squared cells around a player's home.
constexpr float kViewFactor = 0.7f;
constexpr int64_t kPlayerHomeSq = 64;
// The chance of a skeleton rising beside a zombie on a biome level.
constexpr float kBiomeSkeletonChance = 0.4f;
// The period was raised to its minimum and said so once.
bool s_periodLogged = false;

std::vector<vec2i> s_candidates;

vec2f ReadPair(const TiXmlElement* element, const char* path)
{
    const String text = XmlParam::ReadString(element, path, String());
    if (text.empty())
        return vec2f(0.0f, 0.0f);
    const std::string value(text.c_str());
    size_t split = value.find_first_of("| ,");
    if (split == std::string::npos)
        split = value.find('-', 1);
    const float first = std::strtof(value.substr(0, split).c_str(), nullptr);
    const float second = split == std::string::npos ? first : std::strtof(value.substr(split + 1).c_str(), nullptr);
    return vec2f(first, second);
}

// The line of a localised key, kept with the text it was made from: a spawn attempt that finds no
// place repeats its line every few seconds through the night, and the line is made again only
// when its text changes (another language).
class KeptLine
{
public:
    explicit KeptLine(const char* key) : m_key(key) {}

    const String& Get()
    {
        Refresh();
        return m_line;
    }
    // The line in UTF-8.
    const std::string& GetUtf8()
    {
        Refresh();
        return m_utf8;
    }

private:
    void Refresh()
    {
        const std::u16string& text = engLocal::Instance()->Localize(m_key);
        if (m_made && text == m_text)
            return;
        m_text = text;
        m_utf8 = std::string(WideToUtf8(m_text).c_str());
        m_line = String(m_utf8.c_str());
        m_made = true;
    }

    std::string m_key;
    std::u16string m_text;
    std::string m_utf8;
    String m_line;
    bool m_made = false;
};

void RemoveCandidate(std::vector<vec2i>& list, size_t index)
{
    list[index] = list.back();
    list.pop_back();
}
} // namespace

namespace ZombieSpawner
{
State& GetState()
{
    static State s_state;
    return s_state;
}

Services& GetServices()
{
    static Services s_services;
    return s_services;
}

void Reset()
{
    GetState() = State();
    s_periodLogged = false;
}

void LoadParams(const TiXmlElement* element)
{
    if (!element)
        return;
    State& state = GetState();
    state.period = XmlParam::ReadFloat(element, "params/spawn_time", 0.0f);
    state.spawnRadius = XmlParam::ReadInt(element, "params/spawn_radius", 0);
    state.betweenDistance = ReadPair(element, "params/between_distance");
    state.bossRatio = XmlParam::ReadInt(element, "params/boss_ratio", 0);
    if (!(state.period >= kMinimumPeriod))
    {
        if (!s_periodLogged)
        {
            s_periodLogged = true;
            engLog::Instance()->Write(engLogMessage(
                engLogWarning, "zombie spawn: \"params/spawn_time\" below 1 s; the spawner waits 1 s between tries"));
        }
        state.period = kMinimumPeriod;
    }
    state.countdown = state.period;
    state.armed = false;
}

bool Save(IByteStream& stream)
{
    const State& state = GetState();
    bool ok = FileUtils::WriteRaw8(stream, state.armed ? 1 : 0);
    ok = FileUtils::WriteFloat32(stream, state.countdown) && ok;
    ok = FileUtils::WriteInt(stream, kZombieSpawnMarker) && ok;
    return ok;
}

bool Load(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kZombieRecordsMissing && version < SaveVersion::kZombieRecords)
        return true;
    uint8_t armed = 0;
    float countdown = 0.0f;
    int32_t marker = 0;
    if (!FileUtils::ReadRaw8(stream, armed) || !FileUtils::ReadFloat32(stream, countdown) ||
        !FileUtils::ReadInt(stream, marker))
        return false;
    State& state = GetState();
    state.armed = armed != 0;
    state.countdown = countdown;
    return true;
}

int32_t GroupSize(int32_t dwarves)
{
    const float n = static_cast<float>(dwarves);
    const int32_t lower = static_cast<int32_t>(std::floor(n / 3.0f + 0.5f));
    const int32_t upper = static_cast<int32_t>(std::floor(n * 0.5f + 0.5f));
    return Random::Range(lower, upper);
}

bool IsBossPosition(int32_t i, int32_t bossRatio) { return bossRatio >= 1 && i % bossRatio == 0; }

void CollectSpawnCells(int32_t spawnRadius, std::vector<vec2i>& out)
{
    out.clear();
    static std::vector<CellPos> s_cells;
    s_cells.clear();
    ::CollectSpawnCells(CurrentWorld, s_cells, spawnRadius);
    for (const CellPos& cell : s_cells)
        out.emplace_back(cell.x, cell.y);
}

int32_t SpawnGroup()
{
    State& state = GetState();
    CollectSpawnCells(state.spawnRadius, s_candidates);
    if (GameSession::IsNetworkGame())
    {
        const Frustum* frustum = Frustum::InstanceIfExists();
        const IGameWorld* cells = IGameWorld::Of(CurrentWorld);
        const float size = cells ? static_cast<float>(cells->GetCellSize()) : 60.0f;
        for (size_t i = s_candidates.size(); i-- > 0;)
        {
            const vec2i cell = s_candidates[i];
            const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                               static_cast<float>(cell.y) * size + size * 0.5f);
            bool drop = frustum && frustum->IsPointVisibleToAnyPlayer(centre, kViewFactor);
            drop = drop || IsNearPlayerStart(CurrentWorld, CellPos{cell.x, cell.y}, kPlayerHomeSq);
            if (drop)
                RemoveCandidate(s_candidates, i);
        }
    }
    if (s_candidates.empty())
    {
        static KeptLine s_cantSpawn(kCantSpawnKey);
        DwarfNotices::AddMessage(s_cantSpawn.Get(), -1, kCantSpawnCategory);
        return -1;
    }
    int32_t size = GroupSize(Monster::CountLivingDwarves());
    if (NetworkHelper::IsHLKClient())
        size *= 3;
    MonstersManager* registry = MonstersManager::Instance();
    const bool bossEnabled = registry->IsCreatureEnabled(HashString(Zombie::kKindBoss));
    const bool zombieEnabled = registry->IsCreatureEnabled(HashString(Zombie::kKind));
    int32_t i = 0;
    while (i < size && !s_candidates.empty())
    {
        const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(s_candidates.size())));
        const vec2i cell = s_candidates[pick];
        if (IsBossPosition(i, state.bossRatio) && bossEnabled)
            registry->CreateCreature(String(Zombie::kKindBoss), cell, true, nullptr);
        else if (zombieEnabled)
            registry->CreateCreature(String(Zombie::kKind), cell, true, nullptr);
        if (GameSession::IsBiome() && Random::Float() < kBiomeSkeletonChance)
            SkeletonCreature::SpawnRandomSkeleton(cell);
        RemoveCandidate(s_candidates, pick);
        ++i;
    }
    if (i > 0)
        state.armed = false;
    static KeptLine s_spawned(kSpawnedKey);
    // The count goes into a kept copy of the line, whose room is reused.
    static std::string s_spawnedLine;
    s_spawnedLine = s_spawned.GetUtf8();
    DwarfNotices::AddMessage(String(ReplaceArgInt(s_spawnedLine, i).c_str()), -1, kSpawnedCategory);
    return i;
}

void Update(float dt)
{
    if (NetworkHelper::IsRemoteClient())
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!world || world->GetHorizonRow() <= 0 || !registry)
        return;
    if (!registry->IsCreatureEnabled(HashString(Zombie::kKind)) &&
        !registry->IsCreatureEnabled(HashString(Zombie::kKindBoss)))
        return;
    State& state = GetState();
    if (world->GetDayPhase() == Zombie::kPhaseNight)
    {
        const float inPhase = GetServices().timeInDayPhase ? GetServices().timeInDayPhase() : 0.0f;
        if (inPhase < 1.0f)
            state.armed = true;
        if (state.armed)
        {
            state.countdown -= dt;
            // The line is made again only when its whole seconds change: it is shown every frame.
            CountdownText& shown = LastCountdownText();
            const auto seconds = static_cast<int32_t>(state.countdown);
            if (!shown.made || shown.seconds != seconds)
            {
                shown.line = "To spawn zombies remains: %1 sec";
                shown.text = ReplaceArgInt(shown.line, seconds).c_str();
                shown.seconds = seconds;
                shown.made = true;
            }
            DwarfNotices::AddMessage(shown.text, kCountdownLine, kCountdownCategory);
        }
    }
    if (state.countdown > 0.0f)
        return;
    // Without a "spawn" element the period is still 0: the floor holds there too.
    state.countdown = std::max(state.period, kMinimumPeriod);
    SpawnGroup();
}
} // namespace ZombieSpawner
