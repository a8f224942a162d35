// The colony's stock: the one operation through which every subsystem adds or takes resources.
#include "Source/Game/world/WorldStock.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The most a biome level lets the colony hold of a "dirt" resource and of any other.
constexpr int32_t kBiomeDirtLimit = 50;
constexpr int32_t kBiomeLimit = 200;
// The units a cargo carrier takes from a surplus to the shared stock.
constexpr int32_t kSurplusUnits = 10;

// The resources whose change is under way, outermost first. A resource that names another
// through "add_res" adds one unit of it; a chain that comes back to a resource already on it
// stops there, so that two resources naming each other add one unit each instead of recursing
// for ever.
std::vector<int32_t>& AddChain()
{
    static std::vector<int32_t> s_chain;
    return s_chain;
}

void UnlockCollectAchievements(const VoduvResource& resource, int32_t amount)
{
    if (amount > 998)
        StoreAchievements::SetAchievement("ACH_COLLECT_999_RESOURCES");
    const uint32_t name = resource.name.Hash();
    if (amount > 99 && name == HashString("bone").Hash())
        StoreAchievements::SetAchievement("ACH_COLLECT_100_BONES");
    if (amount > 99 && name == HashString("brains").Hash())
        StoreAchievements::SetAchievement("ACH_COLLECT_100_BRAINS");
    if (amount > 199 && name == HashString("gold").Hash())
        StoreAchievements::SetAchievement("ACH_DWARF_GOLD");
}
} // namespace

bool WorldStock::ChangeResourceStock(int32_t index, int32_t delta, bool notify)
{
    VoduvResource* resource = m_world.GetResource(index);
    if (delta == 0 || !resource)
        return false;
    if (GameSession::IsUnlimitedResources())
        return true;
    if (delta > 0 && resource->HasProperty(Prop_library_book))
        return false;
    const int32_t current = resource->GetStockCount();
    // Widened, so that no delta can wrap the amount round.
    int64_t amount = static_cast<int64_t>(current) + delta;
    if (amount < 0 || resource->enabled == 0)
        return false;

    if (resource->HasProperty(Prop_add_res))
    {
        std::vector<int32_t>& chain = AddChain();
        const int32_t linked = m_world.FindResourceIndex(HashString(resource->properties.GetString(Prop_add_res)));
        if (std::find(chain.begin(), chain.end(), linked) == chain.end())
        {
            chain.push_back(index);
            ChangeResourceStock(linked, 1, true);
            chain.pop_back();
        }
    }
    if (resource->HasProperty(Prop_infinity_count) && current >= 1)
        return true;
    if (resource->HasProperty(Prop_max_count))
        amount =
            std::min<int64_t>(amount, static_cast<int64_t>(resource->properties.GetFloat(Prop_max_count, 1.0f, 0.0f)));
    // A second-layer client with its warehouse keeps the game's personal resource count: a
    // surplus of 10 above it leaves with a cargo carrier from the warehouse for the shared stock.
    if (NetworkHelper::IsHLKClient() && NetworkHelper::HasOwnSharedWarehouse() &&
        amount >= static_cast<int64_t>(GameSession::GetHlkColonyLimits().personalResources) + kSurplusUnits)
        if (const auto carry = HLK_CargoController::GetServices().carrySurplus; carry && carry(index, kSurplusUnits))
            amount -= kSurplusUnits;
    UnlockCollectAchievements(*resource, static_cast<int32_t>(std::min<int64_t>(amount, INT32_MAX)));
    int64_t limit = GameSettings::GetMaxResourcesCount();
    if (GameSession::IsBiome())
        limit = resource->HasProperty(Prop_dirt) ? kBiomeDirtLimit : kBiomeLimit;
    amount = std::min(amount, limit);
    // A "max_count" below 0 in data must not store a negative amount.
    amount = std::max<int64_t>(amount, 0);
    resource->SetStockCount(static_cast<int32_t>(amount));
    MatchStatistics::RecordGathered(index, delta);
    if (delta > 0 && notify)
        resource->ClearNeverCollected();
    m_world.m_edits.stockChanged = 1;
    if (resource->HasProperty(Prop_save_profile))
        if (Profile* profile = Profile::InstanceIfExists())
            profile->MarkChanged();
    // The event's name is made once: its text is too long to be held without an allocation.
    static const HashString kRefreshEvent("RefreshResourceCount");
    SendGlobalEvent(kRefreshEvent, index);
    // The HUD's money display is refreshed by the game's money notice (Game::NotifyMoneyChanged),
    // not by each change of a stock.
    resource->SendStockState();
    return true;
}
