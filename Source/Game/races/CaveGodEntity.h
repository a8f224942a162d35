// The cave god: a placed entity (its template has "cave_god") that sleeps unseen until the god
// altar calls it. It then comes out at the altar, waits for the offerings, takes them and judges
// them: pleased, it blesses the land around it and throws animals and ore out of its hand; angry,
// it turns the earth around it to sand, shakes the ground and smashes the rock beside it. Each
// judgement ends with the god hiding again. Its effects are timed by its skeleton's events.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>

class World;

class CaveGodEntity : public ItemEntity, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kStartRadius = 3;
    static constexpr int32_t kRadiusStep = 3;
    static constexpr float kBlessingSeconds = 2.0f;
    // More offerings than this at the god's cell on its arrival skip the wait.
    static constexpr int32_t kEnoughOfferings = 8;

    ~CaveGodEntity() override;

    // "spawn" wakes the god; "arrived", "ready" and "gone" come from its own tasks and the altar.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // "can_arrive": a bool, true while the angry visits in a row are fewer than the template's
    // "count" (at least 2, at most 100); empty for any other name.
    SimpleVariant Query(const String& message) override;

    // The task queue, then the effects of the skeleton's event of this frame.
    void Update(float dt) override;
    // With both arrived and ready and nothing queued: the offerings are taken and judged.
    void Think() override;
    // The god is drawn in two layers: behind the altar (layer 5) and in front of the scene
    // (layer 94), its skeleton split at the slot the template's "div_slot" names.
    static constexpr int32_t kBackLayer = 5;
    static constexpr int32_t kFrontLayer = 94;
    bool Draw(const vec2f& offset) override;
    void QueueMoreDrawers(const vec2f& offset, const Color4i& colour) override;
    // Nothing while the god hides. Pass 0 draws the slots before the "div_slot" slot, pass 1 that
    // slot and the ones after it; without a skeleton, or without that slot, pass 0 draws it whole
    // and pass 1 nothing.
    void DrawImage(float dx, float dy, int32_t index) override;

    // Comes out at the altar: shows itself, then waits for the offerings. Nothing while it is out
    // or without an altar.
    void WakeUp();
    // The sand and dirt of the disc around the cell become land (front and back), with a cell
    // effect on every cell of the disc.
    void ConvertToLand(const vec2i& cell, int32_t radius);
    // The angry blow: the dirt of the disc of the hit radius becomes sand, trees above it break.
    void SandBlow();
    // Animals and a handful of ore thrown out of the god's hand.
    void GiveGifts();
    // Every cell of the disc of the radius around the centre, once, inside the world.
    static void ForEachCellInDisc(const World& world, const vec2i& centre, int32_t radius,
                                  const std::function<void(int32_t x, int32_t y)>& visit);

    // arrived (1 byte), hit radius, gift radius, angry count (files above 264), then the placed
    // entity's record. A loaded god is asleep.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    bool IsArrived() const { return m_arrived; }
    bool IsReady() const { return m_ready; }
    bool IsShown() const { return m_shown; }
    int32_t GetHitRadius() const { return m_hitRadius; }
    int32_t GetGiftRadius() const { return m_giftRadius; }
    int32_t GetAngryCount() const { return m_angryCount; }
    void SetRadii(int32_t hit, int32_t gift)
    {
        m_hitRadius = hit;
        m_giftRadius = gift;
    }
    void SetAngryCount(int32_t count) { m_angryCount = count; }
    // The effects of one skeleton event name (as the frame's event would run them).
    void OnSkeletonEvent(const String& event);

private:
    String Text(const char* key) const;
    ItemEntity* FindAltar() const;

    bool m_arrived = false;
    bool m_ready = false;
    int32_t m_hitRadius = kStartRadius;
    int32_t m_giftRadius = kStartRadius;
    int32_t m_angryCount = 0;
    bool m_shown = false;
};
