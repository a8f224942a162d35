// Fuzz target: the recipe editor's reading of the recipe file. The input holds, separated by zero
// bytes, the user's copy of "data/recipes.xml" (which the world and the editor read first) and
// the shipped file; a fixed resource table names the products. The world reads the recipes, then
// the editor makes a recipe for each resource without one, changes and saves every recipe. Every
// recipe must make a defined product from defined ingredients, stay where its product points, and
// keep a produce count of at least 1 once the editor changed it.
// fuzz-link: game
#include "Source/Game/hud/VoduvTablePanel.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <cstdint>

namespace
{
const char16_t* const kFiles[] = {u"/fuzz-user/data/recipes.xml", u"data/recipes.xml"};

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

class Owner final : public VoduvTablePanel::IOwner
{
public:
    const Dialog* GetOwnerDialog() const override { return nullptr; }
    int32_t GetCountPerPush() const override { return 1; }
    int32_t GetSelectedResource() const override { return selected; }
    void Refresh() override {}
    void RefreshEquipment() override {}
    vec2i GetPointer() const override { return vec2i(0, 0); }
    int32_t selected = -1;
};

using fuzzsupport::Check;

void CheckRecipes(World& world)
{
    std::vector<Recipe>& recipes = world.GetRecipes();
    for (size_t i = 0; i < recipes.size(); ++i)
    {
        const Recipe& recipe = recipes[i];
        Check(recipe.index == static_cast<int32_t>(i));
        const VoduvResource* product = recipe.GetProduct();
        Check(product != nullptr);
        for (const Recipe::Ingredient& ingredient : recipe.ingredients)
            Check(VoduvResource::Get(ingredient.resource) != nullptr);
    }
    for (const VoduvResource& resource : world.GetResources())
        if (resource.recipe)
            Check(resource.recipe == &recipes[static_cast<size_t>(resource.recipeIndex)]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    engine->FillFromParts(kFiles, data, size);
    engine->files[u"data/voduv_resources.xml"] =
        R"(<resources><resource name="stone"/><resource name="wood"/><resource name="coal"/>)"
        R"(<resource name="wall" properties="allow_voduv"/><resource name="light" properties="magic"/>)"
        R"(<resource name="pick" application="equip" class="pick"/></resources>)";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();

    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadRecipes(String("data/recipes.xml"));
    CheckRecipes(world);

    Owner owner;
    for (int32_t r = 0; VoduvResource::Get(r); ++r)
    {
        Ref<VoduvTablePanel> panel(new VoduvTablePanel(nullptr, &owner));
        owner.selected = r;
        const VoduvResource* resource = VoduvResource::Get(r);
        panel->SelectRecipe(resource->recipeIndex, true);
        panel->SetSlot(r % VoduvTablePanel::kGridSize, r);
        panel->SetVoduvNeed(Prop_smithy);
        panel->ChangeProduceCount(-3);
        panel->SetGroup(r);
        panel->SaveRecipe();
        if (const Recipe* edited = Reciper::GetRecipe(panel->GetChosenRecipe()))
            Check(edited->produceCount >= 1);
        panel->FindMatchingRecipe();
        panel->Reset();
        CheckRecipes(world);
    }
    CurrentWorld = nullptr;
    return 0;
}
