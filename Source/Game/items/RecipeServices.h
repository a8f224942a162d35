// What the recipe book needs of the game folders above it: the game's technology mode and level
// values, the colony's experience, the quests, the on-screen messages, drops in the world, the job
// manager's crafting queue, the library building and the windows. The running game installs its
// implementation; until it does, every service has a neutral answer and does nothing.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <vector>

struct TechNode;

// A quest task the recipe book asks for: a technology to research or a craft-tree product to make.
struct RecipeQuest
{
    enum class Require
    {
        // values: row, level.
        TechnologyOpened,
        // values: product resource; count.
        Craft,
        // values: block type; count.
        BuildBlock,
        // values: spell id; count.
        CastSpell,
        // values: resource of the class a dwarf must wear.
        WearItemClass,
    };
    struct Requirement
    {
        Require kind = Require::Craft;
        std::vector<int32_t> values;
        int32_t count = 1;
    };

    String id;
    String image;
    String title;
    String description;
    // -1 for a technology quest.
    int32_t linkedRecipe = -1;
    // 200 for technology quests, 20 for craft-tree quests.
    int32_t setting = 0;
    std::vector<Requirement> requirements;
};

class RecipeServices
{
public:
    // Technology modes of a game.
    static constexpr int32_t kCraftTree = 0;
    static constexpr int32_t kSandbox = 1;
    static constexpr int32_t kTechTree = 2;
    static constexpr int32_t kOpenedTechTree = 3;

    virtual ~RecipeServices() = default;

    // ---- The game ----
    virtual int32_t GetTechMode() const { return kCraftTree; }
    // A text or number of the level description ("params/planetType", "params/openTechTree" ...).
    virtual String GetLevelText(const char* key) const
    {
        (void)key;
        return String();
    }
    virtual float GetLevelFloat(const char* key) const
    {
        (void)key;
        return 0.0f;
    }
    virtual bool IsBiomeLevel() const { return false; }
    // The level number of the save slot header.
    virtual int32_t GetLevelNumber() const { return 1; }
    // A creative game of the second network layer with unlimited resources.
    virtual bool IsUnlimitedResources() const { return false; }
    // The world's cell size in world units.
    virtual int32_t GetCellSize() const { return 1; }

    // ---- Effects ----
    virtual void AddExperience(const char* action) { (void)action; }
    virtual void OnQuestEvent(int32_t code, const std::vector<int32_t>& arguments)
    {
        (void)code;
        (void)arguments;
    }
    // Makes, prepares and activates the task.
    virtual void StartQuest(const RecipeQuest& quest) { (void)quest; }
    // Activates every quest task that waits for the technology of the key.
    virtual void ActivateTechQuests(const String& key) { (void)key; }
    // Whether an active quest task has the recipe as its linked recipe.
    virtual bool IsRecipeQuestActive(int32_t recipeIndex) const
    {
        (void)recipeIndex;
        return false;
    }
    // Queues the new-technology notification.
    virtual void NotifyNewTechnology() {}
    // An on-screen message.
    virtual void AddMessage(const String& text) { (void)text; }
    // Drops count units of a resource at a point in world units, with a variant (-1 the default).
    virtual void DropResource(int32_t resourceIndex, int32_t variant, float x, float y)
    {
        (void)resourceIndex;
        (void)variant;
        (void)x;
        (void)y;
    }
    // The job manager's crafting queue: records of the product not started yet.
    virtual int32_t CountQueuedCrafts(int32_t product) const
    {
        (void)product;
        return 0;
    }
    // The library building: whether one exists, its research rate for a node, and the research
    // of a library node it takes over.
    virtual bool HasLibrary() const { return false; }
    virtual float GetLibraryRate(const TechNode& node) const
    {
        (void)node;
        return 0.0f;
    }
    virtual void ResearchLibraryNode(TechNode& node) { (void)node; }
    // The technology-tree window drops its cached layout.
    virtual void DropTechTreeLayout() {}
    // The inventory window refreshes the page that shows the product.
    virtual void RefreshInventoryPage(int32_t product) { (void)product; }
};
