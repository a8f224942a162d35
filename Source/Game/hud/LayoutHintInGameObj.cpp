// The cell-box hints of the HUD.
#include "Source/Game/hud/LayoutHintInGameObj.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Scale.h"
#include "core/BBox.h"
#include "framework/engInput.h"
#include "framework/layout/engLayoutObject.h"

#include <algorithm>

// Compares key cells only and ignores the areas, because the editing methods address an entry by
// its key. FindEntryAt is the search by covered box.
int32_t LayoutHintInGameObj::FindEntry(const vec2i& cell) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].cell == cell)
            return static_cast<int32_t>(i);
    return -1;
}

void LayoutHintInGameObj::SetText(const vec2i& cell, const std::u16string& text)
{
    const int32_t at = FindEntry(cell);
    if (at >= 0)
    {
        if (text.empty())
            m_entries.erase(m_entries.begin() + at);
        else
            m_entries[static_cast<size_t>(at)].text = text;
        return;
    }
    m_entries.push_back(Entry{cell, text, {0, 0, 0, 0}});
}

void LayoutHintInGameObj::SetArea(const vec2i& cell, const int32_t area[4], const std::u16string& text)
{
    const int32_t at = FindEntry(cell);
    if (at >= 0)
    {
        if (text.empty())
            m_entries.erase(m_entries.begin() + at);
        else
            m_entries[static_cast<size_t>(at)].text = text;
        return;
    }
    // Clearing the text of a cell that has no entry must not create one, so the call ends here.
    if (text.empty())
        return;
    m_entries.push_back(Entry{cell, text, {area[0], area[1], area[2], area[3]}});
}

void LayoutHintInGameObj::Remove(const vec2i& cell)
{
    const int32_t at = FindEntry(cell);
    if (at >= 0)
        m_entries.erase(m_entries.begin() + at);
}

void LayoutHintInGameObj::Clear()
{
    // The current index refers into the list, so it is reset together with it; the hint is hidden
    // because its text belonged to an entry that is gone.
    m_entries.clear();
    m_currentEntry = -1;
    Hide();
}

int32_t LayoutHintInGameObj::FindEntryAt(const vec2i& cell) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const Entry& e = m_entries[i];
        const int32_t left = e.cell.x + e.area[0], top = e.cell.y + e.area[1];
        // Both ends count, so a width of 2 covers three cells: key x 10 with area x -1 and width 2
        // takes in 9, 10 and 11. Where boxes overlap, the entry added earlier wins.
        if (cell.x >= left && cell.x <= left + e.area[2] && cell.y >= top && cell.y <= top + e.area[3])
            return static_cast<int32_t>(i);
    }
    return -1;
}

vec2i LayoutHintInGameObj::ScreenToCell(int32_t x, int32_t y)
{
    const float zoom = Scale::GetZoom();
    vec2f offset(0.0f, 0.0f);
    if (const IGameWorld* world = IGameWorld::Of(CurrentWorld))
        offset = world->GetCameraOffset();
    // The zoom is divided out before the offset is subtracted, as the offset is in unzoomed units.
    // With x 200, zoom 2 and offset -50 this gives 100 + 50 = 150, which is then divided by the
    // cell size.
    const int32_t wx = static_cast<int32_t>(static_cast<float>(x) / zoom - offset.x);
    const int32_t wy = static_cast<int32_t>(static_cast<float>(y) / zoom - offset.y);
    return vec2i(wx / BBox::kCellSize, wy / BBox::kCellSize);
}

void LayoutHintInGameObj::ShowEntry(int32_t index)
{
    if (IsDisabled() || index < 0 || index >= static_cast<int32_t>(m_entries.size()))
        return;
    // The entry becomes current before the position mode is checked, so in other modes it is still
    // recorded although no text is drawn here.
    m_currentEntry = index;
    if (m_positionMode != kAtObjectCentre && m_positionMode != kAtPointer)
        return;
    const vec2i cursor = engInput::Instance()->GetCursorPosition();
    ShowAt(vec2f(static_cast<float>(cursor.x), static_cast<float>(cursor.y)),
           m_entries[static_cast<size_t>(index)].text);
}

// Works in three stages: the entry that is already current, then the two modes that may hold an
// open hint in place, and last the change to another entry or to none. The order matters, since
// each stage returns before the next can hide the hint or restart the delay.
void LayoutHintInGameObj::HandleInput(int32_t kind, int32_t x, int32_t y)
{
    const int32_t found = FindEntryAt(ScreenToCell(x, y));
    const bool press = kind == engLayoutObject::kLeftDown || kind == engLayoutObject::kLeftDouble;
    const bool move = kind == engLayoutObject::kMove || kind == engLayoutObject::kDrag;
    if (found == m_currentEntry)
    {
        // Over no entry, or in the resting mode, each event hides the hint and refills the timer,
        // so the full delay has to pass without pointer events.
        if (found == -1 || m_showMode == kShowWhileResting)
        {
            Hide();
            m_timer = m_delay;
            return;
        }
        if (press)
        {
            // One trigger mode shows the entry at once on a press; the other only sets the timer
            // to 0 and leaves the showing to the timer's next check.
            if (m_triggerMode == kTriggerPress)
            {
                m_timer = m_delay;
                ShowEntry(found);
            }
            else if (m_triggerMode == kTriggerPressSoon)
                m_timer = 0;
        }
        else if (move && m_positionMode == kAtPointer)
            ShowEntry(found);
        return;
    }
    // The panel may lie over cells of other entries. While the pointer is on it, the cell beneath
    // must not replace the hint being read.
    if (IsShown() && m_showMode == kShowKeepOverPanel && m_hintObject && m_hintObject->GetBounds().Contains(x, y))
        return;
    // A sticky hint gives way only to a left press on another entry, which shows that one without
    // a delay. Moves, double clicks and presses on cells without an entry leave it open.
    if (IsShown() && m_showMode == kShowSticky)
    {
        if (found == -1 || kind != engLayoutObject::kLeftDown)
            return;
        Hide();
        m_timer = m_delay;
        ShowEntry(found);
        return;
    }
    // Nothing is shown yet, even when the event was a press: the new entry, or -1 after leaving,
    // is only recorded and the delay starts afresh.
    Hide();
    m_currentEntry = found;
    m_timer = m_delay;
}
