// How long an atlas page takes from its PNG file to a texture of the headless renderer: decoded
// whole into new memory and handed to CreateTexture, or decoded in bands straight into the
// texture (LoadTexture, the way the image store loads a picture without an alpha mask). The page
// is the largest the build packs (content_atlas/gfx_atlas/world0.png), read into memory once.
//   build/release/bench/bench_AtlasPageTextureBench
// At the game's start each large block comes fresh from the system and every page of it faults
// in when first written. glibc would otherwise keep a freed block of that size for the next one,
// and a loop would time a warm block; the fixed threshold below keeps every block fresh.
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/ITexture.h"
#include "Tarnex/src/Render/ITextureData.h"
#include "bench/HeadlessBenchEngine.h"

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
std::vector<uint8_t> ReadAtlasPage()
{
    std::ifstream file(std::string(QM_BUILD_DIR) + "/content_atlas/gfx_atlas/world0.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void RunAtlasPageToTexture(benchmark::State& state, bool banded)
{
    // Large blocks always from new pages of the system (see the header).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::vector<uint8_t> page = ReadAtlasPage();
    // The engine's own headless renderer (SDL's dummy video driver), as the game's start makes it.
    static std::unique_ptr<Tarnex::LinuxEngine> engine = benchsupport::StartHeadlessEngine("atlas_page");
    const std::shared_ptr<Tarnex::IRenderSystem> render =
        engine && engine->GetGraphics() ? engine->GetGraphics()->RenderSystem() : nullptr;
    if (page.empty() || !render)
    {
        state.SkipWithError("world0.png is not built or the engine's renderer did not start");
        return;
    }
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
}

void BM_AtlasPageDecodedWholeThenCopied(benchmark::State& state) { RunAtlasPageToTexture(state, false); }
void BM_AtlasPageDecodedIntoTheTexture(benchmark::State& state) { RunAtlasPageToTexture(state, true); }
} // namespace

BENCHMARK(BM_AtlasPageDecodedWholeThenCopied)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AtlasPageDecodedIntoTheTexture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
