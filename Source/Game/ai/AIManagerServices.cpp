// What the job manager does for the dwarves as a colony: the crafting queue and a few queries and
// broadcasts over all dwarves.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <algorithm>

namespace
{
// Seconds of crafting per ingredient entry of a recipe.
constexpr float kCraftSecondsPerIngredient = 5.0f;
// A dwarf this near (squared cells) to an ambush point wakes it.
constexpr int64_t kAmbushDistance = 36;
// The most creatures one grave point releases.
constexpr int32_t kMaxGraveCount = 4;
constexpr uint8_t kGraveMessage = 55;
constexpr uint8_t kElfMessage = 56;
// The id byte and the cell's two 32-bit words.
constexpr size_t kAmbushMessageSize = 9;
// The kinds an elf point releases, one drawn for each creature.
constexpr const char* kElfKinds[] = {"elf_spearman", "elf_archer"};

// A fresh group id: 64 draws of a byte from 1 to 255, read as a signed byte, folded in the sdbm
// way from 5381.
uint64_t NewVoduvGroup()
{
    uint64_t group = 5381;
    for (int i = 0; i < 64; ++i)
    {
        const int8_t draw = static_cast<int8_t>(static_cast<uint8_t>(Random::Range(1, 255)));
        group = group * 33 + static_cast<uint64_t>(static_cast<int64_t>(draw));
    }
    return group;
}

bool IsCraftJob(const CharTask& job) { return job.Matches(CharTask::kCraft | CharTask::kCraftStarted); }
} // namespace

void AIManager::AddVoduvOrders(int32_t resource, int32_t count, uint8_t started)
{
    World* world = CurrentWorld;
    const VoduvResource* product = world ? world->GetResource(resource) : nullptr;
    const Recipe* recipe = product ? product->GetRecipe() : nullptr;
    if (!recipe)
        return;
    float time = kCraftSecondsPerIngredient * static_cast<float>(recipe->ingredients.size());
    if (recipe->produceCount > 5)
        time /= static_cast<float>(recipe->produceCount - 5);
    for (int32_t i = 0; i < count; ++i)
    {
        VoduvOrder order;
        order.workplace = recipe->workplace;
        order.resource = resource;
        order.time = time;
        order.group = NewVoduvGroup();
        order.progress = 1.0f;
        order.started = started;
        order.value = 0;
        m_voduvOrders.push_back(order);
    }
}

void AIManager::CancelVoduvJob(CharTask* job, bool all)
{
    if (!job || !IsCraftJob(*job))
        return;
    Ref<CharTask> keep(job);
    int32_t resource = -1;
    for (const VoduvOrder& order : m_voduvOrders)
        if (order.group == job->objectId)
        {
            resource = order.resource;
            break;
        }
    RemoveTask(job);
    int32_t crafts = 1;
    if (all && !m_voduvOrders.empty())
    {
        int32_t dropped = 0;
        for (size_t i = 0; i < m_voduvOrders.size(); ++i)
        {
            const VoduvOrder& order = m_voduvOrders[i];
            if (order.resource != resource)
                continue;
            // A record whose material is on its way to the workplace stays with its jobs.
            const bool underway =
                std::any_of(m_taskWorkers.begin(), m_taskWorkers.end(), [&](const ITaskWorker* worker) {
                    const CharTask* carried = worker->GetCurrentTask();
                    const AI* body = worker->TaskCreature();
                    return carried && body && IsCraftJob(*carried) && carried->objectId == order.group &&
                           body->GetState() == Activities::kStateTimedWork;
                });
            if (underway)
                continue;
            const uint64_t group = order.group;
            for (size_t j = 0; j < m_tasks.size(); ++j)
                if (IsCraftJob(*m_tasks[j]) && m_tasks[j]->objectId == group)
                {
                    RemoveTask(m_tasks[j].Get());
                    --j;
                }
            m_voduvOrders[i] = m_voduvOrders.back();
            m_voduvOrders.pop_back();
            --i;
            ++dropped;
        }
        crafts = std::max(dropped, 1);
    }
    if (job->Matches(CharTask::kCraftStarted))
    {
        if (VoduvResource* product = VoduvResource::Get(resource))
            product->ChangeStock(crafts, true);
    }
    else
        RefundVoduv(resource, crafts);
}

int32_t AIManager::CountVoduvOrders(int32_t resource) const
{
    return static_cast<int32_t>(std::count_if(m_voduvOrders.begin(), m_voduvOrders.end(), [&](const VoduvOrder& o) {
        return o.resource == resource && o.started == 0;
    }));
}

int32_t AIManager::CountVariantVoduvOrders(int32_t resource) const
{
    return static_cast<int32_t>(std::count_if(m_voduvOrders.begin(), m_voduvOrders.end(), [&](const VoduvOrder& o) {
        return o.resource == resource && o.started != 0;
    }));
}

bool AIManager::IsWorker(const AI* creature) const
{
    return creature && std::any_of(m_taskWorkers.begin(), m_taskWorkers.end(),
                                   [&](const ITaskWorker* worker) { return worker->TaskCreature() == creature; });
}

Worker* AIManager::FindNearestDwarfInState(const ITaskWorker* dwarf, int32_t radius, int32_t state) const
{
    const AI* asking = dwarf ? dwarf->TaskCreature() : nullptr;
    if (!asking)
        return nullptr;
    const vec2i& from = asking->GetOccupiedCell();
    int64_t best = 9999999;
    Worker* nearest = nullptr;
    // The job system's view of each dwarf; the answer is the dwarf itself (the same index).
    for (size_t i = 0; i < m_taskWorkers.size(); ++i)
    {
        const ITaskWorker* other = m_taskWorkers[i];
        if (other == dwarf || other->IsUnderDirectControl())
            continue;
        const AI* creature = other->TaskCreature();
        if (!creature || creature->GetState() != state)
            continue;
        const int64_t d = creature->CellDistanceSquared(from);
        if (d < best && static_cast<int64_t>(radius) * radius >= d)
        {
            best = d;
            nearest = m_workers[i];
        }
    }
    return nearest;
}

