// The mana generator's cycles, its light and its record.
#include "Source/Game/combat/ManaGeneratorEntity.h"

#include "Source/Game/combat/DefenceRecordVersions.h"
#include "Source/Game/combat/IDefenceHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "core/FileUtils.h"
#include "core/MathUtils.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"

#include <cmath>

// Produces mana from animation: each finished "idle" cycle reaches OnStateAnimationDone, which
// calls ProduceMana. Update runs the entity, then the states, and then reads the skeleton's event
// to switch the light. SetItem supplies the states, reach and colour. The saved animation time
// links loading to playing: LoadState fills it, and OnStateChanged hands it to the skeleton once
// when idle begins.
REGISTER_GAME_OBJECT(ManaGeneratorEntity)

const HashString ManaGeneratorEntity::kIdle("idle");

namespace
{
// The light's colour: three whole numbers of 0 to 255, or three fractions of 0 to 1; white when
// the template gives none or gives another kind of value.
Color3i LightColour(const Item& item)
{
    const PropertyValue& value = item.properties.FindValue(Prop_color);
    if (value.kind != PropertyValue::KindColor)
        return Color3i(255, 255, 255);
    // Fractions are stretched to the 0 to 255 range and cut to whole numbers: 0.5 gives 127.5 and
    // so 127. Whole-number colours pass through unscaled.
    const float scale = value.value.type == SimpleVariant::Color1 ? 255.0f : 1.0f;
    return Color3i(static_cast<int32_t>(value.value.FloatAt(0) * scale),
                   static_cast<int32_t>(value.value.FloatAt(1) * scale),
                   static_cast<int32_t>(value.value.FloatAt(2) * scale));
}
} // namespace

// The range and colour here are placeholders until SetItem reads them from the template.
ManaGeneratorEntity::ManaGeneratorEntity() : DLight(1, 1.0f, Color3i(255, 255, 255), true) {}

ManaGeneratorEntity::~ManaGeneratorEntity() = default;

void ManaGeneratorEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    // Clearing the item leaves the states and the light's settings as they were.
    if (!item)
        return;
    AddStates(item->states);
    DLight::SetRange(ClampedInt(item->properties.GetFloat(Prop_radius, 0.0f, kDefaultRadius)));
    DLight::SetColour(LightColour(*item));
}

int32_t ManaGeneratorEntity::GetManaPerCycle() const
{
    const Item* item = GetItem();
    return item ? ClampedInt(item->properties.GetFloat(Prop_use_mana, 0.0f, 1.0f)) : 1;
}

void ManaGeneratorEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton)
        return;
    // Read after the state has been synchronised. Any other event leaves the light as it is, and
    // seeing the same event on several frames does no harm because SetLightOn ignores repeats.
    const String& event = skeleton->GetEvent();
    if (event == "light_on")
        SetLightOn(true);
    else if (event == "light_off")
        SetLightOn(false);
}

void ManaGeneratorEntity::SetLightOn(bool on)
{
    // Changed is called only for a real switch, not on each frame that reports the same event.
    if (m_lightOn == on)
        return;
    m_lightOn = on;
    Changed();
}

vec2f ManaGeneratorEntity::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    const vec2f position = GetTransform()->GetPosition();
    // Smaller y is higher up, hence the subtraction.
    return vec2f(position.x, position.y - kLightHeight);
}

vec2i ManaGeneratorEntity::GetCell(int32_t cellSize) const
{
    // Guards the divisions below against a cell size of zero.
    if (cellSize <= 0)
        return vec2i(0, 0);
    const vec2f position = GetPosition(cellSize);
    // Uses the raised position, so the cell is not the generator's own: at y 150 with cells of 60,
    // the light is at 90, in row 1 and not 2. Rounding down matters near the top edge: y 30 gives
    // -30 and row -1, where a plain cast would give 0.
    return vec2i(ClampedInt(std::floor(position.x / static_cast<float>(cellSize))),
                 ClampedInt(std::floor(position.y / static_cast<float>(cellSize))));
}

void ManaGeneratorEntity::OnStateChanged(const HashString& name)
{
    // A time of 0 means there is nothing to restore, so an ordinary entry into idle leaves the
    // animation alone.
    if (name.Hash() != kIdle.Hash() || m_savedAnimTime <= 0.0f)
        return;
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    // Returns without clearing the time, so a later entry into idle can still use it once the
    // skeleton has an instance.
    if (!instance)
        return;
    // A loaded generator goes on with the cycle that was interrupted.
    if (Skel::TrackEntry* entry = instance->GetCurrentEntry())
        entry->time = m_savedAnimTime;
    // Used up, so that later idle cycles run their full length.
    m_savedAnimTime = 0.0f;
}

void ManaGeneratorEntity::OnStateAnimationDone(const HashString& name)
{
    // The other states of the template may finish their animations without yielding anything.
    if (name.Hash() == kIdle.Hash())
        ProduceMana();
}

void ManaGeneratorEntity::ProduceMana()
{
    IDefenceHost* host = IDefenceHost::Get();
    // Mana and text need the host; the sound below plays without one.
    if (host)
    {
        host->AddMana(GetManaPerCycle());
        // The text always reads "+1", whatever a cycle adds.
        const vec2i cell = GetCellPos();
        const IGameWorld* world = IGameWorld::Of(GetWorld());
        const float size = static_cast<float>(world ? world->GetCellSize() : 60);
        // The text floats over the middle of the cell, raised like the light: cell (2, 3) with a
        // size of 60 gives (150, 150).
        const vec2f at((static_cast<float>(cell.x) + 0.5f) * size,
                       (static_cast<float>(cell.y) + 0.5f) * size - kLightHeight);
        host->ShowFloatingText(at, kGainIcon, "+1");
    }
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kGainSound), GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

void ManaGeneratorEntity::SaveState(IByteStream& stream)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    // Without a skeleton instance the loaded time is written back, so saving before the animation
    // exists does not lose the progress.
    float time = instance ? instance->GetTime() : m_savedAnimTime;
    RecordIo::Writer(stream).Float(time);
    // LoadState must read in this same order: time, state record, entity record.
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool ManaGeneratorEntity::LoadState(IByteStream& stream)
{
    // Cleared first, so a file without the field starts the cycle from the beginning and does not
    // keep an old value.
    m_savedAnimTime = 0.0f;
    if (!RecordIo::Reader(stream).Float(m_savedAnimTime, SaveVersion::kManaGeneratorAnimationTime).Ok())
        return false;
    // A time that is not a number or negative starts the cycle from its beginning.
    if (!std::isfinite(m_savedAnimTime) || m_savedAnimTime < 0.0f)
        m_savedAnimTime = 0.0f;
    // The version is tested first: an older file holds no state record, and trying to read one
    // would consume bytes of the entity's record.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kManaGeneratorStateRecord && !StateEntity::LoadState(stream))
        return false;
    return ItemEntity::LoadState(stream);
}

IAnimation* ManaGeneratorEntity::GetStateAnimation()
{
    // The skeleton takes precedence; the frame animation serves templates without one.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String ManaGeneratorEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    // The state's name doubles as the parameter key under which the template gives the animation's
    // name.
    return item ? item->GetParam(state) : String();
}

// The states count as ready once the media are loaded, so asking also triggers the precaching.
bool ManaGeneratorEntity::IsStateOwnerReady() { return PrecacheMedia(); }
