// Fuzz target: the dwarf's creature definition in "data/creatures.xml". The input is the
// document; a dwarf of the kind "worker" reads it, and what it read must hold together: exactly
// its animation slots, chosen appearance skins inside their groups, and two readings alike.
// fuzz-link: game
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/GameDataEngine.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <string>

namespace
{
using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = fuzzsupport::GameDataEngine();
    engine->files[u"data/creatures.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    XmlLoader::ReleaseInstance();
    {
        Worker first;
        Worker second;
        const bool read = first.LoadParams() != nullptr;
        Check(read == (second.LoadParams() != nullptr));
        Check(first.GetAnimations().size() == static_cast<size_t>(Worker::kAnimationSlots));
        for (const Worker::AppearanceGroup& group : first.GetAppearanceGroups())
            Check(group.skins.empty() ? group.chosen == -1
                                      : group.chosen >= 0 && static_cast<size_t>(group.chosen) < group.skins.size());
        Check(first.GetExcludedTaskCategories() == second.GetExcludedTaskCategories());
        Check(first.GetAttachSlots().size() == second.GetAttachSlots().size());
        Check(first.GetGender() == second.GetGender());
    }
    Worker::ResetSharedTables();
    XmlLoader::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
    CurrentWorld = nullptr;
    return 0;
}
