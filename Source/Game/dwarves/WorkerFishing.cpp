// Fishing (activity 34): at the shore the dwarf casts a line into the water body next to it,
// waits for a bite, hooks a fish, reels it in, may pull out a rarer creature by luck of its
// fishing skill, and takes the fish's drops into its load or onto the ground; then it fishes
// again while it can carry more and the water still holds fish.
// Stand-in: the rod is not shown in the hand at the cast's "take_fish_pole" marker until the
// equipment skins can show an item in a slot's animation.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BlockWaterPond.h"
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

Worker::TaskServices& Worker::GetTaskServices()
{
    static TaskServices s_services;
    return s_services;
}

BlockWaterPond* Worker::GetPond() const { return dynamic_cast<BlockWaterPond*>(m_record.pond.Get()); }

AI* Worker::GetHookedFish() const
{
    const auto* hooked = dynamic_cast<const FishOnTheLine*>(m_record.hookedFish.Get());
    return hooked ? hooked->Get() : nullptr;
}

// The goals of a fishing job: beside the two far corners of the water body around its cell.
void Worker::PlanFishingGoals(const CellPos& from, const CellPos& cell)
{
    Ref<BlockWaterPond> pond(new BlockWaterPond());
    pond->Build(cell, 5);
    m_record.pond = pond;
    if (pond->GetCells().empty())
        return;
    AddPlannerGoal(from, pond->GetMin(), kGoalBeside);
    AddPlannerGoal(from, pond->GetMax(), kGoalBeside);
}

// The start of activity 34: the ground-drop count becomes trunc(fisher value /
// "fisherskillstep") + 1, or 0 without the skill (a step of 0 or less counts as 1).
void Worker::StartFishing()
{
    const float value = GetSkillValue(Prop_fisher);
    const Config* config = Config::InstanceIfExists();
    // A step of 0 or less in the settings would divide by zero: it counts as 1.
    const int32_t step = config && config->fisherskillstep > 0 ? config->fisherskillstep : 1;
    m_record.catchCount = value > 0.0f ? static_cast<int32_t>(value / static_cast<float>(step) + 1.0f) : 0;
}

// Fishing. The routine of activity 34 at the shore: the cast, the wait
// for a bite, the reel-in, the catch into the load or onto the ground, and fishing again
// while the dwarf can carry more and the water holds fish.
void Worker::DoFishingTask(float dt)
{
    if (!m_record.task)
    {
        AbortTask();
        return;
    }
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!world)
        return;
    switch (GetState())
    {
    case kStateArrived: ArriveFishing(*world); break;
    case kStateStanding:
        // An interrupted fishing lets the fish and the water go.
        if (m_record.hookedFish)
        {
            m_record.hookedFish = nullptr;
            m_record.pond = nullptr;
        }
        break;
    case kStateFishing:
        if (GetWaterLevel() < 3)
            WorkFishing(*world, dt);
        break;
    default: break;
    }
}

void Worker::ArriveFishing(World& world)
{
    const CellPos cell = m_record.task->GetCell();
    if (IsAtGoal() && Water::GetWaterLevel(world, cell) > 1)
    {
        const vec2i& here = GetOccupiedCell();
        int32_t facing = cell.x > here.x ? 1 : -1;
        if (!GetPond())
        {
            Ref<BlockWaterPond> pond(new BlockWaterPond());
            pond->Build(cell, 5);
            m_record.pond = pond;
        }
        const BlockWaterPond& pond = *GetPond();
        const int32_t next = here.x + facing;
        if (next < pond.GetMin().x || next > pond.GetMax().x)
            facing = -facing;
        SetFacing(facing);
        AI::SetFacing(static_cast<int8_t>(facing));
        const TaskServices& services = GetTaskServices();
        if (services.findFishInPond && services.findFishInPond(pond))
        {
            m_record.workTime = static_cast<float>(Random::Range(10, 15));
            m_record.hookPoint = vec2f(0.0f, 0.0f);
            m_record.lineLength = 0.0f;
            m_frame.reelSoundStarted = false;
            SetState(kStateFishing);
            SetAnimationIndex(kAnimationFishing);
            PlayAnimation(true);
            PlayTaskSound(kFishingCastSound);
            // A skilled fisher waits less for the bite.
            const float rate = ScaleBySkill(Prop_fisher, 1.0f / m_record.workTime);
            if (rate > 0.0f)
                m_record.workTime = 1.0f / rate;
            return;
        }
        Ref<CharTask> job = m_record.task;
        AIManager::Instance()->RemoveTask(job.Get());
        ReleaseTask();
    }
    SetActivity(kActivityNone);
}

