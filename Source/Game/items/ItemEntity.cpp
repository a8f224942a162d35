// Placed entities: the template, the block type they stand for, their update and fall, their
// lists, their crash and their save record.
#include "Source/Game/items/ItemEntity.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntityLists.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IRemovable.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/portable/Portable.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/layout/engLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The table index of the first block type that passes the test; -1 when none does.
template <class Test>
int32_t FirstBlockIndex(const World& world, Test test)
{
    // Null slots are skipped but still counted, so the result is a true table index: in a table of
    // null, A, B a test that only B passes gives 2.
    const auto& table = world.GetBlockTypes();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] && test(*table[i]))
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

ItemEntity::ItemEntity() = default;
// The property lists hold plain pointers to the entity, so it must leave them before its memory
// goes.
ItemEntity::~ItemEntity()
{
    if (m_effect)
        m_effect->Stop(0);
    ReleaseAmbientSound();
    LeaveLists();
}

void ItemEntity::ReleaseAmbientSound()
{
    if (!m_ambientSound)
        return;
    // The sound system may not exist at this point, for example when the destructor calls this;
    // the reference is dropped either way.
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->FadeOutInstance(m_ambientSound.Get(), kAmbientFade);
    m_ambientSound = nullptr;
}

void ItemEntity::UpdateAmbientSound(bool near)
{
    // A marked entity may live on until its removal delay runs out, but its sound starts to fade
    // at the next update.
    if (IsRemoveMarked())
    {
        ReleaseAmbientSound();
        return;
    }
    if (!near || !HasProperty(Prop_sound))
        return;
    const World* world = GetWorld();
    const vec2i& cell = GetCellPos();
    if (!IsVisible() || (world && world->IsCellHidden(CellPos{cell.x, cell.y})))
    {
        ReleaseAmbientSound();
        return;
    }
    const vec2f& at = GetTransform()->GetPosition();
    // A sound that already plays only follows the entity. While none is held, each update that
    // gets this far tries to start one again.
    if (m_ambientSound)
        m_ambientSound->SetPosition(at);
    else if (Sounds* sounds = Sounds::InstanceIfExists())
        m_ambientSound = sounds->Play(m_item->properties.GetString(Prop_sound), at, vec2f(0.0f, 0.0f));
}

// JoinLists walks this table, so a property added here makes every entity whose template has it
// join that list. Built once, at the first call.
const std::vector<int32_t>& ItemEntity::ListedProperties()
{
    static const std::vector<int32_t> s_properties = {
        Prop_stayon, Prop_stayin, Prop_beware, Prop_ladder, Prop_hearthlink_warehouse, Prop_hearthlink_warehouse_fake,
        Prop_totem, Prop_hell_portal, Prop_magic_portal, Prop_training_device, Prop_reset_mana_drain, Prop_fireworks,
        Prop_device, Prop_warehouse, Prop_mana_expander,
        // Entities that keep a zone below them from digging.
        Prop_nodig_under, Prop_no_dig_x};
    return s_properties;
}

// SetUserColor and ColourUserSlots reduce their index modulo 10 before they read this table, so
// its length and that number must change together.
const std::array<Color3i, 10>& ItemEntity::TenColours()
{
    static const std::array<Color3i, 10> s_colours = {
        Color3i(255, 35, 35), Color3i(25, 186, 7),  Color3i(30, 115, 255), Color3i(255, 111, 0),  Color3i(123, 0, 235),
        Color3i(220, 0, 255), Color3i(255, 220, 0), Color3i(0, 212, 240),  Color3i(255, 14, 138), Color3i(143, 255, 0)};
    return s_colours;
}

// ColourUserSlots reads this table with the index modulo 5, so the length is tied to that number.
const std::array<Color3i, 5>& ItemEntity::FiveColours()
{
    static const std::array<Color3i, 5> s_colours = {Color3i(215, 40, 30), Color3i(115, 220, 80), Color3i(45, 110, 220),
                                                     Color3i(230, 140, 30), Color3i(220, 180, 20)};
    return s_colours;
}

