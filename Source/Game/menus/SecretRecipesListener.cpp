// The secret-recipes listener: the two events that note recipes and the task that shows them.
#include "Source/Game/menus/SecretRecipesListener.h"

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/SecretRecipesDialogBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"

#include <algorithm>

// Gathers recipe indices in foundRecipes from two global events and shows them from a repeating
// task. Awake registers both handlers and schedules the task. A stock change makes OnResourceCount
// walk the whole recipe list, while an opened technology makes OnOpenTechnology walk just that
// node's recipes. Both append to the same list, which ShowFound empties on its next run, so the
// handlers never build a window themselves.
REGISTER_GAME_BEHAVIOUR(SecretRecipesListener)

namespace
{
bool UsesResource(const Recipe& recipe, int32_t resource)
{
    return std::any_of(recipe.ingredients.begin(), recipe.ingredients.end(),
                       [resource](const Recipe::Ingredient& ingredient) { return ingredient.resource == resource; });
}

bool UsesSecretItemInStock(const Recipe& recipe)
{
    return std::any_of(recipe.ingredients.begin(), recipe.ingredients.end(), [](const Recipe::Ingredient& ingredient) {
        return SecretRecipesListener::IsSecretItemInStock(ingredient.resource);
    });
}
} // namespace

// The registered listeners hold a raw pointer to this object, so they must be gone before it is,
// even when OnDestroy was not called first.
SecretRecipesListener::~SecretRecipesListener() { RemoveGlobalEventListeners(this); }

bool SecretRecipesListener::IsSecretItemInStock(int32_t resource)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    return item && item->HasProperty(Prop_secret_item) && item->GetStockCount() > 0;
}

void SecretRecipesListener::Awake()
{
    // Drops what an earlier Awake registered, so that each event does not arrive twice. The
    // trailing this in each listener below names the owner that removal goes by.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(
        HashString("RefreshResourceCount"),
        GlobalEventListener{
            new Container<SecretRecipesListener, void(int32_t)>(this, &SecretRecipesListener::OnResourceCount), this});
    AddGlobalEventListener(HashString("TechnologyTree_OnOpenTechnology"),
                           GlobalEventListener{new Container<SecretRecipesListener, void(int32_t, int32_t)>(
                                                   this, &SecretRecipesListener::OnOpenTechnology),
                                               this});
    GetScheduler().Schedule([] { return DelayOfSeconds(kPeriod); },
                            [this](tsc::TaskContext context) {
                                ShowFound();
                                // Without this the task would end after its first run.
                                context.Repeat();
                            });
}

void SecretRecipesListener::OnDestroy() { RemoveGlobalEventListeners(this); }

void SecretRecipesListener::OnResourceCount(int32_t resource)
{
    if (!IsSecretItemInStock(resource))
        return;
    Reciper* tree = Reciper::InstanceIfExists();
    const int32_t count = Reciper::GetRecipeCount();
    for (int32_t index = 0; index < count; ++index)
    {
        Recipe* recipe = Reciper::GetRecipe(index);
        // Skipping enabled recipes also keeps a recipe noted below from being noted again at the
        // next stock change.
        if (!recipe || recipe->enabled)
            continue;
        const TechNode* node = tree ? tree->GetTechNode(recipe->techIndex, recipe->techLevel) : nullptr;
        // A missing tree, or no node at the recipe's index and level, counts the same as a closed
        // technology.
        if (!node || node->state == TechNode::kClosed)
            continue;
        if (UsesResource(*recipe, resource))
        {
            foundRecipes.push_back(index);
            recipe->SetEnabled(true);
        }
    }
}

void SecretRecipesListener::OnOpenTechnology(int32_t entry, int32_t list)
{
    Reciper* tree = Reciper::InstanceIfExists();
    const TechNode* node = tree ? tree->GetTechNode(entry, list) : nullptr;
    if (!node)
        return;
    // Unlike OnResourceCount, this looks at neither the node's state nor the recipe's enabled
    // flag.
    for (const Recipe* recipe : node->recipes)
        if (recipe && UsesSecretItemInStock(*recipe))
            foundRecipes.push_back(recipe->index);
}

void SecretRecipesListener::ShowFound()
{
    if (foundRecipes.empty())
        return;
    DialogManager* dialogs = DialogManager::InstanceIfExists();
    // A window is built only when there is an active dialog to hang it on.
    if (Dialog* active = dialogs ? dialogs->GetActive() : nullptr)
    {
        auto* window = new Dialog(String(kLayoutName), true, false);
        (new SecretRecipesDialogBehaviour(foundRecipes))->AttachTo(window);
        active->AddChild(window);
    }
    foundRecipes.clear();
}
