// The horn spell: casting, moving and dismissing the horn, and the list of horns the dwarves read.
#include "Source/Game/combat/MHorn.h"

#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"

#include <algorithm>

REGISTER_GAME_OBJECT(MHorn)

namespace
{
const bool kHornCastRegistered = (SpellCasts::Register(Prop_magic_horn, &MHorn::Cast), true);
} // namespace

MHorn::MHorn() { s_horns.push_back(this); }

MHorn::~MHorn() { s_horns.erase(std::remove(s_horns.begin(), s_horns.end(), this), s_horns.end()); }

bool MHorn::Cast(World& world, const CellPos& cell, Item* spell)
{
    (void)kHornCastRegistered;
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!cells)
        return false;
    bool dismissed = false;
    for (ItemEntity* horn : cells->CollectItemEntities(Prop_magic_horn))
    {
        horn->MarkRemoved();
        dismissed = dismissed || horn->GetCellPos() == vec2i(cell.x, cell.y);
    }
    if (dismissed)
        return false;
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
    if (instance && instance->GetCurrentEvent() == String("click") &&
        instance->GetCurrentAnimationName() == String("close"))
        MarkRemoved();
}
