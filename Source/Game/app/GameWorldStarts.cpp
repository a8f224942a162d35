// Starting worlds: a new campaign or custom world, a match of the older lobby and a world of the
// second network layer, each with its managers, a fresh world from the generator and the
// colony's first stock; the set-up of a world made ready, and the inventory's handover to the
// level's exit portal.
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/WorldManagers.h"
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MobGameObject.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/DynamicEntityNotify.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/OpenTechnologiesOnStart.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/Random.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The generator's attempts at a world.
constexpr int32_t kGenerationAttempts = 2;
// The resource property that names an achievement.
constexpr int32_t kPropertyAchievement = 370;

// Takes what the world before (the start menu's, or the last game's) kept in the scene out of it:
// a joining machine's world is emptied for the host to fill. Its creatures go without their
// deaths (standing outside a world of no cells they would die there with their loot and boss
// banners); its saved objects (the scene's spawners and the like) go as they do before a world
// file is read, or they would go on making this machine's own creatures in the host's world. The
// dwarves leave with their manager.
void RemovePreviousWorldObjects()
{
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return;
    objects->FlushPending();
    std::vector<GameObject*> creatures;
    for (GameObject* object : objects->GetObjects())
        if (object && (dynamic_cast<MobGameObject*>(object) || dynamic_cast<Creature*>(object)))
            creatures.push_back(object);
    for (GameObject* object : creatures)
    {
        objects->RemoveObject(object);
        if (!object->IsExternallyOwned())
            delete object;
    }
    objects->RemoveSavedObjects();
}
} // namespace

void Game::StartLevel(bool initialLoad, bool customWorld)
{
    Worker::ResetFurnitureUpgradeCount();
    StopAmbientSounds();
    WorldManagers::ResetForNewColony();
    Helper::Instance()->HideAll();
    // The tutorials count the openings of the inventory per level.
    InventoryDialog::ResetOpenings();
    // The skeletons' pictures load again as the new world draws them; the flyer's, kept from
    // world to world, load again now: it first crosses the sky in some frame of play, which would
    // otherwise load them.
    if (SpineAnimator* skeletons = SpineAnimator::InstanceIfExists())
        skeletons->UnloadImages();
    if (m_skeletonOverlay.entity)
        m_skeletonOverlay.entity->LoadImages();
    // A client of the second network layer goes with the world it belonged to.
    if (HLK_Client::Instance())
        HLK_Client::DestroyInstance();
    m_start.SetNetworkWorldReady(false);
    // Normal mode: the HUD's "siege_mode" hint and the dwarves' siege values with it.
    SetSiegeMode(0, true);
    SetNetworkMode(kNetworkAlone);
    if (m_hud)
        m_hud->RemoveObjectHints();
    if (initialLoad)
        m_currentLevel = 1;
    if (!customWorld)
    {
        // The new description keeps the player's name and highest level from the current header.
        const GameSaveHeader* previous = LevelConfig::Instance()->GetHeader();
        const std::u16string name = previous ? previous->name : std::u16string();
        const int32_t opened = previous ? previous->openedLevel : 0;
        LevelConfig* config = new LevelConfig(ChooseLevelFile(m_currentLevel));
        GameSaveHeader* header = config->GetHeader();
        header->gameKind = 2;
        header->secondValue = 0;
        header->customWorld = 0;
        header->levelNumber = m_currentLevel;
        header->openedLevel = opened;
        header->name = name;
    }
    // The per-world managers, each replacing the previous world's, in the order later ones
    // read earlier ones.
    WorldClock = 0.0f;
    WorldManagers::Make(WorldManagers::Start::kNewGame, WorldManagers::Stage::kWorld);
    m_aiManager = AIManager::Instance();
    LuaGameScript::Instance()->Load();
    RefreshMaxMana();
    SetMana(GetMaxMana());
    Scale::Instance()->SetIndex(0);
    GenerateWorld();
    m_playTime = 0.0f;
    WorldManagers::Make(WorldManagers::Start::kNewGame, WorldManagers::Stage::kPlay);
    Sounds::Instance()->StopAll();
    if (m_hud)
        m_hud->Reset();
    Reciper::ApplyLevelRestrictions();
    Reciper::Instance()->Init();
    GiveStartingStock(true);
    m_world->ResetPortalState();
    // The quest manager of the new world comes before the world's set-up, which queues the start
    // of the quests on it: queued on the previous world's manager, they would never start.
    WorldManagers::Make(WorldManagers::Start::kNewGame, WorldManagers::Stage::kQuests);
    QuestsManager::Instance()->CreateFromFile();
    // The world's set-up clears the inventory's selection and sets the auto-save countdown.
    m_start.SetFailedSlot(false);
    OnWorldStarted();
    DecideTutorial(initialLoad);
    // The profile file is not read again here: that would put the file's slot back over a slot
    // chosen for this world and not written yet, and the world would be saved into the old one.
    Reciper::Instance()->PrepareLevelStart();
    GiveStartingMoney(initialLoad);
    NotifyMoneyChanged();
    m_world->UpdateDayNightBackground();
    LuaGameScript::Instance()->Create();
    if (!initialLoad)
        OnWorldReady();
    GameObjectManager::Instance()->GetOrCreateSingleton(new OpenTechnologiesOnStart(), String(), false);
    // New dwarves arrive by the spawner's plan: the first one at once through the warehouse. The
    // level's start owes the colony one dwarf per colony level: on a biome level they are all the
    // plan brings by itself; elsewhere the plan counts the queued one among the members it wants.
    DwarfSpawner::StartInScene();
    DwarfSpawner::OweStartingDwarves();
    // The statues of heroes are offered in the shop from the colony level the shop names.
    HeroStatuesShopBehaviour::StartInScene();
    // Pointer icons over the drops the colony has not found yet (nothing of it is saved).
    GameObjectManager::Instance()->GetOrCreateSingleton(new DynamicEntityNotify(), String(), false);
    if (m_hud)
    {
        m_hud->UpdateZombieScoreVisibility();
        // A meter of the last level goes; the new one shows when its night has come.
        m_hud->HideZombieMeter();
        m_hud->UpdateZombieMeter();
        m_hud->UpdateCharacterPanel();
        m_hud->UpdateItemPanels();
        m_hud->RebuildMarksList();
        m_hud->UpdateMarksList();
    }
}

