// The base of the hostile creatures: the strike on the "attack" animation event, the objects that
// block its way, damage from harmful blocks, the dwarves' experience and the multi-kill streak when
// one is killed, the removal of monsters once no dwarf lives, the escape into darkness of the
// light-shy species and the hostile answers of its attackable side.
// Stand-ins: the attackable objects near the monster come from the attackable registry's active
// list (the object quadtree's attackable layer is not kept yet); the health-bar image is only
// remembered until the creature health bars are drawn; the blocking target's line of sight and
// the building-attack notice go through the hooks below.
#pragma once

#include "Source/Game/creatures/Creature.h"

#include <cstdint>

class Monster : public Creature
{
public:
    // Attackable answers of every monster unless a species says otherwise.
    static constexpr int32_t kTypeMonster = 0x8000;
    static constexpr int32_t kHostile = 2;
    static constexpr int32_t kClanDwarfs = 1;
    static constexpr int32_t kClanMonsters = 2;
    // Type codes the blocking-target search knows.
    static constexpr int32_t kTypeWorker = 1;
    static constexpr int32_t kTypeMainWarehouse = 0x1037;
    static constexpr int32_t kTypeDevice = 0x1038;
    static constexpr int32_t kTypeCaveGoblin = 0x8C1E;
    static constexpr int32_t kTypeGoblinHunter = 0x8C2B;
    // Seconds without a living dwarf before a monster is dismissed.
    static constexpr float kDespawnDelay = 5.0f;
    // Seconds within which kills count for one streak, and the kills from which each further
    // kill reports the multi-kill achievement.
    static constexpr float kStreakWindow = 2.0f;
    static constexpr int32_t kStreakAchievementKills = 10;
    // The colour the lighting keeps for unlit cells.
    static constexpr int32_t kUnlitLevel = 1;
    // The cell flag that keeps a cell open for skeletons.
    static constexpr uint16_t kCellSkeletonFree = 0x8000;
    static constexpr const char* kHeartImage = "gfx/characters/extra/heart_green";

    explicit Monster(const String& kindName = String(), World* world = nullptr);
    ~Monster() override;

    // ---- Parameters ----
    // The creature's keys, then "params/escape_distance", "params/fear_radius" (4),
    // "sounds/hit" ("hit_body_body") and "params/attack_push".
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    // Removal without dwarves, the strike on the "attack" event, the creature's frame and the wait
    // behind a walker of its own type.
    void Update(float dt) override;
    // Clears the path progress and walks (state 4).
    bool StartWalking();
    // The walk after a found path: the path progress and the walking timers cleared, walking
    // (state 4). Species replace it; answers true.
    virtual bool ResumeWalk() { return StartWalking(); }
    // One strike: damage, push and hit sound in the attack state; the quake of the dug block
    // while digging; the notice of an attacked colony building.
    virtual void Strike();
    // The combat step's check of the way ahead.
    void CheckPathBlocker() override { FindBlockingTarget(); }
    // Takes an attackable object of the colony that stands in the way as its target.
    virtual void FindBlockingTarget();
    // A monster's paths take its own rules.
    Ref<PathMaker> CreatePathMaker() override;
    // A harmful block at the monster's cell (or else below it) deals twice its "attack".
    virtual void TakeBlockDamage();
    // Creep plants, predator plants and hedgehogs are no way for a monster.
    bool AcceptsBlockType(int32_t type) const override;

    // ---- Life and death ----
    // Hands a dwarf job's aim to another monster on the cell, dies, and counts a kill once: the
    // dwarves' experience and the multi-kill streak.
    void Die() override;
    // Called every frame once no dwarf has lived for the despawn delay: the monster is dismissed.
    // Species that outlive the colony (the beetle biome's hive creatures, elves, frostlings) keep
    // to themselves instead; a wave's end still dismisses them.
    virtual void OnColonyGone() { Dismiss(); }
    int32_t GetFearRadius() const override { return m_fearRadius; }

    // ---- Darkness ----
    // Flees toward darkness along an escape path; with none the no-escape flag is set.
    void EscapeToDark();
    // The cell's light is the lighting's unlit colour.
    bool IsCellDark(const vec2i& cell) const;
    // The skeleton's blocked-cell test: a front block that is no passage and nothing standing on
    // the cell.
    bool IsSkeletonCellSolid(const vec2i& cell) const;

    // ---- Attackable answers ----
    int32_t GetHostility() const override { return kHostile; }
    // 2, or 1 for a portal-spawned monster of this machine on a biome level.
    int32_t GetClan() const override;
    // In the creature registry's list of live creatures.
    bool IsInRegistry() const;

