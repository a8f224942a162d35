// One rain or snow shower: a horizontal range of the world over which drops (or flakes) are
// spawned at the top of the view, fall, drift with a slowly turning wind and end on the ground
// line or outside the view. It only draws; what the shower does to the world is the weather's.
//
// Drops live only in the view: they are spawned at the view's top edge or in the strips a camera
// move uncovers, and freed when they leave it. A freed drop leaves a null slot that the next spawn
// reuses, so a steady shower allocates nothing.
#pragma once

#include "Source/Game/render/SoundInstance.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IGameWorld;
class World;

// One falling particle; all zero before its kind fills it in.
struct PrecipitationDrop
{
    vec2f previous{0.0f, 0.0f};
    vec2f position{0.0f, 0.0f};
    vec2f velocity{0.0f, 0.0f};
    vec2f size{0.0f, 0.0f};
    vec2f drawOffset{0.0f, 0.0f};
    float alpha = 0.0f;
    int32_t texture = 0;
};

// A slot of the drop list: a free one holds no drop.
struct PrecipitationSlot
{
    PrecipitationDrop drop;
    bool used = false;
};

// One piece of the ground line, in world units.
struct GroundSegment
{
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

class Precipitation : public ReferenceCount
{
public:
    static constexpr int32_t kKindRain = 0;
    static constexpr int32_t kKindSnow = 1;
    // Seconds of the ramp-in after the start and of the fade after Stop.
    static constexpr float kRampSeconds = 5.0f;
    static constexpr float kFadeSeconds = 5.0f;
    // Fades of the shower's sound: when told to stop, and when the shower goes.
    static constexpr float kStopSoundFade = 3.0f;
    static constexpr float kReleaseSoundFade = 1.0f;
    // Drops are spawned this far beyond each side of the visible range.
    static constexpr float kSpawnMargin = 50.0f;
    // The strips a camera move uncovers thin out over this distance from the range's edges.
    static constexpr float kStripEdgeThinning = 700.0f;

    // Emitting, not stopping, ramp-in 0, fade 1 and a fresh random id.
    Precipitation(float fallSpeed, float intensity, float windLimit);
    // Frees every drop and fades the sound out over a second.
    ~Precipitation() override;
    Precipitation(const Precipitation&) = delete;
    Precipitation& operator=(const Precipitation&) = delete;

    // 0 rain, 1 snow.
    virtual int32_t GetKind() const { return kKindRain; }
    // Steps the drops and, while emitting, spawns new ones over the visible part of the range,
    // fills a camera move's uncovered strips and turns the wind. dt is real time.
    virtual void Update(float dt);
    // While the game stands still: drops outside the view are freed and a camera move's uncovered
    // strips are filled; nothing moves.
    void UpdatePaused(float dt);
    // Draws every drop at once, in slot order.
    void Draw() const;

    // Starts the fade-out (spawning shrinks to nothing over 5 s) and fades the sound over 3 s; a
    // second call does nothing.
    void Stop();
    // True when it no longer emits and had no live drop at its last update.
    bool IsFinished() const { return !m_emitting && m_liveDrops == 0; }

    // ---- What the weather reads and writes ----
    uint64_t GetId() const { return m_id; }
    void SetId(uint64_t id) { m_id = id; }
    float leftEdge = 0.0f;
    float rightEdge = 0.0f;
    float windLimit = 0.0f;
    Ref<SoundInstance> sound;
    bool HasRange() const { return leftEdge != 0.0f || rightEdge != 0.0f; }

    // ---- State ----
    float GetIntensity() const { return m_intensity; }
    float GetFallSpeed() const { return m_fallSpeed; }
    bool IsEmitting() const { return m_emitting; }
    bool IsStopping() const { return m_stopping; }
    float GetFade() const { return m_fade; }
    float GetRampIn() const { return m_rampIn; }
    void SetRampIn(float rampIn) { m_rampIn = rampIn; }
    float GetWind() const { return m_wind; }
    float GetLowestDrop() const { return m_lowestDrop; }
    int32_t GetLiveDrops() const { return m_liveDrops; }
    // The slots; a free one is unused.
    const std::vector<PrecipitationSlot>& GetDrops() const { return m_drops; }
    size_t CountDrops() const;
    // Puts a drop at the point as a spawn does (tests and the camera-strip fill).
    void SpawnDropAt(const vec2f& point);

    // ---- The ground line ----
    // Rebuilds the one program-wide ground line for the current view of the current world: one
    // merged segment a run of equal ground rows, joined by a connector where the ground steps by a
    // third of a cell or more.
    static void BuildSurfaceLine();
    static const std::vector<GroundSegment>& GetSurfaceLine();
    // The rain ground row of the column: the first row from the top that stops rain or holds a
    // full cell of water (kept in the world's column cache until the column's blocks change).
    static int32_t GroundRow(World& world, int32_t column);

    // The id of a new shower: a djb2 hash over 64 random signed bytes.
    static uint64_t MakeId();

protected:
    // Finds the drop images (a kind's list); called by the first update.
    virtual void LoadSprites() {}
    // Fills a new drop spawned at the point.
    virtual void InitDrop(const vec2f& point, PrecipitationDrop& drop);
    // True when the drop ends after its step: by default when it left the view.
    virtual bool StepDrop(PrecipitationDrop& drop);
    bool IsOutOfView(const PrecipitationDrop& drop) const;
    // The first ground segment the drop's path from its previous position to its head crosses;
    // false when none does.
    static bool HitsGround(const PrecipitationDrop& drop, vec2f& hit);

    std::vector<PrecipitationSlot>& Slots() { return m_drops; }

    float m_wind = 0.0f;

private:
    struct ViewRect
    {
        float left = 0.0f;
        float right = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
    };
    static bool CurrentView(ViewRect& view, vec2f& offset, vec2f& size);
    void StepDrops(float dt);
    void FreeDrop(size_t slot);
    PrecipitationDrop& TakeSlot();
    void SpawnAtTop(const ViewRect& view, float zoom, float dt);
    void FillUncoveredView();
    void FillRect(float left, float top, float width, float height, float zoom);
    void RememberView();
    void TurnWind(float dt);

    uint64_t m_id = 0;
    // Drops are kept by value: a freed slot keeps its memory for the next spawn.
    std::vector<PrecipitationSlot> m_drops;
    size_t m_freeSlot = 0;
    float m_intensity = 0.0f;
    float m_fallSpeed = 0.0f;
    bool m_firstUpdate = true;
    vec2f m_lastCameraOffset{0.0f, 0.0f};
    bool m_emitting = true;
    bool m_stopping = false;
    float m_rampIn = 0.0f;
    int32_t m_liveDrops = 0;
    vec2i m_lastViewSize{0, 0};
    float m_fade = 1.0f;
    float m_lowestDrop = 0.0f;
    float m_windTimer = 0.0f;
    float m_windTarget = 0.0f;
};