void ItemEntity::JoinLists()
{
    // The world is remembered because LeaveLists must go back to the same lists, even if GetWorld
    // answers differently by then.
    m_listsWorld = GetWorld();
    ItemEntityLists& lists = ItemEntityLists::Of(m_listsWorld);
    for (int32_t property : ListedProperties())
        if (HasProperty(property))
        {
            lists.Add(property, this);
            // Each joined property is recorded, so that LeaveLists undoes exactly these entries
            // without asking the template, which SetItem may be about to replace.
            m_listedUnder.push_back(property);
            if (property == Prop_mana_expander)
                SendGlobalEvent(EventName("RefreshMaxMana"));
        }
    // A block type whose resource gives comfort lists its entity under "comfort" too.
    if (const World* world = m_listsWorld)
        if (const BlockType* type = world->GetBlockType(GetResource()))
            if (const VoduvResource* yielded = VoduvResource::Get(type->firstDropResourceIndex);
                yielded && yielded->HasProperty(Prop_comfort))
            {
                lists.Add(Prop_comfort, this);
                m_listedUnder.push_back(Prop_comfort);
            }
}

// Works from the recorded properties alone, so a second call finds nothing to do: the destructor
// may follow a crash or a Vanish that already took the entity out of its lists.
void ItemEntity::LeaveLists()
{
    if (m_listedUnder.empty())
        return;
    ItemEntityLists& lists = ItemEntityLists::Of(m_listsWorld);
    for (int32_t property : m_listedUnder)
        lists.Remove(property, this);
    m_listedUnder.clear();
}

// Sets the side mask on the shared template just before its use, since the next entity of the same
// template may need the other role. The wrapper's parent comes last and is made only when there
// are descriptors for it; otherwise the transform keeps the parent it had.
void ItemEntity::Instantiate()
{
    Item* item = m_item.Get();
    if (!item)
        return;
    // The side the lists are made for: a copy waiting for its host, else this machine.
    const int32_t role = GetFlag() ? 2 : 1;
    item->thisTemplate.SetSideMask(role);
    item->thisTemplate.Instantiate(this);
    item->behaviours.InstantiateOn(this, false);
    if (item->wrapper.GetDescriptors().empty())
        return;
    auto* parent = new GameObject(true, true);
    // The entity hangs under the new object before the wrapper's behaviours are made, so they find
    // the parent link in place.
    GetTransform()->SetParent(parent->GetTransform());
    item->wrapper.InstantiateOn(parent, false);
}

// Runs the hooks and behaviours first and the fall after them, so a position or falling flag they
// set counts in the same frame. Finishing is tested last, once the particle effect has had its
// step.
void ItemEntity::Update(float dt)
{
    // An entity whose template's media failed waits; one made without a template (by components
    // that drive it themselves) still runs its behaviours and its hooks.
    if (m_item && !PrecacheMedia())
        return;
    if (m_firstUpdate)
    {
        // Cleared before the hook runs, so an Update called from inside the hook would not run it
        // a second time.
        m_firstUpdate = 0;
        OnFirstUpdate(dt);
    }
    Entity::Update(dt);
    m_secondTimer -= dt;
    if (m_secondTimer <= 0.0f)
    {
        // The timer is at or below 0 here, so the hook gets the full second plus the overshoot:
        // with 0.010 left and a dt of 0.016 the timer is -0.006 and the hook gets 1.006. The timer
        // starts at 0, so the first call gets 1 plus dt.
        OnSecondTick(1.0f - m_secondTimer);
        m_secondTimer = 1.0f;
    }
    // Far from the view (or in a hidden cell) no ambient sound plays.
    const World* world = GetWorld();
    const vec2i& cell = GetCellPos();
    const bool near = IsNearView() && !(world && world->IsCellHidden(CellPos{cell.x, cell.y}));
    if (m_skeleton)
        PlayEventSounds();
    UpdateAmbientSound(near);
    // A set falling flag is enough to move the entity, even without "can_fall"; that property only
    // decides whether the entity may start a fall by itself.
    if (m_physicsEnabled && m_falling)
    {
        // False means the entity fell into lava and was marked removed, so its layout and effect
        // are not advanced any more.
        if (!UpdateFall(dt))
            return;
    }
    else if (m_physicsEnabled && HasProperty(Prop_can_fall))
        UpdateFallStart(dt);
    if (m_layout)
        m_layout->Update(dt);
    if (m_effect)
        m_effect->Update(dt);
    // Finish only asks the effect to stop; the entity is marked here, in the first update that
    // finds the effect inactive.
    if (m_finishing && (!m_effect || !m_effect->IsActive()))
        MarkRemoved();
}

