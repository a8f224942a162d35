// Video modes, the letterboxed viewport and the render transform.
#include "Tarnex/src/Graphics/VideoMode.h"

#include "Tarnex/portable/Matrix4.h"
#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/GraphicsHelpers.h"
#include "Tarnex/src/Graphics/Letterbox.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Render/IRenderSystem.h"

#include <algorithm>

namespace Tarnex
{
// Keeps the logic size, the window size and the video flags in step, and derives from them the
// viewport and the matrices used for drawing. SetVideoMode turns a request into sizes and flags
// for ApplyVideoMode, while FollowWindowSize picks up a size the window has taken by itself. With
// a render system present, both reset it first, then call UpdateRenderMatrix, and post the resize
// event last, once sizes and transform agree. The display modes are a separate sorted list, read
// by index.
void VideoMode::ReadDisplayModes()
{
    m_displayModes.clear();
    if (m_context.platform)
        m_context.platform->GetDisplayModes(m_displayModes);
    // Depth decides first, then area: at equal depth 1680x1050 (1764000 pixels) comes before
    // 1920x1080 (2073600). The products are taken in 64 bits so that large sizes can't overflow.
    // Modes equal in both keep no particular order, as std::sort is not stable.
    std::sort(m_displayModes.begin(), m_displayModes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.bitsPerPixel != b.bitsPerPixel)
            return a.bitsPerPixel < b.bitsPerPixel;
        return int64_t(a.width) * a.height < int64_t(b.width) * b.height;
    });
}

// Works from the stored sizes and flags, so these must be up to date before the call. It may
// change the logic size as well as the viewport.
void VideoMode::UpdateRenderMatrix()
{
    if (m_logicWidth == m_windowWidth && m_logicHeight == m_windowHeight)
    {
        m_viewportActive = false;
    }
    else if (!(m_videoFlags & kFullscreen))
    {
        // In a window nothing is scaled: the logic size gives way to the window's. A request for
        // logic 800x600 in a 1024x768 window therefore ends with a logic size of 1024x768.
        m_logicWidth = m_windowWidth;
        m_logicHeight = m_windowHeight;
        m_viewportActive = false;
    }
    else
    {
        // Only full screen with differing sizes gets here; the logic size is kept and the picture
        // is fitted into the window.
        const Letterbox fit = Letterbox::Fit(m_windowWidth, m_windowHeight, m_logicWidth, m_logicHeight);
        m_viewport = Viewport(fit.x, fit.y, fit.width, fit.height, fit.scale);
        m_viewportActive = true;
    }
    if (!m_viewportActive)
        m_viewport = Viewport(0, 0, m_logicWidth, m_logicHeight, 1.0f);
    // Done before the render system is checked, so the event queue gets the new viewport even when
    // there is nothing to draw with.
    if (m_context.events)
        m_context.events->SetViewport(m_viewport);
    IRenderSystem* render = m_context.renderSystem.get();
    if (!render)
    {
        LogOperation(m_context.logger.get(), kLogWarning, "update_render_matrix", u"Render is null");
        return;
    }
    const Matrix4 model = m_viewportActive ? Matrix4::Scale(m_viewport.scale) *
                                                 Matrix4::Translation(float(m_viewport.x), float(m_viewport.y), 0.0f)
                                           : Matrix4::Identity();
    render->SetMatrix(kMatrixModel, model);
    render->SetMatrix(kMatrixView, Matrix4::LookAt({0.0f, 0.0f, -35.0f}, {0.0f, 0.0f, 0.0f}));
    // The projection spans the window, not the logic size; the model matrix above carries the
    // letterbox's scale and offset.
    render->SetMatrix(kMatrixProjection,
                      Matrix4::Ortho(0.0f, 0.0f, float(m_windowWidth), float(m_windowHeight), 0.0f, 1000.0f, 0.0f));
}

