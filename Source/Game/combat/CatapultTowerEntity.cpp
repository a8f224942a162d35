// The catapult tower's ring search, arc test, ball in the cup, states and record.
#include "Source/Game/combat/CatapultTowerEntity.h"

#include "Source/Game/combat/AniParabolaMove.h"
#include "Source/Game/combat/ArrowTowerEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/MathUtils.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <cmath>

// Runs a catapult tower that repeatedly searches a ring around itself for a dense group of hostile
// monsters, tests arcs to it and throws a ball along the first clear one. Update drives it all: on
// the owning machine Search picks the target point and apex and enters the attack state, whose
// skeleton events then make LoadBall put a ball in the cup and ThrowBall release it. Copies on
// other machines do not search; they take the aim point from a network parameter and the facing
// from a state message, and replay the same events with another ball template. Template values are
// read once, when Precache first succeeds, and must not overwrite a health that LoadState restored
// first.
REGISTER_GAME_OBJECT(CatapultTowerEntity)

const HashString CatapultTowerEntity::kAttack("attack");
const HashString CatapultTowerEntity::kDeath("death");

namespace
{
// The colony's own kinds the catapult never aims at: arrow towers, dwarves, tesla towers,
// catapults and pets.
constexpr int32_t kSpared[] = {ArrowTowerEntity::kTowerType, 1, 4121, CatapultTowerEntity::kTowerType, 1072};
// The cell flag of a cell the colony has not explored.
constexpr uint16_t kHiddenCell = 0x2;

// Sender and receiver must agree on this hash: Search sends the aim point under it and
// OnNetParamReceived accepts the point only when it matches.
uint32_t AimParamHash() { return HashString(CatapultTowerEntity::kAimParam).Hash(); }
} // namespace

CatapultTowerEntity::CatapultTowerEntity() { SetEffectShown(false); }

CatapultTowerEntity::~CatapultTowerEntity() = default;

void CatapultTowerEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    SetEffectShown(false);
    if (item)
        item->properties.Set(Prop_server_entity, 0, 0);
}

String CatapultTowerEntity::TemplateParam(const char* key) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(HashString(key)) : String();
}

bool CatapultTowerEntity::Precache()
{
    if (!PrecacheMedia())
        return false;
    // The flag is set before LoadParams runs, so a Precache call reached from inside it, for
    // example through IsStateOwnerReady, does not load the values twice.
    if (!m_paramsLoaded)
    {
        m_paramsLoaded = true;
        LoadParams();
    }
    return true;
}

void CatapultTowerEntity::LoadParams()
{
    if (const Item* item = GetItem())
    {
        AddStates(item->states);
        if (!item->states.empty())
            SetState(item->states.front().name);
    }
    // A loaded catapult keeps the health its record gave.
    if (!m_healthLoaded)
    {
        const float health = TemplateFloat(Prop_healt, 0.0f, kDefaultHealth);
        SetHealth(health);
        SetMaxHealth(health);
    }
    m_radius = ClampedInt(TemplateFloat(Prop_radius, 0.0f, kDefaultRadius));
    m_radius2 = ClampedInt(TemplateFloat(Prop_radius2, 0.0f, kDefaultRadius2));
    m_reloadTime = TemplateFloat(Prop_time, 0.0f, kDefaultTime);
}

int32_t CatapultTowerEntity::GetClan() const
{
    return IsReplica() && !NetworkHelper::HasAuthority() ? kClanOther : kClanColony;
}

// Refuses null, the catapult itself and the listed types, and allows every other type without
// looking at clan, health or distance. FindAimCell does its own filtering and does not come
// through here.
bool CatapultTowerEntity::CanAttack(const IEnemyBase* other) const
{
    if (!other || other == this)
        return false;
    const int32_t type = other->GetType();
    return std::find(std::begin(kSpared), std::end(kSpared), type) == std::end(kSpared);
}

