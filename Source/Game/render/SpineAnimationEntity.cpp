// The skeleton instance: loading, playing, the per-frame update with its events, queries, skins,
// slot settings, attached children and slot listeners. Drawing is in SpineAnimationEntityDraw.cpp.
#include "Source/Game/render/SpineAnimationEntity.h"

#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonTimelines.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/Container.h"
#include "core/IContainer.h"

#include <algorithm>

namespace
{
// Converts seconds to whole event frames, cutting the fraction: at thirty frames a second 0.99 s
// is 29.7 and gives 29.
int32_t SpineFrameOf(float seconds)
{
    // Times beyond the int range (an absurd time step) count as its ends rather than overflow.
    const float frames = seconds * SpineAnimationEntity::kEventFramesPerSecond;
    // The tests are written negated so that NaN, which fails every comparison, enters this branch
    // and becomes 0.
    if (!(frames > -2147483648.0f))
        return frames != frames ? 0 : INT32_MIN;
    // The bound is 2 to the power 31 because INT32_MAX itself has no exact float value; converting
    // anything from there up would be undefined.
    if (!(frames < 2147483648.0f))
        return INT32_MAX;
    return static_cast<int32_t>(frames);
}

bool SameSpineName(uint32_t hash, std::string_view name, const HashString& wanted)
{
    // The hash rejects most names cheaply; the text comparison then rules out two names that
    // merely share a hash.
    return hash == wanted.Hash() && EqualsIgnoringCase<char>(name, std::string_view(wanted.Text()));
}
} // namespace

// Nothing is loaded here; EnsureLoaded does that on first need. A null resource clears m_loadable,
// so code behind a successful EnsureLoaded may use m_resource without a test.
SpineAnimationEntity::SpineAnimationEntity(SpineAnimation* resource)
    : m_resource(resource), m_loadable(resource != nullptr)
{
    if (resource)
        m_resourceName = resource->name.Text();
}

SpineAnimationEntity::SpineAnimationEntity(const String& resourceName)
    : SpineAnimationEntity(SpineAnimator::Instance()->FindResource(HashString(resourceName)))
{
    // The name asked for is kept even when the catalogue has no such resource.
    m_resourceName = resourceName;
}

SpineAnimationEntity::~SpineAnimationEntity()
{
    // The catalogue may already be gone when the last instances die, so it is asked for without
    // being created. The state and the skeleton then go before the resource whose data they were
    // built from.
    if (SpineAnimator* catalogue = SpineAnimator::InstanceIfExists())
        catalogue->RemoveEntity(this);
    m_state.reset();
    m_skeleton.reset();
    m_completionListener.reset();
    m_children.clear();
    m_resource.Reset();
}

String SpineAnimationEntity::GetResourceName() const { return m_resourceName; }

void SpineAnimationEntity::LoadImages()
{
    // This does not start a load: EnsureLoaded loads the pictures itself, so there is nothing to
    // do before it has run. It is of use after SpineAnimation::UnloadImages.
    if (m_loaded && m_resource && m_resource->GetSkeletonData())
        SpineAttachmentLoader::LoadPictures(*m_resource->GetSkeletonData());
}

