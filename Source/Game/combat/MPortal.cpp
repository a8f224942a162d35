// The magic portals: the cast with its far end, links, closing, the registry and the record.
#include "Source/Game/combat/MPortal.h"

#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"

#include <algorithm>

REGISTER_GAME_OBJECT(MPortal)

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

// The player's casts of the portal spell.
const bool kPortalCastRegistered =
    (SpellCasts::Register(Prop_magic_portal, [](World&, const CellPos& cell,
                                                Item* spell) { return MPortal::Cast(cell, spell, false) != nullptr; }),
     true);

int32_t PortalDistanceSquared(const CellPos& a, const CellPos& b)
{
    const int32_t dx = a.x - b.x;
    const int32_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

vec2f PortalCellCentre(const World& world, const CellPos& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    return vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
}

void PlayPortalSound(const World& world, const char* sound, const CellPos& cell)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(sound), PortalCellCentre(world, cell), vec2f(0.0f, 0.0f));
}

bool PortalSeesAnyCellAround(const World& world, const CellPos& cell, int32_t radius)
{
    std::vector<CellPos> disc;
    RasterizeCircle(cell, radius, disc);
    return std::any_of(disc.begin(), disc.end(),
                       [&](const CellPos& c) { return world.IsInside(c) && !world.IsCellHidden(c); });
}

// The far end's cell: the first live warehouse's, else the world's home cell.
CellPos PortalAnchorCell(const World& world)
{
    for (const ItemEntity* warehouse : world.CollectItemEntities(Prop_warehouse))
        if (warehouse && !warehouse->IsRemoveMarked() && !warehouse->IsDestroyed())
            return CellPos{warehouse->GetCellPos().x, warehouse->GetCellPos().y};
    return world.GetHomeCell();
}

// Beside the anchor: the first open cell left or right of it, else the anchor itself.
CellPos PortalExitCellBeside(const World& world, const CellPos& anchor)
{
    for (int32_t dx : {1, -1})
    {
        const CellPos cell{anchor.x + dx, anchor.y};
        if (world.IsInside(cell) && !world.IsCellBlockedAt(cell.x, cell.y))
            return cell;
    }
    return anchor;
}
} // namespace

MPortal::MPortal()
{
    (void)kPortalCastRegistered;
    SetCountdown(kDefaultSeconds);
    Registry().push_back(this);
    ITaskPortals::Install(&s_portalCells);
}

MPortal::MPortal(const CellPos& cell) : MPortal() { SetCell(cell.x, cell.y); }

MPortal::~MPortal()
{
    for (MPortal* other : m_links)
        if (other != this)
            other->Unlink(this);
    std::erase(Registry(), this);
}

void MPortal::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        SetCountdown(item->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds));
}

const std::vector<MPortal*>& MPortal::GetAll() { return Registry(); }

MPortal* MPortal::FindAt(const CellPos& cell)
{
    for (MPortal* portal : Registry())
        if (!portal->IsRemoveMarked() && portal->GetCell() == cell)
            return portal;
    return nullptr;
}

MPortal* MPortal::Cast(const CellPos& cell, Item* spell, bool isStatic)
{
    // Single play knows no player warehouse, so the static flag's choice of the world's own
    // warehouses is the only one there is.
    (void)isStatic;
    World* world = CurrentWorld;
    if (!spell || !world || !world->IsInside(cell) || world->IsCellBlockedAt(cell.x, cell.y))
        return nullptr;
    if (world->IsCellHidden(cell))
    {
        const int32_t sight = static_cast<int32_t>(spell->properties.GetFloat(Prop_radius, 0.0f, kDefaultSightRadius));
        if (sight <= 0 || !PortalSeesAnyCellAround(*world, cell, sight))
        {
            ShowRefusalHintAtCell("TooFar", cell, world->GetCellSize());
            return nullptr;
        }
        world->RevealCells(cell, 1);
    }
    const int32_t link = static_cast<int32_t>(spell->properties.GetFloat(Prop_radius, 0.0f, kDefaultLinkRadius));
    const int32_t reach = link * link;
    const CellPos anchor = PortalAnchorCell(*world);

    // A second cast on a standing portal lengthens its life.
    for (MPortal* standing : Registry())
        if (standing->GetCell() == cell && standing->GetCountdown() != kNoCountdown)
        {
            if (standing->IsRemoveMarked() || standing->IsDone() ||
                PortalDistanceSquared(cell, world->GetHomeCell()) <= reach)
                return nullptr;
            standing->SetCountdown(standing->GetCountdown() +
                                   spell->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds));
            return standing;
        }

    auto* portal = dynamic_cast<MPortal*>(world->CreateItemEntity(spell, cell, nullptr, -1));
    if (!portal)
        return nullptr;
    PlayPortalSound(*world, "spell_portal", cell);
    if (PortalDistanceSquared(cell, anchor) <= reach)
    {
        // By the warehouse: the portals standing there hand their partners to the new one.
        for (MPortal* old : std::vector<MPortal*>(Registry()))
        {
            if (old == portal || PortalDistanceSquared(old->GetCell(), anchor) > reach)
                continue;
            for (MPortal* partner : std::vector<MPortal*>(old->m_links))
            {
                partner->Unlink(old);
                if (partner != portal)
                    portal->Link(partner);
            }
            old->m_links.clear();
            old->Close(false);
        }
        return portal;
    }
    PlayPortalSound(*world, "mportal", cell);
    bool linked = false;
    for (MPortal* other : std::vector<MPortal*>(Registry()))
        if (other != portal && !other->IsRemoveMarked() && PortalDistanceSquared(other->GetCell(), anchor) <= reach)
        {
            portal->Link(other);
            linked = true;
        }
    if (!linked)
    {
        const CellPos exitCell = PortalExitCellBeside(*world, anchor);
        if (auto* exit = dynamic_cast<MPortal*>(world->CreateItemEntity(spell, exitCell, nullptr, -1)))
        {
            exit->SetCountdown(kExitSeconds);
            portal->Link(exit);
        }
    }
    return portal;
}

