// The engine's graphics operations: set-up and sizing, materials, pictures, images, cursor,
// drawing into the render queue and the debug overlay.
#include "Tarnex/src/EngineGraphics.h"

#include "Tarnex/src/Graphics/Image.h"
#include "Tarnex/src/Graphics/ImageData.h"
#include "Tarnex/src/Graphics/Letterbox.h"
#include "Tarnex/src/Graphics/Material.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/FindFiles.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Platform/ICursor.h"
#include "Tarnex/portable/Matrix4.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/IShader.h"
#include "Tarnex/src/Render/ITexture.h"
#include "Tarnex/src/Render/ITextureData.h"
#include "Tarnex/src/Render/IVertexBuffer.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
#include "Tarnex/src/Resource/ResourceDB.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Tarnex
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

uint16_t ToU16(int64_t value)
{
    return uint16_t(std::clamp<int64_t>(value, 0, 0xFFFF));
}

std::u16string SizeText(int width, int height)
{
    return Utf8ToWideString(std::to_string(width) + "x" + std::to_string(height));
}

RenderVertex Vertex(float x, float y, float u, float v, Color color)
{
    return RenderVertex(x, y, 0.0f, u, v, color);
}
} // namespace

EngineGraphics::EngineGraphics(std::shared_ptr<ILogger> rootLogger, std::shared_ptr<ResourceDB> resources,
                               std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IPlatform> platform,
                               std::shared_ptr<EventQueue> events)
    : m_rootLogger(std::move(rootLogger)), m_resources(std::move(resources)), m_fileSystem(std::move(fileSystem)),
      m_platform(std::move(platform)), m_events(std::move(events))
{
    // Made here rather than at start-up so that every operation has its log from the start.
    m_logger = std::make_shared<ProxyLogger>(u"[Graphics] ", m_rootLogger);
}

EngineGraphics::~EngineGraphics() = default;

const std::vector<std::u16string>& EngineGraphics::ImageExtensions()
{
    static const std::vector<std::u16string> extensions = {u".png", u".jpg", u".tga"};
    return extensions;
}

Path EngineGraphics::ResolveImagePath(std::u16string_view text)
{
    Path path(text);
    Path::StripSuffix(path, ImageExtensions());
    return path;
}

// ---------------------------------------------------------------------------------------------
// Set-up and sizing

void EngineGraphics::InitGraphics()
{
    m_displayModes.clear();
    if (m_platform)
        m_platform->GetDisplayModes(m_displayModes);
    std::sort(m_displayModes.begin(), m_displayModes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.bitsPerPixel != b.bitsPerPixel)
            return a.bitsPerPixel < b.bitsPerPixel;
        return int64_t(a.width) * a.height < int64_t(b.width) * b.height;
    });
    m_queue = std::make_unique<RenderQueue>();
    if (m_resources)
    {
        struct Builtin
        {
            int id;
            const char16_t* name;
            int source, destination;
        };
        static constexpr Builtin kBuiltins[] = {
            {Material::kSolid, u"material/solid", kBlendOne, kBlendInvSrcAlpha},
            {Material::kAlpha, u"material/alpha", kBlendSrcAlpha, kBlendInvSrcAlpha},
            {Material::kAdditive, u"material/additive", kBlendSrcAlpha, kBlendOne},
        };
        for (const Builtin& builtin : kBuiltins)
        {
            auto material = std::make_shared<Material>(builtin.source, builtin.destination);
            material->SetName(builtin.name);
            m_resources->RegisterBuiltin(builtin.id, std::move(material), builtin.name, 0);
        }
    }
}

bool EngineGraphics::CreateRender(int rendererId, std::shared_ptr<IProfiler> profiler)
{
    for (const std::string& name : SDLRenderSystem::GetSupportedRenderers())
        m_logger->Info(u"Supported type: " + Utf8ToWideString(name));
    auto renderLogger = std::make_shared<ProxyLogger>(u"[Render] ", m_rootLogger);
    std::shared_ptr<SDLRenderSystem> system;
    if (m_window)
    {
        RenderOptions options;
        options.backBufferCount = 2;
        system = SDLRenderSystem::Create(uint8_t(m_videoFlags & 0xFF), rendererId, RenderAdapter{}, options,
                                         static_cast<SDL_Window*>(m_window->GetHandle()), std::move(profiler),
                                         renderLogger);
    }
    if (!system)
    {
        LogOperation(m_logger.get(), kLogError, "create_render", u"Render not created");
        return false;
    }
    return AttachRenderSystem(std::move(system));
}

bool EngineGraphics::AttachRenderSystem(std::shared_ptr<IRenderSystem> renderSystem)
{
    if (!renderSystem)
        return false;
    m_renderSystem = std::move(renderSystem);
    m_colorProgram = m_renderSystem->CreateShader(kShaderColor);
    m_textureProgram = m_renderSystem->CreateShader(kShaderTexture);
    m_vertexBuffer = m_renderSystem->CreateVertexBuffer(BufferParams{BufferParams::kResizable, kVertexBufferSize});
    if (!m_queue)
        m_queue = std::make_unique<RenderQueue>();
    return true;
}

void EngineGraphics::ReleaseRender()
{
    if (m_queue)
        m_queue->Reset();
    m_cursors.clear();
    m_vertexBuffer.reset();
    m_colorProgram.reset();
    m_textureProgram.reset();
    m_renderSystem.reset();
}

