// The pet house's adoption, new pets and the shared timer, its text and its record.
#include "Source/Game/buildings/PetHouseEntity.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/buildings/PetInfo.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/SaveVersion.h"
#include "core/TextFormat.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <string>

// Binds one pet to each house and keeps a shared timer for new ones. The second tick starts the
// timer, refreshes the text and, once the timer has run out, lets an empty house adopt a homeless
// pet or else call a new one. The link is held twice, as m_creature in the house and as the house
// identifier in the pet. A five-second event drops the house's side when the pet can no longer be
// found.
REGISTER_GAME_OBJECT(PetHouseEntity)

const HashString PetHouseEntity::kEmpty("empty");
const HashString PetHouseEntity::kIdle("idle");

namespace
{
// Answers 0 when the pet has no object or no identity, the same value that m_creature uses for an
// empty house.
uint64_t PetIdOf(const IEnemyBase& pet)
{
    const GameObject* object = pet.GetGameObject();
    const BaseIdentifierItem* identity = object ? object->GetIdentity() : nullptr;
    return identity ? identity->GetIdentifier() : 0;
}

// A registered pet that is alive and not removed.
bool IsLivingPet(const IEnemyBase& object)
{
    if (!object.IsType(PetHouseEntity::kPetType) || !object.IsAlive())
        return false;
    const GameObject* owner = object.GetGameObject();
    if (owner && owner->IsDestroyed())
        return false;
    // An object that is not an AI has no removable mark to check and counts as living.
    const auto* creature = dynamic_cast<const AI*>(&object);
    return !creature || !creature->IsRemovable();
}

int32_t CountLivingPets()
{
    int32_t live = 0;
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
        for (const IEnemyBase* object : enemies->GetActive())
            if (IsLivingPet(*object))
                ++live;
    return live;
}
} // namespace

PetHouseEntity::PetHouseEntity()
{
    s_all.push_back(this);
    // The listener holds a plain pointer to this house, which is why the destructor has to remove
    // it.
    AddGlobalEventListener(
        HashString("FiveSecondsTicker"),
        GlobalEventListener{new Container<PetHouseEntity, void()>(this, &PetHouseEntity::OnFiveSeconds), this});
}

PetHouseEntity::~PetHouseEntity()
{
    if (m_hintShown)
    {
        // An empty text at the same cell clears the hint that Refresh put there.
        const vec2i at = GetCellPos();
        IHouseHost::CellText(CellPos{at.x, at.y}, std::u16string());
    }
    RemoveGlobalEventListeners(this);
    std::erase(s_all, this);
}

PetHouseEntity* PetHouseEntity::FindById(uint64_t id)
{
    for (PetHouseEntity* house : s_all)
        if (house->GetIdentifier() == id)
            return house;
    return nullptr;
}

void PetHouseEntity::LowerPetTimer(float dt)
{
    // The last step may end a little below 0, for example 0.01 - 0.016 = -0.006, and the timer
    // then rests there. The starting value -1 is not lowered either, so it still marks an unused
    // timer.
    if (s_petTimer > 0.0f)
        s_petTimer -= dt;
}

// The division drops the remainder: colony level 7 gives 3 pets.
int32_t PetHouseEntity::MaxPets() { return GameSession::IsBiome() ? kBiomePets : IHouseHost::ColonyLevel() / 2; }

void PetHouseEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    AddStates(item->states);
    m_kind = HashString(item->GetParam(HashString("creature")));
}

void PetHouseEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    // A pending state counts as well, so a change already under way is not overwritten by the
    // default.
    if (GetCurrentState().Hash() == 0 && GetPendingState().Hash() == 0)
        SetState(m_creature != 0 ? kIdle : kEmpty);
    SyncAnimationState();
}

void PetHouseEntity::OnSecondTick(float elapsed)
{
    ItemEntity::OnSecondTick(elapsed);
    if (GetFlag() != 0)
        return;
    // The exact comparison works because -1 is assigned as it stands and not computed.
    if (s_petTimer == -1.0f)
    {
        s_petTimer = kFirstPetDelay;
        Refresh();
    }
    // The fraction is cut off first, so 20.4 refreshes the text and 23.9 does not. A timer resting
    // just below 0 becomes 0 and refreshes on each tick.
    if (static_cast<int64_t>(s_petTimer) % 5 == 0)
        Refresh();
    // The shared timer holds back adoption as well as new pets.
    if (m_creature != 0 || s_petTimer > 0.0f)
        return;
    int32_t live = 0;
    if (Adopt(live))
        return;
    CallNewPet(live);
}

// The count in live is complete only when the answer is false, because a successful adoption
// leaves the loop early. OnSecondTick passes it on in just that case.
bool PetHouseEntity::Adopt(int32_t& live)
{
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return false;
    // A copy: a message may change the registry.
    const std::vector<IEnemyBase*> objects = enemies->GetActive();
    for (IEnemyBase* object : objects)
    {
        if (!object->IsType(kPetType) || !IsLivingPet(*object))
            continue;
        ++live;
        auto* pet = dynamic_cast<PetInfo*>(object);
        const auto* creature = dynamic_cast<const AI*>(object);
        if (!pet || !creature || !pet->HasHouseId(0))
            continue;
        const HashString& kind = creature->GetCreatureName();
        // The text is compared along with the hash, so two kinds with colliding hashes are not
        // mixed up.
        if (kind.Hash() != m_kind.Hash() || kind.Text() != m_kind.Text())
            continue;
        SetState(kIdle);
        // The pet gets its house identifier before "go_home" is posted, so the message's handler
        // can already find the house.
        pet->SetHouseId(GetIdentifier());
        m_creature = PetIdOf(*object);
        if (auto* messages = dynamic_cast<MsgExchange*>(object))
            messages->Post(String("go_home"));
        Refresh();
        return true;
    }
    return false;
}

