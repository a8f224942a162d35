// The zombie: the hostile creature of the night. It walks to the colony's rooms and placed entities,
// digs through doors, path-permeable blocks and marked cells, strikes, slams and catches dwarves
// with its tongue, burns when daylight reaches it, can be picked up and hurled by a thrower giant,
// and feeds the Halloween zombie meter when the colony kills it at night.
// The life, goals, movement, daylight and the record are in Zombie.cpp; the fighting, the tongue,
// the giant's throws and the network hook in ZombieFight.cpp; the night spawner in ZombieSpawner.cpp.
// The parachute is a member component rather than a second base: its state accessors would clash
// with the creature's own names.
// The HUD's flying icon and the zombie meter are reached through the services below,
// which the running game fills; without them a kill at night feeds nothing.
#pragma once

#include "Source/Game/combat/ParachuteImpl.h"
#include "Source/Game/creatures/Monster.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

class Zombie : public Monster
{
public:
    static constexpr int32_t kTypeZombie = 0x8C03;
    static constexpr int32_t kTypeGuardZombie = 0x8C2B;
    static constexpr const char* kAi = "zombie";
    static constexpr const char* kKind = "zombie";
    static constexpr const char* kKindBoss = "zombie_boss";

    // The zombie's own animation numbers above the base names.
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimMove1 = 40;
    static constexpr int32_t kAnimMove2 = 41;
    static constexpr int32_t kAnimMove3 = 42;
    static constexpr int32_t kAnimKick = 43;
    static constexpr int32_t kAnimFly = 44;
    static constexpr int32_t kAnimLanding = 45;
    static constexpr int32_t kAnimSuperAttack = 46;
    static constexpr int32_t kAnimCatched = 47;
    static constexpr int32_t kAnimClashGround = 48;
    static constexpr int32_t kAnimClashWall = 49;
    static constexpr int32_t kAnimFalling = 50;
    static constexpr int32_t kAnimGetUp = 51;
    static constexpr int32_t kAnimLayGround = 52;
    static constexpr int32_t kAnimThrowIdle = 53;
    static constexpr int32_t kAnimCatchIdle = 54;
    static constexpr int32_t kAnimCatchTrue = 55;
    static constexpr int32_t kAnimCatchFalse = 56;
    static constexpr int32_t kAnimTableSize = 57;

    // States and activities of its own.
    static constexpr int32_t kCarried = 49;
    static constexpr int32_t kStateThrown = 50;
    static constexpr int32_t kStateCrashed = 51;
    static constexpr int32_t kHolding = 52;
    static constexpr int32_t kActivityGoal = 14;
    static constexpr int32_t kActivityBurning = kActivityLocked;
    static constexpr int32_t kActivityGuardPost = kActivityWalkTo;

    // The day phases (0 day, 1 and 2 dusk, 3 night, 4 and 5 dawn).
    static constexpr int32_t kPhaseDay = 0;
    static constexpr int32_t kPhaseDuskEnd = 2;
    static constexpr int32_t kPhaseNight = 3;
    static constexpr int32_t kPhaseDawnEnd = 5;
    // Rows below the horizon from which daylight no longer reaches.
    static constexpr int32_t kDaylightDepth = 2;
    // The cell flag of what the dwarves built, and of a hidden cell.
    static constexpr uint16_t kBuiltFlag = 0x8;
    static constexpr uint16_t kHiddenFlag = 0x2;
    // Dwarves and pets (colony kills), and the dwarf types the tongue and the slam take.
    static constexpr int32_t kTypeDwarf = 1;
    static constexpr int32_t kTypePet = 0x430;
    static constexpr int32_t kTypeDwarfHero = 41;
    static constexpr int32_t kTypeDwarfOther = 0x8C22;
    static constexpr int32_t kDrawLayerDefault = 83;
    static constexpr int32_t kDrawLayerCarried = 255;
    static constexpr const char* kFireDeathEffect = "fire_death";
    static constexpr const char* kFireSound = "fire";

    explicit Zombie(const String& kindName = String(), World* world = nullptr);
    ~Zombie() override;

    // ---- Parameters ----
    // The monster's keys, the zombie's flags and tour distance, its animation names, the walking
    // animation and the speed of its "action".
    TiXmlElement* LoadParams() override;
    // The zombie's own animation names ("move1" 40 ... "catch_false" 56); -1 for other names.
    static int32_t OwnAnimationNumber(const String& name);

