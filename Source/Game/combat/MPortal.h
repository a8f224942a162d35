// A magic portal standing in the world, through which dwarves travel.
// Stand-in: a portal is its cell in the registry of all portals (it joins when made and leaves
// when destroyed), which the job system reads, and the portals it is linked to, which the dwarves
// travel to; the spell, the closing animation, drawing and the travel effects come with combat
// and magic.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <vector>

class MPortal
{
public:
    explicit MPortal(const CellPos& cell);
    ~MPortal();
    MPortal(const MPortal&) = delete;
    MPortal& operator=(const MPortal&) = delete;

    const CellPos& GetCell() const { return m_cell; }
    // Every portal standing, in the order they were made.
    static const std::vector<MPortal*>& GetAll();
    // The portal standing at the cell, or null.
    static MPortal* FindAt(const CellPos& cell);

    // Links both portals to each other (nothing for null, itself or a link that exists). A
    // destroyed portal leaves the links of the others.
    void Link(MPortal* other);
    const std::vector<MPortal*>& GetLinks() const { return m_links; }
    // A closing portal takes nobody any more.
    void SetClosing(bool closing) { m_closing = closing; }
    bool IsClosing() const { return m_closing; }
    // Not closing and linked to another portal.
    bool IsUsable() const { return !m_closing && !m_links.empty(); }
    // A linked portal stands at the cell.
    bool HasExitAt(const CellPos& cell) const;
    // Takes a creature through the portal toward the cell; the creature itself arrives there once
    // its passage ends. Stand-in: only counted until the travel effects come.
    void Teleport(const void* creature, const CellPos& cell);
    int32_t GetPassages() const { return m_passages; }

private:
    CellPos m_cell;
    std::vector<MPortal*> m_links;
    bool m_closing = false;
    int32_t m_passages = 0;
};
