// A render system that takes every call and draws nothing, for benchmarks of the CPU side of
// drawing. It counts the draws, so that the batching can be checked, and gives every picture it
// is asked to decode one size.
#pragma once

#include "Tarnex/src/Render/AbstractIndexBuffer.h"
#include "Tarnex/src/Render/AbstractTexture.h"
#include "Tarnex/src/Render/AbstractTextureData.h"
#include "Tarnex/src/Render/AbstractVertexBuffer.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/IShader.h"
#include "Tarnex/src/Render/ITextureData.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace benchsupport
{
// Pixel data with real memory behind it, so code that writes through GetData has somewhere to
// write. A pixel takes four bytes, and all bytes start at 0xFF, which is opaque white in BGRA8.
class NullTextureData final : public Tarnex::AbstractTextureData
{
public:
    // Each side is widened to size_t before the multiplication, so the byte count is not worked
    // out in int. A 1024 x 1024 picture takes 1024 * 1024 * 4 = 4,194,304 bytes, filled at
    // construction.
    NullTextureData(int w, int h) : AbstractTextureData(w, h), m_pixels(size_t(w) * size_t(h) * 4, 0xFF) {}
    Tarnex::TextureFormat GetFormat() const override { return Tarnex::TextureFormat::BGRA8; }
    uint8_t* GetData() override { return m_pixels.data(); }
    const uint8_t* GetData() const override { return m_pixels.data(); }
    // Copies nothing and reports failure, so the pixels stay as they were.
    bool CopyRect(const Tarnex::TextureRect&, const Tarnex::ITextureData&, int, int) override { return false; }
    // The copy constructor duplicates the pixel vector, so writes to the clone do not reach the
    // original. Each clone therefore costs an allocation of the full picture size.
    std::shared_ptr<Tarnex::ITextureData> Clone() const override { return std::make_shared<NullTextureData>(*this); }

private:
    std::vector<uint8_t> m_pixels;
};

class NullTexture final : public Tarnex::AbstractTexture
{
public:
    // Hands only the size to the base class; the parameters are default ones and no pixels are
    // kept.
    NullTexture(int w, int h) : AbstractTexture(Tarnex::TextureParams{}, w, h) {}
    bool Update(const std::shared_ptr<Tarnex::ITextureData>&) override { return false; }
};

class NullBuffer final : public Tarnex::AbstractVertexBuffer
{
public:
    explicit NullBuffer(const Tarnex::BufferParams& p) : AbstractVertexBuffer(p) {}
    // The bytes are not copied, so the caller may free them afterwards. DoNotOptimize makes the
    // compiler treat the data as used, which keeps the work of filling it in the measurement. The
    // count is stored so that the buffer's parameters describe the latest upload.
    void Update(const void* data, int count, int) override { benchmark::DoNotOptimize(data), m_params.count = count; }
};

class NullIndexBuffer final : public Tarnex::AbstractIndexBuffer
{
public:
    explicit NullIndexBuffer(const Tarnex::BufferParams& p) : AbstractIndexBuffer(p) {}
    void Update(const void* data, int count, int) override { benchmark::DoNotOptimize(data), m_params.count = count; }
};

class NullShader final : public Tarnex::IShader
{
};

class NullRenderSystem final : public Tarnex::IRenderSystem
{
public:
    // The size of every decoded picture.
    explicit NullRenderSystem(int pictureSize = 1024) : m_pictureSize(pictureSize) {}

    int GetRendererType() const override { return 0; }
    void Reset(const Tarnex::RenderResolution&) override {}
    // A default value, whatever Reset was given; code that needs a real screen size cannot get it
    // from here.
    Tarnex::RenderResolution GetResolution() const override { return {}; }
    void SetDebugFlags(int) override {}
    int GetDebugFlags() const override { return 0; }
    int GetMaxTextureSize() const override { return 4096; }
    bool BeginFrame(uint32_t) override { return true; }
    uint32_t EndFrame() override { return 0; }
    Tarnex::RenderStats GetStats() const override { return {}; }
    void SetViewScissor(const Tarnex::ScissorRect&) override {}
    void SetMatrix(int, const Tarnex::Matrix4&) override {}
    // Matrices passed to SetMatrix are not stored, so reading one back gives the identity.
    Tarnex::Matrix4 GetMatrix(int) const override { return Tarnex::Matrix4::Identity(); }
    // Keeps the compiler from dropping the caller's work of building the state, which nothing else
    // here reads.
    void SetState(const Tarnex::RenderState& s) override { benchmark::DoNotOptimize(s); }
    void SetVertexBuffer(const Tarnex::RenderVertex*, int) override {}
    void SetVertexBuffer(const std::shared_ptr<Tarnex::IVertexBuffer>&, int, int) override {}
    void SetVertexBuffer(const std::shared_ptr<Tarnex::IVertexBuffer>&) override {}
    void SetIndexBuffer(const uint16_t*, int) override {}
    void SetIndexBuffer(const std::shared_ptr<Tarnex::IIndexBuffer>&, int, int) override {}
    void SetIndexBuffer(const std::shared_ptr<Tarnex::IIndexBuffer>&) override {}
    void SetTexture(const std::shared_ptr<Tarnex::ITexture>&) override {}
    // Counts each call, even one with a null shader.
    void Submit(const std::shared_ptr<Tarnex::IShader>&) override { ++submits; }
    std::shared_ptr<Tarnex::ITextureData> CreateData(int w, int h) override
    {
        return std::make_shared<NullTextureData>(w, h);
    }
    // The stream is neither read nor checked, so decoding costs only the allocation and fill of a
    // square picture with sides of m_pictureSize.
    std::shared_ptr<Tarnex::ITextureData> LoadData(const std::shared_ptr<Tarnex::IStream>&, bool) override
    {
        return std::make_shared<NullTextureData>(m_pictureSize, m_pictureSize);
    }
    bool SaveTo(const std::shared_ptr<Tarnex::ITextureData>&, const std::shared_ptr<Tarnex::IStream>&) override
    {
        return false;
    }
    std::shared_ptr<Tarnex::IShader> CreateShader(int) override { return std::make_shared<NullShader>(); }
    std::shared_ptr<Tarnex::ITexture> CreateTexture(const std::shared_ptr<Tarnex::ITextureData>& data,
                                                    const Tarnex::TextureParams&) override
    {
        // Null data is accepted and gives a texture of the decoded picture size; otherwise the
        // size follows the data. The requested parameters are dropped.
        return data ? std::make_shared<NullTexture>(data->GetWidth(), data->GetHeight())
                    : std::make_shared<NullTexture>(m_pictureSize, m_pictureSize);
    }
    std::shared_ptr<Tarnex::IVertexBuffer> CreateVertexBuffer(const Tarnex::BufferParams& p) override
    {
        return std::make_shared<NullBuffer>(p);
    }
    std::shared_ptr<Tarnex::IIndexBuffer> CreateIndexBuffer(const Tarnex::BufferParams& p) override
    {
        return std::make_shared<NullIndexBuffer>(p);
    }

    // Nothing here sets it back to zero, so a count for one frame is the difference between two
    // readings.
    uint64_t submits = 0;

private:
    int m_pictureSize;
};
} // namespace benchsupport
