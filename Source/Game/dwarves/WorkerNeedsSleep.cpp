// The dwarf's sleep: holding a bed in a valid house (and the job system's free-bed search, which
// needs the houses), the walk to bed, healing while asleep, waking, and the idle checks that send
// a weak dwarf to sleep.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "core/KeptList.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"

namespace
{
constexpr CellPos kNoBedCell{0, 0};
// Satiety below which a dwarf does not lie down and a sleeping one wakes.
constexpr float kSleepSatiety = 0.1f;
// Seconds of the wake-up.
constexpr float kWakeTime = 10.0f;
// The animation codes of standing up.
constexpr int8_t kAnimationStanding = 83;

World* SleepWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

Houses* SleepHousesOf(const Worker& dwarf)
{
    World* world = SleepWorldOf(dwarf);
    return world ? world->GetHouses() : nullptr;
}

CellPos SleepCellOf(const Worker& dwarf) { return CellPos{dwarf.GetOccupiedCell().x, dwarf.GetOccupiedCell().y}; }

bool IsValidSleepHouse(const House* house) { return house && house->built; }
} // namespace

// ---- The job system's bed queries ----

HouseItem* AIManager::FindFreeBed()
{
    World* world = CurrentWorld;
    Houses* houses = world ? world->GetHouses() : nullptr;
    if (!houses)
        return nullptr;
    for (Worker* worker : m_workers)
        if (!worker->GetBed() && !(worker->GetPendingBedCell() == kNoBedCell))
            if (HouseItem* bed = houses->FindHouseItemAt(worker->GetPendingBedCell()))
            {
                worker->SetBed(bed);
                worker->SetPendingBedCell(kNoBedCell);
            }
    for (const Ref<House>& house : houses->GetRooms())
    {
        if (!IsValidSleepHouse(house.Get()))
            continue;
        for (const Ref<HouseItem>& bed : house->beds)
        {
            bool taken = false;
            for (const Worker* worker : m_workers)
                taken = taken || worker->GetBed() == bed.Get() ||
                        (worker->GetState() == AI::kStateSleeping && SleepCellOf(*worker) == bed->cell);
            if (!taken)
                return bed.Get();
        }
    }
    return nullptr;
}

bool AIManager::IsBedFreeAt(const CellPos& cell) const
{
    for (const Worker* worker : m_workers)
        if (worker->GetActivity() != Worker::kActivitySleep && worker->GetBed() && worker->GetBed()->cell == cell)
            return false;
    return true;
}

bool AIManager::IsAnyOtherDwarfHungry(const Worker* worker) const
{
    for (const Worker* other : m_workers)
        if (other != worker && other->IsAlive() && other->GetSatietyReserve() < 3.0f)
            return true;
    return false;
}

// ---- Holding a bed ----

void Worker::GoSleep()
{
    if (m_record.bed && !m_record.bed->room)
        m_record.bed = nullptr;
    if (!m_record.bed)
        if (AIManager* manager = AIManager::InstanceIfExists())
            m_record.bed = Ref<HouseItem>(manager->FindFreeBed());
    Houses* houses = SleepHousesOf(*this);
    bool valid = false;
    if (m_record.bed)
        valid = IsValidSleepHouse(m_record.bed->room);
    else if (houses)
        for (const Ref<House>& house : houses->GetRooms())
            valid = valid || IsValidSleepHouse(house.Get());
    if (!IsCellOnScreen())
        return;
    if (!houses || houses->GetRooms().empty())
        ReportNeed("%1: Can`t go sleep: No houses.", "SpeechNoHouse");
    else if (valid)
    {
        if (!m_record.bed)
            ReportNeed("%1: Can`t go sleep: No free bed for me.", "SpeechNoBed");
    }
    else
        ReportNeed("%1: Can`t go sleep: No valid house.", "SpeechNoValidHouse");
}

bool Worker::StartSleeping()
{
    RecordActivity(kActivitySleep);
    const Config& config = *Config::Instance();
    m_record.cooldowns[1] = config.doagaintime;
    GoSleep();
    if (m_record.bed)
    {
        RequestNeedPath(m_record.bed->cell, &m_needs.bedRetryCountdown);
        return true;
    }
    if (GetSatietyReserve() <= kSleepSatiety)
        return true;
    // No bed: the floor beside a totem, or, in a world without totems, beside a warehouse that
    // is explored and that the dwarf may go to.
    std::vector<CellPos> places = Houses::GetTotemCells();
    if (places.empty())
    {
        const World* world = GetWorld() ? GetWorld() : CurrentWorld;
        KeptList<std::vector<CellPos>> warehouses;
        WarehouseCells(warehouses.Get());
        for (const CellPos& cell : warehouses.Get())
            if (world && !world->IsCellHidden(cell) && IsCellAllowed(vec2i(cell.x, cell.y)))
                places.push_back(cell);
    }
    // Beside the place, on the nearest cell where nobody sleeps yet.
    for (const CellPos& place : places)
        for (int32_t dx : {-1, 1, 0})
            if (CanEnterCell(place.x + dx, place.y, false, false))
            {
                RequestNeedPath(FindFreeCellNear(CellPos{place.x + dx, place.y}), &m_needs.bedRetryCountdown);
                return true;
            }
    return true;
}

// ---- Going to bed and sleeping ----

