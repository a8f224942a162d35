// Fishing (activity 34): at the shore the dwarf casts a line into the water body next to it,
// waits for a bite, hooks a fish, reels it in, may pull out a rarer creature by luck of its
// fishing skill, and takes the fish's drops into its load or onto the ground; then it fishes
// again while it can carry more and the water still holds fish.
// Stand-in: the rod is not shown in the hand at the cast's "take_fish_pole" marker until the
// equipment skins can show an item in a slot's animation.
#include "Source/Game/dwarves/WorkerCreatureJobs.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/dwarves/WorkerRecord.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SafeRef.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The quest event of a gathered resource.
constexpr int32_t kFishingQuestGathered = 12;
// The deepest the line reaches, in fifths of a cell below the hook.
constexpr int32_t kFishingDepthSteps = 15;
// A line this short (world units) lands the fish.
constexpr float kFishingLandingLine = 20.0f;
// Seconds after the bite time ran out before a dwarf without a bite gives up.
constexpr float kFishingBiteGrace = 10.0f;
// The share of a player's view within which the fish swims to the hook.
constexpr float kFishingViewShare = 0.7f;
// Rows below the surface from which a pond counts as deep water.
constexpr int32_t kFishingDeepRows = 4;

const char* const kFishingCastSound = "fishing_cast";
const char* const kFishingReelSound = "fishing_reel";

// The fish on the line: held safely, so that a fish that is destroyed meanwhile leaves none.
class FishOnTheLine : public ReferenceCount
{
public:
    explicit FishOnTheLine(AI* fish) { m_fish.Set(fish); }
    AI* Get() const { return dynamic_cast<AI*>(m_fish.Get()); }

private:
    SafeRef<GameObject> m_fish;
};

} // namespace

WorkerTypes::TaskServices& WorkerCreatureJobs::GetTaskServices()
{
    static TaskServices s_services;
    return s_services;
}

BlockWaterPond* WorkerCreatureJobs::GetPond() const
{
    return m_host ? dynamic_cast<BlockWaterPond*>(m_host->Record().pond.Get()) : nullptr;
}

AI* WorkerCreatureJobs::GetHookedFish() const
{
    if (!m_host)
        return nullptr;
    const auto* hooked = dynamic_cast<const FishOnTheLine*>(m_host->Record().hookedFish.Get());
    return hooked ? hooked->Get() : nullptr;
}

// The goals of a fishing job: beside the two far corners of the water body around its cell.
void WorkerCreatureJobs::PlanFishingGoals(const CellPos& from, const CellPos& cell)
{
    Ref<BlockWaterPond> pond(new BlockWaterPond());
    pond->Build(cell, 5);
    m_host->Record().pond = pond;
    if (pond->GetCells().empty())
        return;
    m_host->AddPlannerGoal(from, pond->GetMin(), kGoalBeside);
    m_host->AddPlannerGoal(from, pond->GetMax(), kGoalBeside);
}

// The start of activity 34: the ground-drop count becomes trunc(fisher value /
// "fisherskillstep") + 1, or 0 without the skill (a step of 0 or less counts as 1).
void WorkerCreatureJobs::StartFishing()
{
    const float value = m_host->GetSkillValue(Prop_fisher);
    const Config* config = Config::InstanceIfExists();
    // A step of 0 or less in the settings would divide by zero: it counts as 1.
    const int32_t step = config && config->fisherskillstep > 0 ? config->fisherskillstep : 1;
    m_host->Record().catchCount = value > 0.0f ? static_cast<int32_t>(value / static_cast<float>(step) + 1.0f) : 0;
}

// Fishing. The routine of activity 34 at the shore: the cast, the wait
// for a bite, the reel-in, the catch into the load or onto the ground, and fishing again
// while the dwarf can carry more and the water holds fish.
void WorkerCreatureJobs::DoFishingTask(float dt)
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    if (!record.task)
    {
        m_host->AbortTask();
        return;
    }
    World* world = JobWorld();
    if (!world)
        return;
    switch (body.GetState())
    {
    case kStateArrived: ArriveFishing(*world); break;
    case kStateStanding:
        // An interrupted fishing lets the fish and the water go.
        if (record.hookedFish)
        {
            record.hookedFish = nullptr;
            record.pond = nullptr;
        }
        break;
    case kStateFishing:
        if (body.GetWaterLevel() < 3)
            WorkFishing(*world, dt);
        break;
    default: break;
    }
}

