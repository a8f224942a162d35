// The render system over SDL2's 2D renderer.
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"

#include "Tarnex/portable/Color.h"
#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/Render/RenderLog.h"
#include "Tarnex/src/Render/SDL/PictureCodec.h"
#include "Tarnex/src/Render/SDL/SDLCallback.h"
#include "Tarnex/src/Render/SDL/SDLIndexBuffer.h"
#include "Tarnex/src/Render/SDL/SDLRenderDevice.h"
#include "Tarnex/src/Render/SDL/SDLShader.h"
#include "Tarnex/src/Render/SDL/SDLTexture.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"
#include "Tarnex/src/Render/SDL/SDLVertexBuffer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

namespace Tarnex
{
namespace
{
// Textures of any size are fine for the software renderer; this is what it reports instead of 0.
constexpr int kDefaultMaxTextureSize = 16384;
// Caps the list that GetSupportedRenderers returns. FindDriverIndex does not use it and searches
// every driver SDL reports.
constexpr int kMaxRenderers = 32;

struct ApiDriver
{
    int api;
    const char* driver;
};
// Searched in both directions, and the first match wins, so the order matters. kRenderApiOpenGLES
// stands twice: asked for by id it gives "opengles2", the earlier entry, while both "opengles2"
// and "opengles" lead back to kRenderApiOpenGLES.
constexpr ApiDriver kApiDrivers[] = {
    {kRenderApiDirect3D9, "direct3d"}, {kRenderApiDirect3D11, "direct3d11"}, {kRenderApiDirect3D12, "direct3d12"},
    {kRenderApiOpenGL, "opengl"},      {kRenderApiOpenGLES, "opengles2"},    {kRenderApiOpenGLES, "opengles"},
    {kRenderApiMetal, "metal"},
};

// Gives the index SDL_CreateRenderer expects. An empty name and an unknown one both give -1, which
// SDL takes as leave to pick a driver that supports the requested flags.
int FindDriverIndex(std::string_view name)
{
    if (name.empty())
        return -1;
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i)
    {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && name == info.name)
            return i;
    }
    return -1;
}

bool IsHeadless()
{
    // SDL returns null here while its video subsystem is not initialised, and that counts as not
    // headless.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") == 0;
}

// Clamps before narrowing, so that 70000 becomes 65535 instead of wrapping to 4464, and a negative
// size becomes 0.
uint16_t ToU16(int v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); }

// The SDL factor of a blend-factor id; false for source alpha saturate, which SDL lacks.
bool ToSdlFactor(int id, SDL_BlendFactor& out)
{
    switch (id)
    {
    case kBlendOne: out = SDL_BLENDFACTOR_ONE; return true;
    case kBlendDestColor: out = SDL_BLENDFACTOR_DST_COLOR; return true;
    case kBlendInvDestColor: out = SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR; return true;
    case kBlendSrcColor: out = SDL_BLENDFACTOR_SRC_COLOR; return true;
    case kBlendInvSrcColor: out = SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR; return true;
    case kBlendSrcAlpha: out = SDL_BLENDFACTOR_SRC_ALPHA; return true;
    case kBlendInvSrcAlpha: out = SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA; return true;
    case kBlendDestAlpha: out = SDL_BLENDFACTOR_DST_ALPHA; return true;
    case kBlendInvDestAlpha: out = SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA; return true;
    // Leaves out unset, so a caller must test the result before it reads the factor.
    case kBlendSrcAlphaSaturate: return false;
    default: out = SDL_BLENDFACTOR_ZERO; return true;
    }
}

// Folds every id outside the known range into kBlendZero, so that bad ids share one entry in the
// blend cache and agree with the default case of ToSdlFactor. The range test relies on kBlendZero
// and kBlendSrcAlphaSaturate being the lowest and highest ids.
int NormaliseFactor(int id) { return id >= kBlendZero && id <= kBlendSrcAlphaSaturate ? id : kBlendZero; }

// The standard SDL mode closest to a factor pair; exact when the colour it gives is the same.
SDL_BlendMode NearestStandardMode(int src, int dst, bool& exact)
{
    exact = true;
    if (src == kBlendOne && dst == kBlendZero)
        return SDL_BLENDMODE_NONE;
    if (src == kBlendSrcAlpha && dst == kBlendInvSrcAlpha)
        return SDL_BLENDMODE_BLEND;
    if (src == kBlendSrcAlpha && dst == kBlendOne)
        return SDL_BLENDMODE_ADD;
    // Both pairs multiply source by destination: dst * src + 0 and 0 + dst * src give the same
    // colour. Only colour is compared here; the alpha written may differ from what the factors ask
    // for.
    if ((src == kBlendDestColor && dst == kBlendZero) || (src == kBlendZero && dst == kBlendSrcColor))
        return SDL_BLENDMODE_MOD;
    if (src == kBlendDestColor && dst == kBlendInvSrcAlpha)
        return SDL_BLENDMODE_MUL;
    // From here on the result is only an approximation, and the order of the tests decides it. The
    // pair (kBlendDestColor, kBlendOne) meets the first test and becomes ADD, although its source
    // factor alone would have made it MOD.
    exact = false;
    if (dst == kBlendOne)
        return SDL_BLENDMODE_ADD;
    if (src == kBlendDestColor || dst == kBlendSrcColor)
        return SDL_BLENDMODE_MOD;
    if (dst == kBlendZero)
        return SDL_BLENDMODE_NONE;
    return SDL_BLENDMODE_BLEND;
}

