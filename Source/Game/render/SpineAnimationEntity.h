// One live skeleton made from a skeletal animation resource: its pose, its animation state, per-
// slot colours and visibility, skeletons attached at its slots, slot listeners told where a slot
// is drawn, and the named events its animations fire (counted in frames of 1/30 s). The skeleton
// is made on the first operation that needs it.
#pragma once

#include "Source/Game/render/SpineAnimation.h"
#include "core/BaseString.h"
#include "core/Color4f.h"
#include "core/HashString.h"
#include "core/IContainer.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SpineAniWrapper;
namespace Skel
{
class Animation;
class AnimationState;
class Bone;
class Skeleton;
class Skin;
struct TrackEntry;
} // namespace Skel

class SpineAnimationEntity : public ReferenceCount, public SafeRefContainer
{
public:
    // Every event mark named "attack" has a twin this many frames earlier.
    static constexpr int32_t kAttackBeginLead = 6;
    static constexpr float kEventFramesPerSecond = 30.0f;

    struct SlotSetting
    {
        uint32_t hash = 0;
        std::string name;
        int32_t r = 255, g = 255, b = 255;
        bool visible = true;
        // Drawn in its own colour, without the world light or the drawing colour.
        bool ownColor = false;
    };
    // Where a slot is drawn, for slot listeners: the bone's position and the skeleton's origin on
    // the screen, the scale, the bone's rotation (degrees) and whether the skeleton is mirrored.
    struct SlotGeom
    {
        float x = 0.0f, y = 0.0f;
        float originX = 0.0f, originY = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        float rotation = 0.0f;
        bool mirror = false;
    };
    using SlotFunction = std::function<void(SlotGeom*)>;
    struct SlotListener
    {
        int32_t slotIndex = -1;
        uint32_t hash = 0;
        std::string name;
        std::unique_ptr<IContainer> callback;
        SlotFunction function;
        // Off: the slot's own attachment is not drawn while this listener exists.
        bool drawSlot = true;
    };
    struct EventMark
    {
        // Null: every animation (unless never is set).
        const Skel::Animation* animation = nullptr;
        bool never = false;
        int32_t frame = 0;
        std::string name;
    };
    struct AttachedChild
    {
        int32_t slotIndex = -1;
        uint32_t hash = 0;
        std::string name;
        Ref<SpineAnimationEntity> child;
    };

    // An unloaded instance of the resource (which it references); a null resource never loads.
    explicit SpineAnimationEntity(SpineAnimation* resource);
    // An instance of the catalogue's resource of that name; none of that name never loads.
    explicit SpineAnimationEntity(const String& resourceName);
    ~SpineAnimationEntity() override;
    SpineAnimationEntity(const SpineAnimationEntity&) = delete;
    SpineAnimationEntity& operator=(const SpineAnimationEntity&) = delete;

    // Makes the skeleton and its state on first call; false, for good, when the resource's
    // skeleton cannot be read. Most operations call it and do nothing without it.
    bool EnsureLoaded();
    // Loads the pictures of the skeleton's data again after its resource's images were unloaded
    // (a new world unloads every resource's), so that the frame that next draws it loads none.
    // Does nothing before the skeleton is made.
    void LoadImages();
    // A new loaded instance of the same resource with this one's slot settings, clones of its
    // children at the same slots and its skin; null when it cannot load.
    Ref<SpineAnimationEntity> Clone();