void EngineGraphics::LoadAtlases()
{
    if (!m_atlasesEnabled || !m_fileSystem)
        return;
    FindFiles found;
    found.Search(*m_fileSystem, Path::Join(m_atlasFolder, u"*.xml"), FindFiles::kFiles, m_logger.get());
    for (const std::u16string& name : found.Names())
    {
        std::shared_ptr<IStream> stream = m_fileSystem->Open(Path::Join(m_atlasFolder, name), kStreamRead);
        if (stream)
            m_atlas.LoadAtlas(m_atlasFolder, *stream, m_rootLogger.get());
    }
    m_pageImages.assign(m_atlas.Pages().size(), ResourceDB::kNoResource);
}

void EngineGraphics::UpdateRenderMatrix()
{
    if (m_logicWidth == m_windowWidth && m_logicHeight == m_windowHeight)
    {
        m_viewportActive = false;
    }
    else if (!(m_videoFlags & kVideoFullscreen))
    {
        m_logicWidth = m_windowWidth;
        m_logicHeight = m_windowHeight;
        m_viewportActive = false;
    }
    else
    {
        const Letterbox fit = Letterbox::Fit(m_windowWidth, m_windowHeight, m_logicWidth, m_logicHeight);
        m_viewport = Viewport(fit.x, fit.y, fit.width, fit.height, fit.scale);
        m_viewportActive = true;
    }
    if (!m_viewportActive)
        m_viewport = Viewport(0, 0, m_logicWidth, m_logicHeight, 1.0f);
    if (m_events)
        m_events->SetViewport(m_viewport);
    if (!m_renderSystem)
    {
        LogOperation(m_logger.get(), kLogWarning, "update_render_matrix", u"Render is null");
        return;
    }
    const Matrix4 model = m_viewportActive ? Matrix4::Scale(m_viewport.scale) *
                                                 Matrix4::Translation(float(m_viewport.x), float(m_viewport.y), 0.0f)
                                           : Matrix4::Identity();
    m_renderSystem->SetMatrix(kMatrixModel, model);
    m_renderSystem->SetMatrix(kMatrixView, Matrix4::LookAt({0.0f, 0.0f, -35.0f}, {0.0f, 0.0f, 0.0f}));
    m_renderSystem->SetMatrix(kMatrixProjection,
                              Matrix4::Ortho(0.0f, 0.0f, float(m_windowWidth), float(m_windowHeight), 0.0f, 1000.0f,
                                             0.0f));
}

void EngineGraphics::ApplyVideoMode(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth,
                                    uint16_t logicHeight, uint16_t flags)
{
    if (windowWidth == m_windowWidth && windowHeight == m_windowHeight && logicWidth == m_logicWidth &&
        logicHeight == m_logicHeight && (flags & 0xFF) == (m_videoFlags & 0xFF))
        return;
    if (logicWidth != m_logicWidth || logicHeight != m_logicHeight)
    {
        m_logicWidth = logicWidth;
        m_logicHeight = logicHeight;
        LogAtSource(m_logger.get(), kLogInfo, u"Set logic screen size to " + SizeText(logicWidth, logicHeight));
    }
    if (windowWidth != m_windowWidth || windowHeight != m_windowHeight)
    {
        m_windowWidth = windowWidth;
        m_windowHeight = windowHeight;
        LogAtSource(m_logger.get(), kLogInfo, u"Set native screen size to " + SizeText(windowWidth, windowHeight));
    }
    m_videoFlags = flags;
    if (m_window)
    {
        const bool fullscreen = IsFullscreenOnly() || (flags & kVideoFullscreen) != 0;
        m_window->SetSize(m_windowWidth, m_windowHeight);
        m_window->SetFlag(kWindowFullscreen, fullscreen);
        m_windowWidth = m_window->GetWidth();
        m_windowHeight = m_window->GetHeight();
    }
    if (m_renderSystem)
    {
        m_renderSystem->Reset(RenderResolution{m_windowWidth, m_windowHeight, m_videoFlags});
        UpdateRenderMatrix();
        if (m_events)
            m_events->PostWindow(kWindowResized);
    }
}

bool EngineGraphics::FollowWindowSize()
{
    if (!m_window || !m_renderSystem)
        return false;
    const uint16_t width = m_window->GetWidth();
    const uint16_t height = m_window->GetHeight();
    if (width == m_windowWidth && height == m_windowHeight)
        return false;
    m_windowWidth = width;
    m_windowHeight = height;
    m_renderSystem->Reset(RenderResolution{m_windowWidth, m_windowHeight, m_videoFlags});
    UpdateRenderMatrix();
    if (m_events)
        m_events->PostWindow(kWindowResized);
    return true;
}

void EngineGraphics::SetGraphicsScale(float)
{
    LogAtSource(m_logger.get(), kLogError, u"SetGraphicsScale not implemented");
}

void EngineGraphics::SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed)
{
    if (logicWidth <= 0 || logicHeight <= 0)
    {
        LogOperation(m_logger.get(), kLogError, "SetVideoMode", u"Arguments 'width, height' is invalid");
        return;
    }
    uint16_t flags = uint16_t(m_videoFlags | kVideoFullscreen);
    if (windowed && !IsFullscreenOnly())
        flags = uint16_t(flags & ~kVideoFullscreen);
    int width = windowWidth >= 1 ? windowWidth : logicWidth;
    int height = windowHeight >= 1 ? windowHeight : logicHeight;
    if ((flags & kVideoFullscreen) || UsesDesktopResolution())
    {
        const DisplaySize desktop = m_platform ? m_platform->GetPrimaryDisplay() : DisplaySize{};
        width = desktop.width;
        height = desktop.height;
    }
    ApplyVideoMode(ToU16(width), ToU16(height), ToU16(logicWidth), ToU16(logicHeight), flags);
}

