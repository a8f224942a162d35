// The recipe book: its services, the products' links, the queries and the opening and closing of
// recipes.
#include "Source/Game/items/Reciper.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"
#include "framework/engFile.h"
#include "framework/engXmlNode.h"

#include <cstdlib>

namespace
{
RecipeServices& NeutralServices()
{
    // The base class serves as the neutral implementation. Being a function static, it is built on
    // first use and is ready however early Services is called.
    static RecipeServices s_neutral;
    return s_neutral;
}
// Not owned: whoever installs an implementation must keep it alive until it is replaced or reset
// to null, which brings the neutral one back.
RecipeServices* s_services = nullptr;

const HashString& EmptyName()
{
    // GetRecipeName returns a reference, so its empty answer needs an object that outlives the
    // call.
    static const HashString s_empty;
    return s_empty;
}
} // namespace

Reciper::Reciper()
{
    // In the sandbox every allowed recipe is shown and its tree step counts as complete, yet it
    // starts closed. The mode comes from the services and the recipes from the current world, so
    // both must be in place before the book is built; otherwise this does nothing.
    if (!IsSandboxMode())
        return;
    if (std::vector<Recipe>* recipes = Recipes())
        for (Recipe& recipe : *recipes)
            if (recipe.allowed)
            {
                recipe.known = true;
                recipe.enabled = false;
                recipe.treeOpened = true;
            }
}

void Reciper::SetServices(RecipeServices* services) { s_services = services; }

RecipeServices& Reciper::Services() { return s_services ? *s_services : NeutralServices(); }

// True for the craft tree as well as both technology modes, so IsTechTreeMode implies it but not
// the reverse. With neutral services this is true and IsTechTreeMode is false.
bool Reciper::IsTreeMode() { return !IsSandboxMode(); }

bool Reciper::IsTechTreeMode()
{
    const int32_t mode = Services().GetTechMode();
    return mode == RecipeServices::kTechTree || mode == RecipeServices::kOpenedTechTree;
}

bool Reciper::IsSandboxMode() { return Services().GetTechMode() == RecipeServices::kSandbox; }

std::vector<Recipe>* Reciper::Recipes() { return CurrentWorld ? &CurrentWorld->GetRecipes() : nullptr; }

std::vector<VoduvResource>* Reciper::Resources() { return CurrentWorld ? &CurrentWorld->GetResources() : nullptr; }

bool Reciper::FileExists(const std::string& path)
{
    // The test is an actual opening, so a file that exists but cannot be opened counts as missing.
    engFile file(path, engFile::kReadAll);
    return file.IsOpen();
}

void Reciper::Init()
{
    std::vector<Recipe>* recipes = Recipes();
    std::vector<VoduvResource>* resources = Resources();
    if (recipes && resources)
    {
        // All links are cleared before any is set. In a single pass, a later unusable recipe would
        // wipe the link an earlier usable recipe had just given to the same product.
        for (Recipe& recipe : *recipes)
            if (VoduvResource* result = VoduvResource::Get(recipe.product))
            {
                result->recipeIndex = -1;
                result->recipe = nullptr;
            }
        for (Recipe& recipe : *recipes)
        {
            if (!recipe.allowed && recipe.randomGroups.empty())
                continue;
            // One ingredient whose definition is disabled rules the recipe out as the product's
            // link. An ingredient that does not resolve at all is ignored here.
            bool usable = true;
            for (const Recipe::Ingredient& ingredient : recipe.ingredients)
                if (const VoduvResource* r = VoduvResource::Get(ingredient.resource); r && r->enabled == 0)
                    usable = false;
            VoduvResource* result = VoduvResource::Get(recipe.product);
            if (usable && result)
            {
                // With several usable recipes for one product the last in the list wins: of
                // recipes 3 and 8, the product ends up linked to 8. The pointer goes into the
                // recipe list, so it holds only while that list is not reallocated.
                result->recipeIndex = recipe.index;
                result->recipe = &recipe;
            }
        }
    }
    if (IsTreeMode())
        LoadVoduvTree();
    BuildTechTree();
    // Comes after the trees are rebuilt, so that the window cannot keep a layout of the old ones.
    Services().DropTechTreeLayout();
}

