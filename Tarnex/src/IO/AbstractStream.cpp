// Shared seek and remaining-bytes rules of every stream.
#include "Tarnex/src/IO/AbstractStream.h"

namespace Tarnex
{
StreamResult AbstractStream::Seek(int origin, int64_t offset)
{
    int64_t base = 0;
    switch (origin)
    {
    case 0: break;
    case 1:
    {
        StreamResult t = Tell();
        if (!t.ok)
            return {};
        base = static_cast<int64_t>(t.value);
        break;
    }
    case 2: base = Size(); break;
    default: return {};
    }
    int64_t position = base + offset;
    // A position before the start can never be applied.
    if (position < 0 || !SetPosition(static_cast<uint64_t>(position)))
        return {};
    return Tell();
}

StreamResult AbstractStream::Remaining()
{
    StreamResult t = Tell();
    if (!t.ok)
        return {};
    int64_t size = Size();
    int64_t left = size - static_cast<int64_t>(t.value);
    return {static_cast<uint64_t>(left < 0 ? 0 : left), true};
}
} // namespace Tarnex
