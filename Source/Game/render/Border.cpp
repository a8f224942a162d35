// A block border definition: reading it, drawing its strips along a cell's open sides, and the
// frame animations it runs on cells.
#include "Source/Game/render/Border.h"

#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/qoMPImage.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>

namespace
{
// One side of a cell: its bit, the strip's angle and the two corner colours it takes.
struct BorderSide
{
    // A single side bit from Border, never a combination, because Draw switches on it and shifts
    // it by four to test the front sides.
    int32_t bit;
    float angle;
    int32_t first, second;
};
// Each colour pair goes clockwise round the cell, with corners numbered from the top left: the
// left side runs from bottom-left (3) up to top-left (0). The pairs belong to the angles, so
// changing one without the other would turn a strip's colour gradient round.
constexpr BorderSide kBorderSides[4] = {{Border::kTop, 0.0f, 0, 1},
                                        {Border::kBottom, 180.0f, 2, 3},
                                        {Border::kLeft, 90.0f, 3, 0},
                                        {Border::kRight, -90.0f, 1, 2}};

// The image's size scaled so that its larger side is the cell size.
vec2f FittedSize(qoMPImage& image, float cellSize)
{
    const vec2i size = image.GetSize();
    const float larger = static_cast<float>(std::max(size.x, size.y));
    // An image without a size gives an empty strip instead of a division by zero. Otherwise the
    // proportions are kept: a 64 by 16 picture on a cell of 32 becomes 32 by 8.
    if (larger <= 0.0f)
        return vec2f(0.0f, 0.0f);
    return vec2f(static_cast<float>(size.x) * cellSize / larger, static_cast<float>(size.y) * cellSize / larger);
}

// The offset of a side's strip from the cell's centre: half a cell plus the layer's offset.
vec2f SideShift(int32_t bit, float cellSize, const vec2f& offset)
{
    // A positive offset pushes every side outwards, which is why top and left negate the whole
    // sum. With a cell of 32 and offset.y of 4, the top gives (0, -20) and the bottom (0, 20).
    const float half = cellSize / 2.0f;
    switch (bit)
    {
    case Border::kTop: return vec2f(0.0f, -(half + offset.y));
    case Border::kBottom: return vec2f(0.0f, half + offset.y);
    case Border::kLeft: return vec2f(-(half + offset.x), 0.0f);
    default: return vec2f(half + offset.x, 0.0f);
    }
}
} // namespace

Border::Border(const HashString& name) : m_name(name) {}

Border::~Border() = default;

uint8_t Border::ParseAlign(const char* text)
{
    // The digits are not the bit values: "14" gives kTop | kBottom, which is 3. Other characters
    // are skipped, so "1,4" reads the same, and a missing attribute (null) gives no sides.
    uint8_t sides = 0;
    for (const char* c = text; c && *c; ++c)
        switch (*c)
        {
        case '1': sides |= kTop; break;
        case '2': sides |= kLeft; break;
        case '3': sides |= kRight; break;
        case '4': sides |= kBottom; break;
        default: break;
        }
    return sides;
}

Border::Layer Border::ReadLayer(const TiXmlElement* node, const String& prefix)
{
    Layer layer;
    for (const TiXmlElement* file = node->FirstChildElement("file"); file; file = file->NextSiblingElement("file"))
    {
        // A file without a path adds no picture but can still set the animation or the on-top flag
        // below.
        const String path = XmlParam::GetString(file, "path", String());
        if (!path.empty())
        {
            // The prefix is joined to the path as it stands, so it has to bring its own separator.
            Ref<qoMPImage> image(qoMPImage::Create(String(std::string(prefix.c_str()) + path.c_str())));
            if (image && image->Precache())
                layer.images.push_back(image);
        }
        // The animation belongs to the layer, not to the picture, so the last file that names one
        // decides.
        if (const char* animate = file->Attribute("animate"))
            layer.animation = Animator::Instance()->Find(HashString(animate));
        // Testing for the attribute first keeps a later file that lacks it from resetting the flag
        // to false.
        if (file->Attribute("ontop"))
            layer.onTop = XmlParam::GetBool(file, "ontop", false);
    }
    layer.offset = XmlParam::GetXY(node, "offset", vec2f(0.0f, 0.0f));
    layer.name = XmlParam::GetString(node, "name", String());
    layer.align = ParseAlign(node->Attribute("align"));
    layer.alignBack = ParseAlign(node->Attribute("align_back"));
    // The shift puts the front sides into the upper four bits, where Draw looks for them: "14"
    // parses to 3 and is stored as 48.
    layer.alignFront = static_cast<uint8_t>(ParseAlign(node->Attribute("align_front")) << 4);
    return layer;
}

