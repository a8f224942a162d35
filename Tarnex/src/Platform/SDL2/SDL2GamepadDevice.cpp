// Game controllers: connection, axis and button events.
#include "Tarnex/src/Platform/SDL2/SDL2GamepadDevice.h"

#include "Tarnex/src/Platform/SDL2/SDL2KeyMaps.h"

#include <SDL.h>

namespace Tarnex
{
SDL2GamepadDevice::~SDL2GamepadDevice() { Close(); }

bool SDL2GamepadDevice::OpenController(int joystickIndex)
{
    SDL_GameController* controller = SDL_GameControllerOpen(joystickIndex);
    if (!controller)
        return false;
    // SDL counts every open; a controller already in the set keeps only the set's one.
    if (!m_open.insert(controller).second)
        SDL_GameControllerClose(controller);
    return true;
}

bool SDL2GamepadDevice::Open()
{
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        if (SDL_IsGameController(i) && OpenController(i))
            m_queue->PostGamepad(kGamepadConnected, uint32_t(i));
    }
    return true;
}

void SDL2GamepadDevice::Close()
{
    // Once SDL's controller subsystem is down it has closed and freed every handle itself.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
    {
        m_open.clear();
        return;
    }
    for (SDL_GameController* controller : m_open)
        SDL_GameControllerClose(controller);
    m_open.clear();
}

bool SDL2GamepadDevice::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_CONTROLLERAXISMOTION:
    {
        if (event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX)
            return false;
        auto found = GamepadAxisMap.find(event.caxis.axis);
        if (found == GamepadAxisMap.end())
            return false;
        m_queue->PostGamepadAxis(uint32_t(event.caxis.which), uint32_t(found->second), event.caxis.value);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    {
        if (event.cbutton.button >= 15)
            return false;
        auto found = GamepadButtonMap.find(event.cbutton.button);
        if (found == GamepadButtonMap.end())
            return false;
        m_queue->PostGamepadButton(uint32_t(event.cbutton.which), uint32_t(found->second),
                                   event.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (OpenController(event.cdevice.which))
            m_queue->PostGamepad(kGamepadConnected, uint32_t(event.cdevice.which));
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
    {
        // The removed controller's handle is closed at once rather than kept until Close.
        if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which))
        {
            if (m_open.erase(controller) != 0)
                SDL_GameControllerClose(controller);
        }
        m_queue->PostGamepad(kGamepadDisconnected, uint32_t(event.cdevice.which));
        return true;
    }
    default: return false;
    }
}
} // namespace Tarnex
