// The fish: a small creature of the block water that the dwarves catch with a fishing line. It
// swims about its pond in short idle swims (one fish at a time starts one, by a timer all fish
// share), finds its way through the water to a bait or its guard cell, suffocates out of the
// water, and, made a temple's guardian, nibbles at dwarves wading into its water. The pond
// spawner (FishSpawn.cpp) keeps the ponds stocked. An idle fish on screen blows a few bubbles
// now and then. It is drawn tilted along its swimming direction, and a dead fish fades out over
// a second and is gone.
#pragma once

#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/creatures/Creature.h"

#include <vector>

class TiXmlElement;

class Fish : public Creature
{
public:
    // A category bit: the fishing and the registry count fish by it.
    static constexpr int32_t kTypeFish = 0x2000;
    static constexpr int32_t kNeutral = 8;
    static constexpr int32_t kSideNeutral = 4;
    // Seconds in the hooked state before the fish is idle again.
    static constexpr float kHookedTime = 0.5f;
    // The dry timer's value at which the fish dies: one second out of the water.
    static constexpr float kSuffocation = 2.0f;
    // A fish this close (world units) to the bait's centre has arrived.
    static constexpr float kBaitReach = 5.0f;
    // The swim speed when the definition gives none.
    static constexpr float kDefaultSwimSpeed = 50.0f;
    // A guardian bites a dwarf closer than this squared cell distance, once a second, for kBite.
    static constexpr int64_t kBiteDistanceSq = 5;
    static constexpr float kBite = 0.1f;

    Fish(World* world, const String& kindName);

    int32_t GetHostility() const override { return kNeutral; }
    int32_t GetClan() const override { return kSideNeutral; }

    // Hooked: the hooked state, the timer and the bait cleared, the fish put at the point and still.
    // After kHookedTime it is idle again (the dwarf keeps moving it until it lands).
    // A dead fish is not hooked: false.
    bool Hook(const vec2f& point);
    // The bait reaction: the fish swims its way through the water to the cell (RequestSwimPath).
    void OnBait(const vec2i& cell);
    // Whether a swim to a cell is searched for or being swum.
    bool HasBait() const;
    const vec2i& GetBaitCell() const { return m_baitCell; }

    // ---- Swimming paths ----
    // The activity of a fish swimming a found path.
    static constexpr int32_t kActivitySwimPath = 4;
    // A path point closer than this (squared world units, whole) is reached.
    static constexpr int32_t kPathPointReachSq = 25;
    // Seconds a fish rests after swimming to its goal.
    static constexpr float kRestAfterSwim = 4.0f;
    // The search needs no neighbour cell with less water than this (fifths).
    static constexpr int32_t kSwimWater = 2;
    // Queues a search through the water from its cell to the cell unless one of its own is still
    // pending; a found path (or a partial one of two points or more) is swum in activity 4.
    // False when nothing was queued.
    bool RequestSwimPath(const vec2i& cell);
    void OnSwimPathDone(bool found, PathContainer* path);
    // Steps to the four cells sharing a side with the node that lie in the grid and hold at
    // least kSwimWater fifths of water.
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;
    // A swimmer may be in any cell its search reaches: nothing need hold it up there.
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    float GetDryTimer() const { return m_dryTimer; }

    // Hooked: the timer runs; swimming to a bait: the swim; otherwise the creature's frame. Out
    // of the water a living fish suffocates one second later.
    void Update(float dt) override;

    // The creature's record; a fish of an older game, saved while the fish fell like walkers do,
    // hangs in the water again.
    bool LoadState(IByteStream& stream) override;

    // The creature's death, then the fish fades out over kDeathFade seconds (its other tweens
    // stop) and the update removes it once the fade has ended.
    void Die() override;
    // Drawn tilted along its swimming direction (TiltDegrees of its velocity).
    void Draw(const vec2f& offset) override;
    // The angle between the velocity and the horizontal, in degrees: negative when the fish
    // swims up-right or down-left (screen y grows downward), positive the other two ways, 0 with
    // no horizontal speed.
    static float TiltDegrees(const vec2f& velocity);
    static constexpr float kDeathFade = 1.0f;

    // The temple's messages: "TempleGuardian" makes the fish a guardian of its current cell,
    // "GuardTemple" sends a guardian back to that cell.
    void Post(const String& message) override;
    bool IsGuardian() const { return m_guardian; }
    const vec2i& GetGuardCell() const { return m_guardCell; }
    // A guardian's target: the nearest living, targetable dwarf within the guard radius that is
    // not a remembered attacker and stands in at least 3 fifths of water; null for other fish.
    IEnemyBase* FindGuardTarget() const;

