// The tornado: its funnel, its debris, its travel along the land and its record.
#include "Source/Game/environment/TornadoEntity.h"

#include "Source/Game/environment/EnvironmentRecordVersions.h"
#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Runs a tornado as a list of pieces that circle and climb a funnel, some of them carrying a drop
// or a creature. Update drives it in a fixed order: life, new pieces, piece motion, sound, travel,
// then a try at catching. A catch adds a piece that holds the captured thing, which gets free
// again when it is thrown high in the funnel or its piece is released. The peer that owns the
// world decides the lifetime and the catching and throwing of drops and tells the others through
// net parameters. A shared list of tornadoes serves the lookups by cell.
REGISTER_GAME_OBJECT(TornadoEntity)

namespace
{
// The list is a local static, so it exists from its first use, whatever the order in which other
// statics are set up. It holds bare pointers: the constructor adds the tornado and the destructor
// must take it out.
std::vector<TornadoEntity*>& Tornadoes()
{
    static std::vector<TornadoEntity*> list;
    return list;
}

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
// The funnel's widening with height.
constexpr float kFunnelWidening = 3e-7f;
// A piece's size and speed factor ranges; the funnel's sway.
constexpr float kPieceSizeBase = 2.0f;
constexpr float kPieceSizeSpread = 1.5f;
constexpr float kPieceFactorBase = 0.9f;
constexpr float kPieceFactorSpread = 0.5f;
constexpr float kSwayWidth = 50.0f;
// A fading piece takes a second to go.
constexpr float kPieceFadeSeconds = 1.0f;
// The tornado follows the ground at this many units a second per row of difference.
constexpr float kGroundFollowRate = 30.0f;
// The debris is drawn this far below the tornado's position.
constexpr float kDrawDrop = 60.0f;
// The sound fades out over 10 s when the life ends, over 2 s when the tornado goes.
constexpr float kEndFade = 10.0f;
constexpr float kGoneFade = 2.0f;
// A piece turns round the funnel at no less than this radius, so that a funnel at strength 0
// (a new tornado) never divides by zero.
constexpr float kMinimumTurnRadius = 1.0f;
// The network parameter that ends a remote copy's life, and those of a caught and a thrown drop.
constexpr uint32_t kFinishParam = HashName("NET_PARAM_FINISH");
constexpr uint32_t kCatchParam = HashName("NET_PARAM_CATCH_RESOURCE");
constexpr uint32_t kFreeParam = HashName("NET_PARAM_CATCH_RESOURCE_FREE");
// The built flag of a cell: the colony put its block there.
constexpr uint16_t kBuiltCellFlag = 0x0008;
// The world's dig placement check's answer for a block that may be taken.
constexpr int32_t kPlacementReady = 5;

// A 64-bit identity as two parameter words, low first, and back.
NetParamValue IdValue(uint64_t id)
{
    NetParamValue value;
    value.kind = NetParamValue::kIntPair;
    value.a = static_cast<int32_t>(static_cast<uint32_t>(id & 0xFFFFFFFFu));
    value.b = static_cast<int32_t>(static_cast<uint32_t>(id >> 32));
    return value;
}

uint64_t IdOf(const NetParamValue& value)
{
    // Each word goes through uint32_t first. A low word of -1 would otherwise be sign-extended and
    // overwrite the high half with ones.
    return static_cast<uint64_t>(static_cast<uint32_t>(value.a)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(value.b)) << 32);
}

// Only the host and a single player catch and throw drops and water.
bool OwnsTheWorld() { return !GameSession::IsNetworkPeerWithoutLobby(); }
// The position sync: samples kept, the jump (world units) that snaps, the send interval.
constexpr int32_t kSyncSamples = 5;
constexpr int32_t kSyncSnapDistance = 100;
constexpr float kSyncInterval = 0.05f;

// The fallback of 32 serves when there is no world or its cell size is not positive, so callers
// can divide by the result.
int32_t CellSizeOf(const World* world)
{
    const IGameWorld* cells = IGameWorld::Of(world ? world : CurrentWorld);
    return cells && cells->GetCellSize() > 0 ? cells->GetCellSize() : 32;
}

// The visibility of a near-side piece: it fades in over the first 30 degrees past 180 and out
// over the last 30 before 360.
float NearSideShare(float angle)
{
    // At 345 degrees the share is 0.5, and at 195 it is 0.5 on the way in. Angles below 180 give 1
    // here, so the caller must pick the near side itself.
    if (angle >= 330.0f)
        return 1.0f - (angle - 330.0f) / 30.0f;
    if (angle >= 180.0f && angle < 210.0f)
        return (angle - 180.0f) / 30.0f;
    return 1.0f;
}
} // namespace

TornadoEntity::TornadoEntity()
{
    // From here on FindAt and FindNearest can return this tornado, even before its first update.
    Tornadoes().push_back(this);
    const auto cellSize = static_cast<float>(CellSizeOf(GetWorld()));
    m_height = cellSize * static_cast<float>(Random::Range(20, 25));
    size = cellSize * static_cast<float>(Random::Range(3, 4)) * 0.5f;
    // A provisional direction, left or right at random; OnFirstUpdate replaces it once the world's
    // start cell can be read.
    m_speed = static_cast<float>(Random::Int(2) * 2 - 1) * kTravelSpeed;
    m_catchTimer = kDefaultCatchTime;
    // Taking the larger of the two values makes their order irrelevant. A climate with a rain
    // duration of 40 to 60 gives a life of 180 seconds.
    const vec2i duration = IWeatherHost::CurrentClimate().rainDuration;
    lifetime = static_cast<float>(std::max(duration.x, duration.y)) * 3.0f;
}