// Needs a skeleton, which Update checks before the call. All bindings with the event's name play,
// so one event can start several sounds.
void ItemEntity::PlayEventSounds()
{
    const String& event = m_skeleton->GetEvent();
    if (event.empty() || !m_item)
        return;
    Sounds* sounds = Sounds::InstanceIfExists();
    for (const Item::SoundBinding& binding : m_item->sounds)
        if (sounds && binding.onEvent == event)
            sounds->Play(binding.play, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

// Moves the entity down one step and stops it at the middle of a cell that has support below it.
// Rows grow downwards, so falling adds to y.
bool ItemEntity::UpdateFall(float dt)
{
    World* world = GetWorld();
    // Without a usable world the step is measured with a cell of 60 units, which also keeps the
    // divisions below from dividing by zero.
    const float size = world && world->GetCellSize() > 0 ? static_cast<float>(world->GetCellSize()) : 60.0f;
    vec2f next = GetTransform()->GetPosition() + vec2f(0.0f, size * dt * kFallCellsPerSecond);
    const CellPos cell{static_cast<int32_t>(std::floor(next.x / size)),
                       static_cast<int32_t>(std::floor(next.y / size))};
    const float centre = static_cast<float>(cell.y) * size + size * 0.5f;
    // Lava and support are tested only once the step reaches the middle of its cell. With cells of
    // 60, y 145 and dt 0.02 the step is 7.2, so y becomes 152.2 in row 2, whose middle is 150, and
    // row 3 is tested for support.
    if (next.y >= centre)
    {
        const BlockType* front = world ? world->GetFrontBlock(cell.x, cell.y) : nullptr;
        if (front && front->HasProperty(Prop_lava))
        {
            MarkRemoved();
            return false;
        }
        // The support test looks below the cell the entity reaches.
        Transform* transform = GetTransform();
        const vec2f before = transform->GetPosition();
        // IsUnsupported reads the transform, so the entity is put at the landing point for the
        // test and then back; the real move goes through SetPosition once the outcome is known.
        transform->SetPosition(vec2f(next.x, centre));
        const bool unsupported = IsUnsupported();
        transform->SetPosition(before);
        if (!unsupported)
        {
            next.y = centre;
            m_falling = 0;
            // Back to -1, the value by which UpdateFallStart knows that no fall is pending.
            m_fallDelay = -1.0f;
            if (HasProperty(Prop_crash_after_fall))
            {
                // The mark comes first and the position second, so the crash below drops its
                // resources at the cell where the entity landed.
                MarkRemoved();
                SetPosition(next);
                CollectIntoStock(true);
                return true;
            }
        }
    }
    SetPosition(next);
    return true;
}

// Watches a resting entity. A delay of -1 means that it rests; once support is gone the delay
// counts down and then sets the falling flag, which hands the entity to UpdateFall at the next
// update.
void ItemEntity::UpdateFallStart(float dt)
{
    vec2f position = GetTransform()->GetPosition();
    if (m_fallDelay == -1.0f)
    {
        if (IsUnsupported())
            m_fallDelay = kFallDelay;
        else if (const World* world = GetWorld(); world && world->GetCellSize() > 0)
        {
            const float size = static_cast<float>(world->GetCellSize());
            // A supported entity above the middle of its cell is lowered onto it: with cells of
            // 60, y 125 lies in row 2 and becomes 150. One at or below the middle stays where it
            // is.
            const float centre = std::floor(position.y / size) * size + size * 0.5f;
            if (position.y < centre)
                position.y = centre;
        }
    }
    else
    {
        // Support is not tested again during the delay; if it has returned, the landing test in
        // UpdateFall finds it.
        m_fallDelay -= dt;
        if (m_fallDelay <= 0.0f)
            m_falling = 1;
    }
    SetPosition(position);
}

bool ItemEntity::IsUnsupported()
{
    if (!m_physicsEnabled || !PrecacheMedia())
        return false;
    const World* world = GetWorld();
    if (!world)
        return false;
    const CellPos cell = world->PointToCell(GetTransform()->GetPosition());
    const CellPos below{cell.x, cell.y + 1};
    // A front block that lets things through holds nothing unless it has "stayon" or "collide".
    // When the block gives no support, the entities below are still asked.
    if (const BlockType* front = world->GetFrontBlock(below.x, below.y))
        if (!front->through || front->HasProperty(Prop_stayon) || front->HasProperty(Prop_collide))
            return false;
    // A falling entity is no support, so in a stack the upper one starts to fall once the lower
    // one does.
    for (const ItemEntity* other : ItemEntityLists::Of(m_listsWorld).Get(Prop_stayon))
        if (other != this && !other->IsFalling() && other->GetCellPos() == vec2i(below.x, below.y))
            return false;
    return true;
}

bool ItemEntity::IsCellInRange(const vec2i& cell, bool narrow) const
{
    const vec2i& own = GetCellPos();
    if (cell == own)
        return true;
    const Item* item = m_item.Get();
    if (!item || !(item->HasProperty(Prop_dead_radius) || item->HasProperty(Prop_dead_radius_x) ||
                   item->HasProperty(Prop_dead_radius_y)))
        return false;
    // A template with "narrow" gives up its whole reach for such a caller; the own cell was
    // already accepted above.
    if (narrow && item->HasProperty(Prop_narrow))
        return false;
    // A radius of 1 or more rules both axes and the separate ones are not read. Fractions are cut
    // off, so 2.9 counts as 2.
    const float r = item->properties.GetFloat(Prop_dead_radius, 1.0f, 0.0f);
    const int32_t reachX =
        static_cast<int32_t>(r >= 1.0f ? r : item->properties.GetFloat(Prop_dead_radius_x, 1.0f, 0.0f));
    const int32_t reachY =
        static_cast<int32_t>(r >= 1.0f ? r : item->properties.GetFloat(Prop_dead_radius_y, 1.0f, 0.0f));
    const int32_t dx = cell.x - own.x;
    const int32_t dy = cell.y - own.y;
    // The comparison is strict: a reach of 3 covers two columns to each side and two rows above,
    // and a reach of 1 only the own cell. Rows below never count.
    return cell.y <= own.y && std::abs(dx) < reachX && std::abs(dy) < reachY;
}

int32_t ItemEntity::GetResource() const
{
    if (!m_item)
        return -1;
    return m_blockIndex >= 0 ? m_blockIndex : m_item->blockIndex;
}

void ItemEntity::SetUserColor(int32_t index)
{
    if (!HasProperty(Prop_user_color_slot))
        return;
    // The second modulo brings negative numbers into 0..9, as % keeps the sign: -3 gives 7, and 12
    // gives 2. The index is kept even when no skeleton exists yet.
    m_ownerColour = ((index % 10) + 10) % 10;
    SpineAnimationEntity* skeleton = m_skeleton ? m_skeleton->GetInstance() : nullptr;
    if (!skeleton)
        return;
    const Color3i& colour = TenColours()[static_cast<size_t>(m_ownerColour)];
    const String slots = m_item->properties.GetString(Prop_user_color_slot);
    std::vector<String> names;
    // The property may name several slots, parted by a bar: "hat|cloak" colours both.
    slots.Split('|', names);
    for (const String& name : names)
        skeleton->SetSlotColor(HashString(name), colour.r, colour.g, colour.b);
}

void ItemEntity::Finish()
{
    m_finishing = 1;
    if (m_effect)
        m_effect->Stop(1);
    else
        MarkRemoved();
}

// Takes over the adapter and destroys the one held before; a null pointer just drops it.
void ItemEntity::SetAnimation(std::unique_ptr<SpineAniWrapper> animation) { m_animation = std::move(animation); }

// Leaves the lists of the old template before the new one is stored and joins again at the very
// end. A null template leaves the entity listed nowhere.
void ItemEntity::SetItem(Item* item)
{
    LeaveLists();
    m_item = item;
    m_hasTemplate = item ? 1 : 0;
    if (!item)
        return;
    // A player of the kind's frame animation is made now, while the entity comes, for its first
    // draw to take.
    if (!item->animation.empty())
        if (Animator* animator = Animator::InstanceIfExists())
            animator->KeepEntityFor(animator->Find(HashString(item->animation)));
    m_removalDelay = item->properties.GetFloat(Prop_crash_time, 0.0f, 0.0f);
    // The mark starts the countdown at once, so a template with a crash time of 5 gives an entity
    // that lasts about five seconds.
    if (m_removalDelay > 0.0f)
        MarkRemoved();
    SetSize(item->size.x, item->size.y);
    // The no-dig zone below the entity, centred on its column.
    const Properties& props = item->properties;
    const bool under = props.Has(1, Prop_nodig_under);
    const int32_t width = static_cast<int32_t>(
        std::max(props.GetFloat(Prop_nodig_under, 1.0f, 0.0f), props.GetFloat(Prop_no_dig_x, 1.0f, 0.0f)));
    // If "nodig_under" reads 3 and the other two read 0, the zone is 3 wide and 1 high. A width
    // that is cut to 0, such as 0.5, leaves no zone at all.
    const int32_t height =
        std::max(1, static_cast<int32_t>(std::max(under ? 1.0f : 0.0f, props.GetFloat(Prop_no_dig_y, 1.0f, 0.0f))));
    m_noDigZone = width > 0 ? vec2i(width, height) : vec2i(0, 0);
    JoinLists();
}

bool ItemEntity::ContainsCell(const vec2i& cell) const
{
    const vec2i& own = GetCellPos();
    if (cell == own)
        return true;
    if (m_noDigZone.x <= 0)
        return false;
    // The zone spans half its width either side of the column's middle and starts half a cell
    // below the entity's middle: the whole cells whose corner lies in it.
    const float left = static_cast<float>(own.x) - static_cast<float>(m_noDigZone.x) * 0.5f;
    const float x = static_cast<float>(cell.x);
    // The right edge is excluded, so an odd width lies even and an even one leans left: from
    // column 10, width 3 covers 9 to 11 and width 2 covers 9 and 10. The rows start just below the
    // entity's own.
    return x >= left && x < left + static_cast<float>(m_noDigZone.x) && cell.y > own.y &&
           cell.y <= own.y + m_noDigZone.y;
}

bool ItemEntity::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    // The left button released: a click.
    constexpr int32_t kLeftReleased = 1;
    const World* world = GetWorld();
    if (kind != kLeftReleased || !IsActivatable() || !world)
        return false;
    // The pointer comes in screen units, while the click test works in world units. A miss returns
    // false, which leaves the event to others.
    if (!IsClickedAt(world->ScreenToWorld(static_cast<float>(x), static_cast<float>(y))))
        return false;
    SetActivated(!IsActivated());
    return true;
}

void ItemEntity::SetActivated(bool on)
{
    m_activated = on ? 1 : 0;
    // Runs at each call with true, even if the entity is already active; switching off calls no
    // hook.
    if (on)
        OnActivated();
}

bool ItemEntity::IsRemovable()
{
    if (HasProperty(Prop_removable))
        return true;
    for (GameBehaviour* behaviour : GetBehaviours())
        if (auto* removable = dynamic_cast<IRemovable*>(behaviour))
            return removable->IsRemovable();
    // The first behaviour that is an IRemovable decides, even when it says no; this line is
    // reached only when there is none.
    return false;
}

void ItemEntity::PlayHitSound()
{
    if (!HasProperty(Prop_hit_sound))
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(m_item->properties.GetString(Prop_hit_sound), GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

const VoduvResource* ItemEntity::GetYieldedResource() const
{
    // GetWorld is not a const method, hence the cast; nothing is changed through it.
    const World* world = const_cast<ItemEntity*>(this)->GetWorld();
    const BlockType* type = world ? world->GetBlockType(GetResource()) : nullptr;
    return type ? VoduvResource::Get(type->firstDropResourceIndex) : nullptr;
}

String ItemEntity::GetResourceTitle() const
{
    const World* world = const_cast<ItemEntity*>(this)->GetWorld();
    const BlockType* type = world ? world->GetBlockType(GetResource()) : nullptr;
    // With two or more drops no single title would fit, so the text stays empty.
    if (!type || type->drops.size() != 1)
        return String();
    const VoduvResource* yielded = VoduvResource::Get(type->drops.front().resource);
    return yielded ? yielded->title : String();
}

bool ItemEntity::IsAtCellWithProperty(const vec2i& cell, int32_t property) const
{
    return GetCellPos() == cell && HasProperty(property);
}

// The entity must still be alive, because its world and cell are read before the list is searched.
bool ItemEntity::IsRegisteredAt(const vec2i& cell, const ItemEntity* entity)
{
    if (!entity)
        return false;
    const World* world = const_cast<ItemEntity*>(entity)->GetWorld();
    if (!world || entity->GetCellPos() != cell)
        return false;
    for (const Ref<ItemEntity>& listed : world->GetItemEntities())
        if (listed.Get() == entity)
            return true;
    return false;
}

void ItemEntity::RegisterByProperty(int32_t property)
{
    if (!HasProperty(property))
        return;
    // An entity that has not joined any lists yet has no world recorded, and LeaveLists needs it
    // later.
    if (!m_listsWorld)
        m_listsWorld = GetWorld();
    ItemEntityLists::Of(m_listsWorld).Add(property, this);
    if (std::find(m_listedUnder.begin(), m_listedUnder.end(), property) == m_listedUnder.end())
        m_listedUnder.push_back(property);
}

namespace
{
// The order of the world's entity list decides which entity is first, and the caller itself is not
// left out, so an entity can end up messaging itself.
ItemEntity* FirstWithProperty(World* world, int32_t property)
{
    if (!world)
        return nullptr;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && entity->HasProperty(property))
            return entity.Get();
    return nullptr;
}
} // namespace

bool ItemEntity::NotifyFirstWithProperty(int32_t property, const String& message)
{
    ItemEntity* first = FirstWithProperty(GetWorld(), property);
    if (first)
        first->Post(message);
    return first != nullptr;
}

bool ItemEntity::PostToFirstWithProperty(int32_t property, const String& message, const SimpleVariant& value)
{
    ItemEntity* first = FirstWithProperty(GetWorld(), property);
    if (first)
        first->OnMessage(message, value);
    return first != nullptr;
}

void ItemEntity::SetHighlighted(bool on)
{
    if (!m_selectable)
        return;
    m_selected = on ? 1 : 0;
    if (on)
        OnSelected();
}

void ItemEntity::RandomizeAnimationTime()
{
    SpineAnimationEntity* instance = m_skeleton ? m_skeleton->GetInstance() : nullptr;
    const Skel::Animation* animation = m_skeleton ? m_skeleton->GetAnimation() : nullptr;
    // Written as a negated test so that a duration that is not a number is turned away as well as
    // 0.
    if (!instance || !animation || !(animation->GetDuration() > 0.0f))
        return;
    // With an animation of 2 seconds and a random share of 0.25 the skeleton jumps ahead by 0.5
    // seconds.
    instance->Update(animation->GetDuration() * Random::Float(), true);
    // The jump is no play: the event marks it passed did not happen.
    while (!instance->GetFiredEvents().empty())
        instance->PopEvent();
    // The current event is emptied too, since PlayEventSounds reads it and would otherwise play a
    // sound for the jump.
    instance->SetCurrentEvent(String());
}

void ItemEntity::ColourUserSlots()
{
    SpineAnimationEntity* skeleton = m_skeleton ? m_skeleton->GetInstance() : nullptr;
    if (!skeleton || !HasProperty(Prop_user_color_slot))
        return;
    const bool ten = NetworkHelper::IsHlkGameRunning();
    // An owner colour that was never set is -1 and takes the first colour. Index 7 gives entry 7
    // of the ten colours but entry 2 of the five.
    const int32_t index = m_ownerColour < 0 ? 0 : m_ownerColour;
    const Color3i& colour =
        ten ? TenColours()[static_cast<size_t>(index % 10)] : FiveColours()[static_cast<size_t>(index % 5)];
    std::vector<String> names;
    m_item->properties.GetString(Prop_user_color_slot).Split('|', names);
    for (const String& name : names)
        skeleton->SetSlotColor(HashString(name), colour.r, colour.g, colour.b);
}

void ItemEntity::Vanish()
{
    m_finished = 1;
    // A running particle effect fades out first; the entity goes once its particles are gone.
    if (m_effect && m_effect->IsActive())
    {
        // Finish leaves the object alive so that Update can go on advancing the effect, and Update
        // marks it removed when the effect has ended.
        Finish();
        return;
    }
    MarkRemoved();
    GameObject::Destroy(this);
}

// True also means that the template is set, and callers such as PlayHitSound and SetUserColor read
// m_item after it without a further test.
bool ItemEntity::HasProperty(int32_t property) const { return m_item && m_item->HasProperty(property); }

String ItemEntity::GetItemName() { return m_item ? String(m_item->name.Text()) : String(); }

float ItemEntity::GetParam(const HashString& key, float def) const
{
    if (!m_item)
        return def;
    const String value = m_item->GetParam(key);
    return value.empty() ? def : EngStrToFloat(value.c_str());
}

// Writes the fields in the order in which LoadState reads them, so a change here needs a new save
// version and a matching branch there.
void ItemEntity::SaveState(IByteStream& stream)
{
    const World* world = GetWorld();
    const BlockType* type = world ? world->GetBlockType(m_blockIndex) : nullptr;
    // The block type goes by name because its table index can differ when the file is loaded.
    // Without a type the name is empty, which LoadState turns into -1.
    String blockName = type ? String(type->name.Text()) : String();
    int32_t marker = kRecordMarker;
    RecordIo::Writer(stream)
        .Byte(m_falling)
        .Float(m_fallDelay)
        .Text(blockName)
        .Byte(m_removalOrder)
        .Int(m_ownerColour)
        .Int(marker);
    Entity::SaveState(stream);
}

bool ItemEntity::LoadState(IByteStream& stream)
{
    // The version decides which fields the stream holds, so each branch must read exactly what
    // that version wrote, or all later reads are shifted.
    const int version = FileUtils::GetLoadVersion();
    const World* world = GetWorld();
    RecordIo io = RecordIo::Reader(stream);
    if (!io.Byte(m_falling).Float(m_fallDelay).Ok())
        return false;
    if (version >= SaveVersion::kItemEntityBlockName)
    {
        String blockName;
        if (!io.Text(blockName).Ok())
            return false;
        const HashString hashed(blockName);
        m_blockIndex = -1;
        if (world && !blockName.empty())
            m_blockIndex =
                FirstBlockIndex(*world, [&](const BlockType& type) { return type.name.Hash() == hashed.Hash(); });
    }
    else if (!io.Int(m_blockIndex).Ok())
        return false;
    if (version < SaveVersion::kItemEntityBlockChecked && world && m_item)
    {
        // Older files may hold an index of another table: the entity keeps it only when that
        // block type names the entity's template, else takes the first block type that does.
        const auto names = [&](const BlockType& type) {
            return type.item && type.item->name.Hash() == m_item->name.Hash();
        };
        const BlockType* type = world->GetBlockType(m_blockIndex);
        // When no block type names the template, the loaded index stays as it was.
        if (!type || !names(*type))
            if (const int32_t first = FirstBlockIndex(*world, names); first >= 0)
                m_blockIndex = first;
    }
    int32_t marker = 0;
    io.Byte(m_removalOrder).Int(m_ownerColour, SaveVersion::kItemEntityOwnerColour);
    if (!io.Ok())
        return false;
    if (version >= SaveVersion::kItemEntityIdentityBegin && version < SaveVersion::kItemEntityIdentityEnd)
    {
        // Files from this range of versions carry an identity record here; it is read and thrown
        // away only to bring the stream to the marker.
        BaseIdentifierItem dropped(0);
        if (!dropped.LoadState(stream))
            return false;
    }
    if (!io.Int(marker).Ok() || !Entity::LoadState(stream))
        return false;
    // A copy that waited for the server is the server's own once the host loads it.
    if (GetFlag() && HasProperty(Prop_server_entity) && NetworkHelper::HasAuthority() &&
        !NetworkHelper::IsRemoteClient())
        SetFlag(0);
    // Set after the Entity record has been read, so the template's present size has the last word.
    if (m_item)
        SetSize(m_item->size.x, m_item->size.y);
    return true;
}

// Plays out the crash in stages, each of which may end it. The hooks, sound and bookkeeping run
// even without drop; then the first rule that fits decides what is given back: achievement, drop
// list, staging, lost, or the plain block drops.
void ItemEntity::CollectIntoStock(bool drop)
{
    for (GameObject* object : m_attached)
        if (object)
            object->Start();
    World* world = GetWorld();
    const Item* item = m_item.Get();
    if (!item)
        return;
    const vec2f at = GetTransform()->GetPosition();
    if (item->HasProperty(Prop_break_sound))
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(item->properties.GetString(Prop_break_sound), at, vec2f(0.0f, 0.0f));
    if (item->HasProperty(Prop_mana_expander))
    {
        // The entity leaves its lists before the event goes out, so whoever counts the mana
        // expanders on that event no longer finds it.
        LeaveLists();
        SendGlobalEvent(EventName("RefreshMaxMana"));
    }
    if (item->HasProperty(Prop_show_title_tooltip) && s_titleTooltip)
        s_titleTooltip(GetCellPos(), nullptr);
    const BlockType* type = world ? world->GetBlockType(GetResource()) : nullptr;
    // This case ignores drop and ends the crash in any event. One unit is added only while the
    // stock holds none, and in a networked game of this kind only on the owner's machine.
    if (item->HasProperty(Prop_achievement))
    {
        const int32_t yielded = type ? type->firstDropResourceIndex : -1;
        if (!world || yielded < 0 || world->GetStockCount(yielded) > 0)
            return;
        if (NetworkHelper::IsHlkGameRunning() && !NetworkHelper::IsLocalPlayer(GetOwner()))
            return;
        world->ChangeResourceStock(yielded, 1, true);
        return;
    }
    if (!drop || !world)
        return;
    // The template's index is written into the entity, so the drop calls below get a real block
    // index and not -1.
    if (m_blockIndex == -1)
        m_blockIndex = item->blockIndex;
    // An entity with a drop list of its own throws that out instead.
    if (s_dropListRunner && s_dropListRunner(*this))
        return;
    if (!type)
        return;
    if (item->HasProperty(Prop_staging))
    {
        world->ChangeResourceStock(type->firstDropResourceIndex, 1, true);
        return;
    }
    if (item->HasProperty(Prop_lost) || type->HasProperty(Prop_lost))
    {
        DropRecipeRemains(m_blockIndex);
        return;
    }
    if (item->name.Hash() == HashString("pyramid_treasury").Hash())
        StoreAchievements::SetAchievement(kTreasuryAchievement);
    const vec2i& cell = GetCellPos();
    std::vector<DynamicEntity*> made;
    world->DropBlockAtCell(made, cell.x, cell.y, m_blockIndex, true);
    const float guard = Config::Instance()->collectguardtime;
    // The guard time goes on each entity that this drop made; the staging and recipe paths return
    // before it.
    for (DynamicEntity* entity : made)
        entity->SetOwnerOnlyTime(guard);
}

void ItemEntity::DropRecipeRemains(int32_t blockIndex)
{
    World* world = GetWorld();
    const BlockType* type = world ? world->GetBlockType(blockIndex) : nullptr;
    if (!type)
        return;
    const int32_t product = type->firstDropResourceIndex;
    const vec2i& cell = GetCellPos();
    std::vector<DynamicEntity*> made;
    for (const Recipe& recipe : world->GetRecipes())
    {
        // Without a yielded resource the product is -1, so every recipe is passed over and nothing
        // is dropped.
        if (product < 0 || recipe.product != product)
            continue;
        // The ingredients of such a recipe pay for several units, so one crashed entity gives its
        // block's drops instead of them.
        if (recipe.produceCount > 1)
        {
            world->DropBlockAtCell(made, cell.x, cell.y, blockIndex, true);
            return;
        }
        const size_t entries = recipe.ingredients.size();
        // A share above 1 would ask for more distinct ingredients than there are: all are lost.
        const float share = type->properties.GetFloat(Prop_lost, 1.0f, 0.0f);
        // Rounds to the nearest count, halves upwards: 3 ingredients with a share of 0.5 lose 2,
        // and 5 with a share of 0.2 lose 1.
        const float wanted = std::floor(static_cast<float>(entries) * share + 0.5f);
        const size_t lostCount = wanted <= 0.0f ? 0 : std::min(entries, static_cast<size_t>(wanted));
        std::vector<size_t> order(entries);
        for (size_t i = 0; i < entries; ++i)
            order[i] = i;
        // A partial shuffle: each step swaps a random entry from position i onwards into position
        // i, so the first lostCount entries are distinct. As lostCount is at most entries, the
        // range passed to Random::Int is at least 1.
        for (size_t i = 0; i < lostCount; ++i)
            std::swap(order[i], order[i + static_cast<size_t>(Random::Int(static_cast<int>(entries - i)))]);
        std::vector<bool> lost(entries, false);
        for (size_t i = 0; i < lostCount; ++i)
            lost[order[i]] = true;
        // Walks the recipe's own order, so the shuffle decides which ingredients are lost but not
        // the order in which the others drop.
        for (size_t i = 0; i < entries; ++i)
            if (!lost[i])
                world->DropResourceAtCell(made, cell.x, cell.y, recipe.ingredients[i].resource);
    }
}
