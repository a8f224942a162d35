// The magic portal: the registry, links, passages and their cost, the countdown's changes, the
// flashes, the time text, closing, the wind-down, the record, and the cast with its far end by the
// warehouses, the exit cells and the dwarves' new plans.
#include "Source/Game/combat/MPortal.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntityDrawer.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <algorithm>
#include <cmath>
#include <deque>

// Runs linked portals whose lifetimes depend on each other. A portal sits in one shared registry
// from constructor to destructor, and m_links holds plain pointers that Link, Unlink and Close
// keep in step on both sides. Cast makes or lengthens a portal and links it; Teleport charges a
// passage to both ends as a rate that Update spends on the countdown. A portal whose own time is
// over stays linked while a partner holds it, and Update removes it only once its links are gone.
// Saved links are identifiers, collected by LoadState and resolved by OnWorldLoaded.
REGISTER_GAME_OBJECT(MPortal)

namespace
{
// The vector is a function's static, made at the first call, so it is ready even for a caller that
// runs while other static objects are still being initialised.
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

constexpr AniColor::Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr AniColor::Rgba kPassageRed{1.0f, 0.0f, 0.0f, 1.0f};
// The skeleton's close control: its slot, the animation whose event closes the portal.
constexpr const char* kCloseControl = "close";
constexpr const char* kCloseEvent = "click";
} // namespace

MPortal::MPortal()
{
    (void)kPortalCastRegistered;
    SetCountdown(kDefaultSeconds);
    Registry().push_back(this);
    ITaskPortals::Install(&s_portalCells);
}

MPortal::MPortal(const CellPos& cell) : MPortal() { SetCell(cell.x, cell.y); }

// Partners hold plain pointers to this portal, so it must leave their lists before it dies.
MPortal::~MPortal()
{
    for (MPortal* other : m_links)
        if (other != this)
            other->Unlink(this);
    std::erase(Registry(), this);
}

// A null item leaves the countdown and the passage cost as they were. The cost has a floor of
// kMinDecreaseSeconds, so a missing or smaller parameter still charges that much.
void MPortal::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    SetCountdown(item->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds));
    m_decreaseTime = std::max(GetParam(HashString("decrease_time"), 0.0f), kMinDecreaseSeconds);
}

const std::vector<MPortal*>& MPortal::GetAll() { return Registry(); }

MPortal* MPortal::FindAt(const CellPos& cell)
{
    if (const World* world = CurrentWorld; world && !world->IsInside(cell))
        return nullptr;
    for (MPortal* portal : Registry())
        if (!portal->IsRemoveMarked() && portal->GetCell() == cell)
            return portal;
    return nullptr;
}

void MPortal::SeedExitChoice(uint32_t seed) { s_exitChoice.seed(seed); }

// The mask drops the top bit, so the number is never negative and can be used with % for an index
// or a coin toss.
int32_t MPortal::NextExitChoice() { return static_cast<int32_t>(s_exitChoice() & 0x7FFFFFFF); }

// Writes the link on both sides without duplicates, whichever side already had it. Both portals
// are also set to not done, so linking reopens a portal that was closing.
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

// Removes one side only; the caller must clear the other side's entry itself.
void MPortal::Unlink(MPortal* other) { std::erase(m_links, other); }

