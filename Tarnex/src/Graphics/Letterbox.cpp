// Letterbox fitting of the logic screen.
#include "Tarnex/src/Graphics/Letterbox.h"

#include <algorithm>

namespace Tarnex
{
// Scales the logic screen by the tighter axis and centres it on the other.
Letterbox Letterbox::Fit(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth, uint16_t logicHeight)
{
    Letterbox fit;
    // A zero logic side would divide by zero, so the default stays: scale 1, empty rectangle.
    if (logicWidth == 0 || logicHeight == 0)
        return fit;
    const float rw = float(windowWidth) / float(logicWidth);
    const float rh = float(windowHeight) / float(logicHeight);
    fit.scale = std::min(rw, rh);
    const float fittedWidth = float(logicWidth) * fit.scale;
    const float fittedHeight = float(logicHeight) * fit.scale;
    // Window 1600x900 and logic 800x600 give ratios 2 and 1.5: scale 1.5, size 1200x900, x 200, y
    // 0.
    if (rw > rh)
        fit.x = uint16_t((float(windowWidth) - fittedWidth) * 0.5f);
    else
        fit.y = uint16_t((float(windowHeight) - fittedHeight) * 0.5f);
    fit.width = uint16_t(fittedWidth);
    fit.height = uint16_t(fittedHeight);
    return fit;
}
} // namespace Tarnex