// Activity 16: the walk to the bed, and falling asleep on arrival.
void Worker::DoGoToBedTask(float dt)
{
    (void)dt;
    if (GetState() != kStateArrived)
        return;
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    const CellPos here = SleepCellOf(*this);
    if (AIManager* manager = AIManager::InstanceIfExists())
        for (const Worker* other : manager->GetWorkers())
            if (other != this && other->IsAlive() && other->GetState() == kStateSleeping && SleepCellOf(*other) == here)
            {
                if (m_record.bed && m_record.bed->cell == here)
                    m_record.bed = nullptr;
                CommandSleep(true);
                return;
            }
    if (IsAtGoal() && (!m_record.bed || m_record.bed->cell == here))
    {
        SetState(kStateSleeping);
        return;
    }
    if (GetSatietyReserve() > kSleepSatiety)
    {
        m_record.bed = nullptr;
        SetState(kStateSleeping);
    }
}

// In state 5: the bed found after loading, healing in bed or on the floor, the wake test;
// in every state the fire at the dwarf's cell.
void Worker::UpdateSleepHealth(float dt)
{
    World* world = SleepWorldOf(*this);
    const CellPos here = SleepCellOf(*this);
    const Config& config = *Config::Instance();
    if (GetState() == kStateSleeping)
    {
        Houses* houses = SleepHousesOf(*this);
        AIManager* manager = AIManager::InstanceIfExists();
        if (houses && !houses->GetRooms().empty() && !m_record.bed && !(m_record.pendingBedCell == kNoBedCell))
        {
            if (!manager || manager->IsBedFreeAt(m_record.pendingBedCell))
                m_record.bed = Ref<HouseItem>(houses->FindHouseItemAt(m_record.pendingBedCell));
            m_record.pendingBedCell = kNoBedCell;
        }
        const bool resting = m_health < m_maxHealth || m_record.sleepHitCountdown > 0.0f;
        const BlockType* front = world && world->IsInside(here) ? world->GetFrontBlock(here.x, here.y) : nullptr;
        if (m_record.bed && IsValidSleepHouse(m_record.bed->room))
        {
            if (resting && m_health < m_maxHealth)
            {
                if (!front)
                {
                    m_record.bed = nullptr;
                    WakeUp();
                    return;
                }
                const float value = front->properties.GetFloat(static_cast<PropertyEnum>(Prop_healt), 1.0f, 1.0f);
                const float biome = GameSession::IsBiome() ? 3.0f : 1.0f;
                m_health += value * dt * biome * m_record.bed->room->comfortRate;
            }
            else if (resting)
                m_health = m_maxHealth;
        }
        else if (resting)
        {
            if (m_health < m_maxHealth)
                m_health += dt * (GameSession::IsBiome() ? 0.9f : 0.5f) / 60.0f;
            else
                m_health = m_maxHealth;
        }
        // The first seconds of sleep always run; then the dwarf wakes once healed enough.
        const bool keepSleeping = m_health < m_maxHealth && GetSatietyReserve() >= kSleepSatiety &&
                                  (m_health < m_record.restHealth || front != nullptr);
        if (!keepSleeping && (m_record.sleepHitCountdown <= 0.0f || GetSatietyReserve() < kSleepSatiety))
            WakeUp();
    }
    if (FireManager* fire = FireManager::InstanceIfExists(); fire && fire->IsBurning(here))
        m_health -= 0.1f * dt;
    if (IsSteered() && GetState() == kStateSleeping)
        m_record.restCountdowns[1] = config.resttimeinterval;
}

// Standing up from sleep (only in state 5); the dwarf's wake interface.
void Worker::WakeUp()
{
    if (GetState() != kStateSleeping)
        return;
    m_needs.animationCode = kAnimationStanding;
    if (m_needs.wakeCounter == 0)
        m_needs.wakeCountdown = kWakeTime;
    ++m_needs.wakeCounter;
    // What the equipment slots show goes back onto the animations of the standing dwarf.
    RefreshEquipmentSlots(false);
    SetState(kStateStanding);
    m_needs.wakeCounter = 0;
    m_record.restCountdowns[1] = Config::Instance()->resttimeinterval;
    Effecter* effects = Effecter::InstanceIfExists();
    if (m_record.sleepEffect != -1 && effects)
        effects->Stop(m_record.sleepEffect);
    m_record.sleepEffect = -1;
    SetFacing(-1);
}

// Idle: the low-health sleep order and the weak animation.
void Worker::UpdateIdleChecks()
{
    const int32_t state = GetState();
    if (state == kStateStanding)
    {
        m_record.moveMode = 0;
        const int32_t activity = GetActivity();
        if ((activity == kActivityNone || activity == kActivityChat) && m_health < m_record.restHealth)
            CommandSleep(false);
    }
    if ((GetState() == kStateStanding || GetState() == kStateWaitingForPath) && m_health < 0.2f * m_maxHealth)
    {
        IEngine* engine = engGetEngine();
        const int32_t n = engine ? engine->GetState(ENG_APP_FLAG) : 0;
        const float p = 0.1f / static_cast<float>(n > 0 ? n : 1);
        if (p >= 1.0f || Random::Float() < p)
            m_record.weakAnimation = 1;
    }
}

// Forgets the remembered attackers that left the attackable registry, died, or that the dwarf
// now wants to attack (each start of an activity and each job taken).
void Worker::PurgeAttackerMemory()
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    ForgetAttackersWhere([this, enemies](IEnemyBase* attacker) {
        return (enemies && !enemies->IsActive(attacker)) || !attacker->IsAlive() || WantsToAttack(attacker);
    });
}