int32_t CatapultTowerEntity::ComputeApex(const vec2f& point) const
{
    const vec2f from = GetTransform()->GetPosition();
    // Only the sideways distance counts: a target 100 units to the side gets no arc however far up
    // or down it lies.
    if (std::fabs(from.x - point.x) < kMinArcDistance)
        return 0;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // Positions count in the cells of the transforms (the world's cell size in play).
    const int32_t cellSize = std::max(1, GetTransform()->GetCellSize());
    // The apexes are tried in the order -120, -180, -240 and the first clear one wins, so a later
    // one is used only when those before it are blocked. Zero is the answer for no arc, so it must
    // not become an apex in the list.
    for (int32_t apex : kApexes)
    {
        // The flight sampled 30 times over its second; each step from one sample's cell into the
        // next must be free.
        AnimationContainer scratch;
        scratch.AddAnimation(
            new AniParabolaMove(from, point, 1.0f, static_cast<float>(apex) + std::min(from.y, point.y)));
        // Cell (0, 0) stands for no previous cell, so the first sample is not tested and only sets
        // the starting cell. Without a world nothing is tested and the first apex is returned.
        CellPos previous{0, 0};
        bool clear = true;
        for (int32_t i = 0; i < kArcSamples && clear; ++i)
        {
            scratch.UpdateAnimations(1.0f / static_cast<float>(kArcSamples));
            const vec2f sample = scratch.GetPosition();
            // World units become cells by integer division: with 60-unit cells, a sample at x =
            // 125.7 is cut to 125 and falls in cell 2.
            const CellPos cell{ClampedInt(std::trunc(sample.x)) / cellSize,
                               ClampedInt(std::trunc(sample.y)) / cellSize};
            if (!(previous.x == 0 && previous.y == 0) && world &&
                world->IsCellBlocked(cell.x, cell.y, false, false, previous))
                clear = false;
            previous = cell;
        }
        if (clear)
            return apex;
    }
    return 0;
}

vec2i CatapultTowerEntity::FindAimCell() const
{
    s_candidates.clear();
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return vec2i(0, 0);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i own = GetCellPos();
    // The squares are taken in 64 bits so that large template radii do not overflow. Both edges
    // belong to the ring: with radii 5 and 10 the limits are 25 and 100, so a monster 3 cells
    // across and 4 down, at 25, still counts.
    const int64_t inner = static_cast<int64_t>(m_radius) * m_radius;
    const int64_t outer = static_cast<int64_t>(m_radius2) * m_radius2;
    for (IEnemyBase* candidate : enemies->GetActive())
    {
        const int32_t hostility = candidate->GetHostility();
        if ((hostility != kHostile && hostility != 16) || candidate->GetClan() != kClanOther)
            continue;
        const vec2i cell = candidate->GetCell();
        if (world && world->TestCellFlags(cell.x, cell.y, kHiddenCell))
            continue;
        const int64_t distance = candidate->CellDistanceSqTo(own);
        if (distance < inner || distance > outer || !candidate->IsAlive())
            continue;
        s_candidates.push_back(candidate);
    }
    // A "count" of 2.5 asks for 3.
    if (s_candidates.empty() ||
        static_cast<float>(s_candidates.size()) < TemplateFloat(Prop_count, 0.0f, kDefaultCount))
        return vec2i(0, 0);
    // The group of each candidate: itself and those after it in the list close to it.
    size_t best = 0;
    int32_t bestCount = 0;
    for (size_t i = 0; i < s_candidates.size(); ++i)
    {
        int32_t count = 1;
        // Below 2 means the same cell or one sharing a side; a diagonal neighbour, at exactly 2,
        // is left out. As only later candidates are counted, three monsters in a row at x = 10, 11
        // and 12, listed in that order, give counts of 2, 2 and 1.
        for (size_t j = i + 1; j < s_candidates.size(); ++j)
            if (s_candidates[i]->CellDistanceSqTo(s_candidates[j]->GetCell()) < 2)
                ++count;
        // The strict comparison keeps the earliest candidate on a tie, so in that row the aim cell
        // is the one at x = 10.
        if (count > bestCount)
        {
            best = i;
            bestCount = count;
        }
    }
    return s_candidates[best]->GetCell();
}

void CatapultTowerEntity::Search()
{
    // The countdown restarts before anything can fail, so a search without a target or a clear arc
    // waits a full period before the next one.
    m_searchCountdown = m_reloadTime;
    m_targetPoint = vec2f(0.0f, 0.0f);
    const vec2i cell = FindAimCell();
    if (cell.x == 0 && cell.y == 0)
        return;
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    // Aims at the middle of the cell: cell (3, 2) with a size of 60 gives (210, 150).
    m_targetPoint =
        vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
    m_apex = ComputeApex(m_targetPoint);
    if (m_apex == 0)
        return;
    if (GameSession::IsNetworkGame())
        SetVec2Param(AimParamHash(), m_targetPoint.x, m_targetPoint.y, false);
    SetState(kAttack);
}

