// The colony's totem: placed by the player to found a room. The room search starts from it, it
// shows the comfort of its room as a hint and as one of five moods, and it can be attacked.
#pragma once

#include "Source/Game/buildings/House.h"
#include "Source/Game/combat/BattleEntity.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <string>
#include <vector>

class TotemEntity : public BattleEntity
{
public:
    // Seconds between the totem's checks of its room.
    static constexpr float kCheckInterval = 1.0f;
    static constexpr int32_t kGlowLayer = 97;

    // Joins the list of totems and starts its glow.
    TotemEntity();
    // Stops the glow, takes its hint away, lets go of its room and leaves the list.
    ~TotemEntity() override;
    TotemEntity(const TotemEntity&) = delete;
    TotemEntity& operator=(const TotemEntity&) = delete;

    // Every live totem, in the order they were made.
    static const std::vector<TotemEntity*>& GetAll() { return s_all; }

    // Health and maximum health start at the template's "healt" (50 without one).
    void SetItem(Item* item) override;
    void SetCellXY(int32_t x, int32_t y) override;
    // The attackable frame; once a second the hint, the room (a search when it has none) and the
    // mood.
    void Update(float dt) override;
    // The totem takes its cell and the one above.
    bool ContainsCell(const vec2i& cell) const override;
    // At no health left and without the identity flag it empties into the stock, destroyed.
    // Always lets the world remove it.
    bool OnCrash() override;

    // A building (0x1000), another player's (0x1810) with the identity flag; hostile (2); of the
    // dwarves (1) or of the monsters (2) in a multiplayer game, else of the other clan (4).
    int32_t GetType() const override { return GetFlag() != 0 ? 0x1810 : 0x1000; }
    int32_t GetHostility() const override { return 2; }
    int32_t GetClan() const override;
    vec2i GetTargetSize() const override { return vec2i(60, 120); }

    // Files above 265 hold the attackable record; older ones only the placed entity's (the health
    // then stays the template's).
    bool LoadState(IByteStream& stream) override;

    House* GetRoom() const { return m_room.Get(); }
    void SetRoom(House* room) { m_room = room; }
    float GetShownComfort() const { return m_shownComfort; }
    int32_t GetMoodLevel() const { return m_moodLevel; }
    int32_t GetGlow() const { return m_glow; }
    // The hint last shown (empty before the first).
    const std::u16string& GetHintText() const { return m_hintText; }

    // The room at its cell, else a search from its cell; then the hint.
    void OnFirstUpdate();
    // Shows the comfort of its room at its cell when it changed.
    void UpdateHint();

    // The mood (0 to 4) of a comfort in percent.
    static int32_t MoodLevelFor(float comfort);
    // The text key of the word for a comfort in percent.
    static const char* ComfortWordKey(float comfort);

private:
    Ref<House> m_room;
    float m_shownComfort = -1.0f;
    float m_timer = 0.0f;
    int32_t m_moodLevel = -1;
    int32_t m_glow = -1;
    bool m_firstUpdateDone = false;
    std::u16string m_hintText;

    static inline std::vector<TotemEntity*> s_all;
};
