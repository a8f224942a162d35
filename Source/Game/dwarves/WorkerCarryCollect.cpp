// Collecting: the offer of a dropped item, the claim of the item and its
// neighbours at the start of the walk (with the take-over from a farther collector), and the
// pick-up of activity 23 once the dwarf stands at the item.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/KeptList.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
// A pick-up reaches the items within this squared cell distance.
constexpr int64_t kCollectReach2 = 2;
// The quest event of a gathered resource.
constexpr int32_t kQuestGathered = 12;
// Seconds an item flies to the collector before it vanishes.
constexpr float kCollectFlightSeconds = 0.2f;

int64_t CollectDistance2(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A copy of the world's dropped entities held for one loop over them, in a list that is kept for
// the next copy: a claim or pick-up made every few frames no longer allocates a list each time. A
// loop that runs inside another (a dwarf giving its job up while another claims) takes a list of
// its own. The copy is emptied when the loop ends, so that it holds no entity longer than before.
class KeptDropsCopy
{
public:
    explicit KeptDropsCopy(const std::vector<Ref<DynamicEntity>>& drops)
    {
        if (std::vector<std::vector<Ref<DynamicEntity>>>* shelf = Shelf::Lists(); shelf && !shelf->empty())
        {
            m_list = std::move(shelf->back());
            shelf->pop_back();
        }
        // A list that must grow takes twice the room, so that the kept list seldom grows again
        // while the world's list grows item by item.
        if (m_list.capacity() < drops.size())
            m_list.reserve(std::max(drops.size() * 2, kRoom));
        m_list.assign(drops.begin(), drops.end());
    }
    ~KeptDropsCopy()
    {
        m_list.clear();
        std::vector<std::vector<Ref<DynamicEntity>>>* shelf = Shelf::Lists();
        if (shelf && m_list.capacity() > 0 && shelf->size() < Shelf::kMostKept)
            shelf->push_back(std::move(m_list));
    }
    KeptDropsCopy(const KeptDropsCopy&) = delete;
    KeptDropsCopy& operator=(const KeptDropsCopy&) = delete;
    const std::vector<Ref<DynamicEntity>>& List() const { return m_list; }

private:
    // The least room a kept list takes.
    static constexpr size_t kRoom = 64;
    // The kept lists of the calling thread (a few at most: one per loop running at once), the
    // shelf of KeptList<std::vector<Ref<DynamicEntity>>>, whose KeepReady gives them their room at
    // the world's start.
    using Shelf = ThreadListShelf<std::vector<Ref<DynamicEntity>>, 16>;
    std::vector<Ref<DynamicEntity>> m_list;
};

CellPos CellOf(const World& world, const DynamicEntity& item)
{
    return world.PointToCell(item.GetTransform()->GetPosition());
}
} // namespace

// The job system's offer of a dropped item to collect: an assignment without a job and a path
// search to the item's cell. False (nothing started) for a gone item or when no search starts.
bool Worker::TakeCollectTask(DynamicEntity* item, int32_t cost)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!item || !world || item->IsDestroyed() || m_record.moveMode != 0)
        return false;
    const CellPos cell = CellOf(*world, *item);
    if (!world->IsInside(cell))
        return false;
    SetMayTakeJobs(true);
    Ref<ExPair> pair(new ExPair());
    pair->dwarf = this;
    pair->goal = cell;
    pair->word = cost;
    pair->planner = m_record.pathPlanner;
    m_record.assignment = pair;
    m_carry.collectTarget = Ref<DynamicEntity>(item);
    SetState(kStateWaitingForPath);
    SetActivity(kActivityWalkToJob);
    m_record.pathPlanner->Clear();
    const vec2i& here = GetOccupiedCell();
    AddPlannerGoal(CellPos{here.x, here.y}, cell, kGoalOn);
    return m_record.pathPlanner->Count() > 0;
}

// Whether this dwarf may take an item or job from the other collector; when it may, the other
// gives its assignment up. True for null.
bool Worker::CanTakeOver(Worker* other)
{
    if (!other || other == this)
        return true;
    const int32_t activity = other->GetActivity();
    const bool collecting =
        activity == kActivityCollect || (activity == kActivityTimedIdle && !other->m_record.activityHistory.empty() &&
                                         other->m_record.activityHistory.back() == kActivityCollect);
    if (!collecting)
        return true;
    const int64_t p = other->GetRemainingPathPoints();
    if (p <= 7)
        return false;
    const int64_t theirCost = other->m_record.assignment ? other->m_record.assignment->word : 0;
    const int64_t length = GetPath() ? GetPath()->length : 0;
    const int64_t mine = m_record.assignment ? m_record.assignment->word : 0;
    // Only a collector that is still farther away than this one gives its item up.
    if ((p - 7) * (p - 7) + theirCost <= length * length + mine)
        return false;
    other->AbortTask();
    return true;
}