void MPortal::Link(MPortal* other)
{
    if (!other || other == this)
        return;
    if (std::find(m_links.begin(), m_links.end(), other) == m_links.end())
        m_links.push_back(other);
    if (std::find(other->m_links.begin(), other->m_links.end(), this) == other->m_links.end())
        other->m_links.push_back(this);
    SetDone(false);
    other->SetDone(false);
}

void MPortal::Unlink(MPortal* other) { std::erase(m_links, other); }

void MPortal::Close(bool cascade)
{
    SetDone(true);
    // Nested closes change the links meanwhile: each partner of the start is looked at once.
    for (MPortal* partner : std::vector<MPortal*>(m_links))
    {
        if (std::find(m_links.begin(), m_links.end(), partner) == m_links.end())
            continue;
        if (partner->IsRemoveMarked() || partner->m_links.empty() || partner->IsDone())
            continue;
        const bool dependsOnUs = partner->GetCountdown() == kNoCountdown || partner->m_links.size() <= 1 ||
                                 std::any_of(partner->m_links.begin(), partner->m_links.end(),
                                             [](const MPortal* p) { return !p->IsDone(); });
        if (!dependsOnUs)
            continue;
        if (!cascade)
            return;
        partner->Close(false);
    }
    for (MPortal* partner : m_links)
        if (partner != this)
            partner->Unlink(this);
    m_links.clear();
}

bool MPortal::IsUsable() const { return !m_closing && !IsRemoveMarked() && !m_links.empty(); }

bool MPortal::HasExitAt(const CellPos& cell) const
{
    return std::any_of(m_links.begin(), m_links.end(), [&cell](const MPortal* other) {
        return other->GetCell() == cell && !other->IsRemoveMarked() && !other->m_links.empty();
    });
}

void MPortal::Teleport(const void* creature, const CellPos& cell)
{
    (void)creature;
    (void)cell;
    ++m_passages;
}

void MPortal::Update(float dt)
{
    MTimeredSpell::Update(dt);
    if (IsRemoveMarked())
        return;
    if (!IsDone())
    {
        if (m_links.empty())
            Close(false);
        return;
    }
    if (m_links.empty())
        MarkRemoved();
    else
        Close(false);
}

void MPortal::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_links.size()));
    for (const MPortal* partner : m_links)
        FileUtils::WriteRaw64(stream, partner->GetIdentifier());
    FileUtils::WriteRaw8(stream, m_passing);
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(kRecordMarker));
    MTimeredSpell::SaveState(stream);
}

bool MPortal::LoadState(IByteStream& stream)
{
    m_pendingLinks.clear();
    uint32_t count = 0;
    if (!FileUtils::ReadRaw32(stream, count))
        return false;
    const int version = FileUtils::GetLoadVersion();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t id = 0;
        if (!FileUtils::ReadId64(stream, id, version))
            return false;
        if (version >= SaveVersion::kPortalLinkIds)
            m_pendingLinks.push_back(id);
    }
    uint32_t marker = 0;
    if (!FileUtils::ReadRaw8(stream, m_passing) || !FileUtils::ReadRaw32(stream, marker))
        return false;
    return MTimeredSpell::LoadState(stream);
}

void MPortal::OnWorldLoaded()
{
    m_links.clear();
    if (const World* world = GetWorld())
        for (uint64_t id : m_pendingLinks)
            if (auto* partner = dynamic_cast<MPortal*>(world->FindItemEntityByGuid(id)); partner && partner != this)
                m_links.push_back(partner);
    m_pendingLinks.clear();
}
