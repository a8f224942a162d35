// Fuzz target: a peer's message for a creature (state 27, position 28, animation 29, state and
// activity 36, forwarded damage 41, push 63, the attackable's own 49 and 50, any other id). A
// message is applied only whole and with finite numbers: the creature's health, position and
// push stay finite, its replica path keeps at most its limit of points.
// fuzz-link: game
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"

#include <cmath>
#include <memory>

namespace
{
bool Finite(const vec2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    {
        auto creature = std::make_unique<Battle>();
        // The input is cut into messages by a length byte before each.
        size_t at = 0;
        while (at < size)
        {
            const size_t length = std::min<size_t>(data[at], size - at - 1);
            creature->HandleNetMessage(data + at + 1, length);
            at += 1 + length;
            Check(std::isfinite(creature->AI::GetHealth()) && std::isfinite(creature->AI::GetMaxHealth()));
            Check(Finite(creature->GetPosition()) && Finite(creature->GetPushVelocity()));
            Check(creature->GetReplicaPath().size() <= Battle::kReplicaPathLimit);
            creature->UpdateReplica(0.05f);
        }
    }
    EnemyManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
