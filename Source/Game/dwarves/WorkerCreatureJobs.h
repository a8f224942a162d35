// The dwarf's jobs at a creature or at the water: fishing (activity 34), shearing a woolly animal
// (activity 49) and freeing a captive (activity 51), with the sound of the task and the services
// the running game registers for them. The dwarf holds one and forwards its job steps to it; the
// fields the jobs keep over a save (the job, the pond, the fish on the line, the timers, the
// creature's id) stay in the dwarf's record.
#pragma once

#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class AI;
class BlockWaterPond;
class World;
struct WorkerRecord;

// It names the states, activities and move modes as its own, as the dwarf does.
class WorkerCreatureJobs : public Activities, public WorkerTypes
{
public:
    // What the jobs reach of their dwarf.
    class IHost
    {
    public:
        // The dwarf as a creature of the movement base (its overrides answer through it), and its
        // record.
        virtual AI& Body() = 0;
        virtual WorkerRecord& Record() = 0;
        virtual int32_t GetOwnerPlayerIndex() const = 0;
        // The job's end: given up (with all the dwarf did for it), let go, and the work sound.
        virtual void AbortTask() = 0;
        virtual void ReleaseTask() = 0;
        virtual void StopWorkSound() = 0;
        virtual void OnStuck() = 0;
        virtual void AddPlannerGoal(const CellPos& from, const CellPos& goal, int32_t kind) = 0;
        // The dwarf's drawn side (-1 left, 1 right), and turning the creature and the drawing to a
        // side.
        virtual int32_t GetFacingSide() const = 0;
        virtual void FaceSide(int32_t side) = 0;
        virtual void SetMoveMode(int32_t mode) = 0;
        virtual float GetSkillValue(int32_t skill) const = 0;
        virtual void GrowSkill(int32_t skill, float amount) = 0;
        virtual float ScaleBySkill(int32_t skill, float base) const = 0;
        virtual bool CanCollectMore() const = 0;
        virtual bool IsCellOnScreen() const = 0;

    protected:
        ~IHost() = default;
    };

    void SetHost(IHost* host) { m_host = host; }

    // The services the running game registers (fish, catch table, wool, views, pyramids).
    static TaskServices& GetTaskServices();
    // The creature of a shear, release or catch job by its network id; null when gone, and for a
    // dwarf or a building with the id.
    static AI* FindTargetCreature(uint64_t id);
    // A walk that may end next to its goal ended there, one step short of the goal cell.
    static bool StoppedBesideGoal(const AI& body);

    // Fishing: the goals beside the two far corners of the water body around the job's cell; the
    // start of activity 34 (the ground-drop count); the routine at the shore (the cast, the wait
    // for a bite, the reel-in, the catch, and fishing again while the dwarf can carry more and
    // the water holds fish).
    void PlanFishingGoals(const CellPos& from, const CellPos& cell);
    void StartFishing();
    void DoFishingTask(float dt);
    // The water body being fished, and the fish on the line; null when none.
    BlockWaterPond* GetPond() const;
    AI* GetHookedFish() const;

    // Shearing: next to a marked animal that is ready, 20 s with the sound "haircut", then its
    // shearing drops at the dwarf's feet.
    void DoShearTask(float dt);
    // Freeing: at the captive (followed when it moved), 10 s of work, then the captive is unmarked
    // and told "you_free" with the dwarf's player index.
    void DoReleaseTask(float dt);

private:
    void ArriveFishing(World& world);
    void WorkFishing(World& world, float dt);
    void BiteFishing(World& world);
    void LandCatch(World& world, AI& fish);
    void EndFishingJob();
    void ArriveAtCaptive();
    void ArriveAtAnimal();
    // The sound of the task (the cast, the reel-in, the shearing) fades out over the seconds and
    // is forgotten; a new one plays at the dwarf.
    void FadeOutTaskSound(float fade);
    void PlayTaskSound(const char* name);
    // The world the dwarf is in, else the world in use.
    World* JobWorld() const;
    // Counts the timed work down; true when it has run out (never outside the timed work).
    bool CountDownWork(float dt);
    // The end of the work at the creature: the sounds stop, the job goes (and is let go when
    // asked), the creature is forgotten and the dwarf stands idle.
    void EndCreatureWork(bool releaseJob);
    // At the arrival: a job gone or no longer valid is aborted (null); at the path's goal the
    // job's creature becomes the target (its id in the record) and is returned with its attackable
    // side; null away from the goal and when the creature is gone.
    IEnemyBase* ArrivalTarget(AI*& creature, bool besideCounts = false);
    // The job given up at the arrival: removed, let go, the creature forgotten, then aborted.
    void DropCreatureJob();

    IHost* m_host = nullptr;
    // The sound of the task; whether the reel-in's has started.
    Ref<ReferenceCount> m_taskSound;
    bool m_reelSoundStarted = false;
};
