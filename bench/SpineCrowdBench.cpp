// A crowd of the game's skeleton instances: 200 skeletons of 30 bones and 20 attachments (16
// regions, 2 meshes, 2 weighted meshes), each playing a looping animation with events, advanced by
// the catalogue, lit by the world's light and drawn through a drawer queued into the draw layers,
// as the world draws skeletal blocks. The engine is the real one with a render system that draws
// nothing, so a frame is the update, the drawing calls, the engine's queue and its flush. Budget:
// 1.5 ms a frame, no allocation in the steady state.
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/FrameLoop.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "framework/engImage.h"
#include "framework/engImageData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using benchsupport::NullRenderSystem;

constexpr int kSkeletons = 200;
constexpr int kBones = 30;
constexpr int kRegions = 16;
constexpr int kMeshes = 2;
constexpr int kWeighted = 2;
constexpr float kFrame = 1.0f / 60;

std::string Num(float v) { return std::to_string(v); }

// Bones in five limbs of six from the root's children, keyed every quarter of the animation on
// every bone (rotation), every other bone (translation) and every fifth (scale).
std::string CrowdSkeleton()
{
    std::string json = R"({"bones": [{"name": "b0"})";
    for (int i = 1; i < kBones; ++i)
    {
        const int parent = i % 6 == 1 ? 0 : i - 1;
        json += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(parent) +
                R"(", "x": 10, "length": 10, "rotation": )" + Num(static_cast<float>(i * 12 % 90)) + "}";
    }
    json += R"(], "slots": [)";
    const int attachments = kRegions + kMeshes + kWeighted;
    for (int i = 0; i < attachments; ++i)
        json += std::string(i ? ", " : "") + R"({"name": "s)" + std::to_string(i) + R"(", "bone": "b)" +
                std::to_string(1 + i) + R"(", "attachment": "a)" + std::to_string(i) + R"("})";
    json += R"(], "events": [{"name": "step"}], "skins": [{"name": "default", "attachments": [)";
    const std::string ring = R"("uvs": [0, 0, 0.5, 0, 1, 0, 1, 0.5, 1, 1, 0.5, 1, 0, 1, 0, 0.5],
        "triangles": [0, 1, 7, 1, 2, 3, 3, 4, 5, 5, 6, 7, 1, 3, 5, 1, 5, 7], "hull": 8)";
    for (int i = 0; i < attachments; ++i)
    {
        const std::string head = std::string(i ? ", " : "") + R"({"slot": "s)" + std::to_string(i) +
                                 R"(", "name": "a)" + std::to_string(i) + R"(", "path": "limb", )";
        if (i < kRegions)
            json += head + R"("width": 12, "height": 20, "x": 5, "rotation": 15})";
        else if (i < kRegions + kMeshes)
            json += head + R"("type": "mesh", "vertices": [0, 0, 5, 0, 10, 0, 10, 5, 10, 10, 5, 10, 0, 10, 0, 5], )" +
                    ring + "}";
        else
        {
            const std::string a = std::to_string(1 + i), b = std::to_string(2 + i);
            std::string weights;
            for (int v = 0; v < 8; ++v)
                weights += std::string(v ? ", " : "") + "[[" + a + ", " + Num(static_cast<float>(v)) + ", 2, 0.6], [" +
                           b + ", " + Num(static_cast<float>(v - 4)) + ", 1, 0.4]]";
            json += head + R"("type": "skinnedmesh", "weights": [)" + weights + "], " + ring + "}";
        }
    }
    json += R"(]}], "animations": [{"name": "walk", "bones": [)";
    for (int i = 0; i < kBones; ++i)
    {
        const auto keys = [&](const char* kind, const char* first, const char* second, float low, float high) {
            std::string list = std::string(", \"") + kind + "\": [";
            for (int k = 0; k <= 4; ++k)
            {
                const float value = k % 2 == 0 ? low : high;
                list += std::string(k ? ", " : "") + R"({"time": )" + Num(static_cast<float>(k) / 4) + ", \"" + first +
                        "\": " + Num(value) + (second[0] ? std::string(", \"") + second + "\": " + Num(value) : "") +
                        R"(, "curve": [0.25, 0.1, 0.25, 1]})";
            }
            return list + "]";
        };
        json += std::string(i ? ", " : "") + R"({"bone": "b)" + std::to_string(i) + "\"" +
                keys("rotate", "angle", "", -20.0f, 25.0f);
        if (i % 2 == 0)
            json += keys("translate", "x", "y", 0, 3.0f);
        if (i % 5 == 0)
            json += keys("scale", "x", "y", 1, 1.1f);
        json += "}";
    }
    return json + R"(], "events": [{"time": 0, "name": "step"}, {"time": 0.5, "name": "step"}]}]})";
}

