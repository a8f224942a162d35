// The horn spell: casting, moving and dismissing the horn, and the list of horns the dwarves read.
#include "Source/Game/combat/MHorn.h"

#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/src/Event/EngineEvent.h"

#include <algorithm>

// Places, runs and ends the horn. A press travels from OnPointer through GetCloseControl and
// SkeletonHit to the skeleton, which starts its close animation; the removal follows only when
// Update meets that animation's click event. The constructor and destructor keep the shared list
// s_horns, so a horn marked for removal stays listed until it is destroyed.
REGISTER_GAME_OBJECT(MHorn)

namespace
{
// The skeleton's close control: its slot, and the animation whose event dismisses the horn.
constexpr const char* kHornCloseControl = "close";
constexpr const char* kHornCloseEvent = "click";
// The comma expression makes the registration run while the static objects are initialised; the
// constant itself just holds true.
const bool kHornCastRegistered = (SpellCasts::Register(Prop_magic_horn, &MHorn::Cast), true);
} // namespace

MHorn::MHorn() { s_horns.push_back(this); }

// The list holds plain pointers, so a horn that did not leave it here would dangle for the readers
// of GetHorns.
MHorn::~MHorn() { s_horns.erase(std::remove(s_horns.begin(), s_horns.end(), this), s_horns.end()); }

bool MHorn::Cast(World& world, const CellPos& cell, Item* spell)
{
    (void)kHornCastRegistered;
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!cells)
        return false;
    bool dismissed = false;
    // The loop goes on through all horns after a match, so none is left standing when the new one
    // is made.
    for (ItemEntity* horn : cells->CollectItemEntities(Prop_magic_horn))
    {
        horn->MarkRemoved();
        dismissed = dismissed || horn->GetCellPos() == vec2i(cell.x, cell.y);
    }
    if (dismissed)
        return false;
    // This test follows the removal, so a refused cast on a hidden cell still takes the standing
    // horn away.
    if (cells->IsCellHidden(cell))
    {
        ShowRefusalHintAtCell("TooFar", cell, cells->GetCellSize());
        return false;
    }
    const float size = static_cast<float>(cells->GetCellSize());
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("spell_horn"),
                     vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size),
                     vec2f(0.0f, 0.0f));
    if (auto* horn = dynamic_cast<MHorn*>(CreateAt(world, spell, cell)))
        horn->SetCountdown(spell->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds));
    return true;
}

void MHorn::Update(float dt)
{
    MTimeredSpell::Update(dt);
    // The horn stands only for its time, as the other spells do.
    if (IsDone())
        MarkRemoved();
    // The skeleton's update takes the oldest waiting event as its current one.
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    // Both names must match, so a click event from another animation does not dismiss the horn.
    if (instance && instance->GetCurrentEvent() == String(kHornCloseEvent) &&
        instance->GetCurrentAnimationName() == String(kHornCloseControl))
        MarkRemoved();
}

int32_t MHorn::GetCloseControl()
{
    // The slot is looked up once, after the media are made; a failed load or a missing slot leaves
    // -1 for good.
    if (!m_closeLooked && PrecacheMedia() && !IsRemoveMarked())
    {
        m_closeLooked = true;
        SpineAniWrapper* skeleton = GetSkeleton();
        SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
        if (instance && instance->EnsureLoaded())
            m_closeControl = instance->FindSlotIndex(HashString(kHornCloseControl));
    }
    return m_closeControl;
}

bool MHorn::SkeletonHit(const vec2f& point, std::string_view slot)
{
    if (!PrecacheMedia())
        return false;
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    if (!instance)
        return false;
    // Placed as the entity draws its skeleton: on the bottom edge of its cell.
    const Item* item = GetItem();
    const bool mirrored = item && item->HasProperty(Prop_mirrorx);
    const IGameWorld* cells = IGameWorld::Of(GetWorld());
    const float cell = cells ? static_cast<float>(cells->GetCellSize()) : 0.0f;
    // Half a cell down from the entity's position: with cells of 60 the skeleton stands 30 lower.
    const vec2f at = GetTransform()->GetPosition() + vec2f(0.0f, cell * 0.5f);
    return instance->HitTest(SpineAnimationEntity::kHitTestPoint, point, at, 1.0f, mirrored,
                             static_cast<float>(static_cast<int32_t>(GetAngle())), slot) == 1;
}

bool MHorn::HitTest(const vec2f& point) { return SkeletonHit(point, {}); }

bool MHorn::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (kind != Tarnex::kPointerLeftDown || !world || IsRemoveMarked() || !m_switchedOn || GetCloseControl() < 0)
        return ItemEntity::OnPointer(kind, x, y);
    if (!SkeletonHit(world->ScreenToWorld(static_cast<float>(x), static_cast<float>(y)), kHornCloseControl))
        return ItemEntity::OnPointer(kind, x, y);
    // SkeletonHit has already returned true, so the skeleton and its instance exist and need no
    // null test here.
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton->GetInstance();
    // A second press while the animation runs is taken without restarting it, which would put off
    // the click.
    if (instance->GetCurrentAnimationName() == String(kHornCloseControl) || !instance->FindAnimation(kHornCloseControl))
        return true;
    skeleton->SetAnimationName(String(kHornCloseControl));
    skeleton->Play(false);
    return true;
}

void MHorn::DrawImage(float dx, float dy, int32_t index)
{
    if (GetCloseControl() >= 0)
        if (SpineAnimationEntity* instance = GetSkeleton() ? GetSkeleton()->GetInstance() : nullptr)
            instance->SetSlotVisible(HashString(kHornCloseControl), m_switchedOn);
    ItemEntity::DrawImage(dx, dy, index);
}
