// The arrival tasks of new colony members and their planning.
#include "Source/Game/dwarves/DwarfSpawner.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/HeroBehaviour.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/IHeroStatue.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <chrono>

// Plans the arrival of dwarves, monks, heroes and revived dwarves and carries them out one after
// another. Replan compares the colony with what its level, temples and statues call for and puts
// the difference into m_tasks; StepArrival counts down the front task and StartArrival hands it to
// the main warehouse or a temple. Those buildings come back through the handlers set by
// InstallArrivals, which make and present the Worker. Dwarves called by RequestDwarf are counted
// in AIManager and owed ones in s_owed, and both wait there until Replan turns them into tasks.
REGISTER_GAME_BEHAVIOUR(DwarfSpawner)

namespace
{
// Initialising this constant runs InstallArrivals, so the handlers are set without an explicit
// call.
const bool kArrivalsInstalled = DwarfSpawner::InstallArrivals();
// A monk fades in at its temple over these seconds.
constexpr float kMonkFade = 2.0f;

// Without a level description or a header the mode is 0, the one in which Replan plans every kind
// of arrival.
int32_t SpawnerGameMode()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
    return header ? header->secondValue : 0;
}

bool SpawnerOnBiome()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // A presence key: the level description's element marks the level whatever its value.
    return level && level->Has("params/isBiome");
}

int32_t SpawnerColonyLevel() { return CharLevels::Instance()->GetLevel(); }

// The wait of the arrivals that are not urgent: a joined game's respawn time, otherwise the
// tuning's.
float SpawnerLongWait()
{
    if (GameSession::FollowsHlkColonyLimits())
        return static_cast<float>(GameSession::GetHlkColonyLimits().respawnMinutes) * 60.0f;
    const Config* config = Config::InstanceIfExists();
    return config ? config->respawnworkertimefreq : 0.0f;
}

bool SpawnerIsHero(const Worker& dwarf)
{
    for (GameBehaviour* behaviour : dwarf.GetBehaviours())
        if (dynamic_cast<IHero*>(behaviour))
            return true;
    return false;
}

// A member of the colony: a dwarf that is not transformed, or one that carries a creature. Another
// player's dwarf shown here belongs to that player's colony, not to this one.
bool SpawnerCountsAsMember(const Worker& dwarf)
{
    return !dwarf.IsRemoteReplica() && (dwarf.IsCreatureActive() || dwarf.FindAttachedMob());
}

void SpawnerSetCountdown(float seconds)
{
    if (AIManager* jobs = AIManager::InstanceIfExists())
        jobs->SetArrivalCountdown(seconds);
}
} // namespace

class DwarfSpawner::WarehouseArrivals final : public MainWarehouseEntity::IArrivals
{
public:
    Worker* MakeDwarf(const std::string& kind, const CellPos& cell) override
    {
        return DwarfSpawner::MakeDwarf(kind, cell, Worker::kMonkNone);
    }

    // The new dwarf takes over the waiting one's identity and look. The revival count that the
    // warehouse raises has no place in the dwarf's record and is not kept.
    bool Revive(Worker& dwarf) override
    {
        AIManager* jobs = AIManager::InstanceIfExists();
        if (!jobs)
            return false;
        Worker* waiting = nullptr;
        // StartArrival gives soul state 4 to the dwarf whose revival it requests, and that mark is
        // how the new dwarf finds whom to replace. When nobody carries it, nothing is changed and
        // the result is false.
        for (Worker* candidate : jobs->GetWorkers())
            if (candidate != &dwarf && candidate->GetSoulState() == 4)
            {
                waiting = candidate;
                break;
            }
        if (!waiting)
            return false;
        World* world = dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld;
        if (world)
            if (ItemEntity* keeper = world->FindItemEntity(Prop_soul_keep))
                keeper->Post(String("alive"));
        // The copy must come before RemoveWorker below, while the waiting dwarf is still in the
        // job system.
        dwarf.CopyFrom(waiting);
        if (world)
        {
            // A negative index means that the world has no such resource; stock and equipment are
            // then left alone.
            const int32_t dagger = world->FindResourceIndex(HashString("stone_dagger"));
            if (dagger >= 0)
            {
                world->ChangeResourceStock(dagger, 1, true);
                dwarf.Equip(dagger, -1);
            }
        }
        jobs->RemoveWorker(waiting);
        return true;
    }

    // The new dwarf shows its equipment, goes idle and fades in at the warehouse's portal.
    void Present(Worker& dwarf, const vec2f* point, float seconds) override
    {
        dwarf.RefreshEquipmentFlags();
        dwarf.AppearWithFade(seconds);
        if (point)
            dwarf.PlaceAtPoint(*point);
    }
};

