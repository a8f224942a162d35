// The chest's states, its prize and its state blob.
#include "Source/Game/buildings/ChestEntity.h"

#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"

#include <string>

// Runs a chest through four named states and gives its prize out a single time. CanBeCrashed
// starts the opening and a "dig" message only shakes the chest; Update plays the state and, while
// it is opening, waits for the right animation before HandOutPrize. The second flag is the prize
// itself, and m_openedHere tells whether this machine caused the opening, which decides who scores
// and collects. A peer's state enters through ReadNetState, which leaves that mark alone.
REGISTER_GAME_OBJECT(ChestEntity)

const HashString ChestEntity::kClosed("closed");
const HashString ChestEntity::kOpening("opening");
const HashString ChestEntity::kOpen("open");
const HashString ChestEntity::kOnAttack("on_attack");

namespace
{
// The match statistics' counters a chest adds to, and what it adds.
constexpr int32_t kBoostCounter = 1;
constexpr int32_t kMainChestCounter = 4;
constexpr float kMainChestPoints = 50.0f;
} // namespace

ChestEntity::ChestEntity()
{
    AddState(kClosed, true, HashString());
    AddState(kOpening, false, kOpen);
    AddState(kOpen, true, HashString());
    AddState(kOnAttack, false, kClosed);
}

ChestEntity::~ChestEntity() = default;

void ChestEntity::Update(float dt)
{
    // Only a chest with flag 0 picks its own first state; with another flag
    // IsStateOwnerAwaitingServer answers true and the chest waits.
    if (GetFlag() == 0 && GetCurrentState().Hash() == 0)
        SetState(kClosed);
    // The entity and its state advance first, so the prize check below sees this frame's
    // animation.
    ItemEntity::Update(dt);
    SyncAnimationState();
    SpineAniWrapper* skeleton = GetSkeleton();
    if (skeleton && !m_skinDone)
    {
        // Set before the lookups, so a block type without a skin is not searched for again on
        // every frame.
        m_skinDone = true;
        if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
            if (const BlockType* type = world->GetBlockType(GetResource()); type && type->HasProperty(Prop_skin))
                if (SpineAnimationEntity* instance = skeleton->GetInstance())
                    instance->SetSkinByName(std::string(type->properties.GetString(Prop_skin).c_str()));
    }
    if (!HasPrize() || !IsState(kOpening))
        return;
    // A chest the player cannot see hands out its prize without waiting for its animation.
    if (skeleton && IsVisible() && skeleton->GetAnimationName() != kPrizeAnimation)
        return;
    HandOutPrize();
}

void ChestEntity::HandOutPrize()
{
    // Cleared first: the state stays "opening" after this call, and HasPrize must be false by the
    // next Update or the prize would be given again.
    SetSecondFlag(0);
    const bool biome = GameSession::IsBiome();
    if (m_openedHere && biome && HasProperty(Prop_boost_chest))
    {
        if (s_host)
            s_host->AddMatchStatistic(kBoostCounter, 1.0f);
        // The count rises before the test: with a limit of 4, the fifth chest gives 5 > 4 and
        // unlocks the achievement.
        if (++s_boostChests > kOverboostCount)
            StoreAchievements::SetAchievement("ACH_OVERBOOST");
    }
    if (biome && HasProperty(Prop_biome_main_chest))
    {
        // Only the opener scores, while the end of the game is shown whether or not the chest was
        // opened here.
        if (m_openedHere && s_host)
            s_host->AddMatchStatistic(kMainChestCounter, kMainChestPoints);
        if (s_host)
            s_host->ShowNetworkGameEnd(GetTransform()->GetPosition());
    }
    // A peer's chest ends here without stock. SetState marks chests only in a networked game, so a
    // game played alone needs the second test.
    if (m_openedHere || GameSession::GetNetworkMode() == GameSession::kNetworkAlone)
        CollectIntoStock(true);
}

void ChestEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    if (message == "dig")
        SetState(kOnAttack);
}

bool ChestEntity::CanBeCrashed()
{
    // A repeated break must not restart the opening; a shaking chest may still open.
    if (!IsState(kOpening) && !IsState(kOpen))
        SetState(kOpening);
    return false;
}

void ChestEntity::SetState(const HashString& name)
{
    // Tested before the base changes the state: a chest already opening by a peer's doing is not
    // claimed by a second request.
    if (GameSession::IsNetworkGame() && name.Hash() == kOpening.Hash() && !IsState(kOpening))
        m_openedHere = true;
    StateEntity::SetState(name);
}

size_t ChestEntity::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < kNetStateSize)
        return 0;
    FileUtils::Detail::Put32(buffer, GetCurrentState().Hash());
    return kNetStateSize;
}

bool ChestEntity::ReadNetState(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < kNetStateSize)
        return false;
    // A state from a peer is that peer's doing: the chest plays it without marking it opened here.
    const uint32_t hash = FileUtils::Detail::Get32(buffer);
    for (const State& state : GetStates())
        if (state.name.Hash() == hash)
        {
            // The qualified call passes by this class's SetState, which would set m_openedHere.
            StateEntity::SetState(state.name);
            return true;
        }
    return false;
}

void ChestEntity::SaveState(IByteStream& stream)
{
    ItemEntity::SaveState(stream);
    StateEntity::SaveState(stream);
}

bool ChestEntity::LoadState(IByteStream& stream)
{
    if (!ItemEntity::LoadState(stream))
        return false;
    // Older files hold no state record, so reading one would consume the bytes that follow.
    if (FileUtils::GetLoadVersion() < SaveVersion::kChestStateRecord)
        return true;
    return StateEntity::LoadState(stream);
}

IAnimation* ChestEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String ChestEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    // The item may name its own animation under the state's name; without one, state "open" plays
    // "open".
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}

bool ChestEntity::IsStateOwnerReady() { return PrecacheMedia(); }

bool ChestEntity::IsStateOwnerAwaitingServer() const { return GetFlag() != 0; }

uint64_t ChestEntity::GetStateOwnerNetworkId() const { return GetIdentifier(); }
