// What the job system asks of a dwarf while it weighs a job for it; the dwarves answer.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class AI;
class CharTask;
class PathContainer;
struct TaskCandidate;

class ITaskWorker
{
public:
    // The dwarf's distance measure to a cell, in squared cells.
    virtual int32_t TaskDistance(const CellPos& cell) const = 0;
    // True when the dwarf already holds a unit of the resource in hand.
    virtual bool HoldsResource(int32_t resource) const = 0;
    // The dwarf's own ways to the storages, as the path search delivered them.
    virtual const std::vector<Ref<PathContainer>>& GetStoragePaths() const = 0;
    // Asks for the dwarf's ways to the storages again; the dwarf asks at most once per 3 s of
    // world clock.
    virtual void RequestStoragePaths() = 0;

    // ---- What the assignment pass and the job upkeep ask ----
    // The defaults are those of a dwarf that is never free; the dwarves override them.
    // The dwarf as a creature: its movement state, activity, idle time, cell and hold flag; null
    // for a job taker that is no creature (such a taker is never free for the pass).
    virtual AI* TaskCreature() { return nullptr; }
    virtual const AI* TaskCreature() const { return nullptr; }
    // On its way to satisfy a need (hunger, sleep): a walking dwarf still counts as free then.
    virtual bool IsOnNeedErrand() const { return false; }
    // The dwarf's own filter of a job (Worker::AcceptsJob).
    virtual bool CanTakeTask(CharTask* job) { return job != nullptr; }
    // The dwarf's efficiency in the skill (0 without it), and whether it has the skill at all.
    virtual float GetTaskSkillEfficiency(int32_t skill) const { return (void)skill, 0.0f; }
    virtual bool HasTaskSkill(int32_t skill) const { return (void)skill, false; }
    // The job the dwarf works on now, and the job kept for it as a specialist; null for none.
    virtual CharTask* GetCurrentTask() const { return nullptr; }
    virtual CharTask* GetReservedTask() const { return nullptr; }
    virtual void SetReservedTask(CharTask* job) { (void)job; }
    // Whether the dwarf's hands hold room for one more unit, and whether it carries anything.
    virtual bool CanCarryMoreUnits() const { return true; }
    // Whether it may pick up one more dropped unit: room in its hands and, where the game says so,
    // a warehouse of its own to bring it to.
    virtual bool CanCollectMoreUnits() const { return CanCarryMoreUnits(); }
    virtual bool CarriesAnything() const { return false; }
    // Seconds the dwarf still waits before a full load sends it to unload.
    virtual float GetUnloadDelay() const { return 0.0f; }
    // Whether the priority category is one the dwarf never works in.
    virtual bool IsCategoryDisabled(int32_t category) const { return (void)category, false; }
    // The dwarf's two busy flags (a direct order, a pastime under way).
    virtual bool IsBusyForCollecting() const { return false; }
    // The dwarf's note of a collect job at the cell it leaves alone for a while.
    virtual bool IsCollectExcluded(const CellPos& cell) { return (void)cell, false; }
    virtual void ExcludeCollect(const CellPos& cell, float seconds) { (void)cell, (void)seconds; }
    // False when IsCollectExcluded answers no for every cell (the dwarf keeps no such note), so
    // that the pass need not ask it of each drop.
    virtual bool MayExcludeCollect() const { return true; }
    // How many of the last entries of the dwarf's job history are dig entries, up to the limit.
    virtual int32_t CountTrailingDigs(int32_t limit) const { return (void)limit, 0; }
    // Takes the pass's offer; false when nothing was started.
    virtual bool TakeCandidate(const TaskCandidate& candidate)
    {
        (void)candidate;
        return false;
    }
    // Takes a build job that its carried resources serve; false without one.
    virtual bool TakeBuildTaskForCarriedUnits() { return false; }
    // Goes to bring what it carries into the stock.
    virtual void GoUnloadCarried(bool forced) { (void)forced; }
    // Whether a unit of the resource is on its way into the stock with the dwarf.
    virtual bool IsBringingResource(int32_t resource) const { return (void)resource, false; }
    // Ends the current job and everything the dwarf did for it.
    virtual void AbortJob() {}
    // Lets go of the reference to the current job without aborting it.
    virtual void DropCurrentTask() {}
    // The dwarf's value of the skill "hunter"; 0 for a dwarf that does not hunt.
    virtual float GetHunterValue() const { return 0.0f; }
    // The dwarf's place in the order of deaths; 0 while it lives.
    virtual int32_t TaskDeathNumber() const { return 0; }
    // Steered by the player (direct control): left out of the calls for a comrade nearby.
    virtual bool IsUnderDirectControl() const { return false; }

protected:
    ~ITaskWorker() = default;
};
