// The background layers: reading a set, drawing its images by time of day, its clouds and its
// skeletons.
#include "Source/Game/render/Backgrounds.h"

#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "core/UpdateTrace.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The animations a skeleton layer plays when its element names none.
constexpr std::pair<const char*, const char*> kDefaultSkyAnimations[] = {{"day", "day"},
                                                                         {"night", "night"},
                                                                         {"day_night", "day_to_night"},
                                                                         {"night_day", "night_to_day"},
                                                                         {"night_red", "night_red"},
                                                                         {"day_night_red", "day_to_night_red"},
                                                                         {"night_day_red", "night_to_day_red"}};

// The value as a whole number for the generator and the skeleton's size: NaN as 0, far values held
// to a range an int32 takes.
int32_t WholeOf(float value)
{
    // NaN is the one value unequal to itself. It has to be caught first, since std::clamp would
    // let it through and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // The bounds lie inside the int32 range of about 2.1e9, so the conversion is defined for
    // infinities too.
    return static_cast<int32_t>(std::clamp(value, -1.0e9f, 1.0e9f));
}

uint32_t WhiteWithAlpha(int32_t alpha)
{
    // Alpha goes into the top byte above full white: 128 gives 0x80FFFFFF. The clamp keeps a
    // larger alpha from losing its high bits in the shift.
    return (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0x00FFFFFFu;
}

void DrawBackgroundRegion(float x, float y, float w, float h, int32_t texture, const vec2f& start, const vec2f& end,
                          uint32_t colour)
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    Render::DrawTextureRegionNow(x, y, w, h, texture, start, end, false, colours);
}

const TiXmlElement* FindBackgroundSet(const String& name)
{
    const TiXmlElement* root =
        XmlLoader::InstanceIfExists() ? XmlLoader::InstanceIfExists()->templates.RootElement() : nullptr;
    // An empty name would otherwise search for "backgrounds//layers".
    if (!root || name.empty())
        return nullptr;
    const std::string path = "backgrounds/" + std::string(name.c_str()) + "/layers";
    return XmlParam::FindByPath(root, path.c_str());
}
} // namespace

int32_t BackgroundLayer::ImageCount() const
{
    return static_cast<int32_t>(
        std::count_if(images.begin(), images.end(), [](const auto& i) { return i.Get() != nullptr; }));
}

String BackgroundLayer::AnimationFor(const String& key) const
{
    // Uses find rather than the map's index operator, which would insert an empty entry for an
    // unknown key and cannot be called in a const method.
    const auto found = animationNames.find(key);
    return found == animationNames.end() ? String() : found->second;
}

Backgrounds::Backgrounds() = default;
Backgrounds::~Backgrounds() = default;

void Backgrounds::Load(const String& name, IRenderWorld* world)
{
    if (!world)
        world = IRenderWorld::Current();
    // The name is tried as a set first, and only then as a planet type. If both fail, the null set
    // still goes to LoadLayers, which removes the layers of the previous set.
    const TiXmlElement* set = FindBackgroundSet(name);
    if (!set && world)
        set = FindBackgroundSet(world->GetPlanetBackgroundName(name));
    LoadLayers(set);
}

