// The tornado that some planets get instead of a rain: a placed entity that travels along the
// land surface, first towards the colony's start point and then back and forth between the land
// edges, and draws itself as a funnel of spinning debris. It grows to full strength in 25 s and
// lasts three times the level's longest rain; then its debris fades and it removes itself.
// The live tornadoes are listed, so that the path search avoids their funnels, the dwarves flee
// the nearest one and the trees lean away from it.
// At full strength it catches, one at a time, creatures standing in its funnel, dropped resources
// lying in it, bushes, the water of natural cells and the blocks the colony built, carries them up
// and throws them out on its leading side (a block or bush as a drop of its resource).
// In a network game the host drives its position and the other players' copies follow it through
// a position sync (message 35). The end of its life reaches the other players as the parameter
// "NET_PARAM_FINISH", what it catches and lets go as "NET_PARAM_CATCH_RESOURCE" and
// "NET_PARAM_CATCH_RESOURCE_FREE" (the entity's 64-bit identity as a pair of words, low first).
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/SoundInstance.h"
#include "core/SafeRef.h"

#include <memory>

#include <cstdint>
#include <memory>
#include <vector>

class BlockType;
class GameObject;

// One piece of the funnel's debris, or an object it carries.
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
    // The carried dropped entity, once found.
    Ref<Entity> entity;
    // The carried creature, once found: a safe link, which the creature's end clears.
    std::unique_ptr<SafeRef<GameObject>> creature;
    GameObject* GetCreature() const { return creature ? creature->Get() : nullptr; }
    void SetCreature(GameObject* object)
    {
        creature = object ? std::make_unique<SafeRef<GameObject>>(object) : nullptr;
    }
    bool Carries() const { return entity || GetCreature(); }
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
    // A carried object circles this much wider; it starts this far above its own height.
    static constexpr float kCarriedWidening = 1.8f;
    static constexpr float kCatchLift = 120.0f;
    // A carried object is thrown from two thirds of the funnel's height, at this speed.
    static constexpr float kThrowSpeed = 300.0f;
    static constexpr float kThrowLift = -50.0f;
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
    // A remote copy catches and lets go of the dropped entities the host names.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;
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
    // Seconds until the next catch attempt.
    void SetCatchTimer(float seconds) { m_catchTimer = seconds; }
    int32_t GetLivePieces() const { return m_livePieces; }
    // A new piece at the bottom of the funnel.
    void AddPiece();
    // Whether the point lies in the funnel: above its base, below its top and within the radius
    // at its height.
    bool InFunnel(const vec2f& point) const;
    // Carries the dropped entity: marked captured, a new piece takes it from its own height, and
    // the peers hear of it.
    void CaptureEntity(Entity* entity);
    // At most one catch, when the tornado is at full strength, its catch timer has run out and it
    // lasts: a creature in the funnel; then, on the host or in single play, a free dropped entity in
    // it, a bush, or the loose matter of its cells (the water of a natural cell, a block the colony
    // built). True when something was caught.
    bool TryCatch();
    // The sync that carries the host's position to the other players; null outside a network game.
    NetPositionSync* GetPositionSync() const override { return m_positionSync.get(); }
    // A carried creature turns this many degrees a second (times its piece's factor).
    static constexpr float kCreatureTurnRate = 130.0f;
    // A colony's block of the first type of the block table, or nested in it, is taken only with
    // this chance.
    static constexpr float kBaseBlockChance = 0.2f;

private:
    void ResolvePendingCaptures();
    bool CatchCreature();
    bool CatchDropped();
    bool CatchBush();
    bool CatchLooseMatter();
    // Whether a candidate block of the loose-matter pass stands up to the wind.
    static bool ResistsTheWind(const BlockType& type);
    void CarryCreature(TornadoPiece& piece, const vec2f& at, float dt);
    // How much of a carried object shows at the piece's angle: none behind the funnel (0 to 180
    // degrees), fading in over 180 to 210 and out over 330 to 360, in full between.
    static float CarriedVisibility(float angle);
    // The piece's entity thrown outwards: velocity, captured flag cleared, the peers told.
    void ThrowEntity(TornadoPiece& piece, bool tellPeers);
    void ThrowCreature(TornadoPiece& piece, const vec2f& velocity);
    void ReleasePiece(TornadoPiece& piece);
    Entity* FindDropped(uint64_t id) const;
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
    bool m_pendingCaptures = false;
    Ref<SoundInstance> m_sound;
    // Made on first need in a network game.
    std::unique_ptr<NetPositionSync> m_positionSync;
};

// The tornado nearest to the cell (TornadoEntity::FindNearest).
TornadoEntity* FindNearestTornado(const vec2i& cell);
// The tornado whose funnel covers the cell (TornadoEntity::FindAt).
TornadoEntity* FindTornadoCovering(const vec2i& cell);
