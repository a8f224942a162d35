// The working device: its skeletons and effects, the switch between working and idle by the
// in-use flag of its cell, its drawing and its crash.
#include "Source/Game/buildings/DeviceEntity.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntityDrawer.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "core/TextFields.h"

#include <algorithm>

// Switches a placed device between working and idle by the in-use flag of its world cell. Update
// reads the flag each frame and hands the state to SetWorkingState, which changes sound and
// animation and starts a timer; once that has run out, the flag is cleared after each reading.
// PrepareDevice builds the skeletons and effects once the media is ready, and both Update and Draw
// call it first. Drawing has two passes through DrawImage: index 0 for the back with its effects,
// index 1 for the front.
REGISTER_GAME_OBJECT(DeviceEntity)

DeviceEntity::DeviceEntity() = default;

DeviceEntity::~DeviceEntity()
{
    // The singletons may already be gone when the device is destroyed, so they are asked for
    // without being created. An index of -1 belongs to an effect that never started.
    if (Effecter* effects = Effecter::InstanceIfExists())
        for (const Effect& effect : m_effects)
            if (effect.index >= 0)
                effects->Stop(effect.index);
    if (m_workSound)
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->FadeOutInstance(m_workSound.Get(), kSoundFade);
}

void DeviceEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    // Current and maximum health both take the item's value, so setting an item also undoes
    // earlier damage.
    SetHealth(health);
    SetMaxHealth(health);
}

DeviceEntity* DeviceEntity::FindAt(const vec2i& cell)
{
    const World* world = CurrentWorld;
    if (!world)
        return nullptr;
    // The first device on the cell ends the search: if it is of another class the answer is null,
    // even when a further one would match.
    for (ItemEntity* entity : world->CollectItemEntities(Prop_device))
        if (entity->GetCellPos() == cell)
            return dynamic_cast<DeviceEntity*>(entity);
    return nullptr;
}

std::vector<DeviceEntity::EffectEntry> DeviceEntity::ParseEffects(const std::string& text)
{
    std::vector<EffectEntry> entries;
    if (text.empty())
        return entries;
    // Entries are split by commas and their three fields by backslashes. From "a\b\on,c\d\off,e\f"
    // come two entries, the first for working and the second for idle; the last has two fields and
    // is skipped.
    for (const std::string& entry : SplitFields(text, ','))
    {
        const std::vector<std::string> fields = SplitFields(entry, '\\');
        if (fields.size() != 3)
            continue;
        entries.push_back(EffectEntry{fields[0], fields[1], fields[2] == "on"});
    }
    return entries;
}

bool DeviceEntity::PrepareDevice()
{
    if (m_prepared)
        return true;
    // Nothing is marked yet, so the next Update or Draw tries again.
    if (GetItem() && !PrecacheMedia())
        return false;
    // Set before the building starts: a missing item, name or skeleton is accepted for good and
    // not retried every frame.
    m_prepared = true;
    const Item* item = GetItem();
    if (!item)
        return true;
    const bool lit = item->HasProperty(Prop_item_part_lighting);
    // One skeleton with its "on" and "off" players, both looping.
    const auto makeSkeleton = [&](const char* spine, const char* on, const char* off,
                                  Ref<SpineAnimationEntity>& skeleton, Ref<SpineAniWrapperMulti>& onPlayer,
                                  Ref<SpineAniWrapperMulti>& offPlayer) {
        const String name = item->GetParam(HashString(spine));
        SpineAnimator* animator = SpineAnimator::InstanceIfExists();
        if (name.empty() || !animator)
            return;
        // Both players share this one skeleton, so "on" and "off" are two animations of the same
        // figure.
        skeleton = animator->CreateEntity(HashString(name), 0);
        if (!skeleton)
            return;
        onPlayer = SpineAniWrapperMulti::Create(skeleton.Get(), item->GetParam(HashString(on)), false);
        offPlayer = SpineAniWrapperMulti::Create(skeleton.Get(), item->GetParam(HashString(off)), false);
        for (SpineAniWrapperMulti* player : {onPlayer.Get(), offPlayer.Get()})
            if (player && lit)
                player->SetWorldLit(true);
    };
    makeSkeleton("front_spine", "front_on", "front_off", m_frontSkeleton, m_frontOn, m_frontOff);
    makeSkeleton("back_spine", "back_on", "back_off", m_backSkeleton, m_backOn, m_backOff);
    // The effects are placed by the back skeleton's bones, so without its "on" player there is
    // nowhere to put them.
    if (!m_backOn)
        return true;
    Effecter* effects = Effecter::InstanceIfExists();
    for (const EffectEntry& entry : ParseEffects(std::string(item->GetParam(HashString("effects")).c_str())))
    {
        const vec2f bone = m_backOn->GetBonePosition(entry.bone, 1, 1.0f);
        // The 30 matches the shift in DrawImage, which keeps effect and bone together: a device at
        // (100, 200) with a bone at (5, -10) puts the effect at (105, 220). The point is worked
        // out once, here.
        const vec2f at = GetTransform()->GetPosition() + bone + vec2f(0.0f, 30.0f);
        const int32_t index = effects ? effects->Play(entry.effect.c_str(), &at, true, true, -1.0f, kEffectLayer, 0.0f,
                                                      false, false, 0.0f, 0.0f)
                                      : -1;
        m_effects.push_back(Effect{index, entry.on});
    }
    return true;
}

