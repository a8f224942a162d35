// Engine-held CPU pictures.
#include "framework/engImageData.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engTextConv.h"

#include <algorithm>

// Wraps a picture the engine holds in main memory behind a handle. Each constructor obtains a
// handle, by loading a name or by asking for a size, and Init then turns it into the loaded flag
// and the pixel size. Pixel access is counted: the first lock opens it in the engine and the
// matching last unlock closes it, so Fill and GetPixel may run inside a caller's own lock. Release
// closes what is still open before it gives the handle back.
engImageData::engImageData(const std::string& name) : engImageData(engTextConv::Instance()->ToWide(name)) {}

engImageData::engImageData(const std::u16string& name) : m_name(name)
{
    if (IEngine* engine = engGetEngine())
        m_handle = engine->LoadImageData(m_name.c_str());
    Init();
}

engImageData::engImageData(int32_t width, int32_t height)
{
    if (IEngine* engine = engGetEngine())
        m_handle = engine->CreateImageData(width, height);
    Init();
}

engImageData::~engImageData() { engImageData::Release(); }

void engImageData::Init()
{
    if (IsLoaded())
        return;
    m_loaded = m_handle >= 0 ? 1 : 0;
    if (!m_loaded)
        return;
    IEngine* engine = engGetEngine();
    // A handle whose size can't be read stays loaded at 0 by 0: Fill then writes no pixels and
    // GetPixel treats every point as outside.
    if (!engine || !engine->GetImageDataSize(m_handle, &m_width, &m_height))
        m_width = m_height = 0;
}

void engImageData::Release()
{
    if (!IsLoaded())
        return;
    IEngine* engine = engGetEngine();
    // The engine was locked once however high the count is, so three open locks still need a
    // single unlock, and it must come while the handle is valid.
    if (m_lockCount > 0 && engine)
        engine->UnlockImageDataPixels(m_handle);
    m_pixels = nullptr;
    m_lockCount = 0;
    m_loaded = 0;
    if (engine)
        engine->ReleaseImageData(m_handle);
    m_handle = -1;
    m_width = m_height = 0;
    m_name.clear();
}

uint32_t* engImageData::LockPixels()
{
    if (!IsLoaded())
        return nullptr;
    if (m_lockCount == 0)
    {
        IEngine* engine = engGetEngine();
        m_pixels = engine ? engine->GetImageDataPixels(m_handle) : nullptr;
        // The count is still 0 here, so a failed lock must not be followed by UnlockPixels.
        if (!m_pixels)
            return nullptr;
    }
    ++m_lockCount;
    return m_pixels;
}

void engImageData::UnlockPixels()
{
    if (!IsLoaded() || m_lockCount <= 0)
        return;
    if (--m_lockCount == 0)
    {
        if (IEngine* engine = engGetEngine())
            engine->UnlockImageDataPixels(m_handle);
        m_pixels = nullptr;
    }
}

uint32_t engImageData::Pack(const Color4i& c)
{
    // Clamping keeps a channel from spilling into its neighbours: alpha 255, red 300, green 0,
    // blue -5 pack to 0xFFFF0000.
    auto byte = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

bool engImageData::Fill(const Color4i& colour)
{
    uint32_t* pixels = LockPixels();
    if (!pixels)
        return false;
    std::fill_n(pixels, static_cast<size_t>(m_width) * static_cast<size_t>(m_height), Pack(colour));
    UnlockPixels();
    return true;
}

Color4i engImageData::GetPixel(const vec2i& point)
{
    if (!IsLoaded() || point.x < 0 || point.y < 0 || point.x >= m_width || point.y >= m_height)
        return {};
    const uint32_t* pixels = LockPixels();
    if (!pixels)
        return {};
    // Rows follow each other without gaps: in a picture 10 wide, point (3, 2) is word 2 * 10 + 3 =
    // 23.
    const uint32_t word =
        pixels[static_cast<size_t>(point.y) * static_cast<size_t>(m_width) + static_cast<size_t>(point.x)];
    UnlockPixels();
    return ColorFromARGB(word);
}

int32_t engImageData::SaveToFile(const std::u16string& path)
{
    IEngine* engine = engGetEngine();
    if (!IsLoaded() || !engine)
        return 0;
    // The engine's own answer: a file that stood there before proves nothing about this write.
    return engine->SaveImageData(m_handle, path.c_str()) ? 1 : 0;
}