// Builds the instance's own skeleton and animation state over the resource's shared data. Most
// methods call this first, so loading waits until something is asked of the instance.
bool SpineAnimationEntity::EnsureLoaded()
{
    if (!m_loadable)
        return false;
    if (m_loaded)
        return true;
    if (!m_resource->EnsureSkeletonData())
    {
        // The failure is remembered, so later calls return at once.
        m_loadable = false;
        return false;
    }
    const std::shared_ptr<Skel::SkeletonData>& data = m_resource->GetSkeletonData();
    SpineAttachmentLoader::LoadPictures(*data);
    m_skeleton = std::make_unique<Skel::Skeleton>(data);
    m_skeleton->SetYDown(true);
    m_skeleton->flipX = m_skeleton->flipY = false;

    auto stateData = std::make_shared<Skel::AnimationStateData>(data);
    if (m_resource->mixAll)
    {
        // Both orders of each pair are set: 4 animations give 12 mixes.
        for (const auto& from : data->animations)
            for (const auto& to : data->animations)
                if (from != to)
                    stateData->SetMix(from.get(), to.get(), m_resource->mixTime);
    }
    else
    {
        for (const SpineAnimation::MixPair& pair : m_resource->mixPairs)
            stateData->SetMix(pair.from, pair.to, m_resource->mixTime);
    }
    m_state = std::make_unique<Skel::AnimationState>(stateData);
    m_state->owner = this;

    // The flag is set before the Update below, because Update and HasAnimation call EnsureLoaded
    // again and would otherwise start building a second skeleton.
    m_loaded = true;
    m_skeleton->SetSlotsToSetupPose();
    m_skeleton->SetBonesToSetupPose();
    // The bones are placed at once, so that an instance drawn before its first update shows its
    // setup pose rather than every bone at the origin.
    m_skeleton->UpdateWorldTransform();
    Update(0.0f, false);

    // The settings follow the order of the data's slots, so a slot index is also a position in
    // this list.
    m_slotSettings.clear();
    m_slotSettings.reserve(data->slots.size());
    for (const Skel::SlotData& slot : data->slots)
    {
        SlotSetting setting;
        setting.hash = HashName(slot.name);
        setting.name = slot.name;
        m_slotSettings.push_back(std::move(setting));
    }
    // Listeners added before the load carry the index -1 and get their real one here. A listener
    // whose slot does not exist keeps -1.
    for (size_t i = 0; i < m_slotSettings.size(); ++i)
        for (SlotListener& listener : m_slotListeners)
            if (listener.hash == m_slotSettings[i].hash &&
                EqualsIgnoringCase<char>(listener.name, m_slotSettings[i].name))
                listener.slotIndex = static_cast<int32_t>(i);
    BuildEventMarks();
    return true;
}

void SpineAnimationEntity::BuildEventMarks()
{
    if (!m_eventMarks.empty())
        return;
    const Skel::SkeletonData& data = *m_resource->GetSkeletonData();
    for (const SpineAnimation::EventDef& event : m_resource->events)
    {
        EventMark mark;
        mark.animation = data.FindAnimation(event.forAnimation);
        // An event declared for an animation the data lacks must not fire. Its null animation
        // would otherwise read as "every animation", so this flag tells the two cases apart.
        mark.never = !event.forAnimation.empty() && !mark.animation;
        mark.frame = event.frame;
        mark.name = event.name;
        m_eventMarks.push_back(std::move(mark));
    }
    // Events keyed in the skeleton file are turned into the same frame marks, tied to their
    // animation: a key at 0.5 s becomes frame 15.
    for (const auto& animation : data.animations)
        for (const auto& timeline : animation->GetTimelines())
            if (timeline->GetKind() == Skel::TimelineKind::Event)
                for (const Skel::Event& key : static_cast<const Skel::EventTimeline&>(*timeline).GetEvents())
                    m_eventMarks.push_back(
                        {animation.get(), false, SpineFrameOf(key.time), key.data ? key.data->name : std::string()});
    const size_t count = m_eventMarks.size();
    // The count is taken before the loop, so the twins appended to the list are not scanned in
    // turn.
    for (size_t i = 0; i < count; ++i)
        if (m_eventMarks[i].name == "attack")
        {
            // The twin is a copy, not a reference, because the push below may move the whole list.
            // An "attack" at frame 20 gets its "attack_begin" at 20 - kAttackBeginLead.
            EventMark twin = m_eventMarks[i];
            twin.name = "attack_begin";
            twin.frame -= kAttackBeginLead;
            m_eventMarks.push_back(std::move(twin));
        }
    // Room for every mark to fire before the next pop, taken as the skeleton loads: the first
    // event an instance fires in play then finds the list grown.
    m_firedEvents.reserve(m_eventMarks.size());
}