const char* StandardModeName(SDL_BlendMode mode)
{
    switch (mode)
    {
    case SDL_BLENDMODE_NONE: return "none";
    case SDL_BLENDMODE_BLEND: return "blend";
    case SDL_BLENDMODE_ADD: return "add";
    case SDL_BLENDMODE_MOD: return "mod";
    case SDL_BLENDMODE_MUL: return "mul";
    default: return "custom";
    }
}
} // namespace

// An id without an entry, such as kRenderApiAuto, gives an empty view, which FindDriverIndex turns
// into -1 so that SDL chooses. The views point at string literals and therefore stay valid.
std::string_view SDLRenderSystem::DriverNameForApi(int apiId)
{
    for (const ApiDriver& entry : kApiDrivers)
        if (entry.api == apiId)
            return entry.driver;
    return {};
}

// Drivers outside the table, "software" among them, are reported as kRenderApiAuto.
int SDLRenderSystem::ApiForDriverName(std::string_view name)
{
    for (const ApiDriver& entry : kApiDrivers)
        if (name == entry.driver)
            return entry.api;
    return kRenderApiAuto;
}

std::vector<std::string> SDLRenderSystem::GetSupportedRenderers()
{
    std::vector<std::string> names;
    const int count = std::min(SDL_GetNumRenderDrivers(), kMaxRenderers);
    for (int i = 0; i < count; ++i)
    {
        SDL_RendererInfo info;
        // A driver SDL cannot describe is skipped, so a position in the returned list need not be
        // the driver's index in SDL.
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name)
            names.emplace_back(info.name);
    }
    return names;
}

