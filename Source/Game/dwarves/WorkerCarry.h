// The dwarf's carrying decisions that need only what the dwarf knows of itself: its base
// capacity, whether it may collect more, the units drawn on its back, the skill scale of a work
// time, the workplace kinds with their skills, the food it may eat from its load and the count of
// other players' items collected. The dwarf holds one as m_carry (with the carrying state,
// WorkerCarryState.h) and forwards to it; collecting, hauling, unloading and crafting stay the
// dwarf's.
#pragma once

#include "Source/Game/dwarves/WorkerCarryState.h"

#include <cstddef>
#include <cstdint>

class ItemEntity;

class WorkerCarry : public WorkerCarryState
{
public:
    // What the carrying reaches of its dwarf; the decisions ask it on every call.
    class IHost
    {
    public:
        virtual int32_t GetState() const = 0;
        // The creature's capacity parameter, and the capacity with the bags.
        virtual int32_t GetCreatureCapacity() const = 0;
        virtual int32_t GetCarryCapacity() const = 0;
        virtual size_t GetCarriedCount() const = 0;
        // A creature led or carried.
        virtual bool HasCreatureInTow() const = 0;
        // False for a second-layer client whose shared warehouse is gone.
        virtual bool MayCollectOnThisMachine() const = 0;
        virtual float GetSkillEfficiency(int32_t skill) const = 0;

    protected:
        ~IHost() = default;
    };

    void SetHost(IHost* host) { m_host = host; }

    // The creature's capacity parameter unless baseCapacity chose another (-1: the parameter).
    int32_t GetBaseCapacity() const;
    // Fewer carried units than the capacity, no creature in tow: the hands hold room, wherever
    // the game runs.
    bool HasRoomForMore() const;
    // Room for more (HasRoomForMore); a second-layer client only while its shared warehouse stands.
    bool CanCollectMore() const;
    // The units drawn on the dwarf's back: none while asleep, with a creature in tow or carrying
    // more than the capacity; else each carried unit.
    size_t CountDrawnUnits() const;
    // base x (1 + the skill's efficiency); base when that is 0 or for skill 0.
    float ScaleBySkill(int32_t skill, float base) const;

    // The workplace property of a workplace entity (smithy, kitchen, workbench, millstone,
    // workshop, lab; 0 for none) and the skill a kind uses (0 none).
    static int32_t WorkplaceKindOf(const ItemEntity* workplace);
    static int32_t SkillOfWorkplace(int32_t kind);
    // A food with satiety above 0 that is no elixir.
    static bool IsEdibleFromLoad(int32_t resource);

    // Other players' items collected during this run of the program: one more (the new count).
    static int32_t CountStolen() { return ++s_stolenCount; }
    static int32_t GetStolenCount() { return s_stolenCount; }
    static void ResetStolenCount() { s_stolenCount = 0; }

private:
    IHost* m_host = nullptr;
    static inline int32_t s_stolenCount = 0;
};
