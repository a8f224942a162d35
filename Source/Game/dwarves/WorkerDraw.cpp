// What the dwarf shows around its body: its drawing and the name plates of its overlay (the name
// and icon they show are WorkerLook.h's).
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/dwarves/WorkerLinks.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Players.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/IActionUI.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/Utf8.h"
#include "framework/engDraw.h"

#include <array>

namespace
{
// The target type code of a creature the action icon shows as hunted.
constexpr int32_t kHuntedTypeCode = 4153;
} // namespace

// The dwarf at the offset (the camera's): its work and climbing effects, its body (white, or
// a dead dwarf in the light of its cell; a sleeper a quarter cell higher), then the effects
// that follow it and its monk effect.
void Worker::Draw(const vec2f& offset)
{
    vec2f shift = offset;
    engDraw* draw = engDraw::Instance();
    // Under an open parachute the dwarf hangs from the canopy's "end" bone by its own.
    if (!m_parachute.IsIdle())
    {
        const Color4i before = draw->GetColor();
        vec2f own(0.0f, 0.0f);
        if (SpineAnimationEntity* skeleton = GetSpineEntity())
            own = skeleton->GetBonePosition("end", AI::GetFacing(), 1.0f);
        shift = shift + m_parachute.GetAnchorPosition(shift.x + own.x, shift.y + own.y, GetExactPosition());
        draw->SetColor(before);
    }
    const Color4i callerColour = draw->GetColor();
    Effecter* effects = Effecter::InstanceIfExists();
    if (effects && m_record.workEffect >= 0)
        effects->DrawEffect(m_record.workEffect);
    if (effects && GetState() == kStateClimbing && m_record.groundEffect >= 0)
        effects->DrawEffect(m_record.groundEffect);

    const bool dead = IsDead() || GetState() == kStateDead;
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (m_look.drawTinted)
        draw->SetColor(callerColour);
    else
        draw->SetColorRGBA(255, 255, 255, 255);
    if (dead && world)
        draw->SetColor(world->GetLightAtCell(CellPos{GetCell().x, GetCell().y}, 0, -1), 255);
    if (GetState() == kStateSleeping && world)
        shift.y -= static_cast<float>(world->GetCellSize() / 4);

    // A ranged attack with a staff or a missile weapon plays as fast as the dwarf's archery.
    if (GetState() == kStateAttacking && IsRangedStance() &&
        (VoduvResource::HasProperty(m_record.heldWeapon, Prop_magic_staff) ||
         VoduvResource::HasProperty(m_record.heldWeapon, Prop_missile)))
        if (SpineAnimationEntity* skeleton = GetSpineEntity())
            skeleton->SetSpeed(GetRangedAnimationSpeed());

    AI::Draw(shift);

    if (effects && !dead)
        for (const TimedEffectRecord& record : m_record.timedEffects)
            if (record.effectIndex >= 0)
                effects->DrawEffect(record.effectIndex);

    draw->SetColorRGBA(255, 255, 255, 255);
    const Scale* scale = Scale::InstanceIfExists();
    if (effects && m_record.monkEffect >= 0 && scale && scale->IsDetailVisible() && GetState() != kStateSleeping)
        effects->DrawEffect(m_record.monkEffect);

    // The fishing line hangs straight down from the pole's end into the water.
    if (((GetState() == kStateFishing && GetActivity() == kActivityFish) || m_record.moveMode == kMoveFishing) &&
        !(m_record.hookPoint.x == 0.0f && m_record.hookPoint.y == 0.0f))
    {
        const float zoom = Scale::GetZoom();
        const float x = (m_record.hookPoint.x + offset.x) * zoom;
        draw->SetColorRGBA(200, 200, 200, 255);
        draw->DrawLine(x, (m_record.hookPoint.y + offset.y) * zoom, x,
                       (m_record.hookPoint.y + m_record.lineLength + offset.y) * zoom);
        draw->SetColorRGBA(255, 255, 255, 255);
    }
}