// Closes this portal or keeps it waiting. In a plain close, an open partner that depends on this
// portal ends the method early: the portal is done but keeps its links, and Update tries again
// each frame. So in a pair with 5 s and 60 s left, the first keeps its link until the second ends.
// With cascade, such partners get a plain close of their own, and this portal then leaves their
// lists.
void MPortal::Close(bool cascade)
{
    // Set before the loop, so that a partner's nested close sees this portal as done and does not
    // wait for it.
    SetDone(true);
    // Nested closes change the links meanwhile: each partner of the start is looked at once.
    for (MPortal* partner : std::vector<MPortal*>(m_links))
    {
        if (std::find(m_links.begin(), m_links.end(), partner) == m_links.end())
            continue;
        if (partner->IsRemoveMarked() || partner->m_links.empty() || partner->IsDone())
            continue;
        // A partner depends on this portal when it has no countdown, has no other link, or is
        // linked to a portal that is still open. A partner with a countdown and two links, both
        // done, does not hold this one.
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

// A portal whose time is over still counts as usable while it has links, since IsDone is not
// asked.
bool MPortal::IsUsable() const { return !m_closing && !IsRemoveMarked() && !m_links.empty(); }

bool MPortal::HasExitAt(const CellPos& cell) const
{
    return std::any_of(m_links.begin(), m_links.end(), [&cell](const MPortal* other) {
        return other->GetCell() == cell && !other->IsRemoveMarked() && !other->m_links.empty();
    });
}

CellPos MPortal::PickExitCell() const
{
    if (m_links.empty())
        return GetCell();
    return m_links[static_cast<size_t>(NextExitChoice()) % m_links.size()]->GetCell();
}

std::vector<CellPos> MPortal::GetLinkedCells() const
{
    std::vector<CellPos> cells;
    cells.reserve(m_links.size());
    for (const MPortal* other : m_links)
        cells.push_back(other->GetCell());
    return cells;
}

void MPortal::Teleport(const void* creature, const CellPos& cell)
{
    (void)creature;
    ++m_passages;
    ChargePassage(cell);
}

// Charges one passage to both ends and flashes them. The first end sets its guard m_passing and
// charges the second, which finds that guard set and clears both, so the mutual calls stop after
// one round. A cell that belongs to no partner costs nothing.
void MPortal::ChargePassage(const CellPos& exitCell)
{
    const auto found = std::find_if(m_links.begin(), m_links.end(),
                                    [&exitCell](const MPortal* other) { return other->GetCell() == exitCell; });
    if (found == m_links.end())
        return;
    MPortal* exit = *found;
    // The rate is in seconds of countdown per second. A rate of -4 with 0.25 s left still owes -1;
    // a cost of 2 makes that -3 over a fresh second.
    if (!m_passing)
    {
        // What is left of a running change is kept; the passage's cost is spread over a second.
        m_adjustRate =
            (m_adjustTime > 0.0f ? m_adjustRate - (1.0f - m_adjustTime) * m_adjustRate : m_adjustRate) - m_decreaseTime;
        m_adjustTime = kAdjustSeconds;
        Flash(kPassageRed);
        m_passing = 1;
    }
    // The partner is charged the same way; its call finds this side's guard set and clears both.
    if (!exit->m_passing)
        exit->ChargePassage(GetCell());
    else
    {
        exit->m_passing = 0;
        m_passing = 0;
    }
}

// Adds time to this portal alone, through the same rate as a passage: a rate of -3 with 0.5 s left
// owes -1.5, so 60 more seconds make it 58.5.
void MPortal::Lengthen(float seconds)
{
    if (m_adjustTime > 0.0f)
        m_adjustRate -= (1.0f - m_adjustTime) * m_adjustRate;
    m_adjustTime = kAdjustSeconds;
    m_adjustRate += seconds;
    Flash({0.0f, 1.0f, 0.0f, 1.0f});
}

void MPortal::Flash(const AniColor::Rgba& colour)
{
    if (m_tint.Count() != 0)
        return;
    m_tint.AddAnimation(new AniColor(AniColor::ColourOf(m_tint), colour, kFlashSeconds));
    m_tint.AddAnimation(new AniColor(colour, kWhite, kFlashSeconds), kFlashBackDelay);
}

// Takes the longest countdown among this portal and its partners, because an ended portal waits
// for its open partners: an own time of 12 with partners at 30 and 5 shows 30. A single one
// without a countdown makes the result kNoCountdown.
float MPortal::GetShownTime() const
{
    float t = GetCountdown();
    if (t == kNoCountdown)
        return kNoCountdown;
    for (const MPortal* other : m_links)
    {
        if (other->GetCountdown() == kNoCountdown)
            return kNoCountdown;
        t = std::max(t, other->GetCountdown());
    }
    return std::max(t, 0.0f);
}

// Clears the skeleton's current event whatever it is, so that one click is acted on only once.
bool MPortal::TakeCloseClick()
{
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    if (!instance || instance->GetCurrentEvent().empty())
        return false;
    const bool click = instance->GetCurrentEvent() == String(kCloseEvent) &&
                       instance->GetCurrentAnimationName() == String(kCloseControl);
    instance->ClearCurrentEvent();
    return click;
}

void MPortal::Update(float dt)
{
    m_tint.UpdateAnimations(dt);
    // A block that now fills the portal's cell closes it together with the partners that depend on
    // it.
    if (const World* world = GetWorld(); world && world->IsCellBlockedAt(GetCellPos().x, GetCellPos().y))
        Close(true);
    MTimeredSpell::Update(dt);
    if (IsRemoveMarked())
        return;
    if (TakeCloseClick())
    {
        m_switchedOn = false;
        Close(true);
    }
    if (!IsDone())
    {
        if (GetCountdown() > 0.0f && m_adjustRate != 0.0f)
        {
            // The change runs for what is left of its second, the last frame's share included,
            // so that the whole amount arrives.
            const float step = std::min(dt, std::max(m_adjustTime, 0.0f));
            // With 0.01 s of the change left and a frame of 0.016 s, only 0.01 s of the rate is
            // applied. The floor at 0 keeps a large cost from making the countdown negative.
            SetCountdown(std::max(GetCountdown() + m_adjustRate * step, 0.0f));
            m_adjustTime -= dt;
            if (m_adjustTime <= 0.0f)
                m_adjustRate = 0.0f;
        }
        // A portal left without partners leads nowhere, so it closes here and a later update
        // removes it.
        if (m_links.empty())
            Close(false);
        return;
    }
    // Done but still linked: the close is tried again each frame until no partner holds it back.
    if (!m_links.empty())
    {
        Close(false);
        return;
    }
    // Closed: out of the view's reach it goes at once, else once its particles have died out.
    if (!IsNearView() || WindDownEmitter(true))
        MarkRemoved();
}

bool MPortal::HitTest(const vec2f& point) { return !m_passing && ItemEntity::HitTest(point); }

void MPortal::DrawImage(float dx, float dy, int32_t index)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    if (SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr)
        instance->SetSlotVisible(HashString(kCloseControl), m_switchedOn);
    ItemEntity::DrawImage(dx, dy, index);
    if (index != 1)
        DrawTimeText(dx, dy);
}

void MPortal::DrawTimeText(float dx, float dy)
{
    const float t = GetShownTime();
    const World* world = GetWorld();
    if (t < 0.0f || !world)
        return;
    engFont* font = engFontManager::Instance()->FindFont(kTimeTextFont, true);
    if (!font)
        return;
    const WString text = TimeString(static_cast<int32_t>(t));
    const std::u16string_view view(text.c_str(), text.size());
    const float zoom = Scale::GetZoom();
    const float s = kTimeTextScale * zoom;
    // Width and height are measured without the zoom, since they are subtracted in world units and
    // the whole position is multiplied by the zoom afterwards.
    const float w = static_cast<float>(font->GetTextWidth(view)) * kTimeTextScale;
    const float h = static_cast<float>(font->GetLineDy()) * kTimeTextScale;
    const vec2f at = GetTransform()->GetPosition();
    const float cell = static_cast<float>(world->GetCellSize());
    const vec2f position((at.x + dx - w / 2.0f) * zoom, (at.y + dy - cell - h / 2.0f) * zoom);
    // In its last second the text fades with the time: 0.5 s left gives an alpha of 127.
    const int32_t alpha = t < 1.0f ? static_cast<int32_t>(t * 255.0f) : 255;
    engDraw* draw = engDraw::Instance();
    draw->SetColorRGBA(0, 0, 0, alpha);
    DrawTextOutline(*font, position, view, 0.0f, vec2f(s, s), 1.0f);
    const Color4i* tint = m_tint.GetColor();
    draw->SetColorRGBA(tint->r, tint->g, tint->b, alpha);
    font->DrawText(position, view, 0.0f, vec2f(s, s));
}

void MPortal::QueueMoreDrawers(const vec2f& offset, const Color4i& colour)
{
    (void)colour;
    ::Render* render = ::Render::Instance();
    render->PushDrawer(kQueuedDrawLayer, render->NewDrawer<ItemEntityDrawer>(offset, 1, this),
                       Color4i(255, 255, 255, 255));
}

// The order is the record's format, and LoadState must read the same: the link count, each
// partner's identifier, m_passing, the marker, then the base's part. Identifiers are written
// because pointers mean nothing after a load.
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
        // Identifiers from an older record are read to keep the stream in step but then dropped,
        // so such a portal comes up without links and Update closes it unless it is linked again.
        if (version >= SaveVersion::kPortalLinkIds)
            m_pendingLinks.push_back(id);
    }
    uint32_t marker = 0;
    if (!FileUtils::ReadRaw8(stream, m_passing) || !FileUtils::ReadRaw32(stream, marker))
        return false;
    return MTimeredSpell::LoadState(stream);
}

