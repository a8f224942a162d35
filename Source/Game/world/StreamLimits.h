// Checks of counts and sizes read from a save stream against what the stream still holds, so
// that a bad count is refused before anything is allocated or read for it.
#pragma once

#include "core/IByteStream.h"

#include <cstdint>

// The bytes between the position and the end; -1 when the stream cannot tell.
inline int64_t WorldStreamRemaining(IByteStream& stream)
{
    const int position = stream.Tell();
    if (position < 0)
        return -1;
    const int end = stream.Seek(0, 2);
    stream.Seek(position, 0);
    return end < position ? -1 : static_cast<int64_t>(end - position);
}

// True when count elements of at least minBytes each fit into what remains (a negative count
// never fits; a stream that cannot tell its size is trusted, its reads still fail when short).
inline bool WorldCountFits(IByteStream& stream, int64_t count, int64_t minBytes)
{
    if (count < 0)
        return false;
    const int64_t remaining = WorldStreamRemaining(stream);
    return remaining < 0 || count * minBytes <= remaining;
}