TornadoEntity::~TornadoEntity()
{
    std::vector<TornadoEntity*>& list = Tornadoes();
    // The last entry moves into the gap.
    if (auto it = std::find(list.begin(), list.end(), this); it != list.end())
    {
        *it = list.back();
        list.pop_back();
    }
    // Carried drops lose their captured mark and creatures are let go at zero velocity, so that
    // nothing stays held by a tornado that is gone.
    for (TornadoPiece& piece : m_pieces)
        ReleasePiece(piece);
    if (m_sound)
        m_sound->Stop(kGoneFade);
}

const std::vector<TornadoEntity*>& TornadoEntity::GetAll() { return Tornadoes(); }

// The radius grows with the fourth power of the height, so the funnel is narrow for most of its
// length and flares at the top. With a height of 800, a base size of 48 and strength 1 it is 48 at
// the ground, 57.6 halfway up and 201.6 at the top. Strength scales the whole of it, so a new
// tornado starts thin.
float TornadoEntity::RadiusAt(float height) const
{
    const float h2 = height * height;
    return (h2 * h2 * kFunnelWidening / std::max(m_height, 1.0f) + size) * m_strength;
}

bool TornadoEntity::Covers(const vec2i& cell) const
{
    const int32_t cellSize = CellSizeOf(GetWorld());
    const vec2i& at = GetCellPos();
    // Rows grow downwards, so k counts the rows from the tornado's own cell up to the asked one.
    // Cells below the tornado or above its top are not covered.
    const int32_t k = at.y - cell.y;
    if (k < 0 || k > static_cast<int32_t>(m_height) / cellSize)
        return false;
    // The funnel's shape counted in rows, as the path search has always read it.
    const auto rows = static_cast<float>(k);
    const float reach = (rows * rows * rows * rows * kFunnelWidening / std::max(m_height, 1.0f) + size) * m_strength /
                            static_cast<float>(cellSize) +
                        1.0f;
    // The reach is cut to whole columns and applies to both sides. A base size of 48 at strength 1
    // with cells of 32 gives about 2.5, so two columns each way.
    return std::abs(cell.x - at.x) <= static_cast<int32_t>(reach);
}

// Walks up the column from the given cell, that cell included. A blocked cell met first means
// shelter; a cell without a back wall met first means open air. The blocked test comes first in
// each row, so a solid cell with no back wall still shelters.
bool TornadoEntity::IsSheltered(const vec2i& cell) const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    const IWeatherHost* host = IWeatherHost::Get();
    if (!world)
        return false;
    // Above the topmost used row there is nothing left to find, so the walk stops there. Without a
    // host it goes on up to row 1.
    const int32_t top = host && CurrentWorld ? host->GetTopUsedRow(*CurrentWorld) : 0;
    for (int32_t row = cell.y; row > 0 && row >= top; --row)
    {
        if (world->IsCellBlocked(cell.x, row, false, false, CellPos{cell.x, row + 1}))
            return true;
        const WorldCell* c = world->GetCell(cell.x, row);
        if (!c || c->back < 0)
            return false;
    }
    return false;
}

TornadoEntity* TornadoEntity::FindAt(const vec2i& cell)
{
    for (TornadoEntity* tornado : Tornadoes())
        if (tornado->Covers(cell))
            return tornado;
    return nullptr;
}

// Compares squared distances in 64 bits, which keeps the products from overflowing and needs no
// root. On a tie the tornado earlier in the list wins; with no tornado the result is null.
TornadoEntity* TornadoEntity::FindNearest(const vec2i& cell)
{
    TornadoEntity* nearest = nullptr;
    int64_t best = 0;
    for (TornadoEntity* tornado : Tornadoes())
    {
        const vec2i& at = tornado->GetCellPos();
        const int64_t dx = at.x - cell.x;
        const int64_t dy = at.y - cell.y;
        const int64_t distance = dx * dx + dy * dy;
        if (!nearest || distance < best)
        {
            nearest = tornado;
            best = distance;
        }
    }
    return nearest;
}

TornadoEntity* FindNearestTornado(const vec2i& cell) { return TornadoEntity::FindNearest(cell); }

TornadoEntity* FindTornadoCovering(const vec2i& cell) { return TornadoEntity::FindAt(cell); }

// ---- The frame ----

void TornadoEntity::OnFirstUpdate(float dt)
{
    ItemEntity::OnFirstUpdate(dt);
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    if (!world)
        return;
    const int32_t start = world->GetStartCell().x;
    const int32_t column = GetCellPos().x;
    // Heads for the column of the world's start cell. In that very column the speed is 0: the
    // tornado then stands still, and neither half of the funnel counts as the leading one, so
    // nothing is thrown from it.
    m_speed = start > column ? kTravelSpeed : start < column ? -kTravelSpeed : 0.0f;
}

