// The custom mouse cursor: made from image data once per picture and hot spot, then reused, and
// the cursor's visibility on the window.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace Tarnex
{
class ICursor;
struct GraphicsContext;

class CursorCache
{
public:
    explicit CursorCache(GraphicsContext& context) : m_context(context) {}

    void SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY);
    bool HasCustomCursor();
    void ShowCursor(bool show);
    bool IsCursorShown();
    // Drops every cursor made (with the render system, before the platform goes).
    void Clear() { m_cursors.clear(); }

private:
    struct Entry
    {
        std::shared_ptr<ICursor> cursor;
        uint8_t hotX = 0, hotY = 0;
    };

    GraphicsContext& m_context;
    std::multimap<int, Entry> m_cursors;
};
} // namespace Tarnex
