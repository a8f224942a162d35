// The dwarf's death: the body it leaves, what it drops, whom it tells, its spirit and its soul, and
// the re-application of the deaths the profile remembers.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/IKillable.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/SimpleVariant.h"

#include <vector>

namespace
{
constexpr const char* kWaveCounter = "dwarfs_dies_into_monsters_wave";
// The draw layer of a body (a living creature draws in 83).
constexpr int32_t kBodyDrawLayer = 79;
constexpr float kBodyFadeTime = 2.0f;
constexpr float kSoulWait = 2.0f;
// The kind of the object notice that tells the other machines of the death.
constexpr int32_t kDeathNotice = 0;

// A copy of a dwarf owned by another machine.
bool IsRemoteDwarf(const Worker& dwarf)
{
    return GameSession::IsNetworkGame() && NetworkHelper::HlkClientExists() &&
           dwarf.GetOwnerPlayerIndex() != NetworkHelper::GetLocalPlayerIndex();
}

uint64_t NetworkId(const GameObject& object)
{
    const BaseIdentifierItem* identity = object.GetIdentity();
    return identity ? identity->GetIdentifier() : 0;
}

template <class T>
std::vector<T*> BehavioursOf(const GameObject& object)
{
    std::vector<T*> found;
    for (GameBehaviour* behaviour : object.GetBehaviours())
        if (auto* wanted = dynamic_cast<T*>(behaviour))
            found.push_back(wanted);
    return found;
}
} // namespace

