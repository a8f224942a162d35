// The spark: a short lightning strike between a point and an attackable object. The spark entity
// stands at the start point, deals its electric damage to the target once and draws a flickering
// strip from itself to the target for 0.3 s. Towers, a dwarf's casting tool and some monsters
// strike with it; the chain form jumps from target to target with falling strength. It lights the
// target while it lasts, and does not survive a save and load.
#pragma once

#include "Source/Game/combat/GuardedEnemy.h"
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/render/DLight.h"
#include "Source/Game/render/SparkEffect.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IEnemyBase;
class Item;
class World;

class MSpark : public MTimeredSpell, public DLight
{
public:
    // The damage kind of a strike, and the template's default "healt".
    static constexpr int32_t kDamageKind = 231;
    static constexpr float kDefaultDamage = -1.0f;
    // How long the strip shows.
    static constexpr float kStrikeSeconds = 0.3f;
    // What each jump of a chain keeps of the strength before it.
    static constexpr float kChainFalloff = 0.8f;
    // The quadtree layer of the creatures a chain may jump to.
    static constexpr int32_t kCreatureLayer = 8;
    // The creation record's size.
    static constexpr size_t kSpawnDataSize = 16;

    MSpark();

    // A spark made from the template at the cell of from, moved to the exact point, aimed at the
    // target for 0.3 s ("tesla" plays when asked); the target takes |healt| x factor, the attacker
    // credited. False when no spark could be made or there is no target or template.
    static bool Strike(const vec2f& from, IEnemyBase* target, Item* spell, IEnemyBase* attacker, bool withSound,
                       float factor);
    // The first strike with sound; then, for jumps above 1, jumps - 1 further steps, each from the
    // last target struck to the nearest new target within radius cells, silent and 0.8 times as
    // strong as the strike before. A step that finds nobody strikes nobody. False when the first
    // strike fails.
    static bool Chain(const vec2f& from, IEnemyBase* first, Item* spell, IEnemyBase* attacker, int32_t jumps,
                      int32_t radius, float factor);
    // The nearest living, unpenned object of the template's "creature" codes that is not in the
    // list, found by the object quadtree within radius cells of the point's cell; beyond a unit
    // of the point it must also lie within the radius and be in sight of the point's cell.
    static IEnemyBase* FindNextTarget(const vec2f& point, int32_t radius, const std::vector<IEnemyBase*>& hit,
                                      Item* spell);

    // The strip's life, then the countdown; gone once it has run out.
    void Update(float dt) override;
    // Reads the timed spell's record and then goes: a spark does not survive a load.
    bool LoadState(IByteStream& stream) override;
    // The strip from the spark to its target, while either end is in view.
    void DrawImage(float dx, float dy, int32_t index) override;
    // Whether the spark or its target is in view.
    bool IsInView() const;

    // The record: target id (8 bytes, low word first; 0 for none), countdown (float), 4 bytes of
    // 0; 16, or 0 when it does not fit.
    size_t WriteSpawnData(uint8_t* out, size_t maxSize) const override;
    // Takes a record of at least 16 bytes with a finite countdown: the countdown and the target by
    // its id (none when unknown). Anything else is ignored (false).
    bool ReadSpawnData(const uint8_t* data, size_t size) override;

    IEnemyBase* GetTarget() const { return m_target.Get(); }
    void SetTarget(IEnemyBase* target) { m_target.Set(target); }
    SparkEffect* GetStrip() const { return m_strip.Get(); }

    // The light stands at the target while there is one, else at the spark.
    vec2i GetCell(int32_t cellSize) const override;
    vec2f GetPosition(int32_t cellSize) const override;

private:
    GuardedEnemy m_target;
    Ref<SparkEffect> m_strip;
};