    // Playing, on the track chosen by SetTrack. SetAnimation poses the skeleton at once and takes
    // the resource's settings of the animation (adding zero settings for one without).
    bool SetAnimation(const Skel::Animation* animation, bool loop);
    bool SetAnimationByName(const String& name, bool loop);
    // Queued after the track's entries, without delay; the settings stay.
    bool AddAnimation(const Skel::Animation* animation, bool loop);
    bool AddAnimationByName(const String& name, bool loop);
    // Every track, and the playing flag of every registered adapter.
    void ClearTracks();
    void ClearTrack();
    void SetTrack(int32_t track) { m_track = track; }
    int32_t GetTrack() const { return m_track; }
    void SetLoop(bool loop);
    void SetMixDuration(float seconds);
    // Moves the skeleton's clock and the current entry's time on (no events, no pose until the
    // next update).
    void AdvanceTime(float seconds);
    void AdvanceByFraction(float fraction);
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }

    // Advances the instance by dt unless paused or frozen, and, without force or always-update,
    // only while one of its adapters plays. Fires the event marks passed; one event becomes the
    // current event per update.
    void Update(float dt, bool force);
    // Fetches the fields that an update reads first (most instances are idle and read no more),
    // for a caller walking many instances to ask for ahead of their turn.
    void PrefetchUpdateFields() const
    {
        __builtin_prefetch(&m_frozen);
        __builtin_prefetch(&m_currentEvent);
        __builtin_prefetch(&m_playingAdapters);
        __builtin_prefetch(&m_advanced);
    }

    // Queries of the track's current entry.
    String GetCurrentAnimationName();
    int32_t GetFrame();
    int32_t GetFrameCount();
    float GetTime();
    bool IsLooping();
    // False only while the current entry has an animation and has not reached its end.
    bool IsAnimationFinished();
    bool HasAnimation();
    const Skel::Animation* FindAnimation(std::string_view name);
    Skel::Bone* FindBone(std::string_view name);
    // (0, 0) without the bone; x turned by direction, which a mirrored resource negates.
    vec2f GetBonePosition(std::string_view boneName, int32_t direction, float scale);
    // The first slot setting of that name (letter case ignored); -1 when none.
    int32_t FindSlotIndex(const HashString& slotName) const;
    // The place of the slot of exactly that name in the current draw order; -1 when none.
    int32_t FindSlotDrawIndex(std::string_view slotName);
    std::vector<std::string> GetAnimationNames();
    std::vector<std::string> GetBoneNames();
    std::vector<std::string> GetSlotNames();
    std::vector<std::string> GetSkinNames();
    std::vector<std::string> GetEventNames();
    // The current skin's attachments of the slot, else the default skin's.
    std::vector<std::string> GetSlotAttachmentNames(int32_t slotIndex);
    std::vector<std::string> GetSlotAttachmentNames(std::string_view slotName);

    // Skins: the slots go back to their setup pose afterwards.
    bool SetSkin(const SpineSkin& skin);
    bool SetSkinByName(std::string_view name);
    // Adds source's entries to target; a null target gives a new skin, owned by the caller.
    SpineSkin CombineSkin(const SpineSkin& target, const Skel::Skin* source, const std::string& name, bool copy);
    bool SetAttachment(std::string_view slotName, std::string_view attachmentName);

    // Slot settings; false when no slot has the name.
    bool SetSlotColor(const HashString& slotName, int32_t r, int32_t g, int32_t b);
    bool SetSlotColorEnabled(const HashString& slotName, bool on);
    bool SetSlotVisible(const HashString& slotName, bool visible);

    // Does not load the skeleton: before loading the slot is not found and the child never draws.
    void AttachChild(const HashString& slotName, SpineAnimationEntity* child);
    void ClearChildren() { m_children.clear(); }
    SpineAnimationEntity* FindChild(const HashString& slotName) const;
    // The callback is cloned; its argument is a pointer to the slot's SlotGeom.
    void AddSlotListener(std::string_view slotName, const IContainer* callback, bool drawSlot);
    void AddSlotListener(std::string_view slotName, SlotFunction function, bool drawSlot);
    void ClearSlotListeners() { m_slotListeners.clear(); }

    // The event of the last update; empty when none.
    const String& GetCurrentEvent() const { return m_currentEvent; }
    void SetCurrentEvent(const String& name) { m_currentEvent = name; }
    void ClearCurrentEvent() { m_currentEvent.clear(); }
    // The oldest waiting event becomes the current one (none: the current event is cleared).
    const String& PopEvent();

    // The point test, the one kind of hit test a skeleton answers.
    static constexpr int32_t kHitTestPoint = 4;
    // Kind kHitTestPoint: 1 when the point lies on what a shown slot shows, with the skeleton
    // placed as Draw places it at p (mirrored, turned by angle degrees) at the given scale: inside
    // a bounding box's polygon, or inside the box around another attachment's corners. 0 for a
    // miss, another kind or a skeleton that cannot load. A slot name limits the test to that slot.
    int32_t HitTest(int32_t kind, const vec2f& point, const vec2f& p, float scale, bool mirror, float angle,
                    std::string_view slotName = {});

    // Draws the skeleton at p (screen units), mirrored or not, turned by angle degrees. The first
    // draw of a new instance draws nothing.
    virtual void Draw(const vec2f& p, bool mirror, float angle);
    void Draw(const vec2f& screenPoint) { Draw(screenPoint, false, 0.0f); }
    virtual void SetScale(float scale) { m_scale = scale; }
    float GetScale() const { return m_scale; }
    void SetDrawOffset(float x, float y) { m_drawOffset = vec2f(x, y); }
    vec2f GetDrawOffset() const { return m_drawOffset; }

    // Flags and settings owners set.
    void SetOffScreen(bool on) { m_offScreen = on; }
    bool IsOffScreen() const { return m_offScreen; }
    void SetFrozen(bool on) { m_frozen = on; }
    bool IsFrozen() const { return m_frozen; }
    void SetWorldLit(bool on) { m_worldLit = on; }
    bool IsWorldLit() const { return m_worldLit; }
    void SetAlwaysUpdate(bool on) { m_alwaysUpdate = on; }
    bool IsAlwaysUpdate() const { return m_alwaysUpdate; }
    void SetDebugOutline(bool on) { m_debugOutline = on; }
    // Draw-order positions first..last; a last below 1 draws to the end.
    void SetDrawRange(int32_t first, int32_t last)
    {
        m_firstDrawIndex = first;
        m_lastDrawIndex = last;
    }
    void SetColor(const Color4f& colour) { m_color = colour; }
    const Color4f& GetColor() const { return m_color; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    // Owned; told the track index (one int argument) when the track's current entry ends.
    void SetCompletionListener(IContainer* listener);
    IContainer* GetCompletionListener() const { return m_completionListener.get(); }

    // Adapters register themselves; the instance advances only while one of them plays.
    void AddAdapter(SpineAniWrapper* adapter);
    void RemoveAdapter(SpineAniWrapper* adapter);
    const std::vector<SpineAniWrapper*>& GetAdapters() const { return m_adapters; }
    // Kept by the registered adapters as their playing flag changes: with none of them flagged,
    // none plays, and the idle instance's update need not ask each adapter.
    void CountPlayingAdapter(bool playing) { m_playingAdapters += playing ? 1 : -1; }
    int32_t GetPlayingAdapterCount() const { return m_playingAdapters; }

    SpineAnimation* GetResource() const { return m_resource.Get(); }
    Skel::Skeleton* GetSkeleton() const { return m_skeleton.get(); }
    Skel::AnimationState* GetState() const { return m_state.get(); }
    Skel::TrackEntry* GetCurrentEntry() const;
    const SpineAnimation::AnimSettings& GetAnimationSettings() const { return m_animationSettings; }
    const std::vector<SlotSetting>& GetSlotSettings() const { return m_slotSettings; }
    const std::vector<EventMark>& GetEventMarks() const { return m_eventMarks; }
    const std::vector<String>& GetFiredEvents() const { return m_firedEvents; }
    const std::vector<AttachedChild>& GetChildren() const { return m_children; }
    const std::vector<SlotListener>& GetSlotListeners() const { return m_slotListeners; }
    bool IsLoaded() const { return m_loaded; }
    bool IsLoadable() const { return m_loadable; }
    int32_t GetDrawCount() const { return m_drawCount; }

    // The resource's name.
    String GetResourceName() const;
    // The name last asked for by SetAnimation or SetAnimationByName, found or not.
    const String& GetAnimationName() const { return m_requestedAnimation; }
    // Seconds passed to Update and its calls so far, whether or not they advanced anything.
    float GetAdvancedTime() const { return m_advanced; }
    int32_t GetUpdateCount() const { return m_updates; }

private:
    void BuildEventMarks();
    void FireEvents(const Skel::TrackEntry& entry, int32_t last, int32_t now);
    SlotSetting* FindSlotSetting(const HashString& slotName);
    void DrawSlots(const vec2f& p, bool mirror, float angle);

    bool m_offScreen = false;
    bool m_frozen = false;
    Ref<SpineAnimation> m_resource;
    std::unique_ptr<Skel::Skeleton> m_skeleton;
    std::unique_ptr<Skel::AnimationState> m_state;
    float m_speed = 1.0f;
    float m_scale = 1.0f;
    bool m_loaded = false;
    bool m_loadable = false;
    std::vector<SlotSetting> m_slotSettings;
    std::vector<SlotListener> m_slotListeners;
    std::vector<EventMark> m_eventMarks;
    String m_currentEvent;
    std::vector<String> m_firedEvents;
    SpineAnimation::AnimSettings m_animationSettings;
    std::vector<SpineAniWrapper*> m_adapters;
    int32_t m_playingAdapters = 0;
    std::vector<AttachedChild> m_children;
    bool m_paused = false;
    bool m_worldLit = false;
    bool m_alwaysUpdate = false;
    int32_t m_firstDrawIndex = 0;
    int32_t m_lastDrawIndex = 0;
    std::unique_ptr<IContainer> m_completionListener;
    int32_t m_drawCount = 0;
    vec2f m_drawOffset{0.0f, 0.0f};
    int32_t m_track = 0;
    Color4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_debugOutline = false;
    String m_resourceName;
    String m_requestedAnimation;
    float m_advanced = 0.0f;
    int32_t m_updates = 0;
};
