// A world with a small resource table and recipes written by each test, a fresh recipe book and
// recording services in place of the running game's.
#pragma once

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/Config.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace recipetest
{
// Records what the recipe book asks of the game.
class RecordingServices : public RecipeServices
{
public:
    // Handed out afresh on each call, so a test can change the mode halfway through, as the one
    // for magic products does.
    int32_t mode = kCraftTree;
    // Level texts by key; a key that is not set reads as an empty text, and one missing from the
    // numbers below reads as 0.
    std::map<std::string, std::string> texts;
    std::map<std::string, float> numbers;
    bool biome = false;
    int32_t levelNumber = 1;
    // With cells of 10 units a drop's position is easy to check by hand: the middle of cell 1 is
    // 15.
    int32_t cellSize = 10;
    std::vector<std::string> experience;
    // Each entry pairs the event's code with its arguments, in the order the calls came.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> questEvents;
    std::vector<RecipeQuest> quests;
    std::vector<std::string> techQuestKeys;
    std::vector<int32_t> activeRecipeQuests;
    int notifications = 0;
    std::vector<std::string> messages;
    // For a recipe drop the variant is the index of the recipe found; a skill scroll has -1. The
    // position is in world units, not in cells.
    struct Drop
    {
        int32_t resource;
        int32_t variant;
        float x;
        float y;
    };
    std::vector<Drop> drops;
    std::map<int32_t, int32_t> queuedCrafts;

    int32_t GetTechMode() const override { return mode; }
    String GetLevelText(const char* key) const override
    {
        // A lookup with find leaves the map as it is. The [] operator would insert missing keys
        // and cannot be used in a const method.
        auto it = texts.find(key);
        return it == texts.end() ? String() : String(it->second.c_str());
    }
    float GetLevelFloat(const char* key) const override
    {
        auto it = numbers.find(key);
        return it == numbers.end() ? 0.0f : it->second;
    }
    bool IsBiomeLevel() const override { return biome; }
    int32_t GetLevelNumber() const override { return levelNumber; }
    int32_t GetCellSize() const override { return cellSize; }
    void AddExperience(const char* action) override { experience.push_back(action); }
    void OnQuestEvent(int32_t code, const std::vector<int32_t>& arguments) override
    {
        questEvents.push_back({code, arguments});
    }
    void StartQuest(const RecipeQuest& quest) override { quests.push_back(quest); }
    void ActivateTechQuests(const String& key) override { techQuestKeys.push_back(key.c_str()); }
    bool IsRecipeQuestActive(int32_t recipeIndex) const override
    {
        for (int32_t r : activeRecipeQuests)
            if (r == recipeIndex)
                return true;
        return false;
    }
    void NotifyNewTechnology() override { ++notifications; }
    void AddMessage(const String& text) override { messages.push_back(text.c_str()); }
    void DropResource(int32_t resourceIndex, int32_t variant, float x, float y) override
    {
        drops.push_back({resourceIndex, variant, x, y});
    }
    int32_t CountQueuedCrafts(int32_t product) const override
    {
        auto it = queuedCrafts.find(product);
        return it == queuedCrafts.end() ? 0 : it->second;
    }
};

// Base for the recipe tests. It puts the recording services behind the recipe book, fixes the
// config values that discovery depends on and offers Load, Named and Res for building a small
// world and reaching into it. A test calls Load before it uses the book, recipes or resources.
class RecipeBookTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The recipe code gets a pointer to a member of this fixture, so it has to be taken back
        // in TearDown before the fixture is destroyed.
        Reciper::SetServices(&services);
        // Config is one shared object for the whole test program. The old values are kept here and
        // put back in TearDown so that later tests do not inherit these.
        m_base = Config::Instance()->techtreev2baseprocent;
        m_scrolls = Config::Instance()->skillscrollproportion;
        Config::Instance()->techtreev2baseprocent = 0.5f;
        // A large value keeps skill scrolls out of tests that count recipe drops; the scroll test
        // lowers it to 1.
        Config::Instance()->skillscrollproportion = 1000;
    }
    void TearDown() override
    {
        Config::Instance()->techtreev2baseprocent = m_base;
        Config::Instance()->skillscrollproportion = m_scrolls;
        // The book goes first, while the services it may call are still set, and the pointer to
        // the services is cleared after it.
        Reciper::ReleaseInstance();
        Reciper::SetServices(nullptr);
        // Network state is global as well. One of the tests sets the mode to 2, which would
        // otherwise carry over into the next one.
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::GetSentMessages().clear();
        NetNotifyFlag = true;
        WorldDataTest::TearDown();
    }
    // The standard resources: stone, wood, sand, coal, a secret gem, a magic light, the recipe
    // scroll and products p0 to p9.
    static std::string StandardResources()
    {
        std::string text = R"(<resource name="stone" application="mining"/><resource name="wood"/>)"
                           R"(<resource name="sand"/><resource name="coal"/>)"
                           R"(<resource name="gem" properties="secret_item"/>)"
                           R"(<resource name="mlight" application="equip" properties="magic"/>)"
                           R"(<resource name="recipe"/>)";
        for (int i = 0; i < 10; ++i)
            text += "<resource name=\"p" + std::to_string(i) + "\"/>";
        return text;
    }
    // Loads the resources and the recipes, then a fresh book linked to them.
    void Load(const std::string& recipes, const std::string& resources = StandardResources())
    {
        // Resources come before recipes, because a recipe finds its product and ingredients by
        // name while loading and is left out if the product is unknown.
        Resources(resources);
        dir.Write("data/recipes.xml", "<recipes>" + recipes + "</recipes>");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        // The test does not delete the book; TearDown lets go of it through
        // Reciper::ReleaseInstance.
        book = new Reciper();
    }
    Recipe& Named(const char* name)
    {
        Recipe* recipe = Reciper::FindRecipeByName(HashName(name));
        if (!recipe)
        {
            // ADD_FAILURE marks the test as failed but lets it run on, so an object must still be
            // returned. The static one saves the caller from a null reference.
            ADD_FAILURE() << "no recipe " << name;
            static Recipe s_missing;
            return s_missing;
        }
        return *recipe;
    }
    // Works like Named, with a resource in place of a recipe; the reference points into the
    // world's table, so changes to stock are seen by the code under test.
    VoduvResource& Res(const char* name)
    {
        VoduvResource* r = VoduvResource::FindByName(HashString(name));
        if (!r)
        {
            ADD_FAILURE() << "no resource " << name;
            static VoduvResource s_missing;
            return s_missing;
        }
        return *r;
    }
    // Recipes r0 .. r(n-1) making p0 .. p(n-1) from one stone.
    static std::string SimpleRecipes(int n, const std::string& extra = std::string())
    {
        std::string text;
        // With the standard resources n can be at most 10, since products end at p9 and a recipe
        // with an unknown product is not loaded. The extra text is added to each element as
        // further attributes.
        for (int i = 0; i < n; ++i)
            text += "<recipe name=\"r" + std::to_string(i) + "\" produce=\"p" + std::to_string(i) +
                    "\" ingredients=\"stone-5\" " + extra + "/>";
        return text;
    }

    RecordingServices services;
    // Null until Load is called.
    Reciper* book = nullptr;

private:
    float m_base = 0.0f;
    int32_t m_scrolls = 0;
};
} // namespace recipetest