// Builds the system in a fixed order: the log callback, the SDL renderer, the device around that
// renderer, then the system that holds them all. The callback is attached first so that it can
// hear what SDL logs while the renderer is being made. The adapter argument has no name because it
// has no influence here. Null comes back when there is no window or no renderer can be made.
std::shared_ptr<SDLRenderSystem> SDLRenderSystem::Create(uint8_t flags, int apiId, RenderAdapter,
                                                         const RenderOptions& options, SDL_Window* window,
                                                         std::shared_ptr<IProfiler> profiler,
                                                         std::shared_ptr<ILogger> logger)
{
    if (!window)
    {
        RenderLogNull(logger, "Create", "window");
        return nullptr;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // Only the two lowest bits of flags reach the resolution; HasVSync and IsFullscreen are
    // answered from that object afterwards.
    RenderResolution resolution{ToU16(width), ToU16(height), uint16_t(flags & 0x3)};

    auto callback = std::make_shared<SDLCallback>(profiler, logger);
    callback->AttachToSdlLog();

    // Headless runs draw with the software renderer into the window's off-screen surface.
    const Uint32 rendererFlags = resolution.HasVSync() ? SDL_RENDERER_PRESENTVSYNC : 0;
    const int wanted = IsHeadless() ? FindDriverIndex("software") : FindDriverIndex(DriverNameForApi(apiId));
    SDL_Renderer* renderer = SDL_CreateRenderer(window, wanted, rendererFlags);
    // The second attempt lets SDL choose when the wanted driver exists but fails to start. With -1
    // the first call already was SDL's own choice, so repeating it would gain nothing.
    if (!renderer && wanted != -1)
        renderer = SDL_CreateRenderer(window, -1, rendererFlags);
    if (!renderer)
    {
        RenderLogLine(logger, kLogError, "Create", SDL_GetError());
        RenderLogLine(logger, kLogError, "", "Create failed");
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // The smaller side counts because one limit serves both width and height: 8192 by 16384 gives
    // 8192. SDL reports 0 where a driver states no limit, and that must not become a limit which
    // refuses every texture.
    int maxTexture = std::min(info.max_texture_width, info.max_texture_height);
    if (maxTexture <= 0)
        maxTexture = kDefaultMaxTextureSize;
    std::string driverName = info.name ? info.name : "";

    auto device = std::make_shared<SDLRenderDevice>(renderer);
    std::shared_ptr<SDLRenderSystem> system(new SDLRenderSystem(logger, std::move(callback), resolution, window,
                                                                std::move(device), driverName, maxTexture));
    // False only in a headless run that did not ask for pixels. BeginFrame then skips the clear
    // and ReadFrame refuses to return a picture.
    system->m_fillsPixels = options.headlessPixels != 0 || !IsHeadless();

    RenderLogLine(logger, kLogInfo, "Create", "Created SDL " + driverName + " render");
    RenderLogLine(logger, kLogInfo, "Create",
                  "Started in " + std::to_string(resolution.width) + "x" + std::to_string(resolution.height) + " " +
                      (resolution.IsFullscreen() ? "FullScreen" : "Windowed"));
    return system;
}

// The last initialiser reads the member m_driverName, as the parameter driverName has been moved
// from by then. That works only while m_driverName is declared before m_rectanglesAsCopies in the
// class, since members are initialised in declaration order.
SDLRenderSystem::SDLRenderSystem(std::shared_ptr<ILogger> logger, std::shared_ptr<SDLCallback> callback,
                                 const RenderResolution& resolution, SDL_Window* window,
                                 std::shared_ptr<SDLRenderDevice> device, std::string driverName, int maxTextureSize)
    : m_logger(std::move(logger)),
      m_callback(std::move(callback)),
      m_resolution(resolution),
      m_window(window),
      m_device(std::move(device)),
      m_driverName(std::move(driverName)),
      m_maxTextureSize(maxTextureSize),
      m_rectanglesAsCopies(m_driverName == "software")
{
    // Equal size and equal offsets of colour and texture coordinates let an array of ScreenVertex
    // serve as an array of SDL_Vertex without conversion. A change to ScreenVertex that breaks the
    // match stops the build here.
    static_assert(sizeof(ScreenVertex) == sizeof(SDL_Vertex));
    static_assert(offsetof(ScreenVertex, r) == offsetof(SDL_Vertex, color));
    static_assert(offsetof(ScreenVertex, u) == offsetof(SDL_Vertex, tex_coord));
    // The screen buffers are made at a working size once, so that ordinary batches never grow
    // them during a frame (the clip pass writes the second index list, so both get it).
    m_screenVertices.reserve(kScreenBufferVertices);
    // One and a half indices per vertex is the ratio of separate quads: 4 vertices make two
    // triangles, which take 6 indices.
    m_screenIndices.reserve(kScreenBufferVertices * 3 / 2);
    m_clippedIndices.reserve(kScreenBufferVertices * 3 / 2);
}

SDLRenderSystem::~SDLRenderSystem()
{
    // A bound texture belongs to this device's renderer, so the bindings let go of it before the
    // device is released.
    ClearBindings();
    // The renderer goes first, then the callback that hears its messages, then the logger.
    m_device.reset();
    m_callback.reset();
    m_logger.reset();
}

// Answers for the driver that SDL really started, which can differ from the API requested in
// Create when the fallback was taken.
int SDLRenderSystem::GetRendererType() const { return ApiForDriverName(m_driverName); }

// Only a change of vsync reaches SDL. The new size is merely stored, where ClipRect uses it as the
// default drawing area; the window itself is not resized here.
void SDLRenderSystem::Reset(const RenderResolution& resolution)
{
    if (resolution == m_resolution)
        return;
    const bool vsyncChanged = resolution.HasVSync() != m_resolution.HasVSync();
    m_resolution = resolution;
    if (vsyncChanged)
        SDL_RenderSetVSync(m_device->Renderer(), resolution.HasVSync() ? 1 : 0);
}

bool SDLRenderSystem::BeginFrame(uint32_t clearColor)
{
    // Once a frame, what SDL logged from its other threads reaches the render log.
    m_callback->DeliverPending();
    SDL_Renderer* renderer = m_device->Renderer();
    const Color c = Color::FromARGB(clearColor);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    // Without pixels to keep, the clear would be wasted work, so only the draw colour is set.
    if (m_fillsPixels)
        SDL_RenderClear(renderer);
    // The product is taken once here. SetMatrix changes the separate matrices alone, so a view or
    // projection set later does not alter this product by itself.
    m_frameViewProjection = m_view * m_projection;
    // Gives SetVertexBuffer and SetIndexBuffer their full transient allowance again. If frames
    // were not opened through here, the allowance would run out and raw arrays would no longer be
    // bound.
    m_frameVertexBytes = 0;
    m_frameIndexBytes = 0;
    return true;
}

uint32_t SDLRenderSystem::EndFrame()
{
    SDL_Renderer* renderer = m_device->Renderer();
    // Submit looks at this copy and not at m_debugFlags, so a flag changed in the middle of a
    // frame takes effect from the next frame and never splits one.
    m_frameDebugFlags = m_debugFlags;
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderPresent(renderer);
    // The finished frame's counters move to m_lastStats before they are zeroed, so GetStats
    // reports a whole frame even when it is called halfway through the next.
    m_lastStats = m_frameStats;
    m_frameStats = {};
    return ++m_frameNumber;
}

RenderStats SDLRenderSystem::GetStats() const
{
    // Mixes two moments: the draw counters come from the last finished frame, the texture count
    // and memory from the device as it is now.
    RenderStats stats = m_lastStats;
    stats.textures = m_device->TextureCount();
    stats.textureMemory = uint32_t(m_device->TextureMemory());
    return stats;
}

void SDLRenderSystem::SetMatrix(int kind, const Matrix4& matrix)
{
    switch (kind)
    {
    case kMatrixModel: m_model = matrix; break;
    case kMatrixView: m_view = matrix; break;
    case kMatrixProjection: m_projection = matrix; break;
    default: break;
    }
}

Matrix4 SDLRenderSystem::GetMatrix(int kind) const
{
    switch (kind)
    {
    case kMatrixModel: return m_model;
    case kMatrixView: return m_view;
    case kMatrixProjection: return m_projection;
    // An unknown kind reads as identity, while SetMatrix ignores it.
    default: return Matrix4::Identity();
    }
}

void SDLRenderSystem::SetState(const RenderState& state)
{
    // The whole state is taken over even when the topology is wrong; only that field is then
    // replaced by a triangle list. Blend ids are not checked here, because ResolveBlendMode
    // normalises them.
    m_state = state;
    if (state.topology < kTopologyTriangleList || state.topology > kTopologyPoints)
    {
        RenderLogLine(m_logger, kLogError, "SetState", "Wrong PrimitiveTopology value");
        m_state.topology = kTopologyTriangleList;
    }
}

// Copies the vertices, so the caller may reuse its array at once. Each call replaces the previous
// copy but still adds to the frame's byte count, which goes back to zero only in BeginFrame. Null,
// a count of zero or less and a full allowance all leave the earlier binding in place.
void SDLRenderSystem::SetVertexBuffer(const RenderVertex* data, int count)
{
    if (!data)
    {
        RenderLogNull(m_logger, "SetVertexBuffer", "data");
        return;
    }
    if (count <= 0)
        return;
    // Never more than the frame's transient memory still holds: the part that fits is drawn.
    const uint32_t room = (kTransientVertexBytes - m_frameVertexBytes) / sizeof(RenderVertex);
    const int fitting = int(std::min<uint32_t>(uint32_t(count), room));
    if (fitting == 0)
        return;
    m_transientVertices.assign(data, data + fitting);
    m_frameVertexBytes += uint32_t(fitting) * sizeof(RenderVertex);
    m_vertexBuffer.reset();
    m_vertexSource = Source::Transient;
    m_vertexFirst = 0;
    m_vertexCount = fitting;
}

// Stores the range as given, without checking it; GatherGeometry cuts it to the buffer at draw
// time. A null or foreign buffer is logged and leaves the earlier binding as it was.
void SDLRenderSystem::SetVertexBuffer(const std::shared_ptr<IVertexBuffer>& buffer, int first, int count)
{
    if (!buffer)
    {
        RenderLogNull(m_logger, "SetVertexBuffer", "vbuffer");
        return;
    }
    auto own = std::dynamic_pointer_cast<SDLVertexBuffer>(buffer);
    if (!own)
    {
        RenderLogLine(m_logger, kLogError, "SetVertexBuffer", "Wrong vertex buffer type");
        return;
    }
    m_vertexBuffer = std::move(own);
    m_vertexSource = Source::Buffer;
    m_vertexFirst = first;
    m_vertexCount = count;
}

void SDLRenderSystem::SetVertexBuffer(const std::shared_ptr<IVertexBuffer>& buffer)
{
    // The count is read now, not at the draw. A null buffer is passed on so that the other
    // overload logs it.
    SetVertexBuffer(buffer, 0, buffer ? buffer->GetCount() : 0);
}

// Works like the raw vertex overload but with an allowance of its own: the 6 indices of a quad use
// 12 bytes of kTransientIndexBytes.
void SDLRenderSystem::SetIndexBuffer(const uint16_t* data, int count)
{
    if (!data)
    {
        RenderLogNull(m_logger, "SetIndexBuffer", "data");
        return;
    }
    if (count <= 0)
        return;
    const uint32_t room = (kTransientIndexBytes - m_frameIndexBytes) / sizeof(uint16_t);
    const int fitting = int(std::min<uint32_t>(uint32_t(count), room));
    if (fitting == 0)
        return;
    m_transientIndices.assign(data, data + fitting);
    m_frameIndexBytes += uint32_t(fitting) * sizeof(uint16_t);
    m_indexBuffer.reset();
    m_indexSource = Source::Transient;
    m_indexFirst = 0;
    m_indexCount = fitting;
}

void SDLRenderSystem::SetIndexBuffer(const std::shared_ptr<IIndexBuffer>& buffer, int first, int count)
{
    if (!buffer)
    {
        RenderLogNull(m_logger, "SetIndexBuffer", "vbuffer");
        return;
    }
    auto own = std::dynamic_pointer_cast<SDLIndexBuffer>(buffer);
    if (!own)
    {
        RenderLogLine(m_logger, kLogError, "SetIndexBuffer", "Wrong index buffer type");
        return;
    }
    // The shared pointer keeps the buffer alive until ClearBindings or another binding replaces
    // it, even if the caller drops its own reference.
    m_indexBuffer = std::move(own);
    m_indexSource = Source::Buffer;
    m_indexFirst = first;
    m_indexCount = count;
}

void SDLRenderSystem::SetIndexBuffer(const std::shared_ptr<IIndexBuffer>& buffer)
{
    SetIndexBuffer(buffer, 0, buffer ? buffer->GetCount() : 0);
}

void SDLRenderSystem::SetTexture(const std::shared_ptr<ITexture>& texture)
{
    // Null is a normal way to unbind and is not logged. A texture of the wrong kind, by contrast,
    // is logged and the one bound before stays.
    if (!texture)
    {
        m_texture.reset();
        return;
    }
    auto own = std::dynamic_pointer_cast<SDLTexture>(texture);
    // A texture of another render system lives on another renderer and cannot be drawn here.
    if (!own || !own->IsFrom(m_device))
    {
        RenderLogLine(m_logger, kLogError, "SetTexture", "Wrong texture type");
        return;
    }
    m_texture = std::move(own);
}

// Draws with whatever is bound and then clears every binding, whether or not anything was drawn.
// State, texture and buffers must therefore be set again before each Submit. The shader
// contributes only the choice between textured and plain drawing.
void SDLRenderSystem::Submit(const std::shared_ptr<IShader>& shader)
{
    if (!shader)
        RenderLogNull(m_logger, "Submit", "shader");
    else if (auto* own = dynamic_cast<const SDLShader*>(shader.get()); !own)
        RenderLogLine(m_logger, kLogError, "Submit", "Wrong shader type");
    else if (!(m_frameDebugFlags & kDebugSkipDraws))
        Draw(own->IsTextured());
    ClearBindings();
}

// Marks the sources as None but leaves the transient vectors alone, so the next raw array can
// reuse their memory. Their old contents are not drawn, because GatherGeometry goes by the source.
void SDLRenderSystem::ClearBindings()
{
    m_state = RenderState{};
    m_texture.reset();
    m_vertexSource = Source::None;
    m_vertexBuffer.reset();
    m_vertexFirst = m_vertexCount = 0;
    m_indexSource = Source::None;
    m_indexBuffer.reset();
    m_indexFirst = m_indexCount = 0;
}

// Turns the bindings into plain pointers and counts. False means there is nothing to draw; true
// with null indices means the vertices are used in their own order. The pointers reach into the
// transient vectors or the bound buffers, so they hold only until those change or are released.
bool SDLRenderSystem::GatherGeometry(const RenderVertex*& vertices, int& vertexCount, const uint16_t*& indices,
                                     int& indexCount) const
{
    // A range reaching past a buffer's end is cut to what the buffer holds.
    auto clampRange = [](int first, int count, size_t size, int& outFirst, int& outCount) {
        if (first < 0 || count <= 0 || size_t(first) >= size)
            return false;
        outFirst = first;
        // With first 90, count 20 and size 100, the count becomes 10. The test above has already
        // ensured that first is below size, so the subtraction cannot wrap.
        outCount = int(std::min<size_t>(size_t(count), size - size_t(first)));
        return true;
    };

    vertices = nullptr;
    vertexCount = 0;
    if (m_vertexSource == Source::Transient)
    {
        vertices = m_transientVertices.data();
        vertexCount = m_vertexCount;
    }
    else if (m_vertexSource == Source::Buffer)
    {
        int first = 0;
        const auto& elements = m_vertexBuffer->Elements();
        // Takes the smaller of what the buffer stores and what it says it holds. A negative count
        // is raised to 0 first, since as a size_t it would become huge and the limit would vanish.
        const size_t size = std::min<size_t>(elements.size(), size_t(std::max(m_vertexBuffer->GetCount(), 0)));
        if (!clampRange(m_vertexFirst, m_vertexCount, size, first, vertexCount))
            return false;
        vertices = elements.data() + first;
    }
    if (!vertices || vertexCount <= 0)
        return false;

    indices = nullptr;
    indexCount = 0;
    if (m_indexSource == Source::Transient)
    {
        indices = m_transientIndices.data();
        indexCount = m_indexCount;
    }
    else if (m_indexSource == Source::Buffer)
    {
        int first = 0;
        const auto& elements = m_indexBuffer->Elements();
        const size_t size = std::min<size_t>(elements.size(), size_t(std::max(m_indexBuffer->GetCount(), 0)));
        if (!clampRange(m_indexFirst, m_indexCount, size, first, indexCount))
            return false;
        indices = elements.data() + first;
    }
    return true;
}

// Works with edges instead of sizes so that rectangles intersect by taking the larger start and
// the smaller end. For a view from 0 to 800, a draw scissor at 700 with width 200 leaves 700 to
// 800, a width of 100. The outputs are written even when the result is false, and may then be zero
// or negative in size.
bool SDLRenderSystem::ClipRect(int& x, int& y, int& w, int& h) const
{
    // The view's scissor (or its whole rectangle), narrowed by the draw's own scissor.
    int x0 = 0, y0 = 0, x1 = m_resolution.width, y1 = m_resolution.height;
    if (m_viewScissor.enabled)
    {
        x0 = m_viewScissor.x;
        y0 = m_viewScissor.y;
        x1 = m_viewScissor.x + m_viewScissor.width;
        y1 = m_viewScissor.y + m_viewScissor.height;
    }
    if (m_state.scissorEnabled)
    {
        // Each packed value holds the horizontal part in its low 16 bits and the vertical part
        // above: a position of 0x0014000A means x 10, y 20.
        const int sx = int(m_state.scissorPos & 0xFFFF), sy = int(m_state.scissorPos >> 16);
        const int sw = int(m_state.scissorSize & 0xFFFF), sh = int(m_state.scissorSize >> 16);
        x0 = std::max(x0, sx);
        y0 = std::max(y0, sy);
        x1 = std::min(x1, sx + sw);
        y1 = std::min(y1, sy + sh);
    }
    x = x0;
    y = y0;
    w = x1 - x0;
    h = y1 - y0;
    return w > 0 && h > 0;
}

// Decides once per factor pair and remembers the answer, including a fallback, so later draws cost
// one map lookup. The key uses the normalised ids, which makes all unknown ids count as
// kBlendZero.
int SDLRenderSystem::ResolveBlendMode(int srcBlend, int dstBlend)
{
    const int src = NormaliseFactor(srcBlend), dst = NormaliseFactor(dstBlend);
    const auto key = std::make_pair(src, dst);
    if (auto it = m_blendModes.find(key); it != m_blendModes.end())
        return it->second;

    SDL_Renderer* renderer = m_device->Renderer();
    SDL_BlendMode mode = SDL_BLENDMODE_INVALID;
    SDL_BlendFactor srcFactor, dstFactor;
    if (ToSdlFactor(src, srcFactor) && ToSdlFactor(dst, dstFactor))
    {
        const SDL_BlendMode custom = SDL_ComposeCustomBlendMode(srcFactor, dstFactor, SDL_BLENDOPERATION_ADD, srcFactor,
                                                                dstFactor, SDL_BLENDOPERATION_ADD);
        // Composing a mode does not show whether this renderer can use it; setting it does, as SDL
        // then returns an error for an unsupported one. The trial also leaves the accepted mode as
        // the renderer's draw blend mode.
        if (SDL_SetRenderDrawBlendMode(renderer, custom) == 0)
            mode = custom;
    }
    if (mode == SDL_BLENDMODE_INVALID)
    {
        bool exact = false;
        mode = NearestStandardMode(src, dst, exact);
        // Logged once per pair: the pair is decided only once.
        if (!exact)
            RenderLogLine(m_logger, kLogWarning, "SetState",
                          "Blend factors (" + std::to_string(src) + ", " + std::to_string(dst) +
                              ") not supported by the '" + m_driverName + "' renderer, drawing with '" +
                              StandardModeName(mode) + "'");
    }
    m_blendModes.emplace(key, int(mode));
    return int(mode);
}

SDL_Texture* SDLRenderSystem::WhiteTexture()
{
    // Made on first use. After a failed creation the pointer stays null, so the caller gets null
    // and the next call tries again.
    if (!m_whiteTexture)
    {
        // Owned by the renderer, which destroys it with itself.
        m_whiteTexture =
            SDL_CreateTexture(m_device->Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
        const uint32_t white = 0xFFFFFFFFu;
        if (m_whiteTexture)
            SDL_UpdateTexture(m_whiteTexture, nullptr, &white, 4);
    }
    return m_whiteTexture;
}

std::shared_ptr<ITextureData> SDLRenderSystem::CreateData(int width, int height)
{
    // A size of zero is accepted here, although CreateTexture later refuses to make a texture from
    // such data.
    if (width < 0 || height < 0)
    {
        RenderLogBadArgument(m_logger, "CreateData", "size");
        return nullptr;
    }
    return std::make_shared<SDLTextureData>(width, height, TextureFormat::BGRA8);
}

bool SDLRenderSystem::ReadPicture(const std::shared_ptr<IStream>& stream, std::vector<uint8_t>& bytes)
{
    if (!stream)
    {
        RenderLogNull(m_logger, "LoadData", "stream");
        return false;
    }
    // Reads from the start wherever the stream stood before, since the size asked for is that of
    // the whole stream.
    stream->SetPosition(0);
    const int64_t size = stream->Size();
    if (size <= 0)
    {
        RenderLogLine(m_logger, kLogError, "LoadData", "Stream is empty");
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    const StreamResult read = stream->Read(bytes.data(), bytes.size());
    // A short read counts as failure; otherwise the zeros that resize put at the end would be
    // decoded as part of the picture.
    return read.ok && read.value == bytes.size();
}

std::shared_ptr<ITextureData> SDLRenderSystem::LoadData(const std::shared_ptr<IStream>& stream, bool alphaMask)
{
    std::vector<uint8_t> bytes;
    if (!ReadPicture(stream, bytes))
        return nullptr;
    return DecodeData(bytes.data(), bytes.size(), alphaMask);
}

namespace
{
// Whether every pixel of BGRA8 rows has alpha 255: the bytes in little-endian words, whose top
// byte is the alpha, all together.
bool BgraRowsOpaque(const uint8_t* pixels, size_t count)
{
    // Starts with all bits set and only loses them: a single alpha of 254 turns the top byte into
    // 0xFE, and no later pixel can restore it. With a count of zero the answer is true.
    uint32_t all = ~0u;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t word;
        std::memcpy(&word, pixels + i * 4, 4);
        all &= word;
    }
    return (all >> 24) == 0xFFu;
}

// Makes the texture once the picture's size is known and writes each band into it, noting
// whether every pixel written is opaque.
class TextureBands final : public PictureCodec::Bgra8Bands
{
public:
    using Make = std::function<std::shared_ptr<SDLTexture>(int, int)>;
    explicit TextureBands(Make make) : m_make(std::move(make)) {}

    bool Begin(int width, int height, std::string& error) override
    {
        m_width = width;
        // The size limit is not checked here, since the decoder receives m_maxTextureSize itself.
        texture = m_make(width, height);
        handle = texture ? texture->Handle() : nullptr;
        // Tells LoadTexture that the texture was what failed and not the picture, which the error
        // text alone would not let it decide reliably.
        madeNone = !handle;
        if (madeNone)
            error = "Can't create texture";
        return !madeNone;
    }
    void Band(int y, int count, const uint8_t* pixels) override
    {
        // As with CreateTexture's upload, a band the renderer does not take leaves its rows zero.
        const SDL_Rect rows{0, y, m_width, count};
        // The handle is used without a test, so Band relies on Begin having returned true. Rows
        // left at zero have alpha 0, which is why a failed write also ends the claim that the
        // picture is opaque.
        const bool written = SDL_UpdateTexture(handle, &rows, pixels, m_width * 4) == 0;
        opaque = opaque && written && BgraRowsOpaque(pixels, size_t(count) * size_t(m_width));
    }

    std::shared_ptr<SDLTexture> texture;
    SDL_Texture* handle = nullptr;
    bool madeNone = false;
    bool opaque = true;

private:
    Make m_make;
    int m_width = 0;
};
} // namespace

// Decodes band by band straight into the texture, so the usual path needs no full-size copy of the
// pixels. The flag decoded answers a separate question from the result: it can be true with a null
// result, when the picture was readable but no texture could be made from it.
std::shared_ptr<ITexture> SDLRenderSystem::LoadTexture(const std::shared_ptr<IStream>& stream,
                                                       const TextureParams& params, bool& decoded)
{
    decoded = false;
    std::vector<uint8_t> bytes;
    if (!ReadPicture(stream, bytes))
        return nullptr;
    // The lambda holds params by reference, which is enough because target does not outlive this
    // call.
    TextureBands target([this, &params](int width, int height) { return NewTexture(width, height, params); });
    std::string error;
    if (PictureCodec::DecodeBgra8Bands(bytes.data(), bytes.size(), m_maxTextureSize, false, target, error))
    {
        decoded = true;
        target.texture->SetOpaque(target.opaque);
        return target.texture;
    }
    // The texture existed, so the picture itself was at fault. The partly filled texture is
    // released with target.
    if (!target.madeNone)
    {
        RenderLogLine(m_logger, kLogError, "LoadData", error);
        return nullptr;
    }
    // The renderer made no texture: the picture goes the long way, whose steps say what failed.
    std::shared_ptr<ITextureData> data = DecodeData(bytes.data(), bytes.size(), false);
    decoded = data != nullptr;
    return data ? CreateTexture(data, params) : nullptr;
}

std::shared_ptr<ITextureData> SDLRenderSystem::DecodeData(const uint8_t* bytes, size_t size, bool alphaMask)
{
    std::string error;
    auto data = PictureCodec::ImportBgra8(bytes, size, m_maxTextureSize, alphaMask, error);
    if (!data)
        RenderLogLine(m_logger, kLogError, "LoadData", error);
    return data;
}

bool SDLRenderSystem::SaveTo(const std::shared_ptr<ITextureData>& data, const std::shared_ptr<IStream>& stream)
{
    if (!stream)
    {
        RenderLogNull(m_logger, "SaveTo", "stream");
        return false;
    }
    if (!stream->CanWrite())
    {
        RenderLogBadArgument(m_logger, "SaveTo", "stream");
        return false;
    }
    std::vector<uint8_t> png;
    if (!EncodePng(data, png))
        return false;
    PictureCodec::StreamWriter writer(stream);
    // The PNG is complete in memory before the first byte goes out, so a failed encode writes
    // nothing to the stream. Writing fewer bytes than asked counts as failure.
    if (writer.Write(png.data(), int32_t(png.size())) != int32_t(png.size()))
    {
        RenderLogLine(m_logger, kLogError, "SaveTo", "Can't write the PNG file to '" + stream->Name() + "'");
        return false;
    }
    return true;
}

bool SDLRenderSystem::EncodePng(const std::shared_ptr<ITextureData>& data, std::vector<uint8_t>& out)
{
    // The cast gives null for a null pointer as well as for data of another class, so one test
    // covers both.
    auto* own = dynamic_cast<const SDLTextureData*>(data.get());
    if (!own)
    {
        RenderLogBadArgument(m_logger, "SaveTo", "data");
        return false;
    }
    std::string error;
    if (!PictureCodec::EncodePng(*own, out, error))
    {
        RenderLogLine(m_logger, kLogError, "SaveTo", error);
        return false;
    }
    return true;
}

std::shared_ptr<IShader> SDLRenderSystem::CreateShader(int type)
{
    if (type != kShaderColor && type != kShaderTexture)
    {
        RenderLogLine(m_logger, kLogError, "CreateShader", "Can't create shader for type " + std::to_string(type));
        return nullptr;
    }
    return std::make_shared<SDLShader>(type);
}

std::shared_ptr<ITexture> SDLRenderSystem::CreateTexture(const std::shared_ptr<ITextureData>& data,
                                                         const TextureParams& params)
{
    if (!data)
    {
        RenderLogNull(m_logger, "CreateTexture", "data");
        return nullptr;
    }
    auto* pixels = dynamic_cast<const SDLTextureData*>(data.get());
    if (!pixels)
    {
        RenderLogBadArgument(m_logger, "CreateTexture", "data");
        return nullptr;
    }
    const int width = pixels->GetWidth(), height = pixels->GetHeight();
    // The maximum itself is still allowed. Checking here gives a clear message before SDL is asked
    // for a texture it would refuse.
    if (pixels->GetFormat() != TextureFormat::BGRA8 || width <= 0 || height <= 0 || width > m_maxTextureSize ||
        height > m_maxTextureSize)
    {
        RenderLogLine(m_logger, kLogError, "CreateTexture", "Texture format not valid");
        return nullptr;
    }
    auto texture = NewTexture(width, height, params);
    if (!texture)
    {
        RenderLogLine(m_logger, kLogError, "CreateTexture", "Can't create texture");
        return nullptr;
    }
    texture->Upload(*pixels);
    return texture;
}

// Makes an empty texture and returns null without logging, so the report is left to the caller:
// CreateTexture logs it, and LoadTexture goes through CreateTexture to get the same message.
std::shared_ptr<SDLTexture> SDLRenderSystem::NewTexture(int width, int height, const TextureParams& params)
{
    const bool isStatic = (params.flags & TextureParams::kStatic) != 0;
    SDL_Texture* handle =
        SDL_CreateTexture(m_device->Renderer(), SDL_PIXELFORMAT_ARGB8888,
                          isStatic ? SDL_TEXTUREACCESS_STATIC : SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!handle)
        return nullptr;
    // The renderer offers one scaling filter per texture: point, linear or its best. The software
    // renderer samples its triangles by point whatever the filter, and its rectangles (see
    // AsRectangle) follow suit: they look the same, and its filtered copies would go through a
    // scratch picture each time.
    const int filter = m_rectanglesAsCopies ? 0 : params.magFilter;
    // Filter 0 is point sampling and 2 is SDL's best; every other value falls to linear.
    SDL_SetTextureScaleMode(handle, filter == 0 ? SDL_ScaleModeNearest
                                                : (filter == 2 ? SDL_ScaleModeBest : SDL_ScaleModeLinear));
    return std::make_shared<SDLTexture>(m_device, handle, params, width, height);
}

std::shared_ptr<IVertexBuffer> SDLRenderSystem::CreateVertexBuffer(const BufferParams& params)
{
    // A count of zero is allowed and gives a buffer that GatherGeometry treats as having nothing
    // to draw.
    if (params.count < 0)
    {
        RenderLogLine(m_logger, kLogError, "CreateVertexBuffer", "Can't create vertex buffer");
        return nullptr;
    }
    return std::make_shared<SDLVertexBuffer>(params);
}

std::shared_ptr<IIndexBuffer> SDLRenderSystem::CreateIndexBuffer(const BufferParams& params)
{
    if (params.count < 0)
    {
        RenderLogLine(m_logger, kLogError, "CreateIndexBuffer", "Can't create index buffer");
        return nullptr;
    }
    return std::make_shared<SDLIndexBuffer>(params);
}

std::shared_ptr<ITextureData> SDLRenderSystem::ReadFrame()
{
    if (!m_fillsPixels)
    {
        RenderLogLine(m_logger, kLogError, "ReadFrame", "This run's frames are drawn without their pixels");
        return nullptr;
    }
    SDL_Renderer* renderer = m_device->Renderer();
    int width = 0, height = 0;
    // Asks the renderer for its size instead of using m_resolution, because the output in pixels
    // can differ from the window's size, as on high-density displays.
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0)
        return nullptr;
    auto frame = std::make_shared<SDLTextureData>(width, height, TextureFormat::BGRA8);
    SDL_RenderSetClipRect(renderer, nullptr);
    // SDL's ARGB8888 is a 32-bit word, whose bytes lie in memory as B, G, R, A on a little-endian
    // machine, so the rows land directly in BGRA8 data. SDL does not promise the back buffer's
    // contents after a present, so a dependable read comes before EndFrame.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame->GetData(), int(frame->Pitch())) != 0)
    {
        RenderLogLine(m_logger, kLogError, "ReadFrame", SDL_GetError());
        return nullptr;
    }
    return frame;
}
} // namespace Tarnex
