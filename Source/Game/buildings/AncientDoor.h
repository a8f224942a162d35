// A door of the old halls that closes a passage under three rune cells: each rune cell holds a rune
// in its wall and one in front, and once every front rune equals its wall rune the door opens and
// drops treasure. On its first update it lays out the runes and may set a golem beside it. The
// prison door builds on it.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashString.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IByteStream;

class AncientDoor : public ItemEntity, public StateEntity
{
public:
    static const HashString kClosed;
    static const HashString kOpen;
    static const HashString kOpened;
    // Cell flags of a rune cell, and of one whose runes match.
    static constexpr uint16_t kRuneFlag = 0x4000;
    static constexpr uint16_t kRuneMatchFlag = 0x8000;
    // Tile variants of a rune cell: back variant 1 with front variant 0 (wrong) or 2 (right).
    static constexpr uint8_t kVariantWrong = 0x01;
    static constexpr uint8_t kVariantRight = 0x21;
    // A golem stands beside a new door with this chance.
    static constexpr float kGolemChance = 0.9f;

    // Adds the tag "dig_obstacle".
    AncientDoor();
    ~AncientDoor() override;

    // Takes the template's states.
    void SetItem(Item* item) override;

    // The rune cells of a door at the cell, in their order: left, top, right.
    static std::array<CellPos, 3> RuneCells(const CellPos& door);
    // The block indexes of the usable resources of the list (comma-separated names), in order.
    static std::vector<int32_t> RuneBlocks(const std::string& names);

    // The frame, then (on the host) the rune layout once and the treasure of the opening.
    void Update(float dt) override;
    // Once a second: the rune test.
    void OnSecondTick(float elapsed) override;
    // Empties the front layer of the two door cells.
    void OnFirstUpdate(float dt) override;
    // The crash: the rune cells are cleared and "crash_drop" is dropped at the door.
    void CollectIntoStock(bool drop) override;
    // Only an opened door may be taken away.
    bool IsRemovable() override;

    // Lays out the runes (host only; once) and may place the golem.
    void PlaceRunes();
    bool AreRunesPlaced() const { return m_flag != 0; }
    // The rune test: each rune cell shows whether it matches; all three matching opens the door.
    void CheckRunes();
    // The animation event of the frame while the door opens; "spawn" drops the treasure.
    virtual void OnOpeningEvent(const String& event);
    // "baseChance" and "drop": each listed resource drops once with the base chance divided by its
    // level plus a half (the base chance itself for level 0).
    void RollLoot();
    // The chance in percent of one loot resource of the level.
    static float LootChance(float base, int32_t level);

    // The flag byte, the state record, then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // False when the byte or the state record cannot be read (the entity record is then not read).
    bool LoadState(IByteStream& stream) override;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;
    uint64_t GetStateOwnerNetworkId() const override;

    bool IsCopy() const { return GetFlag() != 0; }
    bool IsDoorHidden() const;
    CellPos DoorCell() const;
    std::string Param(const char* key) const;
    // The animation event of this frame; empty without a skeleton.
    String FrameEvent() const;
    // Drops "crash_drop" at the door.
    void DropCrashList();

    // The runes-placed flag here, the rich flag of a prison door.
    uint8_t m_flag = 0;

private:
    void PlaceGolem(const CellPos& door);
};