// Must run once the world's entities exist, since a partner may be loaded after this portal. An
// identifier that finds no portal, or finds this one, is dropped. Each side restores its own list
// from its own record.
void MPortal::OnWorldLoaded()
{
    m_links.clear();
    if (const World* world = GetWorld())
        for (uint64_t id : m_pendingLinks)
            if (auto* partner = dynamic_cast<MPortal*>(world->FindItemEntityByGuid(id)); partner && partner != this)
                m_links.push_back(partner);
    m_pendingLinks.clear();
}

// ---- The cast ----

namespace
{
// The result is squared, so callers must compare it with a squared reach: an offset of 3 and 4
// gives 25, just within 5 cells.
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

CellPos CellOf(const ItemEntity& entity) { return CellPos{entity.GetCellPos().x, entity.GetCellPos().y}; }

// The network's far ends: the world's warehouses in its order (single play has no player's own).
std::vector<ItemEntity*> PortalAnchors(const World& world)
{
    std::vector<ItemEntity*> anchors;
    for (ItemEntity* warehouse : world.CollectItemEntities(Prop_warehouse))
        if (warehouse && !warehouse->IsRemoveMarked() && !warehouse->IsDestroyed())
            anchors.push_back(warehouse);
    return anchors;
}

// The portals standing within the reach of the cell, in the registry's order.
std::vector<MPortal*> PortalsNear(const CellPos& cell, int32_t reach)
{
    std::vector<MPortal*> near;
    for (MPortal* portal : MPortal::GetAll())
        if (PortalDistanceSquared(portal->GetCell(), cell) <= reach)
            near.push_back(portal);
    return near;
}

void AddVisited(std::vector<CellPos>& visited, const CellPos& cell)
{
    if (std::find(visited.begin(), visited.end(), cell) == visited.end())
        visited.push_back(cell);
}

void AddWithPartners(std::vector<CellPos>& visited, const MPortal& portal)
{
    AddVisited(visited, portal.GetCell());
    for (const MPortal* partner : portal.GetLinks())
        AddVisited(visited, partner->GetCell());
}

// A new portal of the template moved at once to the cell the choice gives.
template <class Choose>
MPortal* CreatePortalAt(World& world, Item* spell, const CellPos& made, Choose choose)
{
    auto* portal = dynamic_cast<MPortal*>(world.CreateItemEntity(spell, made, nullptr, -1));
    if (!portal)
        return nullptr;
    // The choice reads the made portal's item and cell and may give that same cell back when it
    // finds no place; the portal then stays where it was made.
    const CellPos cell = choose(*portal);
    portal->SetCellXY(cell.x, cell.y);
    return portal;
}
} // namespace

