// The platform object over SDL: display modes, power state, windows and cursors.
#pragma once

#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Platform/IPlatform.h"

#include <memory>

namespace Tarnex
{
class SDL2Platform final : public AbstractPlatform
{
public:
    explicit SDL2Platform(std::shared_ptr<ILogger> logger);
    ~SDL2Platform() override;
    SDL2Platform(const SDL2Platform&) = delete;
    SDL2Platform& operator=(const SDL2Platform&) = delete;

    DisplaySize GetPrimaryDisplay() override;
    void GetDisplayModes(std::vector<DisplayMode>& modes) override;
    std::optional<PowerInfo> GetPowerInfo() override;
    std::shared_ptr<IWindow> NewWindow(const std::u32string& title, WindowSize size, uint32_t flags) override;
    void SetCursor(const std::shared_ptr<ICursor>& cursor) override;
    bool HasCursor() override;
    std::shared_ptr<ICursor> CreateCursor(const CursorPixels& image, int hotX, int hotY) override;
    std::shared_ptr<ICursor> CreateSystemCursor(int kind) override;

    // Adds one mode to the list unless it is not 32-bit or an equal entry is there already.
    static void AddDisplayMode(std::vector<DisplayMode>& modes, int width, int height, int bitsPerPixel);

private:
    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<ICursor> m_cursor;
};
} // namespace Tarnex
