// Fuzz target: the background layer sets and parallax sets of the definitions document, read from
// one "templates" text: every "backgrounds/NAME/layers" element is loaded as a background set and
// every "parallax/NAME" element as parallax sets, then drawn with ordinary and extreme camera
// offsets, clip lines and zones, and the clouds moved with odd frame times.
// fuzz-link: game
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Parallax.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
void Quiet(int, std::string_view) {}

// Gives fixed answers, so what is drawn varies with the document and the arguments alone. Screen
// positions pass through unchanged as world positions, which keeps extreme and infinite values
// extreme.
class SceneryWorld : public IRenderWorld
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
    vec2i GetRenderGridSize() const override { return {100, 80}; }
    int32_t GetRenderHorizonRow() const override { return 20; }
};

// Sets the engine up once per process, on the first input, and keeps it for all later ones. The
// engine is installed before the log instance is first asked for.
MemoryFileEngine& Installed()
{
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
    Installed();
    CoreServices::SetLog(&Quiet);
    TiXmlDocument document;
    // The input has no terminating zero, which Parse needs, so it is copied into a string first.
    // Text after an embedded zero byte is not parsed.
    document.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return 0;
    SceneryWorld world;
    const float inf = std::numeric_limits<float>::infinity();
    const vec2f cameras[] = {{0.0f, 0.0f}, {-1234.5f, 77.0f}, {1e30f, -1e30f}, {inf, -inf}};
    const std::vector<Backgrounds::ImagePair> pairs = {{0, 1}, {-5, 2}, {255, 0}, {999, 7}};
    const TiXmlElement* backgrounds = root->FirstChildElement("backgrounds");
    for (const TiXmlElement* set = backgrounds ? backgrounds->FirstChildElement() : nullptr; set;
         set = set->NextSiblingElement())
    {
        Backgrounds* b = Backgrounds::Instance();
        // A set without a "layers" child passes null here, so LoadLayers has to cope with that.
        // The instance is shared by all sets of one input, so each load follows whatever the
        // previous set left behind.
        b->LoadLayers(set->FirstChildElement("layers"));
        b->SetScreenSize(vec2i(800, 600));
        for (const vec2f& camera : cameras)
            for (int32_t clip : {0, 300, 600, -10})
            {
                b->DrawLayers(pairs, camera, vec2i(0, clip));
                b->DrawSkeletons(camera);
            }
        for (float dt : {0.016f, -1.0f, 1e30f})
            b->Update(dt);
        // Draws once more after the odd time steps, so that positions moved by a negative or huge
        // dt are used as well.
        b->DrawLayers(pairs, cameras[0], vec2i(0, 600));
        b->PlayAnimation(String("day_night"), true, 0.5f);
    }
    const TiXmlElement* parallax = root->FirstChildElement("parallax");
    for (const TiXmlElement* set = parallax ? parallax->FirstChildElement() : nullptr; set;
         set = set->NextSiblingElement())
    {
        Parallax* p = Parallax::Instance();
        p->LoadSets(set);
        for (const vec2f& at : cameras)
            for (int32_t zone : {0, 1, -7, std::numeric_limits<int32_t>::min()})
            {
                p->Draw(zone, at, &world);
                const Color4f c = p->GetColor(at, &world);
                // The test is written as a negated range so that NaN aborts too: each comparison
                // with NaN is false, whereas testing for c.r < 0 or c.r > 1 would let it through.
                // Both 0 and 1 are accepted, and alpha is not checked.
                if (!(c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f && c.b <= 1.0f))
                    std::abort();
            }
        p->Update(0.016f);
    }
    // Both instances are released so that sets loaded from this input do not carry over into the
    // next, which keeps a failure repeatable from its input alone. The early return above comes
    // before either is requested.
    Backgrounds::ReleaseInstance();
    Parallax::ReleaseInstance();
    return 0;
}