// Appends a piece without cargo; the catching methods then fill in the last one. The append may
// move the list's storage, so references to pieces taken before this call are no longer valid, and
// it must not be called from a loop over the pieces.
void TornadoEntity::AddPiece()
{
    TornadoPiece piece;
    piece.size = kPieceSizeBase + Random::Float() * kPieceSizeSpread;
    piece.speedFactor = kPieceFactorBase + Random::Float() * kPieceFactorSpread;
    const Item* item = GetItem();
    piece.image = Random::Int(item ? static_cast<int>(item->images.size()) : 0);
    m_pieces.push_back(std::move(piece));
}

void TornadoEntity::Update(float dt)
{
    // The base update may destroy the entity, hence the check right after it.
    ItemEntity::Update(dt);
    if (IsDestroyed())
        return;
    // A loaded record gives ids, not objects. They are looked up here, in an update after the
    // load, before any piece moves or is released.
    if (m_pendingCaptures)
        ResolvePendingCaptures();
    // A remote copy's life is the host's to end.
    if (!GameSession::IsNetworkPeerWithoutLobby() && lifetime > 0.0f)
    {
        // The test above lets this run while life is left, so the finish parameter is set once, on
        // the step that crosses zero. Remote copies get their end through OnNetParamChanged.
        lifetime -= dt;
        if (lifetime <= 0.0f)
            SetIntParam(kFinishParam, 1, true);
    }
    if (GameSession::IsNetworkGame())
        SendDirtyParams();
    m_pieceTimer -= dt;
    m_spin += kSpinRate * dt;
    if (m_pieceTimer <= 0.0f && lifetime > 0.0f)
    {
        // The timer is set anew rather than added to, so a long frame yields one piece and not a
        // burst.
        m_pieceTimer = kPieceInterval;
        AddPiece();
    }
    // The end comes in two stages: at zero life no more pieces are added, and the tornado stays
    // until the last one has faded. Destroying it earlier would cut the funnel off in view.
    if (lifetime <= 0.0f && m_pieces.empty())
    {
        GameObject::Destroy(this);
        return;
    }
    if (m_strength < 1.0f)
        m_strength += kStrengthRate * dt;
    UpdatePieces(dt);
    UpdateSound();
    UpdateTravel(dt);
    m_catchTimer -= dt;
    // Catching comes after UpdatePieces because it appends to the list that method loops over.
    TryCatch();
}

void TornadoEntity::UpdatePieces(float dt)
{
    int32_t live = 0;
    const vec2f& at = GetTransform()->GetPosition();
    for (TornadoPiece& piece : m_pieces)
    {
        // The cargo may have been destroyed elsewhere since the last frame. It has to be dropped
        // before the code below reads its position.
        if (piece.entity && piece.entity->IsDestroyed())
            piece.entity.Reset();
        if (piece.creature && (!piece.GetCreature() || piece.GetCreature()->IsDestroyed()))
        {
            piece.SetCreature(nullptr);
            piece.creatureId = 0;
        }
        const float r = RadiusAt(piece.height) * (piece.Carries() ? kCarriedWidening : 1.0f);
        // The time of one full turn at the piece speed: the circumference divided by the speed.
        // Twice the radius takes twice as long, so pieces slow their turning as they climb into
        // the wider part.
        const float circle = std::max(r, kMinimumTurnRadius) * 2.0f * std::numbers::pi_v<float> / kPieceSpeed;
        piece.angle += dt * (360.0f / circle) * piece.speedFactor;
        if (piece.angle >= 360.0f)
            piece.angle = std::fmod(piece.angle, 360.0f);
        piece.height += kRiseSpeed * dt;
        // The piece's x and y are offsets from the tornado's position, with y negative because up
        // is towards smaller values. They are worked out anew on each step, which is why the
        // record leaves them out.
        piece.y = -piece.height;
        piece.x =
            r * std::cos(piece.angle * kDegrees) + kSwayWidth * std::sin((piece.height / 2.0f + m_spin) * kDegrees);
        if (Entity* entity = piece.entity.Get())
        {
            // The carried drop follows its piece and keeps its life running.
            const vec2f& position = entity->GetTransform()->GetPosition();
            // The drop closes part of the gap to its piece on each frame: with a dt of 0.02 it
            // moves 10 percent of the way, so it trails the piece smoothly instead of jumping to
            // it.
            entity->Translate(
                vec2f((at.x + piece.x - position.x) * 5.0f * dt, (at.y + piece.y - position.y) * 5.0f * dt));
            // Moving left, the throwing half is the one above 180 degrees; moving right, the one
            // below. In a funnel 720 high, throwing begins at 480. Remote copies do not decide
            // this for drops and wait for the free parameter.
            const bool leading = (m_speed < 0.0f && piece.angle > 180.0f) || (m_speed > 0.0f && piece.angle < 180.0f);
            if (OwnsTheWorld() && piece.height >= 2.0f * m_height / 3.0f && leading)
                ThrowEntity(piece, true);
        }
        if (piece.GetCreature())
            CarryCreature(piece, at, dt);
        const bool fading = piece.fade >= 0.0f;
        // A piece begins to fade at the top of the funnel. Once life is over, the rest start
        // together as soon as the count of unfaded pieces falls below the limit. That count is the
        // one from the previous step, since this step's is still being made.
        if (!fading && (piece.height >= m_height || (lifetime <= 0.0f && m_livePieces < kFadeAllBelow)))
            piece.fade = kPieceFadeSeconds;
        // The fade runs from one second down to zero and is also the factor DrawImage applies to
        // the alpha, so a piece dims evenly as its time runs out.
        if (piece.fade >= 0.0f)
            piece.fade -= dt;
        else
            ++live;
    }
    // A fading piece whose time is up goes (letting go of what it carries); a piece that never
    // faded keeps its -1.
    std::erase_if(m_pieces, [this](TornadoPiece& piece) {
        const bool gone = piece.fade <= 0.0f && piece.fade != -1.0f;
        if (gone)
            ReleasePiece(piece);
        return gone;
    });
    m_livePieces = live;
}

