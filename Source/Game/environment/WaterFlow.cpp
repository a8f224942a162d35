// The flow of block water: single units fall, the bottoms of columns slide sideways, connected
// bodies rise and sink as a whole, and water is lost at the deadline, on lava and over sea water.
#include "Source/Game/environment/Water.h"
#include "Source/Game/environment/WaterBody.h"
#include "core/Random.h"

#include <algorithm>

void Water::BuildBody(WaterBody& body, const vec2i& start, bool downward)
{
    body.surfaceUnits.clear();
    body.cappedUnits.clear();
    body.units.clear();
    body.minColumn = 99999;
    body.maxColumn = 0;
    body.lowest = 99999;
    body.top = 0;
    body.start = start;
    const vec2i seed = downward ? vec2i(start.x, start.y - 1) : start;
    if (!InGrid(seed.x, seed.y))
        return;
    const uint32_t visit = NextVisit();
    m_queue.clear();
    m_visited[static_cast<size_t>(UnitKey(seed.x, seed.y))] = visit;
    m_queue.push_back(UnitKey(seed.x, seed.y));
    for (size_t head = 0; head < m_queue.size(); ++head)
    {
        const int32_t key = m_queue[head];
        const vec2i p(key % m_width, key / m_width);
        if (!Filled(p.x, p.y))
            continue;
        body.units.push_back(p);
        body.top = std::max(body.top, p.y);
        body.lowest = std::min(body.lowest, p.y);
        body.minColumn = std::min(body.minColumn, p.x);
        body.maxColumn = std::max(body.maxColumn, p.x);
        const bool aboveBlocked = Blocked(p.x, p.y + 1, p);
        if (aboveBlocked)
            body.cappedUnits.push_back(p);
        else if (!Filled(p.x, p.y + 1))
            body.surfaceUnits.push_back(p);
        const vec2i neighbours[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (const vec2i& n : neighbours)
        {
            if (!InGrid(n.x, n.y))
                continue;
            uint32_t& seen = m_visited[static_cast<size_t>(UnitKey(n.x, n.y))];
            if (seen == visit || !Filled(n.x, n.y) || Blocked(n.x, n.y, p))
                continue;
            if (downward)
            {
                if (n.y >= start.y)
                    continue;
            }
            else if (n.y < start.y || (Blocked(n.x, n.y - 1, kNoUnit) && !Filled(n.x, n.y + 1)))
                continue;
            seen = visit;
            m_queue.push_back(UnitKey(n.x, n.y));
        }
    }
    if (body.surfaceUnits.empty())
        return;
    body.top = body.surfaceUnits.front().y;
    for (size_t i = 1; i < body.surfaceUnits.size(); ++i)
        if (body.surfaceUnits[i].y != body.surfaceUnits[i - 1].y)
        {
            body.TrimToLowestSurface();
            break;
        }
}

bool Water::IsUnitFalling(const vec2i& unit) const
{
    const int32_t x = unit.x;
    const int32_t u = unit.y;
    if (!Blocked(x, u - 1, unit))
        return true;
    if (!InGrid(x, u - 1) || !Filled(x, u - 1))
        return false;
    return !(Filled(x - 1, u) && Filled(x + 1, u));
}

vec2i Water::FindSpreadTop(const vec2i& unit) const
{
    vec2i p = unit;
    while (Filled(p.x, p.y) && !CanReceive(p.x - 1, p.y, p) && !CanReceive(p.x + 1, p.y, p))
        ++p.y;
    if (!Filled(p.x, p.y))
        --p.y;
    return p;
}

int32_t Water::ScanSideways(int32_t direction, int32_t x, int32_t u, vec2i& target) const
{
    vec2i previous(x, u);
    for (;;)
    {
        const vec2i n(previous.x + direction, u);
        const bool blocked = Blocked(n.x, n.y, previous);
        if (blocked || IsUnitFalling(n) || !InGrid(n.x, n.y) || !Filled(n.x, n.y))
        {
            target = n;
            if (blocked || Filled(n.x, n.y + 1))
                return 0;
            return IsUnitFalling(n) ? 2 : 1;
        }
        previous = n;
    }
}

int32_t Water::ChooseSpreadTarget(const vec2i& unit, vec2i& target) const
{
    const int32_t x = unit.x;
    const int32_t u = unit.y;
    bool leftOpen = !Blocked(x - 1, u, unit);
    bool rightOpen = !Blocked(x + 1, u, unit);
    if (leftOpen && rightOpen)
    {
        leftOpen = !Filled(x - 1, u);
        rightOpen = !Filled(x + 1, u);
    }
    if (leftOpen != rightOpen)
        return ScanSideways(leftOpen ? -1 : 1, x, u, target);
    const int32_t direction = 2 * Random::Int(2) - 1;
    const int32_t code = ScanSideways(direction, x, u, target);
    if (code != 0)
        return code;
    return ScanSideways(-direction, x, u, target);
}

vec2i Water::FindDropTarget(const vec2i& unit) const
{
    vec2i p(unit.x, unit.y - 1);
    while (p.y > 0 && CanReceive(p.x, p.y, vec2i(p.x, p.y + 1)))
        --p.y;
    // The loop stops at height 0 before testing it: a drop that reaches the bottom answers 1.
    return vec2i(p.x, p.y + 1);
}

void Water::UpdateUnit(int32_t x, int32_t u)
{
    BodyLease lease(*this);
    WaterBody& body = lease.Get();
    BuildBody(body, vec2i(x, u), false);
    const size_t surface = body.surfaceUnits.size();
    if (surface >= 2 || (surface == 1 && !body.cappedUnits.empty()))
    {
        // A body drains one unit through the unit below.
        Activate(vec2i(x, u));
        if (body.Lower(1) > 0)
            SetUnit(x, u - 1);
        return;
    }
    for (int32_t c = body.minColumn; c <= body.maxColumn; ++c)
        Activate(vec2i(c, body.top));
    // A free column moves down by one unit.
    while (Filled(x, u))
    {
        if (Blocked(x, u - 1, vec2i(x, u)))
            break;
        ClearUnit(x, u);
        SetUnit(x, u - 1);
        ++u;
    }
}

void Water::FlowStep()
{
    EnsureTables();
    SplashCleanUp();
    for (const vec2i& q : m_queued)
    {
        m_unitBits[static_cast<size_t>(UnitKey(q.x, q.y))] &= static_cast<uint8_t>(~2u);
        SetUnit(q.x, q.y);
        Activate(q);
    }
    m_queued.clear();
    if (m_active.empty())
        return;

    // The units of this step; what they wake goes to the next.
    m_stepActive.swap(m_active);
    m_active.clear();
    for (const vec2i& a : m_stepActive)
        m_unitBits[static_cast<size_t>(UnitKey(a.x, a.y))] &= static_cast<uint8_t>(~1u);
    if (++m_bottomGeneration == 0)
    {
        std::fill(m_bottomStamp.begin(), m_bottomStamp.end(), 0);
        std::fill(m_bottomOfStamp.begin(), m_bottomOfStamp.end(), 0);
        m_bottomGeneration = 1;
    }
    // The bottom of the column through a unit, walked once a column: the units passed on the way
    // down remember it. A bottom cleared below them is handled once anyway (takeBottom), so a
    // remembered bottom gives the same outcome as a new walk.
    const auto columnBottom = [this](int32_t x, int32_t u) {
        if (!Filled(x, u))
            return u;
        int32_t b = u;
        while (true)
        {
            const size_t key = static_cast<size_t>(UnitKey(x, b));
            if (m_bottomOfStamp[key] == m_bottomGeneration)
            {
                b = m_bottomOf[key];
                break;
            }
            if (!Filled(x, b - 1))
                break;
            --b;
        }
        for (int32_t v = u; v >= b; --v)
        {
            const size_t key = static_cast<size_t>(UnitKey(x, v));
            if (m_bottomOfStamp[key] == m_bottomGeneration)
                break;
            m_bottomOfStamp[key] = m_bottomGeneration;
            m_bottomOf[key] = b;
        }
        return b;
    };
    // The blocking of a cell without a source is asked once for the units of one cell in a row.
    int32_t blockedX = -1;
    int32_t blockedRow = -1;
    bool blockedCell = false;
    // Each column's bottom is handled once a step, however many of its units were active: a
    // second pass over the same bottom would drain or move it twice.
    const auto takeBottom = [this](int32_t x, int32_t u) {
        if (!InGrid(x, u))
            return true;
        uint32_t& stamp = m_bottomStamp[static_cast<size_t>(UnitKey(x, u))];
        if (stamp == m_bottomGeneration)
            return false;
        stamp = m_bottomGeneration;
        return true;
    };
    m_falling.clear();
    m_resting.clear();
    for (const vec2i& a : m_stepActive)
    {
        const int32_t x = a.x;
        if (x != blockedX || RowOf(a.y) != blockedRow)
        {
            blockedX = x;
            blockedRow = RowOf(a.y);
            blockedCell = Blocked(x, a.y, kNoUnit);
        }
        if (blockedCell)
        {
            if (Filled(x, a.y))
                ClearUnit(x, a.y);
            continue;
        }
        const int32_t b = columnBottom(x, a.y);
        if (!takeBottom(x, b))
            continue;
        const bool onLava = b > 0 && IsLavaAt(x, RowOf(b - 1));
        if (b == m_deadline || onLava || IsSeaUnit(x, b - 1))
        {
            ClearUnit(x, b);
            m_falling.push_back(vec2i(x, b + 1));
            takeBottom(x, b + 1);
            if (onLava)
                PlaySteam(x, RowOf(b - 1));
        }
        else if (IsUnitFalling(vec2i(x, b)))
            m_falling.push_back(vec2i(x, b));
        else
            m_resting.push_back(RestingUnit{vec2i(x, b), 0});
    }
    m_stepActive.clear();

    for (const vec2i& f : m_falling)
    {
        if (!Filled(f.x, f.y))
            continue;
        if (!Filled(f.x, f.y + 1))
        {
            // A lone unit: it lands at its target at the next step, unless it would land at the
            // very bottom of the grid.
            PlaySplash(f.x, f.y, false);
            ClearUnit(f.x, f.y);
            const vec2i t = FindDropTarget(f);
            if (t.y > 1)
                Queue(t);
        }
        else
        {
            Activate(vec2i(f.x, f.y - 1));
            UpdateUnit(f.x, f.y);
            PlayWaterfall(f);
        }
    }

    // Lower units first; at one height the shorter column first.
    for (RestingUnit& r : m_resting)
        r.length = ColumnTopHeight(r.unit.x, r.unit.y) - r.unit.y;
    std::sort(m_resting.begin(), m_resting.end(), [](const RestingUnit& a, const RestingUnit& b) {
        if (a.unit.y != b.unit.y)
            return a.unit.y < b.unit.y;
        return a.length < b.length;
    });
    for (const RestingUnit& resting : m_resting)
    {
        const vec2i r = resting.unit;
        const int32_t x = r.x;
        const int32_t u = r.y;
        if (!Filled(x, u))
            continue;
        if (!Filled(x, u + 1))
        {
            // A lone resting unit moves only where a side and the unit below it are free.
            const bool left = CanReceive(x - 1, u, r) && CanReceive(x - 1, u - 1, vec2i(x - 1, u));
            const bool right = CanReceive(x + 1, u, r) && CanReceive(x + 1, u - 1, vec2i(x + 1, u));
            if (!left && !right)
                continue;
        }
        vec2i t;
        int32_t code = ChooseSpreadTarget(r, t);
        bool move = code != 0;
        if (code == 0)
        {
            code = ChooseSpreadTarget(FindSpreadTop(r), t);
            move = code == 1;
        }
        if (move)
        {
            Activate(r);
            if (code == 2 && Filled(t.x, t.y))
                move = false;
        }
        if (move)
        {
            if (code == 2)
                PlaySplash(t.x, t.y, false);
            ClearUnit(x, u);
            if (IsUnitFalling(t))
            {
                t = FindDropTarget(t);
                if (Filled(t.x, t.y - 1))
                    Queue(t);
                else
                {
                    SetUnit(t.x, t.y);
                    Activate(t);
                }
            }
            else
            {
                SetUnit(t.x, t.y);
                Activate(t);
            }
            AddWork(t);
            UpdateUnit(x, u + 1);
            continue;
        }
        const vec2i spreadTop = FindSpreadTop(r);
        // Every bottom of a still pool ends here with the same body below the same surface
        // height: a body already found to have no surface is not searched again.
        const vec2i seed(spreadTop.x, spreadTop.y - 1);
        if (InGrid(seed.x, seed.y) && m_visit == m_drySearchVisit && m_writes == m_drySearchWrites &&
            spreadTop.y == m_drySearchHeight && m_visited[static_cast<size_t>(UnitKey(seed.x, seed.y))] == m_visit)
            continue;
        BodyLease lease(*this);
        WaterBody& body = lease.Get();
        BuildBody(body, spreadTop, true);
        if (body.surfaceUnits.empty() && InGrid(seed.x, seed.y))
        {
            m_drySearchVisit = m_visit;
            m_drySearchHeight = spreadTop.y;
            m_drySearchWrites = m_writes;
        }
        if (!body.surfaceUnits.empty() && Filled(body.start.x, body.start.y))
        {
            Activate(r);
            AddWork(r);
            if (body.Raise(1) > 0)
                UpdateUnit(body.start.x, body.start.y);
        }
    }
    GroupAllWork();
}
