// How long an atlas page takes from its PNG file to a texture of the headless renderer: decoded
// whole into new memory and handed to CreateTexture, or decoded in bands straight into the
// texture (LoadTexture, the way the image store loads a picture without an alpha mask). The page
// is the largest the build packs (content_atlas/gfx_atlas/world0.png), read into memory once.
//   build/release/bench/bench_AtlasPageTextureBench
// At the game's start each large block comes fresh from the system and every page of it faults
// in when first written. glibc would otherwise keep a freed block of that size for the next one,
// and a loop would time a warm block; the fixed threshold below keeps every block fresh.
#include "Tarnex/portable/Profiler.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Render/ITexture.h"
#include "Tarnex/src/Render/ITextureData.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
class AtlasBenchLogger final : public Tarnex::AbstractLogger
{
public:
    int Log(int, std::u16string_view) override { return 0; }
};

std::vector<uint8_t> ReadAtlasPage()
{
    std::ifstream file(std::string(QM_BUILD_DIR) + "/content_atlas/gfx_atlas/world0.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void RunAtlasPageToTexture(benchmark::State& state, bool banded)
{
    // Large blocks always from new pages of the system (see the header).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const std::vector<uint8_t> page = ReadAtlasPage();
    if (page.empty() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError("world0.png is not built or SDL does not start");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    auto render = Tarnex::SDLRenderSystem::Create(0, Tarnex::kRenderApiAuto, {}, {}, window,
                                                  std::make_shared<Tarnex::DummyProfiler>(),
                                                  std::make_shared<AtlasBenchLogger>());
    auto bytes = std::make_shared<Tarnex::VectorData>(page);
    Tarnex::TextureParams params;
    params.flags = Tarnex::TextureParams::kStatic;
    params.magFilter = 1;
    for (auto _ : state)
    {
        auto stream = std::make_shared<Tarnex::FixedMemoryStream>(bytes);
        std::shared_ptr<Tarnex::ITexture> texture;
        bool decoded = false;
        if (banded)
            texture = render->LoadTexture(stream, params, decoded);
        else
            texture = render->CreateTexture(render->LoadData(stream, false), params);
        if (!texture)
        {
            state.SkipWithError("the page made no texture");
            break;
        }
        benchmark::DoNotOptimize(texture.get());
    }
    render.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_AtlasPageDecodedWholeThenCopied(benchmark::State& state) { RunAtlasPageToTexture(state, false); }
void BM_AtlasPageDecodedIntoTheTexture(benchmark::State& state) { RunAtlasPageToTexture(state, true); }
} // namespace

BENCHMARK(BM_AtlasPageDecodedWholeThenCopied)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AtlasPageDecodedIntoTheTexture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
