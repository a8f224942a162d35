// The platform object: display questions, windows, cursors and the power state.
#pragma once

#include "Tarnex/src/Platform/ICursor.h"
#include "Tarnex/src/Platform/IWindow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tarnex
{
struct DisplayMode
{
    int32_t width = 0, height = 0, bitsPerPixel = 0;
    constexpr bool operator==(const DisplayMode&) const = default;
};

struct DisplaySize
{
    int32_t width = 0, height = 0;
};

enum PowerState : int32_t
{
    kPowerOnBattery = 0,
    kPowerOnMains = 1,
    kPowerCharged = 2,
};

struct PowerInfo
{
    int32_t state = kPowerOnBattery;
    // Battery charge, -1 when unknown.
    int32_t percent = -1;
};

// Pixels of a custom cursor picture: 32 bits a pixel, rows without padding, the four channel
// masks saying where each channel sits in a pixel. The pixels are not copied.
struct CursorPixels
{
    int32_t width = 0, height = 0;
    void* pixels = nullptr;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

class IPlatform
{
public:
    virtual ~IPlatform() = default;
    virtual DisplaySize GetPrimaryDisplay() = 0;
    // Appends the primary display's 32-bit modes not already in the list.
    virtual void GetDisplayModes(std::vector<DisplayMode>& modes) = 0;
    // Empty when the platform cannot tell.
    virtual std::optional<PowerInfo> GetPowerInfo() = 0;
    virtual std::shared_ptr<IWindow> NewWindow(const std::u32string& title, WindowSize size, uint32_t flags) = 0;
    virtual void SetCursor(const std::shared_ptr<ICursor>& cursor) = 0;
    virtual bool HasCursor() = 0;
    virtual std::shared_ptr<ICursor> CreateCursor(const CursorPixels& image, int hotX, int hotY) = 0;
    virtual std::shared_ptr<ICursor> CreateSystemCursor(int kind) = 0;
};

class AbstractPlatform : public IPlatform
{
};
} // namespace Tarnex
