// The elves: a hostile folk of one planet type, in three specialisations of one class. Archers keep
// their distance and shoot arrows, spearmen close in and may drive a slave with the whip, and
// witches fly over the terrain; elves may hold a position or guard a temple. Witches are added
// over time near the elves' home, the first live biome crystal.
// Decisions are made by the think step of the elf's task queue; an engage step queues the
// approach or the retreat against a target.
// Witches fly: they steer straight at the next cell of their path, never fall while alive, and
// idle or attack in the air with animations of their own.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

class IByteStream;

// The witches' flight search: a diagonal step costs 2 more.
class FlyPath : public PathMaker
{
public:
    FlyPath(IPathMover* owner, PathContainer* container) : PathMaker(owner, container) {}
    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
};

class Elfs : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeElf = 0x8C25;
    static constexpr int32_t kTypeGargoyle = 0x8C1C;
    static constexpr int32_t kTypeTamedYeti = 0x426;
    static constexpr int32_t kTypeLarva = 0x8C17;
    static constexpr const char* kKind = "elf";
    static constexpr const char* kWitchKind = "elf_witch";
    static constexpr const char* kArrowResource = "bow_arrow";
    static constexpr int32_t kArcher = 0;
    static constexpr int32_t kSpearman = 1;
    static constexpr int32_t kWitch = 2;
    static constexpr int32_t kGuardRadius = 8;
    static constexpr float kLeashSeconds = 20.0f;
    static constexpr int32_t kWitchLimit = 2;
    static constexpr float kWitchPeriod = 60.0f;
    static constexpr int32_t kElfPlanetIndex = 5;
    static constexpr int32_t kAnimationSlots = 46;
    // The species' animation slots: the archer's aim level, up and down, and the whip stroke.
    static constexpr int32_t kAnimBow = 40;
    static constexpr int32_t kAnimBowUp = 41;
    static constexpr int32_t kAnimBowDown = 42;
    static constexpr int32_t kAnimAirIdle = 43;
    static constexpr int32_t kAnimAirAttack = 44;
    // The framework's animation that a witch in the air shows as her air attack.
    static constexpr int32_t kAnimGroundAttack = 25;
    static constexpr int32_t kAnimWhip = 45;
    // Beyond this angle (degrees) to the horizontal an archer aims up or down.
    static constexpr float kAimLevelDegrees = 45.0f;
    static constexpr int64_t kNoTargetDistance = 10000;
    static constexpr size_t kSyncBytes = 16;
    static constexpr float kArrowHitChance = 0.9f;
    // A flying witch steers while the next cell's centre is farther than this (squared pixels).
    static constexpr float kFlightNearSq = 110.0f;

    explicit Elfs(const String& kindName = String(), World* world = nullptr);
    // A counted witch leaves the witch count.
    ~Elfs() override;

    // ---- Parameters ----
    // The monster's keys, then "params/specialization" ("archer", "spearman", "witch" compared
    // exactly; anything else a spearman); the species' animation names at their slots.
    TiXmlElement* LoadParams() override;
    static int32_t SpecializationOf(const std::string& text);

    // ---- The frame ----
    // The task queue, the monster's frame and battle, the guard's leash and the whip.
    void Update(float dt) override;
    // A spearman frees its slave, then dies.
    void Die() override;
    // Elves live on when no dwarf is left.
    void OnColonyGone() override {}

    // ---- Movement ----
    // Witches steer themselves along their paths: no ground movement.
    void UpdateMovement() override;
    // A witch reaches the first point of her path (from the one before the current) whose cell
    // centre lies in her box; others follow the framework's walk.
    void UpdatePathProgress() override;
    // The witch's steering towards the centre of the next path cell, at most her walk speed and
    // never past it; at the last point she stops.
    void Fly(float dt);
    // Whether the witch idles in the air (her own cell gives no footing).
    bool IsInAir() const;
    bool IsHovering() const { return m_hovering; }
    // In the air a witch's idle and attack animations are her air ones.
    void SetAnimation(int32_t index) override;
    // A witch may be anywhere in the air; near her target while attacking she keeps to the
    // framework's footing so that she lands beside it.
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    // Elves never climb walls; a witch holds on anywhere.
    bool CanClimbAt(int32_t x, int32_t y) const override;
    // Up in the search: a witch always; another elf where the step lets it pass straight up, onto
    // an enterable cell from an open step, or with a jump beside an enterable side from a step
    // that came in from the side or gives footing or a hold.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    // A step of the search needs free headroom above the cell it leaves; then a witch may go
    // every way, others as the framework's walkers.
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Messages: "hold", "slave" (the slave's id), "TempleGuardian" ----
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // ---- Attackable answers ----
    int32_t GetType() const override { return kTypeElf; }
    bool CanAttack(const IEnemyBase* other) const override;
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // Message 50: hold cell and home cell as four int32 (16 bytes).
    size_t WriteNetState(uint8_t* buffer, size_t size) const override;
    bool ReadNetState(const uint8_t* data, size_t size) override;

    // ---- Animations ----
    // A whip stroke plays "whip" once and ends with it; an attacking archer aims by the target's
    // angle to the horizontal ("bow", "bow_up", "bow_down", looping), and out of the fight the aim
    // gives way again; then the monster's events.
    void OnAnimationEvent(float dt) override;
    // The archer's aim for a target at the offset from the elf: level within kAimLevelDegrees of
    // the horizontal, else up when the target's row lies above the elf's, else down.
    static int32_t AimAnimation(const vec2f& offset, bool targetRowAbove);
    bool IsWhipping() const { return m_whipping; }

    // ---- Fighting ----
    // The nearest registered attackable within the radius and in sight; a guard takes only the
    // dwarves within its guard radius of the guard point.
    IEnemyBase* FindTarget() override;
    bool CanEngage(IEnemyBase* candidate) override { return candidate != nullptr; }
    void StartAttack() override { Engage(); }
    void CheckPathBlocker() override {}
    // Archers shoot; spearmen and witches strike.
    void Strike() override;
    // Starts or continues the fight with the current target.
    void Engage();
    // The archers' band: true when the archer must look for a retreat cell at the squared cell
    // distance with or without a line of sight.
    static bool MustRetreat(int64_t distanceSq, bool lineOfSight) { return distanceSq < 2 || !lineOfSight; }

    // ---- The think step ----
    void Think() override;

    // ---- Own operations ----
    bool IsHoldingAtHoldCell() const { return m_held && GetCell() == m_holdCell; }
    // The first enterable cell at a squared distance of at least distance^2 from the cell, found
    // breadth first through enterable cells; the cell itself when the search runs out.
    vec2i FindFreeCellNear(const vec2i& cell, int32_t distance) const;

    // ---- The witch spawner ----
    static void UpdateSpawning(float dt);
    static int32_t GetWitchCount() { return s_witchCount; }
    static float GetWitchTimer() { return s_witchTimer; }
    static void ResetSpecies()
    {
        s_witchCount = 0;
        s_witchTimer = kWitchPeriod;
    }

    // ---- Fields ----
    int32_t GetSpecialization() const { return m_specialization; }
    bool IsHeld() const { return m_held; }
    const vec2i& GetHoldCell() const { return m_holdCell; }
    const vec2i& GetGuardPoint() const { return m_guardPoint; }
    int32_t GetGuardRadius() const { return m_guardRadius; }
    float GetLeashTimer() const { return m_leashTimer; }
    void SetLeashTimer(float seconds) { m_leashTimer = seconds; }
    uint64_t GetSlaveId() const { return m_slaveId; }
    const vec2i& GetHomeCell() const { return m_homeCell; }
    float GetWhipTimer() const { return m_whipTimer; }

    // ---- Saving: the elf's fields, then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    // The elf's own fields in the layout of the file's version (the guard point from 416, the guard
    // radius from 418); nothing changes when a read fails.
    bool LoadOwnFields(IByteStream& stream);

    // The guard's leash: with a dwarf target, the time grows; the target goes when it fled beyond
    // the guard radius, or after 20 s beyond twice the radius.
    void UpdateLeash(float dt);

private:
    // The headroom rule of the search's steps: for an elf at least one cell tall, the cell above
    // the one the step leaves must be free.
    bool HasHeadroom(const SearchNode& node) const;
    bool IsWitch() const { return m_specialization == kWitch; }
    void FlyHome();
    void OnTaskDone();
    void UpdateWhip(float dt);
    void PlayBattleSound();

    bool m_held = false;
    vec2i m_holdCell{0, 0};
    vec2i m_guardPoint{0, 0};
    int32_t m_guardRadius = 0;
    float m_leashTimer = 0.0f;
    uint64_t m_slaveId = 0;
    int32_t m_specialization = kSpearman;
    bool m_whipping = false;
    uint64_t m_whippedId = 0;
    vec2i m_homeCell{0, 0};
    float m_whipTimer = 0.0f;
    bool m_countedWitch = false;
    // The witch hovered at the end of the last frame.
    bool m_hovering = false;
    IEnemyBase* m_soundTarget = nullptr;

    static inline int32_t s_witchCount = 0;
    static inline float s_witchTimer = kWitchPeriod;
};