// Differs from NearSideShare on the far half: there a carried creature gets 0 and is hidden behind
// the funnel. From 180 to 210 degrees it fades in, so 195 gives 0.5, and it fades out again after
// 330.
float TornadoEntity::CarriedVisibility(float angle)
{
    if (angle <= 180.0f)
        return 0.0f;
    if (angle > 330.0f)
        return 1.0f - (angle - 330.0f) / 30.0f;
    if (angle < 210.0f)
        return (angle - 180.0f) / 30.0f;
    return 1.0f;
}

// The host moves the creature and gives back its position; if it reports failure, the creature is
// not thrown on this step.
void TornadoEntity::CarryCreature(TornadoPiece& piece, const vec2f& at, float dt)
{
    IWeatherHost* host = IWeatherHost::Get();
    const IGameWorld* cells = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    vec2f position;
    if (!host || !cells ||
        !host->CarryCreature(*piece.GetCreature(), vec2f(at.x + piece.x, at.y + piece.y), std::min(5.0f * dt, 1.0f),
                             kCreatureTurnRate * dt * piece.speedFactor, CarriedVisibility(piece.angle), position))
        return;
    // Thrown from two thirds of the funnel's height on the leading side, where it is free to move.
    const bool leading = (m_speed < 0.0f && piece.angle > 180.0f) || (m_speed > 0.0f && piece.angle < 180.0f);
    if (piece.height < 2.0f * m_height / 3.0f || !leading)
        return;
    // The test uses the creature's own position rather than the piece's, as the creature trails
    // behind. While that cell is blocked the throw is put off, and the piece goes on carrying it.
    const CellPos cell = cells->PointToCell(position);
    if (cells->IsCellBlockedAt(cell.x, cell.y))
        return;
    ThrowCreature(piece, vec2f(piece.angle > 180.0f ? kThrowSpeed : -kThrowSpeed, kThrowLift));
}

// Also the plain way to let go: ReleasePiece passes a zero velocity. With no creature it just
// clears the fields, so calling it on an empty piece does no harm.
void TornadoEntity::ThrowCreature(TornadoPiece& piece, const vec2f& velocity)
{
    if (GameObject* creature = piece.GetCreature())
        if (IWeatherHost* host = IWeatherHost::Get())
            host->ReleaseCreature(*creature, velocity);
    piece.SetCreature(nullptr);
    piece.creatureId = 0;
}

// ---- Catching ----

bool TornadoEntity::InFunnel(const vec2f& point) const
{
    const vec2f& at = GetTransform()->GetPosition();
    return point.y > at.y - m_height && point.y < at.y && std::fabs(point.x - at.x) < RadiusAt(at.y - point.y);
}

Entity* TornadoEntity::FindDropped(uint64_t id) const
{
    const World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const IWeatherHost* host = IWeatherHost::Get();
    // An id of 0 stands for no drop and is not looked up. A drop already marked as destroyed
    // counts as missing too.
    Entity* entity = world && host && id != 0 ? host->FindDrop(*world, id) : nullptr;
    return entity && !entity->IsDestroyed() ? entity : nullptr;
}

void TornadoEntity::ResolvePendingCaptures()
{
    // Cleared first because one attempt is made for each id. What is not found now has its id set
    // to 0 and is not searched for again.
    m_pendingCaptures = false;
    // A carried drop that no longer exists leaves its piece empty.
    for (TornadoPiece& piece : m_pieces)
    {
        // The test for an empty pointer leaves creatures that are already held alone, so they are
        // not caught a second time.
        if (piece.creatureId != 0 && !piece.GetCreature())
        {
            IWeatherHost* host = IWeatherHost::Get();
            piece.SetCreature(host ? host->CatchCreatureById(piece.creatureId) : nullptr);
            if (!piece.GetCreature())
                piece.creatureId = 0;
        }
        if (piece.entityId != 0 && !piece.entity)
        {
            piece.entity = FindDropped(piece.entityId);
            if (piece.entity && IWeatherHost::Get())
                IWeatherHost::Get()->SetDropCaptured(*piece.entity, true);
            else
                piece.entityId = 0;
        }
    }
}

