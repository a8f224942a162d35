// The tornado that some planets get instead of a rain: a placed entity that travels along the
// land surface, first towards the colony's start point and then back and forth between the land
// edges, and draws itself as a funnel of spinning debris. It grows to full strength in 25 s and
// lasts three times the level's longest rain; then its debris fades and it removes itself.
// The live tornadoes are listed, so that the path search avoids their funnels, the dwarves flee
// the nearest one and the trees lean away from it.
// Not built yet: catching creatures, dropped resources, bushes, water and the colony's blocks, and
// throwing them out again (their registries and the block changes come with the world's entity
// services); a network game's position sync and the catch parameters of a remote copy. The end of
// its life reaches the other players as the parameter "NET_PARAM_FINISH".
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/SoundInstance.h"

#include <cstdint>
#include <vector>

// One piece of the funnel's debris (or, once catching comes, an object it carries).
struct TornadoPiece
{
    // Offset from the tornado's position, world units.
    float x = 0.0f;
    float y = 0.0f;
    // Height up the funnel, world units.
    float height = 0.0f;
    // Degrees, 0 to below 360: 0 to 180 is behind the funnel.
    float angle = 180.0f;
    // -1 while not fading, else the seconds left.
    float fade = -1.0f;
    float size = 0.0f;
    float alpha = 1.0f;
    float speedFactor = 1.0f;
    int32_t image = 0;
    // The identities of a carried creature and entity, 0 for none (kept by the record).
    uint64_t creatureId = 0;
    uint64_t entityId = 0;
};

class TornadoEntity : public ItemEntity, public NetworkParamsManager
{
public:
    // A piece a twentieth of a second; the funnel rises 40 units a second and sways 50 degrees a
    // second; it moves 60 units a second; its strength grows by 0.04 a second.
    static constexpr float kPieceInterval = 0.05f;
    static constexpr float kRiseSpeed = 40.0f;
    static constexpr float kSpinRate = 50.0f;
    static constexpr float kTravelSpeed = 60.0f;
    static constexpr float kStrengthRate = 0.04f;
    // The pieces' linear speed, world units a second, before their factor.
    static constexpr float kPieceSpeed = 600.0f;
    // Once life ends, all pieces fade when fewer than this many are live.
    static constexpr int32_t kFadeAllBelow = 50;
    // The catch interval when the template names none.
    static constexpr float kDefaultCatchTime = 2.0f;
    // A tornado turns this many columns inside the land's edges.
    static constexpr int32_t kEdgeColumns = 20;
    // Each piece's record: six floats and two 64-bit identities.
    static constexpr int kPieceRecordBytes = 6 * 4 + 2 * 8;

    // Listed among the live tornadoes; height H and base radius W drawn for the world's cell size,
    // the speed drawn to either side, the life three times the level's longest rain.
    TornadoEntity();
    // Leaves the list and fades its sound out over 2 s.
    ~TornadoEntity() override;

    // The funnel's radius at a height above the tornado's position: (h^4 * 3e-7 / H + W) * strength.
    float RadiusAt(float height) const;
    // Whether the funnel covers the cell: rows from the tornado's row up to H above it, columns
    // within the radius at that row (counted in rows) plus one.
    bool Covers(const vec2i& cell) const;
    // Whether the cell is under cover: walking up its column, a cell that stops movement from
    // below comes before one without a back wall.
    bool IsSheltered(const vec2i& cell) const;

    // The first live tornado whose funnel covers the cell, or null.
    static TornadoEntity* FindAt(const vec2i& cell);
    // The live tornado nearest to the cell (squared cell distance; the first of equals), or null.
    static TornadoEntity* FindNearest(const vec2i& cell);
    static const std::vector<TornadoEntity*>& GetAll();

    // The frame: life, pieces, strength, the funnel's motion, the sound, the ground it follows,
    // the travel and the turn at the land's edges; once life is over and the last piece gone, the
    // tornado removes itself.
    void Update(float dt) override;
    // The first update: the tornado heads for the colony's start column (standing when it is there).
    void OnFirstUpdate(float dt) override;
    // The debris: first the far side's high pieces, then the near side's.
    void DrawImage(float dx, float dy, int32_t index) override;
    // A remote copy's life ends when the host's ends ("NET_PARAM_FINISH").
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;
    // Strength, speed, spin, H, W, life; the pieces; then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // The same; the piece count must fit what remains of the record. Files of version 156 or below
    // carry no life.
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    // Above 0 while the tornado lasts (its life, seconds).
    float lifetime = 0.0f;
    // The funnel's base radius W, world units.
    float size = 0.0f;
    bool IsActive() const { return lifetime > 0.0f; }
    float GetHeight() const { return m_height; }
    float GetStrength() const { return m_strength; }
    void SetStrength(float strength) { m_strength = strength; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    void SetFunnel(float height, float baseRadius)
    {
        m_height = height;
        size = baseRadius;
    }
    const std::vector<TornadoPiece>& GetPieces() const { return m_pieces; }
    int32_t GetLivePieces() const { return m_livePieces; }
    // A new piece at the bottom of the funnel.
    void AddPiece();

private:
    void UpdatePieces(float dt);
    void UpdateSound();
    void UpdateTravel(float dt);

    std::vector<TornadoPiece> m_pieces;
    float m_pieceTimer = 0.0f;
    float m_spin = 0.0f;
    float m_speed = 0.0f;
    float m_catchTimer = 0.0f;
    float m_strength = 0.0f;
    int32_t m_livePieces = 0;
    float m_height = 0.0f;
    Ref<SoundInstance> m_sound;
};

// The tornado nearest to the cell (TornadoEntity::FindNearest).
TornadoEntity* FindNearestTornado(const vec2i& cell);
// The tornado whose funnel covers the cell (TornadoEntity::FindAt).
TornadoEntity* FindTornadoCovering(const vec2i& cell);
