// The entity that guards a generated pyramid: while the pyramid is closed it keeps its undead
// guardians alive next to itself, replacing fallen ones one at a time; crashed by the dwarves it
// opens for good and stops. It also answers, for the whole game, whether a cell lies inside a
// closed pyramid, where magic and direct control are refused.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "core/CacheContainer.h"
#include "core/SafeRef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class IEnemyBase;
struct CellPos;

class PyramidSpawnerEntity : public ItemEntity, public CacheContainer<PyramidSpawnerEntity>
{
public:
    // The spawn timer before the template's "time" replaces it, and the default of "time".
    static constexpr float kInitialSpawnTime = 60.0f;
    static constexpr float kDefaultSpawnTime = 180.0f;
    // The margin the game's spell, click and dwarf tests pass.
    static constexpr int32_t kGameMargin = 3;
    // The size of the network state blob: the area's four integers.
    static constexpr size_t kNetStateSize = 16;
    // The first guardian a pyramid ever makes, and the kinds drawn for the others.
    static constexpr const char* kGuardKind = "vampire_guard";
    static const std::array<const char*, 4>& GuardianKinds();

    // The pyramid's interior in cells.
    struct Area
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Area&) const = default;
    };

    PyramidSpawnerEntity();
    ~PyramidSpawnerEntity() override;

    // Reads the template's "time" into the spawn timer.
    void SetItem(Item* item) override;

    // Set by the level generator (then by loading): how many guardians the pyramid keeps, and its
    // interior. Both 0 otherwise, so that a pyramid made another way makes none and covers nothing.
    int32_t GetGuardianCount() const { return m_guardianCount; }
    void SetGuardianCount(int32_t count) { m_guardianCount = count; }
    const Area& GetArea() const { return m_area; }
    void SetArea(const Area& area) { m_area = area; }
    bool IsOpened() const { return m_opened != 0; }
    bool IsGuardSpawned() const { return m_guardSpawned != 0; }
    float GetSpawnTimer() const { return m_spawnTimer; }
    // The living guardians' game objects, in order (those gone are dropped by the next tick).
    std::vector<GameObject*> GetGuardians() const;
    // The network ids read from a save and not yet resolved.
    const std::vector<uint64_t>& GetPendingIds() const { return m_pendingIds; }

    // Makes one guardian at the pyramid's cell: the vampire guard first, then one of the four
    // kinds at random. Its life is unlimited. A kind that cannot be made is skipped.
    void SpawnGuardian();

    // The once-a-second tick: the idle animation of an open pyramid; on the host, the full count
    // at once on the first tick, then one replacement each "time" seconds while the count is
    // short and the pyramid closed; fallen guardians leave the list.
    void OnSecondTick(float elapsed) override;
    // Links the guardians saved by id (those that no longer exist are dropped); an opened pyramid
    // resumes its idle animation.
    void OnWorldLoaded() override;
    // The crash opens the pyramid (its opening animation, its prize flag cleared); the world keeps
    // the entity.
    bool CanBeCrashed() override;

    // The area as four little-endian integers; 0, nothing written, for a smaller buffer.
    size_t WriteNetState(uint8_t* buffer, size_t size) const;
    // Takes the area from the blob; a blob shorter than 16 bytes is ignored (false).
    bool ReadNetState(const uint8_t* buffer, size_t size);

    // Guardian count, guard spawned, spawn all pending, spawn timer, opened, area, the guardians'
    // ids (count, then 8 bytes each), then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // Opened and area only in files above 173, the ids only above 263 (4 bytes each up to 413;
    // zero ids skipped). False at the first failed read.
    bool LoadState(IByteStream& stream) override;

    // Whether the cell lies within the margin of a closed pyramid's area and the outline of the
    // circle of that radius around it (the cell alone for a margin of 1) meets a front block with
    // "pyramid_block".
    static bool IsCellInClosedPyramid(const CellPos& cell, int32_t margin);

private:
    // Plays the template's text property as the skeleton's animation; nothing without either.
    void PlayTemplateAnimation(int32_t property, bool loop);
    void AddGuardian(GameObject* object);

    int32_t m_guardianCount = 0;
    Area m_area;
    std::vector<std::unique_ptr<SafeRef<GameObject>>> m_guardians;
    uint8_t m_guardSpawned = 0;
    uint8_t m_spawnAllPending = 1;
    float m_spawnTimer = kInitialSpawnTime;
    uint8_t m_opened = 0;
    std::vector<uint64_t> m_pendingIds;
};
