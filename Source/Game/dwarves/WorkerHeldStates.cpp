// The dwarf's message receiver: the creatures that seize a dwarf (a rider carries it off, a zombie
// or a tentacle holds it) and the ghost that keeps a dead dwarf's soul speak to it by named
// messages. The dwarf turns them into its two held flags, its soul state and the two named
// network parameters that keep the other players' copies in step.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/objects/IGameWorld.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/SimpleVariant.h"

#include <cstdint>

namespace
{
// The held flags among the dwarf's pose flags.
constexpr size_t kHeldFlagRider = 7;
constexpr size_t kHeldFlagZombie = 8;
// The pause of a dwarf a rider has just seized, in seconds.
constexpr float kHeldRiderPause = 2.0f;

const uint32_t kHeldRiderParam = HashName(Worker::kParamCatchByRider);
const uint32_t kHeldZombieParam = HashName(Worker::kParamCatchByZombie);

// Compared with the name as it stands: a message test makes no string.
bool IsHeldMessage(const String& message, const char* name) { return message == name; }
} // namespace

// Held states: the messages of the creatures that seize a dwarf.
// Without an argument: "soul_keep", "catch_by_rider_free", "catch_by_zombie",
// "catch_by_zombie_free"; any other name is ignored.
void Worker::Post(const String& message)
{
    if (IsHeldMessage(message, "soul_keep") && m_record.soulState == 1)
    {
        // The soul is kept while the world has a soul keeper; without one it is lost.
        const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
        m_record.soulState = world && world->FindItemEntity(Prop_soul_keep) ? 2 : 0;
    }
    if (IsHeldMessage(message, "catch_by_rider_free"))
    {
        m_record.poseFlags[kHeldFlagRider] = 0;
        SetBool(kHeldRiderParam, false);
        return;
    }
    if (IsHeldMessage(message, "catch_by_zombie"))
    {
        SetAnimationIndex(-1);
        m_record.poseFlags[kHeldFlagZombie] = 1;
        SetBool(kHeldZombieParam, true);
        return;
    }
    if (IsHeldMessage(message, "catch_by_zombie_free"))
    {
        m_record.poseFlags[kHeldFlagZombie] = 0;
        SetBool(kHeldZombieParam, false);
    }
    // The rider's "catch_by_rider" and "set_way" come with their argument (OnMessage); without one
    // they are ignored like any other name.
}

// With an argument: "catch_by_rider" (held, paused 2 s in activity and state 29) and
// "set_way" (the facing becomes the argument read as an integer, default 0).
void Worker::OnMessage(const String& message, const SimpleVariant& value)
{
    if (IsHeldMessage(message, "catch_by_rider"))
    {
        SetAnimationIndex(-1);
        m_record.poseFlags[kHeldFlagRider] = 1;
        SetBool(kHeldRiderParam, true);
        ResetToIdle(kHeldRiderPause, kActivityNone, kStateStanding, false);
    }
    else if (IsHeldMessage(message, "set_way"))
    {
        // The rider turns the dwarf it carries; an argument that is no integer faces right.
        const auto facing = static_cast<int8_t>(value.AsInt(0));
        AI::SetFacing(facing);
        SetFacing(facing < 0 ? -1 : 1);
    }
}
