// The main warehouse: its arrivals, states, damage, notices and record.
#include "Source/Game/buildings/MainWarehouseEntity.h"

#include "Source/Game/combat/MPortalBiome.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/combat/WaveLossHook.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"

#include <cmath>
#include <string>

REGISTER_GAME_OBJECT(MainWarehouseEntity)

const HashString MainWarehouseEntity::kNone("none");
const HashString MainWarehouseEntity::kIdle("idle");
const HashString MainWarehouseEntity::kBiomeSearchBegin("biome_search_begin");
const HashString MainWarehouseEntity::kCut("cut");
const HashString MainWarehouseEntity::kDie("die");
const HashString MainWarehouseEntity::kDead("dead");
const HashString MainWarehouseEntity::kArrival("arrival");
const HashString MainWarehouseEntity::kPortaling("portaling");
const HashString MainWarehouseEntity::kPortalingBiome("portaling_biome");

namespace
{
// The layers of the portal and damage effects, and of the explosions and smoke of the fall.
constexpr int32_t kPortalLayer = 97;
constexpr int32_t kFallLayer = 76;
constexpr float kPortalLife = 2.0f;
constexpr float kExplosionLife = 3.0f;
constexpr float kSmokeLife = 30.0f;
constexpr float kSparkSpread = 5.0f;
// The share of the maximum health the health must move before it is reported again.
constexpr float kReportStep = 0.01f;

int32_t PlayEffect(const char* name, const vec2f& at, bool looping, bool manual, float life, int32_t layer)
{
    Effecter* effects = Effecter::InstanceIfExists();
    return effects ? effects->Play(name, &at, looping, manual, life, layer, 0.0f, false, false, 0.0f, 0.0f) : -1;
}
} // namespace

MainWarehouseEntity::MainWarehouseEntity()
{
    SetHealth(kDefaultHealth);
    SetMaxHealth(kDefaultHealth);
    AddGlobalEventListener(HashString("DayHasCome"), GlobalEventListener{new Container<MainWarehouseEntity, void()>(
                                                                             this, &MainWarehouseEntity::OnDayHasCome),
                                                                         this});
}

MainWarehouseEntity::~MainWarehouseEntity()
{
    RemoveGlobalEventListeners(this);
    if (s_main == this)
        s_main = nullptr;
    if (Effecter* effects = Effecter::InstanceIfExists())
        for (int32_t index : m_effects)
            effects->Stop(index);
}

void MainWarehouseEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    if (!item)
        return;
    const float health = item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth);
    SetHealth(health);
    SetMaxHealth(health);
    AddStates(item->states);
}

bool MainWarehouseEntity::RequestArrival(const std::string& kind)
{
    if (m_arrivalPending)
        return false;
    if (m_arrived && (IsState(kPortaling) || IsState(kPortalingBiome)))
        return false;
    m_arrivalPending = true;
    m_ownPortal = true;
    if (m_arrived)
        SetState(IsBiomeSearchActive() ? kPortalingBiome : kPortaling);
    else
    {
        m_arrived = true;
        SetColor(Color4i(255, 255, 255, 0));
        AddAnimation(new AniFadeIn(kArrivalFade));
        SetState(kArrival);
    }
    m_pendingKind = kind;
    return true;
}

bool MainWarehouseEntity::IsBiomeSearchActive()
{
    // A biome portal the player confirmed and still open, or a biome level.
    const MPortalBiome* portal = MPortalBiome::GetCurrent();
    return (portal && portal->IsShown() && !portal->IsDone()) || GameSession::IsBiome();
}

vec2f MainWarehouseEntity::BonePoint(const char* bone, bool lower) const
{
    vec2f at = GetTransform()->GetPosition();
    if (const SpineAniWrapper* skeleton = GetSkeleton())
    {
        const vec2f offset = skeleton->GetBonePosition(bone, 1, 1.0f);
        at = vec2f(at.x + offset.x, at.y + offset.y);
    }
    if (lower)
        at.y += static_cast<float>(GetTransform()->GetCellSize()) * 0.5f;
    return at;
}

vec2f MainWarehouseEntity::GetPortalPoint() const
{
    // The skeleton stands on the bottom edge of the cell: its bones are measured from there. A
    // building without one has its portal at its own point.
    return GetSkeleton() ? BonePoint("portal", true) : GetTransform()->GetPosition();
}