void PetHouseEntity::CallNewPet(int32_t live)
{
    int32_t houses = 0;
    // Houses with a non-zero flag are left out of the limit.
    for (const PetHouseEntity* house : s_all)
        if (house->GetFlag() == 0)
            ++houses;
    // With 3 counted houses and colony level 10 the limit is min(3, 5) = 3, so a new pet comes
    // while 2 are living.
    const int32_t limit = std::min(houses, IHouseHost::ColonyLevel() / 2);
    // Leaving here does not restart the timer, so the house tries again on its next tick.
    if (live >= limit)
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    IEnemyBase* made = nullptr;
    if (s_petMaker && world && GetItem())
        made = s_petMaker(GetItem()->GetParam(HashString("creature")), world->GetHomeCell());
    if (made)
    {
        if (auto* pet = dynamic_cast<PetInfo*>(made))
            pet->SetHouseId(GetIdentifier());
        SetState(kIdle);
        if (auto* animations = dynamic_cast<AnimationContainer*>(made))
            animations->AddAnimation(new AniFadeIn(kFadeInTime));
        if (Effecter* effects = Effecter::InstanceIfExists())
            if (const GameObject* object = made->GetGameObject())
            {
                const vec2f at = object->GetTransform()->GetPosition();
                effects->Play(kArrivalEffect, &at, false, false, kArrivalEffectLife, kArrivalEffectLayer, 0.0f, false,
                              false, 0.0f, 0.0f);
            }
        // Refresh follows the binding, so the hint is rewritten after the arrival.
        m_creature = PetIdOf(*made);
        Refresh();
    }
    // The full interval starts even when no pet was made, which spaces out failed attempts too.
    s_petTimer = kPetInterval;
}

void PetHouseEntity::Refresh()
{
    // Without cell hints nothing is stored either, so m_hintText keeps its earlier value.
    if (!IHouseHost::CellHints())
        return;
    const int32_t live = CountLivingPets();
    const int32_t most = MaxPets();
    std::u16string suffix = u"--";
    // Seconds appear only while there is room for a pet and the timer is not negative: 20.9 shows
    // as "20". Otherwise the dashes stay.
    if (live < most && s_petTimer >= 0.0f)
    {
        const std::string digits = std::to_string(static_cast<int32_t>(s_petTimer));
        suffix.assign(digits.begin(), digits.end());
    }
    std::u16string text = Localize("PetHouseHint");
    // The order of the replacements matters: living pets, maximum, then seconds or dashes.
    ReplaceArgIntW(text, live);
    ReplaceArgIntW(text, most);
    ReplaceArgW(text, suffix);
    m_hintText = text;
    m_hintShown = true;
    const vec2i at = GetCellPos();
    IHouseHost::CellText(CellPos{at.x, at.y}, text);
}

// Releases the house's side only; the house identifier stored in the pet is left alone.
void PetHouseEntity::Clear()
{
    m_creature = 0;
    SetState(kEmpty);
}

int32_t PetHouseEntity::CheckFull()
{
    const int32_t most = MaxPets();
    // Restarting from the full interval means the wait for a replacement begins when the colony
    // was last found full.
    if (CountLivingPets() >= most)
        s_petTimer = kPetInterval;
    return most;
}

void PetHouseEntity::OnFiveSeconds()
{
    if (m_creature == 0)
        return;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    // A pet still in the registry keeps its place. Without a registry the check goes on to the
    // held pets below.
    if (enemies && enemies->FindByIdRef(m_creature))
        return;
    // A pet a tornado carries is out of the enemy registry until it is let go; it still lives and
    // comes back to this house.
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        if (const auto* carried = dynamic_cast<const AI*>(objects->FindByIdentifier(m_creature)))
            if (carried->IsHeld() && !carried->IsDestroyed())
                return;
    Clear();
}

void PetHouseEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    if (message == "refresh")
        Refresh();
}

bool PetHouseEntity::OnCrash()
{
    // m_creature is kept here; the message concerns the pet's side of the link.
    if (m_creature != 0)
        if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
            if (auto* pet = dynamic_cast<MsgExchange*>(enemies->FindByIdRef(m_creature)))
                pet->Post(String("forget_house"));
    return true;
}

void PetHouseEntity::CollectIntoStock(bool drop)
{
    // The pet is told first, before the entity's own collection runs.
    OnCrash();
    ItemEntity::CollectIntoStock(drop);
}

void PetHouseEntity::SaveState(IByteStream& stream)
{
    // The identifier stands ahead of the entity's record, and LoadState reads in the same order.
    // Swapping the two on one side would break existing saves.
    FileUtils::WriteRaw64(stream, m_creature);
    ItemEntity::SaveState(stream);
}

bool PetHouseEntity::LoadState(IByteStream& stream)
{
    return FileUtils::ReadId64(stream, m_creature) && ItemEntity::LoadState(stream);
}

IAnimation* PetHouseEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String PetHouseEntity::GetStateAnimationName(const HashString& state) const
{
    // A template without a parameter for the state falls back to the state's name, so "idle" plays
    // the animation "idle".
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}
