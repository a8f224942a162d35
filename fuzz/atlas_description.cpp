// Fuzz target: a block texture atlas description ("data/*_atlas.csv"): read into the atlas, then
// every tile of every piece kind is asked for, and the regions must come out as numbers wherever
// the description's own numbers were finite.
// fuzz-link: game
#include "Source/Game/render/AtlasTool.h"
#include "core/CoreServices.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
void Quiet(int, std::string_view) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&Quiet);
    AtlasTool* atlas = new AtlasTool(AtlasTool::Empty{});
    atlas->ReadDescription(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int32_t entry = -1; entry <= AtlasTool::kEntryCount; ++entry)
    {
        const AtlasTool::Entry& e = atlas->GetEntry(entry);
        const bool finite = std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.width) &&
                            std::isfinite(e.height) && std::isfinite(e.textureWidth) && std::isfinite(e.textureHeight);
        for (int32_t tile : {0, 1, 7, -1, -2147483647 - 1, 2147483647})
        {
            vec2f tileSize, start, end;
            if (!atlas->GetTileUV(entry, tile, tileSize, start, end))
                continue;
            if (e.columns <= 0 || e.rows <= 0)
                std::abort(); // an entry without tiles answered
            if (finite && (std::isnan(start.x) || std::isnan(start.y) || std::isnan(tileSize.x)))
                std::abort();
        }
    }
    AtlasTool::ReleaseInstance();
    return 0;
}
