// The compass spell: an arrow at the cast cell that fades in and wobbles, and after ten seconds
// points to the nearest hidden thing worth finding: an object tagged "mcompas_target" on a hidden
// cell, else a portal room whose area is still mostly hidden. It is local to the machine that
// casts it and goes when its time ("time", 180 s by default) has run out.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class IGameWorld;
class Item;
class World;

class MCompas : public MTimeredSpell
{
public:
    static constexpr float kDefaultSeconds = 180.0f;
    // The arrow wobbles this long before it looks for a target.
    static constexpr float kSearchAfter = 10.0f;
    // The arrow fades in to this alpha over kFadeSeconds, starting after kFadeDelay.
    static constexpr int32_t kArrowAlpha = 150;
    static constexpr float kFadeSeconds = 6.0f;
    static constexpr float kFadeDelay = 1.0f;
    static constexpr float kTurnSeconds = 0.7f;
    // A portal room counts while more than this share of its area is hidden.
    static constexpr float kHiddenShare = 0.8f;
    static constexpr const char* kTargetTag = "mcompas_target";

    MCompas();

    // Refuses a hidden cell with "TooFar" (false). Otherwise, with the network switch off, plays
    // "spell_compas" and makes the compass at the cell with its time; true.
    static bool Cast(World& world, const CellPos& cell, Item* spell);

    // The arrow's image ("arrow"), its scale ("arrow_scale", 1 when absent or 0) and its fade-in.
    void SetItem(Item* item) override;
    // The countdown and the arrow's tweens; done means removed. Until a target is found: the
    // search after kSearchAfter once the arrow rests, else a random wobble, each ending in a turn.
    void Update(float dt) override;
    // Found (one byte) and the angle (int32), then the timed spell's record.
    void SaveState(IByteStream& stream) override;
    // The two fields only from the version that has them; a compass that had found its target
    // turns the arrow back to it.
    bool LoadState(IByteStream& stream) override;
    // The entity, then the arrow at its position scaled by the template's "effect_scale" and the
    // arrow's scale.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The angle (degrees, truncated) of an arrow at from pointing to to: 0 straight down, 90 to
    // the left, -90 to the right, -180 straight up.
    static int32_t AngleTo(const CellPos& from, const CellPos& to);
    // Whether the area of flagged room cells around the cell (flood over the 8 neighbours through
    // cells with the area flag) is hidden for more than kHiddenShare of its cells.
    static bool IsHiddenArea(const IGameWorld& world, const CellPos& cell);
    // The centres of the world's portal rooms, as world generation places them; cells whose area
    // proved no longer hidden leave the list for good.
    static std::vector<CellPos>& PortalRoomCells();

    bool IsFound() const { return m_found != 0; }
    int32_t GetArrowAngle() const { return m_angle; }
    const CellPos& GetTargetCell() const { return m_targetCell; }
    Sprite* GetArrow() const { return m_arrow.Get(); }

private:
    // Chooses the target; false when there is none.
    bool FindTarget(const IGameWorld& world);

    uint8_t m_found = 0;
    Ref<Sprite> m_arrow;
    float m_elapsed = 0.0f;
    int32_t m_angle = 0;
    float m_arrowScale = 1.0f;
    CellPos m_targetCell{0, 0};
};
