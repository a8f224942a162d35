// The great portal: its chunks, appearance, opening, state blob and record.
#include "Source/Game/buildings/GreatePortalEntity.h"

#include "Source/Game/buildings/IPortalHost.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/ObjectServices.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/TextFormat.h"
#include "framework/engLocal.h"

#include <cstdio>
#include <string>

// Keeps a portal that is assembled from numbered chunks and opens when the last one is in.
// AddChunk on the original object drives everything: it records the chunk, moves the state
// machine, raises events and achievements and rebuilds the look, while a peer's copy learns of
// chunks through OnNetParamChanged or ReadNetState. The flags in m_chunks and the total in m_count
// describe the same thing and are written together. UpdateAppearance derives the skin from them
// and may start the opening effect, which Update otherwise starts when the finish animation
// signals it.
REGISTER_GAME_OBJECT(GreatePortalEntity)

const HashString GreatePortalEntity::kDisable("_disable");
const HashString GreatePortalEntity::kDisableToIdle("disable_to_idle");
const HashString GreatePortalEntity::kIdle("idle");
const HashString GreatePortalEntity::kFinish("finish");
const HashString GreatePortalEntity::kSetPartsParam("NET_PARAM_SET_PARTS");
const HashString GreatePortalEntity::kEndGameEvent("Hearthlink_ActivateEndGame");

namespace
{
// The skins of the portal and its rock pieces.
constexpr const char* kBaseSkin = "basic_portal";
constexpr const char* kAppearanceSkin = "appeareanceSkin";
// The hint's rectangle of cells around the portal.
constexpr IPortalHost::CellRect kGreatPortalHintRect{-1, -4, 3, 4};
// Defaults of the visibility box, in cells.
constexpr float kDefaultReachX = 5.0f;
constexpr float kDefaultReachY = 8.0f;

// Raised by the skeleton's finish animation; Update compares the event's text with it.
const HashString kOpenPortalEvent("open_portal");

// Names hash lower-cased, so equal hashes compare the names without case.
bool NamesState(const HashString& state, const HashString& name) { return state.Hash() == name.Hash(); }
} // namespace

GreatePortalEntity::GreatePortalEntity() { SetDrawLayer(kDrawLayer); }

// A negative m_effect means that no effect was started. The effect system may already be gone when
// the portal is destroyed, so it is asked for without being created.
GreatePortalEntity::~GreatePortalEntity()
{
    if (m_effect >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->StopWithFade(m_effect, 0, 3);
    FreeSpineSkin(m_appearance);
}

// The state machine takes its states from the item, so they are added once the base class has it;
// a null item adds none.
void GreatePortalEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(item->GetStates());
}

// Returns the first portal that is still in play, skipping entities that are destroyed, finished
// or marked for removal. The result is null when there is none, or when the entity with the
// property is of another class.
GreatePortalEntity* GreatePortalEntity::Find(const World* world)
{
    if (!world)
        return nullptr;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsFinished() && !entity->IsRemoveMarked() &&
            entity->HasProperty(Prop_greate_portal))
            return dynamic_cast<GreatePortalEntity*>(entity.Get());
    return nullptr;
}

bool GreatePortalEntity::HasChunk(int32_t number) const
{
    return number >= 0 && number < kChunkCount && m_chunks[static_cast<size_t>(number)] != 0;
}

// Chunks are numbered from 0 to kChunkCount - 1. A number already present is ignored, which keeps
// m_count equal to the number of flags set and lets the first and last chunk each trigger their
// step once. A copy returns here as well, since its chunks come over the network.
void GreatePortalEntity::AddChunk(int32_t number)
{
    // A shard whose number was never set hands over -2: numbers below 0 are ignored like those
    // above 10.
    if (number < 0 || number >= kChunkCount || IsCopy() || HasChunk(number))
        return;
    SetIntParam(kSetPartsParam.Hash(), number, true);
    // Tested before the count is raised, so only the first chunk starts the opening from the
    // disabled state.
    if (m_count == 0)
        SetState(kDisableToIdle);
    m_chunks[static_cast<size_t>(number)] = 1;
    ++m_count;
    if (m_count == kChunkCount)
    {
        // The finish state plays the animation whose event later starts the effect in Update.
        SetState(kFinish);
        SendGlobalEvent(kEndGameEvent, Arguments1<bool>(true));
        UnlockCompletionAchievements();
    }
    UpdateAppearance();
    if (IPortalHost* host = IPortalHost::Get())
        host->AddChunkFoundEvent(GetCellPos());
    if (NetNotifyFlag)
        NetworkHelper::SendGameEvent(kChunkGameEvent, static_cast<float>(GetCellPos().x),
                                     static_cast<float>(GetCellPos().y), 0);
}

