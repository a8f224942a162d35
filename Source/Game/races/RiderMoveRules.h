// The movement rules of the madness rider, which the thrower giant shares: which cells its path
// search may step between and climb to, and how many path points rise straight up before the
// path turns (the climb its big jump takes in one leap).
#pragma once

#include "Source/Game/ai/AI.h"
#include "core/Vec2.h"

#include <cstdint>

namespace RiderMoveRules
{
// The climbs of one, two and three cells taken in one leap, and the take-off speeds they get
// (units per second, before the jump lift), divided in deep water.
constexpr int32_t kMaxLeap = 3;
constexpr float kLeapSpeeds[kMaxLeap] = {-250.0f, -300.0f, -370.0f};
constexpr float kDeepWaterDivisor = 1.5f;
constexpr int32_t kDeepWaterLevel = 2;
// How far the top of a one-cell climb must lie from the mover for a leap out of water.
constexpr float kHighLedge = 50.0f;

// With digging allowed a path-permeable front block counts as open, and outside a fight
// (activity other than attacking) a built door (cell flag 0x8) as well.
bool CountsAsOpen(const AI& mover, int32_t x, int32_t y, bool digging);

// A sideways step of the search from the node to the neighbour: a mover of a cell's height or
// more needs the cell above the neighbour free; in water (a mover that water harms) a step
// along which the water can fall on; otherwise a step from a cell it stands in, or into one.
bool CanMoveBetween(const AI& mover, const vec2i& neighbour, const AI::SearchNode& node);

// A step straight up from the node to the neighbour: always from a cell at most one above the
// ground, with the search's free vertical moves, or from a cell it stands in to one it can
// enter; else with a hold (a sideways arrival under an open cell, a cell to stand in, to cling
// to or with a ladder) only beside a cell it can enter.
bool CanMoveUp(const AI& mover, const vec2i& neighbour, const AI::SearchNode& node);

// The path points from the current one that rise straight up from the mover's column before the
// path turns to the side (-1 left, +1 right); 0 when it does not turn that way.
int32_t CountClimbSteps(const AI& mover, int32_t side);

// The leap of a climb counted both ways (left first; the right only without a left one): its
// height in cells and its side, when it is taken. On land it needs two cells or more; in water
// one cell whose top lies more than kHighLedge from the mover's height is enough. Never more
// than kMaxLeap.
struct Leap
{
    int32_t cells = 0;
    int32_t side = 0;
};
bool FindLeap(const AI& mover, Leap& out);

// The take-off speed of a leap of the cells, divided in deep water (0 outside 1..kMaxLeap).
float LeapSpeed(int32_t cells, bool deepWater);
} // namespace RiderMoveRules
