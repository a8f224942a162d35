// A funicular elevator: a shaft hanging down from the entity's cell with an endless loop of
// platforms that run down one side and up the other while someone rides it.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Color3i.h"
#include "core/Color4i.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class ElevatorFunicularEntity : public ItemEntity, public CollisionObject, public NetworkParamsManager
{
public:
    // A rider keeps the loop working this long.
    static constexpr float kWorkSeconds = 3.0f;
    // Platforms follow each other this many cells apart along the loop.
    static constexpr int32_t kPlatformSpacing = 5;
    static constexpr float kDefaultSpeed = 2.0f;
    static constexpr float kDefaultMaxHeight = 30.0f;
    // Above this speed the loop shows its "working" animation.
    static constexpr float kMovingSpeed = 0.1f;
    // A peer's phase further off than this is caught up with.
    static constexpr float kPhaseTolerance = 0.1f;
    static constexpr float kSoundFade = 1.0f;
    static constexpr int32_t kDrawLayer = 77;
    // The collider's report for a shaft cell: no floor and no taken cell for the grid's tests.
    static constexpr int32_t kShaftHit = 2;

    ElevatorFunicularEntity();
    // A shaft fixed from the top row down to the bottom row in the column (both included), with
    // no template; it is rebuilt from the world like any other once the entity updates.
    ElevatorFunicularEntity(int32_t column, int32_t topRow, int32_t bottomRow);
    ~ElevatorFunicularEntity() override;

    // The first live elevator whose shaft holds the cell; null when none or outside the world.
    static ElevatorFunicularEntity* FindAt(const vec2i& cell);
    static const std::vector<ElevatorFunicularEntity*>& GetAll();
    // A cell was dug open: the elevators of its column from their top row down rebuild their
    // shafts at once, so a shaft reaches down into the new room without waiting for its second.
    static void OnCellOpened(const vec2i& cell);

    // The registry's shaft test.
    bool IsInShaft(const vec2i& cell) const;
    // The collider: the entity's column from its row down over the shaft's cells.
    CollisionHit Query(const vec2i& cell) const override;
    // Whether the cell's centre lies in the two-by-two-cell area over the top of the shaft.
    bool IsInTopArea(const vec2i& cell) const;

    // Keeps the loop running for another 3 seconds (a riding or waiting dwarf, every update).
    void KeepWorking() { m_workTimer = kWorkSeconds; }
    // The world y of a platform serving the cell's row on the descending side (flag 1 or more)
    // or the ascending side (otherwise); 0 when none does.
    float GetPlatformY(const vec2i& cell, int32_t direction) const;
    // Rebuilds the shaft from the entity's cell down to the first cell that stops it.
    void BuildShaft();

    void Update(float dt) override;
    // Rebuilds the shaft; a networked peer with a lobby publishes its phase.
    void OnSecondTick(float elapsed) override;
    // A peer's phase: caught up with when it is more than 0.1 cells off.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;
    bool IsVisible() override;
    bool Draw(const vec2f& offset) override;
    // Pass 0 draws the skeleton's draw-order slots 0 to 5, pass 1 slots 6 and 7; a drawing colour
    // darker than the world's ambient one (see AmbientDrawColour) becomes that colour doubled.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The colour the elevator draws in: when the first channel of the current colour is below
    // twice the ambient colour's packed value (0xRRGGBB), the ambient colour with each channel
    // doubled (at most 255) and alpha 255; otherwise the current colour.
    static Color4i AmbientDrawColour(const Color4i& current, const Color3i& ambient);
    // Sets the broken flag; true lets the world remove it.
    bool OnCrash();
    bool IsBroken() const { return m_broken; }

    // Files before the plain record carry an older lift record first, read and dropped.
    bool LoadState(IByteStream& stream) override;

    const std::vector<vec2i>& GetShaft() const { return m_shaft; }
    float GetShaftLength() const { return m_length; }
    int32_t GetPlatformCount() const;
    float GetPhase() const { return m_phase; }
    void SetPhase(float phase) { m_phase = phase; }
    float GetSpeed() const { return m_speed; }
    float GetTargetSpeed() const { return m_targetSpeed; }
    float GetWorkTimer() const { return m_workTimer; }
    float GetSpeedCorrection() const { return m_speedCorrection; }
    bool IsMovingLook() const { return m_moving; }

    // ---- The dwarves' transport ----
    // The y of the floor a rider at the position stands on for a ride up (-1) or down (1): the
    // platform serving its row; 0 when none or outside the shaft's column.
    float GetFloorY(const vec2f& position, int32_t direction) const;
    // A fixed floor for tests and tools (0: the platforms decide).
    void SetCabinFloorY(float y) { m_floorY = y; }
    bool IsOutOfService() const { return m_outOfService; }
    void SetOutOfService(bool out) { m_outOfService = out; }
    // The rider value: how many dwarves ride the loop. A riding dwarf reports itself on every
    // update; the elevator's own update makes the frame's reports the value, so a rider that got
    // off (or is gone) stops counting one frame later.
    void NoteRider() { ++m_ridersThisFrame; }
    int32_t GetRiders() const { return m_riders > m_ridersThisFrame ? m_riders : m_ridersThisFrame; }
    // Whether the cell is a cabin cell: a cell of the shaft in which a platform's cabin stands,
    // the cabin being the cell's height above the platform's floor (the cell holding the cabin's
    // middle). With a fixed floor (SetCabinFloorY) the one cabin stands on that floor.
    bool IsCabinCell(const vec2i& cell) const;

private:
    // The tunnel end and the first animation choice, once.
    void Prepare();
    void ChooseAnimation(bool force);
    // The platform's depth below the top (cells) and whether it is on the descending side.
    float PlatformDepth(int32_t index, bool& descending) const;

    std::vector<vec2i> m_shaft;
    Ref<SoundInstance> m_workSound;
    float m_length = 0.0f;
    float m_phase = 0.0f;
    float m_workTimer = 0.0f;
    float m_speed = 0.0f;
    float m_targetSpeed = 0.0f;
    float m_speedCorrection = 0.0f;
    Ref<SpineAnimationEntity> m_tunnelEnd;
    bool m_moving = false;
    bool m_prepared = false;
    bool m_broken = false;
    float m_floorY = 0.0f;
    bool m_outOfService = false;
    int32_t m_riders = 0;
    int32_t m_ridersThisFrame = 0;
};
