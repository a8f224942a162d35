// Stand-ins for the graphics tests: a render system that records what it is asked to do, a
// window and a platform without a screen, and a headless engine graphics over SDL's software
// renderer whose frames can be read back.
#pragma once

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Platform/SDL2/SDL2Platform.h"
#include "Tarnex/src/Render/AbstractIndexBuffer.h"
#include "Tarnex/src/Render/AbstractTexture.h"
#include "Tarnex/src/Render/AbstractTextureData.h"
#include "Tarnex/src/Render/AbstractVertexBuffer.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/IShader.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/Tarnex/Render/FrameDump.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/support/RecordingLogger.h"

#include "Tarnex/src/IO/POSIX/POSIXFileStream.h"
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace gfxtest
{
using namespace Tarnex;

// The shared recording logger, counting lines by a piece of their UTF-8 text.
class Logger final : public testsupport::RecordingLogger
{
public:
    // Counts lines, not occurrences: a line holding the piece twice adds one, and an empty piece
    // matches any line. Log text is wide, so it is converted to UTF-8 before the search.
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const Line& line : lines)
            if (WideToUtf8String(line.text).find(part) != std::string::npos)
                ++n;
        return n;
    }
};

// Plain pixel storage for tests that need no real picture: the buffer starts zeroed and rectangle
// copies are refused, so tests of copying have to run on HeadlessGraphics instead.
class FakeTextureData final : public AbstractTextureData
{
public:
    // Four bytes per pixel, with the factors widened to size_t first so that the product is not
    // formed in int; a 16 by 8 picture gets 512 bytes.
    FakeTextureData(int w, int h) : AbstractTextureData(w, h), m_pixels(size_t(w) * size_t(h) * 4, 0) {}
    TextureFormat GetFormat() const override { return TextureFormat::BGRA8; }
    uint8_t* GetData() override { return m_pixels.data(); }
    const uint8_t* GetData() const override { return m_pixels.data(); }
    bool CopyRect(const TextureRect&, const ITextureData&, int, int) override { return false; }
    // The copy constructor duplicates the pixel vector, so writing to the clone leaves this
    // picture as it was.
    std::shared_ptr<ITextureData> Clone() const override { return std::make_shared<FakeTextureData>(*this); }

private:
    std::vector<uint8_t> m_pixels;
};

class FakeTexture final : public AbstractTexture
{
public:
    FakeTexture(const TextureParams& params, int w, int h) : AbstractTexture(params, w, h) {}
    bool Update(const std::shared_ptr<ITextureData>& data) override
    {
        // Null data is answered with false before its size is read. Data of exactly the texture's
        // size is accepted, but its pixels are not kept.
        return data && data->GetWidth() == m_width && data->GetHeight() == m_height;
    }
};

// Keeps the vertices of the latest update, so that a test can compare them with the geometry it
// expects.
class FakeVertexBuffer final : public AbstractVertexBuffer
{
public:
    explicit FakeVertexBuffer(const BufferParams& params) : AbstractVertexBuffer(params) {}
    void Update(const void* data, int count, int first) override
    {
        ++updates;
        // The count grows to cover the highest vertex written and does not shrink: with a count of
        // 4, writing 3 vertices from position 2 makes it 5.
        if (first + count > m_params.count)
            m_params.count = first + count;
        const auto* v = static_cast<const RenderVertex*>(data);
        // Replaces the list instead of merging at first, so vertices[0] is the first vertex of the
        // latest update wherever that update began in the buffer.
        vertices.assign(v, v + count);
    }
    int updates = 0;
    std::vector<RenderVertex> vertices;
};

// Holds the 16-bit indices of the latest update, which RecordingRenderSystem reads back when a
// draw selects a range of this buffer.
class FakeIndexBuffer final : public AbstractIndexBuffer
{
public:
    explicit FakeIndexBuffer(const BufferParams& params) : AbstractIndexBuffer(params) {}
    void Update(const void* data, int count, int first) override
    {
        if (first + count > m_params.count)
            m_params.count = first + count;
        const auto* i = static_cast<const uint16_t*>(data);
        indices.assign(i, i + count);
    }
    std::vector<uint16_t> indices;
};

class FakeShader final : public IShader
{
};

// Keeps every draw it is given, with the state, texture and vertex range of each.
class RecordingRenderSystem final : public IRenderSystem
{
public:
    // One submitted draw. The Set calls fill in a pending Draw and Submit appends it to the list.
    // The vertices are not copied here: first and count give their range in the vertex buffer.
    struct Draw
    {
        RenderState state;
        std::shared_ptr<ITexture> texture;
        int first = 0, count = 0;
        // The indices of an indexed draw, counting from the first vertex.
        std::vector<uint16_t> indices;
        std::shared_ptr<IShader> program;
    };

