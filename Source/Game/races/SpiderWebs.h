// The spiders' web clusters and spawning: every "web" block belongs to the cluster whose bounds
// contain it; a cluster makes one of its spiders extend the web at intervals that shorten as it
// gains spiders, and gives birth to a spider (its others levelling up) when it reaches a size that
// depends on its number of spiders. New spiders also appear, one at a time, in deep tunnels the
// colony dug and left alone. The clusters are not saved: the web blocks' instances build them
// again; the armed flag and the spawn timer are saved in the creature block.
#pragma once

#include "Source/Game/races/Spider.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class IByteStream;
class IEnemyBase;
class TiXmlElement;

class SpiderWebs
{
public:
    // A box of cells, both corners included; an empty box contains nothing.
    struct CellBox
    {
        vec2i min{0, 0};
        vec2i max{-1, -1};
        bool IsEmpty() const { return max.x < min.x || max.y < min.y; }
        bool Contains(const vec2i& cell) const
        {
            return !IsEmpty() && cell.x >= min.x && cell.x <= max.x && cell.y >= min.y && cell.y <= max.y;
        }
        // Grows the box to hold the cell widened by the margin on every side.
        void Include(const vec2i& cell, int32_t margin);
    };
    struct Cluster
    {
        uint64_t id = 0;
        std::vector<vec2i> webCells;
        // Safe references: a spider removed without dying reads null and is dropped from the list
        // and the count before the cluster uses it.
        std::vector<std::unique_ptr<SafeRef<Spider>>> spiders;
        int32_t spiderCount = 0;
        CellBox bounds;
        float webTimer = 0.0f;
        float webPeriod = 0.0f;
    };

    // ---- The web block's hooks ----
    // On the host: the cell joins the first cluster containing it (a birth when the web reaches
    // count * count * 2 + 3 cells), or starts a new cluster.
    static void OnWebCreated(const vec2i& cell);
    // The first live spider whose web holds the cell takes a hit of 0 from the attacker.
    static void OnWebAttacked(const vec2i& cell, IEnemyBase* attacker);
    // On the host: the cell leaves the first cluster containing it, whose bounds are rebuilt.
    static void OnWebRemoved(const vec2i& cell);

    // ---- Clusters ----
    // The first cluster whose bounds contain the cell, or null.
    static Cluster* FindClusterAt(const vec2i& cell);
    static Cluster* FindCluster(uint64_t id);
    // The spider's id becomes the cluster's, which counts and lists it.
    static void Join(Spider& spider, Cluster& cluster);
    // The cluster of the spider's id counts (not below 0) and lists it no more.
    static void Leave(Spider& spider);
    // Drops the spiders that are gone from the cluster's list and count.
    static void DropGone(Cluster& cluster);
    static std::vector<Cluster>& GetClusters() { return s_clusters; }
    // The id of a new cluster: the hashed-string hash over 64 random bytes.
    static uint64_t MakeClusterId();

    // ---- Spawn hooks ----
    // "params/spawn_deep" (0), "params/spawn_radius" (20), "params/unattended_time" (600),
    // "params/spawn_web_time" (150) when the node is given; then disarmed, the timer at 10 s and
    // no clusters.
    static void LoadSpawnParams(const TiXmlElement* spawn);
    // On the host while the kind is enabled: the clusters' upkeep, then the spawning in
    // abandoned tunnels.
    static void UpdateSpawning(float dt);
    // The armed flag (1 byte), the timer, the end marker.
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);
    static void Reset();

    static bool IsArmed() { return s_armed; }
    static void SetArmed(bool armed) { s_armed = armed; }
    static float GetSpawnTimer() { return s_spawnTimer; }
    static void SetSpawnTimer(float seconds) { s_spawnTimer = seconds; }
    static float GetSpawnDeep() { return s_spawnDeep; }
    static int32_t GetSpawnRadius() { return s_spawnRadius; }
    static float GetUnattendedTime() { return s_unattendedTime; }
    static float GetSpawnWebTime() { return s_spawnWebTime; }

private:
    static void UpkeepClusters(float dt);
    static void SpawnInTunnels(float dt);

    static inline std::vector<Cluster> s_clusters;
    static inline bool s_armed = false;
    static inline float s_spawnTimer = 10.0f;
    static inline float s_spawnDeep = 0.0f;
    static inline int32_t s_spawnRadius = 20;
    static inline float s_unattendedTime = 600.0f;
    static inline float s_spawnWebTime = 150.0f;
};
