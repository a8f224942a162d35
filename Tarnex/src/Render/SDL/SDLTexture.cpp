// Texture uploads and release.
#include "Tarnex/src/Render/SDL/SDLTexture.h"

#include "Tarnex/src/Render/SDL/SDLRenderDevice.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <SDL2/SDL.h>

namespace Tarnex
{
// Ties an SDL texture to its renderer through a weak reference, so the texture object may outlive
// the device. While the device lives, construction adds four bytes per pixel to its tally and
// destruction takes the same amount off. Update turns down null data and static textures, then
// hands the rest to Upload, which reaches SDL only through Handle and so fails once the device is
// gone.
SDLTexture::SDLTexture(std::weak_ptr<SDLRenderDevice> device, SDL_Texture* texture, const TextureParams& params,
                       int width, int height)
    : AbstractTexture(params, width, height), m_device(std::move(device)), m_texture(texture)
{
    if (auto live = m_device.lock())
        live->AddTexture(uint64_t(width) * uint64_t(height) * 4u);
}

SDLTexture::~SDLTexture()
{
    // A renderer destroys its textures with itself; only a live one may be asked to.
    if (auto live = m_device.lock())
    {
        live->RemoveTexture(uint64_t(m_width) * uint64_t(m_height) * 4u);
        if (m_texture)
            SDL_DestroyTexture(m_texture);
    }
}

SDL_Texture* SDLTexture::Handle() const { return m_device.expired() ? nullptr : m_texture; }

bool SDLTexture::Update(const std::shared_ptr<ITextureData>& data)
{
    if (!data || IsStatic())
        return false;
    return Upload(*data);
}

bool SDLTexture::Upload(const ITextureData& data)
{
    // Cleared before any check, so even a refused upload drops the opaque mark; a caller that
    // knows the pixels sets it again afterwards.
    m_opaque = false;
    const auto* pixels = dynamic_cast<const SDLTextureData*>(&data);
    if (!pixels || pixels->GetWidth() != m_width || pixels->GetHeight() != m_height ||
        pixels->GetFormat() != TextureFormat::BGRA8)
        return false;
    SDL_Texture* handle = Handle();
    if (!handle)
        return false;
    return SDL_UpdateTexture(handle, nullptr, pixels->GetData(), int(pixels->Pitch())) == 0;
}
} // namespace Tarnex
