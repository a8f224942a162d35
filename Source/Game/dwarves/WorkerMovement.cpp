// The dwarf's column, sight and reach tests, its worm escape filter and its movement messages.
#include "Source/Game/dwarves/WorkerMovement.h"

#include "Source/Game/ai/PathPoint.h"
#include "core/FileUtils.h"

#include <bit>
#include <cstdlib>

namespace
{
// Answers the movement's cell questions by stepping through neighbouring cells and asking the host
// about each, and packs two network messages. The cell tests first make sure that there is a host
// with a world; without one the column and sight tests fail, except within one row, while the worm
// filter lets the point through. The message builders are static and use only their arguments.
int32_t MoveSign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
} // namespace

bool WorkerMovement::IsColumnClear(const vec2i& from, const vec2i& to, int32_t steps) const
{
    // Only rows are compared: the column of the target is ignored, so callers must match columns
    // themselves.
    if (to.y == from.y)
        return true;
    // With 3 steps a target 2 rows away may pass and one 3 rows away never does. The 64-bit
    // difference cannot overflow.
    if (std::abs(static_cast<int64_t>(to.y) - from.y) >= steps)
        return false;
    if (!m_host || !m_host->HasMoveWorld())
        return false;
    const int32_t dir = MoveSign(to.y - from.y);
    vec2i at = from;
    for (int32_t move = 0; move < steps - 1; ++move)
    {
        const vec2i next(at.x, at.y + dir);
        if (m_host->IsWorldCellBlocked(next, at))
            return false;
        if (next.y == to.y)
            return true;
        at = next;
    }
    return false;
}

bool WorkerMovement::HasLineOfSightTo(const vec2i& from, const vec2i& target) const
{
    if (!m_host || !m_host->HasMoveWorld())
        return false;
    if (!(from == target))
    {
        // The two cells next to the target on the viewer's side. From (2,5) to (6,3) they are
        // (5,3) and (6,4); one open cell is enough. In a shared row or column one of them is the
        // target itself and does not count.
        const vec2i beside(target.x + MoveSign(from.x - target.x), target.y);
        const vec2i toward(target.x, target.y + MoveSign(from.y - target.y));
        const bool besideOpen = !(beside == target) && !m_host->IsWorldCellBlocked(beside, target);
        const bool towardOpen = !(toward == target) && !m_host->IsWorldCellBlocked(toward, target);
        if (!besideOpen && !towardOpen)
            return false;
    }
    if (m_host->HasCellLineOfSight(from, target))
        return true;
    if (from.y != target.y && from.x != target.x)
    {
        const vec2i step(from.x + (from.x < target.x ? 1 : -1), from.y);
        if (!m_host->IsWorldCellBlocked(step, from) && m_host->HasCellLineOfSight(step, target))
            return true;
    }
    return false;
}

PathPoint* WorkerMovement::FilterWormEscapePoint(PathPoint* point, const vec2i& wormCell, float wormDirection) const
{
    if (!point || !m_host || !m_host->HasMoveWorld())
        return point;
    if (m_host->IsDeepLiquidAt(point->Cell()))
        return nullptr;
    // A direction of exactly 0 faces neither side, so then only deep liquid rejects a point.
    const bool toward =
        (wormDirection > 0.0f && point->x > wormCell.x) || (wormDirection < 0.0f && point->x < wormCell.x);
    if (toward && (point->y == wormCell.y || point->y == wormCell.y - 1))
        return nullptr;
    return point;
}

std::array<uint8_t, WorkerTypes::kMoveModeMessageSize> WorkerMovement::MoveModeMessage(float x, float y, int32_t mode)
{
    std::array<uint8_t, WorkerTypes::kMoveModeMessageSize> message{};
    message[0] = WorkerTypes::kMoveModeMessage;
    FileUtils::Detail::Put32(&message[1], std::bit_cast<uint32_t>(x));
    FileUtils::Detail::Put32(&message[5], std::bit_cast<uint32_t>(y));
    FileUtils::Detail::Put32(&message[9], static_cast<uint32_t>(mode));
    return message;
}

std::array<uint8_t, WorkerTypes::kPortalArrivalMessageSize> WorkerMovement::PortalArrivalMessage(uint64_t networkId,
                                                                                                 const vec2i& cell)
{
    // Value-initialised, so bytes 1 to 4, which are not written below, go out as zero.
    std::array<uint8_t, WorkerTypes::kPortalArrivalMessageSize> message{};
    message[0] = WorkerTypes::kPortalArrivalMessage;
    // Low half first, so the eight bytes read as one little-endian 64-bit number.
    FileUtils::Detail::Put32(&message[5], static_cast<uint32_t>(networkId));
    FileUtils::Detail::Put32(&message[9], static_cast<uint32_t>(networkId >> 32));
    FileUtils::Detail::Put32(&message[13], static_cast<uint32_t>(cell.x));
    FileUtils::Detail::Put32(&message[17], static_cast<uint32_t>(cell.y));
    return message;
}
