// Cost of a frame that lays out and wraps 200 layout text widgets of 200 characters with colour
// tags each (English and Russian words, the shipped "system" font and colour tags), against a
// budget of 1 ms; an unchanged text must allocate nothing. The engine is the real one with a
// render system that draws nothing.
#include "Tarnex/src/EngineGraphics.h"
#include "bench/AllocationCount.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "framework/engFontManager.h"
#include "framework/layout/engLayoutText.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Tarnex;
using benchsupport::g_allocations;
using benchsupport::NullRenderSystem;

constexpr int kWidgets = 200;
constexpr size_t kTextLength = 200;

std::filesystem::path SourceTree()
{
    if (const char* root = std::getenv("QM_SOURCE_DIR"))
        return root;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().parent_path();
}

struct Scene
{
    Scene()
    {
        const std::filesystem::path content = SourceTree() / "content";
        engine = benchsupport::StartHeadlessEngine("text_bench", [&] {
            std::filesystem::copy(content / "fonts", "fonts", std::filesystem::copy_options::recursive);
            std::filesystem::create_directory("data");
            std::filesystem::copy(content / "data" / "colors.xml", "data/colors.xml");
        });
        engine->GetGraphics()->AttachRenderSystem(std::make_shared<NullRenderSystem>(512));
        engFontManager::Instance()->LoadFonts();
        if (engFontManager::Instance()->FindTag(HashString("red")) < 0)
            std::abort();

        const std::u16string pieces[] = {
            u"The ", u"<red>dwarves</red> ", u"dig ",    u"deeper ", u"Играть ", u"<yellow>gold</yellow> ", u"and ",
            u"<br>", u"Продолжить ",         u"stone, ", u"wave ",   u"%1 "};
        for (int i = 0; i < kWidgets; ++i)
        {
            // 200 characters, tags included.
            std::u16string text;
            for (size_t p = size_t(i); text.size() < kTextLength; ++p)
                text += pieces[p % std::size(pieces)];
            auto widget = std::make_unique<engLayoutText>();
            widget->Init();
            widget->Precache();
            widget->SetExpand(engLayoutText::kExpandNone);
            widget->SetWidth(300);
            widget->SetArgument(1, u"42");
            widget->SetText(text);
            widgets.push_back(std::move(widget));
        }
    }
    ~Scene()
    {
        widgets.clear();
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    std::unique_ptr<LinuxEngine> engine;
    std::vector<std::unique_ptr<engLayoutText>> widgets;
};

// Every widget parsed, wrapped and arranged again, as a language change or a resize does.
void BM_RebuildTwoHundredTextWidgets(benchmark::State& state)
{
    static Scene scene;
    for (auto& widget : scene.widgets)
        widget->Rebuild();
    const uint64_t allocationsBefore = g_allocations.load();
    int64_t frames = 0;
    int runs = 0;
    for (auto _ : state)
    {
        for (auto& widget : scene.widgets)
            widget->Rebuild();
        runs = scene.widgets.back()->GetRunCount();
        benchmark::DoNotOptimize(runs);
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(g_allocations.load() - allocationsBefore) / double(frames);
    state.counters["runs_of_last_widget"] = runs;
    state.SetItemsProcessed(frames * kWidgets);
}
} // namespace

BENCHMARK(BM_RebuildTwoHundredTextWidgets)->Unit(benchmark::kMicrosecond);
