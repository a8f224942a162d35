// What an idle dwarf does by itself: its own idle steps of the frame in their order, the idle
// timer, the weighted choice of a pastime inside a room and the pastime kinds' routines. The dwarf
// holds one and forwards its pastime methods to it; the routines themselves stay the dwarf's.
#pragma once

#include <cstdint>

class WorkerPastimes
{
public:
    // What the pastimes reach of their dwarf; without a host nothing happens.
    class IHost
    {
    public:
        // Standing (movement state 0), and with no activity.
        virtual bool IsStanding() const = 0;
        virtual bool HasNoActivity() const = 0;
        // Steered from outside (direct control).
        virtual bool IsSteered() const = 0;
        // Standing on a cell of a room of the world's houses.
        virtual bool IsInRoom() const = 0;
        virtual float GetSatiety() const = 0;
        virtual float GetHealth() const = 0;
        // The planting while walking, the idle chat, and the keep-training flag with the training
        // start (no hint, no message).
        virtual void TryPlantTree(float dt) = 0;
        virtual void TryPlantSeed(float dt) = 0;
        virtual void UpdateChat() = 0;
        virtual bool IsKeepTraining() const = 0;
        virtual void SetKeepTraining(bool on) = 0;
        virtual void Train() = 0;
        // Sets the order flag and runs the pastime of the kind (Run).
        virtual void StartPastime(int32_t kind) = 0;
        // The routines of the kinds.
        virtual void WanderInRoom() = 0;
        virtual bool CommandEat(bool forced) = 0;
        virtual bool CommandSleep(bool forced) = 0;
        virtual void ClearRoomPlants() = 0;
        virtual void CookAtFreeKitchen() = 0;
        virtual void StartFurnitureUpgrade() = 0;
        virtual void HuntPestsInRoom() = 0;

    protected:
        ~IHost() = default;
    };

    // The seconds of idling (movement state 0) after which the dwarf chooses a pastime.
    static constexpr float kIdleSeconds = 30.0f;
    // Eating is a pastime below this satiety, sleeping below this health.
    static constexpr float kEatBelowSatiety = 8.0f;
    static constexpr float kSleepBelowHealth = 9.0f;

    void SetHost(IHost* host) { m_host = host; }

    // The idle dwarf's own steps of the frame, in order: planting while walking, the idle chat
    // (not while steered), the return to training of a dwarf with the keep-training flag that has
    // no activity or stands, and the pastime choice after kIdleSeconds of standing.
    void Update(float dt);
    // Resets the idle timer; inside a room draws a pastime kind by its weight (4, 2, 2, 3, 1, 1,
    // 3, 3 for kinds 0 to 7) and starts it (the host's StartPastime).
    void Choose();
    // The pastime of the kind: 0 a wander in the room, 1 eating below 8 satiety, 2 sleeping below
    // 9 health, 3 clearing a plant, 4 cooking, 5 a furniture upgrade, 6 a pest hunt, 7 training;
    // any other kind nothing.
    void Run(int32_t kind);
    // The seconds the dwarf has stood since it last chose a pastime.
    float GetIdleTime() const { return m_idleTime; }

private:
    IHost* m_host = nullptr;
    float m_idleTime = 0.0f;
};
