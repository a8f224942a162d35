// The one table of the numbers a creature's activity and movement state take. The activity says
// what a creature or a dwarf is about (a job step, a fight, a walk to somewhere); the movement
// state says what its body does now. The creature base (AI) derives from the table, so that every
// creature, the dwarf among them, names the numbers as its own; the job pass and the other files
// name them as Activities::k....
// Where two folders of the game call one number by two names, the second name is an alias of the
// first, never a second copy of the number.
#pragma once

#include <cstdint>

struct Activities
{
    // ---- Movement states ----
    static constexpr int32_t kStateStanding = 0;
    // A dwarf at its job's work, a creature digging.
    static constexpr int32_t kStateWorking = 2;
    static constexpr int32_t kStateDigging = kStateWorking;
    // At a workbench or building.
    static constexpr int32_t kStateCrafting = 3;
    static constexpr int32_t kStateBuilding = kStateCrafting;
    static constexpr int32_t kStateWalking = 4;
    // Asleep, in bed or where the dwarf lay down (the sleep order leaves such a dwarf alone).
    static constexpr int32_t kStateSleeping = 5;
    static constexpr int32_t kStateJumpUp = 6;
    static constexpr int32_t kStateJumpAcross = 7;
    static constexpr int32_t kStateLongJump = 8;
    static constexpr int32_t kStateClimbing = 9;
    static constexpr int32_t kStateHanging = 10;
    // At the end of the path.
    static constexpr int32_t kStateArrived = 11;
    static constexpr int32_t kStateFalling = 12;
    // A creature stunned is a falling one that shows "fall_end".
    static constexpr int32_t kStateStunned = kStateFalling;
    // The path broke off (a second end of the path for the behaviour trees).
    static constexpr int32_t kStatePathBroken = 13;
    static constexpr int32_t kStateCentring = 18;
    static constexpr int32_t kStateToLeftSide = 19;
    static constexpr int32_t kStateToRightSide = 20;
    static constexpr int32_t kStateDead = 22;
    static constexpr int32_t kStatePickingUp = 23;
    static constexpr int32_t kStateRefusing = 24;
    static constexpr int32_t kStateAttacking = 25;
    // A dwarf at its meal.
    static constexpr int32_t kStateMeal = 26;
    static constexpr int32_t kStateEating = 27;
    static constexpr int32_t kStateMoveAnimation = 28;
    static constexpr int32_t kStateTimedIdle = 29;
    // Waiting for the path search (planning the way).
    static constexpr int32_t kStateWaitingForPath = 31;
    static constexpr int32_t kStateFishing = 35;
    // A fish on the hook.
    static constexpr int32_t kStateHooked = 36;
    // A timed work step: a dwarf carrying its crafting job's material to the workplace.
    static constexpr int32_t kStateTimedWork = 43;
    static constexpr int32_t kStatePreparing = 44;
    // The cheer (a dwarf's pleasure) and the dance.
    static constexpr int32_t kStateCheering = 45;
    static constexpr int32_t kStateDancing = 46;
    // Moved by a task, not by its own path.
    static constexpr int32_t kStateMovedByTask = 48;
    static constexpr int32_t kStateCatching = 50;
    static constexpr int32_t kStateHelmetOff = 54;
    static constexpr int32_t kStatePlanting = 58;
    // The two action animations of the heroes.
    static constexpr int32_t kStateAction = 60;
    static constexpr int32_t kStateAction2 = 61;

    // ---- Activities ----
    static constexpr int32_t kActivityNone = 0;
    static constexpr int32_t kActivityDig = 2;
    static constexpr int32_t kActivityBuild = 3;
    // Moved by the player's direct input.
    static constexpr int32_t kActivityMoveByInput = 4;
    static constexpr int32_t kActivityGoToBed = 5;
    static constexpr int32_t kActivityGoToWarehouse = 14;
    // Unloading at a storage; the job pass wakes a dwarf in it as an idle one.
    static constexpr int32_t kActivityUnload = 15;
    static constexpr int32_t kActivitySleep = 16;
    static constexpr int32_t kActivityFetchForBuild = 17;
    // A creature fleeing its attacker.
    static constexpr int32_t kActivityFleeing = 21;
    // Collecting drops, bringing them to a storage.
    static constexpr int32_t kActivityCollect = 23;
    // A dwarf's fight, a creature's attack.
    static constexpr int32_t kActivityFight = 25;
    static constexpr int32_t kActivityAttack = kActivityFight;
    static constexpr int32_t kActivityEatItem = 26;
    static constexpr int32_t kActivityLocked = 28;
    static constexpr int32_t kActivityTimedIdle = 29;
    static constexpr int32_t kActivityChat = 30;
    static constexpr int32_t kActivityWalkToJob = 31;
    static constexpr int32_t kActivityLightLamp = 32;
    static constexpr int32_t kActivityFish = 34;
    static constexpr int32_t kActivityWander = 37;
    // A walk to a cell (a dwarf's, a creature's, a hero's way home).
    static constexpr int32_t kActivityWalkTo = 39;
    static constexpr int32_t kActivityGoTo = kActivityWalkTo;
    // A creature escaping, a dwarf stepping aside.
    static constexpr int32_t kActivityEscaping = 41;
    static constexpr int32_t kActivityStepAside = kActivityEscaping;
    static constexpr int32_t kActivityDrinkItem = 42;
    static constexpr int32_t kActivityCraft = 43;
    static constexpr int32_t kActivityShear = 49;
    static constexpr int32_t kActivityCatch = 50;
    static constexpr int32_t kActivityFree = 51;
    static constexpr int32_t kActivityUpgrade = 53;
    static constexpr int32_t kActivityHairIdle = 54;
    static constexpr int32_t kActivityFetchShared = 55;
    static constexpr int32_t kActivityExtinguish = 56;
    static constexpr int32_t kActivityRefill = 59;
    static constexpr int32_t kActivityDeliverToTable = 62;
};
