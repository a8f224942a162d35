// Fuzz target: the resource definitions. The input holds, separated by zero bytes,
// "data/voduv_resources.xml", "data/resource_bind.xml" and one drop script file
// "scripts/drop.lua"; the world reads them through its resource stage. Every entry must name its
// own slot, its links and yields must stay in the table, and the amount lists, prices and stock
// messages of every entry must be computed without fault.
// fuzz-link: game
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
const char16_t* const kFiles[] = {u"data/voduv_resources.xml", u"data/resource_bind.xml", u"scripts/drop.lua"};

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    engine->FillFromParts(kFiles, data, size);
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();

    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));

    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    const std::vector<VoduvResource>& resources = world.GetResources();
    for (size_t i = 0; i < resources.size(); ++i)
    {
        VoduvResource& r = world.GetResources()[i];
        Check(r.index == static_cast<int32_t>(i));
        Check(r.extractRatio >= 1);
        Check(r.linkedResource == -1 || VoduvResource::Get(r.linkedResource) != nullptr);
        Check(!r.sprites.empty() && r.sprites[0].Get() == r.icon.Get());
        for (const VoduvResource::Yield& yield : r.yields)
            Check(VoduvResource::Get(yield.resource) != nullptr);
        for (const VoduvResource::AmountEntry& entry : VoduvResource::ParseAmountList(r.title))
            Check(entry.resource == -1 || VoduvResource::Get(entry.resource) != nullptr);
        r.purchases = static_cast<int32_t>(i * 7919u);
        (void)r.GetShopCost();
        (void)r.GetStockCount();
        r.SendStockState();
        (void)r.SendStockChange(static_cast<int32_t>(i) - 1, 0, 0);
    }
    Check(NetworkHelper::GetSentMessages().size() >= resources.size());
    for (const NetworkHelper::SentMessage& message : NetworkHelper::GetSentMessages())
        Check(message.bytes.size() == (message.bytes[0] == 77 ? 15u : 17u));
    NetworkHelper::GetSentMessages().clear();
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetGameNetworkMode(0);
    CurrentWorld = nullptr;
    return 0;
}
