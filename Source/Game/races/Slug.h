// The slug: a small harmless monster that clings to one face of a block (floor, ceiling or either
// wall) in dark places, creeps along it in pulses, reverses now and then, pauses, wraps round the
// edge of its block, turns the corner at a wall and crawls away from whoever hits it.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

class IByteStream;
class TiXmlElement;

class Slug : public Monster
{
public:
    static constexpr int32_t kTypeSlug = 0xC09;
    static constexpr const char* kKind = "slug";
    static constexpr int32_t kRenderLayer = 79;
    // The face it clings to: the side on which its block lies, seen from its cell.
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
    static constexpr int32_t kAnimDies = 13;
    static constexpr int32_t kAnimDiesEnd = 14;
    static constexpr int32_t kAnimIdle = 16;
    static constexpr int32_t kAnimEscape = 24;
    // Movement states it uses.
    static constexpr int32_t kStateCrawl = 4;
    static constexpr int32_t kStateLanded = 11;
    static constexpr int32_t kStateKnocked = 12;
    static constexpr int32_t kStateDead = 22;
    static constexpr int32_t kStateRest = 29;
    // No kill timer.
    static constexpr float kNoKillTimer = -1.0f;

    // A change of face: the new surface, the new direction, and the shift of the position in
    // halves of the slug's length along each axis.
    struct Turn
    {
        int32_t surface = kFloor;
        int32_t direction = 1;
        vec2i shift{0, 0};
        bool operator==(const Turn&) const = default;
    };
    // The edge wrap of a surface and direction: the cell offset that must be open for the wrap,
    // and the turn. False for a code outside the table.
    static bool EdgeWrap(int32_t surface, int32_t direction, vec2i& testOffset, Turn& turn);
    // The corner turn at a wall ahead; false for a code outside the table.
    static bool CornerTurn(int32_t surface, int32_t direction, Turn& turn);
    // The offset of the cell that carries a slug on the surface; (0, 0) outside the table.
    static vec2i SupportOffset(int32_t surface);

    explicit Slug(const String& kindName = String(kKind), World* world = nullptr);
    ~Slug() override;

    // The monster's keys, then "params/tour_time" (60-300, rounded) and
    // "params/dont_use_speed_events"; the base size is the size after them in every case.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The animation choice of the frame.
    void OnAnimationEvent(float dt) override;
    // Stores the code; for the four surfaces also the rotation, facing, extents and box of the
    // surface with the current direction. A code outside 0..3 changes nothing else.
    void SetSurface(int32_t surface);
    // A slug takes no fights: harmless.
    int32_t GetHostility() const override { return kHarmless; }
    IEnemyBase* FindTarget() override { return nullptr; }
    // With an attacker it turns to crawl away from it; then the creature's damage.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;

    // ---- Its record: surface, direction, reverse timer, 8 reserved bytes, the x and y extents,
    // the kill timer, the box, the marker, then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    int32_t GetSurfaceCode() const { return m_surface; }
    int32_t GetDirection() const { return m_direction; }
    void SetDirection(int32_t direction) { m_direction = direction; }
    float GetReverseTimer() const { return m_reverseTimer; }
    void SetReverseTimer(float seconds) { m_reverseTimer = seconds; }
    float GetKillTimer() const { return m_killTimer; }
    void SetKillTimer(float seconds) { m_killTimer = seconds; }
    float GetPauseCheckTimer() const { return m_pauseCheckTimer; }
    void SetPauseCheckTimer(float seconds) { m_pauseCheckTimer = seconds; }
    bool IsAlwaysMoving() const { return m_alwaysMoving; }
    int32_t GetTourMin() const { return m_tourMin; }
    int32_t GetTourMax() const { return m_tourMax; }
    int32_t GetBaseWidth() const { return m_baseWidth; }
    int32_t GetBaseHeight() const { return m_baseHeight; }
    const vec2i& GetEdgeTestCell() const { return m_edgeTestCell; }

private:
    bool IsBlocked(const vec2i& cell) const;
    void Crawl(float dt);
    void ApplyTurn(const Turn& turn);
    void UpdatePulse();
    void SnapToSurface();
    vec2i CellOfPosition() const;
    // The cell of the position becomes the slug's cell (the position kept).
    void FollowPositionCell();
    void PlayOnce(int32_t animation);
    void PlayLooped(int32_t animation);
    bool IsFinished(int32_t animation) const;

    int32_t m_tourMin = 0;
    int32_t m_tourMax = 0;
    int32_t m_baseWidth = 0;
    int32_t m_baseHeight = 0;
    int32_t m_surface = kFloor;
    int32_t m_direction = 1;
    float m_reverseTimer = 0.0f;
    uint8_t m_reserved[8] = {};
    float m_killTimer = kNoKillTimer;
    float m_pauseCheckTimer = 0.0f;
    bool m_alwaysMoving = false;
    vec2i m_edgeTestCell{0, 0};
};