// The copy shares the resource but has its own skeleton, state and children. The playing
// animation, the adapters, the listeners and the queued events are not carried over. The result is
// null when the skeleton cannot be loaded.
Ref<SpineAnimationEntity> SpineAnimationEntity::Clone()
{
    Ref<SpineAnimationEntity> copy(new SpineAnimationEntity(m_resource.Get()));
    if (!copy->EnsureLoaded())
        return Ref<SpineAnimationEntity>();
    copy->m_resourceName = m_resourceName;
    copy->m_slotSettings = m_slotSettings;
    for (const AttachedChild& child : m_children)
    {
        AttachedChild twin;
        twin.slotIndex = child.slotIndex;
        twin.hash = child.hash;
        twin.name = child.name;
        // Children are cloned in turn, with their own children. If one cannot be loaded its entry
        // stays, with a null child.
        if (child.child)
            twin.child = child.child->Clone();
        copy->m_children.push_back(std::move(twin));
    }
    if (m_skeleton)
    {
        // The skin itself is shared, not copied. The slots are then reset so that they take their
        // attachments from it.
        copy->m_skeleton->SetSkin(m_skeleton->GetSkin());
        copy->m_skeleton->SetSlotsToSetupPose();
    }
    return copy;
}

Skel::TrackEntry* SpineAnimationEntity::GetCurrentEntry() const
{
    // This does not load; the state is null until EnsureLoaded has succeeded, and the entry is
    // then null too.
    return m_state ? m_state->GetCurrent(m_track) : nullptr;
}

bool SpineAnimationEntity::SetAnimation(const Skel::Animation* animation, bool loop)
{
    // The request is noted before the load is tried, so it is recorded even if that fails.
    if (animation)
        m_requestedAnimation = animation->GetName();
    if (!animation || !EnsureLoaded())
        return false;
    m_paused = false;
    m_state->SetAnimation(m_track, animation, loop);
    // A step of zero poses the skeleton in the new animation at once, so that drawing or a bone
    // query before the next Update does not see the old pose.
    m_state->Update(0.0f);
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
    // This is a copy of the record. Later changes to the resource's settings reach this instance
    // at its next SetAnimation.
    m_animationSettings = m_resource->GetSettings(HashName(animation->GetName()));
    return true;
}

bool SpineAnimationEntity::SetAnimationByName(const String& name, bool loop)
{
    m_requestedAnimation = name;
    if (!EnsureLoaded())
        return false;
    // An unknown name arrives as null: the call fails and the track plays on, though the requested
    // name has changed.
    return SetAnimation(m_skeleton->GetData()->FindAnimation(std::string_view(name)), loop);
}

// Queues behind what the track plays. Unlike SetAnimation it leaves the pose, the requested name
// and the copied settings alone.
bool SpineAnimationEntity::AddAnimation(const Skel::Animation* animation, bool loop)
{
    if (!animation || !EnsureLoaded())
        return false;
    m_paused = false;
    m_state->AddAnimation(m_track, animation, loop, 0.0f);
    return true;
}

bool SpineAnimationEntity::AddAnimationByName(const String& name, bool loop)
{
    if (!EnsureLoaded())
        return false;
    return AddAnimation(m_skeleton->GetData()->FindAnimation(std::string_view(name)), loop);
}

void SpineAnimationEntity::ClearTracks()
{
    if (!EnsureLoaded())
        return;
    m_state->ClearTracks();
    // With the tracks empty no adapter can be playing. Clearing each flag also keeps
    // m_playingAdapters right.
    for (SpineAniWrapper* adapter : m_adapters)
        adapter->ClearPlaying();
}

void SpineAnimationEntity::ClearTrack()
{
    // Just this instance's own track is cleared, and the adapters keep their playing flags.
    if (EnsureLoaded())
        m_state->ClearTrack(m_track);
}

void SpineAnimationEntity::SetLoop(bool loop)
{
    if (!EnsureLoaded())
        return;
    // Only the entry playing now is changed; queued ones keep the loop they were added with.
    if (Skel::TrackEntry* entry = GetCurrentEntry(); entry && entry->animation)
        entry->loop = loop;
}

void SpineAnimationEntity::SetMixDuration(float seconds)
{
    if (!EnsureLoaded())
        return;
    if (Skel::TrackEntry* entry = GetCurrentEntry())
        entry->mixDuration = seconds;
}

// Moves the time by plain seconds, with neither speed nor time scale applied. The pose is not
// recomputed here, and lastTime stays where it was.
void SpineAnimationEntity::AdvanceTime(float seconds)
{
    if (!EnsureLoaded())
        return;
    m_skeleton->Update(seconds);
    if (Skel::TrackEntry* entry = GetCurrentEntry())
        entry->time += seconds;
}

