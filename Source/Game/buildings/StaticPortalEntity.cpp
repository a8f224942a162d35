// The static portal: switching, the held portal pair, the mana it charges and its record.
#include "Source/Game/buildings/StaticPortalEntity.h"

#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/IPortalHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"

#include <algorithm>

// Runs a switchable portal as a state machine and ties a held MPortal to it. Toggle starts the
// "on" or "off" state; entering "on_idle" casts the portal, and entering "off" charges mana and
// closes it. Update watches the held portal and switches to "off" once it is done. A copy does not
// cast: it builds its pair when the second portal's cell arrives as a network parameter. The last
// user decides which player pays, so it is shared over the network and saved.
REGISTER_GAME_OBJECT(StaticPortalEntity)

const HashString StaticPortalEntity::kOffIdle("off_idle");
const HashString StaticPortalEntity::kOn("on");
const HashString StaticPortalEntity::kOnIdle("on_idle");
const HashString StaticPortalEntity::kOff("off");
const HashString StaticPortalEntity::kLastUsedParam("NET_PARAM_LAST_USED_PLAYER");
const HashString StaticPortalEntity::kSecondPortalParam("NET_PARAM_SECOND_PORTAL_POS");

namespace
{
// Network sending is off for the duration of a scope (changes made here are not the peers' news).
class QuietNetwork
{
public:
    // The push and the pop must balance, which is why the scope object cannot be copied: a copy
    // would pop a second time.
    QuietNetwork() { PushNetworkSendSwitch(); }
    ~QuietNetwork() { PopNetworkSendSwitch(); }
    QuietNetwork(const QuietNetwork&) = delete;
    QuietNetwork& operator=(const QuietNetwork&) = delete;
};
} // namespace

// Each instance enters itself in the shared list, and the destructor takes it out.
StaticPortalEntity::StaticPortalEntity() { s_all.push_back(this); }

// Delegates to the default constructor, so the portal is listed once.
StaticPortalEntity::StaticPortalEntity(const vec2i& cell) : StaticPortalEntity() { SetCell(cell.x, cell.y); }

StaticPortalEntity::~StaticPortalEntity()
{
    // The last entry takes the place of the one leaving.
    auto it = std::find(s_all.begin(), s_all.end(), this);
    // Order in the list is not kept, which lets removal avoid shifting the other entries.
    if (it != s_all.end())
    {
        *it = s_all.back();
        s_all.pop_back();
    }
}

void StaticPortalEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    AddStates(item->GetStates());
    // Set on the passed item itself, and only when the flag is absent, so an existing value is not
    // overwritten.
    if (!item->properties.HasFlag(Prop_server_entity))
        item->properties.Set(Prop_server_entity, 0, 0);
}

bool StaticPortalEntity::IsCellInside(const CellPos& cell) const
{
    // Counts every test, whether or not the cell matches.
    ++s_areaTests;
    return GetCellPos() == vec2i(cell.x, cell.y);
}

void StaticPortalEntity::Toggle()
{
    // Stored before the state changes, since ChargeMana, reached through the "off" state, compares
    // it with the local player.
    m_lastUser = NetworkHelper::GetLocalPlayerIndex();
    if (NetworkHelper::IsHlkGameRunning() && m_lastUser != -1)
    {
        SetIntParam(kLastUsedParam.Hash(), m_lastUser, false);
        SendDirtyParams();
    }
    // Only the two idle states respond; during the "on" and "off" transitions the state stays as
    // it is.
    if (IsState(kOnIdle))
        SetState(kOff);
    else if (IsState(kOffIdle))
        SetState(kOn);
}