void Border::Load(const TiXmlElement* node)
{
    // Load can run again on a border already in use, as Borderer::Reload does, so the old lists go
    // first or the layers would double. This also drops the running cell animations and any
    // imported layers, so imports have to be resolved again afterwards.
    m_layers.clear();
    m_animations.clear();
    m_cellAnimations.clear();
    m_import.clear();
    m_importPath.clear();
    m_exclude.clear();
    m_name = HashString(XmlParam::GetString(node, "name", String()));
    m_autoAnimate = XmlParam::GetBool(node, "auto_animate", false);
    m_randomAnimate = XmlParam::GetFloat(node, "random_animate", 0.0f);
    m_rowAnimate = XmlParam::GetBool(node, "row_animate", false);
    m_hideBlockOnAnimate = XmlParam::GetBool(node, "hide_block_on_animate", false);

    // The element itself describes a layer: its offset, name and sides, without pictures.
    auto ownLayer = [node]() {
        Layer layer;
        layer.offset = XmlParam::GetXY(node, "offset", vec2f(0.0f, 0.0f));
        layer.name = XmlParam::GetString(node, "name", String());
        layer.align = ParseAlign(node->Attribute("align"));
        layer.alignBack = ParseAlign(node->Attribute("align_back"));
        layer.alignFront = static_cast<uint8_t>(ParseAlign(node->Attribute("align_front")) << 4);
        return layer;
    };
    if (const TiXmlElement* files = node->FirstChildElement("files"))
    {
        // All pictures of the "files" form share one layer and serve as its variants. It is added
        // before those of "layers", and even when no picture could be loaded.
        Layer layer = ownLayer();
        for (const TiXmlElement* file = files->FirstChildElement("file"); file; file = file->NextSiblingElement("file"))
        {
            const String path = XmlParam::GetString(file, "path", String());
            Ref<qoMPImage> image(path.empty() ? nullptr : qoMPImage::Create(path));
            if (image && image->Precache())
                layer.images.push_back(image);
        }
        m_layers.push_back(std::move(layer));
    }
    if (const TiXmlElement* layers = node->FirstChildElement("layers"))
    {
        m_import = XmlParam::GetString(layers, "import", String());
        m_importPath = XmlParam::GetString(layers, "import_path", String());
        m_exclude = XmlParam::GetString(layers, "exclude", String());
        for (const TiXmlElement* e = layers->FirstChildElement("layer"); e; e = e->NextSiblingElement("layer"))
            m_layers.push_back(ReadLayer(e, String()));
    }
    if (const TiXmlElement* animations = node->FirstChildElement("animations"))
        for (const TiXmlElement* e = animations->FirstChildElement("ani"); e; e = e->NextSiblingElement("ani"))
            if (Animation* animation = Animator::Instance()->Add(e))
                m_animations.push_back(animation);
    // DrawAnimated walks the layers to learn sides and offset, so a border that has only
    // animations needs one layer or it would never draw them.
    if (!m_animations.empty() && m_layers.empty())
        m_layers.push_back(ownLayer());
}

void Border::Draw(const vec2f& position, float cellSize, int32_t variant, int32_t mask, int32_t layer, bool back,
                  const Color3i corners[4], bool queued) const
{
    for (const Layer& l : m_layers)
    {
        // The upper four bits take part only for front blocks, since alignBack uses just the lower
        // four. With align 3 (top and bottom) and mask 5 (top and left), only the top remains.
        const int32_t sides = back ? (l.alignBack & mask) : ((l.align & mask) | (l.alignFront & mask));
        if (!sides || l.images.empty())
            continue;
        const int32_t count = static_cast<int32_t>(l.images.size());
        // The double remainder keeps the index in range for negative variants too: -1 with three
        // pictures gives 2.
        qoMPImage* image = l.images[static_cast<size_t>(((variant % count) + count) % count)].Get();
        const vec2f size = FittedSize(*image, cellSize);
        const float halfCell = std::floor(cellSize / 2.0f);
        for (const BorderSide& side : kBorderSides)
        {
            // A side set in both halves of the mask is drawn once, as a front strip.
            const bool front = (sides & (side.bit << 4)) != 0;
            if (!(sides & side.bit) && !front)
                continue;
            vec2f at;
            // The point is the corner of the strip before it is turned. For a cell of 32 at (0, 0)
            // and a strip of 32 by 8 without offset, the left side gives (-16, 12). The strip's
            // centre is then (0, 16), the middle of the left edge, so a quarter turn about it lays
            // the strip along that edge.
            switch (side.bit)
            {
            case kTop: at = vec2f(position.x, position.y - size.y / 2.0f - l.offset.y); break;
            case kBottom: at = vec2f(position.x, position.y + cellSize - size.y / 2.0f + l.offset.y); break;
            case kLeft: at = vec2f(position.x - halfCell - l.offset.x, position.y + halfCell - size.y / 2.0f); break;
            default: at = vec2f(position.x + halfCell + l.offset.x, position.y + halfCell - size.y / 2.0f); break;
            }
            const Color3i& a = corners[side.first];
            const Color3i& b = corners[side.second];
            // The order a, b, b, a gives both corners at one end of the strip the same colour, so
            // the shade changes along the edge and not across it.
            const Color3i colours[4] = {a, b, b, a};
            if (!queued)
            {
                const uint32_t packed[4] = {Render::PackColor(a), Render::PackColor(b), Render::PackColor(b),
                                            Render::PackColor(a)};
                Render::DrawQuadNowColors(at.x, at.y, size.x, size.y, false, image->GetHandle(), true, side.angle,
                                          packed);
                continue;
            }
            // Front sides take precedence over the on-top flag: with layer 10, a front strip goes
            // to 11 even when its layer is marked on top.
            const int32_t target = front ? layer + 1 : l.onTop ? kOnTopLayer : layer;
            Render::Instance()->PushImageQuadColors(target, at, size, false, image, true, side.angle, colours);
        }
    }
}