void SpineAnimationEntity::AdvanceByFraction(float fraction)
{
    if (!EnsureLoaded())
        return;
    // The fraction is of the entry's whole length and is added to the present time: 0.25 of a 2 s
    // entry moves it on by 0.5 s, wherever it stands.
    if (Skel::TrackEntry* entry = GetCurrentEntry())
        AdvanceTime(fraction * entry->endTime);
}

// The instance takes ownership of the listener and drops the one it had; null just removes it.
void SpineAnimationEntity::SetCompletionListener(IContainer* listener) { m_completionListener.reset(listener); }

// The list does not own its adapters, so each must be removed before it is destroyed.
void SpineAnimationEntity::AddAdapter(SpineAniWrapper* adapter)
{
    if (adapter)
        m_adapters.push_back(adapter);
}

void SpineAnimationEntity::RemoveAdapter(SpineAniWrapper* adapter)
{
    // The last adapter moves into the gap, which is quick but does not keep the order. An unknown
    // adapter is ignored.
    const auto it = std::find(m_adapters.begin(), m_adapters.end(), adapter);
    if (it == m_adapters.end())
        return;
    *it = m_adapters.back();
    m_adapters.pop_back();
}

void SpineAnimationEntity::FireEvents(const Skel::TrackEntry& entry, int32_t last, int32_t now)
{
    for (const EventMark& mark : m_eventMarks)
    {
        // The span excludes last and includes now: from 9 to 12 the marks at 10, 11 and 12 fire,
        // and the next span starts after 12, so no mark fires twice in one pass.
        if (mark.frame <= last || mark.frame > now)
            continue;
        if ((!mark.animation && !mark.never) || mark.animation == entry.animation)
            m_firedEvents.emplace_back(mark.name);
    }
}

// Advances the tracks, fires the marks they crossed, reports finished entries, poses the skeleton
// and publishes one event. Without force or m_alwaysUpdate it does so only while an adapter plays.
void SpineAnimationEntity::Update(float dt, bool force)
{
    // The counters advance and the current event is cleared even when the instance is paused or
    // frozen, so an event stays readable until the next Update at most.
    m_advanced += dt;
    ++m_updates;
    m_currentEvent.clear();
    if (m_paused || m_frozen)
        return;
    if (!force && !m_alwaysUpdate)
    {
        // An adapter plays while it is flagged and this instance has an animation on its track,
        // and the count is of this instance's flagged adapters: one of them plays exactly when the
        // count is not 0 and the track holds an animation, so the adapters need not be visited.
        if (m_playingAdapters == 0 || !HasAnimation())
            return;
    }
    if (!EnsureLoaded() || !m_state)
        return;
    // A completion listener may let go of the last other reference to this instance.
    Ref<SpineAnimationEntity> keepAlive;
    // With a count of 0 nobody holds the instance through a Ref, and releasing one taken here
    // would bring the count back to 0 and end the instance.
    if (GetRefCount() > 0)
        keepAlive = this;
    // Children are forced, since they need no playing adapter of their own; they get the plain dt,
    // not this instance's scaled step.
    for (AttachedChild& child : m_children)
        if (child.child)
            child.child->Update(dt, true);

    // The animation's own time scale replaces the resource's rather than multiplying it. With
    // speed 2, dt 0.1 and a scale of 0.5 the step is 0.1 s.
    const float g = m_animationSettings.timeScale != 0.0f ? m_animationSettings.timeScale : m_resource->timeScale;
    const float step = m_speed * dt * g;
    m_skeleton->Update(dt);
    // Off screen the state is not advanced and no pose is computed. The loop below moves the
    // entries' times itself, so that events and completion still come.
    if (!m_offScreen)
        m_state->Update(step);

    // The track count is read anew each pass because a completion listener may change the tracks.
    for (int32_t track = 0; track < m_state->GetTrackCount(); ++track)
    {
        Skel::TrackEntry* entry = m_state->GetCurrent(track);
        if (!entry)
            continue;
        if (m_offScreen)
            entry->time += step;
        const float t = entry->time;
        const int32_t now = SpineFrameOf(t);
        // A lastTime of 0 means the entry has just begun. Taking -1 then lets marks at frame 0
        // fire, as the span excludes its lower end.
        const int32_t last = entry->lastTime == 0.0f ? -1 : SpineFrameOf(entry->lastTime);
        if (now != last && entry->animation)
            FireEvents(*entry, last, now);
        if (t >= entry->endTime || !entry->animation)
        {
            // The flag is read before the listener runs, because the listener may replace the
            // entry, after which it must not be read.
            const bool loop = entry->loop;
            if (m_completionListener)
                m_completionListener->Invoke(Arguments1<int32_t>(track));
            // The listener may have changed the track; only the entry that ended is rewound.
            if (loop)
            {
                if (m_state->GetCurrent(track) == entry)
                    entry->time = 0.0f;
            }
            else
            {
                // A finished entry that does not loop can stay on the track and meets the end test
                // at each Update; dropping the listener keeps it from being called every time.
                m_completionListener.reset();
            }
        }
        // On screen this is left to the state. Without it here the next Update would start from
        // the old frame and fire the same marks again. A rewound entry gets 0, so its next pass
        // begins at -1.
        if (m_offScreen && m_state->GetCurrent(track) == entry)
            entry->lastTime = entry->time;
    }
    if (!m_offScreen)
    {
        m_state->Apply(*m_skeleton);
        m_skeleton->UpdateWorldTransform();
    }
    // One event is published per Update. If three fire together, the second and third wait in the
    // list for the following Updates or for calls to PopEvent.
    if (!m_firedEvents.empty())
        PopEvent();
}

