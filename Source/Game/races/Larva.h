// The larva: a small monster that lies dormant inside dirt deep underground until dwarves come near
// or dig it free. Awake, it crawls along whatever surface it clings to (floor, wall or ceiling),
// turns around inner and outer corners, reverses now and then, tunnels through ground that is still
// hidden, and lets go of walls and ceilings to drop onto dwarves passing below, biting what it
// lands on. A world's larvae are placed once, in hidden dirt below a configured depth, when the
// world is first played (the spawn hooks at the end).
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "Source/Game/objects/IWakable.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class CanDigs;
class IByteStream;
class TiXmlElement;

class Larva : public Monster, public IWakable
{
public:
    static constexpr int32_t kTypeLarva = 0x8C17;
    static constexpr const char* kKind = "larva";
    static constexpr const char* kContainerName = "Larva Monsters";
    static constexpr const char* kGermModeParam = "NET_PARAM_GERM_MODE";
    static constexpr int32_t kRenderLayer = 79;
    // What it clings to.
    enum Surface : int32_t
    {
        kCeiling = 0,
        kFloor = 1,
        kWallLeft = 2,
        kWallRight = 3,
    };
    // Its animations by the standard numbers.
    static constexpr int32_t kAnimMove = 1;
    static constexpr int32_t kAnimStop = 2;
    static constexpr int32_t kAnimClimb = 4;
    static constexpr int32_t kAnimClimbDown = 5;
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimDies = 13;
    static constexpr int32_t kAnimDiesEnd = 14;
    static constexpr int32_t kAnimIdle = 16;
    static constexpr int32_t kAnimIdle2 = 18;
    static constexpr int32_t kAnimEscape = 24;
    static constexpr int32_t kAnimActionDown = 39;
    // Movement states it uses.
    static constexpr int32_t kStateDig = 2;
    static constexpr int32_t kStateCrawl = 4;
    static constexpr int32_t kStateFall = 12;
    static constexpr int32_t kStateEndPath = 13;
    static constexpr int32_t kStateDead = 22;
    static constexpr int32_t kStateAttack = 25;
    static constexpr int32_t kStateIdle = 29;
    static constexpr float kGravity = 900.0f;
    static constexpr float kMaxFallSpeed = 600.0f;

    // A surface and a direction along it.
    struct Heading
    {
        int32_t surface = kFloor;
        int32_t direction = 1;
        bool operator==(const Heading&) const = default;
    };
    // The turn tables: around an inner corner (the cell ahead is blocked) and over an outer one
    // (the edge of the block it crawls on).
    static Heading InnerTurn(const Heading& from);
    static Heading OuterTurn(const Heading& from);
    // The cells of the surface table for a larva at the cell.
    static vec2i CellAhead(const vec2i& cell, const Heading& heading);
    static vec2i SupportCell(const vec2i& cell, const Heading& heading);
    static vec2i DiagonalCell(const vec2i& cell, const Heading& heading);
    // The grid corner of the cell in the direction of travel, in units.
    static vec2f CornerPoint(const vec2i& cell, const Heading& heading, float cellSize);

    explicit Larva(const String& kindName = String(kKind), World* world = nullptr);
    ~Larva() override;

    // The monster's keys, then "params/tour_time" (60-300), "params/dig_interval" (60) and
    // "params/dig_damage" (1); the default size is the size after them.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The animation choice of the frame.
    void OnAnimationEvent(float dt) override;
    // Sets the surface, marks the cell changed, and for the four surfaces the angle, the facing
    // from the direction, and the size and box of the surface table.
    void SetOrientation(int32_t surface);

    // ---- Waking ----
    // Only while dormant: awake, the network told, its block broken, falling out of its hole.
    void WakeUp() override;
    // "wake" wakes a dormant larva.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // "NET_PARAM_GERM_MODE" from the host sets dormant.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    // ---- Fighting ----
    // None while turning a corner; otherwise the first dwarf in play within one cell on each axis,
    // in line of sight, whose cell is open towards the larva.
    IEnemyBase* FindTarget() override;
    // It attacks where it stands.
    void ApproachTarget() override;
    // A dormant larva wakes; one on a wall or ceiling loses its hold; then the creature's damage.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;

