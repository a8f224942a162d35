// Mouse: buttons with double clicks, motion, drags and the wheel.
#pragma once

#include "Tarnex/src/Platform/SDL2/SDL2InputDevice.h"

#include <array>
#include <cstdint>

namespace Tarnex
{
class SDL2MouseDevice final : public SDL2InputDevice
{
public:
    // Two presses of one button at most this far apart make a double click.
    static constexpr uint32_t kDoubleClickMs = 250;
    static constexpr int kButtonCount = 9;
    using TickSource = uint32_t (*)();

    SDL2MouseDevice(std::shared_ptr<ILogger> logger, std::shared_ptr<EventQueue> queue);
    int GetKind() override { return kDeviceMouse; }
    bool HandleEvent(const SDL_Event& event) override;

    // The millisecond clock of the press times; SDL's tick counter unless replaced.
    void SetTickSource(TickSource source) { m_ticks = source; }

private:
    std::array<bool, kButtonCount> m_pressed{};
    std::array<uint32_t, kButtonCount> m_pressTime{};
    std::array<bool, kButtonCount> m_pressedBefore{};
    TickSource m_ticks = nullptr;
};
} // namespace Tarnex
