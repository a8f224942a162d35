// Cost of laying out a page of 10,000 characters of text (English and Russian, with the kerning
// pairs of the game's default font) and building its glyph quads, line by line, each line aligned
// in its own rectangle. The font is the shipped "system" font from content/fonts; the engine is
// the real one with a render system that draws nothing. The quad list is kept between pages, so
// that once it has grown a page allocates nothing.
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/NullRenderSystem.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engQuad.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace Tarnex;
using benchsupport::g_allocations;
using benchsupport::NullRenderSystem;

constexpr int kLines = 125;
constexpr int kLineLength = 80;
const char* const kArgs[] = {"bench"};

// The source tree: QM_SOURCE_DIR, else four folders above the program (build/<kind>/bench/).
std::filesystem::path SourceTree()
{
    if (const char* root = std::getenv("QM_SOURCE_DIR"))
        return root;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().parent_path();
}

// The headless engine in a folder of its own holding the game's fonts, and a page of 125 lines of
// 80 characters.
struct Scene
{
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::filesystem::path fonts = SourceTree() / "content" / "fonts";
        char folder[] = "/tmp/qm_font_bench_XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0)
            std::abort();
        setenv("XDG_DATA_HOME", folder, 1);
        std::filesystem::copy(fonts, "fonts", std::filesystem::copy_options::recursive);
        engine = std::make_unique<LinuxEngine>(1, kArgs);
        engSetEngine(engine.get());
        engine->Init();
        engine->SetVideoMode(800, 600, 800, 600, true);
        engine->GetGraphics()->AttachRenderSystem(std::make_shared<NullRenderSystem>(512));
        manager.LoadFonts();
        font = manager.FindFont("system", false);
        if (!font || !font->IsPrecached() || font->GetKerning().empty())
            std::abort();

        const std::u16string words[] = {
            u"AVATAR", u"Today",        u"wave", u"Yellow",     u"Play",
            u"LTV",    u"Играть",       u"Ты",   u"Продолжить", u"Новая",
            u"игра",   u"dwarves",      u"dig",  u"Factory",    u"\u00C5ngstr\u00F6m",
            u"Wonder", u"\u0413\u0414", u"fly,", u"P.",         u"\u00AB\u0422\u0443\u0442\u00BB"};
        size_t w = 0;
        for (int line = 0; line < kLines; ++line)
        {
            std::u16string text;
            while (text.size() < kLineLength)
                text += words[w++ % std::size(words)] + u" ";
            text.resize(kLineLength);
            lines.push_back(text);
        }
    }
    ~Scene()
    {
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    std::unique_ptr<LinuxEngine> engine;
    engFontManager manager;
    engFont* font = nullptr;
    std::vector<std::u16string> lines;
    std::vector<engQuad> quads;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Runs the page in the timed loop after one page that grows the quad list; reports allocations
// and quads per page.
template <class Page>
void RunPages(benchmark::State& state, Page page)
{
    Scene& scene = TheScene();
    page(scene);
    const uint64_t allocationsBefore = g_allocations.load();
    int64_t pages = 0;
    for (auto _ : state)
    {
        page(scene);
        benchmark::DoNotOptimize(scene.quads.data());
        ++pages;
    }
    state.counters["allocations_per_page"] = double(g_allocations.load() - allocationsBefore) / double(pages);
    state.counters["quads_per_page"] = double(scene.quads.size());
    state.SetItemsProcessed(pages * kLines * kLineLength);
}

// Each line measured, centred in its rectangle and built into quads.
void BM_LayOutPageAndBuildQuads(benchmark::State& state)
{
    RunPages(state, [](Scene& scene) {
        scene.quads.clear();
        float y = 0;
        for (const std::u16string& line : scene.lines)
        {
            scene.font->BuildTextQuadsInRect(engRectf(0, y, 800, 24), 1, line, &scene.quads);
            y += 24;
        }
    });
}

// Only the quads, from a known pen position (no measuring for the alignment).
void BM_BuildQuadsOnly(benchmark::State& state)
{
    RunPages(state, [](Scene& scene) {
        scene.quads.clear();
        int y = 0;
        for (const std::u16string& line : scene.lines)
        {
            scene.font->BuildTextQuads(vec2i(0, y), line, &scene.quads);
            y += 24;
        }
    });
}

// Only the widths of the lines.
void BM_MeasurePage(benchmark::State& state)
{
    RunPages(state, [](Scene& scene) {
        scene.quads.clear();
        int64_t total = 0;
        for (const std::u16string& line : scene.lines)
            total += scene.font->GetTextWidth(line);
        benchmark::DoNotOptimize(total);
    });
}
} // namespace

BENCHMARK(BM_LayOutPageAndBuildQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildQuadsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasurePage)->Unit(benchmark::kMicrosecond);
