// Two steps of the dwarf's frame about being off its feet: a dwarf carried off by a creature
// stops with it while the creature leaps, and the fall flags of a dwarf that lost its grip or
// came off a wall decide whether it hangs where it is, climbs on or steps out of its cell.
#include "Source/Game/dwarves/Worker.h"

// A carried dwarf and its holder stop while the holder leaps (both in state 7).
void Worker::UpdateCarriedHold()
{
    // Movement state 7 is the leap across for every creature; a dwarf is also in it while a
    // creature carries it. Only a dwarf with a holder is carried: its own leap goes on.
    if (GetState() != kStateJumpAcross)
        return;
    AI* holder = GetHolder();
    if (!holder || holder->GetState() != kStateJumpAcross)
        return;
    holder->SetVelocity(vec2f(0.0f, 0.0f));
    SetVelocity(vec2f(0.0f, 0.0f));
}

// The fall flags make a dwarf that came off hang still, climb on (mode 0 or the rock wall's mode
// 13) or step out of its cell, and clear once it stands.
void Worker::UpdateFallFlags()
{
    // A dwarf that lost its grip lands walking on (so that its walk goes on): its fall is over
    // once it stands on the ground, as it is when it lands standing still. Kept set, the flag would
    // hold it hanging, with no speed, wherever it landed over a cell it cannot stand in.
    if (m_record.fallFlags[0] && IsOnGround() && GetState() != kStateFalling)
        m_record.fallFlags[0] = 0;
    if (!m_record.fallFlags[0] && !m_record.fallFlags[1] && !m_record.fallFlags[2])
    {
        SetHanging(false);
        return;
    }
    const vec2i at = GetOccupiedCell();
    const int32_t state = GetState();
    // Climbing on, free to stand in its cell, or in a leap: the dwarf has not come off for good.
    // Otherwise it hangs where it is and holds still.
    const bool climbingOn = state == kStateClimbing && GetVelocity().y != 0.0f && !IsSteered();
    if (climbingOn || CanEnterCell(at.x, at.y, true, true) || IsMovementState6To8(state))
    {
        m_record.fallFlags[1] = 0;
        m_record.fallFlags[2] = 0;
    }
    else
    {
        SetHanging(true);
        SetVelocity(vec2f(0.0f, 0.0f));
    }
    if (GetState() == kStateStanding && m_record.fallFlags[0])
    {
        m_record.fallFlags[0] = 0;
        SetHanging(false);
    }
    if (GetState() == kStateFalling)
    {
        m_record.fallFlags[1] = 0;
        m_record.fallFlags[2] = 0;
    }
    // Walking (or turning) with a fall-off flag left: back onto the ladder or the rock wall.
    const int32_t now = GetState();
    if (now == kStateWalking || now == kStateCentring || now == kStateToLeftSide || now == kStateToRightSide)
    {
        if (m_record.fallFlags[2])
        {
            SetMoveMode(kMoveWall);
            SetState(kStateClimbing);
        }
        else if (m_record.fallFlags[1])
        {
            SetMoveMode(kMoveNone);
            SetState(kStateClimbing);
        }
    }
    // On a rock wall the dwarf faces the wall it climbs.
    if (m_record.fallFlags[2] && m_move.wallSide != 0)
        SetFacing(static_cast<int8_t>(m_move.wallSide));
    if ((m_record.fallFlags[1] || m_record.fallFlags[2]) && !IsSteered() && GetState() != kStateClimbing &&
        GetState() != kStateTimedIdle)
        StepOutOfCell();
}
