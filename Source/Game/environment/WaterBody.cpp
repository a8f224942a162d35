// A body of block water and its rising and sinking surface.
#include "Source/Game/environment/WaterBody.h"

#include "Source/Game/environment/Water.h"

// Changes the height of a body in small steps by marking its surface cells, and moves a whole
// layer once the marks are used up. The marks live in the owner's grid, so they outlast the body,
// and a rising and a falling mark cancel each other. BuildBody fills the lists first and calls the
// trim when the surface heights differ; Lower and Raise then work on one even surface.
void WaterBody::TrimToLowestSurface()
{
    Water& w = *m_owner;
    int32_t level = w.m_unitHeight;
    for (const vec2i& s : surfaceUnits)
        if (s.y < level && !w.Blocked(s.x, s.y + 1, Water::kNoUnit))
            level = s.y;
    surfaceUnits.clear();
    top = level;
    size_t kept = 0;
    // Compacts the list in place, since the write position cannot pass the read position. The grid
    // itself stays as it is.
    for (const vec2i& p : units)
    {
        if (p.y > level)
            continue;
        units[kept++] = p;
        if (p.y == level && !w.Filled(p.x, p.y + 1) && !w.Blocked(p.x, p.y + 1, p))
            surfaceUnits.push_back(p);
    }
    units.resize(kept);
}

int32_t WaterBody::Lower(int32_t n)
{
    Water& w = *m_owner;
    int32_t candidates = 0;
    int32_t handled = 0;
    for (const vec2i& s : surfaceUnits)
    {
        const uint8_t marks = w.GetMarks(s.x, s.y);
        if (marks & Water::kFallingMark)
            continue;
        ++candidates;
        if (handled >= n)
            continue;
        ++handled;
        w.SetMarks(s.x, s.y,
                   (marks & Water::kRisingMark) ? uint8_t(marks & ~Water::kRisingMark)
                                                : uint8_t(marks | Water::kFallingMark));
    }
    // Candidates are counted beyond n so that this shows whether cells were left over. With three
    // unmarked cells and n = 1, the calls compare 1 with 3, 1 with 2 and 1 with 1, and the third
    // removes the layer.
    if (handled == candidates)
        LowerSurface();
    return handled;
}

void WaterBody::LowerSurface()
{
    Water& w = *m_owner;
    for (const vec2i& s : surfaceUnits)
    {
        w.ClearUnit(s.x, s.y);
        w.SetMarks(s.x, s.y, 0);
        if (w.Filled(s.x, s.y + 1))
            w.Activate(vec2i(s.x, s.y + 1));
    }
    // The top drops first so that capped units at the removed height are cleared too: from top 7
    // to 6, those at 7 go.
    --top;
    for (const vec2i& c : cappedUnits)
        if (c.y > top)
        {
            w.ClearUnit(c.x, c.y);
            w.SetMarks(c.x, c.y, 0);
        }
}

int32_t WaterBody::Raise(int32_t n)
{
    Water& w = *m_owner;
    int32_t candidates = 0;
    int32_t handled = 0;
    for (const vec2i& s : surfaceUnits)
    {
        const uint8_t marks = w.GetMarks(s.x, s.y);
        if (marks & Water::kRisingMark)
            continue;
        ++candidates;
        if (handled >= n)
            continue;
        ++handled;
        w.SetMarks(s.x, s.y,
                   (marks & Water::kFallingMark) ? uint8_t(marks & ~Water::kFallingMark)
                                                 : uint8_t(marks | Water::kRisingMark));
    }
    // Overflow: the units of the surface height that find a place beside the body spill there.
    // The list may grow while spilling (a set unit never joins this body's list), so it is walked
    // by index.
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (!(candidates != 0 || handled - candidates <= n - 1))
            break;
        const vec2i unit = units[i];
        if (unit.y != top)
            continue;
        vec2i t;
        const int32_t code = w.ChooseSpreadTarget(unit, t);
        if (code == 0 || ((code & 2) && w.Filled(t.x, t.y)))
            continue;
        w.PlaySplash(t.x, t.y, false);
        // A spilled unit is set at once only when it rests on something other than water;
        // otherwise it is queued and FlowStep sets it later.
        if (!w.CanReceive(t.x, t.y - 1, t))
        {
            if (!w.InGrid(t.x, t.y - 1) || !w.Filled(t.x, t.y - 1))
            {
                w.SetUnit(t.x, t.y);
                w.Activate(t);
            }
            else
                w.Queue(t);
        }
        else
            w.Queue(t);
        ++handled;
    }
    // The start rises with the surface because FlowStep passes it to UpdateUnit next, and the
    // answer 1 is what triggers that call.
    if (candidates == 0 && handled == 0)
    {
        for (const vec2i& s : surfaceUnits)
        {
            w.SetUnit(s.x, s.y + 1);
            w.SetMarks(s.x, s.y, 0);
        }
        ++top;
        ++start.y;
        handled = 1;
    }
    return handled;
}
