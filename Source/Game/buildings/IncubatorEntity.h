// The placed incubator: the player clicks it with an egg resource to start breeding (one unit
// leaves the stock); while breeding it is "on" with a fire under it, shows the egg growing through
// three stages on its skeleton and the progress in its hint. A crashed busy incubator gives its
// egg back. The breeding itself is its object's IIncubator behaviour.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/SafeRef.h"

#include <cstdint>

class IIncubator;
class TaskBehaviour;
struct CellPos;

class IncubatorEntity : public ItemEntity, public StateEntity
{
public:
    static const HashString kOn;
    static const HashString kOff;
    // The draw layers of the incubator and of its egg.
    static constexpr int32_t kDrawLayer = 77;
    static constexpr int32_t kEggLayer = 76;
    // The fire effect's layer and the time handed to its player.
    static constexpr int32_t kFireLayer = 97;
    static constexpr float kFireTime = 5.0f;

    IncubatorEntity();
    ~IncubatorEntity() override;

    // Takes the template's states.
    void SetItem(Item* item) override;
    // Adds a task behaviour of its own to its object.
    void Awake() override;
    // Finds its object's incubator behaviour; an egg loaded with the game is shown again.
    void Start() override;
    // Follows the breeding: "on" while busy, "off" when idle; the hint's text; the egg's stage.
    void Update(float dt) override;
    // A crashed incubator gives back the egg it was breeding; the world removes it.
    bool CanBeCrashed() override;

    // A click on the incubator's cell with the resource: starts breeding when the colony holds a
    // unit of an egg and the incubator is idle, takes the unit and shows the egg; false otherwise.
    bool OnClickCell(const CellPos& cell, int32_t resource);

    IIncubator* GetIncubator() const { return m_incubator; }
    TaskBehaviour* GetTasks() const { return m_tasks; }
    GameObject* GetEgg() const { return m_egg.Get(); }
    GameObject* GetFire() const { return m_fire.Get(); }
    // The hint text for the progress: the localised "Breeding" and the whole percent.
    static std::string HintText(float progress);
    // The egg's stage for the progress: 1 below a third, 2 below two thirds, else 3.
    static int32_t EggStage(float progress);

protected:
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    // The egg on the skeleton's "egg_bone", with its three stage states; once the media are made.
    void ShowEgg();
    // A child object at the incubator attached to the template's bone parameter.
    GameObject* MakeAttachedChild(const char* boneParam);

    TaskBehaviour* m_tasks = nullptr;
    IIncubator* m_incubator = nullptr;
    SafeRef<GameObject> m_fire;
    SafeRef<GameObject> m_egg;
};
