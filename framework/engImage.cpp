// Finding, creating, releasing and drawing framework images.
#include "framework/engImage.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engDataPath.h"
#include "framework/engFileSys.h"
#include "framework/engImageManager.h"
#include "framework/engLog.h"
#include "framework/engMatrix.h"
#include "framework/engQuad.h"
#include "framework/engTransform.h"

#include <utility>

namespace
{
void Log(int32_t level, const std::u16string& text) { engLog::Instance()->Write(engLogMessage(level, text)); }

// Cuts text at the last occurrence of ending; nothing happens when it does not occur.
void CutAtLast(std::u16string& text, std::u16string_view ending)
{
    // Everything from the ending onwards goes, not just the ending: "cat.png.old" cut at ".png"
    // becomes "cat".
    const size_t at = text.rfind(ending);
    if (at != std::u16string::npos)
        text.erase(at);
}
} // namespace

// Parts of a derived class are already destroyed at this point, so the call names this class's own
// Release.
engImage::~engImage() { engImage::Release(); }

// The picture is looked for under the name cut before any ".png", ".jpg" and ".tga" it holds,
// bare and with each of those endings; then with "_" put before its file name, bare, ".png" and
// ".tga". Names that leave the data folders are refused.
void engImage::Init()
{
    // Loaded only means that a source for the picture is known. The engine image is made later, by
    // Precache, so Init is cheap and may be called again without effect.
    if (IsLoaded())
        return;
    // Image data in memory comes before the path and needs no file.
    if (m_imageData >= 0)
    {
        m_loaded = 1;
        return;
    }
    if (m_path.empty())
        return;
    if (!engDataPath::IsRelative(m_path))
    {
        Log(engLogWarning, u"Refused picture name '" + m_path + u"': not a relative path inside the data folders");
        return;
    }
    // The search works on a copy; m_path keeps the name as it was given, and that is what Precache
    // hands to the engine.
    std::u16string name = m_path;
    // The cuts run one after another, so "cat.tga.png" first becomes "cat.tga" and then "cat".
    CutAtLast(name, u".png");
    CutAtLast(name, u".jpg");
    CutAtLast(name, u".tga");
    engFileSys* files = engFileSys::Instance();
    auto found = [files](const std::u16string& base, std::initializer_list<std::u16string_view> endings) {
        for (std::u16string_view ending : endings)
            if (files->IsFileExist(base + std::u16string(ending)))
                return true;
        return false;
    };
    if (found(name, {u"", u".png", u".jpg", u".tga"}))
    {
        m_loaded = 1;
        return;
    }
    // Backslashes are turned only for this second search, so that the start of the file name can
    // be found by one kind of slash.
    for (char16_t& c : name)
        if (c == u'\\')
            c = u'/';
    const size_t slash = name.rfind(u'/');
    // The underscore goes right behind the last slash, or to the front when there is none:
    // "ui/cat" becomes "ui/_cat" and "cat" becomes "_cat".
    name.insert(slash == std::u16string::npos ? 0 : slash + 1, 1, u'_');
    m_loaded = found(name, {u"", u".png", u".tga"}) ? 1 : 0;
}

// Gives up the image data reference, the engine image and the path, and leaves the object empty.
// Calling it on an empty image does no harm.
void engImage::Release()
{
    IEngine* engine = engGetEngine();
    if (m_imageData >= 0)
    {
        if (engine)
            engine->ReleaseImageData(m_imageData);
        // Set to -1 at once: the manager below calls Release a second time, and the reference must
        // not be dropped twice.
        m_imageData = -1;
    }
    if (m_managed && m_manager)
    {
        // The manager takes the image out of its list and calls Release again, unmanaged.
        m_manager->ReleaseImage(this);
    }
    else
    {
        m_loaded = 0;
        Unload();
        m_path.clear();
    }
    // Runs after the manager has returned, so the manager must not delete the image inside
    // ReleaseImage.
    m_width = m_height = 0;
}

// Makes the engine image on first need; later calls return at once. The drawing methods and
// GetHandle go through here, so a picture that was only found by Init is created at its first use.
bool engImage::Precache()
{
    if (!IsLoaded())
        return false;
    if (IsPrecached())
        return true;
    IEngine* engine = engGetEngine();
    int32_t handle = -1;
    if (engine)
    {
        if (m_imageData >= 0)
            handle = engine->CreateImage(m_imageData, m_createFlags);
        else if (!m_path.empty())
            handle = engine->CreateImage(m_path.c_str(), m_createFlags);
    }
    // Handle 0 is valid; only a negative one means that nothing was created.
    if (handle >= 0)
    {
        m_handle = handle;
        m_precached = 1;
        // The size is known only from here on, and BuildQuad and GetQuadSource rely on it.
        engine->GetImageSize(handle, &m_width, &m_height);
        return true;
    }
    // Marks the image as not loaded, so the next draw fails at the first test instead of trying
    // and logging every frame. Init has to find the picture again before another attempt is made.
    m_loaded = 0;
    Log(engLogError, u"Can't precache inited image '" + m_path + u"'");
    return false;
}

