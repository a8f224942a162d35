// The idle dwarf's own pastime routines (the steps and the choice are WorkerPastimes'): the wander
// through the room, the two pastimes that make a job for the dwarf alone (cooking at a free
// kitchen, clearing a plant out of the room) and the end of a dance.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <utility>
#include <vector>

namespace
{
World* PastimeWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

House* PastimeRoomOf(const Worker& dwarf)
{
    World* world = PastimeWorldOf(dwarf);
    Houses* houses = world ? world->GetHouses() : nullptr;
    if (!houses)
        return nullptr;
    const vec2i at = dwarf.GetOccupiedCell();
    return houses->FindRoomAt(CellPos{at.x, at.y});
}

int64_t PastimeDistance2(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The cell of the dwarf's assignment: its job's cell, else its goal.
CellPos PastimeAssignmentCell(const ExPair& assignment)
{
    return assignment.task ? assignment.task->GetCell() : assignment.goal;
}

// Hands the job to the dwarf at once: the job's cell as goal, the resources counted as held.
void PastimeTakeOwnJob(Worker& dwarf, const Ref<CharTask>& job)
{
    AIManager::Candidate candidate;
    candidate.worker = &dwarf;
    candidate.task = job;
    candidate.goal = job->GetCell();
    candidate.hasResources = true;
    dwarf.TakeTask(candidate);
}
} // namespace

// Standing on a cell of a room of the world's houses.
bool Worker::IsInPastimeRoom() const { return PastimeRoomOf(*this) != nullptr; }

// A walk to a random cell of the dwarf's room within a squared cell distance below 100, to
// the nearest cell there that it can stand on; nothing outside every room.
void Worker::WanderInRoom()
{
    const House* room = PastimeRoomOf(*this);
    if (!room)
        return;
    const vec2i at = GetOccupiedCell();
    const CellPos here{at.x, at.y};
    std::vector<CellPos> near;
    for (const CellPos& cell : room->cells)
        if (PastimeDistance2(cell, here) < 100)
            near.push_back(cell);
    if (near.empty())
        return;
    const CellPos picked = near[static_cast<size_t>(Random::Int(static_cast<int>(near.size())))];
    // The nearest cell of the room's near cells that the dwarf can stand on.
    const CellPos* best = nullptr;
    for (const CellPos& cell : near)
        if (CanStandAt(cell.x, cell.y, vec2i(cell.x, cell.y)) &&
            (!best || PastimeDistance2(cell, picked) < PastimeDistance2(*best, picked)))
            best = &cell;
    if (best)
        WalkTo(*best, nullptr);
}

// The group id of a pastime's cooking job: a djb2 hash over 64 random bytes.
uint64_t Worker::DrawCookingGroupId()
{
    uint64_t h = 5381;
    for (int i = 0; i < 64; ++i)
    {
        const int r = Random::Range(1, 255);
        const int64_t signedByte = static_cast<int8_t>(static_cast<uint8_t>(r));
        h = h * 33u + static_cast<uint64_t>(signedByte);
    }
    return h;
}

// Pastime kind 4: a crafting job of a random available food at a random free kitchen (not one
// where another dwarf crafts already), taken at once by this dwarf.
void Worker::CookAtFreeKitchen()
{
    World* world = PastimeWorldOf(*this);
    AIManager* manager = AIManager::InstanceIfExists();
    if (!world || !manager)
        return;
    std::vector<CellPos> kitchens;
    manager->FindWorkplaceCells(Prop_kitchen, kitchens);
    for (const Worker* dwarf : manager->GetWorkers())
    {
        const ExPair* assignment = dwarf ? dwarf->GetAssignment() : nullptr;
        if (!assignment || dwarf->GetActivity() != kActivityCraft)
            continue;
        for (size_t i = 0; i < kitchens.size(); ++i)
            if (kitchens[i] == PastimeAssignmentCell(*assignment))
            {
                kitchens[i] = kitchens.back();
                kitchens.pop_back();
                break;
            }
    }
    if (kitchens.empty())
        return;
    std::vector<int32_t> foods;
    const std::vector<VoduvResource>& resources = world->GetResources();
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const VoduvResource& food = resources[i];
        if (food.application == VoduvResource::kAppFood && food.known && food.recipe && food.recipe->IsAvailable())
            foods.push_back(static_cast<int32_t>(i));
    }
    if (foods.empty())
        return;
    const int32_t food = foods[static_cast<size_t>(Random::Int(static_cast<int>(foods.size())))];
    const CellPos cell = kitchens[static_cast<size_t>(Random::Int(static_cast<int>(kitchens.size())))];
    Ref<CharTask> job(new CharTask(cell.x, cell.y, CharTask::kCraft, food, -1, nullptr));
    job->objectId = DrawCookingGroupId();
    job->workplace = Prop_kitchen;
    PastimeTakeOwnJob(*this, job);
}

// Pastime kind 3: a dig job at a random creeping or predator plant of the dwarf's room that no
// digging dwarf is sent to, taken at once.
void Worker::ClearRoomPlants()
{
    World* world = PastimeWorldOf(*this);
    const House* room = PastimeRoomOf(*this);
    AIManager* manager = AIManager::InstanceIfExists();
    if (!world || !room || !manager)
        return;
    std::vector<CellPos> plants;
    for (const CellPos& cell : room->cells)
    {
        if (!world->IsInside(cell) ||
            !world->BlockHasAnyProperty(cell.x, cell.y, false, {Prop_creep_plant, Prop_predator_plant}))
            continue;
        bool taken = false;
        for (const Worker* dwarf : manager->GetWorkers())
        {
            const ExPair* assignment = dwarf ? dwarf->GetAssignment() : nullptr;
            if (assignment && dwarf->GetActivity() == kActivityDig && PastimeAssignmentCell(*assignment) == cell)
                taken = true;
        }
        if (!taken)
            plants.push_back(cell);
    }
    if (plants.empty())
        return;
    const CellPos cell = plants[static_cast<size_t>(Random::Int(static_cast<int>(plants.size())))];
    Ref<CharTask> job(
        new CharTask(cell.x, cell.y, CharTask::kDig, -1, world->GetFrontBlockIndex(cell.x, cell.y), nullptr));
    PastimeTakeOwnJob(*this, job);
}

// Seconds the dance or the cheer still lasts (its timer in the dwarf's timer list); -1
// without one.
float Worker::GetReactionTimer() const
{
    const uint32_t timer = FindLatestTimer(kCheerTimerTag);
    return timer != 0 ? GetRemainingTime(timer) : -1.0f;
}

// The end of a cheer or a dance: a dwarf still in state 45 or 46 stands idle (activity 0).
void Worker::EndCheer()
{
    if (GetState() != kStateCheering && GetState() != kStateDancing)
        return;
    SetState(kStateStanding);
    SetActivity(kActivityNone);
}