// The job start found no way to the dropped item it was sent for: the dwarf joins the item's
// list of dwarves that must not collect it and walks on. Once every living dwarf is listed the
// list empties, the dwarf complains with a notice at the item's cell, the item's wait timer
// restarts and the dwarves that claimed items within reach of it give their jobs up.
void Worker::OnCollectTargetUnreachable(DynamicEntity& item)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    AIManager* manager = AIManager::Instance();
    item.AddUnreachableFor(GetTransform()->GetId());
    item.SetCollectBlocked(true);
    if (world)
        LogNoWay(kNoWayToDrop, CellOf(*world, item), "the dropped item it was sent for");
    // The item no longer waits for this dwarf: the others may be sent for it.
    if (item.worker == this)
        item.worker = nullptr;
    m_carry.collectTarget = nullptr;
    SetState(kStateWalking);
    int32_t listed = 0;
    for (const Worker* dwarf : manager->GetWorkers())
        if (dwarf->IsAlive() && !dwarf->IsHeld() && item.IsUnreachableFor(dwarf->GetTransform()->GetId()))
            ++listed;
    if (listed < manager->CountLivingWorkers() || !world)
        return;
    item.ClearUnreachable();
    const CellPos cell = CellOf(*world, item);
    Say("SpeechPathNotFound");
    if (IWorkerEvents* events = IWorkerEvents::Get())
        events->AddEvent(IWorkerEvents::kJobUnreachableEvent, vec2i(cell.x, cell.y));
    item.RestartWaitTimer();
    // Copied: a dwarf giving its job up may change the world's list.
    const KeptDropsCopy drops(world->GetDroppedEntities());
    for (const Ref<DynamicEntity>& other : drops.List())
    {
        if (other->IsDestroyed() || CollectDistance2(CellOf(*world, *other), cell) > kCollectReach2)
            continue;
        if (auto* claimant = dynamic_cast<Worker*>(other->GetClaimant()); claimant && claimant != this)
            claimant->AbortTask();
    }
}

// The claim at the start of the walk (from the job start once the search found the item):
// activity 23 on the chosen path, a collect job, the item and its neighbours within reach
// claimed up to the free capacity. False when another collector keeps the item.
bool Worker::ClaimCollectTarget(PathContainer* path)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    Ref<DynamicEntity> target = m_carry.collectTarget;
    m_carry.collectTarget = nullptr;
    if (!world || !target || !path || target->IsDestroyed() || target->GetCollectState() != 0)
    {
        // The item went or was taken on the way.
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return false;
    }
    Battle::SetActivity(kActivityCollect);
    SetPath(path);
    const CellPos cell = CellOf(*world, *target);
    if (!m_record.task)
        m_record.task = Ref<CharTask>(new CharTask(cell.x, cell.y, CharTask::kCollect));

    if (target->GetClaimant() && target->GetClaimant() != this)
    {
        if (CanTakeOver(dynamic_cast<Worker*>(target->GetClaimant())))
            target->SetClaimant(nullptr);
        else
        {
            target->AddWaiting(this);
            SetActivity(kActivityNone);
            SetState(kStateStanding);
            return false;
        }
    }
    target->SetClaimant(this);
    // The target takes the first free place.
    int32_t free = GetCarryCapacity() - static_cast<int32_t>(m_record.carried.size()) - 1;
    // Copied: a take-over may make the other collector change the world's list.
    const KeptDropsCopy drops(world->GetDroppedEntities());
    for (const Ref<DynamicEntity>& item : drops.List())
    {
        if (free <= 0)
            break;
        if (item.Get() == target.Get() || item->IsDestroyed() || !item->IsActive() || !item->IsReady() ||
            item->GetCollectState() != 0 || item->GetClaimant() == this)
            continue;
        if (CollectDistance2(CellOf(*world, *item), cell) > kCollectReach2)
            continue;
        Worker* previous = dynamic_cast<Worker*>(item->GetClaimant());
        const bool stood = previous && previous->GetVelocity().x == 0.0f && previous->GetVelocity().y == 0.0f &&
                           !IsActiveMovementState(previous->GetState());
        if (!CanTakeOver(previous))
            continue;
        item->SetClaimant(this);
        --free;
        // A claim left behind by a dwarf that no longer collects costs that dwarf nothing.
        if (previous && previous != this && previous->GetActivity() == kActivityCollect)
        {
            previous->AbortTask();
            if (!stood)
                previous->SetState(kStateRefusing);
        }
    }
    StartActivity();
    return true;
}