void EngineGraphics::SetVideoModeFlags(int width, int height, bool windowed)
{
    SetVideoMode(width, height, 0, 0, windowed);
}

void EngineGraphics::GetVideoMode(int* width, int* height, int* windowed)
{
    if (width)
        *width = m_logicWidth;
    if (height)
        *height = m_logicHeight;
    if (windowed)
        *windowed = (m_videoFlags & kVideoFullscreen) ? 0 : 1;
}

void EngineGraphics::GetWindowSize(int* width, int* height, int* windowed)
{
    if (width)
        *width = m_windowWidth;
    if (height)
        *height = m_windowHeight;
    if (windowed)
        *windowed = (m_videoFlags & kVideoFullscreen) ? 0 : 1;
}

void EngineGraphics::GetDesktopSize(int* width, int* height)
{
    const DisplaySize desktop = m_platform ? m_platform->GetPrimaryDisplay() : DisplaySize{};
    if (width)
        *width = desktop.width;
    if (height)
        *height = desktop.height;
}

int EngineGraphics::GetDisplayModeCount()
{
    return int(m_displayModes.size());
}

bool EngineGraphics::GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel)
{
    if (index < 0 || index >= int(m_displayModes.size()))
        return false;
    const DisplayMode& mode = m_displayModes[size_t(index)];
    if (width)
        *width = mode.width;
    if (height)
        *height = mode.height;
    if (bitsPerPixel)
        *bitsPerPixel = mode.bitsPerPixel;
    return true;
}

void EngineGraphics::GetRenderStats(int* counters, int* textures)
{
    if (!m_renderSystem)
        return;
    if (!m_statCounters || !m_statTextures)
    {
        const RenderStats stats = m_renderSystem->GetStats();
        if (!m_statCounters)
            m_statCounters = std::array<int, 5>{int(stats.drawCalls),
                                                int(stats.points + 3 * stats.triangles + 2 * stats.lines),
                                                int(stats.triangles), int(stats.lines), int(stats.points)};
        if (!m_statTextures)
            m_statTextures = std::array<int, 2>{int(stats.textureMemory), int(stats.textures)};
    }
    if (counters)
        std::copy(m_statCounters->begin(), m_statCounters->end(), counters);
    if (textures)
        std::copy(m_statTextures->begin(), m_statTextures->end(), textures);
}

void EngineGraphics::GetResourceStats(int* counters)
{
    if (!counters || !m_resources)
        return;
    counters[0] = int(m_resources->Size());
    static constexpr int kTypes[] = {kResourceImageData,    kResourceImage, kResourceMaterial, kResourceSoundSample,
                                     kResourceSoundChannel, kResourceMusic, kResourceFile};
    for (size_t i = 0; i < std::size(kTypes); ++i)
        counters[i + 1] = m_resources->CountByType(kTypes[i]);
}

int EngineGraphics::GetMaxTextureSize(int* width, int* height)
{
    if (!m_renderSystem)
        return 0;
    const int size = m_renderSystem->GetMaxTextureSize();
    if (width)
        *width = size;
    if (height)
        *height = size;
    return 1;
}

void EngineGraphics::DebugOutput(const char16_t*)
{
    LogOperation(m_logger.get(), kLogError, "DebugOutput", u"Unimplemented");
}

// ---------------------------------------------------------------------------------------------
// Frames

bool EngineGraphics::BeginFrame()
{
    if (!m_window || !m_renderSystem || !m_queue)
        return false;
    m_statCounters.reset();
    m_statTextures.reset();
    m_color = Color(255, 255, 255, 255);
    m_currentMaterial = Material::kAlpha;
    m_queue->Reset();
    ApplyCurrentMaterial();
    if (m_window->GetFlag(kWindowMinimized))
        return false;
    if (!m_renderSystem->BeginFrame(0))
        return false;
    ScissorRect scissor;
    if (m_viewportActive)
        scissor = {m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height, 1};
    m_renderSystem->SetViewScissor(scissor);
    return true;
}

void EngineGraphics::FlushQueue()
{
    if (!m_queue || m_queue->Batches().empty())
        return;
    if (m_renderSystem)
        m_queue->Flush(*m_renderSystem, m_vertexBuffer);
    m_queue->Reset();
    ApplyCurrentMaterial();
}

void EngineGraphics::EndFrame()
{
    if (m_renderSystem)
        m_renderSystem->EndFrame();
}

// ---------------------------------------------------------------------------------------------
// Materials

void EngineGraphics::SetMaterial(int id)
{
    if (id == m_currentMaterial || !m_resources)
        return;
    std::shared_ptr<Material> material = m_resources->GetAs<Material>(id);
    if (!material)
        return;
    m_currentMaterial = id;
    if (m_queue)
        m_queue->SetMaterial(std::move(material));
}

int EngineGraphics::CreateMaterial()
{
    if (!m_resources)
        return ResourceDB::kNoResource;
    auto material = std::make_shared<Material>();
    material->SetName(u"Custom" + Utf8ToWideString(std::to_string(m_createdMaterials)));
    ++m_createdMaterials;
    return m_resources->Register(std::move(material), u"", 0, ResourceDB::kNoResource);
}

void EngineGraphics::SetMaterialBlend(int id, int sourceFactor, int destinationFactor)
{
    if (!m_resources)
        return;
    if (std::shared_ptr<Material> material = m_resources->GetAs<Material>(id))
        material->SetBlend(sourceFactor, destinationFactor);
}

