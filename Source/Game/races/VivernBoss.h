// The wyvern boss's hooks that other species call.
// Stand-in: of the boss, only the count of destroyed goblin camps on the blackboard is kept; its
// warnings and the boss's arrival near the home come with the boss itself.
#pragma once

class VivernBoss
{
public:
    static constexpr const char* kCampKillCount = "goblins_camp_kill_count";
    static constexpr const char* kKind = "vivern_boss";

    // A goblin camp was destroyed (not a copy of another machine's camp): one more on the
    // blackboard's count.
    static void OnGoblinCampDestroyed();
};