void StaticPortalEntity::ChargeMana()
{
    // Charges only where the local player is the last user, so that one use is not paid for by the
    // other players too.
    if (NetworkHelper::GetLocalPlayerIndex() != m_lastUser)
        return;
    const float cost = GetParam(HashString("use_mana"), 0.0f);
    IPortalHost* host = IPortalHost::Get();
    if (!host)
        return;
    host->AddMana(-cost);
    const CellPos cell{GetCellPos().x, GetCellPos().y};
    const World* world = GetWorld();
    // The text appears one cell above the portal's middle: cell (2, 3) at size 60 gives x = 120 +
    // 30 = 150 and y = 180 + 30 - 60 = 150. Without a world, 60 stands in for the cell size.
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    // The text shows one charge, whatever it cost.
    host->ShowFloatingText(
        vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f - size),
        kManaIcon, kManaIconSize, "- 1");
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("mana_down"), GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

void StaticPortalEntity::PlayItemSound(const char* key)
{
    const Item* item = GetItem();
    // An item without this parameter stays silent.
    const String sound = item ? item->GetParam(HashString(key)) : String();
    if (sound.empty())
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(sound, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

Item* StaticPortalEntity::FindPortalTemplate() const
{
    const Item* item = GetItem();
    const World* world = GetWorld();
    if (!item || !world)
        return nullptr;
    // The portal's template is named by a parameter of this entity's own item; null comes back
    // when the name is empty.
    const String name = item->GetParam(HashString("effect_portal_entity"));
    return name.empty() ? nullptr : world->FindItem(HashString(name));
}

void StaticPortalEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() == kOnIdle.Hash())
    {
        PlayItemSound("sound_on");
        // A portal already held, such as one adopted in OnFirstUpdate, is not cast a second time.
        // A copy waits for OnNetParamReceived instead.
        if (IsCopy() || m_portal)
            return;
        MPortal* portal = nullptr;
        {
            // Covers only the cast and its setup. The scope ends before SetIntPair, so the second
            // portal's cell is still sent to the peers.
            QuietNetwork quiet;
            portal = MPortal::Cast(CellPos{GetCellPos().x, GetCellPos().y}, FindPortalTemplate(), true);
            if (portal)
            {
                portal->SetStatic(true);
                // Without a countdown the portal stays until something closes it.
                portal->SetCountdown(MTimeredSpell::kNoCountdown);
            }
        }
        m_portal = portal;
        if (portal && !portal->GetLinks().empty())
        {
            // The first link is the far end of the pair; copies need its cell to build the same
            // connection.
            const CellPos second = portal->GetLinks().front()->GetCell();
            SetIntPair(kSecondPortalParam.Hash(), second.x, second.y);
        }
    }
    else if (name.Hash() == kOff.Hash())
    {
        PlayItemSound("sound_off");
        // Switching off costs a charge as well, on top of those taken by OnStateAnimationDone.
        ChargeMana();
        if (m_portal)
            m_portal->Close(false);
        m_portal = nullptr;
    }
}

void StaticPortalEntity::OnStateAnimationDone(const HashString& name)
{
    // Staying on costs mana: a charge is taken when the "on_idle" animation is reported done.
    if (name.Hash() == kOnIdle.Hash())
        ChargeMana();
}

void StaticPortalEntity::Update(float dt)
{
    // Written before SendDirtyParams, so the current user goes out in the same frame.
    if (NetworkHelper::IsHlkGameRunning() && m_lastUser != -1)
        SetIntParam(kLastUsedParam.Hash(), m_lastUser, false);
    if (GameSession::IsNetworkGame())
        SendDirtyParams();
    ItemEntity::Update(dt);
    SyncAnimationState();
    if (!m_portal)
        return;
    // A copy does not judge the mana. Elsewhere a missing host is treated like empty mana and
    // closes the portal.
    if (!IsCopy() && !m_portal->IsDone())
    {
        const IPortalHost* host = IPortalHost::Get();
        if (!host || host->GetMana() <= 0.0f)
            m_portal->Close(false);
    }
    // Tested separately from the mana, so a portal that ended for another reason also switches the
    // entity off.
    if (m_portal->IsDone())
    {
        // Cleared before the state change, so the handling of "off" finds no portal to close
        // again.
        m_portal = nullptr;
        SetState(kOff);
    }
}

