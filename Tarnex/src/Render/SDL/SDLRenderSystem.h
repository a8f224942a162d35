// The render system over SDL2's 2D renderer: one view, transforms applied on the CPU, draws
// submitted as SDL geometry batches. Headless (SDL's dummy video driver) it draws with the
// software renderer into the window's off-screen surface, which ReadFrame reads back.
#pragma once

#include "Tarnex/portable/Profiler.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Render/AbstractRenderSystem.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Texture;

namespace Tarnex
{
class SDLCallback;
class SDLRenderDevice;
class SDLTexture;
class SDLVertexBuffer;
class SDLIndexBuffer;

class SDLRenderSystem final : public AbstractRenderSystem
{
public:
    // Per-frame limits of transient geometry.
    static constexpr uint32_t kTransientVertexBytes = 6u << 20;
    static constexpr uint32_t kTransientIndexBytes = 2u << 20;

    // Creates the renderer for window (flags bit 0 fullscreen, bit 1 vertical sync) on the back
    // end of apiId, falling back to what the machine has. Null on failure, with the reason logged.
    // SDL must have its video subsystem running; the render system goes before the window, and
    // its textures, buffers and programs before it.
    static std::shared_ptr<SDLRenderSystem> Create(uint8_t flags, int apiId, RenderAdapter adapter,
                                                   const RenderOptions& options, SDL_Window* window,
                                                   std::shared_ptr<IProfiler> profiler,
                                                   std::shared_ptr<ILogger> logger);
    // Names of the SDL render drivers available here, at most 32.
    static std::vector<std::string> GetSupportedRenderers();
    // The SDL render driver for a back-end id; empty for automatic.
    static std::string_view DriverNameForApi(int apiId);
    // The back-end id of an SDL render driver; 0 for one outside the table.
    static int ApiForDriverName(std::string_view name);

    ~SDLRenderSystem() override;
    SDLRenderSystem(const SDLRenderSystem&) = delete;
    SDLRenderSystem& operator=(const SDLRenderSystem&) = delete;

    int GetRendererType() const override;
    void Reset(const RenderResolution& resolution) override;
    RenderResolution GetResolution() const override { return m_resolution; }
    void SetDebugFlags(int mask) override { m_debugFlags = mask; }
    int GetDebugFlags() const override { return m_debugFlags; }
    int GetMaxTextureSize() const override { return m_maxTextureSize; }

    bool BeginFrame(uint32_t clearColor) override;
    uint32_t EndFrame() override;
    RenderStats GetStats() const override;

    void SetViewScissor(const ScissorRect& rect) override { m_viewScissor = rect; }
    void SetMatrix(int kind, const Matrix4& matrix) override;
    Matrix4 GetMatrix(int kind) const override;

    void SetState(const RenderState& state) override;
    void SetVertexBuffer(const RenderVertex* data, int count) override;
    void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>& buffer, int first, int count) override;
    void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>& buffer) override;
    void SetIndexBuffer(const uint16_t* data, int count) override;
    void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>& buffer, int first, int count) override;
    void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>& buffer) override;
    void SetTexture(const std::shared_ptr<ITexture>& texture) override;
    void Submit(const std::shared_ptr<IShader>& shader) override;

    std::shared_ptr<ITextureData> CreateData(int width, int height) override;
    std::shared_ptr<ITextureData> LoadData(const std::shared_ptr<IStream>& stream, bool alphaMask) override;
    bool SaveTo(const std::shared_ptr<ITextureData>& data, const std::shared_ptr<IStream>& stream) override;

    std::shared_ptr<IShader> CreateShader(int type) override;
    std::shared_ptr<ITexture> CreateTexture(const std::shared_ptr<ITextureData>& data,
                                            const TextureParams& params) override;
    // Decodes the picture in bands straight into the new texture (see PictureCodec::DecodeBgra8Bands).
    std::shared_ptr<ITexture> LoadTexture(const std::shared_ptr<IStream>& stream, const TextureParams& params,
                                          bool& decoded) override;
    std::shared_ptr<IVertexBuffer> CreateVertexBuffer(const BufferParams& params) override;
    std::shared_ptr<IIndexBuffer> CreateIndexBuffer(const BufferParams& params) override;

    // The pixels drawn so far, BGRA8 at the renderer's output size; null when they cannot be read
    // (also in a run drawn without its pixels).
    std::shared_ptr<ITextureData> ReadFrame();
    SDLCallback& Callback() { return *m_callback; }
    const std::string& DriverName() const { return m_driverName; }

