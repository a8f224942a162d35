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

MPortal::~MPortal() { std::erase(Registry(), this); }

const std::vector<MPortal*>& MPortal::GetAll() { return Registry(); }