void Backgrounds::LoadLayers(const TiXmlElement* node)
{
    // The old layers take their clouds and skeletons with them. The new ones start without either:
    // PlayAnimation has to be called again before DrawSkeletons shows anything, although the
    // stored key, loop flag and fraction remain as they were.
    m_layers.clear();
    for (const TiXmlElement* e = node ? node->FirstChildElement("layer") : nullptr; e;
         e = e->NextSiblingElement("layer"))
    {
        auto layer = std::make_unique<BackgroundLayer>();
        // The mod name expands both the image paths and the skeleton path of this layer.
        const String mod = XmlParam::GetString(e, "mod", String());
        layer->fullscreen = XmlParam::GetBool(e, "fullscreen", false);
        layer->repeat = XmlParam::GetBool(e, "repeat", false);
        layer->scale = XmlParam::GetFloat(e, "scale", 1.0f);
        layer->offset = XmlParam::GetXY(e, "offset", vec2f(0.0f, 0.0f));
        layer->velocity = XmlParam::GetXY(e, "velocity", vec2f(0.0f, 0.0f));
        const XmlIntQuad c = XmlParam::ReadIntList(e, "color", 0, 0, 0, 255);
        layer->colour = Color4i(c.a, c.b, c.c, c.d);
        layer->parallaxRatio = XmlParam::GetXY(e, "parallax_ratio", vec2f(0.1f, 0.1f));
        const String type = XmlParam::GetString(e, "type", String());
        layer->type = type == String("cloud")    ? BackgroundLayer::kCloud
                      : type == String("static") ? BackgroundLayer::kStatic
                                                 : BackgroundLayer::kPlain;
        for (size_t i = 0; i < kTimeNames.size(); ++i)
        {
            const TiXmlElement* time = e->FirstChildElement(kTimeNames[i]);
            // An empty path leaves the image null, and DrawImage then passes over that time of
            // day.
            const String path = ModSystem::ExpandModPath(mod, XmlParam::GetString(time, "file", String()));
            if (!path.empty())
                layer->images[i] = qoMPImage::Create(path);
        }
        layer->skeletonPath = ModSystem::ExpandModPath(mod, XmlParam::GetString(e, "spine", String()));
        if (!layer->skeletonPath.empty())
        {
            const vec2f size = XmlParam::GetXY(e, "spine_size", vec2f(0.0f, 0.0f));
            // Adding 0.5 before the floor rounds to the nearest whole pixel, halves upward: 2.5
            // becomes 3.
            layer->skeletonSize = vec2i(WholeOf(std::floor(size.x + 0.5f)), WholeOf(std::floor(size.y + 0.5f)));
            const TiXmlElement* anims = e->FirstChildElement("anims");
            // The defaults come in only when "anims" is missing or has no children. A single child
            // replaces the whole default list, so any key it does not name then has an empty
            // animation name.
            const TiXmlElement* anim = anims ? anims->FirstChildElement() : nullptr;
            if (!anim)
                for (const auto& [key, value] : kDefaultSkyAnimations)
                    layer->animationNames[String(key)] = String(value);
            // The child's element name is the day-phase key and its "anim" attribute the
            // animation; a repeated key keeps the last one.
            for (; anim; anim = anim->NextSiblingElement())
                layer->animationNames[String(anim->Value())] = XmlParam::GetString(anim, "anim", String());
        }
        m_layers.push_back(std::move(layer));
    }
}

void Backgrounds::DrawLayers(const std::vector<ImagePair>& images, const vec2f& camera, const vec2i& clip)
{
    for (const std::unique_ptr<BackgroundLayer>& layer : m_layers)
    {
        // A layer with one image has nothing to blend with, so it is drawn at full alpha, even for
        // a pair whose alpha is 0. The pair must still name that image's index: a layer with only
        // a day image draws nothing for the night pair.
        const bool single = layer->ImageCount() == 1;
        for (const auto& [pairAlpha, index] : images)
            DrawImage(*layer, index, single ? 255 : pairAlpha, camera, clip);
    }
}

void Backgrounds::DrawImage(BackgroundLayer& layer, int32_t index, int32_t alpha, const vec2f& camera,
                            const vec2i& clip)
{
    if (alpha <= 0 || index < 0 || index >= static_cast<int32_t>(layer.images.size()))
        return;
    qoMPImage* image = layer.images[static_cast<size_t>(index)].Get();
    // The screen height is a divisor below, so nothing is drawn until SetScreenSize has given a
    // height above 0.
    if (!image || image->GetHandle() < 0 || m_screen.y <= 0)
        return;
    const uint32_t colour = WhiteWithAlpha(alpha);
    // The first match wins: fullscreen, then repeat, then the cloud type. A plain or static layer
    // with neither flag draws no image here.
    if (layer.fullscreen)
    {
        // The picture is cut at the clip line rather than squeezed: with a screen height of 1080
        // and a clip bottom of 540, the upper half of the texture fills the upper half of the
        // screen.
        const float bottom = static_cast<float>(clip.y);
        DrawBackgroundRegion(0.0f, 0.0f, static_cast<float>(m_screen.x), bottom, image->GetHandle(), vec2f(0.0f, 0.0f),
                             vec2f(1.0f, bottom / static_cast<float>(m_screen.y)), colour);
    }
    else if (layer.repeat)
        DrawRepeated(layer, *image, colour, camera, clip);
    else if (layer.type == BackgroundLayer::kCloud)
        DrawClouds(layer, *image, colour, camera);
}