    // ---- Its record: surface, direction, tourTimer, 8 reserved bytes, width, height, the
    // reserved float, dormant, the box, (files 158 to 189: the dig tracker), the marker, then the
    // creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    bool IsDormant() const { return m_dormant; }
    void SetDormant(bool dormant) { m_dormant = dormant; }
    Heading GetHeading() const { return Heading{m_surface, m_direction}; }
    void SetHeading(const Heading& heading)
    {
        m_direction = heading.direction;
        SetOrientation(heading.surface);
    }
    int32_t GetSurface() const { return m_surface; }
    int32_t GetDirection() const { return m_direction; }
    bool IsMoving() const { return m_moving; }
    bool IsFalling() const { return m_falling; }
    void SetFalling(bool falling) { m_falling = falling; }
    bool IsTurning() const { return m_turning; }
    int32_t GetTourTimeMin() const { return m_tourTimeMin; }
    int32_t GetTourTimeMax() const { return m_tourTimeMax; }
    float GetTourTimer() const { return m_tourTimer; }
    void SetTourTimer(float seconds) { m_tourTimer = seconds; }
    float GetPauseTimer() const { return m_pauseTimer; }
    void SetPauseTimer(float seconds) { m_pauseTimer = seconds; }
    float GetDigTimer() const { return m_digTimer; }
    void SetDigTimer(float seconds) { m_digTimer = seconds; }
    float GetDigInterval() const { return m_digInterval; }
    float GetDigDamage() const { return m_digDamage; }
    int32_t GetDefaultWidth() const { return m_defaultWidth; }
    int32_t GetDefaultHeight() const { return m_defaultHeight; }
    CanDigs* GetDigs() const { return m_digs.Get(); }
    const vec2f& GetCornerPoint() const { return m_cornerPoint; }
    // The bone's point of the animation under the id, relative to the larva (y raised by half the
    // default height); (0, 0) without a skeleton animation there.
    vec2f GetBonePosition(const char* bone, int32_t animation, int32_t facing) const;

    // ---- The placement of a world's larvae (spawn hooks) ----
    // The "spawn" entry "larva": "params/spawn_deep", "params/spawn_population", and the flag armed.
    static void LoadSpawnParams(const TiXmlElement* spawn);
    // The first-spawn flag, one byte.
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);
    // The one placement, on the host, while the kind is enabled.
    static void UpdateSpawn(float dt);
    // Whether a larva may be placed in the cell: hidden dirt in a front layer, no base type.
    static bool IsSpawnCell(const World& world, const vec2i& cell);
    static bool IsSpawnPending() { return s_firstSpawn; }
    static void SetSpawnPending(bool pending) { s_firstSpawn = pending; }
    static float GetSpawnDeep() { return s_spawnDeep; }
    static float GetSpawnPopulation() { return s_spawnPopulation; }
    // The row range of the land (the world's prism); tests set their own.
    using RowRangeFn = std::pair<int32_t, int32_t> (*)(int32_t row);
    static void SetRowRangeSource(RowRangeFn source) { s_rowRange = source; }
    static void ResetSpawn();

private:
    void UpdateDormant(float dt);
    void UpdateAwake(float dt);
    void Crawl(float dt);
    void TryDig(float dt);
    void DigStrikes(float dt);
    void LandingBite();
    void LetGo();
    void MoveBody(float dt);
    bool IsBlocked(const vec2i& cell) const;
    bool IsCornerAnimation() const;
    bool IsCurrent(int32_t animation) const;
    bool IsFinished(int32_t animation) const;
    void PlayOnce(int32_t animation);
    void PlayLooped(int32_t animation);
    // The "edge" (or another) bone of the current animation, rotated by the larva's angle.
    vec2f RotatedBone(const char* bone, int32_t animation) const;
    bool HasReached(const vec2f& point) const;
    void PlaceAtCorner(const vec2f& edge, const vec2i& fallbackCell);
    vec2i CellOfPosition() const;

    bool m_dormant = true;
    int32_t m_tourTimeMin = 0;
    int32_t m_tourTimeMax = 0;
    int32_t m_defaultWidth = 0;
    int32_t m_defaultHeight = 0;
    int32_t m_surface = kFloor;
    int32_t m_direction = -1;
    float m_tourTimer = 0.0f;
    uint8_t m_reserved[8] = {};
    vec2f m_cornerPoint{0.0f, 0.0f};
    // The cell whose corner it is turning around (the stand-in placement without bones).
    vec2i m_cornerCell{0, 0};
    float m_reservedFloat = -1.0f;
    float m_pauseTimer = 0.0f;
    bool m_turning = false;
    float m_digTimer = 0.0f;
    float m_digInterval = 0.0f;
    float m_digDamage = 1.0f;
    bool m_moving = false;
    bool m_falling = false;
    bool m_onGround = false;
    bool m_woken = false;
    float m_fallSpeed = 0.0f;
    bool m_enteredOrTurned = false;
    vec2i m_lastCell{0, 0};
    Ref<CanDigs> m_digs;

    static inline bool s_firstSpawn = false;
    static inline float s_spawnDeep = 0.0f;
    static inline float s_spawnPopulation = 0.0f;
    static inline RowRangeFn s_rowRange = nullptr;
};