private:
    // Debug bits: 0 statistics overlay and 1 profiler have no counterpart here.
    static constexpr int kDebugWireframe = 1 << 2;
    static constexpr int kDebugSkipDraws = 1 << 3;

    // SDL_Vertex's layout, kept here so that this header needs no SDL header.
    struct ScreenVertex
    {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    enum class Source
    {
        None,
        Transient,
        Buffer,
    };

    SDLRenderSystem(std::shared_ptr<ILogger> logger, std::shared_ptr<SDLCallback> callback,
                    const RenderResolution& resolution, SDL_Window* window, std::shared_ptr<SDLRenderDevice> device,
                    std::string driverName, int maxTextureSize);

    // The whole stream read for LoadData; false when it cannot be (a missing or empty stream logged).
    bool ReadPicture(const std::shared_ptr<IStream>& stream, std::vector<uint8_t>& bytes);
    // A texture of the size on the renderer, its pixels still zero, or null.
    std::shared_ptr<SDLTexture> NewTexture(int width, int height, const TextureParams& params);
    // The decoding and encoding behind LoadData and SaveTo.
    std::shared_ptr<ITextureData> DecodeData(const uint8_t* bytes, size_t size, bool alphaMask);
    bool EncodePng(const std::shared_ptr<ITextureData>& data, std::vector<uint8_t>& out);

    void ClearBindings();
    void Draw(bool textured);
    // The vertices and indices of the pending draw; false when there is nothing to draw.
    bool GatherGeometry(const RenderVertex*& vertices, int& vertexCount, const uint16_t*& indices,
                        int& indexCount) const;
    bool ClipRect(int& x, int& y, int& w, int& h) const;
    int ResolveBlendMode(int srcBlend, int dstBlend);
    SDL_Texture* WhiteTexture();
    // Cuts triangles [first, last) of the screen list to the rectangle into the clipped list,
    // adding the corners that clipping makes.
    void ClipTriangles(size_t first, size_t last, float x0, float y0, float x1, float y1);
    // Clips triangles [first, last) of the screen list and hands them to the renderer; false when
    // the renderer refused them.
    bool DrawTriangles(size_t first, size_t last, SDL_Texture* texture, const int clip[4]);

    // One screen-aligned rectangle of one colour, drawn as a copy or a fill instead of two
    // triangles: the software renderer's triangle filler works pixel by pixel, its blitters a
    // row at a time.
    struct RectangleDraw
    {
        int dst[4]; // x, y, width, height
        int src[4]; // texels, when textured
        uint8_t r, g, b, a;
    };
    // Whether the two triangles at the indices form such a rectangle (texture coordinates
    // following the axes without a mirror, on whole texels or half a texel inside them),
    // inside the clip or cut by it without scaling; false leaves them to the triangle path.
    bool AsRectangle(const int* pair, const int clip[4], int textureWidth, int textureHeight, bool textured,
                     RectangleDraw& out) const;
    static ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, float t);

    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<SDLCallback> m_callback;
    RenderResolution m_resolution;
    int m_debugFlags = 0;
    Matrix4 m_model = Matrix4::Identity();
    Matrix4 m_view = Matrix4::Identity();
    Matrix4 m_projection = Matrix4::Identity();

    SDL_Window* m_window = nullptr;
    std::shared_ptr<SDLRenderDevice> m_device;
    std::string m_driverName;
    int m_maxTextureSize = 0;

    // Latched at BeginFrame, as the view's transforms of the frame.
    Matrix4 m_frameViewProjection = Matrix4::Identity();
    int m_frameDebugFlags = 0;
    ScissorRect m_viewScissor;

    // Bindings of the next draw.
    RenderState m_state;
    std::shared_ptr<SDLTexture> m_texture;
    Source m_vertexSource = Source::None;
    std::vector<RenderVertex> m_transientVertices;
    std::shared_ptr<SDLVertexBuffer> m_vertexBuffer;
    int m_vertexFirst = 0, m_vertexCount = 0;
    Source m_indexSource = Source::None;
    std::vector<uint16_t> m_transientIndices;
    std::shared_ptr<SDLIndexBuffer> m_indexBuffer;
    int m_indexFirst = 0, m_indexCount = 0;

    uint32_t m_frameVertexBytes = 0;
    uint32_t m_frameIndexBytes = 0;

    // Scratch of one draw, kept to avoid allocating every frame.
    // Vertices the screen buffers hold before they first grow: 4,096 quads.
    static constexpr size_t kScreenBufferVertices = 16384;
    std::vector<ScreenVertex> m_screenVertices;
    std::vector<int> m_screenIndices;
    std::vector<int> m_clippedIndices;
    // Per vertex of a draw without pixels, whether its screen position is finite.
    std::vector<uint8_t> m_finiteVertices;
    // The software renderer draws rectangles through its blitters (see AsRectangle).
    bool m_rectanglesAsCopies = false;
    // False for a headless run whose frames nobody reads (RenderOptions::headlessPixels): the
    // renderer's calls that would fill pixels are left out, with the clipping and the choice of
    // rectangles that only prepare them, and triangles' vertices are only checked to land at
    // finite points; the renderer's state and the statistics are made as ever.
    bool m_fillsPixels = true;

    RenderStats m_frameStats;
    RenderStats m_lastStats;
    uint32_t m_frameNumber = 0;

    // Blend factor pair -> SDL blend mode, decided once per pair.
    std::map<std::pair<int, int>, int> m_blendModes;
    SDL_Texture* m_whiteTexture = nullptr;
};
} // namespace Tarnex
