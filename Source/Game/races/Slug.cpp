// The slug: its surfaces, edge wraps and corner turns, the crawl in pulses, pauses, knocks,
// fleeing hits, its animations and its record.
#include "Source/Game/races/Slug.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{
// Moves a slug over the four faces of solid blocks and handles its pauses, falls and death. Update
// runs the timers and death tests, lets the animation chosen in OnAnimationEvent open and close
// walking, pins the body to its face, then acts by movement state and ends with the physics. Crawl
// changes face through the tables EdgeWrap and CornerTurn, whose result ApplyTurn carries out.
// These share m_surface and m_direction; a new direction must be stored before SetSurface, which
// derives the facing from it. The constant below registers the species during static
// initialisation.
[[maybe_unused]] const bool s_slugRow = MonstersManager::RegisterSpecies(
    Slug::kKind, [](const String& kind, World* world) -> Creature* { return new Slug(kind, world); });

// A range "a-b" or "a|b"; a single number stands for both ends.
std::pair<float, float> SlugTourRange(const String& text)
{
    // The search starts at index 1, so a leading minus belongs to the first number: "60-300"
    // splits into 60 and 300, while "-5" has no separator and gives -5 for both ends.
    const std::string value(text.c_str());
    const size_t split = value.find_first_of("-|", 1);
    if (split == std::string::npos)
    {
        const float one = XmlParam::TextToFloat(value.c_str());
        return {one, one};
    }
    return {XmlParam::TextToFloat(value.substr(0, split).c_str()),
            XmlParam::TextToFloat(value.substr(split + 1).c_str())};
}

bool IsSlugWall(int32_t surface) { return surface == Slug::kWallLeft || surface == Slug::kWallRight; }
bool IsSlugSurface(int32_t surface) { return surface >= Slug::kCeiling && surface <= Slug::kWallRight; }
} // namespace

// ---- The surface tables ----

bool Slug::EdgeWrap(int32_t surface, int32_t d, vec2i& testOffset, Turn& turn)
{
    // y grows downwards, so d > 0 means right on floor and ceiling, and down on the walls. A slug
    // creeping right (d = 1) past the end of its floor has an open cell below it; it takes the
    // side of the block it left, which now lies to its left: kWallLeft, direction 1 (down),
    // shifted down. The test offset of each surface equals its SupportOffset.
    switch (surface)
    {
    case kFloor:
        testOffset = vec2i(0, 1);
        turn = Turn{d <= 0 ? kWallRight : kWallLeft, 1, vec2i(0, 1)};
        return true;
    case kWallRight:
        testOffset = vec2i(1, 0);
        turn = Turn{d <= 0 ? kFloor : kCeiling, 1, vec2i(1, 0)};
        return true;
    case kWallLeft:
        testOffset = vec2i(-1, 0);
        turn = Turn{d <= 0 ? kFloor : kCeiling, -1, vec2i(-1, 0)};
        return true;
    case kCeiling:
        testOffset = vec2i(0, -1);
        turn = Turn{d <= 0 ? kWallRight : kWallLeft, -1, vec2i(0, -1)};
        return true;
    default: return false;
    }
}

bool Slug::CornerTurn(int32_t surface, int32_t d, Turn& turn)
{
    // The inner corner: the slug leaves its own face for the wall ahead, so each shift points away
    // from the old support, the reverse of EdgeWrap. Going right on the floor (d = 1) gives
    // kWallRight, direction -1 (up) and the shift (0, -1).
    switch (surface)
    {
    case kFloor: turn = Turn{d > 0 ? kWallRight : kWallLeft, -1, vec2i(0, -1)}; return true;
    case kWallLeft: turn = Turn{d > 0 ? kFloor : kCeiling, 1, vec2i(1, 0)}; return true;
    case kCeiling: turn = Turn{d > 0 ? kWallRight : kWallLeft, 1, vec2i(0, 1)}; return true;
    case kWallRight: turn = Turn{d > 0 ? kFloor : kCeiling, -1, vec2i(-1, 0)}; return true;
    default: return false;
    }
}

vec2i Slug::SupportOffset(int32_t surface)
{
    switch (surface)
    {
    case kCeiling: return vec2i(0, -1);
    case kFloor: return vec2i(0, 1);
    case kWallLeft: return vec2i(-1, 0);
    case kWallRight: return vec2i(1, 0);
    default: return vec2i(0, 0);
    }
}

// ---- Construction and parameters ----

