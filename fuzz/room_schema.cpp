// Fuzz target: the outside files of worlds built from rooms and of block prefabs. The input up to
// its first NUL byte is a room schema ("levels/generate/fuzz"); the bytes after it are an area
// file that serves as the room file "levels/room_fuzz.map" and as the prefab
// "levels/prefab_fuzz.map". The schema is loaded and its rooms placed into a game world, then the
// prefab is stamped into it as the lighthouse does; the game world keeps its size.
// fuzz-link: game
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/BlocksPrefab.h"
#include "Source/Game/worldgen/SchemeWorld.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using fuzzsupport::Check;

namespace
{
constexpr int32_t kWidth = 60, kHeight = 40;

PictureFileEngine* Engine()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="soil"/></resources>)";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/items.xml"] = R"(<items><item name="home" size="3,2"/>
            <item name="level_warehouse"><this tags="level_warehouse"><behaviour value="SpawnMarkerBehaviour"/></this></item>
            </items>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="dirt" resource="soil" properties="dirt,land">
            <childs><block name="cracked"/></childs></block><block name="stone" properties="land"/>
            <block name="granite" properties="no_break"/><block name="lamp" properties="light=4"/></blocks>)";
        return engine;
    }();
    return s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const char* text = reinterpret_cast<const char*>(data);
    const size_t cut = std::find(text, text + size, '\0') - text;
    engine->files[u"levels/generate/fuzz"] = std::string(text, cut);
    const std::string area = cut < size ? std::string(text + cut + 1, size - cut - 1) : std::string();
    engine->files[u"levels/room_fuzz.map"] = area;
    engine->files[u"levels/prefab_fuzz.map"] = area;
    {
        World world;
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Create(kWidth, kHeight);
        world.SetHorizonRow(kHeight / 3);
        Random::Seed(5);
        {
            SchemeWorld scheme;
            scheme.Load("fuzz");
            Check(scheme.GetWidth() >= 0 && scheme.GetWidth() <= SchemeWorld::kMaxCells);
            Check(scheme.GetHeight() >= 0 && scheme.GetHeight() <= SchemeWorld::kMaxCells);
            Check(scheme.GetEntranceY() >= 0 && scheme.GetEntranceY() <= scheme.GetHeight());
            int32_t variants = 0;
            for (const auto& row : scheme.GetRows())
                for (const SchemeWorld::RoomSlot& slot : row->slots)
                {
                    Check(slot.width >= 0 && slot.width <= SchemeWorld::kMaxCells && slot.count >= 0 &&
                          slot.count <= SchemeWorld::kMaxCells);
                    variants += static_cast<int32_t>(slot.variants.size());
                }
            scheme.PlaceRooms(world, 2, 2);
            // Each slot's room file is read once, however many copies it places.
            Check(scheme.GetFilesRead() <= variants);
        }
        BlocksPrefab::Load("", nullptr, "prefab_fuzz.map", world, CellPos{kWidth / 2, kHeight / 2});
        Check(world.GetWidth() == kWidth && world.GetHeight() == kHeight);
    }
    delete GameObjectManager::InstanceIfExists();
    CoreServices::SetLog(nullptr);
    return 0;
}