bool DwarfSpawner::InstallArrivals()
{
    // The warehouse is given only a pointer, so the object is a static that lives on after this
    // call.
    static WarehouseArrivals s_arrivals;
    MainWarehouseEntity::SetArrivals(&s_arrivals);
    TempleEntity::SetMonkHandler(&DwarfSpawner::OnMonkArrival);
    return true;
}

// Only raises a count. Replan takes one from it on each pass, so three calls need three passes to
// become tasks.
void DwarfSpawner::RequestDwarf()
{
    if (AIManager* jobs = AIManager::InstanceIfExists())
        jobs->SetWorkersOnTheWay(AIManager::kCalledDwarvesOnTheWay, GetRequestedCount() + 1);
}

int32_t DwarfSpawner::GetRequestedCount()
{
    const AIManager* jobs = AIManager::InstanceIfExists();
    return jobs ? jobs->GetWorkersOnTheWay(AIManager::kCalledDwarvesOnTheWay) : 0;
}

void DwarfSpawner::ResetCounts()
{
    s_owed = 0;
    if (AIManager* jobs = AIManager::InstanceIfExists())
        jobs->SetWorkersOnTheWay(AIManager::kCalledDwarvesOnTheWay, 0);
}

DwarfSpawner* DwarfSpawner::StartInScene()
{
    auto* spawner = static_cast<DwarfSpawner*>(
        GameObjectManager::Instance()->GetOrCreateSingleton(new DwarfSpawner(), String(), false));
    // The manager may hand back a spawner that already exists, so tasks and highest values left
    // from earlier play are cleared here.
    spawner->m_tasks.clear();
    spawner->m_highestLevel = spawner->m_highestStatues = spawner->m_highestTemples = 0;
    ResetCounts();
    return spawner;
}

void DwarfSpawner::OnLevelChanged(int32_t old, int32_t level)
{
    (void)kArrivalsInstalled;
    // Only mode 1 owes dwarves for levels: going from 3 to 5 passes on 2. In mode 0 Replan works
    // out the missing dwarves from the level itself.
    if (SpawnerGameMode() == 1)
        AddOwedDwarves(level - old);
}

void DwarfSpawner::OweStartingDwarves() { AddOwedDwarves(std::max(0, SpawnerColonyLevel())); }

void DwarfSpawner::Start()
{
    // The first plan is made at once; the scheduled task then repeats it after every
    // kReplanPeriod.
    Replan();
    GetScheduler().Schedule([] { return DelayOfSeconds(kReplanPeriod); },
                            [this](tsc::TaskContext context) {
                                Replan();
                                context.Repeat();
                            });
}

void DwarfSpawner::Update(float dt)
{
    TaskBehaviour::Update(dt);
    StepArrival(dt);
}

// Only the front task's time runs down; the others keep theirs until they reach the front. With
// waits of 10 and 30 seconds, the second starts 30 seconds after the first has left the queue.
void DwarfSpawner::StepArrival(float dt)
{
    if (m_tasks.empty())
    {
        SpawnerSetCountdown(0.0f);
        return;
    }
    Task& task = m_tasks.front();
    task.time -= dt;
    SpawnerSetCountdown(task.time);
    // A task that cannot start stays in front with its time below zero and is tried again on each
    // update, holding back those behind it.
    if (!task.started && task.time <= 0.0f && !StartArrival(task))
        return;
    if (!task.started)
        return;
    // A monk comes through its temple, so its task need not wait for the warehouse.
    if (task.kind == kMonk)
    {
        m_tasks.erase(m_tasks.begin());
        return;
    }
    // Other arrivals keep their place until the warehouse is no longer busy, so that one is
    // finished before the next countdown begins.
    const MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
    if (!warehouse || !warehouse->IsBusy())
        m_tasks.erase(m_tasks.begin());
}

// Returns true once the task counts as started. False leaves it in the queue for another try.
bool DwarfSpawner::StartArrival(Task& task)
{
    if (task.kind == kMonk)
    {
        // With no temple free the task still counts as started, so it leaves the queue instead of
        // blocking it; a later Replan adds a new one if a monk is missing.
        if (TempleEntity* temple = TempleEntity::FindWithoutMonk())
            temple->SpawnMonk();
        task.started = true;
        return true;
    }
    MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
    if (!warehouse)
        return false;
    if (task.kind == kRevival)
    {
        AIManager* jobs = AIManager::InstanceIfExists();
        if (!jobs)
            return false;
        for (Worker* dwarf : jobs->GetWorkers())
            if (dwarf->GetSoulState() == 3)
            {
                // Set before the request, because Revive looks for state 4 when the warehouse
                // brings the new dwarf.
                dwarf->SetSoulState(4, 0.0f);
                task.started = warehouse->RequestArrival(dwarf->GetDwarfName());
                return task.started;
            }
        return false;
    }
    if (task.kind == kHero)
    {
        // Heroes come only in single play, for the first statue without a living hero.
        if (GameSession::GetNetworkMode() != 0)
            return false;
        for (GameBehaviour* behaviour : GameObjectManager::Instance()->FindObjectsOfType(typeid(IHeroStatue)))
        {
            auto* statue = dynamic_cast<IHeroStatue*>(behaviour);
            const IHero* hero = statue ? statue->GetHero() : nullptr;
            if (!statue || (hero && hero->IsAlive()))
                continue;
            task.started = warehouse->RequestArrival(statue->GetHeroName());
            return task.started;
        }
        return false;
    }
    const char* definition =
        Random::Float() <= kMaleChance ? AIManager::kWorkerDefinition : AIManager::kFemaleWorkerDefinition;
    task.started = warehouse->RequestArrival(definition);
    return task.started;
}