void MainWarehouseEntity::Update(float dt)
{
    if (!s_main)
        s_main = this;
    UpdateAnimations(dt);
    BattleEntity::Update(dt);
    SyncAnimationState();
    // The states, the portal and the fall are the skeleton's: a building without one stops here.
    SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton)
        return;
    if (!IsDying())
    {
        if (m_arrived && IsState(kNone))
            SetState(kIdle);
        else if (IsBiomeSearchActive())
        {
            if (IsState(kIdle))
                SetState(kBiomeSearchBegin);
        }
        else if (IsState(kBiomeSearchBegin))
            SetState(kIdle);
    }
    const String& event = skeleton->GetEvent();
    if (!event.empty())
    {
        if (event == "event_portal")
            PlayEffect("portal_telep", GetPortalPoint(), false, false, kPortalLife, kPortalLayer);
        else if (event == "event_spawn")
            SpawnArrival();
    }
    if (IsState(kDie))
        UpdateDeathEffects();
}

void MainWarehouseEntity::UpdateDeathEffects()
{
    SpineAniWrapper* skeleton = GetSkeleton();
    for (int32_t i = 1; i <= 3; ++i)
    {
        const std::string bone = "expl" + std::to_string(i);
        if (skeleton->GetEvent() == bone.c_str())
        {
            PlayEffect("battle_smoke1", BonePoint(bone.c_str(), true), false, false, kExplosionLife, kFallLayer);
            skeleton->ClearEvent();
        }
    }
    if (skeleton->GetEvent() == "smoke")
    {
        PlayEffect("smoke", BonePoint("gate", false), true, false, kSmokeLife, kFallLayer);
        skeleton->ClearEvent();
    }
}

void MainWarehouseEntity::SpawnArrival()
{
    if (!m_arrivalPending)
        return;
    m_arrivalPending = false;
    const CellPos cell{GetCellPos().x, GetCellPos().y};
    Worker* dwarf = nullptr;
    if (s_arrivals)
        dwarf = s_arrivals->MakeDwarf(m_pendingKind, cell);
    else if (AIManager* jobs = AIManager::InstanceIfExists())
        dwarf = jobs->CreateWorker(String(m_pendingKind), cell, true);
    if (!dwarf)
    {
        // A kind that cannot be made still ends the arrival it was counted in.
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->NoteWorkerArrived();
        return;
    }
    const bool revived = s_arrivals && s_arrivals->Revive(*dwarf);
    if (revived)
        StoreAchievements::SetAchievement("ACH_REVIVER");
    if (s_arrivals)
    {
        // Without a skeleton the dwarf stays where it was made, at the warehouse's cell.
        const vec2f portal = GetPortalPoint();
        s_arrivals->Present(*dwarf, HasPortalBone() ? &portal : nullptr, kDwarfFade);
    }
    if (s_notices)
        s_notices->PostNewDwarf(*dwarf);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("population_up"), GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
    AIManager* jobs = AIManager::InstanceIfExists();
    if (GameSession::IsBiome() && jobs && jobs->CountLivingWorkers() > 4 && s_notices)
        s_notices->ShowMultiplayerTutorial();
    if (!revived && jobs)
        jobs->RemoveEarliestDead();
    if (jobs)
        jobs->NoteWorkerArrived();
}

void MainWarehouseEntity::OnFirstUpdate(float dt)
{
    (void)dt;
    if (GetFlag() != 0)
        m_arrived = true;
    SyncAnimationState();
    UpdateDamageSkin(true);
    ReportHealth();
}

void MainWarehouseEntity::OnSecondTick(float elapsed)
{
    (void)elapsed;
    if (!m_biomeFlag)
    {
        m_biomeFlag = true;
        if (!GameSession::IsBiome())
            if (IGameWorld* world = IGameWorld::OfMutable(GetWorld()))
                if (const int32_t portal = world->FindResourceIndex(HashString("portal_biome_single")); portal >= 0)
                {
                    world->ChangeResourceStock(portal, 1, true);
                    if (s_notices)
                        s_notices->ShowCharacterPanel();
                }
    }
    const bool hlkClient = NetworkHelper::HlkClientExists();
    if (GetSkeleton() && !hlkClient && !m_skinApplied)
    {
        const Item* item = GetItem();
        ApplySkin(item ? std::string(item->GetParam(HashString("skin_biom")).c_str()) : std::string());
        m_skinApplied = true;
        if (!m_arrived)
        {
            m_arrived = true;
            SetState(kIdle);
        }
    }
    if (hlkClient)
    {
        UpdateDamageSkin(false);
        ReportHealth();
    }
}

void MainWarehouseEntity::ApplySkin(const std::string& name)
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->SetSkinByName(name);
}

