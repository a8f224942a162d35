// The tentacle spawner: its parameters and kinds, the scan for the best cell, the growth, the
// retraction of the tentacle standing longest unvisited, the death places and the record.
#include "Source/Game/races/TentaclesSpawner.h"

#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/Tentacles.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <limits>

// Grows and thins out tentacles from a repeating scheduler task that Start sets up. Awake has to
// fill the kinds first, because a row is accepted only through them. While the cool-down lasts, a
// run of Spawn does nothing; after that it drops expired death places, then either retracts one
// tentacle or has FindBestCell pick a cell and creates the kinds whose rows fit there. The living
// tentacles are looked up anew on each run, while the death places arrive through AddPlace and are
// held here. The cell (0, 0) stands for "no cell" between FindBestCell and Spawn.
REGISTER_GAME_BEHAVIOUR(TentaclesSpawner)

namespace
{
int64_t DistanceSq(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    // One operand is widened before the subtraction, so far-apart coordinates cannot overflow 32
    // bits. Callers compare the square with the squared distance and so need no root.
    const int64_t dx = static_cast<int64_t>(ax) - bx;
    const int64_t dy = static_cast<int64_t>(ay) - by;
    return dx * dx + dy * dy;
}

// The two numbers of a "range" attribute, separated by commas, bars, semicolons or spaces; a
// missing number reads 0.
void ReadRange(const char* text, float& first, float& second)
{
    first = 0.0f;
    second = 0.0f;
    if (!text)
        return;
    float* out[2] = {&first, &second};
    const char* at = text;
    for (float* value : out)
    {
        while (*at == ',' || *at == '|' || *at == ';' || *at == ' ' || *at == '\t')
            ++at;
        char* end = nullptr;
        const float read = std::strtof(at, &end);
        // No number could be read, so this value and the ones after it keep the 0 set above: "30"
        // gives 30 and 0.
        if (end == at)
            return;
        *value = std::isfinite(read) ? read : 0.0f;
        at = end;
    }
}

const std::vector<GameObject*>& AllTentacles()
{
    // The function returns a reference, so the case without a manager needs an empty list that
    // outlives the call.
    static const std::vector<GameObject*> s_none;
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    return objects ? objects->FindGameObjectsOfType(typeid(Tentacles)) : s_none;
}
} // namespace

TentaclesSpawner::TentaclesSpawner() { SetSaveable(true); }

int32_t TentaclesSpawner::IntervalFromMinutes(float minutes)
{
    if (minutes == 0.0f || std::isnan(minutes))
        return kDefaultInterval;
    // A huge or infinite number of minutes is held at the largest whole number of seconds, so
    // that the conversion to whole seconds stays defined.
    const double seconds = static_cast<double>(minutes) * 60.0;
    // Both limits are exact as doubles. The largest 32-bit integer is not exact as a float, which
    // is why the comparison is not made in floats.
    const double top = static_cast<double>(std::numeric_limits<int32_t>::max());
    const double bottom = static_cast<double>(std::numeric_limits<int32_t>::min());
    if (!(seconds < top))
        return std::numeric_limits<int32_t>::max();
    if (!(seconds > bottom))
        return std::numeric_limits<int32_t>::min();
    // The fraction is cut off: 0.5 minutes gives 30 seconds, while 0.01 minutes (0.6 seconds)
    // gives 0.
    return static_cast<int32_t>(seconds);
}

void TentaclesSpawner::Awake()
{
    m_interval = IntervalFromMinutes(BehaviourParamFloat(*this, "interval_min"));
    m_distance = BehaviourParamInt(*this, "distance");
    // A 0 counts as "not given" here and for the population below, so neither can be configured as
    // 0.
    if (m_distance == 0)
        m_distance = kDefaultDistance;
    m_maxPopulation = BehaviourParamInt(*this, "max_population");
    if (m_maxPopulation == 0)
        m_maxPopulation = kDefaultMaxPopulation;

    m_infos.clear();
    GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(owner ? owner->GetWorld() : CurrentWorld);
    const float horizon = world ? static_cast<float>(world->GetHorizonRow()) : 0.0f;
    const float height = world ? static_cast<float>(world->GetHeight()) : 0.0f;
    engXml config;
    if (!ReadConfig(&config))
        return;
    const TiXmlElement* list = config.GetRoot().GetChild("tentacles").Element();
    if (!list)
        return;
    for (const TiXmlElement* entry = list->FirstChildElement(); entry; entry = entry->NextSiblingElement())
    {
        TentacleInfo info;
        const char* name = entry->Attribute("name");
        info.name = String(name ? name : "");
        float first = 0.0f;
        float second = 0.0f;
        ReadRange(entry->Attribute("range"), first, second);
        // The range is in percent of the depth below the horizon. With the horizon at row 100 and
        // a height of 600, "20,50" gives rows 200 to 350. Without a range both ends fall on the
        // horizon row, and a pair given from deep to shallow matches no row.
        info.from = horizon + first * (height - horizon) / 100.0f;
        info.to = horizon + second * (height - horizon) / 100.0f;
        m_infos.push_back(info);
    }
}