// Marks the drop as captured, hangs it on a new piece and, on the owning peer of a network game,
// announces it. A remote copy comes here through the received catch parameter and does not send it
// back.
void TornadoEntity::CaptureEntity(Entity* entity)
{
    IWeatherHost* host = IWeatherHost::Get();
    if (!entity || !host)
        return;
    host->SetDropCaptured(*entity, true);
    AddPiece();
    TornadoPiece& piece = m_pieces.back();
    // The piece starts at the drop's own height plus a small lift, so the drop is picked up where
    // it lies instead of being pulled in from the bottom of the funnel.
    piece.height = std::fabs(entity->GetTransform()->GetPosition().y - GetTransform()->GetPosition().y) + kCatchLift;
    piece.entity = entity;
    piece.entityId = entity->GetIdentifier();
    if (OwnsTheWorld() && GameSession::IsNetworkGame())
        SetParam(kCatchParam, IdValue(piece.entityId), true);
}

// The owner passes true to announce the throw. The receiving side passes false, as it is acting on
// that very message.
void TornadoEntity::ThrowEntity(TornadoPiece& piece, bool tellPeers)
{
    Entity* entity = piece.entity.Get();
    if (!entity)
        return;
    if (IWeatherHost* host = IWeatherHost::Get())
        host->ThrowDrop(*entity, vec2f(piece.angle > 180.0f ? kThrowSpeed : -kThrowSpeed, kThrowLift));
    // The id has to be sent before it is cleared below.
    if (tellPeers && GameSession::IsNetworkGame())
        SetParam(kFreeParam, IdValue(piece.entityId), true);
    piece.entity.Reset();
    piece.entityId = 0;
}

// Lets go of whatever the piece carries without throwing it, and does so without telling peers.
// Used when a piece has faded, when the tornado is destroyed and when a load replaces the pieces.
void TornadoEntity::ReleasePiece(TornadoPiece& piece)
{
    if (piece.entity)
        if (IWeatherHost* host = IWeatherHost::Get())
            host->SetDropCaptured(*piece.entity, false);
    piece.entity.Reset();
    piece.entityId = 0;
    ThrowCreature(piece, vec2f(0.0f, 0.0f));
}

bool TornadoEntity::TryCatch()
{
    // Nothing is caught until the funnel has reached full strength, while the timer still runs, or
    // after the life has ended.
    if (m_strength < 1.0f || m_catchTimer > 0.0f || lifetime <= 0.0f)
        return false;
    const Item* item = GetItem();
    // The timer restarts before the tries, so an attempt that finds nothing also waits the whole
    // interval. This keeps the searches over cells and drops from running on every frame.
    m_catchTimer = item ? item->properties.GetFloat(Prop_time, 0.0f, kDefaultCatchTime) : kDefaultCatchTime;
    // Creatures are caught on every peer; the rest only where the world is owned.
    if (CatchCreature())
        return true;
    if (!OwnsTheWorld())
        return false;
    // The first kind that succeeds ends the attempt: loose drops go before bushes, and bushes
    // before blocks and water.
    return CatchDropped() || CatchBush() || CatchLooseMatter();
}

bool TornadoEntity::CatchCreature()
{
    const World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    IWeatherHost* host = IWeatherHost::Get();
    if (!cells || !host)
        return false;
    uint64_t id = 0;
    GameObject* creature = host->CatchCreature(
        *world,
        [this, cells](const vec2f& at) {
            const CellPos cell = cells->PointToCell(at);
            return InFunnel(at) && !IsSheltered(vec2i(cell.x, cell.y));
        },
        id);
    if (!creature)
        return false;
    vec2f at;
    // Held where it stands; a new piece starts behind the funnel, where it is not seen.
    host->CarryCreature(*creature, vec2f(0.0f, 0.0f), 0.0f, 0.0f, CarriedVisibility(180.0f), at);
    AddPiece();
    TornadoPiece& piece = m_pieces.back();
    piece.height = std::fabs(at.y - GetTransform()->GetPosition().y) + kCatchLift;
    piece.SetCreature(creature);
    piece.creatureId = id;
    return true;
}

bool TornadoEntity::CatchDropped()
{
    const World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    const IWeatherHost* host = IWeatherHost::Get();
    if (!cells || !host)
        return false;
    // The same test as for creatures: in the funnel and not sheltered, judged by the cell the drop
    // is in.
    Entity* drop = host->FindFreeDrop(*world, [this, cells](const vec2f& at) {
        const CellPos cell = cells->PointToCell(at);
        return InFunnel(at) && !IsSheltered(vec2i(cell.x, cell.y));
    });
    if (!drop)
        return false;
    CaptureEntity(drop);
    return true;
}

