// The enemy building's states, hits, death and removal, random skin, network state, record and
// class registration.
#include "Source/Game/races/StandartEnemyBuilding.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"

#include <cmath>
#include <string>
#include <vector>

// The world's entity factory makes one for every "std_building" template.
REGISTER_GAME_OBJECT(StandartEnemyBuilding)

const HashString StandartEnemyBuilding::kDeath("death");
const HashString StandartEnemyBuilding::kIdle("idle");
const HashString StandartEnemyBuilding::kOnAttack("on_attack");

namespace
{
// A current state like this means that none has been entered yet; LacksAnimation and ReadNetState
// both use it to tell a building that still needs its set-up.
bool IsUnnamed(const HashString& name) { return name.Text().empty() && name.Hash() == 0; }

// The comma list's names, empty parts dropped.
std::vector<std::string> SkinNames(const String& list)
{
    // The list "a,,b," gives "a" and "b". Spaces are not trimmed, so they become part of a name.
    std::vector<std::string> names;
    std::string current;
    for (const char c : std::string(list.c_str()))
    {
        if (c == ',')
        {
            if (!current.empty())
                names.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        names.push_back(current);
    return names;
}
} // namespace

StandartEnemyBuilding::StandartEnemyBuilding()
{
    // The last argument names the state that follows: a flinch falls back to idle, while idle and
    // death name no follower, so a dead building stays in death until Update removes it.
    AddState(kOnAttack, false, kIdle);
    AddState(kIdle, true, HashString());
    AddState(kDeath, false, HashString());
}

void StandartEnemyBuilding::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    // Health and maximum are set together, so giving the building an item also puts it at full
    // health. A null item gives the default.
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
}

bool StandartEnemyBuilding::LacksAnimation() const
{
    // The template's own animation may already play on a new skeleton: a building that has not
    // entered a state of its own yet counts as having none (a loaded state is entered after).
    if (IsUnnamed(GetCurrentState()))
        return true;
    const SpineAniWrapper* skeleton = GetSkeleton();
    // A building without a skeleton returns false here, so one that uses a frame animation is not
    // set up again on every frame.
    return skeleton && (!skeleton->GetInstance() || skeleton->GetInstance()->GetCurrentEntry() == nullptr);
}

void StandartEnemyBuilding::SetUpAppearance()
{
    PrecacheMedia();
    SetState(kIdle);
    const Item* item = GetItem();
    if (!item)
        return;
    const std::vector<std::string> skins = SkinNames(item->GetParam(HashString(kRandomSkin)));
    if (skins.empty())
        return;
    // The pick is random and WriteNetState does not carry it; only the state's hash is sent.
    const std::string& skin = skins[static_cast<size_t>(Random::Int(static_cast<int>(skins.size())))];
    if (SpineAniWrapper* skeleton = GetSkeleton(); skeleton && skeleton->GetInstance())
        skeleton->GetInstance()->SetSkinByName(skin);
}

void StandartEnemyBuilding::Update(float dt)
{
    PrecacheMedia();
    // This runs before the base update, so the first frame already has a state and a skin.
    if (LacksAnimation())
        SetUpAppearance();
    BattleEntity::Update(dt);
    // Removal waits for a death animation that does not loop and has finished. OnCrash only enters
    // the state, so the drops are given up here and not at the moment the health runs out.
    if (!HasCrashed() && IsState(kDeath))
        if (const IAnimation* animation = GetStateAnimation();
            animation && !animation->IsLooping() && animation->IsFinished())
        {
            MarkDestroyed();
            CollectIntoStock(true);
        }
    SyncAnimationState();
}

void StandartEnemyBuilding::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    BattleEntity::ApplyDamage(attacker, amount, kind);
    SetState(kOnAttack);
}

bool StandartEnemyBuilding::OnCrash()
{
    // Entering death again could restart its animation and put off the removal.
    if (!IsState(kDeath))
        SetState(kDeath);
    // The frame removes the building once the death has played.
    return false;
}

void StandartEnemyBuilding::OnMessage(const String& message, const SimpleVariant& value)
{
    BattleEntity::OnMessage(message, value);
    // Values of other types are ignored by this class, though the base has already received the
    // message.
    if (message == kStateMessage && value.type == SimpleVariant::String)
        SetState(HashString(value.text));
}

vec2i StandartEnemyBuilding::GetTargetSize() const
{
    const Item* item = GetItem();
    if (!item)
        return BattleEntity::GetTargetSize();
    // Adding a half before the floor rounds to the nearest whole number: 59.4 gives 59 and 59.5
    // gives 60.
    return vec2i(static_cast<int32_t>(std::floor(item->size.x + 0.5f)),
                 static_cast<int32_t>(std::floor(item->size.y + 0.5f)));
}

size_t StandartEnemyBuilding::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < 4)
        return 0;
    // The lowest byte goes first whatever the machine's byte order, and ReadNetState puts the
    // bytes together the same way: 0x11223344 is sent as 44 33 22 11.
    const uint32_t hash = GetCurrentState().Hash();
    for (size_t i = 0; i < 4; ++i)
        buffer[i] = static_cast<uint8_t>(hash >> (8 * i));
    return 4;
}

bool StandartEnemyBuilding::ReadNetState(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return false;
    uint32_t hash = 0;
    for (size_t i = 0; i < 4; ++i)
        hash |= static_cast<uint32_t>(data[i]) << (8 * i);
    // A building that hears of its state before its first frame is set up (its skin chosen) first.
    if (IsUnnamed(GetCurrentState()))
        SetUpAppearance();
    // The received state has to be applied after the set-up, because SetUpAppearance enters idle
    // and would overwrite it.
    return ApplyStateHash(hash);
}

void StandartEnemyBuilding::SaveState(IByteStream& stream)
{
    // The two records have no separator here, so LoadState must read them in the same order.
    StateEntity::SaveState(stream);
    BattleEntity::SaveState(stream);
}

bool StandartEnemyBuilding::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // Files in this version range hold no state record, so reading one would consume bytes that
    // belong to the placed entity.
    if (version >= SaveVersion::kEnemyBuildingRecordMissing && version < SaveVersion::kEnemyBuildingRecord)
        return ItemEntity::LoadState(stream);
    return StateEntity::LoadState(stream) && BattleEntity::LoadState(stream);
}

IAnimation* StandartEnemyBuilding::GetStateAnimation()
{
    // The skeleton takes precedence; the frame animation serves buildings without one. Update uses
    // the result to tell when the death has ended.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}