void AIManager::WakeIdleDwarves()
{
    // A dwarf on its way to unload is free for the assignment pass: the pass runs at the next
    // frame instead of at the end of its interval, so that such a dwarf looks for work at once.
    for (const ITaskWorker* worker : m_taskWorkers)
        if (const AI* body = worker->TaskCreature(); body && body->GetActivity() == Activities::kActivityUnload)
        {
            m_assignmentTimer = 0.0f;
            return;
        }
}

std::vector<uint8_t> AIManager::AmbushMessage(uint8_t id, const CellPos& cell)
{
    std::vector<uint8_t> bytes{id};
    for (const int32_t value : {cell.x, cell.y})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    return bytes;
}

void AIManager::CheckAmbush(const CellPos& cell)
{
    World* world = CurrentWorld;
    if (!world || !GameSession::IsBiome())
        return;
    const auto near = [&](const CellPos& at) {
        const int64_t dx = static_cast<int64_t>(at.x) - cell.x;
        const int64_t dy = static_cast<int64_t>(at.y) - cell.y;
        return dx * dx + dy * dy <= kAmbushDistance;
    };
    for (World::ZombiePoint& point : world->GetRunningState().zombiePoints)
    {
        if (!point.active || !near(point.cell))
            continue;
        m_graveCount = std::min(m_graveCount + 1, kMaxGraveCount);
        for (int32_t i = 0; i < m_graveCount; ++i)
            CreateAmbushCreature("zombie_boost", point.cell);
        if (GameSession::IsNetworkGame())
        {
            const std::vector<uint8_t> message = AmbushMessage(kGraveMessage, point.cell);
            NetworkHelper::SendMessage(message.data(), message.size(), true);
        }
        point.active = 0;
        break;
    }
    for (WorldElfPoint& point : world->GetRunningState().elfPoints)
    {
        if (!point.active || !near(point.cell))
            continue;
        ++m_elfCount;
        for (int32_t i = 0; i < m_elfCount; ++i)
            CreateAmbushCreature(kElfKinds[Random::Int(2)], point.cell);
        if (GameSession::IsNetworkGame())
        {
            const std::vector<uint8_t> message = AmbushMessage(kElfMessage, point.cell);
            NetworkHelper::SendMessage(message.data(), message.size(), true);
        }
        point.active = 0;
        break;
    }
}

bool AIManager::ApplyAmbushMessage(const uint8_t* data, size_t size)
{
    World* world = CurrentWorld;
    if (!world || !data || size != kAmbushMessageSize || (data[0] != kGraveMessage && data[0] != kElfMessage))
        return false;
    int32_t words[2] = {0, 0};
    for (size_t w = 0; w < 2; ++w)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(data[1 + 4 * w + i]) << (8 * i);
        words[w] = static_cast<int32_t>(value);
    }
    const CellPos cell{words[0], words[1]};
    if (!world->IsInside(cell))
        return false;
    if (data[0] == kGraveMessage)
    {
        for (World::ZombiePoint& point : world->GetRunningState().zombiePoints)
            if (point.active && point.cell == cell)
            {
                point.active = 0;
                return true;
            }
        return false;
    }
    for (WorldElfPoint& point : world->GetRunningState().elfPoints)
        if (point.active && point.cell == cell)
        {
            point.active = 0;
            return true;
        }
    return false;
}

void AIManager::ReleaseWorker(ITaskWorker* worker)
{
    if (!worker)
        return;
    worker->DropCurrentTask();
    for (const Ref<CharTask>& task : m_tasks)
        if (task->worker && AsTaskWorker(task->worker) == worker)
        {
            task->worker = nullptr;
            break;
        }
    const GameObject* body = worker->TaskCreature();
    World* world = CurrentWorld;
    if (!world)
        return;
    // The drop the dwarf was sent for and never took (it went to unload full, say) is offered
    // again: a collector left on it kept every dwarf away, itself included, for good.
    for (const Ref<DynamicEntity>& item : world->GetDroppedEntities())
        if (item && item->worker && AsTaskWorker(item->worker) == worker)
        {
            item->worker = nullptr;
            break;
        }
    if (body)
        for (const Ref<DynamicEntity>& item : world->GetDroppedEntities())
            if (item && item->GetClaimant() == body)
            {
                item->SetClaimant(nullptr);
                break;
            }
}

void AIManager::RemoveEarliestDead()
{
    // The job system's view gives the death numbers; the dwarf list's entry of the same index goes.
    size_t earliest = m_taskWorkers.size();
    for (size_t i = 0; i < m_taskWorkers.size(); ++i)
    {
        const int32_t number = m_taskWorkers[i]->TaskDeathNumber();
        if (number > 0 && (earliest == m_taskWorkers.size() || number < m_taskWorkers[earliest]->TaskDeathNumber()))
            earliest = i;
    }
    if (earliest < m_workers.size())
        RemoveWorker(m_workers[earliest]);
}

void AIManager::OnLevelUp(int32_t oldLevel, int32_t newLevel)
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    if (oldLevel < newLevel && level && level->IsSessionMode1())
        m_levelUpCount += newLevel - oldLevel;
}
