// The pirate captain that a called ship brings.
// Stand-in, partly grown: its death ends the pirate episode (below); its fighting like a pirate,
// its night skins, its level scaling once, its orders and its record's scaled byte come with the
// captain's own part of the pirates.
#pragma once

#include "Source/Game/creatures/BaseMob.h"

class PirateBoss : public BaseMob
{
public:
    static constexpr const char* kAchievement = "ACH_TWO_HEADS";
    static constexpr const char* kShipTag = "pirate_ship";
    // Seconds before the ship leaves once its captain is dead.
    static constexpr float kShipLeaves = 600.0f;

    using BaseMob::BaseMob;

    // Once: the achievement, the boss banner, the mob's death, then every pirate is detached and
    // doomed, the pirate spawners go, the ship cannons fall silent (switched off, not removed),
    // the ship starts to leave and lifts its spell ban, and the first lighthouse turns off.
    void Die() override;

    // The boss-death banner with the bestiary name; the bestiary registers it.
    using BossDeathFn = void (*)(const String& bestiaryName);
    static void SetBossDeathHook(BossDeathFn fn) { s_bossDeath = fn; }

private:
    static inline BossDeathFn s_bossDeath = nullptr;
};