Slug::Slug(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeSlug);
    SetBaseDrawLayer(kRenderLayer);
    // It clings from the start; Update turns gravity on once nothing carries it.
    SetGravity(false);
}

Slug::~Slug() = default;

TiXmlElement* Slug::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (definition)
    {
        // Seconds between reversals, kept when the entry is missing or empty.
        std::pair<float, float> tour{60.0f, 300.0f};
        const String text = XmlParam::ReadString(definition, "params/tour_time", String());
        if (!text.empty())
            tour = SlugTourRange(text);
        // Rounds to the nearest whole second, halves upwards: 60.5 becomes 61.
        m_tourMin = static_cast<int32_t>(std::floor(tour.first + 0.5f));
        m_tourMax = static_cast<int32_t>(std::floor(tour.second + 0.5f));
        m_alwaysMoving = XmlParam::ReadBool(definition, "params/dont_use_speed_events", false);
    }
    // Taken before SetSurface swaps the extents for a wall. SetSurface works from this base and
    // not from the current size, so repeated changes of face do not add up.
    m_baseWidth = GetWidth();
    m_baseHeight = GetHeight();
    return definition;
}

void Slug::SetSurface(int32_t surface)
{
    m_surface = surface;
    const int32_t d = m_direction;
    BBox& box = GetMutableBounds();
    switch (surface)
    {
    case kCeiling:
    case kFloor:
        // The half turn on the ceiling also mirrors the picture left to right, so the facing there
        // is the reverse of the direction: d = 1 gives facing 1 on the floor and -1 on the
        // ceiling.
        SetRotation(surface == kCeiling ? 180.0f : 0.0f);
        if (surface == kCeiling)
            SetFacing(static_cast<int8_t>(d <= 0 ? 1 : -1));
        else
            SetFacing(static_cast<int8_t>(d > 0 ? 1 : -1));
        SetSize(m_baseWidth, m_baseHeight);
        // The box is lower than the body here: a base of 40 by 20 gets a box of 40 by 13.
        box.SetSize(static_cast<float>(m_baseWidth), 0.65f * static_cast<float>(m_baseHeight));
        break;
    case kWallLeft:
    case kWallRight:
        SetRotation(surface == kWallLeft ? -90.0f : 90.0f);
        if (surface == kWallLeft)
            SetFacing(static_cast<int8_t>(d > 0 ? 1 : -1));
        else
            SetFacing(static_cast<int8_t>(d <= 0 ? 1 : -1));
        // On a wall the body stands on end, so the extents change places, 40 by 20 becoming 20 by
        // 40, and the box takes the full size.
        SetSize(m_baseHeight, m_baseWidth);
        box.SetSize(static_cast<float>(m_baseHeight), static_cast<float>(m_baseWidth));
        break;
    default: break;
    }
}

// ---- Helpers ----

bool Slug::IsBlocked(const vec2i& cell) const
{
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    if (!grid)
        return false;
    // Beyond the map counts as solid, so a slug at the border does not wrap round into the
    // outside.
    if (!grid->IsInside(cell.x, cell.y))
        return true;
    return grid->IsCellBlocked(cell.x, cell.y, true, false, CellPos{cell.x, cell.y});
}

vec2i Slug::CellOfPosition() const
{
    const int32_t s = static_cast<int32_t>(CellSize());
    const vec2f p = GetExactPosition();
    // Both steps round towards zero: with cells of 50, x = 120 gives column 2, and x = -20 gives
    // column 0, not -1.
    return vec2i(static_cast<int32_t>(std::trunc(p.x)) / s, static_cast<int32_t>(std::trunc(p.y)) / s);
}

bool Slug::IsFinished(int32_t animation) const
{
    const IAnimation* played = GetAnimation(animation);
    // A missing animation counts as finished, so the death sequence cannot wait for one the kind
    // does not have.
    return !played || played->IsFinished();
}

void Slug::PlayOnce(int32_t animation)
{
    SetAnimationIndex(animation);
    if (IAnimation* played = GetAnimation(animation))
        played->Play(false);
}

void Slug::PlayLooped(int32_t animation)
{
    // Called every frame while crawling; without this return the loop would start again each time.
    if (GetAnimationIndex() == animation)
        return;
    SetAnimationIndex(animation);
    if (IAnimation* played = GetAnimation(animation))
        played->Play(true);
}

