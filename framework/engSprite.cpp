// Sprites: one owned image drawn with a transform and a tint.
#include "framework/engSprite.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engQuad.h"
#include "framework/engTextConv.h"

#include <cmath>

// Keeps one owned image and the loaded and precached flags in step with it, and passes the
// transform on to that image. AttachImage sets both flags, and the drawing methods do nothing
// unless the sprite is precached and has an image. Draw hands over the angle itself, while
// BuildQuad and DrawQuad place the corners with a cached cosine and sine.
engSprite::~engSprite() { engSprite::Release(); }

void engSprite::Release()
{
    if (!IsLoaded())
        return;
    m_loaded = 0;
    Unload();
    // Comes after Unload, which still calls into the image.
    delete m_image;
    m_image = nullptr;
}

bool engSprite::Precache()
{
    if (!IsLoaded() || IsPrecached())
        return IsPrecached();
    // Reads as (no image, or image precached) ? 1 : 0, so a loaded sprite without an image counts
    // as precached; the drawing methods therefore test the pointer as well.
    m_precached = !m_image || m_image->Precache() ? 1 : 0;
    return IsPrecached();
}

void engSprite::Unload()
{
    if (!IsPrecached())
        return;
    if (m_image)
        m_image->Unload();
    m_precached = 0;
}

void engSprite::AttachImage(engImage* image)
{
    // Attaching the image the sprite already holds only refreshes the flags.
    if (image != m_image)
    {
        delete m_image;
        m_image = image;
    }
    // A null image clears both flags, which is how ClearImage empties the sprite.
    m_loaded = image ? 1 : 0;
    m_precached = image && image->Precache() ? 1 : 0;
}

bool engSprite::SetImage(const std::u16string& path)
{
    if (path.empty())
        return false;
    // Loaded apart from the current image and attached only on success, so a failed load changes
    // nothing.
    auto* image = new engImage();
    image->LoadFromPath(path);
    if (!image->IsLoaded())
    {
        delete image;
        return false;
    }
    AttachImage(image);
    return true;
}

bool engSprite::SetImage(const std::string& path) { return SetImage(engTextConv::Instance()->ToWide(path)); }

void engSprite::Draw()
{
    if (!IsPrecached() || !m_image)
        return;
    engDraw::Instance()->SetColor(m_color);
    m_image->DrawEx(m_position, m_angle, m_scale, m_origin, flip);
}

void engSprite::UpdateTrig()
{
    // The cache starts as angle 0 with cosine 1 and sine 0, a matching set, so an unturned sprite
    // computes nothing. The factor is pi / 180: 90 degrees become about 1.5708.
    if (m_angle != m_trigAngle)
    {
        const float a = m_angle * 0.017453292f;
        m_trigAngle = m_angle;
        m_cosine = std::cos(a);
        m_sine = std::sin(a);
    }
}

void engSprite::BuildQuad(engQuad& quad)
{
    if (!IsPrecached() || !m_image)
        return;
    quad.image = m_image->GetHandle();
    UpdateTrig();
    m_image->BuildQuad(engMatrix::FromTransform(m_position, m_cosine, m_sine, m_scale), m_origin, quad, flip);
}

void engSprite::DrawQuad()
{
    if (!IsPrecached() || !m_image)
        return;
    // Precaches the image as BuildQuad does.
    m_image->GetHandle();
    engImage::QuadSource source;
    if (!m_image->GetQuadSource(source))
        return;
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    UpdateTrig();
    float xs[4], ys[4], us[4], vs[4];
    engImage::FillCorners(engMatrix::FromTransform(m_position, m_cosine, m_sine, m_scale), m_origin, source, flip, xs,
                          ys, us, vs);
    // A negative handle means there is no texture, so the corners go out without texture
    // coordinates.
    if (source.handle < 0)
        engine->DrawQuad(xs, ys);
    else
        engine->DrawQuadTextured(xs, ys, source.handle, us, vs);
}

vec2i engSprite::GetSize() const { return IsPrecached() && m_image ? m_image->GetSize() : vec2i(0, 0); }
