// Fuzz target: a peer's creation record of a fireball (attacker id, flight time, target point).
// A record is taken only at its full size with finite numbers, and the attacker is found only
// among the registered objects: a taken record leaves a finite target and flight time, and
// writes back the same flight time and target.
// fuzz-link: game
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/render/DynamicLighting.h"
#include "core/CoreServices.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/FuzzCheck.h"

#include <array>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    {
        Ref<MFireball> ball(new MFireball());
        const vec2f before = ball->GetTarget();
        const bool taken = ball->ReadSpawnData(data, size);
        if (size < MFireball::kSpawnDataSize)
            Check(!taken);
        if (taken)
        {
            Check(std::isfinite(ball->GetFlightTime()) && std::isfinite(ball->GetTarget().x) &&
                  std::isfinite(ball->GetTarget().y));
            Check(ball->GetAttacker() == nullptr);
            std::array<uint8_t, MFireball::kSpawnDataSize> out{};
            Check(ball->WriteSpawnData(out.data(), out.size()) == MFireball::kSpawnDataSize);
            for (size_t i = 8; i < 20; ++i)
                Check(out[i] == data[i]);
        }
        else
            Check(ball->GetTarget() == before);
    }
    EnemyManager::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