void Slug::FollowPositionCell()
{
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    const vec2i cell = CellOfPosition();
    if (grid && grid->IsInside(cell.x, cell.y) && !(cell == GetCell()))
    {
        // The exact position is put back after SetCell, so the slug changes cell without jumping.
        const vec2f keep = GetExactPosition();
        SetCell(cell.x, cell.y);
        SetExactPosition(keep);
    }
}

void Slug::ApplyTurn(const Turn& turn)
{
    // Half the length comes from the base width, because on a wall GetWidth() gives the base
    // height instead.
    const float half = static_cast<float>(m_baseWidth / 2);
    vec2f p = GetExactPosition();
    p.x += static_cast<float>(turn.shift.x) * half;
    p.y += static_cast<float>(turn.shift.y) * half;
    SetExactPosition(p);
    // Must precede SetSurface, which reads the direction to choose the facing.
    m_direction = turn.direction;
    SetSurface(turn.surface);
}

// ---- The frame ----

void Slug::UpdatePulse()
{
    if (GetAnimationIndex() != kAnimMove)
    {
        SetWalks(false);
        return;
    }
    // With this flag the animation's events are not consulted: the slug walks for as long as the
    // move animation is selected.
    if (m_alwaysMoving)
    {
        SetWalks(true);
        return;
    }
    IAnimation* move = GetAnimation(kAnimMove);
    if (!move)
        return;
    const String& event = move->GetEvent();
    if (event == String("b"))
    {
        // Cleared so that one event acts once and not again in the next frame.
        move->ClearEvent();
        SetWalks(true);
    }
    else if (event == String("e"))
    {
        move->ClearEvent();
        SetWalks(!Walks());
    }
}

void Slug::SnapToSurface()
{
    // A knocked or pushed slug must be free to leave its face; snapping would pull it back each
    // frame.
    if (GetState() == kStateKnocked || !(GetPushVelocity() == vec2f(0.0f, 0.0f)))
        return;
    const int32_t c = static_cast<int32_t>(CellSize());
    const vec2i cell = GetCell();
    vec2f p = GetExactPosition();
    switch (m_surface)
    {
    // Only the axis across the face is set; the one along it belongs to the crawl. With cells of
    // 50, row 3 and a height of 20, the floor puts the centre at 200 - 10 = 190 and the ceiling at
    // 150 + 10 = 160.
    case kFloor: p.y = static_cast<float>((cell.y + 1) * c - GetHeight() / 2); break;
    case kCeiling: p.y = static_cast<float>(cell.y * c + GetHeight() / 2); break;
    case kWallLeft: p.x = static_cast<float>(cell.x * c + GetWidth() / 2); break;
    case kWallRight: p.x = static_cast<float>((cell.x + 1) * c - GetWidth() / 2); break;
    default: return;
    }
    SetExactPosition(p);
}

void Slug::Update(float dt)
{
    RunFirstUpdate(dt);
    // 1: the base steps.
    UpdateAnimations(dt);
    UpdateAffecters(dt);
    UpdateIdleCountdown(dt);
    OnAnimationEvent(dt);
    UpdateMissileHits();
    // A life time of -1 means no limit. The test for the dead state keeps Die from running again
    // on a dead slug.
    if (GetLifeTime() != -1.0f && GetState() != kStateDead)
    {
        SetLifeTime(GetLifeTime() - dt);
        if (GetLifeTime() <= 0.0f)
            Die();
    }
    // 2: the kill timer of a slug shut into a pocket.
    if (m_killTimer != kNoKillTimer && GetState() != kStateDead)
    {
        m_killTimer -= dt;
        if (m_killTimer <= 0.0f)
            Die();
    }
    // 3
    if (GetState() == kStateDead)
    {
        // The animation steps above have already run, so a dead slug still plays out its death
        // while crawl and physics are skipped.
        SyncTransform();
        return;
    }
    // 4: shut inside a block or below the world.
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    // IsBlocked would not serve here: it calls cells outside the map blocked, which would kill a
    // slug that has merely passed a side border.
    const vec2i own = GetCell();
    if ((grid && grid->IsInside(own.x, own.y) &&
         grid->IsCellBlocked(own.x, own.y, true, false, CellPos{own.x, own.y})) ||
        (grid && own.y > grid->GetHeight()))
    {
        Die();
        SyncTransform();
        return;
    }
    // 5: the crawl pulse.
    UpdatePulse();
    // 7: on its surface.
    SnapToSurface();
    // 8
    FollowPositionCell();
    // 9: by movement state.
    switch (GetState())
    {
    case kStateCrawl: Crawl(dt); break;
    case kStateLanded:
        // A slug that lands always starts afresh on the floor, whatever face it held before. The
        // return leaves out the gravity test and the physics for this frame.
        SetGravity(false);
        SetWalks(false);
        // Maps a draw of 0 or 1 to direction -1 or 1.
        m_direction = 2 * Random::Int(2) - 1;
        SetFacing(static_cast<int8_t>(m_direction));
        m_reverseTimer = static_cast<float>(Random::Range(m_tourMin, m_tourMax));
        SetState(kStateCrawl);
        SetSurface(kFloor);
        SyncTransform();
        return;
    // Set in each knocked frame, so that the fall leads to the landed case above and from there
    // back to crawling.
    case kStateKnocked: SetStateBeforeFall(kStateLanded); break;
    case kStateDead:
    case kStateRest: break;
    default:
        // Any other state is left only when no push remains; until then the slug keeps it and
        // gravity acts.
        if (GetPushVelocity() == vec2f(0.0f, 0.0f))
        {
            m_direction = 2 * Random::Int(2) - 1;
            m_reverseTimer = static_cast<float>(Random::Range(m_tourMin, m_tourMax));
            ResetToIdle(Random::Float(), 0, kStateCrawl, false);
            SetSurface(m_surface);
        }
        break;
    }
    // 10: gravity when nothing carries it.
    if (!(GetPushVelocity() == vec2f(0.0f, 0.0f)) || !IsBlocked(GetCell() + SupportOffset(m_surface)) ||
        !IsSlugSurface(m_surface))
        SetGravity(true);
    // 11
    UpdatePhysics(std::min(dt, kMaxMoveStep));
    EnergyUI::SetValue(dt, GetHealth());
    if (GetHealth() <= 0.0f && GetState() != kStateDead)
        Die();
    SyncTransform();
}

