// Cost of one frame of a layout of 2,011 objects (10 panels of 10 rows, each row 9 pictures and
// 10 texts): the document's update plus its draw submission, with the tree standing still (also
// at 5 panels of 5 rows, 506 objects, and 20 of 20, 8,021, to show how it scales) and with one
// panel (a tenth of the tree) moving every frame; and the lookup of an object by var
// through the document's index against a walk of the tree. The engine is the real one with a
// render system that draws nothing, so a frame is the layout's work, the drawing calls and the
// queue's flush. The pictures are picture widgets; until the text widget exists a text is a
// plain object.
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/FrameLoop.h"
#include "bench/NullRenderSystem.h"
#include "framework/engImageData.h"
#include "framework/layout/engLayout.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
using namespace Tarnex;
using benchsupport::NullRenderSystem;

// The layout of the benches without a size: as many panels as rows.
constexpr int kSide = 10;
constexpr int kPictures = 9;
constexpr int kTexts = 10;
constexpr int kSides[] = {5, kSide, 20};

constexpr int ObjectsOfSide(int side) { return 1 + side * (1 + side * (1 + kPictures + kTexts)); }
const char* const kArgs[] = {"bench"};

// The layout file: panels of rows of pictures and texts, every object with a var.
std::string LayoutText(int side)
{
    std::string xml =
        "<root size=\"1280|720\"><obj class=\"object\" name=\"screen\" var=\"screen\" center=\"640|360\">";
    for (int p = 0; p < side; ++p)
    {
        const std::string panel = "panel" + std::to_string(p);
        xml += "<obj class=\"object\" name=\"" + panel + "\" var=\"" + panel + "\" center=\"" +
               std::to_string(p * 120 - 540) + "|0\" size=\"110|700\">";
        for (int r = 0; r < side; ++r)
        {
            const std::string row = panel + "_row" + std::to_string(r);
            xml += "<obj class=\"object\" name=\"" + row + "\" var=\"" + row + "\" center=\"0|" +
                   std::to_string(r * 64 - 300) + "\" size=\"110|60\">";
            for (int i = 0; i < kPictures; ++i)
                xml += "<obj class=\"image\" image0=\"tile.png\" name=\"" + row + "_pic" + std::to_string(i) +
                       "\" var=\"" + row + "_pic" + std::to_string(i) + "\" center=\"" + std::to_string(i * 12 - 48) +
                       "|-10\" size=\"12|12\"" + " angle=\"" + std::to_string(i * 10) + "\"/>";
            for (int i = 0; i < kTexts; ++i)
                xml += "<obj class=\"object\" name=\"" + row + "_text" + std::to_string(i) + "\" var=\"" + row +
                       "_text" + std::to_string(i) + "\" center=\"" + std::to_string(i * 10 - 45) +
                       "|12\" size=\"10|10\"/>";
            xml += "</obj>";
        }
        xml += "</obj>";
    }
    return xml + "</obj></root>";
}

int CountObjects(const engLayoutObject& object)
{
    int n = 1;
    for (int i = 0; i < object.GetChildCount(); ++i)
        n += CountObjects(*object.GetChild(i));
    return n;
}

// The headless engine in a folder of its own with the picture and the layout file.
struct Scene
{
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char folder[] = "/tmp/qm_layout_bench_XXXXXX";
        if (mkdtemp(folder) && chdir(folder) == 0)
            setenv("XDG_DATA_HOME", folder, 1);
        // Written before the engine starts: it keeps the listings of the folders it has looked in,
        // and a file written past it is seen only from its next frame.
        std::filesystem::create_directories("Layouts");
        for (int side : kSides)
            std::ofstream("Layouts/bench" + std::to_string(side) + ".xml") << LayoutText(side);
        engine = std::make_unique<LinuxEngine>(1, kArgs);
        engSetEngine(engine.get());
        engine->Init();
        engine->SetVideoMode(1280, 720, 1280, 720, true);
        {
            engImageData tile(16, 16);
            tile.Fill({200, 120, 40, 255});
            tile.SaveToFile(u"tile.png");
        }
        render = std::make_shared<NullRenderSystem>(16);
        engine->GetGraphics()->AttachRenderSystem(render);
        benchsupport::UseFrameDrawing(*engine);

        for (int side : kSides)
        {
            auto& loaded = layouts[side];
            loaded = std::make_unique<engLayout>("bench" + std::to_string(side));
            if (!loaded->IsLoaded() || CountObjects(*loaded) - 1 != ObjectsOfSide(side))
                std::abort();
            loaded->LoadAll();
            engLayoutObject* picture = loaded->FindObject("panel0_row0_pic0");
            if (!picture || !picture->IsPrecached())
                std::abort();
        }
        layout = layouts[kSide].get();
        moving = layout->FindObject("panel3");
    }
    ~Scene()
    {
        layouts.clear();
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    std::unique_ptr<LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> render;
    std::map<int, std::unique_ptr<engLayout>> layouts;
    engLayout* layout = nullptr; // the layout of kSide
    engLayoutObject* moving = nullptr;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Renders frames in the timed loop after two frames that bring every buffer to its working size;
// reports allocations and draw batches per frame.
void RunFrames(benchmark::State& state, int side, const std::function<void()>& frame)
{
    Scene& scene = TheScene();
    const int64_t frames = benchsupport::RenderTimedFrames(state, *scene.engine, *scene.render, 2, frame);
    state.counters["objects"] = ObjectsOfSide(side);
    state.SetItemsProcessed(frames * ObjectsOfSide(side));
}

// The argument is the count of panels and of rows in each.
void BM_LayoutFrameStill(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    engLayout& layout = *TheScene().layouts.at(side);
    RunFrames(state, side, [&] {
        layout.Update(1.0f / 60);
        layout.Draw();
    });
}

// One panel of 201 objects moves every frame: its subtree's world transforms are recomputed.
void BM_LayoutFrameOnePanelMoving(benchmark::State& state)
{
    Scene& scene = TheScene();
    int step = 0;
    RunFrames(state, kSide, [&] {
        scene.moving->SetPosition(-180.0f, static_cast<float>(step++ % 20));
        scene.layout->Update(1.0f / 60);
        scene.layout->Draw();
    });
}

// Alternating vars, so that the one-entry cache never answers: every lookup is a hash and an
// index search.
void BM_FindObjectThroughIndex(benchmark::State& state)
{
    Scene& scene = TheScene();
    const std::string vars[2] = {"panel9_row9_text9", "panel0_row0_pic0"};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.layout->FindObject(vars[i++ & 1]));
}

// The same lookups by walking the tree, for comparison.
void BM_FindByVarThroughTree(benchmark::State& state)
{
    Scene& scene = TheScene();
    const std::string vars[2] = {"panel9_row9_text9", "panel0_row0_pic0"};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.layout->FindByVar(vars[i++ & 1]));
}
} // namespace

BENCHMARK(BM_LayoutFrameStill)->Arg(5)->Arg(kSide)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutFrameOnePanelMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindObjectThroughIndex);
BENCHMARK(BM_FindByVarThroughTree)->Unit(benchmark::kMicrosecond);
