// The digging worm: an underground mob made of a chain of skeletal segments. Its head wanders in a
// circle around its home, prefers long straight runs, digs the cells ahead, bites the dwarves near
// it, grows with what it digs and closes its tunnel behind its tail (refilled, sometimes enriched
// with a nearby resource block, and slimed). It leaves when it has nowhere to go, keeps crossing
// its own track or dies: it stops being attackable, fades and is removed.
#pragma once

#include "Source/Game/creatures/MobGameObject.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class SpineAnimationEntity;
class TaskBehaviour;
class WormSlimeRenderer;

namespace tsc
{
class TaskContext;
}

class DigWorm : public MobGameObject
{
public:
    static constexpr int32_t kTypeCode = 0x8C3D;
    // Segments stand this share of a cell apart; a trail point is laid every fifth of that.
    static constexpr float kSpacingShare = 0.3f;
    static constexpr float kAttackRadius = 102.0f;
    static constexpr float kAttackFalloff = 120.0f;
    static constexpr int32_t kSegmentLayer = 79;
    static constexpr int32_t kDigEffectLayer = 97;
    // The leave check's period and the times of fading and removal after leaving began.
    static constexpr float kLeaveCheckSeconds = 2.0f;
    static constexpr float kFadeAfterSeconds = 2.0f;
    static constexpr float kRemoveAfterSeconds = 5.0f;
    // The head never turns into the rows less than this far below the horizon.
    static constexpr int32_t kHorizonMargin = 5;
    static constexpr float kDefaultDigSpeed = 10.0f;
    static constexpr float kDefaultEnrichmentChance = 0.5f;

    struct Segment
    {
        Ref<SpineAnimationEntity> skeleton;
        vec2f position{0.0f, 0.0f};
        float angle = 0.0f;
        // Recent positions, newest first; the next segment follows the last one.
        std::vector<vec2f> trail;
    };
    struct DugCell
    {
        vec2i cell{0, 0};
        int32_t blockIndex = -1;
    };

    DigWorm();
    ~DigWorm() override;

    // The mob's definition, then the skins, lengths, habitat, go-away share, dig speed and
    // enrichment chance.
    void Instantiate() override;
    // The mob's start, then the body (new or as saved), its strength, home, the leave check, the
    // scene's slime overlay and the companions (health bar, missile catcher).
    void Start() override;
    // Speed, turning and the body following the head, 60 times a second.
    void FixedUpdate(float step) override;
    // The head's cell work (only in a new cell), the bite, the body's skeletons and blocks, death
    // and leaving.
    void Update(float dt) override;
    // The mob, then the body segments in their layer.
    void Render() override;
    // The segment skeletons go and the dig effect stops.
    void OnDestroy() override;
    void DrawDebug() override;
    // The mob's record, then the worm's (home, heading, range, runs, signs, revisits, dug count,
    // leaving, visited cells, eaten resources by name, dug dirt, segments).
    void SaveState(IByteStream& stream) override;
    // Any short read or a count that cannot fit in what is left fails the load; an eaten resource
    // whose name no longer exists is dropped.
    bool LoadState(IByteStream& stream) override;

    int32_t GetType() const override { return kTypeCode; }
    bool IsAlive() const override { return !m_leaving && IEnemyBase::IsAlive(); }
    // A worm heads every way as it tunnels: it answers left whatever its heading.
    int32_t GetWay() const override { return -1; }

    // Adds n segments behind the tail (n > 0) and dresses every segment; nothing for n <= 0.
    void ChangeLength(int32_t n);
    // Maximum health and damage grow by a tenth of the definition's for each segment beyond the
    // base length; the health keeps its share of the maximum.
    void RecomputeStats();
    void OnEnterCell();
    void DigCell();
    // The turn to take: 0, -90 or +90 degrees; leaves (and answers 0) without an open cell.
    int32_t ChooseDirection();
    // Steps from the worm's cell, n times by step, before a slimed or visited cell; n when none.
    int32_t CountFreeSteps(const vec2i& step, int32_t n) const;
    // Bites every live dwarf within the attack radius; whether any was bitten.
    bool Attack();
    void GoAway();
    // The leave test: enough revisits, and the off-screen removal of a leaving worm.
    void CheckLeave();
    void DrawSegments();

    // Whether the head may move into the cell (the turn candidates' test).
    bool IsCellOpen(const vec2i& cell) const;

    // The skin group of the dressed segment k of count: 0 head, 1 body, 2 tail.
    static int32_t SkinGroupOf(int32_t k, int32_t count);
    // The growth steps earned by the dug count.
    static int32_t GrowthOf(int32_t dugCount);
    // The bite of a dwarf at the distance, for the attack damage.
    static float BiteDamage(float distance, float attackDamage);
    // Whether a worm with this track leaves at the check.
    static bool ShouldLeave(size_t visitedCount, int32_t goAwayPercentage, int32_t revisits);

