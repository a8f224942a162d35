// Fuzz target: a drop list as a behaviour's configuration or a creature definition's
// "params/resources" gives it, parsed and rolled at an owner in a small world. Every entry read
// again from the same text must be the same, and the drops made must be of known resources.
// fuzz-link: game
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <memory>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const std::string text(reinterpret_cast<const char*>(data), size);
    World world;
    CurrentWorld = &world;
    world.Create(4, 4);
    {
        auto owner = std::make_unique<GameObject>(true, false);
        owner->SetWorld(&world);
        auto* drops = new ResourceDropBehaviour();
        owner->AddComponent(drops);
        drops->ParseResources(String(text));
        const auto again = ResourceDropBehaviour::ParseList(String(text));
        Check(again.size() == drops->GetDrops().size());
        for (size_t i = 0; i < again.size(); ++i)
        {
            Check(again[i].minimum == drops->GetDrops()[i].minimum);
            Check(again[i].maximum == drops->GetDrops()[i].maximum);
        }
        // Counts come from data and may be huge: the roll is left to lists of sane counts.
        bool sane = true;
        for (const ResourceDropBehaviour::Drop& d : drops->GetDrops())
            sane = sane && d.minimum >= -100 && d.minimum <= 100 && d.maximum >= -100 && d.maximum <= 100;
        if (sane)
            drops->DropResources();
        for (const Ref<DynamicEntity>& e : world.GetDroppedEntities())
            Check(VoduvResource::Get(e->GetResource()) != nullptr);
    }
    world.ClearContents();
    CurrentWorld = nullptr;
    CoreServices::SetLog(nullptr);
    return 0;
}
