// The slugs' spawning: a due slug is put into a completely dark cell near a dwarf who has just set
// off, and slugs shut into small enclosed pockets are doomed to die within a while. The state is
// one per game, its pending flag and timer saved in the creature block.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <utility>

class IByteStream;
class TiXmlElement;
class World;

class SlugSpawning
{
public:
    // The check of the pockets runs every this many seconds.
    static constexpr float kVolumeCheckPeriod = 5.0f;

    // The "spawn" entry "slug": "params/spawn_time", "params/spawn_radius",
    // "params/volume_kill" (9) and "params/volume_kill_time" (30-60); then nothing is due and the
    // timer is 0. Nothing without an entry.
    static void LoadParams(const TiXmlElement* spawn);
    // On the host while the kind is enabled: the timer, the pocket check, and at most one due
    // slug placed.
    static void Update(float dt);
    // Every 5 s: each slug without a kill timer whose open pocket (flooded up to volume kill
    // cells) is smaller than volume kill gets one, and so do the other slugs of that pocket.
    static void VolumeKill(float dt);
    // The cell may take a due slug: no deeper than 30 % of the way from the horizon row to the
    // bottom, open with a back wall, explored, completely dark and in no built room.
    static bool IsSpawnCell(World& world, const vec2i& cell);
    // Pending (1 byte), the timer, 8 reserved bytes, the end marker.
    static bool SaveState(IByteStream& stream);
    static bool LoadState(IByteStream& stream);
    static void Reset();
    // Makes room in the pocket check's kept lists for the count of creatures and the pocket
    // bound, so that the first checks of a world's play take no new storage.
    static void KeepStorageFor(size_t creatures);

    static float GetSpawnTime() { return s_spawnTime; }
    static int32_t GetSpawnRadius() { return s_spawnRadius; }
    static int32_t GetVolumeKill() { return s_volumeKill; }
    static std::pair<float, float> GetVolumeKillTime() { return s_volumeKillTime; }
    static bool IsPending() { return s_pending; }
    static void SetPending(bool pending) { s_pending = pending; }
    static float GetSpawnTimer() { return s_spawnTimer; }
    static void SetSpawnTimer(float seconds) { s_spawnTimer = seconds; }
    static float GetVolumeCheckTimer() { return s_volumeCheckTimer; }
    static void SetVolumeCheckTimer(float seconds) { s_volumeCheckTimer = seconds; }

private:
    static inline float s_spawnTime = 0.0f;
    static inline int32_t s_spawnRadius = 0;
    static inline int32_t s_volumeKill = 9;
    static inline std::pair<float, float> s_volumeKillTime{30.0f, 60.0f};
    static inline bool s_pending = false;
    static inline float s_spawnTimer = 0.0f;
    static inline uint8_t s_reserved[8] = {};
    static inline float s_volumeCheckTimer = kVolumeCheckPeriod;
};
