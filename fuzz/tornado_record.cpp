// Fuzz target: a tornado's saved record at any save version the first two bytes pick, through a
// stream with a read window: its piece count must fit what remains before a piece is read; what
// was read is saved in the newest layout, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/environment/TornadoEntity.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<TornadoEntity>(new TornadoEntity()); },
        [](const TornadoEntity& tornado) {
            for (const TornadoPiece& piece : tornado.GetPieces())
                Check(piece.angle >= 0.0f && piece.angle < 360.0f);
        },
        [](const TornadoEntity& tornado, const TornadoEntity& again) {
            Check(again.GetPieces().size() == tornado.GetPieces().size());
        });
    return 0;
}