void Game::GenerateWorld()
{
    bool generated = false;
    for (int32_t attempt = 0; attempt < kGenerationAttempts && !generated; ++attempt)
    {
        if (attempt > 0)
            m_aiManager = new AIManager();
        LevelGenerator generator;
        int32_t status = 0;
        generated =
            generator.Generate(m_world.Get(), std::string(LevelConfig::Instance()->GetLevelId().c_str()), status);
    }
}

void Game::StartLobbyGame(bool generate)
{
    Worker::ResetFurnitureUpgradeCount();
    StopAmbientSounds();
    Helper::Instance()->HideAll();
    if (SpineAnimator* skeletons = SpineAnimator::InstanceIfExists())
        skeletons->UnloadImages();
    if (m_skeletonOverlay.entity)
        m_skeletonOverlay.entity->LoadImages();
    // Normal mode: the HUD's "siege_mode" hint and the dwarves' siege values with it.
    SetSiegeMode(0, true);
    SetNetworkMode(kNetworkOlderLobby);
    // The lobby's biome level file (the options handshake picked it); without one the current
    // description's file stands for it.
    const GameSaveHeader* previous = LevelConfig::Instance()->GetHeader();
    const int32_t levelNumber = previous ? previous->levelNumber : 1;
    const int32_t opened = previous ? previous->openedLevel : 0;
    // A copy: the new description replaces (and releases) the current one while it is built.
    const String map = BiomeLevelFile.empty() ? LevelConfig::Instance()->GetLevelId() : String(BiomeLevelFile.c_str());
    LevelConfig* config = new LevelConfig(map);
    GameSaveHeader* header = config->GetHeader();
    header->gameKind = 2;
    header->secondValue = 0;
    header->difficulty = 2;
    header->customWorld = 1;
    header->levelNumber = levelNumber;
    header->openedLevel = opened;
    WorldManagers::Make(WorldManagers::Start::kLobbyGame, WorldManagers::Stage::kWorld);
    m_aiManager = AIManager::Instance();
    Sounds::Instance()->StopAll();
    LuaGameScript::Instance()->Load();
    RefreshMaxMana();
    SetMana(GetMaxMana() / 3.0f);
    Scale::Instance()->SetIndex(0);
    if (generate)
        GenerateWorld();
    else
        m_world->ClearContents(); // filled by the host
    m_playTime = 0.0f;
    WorldManagers::Make(WorldManagers::Start::kLobbyGame, WorldManagers::Stage::kPlay);
    WorldManagers::Make(WorldManagers::Start::kLobbyGame, WorldManagers::Stage::kQuests);
    QuestsManager::Instance()->CreateFromFile();
    TutorialDialog::ResetAll();
    ResetInventorySelection();
    m_start.SetFailedSlot(false);
    OnWorldStarted();
    if (generate)
        PrepareGeneratedNetworkWorld();
    ClearMoneyStock();
    LuaGameScript::Instance()->Create();
    OnWorldReady();
}

