// Custom cursors from image data.
#include "Tarnex/src/Graphics/CursorCache.h"

#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/ImageData.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Platform/ICursor.h"
#include "Tarnex/src/Platform/IPlatform.h"
#include "Tarnex/src/Render/ITextureData.h"
#include "Tarnex/src/Resource/ResourceDB.h"

#include <array>

namespace Tarnex
{
// Turns image data into mouse cursors for the platform and passes cursor visibility to a window
// flag. SetCursorCustom first looks for a cursor already made for the same image id and hot spot;
// on a miss it fetches the image, has the platform build a cursor, stores it and selects it. The
// two queries answer false when there is no platform or window to ask.
void CursorCache::SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY)
{
    IPlatform* platform = m_context.platform.get();
    if (!platform)
    {
        LogOperation(m_context.logger.get(), kLogError, "SetCursorCustom", u"Platform not created");
        return;
    }
    // One image can be held with several hot spots, so the id alone is no hit: id 7 at (0,0) and
    // at (8,8) are two entries.
    auto [it, end] = m_cursors.equal_range(imageDataId);
    for (; it != end; ++it)
    {
        if (it->second.hotX == hotX && it->second.hotY == hotY)
        {
            platform->SetCursor(it->second.cursor);
            return;
        }
    }
    std::shared_ptr<ImageData> data =
        m_context.resources ? m_context.resources->GetAs<ImageData>(imageDataId) : nullptr;
    // Without pixels the platform gets a null cursor and nothing is stored, so a later call looks
    // the image up again.
    if (!data || !data->Data())
    {
        platform->SetCursor(nullptr);
        return;
    }
    const std::array<uint32_t, 4> masks = data->Data()->GetChannelMasks();
    CursorPixels pixels;
    pixels.width = data->Width();
    pixels.height = data->Height();
    pixels.pixels = data->Data()->GetData();
    pixels.redMask = masks[0];
    pixels.greenMask = masks[1];
    pixels.blueMask = masks[2];
    pixels.alphaMask = masks[3];
    std::shared_ptr<ICursor> cursor = platform->CreateCursor(pixels, hotX, hotY);
    // A failed creation is not stored either, so the next call tries again.
    if (!cursor)
        return;
    m_cursors.emplace(imageDataId, Entry{cursor, hotX, hotY});
    platform->SetCursor(cursor);
}

bool CursorCache::HasCustomCursor() { return m_context.platform && m_context.platform->HasCursor(); }

void CursorCache::ShowCursor(bool show)
{
    if (m_context.window)
        m_context.window->SetFlag(kWindowCursorShown, show);
}

bool CursorCache::IsCursorShown() { return m_context.window && m_context.window->GetFlag(kWindowCursorShown); }
} // namespace Tarnex
