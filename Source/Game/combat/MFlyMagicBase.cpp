// The flying spells' flight, arrival and hit, their launches and the player's cast.
#include "Source/Game/combat/MFlyMagicBase.h"

#include "Source/Game/combat/AniParabolaMove.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/Color3i.h"
#include "core/HashString.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace
{
// The light of a flying spell: one cell of reach, full strength, white.
constexpr int32_t kLightRange = 1;
constexpr float kLightIntensity = 1.0f;

// The player's fireballs and ice arrows come in from the screen's corner; the throws of creatures,
// towers and heroes go through the missile launch.
bool RegisterCasts()
{
    SpellCasts::Register(Prop_magic_fireball, &MFlyMagicBase::CastAt);
    SpellCasts::Register(Prop_magic_icearrow, &MFlyMagicBase::CastAt);
    MissileLaunch::SetDefault(&MFlyMagicBase::Throw);
    return true;
}
// The initialiser of this constant does the registration during static initialisation. Both player
// spells share one cast function, since the template decides which class is made.
const bool kFlyingCastsRegistered = RegisterCasts();

// The hashed names of a comma-separated list.
std::vector<uint32_t> HashedNames(const String& list)
{
    std::vector<String> names;
    list.Split(',', names);
    std::vector<uint32_t> hashes;
    for (const String& name : names)
        hashes.push_back(HashName(std::string_view(name.c_str())));
    return hashes;
}
} // namespace

MFlyMagicBase::MFlyMagicBase() : DLight(kLightRange, kLightIntensity, Color3i(255, 255, 255), true)
{
    (void)kFlyingCastsRegistered;
}

void MFlyMagicBase::SetItem(Item* item)
{
    MTimeredSpell::SetItem(item);
    if (item)
    {
        // atof gives 0 for text that is no number but does parse "nan" and "inf". A NaN would make
        // the comparison in Update false for good, and the arrival sound would never start.
        const float offset = static_cast<float>(std::atof(item->GetParam(HashString("sound_offset")).c_str()));
        m_soundOffset = std::isfinite(offset) ? offset : 0.0f;
    }
}

float MFlyMagicBase::TemplateFloat(int32_t property, float def) const
{
    const Item* item = GetItem();
    return item ? item->properties.GetFloat(static_cast<PropertyEnum>(property), 0.0f, def) : def;
}

vec2f MFlyMagicBase::CellCentre() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // Without a game world a cell counts as 60 units; cell 3 then has its centre at 3.5 x 60 =
    // 210.
    const float size = static_cast<float>(world ? world->GetCellSize() : 60);
    const vec2i& cell = GetCellPos();
    return vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
}

Ref<SoundInstance> MFlyMagicBase::PlayNamedSound(const char* param, const vec2f& at) const
{
    const Item* item = GetItem();
    Sounds* sounds = Sounds::InstanceIfExists();
    if (!item || !sounds)
        return Ref<SoundInstance>();
    const String name = item->GetParam(HashString(param));
    if (name.empty())
        return Ref<SoundInstance>();
    return sounds->Play(name, at, vec2f(0.0f, 0.0f));
}

void MFlyMagicBase::ShowArrival()
{
    const Item* item = GetItem();
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && item)
    {
        const String effect = item->GetParam(HashString("effect_done"));
        if (!effect.empty())
            effects->Play(effect.c_str(), &m_target, false, false, kEffectSeconds, kEffectLayer, 0.0f, false, false,
                          0.0f, 0.0f);
    }
    // The fade begins 0.5 s after the arrival and takes 0.3 s, so it is over well within the 2 s
    // the spell lingers after its hit.
    AddAnimation(new AniFadeOut(kFadeSeconds), kFadeDelay);
    if (SpineAniWrapper* skeleton = GetSkeleton(); skeleton && item)
    {
        const String animation = item->GetParam(HashString("ani_done"));
        if (!animation.empty())
            skeleton->SetAnimationName(animation);
    }
}

