// A new colony's start: the campaign level's description file, the first stock, the starting
// money, the achievements' rewards and the tutorial's decision.
#include "Source/Game/app/GameStart.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/WorldManagers.h"
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/OpenTechnologiesOnStart.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/Random.h"

#include <string>

namespace
{
// The description files of the two levels that have their own.
constexpr const char* kTempleLevelFile = "levels/temple_world.xml";
constexpr const char* kLonelyMountainFile = "levels/lonely_mountain.xml";
// Resource properties of the starting stock.
constexpr int32_t kPropertyTotem = 39;
constexpr int32_t kPropertyBeware = 101;
constexpr int32_t kPropertyAchievement = 370;
constexpr int32_t kPropertyMoney = 111;

// Names compare with ASCII letters folded (achievement names are ASCII keys).
bool EqualsNoCase(const char* a, const char* b)
{
    // Only A to Z are folded; bytes outside that range, such as those of UTF-8 letters, must match
    // exactly.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b))
            return false;
    // The loop stops at the end of the shorter name, so the names are equal only if both end here:
    // "gold" against "golden" compares the terminator with 'e' and fails.
    return *a == *b;
}
} // namespace

void GameStart::SetNetworkWorldReady(bool ready)
{
    // The flag is kept twice, here and in the network helper. Changing it only through this method
    // keeps the two in step.
    m_networkWorldReady = ready;
    NetworkHelper::SetHlkClientSetUp(ready);
}

// Null both without a host and for a host without a world. Callers that get a world may therefore
// use m_host without another check.
World* GameStart::HostWorld() const { return m_host ? m_host->GetWorld() : nullptr; }
FastPanelDialog* GameStart::HostHud() const { return m_host ? m_host->GetHud() : nullptr; }

String GameStart::ChooseLevelFile(int32_t level)
{
    // Levels 5 and 6 are picked out first, as the rule below would give them "levels/1.xml" and
    // "levels/2.xml".
    if (level == 5)
        return String(kTempleLevelFile);
    if (level == 6)
        return String(kLonelyMountainFile);
    // Truncating division: r is negative for levels below 1. The level may come from a file, so
    // the step below it is taken in 64 bits.
    const int64_t r = (int64_t{level} - 1) % 4;
    // Level 7 gives r = 2 and "levels/3.xml", level 9 gives r = 0 and "levels/1.xml". Level 0
    // gives r = -1 and falls through to the default file.
    if (r >= 0 && r <= 3)
        return String(("levels/" + std::to_string(r + 1) + ".xml").c_str());
    return String("levels/default.xml");
}

void GameStart::GiveStartingMoney(bool initialLoad)
{
    World* world = HostWorld();
    if (!world)
        return;
    const int32_t amount = Config::Instance()->minmoneystart;
    // The flag belongs to the profile, not to the world; without it the stock stays as it is.
    if (!Profile::Instance()->GetStartMoneyFlag())
        return;
    const std::vector<int32_t> money = world->FindResourcesWithProperty(kPropertyMoney);
    VoduvResource* resource = money.empty() ? nullptr : world->GetResource(money.front());
    // The amount is a floor, not a gift: with a starting sum of 100, a stock of 30 becomes 100 and
    // not 130, while 150 stays 150.
    if (!resource || resource->GetStockCount() >= amount)
        return;
    resource->SetStockCount(amount);
    resource->newMark = 0;
    // The stock has been raised in either case; initialLoad only leaves out the profile's save.
    if (!initialLoad)
        m_host->SaveProfile();
}

void GameStart::ClearMoneyStock()
{
    World* world = HostWorld();
    if (!world)
        return;
    const std::vector<int32_t> money = world->FindResourcesWithProperty(kPropertyMoney);
    if (money.empty())
        return;
    if (VoduvResource* resource = world->GetResource(money.front()))
    {
        resource->SetStockCount(0);
        resource->newMark = 0;
    }
    // Without a money resource the method has returned before this, so the host is told only when
    // there is one.
    m_host->NotifyMoneyChanged();
}

