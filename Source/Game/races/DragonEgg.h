// The dragon egg: a placed entity drawn in three growth stages while its hatching time runs down;
// when the time is up it hatches one little dragon on its cell as soon as the little dragons are
// below their limit, trying every 5 s, and is then done (an egg in a hidden cell leaves play; in
// an open cell the block it lay on is set to fall). A crash of its cell destroys it.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <string>

class DragonEgg : public ItemEntity
{
public:
    static constexpr float kDefaultHatchTime = 60.0f;
    static constexpr float kRetryTime = 5.0f;
    // The cell flag of the cell below an egg that the hatching clears.
    static constexpr uint16_t kEggSupportFlag = 0x8000;

    DragonEgg() = default;

    // The hatching time from the template's "time" (whole seconds, 60 without one).
    void SetItem(Item* item) override;
    // The countdown, then one hatching attempt every kRetryTime while the dragons are at their
    // limit; nothing once hatched.
    void Update(float dt) override;
    // Switches to the stage's frame animation when the stage changed, then draws the egg.
    void DrawImage(float dx, float dy, int32_t index) override;
    // A crash of the egg's cell destroys it; the cell below loses the egg's support flag.
    bool CanBeCrashed() override;
    // The hatch countdown (float) and the hatched byte before the entity's record.
    void SaveState(IByteStream& stream) override;
    // The same two values from the files that hold them, then the entity's record; false when a
    // read failed.
    bool LoadState(IByteStream& stream) override;

    // Lays a new egg of the first template with the property "dragon_egg" on the cell and puts the
    // block type "dirt4" under it, that cell's flags becoming 0x8000 as a whole. False (nothing
    // changed) without a world, such a template or a cell below inside the world.
    static bool LayAt(World& world, const vec2i& cell);

    // The stage (0, 1 or 2) shown with the countdown left of the hatch time: the thirds of the
    // time, the last one also after it.
    static int32_t StageFor(float countdown, float hatchTime);
    // The template's text key of the stage's animation: "stage1" to "stage3".
    static std::string StageKey(int32_t stage) { return "stage" + std::to_string(stage + 1); }

    float GetHatchTime() const { return m_hatchTime; }
    float GetCountdown() const { return m_countdown; }
    void SetCountdown(float seconds) { m_countdown = seconds; }
    float GetRetryTimer() const { return m_retryTimer; }
    bool IsHatched() const { return m_hatched; }
    int32_t GetShownStage() const { return m_stage; }

private:
    // One hatching attempt; false while the dragons are at their limit.
    bool TryHatch();

    float m_hatchTime = kDefaultHatchTime;
    float m_countdown = kDefaultHatchTime;
    float m_retryTimer = 0.0f;
    bool m_hatched = false;
    int32_t m_stage = -1;
};
