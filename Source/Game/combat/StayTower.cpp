// The stay tower's states, its standable top cell, its wreck and its record.
#include "Source/Game/combat/StayTower.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"

#include <cmath>
#include <cstring>

// Runs the tower as a small state machine on top of two bases: the battle entity takes the damage,
// the state entity holds the current state. A hit moves it to on_attack and a crash to death, and
// Update lets the state follow its animation after the entity's own frame. The constructor and
// destructor tie its place in the collision registry to its lifetime, so Query can be asked at any
// time between them.
REGISTER_GAME_OBJECT(StayTower)

const HashString StayTower::kOnAttack("on_attack");
const HashString StayTower::kIdle("idle");
const HashString StayTower::kDeath("death");
const HashString StayTower::kDeathIdle("death_idle");

namespace
{
// Files of this project written before the tower had its own record.
bool HasPlainRecord()
{
    const int version = FileUtils::GetLoadVersion();
    return version >= SaveVersion::kColonyTowersMissing && version < SaveVersion::kColonyTowers;
}
} // namespace

StayTower::StayTower()
{
    // The two passing states name the state that comes after them; the two resting states name
    // none and last until something sets another.
    AddState(kOnAttack, false, kIdle);
    AddState(kIdle, true, HashString());
    AddState(kDeath, false, kDeathIdle);
    AddState(kDeathIdle, true, HashString());
    CollisionManager::Add(this);
}

StayTower::~StayTower() { CollisionManager::Remove(this); }

void StayTower::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
}

void StayTower::Update(float dt)
{
    BattleEntity::Update(dt);
    SyncAnimationState();
}

void StayTower::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    BattleEntity::ApplyDamage(attacker, amount, kind);
    SetState(kOnAttack);
}

bool StayTower::OnCrash()
{
    // A further crash while dying or as a wreck must not start the death over.
    if (!IsState(kDeath) && !IsState(kDeathIdle))
        SetState(kDeath);
    SetMarked(false);
    // The wreck stays.
    return false;
}

void StayTower::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    if (message == "init")
        SetState(kIdle);
}

CollisionHit StayTower::Query(const vec2i& cell) const
{
    const vec2i& own = GetCellPos();
    // Rows above have smaller y: a tower at row 10 offers its floor at row 8. Only the dying state
    // takes the floor away; the wreck has it again.
    if (IsState(kDeath) || cell.x != own.x || cell.y != own.y - kTopRows)
        return CollisionHit{};
    return CollisionHit{CollisionHit::kFloor, 0, 0};
}

size_t StayTower::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < 4)
        return 0;
    // Written lowest byte first by shifts, so machines of either byte order read the same number:
    // 0x11223344 goes out as 44 33 22 11.
    const uint32_t hash = GetCurrentState().Hash();
    for (size_t i = 0; i < 4; ++i)
        buffer[i] = static_cast<uint8_t>(hash >> (8 * i));
    return 4;
}

bool StayTower::ReadNetState(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return false;
    uint32_t hash = 0;
    for (size_t i = 0; i < 4; ++i)
        hash |= static_cast<uint32_t>(data[i]) << (8 * i);
    return ApplyStateHash(hash);
}

vec2i StayTower::GetTargetSize() const
{
    const Item* item = GetItem();
    if (!item)
        return BattleEntity::GetTargetSize();
    // Adding 0.5 before the floor rounds to the nearest whole number: 1.4 gives 1 and 1.5 gives 2.
    return vec2i(static_cast<int32_t>(std::floor(item->size.x + 0.5f)),
                 static_cast<int32_t>(std::floor(item->size.y + 0.5f)));
}

void StayTower::SaveState(IByteStream& stream)
{
    // LoadState reads the two records in this same order, so a change here needs the same change
    // there.
    StateEntity::SaveState(stream);
    BattleEntity::SaveState(stream);
}

bool StayTower::LoadState(IByteStream& stream)
{
    if (HasPlainRecord())
        return ItemEntity::LoadState(stream);
    return StateEntity::LoadState(stream) && BattleEntity::LoadState(stream);
}

IAnimation* StayTower::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String StayTower::GetStateAnimationName(const HashString& state) const
{
    // A template may name another animation for a state; the state's own name otherwise.
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}