void TentaclesSpawner::Start()
{
    const tsc::Duration period = TaskBehaviour::DelayOfSeconds(kSpawnPeriod);
    GetScheduler().Schedule([period] { return period; },
                            [this](tsc::TaskContext context) {
                                Spawn();
                                context.Repeat();
                            });
}

void TentaclesSpawner::Update(float dt)
{
    Behaviour::Debugger::Clear();
    // The scheduler runs before the cool-down falls, so a Spawn in this frame still sees the value
    // left by the previous frame, and a cool-down it sets loses this frame's dt at once.
    TaskBehaviour::Update(dt);
    m_cooldown -= dt;
}

void TentaclesSpawner::OnDestroy()
{
    for (GameObject* object : AllTentacles())
        if (auto* tentacle = static_cast<Tentacles*>(object))
            tentacle->SetHealt(0.0f);
}

void TentaclesSpawner::SaveState(IByteStream& stream)
{
    // LoadState reads in this same order. Beyond the base's record only the cool-down is written
    // here; the death places and the kinds are not.
    TaskBehaviour::SaveState(stream);
    FileUtils::WriteFloat32(stream, m_cooldown);
}

bool TentaclesSpawner::LoadState(IByteStream& stream)
{
    if (!TaskBehaviour::LoadState(stream))
        return false;
    const int version = FileUtils::GetLoadVersion();
    // Records of these versions hold no cool-down. Reading one anyway would consume bytes that
    // belong to whatever follows in the stream, so the current value is kept.
    if (version >= SaveVersion::kTentaclesSpawnerCooldownMissing && version < SaveVersion::kTentaclesSpawnerCooldown)
        return true;
    float cooldown = 0.0f;
    if (!FileUtils::ReadFloat32(stream, cooldown))
        return false;
    m_cooldown = cooldown;
    return true;
}

void TentaclesSpawner::AddPlace(const vec2i& cell)
{
    // A cell already on the list keeps its first time; a second death there does not extend how
    // long it stays barred.
    for (const TentaclePlace& place : m_places)
        if (place.cell == cell)
            return;
    m_places.push_back(TentaclePlace{cell, WorldClock});
}

bool TentaclesSpawner::IsFarFrom(const std::vector<GameObject*>& tentacles, int32_t x, int32_t y) const
{
    // The comparison below is strict, so a cell exactly at the distance is allowed: with 40, an
    // offset of 24 and 32 cells gives 576 + 1024 = 1600, which is not below 1600.
    const int64_t limit = static_cast<int64_t>(m_distance) * m_distance;
    for (GameObject* tentacle : tentacles)
    {
        const vec2i& at = tentacle->GetTransform()->GetCell();
        if (DistanceSq(x, y, at.x, at.y) < limit)
            return false;
    }
    return true;
}

bool TentaclesSpawner::IsFarFromPlaces(int32_t x, int32_t y) const
{
    const int64_t limit = static_cast<int64_t>(m_distance) * m_distance;
    for (const TentaclePlace& place : m_places)
        if (DistanceSq(x, y, place.cell.x, place.cell.y) < limit)
            return false;
    return true;
}

bool TentaclesSpawner::AnyInfoAllows(int32_t y) const
{
    const float row = static_cast<float>(y);
    // Both ends of a range belong to it. Without any kinds no row is allowed, and so nothing
    // grows.
    for (const TentacleInfo& info : m_infos)
        if (info.from <= row && row <= info.to)
            return true;
    return false;
}

