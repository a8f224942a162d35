// The cave goblin: a small underground monster of a village. Workers dig tunnels, carry dropped
// resources home, put torches into dark places, shear the village sheep and rest at gravestones;
// warriors patrol; both fight intruders and call their village to arms when a dwarf comes into
// its box. Invasion goblins drop in on a parachute and walk to a goal cell, placing ladders.
// Decisions are made by the think step of the goblin's task queue and carried out by its nine
// task procedures (CaveGoblinTasks.cpp).
// Stand-ins: the carried bag, the tool attachments and the species' own animation choices are
// not drawn yet (the tools are remembered by name); the parachute glides and lands as the
// framework's parachute does.
#pragma once

#include "Source/Game/ai/AI_TaskManager.h"
#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class IByteStream;
class ParachuteImpl;
struct CaveGoblinVillage;

class CaveGoblin : public Monster, public AI_TaskManager
{
public:
    static constexpr int32_t kTypeCaveGoblin = 0x8C1E;
    // The goblin's own animation slots, above the framework's names.
    static constexpr int32_t kAnimSpear = 40;
    static constexpr int32_t kAnimCraftFirst = 41;
    static constexpr int32_t kAnimCraftLast = 45;
    static constexpr int32_t kAnimFly = 46;
    static constexpr int32_t kAnimLanding = 47;
    static constexpr int32_t kAnimClimbIdle = 48;
    static constexpr int32_t kAnimationSlots = 49;
    static constexpr const char* kKind = "cave_goblin";
    static constexpr int32_t kSpecCommon = 0;
    static constexpr int32_t kSpecWarrior = 1;
    static constexpr int32_t kSpecInvasion = 2;
    static constexpr int32_t kDefaultDigRadius = 50;
    static constexpr int32_t kDefaultActivityRadius = 30;
    static constexpr int32_t kLadders = 10;
    static constexpr float kAlarmSeconds = 10.0f;
    static constexpr int32_t kPatrolRadius = 10;
    static constexpr int64_t kNoTargetDistance = 10000;
    // The activity and state of working (shearing, resting at a gravestone).
    static constexpr int32_t kWorking = 43;

    // ---- The tasks ----
    enum Task : int32_t
    {
        kTaskIdle = 0,
        kTaskWander = 1,
        kTaskCollect = 2,
        kTaskGoHome = 3,
        kTaskDigTunnel = 4,
        kTaskGoto = 5,
        kTaskDig = 6,
        kTaskRestAtGrave = 7,
        kTaskShear = 8,
    };

    explicit CaveGoblin(const String& kindName = String(), World* world = nullptr);
    ~CaveGoblin() override;

    // ---- Parameters ----
    // The monster's keys, then "params/activity_radius", "params/dig_radius" and
    // "params/specialization" (exactly "warrior" or "invasion"; anything else a worker).
    TiXmlElement* LoadParams() override;
    // Its own animations: the spear attack of workers, the craft animations while working, the
    // flight and landing of an invasion goblin, the idle on a ladder; the framework's otherwise.
    void OnAnimationEvent(float dt) override;

    // ---- The frame ----
    // The alarm cool-down, the parachute, the task queue, the monster's frame, the wait behind
    // another goblin, unstacking, the invasion ladders and the battle step.
    void Update(float dt) override;
    void PlayStepEffect(float dt) override;
    // Under an open parachute the body hangs from its "end" bone; the carried bag is drawn behind
    // the body, or in front of it in animation 4.
    void Draw(const vec2f& offset) override;
    void SetActivity(int32_t code) override;
    void ApplySkin() override;
    void Die() override;

    // ---- Fighting ----
    // The nearest attackable of the goblin's target types in sight; goblins of villages with
    // the same skin are never taken; a side neighbour needs no line of sight.
    IEnemyBase* FindTarget() override;
    // Another goblin is refused while either one has less than half its health.
    bool CanEngage(IEnemyBase* candidate) override;
    // A dwarf taken as target inside the village box calls the village to arms (once per 10 s),
    // then the chase starts.
    void StartAttack() override;
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    Ref<PathMaker> CreatePathMaker() override;
    // An ordered walk: once landed, with an empty queue or forced, the queue becomes a walk to
    // the cell. Always remembers the cell and answers true.
    bool WalkTo(const vec2i& cell, bool force) override;