void Game::OpenLobbyHome(int32_t partySize)
{
    if (m_world)
        m_world->RevealCells(m_world->GetStartCell(), 5);
    if (m_aiManager && partySize >= 0)
        m_aiManager->SetWorkersOnTheWay(AIManager::kMatchDwarvesOnTheWay, std::min(partySize, Lobby::kLargestParty));
    // The party comes to the biome as the dwarves the match owes the colony. The count becomes
    // the party's size, as the count on the way does: a match's start may name its party twice.
    const int32_t party = std::min(partySize, Lobby::kLargestParty);
    if (party > DwarfSpawner::GetOwedCount())
        DwarfSpawner::AddOwedDwarves(party - DwarfSpawner::GetOwedCount());
}

void Game::DropResourceAtHome(int32_t resource)
{
    if (!m_world)
        return;
    std::vector<DynamicEntity*> dropped;
    const CellPos home = m_world->GetStartCell();
    m_world->DropResourceAtCell(dropped, home.x, home.y, resource);
}

void Game::ReadyJoinedLobbyWorld()
{
    if (!m_world)
        return;
    m_world->OnWorldReady();
    const CellPos home = m_world->GetStartCell();
    m_world->CenterCameraOnCell(home.x, home.y);
}

void Game::PlaceLobbyHomes(const std::vector<CellPos>& startCells, const std::u16string& opponent)
{
    if (!m_world)
        return;
    World& world = *m_world;
    if (Item* home = world.FindItem(HashString("home")))
        world.CreateItemEntity(home, world.GetHomeCell(), nullptr, -1);
    Item* enemy = startCells.size() >= 2 ? world.FindItem(HashString("home_enemy")) : nullptr;
    for (size_t i = 1; enemy && i < startCells.size(); ++i)
    {
        world.CreateItemEntity(enemy, startCells[i], nullptr, -1);
        ReplaceNameSign(CellPos{startCells[i].x, startCells[i].y - 1}, opponent);
    }
}

void Game::ReplaceNameSign(const CellPos& cell, const std::u16string& text)
{
    if (!m_world)
        return;
    World& world = *m_world;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && entity->HasProperty(Prop_sign) && entity->GetCellPos() == vec2i(cell.x, cell.y))
            entity->MarkRemoved();
    if (Item* sign = world.FindItemWithProperty(Prop_sign))
        if (auto* placed = dynamic_cast<SignEntity*>(world.CreateItemEntity(sign, cell, nullptr, -1)))
            placed->SetText(text);
}

CellPos Game::GetLobbyHomeCell() const { return m_world ? m_world->GetStartCell() : CellPos{0, 0}; }

