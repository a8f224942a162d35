// Owns the SDL renderer; textures keep a weak reference so that one outliving the render system
// never touches a renderer that is gone.
#pragma once

#include <cstdint>

struct SDL_Renderer;

namespace Tarnex
{
class SDLRenderDevice
{
public:
    explicit SDLRenderDevice(SDL_Renderer* renderer) : m_renderer(renderer) {}
    ~SDLRenderDevice();
    SDLRenderDevice(const SDLRenderDevice&) = delete;
    SDLRenderDevice& operator=(const SDLRenderDevice&) = delete;

    SDL_Renderer* Renderer() const { return m_renderer; }

    // Live textures and their pixel bytes, for the statistics.
    void AddTexture(uint64_t bytes)
    {
        ++m_textureCount;
        m_textureMemory += bytes;
    }
    void RemoveTexture(uint64_t bytes)
    {
        --m_textureCount;
        m_textureMemory -= bytes;
    }
    uint32_t TextureCount() const { return m_textureCount; }
    uint64_t TextureMemory() const { return m_textureMemory; }

private:
    SDL_Renderer* m_renderer = nullptr;
    uint32_t m_textureCount = 0;
    uint64_t m_textureMemory = 0;
};
} // namespace Tarnex