const String& SpineAnimationEntity::PopEvent()
{
    if (m_firedEvents.empty())
    {
        m_currentEvent.clear();
        return m_currentEvent;
    }
    // The oldest event goes first. The returned reference is to m_currentEvent, so the next pop or
    // Update changes what it shows.
    m_currentEvent = m_firedEvents.front();
    m_firedEvents.erase(m_firedEvents.begin());
    return m_currentEvent;
}

String SpineAnimationEntity::GetCurrentAnimationName()
{
    if (!EnsureLoaded())
        return String();
    const Skel::TrackEntry* entry = GetCurrentEntry();
    return entry && entry->animation ? String(entry->animation->GetName().c_str()) : String();
}

int32_t SpineAnimationEntity::GetFrame()
{
    const Skel::TrackEntry* entry = EnsureLoaded() ? GetCurrentEntry() : nullptr;
    // Frames here are the same units as the event marks, so the two can be compared directly.
    return entry ? SpineFrameOf(entry->time) : 0;
}

int32_t SpineAnimationEntity::GetFrameCount()
{
    const Skel::TrackEntry* entry = EnsureLoaded() ? GetCurrentEntry() : nullptr;
    // This is the animation's length: 1.5 s gives 45.
    return entry && entry->animation ? SpineFrameOf(entry->animation->GetDuration()) : 0;
}

float SpineAnimationEntity::GetTime()
{
    const Skel::TrackEntry* entry = EnsureLoaded() ? GetCurrentEntry() : nullptr;
    return entry ? entry->time : 0.0f;
}

bool SpineAnimationEntity::IsLooping()
{
    const Skel::TrackEntry* entry = EnsureLoaded() ? GetCurrentEntry() : nullptr;
    return entry && entry->loop;
}

bool SpineAnimationEntity::IsAnimationFinished()
{
    const Skel::TrackEntry* entry = EnsureLoaded() ? GetCurrentEntry() : nullptr;
    // Having nothing to play counts as finished: no loaded skeleton, an empty track or an entry
    // without an animation all give true.
    return !(entry && entry->animation && entry->time < entry->endTime);
}

bool SpineAnimationEntity::HasAnimation()
{
    const Skel::TrackEntry* entry = EnsureLoaded() ? GetCurrentEntry() : nullptr;
    return entry && entry->animation;
}

const Skel::Animation* SpineAnimationEntity::FindAnimation(std::string_view name)
{
    return EnsureLoaded() ? m_skeleton->GetData()->FindAnimation(name) : nullptr;
}

Skel::Bone* SpineAnimationEntity::FindBone(std::string_view name)
{
    // The bone belongs to the skeleton of this instance, so the pointer must not outlive it.
    return EnsureLoaded() ? m_skeleton->FindBone(name) : nullptr;
}