void Slug::Crawl(float dt)
{
    // a: reversal.
    m_reverseTimer -= dt;
    if (m_reverseTimer <= 0.0f)
    {
        // Direction and facing flip together, which keeps the pairing SetSurface made on every
        // face.
        m_direction = -m_direction;
        SetFacing(static_cast<int8_t>(-GetFacing()));
        m_reverseTimer = static_cast<float>(Random::Range(m_tourMin, m_tourMax));
    }
    // b: a pause, one chance in ten each second.
    m_pauseCheckTimer -= dt;
    if (m_pauseCheckTimer <= 0.0f)
    {
        // Restarted at a full second, so at most one draw is made per frame, however long the
        // frame.
        m_pauseCheckTimer = 1.0f;
        if (Random::Int(10) == 5)
        {
            // Stopped by hand, because the return skips the velocity set at the end. The pause
            // lasts from 1 to 3 seconds.
            SetVelocity(vec2f(0.0f, 0.0f));
            ResetToIdle(1.0f + 2.0f * Random::Float(), 0, kStateCrawl, false);
            return;
        }
    }
    // The edge is tested once per cell entered, not in every frame.
    const vec2i cell = GetCell();
    // c: over the edge of its block.
    if (!(cell == m_edgeTestCell))
    {
        vec2i offset;
        Turn turn;
        if (EdgeWrap(m_surface, m_direction, offset, turn) && !IsBlocked(cell + offset))
            ApplyTurn(turn);
    }
    // d: round the corner of a wall ahead.
    const int32_t blocked = IsSlugWall(m_surface) ? GetStuckFramesY() : GetStuckFramesX();
    if (IsSlugSurface(m_surface) && blocked > 2)
    {
        // Cleared so that frames counted against the old wall cannot set off a second turn on the
        // new face. The count was read after a possible wrap, so it is that of the axis the slug
        // now moves along.
        ResetStuckFrames();
        Turn turn;
        if (CornerTurn(m_surface, m_direction, turn))
            ApplyTurn(turn);
    }
    // e: the cell again from the position (a wrap or turn moved it), as the edge-test cell too.
    FollowPositionCell();
    // Stored after any wrap or turn, so the cell just reached is not tested for an edge until the
    // slug enters another.
    m_edgeTestCell = GetCell();
    // f: the own velocity along the surface.
    vec2f velocity(0.0f, 0.0f);
    const float speed = static_cast<float>(m_direction * GetClimbSpeed());
    if (m_surface == kFloor || m_surface == kCeiling)
        velocity.x = speed;
    else if (IsSlugWall(m_surface))
        velocity.y = speed;
    SetVelocity(velocity);
}

