// The parallax scenery: reading the sets, where each applies, and drawing one in a zone.
#include "Source/Game/render/Parallax.h"

#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/qoMPImage.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Reads sets of parallax layers from the templates document and draws the ones whose region covers
// a given world position. Load finds the element for the planet's background, and LoadSets turns
// it into m_sets. Draw and GetColor both filter those sets through Applies, then Draw picks one by
// index while GetColor takes the first. Update advances the skeletons separately, so a frame that
// only draws shows them standing still.
const TiXmlElement* FindParallaxElement(const String& name)
{
    const TiXmlElement* root =
        XmlLoader::InstanceIfExists() ? XmlLoader::InstanceIfExists()->templates.RootElement() : nullptr;
    if (!root || name.empty())
        return nullptr;
    const std::string path = "parallax/" + std::string(name.c_str());
    return XmlParam::FindByPath(root, path.c_str());
}

// Maps 0..255 to 0..1 and clamps the rest: 51 gives 0.2, while 300 gives 1 and -5 gives 0.
float ParallaxChannel(int value) { return std::clamp(static_cast<float>(value) / 255.0f, 0.0f, 1.0f); }
} // namespace

Parallax::Parallax() = default;
Parallax::~Parallax() = default;

void Parallax::Load(IRenderWorld* world)
{
    if (!world)
        world = IRenderWorld::Current();
    String name;
    if (world)
        name = world->GetPlanetBackgroundName(world->GetRenderPlanetName());
    // Without a world the name is still empty, the lookup returns null and "all" is tried next.
    const TiXmlElement* node = FindParallaxElement(name);
    if (!node)
        node = FindParallaxElement(String("all"));
    LoadSets(node);
}

void Parallax::LoadSets(const TiXmlElement* node)
{
    // Clearing comes first so that a null node leaves no sets. It also invalidates the pointers
    // m_applying kept from the last Draw, which is harmless because Draw empties that list before
    // using it.
    m_sets.clear();
    for (const TiXmlElement* item = node ? node->FirstChildElement("item") : nullptr; item;
         item = item->NextSiblingElement("item"))
    {
        ParallaxSet set;
        set.name = HashString(XmlParam::GetString(item, "name", String()));
        set.vertical = XmlParam::GetXY(item, "vertical", vec2f(0.0f, 100.0f));
        set.horizontal = XmlParam::GetXY(item, "horizontal", vec2f(0.0f, 100.0f));
        // The quad's fields are simply the list's numbers in order: a is red here, not alpha, and
        // the fourth number is ignored.
        const XmlIntQuad c = XmlParam::ReadIntList(item, "color", 255, 255, 255, 255);
        set.colour = Color4f(ParallaxChannel(c.a), ParallaxChannel(c.b), ParallaxChannel(c.c), 1.0f);
        for (const TiXmlElement* e = item->FirstChildElement("layer"); e; e = e->NextSiblingElement("layer"))
        {
            ParallaxLayer layer;
            const String file = XmlParam::GetString(e, "file", String());
            // Without a file the image stays null and Draw skips it, so a layer may consist of a
            // skeleton alone.
            if (!file.empty())
                layer.image = qoMPImage::Create(file);
            layer.scale = XmlParam::GetFloat(e, "scale", 1.0f);
            layer.factor = XmlParam::GetFloat(e, "factor", 0.5f);
            layer.offset = XmlParam::GetXY(e, "offset", vec2f(0.0f, 0.0f));
            const XmlIntQuad lc = XmlParam::ReadIntList(e, "color", 255, 255, 255, 255);
            layer.colour = Color4i(lc.a, lc.b, lc.c, lc.d);
            layer.skeletonName = XmlParam::GetString(e, "spine", String());
            layer.animation = XmlParam::GetString(e, "ani", String());
            if (!layer.skeletonName.empty())
            {
                // The name is looked up before an instance is made; an unknown one leaves the
                // skeleton null and ends in the warning below.
                SpineAnimator* skeletons = SpineAnimator::Instance();
                // The catalogue does not advance the instance: Update does.
                if (skeletons->FindResource(HashString(layer.skeletonName)))
                    layer.skeleton = skeletons->CreateEntity(HashString(layer.skeletonName), 1);
                if (layer.skeleton)
                    layer.skeleton->SetAnimationByName(layer.animation, true);
                else
                    CoreServices::Log(CoreServices::kWarning, "Parallax: no skeleton '" +
                                                                  std::string(layer.skeletonName.c_str()) +
                                                                  "' is known; the layer shows nothing");
            }
            set.layers.push_back(std::move(layer));
        }
        m_sets.push_back(std::move(set));
    }
}