vec2f SpineAnimationEntity::GetBonePosition(std::string_view boneName, int32_t direction, float scale)
{
    const Skel::Bone* bone = FindBone(boneName);
    if (!bone)
        return vec2f(0.0f, 0.0f);
    // A mirrored resource turns the direction round. With direction 1, mirror on, scale 2 and a
    // resource scale of 0.5, a bone at (10, 4) is reported at (-10, 4). An unknown bone gives (0,
    // 0), which a caller cannot tell from a bone at the origin.
    const float d = static_cast<float>(m_resource->mirror ? -direction : direction);
    const float s = scale * m_resource->scale;
    return vec2f(d * bone->worldX * s, bone->worldY * s);
}

int32_t SpineAnimationEntity::FindSlotIndex(const HashString& slotName) const
{
    // The list is filled by EnsureLoaded, which this const method cannot call, so before the load
    // the answer is -1.
    for (size_t i = 0; i < m_slotSettings.size(); ++i)
        if (SameSpineName(m_slotSettings[i].hash, m_slotSettings[i].name, slotName))
            return static_cast<int32_t>(i);
    return -1;
}

SpineAnimationEntity::SlotSetting* SpineAnimationEntity::FindSlotSetting(const HashString& slotName)
{
    // Loading first fills m_slotSettings, so a setting can be made on an instance that has not
    // been drawn or updated yet. The pointer leads into that list.
    if (!EnsureLoaded())
        return nullptr;
    const int32_t index = FindSlotIndex(slotName);
    return index < 0 ? nullptr : &m_slotSettings[static_cast<size_t>(index)];
}

int32_t SpineAnimationEntity::FindSlotDrawIndex(std::string_view slotName)
{
    if (!EnsureLoaded())
        return -1;
    // This is the position in the present draw order, not the slot's index. The name must match
    // exactly, case included, unlike in FindSlotIndex.
    const std::vector<Skel::Slot*>& order = m_skeleton->GetDrawOrder();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] && order[i]->data->name == slotName)
            return static_cast<int32_t>(i);
    return -1;
}

std::vector<std::string> SpineAnimationEntity::GetAnimationNames()
{
    // The name lists come from the resource, so asking for them does not build this instance's
    // skeleton.
    return m_resource ? m_resource->GetAnimationNames() : std::vector<std::string>();
}
std::vector<std::string> SpineAnimationEntity::GetBoneNames()
{
    return m_resource ? m_resource->GetBoneNames() : std::vector<std::string>();
}
std::vector<std::string> SpineAnimationEntity::GetSlotNames()
{
    return m_resource ? m_resource->GetSlotNames() : std::vector<std::string>();
}
std::vector<std::string> SpineAnimationEntity::GetSkinNames()
{
    return m_resource ? m_resource->GetSkinNames() : std::vector<std::string>();
}
std::vector<std::string> SpineAnimationEntity::GetEventNames()
{
    return m_resource ? m_resource->GetEventNames() : std::vector<std::string>();
}

std::vector<std::string> SpineAnimationEntity::GetSlotAttachmentNames(int32_t slotIndex)
{
    std::vector<std::string> names;
    if (!EnsureLoaded())
        return names;
    const auto collect = [&](const Skel::Skin* skin) {
        if (skin)
            for (const Skel::Skin::Entry& entry : skin->GetEntries())
                if (entry.slotIndex == slotIndex)
                    names.push_back(entry.name);
    };
    // The default skin is consulted only when the current skin holds nothing for the slot; the two
    // lists are not merged.
    collect(m_skeleton->GetSkin().get());
    if (names.empty())
        collect(m_skeleton->GetData()->defaultSkin.get());
    return names;
}

std::vector<std::string> SpineAnimationEntity::GetSlotAttachmentNames(std::string_view slotName)
{
    if (!EnsureLoaded())
        return {};
    return GetSlotAttachmentNames(static_cast<int32_t>(m_skeleton->FindSlotIndex(slotName)));
}

bool SpineAnimationEntity::SetSkin(const SpineSkin& skin)
{
    if (!EnsureLoaded())
        return false;
    // Its pictures load now, not when one of them is first drawn.
    if (skin)
        SpineAttachmentLoader::LoadPictures(*skin);
    m_skeleton->SetSkin(skin);
    // The slots are reset so that they show the attachments of the new skin, which also undoes
    // what the animation had set on them until it is next applied.
    m_skeleton->SetSlotsToSetupPose();
    return true;
}