void MainWarehouseEntity::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    if (GetHealth() <= 0.0f)
        return;
    if (amount > 0.0f)
    {
        // Each hit of a hosted game's wave monster is a loss of its wave.
        WaveLossHook::Report(attacker);
        if (IsState(kIdle))
            SetState(kCut);
    }
    if (m_damageToday > kDailyDamageLimit)
        amount *= kLateHitFactor;
    m_damageToday += amount;
    BattleEntity::ApplyDamage(attacker, amount, kind);
}

bool MainWarehouseEntity::OnCrash()
{
    if (IsDying())
        return false;
    SetState(kDie);
    SendGlobalEvent(EventName("Hearthlink_ActivateEndGame"), Arguments1<bool>(false));
    // Only a client of the second network layer plays a game type; the creative type comes with it.
    if (NetworkHelper::HlkClientExists())
        StoreAchievements::SetAchievement("ACH_COMPLETE_ROUT");
    return false;
}

void MainWarehouseEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() == kDie.Hash())
        if (IGameCamera* camera = IGameCamera::Get())
            camera->ScrollCameraTo(GetTransform()->GetPosition(), true);
}

void MainWarehouseEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "arrived")
        m_arrived = value.AsBool(m_arrived);
}

void MainWarehouseEntity::UpdateDamageSkin(bool all)
{
    const float max = GetMaxHealth();
    // A maximum of 0 gives no stage: the share of health left is not a number then.
    if (!(max > 0.0f))
        return;
    const double s = std::ceil(static_cast<double>(GetHealth()) * 4.0 / static_cast<double>(max));
    if (!(s > -10.0 && s < 10.0))
        return;
    const int32_t stage = static_cast<int32_t>(s) + 1;
    if (stage == m_damageStage)
        return;
    m_damageStage = stage;
    if (GetSkeleton())
    {
        const Item* item = GetItem();
        std::string skin = item ? std::string(item->GetParam(HashString("skin_normal")).c_str()) : std::string();
        if (s < 4.0)
            skin += std::to_string(stage);
        ApplySkin(skin);
    }
    AddDamageEffects(stage);
    if (all)
        for (int32_t later = stage + 1; later <= 4; ++later)
            AddDamageEffects(later);
}

void MainWarehouseEntity::AddDamageEffects(int32_t stage)
{
    struct StageBones
    {
        const char* smoke;
        const char* fire;
        const char* sparks;
    };
    static constexpr StageBones kBones[] = {
        {"head", "expl1", "left_shoulder"}, {"expl1", "expl2", "top"}, {"expl2", nullptr, nullptr}};
    if (stage < 2 || stage > 4)
        return;
    const StageBones& bones = kBones[stage - 2];
    auto start = [&](const char* effect, const char* bone) {
        const int32_t index = PlayEffect(effect, BonePoint(bone, false), true, true, 0.0f, kPortalLayer);
        m_effects.push_back(index);
        return index;
    };
    start("smoke", bones.smoke);
    if (bones.fire)
        start("fire", bones.fire);
    if (bones.sparks)
    {
        const int32_t sparks = start("base_sparks_01", bones.sparks);
        if (Effecter* effects = Effecter::InstanceIfExists(); effects && sparks >= 0)
            effects->Advance(sparks, Random::Float() * kSparkSpread);
    }
}

void MainWarehouseEntity::ReportHealth()
{
    const float max = GetMaxHealth();
    // A maximum of 0 reports nothing: the shares of health are not numbers then.
    if (!(max > 0.0f))
        return;
    const float health = GetHealth();
    if (!(std::fabs(m_lastReported - health) / max > kReportStep))
        return;
    const float f = health / max;
    const float f0 = m_lastReported / max;
    const bool fivePercentStep = f <= 0.25f && f >= 0.0f && f0 >= 0.0f && f0 <= 1.0f &&
                                 static_cast<int32_t>(f * 100.0f) % 5 > static_cast<int32_t>(f0 * 100.0f) % 5;
    if ((f <= 0.75f && f0 > 0.75f) || (f <= 0.5f && f0 > 0.5f) || fivePercentStep)
    {
        double p = std::ceil(static_cast<double>(f) / 0.05) * 0.05;
        p = p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p;
        const std::string text = std::to_string(static_cast<int32_t>(p * 100.0 + 1e-9)) + "%";
        if (s_notices)
            s_notices->PostHealth(text);
    }
    m_lastReported = health;
}

bool MainWarehouseEntity::Draw(const vec2f& offset)
{
    const Color4i* colour = GetColor();
    SetColour({static_cast<float>(colour->r) / 255.0f, static_cast<float>(colour->g) / 255.0f,
               static_cast<float>(colour->b) / 255.0f, static_cast<float>(colour->a) / 255.0f});
    return BattleEntity::Draw(offset);
}

