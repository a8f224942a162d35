// Fuzz target: the block sound bindings "data/sound_bind.xml" over a small fixed catalogue, then
// the binding pass over block types with names, a base type, properties and parameters of their
// own. Every slot the pass fills holds an entry of the catalogue.
// fuzz-link: game
#include "Source/Game/render/SoundBinder.h"
#include "Source/Game/render/Sounds.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engXml.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
void Quiet(int, std::string_view) {}

// Bind accepts this local type, so it is a template that relies on these member names; renaming
// one can break the build.
struct Block
{
    HashString name;
    // Not owned; the block it points to must outlive the binding pass.
    Block* base = nullptr;
    Properties properties;
    std::map<uint32_t, String> params;
    std::array<Ref<Sound>, SoundBinder::kKindCount> sounds;

    const Block* GetBase() const { return base; }
    // Asking for a missing key adds an empty value, and keys with the same hash share one entry.
    String& Param(const HashString& key) { return params[key.Hash()]; }
};

MemoryFileEngine& Installed()
{
    // Made on the first input and never deleted, so the pointer handed to engSetEngine stays valid
    // for the whole process.
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        engLog::Instance();
        return engine;
    }();
    return *s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine& engine = Installed();
    CoreServices::SetLog(&Quiet);
    // The engine outlives each input, so the previous input's file has to go first.
    engine.files.clear();
    engine.files[u"data/sound_bind.xml"] = std::string(reinterpret_cast<const char*>(data), size);

    Ref<Sounds> sounds(new Sounds(0.0f));
    engXml catalogue;
    catalogue.Parse(
        R"(<sounds><sound name="hit" file="h.ogg" /><sound name="crash" file="c.ogg" /><sound name="creak" file="k.ogg" /></sounds>)");
    sounds->LoadCatalogueFrom(catalogue.GetRoot());

    std::vector<std::unique_ptr<Block>> blocks;
    const char* const kBlocks[][2] = {
        {"stone", ""}, {"dirt", "wooden"}, {"door", "door=door_left,wooden"}, {"", "soft,water"}};
    for (const auto& [name, properties] : kBlocks)
    {
        auto block = std::make_unique<Block>();
        block->name = HashString(name);
        block->properties.ParseText(String(properties));
        blocks.push_back(std::move(block));
    }
    // The indices follow the order of kBlocks: the nameless block gets "stone" as its base, and
    // "door" gets a break sound of its own. The blocks are held by pointer, so the base's address
    // is stable.
    blocks[3]->base = blocks[0].get();
    blocks[2]->Param(HashString("sound_on_break")) = String("crash");

    Ref<SoundBinder> binder(new SoundBinder());
    SoundBinder::Bind(blocks);
    // An empty slot passes. A filled one must be the very object the catalogue finds under that
    // name, not merely an equal one.
    for (const auto& block : blocks)
        for (const Ref<Sound>& sound : block->sounds)
            if (sound && sounds->Find(sound->name.Text()) != sound.Get())
                std::abort();
    // Both singletons go before the next input, which builds its own. The blocks live until the
    // return, so their references outlast the catalogue.
    binder = nullptr;
    SoundBinder::ReleaseInstance();
    sounds = nullptr;
    Sounds::ReleaseInstance();
    return 0;
}