bool SpineAnimationEntity::SetSkinByName(std::string_view name)
{
    if (!EnsureLoaded())
        return false;
    const bool found = m_skeleton->SetSkinByName(name);
    // The slots are reset even when the name is unknown; the result tells whether the skin
    // changed.
    m_skeleton->SetSlotsToSetupPose();
    return found;
}

SpineSkin SpineAnimationEntity::CombineSkin(const SpineSkin& target, const Skel::Skin* source, const std::string& name,
                                            bool copy)
{
    // Without a source the target is returned as it came, null included. Without a target a new
    // unregistered skin is made; otherwise the target is extended in place, name goes unused, and
    // everyone holding that skin sees the new entries.
    if (!source)
        return target;
    if (!target)
        return m_resource ? m_resource->CreateSkin(source, name, std::string(), copy, false) : SpineSkin();
    SpineAnimation::AddSkinEntries(*target, *source, copy);
    return target;
}

bool SpineAnimationEntity::SetAttachment(std::string_view slotName, std::string_view attachmentName)
{
    return EnsureLoaded() && m_skeleton->SetAttachment(slotName, attachmentName);
}

bool SpineAnimationEntity::SetSlotColor(const HashString& slotName, int32_t r, int32_t g, int32_t b)
{
    SlotSetting* setting = FindSlotSetting(slotName);
    if (!setting)
        return false;
    // The components are stored as given, without a range check. Whether the slot uses its own
    // colour is a separate flag, which this does not touch.
    setting->r = r;
    setting->g = g;
    setting->b = b;
    return true;
}

bool SpineAnimationEntity::SetSlotColorEnabled(const HashString& slotName, bool on)
{
    SlotSetting* setting = FindSlotSetting(slotName);
    if (!setting)
        return false;
    setting->ownColor = on;
    return true;
}

bool SpineAnimationEntity::SetSlotVisible(const HashString& slotName, bool visible)
{
    SlotSetting* setting = FindSlotSetting(slotName);
    if (!setting)
        return false;
    setting->visible = visible;
    return true;
}

void SpineAnimationEntity::AttachChild(const HashString& slotName, SpineAnimationEntity* child)
{
    AttachedChild attached;
    attached.slotIndex = FindSlotIndex(slotName);
    attached.hash = slotName.Hash();
    attached.name = slotName.Text();
    // The instance shares ownership of the child. A slot may get several children, and FindChild
    // returns the one attached first.
    attached.child = child;
    m_children.push_back(std::move(attached));
}

SpineAnimationEntity* SpineAnimationEntity::FindChild(const HashString& slotName) const
{
    for (const AttachedChild& child : m_children)
        if (SameSpineName(child.hash, child.name, slotName))
            return child.child.Get();
    return nullptr;
}

void SpineAnimationEntity::AddSlotListener(std::string_view slotName, const IContainer* callback, bool drawSlot)
{
    SlotListener listener;
    // Before the load there is no skeleton to ask, so -1 is stored and EnsureLoaded fills in the
    // index by hash and name.
    listener.slotIndex = m_loaded ? m_skeleton->FindSlotIndex(slotName) : -1;
    listener.hash = HashName(slotName);
    listener.name = slotName;
    // The callback is cloned, so the caller keeps its own object, unlike with
    // SetCompletionListener. A null callback is allowed.
    listener.callback.reset(callback ? callback->Clone() : nullptr);
    listener.drawSlot = drawSlot;
    m_slotListeners.push_back(std::move(listener));
}

void SpineAnimationEntity::AddSlotListener(std::string_view slotName, SlotFunction function, bool drawSlot)
{
    SlotListener listener;
    listener.slotIndex = m_loaded ? m_skeleton->FindSlotIndex(slotName) : -1;
    listener.hash = HashName(slotName);
    listener.name = slotName;
    // This overload stores a function in place of a cloned callback; both kinds share one list, in
    // the order they were added.
    listener.function = std::move(function);
    listener.drawSlot = drawSlot;
    m_slotListeners.push_back(std::move(listener));
}