vec2i TentaclesSpawner::FindBestCell(const std::vector<GameObject*>& tentacles) const
{
    GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(owner && owner->GetWorld() ? owner->GetWorld() : CurrentWorld);
    vec2i best(0, 0);
    if (!world)
        return best;
    // Starting at 0 means a cell whose visit time is 0 can never win.
    float bestTime = 0.0f;
    const float now = WorldClock;
    const float interval = static_cast<float>(m_interval);
    const int32_t width = world->GetWidth();
    const int32_t height = world->GetHeight();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const WorldCell* cell = world->GetCell(x, y);
            if (!cell)
                continue;
            // The cheap time test comes first, so the distance checks run only for cells that
            // would beat the best so far. At clock 1000 with an interval of 300, a visit at 700
            // still counts and one at 690 does not.
            const float t = cell->visitTime;
            // Among equal times the first cell in scan order stays.
            if (now - t > interval || !(t > bestTime))
                continue;
            if (world->GetFrontBlock(x, y))
                continue;
            if (!IsFarFrom(tentacles, x, y) || !AnyInfoAllows(y) || !IsFarFromPlaces(x, y))
                continue;
            if (!world->IsInside(x, y + 1) || !world->FrontBlockHasProperty(x, y + 1, Prop_dirt))
                continue;
            best = vec2i(x, y);
            bestTime = t;
        }
    return best;
}

Tentacles* TentaclesSpawner::ChooseRetraction(const std::vector<GameObject*>& tentacles) const
{
    GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(owner && owner->GetWorld() ? owner->GetWorld() : CurrentWorld);
    if (!world)
        return nullptr;
    Tentacles* chosen = nullptr;
    // Whole seconds are compared, so a tentacle whose cell was visited within the current second
    // is not chosen. After a choice at 120.9 the limit is 120: a later one at 120.1 does not
    // replace it, one at 119.8 does.
    float limit = std::trunc(WorldClock);
    for (GameObject* object : tentacles)
    {
        const vec2i& at = object->GetTransform()->GetCell();
        const WorldCell* cell = world->IsInside(at.x, at.y) ? world->GetCell(at.x, at.y) : nullptr;
        if (cell && cell->visitTime < limit)
        {
            chosen = static_cast<Tentacles*>(object);
            limit = std::trunc(cell->visitTime);
        }
    }
    return chosen;
}

void TentaclesSpawner::Spawn()
{
    if (m_cooldown > 0.0f)
        return;
    // Expired places go; the last place takes the place of a removed one.
    const float interval = static_cast<float>(m_interval);
    // The index stays put after a removal, because the former last place now sits there and has
    // yet to be tested.
    for (size_t i = 0; i < m_places.size();)
        if (WorldClock - m_places[i].time > interval)
        {
            m_places[i] = m_places.back();
            m_places.pop_back();
        }
        else
            ++i;

    const std::vector<GameObject*>& tentacles = AllTentacles();
    const int64_t count = static_cast<int64_t>(tentacles.size());
    if (count >= m_maxPopulation)
    {
        if (Tentacles* retract = ChooseRetraction(tentacles))
            retract->Hide();
        return;
    }

    // The cool-down has been sinking below zero while nothing grew; it starts again from 0. If no
    // cell is found it stays there, and the next run tries again.
    m_cooldown = 0.0f;
    const vec2i best = FindBestCell(tentacles);
    if (best == vec2i(0, 0))
        return;
    GameObject* owner = GetOwner();
    World* world = owner && owner->GetWorld() ? owner->GetWorld() : CurrentWorld;
    const float row = static_cast<float>(best.y);
    // The loop does not stop at the first match: kinds with overlapping ranges all grow in the
    // same cell, so one run can add more than one tentacle.
    for (const TentacleInfo& info : m_infos)
    {
        if (!(info.from <= row && row <= info.to))
            continue;
        GameObject* made = nullptr;
        MonstersManager::Instance()->CreateCreature(info.name, best, true, &made);
        if (world)
        {
            Water::SetCellWater(*world, CellPos{best.x, best.y}, kSpawnWater);
            Water::ActivateCell(*world, CellPos{best.x, best.y});
        }
        m_cooldown = static_cast<float>(m_interval);
    }
}