void Backgrounds::DrawRepeated(const BackgroundLayer& layer, qoMPImage& image, uint32_t colour, const vec2f& camera,
                               const vec2i& clip)
{
    const vec2i size = image.GetSize();
    // Both sizes must be above 0: the height is a divisor for the tile width.
    if (size.x <= 0 || size.y <= 0)
        return;
    const float screenW = static_cast<float>(m_screen.x), screenH = static_cast<float>(m_screen.y);
    // An image 540 pixels high becomes 1080 high on a screen of 2160. The width follows from the
    // image's own proportions, so the screen's width does not stretch it.
    const float tileH = static_cast<float>(size.y) * screenH / kReferenceHeight;
    const float tileW = static_cast<float>(size.x) / static_cast<float>(size.y) * tileH;
    // The strip stands on the screen's bottom edge; a positive vertical offset lifts it, and a
    // positive camera y lowers it.
    const float top = screenH - tileH - layer.offset.y + camera.y * layer.parallaxRatio.y;
    // A tile narrower than a pixel would make the loop below issue a huge number of draws, or
    // never advance at all.
    if (top > screenH || tileW < 1.0f)
        return;
    float height = tileH, vEnd = 1.0f;
    const float bottom = static_cast<float>(clip.y);
    // Cuts the strip at the clip line. With top 680, tile height 400 and bottom 900, the height is
    // 220 and vEnd 0.55. A clip bottom of 0 or less means no cut.
    if (bottom > 0.0f && bottom - top < tileH)
    {
        height = bottom - top;
        vEnd = height / tileH;
    }
    // Reached when the strip begins at or below the clip line, which makes the cut height 0 or
    // negative.
    if (height <= 0.0f)
        return;
    const int32_t texture = image.GetHandle();
    // std::fmod keeps the sign of the camera shift, so s lies strictly between -tileW and tileW
    // and the negative case is turned round below.
    const float s = std::fmod(camera.x * layer.parallaxRatio.x, tileW);
    float x = 0.0f;
    if (s != 0.0f)
    {
        // x0 is where the first whole tile starts; the gap to its left shows the right part of a
        // tile. With tileW 400 and s -100, x0 is 300 and u0 is 0.25, so the last three quarters of
        // the texture fill 0 to 300.
        const float x0 = s > 0.0f ? s : tileW + s;
        const float w = std::min(x0, screenW);
        const float u0 = (tileW - x0) / tileW;
        DrawBackgroundRegion(0.0f, top, w, height, texture, vec2f(u0, 0.0f), vec2f(u0 + w / tileW, vEnd), colour);
        x = x0;
    }
    for (; x < screenW; x += tileW)
    {
        // The last tile is cropped at the screen's right edge, and its texture range shrinks by
        // the same share.
        const float w = std::min(tileW, screenW - x);
        DrawBackgroundRegion(x, top, w, height, texture, vec2f(0.0f, 0.0f), vec2f(w / tileW, vEnd), colour);
    }
}

