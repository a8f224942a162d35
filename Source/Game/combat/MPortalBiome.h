// The biome portal: the spell object of the two biome portal spells. Its cast opens the
// multiplayer settings window and places a portal at the world's home cell that stands for the
// invitation; the portal shows once the player confirms the window and closes when its time runs
// out, when the window is cancelled, when the older lobby was left, or as soon as that lobby is
// idle or absent. It is never kept in a save.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class Item;
class SpineAnimationEntity;
class World;

class MPortalBiome : public MTimeredSpell
{
public:
    // The portal's life: the template's "time" as made, and as cast.
    static constexpr float kDefaultSeconds = 180.0f;
    static constexpr float kCastSeconds = 60.0f;
    // The template's "radius" when it has none: the cells around a hidden home cell of which one
    // must be explored.
    static constexpr int32_t kDefaultRadius = 5;
    // The colony needs this many ordinary dwarves.
    static constexpr int32_t kMinDwarves = 6;
    static constexpr int32_t kDrawLayer = 80;
    static constexpr int32_t kSkeletonLayer = 88;

    // Becomes the current biome portal; hover on, drawn in kDrawLayer.
    MPortalBiome();
    // Stops being the current one.
    ~MPortalBiome() override;

    // The cast at the cell (the world's home cell): refused with "TooFar" on a blocked cell or on
    // a hidden one without an explored cell within "radius", with "DwarfsSoFew" (at the pointer)
    // below kMinDwarves ordinary dwarves. Otherwise an older biome portal goes, the multiplayer
    // settings window opens when no game window is, and the portal stands hidden at the cell with
    // its time; true.
    static bool Cast(World& world, const CellPos& cell, Item* spell);
    // The most recently made biome portal still alive; null for none.
    static MPortalBiome* GetCurrent() { return s_current; }
    // Set once the older lobby was left; the portals close.
    static bool IsLobbyLeft() { return s_lobbyLeft; }
    static void SetLobbyLeft(bool left) { s_lobbyLeft = left; }

    // The template's "time" (kDefaultSeconds without it), and the waiting skeleton its "waiting"
    // names, looping its "waiting_ani".
    void SetItem(Item* item) override;
    SpineAnimationEntity* GetWaitingSkeleton() const { return m_waiting.Get(); }
    // The countdown; once done the emitter winds down and the portal goes (at once out of the
    // view's reach); a click on it offers the invitation; otherwise it is done when the lobby was left or is absent, or while no game
    // window is open and the lobby is idle, leaving the lobby then.
    void Update(float dt) override;
    // A loaded portal is taken away at once.
    bool LoadState(IByteStream& stream) override;
    // Nothing until shown; pass 0 the entity's picture, pass 1 the waiting skeleton two cells
    // above the portal's position, at the view's zoom.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The skeleton's pass goes into kSkeletonLayer.
    void QueueMoreDrawers(const vec2f& offset, const Color4i& colour) override;
    // The point's cell is the portal's.
    bool HitTest(const vec2f& point) override;
    // A left click is noted; the next update offers the invitation when the pointer is over the
    // portal.
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;

    // Shown once the multiplayer settings window is confirmed.
    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }

private:
    static inline MPortalBiome* s_current = nullptr;
    static inline bool s_lobbyLeft = false;
    bool m_shown = true;
    bool m_clicked = false;
    Ref<SpineAnimationEntity> m_waiting;
};
