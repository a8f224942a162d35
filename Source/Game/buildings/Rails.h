// One rail segment: a maximal run of rail cells in one row, with the trolleys and switches that
// stand on it.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class TrolleyEntity;
class TrolleySwitchEntity;

class Rails : public ReferenceCount
{
public:
    // Straight runs longer than this many cells beyond the first earn the railway achievement.
    static constexpr int32_t kRailwayLength = 99;

    Rails(int32_t row, int32_t first, int32_t last);
    // Clears the back pointers of its members.
    ~Rails() override;
    Rails(const Rails&) = delete;
    Rails& operator=(const Rails&) = delete;

    int32_t GetRow() const { return m_y; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }
    void SetRange(int32_t first, int32_t last)
    {
        m_first = first;
        m_last = last;
    }
    bool Contains(const vec2i& cell) const { return cell.y == m_y && cell.x >= m_first && cell.x <= m_last; }

    // Rebuilds the trolley and switch lists from the placed entities standing on the segment in
    // the current world (not those marked removed), in the world's order.
    void Rescan();
    // Lets go of every member (clears their back pointers and empties the lists).
    void ReleaseMembers();

    const std::vector<Ref<TrolleyEntity>>& GetTrolleys() const { return m_trolleys; }
    const std::vector<Ref<TrolleySwitchEntity>>& GetSwitches() const { return m_switches; }

private:
    int32_t m_y = 0;
    int32_t m_first = 0;
    int32_t m_last = -1;
    std::vector<Ref<TrolleyEntity>> m_trolleys;
    std::vector<Ref<TrolleySwitchEntity>> m_switches;
};
