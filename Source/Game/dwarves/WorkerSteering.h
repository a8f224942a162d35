// The dwarf's moves beyond the plain walk: the player's steering under direct control (walking,
// climbing ladders, shafts and walls, jumping, grabbing a wall, lowering itself over an edge, and
// the activity an order started going on or ending), and the ledge manoeuvres that both the
// steering and the path walk start (the jump onto a wall, the side and top edges, the jump off a
// wall). The dwarf holds one and its walk calls the ledge rules; the state they move (the move
// mode, the edge cell and anchor, the edge direction, the wall side) stays the dwarf's.
#pragma once

#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstddef>
#include <cstdint>

class AI;
class CharTask;
class IEnemyBase;
class MPortal;
class World;

// It names the states, activities and move modes as its own, as the dwarf does.
class WorkerSteering : public Activities, public WorkerTypes
{
public:
    // What the steering and the ledge rules reach of their dwarf.
    class IHost
    {
    public:
        // The dwarf as a creature of the movement base: its cells, states, velocities, path and
        // animations (its overrides answer through it).
        virtual AI& Body() = 0;
        // Steered from outside, the steering input (-1, 0 or +1 on each axis), and letting go.
        virtual bool IsSteered() const = 0;
        virtual vec2i GetSteeringInput() const = 0;
        virtual void SetControlled(bool controlled) = 0;
        // The no-magic check of a steered dwarf; true when it took the frame.
        virtual bool CheckNoMagicArea(bool force) = 0;
        // The move mode: set with its side effects and message, or only the field.
        virtual int32_t GetMoveMode() const = 0;
        virtual void SetMoveMode(int32_t mode) = 0;
        virtual void SetMoveModeRaw(int32_t mode) = 0;
        // The edge of a manoeuvre (cell and anchor, saved with the record), its direction (-1 up,
        // 1 down) and the side of the wall the dwarf holds (-1 left, 1 right, 0 none).
        virtual CellPos& EdgeCell() = 0;
        virtual vec2f& EdgeAnchor() = 0;
        virtual int32_t& EdgeDirection() = 0;
        virtual int32_t& WallSide() = 0;
        // Turns both the creature and the dwarf's drawn side to the side.
        virtual void FaceSide(int32_t side) = 0;
        virtual bool CanClimbDownPath(int32_t side) const = 0;
        virtual void SetClimbIdle(bool ladder, bool rock) = 0;
        virtual void Teleport(MPortal* portal, const vec2i& exit) = 0;
        // The animation slot of a name (-1 unknown), and showing and playing one.
        virtual int32_t AnimationSlot(const char* name) const = 0;
        virtual void ShowAndPlay(int32_t index, bool loop) = 0;
        virtual void OnStuck() = 0;
        // The current job (null none) and giving it up.
        virtual CharTask* GetTask() const = 0;
        virtual void AbortTask() = 0;
        virtual IEnemyBase* GetAttackTarget() const = 0;
        virtual bool IsRangedStance() const = 0;
        // The creature base's own jump and the cell of a point.
        virtual void SetOwnJump(const vec2f& velocity, int32_t direction, float delay, int32_t pending) = 0;
        virtual vec2i CellOfPoint(const vec2f& point) const = 0;

    protected:
        ~IHost() = default;
    };

    void SetHost(IHost* host) { m_host = host; }

    // The steering of the dwarf under direct control, every frame before the flight: the input
    // walks, climbs, jumps, grabs walls and lowers the dwarf over edges; then the activity an
    // order started (dig, build, attack) goes on or ends. Nothing unless the dwarf is steered; a
    // dwarf out of play loses the control.
    void Update();
    // The speed the input gives: the climb speed (the ladder's on a ladder) or the walk speed,
    // times the speed factor and "directcontrolspeedratio".
    float GetInputSpeed(bool climbing) const;

    // The ledge rules of the walk and the climb; true when the rule took the step.
    bool JumpOntoWall();
    bool LowerOverSideEdge(const World& world);
    bool ClimbDownIntoShaft(const World& world);
    bool PullUpAtWallTop(const World& world);
    bool JumpOffWall();
    bool UpdateSideEdge(const World& world);
    bool UpdateTopEdge(const World& world);
    // Puts the dwarf's cell (only the creature's) at its position.
    void StandOnPositionCell();

private:
    void SteerByInput(const World& world);
    bool SteerIntoPortal(const vec2i& cell);
    bool SteerVertically(const World& world, int32_t dy);
    void SteerSideways(const World& world, int32_t dx, int32_t dy);
    void UpdateSteeredActivity();
    void ArriveSteered();
    void StartEdge(int32_t mode, const vec2f& anchor, int32_t direction);
    bool HoldOnEdge(const int32_t* animations, size_t count, int32_t wanted);
    bool GetEdgeBoneOffset(vec2f& offset);
    float GetEdgeHeight();

    IHost* m_host = nullptr;
};