bool TornadoEntity::CatchBush()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    IWeatherHost* host = IWeatherHost::Get();
    if (!cells || !host)
        return false;
    const int32_t cellSize = CellSizeOf(world);
    const vec2i& at = GetCellPos();
    const int32_t rows = static_cast<int32_t>(m_height) / cellSize;
    // Rows are searched from the ground up, so the lowest bush goes first.
    for (int32_t k = 0; k < rows; ++k)
    {
        // The width is cut to whole cells and the column loop leaves out its right end. A radius
        // of 57.6 with cells of 32 gives w = 1, which covers the tornado's own column and the one
        // to its left.
        const int32_t w =
            static_cast<int32_t>((RadiusAt(static_cast<float>(k * cellSize)) + 1.0f) / static_cast<float>(cellSize));
        const int32_t y = at.y - k;
        for (int32_t x = at.x - w; x < at.x + w; ++x)
        {
            const WorldCell* cell = cells->GetCell(x, y);
            if (!cell)
                continue;
            // The back layer is looked at only where the front one is empty; the same flag tells
            // the host which layer to uproot.
            const bool back = cell->front < 0;
            const BlockType* type = cells->GetBlockType(back ? cell->back : cell->front);
            if (!type || !type->HasPropertyOrBase(Prop_bush))
                continue;
            // The catch ends here, also when the bush drops nothing.
            std::vector<Entity*> drops;
            host->UprootBush(*world, CellPos{x, y}, back, drops);
            for (Entity* drop : drops)
                CaptureEntity(drop);
            return true;
        }
    }
    return false;
}

// A single matching property is enough. Such a cell is not just left in place: CatchLooseMatter
// also treats it as a shield for the cells below.
bool TornadoEntity::ResistsTheWind(const BlockType& type)
{
    for (int32_t property : {Prop_pyramid_block, Prop_tree, Prop_metallic, Prop_stone, Prop_stony, Prop_bricken,
                             Prop_table, Prop_light, Prop_tornado_resist})
        if (type.HasProperty(property))
            return true;
    return false;
}

// Goes through the funnel from the top row down, so that what is met first in a column can protect
// what lies under it. The pass ends at the first cell that gives something up.
bool TornadoEntity::CatchLooseMatter()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    Water* water = world ? Water::FindFor(*world) : nullptr;
    IWeatherHost* host = IWeatherHost::Get();
    if (!cells || !host)
        return false;
    const int32_t cellSize = CellSizeOf(world);
    const vec2i& at = GetCellPos();
    const int32_t rows = static_cast<int32_t>(m_height) / cellSize;
    const vec2f centreOffset(0.5f * static_cast<float>(cellSize), 0.5f * static_cast<float>(cellSize));
    // The widest row's columns bound the pass; each row takes its own width.
    std::vector<uint8_t> shielded;
    // The funnel is widest at its top, so starting there gives the shield list its full size at
    // once. Its middle, from which the columns are counted, then stays put for the narrower rows.
    for (int32_t k = rows - 1; k >= 0; --k)
    {
        const int32_t w =
            static_cast<int32_t>((RadiusAt(static_cast<float>(k * cellSize)) + 1.0f) / static_cast<float>(cellSize));
        if (shielded.size() < static_cast<size_t>(2 * w))
            shielded.resize(static_cast<size_t>(2 * w), 0);
        const int32_t y = at.y - k;
        for (int32_t x = at.x - w; x < at.x + w; ++x)
        {
            // Columns are kept by their offset from the tornado's.
            const size_t slot = static_cast<size_t>(x - at.x + static_cast<int32_t>(shielded.size() / 2));
            if (slot >= shielded.size() || shielded[slot])
                continue;
            const WorldCell* cell = cells->GetCell(x, y);
            if (!cell)
                continue;
            const CellPos pos{x, y};
            // What stands or lies here shields the cells below it.
            if (host->FindItemEntityAt(*world, pos))
                shielded[slot] = 1;
            const bool front = cell->front >= 0;
            // Like the item test above, this shields the cells below but does not skip the current
            // one, which may still be taken in this pass.
            if (front && cells->IsCellBlocked(x, y, false, false, CellPos{x, y - 1}))
                shielded[slot] = 1;
            // The front block is taken before the one behind it; the back layer has its turn only
            // where the front is empty.
            const int32_t candidate = front ? cell->front : cell->back;
            const BlockType* type = candidate >= 0 ? cells->GetBlockType(candidate) : nullptr;
            if (candidate < 0 || !type)
                continue;
            // Shelter is looked for from two rows higher, so neither the block itself nor the one
            // directly on it counts as its roof.
            if (ResistsTheWind(*type) || IsSheltered(vec2i(x, y - 2)))
            {
                shielded[slot] = 1;
                continue;
            }
            const vec2f centre =
                vec2f(static_cast<float>(x * cellSize), static_cast<float>(y * cellSize)) + centreOffset;
            if ((cells->GetCellFlags(x, y) & kBuiltCellFlag) == 0)
            {
                // A natural cell gives only its water.
                if (!water || !Water::CellHasWater(*world, pos))
                    continue;
                water->TakeFromBody(pos);
                water->ActivateCell(pos);
                // The pass ends here even if no drop could be spawned, since the water has already
                // been taken from the cell.
                if (Entity* drop = host->SpawnDrop(*world, water->GetWaterResourceIndex(), centre))
                    CaptureEntity(drop);
                return true;
            }
            // The first block type and those nested in it hold on more often.
            if ((type->id == 0 || type->parentId == 0) && Random::Float() > kBaseBlockChance)
            {
                shielded[slot] = 1;
                continue;
            }
            if (host->CheckDigPlacement(*world, pos) != kPlacementReady)
            {
                shielded[slot] = 1;
                continue;
            }
            if (Entity* drop = host->TakeBuiltBlock(*world, pos, !front))
                CaptureEntity(drop);
            return true;
        }
    }
    return false;
}

