// The arrow tower's search, poses, shots, message 46 and record.
#include "Source/Game/combat/ArrowTowerEntity.h"

#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/combat/TowerTargets.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/GridGeometry.h"
#include "Tarnex/portable/Portable.h"
#include "core/MathUtils.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// Runs a tower that searches for a target at intervals, poses its skeleton towards it and fires
// missiles. Update drives it all: the base's frame and the missile hits run on every machine,
// while searching, shooting and sending run only where the tower is not a replica. Search picks
// the target and the pose, and Shoot fires at that target when the animation event or the timer
// says so. A replica gets its pose and facing through HandleNetMessage instead.
REGISTER_GAME_OBJECT(ArrowTowerEntity)

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;
// The kinds the tower never shoots at: dwarves, friends, pets, the yeti, the training device and
// the colony's towers.
constexpr int32_t kSpared[] = {ArrowTowerEntity::kTowerType, 1, 41, 4121, 1072, 4146, 1062, 4153};
// The animation params of the poses 1 to 6.
constexpr const char* kPoseParams[] = {"idle",         "attack",         "attack_up_30",
                                       "attack_up_60", "attack_down_30", "attack_down_60"};

// A "damage" param that is missing or no number deals nothing.
float DamageOf(const String& text)
{
    // The finite check keeps a NaN or infinite number out of the missile's damage.
    const float damage = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    return std::isfinite(damage) ? damage : 0.0f;
}

} // namespace

ArrowTowerEntity::ArrowTowerEntity() { SetEffectShown(false); }

ArrowTowerEntity::~ArrowTowerEntity() = default;

void ArrowTowerEntity::SetItem(Item* item)
{
    // The base goes first, so that the health values and the hidden effect set below are the ones
    // that stay.
    BattleEntity::SetItem(item);
    LoadParams();
    SetEffectShown(false);
    if (item)
        item->properties.Set(Prop_server_entity, 0, 0);
}

String ArrowTowerEntity::TemplateParam(const char* key) const
{
    // Without an item the result is an empty string, which callers treat as a missing parameter.
    const Item* item = GetItem();
    return item ? item->GetParam(HashString(key)) : String();
}

void ArrowTowerEntity::LoadParams()
{
    // Current and maximum health get the same value, so calling this on a damaged tower restores
    // it to full; LoadState puts the damage back afterwards.
    const float health = TemplateFloat(Prop_healt, 0.0f, kDefaultHealth);
    SetHealth(health);
    SetMaxHealth(health);
    m_radius = ClampedInt(TemplateFloat(Prop_radius, 0.0f, kDefaultRadius));
    m_reloadTime = TemplateFloat(Prop_time, 0.0f, kDefaultTime);
}

void ArrowTowerEntity::SetAimState(int32_t state)
{
    // While the media are not ready the state stays as it was, so a caller has to ask again later;
    // Update does so as long as the pose is unset.
    if (!PrecacheMedia() || state == m_aimState)
        return;
    m_aimState = state;
    // Poses count from 1 and the table from 0: kAimUp60 is 4 and takes entry 3, "attack_up_60".
    const String name = state >= kAimIdle && state <= kAimDown60 ? TemplateParam(kPoseParams[state - 1]) : String();
    if (SpineAniWrapper* skeleton = GetSkeleton())
    {
        skeleton->SetAnimationName(name);
        skeleton->Play(true);
    }
    m_stateDirty = true;
}

bool ArrowTowerEntity::InCone(float dx, float dy)
{
    // Straight above or below there is no angle to the horizontal.
    if (dx == 0.0f)
        return false;
    // The absolute dx makes the cone the same on both sides. An offset of (-100, 100) gives 45
    // degrees and is inside; (50, 100) gives about 63 and is outside.
    const float length = std::sqrt(dx * dx + dy * dy);
    return std::acos(std::fabs(dx) / length) * kDegreesPerRadian < kConeDegrees;
}

int32_t ArrowTowerEntity::PoseFor(float dx, float dy)
{
    const float length = std::sqrt(dx * dx + dy * dy);
    // A target at the aim point itself is level.
    const float angle = length > 0.0f ? std::acos(std::fabs(dx) / length) * kDegreesPerRadian : 0.0f;
    // Up to 20 degrees counts as level, below 40 takes a 30 pose and anything steeper a 60 pose.
    // For (100, -50) the angle is about 26.6 and dy is negative, so the result is kAimUp30.
    if (angle <= 20.0f)
        return kAimLevel;
    if (dy < 0.0f)
        return angle < 40.0f ? kAimUp30 : kAimUp60;
    return angle < 40.0f ? kAimDown30 : kAimDown60;
}