    // ---- Movement rules ----
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    // Steps over air cost more, except for a goblin on its parachute, which glides like a flier.
    bool UsesAirCost() const override { return !IsParachuteEnabled(); }
    // An invasion goblin's own climb from one cell to the one above: with ladders left it climbs
    // into deep water (3 fifths or more), or up its own column above the cell it stands on where
    // no front block is in the way (it sets ladders there as it goes). False leaves the answer to
    // the framework's climbing rules.
    bool CanClimbBetween(const vec2i& from, const vec2i& to) const;
    // The path search's step straight up: the goblin's own climb, else the framework's.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- The village ----
    CaveGoblinVillage* FindVillage() const;
    uint64_t GetVillageId() const { return m_villageId; }
    void SetVillageId(uint64_t id) { m_villageId = id; }
    int32_t GetSpecialization() const { return m_specialization; }
    void SetSpecialization(int32_t spec) { m_specialization = spec; }
    const vec2i& GetHomeCell() const { return m_homeCell; }
    void SetHomeCell(const vec2i& cell) { m_homeCell = cell; }
    std::vector<int32_t>& GetCarried() { return m_carried; }
    int32_t GetDigRadius() const { return m_digRadius; }
    int32_t GetActivityRadius() const { return m_activityRadius; }
    uint64_t GetSheepId() const { return m_sheepId; }
    int32_t GetLaddersLeft() const { return m_laddersLeft; }
    float GetAlarmTimer() const { return m_alarmTimer; }
    const vec2i& GetMoveTarget() const { return m_moveTarget; }
    bool IsParachuteEnabled() const { return m_parachute != nullptr; }
    // The tool shown now ("pick", "weapon" or empty).
    // Shows the tool's attachments in the skeleton slots the tool list gives it and hides the
    // other tool slots; a name the list lacks (or the empty one) hides them all. The same name
    // again changes nothing.
    void SetTool(const String& name);
    const std::vector<std::string>& GetToolSlots() const { return m_toolSlots; }
    const String& GetTool() const { return m_tool; }
    // The goblin's own network id, 0 without an identity.
    uint64_t GetOwnId() const;

    // ---- Invasion ladders ----
    // One ladder at the cell, when the goblin has any left: the cell is crashed and a
    // "cave_ladder" built there.
    bool PlaceLadder(const vec2i& cell);

    // ---- The think step and the tasks (CaveGoblinTasks.cpp) ----
    void Think() override;
    bool TaskIdle(AI_TaskInstance& task);
    bool TaskWander(AI_TaskInstance& task);
    bool TaskCollect(AI_TaskInstance& task);
    bool TaskGoHome(AI_TaskInstance& task);
    bool TaskDigTunnel(AI_TaskInstance& task);
    bool TaskGoto(AI_TaskInstance& task);
    bool TaskDig(AI_TaskInstance& task);
    bool TaskRestAtGrave(AI_TaskInstance& task);
    bool TaskShear(AI_TaskInstance& task);
    // A cell argument: kind 5 both components truncated, kinds 2 and 3 the one number twice.
    static bool CellArgument(const AI_TaskInstance& task, vec2i& cell);
    static SimpleVariant CellValue(const vec2i& cell);
    // The search of a walking task ended: speed (0, 0), walking when the path has more than one
    // point.
    void OnPathFound();
    // Steps the goblin's path searches; true when none is left.
    bool StepPathSearches();

    // Keeps the storage of the goblins' walks ready on the calling thread (their path strategies,
    // their queued searches and their search lists), enough for the number of goblins: the first
    // walks of a world's goblins then take no new storage in their frames.
    static void KeepPathStorageFor(size_t goblins);

    // ---- Saving: village id (8 bytes, 4 before 64-bit ids), specialization, tool, carried ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    void RaiseAlarm(IEnemyBase* target);
    bool IsRestCell(const vec2i& cell) const;
    bool MustBlast(const vec2i& cell) const;

public:
    // The cell of its way that the goblin must blast before it walks on from own, given the next
    // point and the one after it (null at the way's end): on a straight climb that turns sideways
    // (the next point right above, the one after beside it) the cell it turns into, else the next
    // point. False when neither must be blasted.
    bool FindBlastCell(const vec2i& own, const vec2i& next, const vec2i* after, vec2i& cell) const;

private:
    std::unique_ptr<ParachuteImpl> m_parachute;
    // The parachute's landing animation is still to play out; the parachute had landed last frame.
    bool m_landingPending = false;
    bool m_parachuteWasLanded = true;
    uint64_t m_villageId = 0;
    int32_t m_specialization = kSpecCommon;
    String m_tool;
    // "ani_tools": the skeleton slots tools occupy, and per tool name its (slot, attachment)
    // pairs.
    std::vector<std::string> m_toolSlots;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> m_toolTable;
    std::vector<int32_t> m_carried;
    vec2i m_homeCell{0, 0};
    int32_t m_digRadius = kDefaultDigRadius;
    int32_t m_activityRadius = kDefaultActivityRadius;
    uint64_t m_sheepId = 0;
    int32_t m_laddersLeft = kLadders;
    float m_alarmTimer = 0.0f;
    vec2i m_moveTarget{0, 0};
    bool m_leftVillage = false;
};