    // ---- The frame (Zombie.cpp) ----
    void Update(float dt) override;
    // Leaving the digging state ends the dig.
    void SetState(int32_t code) override;
    // The dig choice on entering a new cell, and the straight-up jump.
    void UpdateMovement() override;
    // The idle zombie's goal search: paths to every room and visible placed entity.
    void SearchGoal();
    // The walk to the guard post (hold_position zombies, and arrivals by day).
    void GoToGuardPost();
    // The found path: releases the catch, then walks only while it seeks a goal or wanders.
    bool ResumeWalk() override;
    // The goals of a search (rooms, then visible entities), each moved out of the beginner
    // protection; filled by CollectGoals.
    void CollectGoals(std::vector<vec2i>& out) const;
    // Whether the beginner protection applies (the colony's level and the difficulty).
    static bool BeginnerProtection();
    // The nearest open cell at least radius cells from the cell (breadth-first over 8 neighbours).
    vec2i MoveOutOfProtection(const vec2i& cell, int32_t radius) const;

    // ---- Daylight ----
    // Whether daylight reaches the zombie at its cell: not deep below the horizon, not under a
    // third-layer block.
    bool IsInDaylight() const;
    // The daylight death: the ignition delay, then the burning.
    void BurnInDaylight();
    // Burns at once (release, activity 28, one "fire_death" a cell, the fades).
    void StartBurning();
    bool IsBurning() const { return GetActivity() == kActivityBurning; }
    // Another zombie burns in this one's cell (one "fire_death" a cell).
    bool AnotherBurnsInCell() const;
    int32_t GetFireEffect() const { return m_fireEffect; }

    // ---- Damage and death ----
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // The chase, refused while it holds a creature and kept away from a protected home.
    void ChaseTarget() override;
    void Die() override;
    // Whether this death feeds the zombie meter (the colony's kill at night, not counted yet).
    bool FeedsZombieMeter() const;

    // ---- Passability ----
    // The skeleton's open cells (path-permeable, built cells outside attacks), then the monster's.
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    // The skeleton's block pass test: with the flag, a block marked as a passage or a cell the
    // colony built lets the zombie through (it digs its way on from there).
    bool IsPassableBlock(int32_t x, int32_t y, bool flag, const BlockType* block) const override;
    // The skeleton's path end test: a cell is unfit only when the zombie cannot stand in it; the
    // water in it does not matter.
    bool IsUnfitPathEnd(const vec2i& cell) const override;
    // A tall zombie walking along a row refuses a side step under a blocked cell; a swimmer moves
    // through water; otherwise it needs to stand in one of the two cells.
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    // Up needs a stand or a foothold, then a stand beside the upper cell.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    // Drops cost more with each open cell below, unless the zombie has a parachute.
    bool UsesAirCost() const override { return !m_useParachute; }

    // ---- Drawing ----
    // With the parachute playing, the body is shifted by the parachute's anchor.
    void Draw(const vec2f& offset) override;
    // The caught creature in the "dwarf" slot while "catch_true" shows it.
    void DrawCaught();

    // ---- Fighting (ZombieFight.cpp) ----
    // The animation step: the hold, the ordinary choice, or the giant's throw sequence.
    void OnAnimationEvent(float dt) override;
    // The strike: the kick, the tongue catch, the slam, then the monster's strike.
    void Strike() override;
    // The ordinary attack choice in state 25 (without a kick); the next animation number.
    int32_t ChooseAttackAnimation() const;
    // The crowd check of can_save_others zombies.
    void CheckCrowd();
    // Whether the fill from the zombie's cell runs out before 6 cells (a small pit).
    bool IsInSmallPit() const;
    // The caught creature at the tongue's end while "catch_true" plays.
    void KeepCaughtAtTongue();
    // Lets the caught creature go and ends the dig bookkeeping.
    void ReleaseCaught();
    // The crash chance by the squared cell distance to the home cell.
    static float CrashChance(int64_t homeDistanceSq);
    // The giant's messages, and a release by the giant.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // The network parameters of the catch and the giant's events.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;
    // The replica's step: the attacker memory while carried, the parachute, the tongue.
    void UpdateReplica(float dt) override;
    // Landing from a throw: the fall does no harm.
    void OnLanded() override;

