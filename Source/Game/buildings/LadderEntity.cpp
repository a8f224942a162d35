// The ladder's segment choice and drawing.
#include "Source/Game/buildings/LadderEntity.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/World.h"

#include <algorithm>

REGISTER_GAME_OBJECT(LadderEntity)

namespace
{
// Truncates and then clamps: 0.5 gives 127 and 1.2 gives 306, held at 255.
int32_t Channel(float value) { return std::clamp(static_cast<int32_t>(value * 255.0f), 0, 255); }
} // namespace

LadderEntity::LadderEntity() { s_all.push_back(this); }

LadderEntity::~LadderEntity()
{
    // The last entry takes the hole.
    const auto at = std::find(s_all.begin(), s_all.end(), this);
    // Removing b from a, b, c, d leaves a, d, c, so the order of the list can change. The check is
    // needed because back() and pop_back() must not run for a ladder that is not listed.
    if (at != s_all.end())
    {
        *at = s_all.back();
        s_all.pop_back();
    }
}

void LadderEntity::UpdateOnceASecond(float dt)
{
    (void)dt;
    const vec2i c = GetCellPos();
    bool above = false, below = false;
    // Rows count downwards, so y - 1 is the cell above. The ladder meets itself in the list too,
    // but its own cell matches neither test.
    for (const LadderEntity* other : s_all)
    {
        const vec2i o = other->GetCellPos();
        above = above || (o.x == c.x && o.y == c.y - 1);
        below = below || (o.x == c.x && o.y == c.y + 1);
    }
    // A ladder with a neighbour only above is the bottom; one with a neighbour only below, or with
    // none, is the top.
    m_segment = above && below ? kMiddle : (above ? kBottom : kTop);
}

bool LadderEntity::Draw(const vec2f& offset)
{
    if (!IsVisible())
        return false;
    World* world = GetWorld();
    const vec2i cell = GetCellPos();
    if (world && world->IsGameWorld() && IsHiddenInHiddenCells() && world->TestCellFlags(cell.x, cell.y, 0x2))
        return false;
    const Item* item = GetItem();
    if (!item || item->images.empty())
        return ItemEntity::Draw(offset);
    const std::array<float, 4>& tint = GetColour();
    Color4i colour(Channel(tint[0]), Channel(tint[1]), Channel(tint[2]), Channel(tint[3]));
    if (IsLit() && world)
    {
        const Color3i light = world->GetLightAtCell(CellPos{cell.x, cell.y}, 0, -1);
        // The light scales each channel as a fraction of 255: 200 under a light of 128 becomes
        // 100. Alpha is not dimmed.
        colour = Color4i(colour.r * light.r / 255, colour.g * light.g / 255, colour.b * light.b / 255, colour.a);
    }
    // SetSegment takes any number and a template may hold fewer than three pictures, so the index
    // is checked before use.
    if (m_segment < 0 || m_segment >= static_cast<int32_t>(item->images.size()))
        return true;
    qoMPImage* image = item->images[static_cast<size_t>(m_segment)].Get();
    if (!image || !image->Precache())
        return true;
    const vec2f own(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y));
    vec2f size = item->size;
    // Equal sides mean a box to fit the picture into with its proportions kept: a 30 by 120
    // picture in a 60 by 60 box is drawn 15 by 60. Unequal sides are taken as they are and may
    // stretch it.
    if (size.x == size.y)
    {
        const float larger = std::max(own.x, own.y);
        if (larger > 0.0f)
            size = own * (size.x / larger);
    }
    vec2f position = GetTransform()->GetPosition() + offset - size * 0.5f;
    if (item->alignDown == 1)
    {
        const float cellSize = world ? static_cast<float>(world->GetCellSize()) : 0.0f;
        // Lowers the centred picture until its lower edge meets the cell's: in a cell of 60 a
        // height of 40 moves down by 30 - 20 = 10.
        position.y += cellSize * 0.5f - size.y * 0.5f;
    }
    if (::Render* render = ::Render::InstanceIfExists())
        render->PushImage(GetDrawLayer(), position, size, false, image, true, 0.0f, colour);
    return true;
}
