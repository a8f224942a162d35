// Fuzz target: XML that game data gives as an object template or a behaviour list, read and made
// onto new objects and onto an existing one, once and repeatedly, and as the scene-wide list.
// fuzz-link: game
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "core/CoreServices.h"
#include "framework/engXml.h"

#include <cstdint>
#include <string>

namespace
{
void Quiet(int, std::string_view) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&Quiet);
    const std::string text(reinterpret_cast<const char*>(data), size);
    engXml doc;
    doc.Parse(text.c_str());
    const TiXmlElement* root = doc.GetRoot().Element();

    auto* manager = new GameObjectManager();
    ObjectTemplate objectTemplate;
    objectTemplate.Load(root);
    objectTemplate.Instantiate(nullptr);
    auto* holder = new GameObject(true, false);
    objectTemplate.Instantiate(holder);
    objectTemplate.Instantiate(holder);

    BehaviourSetDesc set;
    set.Load(root);
    set.InstantiateOn(holder, true);
    set.InstantiateOn(holder, true);
    set.InstantiateOn(holder, false);
    set.InstantiateWithTags(holder, true, {"on_use"});
    manager->InstantiateDescriptors(root);
    // Every object made is updatable, so the manager deletes them all.
    delete manager;
    CoreServices::SetLog(nullptr);
    return 0;
}
