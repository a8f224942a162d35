// The crystal of a biome world: a large attackable crystal, 7 cells wide and 13 high, that shows
// its damage in stages through a fixed table of animations, lights its surroundings, shakes the
// view on its earthquake event, ends the networked game on its prize event and, when its health is
// used up, goes into its death state instead of disappearing. The most recently made crystal is
// the current one; spells aimed at it or near it are refused.
#pragma once

#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/objects/ISpellForbidable.h"
#include "Source/Game/render/DLight.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>

class Biome1CrystalEntity : public BattleEntity, public DLight, public ISpellForbidable
{
public:
    // The states, each with the template parameter that names its animation and whether it loops.
    static constexpr int32_t kStateIdle = 1;
    static constexpr int32_t kStateDamage1 = 2;
    static constexpr int32_t kStateDamage2 = 4;
    static constexpr int32_t kStateDeath = 6;
    static constexpr int32_t kStateDeathIdle = 7;
    static constexpr int32_t kStateCount = 7;
    // The shape: 7 columns centred on the crystal's cell, 13 rows ending at its row.
    static constexpr int32_t kShapeWidth = 7;
    static constexpr int32_t kShapeHeight = 13;
    // Spells are refused below this squared cell distance from the crystal's cell.
    static constexpr int64_t kNoMagicDistance2 = 49;
    static constexpr int32_t kTypeCode = 0x1828;
    // The light's reach and the rows above the crystal's cell where it shines from.
    static constexpr int32_t kLightRange = 13;
    static constexpr int32_t kLightRowsUp = 8;
    // The size of the state blob: health (float) and state (int32).
    static constexpr size_t kNetStateSize = 8;

    Biome1CrystalEntity();
    // Stops its back effect and stops being the current crystal.
    ~Biome1CrystalEntity() override;
    Biome1CrystalEntity(const Biome1CrystalEntity&) = delete;
    Biome1CrystalEntity& operator=(const Biome1CrystalEntity&) = delete;

    // The current crystal (the most recently made one); null when none lives.
    static Biome1CrystalEntity* GetCurrent() { return s_current; }

    // Health, maximum health and last health start at the template's "healt" (50 without one).
    void SetItem(Item* item) override;

    // The animation key of a state and whether it loops; empty for a state outside 1 to 7.
    static const char* StateKey(int32_t state);
    static bool StateLoops(int32_t state);
    // Plays the state's animation once the media are ready (nothing otherwise); a state outside 1
    // to 7, or the current one, changes nothing. The death reveals the cells around the crystal
    // and turns the view to it; the idle after death stops the back effect.
    void SetState(int32_t state);
    int32_t GetState() const { return m_state; }
    float GetLastHealth() const { return m_lastHealth; }
    int32_t GetBackEffect() const { return m_backEffect; }
    // The damage stage of a health: 0 below a third of the maximum, 2 from two thirds on.
    int32_t StageOf(float health) const;

    // Whether the cell lies in the crystal's shape.
    bool OccupiesCell(const vec2i& cell) const;
    // Spells are refused on the current crystal's shape and within the squared cell distance.
    bool IsForbidden(const vec2f& point) const override;

    // "damage": the next damage state; "clear": the front blocks of the shape go.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    int32_t GetType() const override { return kTypeCode; }
    vec2i GetTargetSize() const override { return vec2i(180, 180); }
    // The first time: it stops being an active enemy and dies (state 6). It stays.
    bool OnCrash() override;

    // The first state, the attackable frame, the skeleton's events and the end of a state that
    // plays once, then the damage stages.
    void Update(float dt) override;
    // The attackable drawing, then the back effect at its bone while the crystal stands.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The light shines from 8 rows above the crystal's cell.
    vec2i GetCell(int32_t cellSize) const override;
    vec2f GetPosition(int32_t cellSize) const override;

    // State (int32), last health (float32), then the attackable record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    // Health (float32) and state (int32); 0 when the buffer is too small.
    size_t WriteNetState(uint8_t* buffer, size_t size) const;
    // At least 8 bytes: the health and the state; false otherwise.
    bool ReadNetState(const uint8_t* buffer, size_t size);

    // Where the networked game's end goes (the crystal's position); none installed: nowhere.
    using GameEndHook = void (*)(const vec2f& at);
    static void SetGameEndHook(GameEndHook hook) { s_gameEnd = hook; }

private:
    // A state read from a file or a peer: applied when it is one of the table's (a state outside
    // it would pick an animation outside the table); kept for the first update when the media
    // are not ready yet.
    void ApplyLoadedState(int32_t state);
    void HandleSkeletonEvent();
    void StopBackEffect();

    int32_t m_state = 0;
    int32_t m_backEffect = -1;
    float m_lastHealth = 50.0f;
    int32_t m_loadedState = 0;

    static inline Biome1CrystalEntity* s_current = nullptr;
    static inline GameEndHook s_gameEnd = nullptr;
};