void EngineGraphics::ApplyCurrentMaterial()
{
    if (m_queue)
        m_queue->SetMaterial(m_resources ? m_resources->GetAs<Material>(m_currentMaterial) : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Image data

std::shared_ptr<ImageData> EngineGraphics::GetImageData(const Path& path, bool alphaMask)
{
    if (!m_fileSystem || path.IsEmpty())
        return nullptr;
    std::shared_ptr<IStream> stream =
        EngineFileOps::OpenWithExtensions(*m_fileSystem, path, ImageExtensions(), kStreamRead);
    if (!stream)
        return nullptr;

    std::shared_ptr<ITextureData> data;
    if (m_renderSystem && stream->Size() > 0 && stream->SetPosition(0))
        data = m_renderSystem->LoadData(stream, alphaMask);
    if (!data)
    {
        LogOperation(m_logger.get(), kLogError, "get_image_data",
                     u"Failed to load image data from '" + path.Text() + u"'");
        return nullptr;
    }
    return std::make_shared<ImageData>(std::move(data));
}

std::shared_ptr<ImageData> EngineGraphics::LoadData(const Path& path)
{
    std::shared_ptr<ImageData> picture = GetImageData(path, false);
    Path maskPath = path;
    Path::ReplaceFileName(maskPath, u"_" + Path::FileName(path));
    std::shared_ptr<ImageData> mask = GetImageData(maskPath, true);
    if (!mask)
        return picture;
    if (!picture)
        return mask;
    if (!picture->ApplyAlphaMask(*mask))
        LogAtSource(m_logger.get(), kLogError, u"load_data() Can't set alpha mask for image '" + path.Text() + u"'");
    return picture;
}

int EngineGraphics::LoadImageData(const char16_t* path)
{
    if (!path)
    {
        LogNullArgument(m_logger.get(), "LoadImageData", "wcs");
        return ResourceDB::kNoResource;
    }
    const Path resolved = ResolveImagePath(path);
    std::shared_ptr<ImageData> data = GetImageData(resolved, false);
    if (!data || !m_resources)
        return ResourceDB::kNoResource;
    data->SetName(resolved.Text());
    return m_resources->Register(std::move(data), resolved.Text(), 0, ResourceDB::kNoResource);
}

int EngineGraphics::CreateImageData(int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        LogOperation(m_logger.get(), kLogError, "CreateImageData", u"Arguments 'w, h' is invalid");
        return ResourceDB::kNoResource;
    }
    if (!m_renderSystem || !m_resources)
        return ResourceDB::kNoResource;
    std::shared_ptr<ITextureData> texture = m_renderSystem->CreateData(width, height);
    if (!texture)
        return ResourceDB::kNoResource;
    auto data = std::make_shared<ImageData>(std::move(texture));
    data->SetName(u"Custom " + SizeText(width, height));
    return m_resources->Register(std::move(data), u"", 0, ResourceDB::kNoResource);
}

bool EngineGraphics::AddImageDataRef(int id)
{
    return m_resources && m_resources->IsType(id, kResourceImageData) && m_resources->AddRef(id);
}

bool EngineGraphics::ReleaseImageData(int id)
{
    return m_resources && m_resources->IsType(id, kResourceImageData) && m_resources->Release(id);
}

uint32_t* EngineGraphics::GetImageDataPixels(int id)
{
    std::shared_ptr<ImageData> data = m_resources ? m_resources->GetAs<ImageData>(id) : nullptr;
    return data ? data->Pixels() : nullptr;
}

bool EngineGraphics::GetImageDataSize(int id, int* width, int* height)
{
    std::shared_ptr<ImageData> data = m_resources ? m_resources->GetAs<ImageData>(id) : nullptr;
    if (!data)
        return false;
    if (width)
        *width = data->Width();
    if (height)
        *height = data->Height();
    return true;
}

bool EngineGraphics::CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH)
{
    if (!m_resources)
        return false;
    std::shared_ptr<ImageData> target = m_resources->GetAs<ImageData>(dst);
    std::shared_ptr<ImageData> source = m_resources->GetAs<ImageData>(src);
    if (!target || !source)
        return false;
    return target->CopyRect(*source, srcX, srcY, dstX, dstY, dstW, dstH);
}

bool EngineGraphics::CopyImageData(int dst, int src, int srcX, int srcY)
{
    std::shared_ptr<ImageData> target = m_resources ? m_resources->GetAs<ImageData>(dst) : nullptr;
    if (!target)
        return false;
    return CopyImageDataRect(dst, src, srcX, srcY, 0, 0, target->Width(), target->Height());
}

void EngineGraphics::SaveImageData(int id, const char16_t* path)
{
    if (!path)
    {
        LogNullArgument(m_logger.get(), "SaveImageData", "wcs");
        return;
    }
    std::shared_ptr<ImageData> data = m_resources ? m_resources->GetAs<ImageData>(id) : nullptr;
    const Path target(path);
    if (!data || target.IsEmpty() || !m_fileSystem || !m_renderSystem)
        return;
    std::shared_ptr<IStream> stream = m_fileSystem->Open(target, kStreamWrite);
    if (!stream)
    {
        LogOperation(m_logger.get(), kLogError, "save_image_data",
                     u"Can't open '" + std::u16string(path) + u"' for write");
        return;
    }
    // The render system logs a picture it cannot encode or a file it cannot write.
    m_renderSystem->SaveTo(data->Data(), stream);
}

int EngineGraphics::ScreenCapture()
{
    LogOperation(m_logger.get(), kLogError, "ScreenCapture", u"Unimplemented");
    return ResourceDB::kNoResource;
}

// ---------------------------------------------------------------------------------------------
// Images

