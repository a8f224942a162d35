// Fuzz target: a dwarf's saved record at any save version the first two bytes pick, through a
// stream with a read window, read into a dwarf made from its definition in a world with a few
// resources. What was read holds together (eight slots, seven statistics, no movement mode that a
// load fixes up); saved in the newest layout it reads back and saves again to the same bytes after
// the time of saving.
// fuzz-link: game
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/QuietFileEngine.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

World* TheWorld()
{
    static World* s_world = [] {
        MemoryFileEngine* engine = fuzzsupport::QuietFileEngine();
        GameXmlDataSource::Install();
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="stone"/><resource name="bread"/><resource name="pick" class="pick"/>
            <resource name="helm" class="helmet"/><resource name="arrow" properties="arrow"/></resources>)";
        engine->files[u"data/creatures.xml"] = R"(<creatures><creature name="worker"><appearance_groups>
            <hair skins="a,b,c"/><beard skins="x,y"/></appearance_groups></creature></creatures>)";
        auto* world = new World();
        CurrentWorld = world;
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->Create(8, 8);
        return world;
    }();
    return s_world;
}

std::unique_ptr<Worker> NewDwarf()
{
    auto dwarf = std::make_unique<Worker>();
    dwarf->LoadParams();
    return dwarf;
}

std::vector<uint8_t> Save(Worker& dwarf)
{
    testsupport::MemoryByteStream out;
    dwarf.SaveState(out);
    return out.Bytes();
}

// The bytes past the time of saving, which two writes need not share.
std::vector<uint8_t> AfterTime(const std::vector<uint8_t>& bytes)
{
    return bytes.size() < 4 ? bytes : std::vector<uint8_t>(bytes.begin() + 4, bytes.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    TheWorld();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto dwarf = NewDwarf();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = dwarf->LoadState(in);
    }
    if (read)
    {
        Check(dwarf->GetMoveMode() != 3 && dwarf->GetMoveMode() != 7 && dwarf->GetMoveMode() != 17);
        Check(dwarf->GetAppearanceGroups().size() == 2);
        const std::vector<uint8_t> first = Save(*dwarf);
        auto again = NewDwarf();
        {
            testsupport::MemoryByteStream in(first);
            Check(again->LoadState(in));
        }
        Check(again->GetCarried() == dwarf->GetCarried());
        Check(again->GetEquipped() == dwarf->GetEquipped());
        Check(again->GetStatistics() == dwarf->GetStatistics());
        Check(AfterTime(Save(*again)) == AfterTime(first));
    }
    return 0;
}