void WorkerCreatureJobs::ArriveFishing(World& world)
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    const CellPos cell = record.task->GetCell();
    if (body.HasArrived() && Water::GetWaterLevel(world, cell) > 1)
    {
        const vec2i& here = body.GetOccupiedCell();
        int32_t facing = cell.x > here.x ? 1 : -1;
        if (!GetPond())
        {
            Ref<BlockWaterPond> pond(new BlockWaterPond());
            pond->Build(cell, 5);
            record.pond = pond;
        }
        const BlockWaterPond& pond = *GetPond();
        const int32_t next = here.x + facing;
        if (next < pond.GetMin().x || next > pond.GetMax().x)
            facing = -facing;
        m_host->FaceSide(facing);
        const TaskServices& services = GetTaskServices();
        if (services.findFishInPond && services.findFishInPond(pond))
        {
            record.workTime = static_cast<float>(Random::Range(10, 15));
            record.hookPoint = vec2f(0.0f, 0.0f);
            record.lineLength = 0.0f;
            m_reelSoundStarted = false;
            body.SetState(kStateFishing);
            body.SetAnimationIndex(kAnimationFishing);
            body.PlayCurrentAnimation(true);
            PlayTaskSound(kFishingCastSound);
            // A skilled fisher waits less for the bite.
            const float rate = m_host->ScaleBySkill(Prop_fisher, 1.0f / record.workTime);
            if (rate > 0.0f)
                record.workTime = 1.0f / rate;
            return;
        }
        Ref<CharTask> job = record.task;
        AIManager::Instance()->RemoveTask(job.Get());
        m_host->ReleaseTask();
    }
    body.SetActivity(kActivityNone);
}

void WorkerCreatureJobs::WorkFishing(World& world, float dt)
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    const BlockWaterPond* pond = GetPond();
    if (!pond)
    {
        // No water body known (a fishing dwarf read from a file): cast anew.
        body.SetState(kStateArrived);
        return;
    }
    const int32_t animation = body.GetAnimationIndex();
    AI* fish = GetHookedFish();
    if (record.hookedFish && !fish)
    {
        // The fish on the line is gone: fish again.
        record.hookedFish = nullptr;
        body.SetState(kStateArrived);
        return;
    }
    if (animation == kAnimationFishing || animation == kAnimationReelIn)
    {
        record.workTime -= dt;
        bool loops = false;
        if (SpineAnimationEntity* skeleton = body.GetSpineEntity(); skeleton && body.GetCurrentAnimation())
        {
            record.hookPoint =
                body.GetExactPosition() + skeleton->GetBonePosition(record.boneNames[1], body.GetFacing(), 1.0f);
            loops = skeleton->IsLooping();
        }
        // Depth of the water below the hook, in fifths of a cell.
        vec2i unit = Water::PointToUnit(world, record.hookPoint);
        int32_t depth = 0;
        while (depth < kFishingDepthSteps && !Water::HasWaterUnitAt(world, unit))
        {
            ++depth;
            unit.y -= 1;
        }
        const int32_t size = world.GetCellSize();
        const float fifth = static_cast<float>(size / 5);
        if (!fish && animation == kAnimationFishing && loops)
        {
            if (record.lineLength < static_cast<float>(depth) * fifth)
                record.lineLength += static_cast<float>(size) * dt;
            record.lineLength = std::clamp(record.lineLength, 0.0f, static_cast<float>(kFishingDepthSteps) * fifth);
        }
        else if (animation == kAnimationReelIn && fish && record.lineLength > 0.0f)
            record.lineLength -= static_cast<float>(size) * dt;
    }
    if (record.workTime > 0.0f)
        return;
    if (!fish)
    {
        BiteFishing(world);
        return;
    }
    // Reeling in.
    if (!m_reelSoundStarted)
    {
        FadeOutTaskSound(0.5f);
        PlayTaskSound(kFishingReelSound);
        m_reelSoundStarted = true;
    }
    const TaskServices& services = GetTaskServices();
    if (services.moveFish)
        services.moveFish(*fish, vec2f(record.hookPoint.x, record.hookPoint.y + record.lineLength), 0.0f);
    if (record.lineLength <= kFishingLandingLine)
        LandCatch(world, *fish);
}

