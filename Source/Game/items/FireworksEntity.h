// The fireworks launcher: a placed entity that waits idle until a show gives it a start time,
// then plays its launch animation, fires one shot at each launch event of the animation and
// bursts each shot into a spark entity in the direction of one of its bones.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/DLight.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class FireworksEntity : public ItemEntity, public StateEntity, public DLight
{
public:
    // The states the launcher's template describes: waiting, launching, and show over.
    static const HashString kIdle;
    static const HashString kAction;
    static const HashString kEnd;
    // The camera shake of a burst: frequency, amplitude and seconds.
    static constexpr float kShakeFrequency = 5.0f;
    static constexpr float kShakeAmplitude = 2.0f;
    static constexpr float kShakeDuration = 0.3f;

    // A shot in flight: its number in the show and the seconds until it bursts.
    struct PendingShot
    {
        int32_t shot = 0;
        float flightLeft = 0.0f;
    };

    // A white light of range 2 and strength 0.5, registered with the dynamic lighting; it shines
    // only while the launcher launches.
    FireworksEntity();
    ~FireworksEntity() override;

    // Also reads the spark names ("sparks", ',' separated), the light curve ("light_curve") and
    // the states of the template.
    void SetItem(Item* item) override;

    // Counts the start time down (not on a copy that awaits the server) and launches when it runs
    // out while idle; in the state "action" fires a shot at each launch event until "count" shots
    // are out; in the state "end" vanishes. Shots in flight burst when their flight time is over.
    // Nothing made here is announced to the other players.
    void Update(float dt) override;
    // "start" sets the start timer to the value in seconds; other messages are ignored.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // Only while idle: a show cannot be taken away.
    bool IsRemovable() override;

    // -1 until a show starts the launcher.
    float GetStartTimer() const { return m_startTimer; }
    int32_t GetShotsFired() const { return m_shotsFired; }
    const std::vector<String>& GetSparkNames() const { return m_sparkNames; }
    const std::vector<float>& GetLightCurve() const { return m_lightCurve; }
    const std::vector<PendingShot>& GetPendingShots() const { return m_pendingShots; }

    // The light follows the launcher.
    vec2i GetCell(int32_t cellSize) const override;
    vec2f GetPosition(int32_t cellSize) const override;
    bool IsActive() const override;

protected:
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;

private:
    // The burst of one shot; a burst without a spark template, without any spark names, or whose
    // aiming bone is missing (no direction) is skipped.
    void Burst(int32_t shot, float distance);
    // The text of a template parameter; empty without one.
    String Param(const char* key) const;

    float m_startTimer = -1.0f;
    int32_t m_shotsFired = 0;
    std::vector<String> m_sparkNames;
    std::vector<float> m_lightCurve;
    std::vector<PendingShot> m_pendingShots;
    // Where the light was last seen, so that the lighting learns when it moved.
    vec2f m_lightPosition{0.0f, 0.0f};
};