// Called dwarves are taken first, then owed ones, then whatever the game mode calls for. Existing
// tasks are counted as if they had arrived, so repeated passes do not queue the same arrival
// twice.
void DwarfSpawner::Replan()
{
    // A client of the second network layer plans only while it plays.
    if (NetworkHelper::HlkClientExists() && !NetworkHelper::IsHlkClientPlaying())
        return;
    const int32_t level = SpawnerColonyLevel();
    const float shortWait = level == 1 ? 0.0f : kShortWait;
    const float longWait = SpawnerLongWait();
    // This does not look at the queue, so a called dwarf is added even while other arrivals wait.
    if (const int32_t called = GetRequestedCount(); called > 0)
    {
        m_tasks.push_back(Task{kDwarf, kRequestedWait, false, {}});
        AIManager::Instance()->SetWorkersOnTheWay(AIManager::kCalledDwarvesOnTheWay, called - 1);
    }
    // Owed dwarves are added only to an empty queue, which brings them in one at a time and after
    // a dwarf called in this pass.
    if (m_tasks.empty() && s_owed > 0)
    {
        m_tasks.push_back(Task{kDwarf, level == 1 ? 0.0f : 1.0f, false, {}});
        --s_owed;
    }
    // A biome level gets only the called and owed dwarves above.
    if (SpawnerOnBiome())
        return;

    AIManager* jobs = AIManager::InstanceIfExists();
    const std::vector<Worker*> none;
    const std::vector<Worker*>& dwarves = jobs ? jobs->GetWorkers() : none;
    const int32_t statues =
        static_cast<int32_t>(GameObjectManager::Instance()->FindObjectsOfType(typeid(IHeroStatue)).size());
    const int32_t mode = SpawnerGameMode();
    if (mode == 0)
    {
        // Waiting tasks by kind. The kinds from kDwarf to kRevival serve as indexes, so a new kind
        // needs a larger array and a wider check.
        int32_t q[4] = {0, 0, 0, 0};
        for (const Task& task : m_tasks)
            if (task.kind >= kDwarf && task.kind <= kRevival)
                ++q[task.kind];
        int32_t c0 = 0, c1 = 0, c2 = 0, reviving = 0;
        for (const Worker* dwarf : dwarves)
        {
            if (!SpawnerCountsAsMember(*dwarf))
                continue;
            if (dwarf->GetState() == AI::kStateDead || dwarf->IsDead())
            {
                // A dead dwarf with soul state 0 holds no place, so a new one can be planned for
                // it. States 3 and 4 are counted as reviving, and any other state still fills an
                // ordinary dwarf's place.
                const int32_t soul = dwarf->GetSoulState();
                if (soul == 0)
                    continue;
                if (soul == 3 || soul == 4)
                    ++reviving;
                else
                    ++c0;
            }
            else if (dwarf->GetMonkKind() != Worker::kMonkNone)
                ++c1;
            else if (SpawnerIsHero(*dwarf))
                ++c2;
            else
                ++c0;
        }
        // Present and already queued members together, for dwarves, monks and heroes.
        const int32_t m0 = q[kDwarf] + c0, m1 = q[kMonk] + c1, m2 = q[kHero] + c2;
        // A joined game's dwarf limit caps the colony's level; a game of unlimited resources
        // (which starts the colony with that many dwarves) forces the limit whatever the level.
        const int32_t limit = GameSession::GetHlkColonyLimits().maxDwarfs;
        const int32_t wantedLevel =
            GameSession::FollowsHlkColonyLimits() && (limit < level || GameSession::IsUnlimitedResources()) ? limit
                                                                                                            : level;
        const int32_t temples = TempleEntity::CountActivated();
        // The former highest values are kept because the waits below depend on them: a count above
        // its old record is growth and comes sooner, while a lost member is replaced after the
        // long wait. StartInScene sets the records to 0, so whatever the first plan in a scene
        // finds counts as growth.
        const int32_t oldLevel = m_highestLevel, oldTemples = m_highestTemples, oldStatues = m_highestStatues;
        m_highestLevel = std::max(m_highestLevel, wantedLevel);
        m_highestTemples = std::max(m_highestTemples, temples);
        m_highestStatues = std::max(m_highestStatues, statues);
        // Monks and heroes take none of the level's places. With wantedLevel 8, four ordinary
        // dwarves, one dwarf task and one dwarf reviving without a task, w0 is 8 - 1 - 0 - 5 = 2
        // and w3 is 1.
        const int32_t w0 = std::max(0, wantedLevel - reviving - q[kRevival] - m0);
        const int32_t w1 = std::max(0, temples - m1);
        const int32_t w2 = std::max(0, statues - m2);
        const int32_t w3 = std::max(0, reviving - q[kRevival]);
        // When there are too many, one waiting dwarf task is dropped per pass; dwarves already in
        // the colony are not touched.
        if (wantedLevel < reviving + q[kRevival] + m0)
        {
            const auto first =
                std::find_if(m_tasks.begin(), m_tasks.end(), [](const Task& task) { return task.kind == kDwarf; });
            if (first != m_tasks.end())
                m_tasks.erase(first);
        }
        for (int32_t i = 0; i < w2; ++i)
            m_tasks.push_back(Task{kHero, statues > oldStatues ? shortWait : longWait, false, {}});
        for (int32_t i = 0; i < w1; ++i)
            m_tasks.push_back(Task{kMonk, temples > oldTemples ? shortWait : longWait, false, {}});
        for (int32_t i = 0; i < w3; ++i)
            m_tasks.push_back(Task{kRevival, shortWait, false, {}});
        for (int32_t i = 0; i < w0; ++i)
        {
            // The first missing dwarf of a level 1 colony comes at once. Others take kNewLevelWait
            // when the level has passed its record, otherwise the long wait of a replacement.
            float time = longWait;
            if (i == 0 && level == 1)
                time = 0.0f;
            else if (wantedLevel > oldLevel)
                time = kNewLevelWait;
            m_tasks.push_back(Task{kDwarf, time, false, {}});
        }
        // The shortest wait goes to the front. The sort is stable, so with equal times older tasks
        // stay ahead, and new ones keep the order hero, monk, revival, dwarf.
        std::stable_sort(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) { return a.time < b.time; });
    }
    else if (mode == 1)
    {
        // Mode 1 plans only heroes here; its ordinary dwarves come from the owed count. The new
        // tasks go to the end of the queue without sorting.
        int32_t m2 = static_cast<int32_t>(
            std::count_if(m_tasks.begin(), m_tasks.end(), [](const Task& task) { return task.kind == kHero; }));
        // Only living heroes count, so a hero's death makes room for a new task for its statue.
        for (const Worker* dwarf : dwarves)
            if (SpawnerCountsAsMember(*dwarf) && dwarf->IsAlive() && SpawnerIsHero(*dwarf))
                ++m2;
        const int32_t oldStatues = m_highestStatues;
        m_highestStatues = std::max(m_highestStatues, statues);
        for (int32_t i = 0; i < std::max(0, statues - m2); ++i)
            m_tasks.push_back(Task{kHero, statues > oldStatues ? shortWait : longWait, false, {}});
    }
}