    int GetRendererType() const override { return 0; }
    void Reset(const RenderResolution& resolution) override
    {
        // The count tells a repeated reset to the same resolution from no reset at all, which the
        // stored resolution could not show.
        ++resets;
        m_resolution = resolution;
    }
    RenderResolution GetResolution() const override { return m_resolution; }
    void SetDebugFlags(int) override {}
    int GetDebugFlags() const override { return 0; }
    int GetMaxTextureSize() const override { return 4096; }
    // A test clears beginAnswer to act as a renderer that cannot start a frame.
    bool BeginFrame(uint32_t) override { return beginAnswer; }
    // Increments before returning, so the first finished frame is number 1.
    uint32_t EndFrame() override { return ++frames; }
    RenderStats GetStats() const override { return stats; }
    void SetViewScissor(const ScissorRect& rect) override { viewScissor = rect; }
    // The kind indexes a three-element array unchecked, so it has to be 0, 1 or 2.
    void SetMatrix(int kind, const Matrix4& matrix) override { matrices[kind] = matrix; }
    Matrix4 GetMatrix(int kind) const override { return matrices[kind]; }
    void SetState(const RenderState& state) override { m_pending.state = state; }
    void SetVertexBuffer(const RenderVertex*, int) override {}
    // Records the range without the buffer it belongs to; the buffer made last stays reachable
    // through vertexBuffer.
    void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>&, int first, int count) override
    {
        m_pending.first = first;
        m_pending.count = count;
    }
    void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>&) override {}
    // Copies the indices at once, so the recorded draw stays right after the caller reuses or
    // frees its array.
    void SetIndexBuffer(const uint16_t* data, int count) override { m_pending.indices.assign(data, data + count); }
    void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>& buffer, int first, int count) override
    {
        // The cast is unchecked: the buffer has to be non-null and made by this class's
        // CreateIndexBuffer.
        const auto& all = static_cast<const FakeIndexBuffer&>(*buffer).indices;
        // The range has to lie inside the stored indices: first 6 with count 6 needs at least 12
        // of them.
        m_pending.indices.assign(all.begin() + first, all.begin() + first + count);
    }
    void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>&) override {}
    void SetTexture(const std::shared_ptr<ITexture>& texture) override { m_pending.texture = texture; }
    void Submit(const std::shared_ptr<IShader>& shader) override
    {
        m_pending.program = shader;
        draws.push_back(m_pending);
        // Clearing the pending draw means that nothing carries over. A draw submitted without
        // setting a texture is recorded with a null one, not with that of the draw before it.
        m_pending = {};
    }
    std::shared_ptr<ITextureData> CreateData(int w, int h) override { return std::make_shared<FakeTextureData>(w, h); }
    std::shared_ptr<ITextureData> LoadData(const std::shared_ptr<IStream>&, bool) override { return nullptr; }
    bool SaveTo(const std::shared_ptr<ITextureData>&, const std::shared_ptr<IStream>&) override { return false; }
    std::shared_ptr<IShader> CreateShader(int) override { return std::make_shared<FakeShader>(); }
    std::shared_ptr<ITexture> CreateTexture(const std::shared_ptr<ITextureData>& data,
                                            const TextureParams& params) override
    {
        // Reads the size from the data, which therefore may not be null; the pixels are dropped.
        return std::make_shared<FakeTexture>(params, data->GetWidth(), data->GetHeight());
    }
    std::shared_ptr<IVertexBuffer> CreateVertexBuffer(const BufferParams& params) override
    {
        // Kept so that a test can look at the vertices written. Creating another buffer replaces
        // this pointer, though the earlier buffer lives on while its user holds it.
        vertexBuffer = std::make_shared<FakeVertexBuffer>(params);
        return vertexBuffer;
    }
    std::shared_ptr<IIndexBuffer> CreateIndexBuffer(const BufferParams& params) override
    {
        return std::make_shared<FakeIndexBuffer>(params);
    }

    std::vector<Draw> draws;
    std::shared_ptr<FakeVertexBuffer> vertexBuffer;
    RenderStats stats;
    ScissorRect viewScissor;
    Matrix4 matrices[3];
    bool beginAnswer = true;
    int resets = 0;
    uint32_t frames = 0;

private:
    RenderResolution m_resolution;
    Draw m_pending;
};