void Game::StartNetworkWorld(bool generate)
{
    Worker::ResetFurnitureUpgradeCount();
    HLK_Client::CreateInstance();
    StopAmbientSounds();
    // The new game's chat starts empty.
    GameChat::Instance()->Clear();
    WorldManagers::ResetForNewColony();
    Helper::Instance()->HideAll();
    // Normal mode: the HUD's "siege_mode" hint and the dwarves' siege values with it.
    SetSiegeMode(0, true);
    // The new network world is not set up until it is made and loaded: a hosted world loaded
    // before no longer stands.
    m_start.SetNetworkWorldReady(false);
    SetNetworkMode(kNetworkSecondLayer);
    // The network game's settings prepared the current description; it is kept.
    WorldClock = 0.0f;
    if (!generate)
        RemovePreviousWorldObjects();
    WorldManagers::Make(WorldManagers::Start::kNetworkWorld, WorldManagers::Stage::kWorld);
    m_aiManager = AIManager::Instance();
    LuaGameScript::Instance()->Load();
    Scale::Instance()->SetIndex(0);
    if (generate)
        GenerateWorld();
    else
        m_world->ClearContents(); // filled by the host
    m_playTime = 0.0f;
    WorldManagers::Make(WorldManagers::Start::kNetworkWorld, WorldManagers::Stage::kPlay);
    WorldManagers::Make(WorldManagers::Start::kNetworkWorld, WorldManagers::Stage::kQuests);
    QuestsManager::Instance()->CreateFromFile();
    TutorialDialog::ResetAll();
    Sounds::Instance()->StopAll();
    ResetInventorySelection();
    m_start.SetFailedSlot(false);
    OnWorldStarted();
    if (generate)
        PrepareGeneratedNetworkWorld();
    // The hosting machine's colony lives in the world made here: its dwarves arrive through its
    // home by the spawner's plan, as in a new single game (the home shows with the first). A
    // joining machine's own dwarves arrive the same way once the host's world has come.
    DwarfSpawner::StartInScene();
    ClearMoneyStock();
    LuaGameScript::Instance()->Create();
}

void Game::PrepareGeneratedNetworkWorld()
{
    // The older lobby opens every technology; the second layer only in the opened-tree mode, and
    // explores the first colony level's technologies once the stock is given.
    const bool lobby = NetworkHelper::GetGameNetworkMode() == kNetworkOlderLobby;
    Reciper* book = Reciper::Instance();
    Reciper::ApplyLevelRestrictions();
    book->Init();
    book->PrepareLevelStart();
    if (lobby || Reciper::Services().GetTechMode() == RecipeServices::kOpenedTechTree)
        book->OpenAllTechnologies();
    m_world->UpdateDayNightBackground();
    if (m_hud)
        m_hud->Reset();
    GiveStartingStock(true);
    if (!lobby && Reciper::IsTechTreeMode())
        book->ExploreTechnology(1);
    if (m_hud)
    {
        m_hud->UpdateCharacterPanel();
        m_hud->UpdateItemPanels();
        m_hud->RebuildMarksList();
        m_hud->UpdateMarksList();
    }
}

void Game::OnWorldReady()
{
    if (m_hud)
        m_hud->ShowModeIndicator(GetSiegeMode() == 1);
    FadeOutWaitScreen(0.0f, 2.0f, false);
    for (const VoduvResource& resource : m_world->GetResources())
        if (resource.HasProperty(kPropertyAchievement))
            ApplyAchievementItemOf(resource.properties);
    // The seasonal recipes are open only in the New Year season; closing keeps their "new" mark.
    static const HashString kSeasonal[] = {
        HashString(String("new_year_tree")), HashString(String("christmas_tree_toy")),
        HashString(String("cabels")),        HashString(String("rudolf")),
        HashString(String("garland")),       HashString(String("christmas_wreath"))};
    const bool newYear = IsNewYearSeason();
    for (const HashString& name : kSeasonal)
        if (newYear)
            Reciper::Instance()->OpenRecipe(name);
        else
            Reciper::Instance()->CloseRecipe(name, false);
    LuaGameScript::Instance()->Load();
    LuaGameScript::Instance()->Start();
    LevelConfig::Instance()->CreateSeaObjects();
}

bool Game::SendSelectionToPortal()
{
    auto* inventory = dynamic_cast<InventoryDialog*>(GetDialog(kSlotInventory));
    if (!inventory)
        return false;
    bool handed = false;
    if (LevelPortal* portal = LevelPortal::Find(m_world.Get()))
        for (const InventoryDialog::Selected& item : inventory->GetSelection())
        {
            if (!portal->IsPart(item.resource))
                continue;
            if (!handed)
                m_world->CenterCameraAt(portal->GetTransform()->GetPosition());
            handed = true;
            portal->AddPart(item.resource, item.slotPosition);
            if (VoduvResource* picked = m_world->GetResource(inventory->GetPickedIndex()))
                picked->inStockOnly = true;
            inventory->Pick(-1, 0);
            // A component handed over is not crafted again.
            const VoduvResource* resource = m_world->GetResource(item.resource);
            if (Recipe* recipe = resource ? m_world->GetRecipe(resource->recipeIndex) : nullptr)
            {
                recipe->enabled = false;
                recipe->allowed = false;
            }
        }
    inventory->ClearSelection();
    return handed;
}