// Used for warehouse arrivals and for monks alike. The result is null when the job system makes no
// dwarf, and callers must check for that.
Worker* DwarfSpawner::MakeDwarf(const std::string& name, const CellPos& cell, int32_t monkKind)
{
    // The job system's colony dwarf of the kind at the cell, started; a monk then takes its kind.
    Worker* dwarf = AIManager::Instance()->CreateWorker(String(name), cell, true);
    if (dwarf && monkKind != Worker::kMonkNone)
        dwarf->SetMonkKind(monkKind);
    // A hero's definition makes it a hero: its name and its hero behaviours.
    if (dwarf)
        HeroBehaviour::DressHero(*dwarf, String(name));
    return dwarf;
}

// The temple gets the monk's network identifier, 1 when there is none or it is 0, and 0 only when
// no monk could be made.
uint64_t DwarfSpawner::OnMonkArrival(int32_t kind, const CellPos& cell, uint64_t templeId)
{
    Worker* monk = MakeDwarf(AIManager::kWorkerDefinition, cell, kind);
    if (monk)
    {
        // The monk fades in at its temple.
        monk->SetTempleLink(templeId);
        monk->AppearWithFade(kMonkFade);
    }
    const BaseIdentifierItem* identity = monk ? monk->GetIdentity() : nullptr;
    // A monk without a network identity still occupies its temple.
    return monk ? (identity && identity->GetIdentifier() != 0 ? identity->GetIdentifier() : 1) : 0;
}
