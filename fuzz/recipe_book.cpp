// Fuzz target: the recipe book's data files. The input holds, separated by zero bytes,
// "data/recipes.xml", "data/default_techtree.csv", "lang/tech_locale.csv",
// "data/moss_crafttree.csv" and "data/tech_enabled_l1.txt"; a fixed resource table names the
// products. The world reads the recipes, the book builds both trees and opens the start list. Every
// recipe must make a defined product, every tree link must name a node of its grid and point
// back, and a rolled recipe must use distinct grid cells.
// fuzz-link: game
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace
{
// Each input goes through both tree modes on one newly loaded World, with a new book for each
// mode, and the World's recipes are examined after both books are gone. The file engine and the
// services object live for the whole process, while the World, the book and the loader singletons
// are renewed for each input. CurrentWorld and the services pointer must be set before the loads
// and cleared before the World goes out of scope. The order of the names here is the order of the
// parts in the input.
const char16_t* const kFiles[] = {u"data/recipes.xml", u"data/default_techtree.csv", u"lang/tech_locale.csv",
                                  u"data/moss_crafttree.csv", u"data/tech_enabled_l1.txt"};

class FuzzRecipeServices final : public RecipeServices
{
public:
    // The object is static, so the last mode of one input is still set when the next begins; the
    // loop sets it before each book is built.
    int32_t mode = kTechTree;
    int32_t GetTechMode() const override { return mode; }
    String GetLevelText(const char* key) const override
    {
        return String(std::string_view(key) == "params/planetType" ? "moss" : "");
    }
    float GetLevelFloat(const char* key) const override
    {
        (void)key;
        return 50.0f;
    }
};

PictureFileEngine* Engine()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        GameXmlDataSource::Install();
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;

// `own` is the level or column that `entries` came from, and a place is a (row, own) pair. If
// entry 2 of level 1 unlocks (4, 2), then entry 4 of level 2 must list (2, 1) among its
// prerequisites.
template <class Entry>
void CheckLinks(const std::vector<Entry>& entries, int32_t own, const auto& find)
{
    for (size_t r = 0; r < entries.size(); ++r)
        for (const auto& place : entries[r].unlocks)
        {
            const Entry* target = find(place);
            // Comes first because the next check dereferences the target.
            Check(target != nullptr);
            Check(std::find(target->prerequisites.begin(), target->prerequisites.end(),
                            std::make_pair(static_cast<int32_t>(r), own)) != target->prerequisites.end());
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    engine->FillFromParts(kFiles, data, size);
    engine->files[u"data/voduv_resources.xml"] =
        R"(<resources><resource name="stone"/><resource name="wood"/><resource name="coal"/>)"
        R"(<resource name="gem" properties="secret_item"/><resource name="torch" application="furniture"/>)"
        R"(<resource name="pick" application="equip" class="pick"/><resource name="light" properties="magic"/>)"
        R"(<resource name="recipe"/></resources>)";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();

    World world;
    CurrentWorld = &world;
    static FuzzRecipeServices s_services;
    Reciper::SetServices(&s_services);
    // Resources load before recipes, which refer to their products by resource name.
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadRecipes(String("data/recipes.xml"));
    for (int32_t mode : {RecipeServices::kCraftTree, RecipeServices::kTechTree})
    {
        s_services.mode = mode;
        Reciper* book = new Reciper();
        book->Init();
        book->PrepareLevelStart();
        book->OpenLevelTechnologies();
        for (int level = 0; level < Reciper::kTechLevels; ++level)
            CheckLinks(book->GetTechLevel(level), level,
                       [book](const TechNode::Place& p) { return book->GetTechNode(p.first, p.second); });
        // A place holds the row first, but GetVoduvTreeEntry takes the column first, hence the
        // swapped arguments.
        for (int column = 0; column < Reciper::kTreeColumns; ++column)
            CheckLinks(book->GetVoduvColumn(column), column,
                       [book](const VoduvTreeEntry::Place& p) { return book->GetVoduvTreeEntry(p.second, p.first); });
        // Eight calls, as many as the fixed table has resources.
        for (int dug = 0; dug < 8; ++dug)
            book->OnResourceDug(dug, 1, 0);
        // Ends this pass's book, so `book` must not be used afterwards.
        Reciper::ReleaseInstance();
    }
    for (size_t i = 0; i < world.GetRecipes().size(); ++i)
    {
        Recipe& recipe = world.GetRecipes()[i];
        Check(recipe.index == static_cast<int32_t>(i));
        Check(recipe.GetProduct() != nullptr);
        recipe.RollRandomIngredients();
        // Recipes without random groups are not held to distinct cells.
        if (recipe.randomGroups.empty())
            continue;
        std::set<int32_t> cells;
        for (const Recipe::Ingredient& ingredient : recipe.ingredients)
            cells.insert(ingredient.cell);
        // The set drops repeats: ingredients in cells 0, 4 and 4 leave two cells for three
        // ingredients, and the check fails.
        Check(cells.size() == recipe.ingredients.size() && cells.size() <= Recipe::kGridCells);
        recipe.HasIngredientsInStock();
        recipe.IsBlocked();
    }
    Reciper::SetServices(nullptr);
    // `world` is a local, so the global pointer would dangle after the return.
    CurrentWorld = nullptr;
    return 0;
}