// A window that takes any size unless it is told to stick to one (as a full-screen window on
// a fixed display would).
class FakeWindow final : public AbstractWindow
{
public:
    using AbstractWindow::SetSize;
    void* GetHandle() override { return nullptr; }
    uint16_t GetWidth() override { return width; }
    uint16_t GetHeight() override { return height; }
    void SetSize(uint16_t w, uint16_t h) override
    {
        // The comma operator puts both assignments under the one condition, so a fixed window
        // keeps its width and height alike. The caller learns of it by reading the size back.
        if (!fixedSize)
            width = w, height = h;
    }
    void SetTitle(const std::u32string& text) override { title = text; }
    const std::u32string& GetTitle() override { return title; }
    void SetFlags(uint32_t mask) override { flags = mask; }
    uint32_t GetFlags() override { return flags; }
    // Changes the bits of flag and leaves the rest: from 6, switching 2 off gives 4 and switching
    // 1 on gives 7.
    void SetFlag(uint32_t flag, bool on) override { flags = on ? flags | flag : flags & ~flag; }
    bool GetFlag(uint32_t flag) override { return (flags & flag) != 0; }

    uint16_t width = 800, height = 600;
    uint32_t flags = kWindowVisible | kWindowCursorShown;
    bool fixedSize = false;
    std::u32string title;
};

class FakeCursor final : public AbstractCursor
{
};

class FakePlatform final : public AbstractPlatform
{
public:
    DisplaySize GetPrimaryDisplay() override { return desktop; }
    // Appends without clearing, so entries already in the list stay in front of these modes.
    void GetDisplayModes(std::vector<DisplayMode>& out) override { out.insert(out.end(), modes.begin(), modes.end()); }
    std::optional<PowerInfo> GetPowerInfo() override { return std::nullopt; }
    // No window comes from here; RecordingGraphics hands its own FakeWindow to the graphics.
    std::shared_ptr<IWindow> NewWindow(const std::u32string&, WindowSize, uint32_t) override { return nullptr; }
    void SetCursor(const std::shared_ptr<ICursor>& c) override { cursor = c; }
    bool HasCursor() override { return cursor != nullptr; }
    // Keeps the pixels and hot spot of the latest cursor, so a test can check the picture that was
    // passed without a real cursor existing.
    std::shared_ptr<ICursor> CreateCursor(const CursorPixels& pixels, int hotX, int hotY) override
    {
        ++cursorsMade;
        lastPixels = pixels;
        lastHot = {hotX, hotY};
        return std::make_shared<FakeCursor>();
    }
    std::shared_ptr<ICursor> CreateSystemCursor(int) override { return nullptr; }

    DisplaySize desktop{1920, 1080};
    std::vector<DisplayMode> modes;
    std::shared_ptr<ICursor> cursor;
    int cursorsMade = 0;
    CursorPixels lastPixels;
    std::pair<int, int> lastHot;
};

// Engine graphics over the recording render system, a fake window and a fake platform.
class RecordingGraphics : public ::testing::Test
{
protected:
    // The shared services come first because the graphics takes them in its constructor. No file
    // system is passed, so tests on this fixture work with pictures made in memory, as MakeImage
    // does.
    void SetUp() override
    {
        logger = std::make_shared<Logger>();
        resources = std::make_shared<ResourceDB>(logger);
        platform = std::make_shared<FakePlatform>();
        events = std::make_shared<EventQueue>();
        window = std::make_shared<FakeWindow>();
        graphics = std::make_unique<EngineGraphics>(logger, resources, nullptr, platform, events);
        graphics->InitGraphics();
        graphics->SetWindow(window);
        render = std::make_shared<RecordingRenderSystem>();
        // A failure here leaves SetUp before the matrix is computed without a renderer, and Google
        // Test then skips the test body.
        ASSERT_TRUE(graphics->AttachRenderSystem(render));
        graphics->Video().UpdateRenderMatrix();
    }

    // A registered image of the given size on a texture of its own.
    int MakeImage(int w, int h)
    {
        const int data = graphics->Pictures().CreateImageData(w, h);
        const int image = graphics->Images().CreateImage(data, 0);
        // Creating the data gave this function one reference. It is returned once the image
        // exists, so the caller has just the image handle to look after.
        graphics->Pictures().ReleaseImageData(data);
        return image;
    }

    std::shared_ptr<Logger> logger;
    std::shared_ptr<ResourceDB> resources;
    std::shared_ptr<FakePlatform> platform;
    std::shared_ptr<EventQueue> events;
    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<RecordingRenderSystem> render;
    // Declared last and so destroyed first, while the fixture still holds the renderer, window and
    // resources it works with.
    std::unique_ptr<EngineGraphics> graphics;
};