bool Parallax::Applies(const ParallaxSet& set, const vec2f& position, const IRenderWorld& world)
{
    const float cs = static_cast<float>(world.GetRenderView().cellSize);
    const vec2i grid = world.GetRenderGridSize();
    const float horizon = static_cast<float>(world.GetRenderHorizonRow());
    const float width = cs * static_cast<float>(grid.x);
    const float depth = (static_cast<float>(grid.y) - horizon) * cs;
    // A world without width or without depth below the horizon has no place for scenery.
    if (width <= 0.0f || depth <= 0.0f)
        return false;
    // Percentages of the world's width and of the depth below the horizon. With cells of 20, a
    // grid of 200 x 150 and the horizon at row 50, width is 4000 and depth 2000, so position
    // (1000, 1500) gives cx = 25 and cy = 25. Above the horizon cy is negative, outside the
    // default 0..100.
    const float cx = 100.0f / width * position.x;
    const float cy = 100.0f / depth * (position.y - cs * horizon);
    // Both ends are inclusive, so a position on the edge shared by two sets matches both.
    return set.horizontal.x <= cx && cx <= set.horizontal.y && set.vertical.x <= cy && cy <= set.vertical.y;
}

void Parallax::Draw(int32_t index, const vec2f& position, IRenderWorld* world)
{
    if (!world)
        world = IRenderWorld::Current();
    if (!world)
        return;
    m_applying.clear();
    for (const ParallaxSet& set : m_sets)
        if (Applies(set, position, *world))
            m_applying.push_back(&set);
    if (m_applying.empty())
        return;
    const int32_t count = static_cast<int32_t>(m_applying.size());
    // The double modulo keeps negative indices in range: with 3 sets, -1 gives 2 and 7 gives 1.
    const ParallaxSet& set = *m_applying[static_cast<size_t>(((index % count) + count) % count)];

    const IRenderWorld::View view = world->GetRenderView();
    const float z = Scale::GetZoom();
    const float sx = (position.x + view.cameraOffset.x) * z;
    const float sy = (position.y + view.cameraOffset.y) * z;
    // Distance from the zone's point to the screen centre, with that point rounded to a whole
    // pixel.
    const float dx = static_cast<float>(view.screenSize.x / 2) - std::floor(sx + 0.5f);
    const float dy = static_cast<float>(view.screenSize.y / 2) - std::floor(sy + 0.5f);
    for (const ParallaxLayer& layer : set.layers)
    {
        const float s = layer.scale, f = layer.factor;
        // The layer is pulled from the zone's point towards the screen centre. With scale and zoom
        // 1, factor 0.5 and the centre at 640, sx = 400 gives ax = 520 and sx = 500 gives 570: the
        // layer moves half as far as the grid.
        const float ax = s * dx * f * z + sx;
        const float ay = s * dy * f * z + sy;
        if (qoMPImage* image = layer.image.Get(); image && image->GetHandle() >= 0)
        {
            const vec2i size = image->GetSize();
            const float w = s * static_cast<float>(size.x) * z, h = s * static_cast<float>(size.y) * z;
            const uint32_t colour = Render::PackColor(layer.colour);
            const uint32_t colours[4] = {colour, colour, colour, colour};
            Render::DrawTextureRegionNow(ax + layer.offset.x * z * s - w / 2, ay + layer.offset.y * z * s - h / 2, w, h,
                                         image->GetHandle(), vec2f(0.0f, 0.0f), vec2f(1.0f, 1.0f), false, colours);
        }
        if (SpineAnimationEntity* skeleton = layer.skeleton.Get())
        {
            engDraw* draw = engDraw::Instance();
            // The skeleton takes its tint from the shared draw colour, which has to be put back or
            // later drawing would be tinted too.
            const Color4i previous = draw->GetColor();
            draw->SetColor(layer.colour);
            skeleton->SetScale(z);
            skeleton->Draw(vec2f(ax + layer.offset.x * z * s, ay + layer.offset.y * z * s));
            draw->SetColor(previous);
        }
    }
}

Color4f Parallax::GetColor(const vec2f& position, IRenderWorld* world) const
{
    if (!world)
        world = IRenderWorld::Current();
    // Stops at the first match in document order, so the colour can belong to another set than the
    // one Draw picks by index.
    if (world)
        for (const ParallaxSet& set : m_sets)
            if (Applies(set, position, *world))
                return set.colour;
    return Color4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void Parallax::Update(float dt)
{
    // Skeletons of sets that apply nowhere on the screen advance too, so their animation does not
    // pause while unseen.
    for (ParallaxSet& set : m_sets)
        for (ParallaxLayer& layer : set.layers)
            if (layer.skeleton)
                layer.skeleton->Update(dt, true);
}
