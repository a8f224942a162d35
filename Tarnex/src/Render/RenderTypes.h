// Value types, ids and small records passed between the render system and its callers.
#pragma once

#include <cstdint>

namespace Tarnex
{
// Size and mode of the back buffer. Equal when width, height and the low byte of flags match.
struct RenderResolution
{
    static constexpr uint16_t kFullscreen = 1 << 0;
    static constexpr uint16_t kVSync = 1 << 1;

    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t flags = 0;

    bool IsFullscreen() const { return (flags & kFullscreen) != 0; }
    bool HasVSync() const { return (flags & kVSync) != 0; }
    friend bool operator==(const RenderResolution& a, const RenderResolution& b)
    {
        return a.width == b.width && a.height == b.height && (a.flags & 0xFF) == (b.flags & 0xFF);
    }
};

// GPU choice by PCI vendor and device id; 0 and 0 let the system choose.
struct RenderAdapter
{
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;
};

// How a render system is made: debug and profiling switches, back buffers.
struct RenderOptions
{
    uint8_t debug = 0;
    uint8_t profile = 0;
    uint8_t backBufferCount = 2;
    // 0 when nobody reads a headless run's frames back: the software renderer then fills none of
    // their pixels, while the rest of drawing them (the game's draw calls, the transforms, the
    // renderer's state, the statistics) goes on as ever. A window on a display always gets them.
    uint8_t headlessPixels = 1;
};

enum PrimitiveTopology : int
{
    kTopologyTriangleList = 0,
    kTopologyTriangleStrip = 1,
    kTopologyLineList = 2,
    kTopologyLineStrip = 3,
    kTopologyPoints = 4,
};

// Blend-factor ids shared with the materials; any other id means zero.
enum BlendFactor : int
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDestColor = 2,
    kBlendInvDestColor = 3,
    kBlendSrcColor = 4,
    kBlendInvSrcColor = 5,
    kBlendSrcAlpha = 6,
    kBlendInvSrcAlpha = 7,
    kBlendDestAlpha = 8,
    kBlendInvDestAlpha = 9,
    kBlendSrcAlphaSaturate = 10,
};

// Render state of the next draw. Scissor words carry x (or width) in the low 16 bits and y (or
// height) in the high 16 bits.
struct RenderState
{
    int topology = kTopologyTriangleList;
    int srcBlend = kBlendOne;
    int dstBlend = kBlendZero;
    uint32_t scissorPos = 0;
    uint32_t scissorSize = 0;
    uint8_t scissorEnabled = 0;
};

struct ScissorRect
{
    uint16_t x = 0, y = 0, width = 0, height = 0;
    uint8_t enabled = 0;
};

// Counters of the last finished frame.
struct RenderStats
{
    uint32_t drawCalls = 0;
    uint32_t points = 0;
    uint32_t lines = 0;
    uint32_t triangles = 0;
    uint32_t textures = 0;
    uint32_t textureMemory = 0;
};

enum MatrixKind : int
{
    kMatrixModel = 0,
    kMatrixView = 1,
    kMatrixProjection = 2,
};

// Graphics back-end ids the engine maps its graphics-API state to; 0 lets the system choose.
enum RenderApi : int
{
    kRenderApiAuto = 0,
    kRenderApiDirect3D9 = 1,
    kRenderApiDirect3D11 = 2,
    kRenderApiDirect3D12 = 3,
    kRenderApiOpenGL = 4,
    kRenderApiOpenGLES = 5,
    kRenderApiMetal = 6,
    kRenderApiVulkan = 7,
};

// Program kinds: colour only, and texture times colour.
enum ShaderType : int
{
    kShaderColor = 0,
    kShaderTexture = 1,
};

// Pixel formats of texture data; BGRA8 is the engine's own, the others come from picture files.
enum class TextureFormat : int
{
    Unknown = 0,
    A8,
    R8,
    RG8,
    RGB8,
    BGRA8,
    RGBA8,
};

constexpr int BytesPerPixel(TextureFormat format)
{
    switch (format)
    {
    case TextureFormat::A8:
    case TextureFormat::R8: return 1;
    case TextureFormat::RG8: return 2;
    case TextureFormat::RGB8: return 3;
    case TextureFormat::BGRA8:
    case TextureFormat::RGBA8: return 4;
    default: return 0;
    }
}

// flags bit 1 = static: pixels given at creation, never updated. wrap 2 = border, else clamp.
// filters: 0 point, 1 linear, 2 anisotropic, other values linear.
struct TextureParams
{
    static constexpr int kStatic = 1 << 1;

    int32_t flags = 0;
    int32_t wrapU = 0;
    int32_t wrapV = 0;
    int32_t minFilter = 1;
    int32_t magFilter = 1;
};

// flags bit 0 = resizable; count = number of elements.
struct BufferParams
{
    static constexpr int kResizable = 1 << 0;

    int32_t flags = 0;
    int32_t count = 0;
};

struct TextureSize
{
    int width = 0;
    int height = 0;
    constexpr bool operator==(const TextureSize&) const = default;
};

struct TextureRect
{
    int x = 0, y = 0, width = 0, height = 0;
};
} // namespace Tarnex