std::shared_ptr<Image> EngineGraphics::CreateTextureImage(const ImageData& data, int flags)
{
    if (!m_renderSystem || !data.Data())
        return nullptr;
    TextureParams params;
    params.flags = flags & 3;
    params.wrapU = 0;
    params.wrapV = 0;
    params.minFilter = 1;
    params.magFilter = 1;
    std::shared_ptr<ITexture> texture = m_renderSystem->CreateTexture(data.Data(), params);
    if (!texture)
        return nullptr;
    return std::make_shared<Image>(std::move(texture));
}

std::shared_ptr<Image> EngineGraphics::FindImage(int id) const
{
    return m_resources ? m_resources->GetAs<Image>(id) : nullptr;
}

int EngineGraphics::CreateImage(int imageDataId, int flags)
{
    std::shared_ptr<ImageData> data = m_resources ? m_resources->GetAs<ImageData>(imageDataId) : nullptr;
    if (!data)
        return ResourceDB::kNoResource;
    std::shared_ptr<Image> image = CreateTextureImage(*data, flags);
    if (!image)
    {
        LogOperation(m_logger.get(), kLogError, "CreateImage",
                     u"Failed to create image from '" + data->GetName() + u"' data");
        return ResourceDB::kNoResource;
    }
    image->SetName(u"From " + data->GetName());
    return m_resources->Register(std::move(image), u"", flags, ResourceDB::kNoResource);
}

int EngineGraphics::CreateImage(const char16_t* path, int flags)
{
    if (!path)
    {
        LogNullArgument(m_logger.get(), "CreateImage", "wcs");
        return ResourceDB::kNoResource;
    }
    if (!m_resources)
        return ResourceDB::kNoResource;
    const Path resolved = ResolveImagePath(path);
    std::vector<int> ids;
    m_resources->FindByName(resolved.Text(), ids);
    for (int id : ids)
    {
        if (m_resources->IsType(id, kResourceImage) && m_resources->GetFlags(id) == flags)
        {
            m_resources->AddRef(id);
            return id;
        }
    }
    if (m_fileSystem && !m_fileSystem->GetRoot().IsEmpty())
    {
        const int id = LoadImageFromAtlas(Path::Join(m_fileSystem->GetRoot(), resolved));
        if (id >= 0)
            return id;
    }
    const int id = LoadImageFromAtlas(resolved);
    if (id >= 0)
        return id;
    return LoadImageFile(resolved, flags);
}

int EngineGraphics::LoadImageFile(const Path& path, int flags)
{
    std::shared_ptr<ImageData> data = LoadData(path);
    if (!data)
        return ResourceDB::kNoResource;
    std::shared_ptr<Image> image = CreateTextureImage(*data, flags);
    if (!image)
        return ResourceDB::kNoResource;
    image->SetName(path.Text());
    return m_resources->Register(std::move(image), path.Text(), flags, ResourceDB::kNoResource);
}

int EngineGraphics::LoadImageFromAtlas(const Path& path)
{
    if (!m_atlasesEnabled)
        return ResourceDB::kNoResource;
    std::optional<AtlasMatch> match = m_atlas.Find(path);
    if (!match)
        return ResourceDB::kNoResource;

    // Each page is loaded once; its sub-images keep it alive through their parent link.
    const auto pageIndex = size_t(match->entry.page);
    if (m_pageImages.size() < m_atlas.Pages().size())
        m_pageImages.resize(m_atlas.Pages().size(), ResourceDB::kNoResource);
    int pageId = m_pageImages[pageIndex];
    if (pageId < 0 || !m_resources->Get(pageId))
    {
        pageId = LoadImageFile(match->page.texturePath, TextureParams::kStatic);
        if (pageId < 0)
        {
            LogOperation(m_logger.get(), kLogWarning, "load_image_from_atlas",
                         u"Can't load atlas image from '" + match->page.texturePath.Text() + u"'");
            return ResourceDB::kNoResource;
        }
        m_pageImages[pageIndex] = pageId;
    }
    std::shared_ptr<Image> page = FindImage(pageId);
    if (!page)
    {
        LogOperation(m_logger.get(), kLogWarning, "load_image_from_atlas", u"Wrong resource type");
        return ResourceDB::kNoResource;
    }
    const AtlasEntry& entry = match->entry;
    auto sub = std::make_shared<Image>(page->Texture(), entry.x, entry.y, entry.w, entry.h);
    return m_resources->Register(std::move(sub), path.Text(), TextureParams::kStatic, pageId);
}

bool EngineGraphics::UpdateImage(int imageId, int imageDataId)
{
    std::shared_ptr<Image> image = FindImage(imageId);
    std::shared_ptr<ImageData> data = m_resources ? m_resources->GetAs<ImageData>(imageDataId) : nullptr;
    if (!image || !data || !image->Texture())
        return false;
    return image->Texture()->Update(data->Data());
}

bool EngineGraphics::AddImageRef(int id)
{
    return m_resources && m_resources->IsType(id, kResourceImage) && m_resources->AddRef(id);
}

bool EngineGraphics::ReleaseImage(int id)
{
    return m_resources && m_resources->IsType(id, kResourceImage) && m_resources->Release(id);
}

bool EngineGraphics::GetImageSize(int id, int* width, int* height)
{
    std::shared_ptr<Image> image = FindImage(id);
    if (!image)
        return false;
    if (width)
        *width = image->Width();
    if (height)
        *height = image->Height();
    return true;
}

int EngineGraphics::GetImageFlags(int id)
{
    return m_resources && m_resources->IsType(id, kResourceImage) ? m_resources->GetFlags(id) : 0;
}

// ---------------------------------------------------------------------------------------------
// Cursor