// A light that changes across the screen, as the world's does.
class BenchWorld : public IRenderWorld
{
public:
    View GetRenderView() const override { return {vec2f(0, 0), vec2i(1920, 1080), vec2f(1920, 1080), 60}; }
    Color3i GetRenderLight(const vec2f& p) override { return Color3i(120 + int(p.x) % 120, 120 + int(p.y) % 120, 200); }
    vec2f RenderScreenToWorld(const vec2f& s) const override { return s; }
    vec2i RenderScreenToCell(const vec2f& s) const override { return vec2i(int(s.x) / 60, int(s.y) / 60); }
};
BenchWorld g_world;

// Draws one skeleton when its layer's turn comes.
class SkeletonDrawer : public Drawer
{
public:
    SkeletonDrawer(SpineAniWrapper* adapter, const vec2f& at) : m_adapter(adapter), m_at(at) {}
    void Draw() override { m_adapter->Draw(m_at, 1.0f, false, 0); }

private:
    SpineAniWrapper* m_adapter;
    vec2f m_at;
};

struct Scene
{
    Scene()
    {
        engine = benchsupport::StartHeadlessEngine("spine_crowd_bench", [] {
            std::filesystem::create_directories("crowd");
            std::ofstream("crowd/crowd.json") << CrowdSkeleton();
        });
        {
            // Written through the engine, which then knows the file.
            engImageData limb(32, 32);
            limb.Fill({200, 150, 100, 255});
            limb.SaveToFile(u"crowd/limb.png");
        }
        render = std::make_shared<NullRenderSystem>(32);
        engine->GetGraphics()->AttachRenderSystem(render);
        engine->SetVideoMode(1920, 1080, 1920, 1080, true);
        benchsupport::UseFrameDrawing(*engine);
        IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return &g_world; });
        Scale::Instance()->SetIndex(0);

        // One resource shared by the crowd, as the catalogue's entries are.
        SpineAnimator* catalogue = SpineAnimator::Instance();
        resource = new SpineAnimation();
        resource->InitFromPath("crowd/crowd.json");
        for (int i = 0; i < kSkeletons; ++i)
        {
            Ref<SpineAnimationEntity> e = catalogue->CreateEntityFromResource(resource.Get(), 0);
            if (!e || !e->EnsureLoaded())
                std::abort();
            e->SetWorldLit(true);
            Ref<SpineAniWrapper> adapter(new SpineAniWrapper(e.Get(), String("walk")));
            adapter->Play(true);
            e->AdvanceTime(static_cast<float>(i) * 0.037f); // out of step with each other
            instances.push_back(e);
            adapters.push_back(adapter);
        }
        // The pictures must load, or the frame would draw nothing.
        const Skel::Skin& skin = *instances[0]->GetResource()->GetSkeletonData()->defaultSkin;
        engImage* limb = SpineAttachmentLoader::ImageOf(*skin.GetEntries()[0].attachment);
        if (!limb || limb->GetHandle() < 0)
            std::abort();
    }
    ~Scene()
    {
        adapters.clear();
        instances.clear();
        resource.Reset();
        SpineAnimator::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        IRenderWorld::SetCurrentSource(nullptr);
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    // One frame: the catalogue's update, a drawer per skeleton on its layer, the layers drawn.
    void Frame()
    {
        SpineAnimator::Instance()->Update(kFrame);
        Render* layers = Render::Instance();
        for (int i = 0; i < kSkeletons; ++i)
        {
            const vec2f at(static_cast<float>(60 + i % 20 * 90), static_cast<float>(100 + i / 20 * 95));
            layers->PushDrawer(40 + i % 3, layers->NewDrawer<SkeletonDrawer>(adapters[size_t(i)].Get(), at),
                               Color4i(255, 255, 255, 255));
        }
        layers->DrawLayers(0, 98, nullptr);
    }

    std::unique_ptr<Tarnex::LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> render;
    Ref<SpineAnimation> resource;
    std::vector<Ref<SpineAnimationEntity>> instances;
    std::vector<Ref<SpineAniWrapper>> adapters;
};

void BM_SpineCrowdPosedLitAndDrawn(benchmark::State& state)
{
    Scene scene;
    const std::function<void()> frame = [&] { scene.Frame(); };
    const int64_t frames = benchsupport::RenderTimedFrames(state, *scene.engine, *scene.render, 3, frame);
    state.SetItemsProcessed(frames * kSkeletons);
}
} // namespace

BENCHMARK(BM_SpineCrowdPosedLitAndDrawn)->Unit(benchmark::kMicrosecond);