void WorkerCreatureJobs::BiteFishing(World& world)
{
    (void)world;
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    const TaskServices& services = GetTaskServices();
    const BlockWaterPond& pond = *GetPond();
    const CellPos cell = record.task->GetCell();
    AI* fish = nullptr;
    if (services.isInAnyView && services.isInAnyView(body, kFishingViewShare))
    {
        // In sight the fish swims to the hook first.
        if (record.moveMode != kMoveFishing)
        {
            if (services.callNearestFish)
                services.callNearestFish(pond, cell);
            m_host->SetMoveMode(kMoveFishing);
        }
        fish = services.findFishAtCell ? services.findFishAtCell(cell) : nullptr;
    }
    else
        fish = services.findFishInPond ? services.findFishInPond(pond) : nullptr;

    if (fish && services.hookFish &&
        services.hookFish(*fish, vec2f(record.hookPoint.x, record.hookPoint.y + record.lineLength)))
    {
        record.hookedFish = Ref<ReferenceCount>(new FishOnTheLine(fish));
        m_host->SetMoveMode(kMoveNone);
        if (body.GetAnimationIndex() != kAnimationReelIn)
        {
            body.SetAnimationIndex(kAnimationReelIn);
            body.PlayCurrentAnimation(false);
        }
        return;
    }
    if (record.workTime < -kFishingBiteGrace)
    {
        Ref<CharTask> job = record.task;
        body.SetActivity(kActivityNone);
        body.SetState(kStateStanding);
        AIManager::Instance()->RemoveTask(job.Get());
        m_host->SetMoveMode(kMoveNone);
    }
}

void WorkerCreatureJobs::LandCatch(World& world, AI& fish)
{
    AI& body = m_host->Body();
    WorkerRecord& record = m_host->Record();
    const TaskServices& services = GetTaskServices();
    const vec2i& here = body.GetOccupiedCell();
    // Luck of the fishing skill: a rarer creature of the catch table comes out of the water.
    if (const BlockWaterPond* pond = GetPond();
        pond && !pond->GetCells().empty() && RandomChance(m_host->GetSkillValue(Prop_fisher) / 100.0f))
    {
        const bool deep = pond->GetMin().y - world.GetHorizonRow() > kFishingDeepRows;
        std::vector<String> kinds;
        if (services.collectCatchKinds)
            services.collectCatchKinds(deep, kinds);
        if (!kinds.empty() && services.createCreature)
        {
            const String& kind = kinds[static_cast<size_t>(Random::Int(static_cast<int>(kinds.size())))];
            const std::vector<CellPos>& cells = pond->GetCells();
            services.createCreature(kind, cells[static_cast<size_t>(Random::Int(static_cast<int>(cells.size())))]);
        }
    }
    m_host->GrowSkill(Prop_fisher, 1.0f);

    std::vector<int32_t> drops;
    if (services.collectFishDrops)
        services.collectFishDrops(fish, drops);
    if (record.catchCount >= 1)
    {
        --record.catchCount;
        for (int32_t resource : drops)
        {
            std::vector<DynamicEntity*> dropped;
            world.DropResourceAtCell(dropped, here.x, here.y, resource);
        }
    }
    else
        for (int32_t resource : drops)
        {
            record.carried.push_back(resource);
            Reciper::Services().OnQuestEvent(kFishingQuestGathered, {resource, here.x, here.y});
        }

    if (m_host->IsCellOnScreen())
    {
        // The fish lands behind the dwarf.
        const float side = m_host->GetFacingSide() < 0 ? 1.0f : -1.0f;
        const vec2f& at = body.GetExactPosition();
        const vec2f landing(std::round(at.x + side * static_cast<float>(body.GetWidth()) * 0.35f), std::round(at.y));
        if (services.moveFish)
            services.moveFish(fish, landing, 0.3f);
    }
    else
        fish.Die();
    record.hookedFish = nullptr;

    const BlockWaterPond* pond = GetPond();
    if (m_host->CanCollectMore() && pond && services.findFishInPond && services.findFishInPond(*pond))
    {
        body.SetActivity(kActivityFish);
        body.SetState(kStateArrived);
        return;
    }
    EndFishingJob();
}

void WorkerCreatureJobs::EndFishingJob()
{
    AI& body = m_host->Body();
    Ref<CharTask> job = m_host->Record().task;
    AIManager::Instance()->RemoveTask(job.Get());
    m_host->ReleaseTask();
    body.SetActivity(kActivityNone);
    body.SetState(kStateStanding);
}
