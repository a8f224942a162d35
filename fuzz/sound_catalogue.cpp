// Fuzz target: the sound catalogue "data/sounds.xml", read through the game's data sources as the
// running game reads it. Every entry is then played at several places (none, in the view, far
// away) and the catalogue's update runs with short, long and negative frame times, while the volumes
// stay finite and within 0..1 and the pans within -1..1. The catalogue is read a second time while
// the sounds still live, as a reload does.
// fuzz-link: game
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Sounds.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
void Quiet(int, std::string_view) {}

class ViewWorld : public IRenderWorld
{
public:
    View GetRenderView() const override
    {
        View view;
        view.screenSize = {800, 600};
        view.viewSize = {800.0f, 600.0f};
        view.cellSize = 40;
        return view;
    }
    Color3i GetRenderLight(const vec2f&) override { return Color3i(255, 255, 255); }
    vec2f RenderScreenToWorld(const vec2f& screen) const override { return screen; }
    vec2i RenderScreenToCell(const vec2f&) const override { return {0, 0}; }
};

MemoryFileEngine& Installed()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        engLog::Instance();
        IRenderWorld::SetCurrentSource([]() -> IRenderWorld* {
            static ViewWorld s_world;
            return &s_world;
        });
        return engine;
    }();
    return *s_engine;
}

// A base volume within 0..1 gives volumes within 0..1; every pan lies within -1..1.
void Check(Sounds& sounds)
{
    for (const Ref<SoundInstance>& instance : sounds.GetLive())
    {
        const float base = instance->GetBaseVolume();
        const float volume = sounds.ComputeVolume(instance.Get());
        if (base >= 0.0f && base <= 1.0f && !(volume >= 0.0f && volume <= 1.0f))
            std::abort();
        const float pan = sounds.ComputePan(instance.Get());
        if (!(pan >= -1.0f && pan <= 1.0f))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine& engine = Installed();
    CoreServices::SetLog(&Quiet);
    engine.files.clear();
    engine.files[u"data/voduv_resources.xml"] = "<resources />";
    engine.files[u"data/sounds.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    // Numbered variants to be found.
    engine.files[u"sounds/a0.ogg"] = "x";
    engine.files[u"sounds/a2.ogg"] = "x";

    Ref<Sounds> sounds(new Sounds(0.0f));
    const vec2f places[] = {
        {0.0f, 0.0f}, {400.0f, 300.0f}, {-1e30f, 5.0f}, {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Ref<Sound>& sound : std::vector<Ref<Sound>>(sounds->GetCatalogue()))
    {
        for (const vec2f& place : places)
            sounds->PlaySound(sound.Get(), place, vec2f(0.0f, 0.0f));
        sounds->PlaySound(sound.Get(), vec2f(10.0f, 10.0f), vec2f(5.0f, 0.0f));
        if (Sounds::Instance()->Find(sound->name.Text()) == nullptr && !sound->name.Text().empty())
            std::abort();
    }
    Check(*sounds);
    // The running game's frame times are finite and clamped; a long one and a negative one still
    // pass through every state.
    const float steps[] = {0.016f, 0.0f, 1.0f, -1.0f, 1e30f, 0.25f};
    sounds->LoadCatalogue();
    for (float dt : steps)
    {
        sounds->Update(dt);
        Check(*sounds);
    }
    sounds->Clear();
    sounds = nullptr;
    Sounds::ReleaseInstance();
    return 0;
}
