// Fuzz target: the skeleton behaviours' data. The input's first byte chooses what the rest is:
// even, a configuration text given to the animation states, the skeleton behaviour, its skin
// and slot dressers, its world drawing and the splitter, which then run a few frames on an object
// without a skeleton; odd, the saved record of the animation states and of the skin groups, each
// read after awaking on a small configuration.
// fuzz-link: game
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/SpineSpliter.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "Source/Game/render/SpineRenderBehaviour.h"
#include "Source/Game/render/SpineSkinGroupsBehaviour.h"
#include "Source/Game/render/SpineSlotsAttachmentsBehaviour.h"
#include "Source/Game/render/SpineSlotsVisibilityBehaviour.h"
#include "framework/engXml.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
void RunConfiguration(const std::string& text)
{
    auto* manager = new GameObjectManager();
    auto* object = new GameObject(true, false);
    GameBehaviour* behaviours[] = {new SpineBehaviour(),
                                   new AnimationBehaviour(),
                                   new SpineSkinGroupsBehaviour(),
                                   new SpineSlotsAttachmentsBehaviour(),
                                   new SpineSlotsVisibilityBehaviour(),
                                   new SpineRenderBehaviour(),
                                   new SpineSpliter()};
    for (GameBehaviour* behaviour : behaviours)
    {
        behaviour->SetConfigText(text.c_str());
        object->AddComponent(behaviour);
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->Update(0.25f);
        manager->Render();
    }
    // The equipment records of a dwarf's parameters.
    engXml doc;
    if (doc.Parse(text.c_str()))
    {
        Worker dwarf;
        dwarf.LoadAttachSpines(doc.GetRoot().Element());
    }
    delete manager;
}

void RunRecord(const std::vector<uint8_t>& bytes)
{
    AnimationBehaviour states;
    states.SetConfigText(R"(<c><states><state name="a" ani="x"/><state name="b"/></states></c>)");
    states.Awake();
    testsupport::MemoryByteStream in(bytes);
    if (states.LoadState(in))
        states.Update(0.1f);

    SpineSkinGroupsBehaviour groups;
    groups.SetConfigText(R"(<c><groups><a value="x,y"/><b value=""/></groups></c>)");
    groups.Awake();
    testsupport::MemoryByteStream again(bytes);
    if (groups.LoadState(again))
    {
        testsupport::MemoryByteStream out;
        groups.SaveState(out);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        RunConfiguration(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    else
        RunRecord(std::vector<uint8_t>(data + 1, data + size));
    return 0;
}