bool MPortal::IsStandableCell(const World& world, const CellPos& cell)
{
    if (!world.IsInside(cell) || world.IsCellBlockedAt(cell.x, cell.y))
        return false;
    // The ground below: a blocking or "stayon" block, or a "stayon" entity standing on it.
    return world.IsStandable(cell.x, cell.y + 1) ||
           (world.IsInside(cell.x, cell.y + 1) && world.IsCellBlockedAt(cell.x, cell.y + 1));
}

// Searches outward from the start through the eight neighbours and collects the standable cells
// between the two distances, given in cells. The distances are compared as squares: with a maxDist
// of 3, an offset of 2 and 2 (8) is in, one of 3 and 1 (10) is out. A minDist of 1 leaves out the
// start itself.
std::vector<CellPos> MPortal::CollectReachableCells(const World& world, const CellPos& start, int32_t minDist,
                                                    int32_t maxDist)
{
    std::vector<CellPos> out;
    const int32_t width = world.GetWidth();
    if (!world.IsInside(start) || width <= 0)
        return out;
    std::vector<uint8_t> seen(static_cast<size_t>(width) * static_cast<size_t>(world.GetHeight()), 0);
    const auto index = [width](const CellPos& c) { return static_cast<size_t>(c.x + c.y * width); };
    std::deque<CellPos> queue{start};
    seen[index(start)] = 1;
    const CellPos belowStart{start.x, start.y + 1};
    while (!queue.empty())
    {
        const CellPos d = queue.front();
        queue.pop_front();
        const int32_t dist = PortalDistanceSquared(d, start);
        if (dist >= minDist * minDist && dist <= maxDist * maxDist && IsStandableCell(world, d))
            out.push_back(d);
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const CellPos q{d.x + dx, d.y + dy};
                if ((dx == 0 && dy == 0) || !world.IsInside(q) || seen[index(q)])
                    continue;
                // Marked before the tests, so a cell is judged once, from the first neighbour that
                // reaches it, and is never queued twice.
                seen[index(q)] = 1;
                if (q == belowStart || world.IsCellBlocked(q, false, false, d) ||
                    PortalDistanceSquared(q, start) > maxDist * maxDist)
                    continue;
                // Walkers keep to cells with ground below them.
                const BlockType* ground = world.GetFrontBlock(q.x, q.y + 1);
                const bool footing = (ground && ground->stayon) || (world.IsInside(q.x, q.y + 1) &&
                                                                    world.IsCellBlocked(q.x, q.y + 1, false, false, q));
                if (footing)
                    queue.push_back(q);
            }
    }
    return out;
}