template <class DrawAt>
void Backgrounds::ForEachCloud(BackgroundLayer& layer, const vec2i& size, const vec2f& camera, DrawAt drawAt)
{
    const float w = static_cast<float>(size.x);
    // Clouds are stored without the camera's shift, which is added only for drawing. Camera
    // movement therefore never changes a stored position by itself; only wrapping uses the shift
    // to set one.
    const vec2f shift(camera.x / 7.0f * layer.parallaxRatio.x, camera.y / 7.0f * layer.parallaxRatio.y);
    // An empty list means not made yet. Later calls reuse the same clouds, so two images blended
    // on one layer appear at the same places, and a skeleton on that layer shares them as well.
    if (layer.clouds.empty())
    {
        const int32_t count = 1 + Random::Int(2);
        for (int32_t i = 0; i < count; ++i)
        {
            BackgroundLayer::Cloud cloud;
            // The sign is turned, so positive velocities in the definition drift to the left. Both
            // ends of the range are cut to whole pixels per second.
            cloud.speedX = -static_cast<float>(Random::Range(WholeOf(layer.velocity.x), WholeOf(layer.velocity.y)));
            // Subtracting the shift makes the random value the position on screen at this first
            // draw, wherever the camera is.
            cloud.x = static_cast<float>(Random::Range(-size.x, m_screen.x)) - shift.x;
            // Keeps the clouds in the upper third: on a screen 1080 high, a cloud 100 high starts
            // between -100 and 260.
            cloud.y = static_cast<float>(Random::Range(-size.y, m_screen.y / 3 - size.y)) - shift.y;
            layer.clouds.push_back(cloud);
        }
    }
    const float screenW = static_cast<float>(m_screen.x);
    for (BackgroundLayer::Cloud& cloud : layer.clouds)
    {
        // Wrapping is judged by the drawn position, so camera movement can cause it as well as
        // drift. A wrapped cloud lands just outside the opposite edge, and since both tests are
        // strict, a cloud exactly at an edge is not thrown back.
        const float drawnX = shift.x + cloud.x;
        if (drawnX < -w)
            cloud.x = screenW - shift.x;
        else if (drawnX > screenW)
            cloud.x = -w - shift.x;
        drawAt(vec2f(shift.x + cloud.x, cloud.y + shift.y));
    }
}

void Backgrounds::DrawClouds(BackgroundLayer& layer, qoMPImage& image, uint32_t colour, const vec2f& camera)
{
    const vec2i size = image.GetSize();
    const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    // Clouds keep the image's own pixel size; unlike repeated strips they are not scaled to the
    // screen height.
    ForEachCloud(layer, size, camera, [&](const vec2f& at) {
        DrawBackgroundRegion(at.x, at.y, w, h, image.GetHandle(), vec2f(0.0f, 0.0f), vec2f(1.0f, 1.0f), colour);
    });
}

