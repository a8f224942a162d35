// A hostile building placed from an item template with the "std_building" flag: it stands, flinches
// ("on_attack") at every hit, plays its "death" when its health is used up and only then is removed
// and gives up its drops. It may wear one of the template's "random_skin" skins. A copy on another
// machine follows the owner's state through the state's hash in its network state.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "core/HashString.h"

#include <cstddef>
#include <cstdint>

class StandartEnemyBuilding : public BattleEntity, public StateEntity
{
public:
    static const HashString kDeath;
    static const HashString kIdle;
    static const HashString kOnAttack;
    // The health when the template gives no "healt".
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr const char* kRandomSkin = "random_skin";
    static constexpr const char* kStateMessage = "state";

    // The three states.
    StandartEnemyBuilding();

    // Health and maximum health = "healt".
    void SetItem(Item* item) override;
    // The media, the appearance on the first frame, the attackable entity's frame, the removal once
    // the death has played, and the state that follows the animation.
    void Update(float dt) override;
    // "idle" and, when the template lists any, one of its "random_skin" skins.
    void SetUpAppearance();
    // The hit, then "on_attack".
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // Into "death" (unless there already); the building stays until its death has played.
    bool OnCrash() override;
    // "state" with a text switches to the state of that name.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // The template's size, rounded; (60, 60) without a template.
    vec2i GetTargetSize() const override;

    // The network state: the current state's name hash, 4 bytes. A shorter state changes nothing;
    // a hash naming none of the states is ignored.
    size_t WriteNetState(uint8_t* buffer, size_t size) const override;
    bool ReadNetState(const uint8_t* data, size_t size) override;

    // The state record, then the attackable entity's record. This project's files written before
    // the building had its record hold a plain placed entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override { return state.Text(); }
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return false; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    // The skeleton has nothing to play (made anew, or its state never entered).
    bool LacksAnimation() const;
};