// The overlay pass at the offset (the camera's): the name plates (IActionUI behaviours) get
// the action icon, the name and their colour, shown while the dwarf has a click target or is
// the one the character panel shows (alive and not hidden). In a client game of the second
// network layer the plate names the player who owns the dwarf, in that player's colour, from the
// client's player list: such a game always shows the players' names (no setting hides them), so
// the plate shows while the dwarf is alive, not hidden and its owner is listed. Then the wish
// bubbles over the head unless it sleeps or is out of play.
void Worker::DrawOverlay(const vec2f& offset, bool shownInPanel)
{
    const bool dead = IsDead() || GetState() == kStateDead;
    const bool hidden = GetColor() && GetColor()->a == 0;
    const bool named = !(m_record.clickTarget == CellPos{0, 0}) || shownInPanel;
    const bool ownText = !NetworkHelper::IsHlkGameRunning();
    const bool rename = ownText && !m_look.plateNamed;
    String name = rename ? WideToUtf8(GetDisplayName()) : String();
    std::array<float, 4> colour{0.45f, 0.85f, 0.3f, 1.0f};
    bool ownerListed = false;
    bool ownerChanged = false;
    if (!ownText)
    {
        const int32_t slot = GetOwnerPlayerIndex();
        if (const IHlkPlayers* players = IHlkPlayers::Get();
            players && slot >= 0 && static_cast<size_t>(slot) < NetworkHelper::kPlayerColours.size())
            for (const HLK_PlayerEntry& player : players->GetPlayers())
                if (player.colour == slot)
                {
                    ownerListed = true;
                    // The plates keep the text until the owner's name or slot changes.
                    if (player.name == m_look.plateOwner && slot == m_look.plateOwnerSlot)
                        break;
                    ownerChanged = true;
                    m_look.plateOwner = player.name;
                    m_look.plateOwnerSlot = slot;
                    name = WideToUtf8(player.name);
                    const NetworkHelper::Colour& rgb = NetworkHelper::kPlayerColours[static_cast<size_t>(slot)];
                    colour = {static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
                              static_cast<float>(rgb[2]) / 255.0f, 1.0f};
                    break;
                }
        // Back in a game of its own the plate takes the dwarf's name again.
        m_look.plateNamed = false;
    }
    else
        m_look.plateOwnerSlot = -1;
    // The name counts as given only once a plate took it: a plate the dwarf gets later (its
    // kind's behaviours are made when it wakes) is named too.
    bool told = false;
    for (GameBehaviour* behaviour : GetBehaviours())
    {
        auto* plate = dynamic_cast<IActionUI*>(behaviour);
        if (!plate)
            continue;
        told = true;
        plate->SetAction(GetActionIcon());
        const bool shown = (ownText ? named : ownerListed) && !dead && !hidden;
        plate->SetVisible(shown);
        plate->SetShowText(shown);
        if (rename || ownerChanged)
        {
            plate->SetText(name);
            plate->SetColor(colour);
        }
    }
    if (rename && told)
        m_look.plateNamed = true;
    // The thought bubbles over the head, unless asleep or out of play.
    if (GetState() != kStateSleeping && !IsOutOfPlay())
    {
        const vec2f at = GetExactPosition();
        const vec2f point(at.x + offset.x, at.y + offset.y - 1.2f * static_cast<float>(GetHeight()));
        for (const Ref<WishEntity>& wish : m_record.wishes)
            if (wish)
                wish->Draw(point);
    }
}

void Worker::DrawHealthBar(const vec2f& offset) { DrawHearts(offset, m_health, m_maxHealth); }

// ---- What the look asks of the world and the target (the dwarf's answers, WorkerLinks.h) ----

bool WorkerLinks::IsDiggingTree() const
{
    const World* world = m_dwarf.GetWorld() ? m_dwarf.GetWorld() : CurrentWorld;
    const CharTask* task = m_dwarf.m_record.task.Get();
    const BlockType* type = world && task && task->removeBlock >= 0 ? world->GetBlockType(task->removeBlock) : nullptr;
    return type && type->HasPropertyOrBase(Prop_tree);
}

bool WorkerLinks::IsHunting() const
{
    const IEnemyBase* target = m_dwarf.GetAttackTarget();
    return target && target->GetTypeCode() == kHuntedTypeCode;
}

void Worker::SetNameText(const std::string& text)
{
    m_look.nameText = text;
    m_look.plateNamed = false;
}

void Worker::SetNameIndex(int32_t index)
{
    m_look.nameIndex = index;
    m_look.plateNamed = false;
}
