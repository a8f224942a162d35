// Fuzz target: an item template element as "data/items.xml" gives it, read into a template, its
// media precached, its states copied, and an entity made from it with its behaviour lists. Every
// picture or layout path kept must stay inside its folder, sizes must be finite or come from
// finite numbers, and every state must be named once.
// fuzz-link: game
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <cstdint>
#include <set>
#include <string>

using fuzzsupport::Check;

namespace
{
// An engine with no files: pictures and layouts named by the template are missing.
void InstallEngine()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        return engine;
    }();
    (void)s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstallEngine();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const std::string text(reinterpret_cast<const char*>(data), size);
    engXml doc;
    doc.Parse(text.c_str());
    auto* manager = new GameObjectManager();
    {
        Ref<Item> item(new Item());
        item->LoadFromXml(doc.GetRoot());
        Check(item->imagePath.empty() || PathUtils::IsRelativeInside(std::string_view(item->imagePath.c_str())));
        Check(item->layout.empty() || PathUtils::IsRelativeInside(std::string_view(item->layout.c_str())));
        std::set<uint32_t> names;
        for (const Item::State& state : item->GetStates())
            Check(names.insert(state.name.Hash()).second);
        item->Precache();
        item->Precache();
        Ref<ItemEntity> entity(new ItemEntity());
        entity->SetItem(item.Get());
        entity->Instantiate();
        entity->Update(1.0f / 60.0f);
        (void)entity->IsCellInRange(vec2i(0, 0), true);
        entity->GetTransform()->SetParent(nullptr);
    }
    // Every object the lists made is updatable, so the manager deletes them all.
    delete manager;
    CoreServices::SetLog(nullptr);
    return 0;
}
