// The biome portal: its cast, its wait for the multiplayer game and its end.
#include "Source/Game/combat/MPortalBiome.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/IBiomePortalHost.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntityDrawer.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/PropertyEnum.h"
#include "framework/engDraw.h"
#include "framework/engInput.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <string>
#include <vector>

// Handles a spell that stands for a multiplayer invitation. Cast checks its refusals first, then
// removes an older portal, opens the settings window and creates a hidden portal. From then on
// Update drives everything: pointer events only leave a flag, which the next Update turns into an
// offer through the host. The host's lobby state decides when waiting ends. Current portal and
// lobby-left flag are static, so all instances share them.
REGISTER_GAME_OBJECT(MPortalBiome)

namespace
{
// The comma expression runs both registrations during static initialisation and yields true, so
// both spell properties lead to the same Cast.
const bool kBiomeCastsRegistered = (SpellCasts::Register(Prop_magic_portal_biome, &MPortalBiome::Cast),
                                    SpellCasts::Register(Prop_magic_portal_biome_green, &MPortalBiome::Cast), true);
} // namespace

MPortalBiome::MPortalBiome()
{
    (void)kBiomeCastsRegistered;
    s_current = this;
    SetHoverEnabled(true);
    SetDrawLayer(kDrawLayer);
    SetCountdown(kDefaultSeconds);
}

MPortalBiome::~MPortalBiome()
{
    // A newer portal may have taken over the pointer before this one is destroyed; clearing it
    // unconditionally would lose the newer one.
    if (s_current == this)
        s_current = nullptr;
}

void MPortalBiome::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    SetCountdown(item->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds));
    const String waiting = item->GetParam(HashString("waiting"));
    if (waiting.empty())
        return;
    // Without a skeleton the portal still works; the skeleton's drawing pass then draws nothing.
    m_waiting = SpineAnimator::Instance()->CreateEntityByName(std::string(waiting.c_str()), 1);
    if (m_waiting)
        m_waiting->SetAnimationByName(item->GetParam(HashString("waiting_ani")), true);
}

bool MPortalBiome::Cast(World& world, const CellPos& cell, Item* spell)
{
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!spell || !cells)
        return false;
    const int32_t size = cells->GetCellSize();
    bool tooFar = cells->IsCellBlockedAt(cell.x, cell.y);
    if (!tooFar && cells->IsCellHidden(cell))
    {
        // The cast to an integer drops fractions, so 0.5 becomes 0 and the disc stays empty.
        // all_of is true for an empty disc, so a radius below 1 refuses every hidden cell.
        const int32_t radius = static_cast<int32_t>(spell->properties.GetFloat(Prop_radius, 0.0f, kDefaultRadius));
        std::vector<CellPos> disc;
        if (radius >= 1)
            RasterizeCircle(cell, radius, disc);
        // Cells off the map count as unexplored, and the bounds are tested before IsCellHidden is
        // asked about the cell.
        tooFar = std::all_of(disc.begin(), disc.end(), [cells](const CellPos& c) {
            return c.x < 0 || c.y < 0 || c.x >= cells->GetWidth() || c.y >= cells->GetHeight() ||
                   cells->IsCellHidden(c);
        });
    }
    if (tooFar)
    {
        ShowRefusalHintAtCell("TooFar", cell, size);
        return false;
    }
    const AIManager* dwarves = AIManager::InstanceIfExists();
    // A missing AIManager is refused just like too few dwarves.
    if (!dwarves || dwarves->CountDwarvesWithoutHero() < kMinDwarves)
    {
        std::u16string text = Localize("DwarfsSoFew");
        // The digit is literal text, so a change to kMinDwarves must be repeated here.
        if (const size_t at = text.find(u"%1"); at != std::u16string::npos)
            text.replace(at, 2, u"6");
        vec2f pointer(0.0f, 0.0f);
        if (const engInput* input = engInput::Instance())
        {
            const vec2i screen = input->GetCursorPosition();
            pointer = cells->ScreenToWorld(static_cast<float>(screen.x), static_cast<float>(screen.y));
        }
        ShowRefusalText(text, pointer);
        return false;
    }
    // One portal at a time: an older one goes.
    for (const Ref<ItemEntity>& entity : cells->GetItemEntities())
        if (entity &&
            (entity->HasProperty(Prop_magic_portal_biome) || entity->HasProperty(Prop_magic_portal_biome_green)))
        {
            entity->MarkRemoved();
            break;
        }
    IBiomePortalHost* host = IBiomePortalHost::Get();
    if (host && !host->IsGameWindowOpen())
        host->OpenMultiplayerSettings();
    if (auto* portal = dynamic_cast<MPortalBiome*>(CreateAt(world, spell, cell)))
    {
        // Replaces the constructor's 180 seconds: a cast portal without a "time" lives 60.
        portal->SetCountdown(spell->properties.GetFloat(Prop_time, 0.0f, kCastSeconds));
        portal->SetShown(false);
    }
    return true;
}

