// What the job manager's creature orders ask of the creature species: whether a creature can be
// sheared, and holding it still for the shearer. The creatures install their answer here; until
// they do, no creature can be sheared.
#pragma once

class AI;

class IJobCreatures
{
public:
    // Whether the creature is one of the species' creatures and answers yes to its shearing query.
    virtual bool CanBeSheared(AI& creature) const = 0;
    // Tells the creature to stand still for its shearer (on a networked replica, its owner).
    virtual void HoldForShearing(AI& creature) = 0;

    static void Install(IJobCreatures* creatures) { s_installed = creatures; }
    static IJobCreatures* Get() { return s_installed; }

protected:
    ~IJobCreatures() = default;

private:
    static inline IJobCreatures* s_installed = nullptr;
};
