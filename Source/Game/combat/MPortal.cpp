// The magic portals.
#include "Source/Game/combat/MPortal.h"

#include "Source/Game/ai/ITaskPortals.h"

#include <algorithm>

namespace
{
std::vector<MPortal*>& Registry()
{
    static std::vector<MPortal*> s_portals;
    return s_portals;
}

// The registry as the job system reads it.
class PortalCells final : public ITaskPortals
{
public:
    void CollectPortalCells(std::vector<CellPos>& out) const override
    {
        for (const MPortal* portal : Registry())
            out.push_back(portal->GetCell());
    }
};
const PortalCells s_portalCells;
} // namespace

MPortal::MPortal(const CellPos& cell) : m_cell(cell)
{
    Registry().push_back(this);
    ITaskPortals::Install(&s_portalCells);
}

MPortal::~MPortal()
{
    for (MPortal* other : m_links)
        std::erase(other->m_links, this);
    std::erase(Registry(), this);
}

MPortal* MPortal::FindAt(const CellPos& cell)
{
    for (MPortal* portal : Registry())
        if (portal->m_cell == cell)
            return portal;
    return nullptr;
}

void MPortal::Link(MPortal* other)
{
    if (!other || other == this || std::find(m_links.begin(), m_links.end(), other) != m_links.end())
        return;
    m_links.push_back(other);
    other->m_links.push_back(this);
}

bool MPortal::HasExitAt(const CellPos& cell) const
{
    return std::any_of(m_links.begin(), m_links.end(), [&cell](const MPortal* other) { return other->m_cell == cell; });
}

void MPortal::Teleport(const void* creature, const CellPos& cell)
{
    (void)creature;
    (void)cell;
    ++m_passages;
}

const std::vector<MPortal*>& MPortal::GetAll() { return Registry(); }