bool Reciper::IsRecipeAvailable(int32_t index)
{
    const Recipe* recipe = GetRecipe(index);
    return recipe && recipe->IsAvailable();
}

bool Reciper::IsRecipeAvailableByName(const HashString& name)
{
    const Recipe* recipe = FindRecipeByName(name.Hash());
    return recipe && recipe->IsAvailable();
}

Recipe* Reciper::FindRecipeByName(uint32_t hash)
{
    if (std::vector<Recipe>* recipes = Recipes())
        for (Recipe& recipe : *recipes)
            if (recipe.name.Hash() == hash)
                return &recipe;
    return nullptr;
}

int32_t Reciper::GetRecipeCount()
{
    const std::vector<Recipe>* recipes = Recipes();
    return recipes ? static_cast<int32_t>(recipes->size()) : 0;
}

int32_t Reciper::AppendRecipe(engXmlNode element)
{
    std::vector<Recipe>* recipes = Recipes();
    std::vector<VoduvResource>* resources = Resources();
    if (!recipes || !resources)
        return -1;
    // Growing the list would move every recipe and leave the products' recipe pointers dangling,
    // so a full list refuses the addition instead. With a capacity of 264, the 265th recipe is
    // rejected.
    if (recipes->size() >= recipes->capacity())
    {
        CoreServices::Log(CoreServices::kError, "No room for another recipe in this game: the recipe is not added");
        return -1;
    }
    Recipe recipe;
    // Set before loading, because LoadFromXml copies the index into the product's definition.
    recipe.index = static_cast<int32_t>(recipes->size());
    recipe.LoadFromXml(element, *resources);
    // LoadFromXml touches a product only when it passes this same range test, so a recipe rejected
    // here leaves no link behind.
    if (recipe.product < 0 || static_cast<size_t>(recipe.product) >= resources->size())
        return -1;
    recipes->push_back(std::move(recipe));
    // The links must use the stored element: the local recipe has been moved from and ends with
    // this call. The new recipe takes over the product even if another one was linked to it.
    VoduvResource& product = (*resources)[static_cast<size_t>(recipes->back().product)];
    product.recipeIndex = recipes->back().index;
    product.recipe = &recipes->back();
    return recipes->back().index;
}

Recipe* Reciper::GetRecipe(int32_t index)
{
    std::vector<Recipe>* recipes = Recipes();
    if (!recipes || index < 0)
        return nullptr;
    // Compares the index field instead of using it as a position. The -1 that stands for "no
    // recipe" elsewhere has already given null above.
    for (Recipe& recipe : *recipes)
        if (recipe.index == index)
            return &recipe;
    return nullptr;
}

const HashString& Reciper::GetRecipeName(int32_t index)
{
    const Recipe* recipe = GetRecipe(index);
    return recipe ? recipe->name : EmptyName();
}

int32_t Reciper::RecipeIndexOfProduct(int32_t resourceIndex)
{
    const VoduvResource* r = VoduvResource::Get(resourceIndex);
    return r ? r->recipeIndex : -1;
}

bool Reciper::CollectOpenedRecipes(std::vector<int32_t>& out)
{
    // Appends to out without clearing it, unlike CollectLootItems, and the result tells only
    // whether this call added something.
    bool any = false;
    if (std::vector<Recipe>* recipes = Recipes())
        for (const Recipe& recipe : *recipes)
            if (recipe.IsAvailable() && recipe.treeOpened && recipe.allowed)
            {
                out.push_back(recipe.index);
                any = true;
            }
    return any;
}

int32_t Reciper::PickRandomProduct()
{
    std::vector<int32_t> opened;
    // The early return also keeps the modulo below from dividing by zero.
    if (!CollectOpenedRecipes(opened))
        return -1;
    const Recipe* recipe = GetRecipe(opened[static_cast<size_t>(EngRand()) % opened.size()]);
    return recipe ? recipe->product : -1;
}