// Gives back only the engine image. The loaded flag, the path and the image data stay, so the next
// Precache can create it again.
void engImage::Unload()
{
    if (!IsPrecached())
        return;
    if (IEngine* engine = engGetEngine())
        engine->ReleaseImage(m_handle);
    m_precached = 0;
    m_handle = -1;
}

void engImage::SetImageData(int32_t imageData)
{
    // The same handle again changes nothing. This also covers -1 on an image without image data,
    // which keeps its path and its picture.
    if (imageData == m_imageData)
        return;
    Release();
    // With the path gone, Init cannot fall back to the old file: when no reference was taken, the
    // image ends up empty and not loaded.
    m_path.clear();
    // Only a handle on which a reference was taken is kept, so that Release never drops a
    // reference that belongs to someone else.
    IEngine* engine = engGetEngine();
    if (imageData >= 0 && engine && engine->AddImageDataRef(imageData))
        m_imageData = imageData;
    Init();
}

void engImage::UpdateFromImageData()
{
    IEngine* engine = engGetEngine();
    // An image that is not precached yet needs no update, since Precache will create it from the
    // image data as it is then.
    if (m_imageData >= 0 && IsPrecached() && engine)
        engine->UpdateImage(m_handle, m_imageData);
}

int32_t engImage::GetHandle()
{
    // The result is not tested here; after an Unload, a failed attempt leaves the handle at -1,
    // and the caller gets that.
    Precache();
    return m_handle;
}

namespace
{
// The engine to draw with once the image is precached; null when it cannot be.
IEngine* ReadyEngine(engImage& image) { return image.Precache() ? engGetEngine() : nullptr; }
} // namespace

bool engImage::Draw(const vec2f& point, int32_t flip) { return Draw(point.x, point.y, flip); }

bool engImage::Draw(const vec2i& point, int32_t flip) { return Draw(point.x, point.y, flip); }

// The other Draw overloads end here. False means nothing was drawn, because the image could not be
// precached or there is no engine.
bool engImage::Draw(float x, float y, int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    // m_handle is read only after ReadyEngine, which may just have set it.
    engine->DrawImage(m_handle, x, y, flip);
    return true;
}

bool engImage::Draw(int32_t x, int32_t y, int32_t flip)
{
    // The casts pick the float overload; with plain integers this method would call itself.
    return Draw(static_cast<float>(x), static_cast<float>(y), flip);
}

bool engImage::DrawRotated(const vec2f& point, float angle, int32_t flip)
{
    return DrawRotated(point.x, point.y, angle, flip);
}

bool engImage::DrawRotated(float x, float y, float angle, int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    engine->DrawImageRotated(m_handle, x, y, angle, 1.0f, 1.0f, flip);
    return true;
}

bool engImage::DrawEx(const vec2f& point, float angle, const vec2f& scale, const vec2f& origin, int32_t flip)
{
    return DrawEx(point.x, point.y, angle, scale, origin, flip);
}

bool engImage::DrawScaled(const vec2f& point, float angle, const vec2f& scale, int32_t flip)
{
    return DrawScaled(point.x, point.y, angle, scale, flip);
}

// Differs from DrawScaled in handing the engine an origin as well.
bool engImage::DrawEx(float x, float y, float angle, const vec2f& scale, const vec2f& origin, int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    engine->DrawImageEx(m_handle, x, y, angle, scale.x, scale.y, origin.x, origin.y, flip);
    return true;
}

bool engImage::DrawScaled(float x, float y, float angle, const vec2f& scale, int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    engine->DrawImageRotated(m_handle, x, y, angle, scale.x, scale.y, flip);
    return true;
}

bool engImage::DrawRect(const vec2f& point, const engRecti& rect, int32_t flip)
{
    return DrawRect(point.x, point.y, rect, flip);
}

bool engImage::DrawRect(const vec2i& point, const engRecti& rect, int32_t flip)
{
    return DrawRect(point.x, point.y, rect, flip);
}

bool engImage::DrawRect(float x, float y, const engRecti& rect, int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    engine->DrawImageRect(m_handle, x, y, rect.x, rect.y, rect.w, rect.h, flip);
    return true;
}

bool engImage::DrawRect(int32_t x, int32_t y, const engRecti& rect, int32_t flip)
{
    return DrawRect(static_cast<float>(x), static_cast<float>(y), rect, flip);
}

bool engImage::DrawRectRotated(const vec2f& point, float angle, const engRecti& rect, int32_t flip)
{
    return DrawRectRotated(point.x, point.y, angle, rect, flip);
}

bool engImage::DrawRectRotated(float x, float y, float angle, const engRecti& rect, int32_t flip)
{
    // Rotation alone is the scaled case with a factor of 1 both ways.
    return DrawRectScaled(x, y, angle, vec2f(1.0f, 1.0f), rect, flip);
}

