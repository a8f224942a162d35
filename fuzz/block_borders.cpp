// Fuzz target: the border definitions "data/borders.xml", read through the game's data sources as
// the running game reads them (imports resolved), then every border drawn for every open-side
// mask, for front and back blocks, queued and at once, with odd variants, and read again into the
// same objects as a reload does.
// fuzz-link: game
#include "Source/Game/render/Border.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/Render.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Quiet(int, std::string_view) {}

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

void DrawAll(const Borderer& borderer)
{
    const Color3i corners[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    for (const Ref<Border>& border : borderer.GetBorders())
        for (int32_t mask = 0; mask < 256; mask += 17)
            for (int32_t variant : {0, 7, -3, 255})
            {
                border->Draw(vec2f(10.0f, 20.0f), 32.0f, variant, mask, 8, (mask & 1) != 0, corners, true);
                border->Draw(vec2f(10.0f, 20.0f), 32.0f, variant, mask, 8, false, corners, false);
            }
    for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
        Render::Instance()->ClearLayer(layer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine& engine = Installed();
    CoreServices::SetLog(&Quiet);
    engine.files.clear();
    engine.files[u"data/voduv_resources.xml"] = "<resources />";
    engine.files[u"data/borders.xml"] = std::string(reinterpret_cast<const char*>(data), size);

    Borderer* borderer = new Borderer();
    const size_t count = borderer->GetBorders().size();
    DrawAll(*borderer);
    borderer->Reload();
    // A reload keeps every border it had.
    if (borderer->GetBorders().size() < count)
        std::abort();
    DrawAll(*borderer);
    for (const Ref<Border>& border : borderer->GetBorders())
    {
        border->StartAnimation(vec2i(1, 1), 0);
        border->Update(0.5f);
    }
    Borderer::ReleaseInstance();
    Render::ReleaseInstance();
    return 0;
}
