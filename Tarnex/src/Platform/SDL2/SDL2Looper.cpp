// The event pump over SDL's event queue.
#include "Tarnex/src/Platform/SDL2/SDL2Looper.h"

#include "Tarnex/src/Platform/SDL2/SDL2GamepadDevice.h"
#include "Tarnex/src/Platform/SDL2/SDL2KeyboardDevice.h"
#include "Tarnex/src/Platform/SDL2/SDL2MouseDevice.h"
#include "Tarnex/src/Platform/SDL2/SDL2TouchDevice.h"

#include <SDL.h>

namespace Tarnex
{
// Takes one SDL event per pump and offers it to the enabled devices in the order they were added
// here. The first device that reports it handled ends the call; what is left over becomes the quit
// flag or a window notice, or is dropped. Devices and looper post to the same queue.
SDL2Looper::SDL2Looper(std::shared_ptr<ILogger> logger, std::shared_ptr<EventQueue> queue)
    : AbstractLooper(std::move(logger), std::move(queue))
{
    AddDevice(std::make_shared<SDL2KeyboardDevice>(m_logger, m_queue));
    AddDevice(std::make_shared<SDL2MouseDevice>(m_logger, m_queue));
    AddDevice(std::make_shared<SDL2TouchDevice>(m_logger, m_queue));
    AddDevice(std::make_shared<SDL2GamepadDevice>(m_logger, m_queue));
}

SDL2Looper::~SDL2Looper() { m_deviceList.clear(); }

void SDL2Looper::AddDevice(std::shared_ptr<IInputDevice> device)
{
    int kind = device->GetKind();
    // The kind is an index, so one out of range gets no slot but still receives events through the
    // list.
    if (kind >= 0 && kind < kDeviceKindCount)
        m_devices[kind] = device;
    m_deviceList.push_back(std::move(device));
}

bool SDL2Looper::PumpEvent()
{
    SDL_Event event;
    if (!SDL_PollEvent(&event))
        return false;
    for (const auto& device : m_deviceList)
    {
        // A disabled device is skipped, so its events fall through to the switch below.
        if (device->IsEnabled() && device->HandleEvent(event))
            return true;
    }
    switch (event.type)
    {
    case SDL_QUIT: m_quit = true; break;
    case SDL_APP_TERMINATING: m_queue->PostWindow(kWindowTerminating); break;
    case SDL_APP_LOWMEMORY: m_queue->PostWindow(kWindowLowMemory); break;
    case SDL_APP_WILLENTERBACKGROUND: m_queue->PostWindow(kWindowWillEnterBackground); break;
    case SDL_APP_DIDENTERBACKGROUND: m_queue->PostWindow(kWindowDidEnterBackground); break;
    case SDL_APP_WILLENTERFOREGROUND: m_queue->PostWindow(kWindowWillEnterForeground); break;
    case SDL_APP_DIDENTERFOREGROUND: m_queue->PostWindow(kWindowDidEnterForeground); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            m_queue->PostWindow(kWindowFocusGained);
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            m_queue->PostWindow(kWindowFocusLost);
        break;
    default: break;
    }
    // True even for an event nobody used: false means only that SDL's queue was empty, so a
    // draining loop does not stop early.
    return true;
}
} // namespace Tarnex