// Picks a random standable cell, reached by the search from the home cell within the link radius.
// With no world, no such cell, or the portal already on the home cell, the answer is the portal's
// own cell.
CellPos MPortal::FindExitCellNearHome(const MPortal& portal, bool isStatic)
{
    (void)isStatic;
    const World* world = CurrentWorld;
    if (!world || portal.IsRemoveMarked())
        return portal.GetCell();
    // Single play has no player's warehouse: the far end is the world's home cell.
    const CellPos target = world->GetHomeCell();
    if (target == portal.GetCell())
        return portal.GetCell();
    const int32_t link = static_cast<int32_t>(
        portal.GetItem() ? portal.GetItem()->properties.GetFloat(Prop_radius, static_cast<float>(kDefaultLinkRadius),
                                                                 static_cast<float>(kDefaultLinkRadius))
                         : kDefaultLinkRadius);
    const std::vector<CellPos> cells = CollectReachableCells(*world, target, 1, link);
    if (cells.empty())
        return portal.GetCell();
    return cells[static_cast<size_t>(NextExitChoice()) % cells.size()];
}

// An even draw gives the left neighbour, an odd one the right: a warehouse at (10, 4) yields (9,
// 4) or (11, 4).
CellPos MPortal::FindExitCellBeside(const MPortal& portal, const CellPos& cell)
{
    if (portal.IsRemoveMarked() || cell == portal.GetCell())
        return portal.GetCell();
    return CellPos{cell.x + (NextExitChoice() % 2 == 0 ? -1 : 1), cell.y};
}