    // ---- Fields ----
    int32_t GetEscapeDistance() const { return m_escapeDistance; }
    bool AttacksDevices() const { return m_attacksDevices; }
    void SetAttacksDevices(bool on) { m_attacksDevices = on; }
    bool GetSpeciesFlag() const { return m_speciesFlag; }
    void SetSpeciesFlag(bool on) { m_speciesFlag = on; }
    float GetDespawnTimer() const { return m_despawnTimer; }
    const String& GetHitSound() const { return m_hitSound; }
    bool HasAttackPush() const { return m_attackPush; }
    float GetSpeciesDelay() const { return m_speciesDelay; }
    bool HasNoEscape() const { return m_noEscape; }
    void SetNoEscape(bool on) { m_noEscape = on; }
    const String& GetHealthBarImage() const { return m_healthBarImage; }

    // ---- The kill streak (process-wide) ----
    // Grows the streak timer by the scaled frame time; the creature update pass runs it once a
    // frame.
    static void AdvanceKillClock(float dt) { s_streakTimer += dt; }
    static int32_t GetStreakKills() { return s_streakKills; }
    static float GetStreakTimer() { return s_streakTimer; }
    static void ResetStreak()
    {
        s_streakKills = 0;
        s_streakTimer = kStreakWindow;
    }

    // ---- Hooks of the layers above ----
    // The running game's count of living dwarves; without one a dwarf is taken to live.
    using LivingDwarvesFn = int32_t (*)();
    static void SetLivingDwarvesSource(LivingDwarvesFn fn) { s_livingDwarves = fn; }
    // The living dwarves: the registered source's count, else the dwarves' manager's, else 0.
    static int32_t CountLivingDwarves();
    // A colony building was struck by a monster at the cell (offScreen: the monster is not in
    // view); the event log drops its older notices and adds one when off screen.
    using BuildingAttackFn = void (*)(const vec2i& cell, bool offScreen);
    static void SetBuildingAttackHook(BuildingAttackFn fn) { s_buildingAttack = fn; }
    // A portal-born monster's strike left its victim without health: the running wave counts it.
    using WaveVictimFn = void (*)();
    static void SetWaveVictimHook(WaveVictimFn fn) { s_waveVictim = fn; }
    // Whether a dwarf job aims at the attackable object; the replacement takes that aim.
    struct JobAimHooks
    {
        bool (*isAimed)(IEnemyBase* object);
        void (*moveAim)(IEnemyBase* from, IEnemyBase* to);
    };
    static void SetJobAimHooks(const JobAimHooks& hooks) { s_jobAim = hooks; }

    // ---- Rock climbing ----
    // The wall sides of a path node reached in a vertical step: a wall on the left, on the right.
    static constexpr uint32_t kClimbWallLeft = 1;
    static constexpr uint32_t kClimbWallRight = 2;
    // The side-climb test: a wall on the side for the run of path points in the monster's column,
    // then a step to that side.
    bool CanClimbColumn(int32_t direction) const;
    // The ledge test: a drop below the next point with a wall on the side of the run below it.
    bool CanClimbDownColumn(int32_t direction) const;
    // Marks the wall sides of a node reached in a vertical step, for a climber's later tests.
    void ClassifyClimbStep(const vec2i& cell, const vec2i& from, PathPoint* node) const;

protected:
    // The attackable objects (kind mask 8) whose cell lies within the radius of the cell.
    static void CollectAttackablesNear(const vec2i& cell, int32_t radius, std::vector<IEnemyBase*>& out);
    // Plays the sound at the monster's position.
    void PlaySoundHere(const String& name) const;
    // Tells the building-attack hook of a colony building struck at the cell.
    static void ReportBuildingAttackAt(const vec2i& cell, bool offScreen)
    {
        if (s_buildingAttack)
            s_buildingAttack(cell, offScreen);
    }
    // Tells the building-attack hook when the target is a colony building.
    void ReportBuildingAttack(IEnemyBase* target) const;

private:
    bool IsBlockedHere(int32_t x, int32_t y) const;
    // Walks the run of path points in the column from index on (index ends at the first point
    // past it): false where the wall on the given side stops beside a point that is not the run's last.
    bool WallGoesOnBesideColumnRun(const PathContainer& path, int32_t column, int32_t direction, int32_t& index) const;

    static inline float s_streakTimer = kStreakWindow;
    static inline int32_t s_streakKills = 0;
    static inline LivingDwarvesFn s_livingDwarves = nullptr;
    static inline BuildingAttackFn s_buildingAttack = nullptr;
    static inline WaveVictimFn s_waveVictim = nullptr;
    static inline JobAimHooks s_jobAim{nullptr, nullptr};

    int32_t m_escapeDistance = 0;
    int32_t m_fearRadius = 0;
    bool m_attacksDevices = false;
    bool m_speciesFlag = false;
    float m_despawnTimer = 0.0f;
    String m_hitSound;
    bool m_attackPush = false;
    float m_speciesDelay = 0.0f;
    bool m_noEscape = false;
    String m_healthBarImage;
};
