// The engine's only path to the screen: frames, per-draw bindings and the factory of textures,
// texture data, buffers and programs.
#pragma once

#include "Tarnex/portable/Matrix4.h"
#include "Tarnex/portable/RenderVertex.h"
#include "Tarnex/src/Render/RenderTypes.h"

#include <cstdint>
#include <memory>

namespace Tarnex
{
class IStream;
class ITextureData;
class ITexture;
class IVertexBuffer;
class IIndexBuffer;
class IShader;

// Within a frame: BeginFrame once; per draw SetState, SetTexture, one SetVertexBuffer, for
// indexed geometry one SetIndexBuffer, then Submit; EndFrame once. Submit drops every per-draw
// binding. The view scissor and the matrices persist across frames.
class IRenderSystem
{
public:
    virtual ~IRenderSystem() = default;

    virtual int GetRendererType() const = 0;
    virtual void Reset(const RenderResolution& resolution) = 0;
    virtual RenderResolution GetResolution() const = 0;
    virtual void SetDebugFlags(int mask) = 0;
    virtual int GetDebugFlags() const = 0;
    virtual int GetMaxTextureSize() const = 0;

    // clearColor is packed 0xAARRGGBB.
    virtual bool BeginFrame(uint32_t clearColor) = 0;
    // Presents the frame; returns the number of the next frame.
    virtual uint32_t EndFrame() = 0;
    virtual RenderStats GetStats() const = 0;

    virtual void SetViewScissor(const ScissorRect& rect) = 0;
    virtual void SetMatrix(int kind, const Matrix4& matrix) = 0;
    virtual Matrix4 GetMatrix(int kind) const = 0;

    virtual void SetState(const RenderState& state) = 0;
    virtual void SetVertexBuffer(const RenderVertex* data, int count) = 0;
    virtual void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>& buffer, int first, int count) = 0;
    virtual void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>& buffer) = 0;
    virtual void SetIndexBuffer(const uint16_t* data, int count) = 0;
    virtual void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>& buffer, int first, int count) = 0;
    virtual void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>& buffer) = 0;
    virtual void SetTexture(const std::shared_ptr<ITexture>& texture) = 0;
    virtual void Submit(const std::shared_ptr<IShader>& shader) = 0;

    // Empty BGRA8 texture data of the given size.
    virtual std::shared_ptr<ITextureData> CreateData(int width, int height) = 0;
    // Decodes a picture file (the whole stream) into BGRA8 texture data; alphaMask turns colour
    // into white with the brightness as alpha.
    virtual std::shared_ptr<ITextureData> LoadData(const std::shared_ptr<IStream>& stream, bool alphaMask) = 0;
    // Writes texture data to the stream as a PNG file.
    virtual bool SaveTo(const std::shared_ptr<ITextureData>& data, const std::shared_ptr<IStream>& stream) = 0;

    virtual std::shared_ptr<IShader> CreateShader(int type) = 0;
    virtual std::shared_ptr<ITexture> CreateTexture(const std::shared_ptr<ITextureData>& data,
                                                    const TextureParams& params) = 0;
    // The texture that CreateTexture(LoadData(stream, false), params) makes, with the same
    // messages; decoded says whether the picture decoded (one that does can still fail to become
    // a texture). A render system that can decode a picture straight into a texture does so,
    // without the whole picture in memory on the way.
    virtual std::shared_ptr<ITexture> LoadTexture(const std::shared_ptr<IStream>& stream, const TextureParams& params,
                                                  bool& decoded)
    {
        std::shared_ptr<ITextureData> data = LoadData(stream, false);
        decoded = data != nullptr;
        return data ? CreateTexture(data, params) : nullptr;
    }
    virtual std::shared_ptr<IVertexBuffer> CreateVertexBuffer(const BufferParams& params) = 0;
    virtual std::shared_ptr<IIndexBuffer> CreateIndexBuffer(const BufferParams& params) = 0;
};
} // namespace Tarnex