void EngineGraphics::SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY)
{
    if (!m_platform)
    {
        LogOperation(m_logger.get(), kLogError, "SetCursorCustom", u"Platform not created");
        return;
    }
    auto [it, end] = m_cursors.equal_range(imageDataId);
    for (; it != end; ++it)
    {
        if (it->second.hotX == hotX && it->second.hotY == hotY)
        {
            m_platform->SetCursor(it->second.cursor);
            return;
        }
    }
    std::shared_ptr<ImageData> data = m_resources ? m_resources->GetAs<ImageData>(imageDataId) : nullptr;
    if (!data || !data->Data())
    {
        m_platform->SetCursor(nullptr);
        return;
    }
    const std::array<uint32_t, 4> masks = data->Data()->GetChannelMasks();
    CursorPixels pixels;
    pixels.width = data->Width();
    pixels.height = data->Height();
    pixels.pixels = data->Data()->GetData();
    pixels.redMask = masks[0];
    pixels.greenMask = masks[1];
    pixels.blueMask = masks[2];
    pixels.alphaMask = masks[3];
    std::shared_ptr<ICursor> cursor = m_platform->CreateCursor(pixels, hotX, hotY);
    if (!cursor)
        return;
    m_cursors.emplace(imageDataId, CursorEntry{cursor, hotX, hotY});
    m_platform->SetCursor(cursor);
}

bool EngineGraphics::HasCustomCursor()
{
    return m_platform && m_platform->HasCursor();
}

void EngineGraphics::ShowCursor(bool show)
{
    if (m_window)
        m_window->SetFlag(kWindowCursorShown, show);
}

bool EngineGraphics::IsCursorShown()
{
    return m_window && m_window->GetFlag(kWindowCursorShown);
}

// ---------------------------------------------------------------------------------------------
// Colour and drawing

void EngineGraphics::SetColor(int r, int g, int b, int a)
{
    auto component = [](int value) { return uint8_t(value < 0 ? 0 : value & 0xFF); };
    m_color = Color(component(r), component(g), component(b), component(a));
}

void EngineGraphics::SetColorRGB(int r, int g, int b)
{
    SetColor(r, g, b, 255);
}

void EngineGraphics::SetColorPacked(uint32_t argb)
{
    m_color = Color::FromARGB(argb);
}

void EngineGraphics::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a)
{
    if (r)
        *r = m_color.r;
    if (g)
        *g = m_color.g;
    if (b)
        *b = m_color.b;
    if (a)
        *a = m_color.a;
}

void EngineGraphics::DrawPoint(float x, float y)
{
    if (m_queue)
        m_queue->AddPoint(m_colorProgram, Vertex(x, y, 0, 0, m_color));
}

void EngineGraphics::DrawPointColored(float x, float y, uint32_t argb)
{
    if (m_queue)
        m_queue->AddPoint(m_colorProgram, Vertex(x, y, 0, 0, Color::FromARGB(argb)));
}

void EngineGraphics::DrawLine(float x1, float y1, float x2, float y2)
{
    if (m_queue)
        m_queue->AddLine(m_colorProgram, x1, y1, x2, y2, m_color);
}

void EngineGraphics::DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2)
{
    if (m_queue)
        m_queue->AddLine(m_colorProgram, Vertex(x1, y1, 0, 0, Color::FromARGB(argb1)),
                         Vertex(x2, y2, 0, 0, Color::FromARGB(argb2)));
}

void EngineGraphics::QueueImageQuad(const Image& image, float x, float y, float w, float h, float u0, float v0,
                                    float u1, float v1, int flip, bool rotate, float angle, float scaleX,
                                    float scaleY, float originX, float originY)
{
    if (!m_queue)
        return;
    float uL = image.MapU(u0), vT = image.MapV(v0), uR = image.MapU(u1), vB = image.MapV(v1);
    if (flip & 1)
        std::swap(uL, uR);
    if (flip & 2)
        std::swap(vT, vB);

    float px[4], py[4];
    if (!rotate)
    {
        px[0] = x, py[0] = y;
        px[1] = x + w, py[1] = y;
        px[2] = x + w, py[2] = y + h;
        px[3] = x, py[3] = y + h;
    }
    else
    {
        const float t = (360.0f - angle) * kDegreesToRadians;
        const float c = std::cos(t), s = std::sin(t);
        const float dxs[4] = {originX - w / 2, originX + w / 2, originX + w / 2, originX - w / 2};
        const float dys[4] = {originY - h / 2, originY - h / 2, originY + h / 2, originY + h / 2};
        for (int i = 0; i < 4; ++i)
        {
            px[i] = x + scaleX * c * dxs[i] + scaleY * s * dys[i];
            py[i] = y + scaleY * c * dys[i] - scaleX * s * dxs[i];
        }
    }
    m_queue->AddQuad(m_textureProgram, Vertex(px[0], py[0], uL, vT, m_color), Vertex(px[1], py[1], uR, vT, m_color),
                     Vertex(px[2], py[2], uR, vB, m_color), Vertex(px[3], py[3], uL, vB, m_color), image.Texture());
}

namespace
{
// Texture corners of a part of an image, in coordinates over the whole image.
void PartCorners(const Image& image, int srcX, int srcY, int srcW, int srcH, float& u0, float& v0, float& u1,
                 float& v1)
{
    const float w = float(image.Width()), h = float(image.Height());
    u0 = w > 0 ? float(srcX) / w : 0.0f;
    v0 = h > 0 ? float(srcY) / h : 0.0f;
    u1 = w > 0 ? float(int64_t(srcX) + srcW) / w : 0.0f;
    v1 = h > 0 ? float(int64_t(srcY) + srcH) / h : 0.0f;
}
} // namespace

