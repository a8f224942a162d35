// Base of the player's spells that stay in the world for a while: a placed entity with a countdown
// that sets a done flag when it runs out. What done means (going away, closing, exploding) is each
// spell's own; the base also shows the hint by which a spell refuses a cell.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DynamicEntity;
class Item;
class RecordIo;
class Trees;
class World;

class MTimeredSpell : public ItemEntity
{
public:
    // Every spell draws in this layer.
    static constexpr int32_t kSpellDrawLayer = 98;
    // The countdown's value while there is none.
    static constexpr float kNoCountdown = -1.0f;
    // Seconds a refusal hint stays up.
    static constexpr float kRefusalHintSeconds = 3.0f;

    // No countdown, not done, drawn in the spells' layer.
    MTimeredSpell();

    // Counts the countdown down (when there is one): at 0 or below it stays at 0 and the spell is
    // done. Then the placed entity's own update.
    void Update(float dt) override;

    // The record: the countdown (float), done (one byte), then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // Reads the same; false at the first failed read.
    bool LoadState(IByteStream& stream) override;

    // The creation data that a networked game sends along with a new spell entity. The base has
    // none: it writes nothing (0) and ignores what it is given (false). A spell that has some
    // checks the record before it uses any of it and answers whether it did.
    virtual size_t WriteSpawnData(uint8_t* out, size_t maxSize) const
    {
        (void)out, (void)maxSize;
        return 0;
    }
    virtual bool ReadSpawnData(const uint8_t* data, size_t size)
    {
        (void)data, (void)size;
        return false;
    }

    // Seconds left; kNoCountdown when the spell does not run out by time.
    float GetCountdown() const { return m_countdown; }
    void SetCountdown(float seconds) { m_countdown = seconds; }
    bool IsDone() const { return m_done != 0; }
    void SetDone(bool done) { m_done = done ? 1 : 0; }

    // Makes the spell's entity at the cell through the world's item-class factory (the class by
    // the template's properties); null when none could be made.
    static ItemEntity* CreateAt(World& world, Item* spell, const CellPos& cell);
    // The world's loose resources, in its order, as they stand now.
    static std::vector<Ref<DynamicEntity>> DroppedEntitiesOf(const World& world);
    // The world's tree registry; null before the world has one.
    static Trees* TreesOf(const World& world);
    // Places the block type at the cell (World::PlaceBlock), a variant chosen or not.
    static void PlaceBlockAt(World& world, const CellPos& cell, int32_t blockIndex, bool chooseVariant);
    // The tile variant byte of a cell, and its change.
    static int32_t CellVariantOf(const World& world, const CellPos& cell);
    static void SetCellVariantOf(World& world, const CellPos& cell, int32_t variant);

    // The hint "Help" with the localised text of the key, pointing at the world point, for 3 s.
    static void ShowRefusalHint(const char* key, const vec2f& point);
    // The same with a text of its own (a localised text with its placeholders filled).
    static void ShowRefusalText(const std::u16string& text, const vec2f& point);
    // The same pointing at the centre of the cell.
    static void ShowRefusalHintAtCell(const char* key, const CellPos& cell, int32_t cellSize);

protected:
    // The wind-down of a spell that is over: a running particle effect is told to stop (false);
    // while a stopping one still has two or more live particles, or, with waitClock, has run
    // 1 s or less, false; then true: the spell may go. True at once without a running effect.
    bool WindDownEmitter(bool waitClock);

private:
    // The spell's own fields, in record order.
    void MoveFields(RecordIo& io);

    float m_countdown = kNoCountdown;
    uint8_t m_done = 0;
};
