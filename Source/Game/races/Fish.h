// The fish: a small creature of the block water that the dwarves catch with a fishing line.
// Stand-in: the fish's type and answers, the hooked state, the swim to a bait, suffocation out
// of the water and the catch table that the fishing asks for; its idle swimming, bubbles, drawing
// tilt, pond spawner and temple guarding come with the species (until then the ponds hold only
// the fish that something else made).
#pragma once

#include "Source/Game/creatures/Creature.h"

#include <vector>

class Fish : public Creature
{
public:
    // A category bit: the fishing and the registry count fish by it.
    static constexpr int32_t kTypeFish = 0x2000;
    static constexpr int32_t kNeutral = 8;
    static constexpr int32_t kSideNeutral = 4;
    // Seconds in the hooked state before the fish is idle again.
    static constexpr float kHookedTime = 0.5f;
    // The dry timer's value at which the fish dies: one second out of the water.
    static constexpr float kSuffocation = 2.0f;
    // A fish this close (world units) to the bait's centre has arrived.
    static constexpr float kBaitReach = 5.0f;
    // The swim speed when the definition gives none.
    static constexpr float kDefaultSwimSpeed = 50.0f;

    Fish(World* world, const String& kindName);

    int32_t GetHostility() const override { return kNeutral; }
    int32_t GetClan() const override { return kSideNeutral; }

    // Hooked: the hooked state, the timer and the bait cleared, the fish put at the point and still.
    // After kHookedTime it is idle again (the dwarf keeps moving it until it lands).
    // A dead fish is not hooked: false.
    bool Hook(const vec2f& point);
    // The bait reaction: the fish swims straight to the centre of the cell.
    void OnBait(const vec2i& cell);
    bool HasBait() const { return m_hasBait; }
    const vec2i& GetBaitCell() const { return m_baitCell; }
    float GetDryTimer() const { return m_dryTimer; }

    // Hooked: the timer runs; swimming to a bait: the swim; otherwise the creature's frame. Out
    // of the water a living fish suffocates one second later.
    void Update(float dt) override;

    // One kind of the fishing catch table.
    struct CatchKind
    {
        String name;
        bool deep = false;
    };
    // The creature definitions whose "params/ai" is "fish", in file order, without those that
    // hold a "disabled" element, each with "params/deep" (false when absent).
    static std::vector<CatchKind> LoadCatchTable();
    // The names of the catch table whose deep flag is the one given.
    static void CollectCatchKinds(bool deep, std::vector<String>& out);

private:
    void SwimToBait(float dt);
    // Counts the time out of the water; true when the fish suffocated.
    bool Suffocate(float dt);
    bool IsInWaterCell() const;

    bool m_hasBait = false;
    vec2i m_baitCell{0, 0};
    // 0 in the water; out of it 1.0 on the first frame, then growing. Also the hooked timer.
    float m_dryTimer = 0.0f;
};
