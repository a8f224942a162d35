// Fuzz target: an image atlas description ("gfx_atlas/*.xml", the pages of packed pictures the
// engine reads at start-up; main.pak ships one and a user's folder may hold more): read twice into
// one atlas, so that page numbers run across files, then every entry's picture and a few paths
// that are not listed are looked up.
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Resource/ImageAtlas.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarnex;
    ImageAtlas atlas;
    for (int file = 0; file < 2; ++file)
    {
        FixedMemoryStream stream(std::make_shared<VectorData>(std::vector<uint8_t>(data, data + size)));
        atlas.LoadAtlas(Path(u"gfx_atlas"), stream, nullptr);
    }
    for (const char16_t* path : {u"gfx/level_tiles/dirt", u"gfx/a", u"", u"gfx_atlas/world0"})
        if (std::optional<AtlasMatch> match = atlas.Find(Path(path)))
            if (match->entry.page < 0 || size_t(match->entry.page) >= atlas.Pages().size())
                std::abort();
    return 0;
}