// The result depends on the skeleton's current pose, so it has to be asked for again as the
// animation moves. Without a skeleton or a "core_slot" the point half a cell down is used alone.
vec2f CatapultTowerEntity::CupPoint(int32_t direction) const
{
    const int32_t cellSize = GetTransform()->GetCellSize();
    vec2f point = GetTransform()->GetPosition() + vec2f(0.0f, static_cast<float>(cellSize / 2));
    const String slot = TemplateParam("core_slot");
    if (const SpineAniWrapper* skeleton = GetSkeleton(); skeleton && !slot.empty())
        point = point + skeleton->GetBonePosition(std::string_view(slot.c_str()), direction, 1.0f);
    return point;
}

void CatapultTowerEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    if (HasCrashed())
        return;
    Precache();
    SyncAnimationState();
    UpdateMissileHits();
    // The held ball is outside the world's list, so it has to be moved along with the cup here on
    // every update, on the owner and on copies alike.
    if (m_ball && GetSkeleton())
        m_ball->SetPosition(CupPoint(m_facingLeft ? -1 : 1));
    // A copy stops here: searching, turning and breaking up are decided by the owner.
    if (IsReplica())
    {
        if (IsState(kAttack))
        {
            PushNetworkSendSwitch();
            HandleBallEvents(kFakeBallTemplate);
            PopNetworkSendSwitch();
        }
        return;
    }
    SendDirtyParams();
    // Returning from this branch also keeps a dying catapult from searching, which could otherwise
    // put it back into the attack state.
    if (IsState(kDeath))
    {
        // A catapult without a skeleton has no death to wait for.
        const SpineAniWrapper* skeleton = GetSkeleton();
        if (!skeleton || skeleton->IsFinished())
        {
            CollectIntoStock(true);
            MarkDestroyed();
        }
        return;
    }
    if (IsState(kAttack))
    {
        // A target exactly above or below gives 0, facing right. The state is marked for sending
        // only when the facing changes.
        const uint8_t facing = m_targetPoint.x - GetTransform()->GetPosition().x < 0.0f ? 1 : 0;
        if (facing != m_facingLeft)
        {
            m_facingLeft = facing;
            m_stateDirty = true;
        }
        PushNetworkSendSwitch();
        HandleBallEvents(kBallTemplate);
        PopNetworkSendSwitch();
    }
    // The countdown keeps running during an attack, but no search starts until that state has
    // ended, so the target stays fixed for the whole throw. With a period of 1 second and a 3
    // second attack, the next search comes at once afterwards.
    m_searchCountdown -= dt;
    if (m_searchCountdown <= 0.0f && !IsState(kAttack))
        Search();
    SendState();
}

void CatapultTowerEntity::HandleBallEvents(const char* ballTemplate)
{
    const SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton)
        return;
    const String& event = skeleton->GetEvent();
    // Without this return, an event name missing from the template, which reads as an empty
    // string, would match a frame that has no event.
    if (event.empty())
        return;
    if (event == TemplateParam("charge_event"))
        LoadBall(ballTemplate);
    else if (event == TemplateParam("attack_event"))
        ThrowBall();
}

void CatapultTowerEntity::LoadBall(const char* ballTemplate)
{
    IGameWorld* world = IGameWorld::OfMutable(GetWorld());
    Item* ball = world ? world->FindItem(HashString(ballTemplate)) : nullptr;
    if (!ball)
        return;
    // The owner aims where it searched; a copy by the facing the owner sent.
    int32_t direction = m_facingLeft ? -1 : 1;
    if (!IsReplica())
    {
        const float side = m_targetPoint.x - GetTransform()->GetPosition().x;
        direction = side > 0.0f ? 1 : (side < 0.0f ? -1 : 0);
    }
    // The launched ball is recognised by the growth of the world's entity list. If nothing was
    // added, the method leaves the cup as it was.
    const size_t before = world->GetItemEntities().size();
    if (!MissileLaunch::Launch(CupPoint(direction), m_targetPoint, ball, this, nullptr, 1.0f,
                               static_cast<float>(m_apex)))
        return;
    const auto& placed = world->GetItemEntities();
    if (placed.size() <= before)
        return;
    // The ball waits in the cup, out of the world's list, so that its flight does not advance.
    if (m_ball)
        world->ReturnItemEntity(m_ball.Get());
    m_ball = world->TakeItemEntity(placed.back().Get());
    if (m_ball)
        m_ball->Update(0.0f);
}