void Backgrounds::DrawSkeletons(const vec2f& camera)
{
    engDraw* draw = engDraw::Instance();
    // The draw colour is shared state: it is kept here and put back after the loop. A return added
    // in between would leave it white for later drawing.
    const Color4i previous = draw->GetColor();
    draw->SetColor(Color4i(255, 255, 255, 255));
    const float screenW = static_cast<float>(m_screen.x), screenH = static_cast<float>(m_screen.y);
    // A negative offset counts from the right or bottom edge of the screen.
    const auto fromEdge = [](float offset, float screen) { return offset < 0.0f ? screen + offset : offset; };
    for (const std::unique_ptr<BackgroundLayer>& layer : m_layers)
    {
        // Null until PlayAnimation has made it, so a skeleton layer stays invisible before the
        // first request.
        SpineAnimationEntity* skeleton = layer->skeleton.Get();
        if (!skeleton)
            continue;
        const vec2f ratio = layer->parallaxRatio;
        const float skW = static_cast<float>(layer->skeletonSize.x), skH = static_cast<float>(layer->skeletonSize.y);
        // Tested before repeat, so a static layer marked as repeated is still drawn once, and the
        // camera does not move it.
        if (layer->type == BackgroundLayer::kStatic)
        {
            skeleton->SetScale(1.0f);
            skeleton->Draw(vec2f(fromEdge(layer->offset.x, screenW), fromEdge(layer->offset.y, screenH)));
        }
        else if (layer->repeat)
        {
            // Placed like the image strip in DrawRepeated, but with the skeleton's size taken as
            // screen pixels, not scaled to the screen height.
            const float top = screenH - skH - layer->offset.y + ratio.y * camera.y;
            // A strip of copies needs copies wider than a pixel, or the row would never end.
            if (top > screenH || layer->skeletonSize.x <= 1)
                continue;
            skeleton->SetScale(1.0f);
            // Brings the shift into the range from 0 up to one width: with skW 200 and a shift of
            // -50, start becomes 150.
            float start = std::fmod(ratio.x * camera.x, skW);
            if (start < 0.0f)
                start += skW;
            const float halfW = static_cast<float>(layer->skeletonSize.x / 2);
            // Each copy is drawn at the middle of its span and at the span's lower edge, hence
            // half a width less in x and the full height more in y.
            const float y = top + skH;
            // This copy fills the gap left of start. At 0 its span would end at the screen's left
            // edge, so it is not needed.
            if (start != 0.0f)
                skeleton->Draw(vec2f(start - halfW, y));
            for (int32_t k = 1;; ++k)
            {
                // The step is one pixel short of the width, so neighbouring copies overlap by a
                // pixel. That is why a width of 1 was refused above: the step would be 0. Here x
                // is the right end of the copy's span.
                const float x = start + static_cast<float>(k) * (skW - 1.0f);
                skeleton->Draw(vec2f(x - halfW, y));
                // Checked after drawing, so the copy that reaches the right edge of the screen is
                // still drawn before the loop ends.
                if (!(x < screenW))
                    break;
            }
        }
        else if (layer->type == BackgroundLayer::kPlain)
        {
            skeleton->SetScale(1.0f);
            // The camera's share is divided by 7 here as it is for clouds, so a plain skeleton
            // moves less than a repeated strip with the same ratio.
            skeleton->Draw(vec2f(fromEdge(layer->offset.x, screenW) + ratio.x * camera.x / 7.0f,
                                 fromEdge(layer->offset.y, screenH) + ratio.y * camera.y / 7.0f));
        }
        else
        {
            // The scale applies to the drawn skeleton only; wrapping still goes by the unscaled
            // skeletonSize.
            skeleton->SetScale(layer->scale);
            ForEachCloud(*layer, layer->skeletonSize, camera, [&](const vec2f& at) { skeleton->Draw(at); });
        }
    }
    draw->SetColor(previous);
}

void Backgrounds::PlayAnimation(const String& key, bool loop, float fraction)
{
    // Stored even when no layer has a skeleton, so the getters report the last request and not
    // what is playing.
    m_key = key;
    m_fraction = fraction;
    m_loop = loop;
    for (const std::unique_ptr<BackgroundLayer>& layer : m_layers)
    {
        // The catalogue does not advance the instance: Update does.
        if (!layer->skeleton && !layer->skeletonPath.empty())
            layer->skeleton =
                SpineAnimator::Instance()->CreateEntityByName(std::string(layer->skeletonPath.c_str()), 1);
        // Still null when the layer has no path or the skeleton could not be made; the other
        // layers go on.
        if (!layer->skeleton)
            continue;
        layer->skeleton->SetAnimationByName(layer->AnimationFor(key), loop);
        // The new animation must be set first, since the fraction is meant to advance that one.
        // With 0 or less it stays where SetAnimationByName put it.
        if (fraction > 0.0f)
            layer->skeleton->AdvanceByFraction(fraction);
    }
}

void Backgrounds::Update(float dt)
{
    UpdateTrace::Record("Backgrounds", dt);
    for (const std::unique_ptr<BackgroundLayer>& layer : m_layers)
    {
        // Only moves the stored position; wrapping waits for the next draw in ForEachCloud, where
        // the cloud's size and the camera are known.
        for (BackgroundLayer::Cloud& cloud : layer->clouds)
            cloud.x += cloud.speedX * dt;
        if (layer->skeleton)
            layer->skeleton->Update(dt, true);
    }
}
