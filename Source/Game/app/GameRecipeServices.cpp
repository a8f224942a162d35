// The running game's services for the recipe book: the level's values, the quests, the messages,
// the drops, the notifications, the job manager's crafting queue and the library building,
// installed at program start; and the world's answers to the frost folk.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/LibraryBehaviour.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NewTechEvent.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"

namespace
{
class GameRecipeServices final : public RecipeServices
{
public:
    int32_t GetTechMode() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
        return header ? header->gameKind : kCraftTree;
    }
    String GetLevelText(const char* key) const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level ? level->GetText(key) : String();
    }
    float GetLevelFloat(const char* key) const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level ? level->GetFloat(key) : 0.0f;
    }
    bool IsBiomeLevel() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level && level->Has("params/isBiome");
    }
    int32_t GetLevelNumber() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
        return header ? header->levelNumber : 1;
    }
    int32_t GetCellSize() const override { return CurrentWorld ? CurrentWorld->GetCellSize() : 1; }
    void OnQuestEvent(int32_t code, const std::vector<int32_t>& arguments) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->OnEvent(code, arguments);
    }
    void StartQuest(const RecipeQuest& quest) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->StartGeneratedTask(quest);
    }
    void ActivateTechQuests(const String& key) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->ActivateTechTasks(key);
    }
    bool IsRecipeQuestActive(int32_t recipeIndex) const override
    {
        const QuestsManager* quests = QuestsManager::InstanceIfExists();
        return quests && quests->IsRecipeTaskActive(recipeIndex);
    }
    void NotifyNewTechnology() override
    {
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new NewTechEvent());
    }
    void AddMessage(const String& text) override { Messager::AddMessage(text, -1); }
    void AddExperience(const char* action) override
    {
        if (CharLevels* levels = CharLevels::InstanceIfExists())
            levels->AddExperience(action ? action : "", -1, 1.0f);
    }
    void DropResource(int32_t resourceIndex, int32_t variant, float x, float y) override
    {
        if (!CurrentWorld || !CurrentWorld->GetResource(resourceIndex))
            return;
        std::vector<DynamicEntity*> dropped;
        CurrentWorld->DropResourcesAt(dropped, resourceIndex, variant, 1, x, y, 4);
    }
    int32_t CountQueuedCrafts(int32_t product) const override
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        return jobs ? jobs->CountVoduvOrders(product) : 0;
    }
    bool HasLibrary() const override { return LibraryBehaviour::Find() != nullptr; }
    float GetLibraryRate(const TechNode& node) const override { return LibraryBehaviour::RateFor(node); }
    void ResearchLibraryNode(TechNode& node) override { LibraryBehaviour::ResearchNode(node); }
    void DropTechTreeLayout() override { TechTreeDialog::ReleaseLayout(); }
};

GameRecipeServices s_gameRecipeServices;
const bool s_recipeServicesInstalled = (Reciper::SetServices(&s_gameRecipeServices), true);

// The frost folk's world: the phase clock, the colony stock, the dropped resources, the level.
bool InstallFrostlingWorld()
{
    FrostlingWorld& folk = FrostlingWorld::Get();
    folk.phaseSeconds = [] { return CurrentWorld ? CurrentWorld->GetDayNight().GetClock().phaseTimer : 0.0f; };
    folk.takeFromStock = [](int32_t resource) {
        return CurrentWorld && CurrentWorld->GetResource(resource) &&
               CurrentWorld->ChangeResourceStock(resource, -1, true);
    };
    folk.dropAtCell = [](const vec2i& cell, int32_t resource) {
        if (!CurrentWorld || !CurrentWorld->GetResource(resource))
            return;
        std::vector<DynamicEntity*> dropped;
        CurrentWorld->DropResourceAtCell(dropped, cell.x, cell.y, resource);
        for (DynamicEntity* entity : dropped)
        {
            entity->SetOwner(-1);
            entity->SetOwnerOnlyTime(0.0f);
        }
    };
    folk.dropCount = [] { return CurrentWorld ? static_cast<int32_t>(CurrentWorld->GetDroppedEntities().size()) : 0; };
    folk.freeDropCell = [](int32_t index, vec2i& cell) {
        if (!CurrentWorld || index < 0 || static_cast<size_t>(index) >= CurrentWorld->GetDroppedEntities().size())
            return false;
        const DynamicEntity* drop = CurrentWorld->GetDroppedEntities()[static_cast<size_t>(index)].Get();
        if (!drop || drop->GetCollectState() != 0 || !drop->IsActive())
            return false;
        const CellPos where = CurrentWorld->PointToCell(drop->GetTransform()->GetPosition());
        cell = vec2i(where.x, where.y);
        return true;
    };
    folk.takeDropAt = [](const vec2i& cell, const vec2f& hand) {
        if (!CurrentWorld)
            return -1;
        std::vector<int32_t> resources;
        std::vector<int32_t> containers;
        CurrentWorld->CollectDroppedAt(cell.x, cell.y, resources, containers, 1, hand);
        return resources.empty() ? -1 : resources.front();
    };
    folk.colonyLevel = [] {
        const CharLevels* levels = CharLevels::InstanceIfExists();
        return levels ? levels->GetLevel() : 1;
    };
    return true;
}
const bool s_frostlingWorldInstalled = InstallFrostlingWorld();
} // namespace