void VideoMode::ApplyVideoMode(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth, uint16_t logicHeight,
                               uint16_t flags)
{
    // Only the low byte of the flags counts as a change; a call that differs just in the high byte
    // returns here and leaves the stored flags as they were.
    if (windowWidth == m_windowWidth && windowHeight == m_windowHeight && logicWidth == m_logicWidth &&
        logicHeight == m_logicHeight && (flags & 0xFF) == (m_videoFlags & 0xFF))
        return;
    ILogger* logger = m_context.logger.get();
    if (logicWidth != m_logicWidth || logicHeight != m_logicHeight)
    {
        m_logicWidth = logicWidth;
        m_logicHeight = logicHeight;
        LogAtSource(logger, kLogInfo, u"Set logic screen size to " + SizeText(logicWidth, logicHeight));
    }
    if (windowWidth != m_windowWidth || windowHeight != m_windowHeight)
    {
        m_windowWidth = windowWidth;
        m_windowHeight = windowHeight;
        LogAtSource(logger, kLogInfo, u"Set native screen size to " + SizeText(windowWidth, windowHeight));
    }
    m_videoFlags = flags;
    if (IWindow* window = m_context.window.get())
    {
        const bool fullscreen = IsFullscreenOnly() || (flags & kFullscreen) != 0;
        window->SetSize(m_windowWidth, m_windowHeight);
        window->SetFlag(kWindowFullscreen, fullscreen);
        // The window may not take exactly the size asked for, so its own answer is stored. The
        // reset and the matrices below then use the real size, and FollowWindowSize doesn't see a
        // difference that is merely left over from this call.
        m_windowWidth = window->GetWidth();
        m_windowHeight = window->GetHeight();
    }
    if (m_context.renderSystem)
    {
        m_context.renderSystem->Reset(RenderResolution{m_windowWidth, m_windowHeight, m_videoFlags});
        UpdateRenderMatrix();
        if (m_context.events)
            m_context.events->PostWindow(kWindowResized);
    }
}

// Compares the window's current size with the stored one, so a second call without a further
// resize returns false and resets nothing. The flags stay as they are; in windowed mode the logic
// size follows through UpdateRenderMatrix.
bool VideoMode::FollowWindowSize()
{
    if (!m_context.window || !m_context.renderSystem)
        return false;
    const uint16_t width = m_context.window->GetWidth();
    const uint16_t height = m_context.window->GetHeight();
    if (width == m_windowWidth && height == m_windowHeight)
        return false;
    m_windowWidth = width;
    m_windowHeight = height;
    m_context.renderSystem->Reset(RenderResolution{m_windowWidth, m_windowHeight, m_videoFlags});
    UpdateRenderMatrix();
    if (m_context.events)
        m_context.events->PostWindow(kWindowResized);
    return true;
}

void VideoMode::SetGraphicsScale(float)
{
    LogAtSource(m_context.logger.get(), kLogError, u"SetGraphicsScale not implemented");
}

void VideoMode::SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed)
{
    if (logicWidth <= 0 || logicHeight <= 0)
    {
        LogOperation(m_context.logger.get(), kLogError, "SetVideoMode", u"Arguments 'width, height' is invalid");
        return;
    }
    // Starting from the current flags keeps the other bits, such as vsync; only the full-screen
    // bit is decided here.
    uint16_t flags = uint16_t(m_videoFlags | kFullscreen);
    if (windowed && !IsFullscreenOnly())
        flags = uint16_t(flags & ~kFullscreen);
    // A window size below 1 means "same as the logic size", each side on its own: logic 800x600
    // with window 1024x0 gives 1024x600.
    int width = windowWidth >= 1 ? windowWidth : logicWidth;
    int height = windowHeight >= 1 ? windowHeight : logicHeight;
    // Full screen ignores the window size asked for and takes the primary display's.
    if ((flags & kFullscreen) || UsesDesktopResolution())
    {
        const DisplaySize desktop = m_context.platform ? m_context.platform->GetPrimaryDisplay() : DisplaySize{};
        width = desktop.width;
        height = desktop.height;
    }
    // ApplyVideoMode takes 16-bit sizes, and a plain conversion would wrap: 70000 would become
    // 4464.
    ApplyVideoMode(ClampToU16(width), ClampToU16(height), ClampToU16(logicWidth), ClampToU16(logicHeight), flags);
}

void VideoMode::SetVideoModeFlags(int width, int height, bool windowed) { SetVideoMode(width, height, 0, 0, windowed); }

// Null pointers are skipped, so a caller can ask for just one value. After a windowed
// UpdateRenderMatrix the size given here equals the window's.
void VideoMode::GetVideoMode(int* width, int* height, int* windowed) const
{
    if (width)
        *width = m_logicWidth;
    if (height)
        *height = m_logicHeight;
    if (windowed)
        *windowed = (m_videoFlags & kFullscreen) ? 0 : 1;
}

void VideoMode::GetWindowSize(int* width, int* height, int* windowed) const
{
    if (width)
        *width = m_windowWidth;
    if (height)
        *height = m_windowHeight;
    if (windowed)
        *windowed = (m_videoFlags & kFullscreen) ? 0 : 1;
}

void VideoMode::GetDesktopSize(int* width, int* height) const
{
    const DisplaySize desktop = m_context.platform ? m_context.platform->GetPrimaryDisplay() : DisplaySize{};
    if (width)
        *width = desktop.width;
    if (height)
        *height = desktop.height;
}

// The index follows the sorted order, so 0 is the smallest mode of the lowest depth. An index out
// of range returns false and leaves the outputs untouched.
bool VideoMode::GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel) const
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
} // namespace Tarnex