void MainWarehouseEntity::DrawImage(float dx, float dy, int32_t index)
{
    BattleEntity::DrawImage(dx, dy, index);
    if (Effecter* effects = Effecter::InstanceIfExists())
        for (int32_t effect : m_effects)
            if (effect >= 0)
                effects->DrawEffect(effect);
}

void MainWarehouseEntity::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw8(stream, m_arrived ? 1 : 0);
    FileUtils::WriteRaw8(stream, m_biomeFlag ? 1 : 0);
    FileUtils::WriteRaw8(stream, m_arrivalPending ? 1 : 0);
    StateEntity::SaveState(stream);
    BattleEntity::SaveState(stream);
}

bool MainWarehouseEntity::LoadState(IByteStream& stream)
{
    // The record's forms: files below 303 carry 4 bytes after the arrived byte; the biome flag
    // came above 268, the pending byte and the state record above 302, and the health of the
    // attackable building from 300 on (older files end with the placed entity's record).
    const int version = FileUtils::GetLoadVersion();
    uint8_t byte = 0;
    if (!FileUtils::ReadRaw8(stream, byte))
        return false;
    m_arrived = byte != 0;
    if (version < SaveVersion::kWarehouseStateRecord)
    {
        uint32_t dropped = 0;
        if (!FileUtils::ReadRaw32(stream, dropped))
            return false;
    }
    if (version >= SaveVersion::kWarehouseBiomeFlag)
    {
        if (!FileUtils::ReadRaw8(stream, byte))
            return false;
        m_biomeFlag = byte != 0;
    }
    if (version >= SaveVersion::kWarehouseStateRecord)
    {
        if (!FileUtils::ReadRaw8(stream, byte) || !StateEntity::LoadState(stream))
            return false;
        SetPendingState(kIdle);
    }
    m_arrivalPending = false;
    m_ownPortal = false;
    if (version < SaveVersion::kWarehouseHealth)
        return ItemEntity::LoadState(stream);
    return BattleEntity::LoadState(stream);
}

IAnimation* MainWarehouseEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String MainWarehouseEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    if (!item)
        return String();
    const String named = item->GetParam(state);
    return named.empty() ? state.Text() : named;
}

bool MainWarehouseEntity::IsStateOwnerReady() { return PrecacheMedia(); }

bool MainWarehouseEntity::IsStateOwnerAwaitingServer() const { return GetFlag() != 0; }

uint64_t MainWarehouseEntity::GetStateOwnerNetworkId() const { return GetIdentifier(); }

bool MainWarehouseEntity::IsPortalState(const HashString& name)
{
    return name.Hash() == kArrival.Hash() || name.Hash() == kPortaling.Hash() || name.Hash() == kPortalingBiome.Hash();
}

bool MainWarehouseEntity::AcceptsReceivedState(const HashString& name)
{
    // In a joined game every machine brings its own colony's dwarves through the one shared home.
    // A peer's state (its own portal closing to "idle", say) that replaced this machine's portal
    // state would stop the animation before its "event_spawn": the dwarf would never come and the
    // pending arrival would refuse every later request. The home's fall always comes through.
    if (!m_arrivalPending || name.Hash() == kDie.Hash() || name.Hash() == kDead.Hash() ||
        !IsPortalState(GetCurrentState()))
    {
        m_heldState = HashString();
        m_ownPortal = false;
        return true;
    }
    m_heldState = name;
    return false;
}

void MainWarehouseEntity::OnStateAnimationDone(const HashString& name)
{
    if (m_arrivalPending || !IsPortalState(name))
        return;
    const bool ownPortal = m_ownPortal;
    m_ownPortal = false;
    // A home that decides its own state goes on by its table.
    if (!IsStateOwnerAwaitingServer())
    {
        m_heldState = HashString();
        return;
    }
    // A copy takes the peer's state held back during its own arrival.
    if (m_heldState.Hash() != 0)
    {
        const HashString held = m_heldState;
        m_heldState = HashString();
        SetState(held);
        return;
    }
    // With none held, a copy whose portal this machine opened for its own dwarf goes on as the
    // host's home does at the end of that portal animation (the host's answer, unreliable and so
    // sometimes lost, would only say the same): otherwise the copy shows the portal until the
    // host's home changes state for some other reason. The peers are not told: the host's home
    // reaches that state by itself.
    if (!ownPortal)
        return;
    for (const State& state : GetStates())
        if (state.name.Hash() == name.Hash())
        {
            if (state.next.Hash() == 0)
                return;
            const HashString next = state.next;
            PushNetworkSendSwitch();
            SetState(next);
            PopNetworkSendSwitch();
            return;
        }
}
