// The recipe book.
#include "Source/Game/items/Reciper.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"

namespace
{
Recipe* FindRecipeOrProduct(const HashString& name)
{
    if (!CurrentWorld)
        return nullptr;
    if (Recipe* recipe = CurrentWorld->FindRecipe(name))
        return recipe;
    const VoduvResource* product = VoduvResource::FindByName(name);
    return product ? CurrentWorld->GetRecipe(product->recipeIndex) : nullptr;
}
} // namespace

void Reciper::EnableRecipe(int32_t index)
{
    if (Recipe* recipe = CurrentWorld ? CurrentWorld->GetRecipe(index) : nullptr)
        recipe->enabled = true;
}

void Reciper::OpenRecipe(const HashString& name)
{
    if (Recipe* recipe = FindRecipeOrProduct(name))
        recipe->open = true;
}

void Reciper::CloseRecipe(const HashString& name, bool clearNew)
{
    (void)clearNew;
    if (Recipe* recipe = FindRecipeOrProduct(name))
        recipe->open = false;
}

void Reciper::LinkProducts()
{
    if (!CurrentWorld)
        return;
    for (VoduvResource& resource : CurrentWorld->GetResources())
    {
        resource.recipeIndex = -1;
        resource.recipe = nullptr;
    }
    for (Recipe& recipe : CurrentWorld->GetRecipes())
        if (VoduvResource* product = CurrentWorld->GetResource(recipe.product))
        {
            product->recipeIndex = recipe.index;
            product->recipe = &recipe;
        }
}

bool Reciper::SaveState(IByteStream& stream, bool technologyTree) const
{
    bool ok = true;
    for (int i = 0; i < 5; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = FileUtils::WriteRaw8(stream, technologyTree ? 1 : 0) && ok;
    if (technologyTree)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    return ok;
}
