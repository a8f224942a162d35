// Recipe scrolls dropped by a dying creature.
#include "Source/Game/items/DropRecipeOnDieBehaviour.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/world/World.h"
#include "framework/engXml.h"

#include <vector>

// Checks its owner's health on each update and, once that has reached 0, walks the configured
// recipe names a single time. Each recipe found is marked known together with its product, and one
// marked scroll is dropped where the creature stands. The done flag guards the whole run, so the
// later updates of a dead creature return at the top.
REGISTER_GAME_BEHAVIOUR(DropRecipeOnDieBehaviour)

void DropRecipeOnDieBehaviour::Update(float dt)
{
    (void)dt;
    GameObject* owner = GetOwner();
    if (!owner || m_done)
        return;
    const IEnemyBase* attackable = IEnemyBase::Of(owner);
    if (!attackable || attackable->GetHealth() > 0.0f)
        return;
    // Set before the world and the configuration are looked at, so a run that finds neither is
    // used up too and is not repeated.
    m_done = true;
    World* world = owner->GetWorld();
    if (!world)
        return;
    engXml config;
    if (!ReadConfig(&config))
        return;
    const int32_t scroll = world->FindResourceIndex(HashString("recipe"));
    const vec2f at = GetTransform()->GetPosition();
    for (engXmlNode node = config.GetRoot().GetChild("recipes").GetFirstChild(); node.IsValid(); node = node.GetNext())
    {
        const char* name = node.GetAttributeText("name");
        Recipe* recipe = world->FindRecipe(HashString(name ? name : ""));
        if (!recipe)
            continue;
        recipe->known = true;
        if (VoduvResource* product = recipe->GetProduct())
            product->known = true;
        // Without a "recipe" resource the recipes are still opened and just the scrolls are left
        // out.
        if (scroll < 0)
            continue;
        std::vector<DynamicEntity*> dropped;
        world->DropResourcesAt(dropped, scroll, recipe->index, 1, at.x, at.y, kScrollDropMode);
        if (!dropped.empty())
            dropped[0]->SetMarked(true);
    }
}
