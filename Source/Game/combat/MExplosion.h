// The explosion spell: half a second after the cast it shakes the camera, breaks every block of a
// disc around its cell, damages or takes away the placed entities standing there, throws the freed
// drops outward and hurts the creatures around; it draws nothing itself (its smoke is an effect).
// Its block sweep of built blocks serves the fireball too.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class Item;
class World;

class MExplosion : public MTimeredSpell
{
public:
    // Seconds between the cast and the blast.
    static constexpr float kFuseSeconds = 0.5f;
    // Defaults of the template's "radius" (cells) and "attack" (the most damage to one creature).
    static constexpr float kDefaultRadius = 5.0f;
    static constexpr float kDefaultAttack = 10.0f;
    // The speed of the drops the blast throws out, world units per second.
    static constexpr float kDropSpeed = 130.0f;
    // The template property whose attackable entities lose four fifths of their health instead of
    // being taken away.
    static constexpr int32_t kSturdyEntityProperty = 74;
    // The health an attackable entity keeps.
    static constexpr float kSturdyHealthFactor = 0.2f;
    // The casts of a program run that unlock the demolition achievement.
    static constexpr int32_t kAchievementCasts = 10;

    // The cast at the cell with the spell's template: false without a template and, without a
    // hint, on a hidden cell or when no entity could be made. Counts the cast (the tenth of the
    // program run unlocks the explosions achievement), starts the smoke and lights the fuse.
    static bool Cast(World& world, const CellPos& cell, Item* spell);
    // The explosion casts of this program run (not saved).
    static int32_t GetCastCount() { return s_casts; }

    // Once the fuse has burnt down: the blast, and the spell goes.
    void Update(float dt) override;
    // The explosion draws nothing itself.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The blast at the spell's cell (see the file's comment), once.
    void Explode();

    // Breaks the built blocks (cell flag kBuilt) of the filled disc of the radius around the
    // centre (the centre alone for radius 1) whose cell no placed entity other than the spell
    // covers.
    static void CrashBuiltBlocks(const CellPos& centre, int32_t radius, World& world, const ItemEntity* spell);

private:
    static inline int32_t s_casts = 0;
};
