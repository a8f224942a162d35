// The hover hint over boxes of world cells that the HUD shows on its own layout: one text per key
// cell (a totem's comfort, the warehouse's health, a placed entity's title), covering the key
// cell or a box of cells around it, shown at the pointer as it moves over them.
#pragma once

#include "core/ReferenceCount.h"
#include "framework/layout/engLayoutHint.h"

#include <cstdint>
#include <string>
#include <vector>

class LayoutHintInGameObj : public ReferenceCount, public engLayoutHint
{
public:
    struct Entry
    {
        vec2i cell{0, 0};
        std::u16string text;
        // The covered cells relative to cell: x from cell.x + area x to cell.x + area x + width,
        // y likewise, both ends included; all zero covers the key cell alone.
        int32_t area[4] = {0, 0, 0, 0};
    };

    LayoutHintInGameObj(engLayout* layout, const std::string& prefix, float delay, int32_t showMode,
                        int32_t positionMode, int32_t triggerMode)
        : engLayoutHint(layout, prefix, delay, showMode, positionMode, triggerMode)
    {
    }

    // Replaces the text of the cell's entry (an empty text removes it), or appends an entry
    // covering the cell alone, also with an empty text.
    virtual void SetText(const vec2i& cell, const std::u16string& text);
    // Replaces only the text of the cell's entry (an empty text removes it); without one and with
    // a text, appends an entry with the area.
    virtual void SetArea(const vec2i& cell, const int32_t area[4], const std::u16string& text);
    // Removes the cell's entry, keeping the order of the others.
    virtual void Remove(const vec2i& cell);
    // Unless disabled, makes the entry current and shows its text at the pointer; an index out of
    // range shows nothing.
    virtual void ShowEntry(int32_t index);
    // The pointer over the world: the first entry whose box holds the pointer's cell follows the
    // layout hint's rules in place of an object.
    void HandleInput(int32_t kind, int32_t x, int32_t y) override;
    // Forgets every entry (a new or network world).
    void Clear();

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    int32_t GetCurrentEntry() const { return m_currentEntry; }
    // The first entry whose box covers the cell; -1 none.
    int32_t FindEntryAt(const vec2i& cell) const;
    // The cell under a screen point: the point divided by the zoom, less the camera offset,
    // divided by the cell size with integer division.
    static vec2i ScreenToCell(int32_t x, int32_t y);

private:
    int32_t FindEntry(const vec2i& cell) const;

    std::vector<Entry> m_entries;
    int32_t m_currentEntry = -1;
};
