// The light spell: where it may be cast, what the cast uncovers, and its time in the world.
#include "Source/Game/combat/MLight.h"

#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"

#include <algorithm>
#include <vector>

// Casts the light and ends it when its countdown runs out. Cast settles the permission first, then
// uncovers the cells, plays the sound, sends the network event and places the entity, and only
// then may wake settlements through the shared s_settlementWaker. SetItem starts the countdown
// whose end Update checks.
REGISTER_GAME_OBJECT(MLight)

namespace
{
// The player's casts are never forced.
const bool kLightCastRegistered =
    (SpellCasts::Register(Prop_magic_light, [](World& world, const CellPos& cell,
                                               Item* spell) { return MLight::Cast(world, cell, spell, false); }),
     true);

// Whether a cell of the filled disc around the cell is not hidden.
bool SeesAnyCellAround(const World& world, const CellPos& cell, int32_t radius)
{
    // The disc may reach over the world's edge, so each cell is tested with IsInside before its
    // hidden state is asked.
    std::vector<CellPos> disc;
    RasterizeCircle(cell, radius, disc);
    return std::any_of(disc.begin(), disc.end(),
                       [&](const CellPos& c) { return world.IsInside(c) && !world.IsCellHidden(c); });
}
} // namespace

bool MLight::Cast(World& world, const CellPos& cell, Item* spell, bool force)
{
    (void)kLightCastRegistered;
    // The conversion to an integer drops the fraction, so a radius of 5.9 counts as 5.
    const int32_t radius =
        static_cast<int32_t>(spell ? spell->properties.GetFloat(Prop_radius, 0.0f, kDefaultRadius) : kDefaultRadius);
    // A blocked cell leaves this false however visible it is; only force or CheatMode gets past
    // the refusal then.
    bool allowed = false;
    if (!force && !world.IsCellBlockedAt(cell.x, cell.y))
        allowed = !world.IsCellHidden(cell) || (radius > 0 && SeesAnyCellAround(world, cell, radius));
    if (!force && !allowed && !CheatMode)
    {
        ShowRefusalHintAtCell("TooFar", cell, world.GetCellSize());
        return false;
    }
    world.RevealCells(cell, kRevealRadius);
    const float size = static_cast<float>(world.GetCellSize());
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("spell_light"), centre, vec2f(0.0f, 0.0f));
    if (NetNotifyFlag)
        NetworkHelper::SendGameEvent(kNetworkEvent, static_cast<float>(cell.x), static_cast<float>(cell.y), 0);
    world.CreateItemEntity(spell, cell, nullptr, -1);
    if (NetworkHelper::IsRemoteClient())
        return true;
    if (s_settlementWaker)
        s_settlementWaker(world, cell);
    return true;
}

void MLight::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        SetCountdown(item->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds));
}

void MLight::Update(float dt)
{
    // The base update comes first, so that a light whose time ends in this frame is marked in the
    // same frame.
    MTimeredSpell::Update(dt);
    if (IsDone())
        MarkRemoved();
}
