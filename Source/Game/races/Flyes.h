// Flies: small flying creatures that drift in short free flights, kept within a radius of their
// home centre when they have one. They fly through any open cell, never cut a corner past a
// colliding block, show the monsters' green hearts over them and give the dwarves kill
// experience once.
#pragma once

#include "Source/Game/creatures/Creature.h"

class Flyes : public Creature
{
public:
    static constexpr int32_t kNeutral = 8;
    static constexpr int32_t kSideNeutral = 4;
    // Squared distance (world units) at which a path cell's centre counts as reached.
    static constexpr float kReachedSq = 4.0f;

    explicit Flyes(const String& kindName = String(), World* world = nullptr);

    int32_t GetHostility() const override { return kNeutral; }
    int32_t GetClan() const override { return kSideNeutral; }

    // The green hearts of the health bar, the creature's keys, then the home radius
    // "params/home_center_radius" (0 when absent).
    TiXmlElement* LoadParams() override;
    // An idle fly starts its next free flight once its last request has ended; a flying one aims
    // at its next path cell; a dead one counts its kill once.
    void Update(float dt) override;
    // The eight cells around the node: an open cell (or the start cell the fly may leave) is a
    // step, but a diagonal past a side cell with a colliding or blocked front is not.
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;
    // A fly may hang in any open cell.
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;
    // Every cell its flight search reaches may end a path: the walker's test (ground below, no
    // liquid) would leave a fly over lava or in open air without a flight.
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override
    {
        (void)x;
        (void)y;
        (void)throughDoors;
        (void)flag;
        return true;
    }

    // The home centre (8 bytes), then the creature's record.
    void SaveState(IByteStream& stream) override;
    // The home centre from the files that hold it, then the creature's record; false when a read
    // failed.
    bool LoadState(IByteStream& stream) override;
    // Whether a file of the version holds the home centre: from kFlyHomeCentre, but not this
    // project's own files written before the flies were built.
    static bool HasHomeCentre(int version);

    const vec2i& GetHomeCentre() const { return m_homeCentre; }
    void SetHomeCentre(const vec2i& cell) { m_homeCentre = cell; }
    int32_t GetHomeRadius() const { return m_homeRadius; }
    void SetHomeRadius(int32_t radius) { m_homeRadius = radius; }
    int32_t GetFlightDistance() const { return m_flightDistance; }
    // Queues the next free flight; false while a request of its own is pending.
    bool StartFlight();

protected:
    // The species built on the flies set their own flight values.
    void SetFlightValues(int32_t minor, int32_t distance)
    {
        m_minorFlight = minor;
        m_flightDistance = distance;
    }

private:
    int32_t m_minorFlight = 6;
    int32_t m_flightDistance = 8;
    vec2i m_homeCentre{0, 0};
    int32_t m_homeRadius = 0;
    bool m_killCounted = false;
};