// The two difficulty awards need the network server, while the warehouse award is tested on any
// machine that gets here. The awards do not exclude each other: difficulty 3 with both flags clear
// earns both.
void GreatePortalEntity::UnlockCompletionAchievements()
{
    if (GameSession::HasNetworkServer())
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
        // Without a save header the difficulty counts as 2, enough for the first award but not for
        // the second.
        const int32_t difficulty = header ? header->difficulty : 2;
        // The blocking flags mark a difficulty taken over below 2 (first) or below 3 (second).
        if (difficulty > 0 && !StoreAchievements::GetBlockingFlag(0))
            StoreAchievements::SetAchievement("ACH_ENGINEER");
        if (difficulty > 2 && !StoreAchievements::GetBlockingFlag(1))
            StoreAchievements::SetAchievement("ACH_GREAT_ENGINEER");
    }
    // Needs the main warehouse at exactly full health at the moment the last chunk goes in.
    const MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
    if (warehouse && warehouse->GetHealth() == warehouse->GetMaxHealth())
        StoreAchievements::SetAchievement("ACH_PERFECTION");
}

// Builds the look anew from the flags, so it can be called at any time and as often as needed. The
// old combined skin is released first, because this object owns it. The hint is set before the
// skeleton's data is checked, so its count is right even while the data is not loaded.
void GreatePortalEntity::UpdateAppearance()
{
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    if (!instance)
        return;
    FreeSpineSkin(m_appearance);
    IPortalHost* host = IPortalHost::Get();
    if (host && host->HasHintPanel())
    {
        std::u16string text = Localize("LevelPortalHint");
        // The first call fills in the chunks found, the second the total, so their order matters.
        ReplaceArgIntW(text, m_count);
        ReplaceArgIntW(text, kChunkCount);
        host->SetHint(GetCellPos(), kGreatPortalHintRect, text);
    }
    if (!instance->EnsureLoaded() || !instance->GetResource())
        return;
    const Skel::SkeletonData* data = instance->GetResource()->GetSkeletonData().get();
    if (!data)
        return;
    // CombineSkin takes the skin built so far and returns the extended one, so each result must be
    // kept for the next call.
    if (const std::shared_ptr<Skel::Skin> base = data->FindSkin(kBaseSkin))
        m_appearance = instance->CombineSkin(m_appearance, base.get(), kAppearanceSkin, false);
    for (int32_t i = 1; i <= kChunkCount; ++i)
    {
        if (!HasChunk(i - 1))
            continue;
        char name[24];
        // Skin names count from 1 and chunks from 0: chunk 0 shows "rock_01" and chunk 9 shows
        // "rock_10".
        std::snprintf(name, sizeof name, "rock_%02d", i);
        if (const std::shared_ptr<Skel::Skin> rock = data->FindSkin(name))
            m_appearance = instance->CombineSkin(m_appearance, rock.get(), kAppearanceSkin, false);
    }
    instance->SetSkin(SpineSkin());
    instance->SetSkin(m_appearance);
    // A completed portal from a save loads as idle and does not play the finish animation, so its
    // effect has to start here. During play the state is finish at this point and the effect waits
    // for the animation's event.
    const bool idle = IsState(kIdle) || GetCurrentState().Hash() == 0;
    if (m_count > kChunkCount - 1 && idle && m_effect < 0)
        StartEffect();
}

void GreatePortalEntity::StartEffect()
{
    Effecter* effects = Effecter::InstanceIfExists();
    if (!effects)
        return;
    // This is just the starting place; Update moves the effect along every frame.
    const vec2f at = GetTransform()->GetPosition();
    m_effect = effects->Play(kEffect, &at, true, false, -1.0f, kEffectLayer, 0.0f, false, false, 0.0f, 0.0f);
}

void GreatePortalEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    SendDirtyParams();
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    if (instance && IsState(kFinish) && instance->GetCurrentEvent() == kOpenPortalEvent.Text())
    {
        // Consumed: nobody else sees it this frame.
        instance->ClearCurrentEvent();
        // The effect may be running already, and a second start would lose the first one's handle.
        if (m_effect < 0)
            StartEffect();
    }
    if (m_effect >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
        {
            // The effect follows the "portal" bone through the animation, 30 pixels further in y;
            // without a skeleton instance it stays at the portal's own position.
            const vec2f bone = instance ? instance->GetBonePosition("portal", 1, 1.0f) : vec2f(0.0f, 0.0f);
            effects->SetPosition(m_effect, GetTransform()->GetPosition() + bone + vec2f(0.0f, 30.0f));
        }
}

void GreatePortalEntity::OnFirstUpdate(float dt)
{
    ItemEntity::OnFirstUpdate(dt);
    UpdateAppearance();
}

void GreatePortalEntity::OnWorldLoaded() { UpdateAppearance(); }

// A copy takes over the flag, the count and the look only. States, global events, achievements and
// the found-chunk event belong to AddChunk on the original.
void GreatePortalEntity::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    if (nameHash != kSetPartsParam.Hash() || !IsCopy() || value < 0 || value >= kChunkCount)
        return;
    m_chunks[static_cast<size_t>(value)] = 1;
    ++m_count;
    UpdateAppearance();
}

void GreatePortalEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() != kDisableToIdle.Hash())
        return;
    if (World* world = GetWorld())
    {
        // Sending is off during the reveal, so the opened cells are not passed on from here.
        PushNetworkSendSwitch();
        world->RevealCells(CellPos{GetCellPos().x, GetCellPos().y}, kRevealRadius);
        PopNetworkSendSwitch();
    }
}

// The box is made at the first call and kept, so a portal moved later would still be tested at its
// old place. With the default reach of 5 and 8 cells it spans 300 pixels to either side and 480 in
// negative y, ending at the portal's own y.
bool GreatePortalEntity::IsVisible()
{
    if (!m_screenBoxMade)
    {
        m_screenBoxMade = true;
        const Item* item = GetItem();
        const auto reach = [item](PropertyEnum property, float def) {
            // Fractions are cut off: a radius of 5.7 cells counts as 5.
            return static_cast<float>(
                static_cast<int32_t>(item ? item->properties.GetFloat(property, 0.0f, def) : def));
        };
        const float rxp = reach(Prop_dead_radius_x, kDefaultReachX);
        const float ryp = reach(Prop_dead_radius_y, kDefaultReachY);
        const vec2f at = GetTransform()->GetPosition();
        m_screenBox.SetMinMax(vec2f(at.x - rxp * 60.0f, at.y - ryp * 60.0f), vec2f(at.x + rxp * 60.0f, at.y));
    }
    return ObjectServices::IsRectVisible(m_screenBox);
}

void GreatePortalEntity::DrawImage(float dx, float dy, int32_t index)
{
    ItemEntity::DrawImage(dx, dy, index);
    if (m_effect >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->DrawEffect(m_effect);
}

// The blob holds one byte per chunk, one zero byte, then the count in 4 bytes. ReadNetState
// depends on these offsets. A buffer that is too small gets nothing and the result is 0.
size_t GreatePortalEntity::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < kNetStateSize)
        return 0;
    for (size_t i = 0; i < m_chunks.size(); ++i)
        buffer[i] = m_chunks[i];
    buffer[kChunkCount] = 0;
    FileUtils::Detail::Put32(buffer + kChunkCount + 1, static_cast<uint32_t>(m_count));
    return kNetStateSize;
}

bool GreatePortalEntity::ReadNetState(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < kNetStateSize)
        return false;
    const auto count = static_cast<int32_t>(FileUtils::Detail::Get32(buffer + kChunkCount + 1));
    // Checked before any member changes, so a refused blob leaves the portal as it was.
    if (count < 0 || count > kChunkCount)
        return false;
    for (size_t i = 0; i < m_chunks.size(); ++i)
        m_chunks[i] = buffer[i] != 0 ? 1 : 0;
    m_count = count;
    // Without a skeleton there is nothing to dress yet; OnFirstUpdate and OnWorldLoaded build the
    // look later.
    if (GetSkeleton())
        UpdateAppearance();
    return true;
}

// The count and flags come first, then the state machine's record, then the entity's; LoadState
// reads them in this order.
void GreatePortalEntity::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_count));
    for (uint8_t chunk : m_chunks)
        FileUtils::WriteRaw8(stream, chunk);
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool GreatePortalEntity::LoadState(IByteStream& stream)
{
    uint32_t count = 0;
    // Flags are read into a local array and taken over only once the count is known to be in
    // range.
    std::array<uint8_t, kChunkCount> chunks{};
    if (!FileUtils::ReadRaw32(stream, count))
        return false;
    for (uint8_t& chunk : chunks)
        if (!FileUtils::ReadRaw8(stream, chunk))
            return false;
    // A stored value beyond the signed range turns negative in the cast and is refused too.
    if (static_cast<int32_t>(count) < 0 || static_cast<int32_t>(count) > kChunkCount)
        return false;
    m_count = static_cast<int32_t>(count);
    for (size_t i = 0; i < chunks.size(); ++i)
        m_chunks[i] = chunks[i] != 0 ? 1 : 0;
    if (!StateEntity::LoadState(stream))
        return false;
    // A portal saved while finishing resumes as idle, so the opening does not play again. One
    // saved as disabled but already holding chunks becomes idle too, because AddChunk leaves the
    // disabled state only when the count is 0.
    const HashString& loaded = GetPendingState();
    if (NamesState(loaded, kFinish) || (NamesState(loaded, kDisable) && m_count > 0))
        SetPendingState(kIdle);
    return ItemEntity::LoadState(stream);
}

IAnimation* GreatePortalEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

// The item can name another animation for a state through a parameter with the state's name;
// otherwise the state's own name is used.
String GreatePortalEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}

bool GreatePortalEntity::IsStateOwnerReady() { return PrecacheMedia(); }

// A copy does not decide on its own states, matching AddChunk, which sets them on the original
// only.
bool GreatePortalEntity::IsStateOwnerAwaitingServer() const { return IsCopy(); }

uint64_t GreatePortalEntity::GetStateOwnerNetworkId() const { return GetIdentifier(); }