vec2f Worker::PickUpPoint() const
{
    const float side = AI::GetFacing() < 0 ? 1.0f : -1.0f;
    const vec2f& at = GetExactPosition();
    return vec2f(std::round(at.x + side * static_cast<float>(GetWidth()) * 0.35f), std::round(at.y));
}

// Takes the item into the load (containers, packs, its flight to the pick-up point); false
// when its container is out of stock.
bool Worker::PickUp(DynamicEntity& item, const vec2f& point)
{
    const int32_t resource = item.GetResource();
    if (const VoduvResource* container = VoduvResource::GetLinkedResource(resource))
    {
        if (container->GetStockCount() < 1)
            return false;
        VoduvResource::Get(container->index)->ChangeStock(-1, true);
        m_carry.packs.push_back(container->index);
    }
    if (VoduvResource::HasProperty(resource, Prop_resource_pack))
    {
        // A pack may hold more than the dwarf can carry: it is taken whole.
        m_record.carried.insert(m_record.carried.end(), item.GetContents().begin(), item.GetContents().end());
        m_record.poseFlags[5] = 1;
    }
    else
        m_record.carried.push_back(resource);
    item.SetCollectState(3);
    item.SetClaimant(nullptr);
    item.Stop();
    item.FlyTo(point, kCollectFlightSeconds);
    item.SetLifeTime(kCollectFlightSeconds);
    if (GameSession::IsNetworkGame() && item.GetOwner() >= 0 && item.GetOwner() != NetworkHelper::GetLocalPlayerIndex())
    {
        if (WorkerCarry::CountStolen() >= kThiefCount)
            StoreAchievements::SetAchievement("ACH_THIEF");
    }
    return true;
}

// A hungry collector's meal from its load (one food unit each time the eat cool-down allows)
// and its report of every other unit as gathered.
void Worker::EatFromLoadOrReport()
{
    // A hungry collector eats the food of its load while its eat cool-down allows (each meal
    // restarts it); every unit that is not eaten is reported to the quests as gathered.
    const vec2i& at = GetOccupiedCell();
    // The event's arguments in a kept list, borrowed for the loop.
    KeptList<std::vector<int32_t>> kept;
    std::vector<int32_t>& arguments = kept.Get();
    for (size_t i = 0; i < m_record.carried.size();)
    {
        const int32_t resource = m_record.carried[i];
        if (IsEdibleFromLoad(resource) && m_record.cooldowns[2] <= 0.0f)
        {
            m_record.carried.erase(m_record.carried.begin() + static_cast<std::ptrdiff_t>(i));
            EatFood(resource);
            m_record.cooldowns[2] = Config::Instance()->eatbetweentime;
            continue;
        }
        arguments.assign({resource, at.x, at.y});
        Reciper::Services().OnQuestEvent(kQuestGathered, arguments);
        ++i;
    }
}

// Activity 23 after arrival: the pick-up.
void Worker::DoCollectTask(float dt)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const int32_t state = GetState();
    if (state == kStateStanding)
    {
        SetActivity(kActivityNone);
        return;
    }
    if (state == kStateArrived)
    {
        m_record.workTime = 0.0f;
        SetState(kStatePickingUp);
        return;
    }
    if (state != kStatePickingUp)
        return;
    m_record.workTime -= dt;
    if (m_record.workTime > 0.0f)
        return;
    if (!IsAtGoal() || !world)
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kCollectSound), GetExactPosition(), vec2f(0.0f, 0.0f));
    const vec2f point = PickUpPoint();
    const vec2i& here = GetOccupiedCell();
    const CellPos cell{here.x, here.y};
    const int32_t capacity = GetCarryCapacity();
    // Copied: a pick-up changes no list, but the sound and flight may run code that does.
    const KeptDropsCopy drops(world->GetDroppedEntities());
    for (const Ref<DynamicEntity>& item : drops.List())
    {
        if (static_cast<int32_t>(m_record.carried.size()) >= capacity)
            break;
        if (item->IsDestroyed() || item->GetCollectState() != 0 || !item->IsLanded() || item->IsAnyAnimationPlaying())
            continue;
        if (item->GetClaimant() != this)
            continue;
        item->SetClaimant(nullptr);
        if (CollectDistance2(CellOf(*world, *item), cell) <= kCollectReach2)
            PickUp(*item, point);
    }
    // Claims the full dwarf could not serve are given up.
    for (const Ref<DynamicEntity>& item : drops.List())
        if (item->GetClaimant() == this)
            item->SetClaimant(nullptr);
    if (GetSatietyReserve() < kCollectHungerSatiety)
        EatFromLoadOrReport();
    if (GetState() != kStateEating)
        SetState(kStateStanding);
    SetActivity(kActivityNone);
    if (!m_record.poseFlags[5])
        TakeBuildTaskForCarried();
}
