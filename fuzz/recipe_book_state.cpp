// Fuzz target: the recipe book's saved state and the technology-state message. The input's first
// two bytes pick any save version; the rest is read, through a stream with a read window, as the
// book's record, as one per-recipe record and as one received message, over a fixed table of
// resources, recipes and technologies. A record that reads must save in the newest layout and read
// back to the same bytes.
// fuzz-link: game
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{

class StateServices final : public RecipeServices
{
public:
    int32_t GetTechMode() const override { return kTechTree; }
};

PictureFileEngine* Engine()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        GameXmlDataSource::Install();
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="stone"/><resource name="wood"/><resource name="p0"/>)"
            R"(<resource name="p1"/><resource name="p2"/></resources>)";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/recipes.xml"] =
            R"(<recipes><recipe name="a" produce="p0" ingredients="stone-5"/>)"
            R"(<recipe name="b" produce="p1" random="stone|wood-3"/><recipe name="c" produce="p2"/></recipes>)";
        engine->files[u"data/default_techtree.csv"] = "ka,p0;kb,p1>;<kc,p2;\n";
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;
using testsupport::MemoryByteStream;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    Engine();
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    World world;
    CurrentWorld = &world;
    static StateServices s_services;
    Reciper::SetServices(&s_services);
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadRecipes(String("data/recipes.xml"));
    Reciper* book = new Reciper();
    book->Init();
    const std::vector<uint8_t> input(data + fuzzsupport::kVersionBytes, data + size);
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(input.data(), input.size());
        if (book->LoadState(in))
        {
            MemoryByteStream first;
            book->SaveState(first);
            FileUtils::LoadVersionScope newest(SaveVersion::kCurrent);
            MemoryByteStream again(first.Bytes());
            Check(book->LoadState(again));
            MemoryByteStream second;
            book->SaveState(second);
            Check(second.Bytes() == first.Bytes());
        }
        fuzzsupport::WindowStream record(input.data(), input.size());
        Recipe::LoadState(record, world.GetRecipes(), world.GetResources());
        for (const Recipe& recipe : world.GetRecipes())
            Check(recipe.ingredients.size() <= Recipe::kGridCells || recipe.randomGroups.empty());
    }
    NetworkHelper::SetHlkClientExists(true);
    book->ReceiveTechState(input.data(), input.size());
    book->RepairAfterLoad();
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::GetSentMessages().clear();
    Reciper::ReleaseInstance();
    Reciper::SetServices(nullptr);
    CurrentWorld = nullptr;
    return 0;
}
