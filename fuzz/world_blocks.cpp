// Fuzz target: block definition files. The input is "data/blocks.xml", beside a small resource
// file and item file of our own; the world reads it through its resource, item and block stages as
// the running game does. Every block type then answers its queries and makes and frees its
// pictures, the table is checked for the rules the rest of the game relies on, and the blocks are
// loaded again with a property filter.
// fuzz-link: game
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
const char kResources[] = R"(<resources>
    <resource name="stone" application="block" build="stone"/>
    <resource name="coal" application="mining"/>
    <resource name="wall" application="block" build="gate"/>
    <resource name="seed" build="plant"/>
</resources>)";
const char kItems[] = R"(<items><item name="bench"/><item name="chest"/></items>)";

PictureFileEngine* Engine()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        engine->files[u"data/voduv_resources.xml"] = kResources;
        engine->files[u"data/items.xml"] = kItems;
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"gfx/tile.png"] = "";
        engine->files[u"gfx/tile1.png"] = "";
        engine->files[u"scripts/crash.lua"] = "shake()";
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;

void CheckTable(const World& world)
{
    const auto& table = world.GetBlockTypes();
    const int32_t size = static_cast<int32_t>(table.size());
    auto validPart = [size](int32_t id) { return id == -1 || (id >= 0 && id < size); };
    for (int32_t i = 0; i < size; ++i)
    {
        BlockType& type = *table[static_cast<size_t>(i)];
        Check(type.id == i);
        Check(type.parentId < i);
        Check(!type.GetBase() || type.GetBase()->id < i);
        Check(type.resource.empty());
        for (int32_t part : {type.top, type.bottom, type.middleLeft, type.middleRight, type.pillar})
            Check(validPart(part));
        for (int32_t trunk : type.trunkIds)
            Check(validPart(trunk));
        Check(type.drops.size() == type.dropResources.size());
        for (const BlockType::Drop& drop : type.drops)
        {
            Check(VoduvResource::Get(drop.resource) != nullptr);
            // The minimum, or a draw up to the maximum when that lies above it.
            const int32_t units = drop.DrawCount();
            Check(drop.minimum < drop.maximum ? units >= drop.minimum && units <= drop.maximum : units == drop.minimum);
        }

        (void)type.HasValidParent();
        (void)type.GetTitle().size();
        (void)type.GetTotalExtract();
        (void)type.HasAnyPropertyOrBase({Prop_light, Prop_door, 435, 436});
        (void)BlockTypeHasProperty(i, Prop_fall);
        (void)GetBlockParentId(i);
        vec2f pictureSize, offset, scale;
        for (int32_t corner = -1; corner <= type.GetCornerImageCount(); ++corner)
            (void)type.GetCornerImage(corner, pictureSize, offset, scale);
        (void)type.GetSecondImage();
        type.LoadImages();
        type.UpdateEffects(0.016f);
        type.UnloadImages();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    engine->files[u"data/blocks.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadItems(String("data/items.xml"));
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    CheckTable(world);
    world.InitServices();
    world.LoadBlocks(String("data/blocks.xml"), String(), Prop_light);
    CheckTable(world);
    CurrentWorld = nullptr;
    return 0;
}