    // ---- Saving ----
    // colourB, colourA, the marker, then the monster's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Fields ----
    bool CanBeThrown() const { return m_canBeThrown; }
    bool DayNotKill() const { return m_dayNotKill; }
    bool CanSaveOthers() const { return m_canSaveOthers; }
    bool HoldsPosition() const { return m_holdPosition; }
    bool IsBoostGuard() const { return m_boostGuard; }
    bool UsesParachute() const { return m_useParachute; }
    bool CanSwimZombie() const { return m_canSwim; }
    const vec2f& GetTourDistance() const { return m_tourDistance; }
    int32_t GetWalkAnimation() const { return m_walkAnimation; }
    float GetRepathDelay() const { return m_repathDelay; }
    void SetRepathDelay(float seconds) { m_repathDelay = seconds; }
    uint32_t GetColourA() const { return m_colourA; }
    uint32_t GetColourB() const { return m_colourB; }
    void SetColours(uint32_t a, uint32_t b)
    {
        m_colourA = a;
        m_colourB = b;
    }
    bool IsKilledByColony() const { return m_killedByColony; }
    AI* GetCaught() const { return m_caught.Get(); }
    bool ShowsCaught() const { return m_showCaught; }
    float GetHoldTimer() const { return m_holdTimer; }
    void SetHoldTimer(float seconds) { m_holdTimer = seconds; }
    float GetBiteTimer() const { return m_biteTimer; }
    ParachuteImpl& GetParachute() { return m_parachute; }
    // Whether the definition names the animation number.
    bool HasAnimation(int32_t number) const { return GetAnimation(number) != nullptr; }
    // Shows the animation once (again when current) or looping (unless current).
    void ShowOnce(int32_t number);
    void ShowLooping(int32_t number);
    // A missing animation counts as finished.
    bool IsFinished(int32_t number) const;
    // The 64-bit id of an attackable object in the network parameter (two words).
    void SetCatchEnemyParam(uint64_t id);

    // What the zombie asks of the running game above it; without a hook it is taken as 0, false,
    // or nothing done.
    struct Services
    {
        // Seconds spent in the world's current day phase.
        float (*timeInDayPhase)() = nullptr;
        // The colony's level.
        int32_t (*colonyLevel)() = nullptr;
        // The zombie meter takes a kill: the prize is active, the meter has room and the HUD is
        // shown; it sends the zombie's icon flying to the meter, which counts it on arrival.
        bool (*flyToZombieMeter)(const Zombie& zombie) = nullptr;
    };
    static Services& GetServices()
    {
        static Services s_services;
        return s_services;
    }

private:
    void UpdateGoalActivity();
    void ChooseDigCell();
    bool IsDigCell(const vec2i& cell, bool ownCell) const;
    void ChooseOrdinaryAnimation();
    void UpdateThrowSequence();
    void UpdateHold(float dt);
    // A catch or throw message applied on this machine.
    void ApplyGiantMessage(const String& message, int32_t facing);
    // The end of a carry: activity 0, state 0, collision and the landing reaction on, getting up.
    void EndCarry();
    // The next two path cells after the own one (the own cell where the path has none).
    void StepCells(vec2i& next, vec2i& after) const;
    bool IsOutOfPlay() const;

    ParachuteImpl m_parachute;
    bool m_canBeThrown = false;
    bool m_dayNotKill = false;
    bool m_canSaveOthers = false;
    vec2f m_tourDistance{0.0f, 0.0f};
    bool m_holdPosition = false;
    bool m_boostGuard = false;
    bool m_useParachute = false;
    bool m_canSwim = false;
    int32_t m_walkAnimation = kAnimMove;
    float m_repathDelay = 0.0f;
    int32_t m_fireSound = -1;
    Ref<SoundInstance> m_fireSoundInstance;
    int32_t m_fireEffect = -1;
    // Written as 0xFF, red, green, blue from the high byte down.
    uint32_t m_colourA = 0xFF000000u;
    uint32_t m_colourB = 0xFF000000u;
    float m_saveOthersTimer = 0.0f;
    bool m_killedByColony = false;
    SafeRef<AI> m_caught;
    bool m_showCaught = false;
    float m_holdTimer = 0.0f;
    float m_biteTimer = 0.0f;
    float m_flightLastX = 0.0f;
    float m_flightLastY = 0.0f;
    // Whether the jump landing reaction is on (off while carried).
    bool m_landingReaction = true;
    // The burning has begun: the fire sound started.
    bool m_burnStarted = false;
    // Seconds idle in state 0 or 11 (the goal search waits 1 s).
    float m_idleSeconds = 0.0f;
    int32_t m_idleState = -1;
    vec2i m_lastCell{-1, -1};
    // The night-or-dusk idle at an arrival has run.
    bool m_arrivalIdled = false;
    float m_ignitionTimer = -1.0f;
    // The fall height of the definition while a throw suspends it (-1: not suspended).
    int32_t m_savedFallHeight = -1;
};
