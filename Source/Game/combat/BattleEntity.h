// A placed entity that can be attacked: a building or device with health, a row of hearts over it,
// the player's order mark, a hit box that missiles are caught in, the network message of a changed
// health and its destruction once its health runs out. It is in the registry of attackable objects
// for its whole life, so that the creatures' target searches find it.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/EnergyUI.h"
#include "core/BBox.h"
#include "core/RecordIo.h"

#include <cstddef>
#include <cstdint>

class BattleEntity : public ItemEntity, public IEnemyBase, public EnergyUI
{
public:
    // The type code of an attackable entity; harmless (8) and independent (4).
    static constexpr int32_t kTypeCode = 6160;
    // The side of the default hit box, in world units.
    static constexpr float kHitBoxSide = 60.0f;
    // The layer of the hearts and the mark.
    static constexpr int32_t kHealthBarLayer = 98;
    // The picture of the hearts and the side the mark is fitted to.
    static constexpr const char* kHeartImage = "gfx/characters/extra/build_hp";
    static constexpr float kMarkSide = 40.0f;
    // Message 34: a changed entity, with its net state as spawn data.
    static constexpr uint8_t kEntityMessage = 34;
    static constexpr size_t kEntityMessageSize = 83;
    static constexpr int32_t kEntityMessageKind = 2;
    // The net state: the health, 4 bytes.
    static constexpr size_t kNetStateSize = 4;
    // The match statistics an entity adds to: a dwarf of another player killed, the damage dealt on
    // a biome level, an attackable entity destroyed.
    static constexpr int32_t kStatDwarfKills = 0;
    static constexpr int32_t kStatDamage = 2;
    static constexpr int32_t kStatEntityKills = 4;
    // The type of another player's dwarf.
    static constexpr int32_t kRemoteDwarfType = 35874;

    // Where the match statistics go; the running game installs it (none: nothing is counted).
    using StatisticSink = void (*)(int32_t counter, float value);
    static void SetStatisticSink(StatisticSink sink) { s_statisticSink = sink; }

    // Joins the registry of attackable objects (made on first use); leaves it when destroyed.
    BattleEntity();
    ~BattleEntity() override;

    // The placed entity's set-up, then the hearts (InitHealthBar).
    void SetItem(Item* item) override;
    // The hearts' picture.
    void InitHealthBar() { EnergyUI::Init(kHeartImage); }

    float GetHealth() const override { return m_health; }
    float GetMaxHealth() const override { return m_maxHealth; }
    void SetHealth(float health) { m_health = health; }
    void SetMaxHealth(float health) { m_maxHealth = health; }
    // Health above 0 and not yet destroyed.
    bool IsAlive() const override { return m_health > 0.0f && !m_destroyed; }

    int32_t GetType() const override { return kTypeCode; }
    int32_t GetHostility() const override { return 8; }
    int32_t GetClan() const override { return 4; }
    // A copy of an entity that another machine owns (its identity's flag).
    bool IsReplica() const override;
    // The size the combat system aims at, in world units.
    virtual vec2i GetTargetSize() const { return vec2i(60, 60); }
    // The hit box: the target size centred on the entity (an entity that moves its body moves
    // it along).
    virtual BBox GetHitBox() const;
    void GetBounds(BBox& out) const override { out = GetHitBox(); }

    // The placed entity's frame, the hearts given the health, then, at no health, the destroy hook
    // until it answers true.
    void Update(float dt) override;
    // Lowers the health; in a network game message 34 goes out (unreliably) with the new state; at
    // no health the attacker hears of its kill and the destroy hook runs until it answers true. The
    // damage is not reported to the attacker and never forwarded: an entity is its own owner.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // Counts the damage an attacking entity dealt on a biome level.
    void OnDamageDealt(IEnemyBase* victim, float amount) override;
    // Counts a kill of another player's dwarf or of an attackable entity; nothing for a replica.
    void OnKill(IEnemyBase* victim, int32_t kind) override;
    // The destroy hook: the entity is broken; true sets the destroyed flag and lets the world remove
    // it, false asks again at the next update.
    virtual bool OnCrash() { return true; }
    bool HasCrashed() const { return m_destroyed != 0; }
    // The missiles in flight that meet the hit box are resolved against the entity (plain damage,
    // the shooter taken from a missile that hit). The deriving entities that can be shot at call it
    // from their update.
    void UpdateMissileHits() override;

    // The entity's drawing, then a drawer in layer 98 that draws the hearts and the mark.
    bool Draw(const vec2f& offset) override;
    // The hearts over the box's top, then, when marked, the target mark (whatever the mark kind)
    // raised by half the target height.
    void DrawMark(float dx, float dy);

    // The net state: the health (needs room for 4 bytes, else nothing is written); a state of fewer
    // than 4 bytes or a health that is no finite number changes nothing.
    size_t WriteNetState(uint8_t* buffer, size_t size) const override;
    bool ReadNetState(const uint8_t* data, size_t size) override;

    // Health and maximum health (float32 each), then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override { return LoadBattleRecord(stream, RecordIo::kAlways); }

protected:
    // A number of the entity's template (the property, relative to base; def without a template or
    // property).
    float TemplateFloat(int32_t property, float base, float def) const;
    // Reads the health and maximum health from files of version `since` on (older files keep the
    // values the entity has), then the placed entity's record.
    bool LoadBattleRecord(IByteStream& stream, int since);
    // Runs the destroy hook unless the entity is destroyed already.
    void Crash();
    // Sets the destroyed flag and lets the world remove the entity (an entity whose destroy hook
    // keeps it for a death of its own ends it so).
    void MarkDestroyed()
    {
        m_destroyed = 1;
        MarkRemoved();
    }

protected:
    // In a network game, message 34 (unreliable) with the entity's position and net state.
    void SendStateMessage();

private:
    static inline StatisticSink s_statisticSink = nullptr;

    // 50 each rather than 0: an entity that sets no health of its own (the god altar) would be
    // destroyed at its first update.
    float m_health = 50.0f;
    float m_maxHealth = 50.0f;
    uint8_t m_destroyed = 0;
};