// Moves run first, then the base class's timing, then the flight clock. The clock and not the
// position decides the hit, so a spell left at the default flight time of 0 hits in its first
// Update.
void MFlyMagicBase::Update(float dt)
{
    UpdateAnimations(dt);
    MTimeredSpell::Update(dt);
    if (IsDone())
        MarkRemoved();
    // The old state is kept so that the frame that uses up the flight time still plays the sound
    // and the arrival. With 0.1 s left and a step of 0.15 s the clock jumps to -0.05, and both
    // still get their turn.
    const bool hadArrived = m_arrived != 0;
    m_flightTime -= dt;
    if (!hadArrived)
    {
        // With an offset of 0.25 the sound starts a quarter of a second before the impact. The
        // stored instance keeps it from starting again.
        if (m_flightTime <= m_soundOffset && !m_doneSound)
            m_doneSound = PlayNamedSound("sound_done", m_target);
        if (m_flightTime <= kArrivalWindow && !IsAnyPlaying())
            ShowArrival();
    }
    if (m_flightTime <= 0.0f)
        m_arrived = 1;
    // An unset countdown means that the hit has not happened yet. Setting it before OnHit keeps
    // later frames from hitting again.
    if (GetCountdown() == kNoCountdown && m_flightTime <= 0.0f)
    {
        SetCountdown(kLingerSeconds);
        OnHit(CollectTargets());
    }
}

// Filters the active objects by kind, life, name and range, then sorts and cuts the list. The
// pointers are not owned and hold only for the moment, so a hit that can remove creatures must
// check them again.
std::vector<IEnemyBase*> MFlyMagicBase::CollectTargets() const
{
    std::vector<IEnemyBase*> found;
    const Item* item = GetItem();
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!item || !registry)
        return found;
    const std::vector<int32_t>& codes = item->properties.FindValue(Prop_creature).kinds;
    const std::vector<int32_t>& excluded = item->properties.FindValue(Prop_exclude).kinds;
    const std::vector<uint32_t> excludedNames =
        HashedNames(item->properties.FindValue(Prop_exclude_by_name).value.ToString(String(), ','));
    // The fraction of the radius is dropped, and squares are compared to avoid a root. With radius
    // 2 the limit is 4: an object one cell across and one down (2) is in, two across and one down
    // (5) is out.
    const int64_t radius = static_cast<int64_t>(TemplateFloat(Prop_radius, kDefaultRadius));
    const vec2i& cell = GetCellPos();
    for (IEnemyBase* object : registry->GetActive())
    {
        if (!object->IsAnyTypeInList(codes) || object->IsAnyTypeInList(excluded) || !object->IsAlive())
            continue;
        if (!excludedNames.empty())
        {
            // An object without a body has no name to compare, so the name list cannot exclude it.
            const GameObject* body = object->GetGameObject();
            const uint32_t name = body ? HashName(std::string_view(body->GetName().c_str())) : 0;
            if (body && std::find(excludedNames.begin(), excludedNames.end(), name) != excludedNames.end())
                continue;
        }
        if (object->CellDistanceSqTo(cell) <= radius * radius)
            found.push_back(object);
    }
    // Range was measured in cells from the spell's cell, but the order goes by distance from its
    // actual position. The stable sort keeps the registry's order for equal distances.
    const vec2f at = GetTransform()->GetPosition();
    std::stable_sort(found.begin(), found.end(), [&](const IEnemyBase* a, const IEnemyBase* b) {
        return a->DistanceSqTo(at) < b->DistanceSqTo(at);
    });
    const float count = TemplateFloat(Prop_count, kDefaultCount);
    // A count of zero or less yields no targets, and it must not reach the conversion to an
    // unsigned size. A count of 2.9 gives 2.
    const size_t most = count > 0.0f ? static_cast<size_t>(count) : 0;
    if (found.size() > most)
        found.resize(most);
    return found;
}

bool MFlyMagicBase::LoadState(IByteStream& stream)
{
    // The record is still read although the spell goes, so that the stream moves past it for
    // whatever is read next.
    const bool ok = MTimeredSpell::LoadState(stream);
    MarkRemoved();
    SetDone(true);
    return ok;
}

void MFlyMagicBase::DrawImage(float dx, float dy, int32_t index)
{
    engDraw* draw = engDraw::Instance();
    // The drawing colour is shared by everything that is drawn, so it is put back after the image.
    const Color4i previous = draw->GetColor();
    draw->SetColor(m_color);
    ItemEntity::DrawImage(dx, dy, index);
    draw->SetColor(previous);
}

