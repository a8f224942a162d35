// The animal trap's watch, catch and hold, its opening, wearing out and record.
#include "Source/Game/creatures/AnimalTrapEntity.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/items/ItemEntityDrawer.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>

// Runs a cage that cycles through four named states. While open, the frame update counts down a
// delay and then searches the trap's cell; a catch stores the animal's id, counts the catch and
// starts the closing. Once closed, the update looks the id up again each frame and starts the
// opening when the animal is dead or no longer found. Entering the open state is where everything
// resets: the id is cleared, the delay restarts, jobs at the cell are cancelled and a trap that
// has used up its catches is removed.
REGISTER_GAME_OBJECT(AnimalTrapEntity)

const HashString AnimalTrapEntity::kOpen("open");
const HashString AnimalTrapEntity::kClosing("closing");
const HashString AnimalTrapEntity::kClosed("closed");
const HashString AnimalTrapEntity::kOpening("opening");

namespace
{
const uint32_t kParamCaughtId = HashName("NET_PARAM_CATCHED_UID");

// An object without an identity gives 0, the same value that m_caughtId uses for "nothing held".
uint64_t NetworkIdOf(const GameObject& object)
{
    const BaseIdentifierItem* identity = object.GetIdentity();
    return identity ? identity->GetIdentifier() : 0;
}
} // namespace

AnimalTrapEntity* FindAnimalTrapAtCell(const vec2i& cell)
{
    // The bounds check applies only when there is a world; without one the list is searched all
    // the same.
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (world && !world->IsInside(cell.x, cell.y))
        return nullptr;
    for (AnimalTrapEntity* trap : AnimalTrapEntity::GetAll())
        if (trap->StandsAt(cell))
            return trap;
    return nullptr;
}

AnimalTrapEntity::AnimalTrapEntity()
{
    AddState(kOpen, true, HashString());
    // The two moving states name the state that follows them, so closing leads to closed and
    // opening to open with no call from this class.
    AddState(kClosing, false, kClosed);
    AddState(kClosed, true, HashString());
    AddState(kOpening, false, kOpen);
    s_all.push_back(this);
}

// Leaving the list here keeps GetAll and the cell search from handing out a destroyed trap.
AnimalTrapEntity::~AnimalTrapEntity() { std::erase(s_all, this); }

float AnimalTrapEntity::CountLimit() const
{
    const Item* item = GetItem();
    return item ? item->properties.GetFloat(Prop_count, 0.0f, kDefaultCount) : kDefaultCount;
}

void AnimalTrapEntity::Update(float dt)
{
    // Runs before the removal check because a worn-out trap is already marked removed while its
    // fade still has to play.
    UpdateAnimations(dt);
    if (IsRemoveMarked())
        return;
    ItemEntity::Update(dt);
    if (GetFlag() != 0)
        return;
    // A trap without a state yet: a held animal keeps it shut (an old file without its state).
    if (GetCurrentState().Hash() == 0 && GetPendingState().Hash() == 0)
        SetState(m_caughtId != 0 ? kClosed : kOpen);
    SyncAnimationState();
    SendDirtyParams();
    if (GameSession::IsNetworkGame())
        SetIntPair(kParamCaughtId, static_cast<int32_t>(static_cast<uint32_t>(m_caughtId)),
                   static_cast<int32_t>(static_cast<uint32_t>(m_caughtId >> 32)));

    if (IsState(kOpen))
    {
        // The frame that uses up the delay does not search yet; the first search comes one update
        // later.
        if (m_catchDelay > 0.0f)
            m_catchDelay -= dt;
        else
            Watch();
    }
    if (m_caughtId != 0)
    {
        // The animal is kept by id and looked up anew each frame, so one that has been deleted
        // simply isn't found and no stale pointer is left behind.
        const EnemyManager* enemies = EnemyManager::InstanceIfExists();
        const IEnemyBase* animal = enemies ? enemies->FindByIdRef(m_caughtId) : nullptr;
        // Only a fully closed trap reacts: if the animal dies during the closing, that movement
        // ends first and the opening follows.
        if (IsState(kClosed) && (!animal || !animal->IsAlive()))
            SetState(kOpening);
    }
}

void AnimalTrapEntity::Watch()
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return;
    const vec2i cell = GetCellPos();
    const float x = GetTransform()->GetPosition().x;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object->IsAlive())
            continue;
        auto* creature = dynamic_cast<Creature*>(object);
        // Sharing the cell is not enough: the horizontal distance must also be under kCatchReach,
        // so at trap x 100 a creature at 109 can be caught and one at 110 cannot.
        if (!creature || creature->GetCell() != cell || std::fabs(creature->GetPosition().x - x) >= kCatchReach ||
            !creature->CanCatch() || creature->IsCaughtByFarm())
            continue;
        if (const Item* item = GetItem(); item && item->properties.HasFlag(Prop_sound_action))
            if (Sounds* sounds = Sounds::InstanceIfExists())
            {
                const float size = static_cast<float>(Transform::ConfiguredCellSize());
                // The sound plays at the middle of the cell: with a cell size of 60, cell (3, 2)
                // gives (210, 150).
                sounds->Play(
                    item->properties.GetString(Prop_sound_action),
                    vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size),
                    vec2f(0.0f, 0.0f));
            }
        m_caughtId = NetworkIdOf(*creature);
        SetState(kClosing);
        // Counted at the catch but compared with the limit only on reopening, so the last catch is
        // still held like the others. Returning here limits a closing to one animal.
        ++m_catches;
        return;
    }
}

