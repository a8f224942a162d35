// The dwarf's queries and orders that the folders around the dwarves use (the HUD, the keys, the
// event log, the houses, the spawners). A caller that holds the job system's Worker pointers
// reaches them through IDwarf::Of and includes this header instead of Worker.h.
#pragma once

#include "Source/Game/dwarves/WorkerTypes.h"

#include <cstdint>
#include <string>

class AI;
class GameObject;
class HouseItem;
class Wish;
class WishEntity;
class Worker;

class IDwarf
{
public:
    // The dwarf's interface; null for null.
    static IDwarf* Of(Worker* dwarf);
    static const IDwarf* Of(const Worker* dwarf);
    // The dwarf the object is; null for null and for any other object.
    static IDwarf* OfObject(GameObject* object);
    static const IDwarf* OfObject(const GameObject* object);

    // The dwarf as a creature of the movement base (its state, activity, cells and identity) and
    // as the job system's dwarf.
    virtual AI& Creature() = 0;
    virtual const AI& Creature() const = 0;
    virtual Worker& Self() = 0;
    virtual const Worker& Self() const = 0;

    // Alive: not dead, and not in the dead state.
    virtual bool IsAlive() const = 0;
    // Out of play: held, dead, locked or in a portal.
    virtual bool IsOutOfPlay() const = 0;
    // The dwarf's own health and its maximum.
    virtual float GetHealth() const = 0;
    virtual float GetMaxHealth() const = 0;
    // Seconds the under-attack timer still runs after a blow.
    virtual float GetUnderAttackTimer() const = 0;
    // Whether the dwarf's cell is on screen.
    virtual bool IsCellOnScreen() const = 0;
    // Ends the current job and everything the dwarf did for it.
    virtual void AbortTask() = 0;

    // The key commands' orders: the recorded sleep order (then the bed search) and train order,
    // and the sleep wish that waits until the dwarf stops riding.
    virtual void GoSleep(bool force) = 0;
    virtual void GoTrain(bool force, GameObject* target) = 0;
    virtual bool NeedsSleep() const = 0;

    // The dwarf's bed, and the bed cell read from a record before its house exists.
    virtual HouseItem* GetBed() const = 0;
    virtual void SetBed(HouseItem* bed) = 0;
    virtual const CellPos& GetPendingBedCell() const = 0;
    virtual void SetPendingBedCell(const CellPos& cell) = 0;

    // The wishes shown as thoughts: the need wish of the name (null when the job system has none),
    // adding one (null when not shown) and removing the first made from the definition.
    virtual Wish* GetNeedWish(const std::string& name) const = 0;
    virtual WishEntity* AddWish(Wish* wish, uint8_t finishedMark, bool noDelay, int32_t bubbleImage) = 0;
    virtual void RemoveWish(const Wish* wish) = 0;

    // The name the panels show, and the ride mode of the transport (3 waiting for an elevator's
    // cabin, 5 riding it).
    std::u16string DisplayName() const;
    int32_t MoveMode() const;

protected:
    ~IDwarf() = default;
};