void CatapultTowerEntity::ThrowBall()
{
    // An attack event without a loaded ball does nothing, not even a sound.
    if (!m_ball)
        return;
    // From where it lies in the cup to its target, on the arc it was given.
    if (auto* fireball = dynamic_cast<MFireball*>(m_ball.Get()))
        MFlyMagicBase::Launch(*fireball);
    // Back in the world's list the ball is updated again and flies. It is handed over while m_ball
    // still holds a reference, and clearing m_ball afterwards makes a second attack event
    // harmless.
    if (IGameWorld* world = IGameWorld::OfMutable(GetWorld()))
        world->ReturnItemEntity(m_ball.Get());
    m_ball = nullptr;
    if (Sounds* sounds = Sounds::InstanceIfExists())
    {
        const vec2f& at = GetTransform()->GetPosition();
        sounds->Play(String(kThrowSound), at, vec2f(0.0f, 0.0f));
        sounds->Play(String(kChargeSound), at, vec2f(0.0f, 0.0f));
    }
}

// Only changes the state; the removal follows in Update's death branch once the skeleton has
// finished. The test keeps a repeated call from starting the death again.
bool CatapultTowerEntity::OnCrash()
{
    if (!IsState(kDeath))
        SetState(kDeath);
    return false;
}

bool CatapultTowerEntity::HandleNetMessage(const uint8_t* data, size_t size)
{
    // A named parameter goes to the object's parameter list.
    if (data && size > 0 && data[0] == NetParamMessage::kId)
        return IEnemyBase::HandleNetMessage(data, size);
    uint64_t id = 0;
    uint8_t facing = 0;
    uint8_t pose = 0;
    if (!ArrowTowerEntity::ReadStateMessage(data, size, id, facing, pose))
        return false;
    // Reduced to 0 or 1, whatever non-zero byte arrived.
    m_facingLeft = facing != 0 ? 1 : 0;
    return true;
}

void CatapultTowerEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash != AimParamHash() || value.kind != NetParamValue::kFloatPair)
    {
        NetworkParamsManager::OnNetParamReceived(nameHash, value);
        return;
    }
    const vec2f point(value.AsFloat(), value.SecondAsFloat());
    // A point that is no number aims nowhere.
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    m_targetPoint = point;
    // Only the point travels over the network, so the copy works out the apex against its own
    // world. LoadBall needs both values when the charge event comes.
    m_apex = ComputeApex(m_targetPoint);
}

void CatapultTowerEntity::SendState()
{
    if (!m_stateDirty || !NetNotifyFlag || IsReplica() || !GameSession::IsNetworkGame())
        return;
    // Byte 0 holds the message kind, bytes 1 to 8 the identifier and byte 9 the facing, the layout
    // that HandleNetMessage reads through ArrowTowerEntity::ReadStateMessage.
    uint8_t record[ArrowTowerEntity::kStateMessageSize] = {};
    record[0] = ArrowTowerEntity::kStateMessage;
    NetBytes::PutU64(record + 1, GetIdentifier());
    record[9] = m_facingLeft;
    // The catapult has no pose: byte 10 stays 0.
    NetworkHelper::SendMessage(record, sizeof(record), false);
}

void CatapultTowerEntity::DrawImage(float dx, float dy, int32_t index)
{
    // Nothing is drawn, the held ball included, until the media are ready.
    if (!Precache())
        return;
    SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton || GetFirstFlag() == 0)
        BattleEntity::DrawImage(dx, dy, index);
    else
        DrawSkeletonFacing(*skeleton, dx, dy, m_facingLeft != 0);
    // The ball lies in the cup, drawn over the catapult.
    if (m_ball)
        m_ball->DrawImage(dx, dy, 0);
}

bool CatapultTowerEntity::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The upper bound is exclusive. This path leaves m_healthLoaded false, so LoadParams later
    // gives the catapult its full template health.
    if (version >= SaveVersion::kColonyTowersMissing && version < SaveVersion::kColonyTowers)
        return ItemEntity::LoadState(stream);
    if (!BattleEntity::LoadState(stream))
        return false;
    // The maximum comes from the template and must be set before the check below, which may copy
    // it into the health.
    SetMaxHealth(TemplateFloat(Prop_healt, 0.0f, kDefaultHealth));
    // A health that is no number would never end the catapult: it starts whole then.
    if (!std::isfinite(GetHealth()))
        SetHealth(GetMaxHealth());
    m_healthLoaded = true;
    return true;
}

IAnimation* CatapultTowerEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

// The template may rename a state's animation through a parameter with the state's name: if
// "attack" is set to "shoot", "shoot" is played, and without the parameter "attack" itself.
String CatapultTowerEntity::GetStateAnimationName(const HashString& state) const
{
    const String named = TemplateParam(state.Text().c_str());
    return named.empty() ? state.Text() : named;
}