void AnimalTrapEntity::Reopen()
{
    if (!IsState(kOpen))
        SetState(kOpening);
}

void AnimalTrapEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() != kOpen.Hash())
        return;
    // Must be cleared on opening, as a leftover id would make a trap without a state start closed.
    m_caughtId = 0;
    m_catchDelay = kCatchDelay;
    if (AIManager* jobs = AIManager::InstanceIfExists())
    {
        const vec2i cell = GetCellPos();
        jobs->CancelTasksAt(CellPos{cell.x, cell.y}, kTaskMask);
    }
    // With a limit of 3, the openings after the first and second catch return here; after the
    // third, 3 < 3 fails and the trap goes.
    if (static_cast<float>(m_catches) < CountLimit())
        return;
    // Worn out: it fades and goes.
    AddAnimation(new AniFadeOut(kFadeTime));
    // The removal time is longer than the fade (1.4 against 0.4 seconds), so the fade can finish
    // before the trap disappears.
    SetRemovalDelay(kRemovalTime);
    MarkRemoved();
}

bool AnimalTrapEntity::Draw(const vec2f& offset)
{
    // Colour bytes become fractions of one: 255 gives 1.0 and 51 gives 0.2.
    const Color4i* colour = GetColor();
    SetColour({static_cast<float>(colour->r) / 255.0f, static_cast<float>(colour->g) / 255.0f,
               static_cast<float>(colour->b) / 255.0f, static_cast<float>(colour->a) / 255.0f});
    return ItemEntity::Draw(offset);
}

void AnimalTrapEntity::QueueMoreDrawers(const vec2f& offset, const Color4i& colour)
{
    ::Render* render = ::Render::Instance();
    render->PushDrawer(kFrontLayer, render->NewDrawer<ItemEntityDrawer>(offset, 1, this), colour);
}

void AnimalTrapEntity::DrawImage(float dx, float dy, int32_t part)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    if (!instance)
    {
        // Without a skeleton there are no slots to split, so the front drawing is skipped;
        // otherwise the same picture would also cover the animal.
        if (part == 0)
            ItemEntity::DrawImage(dx, dy, 0);
        return;
    }
    if (part == 0)
        instance->SetDrawRange(kBackFirstSlot, kBackLastSlot);
    else
        instance->SetDrawRange(kFrontFirstSlot, kFrontLastSlot);
    ItemEntity::DrawImage(dx, dy, 0);
    // The whole skeleton again for anything else that draws it.
    instance->SetDrawRange(0, 0);
}

void AnimalTrapEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash == kParamCaughtId && value.kind == NetParamValue::kIntPair)
    {
        // Each half passes through uint32_t before it is widened. A low half of 0xFFFFFFFF arrives
        // as -1, and widening it directly would set all the upper bits and spoil the high half.
        // Halves 7 and 5 give 0x0000000500000007.
        m_caughtId = static_cast<uint64_t>(static_cast<uint32_t>(value.a)) |
                     (static_cast<uint64_t>(static_cast<uint32_t>(value.b)) << 32);
        return;
    }
    NetworkParamsManager::OnNetParamReceived(nameHash, value);
}

void AnimalTrapEntity::SaveState(IByteStream& stream)
{
    // The order and sizes here must match what LoadState reads for the current version.
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_catches));
    FileUtils::WriteRaw64(stream, m_caughtId);
    ItemEntity::SaveState(stream);
    // The state record; a loaded state that no update has entered yet is still the trap's.
    const HashString& pending = GetPendingState();
    const bool hasPending = pending.Hash() != 0 || !pending.Text().empty();
    FileUtils::WriteString(stream, (hasPending ? pending : GetCurrentState()).Text());
}

bool AnimalTrapEntity::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (version < SaveVersion::kTrapStateRecord)
    {
        // Files from before the state record begin with five bytes that are no longer used; they
        // are read only to bring the stream to the next field.
        uint32_t dropped = 0;
        uint8_t droppedByte = 0;
        if (!FileUtils::ReadRaw32(stream, dropped) || !FileUtils::ReadRaw8(stream, droppedByte))
            return false;
    }
    if (version >= SaveVersion::kTrapCatches)
    {
        uint32_t catches = 0;
        if (!FileUtils::ReadRaw32(stream, catches))
            return false;
        m_catches = static_cast<int32_t>(catches);
    }
    if (!FileUtils::ReadId64(stream, m_caughtId, version))
        return false;
    if (!ItemEntity::LoadState(stream))
        return false;
    // Older files hold no state, so the trap stays without one and its first running update picks
    // closed or open from the caught id.
    if (version < SaveVersion::kTrapStateRecord)
        return true;
    return StateEntity::LoadState(stream);
}

IAnimation* AnimalTrapEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String AnimalTrapEntity::GetStateAnimationName(const HashString& state) const
{
    // The item may name its own animation under the state's name; otherwise the state's name
    // itself is used, so "closing" plays "closing".
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}

bool AnimalTrapEntity::IsStateOwnerReady() { return PrecacheMedia(); }