void MFlyMagicBase::SetPosition(const vec2f& position)
{
    ItemEntity::SetPosition(position);
    // The tweens move the spell through this override, which is how the light learns of each step.
    DLight::Changed();
}

vec2f MFlyMagicBase::GetPosition() const { return GetTransform()->GetPosition(); }

vec2i MFlyMagicBase::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    return GetCellPos();
}

vec2f MFlyMagicBase::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    return GetTransform()->GetPosition();
}

// Position, target, flight time and arc height must be set before this call: they are read once
// here, and later changes do not alter the move already added.
void MFlyMagicBase::Launch(MFlyMagicBase& spell)
{
    spell.StopAll();
    const vec2f from = spell.GetTransform()->GetPosition();
    // Smaller y is higher up, so min picks the higher end. From y 300 to y 240 with an arc height
    // of -50 the top lies at 190.
    if (spell.m_arcHeight == 0.0f)
        spell.AddAnimation(new AniMove(from, spell.m_target, spell.m_flightTime));
    else
        spell.AddAnimation(new AniParabolaMove(from, spell.m_target, spell.m_flightTime,
                                               std::min(from.y, spell.m_target.y) + spell.m_arcHeight));
    spell.m_launched = true;
    spell.PlayNamedSound("sound_cast", spell.GetTransform()->GetPosition());
}

void MFlyMagicBase::LaunchFromScreen(MFlyMagicBase& spell)
{
    spell.m_flightTime = kScreenFlightSeconds;
    spell.m_target = spell.CellCentre();
    const IGameWorld* world = IGameWorld::Of(spell.GetWorld());
    // Without a game world the spell starts on its target and simply waits there until the flight
    // time is over.
    const vec2f start = world ? world->ScreenToWorld(kScreenStart, kScreenStart) : spell.m_target;
    spell.SetPosition(start);
    spell.StopAll();
    spell.AddAnimation(new AniMove(start, spell.m_target, kScreenFlightSeconds));
    spell.m_launched = true;
    spell.PlayNamedSound("sound_cast", spell.GetTransform()->GetPosition());
}

bool MFlyMagicBase::CastAt(World& world, const CellPos& cell, Item* spell)
{
    ItemEntity* entity = CreateAt(world, spell, cell);
    auto* flying = dynamic_cast<MFlyMagicBase*>(entity);
    if (!flying)
    {
        // A template that makes another class is no flying spell: it does not stay.
        if (entity)
            entity->Vanish();
        return false;
    }
    flying->SetPower(1.0f);
    LaunchFromScreen(*flying);
    return true;
}

bool MFlyMagicBase::Throw(const vec2f& from, const vec2f& to, Item* missile, IEnemyBase* caster,
                          const char* missileClass, float power, float arcHeight)
{
    GameObject* body = caster ? caster->GetGameObject() : nullptr;
    // A caster without a body or a world falls back to the current world.
    World* world = body && body->GetWorld() ? body->GetWorld() : CurrentWorld;
    if (!world || !missile)
        return false;
    const IGameWorld* cells = IGameWorld::Of(world);
    const float size = static_cast<float>(cells ? cells->GetCellSize() : 60);
    // The spell is made in the cell of the start point: with 60-unit cells, (130, 59) gives cell
    // (2, 0).
    const CellPos cell{static_cast<int32_t>(from.x / size), static_cast<int32_t>(from.y / size)};
    ItemEntity* entity = CreateAt(*world, missile, cell);
    auto* flying = dynamic_cast<MFlyMagicBase*>(entity);
    // The name is that of the object's own class, so a class derived from the wanted one is
    // refused as well. A null name accepts any flying spell.
    if (!flying ||
        (missileClass && GameObjectFactory::Instance()->ClassNameOf(typeid(*flying)) != String(missileClass)))
    {
        if (entity)
            entity->Vanish();
        return false;
    }
    flying->SetAttacker(caster);
    flying->SetFlightTime(MissileLaunch::FlightTime(std::hypot(to.x - from.x, to.y - from.y)));
    flying->SetTarget(to);
    flying->SetPower(power);
    flying->SetArcHeight(arcHeight);
    // The entity was made for a whole cell; this moves it to the exact start point, from which
    // Launch then measures the move.
    flying->SetPosition(from);
    Launch(*flying);
    return true;
}