void StaticPortalEntity::OnFirstUpdate(float dt)
{
    ItemEntity::OnFirstUpdate(dt);
    // The record written by SaveState does not contain the held portal, so after a load it is
    // found again among the living portals by its cell.
    if (m_portal)
        return;
    const World* world = GetWorld();
    const CellPos cell{GetCellPos().x, GetCellPos().y};
    if (world && !world->IsInside(cell))
        return;
    for (MPortal* portal : MPortal::GetAll())
        if (portal->GetCell() == cell)
        {
            m_portal = portal;
            return;
        }
}

void StaticPortalEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    // Creating the pair here answers a peer's message and must not be sent back as a change of our
    // own.
    QuietNetwork quiet;
    if (nameHash == kLastUsedParam.Hash())
    {
        // The user is a single integer; a pair is the wrong kind and resets it to -1, meaning
        // nobody.
        m_lastUser = value.kind == NetParamValue::kIntPair ? -1 : value.a;
        return;
    }
    if (nameHash != kSecondPortalParam.Hash() || value.kind != NetParamValue::kIntPair)
        return;
    World* world = GetWorld();
    Item* spell = FindPortalTemplate();
    if (!world || !spell)
        return;
    const CellPos here{GetCellPos().x, GetCellPos().y};
    const CellPos there{value.a, value.b};
    // The cell comes from the network, so it is checked against the world before anything is
    // created.
    if (!world->IsInside(there))
        return;
    auto* first = dynamic_cast<MPortal*>(world->CreateItemEntity(spell, here, nullptr, -1));
    if (!first)
        return;
    first->SetStatic(true);
    // A portal already standing at the far cell is reused, so no second one is stacked on it.
    auto* second = dynamic_cast<MPortal*>(world->FindItemEntityAt(there, Prop_magic_portal));
    if (!second)
        second = dynamic_cast<MPortal*>(world->CreateItemEntity(spell, there, nullptr, -1));
    if (!second)
        return;
    // Only the far end gets a countdown here; the near end is marked static and held by this
    // entity.
    second->SetCountdown(kCopyExitSeconds);
    first->Link(second);
    m_portal = first;
}

bool StaticPortalEntity::Draw(const vec2f& offset)
{
    if (!IsVisible())
        return false;
    // When the mini icon was drawn, the normal picture is skipped.
    return DrawMiniIcon(offset, 1) || ItemEntity::Draw(offset);
}

void StaticPortalEntity::SaveState(IByteStream& stream)
{
    // The user comes first, then the state and the placed entity; LoadState relies on this order.
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_lastUser));
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool StaticPortalEntity::LoadState(IByteStream& stream)
{
    // Saves below this version lack the field, and reading it anyway would shift everything after
    // it. The last user then keeps its present value.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kStaticPortalLastUser)
    {
        uint32_t user = 0;
        if (!FileUtils::ReadRaw32(stream, user))
            return false;
        m_lastUser = static_cast<int32_t>(user);
    }
    if (!StateEntity::LoadState(stream))
        return false;
    return ItemEntity::LoadState(stream);
}

IAnimation* StaticPortalEntity::GetStateAnimation()
{
    // The skeleton takes precedence; the frame animation serves entities without one.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String StaticPortalEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    // An item parameter named after the state can replace the animation: with "on" set to some
    // name, that name is played, otherwise "on" itself.
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}

// The owner counts as ready once its media are loaded.
bool StaticPortalEntity::IsStateOwnerReady() { return PrecacheMedia(); }

bool StaticPortalEntity::IsStateOwnerAwaitingServer() const { return IsCopy(); }

uint64_t StaticPortalEntity::GetStateOwnerNetworkId() const { return GetIdentifier(); }