void DeviceEntity::OnFirstUpdate(float dt)
{
    BattleEntity::OnFirstUpdate(dt);
    if (World* world = GetWorld())
    {
        const vec2i cell = GetCellPos();
        // A flag already standing on the cell is dropped, so it does not count as use of this
        // device.
        world->ClearCellFlags(cell.x, cell.y, kInUseFlag);
    }
}

void DeviceEntity::Update(float dt)
{
    if (!PrepareDevice())
        return;
    BattleEntity::Update(dt);
    World* world = GetWorld();
    if (!world)
        return;
    const vec2i cell = GetCellPos();
    // The flag is read before the timer may clear it, so a clearing shows as idle on the next
    // frame at the earliest, and not at all if the flag is set again in between.
    SetWorkingState(world->TestCellFlags(cell.x, cell.y, kInUseFlag) ? kStateWorking : kStateIdle);
    // At -1 no countdown runs; the first switch to working replaces it with kSwitchOffSeconds.
    if (m_switchOffTimer != -1.0f)
    {
        // Once run out the timer stays so: the flag is cleared on every later frame, and the
        // device keeps working only while a dwarf sets it again.
        m_switchOffTimer -= dt;
        if (m_switchOffTimer <= 0.0f)
            world->ClearCellFlags(cell.x, cell.y, kInUseFlag);
    }
}

void DeviceEntity::SetWorkingState(int32_t kind)
{
    // Update calls this every frame; without the test the sound and the animations would start
    // over each time.
    if (kind == m_workingState)
        return;
    m_workingState = kind;
    Sounds* sounds = Sounds::InstanceIfExists();
    if (kind == kStateIdle)
    {
        // The fade needs the handle, so it comes before the handle is dropped.
        if (m_workSound && sounds)
            sounds->FadeOutInstance(m_workSound.Get(), kSoundFade);
        m_workSound = nullptr;
        for (SpineAniWrapperMulti* player : {m_backOff.Get(), m_frontOff.Get()})
            if (player)
                player->Play(true);
    }
    else if (kind == kStateWorking)
    {
        const Item* item = GetItem();
        if (sounds && item)
            m_workSound = sounds->Play(item->GetParam(HashString("sound_work")), GetTransform()->GetPosition(),
                                       vec2f(0.0f, 0.0f));
        // Started on the switch from another state only, so continued work does not extend it;
        // going idle and working again does.
        m_switchOffTimer = kSwitchOffSeconds;
        for (SpineAniWrapperMulti* player : {m_backOn.Get(), m_frontOn.Get()})
            if (player)
                player->Play(true);
    }
}

void DeviceEntity::DrawImage(float dx, float dy, int32_t index)
{
    if (!m_prepared)
        return;
    // Without an "on" player for either side the device is drawn as an ordinary entity, whatever
    // the index.
    if (!m_backOn && !m_frontOn)
    {
        BattleEntity::DrawImage(dx, dy, index);
        return;
    }
    const vec2f at = GetTransform()->GetPosition() + vec2f(dx, dy + 30.0f);
    if (index == 1)
    {
        if (m_frontOn)
            m_frontOn->Draw(at, 1.0f, false, 0);
        return;
    }
    if (index != 0)
        return;
    if (m_backOn)
        m_backOn->Draw(at, 1.0f, false, 0);
    // Before the first switch there is neither working nor idle, so neither group of effects is
    // drawn.
    if (m_workingState == kStateNone)
        return;
    if (Effecter* effects = Effecter::InstanceIfExists())
        for (const Effect& effect : m_effects)
            if (effect.on == (m_workingState == kStateWorking))
                effects->DrawEffect(effect.index);
}

bool DeviceEntity::Draw(const vec2f& offset)
{
    if (!PrepareDevice() || !IsVisible())
        return false;
    // The small icon stands for the whole device, so the front is not queued either.
    if (DrawMiniIcon(offset, 0))
        return true;
    if (!BattleEntity::Draw(offset))
        return false;
    ::Render* render = ::Render::InstanceIfExists();
    if (!m_frontOn || !render)
        return true;
    // White leaves the colours unchanged for an unlit device; a lit one takes the light of its own
    // cell.
    Color4i tint(255, 255, 255, 255);
    if (World* world = GetWorld(); world && IsLit())
    {
        const vec2i cell = GetCellPos();
        const Color3i light = world->GetLightAtCell(CellPos{cell.x, cell.y}, 0, -1);
        tint = Color4i(light.r, light.g, light.b, 255);
    }
    // The front goes into its own layer as a separate drawer, whose index 1 selects the front
    // branch of DrawImage.
    render->PushDrawer(kFrontLayer, render->NewDrawer<ItemEntityDrawer>(offset, 1, this), tint);
    return true;
}

bool DeviceEntity::OnCrash()
{
    // Dust is left only when the health is used up and the flag is 0. The answer is true on every
    // path, so a missing item, parameter or block type costs only the dust.
    if (GetHealth() > 0.0f || GetFlag() != 0)
        return true;
    World* world = GetWorld();
    const Item* item = GetItem();
    if (!world || !item)
        return true;
    const String dust = item->GetParam(HashString("dust"));
    if (dust.empty())
        return true;
    const int32_t block = world->FindBlockTypeIndex(HashString(dust));
    if (block < 0)
        return true;
    const vec2i cell = GetCellPos();
    world->SetFrontBlock(cell.x, cell.y, block, true);
    return true;
}

// The working state and the timer are not read here; after a load they follow from the cell's flag
// again.
bool DeviceEntity::LoadState(IByteStream& stream) { return LoadBattleRecord(stream, SaveVersion::kDeviceHealth); }