    // ---- Idle swimming ----
    // One frame of the idle swim (state 0 starts one when the shared timer has run out, state 4
    // swims it out); every fish lowers the shared timer by its frame time.
    void Wander(float dt);
    // Frames without horizontal headway after which an idle swim ends.
    static constexpr int32_t kWanderStuckFrames = 3;
    int32_t GetWanderDistance() const { return m_wanderDistance; }

    // ---- Bubbles ----
    // An idle fish's bubbles: when the timer has fallen below 0 and the fish is on screen, a
    // "bubbles" effect (1 to 3 s) starts at it unless the timer fell below -1 (a fish long out
    // of sight blows none at once), and the timer starts again at 5 to 15 s. The effect playing
    // follows the fish's mouth.
    void UpdateBubbles();
    float GetBubbleTimer() const { return m_bubbleTimer; }
    void SetBubbleTimer(float seconds) { m_bubbleTimer = seconds; }
    // The index of the playing bubbles, -1 when none.
    int32_t GetBubbleEffect() const { return m_bubbleEffect; }
    // The draw layer of the bubbles and the seconds after which the effect ends at the latest.
    static constexpr int32_t kBubbleLayer = 97;
    static constexpr float kBubbleEnd = 20.0f;

    // ---- The pond spawner: one for all fish, not saved ----
    struct SpawnKind
    {
        String name;
        bool deep = false;
    };
    struct SpawnerState
    {
        std::vector<SpawnKind> kinds;
        float interval = 0.0f;
        float countdown = 0.0f;
        // Water cells per fish; 0 (a missing "params/range") spawns and culls nothing.
        int32_t range = 0;
        float cullTimer = 0.0f;
        float wanderTimer = 0.0f;
    };
    static SpawnerState& Spawner();
    static void ResetSpawner() { Spawner() = SpawnerState(); }
    // Seconds between two cullings.
    static constexpr float kCullInterval = 4.0f;
    // Fish a pond holds at most for the spawner.
    static constexpr int32_t kPondCap = 10;
    // A pond whose top row lies more than this many rows below the horizon takes the deep kinds.
    static constexpr int32_t kDeepRows = 4;
    // The fish entry of the spawn configuration ("params/spawn_time", "params/range"), then the
    // fish kinds of the creature definitions. A range below 1 is logged once and spawns nothing.
    static void LoadSpawnParams(const TiXmlElement* node);
    // Every frame: the culling every 4 s, and one fish into a pond with room every spawn interval.
    static void UpdateSpawning(float dt);
    // Every pond keeps at most its cells / range fish; a one-row puddle keeps none.
    static void CullFish();
    // Makes room in the spawner's and the cull's kept lists for the count of creatures, so that
    // the first looks of a world's play take no new storage.
    static void KeepStorageFor(size_t creatures);
    // The ponds of full-water cells found from every stepX-th column and stepY-th row, each of at
    // least minimum cells, written over the first elements of `ponds` (grown as needed; the
    // elements past them are left as they were). Answers how many were found.
    static size_t FindPonds(int32_t stepX, int32_t stepY, int32_t minimum, std::vector<BlockWaterPond>& ponds);

    // One kind of the fishing catch table.
    struct CatchKind
    {
        String name;
        bool deep = false;
    };
    // The creature definitions whose "params/ai" is "fish", in file order, without those that
    // hold a "disabled" element, each with "params/deep" (false when absent).
    static std::vector<CatchKind> LoadCatchTable();
    // The names of the catch table whose deep flag is the one given.
    static void CollectCatchKinds(bool deep, std::vector<String>& out);

private:
    // One frame along the swimming path: the velocity towards the next point's centre, the next
    // point once this one is reached, and a rest at the goal.
    void FollowSwimPath(float dt);
    // Counts the time out of the water; true when the fish suffocated.
    bool Suffocate(float dt);
    bool IsInWaterCell() const;

    void UpdateGuardian(float dt);

    vec2i m_baitCell{0, 0};
    int32_t m_wanderDistance = 0;
    vec2f m_wanderStart{0.0f, 0.0f};
    // Counts down to the next bubble check; -1 at first.
    float m_bubbleTimer = -1.0f;
    int32_t m_bubbleEffect = -1;
    float m_biteTimer = 0.0f;
    bool m_guardian = false;
    vec2i m_guardCell{0, 0};
    // 0 in the water; out of it 1.0 on the first frame, then growing. Also the hooked timer.
    float m_dryTimer = 0.0f;
};
