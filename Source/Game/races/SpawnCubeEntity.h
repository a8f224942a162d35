// The monster spawn cube: a placed portal that, on its timer, asks its state machine to "spawn"
// and, while its skeleton plays "monster_spawn" in the state "_active", teleports creatures of its
// template's kind ("spawn") into the world, keeping at most "count" of its own alive. It glows red
// and shows its monster's picture in its "monster" slot. Only the host simulates it; a copy shows
// the effects.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/DLight.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/HashString.h"

#include <cstdint>
#include <vector>

class SpawnCubeEntity : public ItemEntity, public StateEntity, public DLight
{
public:
    static const HashString kSpawnState;
    static const HashString kActiveState;
    static constexpr const char* kSpawnAnimation = "monster_spawn";
    static constexpr const char* kTeleportEffect = "portal_telep";
    static constexpr const char* kRedEffect = "portal_red";
    static constexpr const char* kTeleportSound = "monster_teleport";
    static constexpr int32_t kEffectLayer = 97;
    static constexpr int32_t kRedEffectLayer = 13;
    static constexpr float kIconSide = 20.0f;

    SpawnCubeEntity();
    ~SpawnCubeEntity() override;
    SpawnCubeEntity(const SpawnCubeEntity&) = delete;
    SpawnCubeEntity& operator=(const SpawnCubeEntity&) = delete;

    // Takes the template's states and its "count", and marks the template "server_entity" so that
    // the host owns the cube.
    void SetItem(Item* item) override;
    // The entity's frame and the state that follows the skeleton; then the copy's effect, or the
    // host's countdown and releases.
    void Update(float dt) override;
    // Once a second: the dead and the vanished leave the list (the host only).
    void OnSecondTick(float) override { PruneSpawned(); }
    void PruneSpawned();
    // The template's first picture in the slot, its larger side 20 units times the zoom.
    void DrawMonsterIcon(const SpineAnimationEntity::SlotGeom& geom);

    float GetSpawnTimer() const { return m_spawnTimer; }
    void SetSpawnTimer(float seconds) { m_spawnTimer = seconds; }
    float GetSpawnInterval() const { return m_spawnInterval; }
    int32_t GetLimit() const { return m_limit; }
    const std::vector<uint64_t>& GetSpawned() const { return m_spawned; }
    bool IsCopy() const { return GetFlag() != 0; }

    // The red light stands on the cube.
    vec2f GetPosition(int32_t cellSize) const override;
    vec2i GetCell(int32_t cellSize) const override;

    // The spawn timer and the state record (read from a file of the cube's layout only), then the
    // placed entity's record. The list of spawned creatures is not saved.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

protected:
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }
    // Whether the skeleton's current animation is "monster_spawn".
    virtual bool IsSpawnAnimationPlaying() const;

private:
    // The slot callback and the first countdown, once the media are made.
    void OnPrecached();
    vec2f CellCentre() const;
    void Release();

    float m_spawnTimer = 0.0f;
    float m_spawnInterval = 0.0f;
    int32_t m_limit = 0;
    std::vector<uint64_t> m_spawned;
    bool m_precached = false;
};