void EngineGraphics::DrawImage(int image, float x, float y, int flip)
{
    if (std::shared_ptr<Image> img = FindImage(image))
        QueueImageQuad(*img, x, y, float(img->Width()), float(img->Height()), 0, 0, 1, 1, flip, false, 0, 1, 1, 0, 0);
}

void EngineGraphics::DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip)
{
    std::shared_ptr<Image> img = FindImage(image);
    if (!img)
        return;
    float u0, v0, u1, v1;
    PartCorners(*img, srcX, srcY, srcW, srcH, u0, v0, u1, v1);
    QueueImageQuad(*img, x, y, float(srcW), float(srcH), u0, v0, u1, v1, flip, false, 0, 1, 1, 0, 0);
}

void EngineGraphics::DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                                 float originY, int flip)
{
    if (std::shared_ptr<Image> img = FindImage(image))
        QueueImageQuad(*img, x, y, float(img->Width()), float(img->Height()), 0, 0, 1, 1, flip, true, angle, scaleX,
                       scaleY, originX, originY);
}

void EngineGraphics::DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip)
{
    DrawImageEx(image, x, y, angle, scaleX, scaleY, 0, 0, flip);
}

void EngineGraphics::DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY,
                                     float originX, float originY, int srcX, int srcY, int srcW, int srcH, int flip)
{
    std::shared_ptr<Image> img = FindImage(image);
    if (!img)
        return;
    float u0, v0, u1, v1;
    PartCorners(*img, srcX, srcY, srcW, srcH, u0, v0, u1, v1);
    QueueImageQuad(*img, x, y, float(srcW), float(srcH), u0, v0, u1, v1, flip, true, angle, scaleX, scaleY, originX,
                   originY);
}

void EngineGraphics::DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY,
                                          int srcX, int srcY, int srcW, int srcH, int flip)
{
    DrawImageRectEx(image, x, y, angle, scaleX, scaleY, 0, 0, srcX, srcY, srcW, srcH, flip);
}

void EngineGraphics::SetClipRect(int x, int y, int w, int h)
{
    if (!m_queue)
        return;
    const int64_t cx = std::max(x, 0), cy = std::max(y, 0);
    const int64_t cw = x < 0 ? int64_t(w) + x : w;
    const int64_t ch = y < 0 ? int64_t(h) + y : h;
    if (cw <= 0 || ch <= 0 || (cx == 0 && cy == 0 && cw == m_logicWidth && ch == m_logicHeight))
    {
        m_queue->ClearClip();
        return;
    }
    int64_t rx = cx, ry = cy, rw = cw, rh = ch;
    if (m_viewportActive)
    {
        const Point2i a = m_viewport.LogicToWindow(float(cx), float(cy));
        const Point2i b = m_viewport.LogicToWindow(float(cx + cw), float(cy + ch));
        rx = a.x, ry = a.y, rw = int64_t(b.x) - a.x, rh = int64_t(b.y) - a.y;
    }
    // Sizes beyond the 16-bit fields are held at their largest value rather than wrapped.
    m_queue->SetClip(ClipRect{ToU16(rx), ToU16(ry), ToU16(rw), ToU16(rh)});
}

void EngineGraphics::QueueUntextured(int corners, const float* xs, const float* ys, const uint32_t* colors)
{
    if (!m_queue || !xs || !ys)
        return;
    RenderVertex v[4];
    for (int i = 0; i < corners; ++i)
        v[i] = Vertex(xs[i], ys[i], 0, 0, colors ? Color::FromARGB(colors[i]) : m_color);
    if (corners == 3)
        m_queue->AddTriangle(m_colorProgram, v[0], v[1], v[2], nullptr);
    else
        m_queue->AddQuad(m_colorProgram, v[0], v[1], v[2], v[3], nullptr);
}

void EngineGraphics::QueueTextured(int corners, const float* xs, const float* ys, int image, const float* us,
                                   const float* vs, const uint32_t* colors)
{
    std::shared_ptr<Image> img = FindImage(image);
    if (!img || !m_queue || !xs || !ys || !us || !vs)
        return;
    RenderVertex v[4];
    for (int i = 0; i < corners; ++i)
        v[i] = Vertex(xs[i], ys[i], img->MapU(us[i]), img->MapV(vs[i]),
                      colors ? Color::FromARGB(colors[i]) : m_color);
    if (corners == 3)
        m_queue->AddTriangle(m_textureProgram, v[0], v[1], v[2], img->Texture());
    else
        m_queue->AddQuad(m_textureProgram, v[0], v[1], v[2], v[3], img->Texture());
}

void EngineGraphics::DrawTriangle(const float* xs, const float* ys)
{
    QueueUntextured(3, xs, ys, nullptr);
}

void EngineGraphics::DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    QueueTextured(3, xs, ys, image, us, vs, nullptr);
}

void EngineGraphics::DrawQuad(const float* xs, const float* ys)
{
    QueueUntextured(4, xs, ys, nullptr);
}

void EngineGraphics::DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    QueueTextured(4, xs, ys, image, us, vs, nullptr);
}

void EngineGraphics::DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors)
{
    if (colors)
        QueueUntextured(3, xs, ys, colors);
}

void EngineGraphics::DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us,
                                                 const float* vs, const uint32_t* colors)
{
    if (colors)
        QueueTextured(3, xs, ys, image, us, vs, colors);
}

void EngineGraphics::DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors)
{
    if (colors)
        QueueUntextured(4, xs, ys, colors);
}

void EngineGraphics::DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us,
                                             const float* vs, const uint32_t* colors)
{
    if (colors)
        QueueTextured(4, xs, ys, image, us, vs, colors);
}