    // The live worms of the scene.
    static const std::vector<DigWorm*>& GetLiveWorms();

    const std::vector<Segment>& GetSegments() const { return m_segments; }
    std::vector<Segment>& GetSegments() { return m_segments; }
    const std::vector<vec2i>& GetVisitedCells() const { return m_visited; }
    const std::vector<DugCell>& GetDugDirt() const { return m_dugDirt; }
    const std::vector<int32_t>& GetEatenResources() const { return m_eatenResources; }
    const std::vector<std::string>& GetSkins(int32_t group) const { return m_skins[group]; }
    const vec2i& GetHomeCell() const { return m_homeCell; }
    void SetHomeCell(const vec2i& cell) { m_homeCell = cell; }
    float GetHeading() const { return m_heading; }
    void SetHeading(float degrees);
    float GetTargetHeading() const { return m_targetHeading; }
    void SetTargetHeading(float degrees) { m_targetHeading = degrees; }
    int32_t GetRange() const { return m_range; }
    void SetRange(int32_t range) { m_range = range; }
    int32_t GetHabitatRadius() const { return m_habitatRadius; }
    int32_t GetRun() const { return m_run; }
    int32_t GetLongestRun() const { return m_longestRun; }
    void SetRuns(int32_t run, int32_t longest)
    {
        m_run = run;
        m_longestRun = longest;
    }
    const vec2f& GetPreferredSigns() const { return m_preferredSigns; }
    void SetPreferredSigns(const vec2f& signs) { m_preferredSigns = signs; }
    int32_t GetRevisits() const { return m_revisits; }
    int32_t GetDugCount() const { return m_dugCount; }
    void SetDugCount(int32_t count) { m_dugCount = count; }
    bool IsLeaving() const { return m_leaving; }
    bool IsFading() const { return m_fading; }
    int32_t GetBaseLength() const { return m_baseLength; }
    int32_t GetMaxLength() const { return m_maxLength; }
    float GetBaseHealth() const { return m_baseHealth; }
    float GetBaseDamage() const { return m_baseDamage; }
    float GetDigSpeed() const { return m_digSpeed; }
    float GetSpeed() const { return m_speed; }
    float GetTargetSpeed() const { return m_targetSpeed; }
    // Sets the head's speed and the speed it keeps (the fixed step then neither speeds up nor slows).
    void SetSpeed(float speed)
    {
        m_speed = speed;
        m_targetSpeed = speed;
    }
    float GetEnrichmentChance() const { return m_enrichmentChance; }
    int32_t GetGoAwayPercentage() const { return m_goAwayPercentage; }
    const vec2i& GetRestoreCell() const { return m_restoreCell; }
    // The scene's slime overlay; null when it has none.
    WormSlimeRenderer* GetSlimeRenderer() const;

private:
    float Spacing() const;
    vec2i CellOf(const vec2f& position) const;
    // The cell one step ahead along the target heading.
    vec2i AheadCell() const;
    void RestoreBehindTail();
    void DressSegments();
    void UpdateSegmentsFixed(float step);
    void UpdateLeaving(float dt);
    void PlaySound(const char* valueName) const;
    const String& AnimationName(const char* name) const;

    std::vector<Segment> m_segments;
    std::vector<Segment> m_loadedSegments;
    std::vector<std::string> m_skins[3];
    int32_t m_habitatRadius = 0;
    vec2i m_homeCell{0, 0};
    float m_heading = 0.0f;
    float m_targetHeading = 0.0f;
    int32_t m_range = 0;
    int32_t m_run = 0;
    int32_t m_longestRun = 0;
    vec2f m_headingVector{1.0f, 0.0f};
    vec2f m_preferredSigns{0.0f, 0.0f};
    std::vector<vec2i> m_visited;
    std::vector<DugCell> m_dugDirt;
    std::vector<int32_t> m_eatenResources;
    float m_digSpeed = kDefaultDigSpeed;
    int32_t m_goAwayPercentage = 0;
    int32_t m_revisits = 0;
    int32_t m_dugCount = 0;
    bool m_leaving = false;
    bool m_fading = false;
    int32_t m_baseLength = 0;
    int32_t m_maxLength = 0;
    float m_baseHealth = 0.0f;
    float m_baseDamage = 0.0f;
    vec2i m_lastCell{0, 0};
    float m_speed = 0.0f;
    float m_targetSpeed = 0.0f;
    int32_t m_digEffect = -1;
    vec2i m_restoreCell{0, 0};
    float m_enrichmentChance = kDefaultEnrichmentChance;
    TaskBehaviour* m_tasks = nullptr;
};