MPortal* MPortal::Cast(const CellPos& cell, Item* spell, bool isStatic)
{
    World* world = CurrentWorld;
    if (!spell || !world)
        return nullptr;
    const int32_t sight = static_cast<int32_t>(spell->properties.GetFloat(Prop_radius, 0.0f, kDefaultSightRadius));
    if (!world->IsInside(cell) || world->IsCellBlockedAt(cell.x, cell.y) ||
        (world->IsCellHidden(cell) && (sight <= 0 || !PortalSeesAnyCellAround(*world, cell, sight))))
    {
        ShowRefusalHintAtCell("TooFar", cell, world->GetCellSize());
        return nullptr;
    }
    if (world->IsCellHidden(cell))
        world->RevealCells(cell, 1);
    const int32_t link = static_cast<int32_t>(spell->properties.GetFloat(
        Prop_radius, static_cast<float>(kDefaultLinkRadius), static_cast<float>(kDefaultLinkRadius)));
    const int32_t reach = link * link;
    const float seconds = spell->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds);

    // A second cast on a standing portal lengthens its life.
    for (MPortal* standing : std::vector<MPortal*>(GetAll()))
        if (standing->GetCell() == cell && standing->GetCountdown() != kNoCountdown)
        {
            // Near home a standing portal is not lengthened, and one that is already done is not
            // revived; the cast ends without a second portal on the cell.
            if (standing->IsRemoveMarked() || standing->IsDone() ||
                PortalDistanceSquared(cell, world->GetHomeCell()) <= reach)
                return nullptr;
            standing->Lengthen(seconds);
            return standing;
        }

    // The constructor has already put the new portal into the registry, so the searches below can
    // find it too and must step over it.
    auto* portal = dynamic_cast<MPortal*>(world->CreateItemEntity(spell, cell, nullptr, -1));
    if (!portal)
        return nullptr;
    std::vector<CellPos> visited{cell};
    PlayPortalSound(*world, "spell_portal", cell);

    const std::vector<ItemEntity*> anchors = PortalAnchors(*world);
    const ItemEntity* nearAnchor = nullptr;
    // Takes the first visible warehouse within reach in the list's order, which need not be the
    // nearest one.
    for (const ItemEntity* anchor : anchors)
        if (!world->IsCellHidden(CellOf(*anchor)) && PortalDistanceSquared(CellOf(*anchor), cell) <= reach)
        {
            nearAnchor = anchor;
            break;
        }
    if (nearAnchor)
    {
        for (const ItemEntity* anchor : anchors)
        {
            const CellPos at = CellOf(*anchor);
            if (world->IsCellHidden(at))
                continue;
            std::vector<MPortal*> near = PortalsNear(at, reach);
            if (anchor == nearAnchor)
            {
                // By this warehouse: the portals standing there hand their partners to the new one.
                for (MPortal* old : near)
                {
                    if (old == portal)
                        continue;
                    // An old portal linked to X and Y leaves both of them linked to the new one
                    // instead. The loop walks a copy of the list.
                    for (MPortal* partner : std::vector<MPortal*>(old->m_links))
                    {
                        partner->Unlink(old);
                        if (partner != portal)
                            portal->Link(partner);
                    }
                    // With its list emptied first, the old portal has no partner to wait for, so
                    // the plain close just marks it done.
                    old->m_links.clear();
                    old->Close(false);
                }
                continue;
            }
            // Another warehouse: linked with its portals, a new one beside it when it has none.
            if (near.empty())
                if (MPortal* beside = CreatePortalAt(
                        *world, spell, cell, [&at](const MPortal& made) { return FindExitCellBeside(made, at); }))
                {
                    near.push_back(beside);
                    AddVisited(visited, beside->GetCell());
                }
            for (MPortal* other : near)
                if (other != portal)
                {
                    portal->Link(other);
                    AddWithPartners(visited, *other);
                }
        }
    }
    else
    {
        // Far from every warehouse: linked with the portals by the far end, or with a new exit
        // portal there that lives a short while of its own.
        const CellPos target = world->GetHomeCell();
        PlayPortalSound(*world, "mportal", cell);
        bool linked = false;
        for (MPortal* other : std::vector<MPortal*>(GetAll()))
            if (other != portal && PortalDistanceSquared(other->GetCell(), target) <= reach)
            {
                portal->Link(other);
                AddWithPartners(visited, *other);
                linked = true;
            }
        if (!linked)
            if (MPortal* exit = CreatePortalAt(*world, spell, cell, [isStatic](const MPortal& made) {
                    return FindExitCellNearHome(made, isStatic);
                }))
            {
                // This replaces the countdown the exit was made with. Its short time may end
                // first, but its link holds while the cast portal is open.
                exit->SetCountdown(kExitSeconds);
                AddVisited(visited, exit->GetCell());
                portal->Link(exit);
            }
    }

    // Runs last, when the links and cells are settled, so that new plans meet the finished
    // network. The radius is turned from cells into world units.
    if (AIManager* jobs = AIManager::InstanceIfExists())
        for (const CellPos& at : visited)
            jobs->RepathNear(PortalCellCentre(*world, at), kReplanCells * static_cast<float>(world->GetCellSize()));
    return portal;
}
