// The mite: a small monster of the trees. A dwarf's strike on a tall tree may bring one out at the
// top; it drops onto a dwarf working right below, fights it, and with nothing to do goes back to
// its tree, fades out in it and is removed.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

class PathMaker;
class TiXmlElement;

class Mite : public Monster
{
public:
    static constexpr int32_t kTypeMite = 0x8C0B;
    static constexpr const char* kKind = "mite";
    static constexpr const char* kTutorial = "tick_spawn";
    // Seconds without a new mite after every successful chance roll.
    static constexpr float kSpawnCooldown = 60.0f;
    // Defaults of the "mite" spawn element's "params/distance" and "params/tree_height".
    static constexpr int32_t kDefaultDistance = 3;
    static constexpr int32_t kDefaultTreeHeight = 3;
    // The marker written after the home cell.
    static constexpr int32_t kRecordMarker = 0x7FFFFFFF;
    // Horizontal speed of a drop towards its target, units per second; closer than this it snaps.
    static constexpr float kDropSpeed = 60.0f;
    static constexpr float kDropSnap = 4.0f;
    static constexpr float kFadeInTime = 0.6f;
    static constexpr float kFadeOutTime = 0.5f;

    explicit Mite(const String& kindName = String(kKind), World* world = nullptr);
    ~Mite() override;

    // ---- The frame ----
    void Update(float dt) override;
    // Every placement is the mite's home: the top of its tree.
    void SetCell(int32_t x, int32_t y) override;

    // ---- Going home ----
    // Paths back to the home cell (going home, activity 28, is final); a search that finds no way
    // leaves it standing, and it dies on its next frame. Nothing while already going home.
    void ReturnHome();
    // Without living dwarves the mite goes home instead of being dismissed.
    void Dismiss() override { ReturnHome(); }

    // ---- Fighting ----
    // The nearest dwarf within "params/radius" in sight, not remembered as one to avoid.
    IEnemyBase* FindTarget() override;
    // The attacker becomes the target unless the mite already fights or it is the target.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;

    // ---- Its record: the home cell, a 32-bit marker read and dropped, then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Spawning (process-wide, not saved) ----
    // A dwarf struck the block at the cell: a tree at least the tree height tall may bring a mite
    // out at its top, with a chance of (height - tree height + 2) x 10 percent; then 60 s pass
    // before the next roll, whether or not the mite was made.
    static void OnBlockStruck(const vec2i& cell);
    // The same, under the name the dwarves' dig task knows.
    static void TrySpawnFromTree(const vec2i& cell) { OnBlockStruck(cell); }
    // The "mite" spawn element: "params/distance" and "params/tree_height" (3 each).
    static void LoadSpawnParams(const TiXmlElement* spawn);
    static void UpdateSpawning(float dt) { s_spawnCooldown -= dt; }
    // Values at program start (tests and a new game).
    static void ResetSpawning();
    // Whether a roll r of 1 to 100 brings a mite out of a tree of the height.
    static bool RollBringsMite(int32_t roll, int32_t height, int32_t treeHeight);
    // The front block (the back block when the front is empty) is a tree, itself or by its base.
    static bool IsTreeCell(const vec2i& cell);

    static float GetSpawnCooldown() { return s_spawnCooldown; }
    static void SetSpawnCooldown(float seconds) { s_spawnCooldown = seconds; }
    static int32_t GetMaxDistance() { return s_maxDistance; }
    static int32_t GetTreeHeight() { return s_treeHeight; }

    // ---- State ----
    const vec2i& GetHomeCell() const { return m_homeCell; }
    void SetHomeCell(const vec2i& cell) { m_homeCell = cell; }
    float GetAttackTimer() const { return m_attackTimer; }

private:
    void OnHomePathDone(bool found, PathMaker& search);

    vec2i m_homeCell{0, 0};
    float m_attackTimer = 0.0f;

    static inline float s_spawnCooldown = 0.0f;
    static inline int32_t s_maxDistance = 0;
    static inline int32_t s_treeHeight = 0;
};