bool GameStart::DecideTutorial(bool initialLoad)
{
    const LevelConfig* level = LevelConfig::Instance();
    const GameSaveHeader* header = level->GetHeader();
    // All of these must hold, and a level without a header counts as no. The header is tested
    // before its customWorld is read.
    const bool start = !initialLoad && header && header->customWorld == 0 && level->Has("params/startTutorial") &&
                       ModSystem::GetEnabledModNames().empty();
    // The profile's flag byte is the tutorial-skipped mark.
    Profile::Instance()->SetFlagByte(start ? 0 : 1);
    Profile* profile = Profile::Instance();
    // The tutorials are reset whatever the decision, and before "start" is shown, so the reset
    // can't undo the tutorial just opened.
    TutorialDialog::ResetAll();
    if (start)
    {
        // Ordinary tutorials are switched on and the skipped groups emptied before the first one
        // is asked for, so that no earlier choice of the player is still in force when it opens.
        profile->SetOrdinaryTutorialsOff(false);
        profile->GetSkippedGroups().clear();
        ShowTutorial("start");
    }
    else
        profile->SetOrdinaryTutorialsOff(true);
    return start;
}

void GameStart::ApplyAchievementItemOf(const Properties& properties)
{
    const String name = properties.GetString(PropertyEnum(kPropertyAchievement));
    if (!name.empty())
        ApplyAchievementItem(name.c_str());
}

void GameStart::ApplyAchievementItem(const char* name)
{
    World* world = HostWorld();
    if (!world)
        return;
    // The index is not checked here; a name without a resource is expected to come back from
    // GetResource as null.
    const int32_t index = world->FindResourceIndex(HashString(String(name)));
    VoduvResource* resource = world->GetResource(index);
    if (!resource)
        return;
    if (!StoreAchievements::IsAchieved(name))
    {
        // Only the availability is taken away; a stock the resource may already have is left
        // alone.
        resource->enabled = 0;
        return;
    }
    // With one in stock the method ends before enabled is set, so the resource keeps the
    // availability it had.
    if (resource->GetStockCount() > 0)
        return;
    // An item of the achievement that stands in the world (the local player's, in a game of the
    // second network layer) is the grant already.
    const HLK_Client* client = HLK_Client::Instance();
    // A client that exists but is dismissed no longer counts, and then the items of all owners are
    // looked at.
    const bool secondLayer = client && !client->IsDismissed();
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
    {
        // The property test comes first, so the achievement's text is read only from items that
        // carry one.
        if (!entity || !entity->HasProperty(kPropertyAchievement))
            continue;
        // Another player's item must not use up the local player's reward.
        if (secondLayer && !NetworkHelper::IsLocalPlayer(entity->GetOwner()))
            continue;
        const Item* item = entity->GetItem();
        if (item && EqualsNoCase(item->properties.GetString(PropertyEnum(kPropertyAchievement)).c_str(), name))
            return;
    }
    // AddStock changes only the count, so the resource has to be made available separately.
    resource->enabled = 1;
    AddStock(index, 1);
}

void GameStart::AddStock(int32_t index, int32_t count)
{
    World* world = HostWorld();
    if (!world)
        return;
    // An index without a resource is ignored, which lets callers pass on a failed lookup. The
    // count is added without a limit, and enabled is not touched.
    if (VoduvResource* resource = world->GetResource(index))
        resource->SetStockCount(resource->GetStockCount() + count);
}

// With a stock of 5, a count of 12 leaves 17. A count of 0 adds nothing to a stock of 0 or more
// and so serves as a plain lookup. The returned index is what the callers put in the quick slots.
int32_t GameStart::EnsureStockAtLeast(const char* name, int32_t count)
{
    World* world = HostWorld();
    if (!world)
        return -1;
    const int32_t index = world->FindResourceIndex(HashString(String(name)));
    // The whole count is added, not the difference.
    if (index >= 0 && world->GetStockCount(index) < count)
        AddStock(index, count);
    return index;
}

