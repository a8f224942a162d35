// Fuzz target: a peer's creation record of a spark (target id, countdown). A record is taken only
// at its full size with a finite countdown, and the target is found only among the registered
// objects: a taken record leaves a finite countdown and writes it back unchanged.
// fuzz-link: game
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MSpark.h"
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
        Ref<MSpark> spark(new MSpark());
        const float before = spark->GetCountdown();
        const bool taken = spark->ReadSpawnData(data, size);
        if (size < MSpark::kSpawnDataSize)
            Check(!taken);
        if (taken)
        {
            Check(std::isfinite(spark->GetCountdown()));
            Check(spark->GetTarget() == nullptr);
            std::array<uint8_t, MSpark::kSpawnDataSize> out{};
            Check(spark->WriteSpawnData(out.data(), out.size()) == MSpark::kSpawnDataSize);
            for (size_t i = 8; i < 12; ++i)
                Check(out[i] == data[i]);
        }
        else
            Check(spark->GetCountdown() == before);
    }
    EnemyManager::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
