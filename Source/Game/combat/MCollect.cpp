// The collect spell: the cast, the gathering with its spiralling icons, the wind-down and the
// record that ends it.
#include "Source/Game/combat/MCollect.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/AniSpiral.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AniSineInRotate.h"
#include "Source/Game/render/Sounds.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

// Cast makes the spell entity, sets its countdown and then calls Collect, which settles everything
// in one pass: each accepted drop is marked as taken, its resource is added to the stock and an
// icon for it goes into m_icons. After that the icons are mere display and no longer affect the
// stock. Update advances their tweens and decides when the spell goes, and DrawImage paints them.
REGISTER_GAME_OBJECT(MCollect)

namespace
{
// The comma expression runs Register while the statics are initialised and then yields true; the
// void cast in Cast only counts as a use of the constant.
const bool kCollectCastRegistered = (SpellCasts::Register(Prop_magic_collect, &MCollect::Cast), true);

int32_t ResourceSize()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->resourcesize : 0;
}
} // namespace

bool MCollect::Cast(World& world, const CellPos& cell, Item* spell)
{
    (void)kCollectCastRegistered;
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!cells)
        return false;
    if (cells->IsCellBlockedAt(cell.x, cell.y) || cells->IsCellHidden(cell))
    {
        ShowRefusalHintAtCell("TooFar", cell, cells->GetCellSize());
        return false;
    }
    if (auto* collect = dynamic_cast<MCollect*>(CreateAt(world, spell, cell)))
    {
        collect->SetCountdown(spell ? spell->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds) : kDefaultSeconds);
        collect->Collect(world);
        const float size = static_cast<float>(cells->GetCellSize());
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("spell_magic_collection"),
                         vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size),
                         vec2f(0.0f, 0.0f));
    }
    return true;
}

void MCollect::Collect(World& world)
{
    const Item* spell = GetItem();
    // The cast drops the fraction, so a radius of 5.9 still reaches 5 cells.
    const int32_t radius =
        static_cast<int32_t>(spell ? spell->properties.GetFloat(Prop_radius, 0.0f, kDefaultRadius) : kDefaultRadius);
    // The same property sets both the spell's life and the icons' flight, but the fallbacks
    // differ: 60 s of life against 5 s of flight.
    const float spiral =
        spell ? spell->properties.GetFloat(Prop_time, 0.0f, kDefaultSpiralSeconds) : kDefaultSpiralSeconds;
    const vec2i here = GetCellPos();
    const vec2f centre = GetTransform()->GetPosition();
    // The stock change may add drops; the list is walked as it stood.
    const std::vector<Ref<DynamicEntity>> drops = DroppedEntitiesOf(world);
    for (const Ref<DynamicEntity>& drop : drops)
    {
        // Carried or on their way (taken, flying, in a tween), inactive, or kept for another
        // player: they stay.
        if (!drop || drop->GetCollectState() == 3 || !drop->IsActive() || drop->IsAnyAnimationPlaying() ||
            drop->IsGuardedForOthers())
            continue;
        const vec2f at = drop->GetTransform()->GetPosition();
        const vec2i cell = drop->GetTransform()->GetCell();
        const int32_t dx = cell.x - here.x;
        const int32_t dy = cell.y - here.y;
        // Squares are compared in whole cells and the rim belongs to the disc: with radius 5 a
        // drop 3 and 4 cells away (25) is taken, one 4 and 4 away (32) is not.
        if (dx * dx + dy * dy > radius * radius)
            continue;
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->ReleaseFetcher(drop->GetClaimant());
        drop->RestartWaitTimer();
        drop->SetActive(false);
        // State 3 is what the filter above skips, so a later collect spell cannot count this drop
        // again.
        drop->SetCollectState(3);
        VoduvResource* resource = VoduvResource::Get(drop->GetResource());
        if (!resource)
            continue;
        resource->ChangeStock(1, true);
        Ref<Sprite> icon(new Sprite());
        if (!resource->imagePath.empty())
            icon->SetImage(std::string(resource->imagePath.c_str()));
        icon->SetPosition(at);
        icon->ScaleToFit(static_cast<float>(ResourceSize()), true);
        // A draw of 0.5 gives 3 turns, or 1080 degrees. The spin below makes its own draw, so
        // flight and spin differ from icon to icon.
        icon->AddAnimation(new AniSineInSpiral(centre, (4.0f * Random::Float() + 1.0f) * 360.0f, spiral));
        // The delay makes the fade end together with the flight: a 5 s spiral starts fading at 4
        // s.
        icon->AddAnimation(new AniFade(255.0f, 0.0f, kFadeSeconds), spiral - kFadeSeconds);
        icon->AddAnimation(new AniSineInRotate((4.0f * Random::Float() + 1.0f) * 360.0f, spiral));
        m_icons.push_back(Icon{icon, at});
    }
}

void MCollect::Update(float dt)
{
    MTimeredSpell::Update(dt);
    for (Icon& icon : m_icons)
        icon.sprite->UpdateAnimations(dt);
    // The order of the tests matters: the emitter is told to wind down only when the time is up,
    // and the spell stays until that call returns true.
    if (!IsRemoveMarked() && IsDone() && WindDownEmitter(true))
        MarkRemoved();
}

void MCollect::SaveState(IByteStream& stream)
{
    // The resources are in stock already; only the icons' flight is cut short.
    SetCountdown(0.0f);
    // Both setters must come before the base call, which writes the record from them.
    SetDone(true);
    MTimeredSpell::SaveState(stream);
}

void MCollect::DrawImage(float dx, float dy, int32_t index)
{
    ItemEntity::DrawImage(dx, dy, index);
    for (Icon& icon : m_icons)
    {
        // The draw offset is applied for this one draw and then taken back; left in place, it
        // would add up from frame to frame.
        const vec2f position = icon.sprite->GetPosition();
        icon.sprite->SetPosition(position + vec2f(dx, dy));
        icon.sprite->ScaleToFit(static_cast<float>(ResourceSize()), true);
        icon.sprite->Draw(true);
        icon.sprite->SetPosition(position);
    }
}
