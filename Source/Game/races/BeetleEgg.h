// An egg of a beetle hive: a placed, attackable object whose growth states the hive sets. When it
// reaches "hatch" and its hatch animation has played, a beetle child comes out (a warrior once the
// hive lost one, else a warrior or a worker at even odds) and the egg fades out over 2 s after
// 5 s. An egg broken by damage plays the same state and fade but releases nothing.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/render/AnimationContainer.h"

#include <array>
#include <cstdint>

class BeetleEgg : public BattleEntity, public AnimationContainer, public StateEntity
{
public:
    static constexpr const char* kWarriorKind = "beetle_warrior";
    static constexpr const char* kWorkerKind = "beetle_worker";
    static constexpr const char* kHatchState = "hatch";
    static constexpr const char* kHeartImage = "gfx/characters/extra/heart_yellow";
    static constexpr float kDefaultHealth = 50.0f;
    // The fade after "hatch": it waits, then takes the alpha from 255 to 0.
    static constexpr float kFadeDelay = 5.0f;
    static constexpr float kFadeSeconds = 2.0f;
    // A hatch draws a warrior at or below these odds.
    static constexpr float kWarriorOdds = 0.5f;

    BeetleEgg();
    // Leaves its hive's egg list.
    ~BeetleEgg() override;

    // Takes the template's states, its health ("healt", 50 without) and the yellow health bar.
    void SetItem(Item* item) override;
    // The tweens, the entity, then (not on a peer's copy) the hatch of a child once the hatch
    // animation has played, the removal once every fade has ended, and the state's animation.
    void Update(float dt) override;
    // Draws in the container's colour, which the fades change.
    bool Draw(const vec2f& offset) override;
    // The base change, then a fade for every request of "hatch" (in any letter case), also when
    // the egg already is in it.
    void SetState(const HashString& name) override;
    // "state": the value's text names the state to enter. Other messages do nothing.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // The colour as four 0..255 values (the container's colour).
    void SetColourValues(const std::array<int32_t, 4>& rgba);
    std::array<int32_t, 4> GetColourValues() const;

    uint64_t GetHiveId() const { return m_hiveId; }
    void SetHiveId(uint64_t id) { m_hiveId = id; }
    bool IsDone() const { return m_done; }

    // The hive id (8 bytes, 4 in files before 64-bit ids), the done flag, the attackable entity.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

protected:
    // Broken by damage: out of the attackables, into "hatch" without a child, out of the hive's
    // list. The egg stays until its fade has ended.
    bool OnCrash() override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    // The child of the hatch: its kind drawn, made at the egg's cell and listed in the hive.
    void Hatch();
    void LeaveHive();

    uint64_t m_hiveId = 0;
    bool m_done = false;
};