void EngineGraphics::DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount,
                                      const uint16_t* indices, uint16_t indexCount)
{
    if (!vertices)
    {
        LogNullArgument(m_logger.get(), "DrawBatchIndexed", "vertices");
        return;
    }
    if (!indices)
    {
        LogNullArgument(m_logger.get(), "DrawBatchIndexed", "indexes");
        return;
    }
    if (vertexCount <= 0 || indexCount == 0 || !m_queue)
        return;
    if (kind < 0 || kind > 5)
    {
        LogInvalidArgument(m_logger.get(), "DrawBatchIndexed", "type", kind);
        return;
    }

    std::shared_ptr<Image> img = FindImage(image);
    const std::shared_ptr<IShader>& program = img ? m_textureProgram : m_colorProgram;
    std::shared_ptr<ITexture> texture = img ? img->Texture() : nullptr;

    m_batchVertices.resize(size_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
    {
        const BatchVertex& in = vertices[i];
        const float u = img ? img->MapU(in.u) : in.u;
        const float v = img ? img->MapV(in.v) : in.v;
        m_batchVertices[size_t(i)] = Vertex(in.x, in.y, u, v, Color::FromARGB(in.color));
    }

    // Primitives are expanded into separate ones. A primitive naming a vertex the caller did not
    // pass is left out; the first such index is logged once per run, since a faulty batch is
    // usually drawn every frame and its lines would crowd the event queue.
    const uint32_t count = indexCount;
    int badIndex = -1;
    m_batchPrimitives.clear();
    auto addPrimitive = [&](std::initializer_list<uint32_t> slots) {
        for (uint32_t slot : slots)
        {
            if (indices[slot] >= uint32_t(vertexCount))
            {
                if (badIndex < 0)
                    badIndex = indices[slot];
                return;
            }
        }
        for (uint32_t slot : slots)
            m_batchPrimitives.push_back(m_batchVertices[indices[slot]]);
    };
    switch (kind)
    {
    case 0:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({i});
        break;
    case 1:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({2 * i, 2 * i + 1});
        break;
    case 2:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({i, i + 1});
        break;
    case 3:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({3 * i, 3 * i + 1, 3 * i + 2});
        break;
    case 4:
        for (uint32_t i = 0; i < count; ++i)
        {
            if (i % 2 == 0)
                addPrimitive({i, i + 1, i + 2});
            else
                addPrimitive({i, i + 2, i + 1});
        }
        break;
    default:
        for (uint32_t i = 0; i < count; ++i)
            addPrimitive({0, i + 1, i + 2});
        break;
    }
    if (badIndex >= 0 && !m_badIndexLogged)
    {
        m_badIndexLogged = true;
        LogInvalidArgument(m_logger.get(), "DrawBatchIndexed", "indexes", badIndex);
    }

    const auto n = uint32_t(m_batchPrimitives.size());
    if (n == 0)
        return;
    if (kind == 0)
        m_queue->AddPoints(program, m_batchPrimitives.data(), n);
    else if (kind <= 2)
        m_queue->AddLines(program, m_batchPrimitives.data(), n / 2);
    else
        m_queue->AddTriangles(kTopologyTriangleList, program, m_batchPrimitives.data(), n, texture);
}

void EngineGraphics::DrawDebugOverlay()
{
    if (!m_queue)
        return;
    m_queue->ClearClip();
    const float w = m_logicWidth, h = m_logicHeight;
    if ((m_debugDrawFlags & 1) && m_logicWidth > 0)
    {
        m_queue->AddLine(m_colorProgram, 0, 3, float(m_renderedFrames % m_logicWidth), 3, Color(255, 0, 255, 255));
        m_queue->AddLine(m_colorProgram, 0, 5, float(m_updateFrames % m_logicWidth), 5, Color(255, 255, 0, 255));
    }
    if (m_debugDrawFlags & 4)
    {
        // The rectangles are gathered first: the lines below grow the batch list being read.
        m_overlayClips.clear();
        for (const RenderBatch& batch : m_queue->Batches())
            if (batch.kind == kBatchSetClip)
                m_overlayClips.push_back(batch.clip);
        const Color magenta(255, 0, 255, 255);
        for (const ClipRect& clip : m_overlayClips)
        {
            float x0 = clip.x, y0 = clip.y, x1 = float(clip.x + clip.width), y1 = float(clip.y + clip.height);
            if (m_viewportActive)
            {
                const Point2i a = m_viewport.WindowToLogic(x0, y0);
                const Point2i b = m_viewport.WindowToLogic(x1, y1);
                x0 = float(a.x), y0 = float(a.y), x1 = float(b.x), y1 = float(b.y);
            }
            m_queue->AddLine(m_colorProgram, x0, y0, x1, y0, magenta);
            m_queue->AddLine(m_colorProgram, x0, y1, x1, y1, magenta);
            m_queue->AddLine(m_colorProgram, x0, y0, x0, y1, magenta);
            m_queue->AddLine(m_colorProgram, x1, y0, x1, y1, magenta);
        }
    }
    if (m_debugDrawFlags & 2)
    {
        const Color green(0, 255, 0, 255);
        m_queue->AddLine(m_colorProgram, 1, 1, w, 1, green);
        m_queue->AddLine(m_colorProgram, w, 1, w, h, green);
        m_queue->AddLine(m_colorProgram, w, h, 1, h, green);
        m_queue->AddLine(m_colorProgram, 1, h, 1, 1, green);
        m_queue->AddLine(m_colorProgram, 1, 1, w, h, green);
        m_queue->AddLine(m_colorProgram, w, 1, 1, h, green);
    }
}
} // namespace Tarnex