int32_t Reciper::PickRandomDropProduct()
{
    std::vector<int32_t> products;
    if (std::vector<Recipe>* recipes = Recipes())
        for (const Recipe& recipe : *recipes)
        {
            // Whether the recipe is open does not matter, so products not yet discovered can drop.
            // A product is listed once per recipe: with 5, 5 and 7 in the list, 5 comes up about
            // two times in three.
            const VoduvResource* result = recipe.GetProduct();
            if (!recipe.allowed || !result || result->HasProperty(Prop_vip) || result->HasProperty(Prop_no_shop) ||
                result->HasProperty(Prop_magic) || result->HasProperty(Prop_exclusive))
                continue;
            products.push_back(recipe.product);
        }
    if (products.empty())
        return -1;
    return products[static_cast<size_t>(std::rand()) % products.size()];
}

bool Reciper::CollectLootItems(std::vector<int32_t>& out)
{
    out.clear();
    // A recipe that became allowed only during play fails the allowedInData test and gives no
    // loot, even when it is open.
    if (const std::vector<Recipe>* recipes = Recipes())
        for (const Recipe& recipe : *recipes)
            if (!recipe.searchGroup.Text().empty() && VoduvResource::Get(recipe.product) && recipe.allowed &&
                recipe.enabled && recipe.allowedInData)
                out.push_back(recipe.product);
    return !out.empty();
}

void Reciper::EnableRecipe(int32_t index)
{
    if (Recipe* recipe = GetRecipe(index))
        recipe->SetEnabled(true);
}

VoduvResource* Reciper::EnableRecipeByName(uint32_t hash)
{
    Recipe* recipe = FindRecipeByName(hash);
    if (!recipe)
        return nullptr;
    // EnableRecipe leaves this flag alone, but here it is set too, since CollectOpenedRecipes
    // passes over a recipe that is open without being allowed. The returned product can be null
    // although the recipe was opened.
    recipe->allowed = true;
    recipe->SetEnabled(true);
    return recipe->GetProduct();
}

void Reciper::DisableRecipe(uint32_t hash, bool alsoProduct)
{
    Recipe* recipe = FindRecipeByName(hash);
    if (!recipe)
        return;
    recipe->allowed = false;
    recipe->enabled = false;
    // Disabling the product reaches further than this recipe: the next Init will not link recipes
    // that use it as an ingredient, and IsBlocked holds back those for which it is a secret one.
    if (alsoProduct)
        if (VoduvResource* result = recipe->GetProduct())
            result->enabled = 0;
}

Recipe* Reciper::FindRecipeOrProduct(const HashString& name)
{
    // A recipe's own name takes precedence over a product's. Through the product only its linked
    // recipe can be found, so a product without a link gives null.
    if (Recipe* recipe = FindRecipeByName(name.Hash()))
        return recipe;
    const VoduvResource* product = VoduvResource::FindByName(name);
    return product ? GetRecipe(product->recipeIndex) : nullptr;
}

void Reciper::OpenRecipe(const HashString& name)
{
    Recipe* recipe = FindRecipeOrProduct(name);
    if (!recipe)
        return;
    recipe->allowed = true;
    recipe->SetEnabled(true);
}

void Reciper::CloseRecipe(const HashString& name, bool clearNew)
{
    Recipe* recipe = FindRecipeOrProduct(name);
    if (!recipe)
        return;
    // Unlike DisableRecipe, this leaves allowed as it is, so EnableRecipe alone is enough to
    // restore the recipe.
    recipe->enabled = false;
    if (clearNew)
        if (VoduvResource* result = recipe->GetProduct())
            result->newMark = 0;
}

void Reciper::ApplyLevelRestrictions()
{
    // Both lists can apply in one game; names found in both are simply disabled twice, and a name
    // without a recipe is ignored. Init reads the flags changed here, so the product links reflect
    // the restrictions only if it runs afterwards.
    if (NetworkHelper::GetGameNetworkMode() == 2)
        for (const char* name : {"warehouse_biome_upgrade", "warehouse", "mexplosion"})
            DisableRecipe(HashName(name), true);
    if (Services().IsBiomeLevel())
        for (const char* name :
             {"staging", "mexplosion", "portal_biome", "portal_biome_single", "warehouse_biome_upgrade", "soul_keep",
              "forget_elexir", "catapult_tower", "warrior_training_simple", "warrior_training",
              "archer_training_simple", "archer_training", "magician_training_simple", "magician_training"})
            DisableRecipe(HashName(name), true);
}