void Border::StartAnimation(const vec2i& cell, int32_t index)
{
    // A cell holds one animation at a time, whatever its index. That makes it harmless for
    // DrawAnimated to call this on every draw, and an index out of range does nothing.
    if (index < 0 || index >= static_cast<int32_t>(m_animations.size()) || HasAnimationAt(cell))
        return;
    Ref<AnimationEntity> player = Animator::Instance()->CreateEntity(m_animations[static_cast<size_t>(index)]);
    if (!player)
        return;
    player->Play(true);
    m_cellAnimations.push_back(CellAnimation{cell.x, cell.y, player});
}

bool Border::HasAnimationAt(const vec2i& cell) const
{
    return std::any_of(m_cellAnimations.begin(), m_cellAnimations.end(),
                       [&](const CellAnimation& a) { return a.x == cell.x && a.y == cell.y; });
}

void Border::DrawAnimated(const vec2i& cell, const vec2f& origin, float cellSize, int32_t variant, int32_t side,
                          bool back)
{
    for (size_t i = 0; i < m_layers.size(); ++i)
    {
        const Layer& l = m_layers[i];
        if (!((back ? l.alignBack : l.align) & side))
            continue;
        // Row animation starts on every cell drawn. The random kind needs a positive interval and
        // an expired timer, and then still has to win a random draw.
        if (m_rowAnimate)
            StartAnimation(cell, 0);
        else if (m_autoAnimate && m_randomAnimate > 0.0f && m_timer <= 0.0f && Random::Int(10) == 5)
        {
            // The timer is shared by the whole border, so one start holds back all other cells
            // until Update has counted the interval down.
            m_timer = m_randomAnimate;
            StartAnimation(cell, 0);
        }
        // Cell (2, 3) with a cell size of 32 and no camera offset has its centre at (80, 112).
        const vec2f centre(static_cast<float>(cell.x) * cellSize + origin.x + cellSize / 2.0f,
                           static_cast<float>(cell.y) * cellSize + origin.y + cellSize / 2.0f);
        float angle = 0.0f;
        for (const BorderSide& s : kBorderSides)
            if (side & s.bit)
            {
                angle = s.angle;
                break;
            }
        DrawLayerAt(cell, centre + SideShift(side, cellSize, l.offset), cellSize, variant, angle, i);
    }
}

void Border::DrawLayerAt(const vec2i& cell, const vec2f& position, float size, int32_t image, float angle, size_t layer)
{
    // A running animation takes the place of the layer's still picture, so the picture code below
    // is reached only for cells without a player.
    for (CellAnimation& a : m_cellAnimations)
        if (a.x == cell.x && a.y == cell.y && a.player)
        {
            a.player->SetDrawPosition(position);
            const Animation* animation = a.player->GetAnimation();
            const int32_t frames = animation ? animation->frames : 0;
            // The cell's column, wrapped into the frame count, becomes the phase, so neighbours in
            // a row differ by one step. With four frames, column 5 gives 1 and column -1 gives 3.
            const int32_t phase = m_rowAnimate && frames > 0 ? ((cell.x % frames) + frames) % frames : 0;
            const int32_t side = static_cast<int32_t>(size);
            a.player->DrawFitted(position, side, side, false, static_cast<int32_t>(angle), phase);
            return;
        }
    if (layer >= m_layers.size() || m_layers[layer].images.empty())
        return;
    const std::vector<Ref<qoMPImage>>& images = m_layers[layer].images;
    const int32_t count = static_cast<int32_t>(images.size());
    qoMPImage* picture = images[static_cast<size_t>(((image % count) + count) % count)].Get();
    const vec2f drawn = FittedSize(*picture, size);
    Render::DrawImageNowAt(position, drawn, false, angle, picture, true);
}

void Border::Update(float dt)
{
    // The countdown comes before the early return because the timer must also run while no cell is
    // animated; otherwise a random start would block the next one for good.
    m_timer -= dt;
    if (m_cellAnimations.empty())
        return;
    const bool close = Scale::Instance()->IsCloseZoom();
    Frustum* frustum = Frustum::InstanceIfExists();
    // An entry stays only at close zoom, with its cell in view and its player unfinished or marked
    // continuous. Without a frustum no cell counts as visible and all entries go. A dropped cell
    // can start afresh when DrawAnimated reaches it again.
    std::erase_if(m_cellAnimations, [&](const CellAnimation& a) {
        if (!close || !a.player)
            return true;
        const Animation* animation = a.player->GetAnimation();
        if (a.player->IsFinished() && !(animation && animation->continuously))
            return true;
        return !frustum || !frustum->IsCellVisible(vec2i(a.x, a.y));
    });
}