IEnemyBase* ArrowTowerEntity::FindTarget() const
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const World* world = GetWorld();
    const vec2i cell = GetCellPos();
    // Positions and cells are counted in the cell size of the transforms.
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    // The cone is measured from the middle of the cell: with a cell size of 80, cell 3 has its
    // centre at 280.
    const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                       static_cast<float>(cell.y) * size + size * 0.5f);
    // The list is shared by all towers and holds only the latest query, so it must be cleared here
    // and its contents not relied on after the search.
    s_found.clear();
    tree->QueryCellRadius(cell, static_cast<float>(m_radius), s_found, ~0u);
    return NearestTargetInSight(s_found, world, cell, [&centre](const IEnemyBase& candidate) {
        const int32_t hostility = candidate.GetHostility();
        if ((hostility != kHostile && hostility != 16) || candidate.GetClan() != kClanOther || !candidate.IsAlive())
            return false;
        const vec2f position = candidate.GetPosition();
        return InCone(position.x - centre.x, position.y - centre.y);
    });
}

void ArrowTowerEntity::Search()
{
    // The countdown restarts before the outcome is known, so a search that finds nothing also
    // waits a full period before the next.
    m_searchCountdown = m_reloadTime;
    m_target = nullptr;
    m_targetObject.Set(nullptr);
    IEnemyBase* found = FindTarget();
    if (!found)
    {
        SetAimState(kAimIdle);
        return;
    }
    // The pointer and the object reference must change together: GetCurrentTarget hands out the
    // pointer only while the reference still holds.
    m_target = found;
    m_targetObject.Set(found->GetGameObject());
    const vec2f position = GetTransform()->GetPosition();
    // The aim point lies half a cell above the position, as y grows downward. It differs from the
    // cell centre used for the cone, so the pose angle need not equal the angle tested there.
    const vec2f aim(position.x, position.y - static_cast<float>(GetTransform()->GetCellSize() / 2));
    const vec2f at = found->GetPosition();
    SetAimState(PoseFor(at.x - aim.x, at.y - aim.y));
}

void ArrowTowerEntity::Update(float dt)
{
    if (m_aimState == kAimUnset)
    {
        SetAimState(kAimIdle);
        // Towers built together do not move in step.
        SpineAniWrapper* skeleton = GetSkeleton();
        // The pose is checked again because SetAimState may have done nothing; the random offset
        // is then left for the frame in which the pose is first set.
        if (m_aimState != kAimUnset && skeleton && skeleton->GetInstance())
            skeleton->GetInstance()->AdvanceByFraction(Random::Float());
    }
    BattleEntity::Update(dt);
    if (HasCrashed())
        return;
    // Hits are handled before the replica check, so copies process them too.
    UpdateMissileHits();
    if (IsReplica())
        return;
    m_searchCountdown -= dt;
    if (m_searchCountdown <= 0.0f)
        Search();

    IEnemyBase* target = GetCurrentTarget();
    // If the target's object goes between two searches, the timer is held at zero and no shot
    // falls, though the pose stays until the next search.
    if (m_aimState < kAimLevel || !target)
        m_shotTimer = 0.0f;
    else
    {
        m_shotTimer += dt;
        bool fire = false;
        if (IsNearView())
        {
            SpineAniWrapper* skeleton = GetSkeleton();
            const String event = TemplateParam("event_attack");
            // An empty event name must not match, or a skeleton that reports no event would fire
            // on every frame.
            fire = skeleton && !event.empty() && skeleton->GetEvent() == event;
        }
        else
            fire = m_shotTimer > TemplateFloat(Prop_time, 1.0f, 1.0f);
        // The timer runs near the view too, but decides only far from it; Shoot sets it back after
        // either kind of shot.
        if (fire)
            Shoot();
    }
    SendState();
}

void ArrowTowerEntity::Shoot()
{
    IEnemyBase* target = GetCurrentTarget();
    if (!target)
        return;
    const vec2f position = GetTransform()->GetPosition();
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(TemplateParam("sound_shot"), position, vec2f(0.0f, 0.0f));
    const vec2f to = target->GetPosition();
    const float side = to.x - position.x;
    // A target exactly above or below counts as facing right, since only a negative side sets the
    // flag.
    const uint8_t facing = side < 0.0f ? 1 : 0;
    if (facing != m_facingLeft)
    {
        m_facingLeft = facing;
        m_stateDirty = true;
    }
    World* world = GetWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    const String bullet = TemplateParam("bullet");
    // Without a world or a "bullet" parameter the index is -1, and the light lookup below is
    // skipped.
    const int32_t ammunition = cells && !bullet.empty() ? cells->FindResourceIndex(HashString(bullet)) : -1;
    // The shot starts half a cell below the position; a named barrel bone adds its offset to that,
    // mirrored by the direction passed in.
    vec2f from = position + vec2f(0.0f, static_cast<float>(GetTransform()->GetCellSize() / 2));
    if (SpineAniWrapper* skeleton = GetSkeleton())
    {
        const String bone = TemplateParam("barrel_bone");
        const int32_t direction = side > 0.0f ? 1 : (side < 0.0f ? -1 : 0);
        if (!bone.empty())
            from = from + skeleton->GetBonePosition(std::string_view(bone.c_str()), direction, 1.0f);
    }
    MissileWeapon::Launch launch;
    launch.shooter = this;
    launch.from = from;
    launch.to = to;
    launch.ammunition = ammunition;
    launch.damage = DamageOf(TemplateParam("damage"));
    launch.size = kMissileSize;
    launch.elevation = kMissileArc;
    launch.hitChance = 1.0f;
    launch.fullAccuracyCells = m_radius;
    MissileWeapon* missile = MissileWeapon::Fire(launch);
    // A shining ammunition lights its missile's way.
    const VoduvResource* resource = cells && ammunition >= 0 ? cells->GetResource(ammunition) : nullptr;
    if (missile && resource && resource->HasProperty(Prop_light))
        missile->SetLight(ClampedInt(resource->properties.GetFloat(Prop_light, 1.0f, 1.0f)),
                          resource->properties.GetFloat(Prop_intensity, 1.0f, 1.0f), Color3i(255, 255, 255));
    // Clearing the timer here means a tower that leaves the view right after a shot waits a full
    // interval before the next one.
    m_shotTimer = 0.0f;
}

