// A mouse cursor shape made by the platform.
#pragma once

namespace Tarnex
{
class ICursor
{
public:
    virtual ~ICursor() = default;
};

class AbstractCursor : public ICursor
{
};

// Stock cursor shapes of CreateSystemCursor.
enum SystemCursorKind : int
{
    kCursorArrow = 0,
    kCursorIBeam = 1,
    kCursorCrosshair = 2,
    kCursorHand = 3,
    kCursorSizeWE = 4,
    kCursorSizeNS = 5,
};
} // namespace Tarnex