void Worker::WorkFishing(World& world, float dt)
{
    const BlockWaterPond* pond = GetPond();
    if (!pond)
    {
        // No water body known (a fishing dwarf read from a file): cast anew.
        SetState(kStateArrived);
        return;
    }
    const int32_t animation = GetAnimationIndex();
    AI* fish = GetHookedFish();
    if (m_record.hookedFish && !fish)
    {
        // The fish on the line is gone: fish again.
        m_record.hookedFish = nullptr;
        SetState(kStateArrived);
        return;
    }
    if (animation == kAnimationFishing || animation == kAnimationReelIn)
    {
        m_record.workTime -= dt;
        bool loops = false;
        if (SpineAnimationEntity* skeleton = GetSpineEntity(); skeleton && GetCurrentAnimation())
        {
            m_record.hookPoint =
                GetExactPosition() + skeleton->GetBonePosition(GetFishingPoleBone(), AI::GetFacing(), 1.0f);
            loops = skeleton->IsLooping();
        }
        // Depth of the water below the hook, in fifths of a cell.
        vec2i unit = Water::PointToUnit(world, m_record.hookPoint);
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
            if (m_record.lineLength < static_cast<float>(depth) * fifth)
                m_record.lineLength += static_cast<float>(size) * dt;
            m_record.lineLength = std::clamp(m_record.lineLength, 0.0f, static_cast<float>(kFishingDepthSteps) * fifth);
        }
        else if (animation == kAnimationReelIn && fish && m_record.lineLength > 0.0f)
            m_record.lineLength -= static_cast<float>(size) * dt;
    }
    if (m_record.workTime > 0.0f)
        return;
    if (!fish)
    {
        BiteFishing(world);
        return;
    }
    // Reeling in.
    if (!m_frame.reelSoundStarted)
    {
        FadeOutTaskSound(0.5f);
        PlayTaskSound(kFishingReelSound);
        m_frame.reelSoundStarted = true;
    }
    const TaskServices& services = GetTaskServices();
    if (services.moveFish)
        services.moveFish(*fish, vec2f(m_record.hookPoint.x, m_record.hookPoint.y + m_record.lineLength), 0.0f);
    if (m_record.lineLength <= kFishingLandingLine)
        LandCatch(world, *fish);
}

void Worker::BiteFishing(World& world)
{
    (void)world;
    const TaskServices& services = GetTaskServices();
    const BlockWaterPond& pond = *GetPond();
    const CellPos cell = m_record.task->GetCell();
    AI* fish = nullptr;
    if (services.isInAnyView && services.isInAnyView(*this, kFishingViewShare))
    {
        // In sight the fish swims to the hook first.
        if (m_record.moveMode != kMoveFishing)
        {
            if (services.callNearestFish)
                services.callNearestFish(pond, cell);
            SetMoveMode(kMoveFishing);
        }
        fish = services.findFishAtCell ? services.findFishAtCell(cell) : nullptr;
    }
    else
        fish = services.findFishInPond ? services.findFishInPond(pond) : nullptr;

    if (fish && services.hookFish &&
        services.hookFish(*fish, vec2f(m_record.hookPoint.x, m_record.hookPoint.y + m_record.lineLength)))
    {
        m_record.hookedFish = Ref<ReferenceCount>(new FishOnTheLine(fish));
        SetMoveMode(kMoveNone);
        if (GetAnimationIndex() != kAnimationReelIn)
        {
            SetAnimationIndex(kAnimationReelIn);
            PlayAnimation(false);
        }
        return;
    }
    if (m_record.workTime < -kFishingBiteGrace)
    {
        Ref<CharTask> job = m_record.task;
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        AIManager::Instance()->RemoveTask(job.Get());
        SetMoveMode(kMoveNone);
    }
}

void Worker::LandCatch(World& world, AI& fish)
{
    const TaskServices& services = GetTaskServices();
    const vec2i& here = GetOccupiedCell();
    // Luck of the fishing skill: a rarer creature of the catch table comes out of the water.
    if (const BlockWaterPond* pond = GetPond();
        pond && !pond->GetCells().empty() && RandomChance(GetSkillValue(Prop_fisher) / 100.0f))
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
    GrowSkill(Prop_fisher, 1.0f);

    std::vector<int32_t> drops;
    if (services.collectFishDrops)
        services.collectFishDrops(fish, drops);
    if (m_record.catchCount >= 1)
    {
        --m_record.catchCount;
        for (int32_t resource : drops)
        {
            std::vector<DynamicEntity*> dropped;
            world.DropResourceAtCell(dropped, here.x, here.y, resource);
        }
    }
    else
        for (int32_t resource : drops)
        {
            m_record.carried.push_back(resource);
            Reciper::Services().OnQuestEvent(kFishingQuestGathered, {resource, here.x, here.y});
        }

    if (IsCellOnScreen())
    {
        // The fish lands behind the dwarf.
        const float side = GetFacing() < 0 ? 1.0f : -1.0f;
        const vec2f& at = GetExactPosition();
        const vec2f landing(std::round(at.x + side * static_cast<float>(GetWidth()) * 0.35f), std::round(at.y));
        if (services.moveFish)
            services.moveFish(fish, landing, 0.3f);
    }
    else
        fish.Die();
    m_record.hookedFish = nullptr;

    const BlockWaterPond* pond = GetPond();
    if (CanCollectMore() && pond && services.findFishInPond && services.findFishInPond(*pond))
    {
        SetActivity(kActivityFish);
        SetState(kStateArrived);
        return;
    }
    EndFishingJob();
}

void Worker::EndFishingJob()
{
    Ref<CharTask> job = m_record.task;
    AIManager::Instance()->RemoveTask(job.Get());
    ReleaseTask();
    SetActivity(kActivityNone);
    SetState(kStateStanding);
}