int32_t ArrowTowerEntity::GetType() const
{
    // Type and clan switch on the same condition: a replica on a machine without authority reports
    // the foreign type and the other clan, while a replica on the authority stays a colony tower.
    return IsReplica() && !NetworkHelper::HasAuthority() ? kForeignTowerType : kTowerType;
}

int32_t ArrowTowerEntity::GetClan() const
{
    return IsReplica() && !NetworkHelper::HasAuthority() ? kClanOther : kClanColony;
}

bool ArrowTowerEntity::CanAttack(const IEnemyBase* other) const
{
    // The clan test already rules out whatever reports the colony's clan; the list below spares
    // kinds by type, whatever clan they report.
    if (!other || other == this || other->GetClan() == kClanColony)
        return false;
    const int32_t type = other->GetType();
    for (int32_t spared : kSpared)
        if (type == spared)
            return false;
    return true;
}

bool ArrowTowerEntity::ReadStateMessage(const uint8_t* data, size_t size, uint64_t& networkId, uint8_t& facing,
                                        uint8_t& pose)
{
    // The size is checked before the first byte is read, and the outputs stay untouched on
    // failure. Bytes 1 to 8 hold the network id, byte 9 the facing and byte 10 the pose.
    if (!data || size != kStateMessageSize || data[0] != kStateMessage)
        return false;
    networkId = NetBytes::GetU64(data + 1);
    facing = data[9];
    pose = data[10];
    return true;
}

void ArrowTowerEntity::WriteStateMessage(uint8_t* out) const
{
    out[0] = kStateMessage;
    NetBytes::PutU64(out + 1, GetIdentifier());
    out[9] = m_facingLeft;
    out[10] = static_cast<uint8_t>(m_aimState);
}

bool ArrowTowerEntity::HandleNetMessage(const uint8_t* data, size_t size)
{
    uint64_t id = 0;
    uint8_t facing = 0;
    uint8_t pose = 0;
    if (!ReadStateMessage(data, size, id, facing, pose))
        return false;
    // The facing is taken over even when the pose is out of range, and any nonzero byte becomes 1.
    m_facingLeft = facing != 0 ? 1 : 0;
    // A pose the tower does not have is ignored.
    if (pose >= kAimIdle && pose <= kAimDown60)
        SetAimState(pose);
    return true;
}

void ArrowTowerEntity::SendState()
{
    // Replicas never send, so state flows one way, from the owner to the copies.
    if (!m_stateDirty || !NetNotifyFlag || IsReplica() || !GameSession::IsNetworkGame())
        return;
    uint8_t record[kStateMessageSize];
    WriteStateMessage(record);
    NetworkHelper::SendMessage(record, sizeof(record), false);
}

void ArrowTowerEntity::DrawImage(float dx, float dy, int32_t index)
{
    if (!PrecacheMedia())
        return;
    SpineAniWrapper* skeleton = GetSkeleton();
    // Without a skeleton, or with the first flag at 0, the base draws the tower.
    if (!skeleton || GetFirstFlag() == 0)
    {
        BattleEntity::DrawImage(dx, dy, index);
        return;
    }
    // The skeleton faces the way of the last shot.
    DrawSkeletonFacing(*skeleton, dx, dy, m_facingLeft != 0);
}

bool ArrowTowerEntity::LoadState(IByteStream& stream)
{
    // The template's maximum has to be taken before the base reads the record, which can replace
    // both health values.
    LoadParams();
    const float full = GetMaxHealth();
    if (!BattleEntity::LoadState(stream))
        return false;
    const float loadedHealth = GetHealth();
    const float loadedMaximum = GetMaxHealth();
    // Without a usable maximum there is no ratio: the tower keeps its full health.
    const bool ratio = loadedMaximum != 0.0f && std::isfinite(loadedMaximum) && std::isfinite(loadedHealth);
    // A record of 25 out of 50 loaded under a template value of 80 gives 40, so a changed template
    // keeps the share of damage, not the number.
    SetHealth(ratio ? loadedHealth / loadedMaximum * full : full);
    SetMaxHealth(full);
    return true;
}
