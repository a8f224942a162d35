// The spider: the web-spinning monster of the caves. It clings to walls, flies straight along its
// paths of four-neighbour steps, spins "web" blocks, shares the web cluster of the cells it
// stands in (SpiderWebs.h), attacks only dwarves caught in its web and those who hit it, regains
// health at rest and grows through six levels as its cluster grows.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

class Spider : public Monster
{
public:
    static constexpr int32_t kTypeSpider = 0x8C0F;
    static constexpr const char* kKind = "spider";
    static constexpr const char* kWebBlock = "web";
    static constexpr int32_t kMinLevel = 1;
    static constexpr int32_t kMaxLevel = 6;
    // Activities and movement states it uses.
    static constexpr int32_t kActivitySpin = 3;
    static constexpr int32_t kActivityGoToPoint = 39;
    static constexpr int32_t kStateWalk = 4;
    static constexpr int32_t kStateArrived = 11;
    static constexpr int32_t kStateEndPath = 13;
    static constexpr int32_t kStateAttack = 25;
    static constexpr int32_t kAnimMove = 1;
    // Degrees per second the body turns towards its heading.
    static constexpr float kTurnSpeed = 270.0f;

    explicit Spider(const String& kindName = String(kKind), World* world = nullptr);
    ~Spider() override;

    // The monster's keys, then "params/healt_restore" (percent of the health per second, 0) and
    // "params/web_max" (10); the base health and attack are those after them.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The web, the cluster it stands in, and the level of a wave spider.
    void OnFirstUpdate(float dt) override;
    // Straight flight towards the centre of the next path cell at the walk speed.
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    // Drawn 1.3 times larger only at the top level.
    void Draw(const vec2f& offset) override;
    // The drawing scale of its level: 1 + 0.3 * (level / 6), the remainder dropped.
    float GetLevelDrawScale() const;
    // Only the four orthogonal neighbours that it can cling to.
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;
    // A ladder or climbable cell, an open cell with a free cell above it, or a "tree" or
    // "can_climb" block.
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;

    // ---- Fighting ----
    // The nearest dwarf in play that stands in one of its web cells.
    IEnemyBase* FindTarget() override;
    // The creature's damage; then the attacker becomes its target unless it fights already.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // Leaves its cluster, then the monster's death.
    void Die() override;
    // The skin of its skin level, when the kind has one.
    void ApplySkin() override;

    // ---- Levels and webs ----
    // Clamped to 1..6; a new level scales health and attack by 1 + 2 * level / 100 and takes the
    // skin of level / 2 when there is one.
    void SetLevel(int32_t level);
    // One level more, up to 6.
    void LevelUp();
    // Spins a web into the cell while its own cell is open sky or holds only a back block; joins
    // the cluster that contains the cell.
    void SpinWebAt(const vec2i& cell);
    // Below the web maximum: a path to a free neighbour of a random web cell, to spin there.
    void ExtendWeb();
    // Its cluster's count and list lose it; the id is cleared.
    void LeaveCluster();
    // Refreshes the web cells from the cells connected to its own through web blocks.
    void CollectWeb();

    // ---- Its record: level (files above 275), skin level (files above 277), the marker, then
    // the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    // The spider's own fields of a record of the version, before the creature's.
    bool LoadOwnFields(IByteStream& stream, int32_t version);

    // ---- State ----
    int32_t GetLevel() const { return m_level; }
    int32_t GetSkinLevel() const { return m_skinLevel; }
    uint64_t GetClusterId() const { return m_clusterId; }
    void SetClusterId(uint64_t id) { m_clusterId = id; }
    float GetBaseHealth() const { return m_baseHealth; }
    float GetBaseAttack() const { return m_baseAttack; }
    float GetHealthRestorePerSecond() const { return m_healthRestorePerSecond; }
    int32_t GetWebMax() const { return m_webMax; }
    int32_t GetWebBlockIndex() const { return m_webBlock; }
    const std::vector<vec2i>& GetWebCells() const { return m_webCells; }
    std::vector<vec2i>& GetMutableWebCells() { return m_webCells; }
    float GetHeading() const { return m_heading; }
    void SetHeading(float degrees) { m_heading = degrees; }
    // A target cell set by the monster waves.
    bool HasTargetPoint() const { return !(GetPortalTarget() == vec2i(0, 0)); }
    // The level a wave spider takes at difficulty d for the draw r in [0, 1).
    static int32_t ChooseWaveLevel(int32_t difficulty, float r);

private:
    bool IsWebFreeNeighbour(const vec2i& cell) const;
    void TurnTowardsHeading(float dt);
    float DrawnAngle() const { return GetRotation(); }

    int32_t m_level = kMinLevel;
    int32_t m_skinLevel = 0;
    uint64_t m_clusterId = 0;
    float m_baseHealth = 0.0f;
    float m_baseAttack = 0.0f;
    std::vector<vec2i> m_webCells;
    float m_healthRestorePerSecond = 0.0f;
    int32_t m_webMax = 10;
    int32_t m_webBlock = -1;
    float m_heading = 0.0f;
    // Kept so that the web's checks allocate nothing once grown.
    std::vector<vec2i> m_scratch;
};