void TornadoEntity::UpdateSound()
{
    Sounds* sounds = Sounds::InstanceIfExists();
    const vec2f& at = GetTransform()->GetPosition();
    const vec2f centre(at.x, at.y - m_height / 2.0f);
    if (lifetime > 0.0f)
    {
        // The sound is moved along with the middle of the funnel. Until one has started, the start
        // is tried again on each frame; its extent is the funnel's full width at the top by its
        // height.
        if (m_sound)
            m_sound->SetPosition(centre);
        else if (const Item* item = GetItem(); item && sounds && item->properties.HasFlag(Prop_sound))
            m_sound = sounds->Play(item->properties.GetString(Prop_sound), centre,
                                   vec2f(2.0f * RadiusAt(m_height), m_height));
        return;
    }
    if (m_sound)
    {
        m_sound->SetPosition(centre);
        if (sounds)
            sounds->FadeOutInstance(m_sound.Get(), kEndFade);
        // Giving up the reference leaves the ten-second fade to run its course. Otherwise the
        // destructor would stop the sound with its own shorter fade.
        m_sound.Reset();
    }
}

void TornadoEntity::UpdateTravel(float dt)
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    const IWeatherHost* host = IWeatherHost::Get();
    if (!cells || !host)
        return;
    const vec2i& cell = GetCellPos();
    // Smaller rows are higher, so the minimum keeps the target from going below the horizon row
    // where the ground lies deeper.
    const int32_t target = std::min(host->GetTornadoGroundRow(*world, cell.x), cells->GetHorizonRow());
    // Two rows too high gives 60 units a second downwards, and two rows too low the same upwards.
    // The speed drops to zero in the target row.
    const float rise = static_cast<float>(target - cell.y) * kGroundFollowRate;
    if (!GameSession::IsNetworkGame())
    {
        const vec2f& at = GetTransform()->GetPosition();
        SetPosition(at.x + m_speed * dt, at.y + rise * dt);
    }
    else
    {
        // The host moves and sends its position; a remote copy follows what it receives.
        if (!m_positionSync)
        {
            const BaseIdentifierItem* identity = GetIdentity();
            // Created on the first travel step of a network game. The callback keeps a bare
            // pointer to this tornado, which holds because the tornado owns the sync object.
            m_positionSync = std::make_unique<NetPositionSync>(
                identity ? identity->GetIdentifier() : 0, kSyncSamples, kSyncSnapDistance, kSyncInterval,
                NetPositionSync::kMessageId, [this](const vec2f& position) { SetPosition(position.x, position.y); });
        }
        if (OwnsTheWorld())
        {
            const vec2f& at = GetTransform()->GetPosition();
            SetPosition(at.x + m_speed * dt, at.y + rise * dt);
            // The sync gets the position after the move, so that the peers are sent where the
            // tornado is now.
            m_positionSync->SetPosition(GetTransform()->GetPosition());
            m_positionSync->Send(dt);
        }
        else
        {
            m_positionSync->Apply(dt);
        }
    }
    // This also runs on remote copies, although their position comes from the network, because
    // CarryCreature reads the throwing side from the sign of the speed.
    const auto [left, right] = host->GetLandRange(*world);
    const int32_t column = GetCellPos().x;
    // The direction turns only when the tornado is heading outwards. Testing the column alone
    // would flip it again on each frame spent inside the edge strip.
    if ((m_speed < 0.0f && column < left + kEdgeColumns) || (m_speed > 0.0f && column > right - kEdgeColumns))
        m_speed = -m_speed;
}

void TornadoEntity::DrawImage(float dx, float dy, int32_t)
{
    const Item* item = GetItem();
    engDraw* draw = engDraw::Instance();
    if (!item || item->images.empty() || !draw)
        return;
    const vec2f& at = GetTransform()->GetPosition();
    const vec2f origin(at.x + dx, at.y + dy + kDrawDrop);
    const float z = Scale::GetZoom();
    const float height = std::max(m_height, 1.0f);
    const auto drawPiece = [&](const TornadoPiece& piece, float share) {
        // The remainder keeps the index within the list, even if the piece was given its number
        // when the item had a different set of images.
        qoMPImage* image = item->images[static_cast<size_t>(piece.image) % item->images.size()].Get();
        if (!image)
            return;
        float alpha = m_strength * piece.alpha * share;
        if (piece.fade >= 0.0f)
            alpha *= piece.fade;
        draw->SetColorRGBA(255, 255, 255, static_cast<int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        // Pieces grow as they climb, mostly in width. One of size 3 is 1.5 by 3 at the ground and
        // 6.5 by 4 at the top, before the zoom.
        image->DrawScaled(
            vec2f(z * (origin.x + piece.x), z * (origin.y + piece.y)), 0.0f,
            vec2f((piece.size / 2.0f + 5.0f * piece.height / height) * z, (piece.size + piece.height / height) * z), 0);
    };
    // The far side's high pieces first, then the near side.
    for (const TornadoPiece& piece : m_pieces)
        if (piece.angle >= 40.0f && piece.angle <= 140.0f && piece.height >= 600.0f)
            drawPiece(piece, 1.0f);
    for (const TornadoPiece& piece : m_pieces)
        if (piece.angle > 180.0f)
            drawPiece(piece, NearSideShare(piece.angle));
}

void TornadoEntity::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    // Zero life stops new pieces and catches here, and the remaining ones then fade out as they do
    // on the owning peer.
    if (nameHash == kFinishParam && value != 0)
        lifetime = 0.0f;
}

void TornadoEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    // The two drop parameters are handled here and do not reach the base class; other names are
    // passed on unchanged.
    if (nameHash != kCatchParam && nameHash != kFreeParam)
    {
        NetworkParamsManager::OnNetParamReceived(nameHash, value);
        return;
    }
    if (value.kind != NetParamValue::kIntPair)
        return;
    const uint64_t id = IdOf(value);
    IWeatherHost* host = IWeatherHost::Get();
    Entity* entity = FindDropped(id);
    if (!host || !entity)
        return;
    if (nameHash == kCatchParam)
    {
        // A drop that is already captured is left alone, so a repeated message does not hang it on
        // a second piece.
        if (!host->IsDropCaptured(*entity))
            CaptureEntity(entity);
        return;
    }
    for (TornadoPiece& piece : m_pieces)
        if (piece.entity && piece.entityId == id)
            ThrowEntity(piece, false);
    host->ThrowDrop(*entity, vec2f(0.0f, kThrowLift));
}

// ---- The record ----

void TornadoEntity::SaveState(IByteStream& stream)
{
    for (float value : {m_strength, m_speed, m_spin, m_height, size, lifetime})
        FileUtils::WriteFloat32(stream, value);
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_pieces.size()));
    for (const TornadoPiece& piece : m_pieces)
    {
        for (float value : {piece.height, piece.alpha, piece.angle, piece.speedFactor, piece.fade, piece.size})
            FileUtils::WriteFloat32(stream, value);
        FileUtils::WriteRaw64(stream, piece.creatureId);
        FileUtils::WriteRaw64(stream, piece.entityId);
    }
    ItemEntity::SaveState(stream);
}

bool TornadoEntity::LoadState(IByteStream& stream)
{
    // Values are read into locals first, so a record that breaks off in this part leaves the
    // current strength, life and pieces as they were. The life starts from the present one, which
    // is what records older than that field keep.
    float strength = 0.0f, speed = 0.0f, spin = 0.0f, height = 0.0f, baseRadius = 0.0f, life = lifetime;
    if (!FileUtils::ReadFloat32(stream, strength) || !FileUtils::ReadFloat32(stream, speed) ||
        !FileUtils::ReadFloat32(stream, spin) || !FileUtils::ReadFloat32(stream, height) ||
        !FileUtils::ReadFloat32(stream, baseRadius))
        return false;
    if (FileUtils::GetLoadVersion() >= SaveVersion::kTornadoLife && !FileUtils::ReadFloat32(stream, life))
        return false;
    int32_t count = 0;
    // The count is checked against the stream before it is used to reserve memory, so a damaged
    // number does not turn into a huge allocation.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kPieceRecordBytes))
        return false;
    std::vector<TornadoPiece> pieces;
    pieces.reserve(static_cast<size_t>(count));
    const Item* item = GetItem();
    for (int32_t i = 0; i < count; ++i)
    {
        TornadoPiece piece;
        if (!FileUtils::ReadFloat32(stream, piece.height) || !FileUtils::ReadFloat32(stream, piece.alpha) ||
            !FileUtils::ReadFloat32(stream, piece.angle) || !FileUtils::ReadFloat32(stream, piece.speedFactor) ||
            !FileUtils::ReadFloat32(stream, piece.fade) || !FileUtils::ReadFloat32(stream, piece.size) ||
            !FileUtils::ReadRaw64(stream, piece.creatureId) || !FileUtils::ReadRaw64(stream, piece.entityId))
            return false;
        // Angles outside the circle would never come round; the record's own values stay.
        if (!std::isfinite(piece.angle) || piece.angle < 0.0f || piece.angle >= 360.0f)
            piece.angle = std::isfinite(piece.angle) ? std::fmod(std::fabs(piece.angle), 360.0f) : 180.0f;
        piece.image = Random::Int(item ? static_cast<int>(item->images.size()) : 0);
        // Once one piece has an id the flag stays set; the next Update then looks up the objects.
        m_pendingCaptures = m_pendingCaptures || piece.entityId != 0 || piece.creatureId != 0;
        pieces.push_back(std::move(piece));
    }
    m_strength = strength;
    m_speed = speed;
    m_spin = spin;
    m_height = height;
    size = baseRadius;
    lifetime = life;
    // The old pieces must let go of their drops and creatures before the list is replaced, or
    // these would stay marked as captured with no piece to free them.
    for (TornadoPiece& piece : m_pieces)
        ReleasePiece(piece);
    m_pieces = std::move(pieces);
    // The base part follows the pieces, as SaveState wrote it. If it fails, the tornado's own
    // values have already been replaced.
    return ItemEntity::LoadState(stream);
}
