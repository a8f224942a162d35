// A texture on the SDL renderer, in the renderer's ARGB8888 layout (BGRA8 bytes in memory).
#pragma once

#include "Tarnex/src/Render/AbstractTexture.h"

#include <memory>

struct SDL_Texture;

namespace Tarnex
{
class SDLRenderDevice;

class SDLTexture final : public AbstractTexture
{
public:
    SDLTexture(std::weak_ptr<SDLRenderDevice> device, SDL_Texture* texture, const TextureParams& params, int width,
               int height);
    ~SDLTexture() override;
    SDLTexture(const SDLTexture&) = delete;
    SDLTexture& operator=(const SDLTexture&) = delete;

    bool Update(const std::shared_ptr<ITextureData>& data) override;

    // Null once the renderer it was made on is gone.
    SDL_Texture* Handle() const;
    bool IsFrom(const std::shared_ptr<SDLRenderDevice>& device) const
    {
        return !m_device.owner_before(device) && !device.owner_before(m_device);
    }
    bool IsStatic() const { return (m_params.flags & TextureParams::kStatic) != 0; }
    // Uploads all pixels regardless of the static flag: the first upload of every texture.
    bool Upload(const ITextureData& data);
    // True when every pixel is known to have alpha 255: set by the loader that wrote them all,
    // cleared by every upload, which is not looked through.
    bool IsOpaque() const { return m_opaque; }
    void SetOpaque(bool opaque) { m_opaque = opaque; }

private:
    std::weak_ptr<SDLRenderDevice> m_device;
    SDL_Texture* m_texture = nullptr;
    bool m_opaque = false;
};
} // namespace Tarnex