// The death: the living dwarf becomes a body in state 22 that fades out
// after 60 seconds (180 for a hero); its equipment and carried things and its "resources"
// drop, the colony, the events, the recipes, the achievements and the other machines hear of it, its spirit
// leaves as a ghost and, with a soul keeper in the world, its soul waits (soul state 1). A
// remote copy does nothing: its owner tells of its death. Runs once per call; nothing guards
// a second call.
void Worker::Die()
{
    if (IsRemoteDwarf(*this))
        return;
    World* world = GetMoveWorld();
    AIManager* jobs = AIManager::Instance();
    const HashString waveCounter(kWaveCounter);
    Blackboard::SetValue(waveCounter, SimpleVariant(Blackboard::GetValue(waveCounter).AsInt(0) + 1));

    // Sleep ends with the life.
    StopSnoring();
    Effecter* effects = Effecter::InstanceIfExists();
    if (m_record.sleepEffect != -1 && effects)
        effects->Stop(m_record.sleepEffect);
    m_record.sleepEffect = -1;
    if (m_record.poseFlags[8])
        StoreAchievements::SetAchievement("ACH_YOU_WERE_DIGESTED");
    // A death counts in the second network layer's game statistics.
    NetworkHelper::AddClientStatistic(0, 1.0f);
    // A monk's temple may bring a new monk once this one is gone (the id as the arrival gave it).
    // Both links go only when the temple still names this dwarf; otherwise they stay.
    if (m_record.templeLink != 0)
    {
        const BaseIdentifierItem* identity = GetIdentity();
        const uint64_t id = identity && identity->GetIdentifier() != 0 ? identity->GetIdentifier() : 1;
        if (const TempleEntity* temple = TempleEntity::FindById(m_record.templeLink);
            temple && temple->GetMonkId() == id)
        {
            TempleEntity::OnMonkDied(m_record.templeLink, id);
            m_record.templeLink = 0;
        }
    }

    SetCollides(true);
    SetGravity(true);
    m_record.fallFlags = {0, 0, 0};
    SetHanging(false);
    AbortTask();
    ItemEntity* soulKeeper = world ? world->FindItemEntity(Prop_soul_keep) : nullptr;
    if (jobs->GetArrivalCountdown() <= 0.0f && !soulKeeper)
        jobs->SetArrivalCountdown(GameSession::FollowsHlkColonyLimits()
                                      ? static_cast<float>(GameSession::GetHlkColonyLimits().respawnMinutes) * 60.0f
                                      : Config::Instance()->respawnworkertimeinterval);
    SetState(kStateDead);
    m_frame.drawLayer = kBodyDrawLayer;
    m_frame.deathPending = true;

    // What the dwarf leaves is announced to the other machines.
    PushNetworkSendSwitchOn();
    DropEquipmentAtDeath();
    DropCarried();
    if (!GetParam("resources").empty())
    {
        auto* drop = new ResourceDropBehaviour();
        AddComponent(drop);
        drop->ParseResources(String(GetParam("resources")));
        drop->DropResources();
        DestroyComponent(drop);
    }
    PopNetworkSendSwitch();
    if (IWorkerEvents* events = IWorkerEvents::Get())
        events->OnPopulationChanged();

    if (m_record.bubblesEffect != -1 && effects)
        effects->StopWithFade(m_record.bubblesEffect, 0, 3);
    m_record.bubblesEffect = -1;
    if (m_record.monkEffect != -1 && effects)
        effects->StopWithFade(m_record.monkEffect, 15, 10);

    const bool hero = !BehavioursOf<IHero>(*this).empty();
    StopAll();
    AddAnimation(new AniFadeOut(kBodyFadeTime), hero ? kHeroBodyFadeDelay : kBodyFadeDelay);
    // The other machines hear of it (message 37, kind 0): their copy of the dwarf fades out.
    SendNetValue(kDeathNotice, 0, 0.0f);
    if (IWorkerEvents* events = IWorkerEvents::Get())
        events->AddEvent(hero ? IWorkerEvents::kHeroDeathEvent : IWorkerEvents::kDeathEvent, GetOccupiedCell());
    // The technology tree counts the death, and the recipe book may open a recipe for it (the
    // world leaves that out on a networked game while the notices are off).
    if (Reciper* book = Reciper::InstanceIfExists())
        book->CountRequirementEvent(String("worker"), String("dead"));
    if (world)
    {
        const vec2i& at = GetOccupiedCell();
        world->NotifyResourceFound(CellPos{at.x, at.y}, -1, String("worker"));
    }

    // The spirit leaves the body as a ghost, made without announcing it.
    const LimitationBehaviour* limits = LimitationBehaviour::Find(this);
    if (world && !(limits && limits->noSpirit))
    {
        NetNotifyFlag = false;
        if (Item* spirit = world->FindItemWithProperty(Prop_dwarf_spirit))
            if (ItemEntity* ghost = world->CreateItemEntity(spirit, InvalidCellPosition, nullptr, -1))
            {
                ghost->SetPosition(GetExactPosition());
                ghost->OnMessage(String("id"), SimpleVariant(NetworkId(*this)));
            }
    }
    NetNotifyFlag = true;

    jobs->SetDeadWorkerCount(jobs->GetDeadWorkerCount() + 1);
    m_record.deathNumber = jobs->GetDeadWorkerCount();
    if (soulKeeper && m_record.monkKind == kMonkNone && !(limits && limits->noSoulKeeping))
        SetSoulState(1, kSoulWait);

    // On a biome level the profile remembers the dwarf, so that it stays dead there.
    if (GameSession::IsBiome())
        if (Profile* profile = Profile::InstanceIfExists())
        {
            std::vector<uint64_t>& fallen = profile->GetFallenDwarves();
            fallen.push_back(NetworkId(*this));
            if (fallen.size() > kFallenRecords)
                fallen.erase(fallen.begin());
            profile->Save();
        }

    for (IKillable* killable : BehavioursOf<IKillable>(*this))
        killable->OnKilled();
}

// The start-up step after a load or a new start: every fallen-dwarf record of the profile
// names a dwarf by its network id; a dwarf found so is put on the world's start cell, dies
// again, turns invisible and its record goes; records of dwarves not found stay. Works on a
// snapshot of the records, so a record that these deaths add is not read again.
void Worker::ReapplyFallenDwarves()
{
    Profile* profile = Profile::InstanceIfExists();
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!profile || !enemies)
        return;
    World* world = CurrentWorld;
    const std::vector<uint64_t> snapshot = profile->GetFallenDwarves();
    for (uint64_t id : snapshot)
    {
        auto* dwarf = dynamic_cast<Worker*>(enemies->FindByIdRef(id));
        if (!id || !dwarf)
            continue;
        if (world)
            dwarf->SetCell(world->GetStartCell().x, world->GetStartCell().y);
        dwarf->Die();
        dwarf->SetColor(Color4i(255, 255, 255, 0));
        std::vector<uint64_t>& records = profile->GetFallenDwarves();
        // The record read goes; one this death added stays for the next start.
        for (auto it = records.begin(); it != records.end(); ++it)
            if (*it == id)
            {
                records.erase(it);
                break;
            }
    }
}
