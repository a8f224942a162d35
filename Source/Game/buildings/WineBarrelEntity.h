// A placed barrel that makes wine by itself: its slowed "idle" animation lasts the template's
// "time", then "drop" lets one bottle of "wine" fall at each "drop" event, until the barrel's
// "count" is used up and it goes to "death".
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/AnimationContainer.h"
#include "core/HashString.h"

#include <cstdint>

class WineBarrelEntity : public ItemEntity, public StateEntity, public AnimationContainer, public NetworkParamsManager
{
public:
    static const HashString kIdle;
    static const HashString kDrop;
    static const HashString kDeath;
    // Both the bottles of a new barrel and the seconds of one idle cycle when the template leaves
    // them out.
    static constexpr float kDefaultCount = 1200.0f;
    static constexpr float kDefaultTime = 1200.0f;
    // The network parameter of the bottles: the hashed key is the value 0.
    static constexpr uint32_t kBottlesParam = 0;

    WineBarrelEntity() = default;
    ~WineBarrelEntity() override;

    // Reads the states and the bottles ("count") of the template.
    void SetItem(Item* item) override;
    // The frame animations, the state that follows the skeleton and the placed entity's frame; a
    // replica then only takes the host's bottles. In "drop", each "drop" event of the skeleton
    // lets one bottle fall while any are left; the bottles are then offered to the peers.
    void Update(float dt) override;
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    // Time scale and animation time of the skeleton (the saved ones without it), the bottles, the
    // state record and the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // The animation time only in files above 280, the state record only above 279. False at the
    // first failed read.
    bool LoadState(IByteStream& stream) override;

    int32_t GetBottles() const { return m_bottles; }
    float GetSavedTimeScale() const { return m_savedTimeScale; }
    float GetSavedAnimationTime() const { return m_savedAnimationTime; }
    // Seconds of one idle cycle: the template's "time".
    float GetIdleTime() const;

protected:
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;

private:
    void DropBottle();
    // Sets the skeleton's time scale (the adapter keeps it for its next play).
    void SetTimeScale(float scale);

    int32_t m_bottles = static_cast<int32_t>(kDefaultCount);
    float m_savedTimeScale = 1.0f;
    float m_savedAnimationTime = 0.0f;
    bool m_prepared = false;
};
