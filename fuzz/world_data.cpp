// Fuzz target: the world's data files besides the blocks. The input holds, separated by zero
// bytes, "data/voduv_resources.xml", "data/recipes.xml", "data/items.xml",
// "data/resource_bind.xml", "data/masks.xml" and the definitions document "data/templates.xml"
// (planet types and underground layers); the world reads them through its loading stages in the
// running game's order, and the links between the definitions are checked.
// fuzz-link: game
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
// The order here is the order of the zero-separated parts in the input: the first part becomes the
// resources file, the last the templates document. Reordering the names changes what every stored
// input means.
const char16_t* const kFiles[] = {u"data/voduv_resources.xml", u"data/recipes.xml", u"data/items.xml",
                                  u"data/resource_bind.xml",   u"data/masks.xml",   u"data/templates.xml"};

PictureFileEngine* Engine()
{
    // Made once and kept for the whole process, so the pictures registered here stay available
    // while each input replaces the six documents.
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        GameXmlDataSource::Install();
        engine->files[u"gfx/under/rock.png"] = "";
        engine->files[u"gfx/under/rock1.png"] = "";
        engine->files[u"gfx/level_tiles/cracks/crack1.png"] = "";
        engine->files[u"gfx/level_tiles/cracks/crack2.png"] = "";
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    engine->FillFromParts(kFiles, data, size);
    // Both singletons outlive a single input. They are dropped after the new documents are in
    // place and before the world loads, so nothing read for the previous input carries over into
    // this one.
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();

    World world;
    // The global points at a local object, so it has to be cleared again before this function
    // returns.
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadRecipes(String("data/recipes.xml"));
    world.LoadItems(String("data/items.xml"));
    // Neither the input nor Engine() supplies a blocks document; the call keeps the block stage in
    // its place between items and masks.
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    world.LoadMasks(String("data/masks.xml"));
    world.LoadImages();
    world.InitServices();

    const std::vector<VoduvResource>& resources = world.GetResources();
    const PlanetTypes* planets = PlanetTypes::Instance();
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const VoduvResource& r = resources[i];
        // Definitions refer to each other by position, so a resource's index must equal its place
        // in the table.
        Check(r.index == static_cast<int32_t>(i));
        // -1 stands for no link.
        Check(r.linkedResource == -1 || VoduvResource::Get(r.linkedResource) != nullptr);
        // The recipe is compared by address: it must be the very element of the world's recipe
        // table that recipeIndex names, not an equal copy, and it must produce this resource.
        Check(!r.recipe || (r.recipe->product == r.index && r.recipe == &world.GetRecipes()[size_t(r.recipeIndex)]));
        // These are planet ids, not positions, hence the search.
        for (int32_t planet : r.planets)
            Check(std::any_of(planets->GetTypes().begin(), planets->GetTypes().end(),
                              [planet](const PlanetType& p) { return p.id == planet; }));
        (void)r.GetStockCount();
    }
    for (const Recipe& recipe : world.GetRecipes())
    {
        Check(recipe.GetProduct() != nullptr);
        for (const Recipe::Ingredient& ingredient : recipe.ingredients)
            Check(VoduvResource::Get(ingredient.resource) != nullptr);
    }
    // A template names each of its states once.
    for (const Ref<Item>& item : world.GetItems())
        for (size_t i = 0; i < item->states.size(); ++i)
            for (size_t j = i + 1; j < item->states.size(); ++j)
                Check(item->states[i].name.Hash() != item->states[j].name.Hash());
    // Layers hold indexes into one shared picture table: with three pictures, 0 to 2 pass and 3
    // fails.
    for (const World::UndergroundLayer& layer : world.GetUndergroundLayers())
        for (int32_t image : layer.images)
            Check(image >= 0 && static_cast<size_t>(image) < world.GetLayerImages().size());
    for (const PlanetType& planet : planets->GetTypes())
    {
        (void)planets->GetBaseName(planet.id);
        // Only a failed lookup counts. The id found may differ from planet.id, as when two planets
        // share a name.
        Check(planets->FindIdByName(planet.name.Hash()) != -1);
    }
    CurrentWorld = nullptr;
    return 0;
}
