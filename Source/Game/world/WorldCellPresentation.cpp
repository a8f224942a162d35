// How single cells present themselves beyond their blocks: the red blink that draws the player's
// eye to a cell, the one-shot sounds of cells, and the extra picture layers of a block type.
#include "Source/Game/world/World.h"

#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "Source/Game/world/WorldFrameState.h"
#include "core/Color4i.h"
#include "core/Config.h"
#include "framework/engImage.h"

namespace
{
constexpr int32_t kImageLayer = 88;
// Seconds after a cell sound (or a resource glow) before the next may start.
constexpr float kCellEffectCooldown = 0.5f;

// A repeatable number of the cell, the same every frame.
uint32_t CellHash(const CellPos& c)
{
    uint32_t h = static_cast<uint32_t>(c.x) * 73856093u ^ static_cast<uint32_t>(c.y) * 19349663u;
    h ^= h >> 13;
    return h * 0x5bd1e995u;
}
} // namespace

WorldBlink& World::BlinkCell(const CellPos& cell, uint8_t kind)
{
    const Config* config = Config::Instance();
    WorldBlink blink;
    blink.x = cell.x;
    blink.y = cell.y;
    blink.time = config->blinktime;
    blink.toggles = config->blinkcount * 2;
    blink.kind = kind;
    m_draw.blinks.push_back(blink);
    return m_draw.blinks.back();
}

void World::PlayCellSound(const CellPos& cell, const String& name)
{
    WorldFrameState& frame = *m_frame;
    if (frame.glowCooldown > 0.0f)
        return;
    std::vector<WorldSoundAnchor>& anchors = frame.soundAnchors;
    for (const WorldSoundAnchor& anchor : anchors)
        if (anchor.x == cell.x && anchor.y == cell.y)
            return;
    if (!Frustum::Instance()->IsCellVisible(vec2i(cell.x, cell.y)))
        return;
    WorldSoundAnchor added;
    added.x = cell.x;
    added.y = cell.y;
    const float s = static_cast<float>(m_grid.cellSize);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        added.sound = sounds->Play(
            name, vec2f(static_cast<float>(cell.x) * s + s / 2.0f, static_cast<float>(cell.y) * s + s / 2.0f),
            vec2f(0.0f, 0.0f));
    if (added.sound)
    {
        anchors.push_back(std::move(added));
        frame.glowCooldown = kCellEffectCooldown;
        return;
    }
    // No new instance (a limited sound, say): the cell joins a sound of that name already playing.
    const HashString hashed(name);
    for (const WorldSoundAnchor& anchor : anchors)
        if (anchor.sound && anchor.sound->GetSound() && anchor.sound->GetSound()->IsNamed(hashed))
        {
            added.sound = anchor.sound;
            anchors.push_back(std::move(added));
            return;
        }
}

bool World::IsCellBlinkingRed(int32_t x, int32_t y) const
{
    for (const WorldBlink& blink : m_draw.blinks)
        if (blink.x == x && blink.y == y && blink.flag == 0 && blink.toggles % 2 == 0)
            return true;
    return false;
}

int32_t World::DrawBlockImages(const CellPos& cell, const vec2f& position, const BlockType* type, const Color4i& colour)
{
    if (!type)
        return 0;
    const std::vector<BlockType::Layer>& layers = type->GetLayers();
    const WorldCell* grid = GetCell(cell);
    const float s = static_cast<float>(m_grid.cellSize);
    int32_t drawn = 0;
    auto draw = [&](const BlockType::Layer& layer, size_t index) {
        engImage* image = layer.images[index].get();
        // The size is known once the texture is made.
        image->Precache();
        vec2f offset, size(s, s);
        const vec2f imageSize(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y));
        ComputeResourceImageRect(&layer.properties, imageSize, false, s, offset, size, 1.0f);
        const bool own = layer.properties.HasFlag(Prop_layer);
        const int32_t target =
            own ? static_cast<int32_t>(layer.properties.GetFloat(Prop_layer, 0.0f, kImageLayer)) : kImageLayer;
        Render::Instance()->PushImage(target, position + offset, size, false, image, true, 0.0f, colour);
        ++drawn;
    };
    if (type->HasProperty(Prop_draw_random_layer))
    {
        if (layers.empty())
            return 0;
        const uint32_t hash = CellHash(cell);
        const BlockType::Layer& layer = layers[hash % layers.size()];
        if (!layer.images.empty())
            draw(layer, hash % layer.images.size());
        return drawn;
    }
    const size_t count = std::min(layers.size(), static_cast<size_t>(std::max(type->layerCount, 0)));
    const uint8_t variants = grid ? grid->variants : 0;
    for (size_t i = 0; i < count; ++i)
        if (!layers[i].images.empty())
            draw(layers[i], variants % layers[i].images.size());
    return drawn;
}