bool engImage::DrawRectEx(const vec2f& point, float angle, const vec2f& scale, const vec2f& origin,
                          const engRecti& rect, int32_t flip)
{
    return DrawRectEx(point.x, point.y, angle, scale, origin, rect, flip);
}

bool engImage::DrawRectScaled(const vec2f& point, float angle, const vec2f& scale, const engRecti& rect, int32_t flip)
{
    return DrawRectScaled(point.x, point.y, angle, scale, rect, flip);
}

bool engImage::DrawRectEx(float x, float y, float angle, const vec2f& scale, const vec2f& origin, const engRecti& rect,
                          int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    engine->DrawImageRectEx(m_handle, x, y, angle, scale.x, scale.y, origin.x, origin.y, rect.x, rect.y, rect.w, rect.h,
                            flip);
    return true;
}

bool engImage::DrawRectScaled(float x, float y, float angle, const vec2f& scale, const engRecti& rect, int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    engine->DrawImageRectRotated(m_handle, x, y, angle, scale.x, scale.y, rect.x, rect.y, rect.w, rect.h, flip);
    return true;
}

// Always the whole picture, also for an image part.
bool engImage::DrawTransform(const engTransform& transform, int32_t flip)
{
    IEngine* engine = ReadyEngine(*this);
    if (!engine)
        return false;
    // Only position, angle and scale are taken from the transform; no origin is passed on.
    const vec2f& position = transform.GetPosition();
    const vec2f& scale = transform.GetScale();
    engine->DrawImageRotated(m_handle, position.x, position.y, transform.GetAngle(), scale.x, scale.y, flip);
    return true;
}

// Corners run around the rectangle: 0 is minus x and minus y, 1 plus x, 2 plus both, 3 plus y.
// With a matrix that changes nothing, centre (10, 20) and size 8 by 4, they are (6, 18), (14, 18),
// (14, 22) and (6, 22).
void engImage::FillCorners(const engMatrix& matrix, const vec2f& centre, const QuadSource& source, int32_t flip,
                           float xs[4], float ys[4], float us[4], float vs[4])
{
    // Flipping swaps texture coordinates and leaves the corner positions alone. Bit 1 mirrors left
    // and right, bit 2 top and bottom, and 3 does both: with u from 0 to 1 and flip 1, corner 0
    // gets u = 1.
    float uL = source.uL, vT = source.vT, uR = source.uR, vB = source.vB;
    if (flip & 1)
        std::swap(uL, uR);
    if (flip & 2)
        std::swap(vT, vB);
    // The mapped centre plus or minus the mapped half extents along x and y gives each corner.
    const float hw = source.w / 2.0f, hh = source.h / 2.0f;
    const float* m = matrix.m;
    const vec2f c = matrix.TransformPoint(centre);
    // The half extents are directions, so only the matrix's linear entries apply to them. Its
    // shift enters once, through the centre; adding it here would move the corners apart.
    const vec2f ax(m[0] * hw, m[3] * hw), ay(m[1] * hh, m[4] * hh);
    xs[0] = c.x - ax.x - ay.x, ys[0] = c.y - ax.y - ay.y, us[0] = uL, vs[0] = vT;
    xs[1] = c.x + ax.x - ay.x, ys[1] = c.y + ax.y - ay.y, us[1] = uR, vs[1] = vT;
    xs[2] = c.x + ax.x + ay.x, ys[2] = c.y + ax.y + ay.y, us[2] = uR, vs[2] = vB;
    xs[3] = c.x - ax.x + ay.x, ys[3] = c.y - ax.y + ay.y, us[3] = uL, vs[3] = vB;
}

void engImage::FillQuad(const engMatrix& matrix, const vec2f& centre, float w, float h, float uL, float vT, float uR,
                        float vB, int32_t flip, int32_t handle, engQuad& quad)
{
    float xs[4], ys[4], us[4], vs[4];
    FillCorners(matrix, centre, QuadSource{w, h, uL, vT, uR, vB, handle}, flip, xs, ys, us, vs);
    quad.image = handle;
    for (int i = 0; i < 4; ++i)
        quad.corners[i] = engVertex(xs[i], ys[i], us[i], vs[i]);
}

// Describes the whole picture, with texture coordinates from 0 to 1. It does not precache, so the
// caller must have done so: the size and handle are copied as they stand, and after Release the
// size is 0.
bool engImage::GetQuadSource(QuadSource& source)
{
    source = QuadSource{static_cast<float>(m_width), static_cast<float>(m_height), 0, 0, 1, 1, m_handle};
    return true;
}

// Like GetQuadSource it uses the stored size and handle and does not precache. It fills the quad
// without drawing anything.
void engImage::BuildQuad(const engMatrix& matrix, const vec2f& centre, engQuad& quad, int32_t flip)
{
    FillQuad(matrix, centre, static_cast<float>(m_width), static_cast<float>(m_height), 0, 0, 1, 1, flip, m_handle,
             quad);
}