void Slug::OnAnimationEvent(float dt)
{
    (void)dt;
    switch (GetState())
    {
    case kStateCrawl:
    case kStateCentring:
    case kStateToLeftSide:
    case kStateToRightSide:
        // A kind without an escape animation flees with the move animation.
        PlayLooped(GetActivity() == kActivityFleeing && GetAnimation(kAnimEscape) ? kAnimEscape : kAnimMove);
        break;
    case kStateDead:
        if (GetAnimationIndex() == kAnimDies)
        {
            if (IsFinished(kAnimDies))
            {
                // Without an end animation only the index is set; the next frame finds it finished
                // and marks the slug removable.
                if (GetAnimation(kAnimDiesEnd))
                    PlayOnce(kAnimDiesEnd);
                else
                    SetAnimationIndex(kAnimDiesEnd);
            }
        }
        else if (GetAnimationIndex() == kAnimDiesEnd)
        {
            if (IsFinished(kAnimDiesEnd))
                MarkRemovable();
        }
        else if (GetAnimation(kAnimDies))
            PlayOnce(kAnimDies);
        else if (GetAnimation(kAnimDiesEnd))
            PlayOnce(kAnimDiesEnd);
        else
            SetAnimationIndex(kAnimDiesEnd);
        break;
    case kStateRest:
        // Chosen once on entering the rest and then kept, as either index fails this test.
        if (GetAnimationIndex() != kAnimIdle && GetAnimationIndex() != kAnimStop)
        {
            int32_t have[2];
            int32_t count = 0;
            for (int32_t id : {kAnimIdle, kAnimStop})
                if (GetAnimation(id))
                    have[count++] = id;
            if (count > 0)
                PlayLooped(have[std::rand() % count]);
        }
        break;
    default: SetAnimationIndex(kAnimStop); break;
    }
    RefreshEquipmentSlots(false);
}

// ---- Hits ----

void Slug::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    if (attacker)
    {
        // Turns away along the axis of the face: on the floor at x = 120 with the attacker at x =
        // 100 the direction becomes 1, to the right. Equal coordinates give -1.
        const vec2f own = GetExactPosition();
        const vec2f at = attacker->GetPosition();
        if (m_surface == kFloor || m_surface == kCeiling)
            m_direction = own.x > at.x ? 1 : -1;
        else if (IsSlugWall(m_surface))
            m_direction = own.y > at.y ? 1 : -1;
        // Same face, called for the facing that goes with the new direction.
        SetSurface(m_surface);
    }
    // Names Creature's version, so any override in Monster is passed over.
    Creature::ApplyDamage(attacker, damage, kind);
}

// ---- The record ----

void Slug::SaveState(IByteStream& stream)
{
    // The order and widths here must match LoadState field for field, since nothing in the record
    // names its fields.
    RecordIo io = RecordIo::Writer(stream);
    int32_t width = GetWidth();
    int32_t height = GetHeight();
    io.Int(m_surface).Int(m_direction).Float(m_reverseTimer);
    for (uint8_t& byte : m_reserved)
        io.Byte(byte);
    // The current extents, which are swapped on a wall, not the base size.
    io.Int(width).Int(height).Float(m_killTimer);
    GetBounds().Save(stream);
    int32_t marker = kRecordMarker;
    RecordIo::Writer(stream).Int(marker);
    Monster::SaveState(stream);
}

bool Slug::LoadState(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    int32_t width = 0;
    int32_t height = 0;
    // A surface code outside the table is kept as read and never used as an index.
    io.Int(m_surface).Int(m_direction).Float(m_reverseTimer);
    for (uint8_t& byte : m_reserved)
        io.Byte(byte);
    io.Int(width).Int(height).Float(m_killTimer);
    // Checked before the extents are used, so a short record does not resize the slug. The fields
    // read above may already have changed when false is returned.
    if (!io.Ok())
        return false;
    // A stored 0 falls back to the base extent, so LoadParams should have run before.
    SetSize(width != 0 ? width : m_baseWidth, height != 0 ? height : m_baseHeight);
    if (!GetMutableBounds().Load(stream, FileUtils::GetLoadVersion()))
        return false;
    int32_t marker = 0;
    if (!RecordIo::Reader(stream).Int(marker).Ok() || !Monster::LoadState(stream))
        return false;
    // The state is known only after the creature's part is read. A crawling slug first idles for
    // up to a second, so loaded slugs do not all set off together.
    if (GetState() == kStateCrawl)
        ResetToIdle(Random::Float(), 0, kStateCrawl, false);
    return true;
}