void MPortalBiome::Update(float dt)
{
    MTimeredSpell::Update(dt);
    if (m_waiting)
        m_waiting->Update(dt, false);
    if (IsDone())
    {
        // Near the view, the emitter is wound down on each update until it reports completion;
        // elsewhere the short circuit skips that.
        if (!IsNearView() || WindDownEmitter(true))
            MarkRemoved();
        return;
    }
    IBiomePortalHost* host = IBiomePortalHost::Get();
    // A click counts only while the pointer is over the portal; either way it is used up.
    if (m_clicked)
    {
        m_clicked = false;
        if (host && IsHovered())
            host->OfferInvite(CellPos{GetCellPos().x, GetCellPos().y});
    }
    const IBiomePortalHost::LobbyState lobby = host ? host->GetLobbyState() : IBiomePortalHost::LobbyState{};
    // With a lobby present, an open window keeps the portal waiting, and so does a busy lobby
    // after the window closes. The host is dereferenced only once the lobby is present, so a
    // default LobbyState must not be present.
    const bool over = s_lobbyLeft || !lobby.present || (!host->IsGameWindowOpen() && !lobby.busy);
    if (!over)
        return;
    // The next update takes the wind-down branch above.
    SetDone(true);
    if (!s_lobbyLeft && lobby.present)
        host->LeaveLobby();
    // Ends other biome portals at their next update too, and stays set until SetLobbyLeft(false).
    s_lobbyLeft = true;
}

bool MPortalBiome::LoadState(IByteStream& stream)
{
    // The record is read before removal so that the stream moves past it.
    const bool read = MTimeredSpell::LoadState(stream);
    MarkRemoved();
    return read;
}

void MPortalBiome::DrawImage(float dx, float dy, int32_t index)
{
    if (!m_shown)
        return;
    if (index != 1)
    {
        ItemEntity::DrawImage(dx, dy, index);
        return;
    }
    const IGameWorld* cells = IGameWorld::Of(GetWorld());
    if (!m_waiting || !cells)
        return;
    engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
    const float zoom = Scale::GetZoom();
    const vec2f at = GetTransform()->GetPosition();
    m_waiting->SetScale(zoom);
    // Offsets are applied in world units before zooming: y 400, cell size 20 and zoom 2 give (400
    // - 40) * 2 = 720.
    m_waiting->Draw(vec2f((at.x + dx) * zoom, (at.y + dy - 2.0f * static_cast<float>(cells->GetCellSize())) * zoom));
}

void MPortalBiome::QueueMoreDrawers(const vec2f& offset, const Color4i& colour)
{
    (void)colour;
    ::Render* render = ::Render::Instance();
    render->PushDrawer(kSkeletonLayer, render->NewDrawer<ItemEntityDrawer>(offset, 1, this),
                       Color4i(255, 255, 255, 255));
}

bool MPortalBiome::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    // The left button released: a click.
    constexpr int32_t kLeftReleased = 1;
    if (kind == kLeftReleased)
        m_clicked = true;
    return ItemEntity::OnPointer(kind, x, y);
}

bool MPortalBiome::HitTest(const vec2f& point)
{
    const IGameWorld* cells = IGameWorld::Of(GetWorld());
    if (!cells || cells->GetCellSize() <= 0)
        return false;
    const float size = static_cast<float>(cells->GetCellSize());
    // With 20-unit cells, point (45, 59) falls in cell (2, 2).
    return vec2i(static_cast<int32_t>(point.x / size), static_cast<int32_t>(point.y / size)) == GetCellPos();
}