using pixeltest::PixelAt;

// The default tolerance of 3 leaves room for rounding where colours are blended.
inline ::testing::AssertionResult Near(Color actual, Color expected, int tolerance = 3)
{
    return pixeltest::Near(actual, expected, tolerance);
}

// Engine graphics on SDL's dummy video driver with the software renderer, in a fresh working
// folder whose files the engine's file system reads and writes.
class HeadlessGraphics : public ::testing::Test
{
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override
    {
        // SDL counts the starts of a subsystem, so this call is paired with the quit in TearDown.
        // Video has to be running before the window is made.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        logger = std::make_shared<Logger>();
        resources = std::make_shared<ResourceDB>(logger);
        fileSystem = std::make_shared<FileSystem>();
        fileSystem->SetProvider(std::make_shared<POSIXFileProvider>(logger));
        platform = std::make_shared<SDL2Platform>(logger);
        window = platform->NewWindow(U"graphics test", WindowSize{kWidth, kHeight}, 0);
        // The window's handle is needed for the renderer below, so going on without a window is
        // pointless.
        ASSERT_NE(window, nullptr);
        graphics = std::make_unique<EngineGraphics>(logger, resources, fileSystem, platform, nullptr);
        graphics->InitGraphics();
        graphics->SetWindow(window);
        graphics->Video().SetVideoMode(kWidth, kHeight, kWidth, kHeight, true);
        // The render system the engine's platform module makes for a window.
        RenderOptions options;
        options.backBufferCount = 2;
        // The video mode is set beforehand because the low byte of the resulting flags goes to the
        // renderer. The cast relies on the window coming from SDL2Platform, whose handle is an SDL
        // window.
        ASSERT_TRUE(graphics->AttachRenderSystem(SDLRenderSystem::Create(
            uint8_t(graphics->Video().VideoFlags() & 0xFF), kRenderApiAuto, RenderAdapter{}, options,
            static_cast<SDL_Window*>(window->GetHandle()), std::make_shared<DummyProfiler>(),
            std::make_shared<ProxyLogger>(u"[Render] ", logger))));
        graphics->Video().UpdateRenderMatrix();
    }

    void TearDown() override
    {
        // Order matters: resources go while the renderer they were made on still exists, then the
        // graphics, the window and the platform. SDL's video stops last because the window depends
        // on it.
        resources->ReleaseAll();
        graphics.reset();
        window.reset();
        platform.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // An unchecked cast that holds because SetUp attached an SDLRenderSystem; not for use before
    // that.
    SDLRenderSystem& Sdl() { return static_cast<SDLRenderSystem&>(*graphics->RenderSystem()); }

    // Flushes the frame being drawn, presents it and reads it back.
    std::shared_ptr<ITextureData> FinishFrame()
    {
        // The caller has to have begun the frame. Queued draws must reach the renderer before the
        // frame ends, and the picture is read back after that, so these four calls keep this
        // order.
        graphics->Overlay().DrawDebugOverlay();
        graphics->FlushQueue();
        graphics->EndFrame();
        auto frame = Sdl().ReadFrame();
        // A non-fatal check, because Google Test's ASSERT macros do not compile in a function that
        // returns a value. The caller can therefore still receive null.
        EXPECT_NE(frame, nullptr);
        pixeltest::DumpFrameIfAsked(Sdl(), frame, m_frames);
        return frame;
    }

    // A picture of one colour as registered image data.
    int SolidImageData(int w, int h, uint32_t argb)
    {
        const int id = graphics->Pictures().CreateImageData(w, h);
        uint32_t* pixels = graphics->Pictures().GetImageDataPixels(id);
        // Rows are packed without gaps, so a single index covers the picture. A colour is written
        // as 0xAARRGGBB: 0xFFFF0000 is opaque red. The caller has to release the handle.
        for (int i = 0; i < w * h; ++i)
            pixels[i] = argb;
        return id;
    }

    // Declared first, so the folder is set up before the other members and removed after they are
    // gone.
    iotest::WorkingFolder work;
    int m_frames = 0;
    std::shared_ptr<Logger> logger;
    std::shared_ptr<ResourceDB> resources;
    std::shared_ptr<FileSystem> fileSystem;
    std::shared_ptr<SDL2Platform> platform;
    std::shared_ptr<IWindow> window;
    std::unique_ptr<EngineGraphics> graphics;
};
} // namespace gfxtest