void GameStart::GiveStartingStock(bool withEquipment)
{
    World* world = HostWorld();
    if (!world)
        return;
    const int32_t portal = world->FindResourceIndex(HashString(String("mportal")));
    // The recipe needs the resource itself, so it is guarded; AddStock below copes with a missing
    // one.
    if (const VoduvResource* resource = world->GetResource(portal))
        Reciper::Instance()->EnableRecipe(resource->recipeIndex);
    AddStock(portal, 1);
    if (!withEquipment)
        return;
    for (const InitialEquipmentEntry* entry : InitialEquipmentManager::Instance()->GetForLevel(1))
    {
        const int32_t index = world->FindResourceIndex(HashString(String(entry->name.c_str())));
        const VoduvResource* resource = world->GetResource(index);
        // Unavailable resources are passed over before the recipe and the slot, so neither can
        // point at something the colony may not use.
        if (!resource || !resource->enabled)
            continue;
        if (entry->enableRecipe)
            Reciper::Instance()->EnableRecipe(resource->recipeIndex);
        AddStock(index, entry->count);
        // The stock is given even without a HUD. The range test keeps an entry with a slot such as
        // -1 from reaching SetSlot.
        if (FastPanelDialog* hud = HostHud(); hud && entry->slot >= 0 && entry->slot < FastPanelDialog::kSlotCount)
            hud->SetSlot(entry->slot, index);
    }
    if (m_host->GetNetworkMode() == GameSession::kNetworkSecondLayer)
    {
        const int32_t warehouse = EnsureStockAtLeast("hearthlink_warehouse", 1);
        // This runs after the equipment loop, so the warehouse replaces whatever that loop put in
        // slot 0.
        if (FastPanelDialog* hud = HostHud())
            hud->SetSlot(0, warehouse);
    }
    const LevelConfig* level = LevelConfig::Instance();
    if (level->Has("params/multiplayer"))
    {
        struct Grant
        {
            const char* name;
            int32_t count;
            int32_t slot;
        };
        // One of the two pet houses is drawn with about even chances; it takes slot 6 in the
        // table.
        const char* pet = Random::Float() <= 0.5f ? "basilisk_pet_house" : "cat_pet_house";
        // A count of 0 only puts the resource in its slot without adding any, and a slot of -1
        // adds stock without a slot. These slots replace those set earlier.
        const Grant grants[] = {{"wood", 24, -1},        {"stone", 12, -1}, {"leaves", 12, -1},
                                {"healt_elexir", 3, -1}, {"mportal", 0, 0}, {"mimp", 0, 1},
                                {"mlight", 0, 2},        {"ladder", 10, 3}, {"torch", 40, 4},
                                {"totem", 1, 5},         {pet, 1, 6},       {"smithy", 1, 7},
                                {"workbench", 1, 8},     {"beer", 10, 9},   {"meat_cooked", 10, 10},
                                {"greed_salad", 10, 11}, {"bun", 10, 12},   {"fried_fish", 10, 13}};
        for (const Grant& grant : grants)
        {
            // The stock given above counts: with 10 wood already there, 24 more make 34, while 24
            // or more stay unchanged.
            const int32_t index = EnsureStockAtLeast(grant.name, grant.count);
            if (FastPanelDialog* hud = HostHud(); hud && grant.slot >= 0)
                hud->SetSlot(grant.slot, index);
        }
    }
    if (level->GetHeader() && level->GetHeader()->secondValue == 1)
    {
        // Only the first available totem is given; the break keeps a second kind from being added
        // too.
        for (int32_t index : world->FindResourcesWithProperty(kPropertyTotem))
            if (const VoduvResource* resource = world->GetResource(index); resource && resource->enabled)
            {
                AddStock(index, 1);
                break;
            }
    }
    else
    {
        // Here the first resource found is taken without asking whether it is enabled.
        const std::vector<int32_t> beware = world->FindResourcesWithProperty(kPropertyBeware);
        if (!beware.empty())
            AddStock(beware.front(), 3);
    }
}
